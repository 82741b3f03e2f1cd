#pragma once
// UTF-8 output of wide and UTF-16 text, shared by the text tables, the binary module and
// the task module.
#include <cstddef>
#include <cstdint>
#include <string>

// Encodes a code point as 1 to 4 UTF-8 bytes into out; answers the byte count.
size_t EncodeUtf8(uint32_t cp, char* out);

// Appends the run as UTF-8: each character's low 16 bits are a UTF-16 unit and a high
// surrogate joins with the next character's unit. A high surrogate with no character
// after it stands for itself.
void WideToUtf8Append(const wchar_t* begin, const wchar_t* end, std::string& out);

// The same for UTF-16 units.
void Utf16ToUtf8Append(const char16_t* begin, const char16_t* end, std::string& out);
