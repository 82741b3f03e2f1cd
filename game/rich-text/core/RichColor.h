#pragma once
// The colour of the rich-text engine: four bytes, and the parsing of the colour strings that
// markup attributes carry ("#rgb", "#rrggbb", "#rrggbbaa" or a colour name).
#include <cstdint>
#include <string>
#include <string_view>

namespace MarkupEngine
{
struct RichColor
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr RichColor() = default;
    constexpr RichColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha)
    {
    }

    // An empty or unusable text gives the default.
    static RichColor Parse(std::u16string_view text, RichColor fallback);
    // As above with the error colour (table entry 1) as the default.
    static RichColor Parse(std::u16string_view text);
    // 16 * value(high) + value(low) to 8 bits; the units are not validated.
    static uint8_t HexByte(char16_t high, char16_t low);

    // The fixed table: 0 transparent, 1 the error colour, 2-18 the named colours.
    static constexpr int kTableSize = 19;
    static const RichColor& Table(int index);
    // The eighteen names, name 0 for entry 0 and name k for entry k + 1.
    static constexpr int kNameCount = 18;
    static const char16_t* Name(int number);

    // Red in the lowest byte, alpha in the highest.
    uint32_t Packed() const
    {
        return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
    }
    bool operator==(const RichColor& other) const = default;
    std::string ToString() const;
};
} // namespace MarkupEngine
