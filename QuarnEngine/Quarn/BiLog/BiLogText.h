#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace PV
{
// Percent-encodes (uppercase hex) every byte of `text` at whose index `keep(text, i)` is false.
template <class Keep>
std::string PercentEncode(std::string_view text, Keep keep)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (keep(text, i))
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The current local time as "YYYY-MM-DD hh:mm:ss", the form every log and record uses.
std::string LocalDateTimeText();
}
