/*
 * Escapes bytes for URLs and Q-encoded words, and undoes the URL form. The text methods wrap the
 * byte methods: text becomes bytes in the caller's encoding, Encode escapes those, and the result
 * is read as US-ASCII; UrlDecode runs the same path backwards. One Encode serves both formats,
 * which differ only in the escape byte, blank byte, forbidden list and digit case passed to it,
 * mostly from GetTables.
 */
#include "scripting-api/MovraEngine/Web/UrlTranscoder.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/TextEncodings.h"

namespace MovraEngine
{
namespace
{
using ByteArray = UrlTranscoder::ByteArray;

// IsPrintableAscii and UrlEncode are each registered twice, as overloads told apart by their
// parameter types.
tressel::ClassDef<UrlTranscoder> s_UrlTranscoder(kEngineImageName, "MovraEngine", "UrlTranscoder",
                                                 [](tressel::ClassBuilder<UrlTranscoder>& c) {
    c.Method<&UrlTranscoder::Encode>("Encode");
    c.Method<&UrlTranscoder::Decode>("Decode");
    c.Method<&UrlTranscoder::ByteToHex>("ByteToHex");
    c.Method<&UrlTranscoder::HexToByte>("HexToByte");
    c.Method<&UrlTranscoder::ContainsByte>("ContainsByte");
    c.Method<&UrlTranscoder::IsPrintableAscii>("IsPrintableAscii");
    c.Method<&UrlTranscoder::IsPrintableAsciiText>("IsPrintableAscii");
    c.Method<&UrlTranscoder::UrlEncode>("UrlEncode");
    c.Method<&UrlTranscoder::UrlEncodeText>("UrlEncode");
    c.Method<&UrlTranscoder::QuotedPrintableEncode>("QuotedPrintableEncode");
    c.Method<&UrlTranscoder::UrlDecode>("UrlDecode");
}, tressel::kTypePublic | tressel::kTypeAbstract | tressel::kTypeSealed);

// Every printable punctuation byte but "-_.~" in URLs (as form bodies escape them);
// in Q-encoded words every one but "!*+-/" (RFC 2047 5(3)), which also keeps '"' and
// '\' out of the quoted parameters they are written into.
const char* const kUrlForbidden = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}";
// The list must hold the format's own escape and blank bytes, '=' and '_', or a literal one would
// read back as an escape or a blank: "a_b c" becomes "a=5Fb_c".
const char* const kQuotedPrintableForbidden = "\"#$%&'(),.:;<=>?@[\\]^_`{|}~";

ByteArray* Ascii(const char* text) { return Web::NewByteArray(text, std::strlen(text)); }

void RequireNotNull(const void* value)
{
    if (value == nullptr)
        tressel::RaiseNullReferenceEmpty();
}
} // namespace

const UrlTranscoder::Tables& UrlTranscoder::GetTables()
{
    // Kept in memory the collector scans: the arrays are managed.
    static Tables* tables = [] {
        // Allocated before the arrays, so that each array is reachable from scanned memory as soon
        // as it is stored, while later allocations may run the collector.
        auto* t = new (GC_MALLOC_UNCOLLECTABLE(sizeof(Tables))) Tables{};
        t->upperHexDigits = Ascii("0123456789ABCDEF");
        t->lowerHexDigits = Ascii("0123456789abcdef");
        t->urlEscape = Ascii("%")->Items()[0];
        t->urlBlank = Ascii("+")->Items()[0];
        t->urlForbidden = Ascii(kUrlForbidden);
        t->qpEscape = Ascii("=")->Items()[0];
        t->qpBlank = Ascii("_")->Items()[0];
        t->qpForbidden = Ascii(kQuotedPrintableForbidden);
        return t;
    }();
    return *tables;
}

ByteArray* UrlTranscoder::ByteToHex(uint8_t value, ByteArray* digits)
{
    RequireNotNull(digits);
    ByteArray* hex = Web::NewByteArray(2);
    // 233 gives 14 and 9, so the lower-case table yields "e9". The digit table needs 16 entries.
    hex->Items()[0] = (*digits)[value / 16];
    hex->Items()[1] = (*digits)[value % 16];
    return hex;
}

uint8_t UrlTranscoder::HexToByte(ByteArray* bytes, int32_t offset)
{
    RequireNotNull(bytes);
    int result = 0;
    for (int32_t i = offset; i < offset + 2; ++i)
    {
        const uint8_t d = (*bytes)[i];
        int value;
        if (d >= '0' && d <= '9')
            value = d - '0';
        else if (d >= 'A' && d <= 'F')
            value = d - 'A' + 10;
        else if (d >= 'a' && d <= 'f')
            value = d - 'a' + 10;
        else
            return 63;
        // The first digit is the high one: "4a" gives 4, then 4 * 16 + 10 = 74.
        result = result * 16 + value;
    }
    return static_cast<uint8_t>(result);
}

bool UrlTranscoder::ContainsByte(ByteArray* bytes, uint8_t value)
{
    RequireNotNull(bytes);
    return std::memchr(bytes->Items(), value, bytes->length) != nullptr;
}

bool UrlTranscoder::IsPrintableAscii(ByteArray* bytes)
{
    RequireNotNull(bytes);
    // Blanks count as printable, tabs and line ends do not, and an empty array passes.
    for (uint32_t i = 0; i < bytes->length; ++i)
        if (bytes->Items()[i] < 32 || bytes->Items()[i] > 126)
            return false;
    return true;
}

bool UrlTranscoder::IsPrintableAsciiText(tressel::String* text, tressel::Encoding* encoding)
{
    // The encoding decides the answer for other characters: U+00E9 becomes '?' in US-ASCII and
    // passes, but C3 A9 in UTF-8 and fails.
    return IsPrintableAscii(Web::GetBytes(encoding, text));
}

ByteArray* UrlTranscoder::Encode(ByteArray* input, uint8_t escape, uint8_t blank, ByteArray* forbidden, bool upperCase)
{
    RequireNotNull(input);
    const Tables& tables = GetTables();
    ByteArray* digits = upperCase ? tables.upperHexDigits : tables.lowerHexDigits;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(input->length) * 2);
    for (uint32_t i = 0; i < input->length; ++i)
    {
        // The forbidden list is consulted only for bytes 33 to 126, so a null list raises only
        // when such a byte turns up.
        const uint8_t b = input->Items()[i];
        if (b == 32)
            out.push_back(blank);
        else if (b < 32 || b > 126 || ContainsByte(forbidden, b))
        {
            ByteArray* hex = ByteToHex(b, digits);
            out.push_back(escape);
            out.push_back(hex->Items()[0]);
            out.push_back(hex->Items()[1]);
        }
        else
            out.push_back(b);
    }
    return Web::NewByteArray(out.data(), out.size());
}

ByteArray* UrlTranscoder::Decode(ByteArray* input, uint8_t escape, uint8_t blank)
{
    RequireNotNull(input);
    const int32_t length = static_cast<int32_t>(input->length);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
    {
        // An escape needs two bytes after it, so a "%" or "%4" at the end is copied as it stands.
        // With "%41" the length is 3, 0 + 2 < 3 holds and 'A' comes out; "%zz" is consumed whole
        // and becomes '?'.
        const uint8_t b = input->Items()[i];
        if (b == blank)
            out.push_back(32);
        else if (b == escape && i + 2 < length)
        {
            out.push_back(HexToByte(input, i + 1));
            i += 2;
        }
        else
            out.push_back(b);
    }
    return Web::NewByteArray(out.data(), out.size());
}

ByteArray* UrlTranscoder::UrlEncode(ByteArray* bytes)
{
    const Tables& tables = GetTables();
    return Encode(bytes, tables.urlEscape, tables.urlBlank, tables.urlForbidden, false);
}

tressel::String* UrlTranscoder::UrlEncodeText(tressel::String* text, tressel::Encoding* encoding)
{
    RequireNotNull(encoding);
    RequireNotNull(text);
    // U+00E9 in UTF-8 comes out as "%c3%a9". Escaped bytes all lie within the ASCII range, so
    // reading them as US-ASCII loses nothing.
    return Web::GetString(Web::EncodingASCII(), UrlEncode(Web::GetBytes(encoding, text)));
}

tressel::String* UrlTranscoder::QuotedPrintableEncode(tressel::String* text, tressel::Encoding* encoding)
{
    RequireNotNull(encoding);
    RequireNotNull(text);
    const Tables& tables = GetTables();
    return Web::GetString(Web::EncodingASCII(), Encode(Web::GetBytes(encoding, text), tables.qpEscape, tables.qpBlank,
                                                       tables.qpForbidden, true));
}

tressel::String* UrlTranscoder::UrlDecode(tressel::String* text, tressel::Encoding* encoding)
{
    RequireNotNull(encoding);
    RequireNotNull(text);
    const Tables& tables = GetTables();
    // Bytes become characters only after the whole text is unescaped, because one character may
    // span several escapes: "%c3%a9" is a single U+00E9 in UTF-8. An input character outside
    // US-ASCII has already become '?' by then.
    return Web::GetString(encoding, Decode(Web::GetBytes(Web::EncodingASCII(), text), tables.urlEscape, tables.urlBlank));
}
} // namespace MovraEngine
