/*
 * Decides what a typed character becomes before it enters an input field, and fills in the
 * settings that go with a content kind. The preset picks a filter; the filter function then judges
 * one character at a time against the text already there and returns it, its other case, or 0. No
 * state is kept between calls, so a rule such as a single '@' per address is checked by searching
 * the text each time.
 */
#include "scripting-api/UI/Core/InputFieldFilters.h"

#include <algorithm>
#include <locale>

#include "base/UnicodeText.h"

namespace MovraEngine::UI
{
namespace
{
bool InputFieldIsLetter(char16_t c)
{
    // Half of a surrogate pair is not a character by itself, so the name filter rejects it instead
    // of classifying it.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return Utf8CharacterClasses().is(std::ctype_base::alpha, static_cast<wchar_t>(c));
}
bool InputFieldIsLower(char16_t c)
{
    return Utf8CharacterClasses().is(std::ctype_base::lower, static_cast<wchar_t>(c));
}
bool InputFieldIsUpper(char16_t c)
{
    return Utf8CharacterClasses().is(std::ctype_base::upper, static_cast<wchar_t>(c));
}
char16_t InputFieldToUpper(char16_t c)
{
    const wchar_t u = Utf8CharacterClasses().toupper(static_cast<wchar_t>(c));
    // wchar_t can be wider than 16 bits; a mapping that does not fit char16_t leaves c unchanged.
    return u >= 0 && u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}
char16_t InputFieldToLower(char16_t c)
{
    const wchar_t l = Utf8CharacterClasses().tolower(static_cast<wchar_t>(c));
    return l >= 0 && l <= 0xFFFF ? static_cast<char16_t>(l) : c;
}

bool InputFieldIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool InputFieldIsAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || InputFieldIsDigit(c);
}

// The text's character at index, the index clamped into the text (which is not empty).
char16_t InputFieldClampedAt(std::u16string_view text, int32_t index)
{
    // An empty text would give last = -1 and an invalid clamp range, so callers test for empty
    // first.
    const int32_t last = static_cast<int32_t>(text.size()) - 1;
    return text[static_cast<size_t>(std::clamp(index, 0, last))];
}
} // namespace

void ApplyContentKindTo(ContentKind kind, InputFieldSettings& s)
{
    switch (kind)
    {
    case ContentKind::AnyText:
        // The braces build a complete new value before the assignment, so reading s.lineMode here
        // still gives the old mode.
        s = {s.lineMode, InputKind::PlainInput, 0, CharacterFilter::NoFilter};
        break;
    case ContentKind::AutocorrectedText:
        s = {s.lineMode, InputKind::AutocorrectInput, 0, CharacterFilter::NoFilter};
        break;
    case ContentKind::WholeNumber:
        s = {LineMode::SingleLine, InputKind::PlainInput, 4, CharacterFilter::IntegerFilter};
        break;
    case ContentKind::DecimalNumber:
        s = {LineMode::SingleLine, InputKind::PlainInput, 2, CharacterFilter::DecimalFilter};
        break;
    case ContentKind::LettersAndDigits:
        s = {LineMode::SingleLine, InputKind::PlainInput, 1, CharacterFilter::AlphanumericFilter};
        break;
    case ContentKind::PersonName:
        s = {LineMode::SingleLine, InputKind::PlainInput, 0, CharacterFilter::NameFilter};
        break;
    case ContentKind::EmailAddress:
        s = {LineMode::SingleLine, InputKind::PlainInput, 7, CharacterFilter::EmailFilter};
        break;
    case ContentKind::Password:
        s = {LineMode::SingleLine, InputKind::PasswordInput, 0, CharacterFilter::NoFilter};
        break;
    case ContentKind::PinCode:
        s = {LineMode::SingleLine, InputKind::PasswordInput, 4, CharacterFilter::IntegerFilter};
        break;
    default:
        break;
    }
}

char16_t FilterInputCharacter(CharacterFilter validation, bool enabled, std::u16string_view text, int32_t position,
                              char16_t c)
{
    if (validation == CharacterFilter::NoFilter || !enabled)
        return c;
    switch (validation)
    {
    case CharacterFilter::IntegerFilter:
    case CharacterFilter::DecimalFilter:
        // Nothing may precede a leading minus.
        if (position == 0 && !text.empty() && text[0] == u'-')
            return 0;
        // Settles everything from '0' upwards: '7' passes, 'x' is rejected. Only characters below
        // '0' go on, among them '-' and '.'.
        if (c >= u'0')
            return InputFieldIsDigit(c) ? c : 0;
        if (c == u'-' && position == 0)
            return c;
        if (c == u'.' && validation == CharacterFilter::DecimalFilter && text.find(u'.') == std::u16string_view::npos)
            return c;
        return 0;
    case CharacterFilter::AlphanumericFilter:
        return InputFieldIsAsciiLetterOrDigit(c) ? c : 0;
    case CharacterFilter::NameFilter:
    {
        // At the end of the text both indexes clamp to the last character: with "Ann" and position
        // 3, before and after are both 'n'. An empty text counts as following a space, so a first
        // 'a' becomes 'A' and a first space or apostrophe is rejected.
        const char16_t before = text.empty() ? u' ' : InputFieldClampedAt(text, position);
        const char16_t after = text.empty() ? u'\n' : InputFieldClampedAt(text, position + 1);
        if (InputFieldIsLetter(c))
        {
            if (before == u' ' && InputFieldIsLower(c))
                return InputFieldToUpper(c);
            // After "A" an 'N' becomes 'n', but after "O'" it stays 'N'.
            if (InputFieldIsUpper(c) && before != u' ' && before != u'\'')
                return InputFieldToLower(c);
            return c;
        }
        if (c == u' ')
            return before != u' ' && before != u'\'' && after != u' ' && after != u'\'' ? c : 0;
        if (c == u'\'')
            return before != u' ' && before != u'\'' && after != u'\'' && text.find(u'\'') == std::u16string_view::npos
                       ? c
                       : 0;
        return 0;
    }
    case CharacterFilter::EmailFilter:
        if (InputFieldIsAsciiLetterOrDigit(c))
            return c;
        if (c == u'@' && text.find(u'@') == std::u16string_view::npos)
            return c;
        if (kInputFieldEmailSymbols.find(c) != std::u16string_view::npos)
            return c;
        if (c == u'.')
        {
            if (text.empty())
                return c;
            // With "a." and position 2 both lookups clamp to the final '.', so a second dot in a
            // row is rejected.
            return InputFieldClampedAt(text, position) != u'.' && InputFieldClampedAt(text, position + 1) != u'.' ? c
                                                                                                                   : 0;
        }
        return 0;
    default:
        return 0;
    }
}
} // namespace MovraEngine::UI
