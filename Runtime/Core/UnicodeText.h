#pragma once
// UTF-8 and UTF-16 conversion. Invalid input becomes U+FFFD: nothing is dropped silently.
#include <cstddef>
#include <string>

// Appends the code point's UTF-8 form.
void AppendUtf8(std::string& out, char32_t c);
std::u16string Utf8ToUtf16(const char* utf8, size_t byteLength);
std::string Utf16ToUtf8(const char16_t* units, size_t length);
