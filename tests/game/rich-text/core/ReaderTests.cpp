/*
 * Checks the cursor through which markup is read, without any pools or settings. Reading up to a
 * terminator leaves the cursor on it, while a quoted value also consumes its closing quote. A zero
 * stands for the missing character before the start and after the end. Setting a source starts
 * again at its first character, so one reader can serve several texts.
 */
#include <gtest/gtest.h>

#include "game/rich-text/core/Reader.h"

namespace
{
using MarkupEngine::Core::Reader;

TEST(MarkupReader, AnEmptyTextReadsZeroAndIsAtItsEnd)
{
    Reader reader;
    reader.SetSource(u"");
    EXPECT_EQ(reader.Current(), 0);
    EXPECT_EQ(reader.PeekNext(), 0);
    EXPECT_EQ(reader.PeekPrevious(), 0);
    EXPECT_TRUE(reader.AtEnd());
    // A terminator that never comes must end the read at the end of the text.
    EXPECT_EQ(reader.ReadUntil(u'x', false), u"");
}

TEST(MarkupReader, QuotedValuesEndOnlyAtTheOpeningKindOfQuote)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* value;
        int32_t remaining;
    };
    // In the third case the cursor stands after the second quote, so the blank and the c make up
    // the 2 remaining characters.
    const Case cases[] = {
        {u"'abc", u"abc", 0},           // no closing quote: the rest of the text
        {u"\"a'b\"", u"a'b", 0},        // the other kind is ordinary text
        {u"'a b' c", u"a b", 2},        // spaces kept; the cursor stays right after the quote
        {u"\"\"", u"", 0},
    };
    for (const Case& c : cases)
    {
        Reader reader;
        reader.SetSource(c.text);
        EXPECT_EQ(reader.ReadQuoted(), c.value);
        EXPECT_EQ(reader.Remaining(), c.remaining);
    }
}

TEST(MarkupReader, ReadingStopsBeforeTheTerminator)
{
    Reader reader;
    reader.SetSource(u"br/>");
    EXPECT_EQ(reader.ReadUntilAny(u" />", false), u"br");
    // The slash is left unread so that the caller can still tell how the tag ends.
    EXPECT_EQ(reader.Current(), u'/');

    reader.SetSource(u"ab<c");
    EXPECT_EQ(reader.ReadWordUntil(u'<'), u"ab");
    EXPECT_EQ(reader.Current(), u'<');

    reader.SetSource(u"one two");
    // A word also ends at whitespace, not just at the given character.
    EXPECT_EQ(reader.ReadWordUntil(u'<'), u"one");
    EXPECT_EQ(reader.Current(), u' ');

    reader.SetSource(u"ABC");
    // Ignoring case, b matches the B and the read stops after A; with case it matches nothing and
    // the whole text is returned.
    EXPECT_EQ(reader.ReadUntil(u'b', true), u"A");
    reader.SetSource(u"ABC");
    EXPECT_EQ(reader.ReadUntil(u'b', false), u"ABC");
    EXPECT_TRUE(reader.AtEnd());
}

TEST(MarkupReader, TheSkipFlagSkipsLeadingWhitespaceOnly)
{
    Reader reader;
    reader.skipWhitespace = true;
    reader.SetSource(u"  ab =");
    // The blank before the equals sign is kept, so a caller that wants a bare name has to trim it.
    EXPECT_EQ(reader.ReadUntil(u'=', false), u"ab ");
    EXPECT_EQ(reader.Current(), u'=');

    reader.skipWhitespace = false;
    reader.SetSource(u"  ab");
    EXPECT_EQ(reader.ReadUntil(u'b', false), u"  a");
    reader.SetSource(u" \t\n\x01x");
    // Works with the flag off, counts the control character 1 as a space, and returns whether the
    // cursor moved.
    EXPECT_TRUE(reader.SkipSpaces());
    EXPECT_EQ(reader.Current(), u'x');
    EXPECT_FALSE(reader.SkipSpaces());
}

TEST(MarkupReader, CharactersCompareInLowerCaseOnlyWhenAsked)
{
    EXPECT_TRUE(Reader::CharEquals(u'A', u'a', true));
    EXPECT_FALSE(Reader::CharEquals(u'A', u'a', false));
    // Lower-casing has to reach beyond ASCII, here to an umlaut.
    EXPECT_TRUE(Reader::CharEquals(u'\u00C4', u'\u00E4', true));
    EXPECT_FALSE(Reader::CharEquals(u'a', u'b', true));
}

TEST(MarkupReader, PeeksAndTheTextFormSeeTheCursorsNeighbours)
{
    Reader reader;
    reader.SetSource(u"xyz");
    EXPECT_EQ(reader.PeekPrevious(), 0);
    reader.Advance(1);
    EXPECT_EQ(reader.PeekPrevious(), u'x');
    EXPECT_EQ(reader.Current(), u'y');
    EXPECT_EQ(reader.PeekNext(), u'z');
    EXPECT_EQ(reader.ToString(), u"yz");
    reader.Advance(1);
    EXPECT_EQ(reader.PeekNext(), 0);
    // Goes well past the end on purpose: reading there gives zero, and the length stays that of
    // the whole text.
    reader.Advance(5);
    EXPECT_EQ(reader.Current(), 0);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Length(), 3);
}

TEST(MarkupReader, LettersAreTheFiveLetterCategories)
{
    Reader reader;
    // One sample per category: lower case, upper case, title case, modifier and other letters.
    for (const char16_t* letter : {u"a", u"Z", u"\u01C5", u"\u02B0", u"\u4E00"})
    {
        reader.SetSource(letter);
        EXPECT_TRUE(reader.IsOnLetter());
    }
    // A lone surrogate and a combining accent are not letters, although both can be part of
    // written words.
    for (char16_t other : {u'1', u'_', u' ', char16_t(0xD800), u'\u0301'})
    {
        reader.SetSource(std::u16string(1, other));
        EXPECT_FALSE(reader.IsOnLetter());
    }
}
} // namespace
