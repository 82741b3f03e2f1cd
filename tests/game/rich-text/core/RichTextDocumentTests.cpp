#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/rich-text/core/MarkupChunks.h"
#include "game/rich-text/core/RichTextDocument.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

class RichTextDocumentTest : public richtest::RichTextTest
{
protected:
    void TearDown() override
    {
        // A test may never have compiled anything, or may have used a document of its own, so this
        // can be null.
        if (m_Document)
            m_Document->Dispose();
        RichTextTest::TearDown();
    }
    RichTextDocument& Compile(const std::u16string& markup, int32_t width)
    {
        // The document is taken once and reused, so a reference from an earlier call shows the
        // newest layout.
        if (m_Document == nullptr)
            m_Document = RichTextSettings::TakeDocument();
        m_Document->Compile(markup, width, false, false);
        return *m_Document;
    }
    std::vector<std::string> ChunkTexts()
    {
        std::vector<std::string> out;
        for (LayoutLine* line : m_Document->Compiler()->Lines())
            for (DrawChunk* chunk : line->Chunks())
                out.push_back(chunk->ToString());
        return out;
    }
    using Texts = std::vector<std::string>;
    RichTextDocument* m_Document = nullptr;
};

TEST_F(RichTextDocumentTest, AnEmptyTextHasNoLinesAndTheGivenWidth)
{
    RichTextDocument& document = Compile(u"  ", 300);
    // Text made only of blanks produces no line at all, so the width reported is the one asked for
    // and the height is 0.
    EXPECT_TRUE(document.Compiler()->Lines().empty());
    EXPECT_EQ(document.CompiledHeight(), 0);
    EXPECT_EQ(document.CompiledWidth(), 300);
}

TEST_F(RichTextDocumentTest, OneWordIsOneLineAsHighAsItsTallestChunk)
{
    RichTextDocument& document = Compile(u"<font size=30>big</font>small", 300);
    ASSERT_EQ(document.Compiler()->Lines().size(), 1u);
    EXPECT_EQ(document.Compiler()->Lines()[0]->y, 0);
    EXPECT_EQ(document.CompiledHeight(), 30);
    EXPECT_EQ(document.height, 30);
    // Three letters at 15 and five at 8. No blank is added, since the markup has none between the
    // words. With a line present, the width is what the chunks use and not the 300 allowed.
    EXPECT_EQ(document.CompiledWidth(), 45 + 40);
}

TEST_F(RichTextDocumentTest, LinkedWordsMergeIntoOneRun)
{
    struct Case
    {
        const char16_t* markup;
        Texts chunks;
    };
    // Neighbouring words join only inside links with the same target and the same look. Two
    // separate links to one target join as well, even without a target, and no blank is put in
    // where the markup has none. Bold, underline or an effect starts a new run, and plain words
    // stay apart.
    const Case cases[] = {
        {u"<a href=t>one two three</a>", {"one two three"}},
        {u"one two three", {"one", "two", "three"}},
        {u"<a href=t>ab</a><a href=t>cd</a>", {"abcd"}},
        {u"<a href=t>ab</a><a href=u>cd</a>", {"ab", "cd"}},
        {u"<a>ab</a><a>cd</a>", {"abcd"}},
        {u"<a href=t>ab <b>cd</b></a>", {"ab", "cd"}},
        {u"<a href=t>ab <effect>cd ef</effect></a>", {"ab", "cd ef"}},
        {u"<a href=t>ab <u>cd</u></a>", {"ab", "cd"}},
    };
    for (const Case& c : cases)
    {
        Compile(c.markup, 400);
        EXPECT_EQ(ChunkTexts(), c.chunks) << RichUtf8(c.markup);
    }
    Compile(u"<a href=t>one two three</a> x", 400);
    const DrawChunk* merged = m_Document->Compiler()->Lines()[0]->Chunks()[0];
    // Eleven letters and two blanks at 8 each: the blanks inside a merged run are part of its
    // width.
    EXPECT_EQ(merged->width, 13 * 8);
    EXPECT_EQ(m_Document->Compiler()->LinkTable().size(), 1u);
}

TEST_F(RichTextDocumentTest, GetLinkAnswersTheTargetUnderAPointAndNotOnTheRightEdge)
{
    RichTextDocument& document = Compile(u"go <a href=shop>here</a><br>next", 400);
    // "go" 0-16, "here" 16-48 (no blank after the tag).
    EXPECT_EQ(document.GetLink(15, 0), nullptr);
    // Asserted, not just expected, because the next line dereferences the result.
    ASSERT_NE(document.GetLink(16, 0), nullptr);
    EXPECT_EQ(*document.GetLink(16, 0), u"shop");
    // The last point inside: the chunk covers 16 to 47 across and 0 to 15 down, so 48 and a y of
    // 16 already miss it.
    EXPECT_EQ(*document.GetLink(47, 15), u"shop");
    EXPECT_EQ(document.GetLink(48, 0), nullptr);
    EXPECT_EQ(document.GetLink(20, 16), nullptr);
    EXPECT_EQ(document.GetLink(-1, -1), nullptr);
}

TEST_F(RichTextDocumentTest, OffsetMovesTheChunksButNotTheLines)
{
    RichTextDocument& document = Compile(u"<a href=x>a</a> b<br>c", 400);
    document.Offset(5, 10);
    EXPECT_EQ(document.Compiler()->Lines()[0]->Chunks()[0]->x, 5);
    EXPECT_EQ(document.Compiler()->Lines()[0]->Chunks()[0]->y, 10);
    // Still the place from the layout, 16 below the first line, and the total height stays at two
    // lines, 32. Code that needs positions after an offset has to ask the chunks.
    EXPECT_EQ(document.Compiler()->Lines()[1]->y, 16);
    EXPECT_EQ(document.CompiledHeight(), 32);
    // Links are looked up by the moved chunks, so the old corner no longer hits.
    EXPECT_EQ(*document.GetLink(5, 10), u"x");
    EXPECT_EQ(document.GetLink(0, 0), nullptr);
}

TEST_F(RichTextDocumentTest, DrawsLineByLineInChunkOrderWithTheirLinks)
{
    RichTextDocument& document = Compile(u"a <a href=l>b</a><br>c", 400);
    document.Draw(nullptr, 0.0f);
    const auto& draws = device->recording.draws;
    // Has to hold before the entries are indexed below.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].text, "a");
    EXPECT_EQ(draws[1].text, "b");
    EXPECT_EQ(draws[1].link, "l");
    EXPECT_EQ(draws[2].text, "c");
    EXPECT_EQ(draws[2].rect.y, 16);
}

TEST_F(RichTextDocumentTest, AReturnedDocumentDrawsNothingAndKeepsItsWidth)
{
    // Not put in m_Document, because the test disposes it and goes on to question it afterwards.
    RichTextDocument* document = RichTextSettings::TakeDocument();
    document->Compile(u"<a href=x>words</a>", 120, false, false);
    ASSERT_NE(document->GetLink(1, 1), nullptr);
    document->Dispose();
    // Giving the document back drops its compiler, so the calls below have to cope without one: no
    // link, no height and nothing drawn.
    EXPECT_EQ(document->Compiler(), nullptr);
    EXPECT_EQ(document->GetLink(1, 1), nullptr);
    EXPECT_EQ(document->CompiledHeight(), 0);
    // Without a layout the width falls back to the 120 passed to the compile, not the 40 the word
    // took up.
    EXPECT_EQ(document->CompiledWidth(), 120);
    document->Draw(nullptr, 0.0f);
    EXPECT_TRUE(device->recording.draws.empty());
}

TEST_F(RichTextDocumentTest, CompilingAgainReturnsThePreviousLayoutToThePools)
{
    Compile(u"one two three <block width=50>x</block>", 400);
    // Both counts are read while one layout is out. They come out equal later only if a compile
    // gives back as many chunks and lines as it takes, including those for the block.
    const int32_t freeTexts = TextDrawChunkPool::Instance().FreeCount();
    const int32_t freeLines = LayoutLinePool::Instance().FreeCount();
    for (int i = 0; i < 3; ++i)
        Compile(u"one two three <block width=50>x</block>", 400);
    EXPECT_EQ(TextDrawChunkPool::Instance().FreeCount(), freeTexts);
    EXPECT_EQ(LayoutLinePool::Instance().FreeCount(), freeLines);
}

// A plain TEST, so the values are read without the fixture's set-up. They are static: a test that
// changed one and left it so could make this fail, depending on the order of the tests.
TEST(RichTextSettingsDefaults, HoldTheEnginesOwnValues)
{
    EXPECT_FLOAT_EQ(RichTextSettings::linkDimFactor, 0.6f);
    EXPECT_EQ(RichTextSettings::defaultSize, 16);
    EXPECT_EQ(RichTextSettings::defaultFace, u"default");
    EXPECT_EQ(RichTextSettings::defaultTextColor, RichColor::Table(9));
    EXPECT_EQ(RichTextSettings::linkColor, RichColor::Table(13));
    EXPECT_FALSE(RichTextSettings::objectFinder);
    ASSERT_NE(RichTextSettings::get_device(), nullptr);
    ASSERT_NE(RichTextSettings::get_logger(), nullptr);
}

TEST_F(RichTextDocumentTest, InstallingTheSameDeviceAgainReleasesItFirst)
{
    RichTextSettings::set_device(device);
    // There is no shortcut for the same pointer: the installed device is released even when it is
    // also the new one, so it has to stay usable after a release.
    EXPECT_EQ(device->releases, 1);
    EXPECT_EQ(RichTextSettings::get_device(), device.get());
}

TEST_F(RichTextDocumentTest, TheLogFillsItsFormatsPlaceholdersAndRefusesMismatchedOnes)
{
    struct Case
    {
        const char* format;
        std::vector<std::string_view> arguments;
        const char* message;
    };
    // A positive width pads on the left and a negative one on the right. Doubled braces print as
    // one, and an argument is not scanned again: "{{{0}}}" with "{1}" gives a brace, the text {1}
    // and a brace.
    const Case cases[] = {
        {"plain text", {}, "plain text"},
        {"{1} before {0}", {"a", "b"}, "b before a"},
        {"[{0,4}|{0,-4}]", {"ab"}, "[  ab|ab  ]"},
        {"{{{0}}}", {"{1}"}, "{{1}}"},
    };
    for (const Case& c : cases)
    {
        logger->messages.clear();
        auto* arguments = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(),
                                                                static_cast<int32_t>(c.arguments.size()));
        // The length goes along because a string_view need not end in a zero.
        for (size_t i = 0; i < c.arguments.size(); ++i)
            arguments->Items()[i] = tressel::NewStringWithLength(c.arguments[i].data(), c.arguments[i].size());
        RichTextSettings::Log(kLogWarning, c.format, arguments);
        ASSERT_EQ(logger->messages.size(), 1u) << c.format;
        EXPECT_EQ(logger->messages[0].first, kLogWarning);
        EXPECT_EQ(logger->messages[0].second, c.message);
    }
    logger->messages.clear();
    // In turn: an index beyond the single argument, a placeholder left open, a lone closing brace
    // and an index that is not a number.
    for (const char* bad : {"{1}", "{0", "}", "{x}"})
    {
        std::string raised;
        try
        {
            RichTextSettings::Log(kLogError, bad, {"only"});
        }
        catch (const tressel::ManagedException& e)
        {
            raised = tressel::ClassFullName(tressel::ObjectClass(e.GetObject()));
        }
        EXPECT_EQ(raised, "System.FormatException") << bad;
    }
    // The format is checked before the logger is called, so no half-filled message gets out.
    EXPECT_TRUE(logger->messages.empty());

    // What the markup says goes in as an argument, so its braces print as written.
    Compile(u"<p align='{0}'>x</p>", 400);
    ASSERT_EQ(logger->Count(kLogWarning), 1);
    EXPECT_NE(logger->messages[0].second.find(": {0}"), std::string::npos) << logger->messages[0].second;
}
} // namespace

namespace
{
// A device whose fonts cannot be had: every compile that needs one throws.
class FailingDevice : public RichDevice
{
public:
    std::shared_ptr<RichFont> GetFont(const std::u16string&, int32_t, bool, bool, int32_t, int32_t, bool) override
    {
        // A plain C++ exception, so the clean-up is tested for it as well as for a managed one.
        throw std::runtime_error("no fonts");
    }
    void FillRect(RichRect, RichColor, void*) override {}
    void Release() override {}
};

// The name of what the call threw: a managed exception's class, or "std" for a C++ one.
std::string Thrown(const std::function<void()>& call)
{
    // Only these two kinds are caught; anything else passes through and fails the test.
    try
    {
        call();
    }
    catch (const tressel::ManagedException& e)
    {
        return tressel::ClassFullName(tressel::ObjectClass(e.GetObject()));
    }
    catch (const std::exception&)
    {
        return "std";
    }
    return "";
}

TEST_F(RichTextDocumentTest, ACompileThatThrowsStillReturnsTheChunkListAndItsChunks)
{
    // Contains words and tags, so the list, text and tag pools are all in use when the compile
    // fails.
    const std::u16string markup = u"one <b>two</b> <a href=t>three four</a>";
    struct Case
    {
        const char* name;
        std::shared_ptr<RichDevice> device;
        std::string thrown;
    };
    const Case cases[] = {
        {"a device without fonts", std::make_shared<FailingDevice>(), "std"},
        {"no device", nullptr, "System.NullReferenceException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RichTextSettings::set_device(device);
        // A good compile first, so that the pools have grown as far as this markup needs and the
        // counts below form a steady baseline.
        Compile(markup, 400);
        const int32_t freeLists = MarkupChunkListPool::Instance().FreeCount();
        const int32_t freeTexts = MarkupTextPool::Instance().FreeCount();
        const int32_t freeTags = MarkupTagPool::Instance().FreeCount();

        RichTextSettings::set_device(c.device);
        // Repeated so that a failed compile also has to work on what an earlier failure left, and
        // a loss of one object per call would add up.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Thrown([&] { m_Document->Compile(markup, 400, false, false); }), c.thrown);
        EXPECT_EQ(MarkupChunkListPool::Instance().FreeCount(), freeLists);
        EXPECT_EQ(MarkupTextPool::Instance().FreeCount(), freeTexts);
        EXPECT_EQ(MarkupTagPool::Instance().FreeCount(), freeTags);

        // The document compiles again once fonts can be had.
        RichTextSettings::set_device(device);
        Compile(markup, 400);
        // Shows that nothing of the failed attempts remains in the layout: three chunks, with only
        // the linked words merged.
        EXPECT_EQ(ChunkTexts(), (Texts{"one", "two", "three four"}));
    }
}
} // namespace
