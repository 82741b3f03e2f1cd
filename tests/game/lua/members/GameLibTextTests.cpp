// The UTF-16 conversions of the game library against the C library's iconv, on a table of
// texts and on generated ones that reach every plane.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "base/UnicodeText.h"
#include "game/lua/members/GameLibText.h"

namespace GameLibTextTests
{
using Game::GameLibText::DecodeUtf16;
using Game::GameLibText::EncodeUtf16;

// iconv's conversion of the whole input; fails the test when iconv refuses it.
std::string Iconv(const char* to, const char* from, const std::string& input)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to << " from " << from;
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string out(input.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t done = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<size_t>(-1)) << "iconv refused the input";
    out.resize(out.size() - outLeft);
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes)
    {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

TEST(GameLibTextTest, MatchesIconvOnATableOfTexts)
{
    const std::string rows[] = {
        "",
        "abc",
        std::string("a\0b", 3),
        "\xC3\xA9t\xC3\xA9",                          // two-byte letters
        "\xE2\x82\xAC 10",                            // three bytes
        "\xF0\x9F\x98\x80\xF0\x90\x80\x80",           // supplementary planes: surrogate pairs
        "\xEF\xBF\xBF\xF4\x8F\xBF\xBF",               // U+FFFF and the last code point
        "\xE4\xB8\xAD\xE6\x96\x87 mixed ASCII \xD0\xB6", // CJK, Cyrillic and ASCII
    };
    for (const std::string& text : rows)
    {
        const std::string expected = Iconv("UTF-16LE", "UTF-8", text);
        EXPECT_EQ(Hex(EncodeUtf16(text.data(), text.size())), Hex(expected)) << Hex(text);
        EXPECT_EQ(Hex(DecodeUtf16(expected.data(), expected.size())), Hex(text)) << Hex(text);
    }
}

TEST(GameLibTextTest, MatchesIconvOnGeneratedTexts)
{
    std::mt19937 random(1234);
    // Code points from each range, surrogates excluded (they have no UTF-8 form).
    std::uniform_int_distribution<int> range(0, 3);
    for (int round = 0; round < 200; ++round)
    {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
        {
            char32_t c = 0;
            switch (range(random))
            {
            case 0: c = static_cast<char32_t>(random() % 0x80); break;
            case 1: c = static_cast<char32_t>(0x80 + random() % (0x800 - 0x80)); break;
            case 2: c = static_cast<char32_t>(0x800 + random() % (0xD800 - 0x800)); break;
            default: c = static_cast<char32_t>(0x10000 + random() % (0x110000 - 0x10000)); break;
            }
            AppendUtf8(text, c);
        }
        const std::string expected = Iconv("UTF-16LE", "UTF-8", text);
        ASSERT_EQ(EncodeUtf16(text.data(), text.size()), expected) << Hex(text);
        ASSERT_EQ(DecodeUtf16(expected.data(), expected.size()), text) << Hex(text);
    }
}

// What iconv refuses is replaced, never dropped: a dangling byte, lone surrogates, bad UTF-8.
TEST(GameLibTextTest, ReplacesWhatCannotBeConverted)
{
    const std::string replacement = "\xEF\xBF\xBD";
    struct Row
    {
        std::string utf16;
        std::string utf8;
    };
    const Row decodes[] = {
        {std::string("a\0b", 3), "a" + replacement},
        {std::string("\0\xD8" "a\0", 4), replacement + "a"},
        {std::string("a\0\0\xDC", 4), "a" + replacement},
        {std::string("\x3D\xD8\x3D\xD8\x00\xDE", 6), replacement + "\xF0\x9F\x98\x80"},
    };
    for (const Row& row : decodes)
        EXPECT_EQ(Hex(DecodeUtf16(row.utf16.data(), row.utf16.size())), Hex(row.utf8)) << Hex(row.utf16);
    const std::string bad = "a\xFF" "b\xC3";
    const std::string encoded = EncodeUtf16(bad.data(), bad.size());
    ASSERT_GE(encoded.size(), 6u);
    EXPECT_EQ(Hex(encoded.substr(0, 6)), "6100fdff6200");
    EXPECT_EQ(Hex(encoded.substr(encoded.size() - 2)), "fdff") << "the cut-off sequence at the end";
}
} // namespace GameLibTextTests
