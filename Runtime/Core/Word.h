#pragma once
// The engine's small text helpers: prefix test, ASCII case-insensitive
// comparison, number and hexadecimal conversion, unique identifiers in text
// form, the MurmurHash2A hash and the process-wide copy-buffer text.
// printf into a text lives in base/FormatString.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

bool StartsWith(std::string_view text, std::string_view prefix);

// 0 when equal after folding "A" to "Z" to lower case; otherwise the difference
// of the first differing folded characters taken as signed 8-bit values (the
// end of the shorter text counts as a 0 character).
int CompareCaseInsensitive(std::string_view a, std::string_view b);
int CompareStrings(std::string_view a, std::string_view b);

long StringToLong(const char* text);
std::string IntToString(int value);
// Optional sign, digits, optional "." and digits; no exponent. used receives
// the number of characters consumed (a "." without digits after it included).
float SimpleStringToFloat(const char* text, int* used = nullptr);

std::string ConcatCStrings(const char* a, const char* b);

// Two lower-case digits per byte, high nibble first.
std::string BytesToHexString(const void* bytes, size_t count);
// Reads count bytes from 2 * count digits, high nibble first. Digits are not
// validated; a text shorter than 2 * count is refused (false, output zeroed).
bool HexStringToBytes(std::string_view text, size_t count, void* out);

// 16 bytes: a GUID or a 128-bit hash.
struct Hash128
{
    unsigned char bytes[16];
};

// A random (version 4) unique identifier.
Hash128 GenerateGUID();
// 32 lower-case digits, each byte written low nibble first.
std::string HashToHexString(const Hash128& hash);
// The same 32 characters, without a terminator.
void HashToHexChars(const Hash128& hash, char out[32]);

// MurmurHash2A; the length is mixed in as a 32-bit value.
uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed);

// The system clipboard's text. It lives in the process unless a desktop clipboard is
// installed (a window's): get answers false when that one holds no text. Null functions put
// the process's own buffer back.
std::string GetSystemCopyBuffer();
void SetSystemCopyBuffer(std::string_view text);
void SetSystemCopyBufferBackend(bool (*get)(std::string* text), void (*set)(const char* text));
bool HasSystemCopyBufferBackend();
