// The markup parser: tag names, values, quotes, colours, the image tag's attributes and the
// nesting check that drops all markup of a badly nested text.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/TextLayout/RichText.h"

namespace
{
// Checks the rich text parser by comparing the list of format changes it yields with hand-counted
// positions, skips, flags and values. Parse runs the parser on a UTF-16 string and returns the
// changes, so each test starts from an empty list. Colours are compared as packed integers built
// by Rgba, both in those changes and in direct calls of ParseColorValue. One test takes its
// expected colours from a Python child process, so it needs that interpreter and its webcolors
// module.
std::vector<TextFormatChange> Parse(const std::u16string& text)
{
    std::vector<TextFormatChange> changes;
    ParseRichTextTags(text.data(), static_cast<uint32_t>(text.size()), changes);
    return changes;
}

// Packs through ColorRGBA32 so that expected values share the byte order of the parsed ones;
// leaving out alpha means opaque.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    return ColorRGBA32(r, g, b, a).GetUInt32();
}

TEST(RichText, BoldAroundAWordGivesTwoChangesCoveringTheTags)
{
    const auto changes = Parse(u"x <b>word</B> y");
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].position, 2);
    EXPECT_EQ(changes[0].skip, 3);
    EXPECT_EQ(changes[0].flags, 1);
    // The closing tag starts at index 9, after "x ", the three characters of <b> and "word". Its
    // flags are 32768 for closing plus 1 for bold, and the capital B still matches.
    EXPECT_EQ(changes[1].position, 9);
    EXPECT_EQ(changes[1].skip, 4);
    EXPECT_EQ(changes[1].flags, 32769);
}

TEST(RichText, ValuesOfColourSizeAndMaterial)
{
    // Expected content of the opening change; a field the tag does not set keeps its default,
    // white or 0.
    struct Case
    {
        const char16_t* text;
        int32_t flags;
        uint32_t color;
        int32_t size;
        int32_t material;
    };
    const uint32_t white = Rgba(255, 255, 255);
    // Unusable values still produce a pair of changes: a five-digit or absent colour reads as
    // white, and an empty, non-numeric or negative size as 0.
    const Case cases[] = {
        {u"<color=#f00>a</color>", 4, Rgba(255, 0, 0), 0, 0},
        {u"<color=#ff000080>a</color>", 4, Rgba(255, 0, 0, 128), 0, 0},
        {u"<color=\"NaVy\">a</color>", 4, Rgba(0, 0, 128), 0, 0},
        {u"<color=#12345>a</color>", 4, white, 0, 0},
        {u"<color>a</color>", 4, white, 0, 0},
        {u"<size='20'>a</size>", 8, white, 20, 0},
        {u"<size=''>a</size>", 8, white, 0, 0},
        {u"<size=abc>a</size>", 8, white, 0, 0},
        {u"<size=-5>a</size>", 8, white, 0, 0},
        // Chat text cannot ask for huge glyphs, nor overflow the reading.
        {u"<size=2000>a</size>", 8, white, 1000, 0},
        {u"<size=99999999999999999999999>a</size>", 8, white, 1000, 0},
        {u"<material=3>a</material>", 16, white, 0, 3},
    };
    for (const Case& c : cases)
    {
        const auto changes = Parse(c.text);
        ASSERT_EQ(changes.size(), 2u) << static_cast<int>(c.flags);
        EXPECT_EQ(changes[0].flags, c.flags);
        EXPECT_EQ(changes[0].color, c.color);
        EXPECT_EQ(changes[0].size, c.size);
        EXPECT_EQ(changes[0].material, c.material);
        EXPECT_EQ(changes[1].flags, c.flags | 32768);
    }
}

TEST(RichText, ColourNamesAndHexForms)
{
    EXPECT_EQ(ParseColorValue("darkblue"), Rgba(0, 0, 160));
    EXPECT_EQ(ParseColorValue("LightBlue"), Rgba(173, 216, 230));
    EXPECT_EQ(ParseColorValue("grey"), Rgba(128, 128, 128));
    // Only the spelling "grey" is a known name; "gray" gets the same white as an unknown word such
    // as "reddish".
    EXPECT_EQ(ParseColorValue("gray"), Rgba(255, 255, 255));
    EXPECT_EQ(ParseColorValue("magenta"), Rgba(255, 0, 255));
    EXPECT_EQ(ParseColorValue("#aBc"), Rgba(0xaa, 0xbb, 0xcc));
    // Short forms double each digit, so a becomes 0xaa, and a fourth digit is the alpha.
    EXPECT_EQ(ParseColorValue("#abcd"), Rgba(0xaa, 0xbb, 0xcc, 0xdd));
    EXPECT_EQ(ParseColorValue("#102030"), Rgba(0x10, 0x20, 0x30));
    EXPECT_EQ(ParseColorValue("#"), Rgba(255, 255, 255));
    EXPECT_EQ(ParseColorValue("reddish"), Rgba(255, 255, 255));
}

// The colour names against an independent table (webcolors); darkblue is this engine's own
// (0, 0, 160), not the web's.
TEST(RichText, ColourNamesMatchAnIndependentTable)
{
    const char* names[] = {"red",    "cyan",  "blue",   "lightblue", "purple", "yellow", "lime", "fuchsia",
                           "white",  "silver", "grey",  "black",     "orange", "brown",  "maroon", "green",
                           "olive",  "navy",  "teal",   "aqua",      "magenta"};
    // Python strings use single quotes because the whole script is passed to the shell inside
    // double quotes.
    std::string script = "import webcolors\nfor n in [";
    for (const char* n : names)
        script += std::string("'") + n + "',";
    script += "]:\n    c = webcolors.name_to_rgb(n)\n    print(c.red, c.green, c.blue)\n";
    const std::string command = std::string(MOVRA_TEXT_PYTHON3) + " -c \"" + script + "\"";
    // A missing interpreter does not show here, since the shell itself still starts; it shows as
    // too few colours read below.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int r = 0, g = 0, b = 0;
    size_t read = 0;
    // The script prints in the order of names, so the n-th triple belongs to the n-th name.
    for (const char* n : names)
    {
        if (std::fscanf(pipe, "%d %d %d", &r, &g, &b) != 3)
            break;
        ++read;
        EXPECT_EQ(ParseColorValue(n), Rgba(uint8_t(r), uint8_t(g), uint8_t(b))) << n;
    }
    // Closed before the assertion, which returns from the test on failure and would leave the pipe
    // open.
    const int status = pclose(pipe);
    ASSERT_EQ(read, sizeof(names) / sizeof(names[0])) << "the colour table needs Debian's python3-webcolors ("
                                                      << MOVRA_TEXT_PYTHON3 << "), exit status " << status;
    EXPECT_EQ(ParseColorValue("darkblue"), Rgba(0, 0, 160));
}

TEST(RichText, BadNestingOrAStrayAttributeTagDropsAllMarkup)
{
    // One bad tag also discards valid pairs: <b>a</b><x> yields nothing, although its bold part is
    // well formed.
    for (const char16_t* text : {u"<b><i>a</b></i>", u"<b>a", u"a</b>", u"<b>a</b><x>", u"<y>", u"</quad>",
                                 u"a<color=red"})
        EXPECT_TRUE(Parse(text).empty());
    EXPECT_EQ(Parse(u"<b><i>a</i></b>").size(), 4u);
}

TEST(RichText, UnknownTagsAndALoneAngleAreText)
{
    EXPECT_TRUE(Parse(u"a<").empty());
    EXPECT_TRUE(Parse(u"<bold>a</bold>").empty());
    EXPECT_TRUE(Parse(u"<\u00e9>").empty());
    EXPECT_TRUE(Parse(u"<b").empty());
}

TEST(RichText, QuadReadsItsAttributesAndClosesItself)
{
    const auto changes = Parse(u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>b");
    ASSERT_EQ(changes.size(), 2u);
    // 56 is 32 for the image, 16 for material and 8 for size; position and extent attributes add
    // no flag. The skip is also 56, but as the tag's length in characters.
    EXPECT_EQ(changes[0].flags, 56);
    EXPECT_EQ(changes[0].position, 1);
    EXPECT_EQ(changes[0].skip, 56);
    EXPECT_EQ(changes[0].material, 1);
    EXPECT_EQ(changes[0].size, 20);
    EXPECT_EQ(changes[0].x, 0.5f);
    EXPECT_EQ(changes[0].y, 0.0f);
    EXPECT_EQ(changes[0].width, 0.5f);
    EXPECT_EQ(changes[0].height, 0.5f);
    // The closing change is made by the tag itself: 32768 + 56, at the same position, with nothing
    // left to skip.
    EXPECT_EQ(changes[1].flags, 32824);
    EXPECT_EQ(changes[1].position, 1);
    EXPECT_EQ(changes[1].skip, 0);

    const auto plain = Parse(u"<quad>");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].flags, 32);
    EXPECT_EQ(plain[0].width, 1.0f);
    EXPECT_EQ(plain[0].height, 1.0f);

    // "b", "i" and "quad" inside the tag are skipped by name only: what follows their "=" is
    // scanned for attributes like the rest.
    const auto ignored = Parse(u"<quad b=x=0.25 i=size=12 quad=y=0.75>");
    ASSERT_EQ(ignored.size(), 2u);
    // 40 is 32 + 8: the size found behind "i=" counts as a normal attribute.
    EXPECT_EQ(ignored[0].flags, 40);
    EXPECT_EQ(ignored[0].x, 0.25f);
    EXPECT_EQ(ignored[0].y, 0.75f);
    EXPECT_EQ(ignored[0].size, 12);
}
}
