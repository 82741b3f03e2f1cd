#include "QuarnEngine/Quarn/ACommon/Utf8Text.h"

size_t EncodeUtf8(uint32_t cp, char* out)
{
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

namespace
{
template <typename Unit>
void AppendUnitsAsUtf8(const Unit* begin, const Unit* end, std::string& out)
{
    char buf[4];
    for (const Unit* p = begin; p < end; ++p)
    {
        uint32_t u = static_cast<uint32_t>(*p) & 0xFFFF;
        uint32_t cp = u;
        // The low half is taken as it is; a high half at the end stands alone instead of reading past it.
        if (u >= 0xD800 && u <= 0xDBFF && p + 1 < end)
        {
            uint32_t lo = static_cast<uint32_t>(p[1]) & 0xFFFF;
            cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            ++p;
        }
        out.append(buf, EncodeUtf8(cp & 0x1FFFFF, buf));
    }
}
}

void WideToUtf8Append(const wchar_t* begin, const wchar_t* end, std::string& out)
{
    AppendUnitsAsUtf8(begin, end, out);
}

void Utf16ToUtf8Append(const char16_t* begin, const char16_t* end, std::string& out)
{
    AppendUnitsAsUtf8(begin, end, out);
}
