// 64-bit values as 8-byte arrays: parts, parsing, conversions, bit operations and the errors
// of short or null arrays.
#include "game/systems/data/LongBytes.h"

#include "tests/game/systems/data/DataTestSupport.h"

namespace DataTests
{
namespace
{
using Game::LongBytes;
using Game::ULongBytes;

// The fixture adds nothing of its own; it gives these tests their own suite name on top of the
// shared set-up.
class LongBytesTest : public DataTest
{
};

TEST_F(LongBytesTest, PartsParsingAndConversions)
{
    // The high part comes first: 1 * 4294967296 plus the low part -1 read as 4294967295 gives
    // 8589934591. Sign-extending the low part would give -1 instead.
    EXPECT_EQ(LongBytes::ToLong(LongBytes::FromParts(1, -1)), 8589934591) << "the low part is unsigned";
    EXPECT_EQ(LongBytes::ToText(LongBytes::FromParts(1, -1)), "8589934591");
    EXPECT_EQ(LongBytes::ToLong(LongBytes::FromParts(-1, -1)), -1);
    Game::LuaByteArray* bytes = LongBytes::FromParts(0x01020304, 0x05060708);
    ASSERT_EQ(bytes->length, 8u);
    // The low part's last byte, 0x08, leads and the high part's first byte, 0x01, ends the array.
    EXPECT_EQ(bytes->Items()[0], 0x08) << "least significant first";
    EXPECT_EQ(bytes->Items()[7], 0x01);

    struct Case
    {
        const char* text;
        int64_t signedValue;
        uint64_t unsignedValue;
    };
    // Each text goes through both parsers, and text that doesn't parse or doesn't fit gives 0
    // instead of raising. 9223372036854775808 is one past the signed maximum, so it is 0 signed
    // but valid unsigned, while -5 is 0 unsigned.
    for (const Case& c : {Case{"12x", 0, 0}, Case{"-5", -5, 0}, Case{" 42 ", 42, 42}, Case{"", 0, 0},
                          Case{"9223372036854775807", INT64_MAX, 9223372036854775807ull},
                          Case{"9223372036854775808", 0, 9223372036854775808ull},
                          Case{"-9223372036854775808", INT64_MIN, 0}, Case{"18446744073709551615", 0, UINT64_MAX},
                          Case{"18446744073709551616", 0, 0}, Case{"+7", 7, 7}})
    {
        EXPECT_EQ(LongBytes::ToLong(LongBytes::Parse(c.text)), c.signedValue) << c.text;
        EXPECT_EQ(ULongBytes::ToLong(ULongBytes::Parse(c.text)), c.unsignedValue) << c.text;
    }

    // Fractions are cut toward zero, so -2.9 becomes -2 and not -3. Values out of range are
    // clamped, which also turns a negative number into 0 for the unsigned type.
    EXPECT_EQ(LongBytes::ToLong(LongBytes::FromDouble(-2.9)), -2);
    EXPECT_EQ(LongBytes::ToLong(LongBytes::FromDouble(2.9)), 2);
    EXPECT_EQ(LongBytes::ToLong(LongBytes::FromDouble(1e300)), INT64_MAX) << "saturates";
    EXPECT_EQ(ULongBytes::ToLong(ULongBytes::FromDouble(-2.9)), 0u);
    EXPECT_DOUBLE_EQ(ULongBytes::ToDouble(ULongBytes::FromLong(UINT64_MAX)), 1.8446744073709552e19);
    // The array carries no sign of its own: the same eight 0xFF bytes are the largest value to
    // ULongBytes and -1 to LongBytes.
    EXPECT_DOUBLE_EQ(LongBytes::ToDouble(ULongBytes::FromLong(UINT64_MAX)), -1.0);
    EXPECT_EQ(ULongBytes::ToText(ULongBytes::FromLong(UINT64_MAX)), "18446744073709551615");
}

TEST_F(LongBytesTest, BitOperations)
{
    // Worked by halves for And: 0x0F0F0000 with 0x00FF0000 leaves 0x000F0000 in the high part, and
    // 0xFF with 0xFF0F leaves 0x0F in the low part.
    auto a = LongBytes::FromParts(0x0F0F0000, 0x000000FF);
    auto b = LongBytes::FromParts(0x00FF0000, 0x0000FF0F);
    EXPECT_EQ(LongBytes::ToLong(LongBytes::And(a, b)), 0x000F00000000000Fll);
    EXPECT_EQ(LongBytes::ToLong(LongBytes::Or(a, b)), 0x0FFF00000000FFFFll);
    EXPECT_EQ(ULongBytes::ToLong(ULongBytes::Xor(a, b)), 0x0FF000000000FFF0ull);
}

TEST_F(LongBytesTest, NullAndShortArraysRaise)
{
    // Lengths 7 and 9 lie on either side of the required 8. Too short raises; too long is accepted
    // and the bytes after the eighth are ignored.
    Game::LuaByteArray* shortArray = Game::NewLuaByteArray(nullptr, 7);
    Game::LuaByteArray* longArray = Game::NewLuaByteArray(nullptr, 9);
    longArray->Items()[0] = 3;
    EXPECT_EQ(RaisedBy([] { LongBytes::ToLong(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedBy([&] { LongBytes::ToDouble(shortArray); }), "System.ArgumentException");
    // The short array is the second operand here, so the check has to cover both arguments.
    EXPECT_EQ(RaisedBy([&] { ULongBytes::And(longArray, shortArray); }), "System.ArgumentException");
    EXPECT_EQ(LongBytes::ToLong(longArray), 3) << "read from offset 0";
}
} // namespace
} // namespace DataTests
