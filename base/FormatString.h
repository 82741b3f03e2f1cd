#pragma once
// printf into a text. Output is built in a 10,240-byte buffer: longer results are cut.
#include <cstdarg>
#include <cstddef>
#include <string>

enum { kFormatStringBufferSize = 10240 };

int FormatToBuffer(char* buffer, size_t size, const char* format, va_list args);
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormatString(const char* format, va_list args);
