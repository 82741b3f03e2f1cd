#pragma once
// The input field's settings that its content kinds preset, and its character filters: what
// may be typed into a whole number, a decimal number, letters and digits, a person's name or
// an e-mail address. Pure functions over the text, so the field and its tests share them.
#include <cstdint>
#include <string_view>

namespace MovraEngine::UI
{
enum class ContentKind : int32_t
{
    AnyText = 0,
    AutocorrectedText = 1,
    WholeNumber = 2,
    DecimalNumber = 3,
    LettersAndDigits = 4,
    PersonName = 5,
    EmailAddress = 6,
    Password = 7,
    PinCode = 8,
    Custom = 9,
};

enum class InputKind : int32_t
{
    PlainInput = 0,
    AutocorrectInput = 1,
    PasswordInput = 2,
};

enum class LineMode : int32_t
{
    SingleLine = 0,
    MultiLineSubmit = 1,
    MultiLineNewline = 2,
};

enum class CharacterFilter : int32_t
{
    NoFilter = 0,
    IntegerFilter = 1,
    DecimalFilter = 2,
    AlphanumericFilter = 3,
    NameFilter = 4,
    EmailFilter = 5,
};

// The four settings a content kind presets (the keyboard type is the engine's touch keyboard
// number: 0 default, 1 ASCII-capable, 2 numbers and punctuation, 4 number pad, 7 e-mail).
struct InputFieldSettings
{
    LineMode lineMode;
    InputKind inputType;
    int32_t keyboardType;
    CharacterFilter validation;
};

// Writes the preset of the kind; Custom (or an unknown kind) leaves the settings as they are,
// and the free-text kinds keep the line mode.
void ApplyContentKindTo(ContentKind kind, InputFieldSettings& settings);

// The symbols an address may hold besides letters, digits, '@' and '.': the atom characters of
// the Internet message format.
inline constexpr std::u16string_view kInputFieldEmailSymbols = u"!#$%&'*+-/=?^_`{|}~";

// The character to insert for c typed at position into text, or 0 to reject it. A disabled
// field filters nothing.
char16_t FilterInputCharacter(CharacterFilter validation, bool enabled, std::u16string_view text, int32_t position,
                              char16_t c);
} // namespace MovraEngine::UI
