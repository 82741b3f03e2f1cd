#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rich-text/core/LayoutCompiler.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

// Compiles through a compiler alone, so the lines are seen before linked runs merge.
class LayoutCompilerTest : public richtest::RichTextTest
{
protected:
    void TearDown() override
    {
        if (m_Compiler)
            m_Compiler->Dispose();
        RichTextTest::TearDown();
    }
    LayoutCompiler& Compile(const std::u16string& markup, int32_t width, bool punctuation = false,
                            bool markupFlag = false)
    {
        if (m_Compiler)
            m_Compiler->Dispose();
        m_Compiler = LayoutCompilerPool::Take();
        m_Compiler->breakAtPunctuation = punctuation;
        Core::Reader reader;
        reader.SetSource(markup);
        struct ReturnToPool
        {
            MarkupChunkList* list;
            ~ReturnToPool() { list->Dispose(); }
        } taken{MarkupChunkListPool::Take()};
        taken.list->Read(reader);
        MarkupChunkEnumerator chunks(*taken.list);
        m_Compiler->Compile(chunks, width, std::nullopt, nullptr, RichColor(0, 0, 0, 0), kAlignLeft, kAlignBottom,
                            markupFlag);
        return *m_Compiler;
    }
    // Each line as its chunks' texts with their x: "aaaaa@0 bbb@60".
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        for (LayoutLine* line : m_Compiler->Lines())
        {
            std::string text;
            for (DrawChunk* chunk : line->Chunks())
            {
                auto* t = dynamic_cast<TextDrawChunk*>(chunk);
                text += (text.empty() ? "" : " ") + (t ? RichUtf8(t->text) : std::string("[]")) + "@" +
                        std::to_string(chunk->x);
            }
            out.push_back(text);
        }
        return out;
    }
    TextDrawChunk* Text(size_t line, size_t index)
    {
        return dynamic_cast<TextDrawChunk*>(m_Compiler->Lines().at(line)->Chunks().at(index));
    }
    using Texts = std::vector<std::string>;
    LayoutCompiler* m_Compiler = nullptr;
};

TEST_F(LayoutCompilerTest, WordsTakeOneBlankBetweenThemAndNoneAfterATag)
{
    Compile(u"ab cd<b>ef</b> gh", 400);
    EXPECT_EQ(Lines(), (Texts{"ab@0 cd@24 ef@40 gh@56"}));
    EXPECT_EQ(Text(0, 0)->trailingSpace, 8);
    EXPECT_EQ(Text(0, 1)->trailingSpace, 0);
    EXPECT_FALSE(m_Compiler->Lines()[0]->wrapped);
}

TEST_F(LayoutCompilerTest, WrapsAtTheCharacterThatFillsTheLine)
{
    Install(10);
    struct Case
    {
        const char16_t* markup;
        bool punctuation;
        Texts lines;
    };
    const Case cases[] = {
        {u"aaaaa bbbbbbbbbb", false, {"aaaaa@0 bbb@60", "bbbbbbb@0"}},
        {u"aaaaa bbb,", false, {"aaaaa@0 bbb@60", ",@0"}},
        // The punctuation stays at the end of the line, overhanging it.
        {u"aaaaa bbb,", true, {"aaaaa@0 bbb,@60"}},
        // Punctuation that would start the word moves on with it.
        {u"aaaaa bbbb ,x", true, {"aaaaa@0 bbb@60", "b@0 ,x@20"}},
        // Not even one character fits: one per line.
        {u"abc", false, {"a@0", "b@0", "c@0"}},
    };
    for (const Case& c : cases)
    {
        const int32_t width = std::u16string_view(c.markup) == u"abc" ? 5 : 95;
        Compile(c.markup, width, c.punctuation);
        EXPECT_EQ(Lines(), c.lines) << RichUtf8(c.markup);
        EXPECT_EQ(m_Compiler->Lines()[0]->wrapped, c.lines.size() > 1);
    }
}

TEST_F(LayoutCompilerTest, LineBreaksMakeLinesOfTheFontsLineHeight)
{
    Compile(u"<br><br>", 100);
    ASSERT_EQ(m_Compiler->Lines().size(), 2u);
    EXPECT_EQ(m_Compiler->Lines()[0]->y, 0);
    EXPECT_EQ(m_Compiler->Lines()[0]->height, 16);
    EXPECT_EQ(m_Compiler->Lines()[1]->y, 16);
    EXPECT_EQ(m_Compiler->Lines()[1]->height, 16);
    EXPECT_TRUE(m_Compiler->Lines()[1]->Chunks().empty());
}

TEST_F(LayoutCompilerTest, AParagraphAlignsTheLinesAfterItAndKeepsTheOneBefore)
{
    Compile(u"a <p align=RIGHT>b c</p> <p align=centre>d", 100);
    EXPECT_EQ(Lines(), (Texts{"a@0", "b@76 c@92", "d@0"}));
    EXPECT_EQ(logger->Count(kLogWarning), 1);
}

TEST_F(LayoutCompilerTest, SelfClosingTagsActAsOpeningOnesOnlyWhereTheyAct)
{
    Compile(u"x<p align=right/>y<u/>z<widget width=5/>", 100);
    EXPECT_EQ(Lines(), (Texts{"x@0", "y@79 z@87 []@95"}));
    EXPECT_EQ(Text(1, 1)->decorations, 0);
}

TEST_F(LayoutCompilerTest, FontTagsSetFaceSizeSpacingsAndColour)
{
    Compile(u"<font hspace=3 vspace=4 color=red>a<font face=serif>b</font>c</font>d", 400);
    const std::vector<std::string> expected = {
        "default 16 spacing 0,0", "default 16 spacing 3,4", "serif 16 spacing 0,0"};
    EXPECT_EQ(device->recording.fonts, expected);
    EXPECT_EQ(Text(0, 0)->color, RichColor(255, 0, 0, 255));
    EXPECT_EQ(Text(0, 1)->font->face, u"serif");
    EXPECT_EQ(Text(0, 2)->font->horizontalSpacing, 3);
    EXPECT_EQ(Text(0, 3)->color, RichColor(255, 255, 255, 255));
    EXPECT_EQ(Text(0, 3)->font->face, u"default");
}

TEST_F(LayoutCompilerTest, BoldInsideAFontTagLoadsWithoutTheMarkupFlagAndCloses)
{
    Compile(u"<font face=serif size=20><b>w</b>v</font><i>x</i><tt>y</tt>", 400, false, true);
    const std::vector<std::string> expected = {"default 16 spacing 0,0 markup", "serif 20 spacing 0,0 markup",
                                               "serif 20 bold spacing 0,0", "default 16 italic spacing 0,0 markup",
                                               "default 16 spacing 0,0 markup"};
    EXPECT_EQ(device->recording.fonts, expected);
    EXPECT_TRUE(Text(0, 0)->font->bold);
    EXPECT_EQ(Text(0, 1)->font->face, u"serif");
    EXPECT_FALSE(Text(0, 1)->font->bold);
    EXPECT_EQ(Text(0, 1)->font->size, 20);
    EXPECT_TRUE(Text(0, 2)->font->italic);
}

TEST_F(LayoutCompilerTest, ALinkOverThreeWordsRecordsEachPartWithOneLink)
{
    Install(10);
    // No blank after a tag: "one" joins "x", and "y" joins "e".
    Compile(u"x <a href=shop id=l1>one two three</a> y", 75);
    EXPECT_EQ(Lines(), (Texts{"x@0 one@10 t@50", "wo@0 thre@30", "e@0 y@10"}));
    const LinkInfo* link = m_Compiler->LinkOf(Text(0, 1));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(*link->target, u"shop");
    EXPECT_EQ(link->number, 0);
    EXPECT_EQ(m_Compiler->LinkOf(Text(0, 2)), link);
    EXPECT_EQ(m_Compiler->LinkOf(Text(1, 0)), link);
    EXPECT_EQ(m_Compiler->LinkOf(Text(1, 1)), link);
    EXPECT_EQ(m_Compiler->LinkOf(Text(2, 0)), link);
    EXPECT_EQ(m_Compiler->LinkOf(Text(0, 0)), nullptr);
    EXPECT_EQ(m_Compiler->LinkOf(Text(2, 1)), nullptr);
    EXPECT_EQ(m_Compiler->LinkTable().size(), 5u);
    EXPECT_EQ(*Text(1, 0)->identifier, u"l1");
    EXPECT_FALSE(Text(2, 1)->identifier.has_value());
}

TEST_F(LayoutCompilerTest, DecorationsAndEffectsFollowTheirTags)
{
    Compile(u"<u>a b</u> <s>c</s> <effect>d</effect> <effect kind=shadow distance=x color=#00f>e</effect>", 400);
    EXPECT_EQ(Text(0, 0)->decorations, kDecorationUnderline);
    // A decoration starts where it differs from the previous word's.
    EXPECT_FALSE(Text(0, 0)->decorationStart);
    EXPECT_FALSE(Text(0, 1)->decorationStart);
    EXPECT_EQ(Text(0, 2)->decorations, kDecorationStrike);
    EXPECT_TRUE(Text(0, 2)->decorationStart);
    auto* outline = dynamic_cast<EffectTextDrawChunk*>(Text(0, 3));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->effectKind, kEffectOutline);
    EXPECT_EQ(outline->effectColor, RichColor(255, 255, 255, 80));
    EXPECT_EQ(outline->effectDistance, 1);
    auto* shadow = dynamic_cast<EffectTextDrawChunk*>(Text(0, 4));
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->effectKind, kEffectShadow);
    EXPECT_EQ(shadow->effectDistance, 0);
    EXPECT_EQ(shadow->effectColor, RichColor(0, 0, 255, 255));
    EXPECT_EQ(logger->Count(kLogError), 1);
}

TEST_F(LayoutCompilerTest, ImagesAndWidgetsTakeTheirSizesAndTooWideOnesAreLeftOut)
{
    Compile(u"<img src=a><img src=b width=10 height=12 native=false><widget component=c width=7>"
            u"<img src=d width=500 native=False>",
            100);
    ASSERT_EQ(m_Compiler->Lines().size(), 2u);
    const auto& first = m_Compiler->Lines()[0]->Chunks();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->width, 32);
    EXPECT_EQ(first[0]->height, 32);
    EXPECT_EQ(first[1]->width, 10);
    EXPECT_EQ(first[1]->height, 12);
    EXPECT_EQ(first[2]->width, 7);
    EXPECT_EQ(first[2]->height, 1);
    EXPECT_TRUE(m_Compiler->Lines()[0]->wrapped);
    EXPECT_TRUE(m_Compiler->Lines()[1]->Chunks().empty());
    EXPECT_EQ(logger->Count(kLogError), 1);
}

TEST_F(LayoutCompilerTest, BlocksTakeTheirWidthAndStrayOrTooDeepBlockTagsDoNotEndTheText)
{
    // The block is as wide as it was laid out for; its alignment stays for the rest of the text.
    Compile(u"ab <block width=40 align=right>c</block> d", 200);
    EXPECT_EQ(Lines(), (Texts{"ab@136 []@152 d@192"}));
    auto* block = dynamic_cast<BlockDrawChunk*>(m_Compiler->Lines()[0]->Chunks()[1]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->width, 40);
    EXPECT_EQ(block->document->width, 40);
    EXPECT_EQ(block->document->Compiler()->Lines()[0]->Chunks()[0]->x, 32);

    Compile(u"a</block>b", 200);
    EXPECT_EQ(Lines(), (Texts{"a@0 b@8"}));

    std::u16string deep;
    for (int i = 0; i < 40; ++i)
        deep += u"<block width=100>x";
    for (int i = 0; i < 40; ++i)
        deep += u"</block>";
    deep += u"end";
    Compile(deep, 200);
    EXPECT_GE(logger->Count(kLogWarning), 1);
    EXPECT_EQ(Text(m_Compiler->Lines().size() - 1, m_Compiler->Lines().back()->Chunks().size() - 1)->text, u"end");

    // A stray closing style tag keeps the outermost scope.
    Compile(u"</span>a<span id=s>b</span></span>c", 200);
    EXPECT_EQ(Lines(), (Texts{"a@0 b@8 c@16"}));
    ASSERT_NE(Text(0, 1)->styleScope, nullptr);
    EXPECT_EQ(Text(0, 1)->styleScope->Find(u"s"), Text(0, 1)->styleScope);
    EXPECT_EQ(Text(0, 2)->styleScope, nullptr);
}

TEST_F(LayoutCompilerTest, WithoutADeviceTheCompileFailsWithANullReference)
{
    RichTextSettings::set_device(nullptr);
    std::string raised;
    try
    {
        Compile(u"words", 100);
    }
    catch (const tressel::ManagedException& e)
    {
        raised = tressel::ClassFullName(tressel::ObjectClass(e.GetObject()));
    }
    EXPECT_EQ(raised, "System.NullReferenceException");
    EXPECT_TRUE(m_Compiler->Lines().empty());
}
} // namespace
