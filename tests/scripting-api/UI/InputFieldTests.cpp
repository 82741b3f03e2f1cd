// The input field's content-kind presets and character filters.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "scripting-api/UI/Core/InputFieldFilters.h"

namespace
{
namespace UI = MovraEngine::UI;
using UI::CharacterFilter;
using UI::ContentKind;
using UI::InputKind;
using UI::LineMode;

std::string InputFieldShown(char16_t c)
{
    if (c == 0)
        return "rejected";
    if (c < 0x80)
        return std::string(1, static_cast<char>(c));
    return "U+" + std::to_string(static_cast<int>(c));
}

TEST(UIInputFieldFilters, PresetsSetTheFourSettingsAndCustomKeepsThem)
{
    struct Case
    {
        ContentKind kind;
        UI::InputFieldSettings expected;
    };
    // Start from a multi-line autocorrected setting: the free-text kinds keep the line mode.
    const UI::InputFieldSettings start{LineMode::MultiLineNewline, InputKind::AutocorrectInput, 3,
                                       CharacterFilter::NameFilter};
    const Case cases[] = {
        {ContentKind::AnyText, {LineMode::MultiLineNewline, InputKind::PlainInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::AutocorrectedText,
         {LineMode::MultiLineNewline, InputKind::AutocorrectInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::WholeNumber, {LineMode::SingleLine, InputKind::PlainInput, 4, CharacterFilter::IntegerFilter}},
        {ContentKind::DecimalNumber, {LineMode::SingleLine, InputKind::PlainInput, 2, CharacterFilter::DecimalFilter}},
        {ContentKind::LettersAndDigits,
         {LineMode::SingleLine, InputKind::PlainInput, 1, CharacterFilter::AlphanumericFilter}},
        {ContentKind::PersonName, {LineMode::SingleLine, InputKind::PlainInput, 0, CharacterFilter::NameFilter}},
        {ContentKind::EmailAddress, {LineMode::SingleLine, InputKind::PlainInput, 7, CharacterFilter::EmailFilter}},
        {ContentKind::Password, {LineMode::SingleLine, InputKind::PasswordInput, 0, CharacterFilter::NoFilter}},
        {ContentKind::PinCode, {LineMode::SingleLine, InputKind::PasswordInput, 4, CharacterFilter::IntegerFilter}},
        {ContentKind::Custom, start},
        {static_cast<ContentKind>(42), start},
    };
    for (const Case& c : cases)
    {
        UI::InputFieldSettings s = start;
        UI::ApplyContentKindTo(c.kind, s);
        const int kind = static_cast<int>(c.kind);
        EXPECT_EQ(s.lineMode, c.expected.lineMode) << kind;
        EXPECT_EQ(s.inputType, c.expected.inputType) << kind;
        EXPECT_EQ(s.keyboardType, c.expected.keyboardType) << kind;
        EXPECT_EQ(s.validation, c.expected.validation) << kind;
    }
}

struct FilterCase
{
    CharacterFilter filter;
    std::u16string_view text;
    int32_t position;
    char16_t typed;
    char16_t expected;
};

void ExpectFilters(std::initializer_list<FilterCase> cases)
{
    for (const FilterCase& c : cases)
    {
        const std::string text(c.text.begin(), c.text.end());
        EXPECT_EQ(InputFieldShown(UI::FilterInputCharacter(c.filter, true, c.text, c.position, c.typed)),
                  InputFieldShown(c.expected))
            << "filter " << static_cast<int>(c.filter) << ", \"" << text << "\" at " << c.position << ", typed "
            << InputFieldShown(c.typed);
    }
}

TEST(UIInputFieldFilters, NumbersTakeDigitsOneLeadingMinusAndOnePoint)
{
    constexpr auto I = CharacterFilter::IntegerFilter;
    constexpr auto D = CharacterFilter::DecimalFilter;
    ExpectFilters({
        {I, u"", 0, u'-', u'-'},
        {I, u"12", 0, u'-', u'-'},
        {I, u"12", 1, u'-', 0},
        {I, u"-12", 0, u'5', 0}, // nothing before a leading minus
        {I, u"-12", 0, u'-', 0},
        {I, u"-12", 3, u'5', u'5'},
        {I, u"12", 2, u'a', 0},
        {I, u"12", 2, u'.', 0},
        {I, u"12", 2, u' ', 0},
        {D, u"12", 1, u'.', u'.'},
        {D, u"12", 0, u'.', u'.'},
        {D, u"1.2", 3, u'.', 0},
        {D, u"-1", 2, u'.', u'.'},
        {D, u"1.2", 3, u'7', u'7'},
    });
}

TEST(UIInputFieldFilters, AlphanumericTakesAsciiLettersAndDigitsOnly)
{
    constexpr auto A = CharacterFilter::AlphanumericFilter;
    ExpectFilters({
        {A, u"", 0, u'a', u'a'},
        {A, u"x", 1, u'Z', u'Z'},
        {A, u"x", 1, u'9', u'9'},
        {A, u"x", 1, u' ', 0},
        {A, u"x", 1, u'_', 0},
        {A, u"x", 1, u'\u00e9', 0},
    });
}

TEST(UIInputFieldFilters, NamesCapitaliseWordsAndKeepOneApostrophe)
{
    constexpr auto N = CharacterFilter::NameFilter;
    ExpectFilters({
        {N, u"", 0, u'a', u'A'},             // an empty text counts as following a space
        {N, u"Ann ", 4, u'b', u'B'},         // at the end the last character, a space, is looked at
        {N, u"Ann", 3, u'B', u'b'},          // an uppercase letter after a letter is lowered
        {N, u"O'", 2, u'N', u'N'},           // after an apostrophe it stays
        {N, u"Ann", 3, u'x', u'x'},
        {N, u"Ann ", 4, u'\u00e9', u'\u00c9'}, // letters beyond ASCII
        {N, u"Ann", 3, u' ', u' '},
        {N, u"Ann ", 4, u' ', 0},
        {N, u"", 0, u' ', 0},
        {N, u"O", 1, u'\'', u'\''},
        {N, u"O'Neil", 6, u'\'', 0},         // a second apostrophe, anywhere
        {N, u"O'Neil", 3, u'\'', 0},
        {N, u"Ann ", 4, u'\'', 0},
        {N, u"Ann", 3, u'1', 0},
        {N, u"Ann", 3, u'-', 0},
    });
}

TEST(UIInputFieldFilters, EmailTakesOneAtSignTheAtomSymbolsAndNoDoublePoint)
{
    constexpr auto E = CharacterFilter::EmailFilter;
    ExpectFilters({
        {E, u"", 0, u'a', u'a'},
        {E, u"ann", 3, u'@', u'@'},
        {E, u"ann@x", 5, u'@', 0},
        {E, u"", 0, u'.', u'.'},
        {E, u"ann.", 4, u'.', 0}, // at the end: the last character is a point
        {E, u"ab.c", 0, u'.', u'.'},
        {E, u"a.b", 0, u'.', 0}, // the character after the insertion point is looked at too
        {E, u"a.b", 1, u'.', 0},
        {E, u"ann", 3, u' ', 0},
        {E, u"ann", 3, u'(', 0},
        {E, u"ann", 3, u'"', 0},
        {E, u"ann", 3, u',', 0},
        {E, u"ann", 3, u'\u00e9', 0},
    });
    for (const char16_t symbol : std::u16string_view(u"!#$%&'*+-/=?^_`{|}~"))
        EXPECT_EQ(UI::FilterInputCharacter(E, true, u"ann@x", 5, symbol), symbol) << InputFieldShown(symbol);
    EXPECT_EQ(UI::kInputFieldEmailSymbols.find(u'@'), std::u16string_view::npos);
}

TEST(UIInputFieldFilters, NoFilterADisabledFieldAndAnUnknownFilter)
{
    EXPECT_EQ(UI::FilterInputCharacter(CharacterFilter::NoFilter, true, u"x", 1, u'#'), u'#');
    for (const CharacterFilter filter : {CharacterFilter::IntegerFilter, CharacterFilter::AlphanumericFilter,
                                         CharacterFilter::EmailFilter, static_cast<CharacterFilter>(9)})
    {
        // Filtering only runs while the component is enabled.
        EXPECT_EQ(UI::FilterInputCharacter(filter, false, u"-1", 0, u' '), u' ') << static_cast<int>(filter);
    }
    EXPECT_EQ(UI::FilterInputCharacter(static_cast<CharacterFilter>(9), true, u"x", 1, u'a'), 0);
    EXPECT_EQ(UI::FilterInputCharacter(static_cast<CharacterFilter>(-1), true, u"x", 1, u'a'), 0);
}
} // namespace
