#include <gtest/gtest.h>

#include "game/rich-text/core/RichColor.h"

namespace
{
using MarkupEngine::RichColor;

TEST(RichColorValue, ParsesTheHexadecimalFormsAndRefusesOtherLengths)
{
    const RichColor fallback(9, 9, 9, 9);
    struct Case
    {
        const char16_t* text;
        RichColor expected;
    };
    const Case cases[] = {
        {u"#f08", RichColor(255, 0, 136, 255)},
        {u"#F08", RichColor(255, 0, 136, 255)},
        {u"#102030", RichColor(16, 32, 48, 255)},
        {u"#10203040", RichColor(16, 32, 48, 64)},
        {u"#aAbBcCdD", RichColor(170, 187, 204, 221)},
        {u"#f08f", fallback},
        {u"#f08f0", fallback},
        {u"#10203040a", fallback},
        {u"#", fallback},
        {u"", fallback},
        {u"f08", fallback},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RichColor::Parse(c.text, fallback), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(RichColorValue, NamesAreCaseSensitiveAndTransparentIsEntryZero)
{
    const RichColor fallback(9, 9, 9, 9);
    EXPECT_EQ(RichColor::Parse(u"transparent", fallback), RichColor(0, 0, 0, 0));
    EXPECT_EQ(RichColor::Parse(u"white", fallback), RichColor(255, 255, 255, 255));
    EXPECT_EQ(RichColor::Parse(u"White", fallback), fallback);
    EXPECT_EQ(RichColor::Parse(u"RED", fallback), fallback);
    EXPECT_EQ(RichColor::Parse(u""), RichColor(255, 0, 0, 255));
    EXPECT_EQ(RichColor::Parse(u"nonsense"), RichColor(255, 0, 0, 255));
}

TEST(RichColorValue, TheTableHasNineteenEntriesNamedInOrder)
{
    EXPECT_EQ(RichColor::Table(0), RichColor(0, 0, 0, 0));
    EXPECT_EQ(RichColor::Table(1), RichColor(255, 0, 0, 255));
    // The default text colour and an image's first tint.
    EXPECT_EQ(RichColor::Table(9), RichColor(255, 255, 255, 255));
    for (int k = 1; k < RichColor::kNameCount; ++k)
        EXPECT_EQ(RichColor::Parse(RichColor::Name(k), RichColor(1, 1, 1, 1)), RichColor::Table(k + 1)) << k;
    EXPECT_EQ(RichColor::Table(RichColor::kTableSize - 1), RichColor(255, 215, 0, 255));
}

TEST(RichColorValue, HexBytesTakeAnyUnitAndPackRedLowest)
{
    EXPECT_EQ(RichColor::HexByte(u'f', u'F'), 255);
    EXPECT_EQ(RichColor::HexByte(u'0', u'9'), 9);
    // Not a digit: a meaningless byte, never an error.
    EXPECT_EQ(RichColor::HexByte(u'g', u'z'), static_cast<uint8_t>(16 * 16 + 35));
    EXPECT_EQ(RichColor(1, 2, 3, 4).Packed(), 0x04030201u);
    EXPECT_EQ(RichColor(1, 2, 3, 4).ToString(), "RGBA(1, 2, 3, 4)");
}
} // namespace
