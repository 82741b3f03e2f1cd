/*
 * Turns the text of pass and queue tags into numbers. A light mode has to match a whole table
 * name, while a queue text is upper-cased, matched by its leading name and completed by an
 * optional offset. Both lookups walk small constant tables and report failure through the return
 * value.
 */
#include "Runtime/Shaders/Prismel/RuntimeTags.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "Runtime/Core/Word.h"

namespace Prismel
{
namespace
{
// Indexed by PassLightMode, so the order has to follow the enum: the position of a match is the
// answer.
const char* const kLightModeNames[kPassLightModeCount] = {
    "ALWAYS",      "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD",  "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
};

// Leading white space, optional sign, decimal digits; the rest is ignored. Answers whether
// a digit was read; the value saturates instead of overflowing.
bool ReadQueueOffset(const char* s, long long& out)
{
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s)
    {
        // Further digits are skipped once the value reaches 2^40. It therefore stays far below the
        // long long limit, yet beyond the int range, so the caller's clamp still sees the
        // overflow.
        if (value < (1LL << 40))
            value = value * 10 + (*s - '0');
    }
    out = negative ? -value : value;
    return true;
}
}

const QueueName QueueNameTable[5] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

const char* GetPassLightModeName(int lightMode)
{
    if (lightMode < 0 || lightMode >= kPassLightModeCount)
        return nullptr;
    return kLightModeNames[lightMode];
}

int FindPassLightMode(const std::string& text)
{
    for (int i = 0; i < kPassLightModeCount; ++i)
    {
        if (CompareCaseInsensitive(text, kLightModeNames[i]) == 0)
            return i;
    }
    return -1;
}

bool ParseQueueTag(const std::string& text, int& out)
{
    std::string upper = text;
    for (char& c : upper)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    for (const QueueName& row : QueueNameTable)
    {
        const size_t length = std::strlen(row.name);
        if (upper.compare(0, length, row.name) != 0)
            continue;
        if (upper.size() == length)
        {
            out = row.queue;
            return true;
        }
        long long offset = 0;
        // Text after the name without a number rejects this row only: "GEOMETRYX" fails here,
        // matches no later row and ends in false. "Geometry+1" gives 2000 + 1 = 2001.
        if (!ReadQueueOffset(upper.c_str() + length, offset))
            continue;
        long long queue = row.queue + offset;
        if (queue > INT_MAX)
            queue = INT_MAX;
        if (queue < INT_MIN)
            queue = INT_MIN;
        out = static_cast<int>(queue);
        return true;
    }
    return false;
}
}
