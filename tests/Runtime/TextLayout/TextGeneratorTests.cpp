// The layout of text into quads on a fixture font with known advances: wrapping, tabs, kerning,
// limits, alignment and the markup the layout applies.
#include <gtest/gtest.h>

#include "tests/Runtime/TextLayout/TextLayoutTestSupport.h"

namespace
{
using text_test::FixtureFont;
using text_test::LayoutParams;
using text_test::LayoutRun;
using text_test::RunLayout;

// Every vertex of the character's quad sits on one point.
bool IsEmptyQuad(const std::vector<UIVertex>& v, int i)
{
    for (int k = 1; k < 4; ++k)
    {
        if (v[4 * i + k].position.x != v[4 * i].position.x || v[4 * i + k].position.y != v[4 * i].position.y)
            return false;
    }
    return true;
}

TEST(TextLayout, EmptyTextIsOneEmptyQuadAndOneLine)
{
    FixtureFont font;
    LayoutRun run;
    RunLayout(run, *font.font, u"");
    EXPECT_TRUE(run.prepared);
    EXPECT_TRUE(run.fitted);
    EXPECT_EQ(run.generator->GetVertexCount(), 4);
    EXPECT_TRUE(IsEmptyQuad(run.vertices, 0));
    EXPECT_EQ(run.generator->GetLineStarts(), std::vector<int>({0}));
    EXPECT_EQ(run.generator->GetLineHeights(), std::vector<float>({12.0f}));
    EXPECT_EQ(run.generator->GetTextRect(), Rectf(0.0f, 0.0f, 0.0f, 12.0f));
}

TEST(TextLayout, GlyphQuadsFollowThePenAndIndexTheirOwnVertices)
{
    FixtureFont font;
    LayoutRun run;
    LayoutParams p;
    p.color = ColorRGBA32(10, 20, 30, 40);
    RunLayout(run, *font.font, u"ab", p);
    ASSERT_EQ(run.generator->GetVertexCount(), 12);
    // Vertex rectangle (0, -1, 5, -9): top y = pen y + 1, bottom y = pen y + 10.
    EXPECT_EQ(run.vertices[4].position.x, 5.0f);
    EXPECT_EQ(run.vertices[4].position.y, 1.0f);
    EXPECT_EQ(run.vertices[6].position.x, 10.0f);
    EXPECT_EQ(run.vertices[6].position.y, 10.0f);
    EXPECT_EQ(run.vertices[0].uv0.y, 0.25f);
    EXPECT_EQ(run.vertices[2].uv0.x, 0.125f);
    EXPECT_TRUE(run.vertices[5].color == ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(run.generator->GetIndices(0), std::vector<uint16_t>({1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    EXPECT_EQ(run.generator->GetCharacterWidths()[1], 5.0f);
    EXPECT_TRUE(IsEmptyQuad(run.vertices, 2));
}

struct WrapCase
{
    const char16_t* text;
    float width;
    std::vector<int> lineStarts;
    std::vector<Vector2f> pens;  // characters 0..n of the text
    float rectWidth;
};

TEST(TextLayout, WrapsOnlyAfterSpacesAndBreaksOverlongWordsAndWideGlyphs)
{
    const WrapCase cases[] = {
        // The space before "def" starts the next line; the first line keeps its trailing space
        // in the widest width (18).
        {u"abc def", 20.0f, {0, 4}, {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {0, 12}, {5, 12}, {10, 12}, {15, 12}}, 18.0f},
        // One word longer than the width breaks before the character that overflows.
        {u"abcdefg", 22.0f, {0, 4}, {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {0, 12}, {5, 12}, {10, 12}, {15, 12}}, 20.0f},
        // A glyph wider than the width at the start of a line leaves an empty line before it.
        {u"W", 20.0f, {0, 0}, {{0, 12}, {50, 12}}, 50.0f},
        {u"aW", 20.0f, {0, 1}, {{0, 0}, {0, 12}, {50, 12}}, 50.0f},
        // Width 0 never wraps.
        {u"abc def", 0.0f, {0}, {{0, 0}, {5, 0}, {10, 0}, {15, 0}, {18, 0}, {23, 0}, {28, 0}, {33, 0}}, 33.0f},
        // A final break adds a last empty line.
        {u"ab\n", 0.0f, {0, 3}, {{0, 0}, {5, 0}, {10, 0}, {0, 12}}, 10.0f},
    };
    for (const WrapCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        FixtureFont font;
        LayoutRun run;
        LayoutParams p;
        p.width = c.width;
        RunLayout(run, *font.font, c.text, p);
        EXPECT_TRUE(run.fitted);
        EXPECT_EQ(run.generator->GetLineStarts(), c.lineStarts);
        const std::vector<Vector2f>& pens = run.generator->GetCursorPositions();
        ASSERT_EQ(pens.size(), c.pens.size());
        for (size_t i = 0; i < pens.size(); ++i)
        {
            EXPECT_EQ(pens[i].x, c.pens[i].x) << i;
            EXPECT_EQ(pens[i].y, c.pens[i].y) << i;
        }
        const Rectf rect = run.generator->GetTextRect();
        EXPECT_EQ(rect.width, c.rectWidth);
        EXPECT_EQ(rect.height, 12.0f * static_cast<float>(c.lineStarts.size()));
    }
}

TEST(TextLayout, TrailingSpacesStayOutOfTheAlignedWidth)
{
    FixtureFont font;
    LayoutRun run;
    LayoutParams p;
    p.width = 20.0f;
    p.alignment = 2;
    RunLayout(run, *font.font, u"abc def", p);
    // Right alignment shifts "abc" by 15 (not 18) and "def" by its width 15.
    EXPECT_EQ(run.generator->GetCursorPositions()[0].x, -15.0f);
    EXPECT_EQ(run.vertices[0].position.x, -15.0f);
    EXPECT_EQ(run.generator->GetCursorPositions()[4].x, -15.0f);
    EXPECT_EQ(run.generator->GetTextRect(), Rectf(-18.0f, 0.0f, 18.0f, 24.0f));
}

TEST(TextLayout, TabsAdvanceToTheNextStopOrEndTheLine)
{
    FixtureFont font;
    {
        // Tab stops every 4 spaces = 12.
        LayoutRun run;
        RunLayout(run, *font.font, u"a\tb\tc");
        const std::vector<Vector2f>& pens = run.generator->GetCursorPositions();
        EXPECT_EQ(pens[2].x, 12.0f);
        EXPECT_EQ(pens[4].x, 24.0f);
    }
    {
        // The stop at 36 lies beyond the width 30: the tab ends the line.
        LayoutRun run;
        LayoutParams p;
        p.width = 30.0f;
        RunLayout(run, *font.font, u"abcde\tb", p);
        EXPECT_EQ(run.generator->GetLineStarts(), std::vector<int>({0, 6}));
        EXPECT_EQ(run.generator->GetCursorPositions()[6].x, 0.0f);
        EXPECT_EQ(run.generator->GetCursorPositions()[6].y, 12.0f);
    }
}

TEST(TextLayout, KerningCarriesAcrossASpace)
{
    FixtureFont font;
    LayoutRun together, spaced;
    RunLayout(together, *font.font, u"AV");
    RunLayout(spaced, *font.font, u"A V");
    EXPECT_EQ(together.generator->GetCursorPositions()[2].x, 10.0f);
    EXPECT_EQ(together.vertices[4].position.x, 4.0f);
    // A (6) + space (3) - kerning 2: V's quad starts at 7.
    EXPECT_EQ(spaced.vertices[8].position.x, 7.0f);
}

TEST(TextLayout, LongTextsAreCutToTheIndexableCharacters)
{
    FixtureFont font;
    LayoutRun run;
    RunLayout(run, *font.font, std::u16string(20000, u'a'));
    EXPECT_EQ(run.generator->GetCharacterCount(), kTextMaxCharacters);
    EXPECT_EQ(run.generator->GetVertexCount(), (kTextMaxCharacters + 1) * 4);
    EXPECT_EQ(run.vertices.size(), size_t(kTextMaxCharacters + 1) * 4);
    EXPECT_EQ(run.generator->GetIndices(0).back(), 4 * (kTextMaxCharacters - 1));
    EXPECT_EQ(run.generator->GetTextRect().width, 5.0f * kTextMaxCharacters);
}

TEST(TextLayout, HeightLimitStopsAtTheFirstLineThatDoesNotFit)
{
    FixtureFont font;
    {
        LayoutRun run;
        LayoutParams p;
        p.width = 20.0f;
        p.height = 24.0f;
        RunLayout(run, *font.font, u"abc def ghi", p);
        EXPECT_TRUE(run.prepared);
        EXPECT_FALSE(run.fitted);
        EXPECT_EQ(run.generator->GetLineStarts(), std::vector<int>({0, 4}));
        // "g" does not fit: its quad and triangles are dropped.
        EXPECT_EQ(run.generator->GetVertexCount(), 32);
        EXPECT_EQ(run.generator->GetIndices(0).size(), 6u * 6u);
    }
    {
        LayoutRun run;
        LayoutParams p;
        p.width = 20.0f;
        p.height = 24.0f;
        p.outOfBounds = true;
        RunLayout(run, *font.font, u"abc def ghi", p);
        EXPECT_FALSE(run.fitted);
        EXPECT_EQ(run.generator->GetLineStarts(), std::vector<int>({0, 4, 8}));
        EXPECT_EQ(run.generator->GetVertexCount(), 48);
    }
    {
        LayoutRun run;
        LayoutParams p;
        p.height = 5.0f;
        RunLayout(run, *font.font, u"a", p);
        EXPECT_FALSE(run.prepared);
    }
}

TEST(TextLayout, MarkupIsHiddenAndColoursItsRun)
{
    FixtureFont font;
    LayoutRun run;
    LayoutParams p;
    p.richText = true;
    RunLayout(run, *font.font, u"a<color=red>b</color>c", p);
    for (int i = 1; i < 12; ++i)
        EXPECT_TRUE(IsEmptyQuad(run.vertices, i)) << i;
    EXPECT_EQ(run.vertices[48].position.x, 5.0f);
    EXPECT_TRUE(run.vertices[48].color == ColorRGBA32(255, 0, 0, 255));
    EXPECT_TRUE(run.vertices[4 * 21].color == ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(run.generator->GetCursorPositions()[21].x, 10.0f);
    EXPECT_EQ(run.generator->GetTextRect().width, 15.0f);

    // Without rich text the tags are laid out as letters.
    LayoutRun plain;
    RunLayout(plain, *font.font, u"a<b>c");
    EXPECT_FALSE(IsEmptyQuad(plain.vertices, 2));
}

TEST(TextLayout, MaterialsSplitTheTrianglesAndTooHighIndicesUseTheFirst)
{
    FixtureFont font;
    LayoutParams p;
    p.richText = true;
    LayoutRun run;
    RunLayout(run, *font.font, u"a<material=2>b</material>", p);
    EXPECT_EQ(run.generator->GetMaterialCount(), 3);
    EXPECT_EQ(run.generator->GetIndices(0).size(), 6u);
    EXPECT_EQ(run.generator->GetIndices(2), std::vector<uint16_t>({53, 54, 52, 54, 55, 52}));
    for (const char16_t* text : {u"<material=8>b</material>", u"<material=-1>b</material>"})
    {
        LayoutRun bad;
        RunLayout(bad, *font.font, text, p);
        EXPECT_EQ(bad.generator->GetMaterialCount(), 1);
        EXPECT_EQ(bad.generator->GetIndices(0).size(), 6u);
    }
}

TEST(TextLayout, AnImageTagDrawsAQuadOnTheLastHiddenCharacter)
{
    FixtureFont font;
    LayoutParams p;
    p.richText = true;
    LayoutRun run;
    const std::u16string text = u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>b";
    RunLayout(run, *font.font, text, p);
    const int tagEnd = static_cast<int>(text.size()) - 2;  // the '>'
    const UIVertex* v = &run.vertices[4 * tagEnd];
    // Height: ascent 8 at size 20 of 10 = 16; square rectangle: width 16; bottom at pen y 0 +
    // ascent 8, then the line (grown to 16 from 12) moves down by 4 to keep one baseline.
    EXPECT_EQ(v[0].position.x, 5.0f);
    EXPECT_EQ(v[0].position.y, -4.0f);
    EXPECT_EQ(v[2].position.x, 21.0f);
    EXPECT_EQ(v[2].position.y, 12.0f);
    EXPECT_EQ(v[0].uv0.x, 0.5f);
    EXPECT_EQ(v[0].uv0.y, 0.5f);
    EXPECT_EQ(v[2].uv0.x, 1.0f);
    EXPECT_EQ(v[2].uv0.y, 0.0f);
    EXPECT_EQ(run.generator->GetMaterialCount(), 2);
    EXPECT_EQ(run.generator->GetIndices(1).size(), 6u);
    EXPECT_EQ(run.generator->GetCursorPositions()[tagEnd + 1].x, 21.0f);
    // The line grows to the image width.
    EXPECT_EQ(run.generator->GetLineHeights()[0], 16.0f);
}
}

namespace
{
// Every change that carries a size, closing ones included, is scaled before the layout: a size
// of 0 stands for the effective size times the scale factor; the smallest of them sets the
// default line height. Every change that carries a material index is checked, closing ones too.
TEST(TextLayout, TagSizesAndMaterialsAreResolvedOnEveryChange)
{
    FixtureFont font;
    const struct
    {
        const char16_t* text;
        float scale;
        std::vector<int> sizes;
        float defaultHeight;
        float lineHeight;
    } cases[] = {
        // Opening and closing both become trunc(10 x 2); the run is laid out at size 20.
        {u"<size=0>a</size>", 2.0f, {20, 20}, 12.0f, 24.0f},
        // trunc(20 x 0.5) opens; the closing change's size 0 gives trunc(10 x 0.5), the smallest.
        {u"<size=20>a</size>", 0.5f, {10, 5}, 6.0f, 12.0f},
        {u"<size=20>a</size>", 1.0f, {20, 10}, 12.0f, 24.0f},
    };
    for (const auto& c : cases)
    {
        LayoutParams p;
        p.richText = true;
        p.scaleFactor = c.scale;
        LayoutRun run;
        RunLayout(run, *font.font, c.text, p);
        std::vector<int> sizes;
        for (const TextFormatChange& change : run.generator->GetFormatChanges())
            sizes.push_back(change.size);
        EXPECT_EQ(sizes, c.sizes) << c.scale;
        EXPECT_EQ(run.generator->GetDefaultLineHeight(), c.defaultHeight) << c.scale;
        ASSERT_EQ(run.generator->GetLineHeights().size(), 1u);
        EXPECT_EQ(run.generator->GetLineHeights()[0], c.lineHeight) << c.scale;
    }

    LayoutParams p;
    p.richText = true;
    LayoutRun run;
    RunLayout(run, *font.font, u"a<quad material=9>b", p);
    ASSERT_EQ(run.generator->GetFormatChanges().size(), 2u);
    for (const TextFormatChange& change : run.generator->GetFormatChanges())
        EXPECT_EQ(change.material, 0) << change.flags;
    EXPECT_EQ(run.generator->GetMaterialCount(), 1);
}
}
