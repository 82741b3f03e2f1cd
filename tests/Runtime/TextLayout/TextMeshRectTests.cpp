// The rectangle a freshly generated text mesh reports: as wide as its widest line and as
// tall as all its lines, however many there are.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/TextLayout/TextMeshGenerator.h"
#include "tests/Runtime/TextLayout/TextLayoutTestSupport.h"

namespace
{
TEST(TextMeshRect, ManyLinesOnAMissReportTheirFullHeight)
{
    text_test::FixtureFont font;
    for (const int lines : {1, 2, 43})
    {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += i == 0 ? "abc" : "\nab";
        TextMeshGenerator* g = TextMeshGenerator::Get(UTF16String(text.c_str()), font.font, 0, kTextAlignmentFromAnchor,
                                                      false, false, ColorRGBA32(255, 255, 255, 255), 0, 0.0f, 4.0f,
                                                      1.0f, 0);
        ASSERT_NE(g, nullptr);
        EXPECT_GT(g->GetRect().width, 0.0f) << lines;
        EXPECT_FLOAT_EQ(g->GetRect().height, 12.0f * static_cast<float>(lines)) << lines;
    }
    TextMeshGenerator::Flush();
}

TEST(TextMeshRect, WrappedLinesOnAMissReportTheirFullHeight)
{
    text_test::FixtureFont font;
    // 43 words of five letters, 25 wide: a 30-wide box holds one a line.
    std::string text;
    for (int i = 0; i < 43; ++i)
        text += i == 0 ? "abcde" : " abcde";
    TextMeshGenerator* g = TextMeshGenerator::Get(UTF16String(text.c_str()), font.font, 0, kTextAlignmentFromAnchor,
                                                  false, false, ColorRGBA32(255, 255, 255, 255), 0, 30.0f, 4.0f, 1.0f,
                                                  0);
    ASSERT_NE(g, nullptr);
    EXPECT_GT(g->GetRect().width, 0.0f);
    EXPECT_FLOAT_EQ(g->GetRect().height, 12.0f * 43.0f);
    TextMeshGenerator::Flush();
}
} // namespace
