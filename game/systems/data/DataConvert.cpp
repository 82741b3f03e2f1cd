/*
 * Turns attribute text into numbers, flags and strings, and data files into parsed XML. Numbers
 * and flags are trimmed first and then have to match completely, so trailing characters raise
 * instead of being dropped. Errors quote the text as it was passed in, before trimming. Decimal
 * and hexadecimal integers share one parser, which differs by base in its sign and range rules.
 */
#include "game/systems/data/DataConvert.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "game/lua/BinaryStreams.h"
#include "game/systems/boot/GameSettings.h"
#include "platform/tressel/Exception.h"

namespace Game::DataConvert
{
namespace
{
// The casts matter because isspace is undefined for negative char values. Text of white space
// alone gives an empty string.
std::string Trimmed(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

[[noreturn]] void Malformed(const std::string& text, const char* what)
{
    tressel::RaiseException("System", "FormatException", "\"%s\" is not %s", text.c_str(), what);
}

// Accumulates in 64 bits and checks the range after each digit, so the sum itself cannot overflow.
// A sign is accepted in base 10 only.
int32_t ParseInteger(const std::string& original, int base)
{
    const std::string text = Trimmed(original);
    if (text.empty())
        Malformed(original, base == 16 ? "a hexadecimal number" : "a whole number");
    size_t at = 0;
    bool negative = false;
    if (base == 10 && (text[0] == '-' || text[0] == '+'))
    {
        negative = text[0] == '-';
        at = 1;
    }
    // A lone sign has no digits, and the loop below would let it pass as 0.
    if (at == text.size())
        Malformed(original, "a whole number");
    int64_t value = 0;
    for (; at < text.size(); ++at)
    {
        const char c = text[at];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            Malformed(original, base == 16 ? "a hexadecimal number" : "a whole number");
        value = value * base + digit;
        // The decimal limit is one above the largest int32, so that "-2147483648" gets through;
        // the check after the sign is applied rejects a positive 2147483648.
        if (value > (base == 16 ? 0xFFFFFFFFll : 2147483648ll))
            tressel::RaiseException("System", "OverflowException", "\"%s\" is out of range", original.c_str());
    }
    // Hexadecimal text fills all 32 bits, so FFFFFFFF becomes -1.
    if (base == 16)
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    if (negative)
        value = -value;
    if (value > 2147483647ll)
        tressel::RaiseException("System", "OverflowException", "\"%s\" is out of range", original.c_str());
    return static_cast<int32_t>(value);
}
} // namespace

int32_t Int(const std::string* text) { return text == nullptr ? 0 : ParseInteger(*text, 10); }

float Float(const std::string* original)
{
    if (original == nullptr)
        return 0.0f;
    const std::string text = Trimmed(*original);
    // Hexadecimal and special forms are not numbers of the data files.
    bool plain = !text.empty();
    // Keeps out forms that strtof would accept, such as "0x10", "inf" and "nan".
    for (char c : text)
        plain = plain && (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
                          c == 'e' || c == 'E');
    if (!plain)
        Malformed(*original, "a number");
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // The character test still lets through text like "1e" or "1-2", where strtof stops early.
    if (end != text.c_str() + text.size())
        Malformed(*original, "a number");
    // ERANGE is also set on underflow, so only an infinite result raises: "1e50" does, "1e-50"
    // does not.
    if (errno == ERANGE && std::isinf(value))
        tressel::RaiseException("System", "OverflowException", "\"%s\" is out of range", original->c_str());
    return value;
}

// Digits are not accepted: "1" raises, and BoolFromInt serves attributes written that way.
bool Bool(const std::string* original)
{
    if (original == nullptr)
        return false;
    std::string text = Trimmed(*original);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    Malformed(*original, "True or False");
}

int32_t HexAfterPrefix(const std::string* text)
{
    if (text == nullptr)
        tressel::RaiseNullReference("a hexadecimal value is missing");
    if (text->size() < 2)
        Malformed(*text, "a prefixed hexadecimal number");
    // The two characters are dropped without being looked at, and before any trimming. "0x1F"
    // gives 31, while "0x" leaves nothing and raises.
    return ParseInteger(text->substr(2), 16);
}

tressel::String* Text(const std::string* text)
{
    return text == nullptr ? nullptr : tressel::NewStringWithLength(text->data(), text->size());
}

XmlNode ReadDataFile(const std::string& name)
{
    std::optional<std::string> text = GameTextFiles::Read(name);
    if (!text)
        tressel::RaiseExceptionOfClass(tressel::ClassOf<FileNotFoundException>(), "the data file %s cannot be read",
                                       name.c_str());
    std::string error;
    std::optional<XmlNode> root = XmlNode::Parse(*text, error);
    if (!root)
        tressel::RaiseException("System.Xml", "XmlException", "the data file %s is not well-formed XML: %s",
                                name.c_str(), error.c_str());
    // The move is explicit because returning the content of an optional would otherwise copy the
    // whole tree.
    return std::move(*root);
}
} // namespace Game::DataConvert
