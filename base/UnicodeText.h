#pragma once
// UTF-8 and UTF-16 conversion. Invalid input becomes U+FFFD: nothing is dropped silently.
#include <cstddef>
#include <locale>
#include <string>

// Appends the code point's UTF-8 form.
void AppendUtf8(std::string& out, char32_t c);
std::u16string Utf8ToUtf16(const char* utf8, size_t byteLength);
std::string Utf16ToUtf8(const char16_t* units, size_t length);

// Strict conversions: a malformed UTF-8 sequence fails the whole conversion (false, count 0);
// a sequence cut off by the end of the input ends it successfully with the units before it.
// `output` holds at least byteCount units.
bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, char16_t* output, size_t* unitCount);
// Pairs surrogates; every other unit (lone surrogates included) takes the form of its own
// value. Never fails; `output` holds at least 4 bytes per unit.
bool ConvertUtf16ToUtf8(const char16_t* units, size_t unitCount, char* output, size_t* byteCount);
// The string as UTF-16 into `out` (empty on failure); the strict conversion's answer.
bool ConvertStringToUtf16Array(const std::string& text, std::u16string& out);

// Letter classes and case beyond ASCII, from the UTF-8 locale; without that locale only ASCII
// is classified.
const std::ctype<wchar_t>& Utf8CharacterClasses();
