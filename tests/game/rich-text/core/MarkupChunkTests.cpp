/*
 * Feeds markup through a reader into pooled chunks and checks how it splits into words and tags.
 * Parse covers whole texts by way of a chunk list, while the later tests read one tag directly to
 * look at its name, flags and attributes. Unknown tags and broken syntax must leave the text
 * around them readable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rich-text/core/MarkupChunks.h"
#include "tests/game/rich-text/core/RichTextDoubles.h"

namespace
{
using namespace MarkupEngine;

class MarkupChunkTest : public richtest::RichTextTest
{
protected:
    // The chunks as short texts: "<b>", "</b>", "<br/>" or the word itself.
    std::vector<std::string> Parse(const std::u16string& text)
    {
        Core::Reader reader;
        reader.SetSource(text);
        MarkupChunkList* list = MarkupChunkListPool::Take();
        list->Read(reader);
        std::vector<std::string> out;
        for (MarkupChunk* chunk : list->get_List())
        {
            // Anything that is not a tag is taken to be text without a check, so a third kind of
            // chunk would need its own branch here.
            if (auto* tag = dynamic_cast<MarkupTag*>(chunk))
                out.push_back("<" + std::string(tag->closing ? "/" : "") + RichUtf8(tag->name) +
                              (tag->selfClosing ? "/" : "") + ">");
            else
                out.push_back(RichUtf8(static_cast<MarkupText*>(chunk)->text));
        }
        // Disposing the list also gives back its chunks, so their texts are copied out before this
        // point.
        list->Dispose();
        return out;
    }
    using Chunks = std::vector<std::string>;
};

TEST_F(MarkupChunkTest, SplitsTextIntoWordsAndTags)
{
    struct Case
    {
        const char16_t* markup;
        Chunks chunks;
    };
    // Whitespace only separates words and leaves no chunk. A br counts as self-closing however it
    // is written, even as a closing tag. Escaped brackets do not open a tag, and entities are
    // decoded once: "&amp;amp;" becomes "&amp;" and not "&".
    const Case cases[] = {
        {u"one   two\nthree", {"one", "two", "three"}},
        {u" \t\n ", {}},
        {u"", {}},
        {u"a<b>bold</b> c", {"a", "<b>", "bold", "</b>", "c"}},
        {u"x<br>y", {"x", "<br/>", "y"}},
        {u"x<br/>y<i/>z", {"x", "<br/>", "y", "<i/>", "z"}},
        {u"x</br>", {"x", "</br/>"}},
        {u"&lt;tag&gt; &quot;q&quot; &apos;s&apos; &amp;amp;", {"<tag>", "\"q\"", "'s'", "&amp;"}},
        // A tag that never closes goes back to its '<' and reads as text.
        {u"I <3 this", {"I", "<3", "this"}},
        {u"tail <", {"tail", "<"}},
        {u"a <font size='1", {"a", "<font", "size='1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.markup), c.chunks) << RichUtf8(c.markup);
}

TEST_F(MarkupChunkTest, UnknownTagsAreDroppedWithAWarningAndTheirContentStays)
{
    EXPECT_EQ(Parse(u"<blink>on</blink> <B>x</B>"), (Chunks{"on", "x"}));
    // Opening and closing tags are reported separately, two for blink and two for the capital B,
    // which is not the known tag b.
    EXPECT_EQ(logger->Count(kLogWarning), 4);
    EXPECT_NE(logger->messages[0].second.find("blink"), std::string::npos);
}

TEST_F(MarkupChunkTest, ReadsQuotedAndUnquotedAttributesWhoseNamesIgnoreCase)
{
    Core::Reader reader;
    // Size is given twice and the later value wins, so four written attributes leave three. The
    // unquoted 14 ends before the slash, which still marks the tag as self-closing.
    reader.SetSource(u"<font FACE=\"Big Serif\" size=12 Color='#fff' size=14/>");
    MarkupTag* tag = MarkupTagPool::Take();
    ASSERT_TRUE(tag->Read(reader));
    EXPECT_EQ(tag->name, u"font");
    EXPECT_TRUE(tag->selfClosing);
    EXPECT_FALSE(tag->closing);
    ASSERT_NE(tag->GetAttribute(u"face"), nullptr);
    EXPECT_EQ(*tag->GetAttribute(u"face"), u"Big Serif");
    EXPECT_EQ(*tag->GetAttribute(u"SIZE"), u"14");
    EXPECT_EQ(*tag->GetAttribute(u"color"), u"#fff");
    EXPECT_EQ(tag->GetAttribute(u"missing"), nullptr);
    EXPECT_EQ(tag->Attributes().size(), 3u);
    // A successful read also consumes the closing bracket, so the next chunk can start at the
    // cursor.
    EXPECT_TRUE(reader.AtEnd());
    tag->Dispose();

    // Given back, the tag forgets its attributes.
    reader.SetSource(u"<a href=x>");
    MarkupTag* next = MarkupTagPool::Take();
    ASSERT_TRUE(next->Read(reader));
    EXPECT_EQ(*next->GetAttribute(u"href"), u"x");
    next->Dispose();
    EXPECT_TRUE(next->Attributes().empty());
}

TEST_F(MarkupChunkTest, AClosingTagIsNotSelfClosingAndTagNamesAreCaseSensitive)
{
    Core::Reader reader;
    // The blank between slash and name is skipped and does not become part of the name.
    reader.SetSource(u"</ b >");
    MarkupTag* tag = MarkupTagPool::Take();
    EXPECT_TRUE(tag->Read(reader));
    EXPECT_TRUE(tag->closing);
    EXPECT_FALSE(tag->selfClosing);
    EXPECT_EQ(tag->ToString(), "</b>");
    tag->Dispose();

    reader.SetSource(u"<BR>");
    MarkupTag* upper = MarkupTagPool::Take();
    EXPECT_FALSE(upper->Read(reader));
    // A failed read leaves the tag taken, so the caller still has to give it back.
    upper->Dispose();
}
} // namespace
