// Text generation for the managed text generator: scale, size caps, the best-fit search, anchors,
// pivots and the result's frame with y growing upward.
#include <gtest/gtest.h>

#include "Runtime/TextLayout/TextGeneration.h"
#include "tests/Runtime/TextLayout/TextLayoutTestSupport.h"

namespace
{
using text_test::FixtureFont;

// A dynamic-style size range needs sizes the fixture font reports: its line spacing grows with
// the size (12 at size 10), so whether a line fits a height depends on the trial size.
TEST(TextGeneration, BestFitSearchesTheLargestFittingSize)
{
    FixtureFont font;
    TextGenerationResult result;
    TextGenerationSettings s;
    s.fontSize = 20;
    s.bestFit = true;
    s.minSize = 10;
    s.maxSize = 30;
    s.extents = Vector2f(1000.0f, 15.0f);  // one line fits up to size 12 (line height 14.4)
    std::vector<int> trials;
    PopulateTextGeneration(result, "ab", font.font, s, &trials);
    EXPECT_EQ(trials, std::vector<int>({20, 15, 12, 13, 12}));
    EXPECT_TRUE(result.hasResult);
    EXPECT_EQ(result.fontSizeUsed, 12);
}

// The minimum size itself is never tried; the search ends with best still the initial size.
TEST(TextGeneration, WhenNoSizeFitsBestFitUsesTheInitialSize)
{
    FixtureFont font;
    TextGenerationResult result;
    TextGenerationSettings s;
    s.fontSize = 20;
    s.bestFit = true;
    s.minSize = 10;
    s.maxSize = 30;
    s.extents = Vector2f(1000.0f, 5.0f);
    std::vector<int> trials;
    PopulateTextGeneration(result, "ab", font.font, s, &trials);
    EXPECT_EQ(trials, std::vector<int>({20, 15, 12, 11, 20}));
    EXPECT_EQ(result.fontSizeUsed, 20);
}

// The vertex array is reused across populates: a resize keeps what it holds and adds default
// vertices; the layout writes only the position of an empty quad.
TEST(TextGeneration, TheVertexArrayIsReusedAndOnlyAddedEntriesAreDefault)
{
    FixtureFont font;
    TextGenerationResult result;
    TextGenerationSettings s;
    s.extents = Vector2f(1000.0f, 100.0f);
    s.color = ColorRGBA32(255, 0, 0, 255);
    PopulateTextGeneration(result, "abc", font.font, s);
    ASSERT_EQ(result.vertexCount, 16);
    ASSERT_EQ(result.vertices[4].color, ColorRGBA32(255, 0, 0, 255));

    s.color = ColorRGBA32(0, 255, 0, 255);
    PopulateTextGeneration(result, "a cde", font.font, s);
    ASSERT_EQ(result.vertexCount, 24);
    EXPECT_EQ(result.vertices[0].color, ColorRGBA32(0, 255, 0, 255));
    // The space's quad kept the colour of the glyph that held its slot before.
    EXPECT_EQ(result.vertices[4].color, ColorRGBA32(255, 0, 0, 255));
    // The end quad lies beyond the old array: a default vertex with its position written.
    const UIVertex fresh = DefaultUIVertex();
    EXPECT_EQ(result.vertices[20].color, fresh.color);
    EXPECT_EQ(result.vertices[20].normal, fresh.normal);
}

TEST(TextGeneration, ScaleAndSizeCaps)
{
    FixtureFont font;
    const struct
    {
        float scale;
        int fontSize;
        int used;
    } cases[] = {{0.0f, 10, 10}, {-3.0f, 10, 10}, {1.0f, 2000, 1000}, {2.0f, 10, 20}, {1.5f, 7, 10}};
    for (const auto& c : cases)
    {
        TextGenerationResult result;
        TextGenerationSettings s;
        s.fontSize = c.fontSize;
        s.scaleFactor = c.scale;
        s.extents = Vector2f(100.0f, 100.0f);
        s.verticalOverflow = 1;
        PopulateTextGeneration(result, "a", font.font, s);
        EXPECT_EQ(result.fontSizeUsed, c.used) << c.scale << " " << c.fontSize;
    }
}

TEST(TextGeneration, PivotAndAnchorPlaceTheBlockWithYUp)
{
    FixtureFont font;
    TextGenerationResult result;
    TextGenerationSettings s;
    s.extents = Vector2f(100.0f, 60.0f);
    s.pivot = Vector2f(0.5f, 0.5f);
    PopulateTextGeneration(result, "ab", font.font, s);
    ASSERT_TRUE(result.hasResult);
    // Upper left with the pivot in the middle: the first line's top sits at y = h / 2.
    EXPECT_NEAR(result.characters[0].cursorPos.x, -50.0f, 1e-3f);
    EXPECT_NEAR(result.characters[0].cursorPos.y, 30.0f, 1e-3f);
    EXPECT_EQ(result.vertexCount, 12);
    EXPECT_EQ(result.vertices.size(), 12u);
    EXPECT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].height, 12);
    EXPECT_NEAR(result.extents.x, 100.0001f, 1e-4f);

    TextGenerationResult bounded;
    s.horizontalOverflow = s.verticalOverflow = 1;
    s.updateBounds = true;
    PopulateTextGeneration(bounded, "ab", font.font, s);
    EXPECT_EQ(bounded.extents.x, 10.0f);
    EXPECT_EQ(bounded.extents.y, 12.0f);

    // Without a font only the flag is cleared.
    PopulateTextGeneration(bounded, "ab", nullptr, s);
    EXPECT_FALSE(bounded.hasResult);
    EXPECT_EQ(bounded.vertexCount, 12);
}
}
