// Key-down events written as text ("#a", "^[enter]", "%up"), so that a key binding can be
// stored as a string and compared with real key events.
#include <exception>
#include <locale>
#include <string>
#include <unordered_map>

#include "base/UnicodeText.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"

namespace MovraEngine
{
namespace
{
constexpr int32_t kFunctionKeyBit = 64;

enum KeyModifierChange
{
    kKeepModifiers,
    kAddFunctionKey,
    kClearFunctionKey,
};

struct KeyNameEntry
{
    const char* name;
    char16_t character; // 0: the entry sets none
    int32_t keyCode;
    KeyModifierChange modifiers;
};

// The names a key string may use beyond single characters; four keys have two names each.
const KeyNameEntry kKeyNameEntries[] = {
    {"[0]", u'0', 256, kKeepModifiers},
    {"[1]", u'1', 257, kKeepModifiers},
    {"[2]", u'2', 258, kKeepModifiers},
    {"[3]", u'3', 259, kKeepModifiers},
    {"[4]", u'4', 260, kKeepModifiers},
    {"[5]", u'5', 261, kKeepModifiers},
    {"[6]", u'6', 262, kKeepModifiers},
    {"[7]", u'7', 263, kKeepModifiers},
    {"[8]", u'8', 264, kKeepModifiers},
    {"[9]", u'9', 265, kKeepModifiers},
    {"[.]", u'.', 266, kKeepModifiers},
    {"[/]", u'/', 267, kKeepModifiers},
    {"[-]", u'-', 269, kKeepModifiers},
    {"[+]", u'+', 270, kKeepModifiers},
    {"[=]", u'=', 272, kKeepModifiers},
    {"[equals]", u'=', 272, kKeepModifiers},
    {"[enter]", u'\n', 271, kKeepModifiers},
    {"up", 0, 273, kAddFunctionKey},
    {"down", 0, 274, kAddFunctionKey},
    {"left", 0, 276, kAddFunctionKey},
    {"right", 0, 275, kAddFunctionKey},
    {"insert", 0, 277, kAddFunctionKey},
    {"home", 0, 278, kAddFunctionKey},
    {"end", 0, 279, kAddFunctionKey},
    {"pgdown", 0, 281, kAddFunctionKey},
    {"pgup", 0, 280, kAddFunctionKey},
    {"page up", 0, 280, kAddFunctionKey},
    {"page down", 0, 281, kAddFunctionKey},
    {"backspace", 0, 8, kAddFunctionKey},
    {"delete", 0, 127, kAddFunctionKey},
    {"tab", 0, 9, kKeepModifiers},
    {"f1", 0, 282, kAddFunctionKey},
    {"f2", 0, 283, kAddFunctionKey},
    {"f3", 0, 284, kAddFunctionKey},
    {"f4", 0, 285, kAddFunctionKey},
    {"f5", 0, 286, kAddFunctionKey},
    {"f6", 0, 287, kAddFunctionKey},
    {"f7", 0, 288, kAddFunctionKey},
    {"f8", 0, 289, kAddFunctionKey},
    {"f9", 0, 290, kAddFunctionKey},
    {"f10", 0, 291, kAddFunctionKey},
    {"f11", 0, 292, kAddFunctionKey},
    {"f12", 0, 293, kAddFunctionKey},
    {"f13", 0, 294, kAddFunctionKey},
    {"f14", 0, 295, kAddFunctionKey},
    {"f15", 0, 296, kAddFunctionKey},
    {"escape", 0, 27, kKeepModifiers},
    {"return", u'\n', 13, kClearFunctionKey},
    {"space", u' ', 32, kClearFunctionKey},
};
static_assert(sizeof(kKeyNameEntries) / sizeof(kKeyNameEntries[0]) == 49, "one entry per key name");

// The key-code enumeration's member names, matched without regard to case by the last
// step of the parse.
struct KeyCodeName
{
    const char* name;
    int32_t code;
};
const KeyCodeName kKeyCodeNames[] = {
    {"None", 0}, {"Backspace", 8}, {"Tab", 9}, {"Clear", 12}, {"Return", 13}, {"Pause", 19}, {"Escape", 27},
    {"Space", 32}, {"Exclaim", 33}, {"DoubleQuote", 34}, {"Hash", 35}, {"Dollar", 36}, {"Ampersand", 38},
    {"Quote", 39}, {"LeftParen", 40}, {"RightParen", 41}, {"Asterisk", 42}, {"Plus", 43}, {"Comma", 44},
    {"Minus", 45}, {"Period", 46}, {"Slash", 47}, {"Colon", 58}, {"Semicolon", 59}, {"Less", 60}, {"Equals", 61},
    {"Greater", 62}, {"Question", 63}, {"At", 64}, {"LeftBracket", 91}, {"Backslash", 92}, {"RightBracket", 93},
    {"Caret", 94}, {"Underscore", 95}, {"BackQuote", 96}, {"Delete", 127}, {"KeypadPeriod", 266},
    {"KeypadDivide", 267}, {"KeypadMultiply", 268}, {"KeypadMinus", 269}, {"KeypadPlus", 270},
    {"KeypadEnter", 271}, {"KeypadEquals", 272}, {"UpArrow", 273}, {"DownArrow", 274}, {"RightArrow", 275},
    {"LeftArrow", 276}, {"Insert", 277}, {"Home", 278}, {"End", 279}, {"PageUp", 280}, {"PageDown", 281},
    {"Numlock", 300}, {"CapsLock", 301}, {"ScrollLock", 302}, {"RightShift", 303}, {"LeftShift", 304},
    {"RightControl", 305}, {"LeftControl", 306}, {"RightAlt", 307}, {"LeftAlt", 308}, {"RightCommand", 309},
    {"LeftCommand", 310}, {"LeftSuper", 311}, {"RightSuper", 312}, {"AltGr", 313}, {"Help", 315},
    {"Print", 316}, {"SysReq", 317}, {"Break", 318}, {"Menu", 319},
};

std::u16string FromAscii(const char* text)
{
    std::u16string units;
    for (; *text != 0; ++text)
        units.push_back(static_cast<char16_t>(*text));
    return units;
}

std::u16string LowerCase(std::u16string text)
{
    const std::ctype<wchar_t>& classes = Utf8CharacterClasses();
    for (char16_t& unit : text)
    {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        const wchar_t lower = classes.tolower(static_cast<wchar_t>(unit));
        // A lower case outside the basic plane cannot stand in one unit; the unit stays.
        if (lower >= 0 && lower <= 0xFFFF)
            unit = static_cast<char16_t>(lower);
    }
    return text;
}

// The numbered families of the enumeration: "Alpha0".."Alpha9", "Keypad0".."Keypad9",
// "F1".."F15", "Mouse0".."Mouse6" and the letters; lower-case names.
int32_t NumberedKeyCode(const std::string& name)
{
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return name[0];
    struct Family
    {
        const char* prefix;
        int32_t first;
        int32_t low;
        int32_t high;
    };
    static const Family kFamilies[] = {
        {"alpha", 48, 0, 9}, {"keypad", 256, 0, 9}, {"f", 282, 1, 15}, {"mouse", 323, 0, 6}};
    for (const Family& family : kFamilies)
    {
        const std::string prefix = family.prefix;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos ||
            (digits.size() == 2 && digits[0] == '0'))
            continue;
        const int32_t number = std::stoi(digits);
        if (number >= family.low && number <= family.high)
            return family.first + number - family.low;
    }
    return -1;
}

// The enumeration value named (any case), or -1.
int32_t KeyCodeByName(const std::string& lowerName)
{
    const int32_t numbered = NumberedKeyCode(lowerName);
    if (numbered >= 0)
        return numbered;
    for (const KeyCodeName& entry : kKeyCodeNames)
    {
        const std::u16string name = LowerCase(FromAscii(entry.name));
        if (std::string(name.begin(), name.end()) == lowerName)
            return entry.code;
    }
    return -1;
}

const std::unordered_map<std::u16string, int32_t>& KeyNameTable()
{
    // Filled on first use.
    static const std::unordered_map<std::u16string, int32_t> table = [] {
        std::unordered_map<std::u16string, int32_t> names;
        int32_t index = 0;
        for (const KeyNameEntry& entry : kKeyNameEntries)
            names.emplace(FromAscii(entry.name), index++);
        return names;
    }();
    return table;
}

int32_t ModifierBit(char16_t unit)
{
    switch (unit)
    {
    case u'#': return 1;
    case u'^': return 2;
    case u'&': return 4;
    case u'%': return 8;
    default: return 0;
    }
}
} // namespace

Event* Event::FromKeyString(tressel::String* text)
{
    Event* event = New();
    event->set_type(kEventKeyDown);
    if (text == nullptr || text->length == 0)
        return event;

    int32_t i = 0;
    int32_t modifiers = 0;
    while (i < text->length && ModifierBit(text->Chars()[i]) != 0)
        modifiers |= ModifierBit(text->Chars()[i++]);
    event->set_modifiers(modifiers);

    const std::u16string name =
        LowerCase(std::u16string(text->Chars() + i, static_cast<size_t>(text->length - i)));
    const auto& table = KeyNameTable();
    const auto found = table.find(name);
    if (found != table.end())
    {
        const KeyNameEntry& entry = kKeyNameEntries[found->second];
        if (entry.character != 0)
            event->set_character(entry.character);
        event->set_keyCode(entry.keyCode);
        if (entry.modifiers == kAddFunctionKey)
            event->set_modifiers(modifiers | kFunctionKeyBit);
        else if (entry.modifiers == kClearFunctionKey)
            event->set_modifiers(modifiers & ~kFunctionKeyBit);
        return event;
    }
    if (name.size() == 1)
    {
        event->set_character(modifiers != 0 ? char16_t{0} : name[0]);
        event->set_keyCode(static_cast<int32_t>(name[0]));
        return event;
    }
    // Every enumeration name is ASCII: a name with other characters names no key (narrowing
    // it would match "\u0165nd" as "end").
    bool ascii = true;
    for (char16_t unit : name)
        ascii = ascii && unit < 0x80;
    const int32_t code = ascii ? KeyCodeByName(std::string(name.begin(), name.end())) : -1;
    if (code < 0)
    {
        const std::string spelled =
            tressel::StringToUtf8(tressel::NewStringUtf16(name.data(), static_cast<int32_t>(name.size())));
        const std::string message = "A key string names no key: \"" + spelled + "\"";
        Debug::LogError(tressel::NewString(message.c_str()));
    }
    else
        event->set_keyCode(code);
    return event;
}

namespace detail
{
std::string KeyCodeText(int32_t code)
{
    if (code >= 'a' && code <= 'z')
        return std::string(1, static_cast<char>(code - 32));
    struct Family
    {
        const char* prefix;
        int32_t first;
        int32_t low;
        int32_t high;
    };
    static const Family kFamilies[] = {
        {"Alpha", 48, 0, 9}, {"Keypad", 256, 0, 9}, {"F", 282, 1, 15}, {"Mouse", 323, 0, 6}};
    for (const Family& family : kFamilies)
    {
        if (code >= family.first && code <= family.first + family.high - family.low)
            return family.prefix + std::to_string(code - family.first + family.low);
    }
    for (const KeyCodeName& entry : kKeyCodeNames)
    {
        if (entry.code == code)
            return entry.name;
    }
    return std::to_string(code);
}

void LinkIMGUIKeyStrings() {}
} // namespace detail
} // namespace MovraEngine
