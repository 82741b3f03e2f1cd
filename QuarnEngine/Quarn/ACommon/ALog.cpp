#include "QuarnEngine/Quarn/ACommon/ALog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
ALogOutputFunc g_output = nullptr;
constexpr size_t kLineSize = 2048;
// The formatted text with its terminating zero; prefix and newline bring a line to 2048.
constexpr size_t kTextSize = 2044;
}

extern "C" ALogOutputFunc alog_SetOutputFunc(ALogOutputFunc func)
{
    ALogOutputFunc previous = g_output;
    g_output = func;
    return previous;
}

extern "C" int alog_Printf(int level, const char* format, ...)
{
    // One byte more than a full line for the final zero.
    char line[kLineSize + 1];
    const char* prefix = level > 0 ? "<!> " : (level == 0 ? "<-> " : "");
    const size_t prefixLength = std::strlen(prefix);
    std::memcpy(line, prefix, prefixLength);
    size_t length = prefixLength;
    if (format != nullptr)
    {
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(line + prefixLength, kTextSize, format, args);
        va_end(args);
        if (written > 0)
            length += static_cast<size_t>(written) < kTextSize ? static_cast<size_t>(written) : kTextSize - 1;
    }
    line[length] = '\n';
    line[length + 1] = '\0';
    if (ALogOutputFunc output = g_output)
        output(line);
    return static_cast<int>(length);
}

bool ALog::Init(const char*, const char*, bool)
{
    return true;
}

bool ALog::Release()
{
    return true;
}
