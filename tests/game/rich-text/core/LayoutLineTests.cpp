/*
 * Checks how a layout line places chunks, restores its sizes, aligns them and gives them back.
 * Lines and chunks come from the engine's pools: a line made by the fixture's Line goes back in
 * TearDown, and the chunks it accepted go with it. A chunk that a line refused or gave up stays
 * with the test, which has to dispose it. The chunks have a font with a known blank width, so the
 * expected positions can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/LayoutLine.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

class LayoutLineTest : public richtest::RichTextTest
{
protected:
    void TearDown() override
    {
        // Must run before the base class tears down its part, while the pools and settings of the
        // test are still as the lines found them.
        for (LayoutLine* line : m_Lines)
            line->Dispose();
        RichTextTest::TearDown();
    }
    LayoutLine* Line(int32_t maximumWidth, int32_t y = 0)
    {
        LayoutLine* line = LayoutLinePool::Take();
        line->maximumWidth = maximumWidth;
        line->y = y;
        m_Lines.push_back(line);
        return line;
    }
    // A chunk of the given size whose font's blank is `blank` wide (size 2 * blank).
    DrawChunk* Chunk(int32_t width, int32_t height = 10, int32_t blank = 5)
    {
        ImageDrawChunk* chunk = ImageDrawChunkPool::Take();
        chunk->width = width;
        chunk->height = height;
        chunk->font = std::make_shared<PlainFont>(u"f", blank * 2, false, false, 0, 0, false);
        return chunk;
    }
    std::vector<int32_t> Xs(LayoutLine* line)
    {
        std::vector<int32_t> xs;
        for (DrawChunk* c : line->Chunks())
            xs.push_back(c->x);
        return xs;
    }
    std::vector<LayoutLine*> m_Lines;
};

TEST_F(LayoutLineTest, AChunkFitsUpToTheMaximumWidth)
{
    EXPECT_TRUE(Line(100)->AddChunk(Chunk(100), false, true));
    LayoutLine* line = Line(100);
    // Kept in a variable because a refused chunk does not pass to the line and would otherwise
    // stay taken.
    DrawChunk* wide = Chunk(101);
    EXPECT_FALSE(line->AddChunk(wide, false, true));
    EXPECT_TRUE(line->Chunks().empty());
    wide->Dispose();
    // Without the check it goes on, overhanging.
    EXPECT_TRUE(line->AddChunk(Chunk(101), false, false));
    EXPECT_EQ(line->usedWidth, 101);
}

TEST_F(LayoutLineTest, TheFitTestCountsABlankAfterTheLastChunkWithOrWithoutASpace)
{
    for (bool addSpace : {false, true})
    {
        SCOPED_TRACE(addSpace);
        LayoutLine* line = Line(100);
        ASSERT_TRUE(line->AddChunk(Chunk(40), false, true));
        // 100 less the 40 in use and the blank of 5 gives 55, so a chunk of 56 is refused even
        // when no space is asked for.
        EXPECT_EQ(line->RemainingWidth(), 55);
        DrawChunk* tooWide = Chunk(56);
        EXPECT_FALSE(line->AddChunk(tooWide, addSpace, true));
        tooWide->Dispose();
        DrawChunk* fits = Chunk(55);
        EXPECT_TRUE(line->AddChunk(fits, addSpace, true));
        // The position counts the blank in both cases, but the used width counts it only with a
        // space: 40 + 5 + 55 = 100, against 40 + 55 = 95.
        EXPECT_EQ(fits->x, 45);
        EXPECT_EQ(line->Chunks()[0]->trailingSpace, addSpace ? 5 : 0);
        EXPECT_EQ(line->usedWidth, addSpace ? 100 : 95);
    }
}

TEST_F(LayoutLineTest, RemoveLastRestoresTheSizesBeforeTheLastAdd)
{
    LayoutLine* line = Line(200);
    line->AddChunk(Chunk(30, 12), false, true);
    DrawChunk* tall = Chunk(30, 40);
    line->AddChunk(tall, true, true);
    EXPECT_EQ(line->height, 40);
    // 30 + 5 + 30: the blank belongs to the first chunk and must drop out again with the second,
    // or the width would go back to 35 and not 30.
    EXPECT_EQ(line->usedWidth, 65);
    line->RemoveLast();
    EXPECT_EQ(line->height, 12);
    EXPECT_EQ(line->usedWidth, 30);
    EXPECT_EQ(line->Chunks().size(), 1u);
    // Removing a chunk hands it to the caller without disposing it.
    EXPECT_TRUE(tall->IsTaken());
    tall->Dispose();
}

TEST_F(LayoutLineTest, AlignsHorizontally)
{
    struct Case
    {
        int32_t alignment;
        bool wrapped;
        std::vector<int32_t> widths;
        std::vector<int32_t> xs;
    };
    // Justifying shares the free width among the gaps: 100 - 30 = 70 over two gaps is 35, hence 0,
    // 45 and 90. It applies only to a wrapped line, and a lone chunk has no gap to widen. Centring
    // rounds down: (100 - 51) / 2 is 24.
    const Case cases[] = {
        {kAlignJustify, true, {10, 10, 10}, {0, 45, 90}},
        {kAlignJustify, false, {10, 10, 10}, {0, 10, 20}},
        {kAlignJustify, true, {10}, {0}},
        {kAlignRight, false, {10, 10}, {80, 90}},
        {kAlignCenter, false, {51}, {24}},
        {kAlignLeft, true, {10, 10}, {0, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        LayoutLine* line = Line(100);
        line->wrapped = c.wrapped;
        for (int32_t w : c.widths)
            line->AddChunk(Chunk(w), false, true);
        line->AlignHorizontally(c.alignment);
        EXPECT_EQ(Xs(line), c.xs);
    }
}

TEST_F(LayoutLineTest, AlignsVertically)
{
    struct Case
    {
        int32_t alignment;
        int32_t y;
    };
    // The line is 20 high and the small chunk 11, so the bottom is 100 + 20 - 11 = 109. The middle
    // is 105, the odd pixel going above the chunk. An unknown alignment such as 7 acts as top.
    for (const Case& c : {Case{kAlignTop, 100}, Case{kAlignMiddle, 105}, Case{kAlignBottom, 109}, Case{7, 100}})
    {
        LayoutLine* line = Line(100, 100);
        line->AddChunk(Chunk(10, 20), false, true);
        DrawChunk* small = Chunk(10, 11);
        line->AddChunk(small, false, true);
        LayoutLine::Finish(line, kAlignLeft, c.alignment);
        EXPECT_EQ(small->y, c.y) << c.alignment;
    }
    // A null line has to be accepted; getting past this call is the check.
    LayoutLine::Finish(nullptr, kAlignLeft, kAlignTop);
}

TEST_F(LayoutLineTest, ReturningALineDisposesItsChunksAndResetsIt)
{
    // Taken straight from the pool and kept out of m_Lines, because the test itself gives it back.
    LayoutLine* line = LayoutLinePool::Take();
    line->maximumWidth = 50;
    line->wrapped = true;
    DrawChunk* chunk = Chunk(10);
    line->AddChunk(chunk, false, true);
    EXPECT_EQ(line->ToString(), "line of 1 chunks");
    line->Dispose();
    EXPECT_FALSE(chunk->IsTaken());
    EXPECT_TRUE(line->Chunks().empty());
}
} // namespace
