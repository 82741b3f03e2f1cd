/*
 * Turns colour text into RichColor values, from hex digits or by name through a fixed table. Two
 * numberings meet here: name numbers run from transparent at 0 on, while the table has an extra
 * entry at 1, the default fallback, so later names sit one entry higher. Table and name map are
 * each built once, on first use.
 */
#include "game/rich-text/core/RichColor.h"

#include <array>
#include <unordered_map>

#include "base/FormatString.h"

namespace MarkupEngine
{
namespace
{
// Names 1-17 and the strings their table entries are parsed from, in table order (2-18).
struct NamedColour
{
    const char16_t* name;
    const char16_t* value;
};
// The order fixes both numberings: element i has name number i + 1 and table entry i + 2.
constexpr NamedColour kNamedColours[RichColor::kNameCount - 1] = {
    {u"black", u"#000000"},  {u"red", u"#ff0000"},    {u"green", u"#008000"},   {u"blue", u"#0000ff"},
    {u"yellow", u"#ffff00"}, {u"cyan", u"#00ffff"},   {u"magenta", u"#ff00ff"}, {u"white", u"#ffffff"},
    {u"gray", u"#808080"},   {u"orange", u"#ffa500"}, {u"purple", u"#800080"},  {u"skyblue", u"#87ceeb"},
    {u"brown", u"#a52a2a"},  {u"pink", u"#ffc0cb"},   {u"navy", u"#000080"},    {u"silver", u"#c0c0c0"},
    {u"gold", u"#ffd700"},
};
constexpr const char16_t* kTransparentName = u"transparent";
constexpr char16_t kHexPrefix = u'#';

const std::array<RichColor, RichColor::kTableSize>& ColourTable()
{
    static const std::array<RichColor, RichColor::kTableSize> table = []
    {
        std::array<RichColor, RichColor::kTableSize> t{};
        t[0] = RichColor(0, 0, 0, 0);
        t[1] = RichColor(255, 0, 0, 255);
        // The fallback is passed in explicitly, because the one-argument Parse would call Table
        // and re-enter this initialisation. Hex values also keep the name map out of it.
        for (int i = 0; i < RichColor::kNameCount - 1; ++i)
            t[static_cast<size_t>(i + 2)] = RichColor::Parse(kNamedColours[i].value, t[1]);
        return t;
    }();
    return table;
}

const std::unordered_map<std::u16string_view, int>& ColourNames()
{
    static const std::unordered_map<std::u16string_view, int> names = []
    {
        // The keys are views of string literals, so they stay valid for the whole run.
        std::unordered_map<std::u16string_view, int> n;
        n.emplace(kTransparentName, 0);
        for (int i = 0; i < RichColor::kNameCount - 1; ++i)
            n.emplace(kNamedColours[i].name, i + 1);
        return n;
    }();
    return names;
}
} // namespace

uint8_t RichColor::HexByte(char16_t high, char16_t low)
{
    // Maps '0' to 0 and both 'A' and 'a' to 10, so "8c" gives 16 * 8 + 12 = 140. Other units are
    // not rejected; the result is just cut to a byte.
    auto value = [](char16_t u) -> int { return u > 96 ? u - 87 : (u <= 64 ? u - 48 : u - 55); };
    return static_cast<uint8_t>((16 * value(high) + value(low)) & 0xFF);
}

RichColor RichColor::Parse(std::u16string_view text, RichColor fallback)
{
    if (text.empty())
        return fallback;
    if (text[0] == kHexPrefix)
    {
        switch (text.size())
        {
        // Short form with each digit doubled: "#f80" reads as "#ff8800".
        case 4:
            return RichColor(HexByte(text[1], text[1]), HexByte(text[2], text[2]), HexByte(text[3], text[3]), 255);
        case 7:
            return RichColor(HexByte(text[1], text[2]), HexByte(text[3], text[4]), HexByte(text[5], text[6]), 255);
        case 9:
            return RichColor(HexByte(text[1], text[2]), HexByte(text[3], text[4]), HexByte(text[5], text[6]),
                             HexByte(text[7], text[8]));
        default:
            return fallback;
        }
    }
    const auto& names = ColourNames();
    // Names match exactly, so "Red" gives the fallback.
    auto found = names.find(text);
    if (found == names.end())
        return fallback;
    // Steps over the fallback entry: "red" has number 2 and sits at entry 3.
    return found->second == 0 ? Table(0) : Table(found->second + 1);
}

RichColor RichColor::Parse(std::u16string_view text) { return Parse(text, Table(1)); }

// An index outside the table, negative ones included, makes at() throw.
const RichColor& RichColor::Table(int index) { return ColourTable().at(static_cast<size_t>(index)); }

// Takes a name number, not a table index, and returns null outside the range.
const char16_t* RichColor::Name(int number)
{
    if (number == 0)
        return kTransparentName;
    if (number < 1 || number >= kNameCount)
        return nullptr;
    return kNamedColours[number - 1].name;
}

std::string RichColor::ToString() const { return FormatString("RGBA(%d, %d, %d, %d)", r, g, b, a); }
} // namespace MarkupEngine
