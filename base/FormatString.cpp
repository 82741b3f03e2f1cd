/*
 * Formats printf-style text into the caller's buffer, or through a fixed stack buffer into a
 * std::string that is empty when formatting fails.
 */
#include "base/FormatString.h"

#include <cstdio>

int FormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    // Returns the length the whole text needs, which can exceed size.
    return vsnprintf(buffer, size, format, args);
}

std::string VFormatString(const char* format, va_list args)
{
    char buffer[kFormatStringBufferSize];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormatString(format, args);
    va_end(args);
    return result;
}
