#pragma once
// URL encoding (percent escapes, '+' for a blank) and the Q form of quoted-printable
// (RFC 2047: '=' escapes, '_' for a blank) over one byte-level encoder and decoder.
// Fixed texts are handled in US-ASCII.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "platform/tressel/Text.h"

namespace MovraEngine
{
struct UrlTranscoder : tressel::Object
{
    using ByteArray = tressel::ArrayOf<uint8_t>;

    static ByteArray* Encode(ByteArray* input, uint8_t escape, uint8_t blank, ByteArray* forbidden, bool upperCase);
    static ByteArray* Decode(ByteArray* input, uint8_t escape, uint8_t blank);
    static ByteArray* ByteToHex(uint8_t value, ByteArray* digits);
    // 63 ('?') when either byte is not a hex digit.
    static uint8_t HexToByte(ByteArray* bytes, int32_t offset);
    static bool ContainsByte(ByteArray* bytes, uint8_t value);
    static bool IsPrintableAscii(ByteArray* bytes);
    static bool IsPrintableAsciiText(tressel::String* text, tressel::Encoding* encoding);

    static ByteArray* UrlEncode(ByteArray* bytes);
    static tressel::String* UrlEncodeText(tressel::String* text, tressel::Encoding* encoding);
    static tressel::String* QuotedPrintableEncode(tressel::String* text, tressel::Encoding* encoding);
    static tressel::String* UrlDecode(tressel::String* text, tressel::Encoding* encoding);

    // The static tables, built once from fixed texts.
    struct Tables
    {
        ByteArray* upperHexDigits;
        ByteArray* lowerHexDigits;
        uint8_t urlEscape;
        uint8_t urlBlank;
        ByteArray* urlForbidden;
        uint8_t qpEscape;
        uint8_t qpBlank;
        ByteArray* qpForbidden;
    };
    static const Tables& GetTables();
};
} // namespace MovraEngine
