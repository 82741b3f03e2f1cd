#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/Logging.h"

#include "game/rich-text/core/DrawChunks.h"
#include "game/rich-text/core/LayoutLine.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

class DrawChunkTest : public richtest::RichTextTest
{
protected:
    std::shared_ptr<RichFont> Font(int32_t size = 16) { return device->GetFont(u"f", size, false, false, 0, 0, false); }
};

TEST_F(DrawChunkTest, TheDefaultContractsMeasureHalfTheSizePerUnit)
{
    RichDevice defaults;
    std::shared_ptr<RichFont> font = defaults.GetFont(u"default", 16, false, false, 0, 0, false);
    EXPECT_EQ(font->Measure(u"abcde"), (RichSize{40, 16}));
    EXPECT_EQ(font->whiteSize(), 8);
    EXPECT_EQ(font->lineSpacing(), 16);
    std::shared_ptr<RichImage> image = defaults.GetImage(std::nullopt, 0);
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->height(), 32);
    EXPECT_EQ(static_cast<PlainFont&>(*font).ToString(), "default 16  ");
    EXPECT_EQ(PlainFont(u"x", 9, true, true, 0, 0, false).ToString(), "x 9 b i");
    EXPECT_EQ((RichRect{1, 2, 3, 4}.Offset(10, 20)), (RichRect{11, 22, 3, 4}));
    EXPECT_EQ((RichRect{1, 2, 3, 4}.Right()), 4);
    EXPECT_EQ((RichRect{1, 2, 3, 4}.Bottom()), 6);
}

std::string& ConsoleLines()
{
    static std::string lines;
    return lines;
}

int KeepConsoleLine(int, const char* format, va_list args)
{
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    ConsoleLines() += line;
    return 0;
}

// The default logger writes to the console, where the device's and the fonts' traces go.
TEST_F(DrawChunkTest, TheDefaultLoggerAndDeviceWriteToTheConsole)
{
    ConsoleLines().clear();
    SetConsoleOutputHook(&KeepConsoleLine);
    RichLogger().Log(2, "a logged line");
    RichDevice().Release();
    SetConsoleOutputHook(nullptr);
    EXPECT_NE(ConsoleLines().find("a logged line"), std::string::npos) << ConsoleLines();
    EXPECT_NE(ConsoleLines().find("2"), std::string::npos) << ConsoleLines();
    EXPECT_NE(ConsoleLines().find("device released"), std::string::npos) << ConsoleLines();
}

TEST_F(DrawChunkTest, AnUnderlineCoversTheFollowingBlankUnlessItStartsTheDecoration)
{
    for (bool start : {false, true})
    {
        device->recording.fills.clear();
        TextDrawChunk* chunk = TextDrawChunk::Create(nullptr, std::nullopt, u"word", Font(), RichColor(1, 2, 3, 255),
                                                     kDecorationUnderline, start, false);
        chunk->x = 10;
        chunk->y = 20;
        chunk->trailingSpace = 8;
        chunk->Draw(nullptr, nullptr, 0.0f);
        ASSERT_EQ(device->recording.fills.size(), 1u);
        EXPECT_EQ(device->recording.fills[0].first, (RichRect{10, 36, start ? 32 : 40, 1}));
        EXPECT_EQ(device->recording.fills[0].second, RichColor(1, 2, 3, 255));
        chunk->Dispose();
    }
}

TEST_F(DrawChunkTest, StrikeThroughLiesBelowTheMiddleOfAnOddHeight)
{
    TextDrawChunk* chunk = TextDrawChunk::Create(nullptr, std::nullopt, u"w", Font(15), RichColor(0, 0, 0, 255),
                                                 kDecorationStrike, false, false);
    chunk->Draw(nullptr, nullptr, 0.0f);
    ASSERT_EQ(device->recording.fills.size(), 1u);
    EXPECT_EQ(device->recording.fills[0].first.y, 8);
    ASSERT_EQ(device->recording.draws.size(), 1u);
    EXPECT_EQ(device->recording.draws[0].color, RichColor(0, 0, 0, 255));
    EXPECT_FALSE(device->recording.draws[0].effectPass);
    chunk->Dispose();
}

TEST_F(DrawChunkTest, AnOutlineDrawsFourCopiesAndAShadowOneBeforeTheText)
{
    struct Case
    {
        int32_t kind;
        const char16_t* text;
        std::vector<std::pair<int32_t, int32_t>> copies;
    };
    const Case cases[] = {
        {kEffectOutline, u"w", {{12, 20}, {8, 20}, {10, 22}, {10, 18}}},
        {kEffectShadow, u"w", {{12, 22}}},
        {kEffectOutline, u" ", {}},
    };
    for (const Case& c : cases)
    {
        device->recording.draws.clear();
        EffectTextDrawChunk* chunk = EffectTextDrawChunk::Create(
            nullptr, std::nullopt, c.text, Font(), RichColor(255, 255, 255, 255), 0, false, false, c.kind,
            RichColor(0, 0, 0, 80), 2);
        chunk->x = 10;
        chunk->y = 20;
        chunk->Draw(nullptr, nullptr, 0.0f);
        const auto& draws = device->recording.draws;
        ASSERT_EQ(draws.size(), c.copies.size() + 1);
        for (size_t i = 0; i < c.copies.size(); ++i)
        {
            EXPECT_TRUE(draws[i].effectPass);
            EXPECT_EQ(draws[i].rect.x, c.copies[i].first);
            EXPECT_EQ(draws[i].rect.y, c.copies[i].second);
            EXPECT_EQ(draws[i].color, RichColor(0, 0, 0, 80));
        }
        EXPECT_FALSE(draws.back().effectPass);
        EXPECT_EQ(draws.back().rect, (RichRect{10, 20, chunk->width, 16}));
        chunk->Dispose();
    }
}

TEST_F(DrawChunkTest, ABlockMovesItsNestedChunksOnceWhenDrawnTwice)
{
    RichTextDocument* outer = RichTextSettings::TakeDocument();
    outer->Compile(u"x <block width=50>in</block>", 200, false, false);
    ASSERT_EQ(outer->Compiler()->Lines().size(), 1u);
    auto* block = dynamic_cast<BlockDrawChunk*>(outer->Compiler()->Lines()[0]->Chunks().at(1));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->x, 8);
    outer->Draw(nullptr, 0.0f);
    outer->Draw(nullptr, 0.0f);
    const DrawChunk* inner = block->document->Compiler()->Lines()[0]->Chunks()[0];
    EXPECT_EQ(inner->x, 8);
    EXPECT_EQ(device->recording.draws.size(), 4u);
    EXPECT_EQ(device->recording.draws.back().rect.x, 8);
    outer->Dispose();
}

TEST_F(DrawChunkTest, ABlockIsAsWideAsItsLayoutSoAlignedLinesEndInsideIt)
{
    // Each unit measures 8 at this font: "in" is 16 wide, the justified first line "one two" 56.
    struct Case
    {
        const char16_t* markup;
        int32_t innerRight; // right edge of the nested line's last chunk, from the block's x
    };
    const Case cases[] = {
        {u"<block width=50 align=right>in</block>", 50},
        {u"<block width=50 align=center>in</block>", 33},
        {u"<block width=90 align=justify>one two three</block>", 90},
        {u"<block width=50>in</block>", 16},
    };
    for (const Case& c : cases)
    {
        RichTextDocument* outer = RichTextSettings::TakeDocument();
        outer->Compile(c.markup, 200, false, false);
        ASSERT_EQ(outer->Compiler()->Lines().size(), 1u);
        auto* block = dynamic_cast<BlockDrawChunk*>(outer->Compiler()->Lines()[0]->Chunks().at(0));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->width, block->document->width);
        EXPECT_EQ(block->height, block->document->CompiledHeight());
        outer->Draw(nullptr, 0.0f);
        const DrawChunk* last = block->document->Compiler()->Lines()[0]->Chunks().back();
        EXPECT_EQ(last->x + last->width - block->x, c.innerRight) << RichUtf8(c.markup);
        EXPECT_LE(last->x + last->width, block->x + block->width) << RichUtf8(c.markup);
        outer->Dispose();
    }
}

TEST_F(DrawChunkTest, ImagesStartWithTheWhiteTintAndHitTestsExcludeTheRightEdge)
{
    ImageDrawChunk* image = ImageDrawChunkPool::Take();
    EXPECT_EQ(image->tint, RichColor(255, 255, 255, 255));
    image->x = 10;
    image->y = 10;
    image->width = 5;
    image->height = 5;
    EXPECT_TRUE(image->Contains(10, 10));
    EXPECT_TRUE(image->Contains(14, 14));
    EXPECT_FALSE(image->Contains(15, 10));
    EXPECT_FALSE(image->Contains(10, 15));
    image->trailingSpace = 3;
    EXPECT_TRUE(image->Contains(17, 10));
    EXPECT_EQ(image->OccupiedWidth(), 8);
    image->Dispose();
}
} // namespace
