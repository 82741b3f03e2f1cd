/*
 * Moves a cursor over one string and copies out pieces ended by a given unit, whitespace or a
 * quote. Terminators stay unread, except that ReadQuoted consumes its closing quote. The pieces
 * are gathered in the shared m_Builder and returned as copies. The position after a call depends
 * on skipWhitespace, which can move the cursor past blanks before and after a piece.
 */
#include "game/rich-text/core/Reader.h"

#include <unicode/uchar.h>

namespace MarkupEngine
{
bool IsLetterUnit(char16_t unit)
{
    switch (u_charType(unit))
    {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
        return true;
    default:
        return false;
    }
}

bool IsPunctuationUnit(char16_t unit)
{
    switch (u_charType(unit))
    {
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
        return true;
    default:
        return false;
    }
}

char16_t ToLowerInvariant(char16_t unit)
{
    const UChar32 lower = u_tolower(unit);
    // A lower case outside the basic plane cannot stand in one unit; the unit stays.
    return lower > 0xFFFF ? unit : static_cast<char16_t>(lower);
}

namespace Core
{
// The skipWhitespace flag keeps the value it had for the previous text.
void Reader::SetSource(std::u16string text)
{
    m_Text = std::move(text);
    m_Start = 0;
    m_End = static_cast<int32_t>(m_Text.size());
    m_Position = m_Start;
}

char16_t Reader::Current() const
{
    return m_Position >= m_Start && m_Position < m_End ? m_Text[static_cast<size_t>(m_Position)] : 0;
}

char16_t Reader::PeekNext() const
{
    return m_Position >= m_Start - 1 && m_Position < m_End - 1 ? m_Text[static_cast<size_t>(m_Position + 1)] : 0;
}

char16_t Reader::PeekPrevious() const
{
    return m_Position > m_Start && m_Position <= m_End ? m_Text[static_cast<size_t>(m_Position - 1)] : 0;
}

void Reader::Advance(int32_t n)
{
    // The position is not clamped: advancing by 1 at the end of a 5-unit text gives 6 and
    // Remaining gives -1. The end tests therefore compare with >= or < and never with equality.
    m_Position += n;
    Skip();
}

bool Reader::SkipSpaces()
{
    bool skipped = false;
    // The bound is essential: past the end Current gives 0, which counts as whitespace, so the
    // loop would not stop.
    while (m_Position < m_End && IsMarkupSpace(Current()))
    {
        ++m_Position;
        skipped = true;
    }
    return skipped;
}

// The bound keeps the 0 seen at the end from matching a search for unit 0.
bool Reader::IsOn(char16_t c, bool ignoreCase) const { return m_Position < m_End && CharEquals(Current(), c, ignoreCase); }

bool Reader::IsOnQuote() const
{
    const char16_t c = Current();
    return c == u'\'' || c == u'"';
}

bool Reader::IsOnLetter() const { return m_Position < m_End && IsLetterUnit(Current()); }

bool Reader::CharEquals(char16_t a, char16_t b, bool ignoreCase)
{
    if (ignoreCase)
        return ToLowerInvariant(a) == ToLowerInvariant(b);
    return a == b;
}

std::u16string Reader::ReadUntilAny(std::u16string_view set, bool ignoreCase)
{
    Skip();
    m_Builder.clear();
    while (m_Position < m_End)
    {
        const char16_t u = Current();
        for (char16_t c : set)
            if (CharEquals(u, c, ignoreCase))
            {
                // The terminator is not consumed, but a blank one is skipped while skipping is on:
                // "font size" cut at a space returns "font" and leaves the cursor on the 's'.
                Skip();
                return m_Builder;
            }
        m_Builder.push_back(u);
        ++m_Position;
    }
    Skip();
    return m_Builder;
}

std::u16string Reader::ReadUntil(char16_t c, bool ignoreCase) { return ReadUntilAny(std::u16string_view(&c, 1), ignoreCase); }

std::u16string Reader::ReadWordUntil(char16_t c)
{
    Skip();
    m_Builder.clear();
    while (m_Position < m_End)
    {
        const char16_t u = Current();
        // Returns without skipping, so the cursor stays on the unit that ended the word; starting
        // on such a unit gives an empty word.
        if (IsMarkupSpace(u) || u == c)
            return m_Builder;
        m_Builder.push_back(u);
        ++m_Position;
    }
    Skip();
    return m_Builder;
}

std::u16string Reader::ReadQuoted()
{
    Skip();
    m_Builder.clear();
    if (m_Position < m_End)
    {
        // Whatever unit stands here serves as the quote, so callers test IsOnQuote first. The
        // other kind of quote is ordinary text inside, and there is no escape for the same kind.
        const char16_t quote = Current();
        ++m_Position;
        while (m_Position < m_End)
        {
            const char16_t u = Current();
            ++m_Position;
            if (u == quote)
                return m_Builder;
            m_Builder.push_back(u);
        }
    }
    Skip();
    return m_Builder;
}

std::u16string Reader::ToString() const
{
    if (m_Position >= m_End)
        return u"<end of text>";
    return m_Text.substr(static_cast<size_t>(m_Position));
}
} // namespace Core
} // namespace MarkupEngine
