#pragma once
// The character cursor over one markup string (UTF-16 units). Reads outside the text see the
// unit 0; reading loops stop at the end, and a missing terminator reads to the end.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace MarkupEngine
{
// Unicode categories of single UTF-16 units (a surrogate half is neither letter nor
// punctuation) and the invariant lower-case mapping.
bool IsLetterUnit(char16_t unit);
bool IsPunctuationUnit(char16_t unit);
char16_t ToLowerInvariant(char16_t unit);
// Whitespace of the markup: every unit up to 32 (space, tab, line feeds, control units).
inline bool IsMarkupSpace(char16_t unit) { return unit <= 32; }

namespace Core
{
class Reader
{
public:
    Reader() { m_Builder.reserve(100); }

    // Every reading operation skips whitespace first while this is set.
    bool skipWhitespace = false;

    void SetSource(std::u16string text);
    char16_t Current() const;
    char16_t PeekNext() const;
    char16_t PeekPrevious() const;
    bool AtEnd() const { return m_Position >= m_End; }
    void Advance(int32_t n);
    bool SkipSpaces();
    bool IsOn(char16_t c, bool ignoreCase) const;
    bool IsOnQuote() const;
    bool IsOnLetter() const;
    std::u16string ReadUntil(char16_t c, bool ignoreCase);
    std::u16string ReadUntilAny(std::u16string_view set, bool ignoreCase);
    std::u16string ReadWordUntil(char16_t c);
    std::u16string ReadQuoted();
    static bool CharEquals(char16_t a, char16_t b, bool ignoreCase);

    // The unread rest, or a fixed text at the end.
    std::u16string ToString() const;
    int32_t Length() const { return m_End - m_Start; }
    int32_t Consumed() const { return m_Position - m_Start; }
    int32_t Remaining() const { return m_End - m_Position; }
    int32_t Position() const { return m_Position; }
    // Puts the cursor back to a position read before.
    void Rewind(int32_t position) { m_Position = position; }

private:
    void Skip()
    {
        if (skipWhitespace)
            SkipSpaces();
    }

    std::u16string m_Text;
    int32_t m_Start = 0;
    int32_t m_End = 0;
    int32_t m_Position = 0;
    std::u16string m_Builder;
};
} // namespace Core
} // namespace MarkupEngine
