// The UTF-16 members. Both conversions work on the raw Lua string bytes (embedded zero
// bytes included) and take a fast path for ASCII, the common case of the game's texts.
#include "game/lua/members/GameLibText.h"

#include "base/UnicodeText.h"
#include "game/lua/LuaEntry.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"

namespace Game
{
std::string GameLibText::EncodeUtf16(const char* utf8, size_t length)
{
    std::string out(length * 2, '\0');
    size_t i = 0;
    for (; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80)
            break;
        out[2 * i] = static_cast<char>(c);
    }
    if (i == length)
        return out;
    // Not all ASCII: the rest goes through the shared converter and its replacement rule.
    const std::u16string units = ::Utf8ToUtf16(utf8 + i, length - i);
    out.resize(2 * i + 2 * units.size());
    char* p = out.data() + 2 * i;
    for (char16_t unit : units)
    {
        *p++ = static_cast<char>(unit & 0xFF);
        *p++ = static_cast<char>(unit >> 8);
    }
    return out;
}

std::string GameLibText::DecodeUtf16(const char* bytes, size_t length)
{
    const size_t count = length / 2;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes);
    // At most three UTF-8 bytes per unit (a pair of four bytes is two units), plus the
    // replacement of a dangling byte.
    std::string out(count * 3 + 3, '\0');
    char* p = out.data();
    const auto put = [&p](char32_t c)
    {
        if (c < 0x80)
            *p++ = static_cast<char>(c);
        else if (c < 0x800)
        {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (size_t i = 0; i < count; ++i)
    {
        const char32_t unit = static_cast<char32_t>(data[2 * i] | (data[2 * i + 1] << 8));
        if (unit < 0xD800 || unit > 0xDFFF)
        {
            put(unit);
            continue;
        }
        if (unit <= 0xDBFF && i + 1 < count)
        {
            const char32_t next = static_cast<char32_t>(data[2 * i + 2] | (data[2 * i + 3] << 8));
            if (next >= 0xDC00 && next <= 0xDFFF)
            {
                put(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        put(0xFFFD); // a lone surrogate
    }
    if (length % 2 != 0)
        put(0xFFFD); // the dangling half of a unit
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

namespace
{
constexpr const char* kEncodeNotText = "GameLib.EncodeUtf16: the argument must be a string";
constexpr const char* kDecodeNotText = "GameLib.DecodeUtf16: the argument must be a string of bytes";

int EncodeUtf16(lua_State* L)
{
    size_t length = 0;
    const char* text = ::lua_tolstring(L, 1, &length);
    if (text == nullptr)
        LuaRaiseMessage(L, kEncodeNotText);
    const std::string bytes = GameLibText::EncodeUtf16(text, length);
    ::lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int DecodeUtf16(lua_State* L)
{
    size_t length = 0;
    const char* bytes = ::lua_tolstring(L, 1, &length);
    if (bytes == nullptr)
        LuaRaiseMessage(L, kDecodeNotText);
    const std::string text = GameLibText::DecodeUtf16(bytes, length);
    ::lua_pushlstring(L, text.data(), text.size());
    return 1;
}
} // namespace

void GameLibMembers::InstallTextMembers()
{
    LuaGameLib::Implement("EncodeUtf16", &EncodeUtf16);
    LuaGameLib::Implement("DecodeUtf16", &DecodeUtf16);
}
} // namespace Game
