/*
 * Turns bytes into base64 text and back by moving them through a 24-bit group: three bytes on one
 * side, four six-bit values on the other. Both directions handle the full groups in a loop and the
 * shorter last group after it.
 */
#include "platform/security/Base64.h"

namespace Security
{
std::string Base64Encode(const uint8_t* bytes, size_t length)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (length - i == 1)
    {
        // One byte fills the first character and two bits of the second. For 0x4D, v is 0x4D0000,
        // which gives the values 19 and 16: "TQ==".
        uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    }
    else if (length - i == 2)
    {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::vector<uint8_t> Base64DecodeLenient(std::string_view text)
{
    std::vector<uint8_t> out;
    // The 2 covers a short last group: 7 characters give at most 1 * 3 + 2 = 5 bytes.
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    for (char ch : text)
    {
        unsigned char c = static_cast<unsigned char>(ch);
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            continue;
        // Skipped characters never reach this line, so a group carries on across a line break.
        group = group << 6 | uint32_t(v);
        if (++count == 4)
        {
            out.push_back(uint8_t(group >> 16));
            out.push_back(uint8_t(group >> 8));
            out.push_back(uint8_t(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 3)
    {
        // Three characters hold 18 bits. The shift lines them up as in a full group, and the low
        // two bits of the last character are dropped.
        group <<= 6;
        out.push_back(uint8_t(group >> 16));
        out.push_back(uint8_t(group >> 8));
    }
    else if (count == 2)
    {
        // "TQ" leaves 0x4D0 here; shifted by 12 it is 0x4D0000, whose top byte is 0x4D.
        group <<= 12;
        out.push_back(uint8_t(group >> 16));
    }
    return out;
}
} // namespace Security
