#pragma once
// Text services of the core library: UTF-8/UTF-16 conversion, encodings by name,
// the string builder and composite formatting ("{0,-5:D3}").
#include <cstdint>
#include <string>

#include "base/UnicodeText.h"
#include "platform/tressel/Object.h"

namespace tressel
{
// The engine's conversions: invalid input becomes U+FFFD.
using ::Utf16ToUtf8;
using ::Utf8ToUtf16;

// Layout of System.Text.StringBuilder.
struct StringBuilder : Object
{
    ArrayOf<char16_t>* chars;
    int32_t length;

    StringBuilder* Append(String* text);
    StringBuilder* AppendChar(char16_t unit);
    StringBuilder* AppendUtf8(const char* text);
    StringBuilder* AppendFormat(String* format, ArrayOf<Object*>* arguments);
    StringBuilder* Clear();
    int32_t GetLength() const { return length; }
    String* ToString();
};
StringBuilder* NewStringBuilder(int32_t capacity);

// Layout of System.Text.Encoding; the code page tells UTF-8 (65001) from UTF-16 (1200).
struct Encoding : Object
{
    int32_t codePage;

    ArrayOf<uint8_t>* GetBytes(String* text);
    // Bytes [index, index + count) of the array; a bad range raises ArgumentOutOfRangeException.
    String* GetString(ArrayOf<uint8_t>* bytes, int32_t index, int32_t count);
};
// "utf-8", "utf8", "utf-16", "utf-16le", "unicode" (any case); another name raises
// ArgumentException.
Encoding* GetEncoding(String* name);
Encoding* EncodingUTF8();
Encoding* EncodingUnicode();

// Composite formatting with boxed arguments; a bad format raises FormatException.
String* FormatComposite(String* format, ArrayOf<Object*>* arguments);
// Text of one value under a format specifier ("D3", "X", "F2", "N0", "G", "E2", "P1", "R" or empty).
std::string FormatValue(Object* value, const std::string& specifier);
} // namespace tressel
