/*
 * Converts text between UTF-8 and UTF-16 in two manners. Utf8ToUtf16 and Utf16ToUtf8 return new
 * strings and put U+FFFD in place of malformed input, so they always give a result. The Convert
 * functions write to storage the caller provides and report the count through a pointer;
 * ConvertUtf8ToUtf16 refuses malformed bytes. Both directions to UTF-8 encode through AppendUtf8.
 */
#include "base/UnicodeText.h"

#include <exception>

namespace
{
constexpr char32_t kReplacement = 0xFFFD;
}

// Puts the top bits in the lead byte and six bits in each following byte. U+20AC takes the
// three-byte branch and becomes E2 82 AC. The value itself is not checked, so callers decide what
// may come in.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u16string Utf8ToUtf16(const char* utf8, size_t byteLength)
{
    std::u16string out;
    // Enough for any input: each byte yields at most one unit, and a four-byte sequence yields
    // two.
    out.reserve(byteLength);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    while (i < byteLength)
    {
        unsigned char lead = s[i];
        char32_t c = kReplacement;
        size_t extra = 0;
        char32_t minimum = 0;
        if (lead < 0x80)
            c = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        else
            extra = 0, c = kReplacement;
        // A bad sequence uses up only its lead byte, and decoding resumes at the next one. E2 82
        // at the end of the text therefore gives two U+FFFD, one for each byte.
        size_t used = 1;
        if (extra > 0)
        {
            // The last byte of the sequence has to lie inside the input before any of the
            // following bytes are read.
            bool valid = i + extra < byteLength;
            for (size_t k = 1; valid && k <= extra; ++k)
            {
                if ((s[i + k] & 0xC0) != 0x80)
                    valid = false;
                else
                    c = (c << 6) | (s[i + k] & 0x3F);
            }
            // Rejects values written with more bytes than they need (C0 80 decodes to 0, below the
            // minimum 0x80), values past U+10FFFF and surrogates.
            if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                valid = false;
            if (valid)
                used = extra + 1;
            else
                c = kReplacement;
        }
        i += used;
        if (c >= 0x10000)
        {
            // For U+1F600 the remainder is 0xF600; its top ten bits 0x3D give D83D and its low ten
            // bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::string Utf16ToUtf8(const char16_t* units, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        char32_t c = units[i];
        // A high surrogate counts only with a low one right after it; the length test keeps
        // units[i + 1] inside the input.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            // Undoes the split: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step
            // of i skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = kReplacement; // a lone surrogate
        AppendUtf8(out, c);
    }
    return out;
}

// Output needs room for byteCount units, the count for plain ASCII. Malformed bytes return false
// with a count of 0, though units decoded before them may already be in output. A sequence merely
// cut off by the end of the input is left out and the call succeeds: 41 E2 82 gives one unit.
bool ConvertUtf8ToUtf16(const char* bytes, size_t byteCount, char16_t* output, size_t* unitCount)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes);
    size_t produced = 0;
    size_t i = 0;
    while (i < byteCount)
    {
        const unsigned char lead = s[i];
        size_t extra = 0;
        char32_t c = 0;
        if (lead < 0x80)
            c = lead;
        else if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, c = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, c = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, c = lead & 0x07;
        else
        {
            *unitCount = 0;
            return false;
        }
        bool cut = false;
        for (size_t k = 1; k <= extra; ++k)
        {
            if (i + k >= byteCount)
            {
                cut = true;
                break;
            }
            const unsigned char next = s[i + k];
            unsigned char low = 0x80, high = 0xBF;
            // Only the byte after the lead has narrower ranges. They shut out overlong forms
            // (after E0 and F0), surrogates (after ED) and values past U+10FFFF (after F4), so no
            // check of the finished value is needed.
            if (k == 1)
            {
                if (lead == 0xE0)
                    low = 0xA0;
                else if (lead == 0xED)
                    high = 0x9F;
                else if (lead == 0xF0)
                    low = 0x90;
                else if (lead == 0xF4)
                    high = 0x8F;
            }
            if (next < low || next > high)
            {
                *unitCount = 0;
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Leaves the outer loop before the partial value in c can be written.
        if (cut)
            break;
        i += extra + 1;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            output[produced++] = static_cast<char16_t>(0xD800 + (c >> 10));
            output[produced++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            output[produced++] = static_cast<char16_t>(c);
    }
    *unitCount = produced;
    return true;
}

// Output needs room for three bytes per unit: a single unit takes at most three, and a pair takes
// four for its two. No terminator is written, and the result is always true.
bool ConvertUtf16ToUtf8(const char16_t* units, size_t unitCount, char* output, size_t* byteCount)
{
    std::string text;
    text.reserve(unitCount * 3);
    for (size_t i = 0; i < unitCount; ++i)
    {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < unitCount && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(text, c);
    }
    for (size_t k = 0; k < text.size(); ++k)
        output[k] = text[k];
    *byteCount = text.size();
    return true;
}

bool ConvertStringToUtf16Array(const std::string& text, std::u16string& out)
{
    // Sized for the worst case of one unit per byte, then cut to the units really written, or to
    // nothing on failure.
    out.resize(text.size());
    size_t units = 0;
    const bool ok = ConvertUtf8ToUtf16(text.data(), text.size(), out.data(), &units);
    out.resize(ok ? units : 0);
    return ok;
}

const std::ctype<wchar_t>& Utf8CharacterClasses()
{
    // Constructing a named locale throws when the system does not have it; the classic locale then
    // stands in. Being static, the locale object keeps the returned facet alive for callers that
    // hold the reference.
    static const std::locale locale = [] {
        try
        {
            return std::locale("C.UTF-8");
        }
        catch (const std::exception&)
        {
            return std::locale::classic();
        }
    }();
    return std::use_facet<std::ctype<wchar_t>>(locale);
}
