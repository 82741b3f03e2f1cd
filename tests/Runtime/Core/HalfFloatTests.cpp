/*
 * Checks the table-driven conversion from float to 16-bit half. The fixture builds its own tables
 * for single values, while the array function runs without being given any. Expected results are
 * compared as bit patterns, which tells -0 from 0 and one NaN from another. An independent decoder
 * supplies the input for a round trip over all halves that are not NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/HalfFloat.h"

namespace
{
float FromBits(uint32_t bits)
{
    float f;
    // Copying the bytes is the defined way to reinterpret them; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The exact value of a finite or infinite half, for checking exactly representable inputs.
float HalfToFloat(uint16_t h)
{
    const int sign = (h & 0x8000) ? -1 : 1;
    const int exponent = (h >> 10) & 0x1F;
    const int mantissa = h & 0x3FF;
    // Zero and subnormals count in steps of 2^-24. Multiplying by -1 turns 0 into -0, so 0x8000
    // survives the round trip.
    if (exponent == 0)
        return sign * std::ldexp(static_cast<float>(mantissa), -24);
    if (exponent == 31)
        return sign * std::numeric_limits<float>::infinity();
    // Adds the implicit leading bit. For 0x3C00 the exponent is 15, and 1024 * 2^(15 - 25) is 1.
    return sign * std::ldexp(static_cast<float>(1024 + mantissa), exponent - 25);
}

class HalfFloatTest : public ::testing::Test
{
protected:
    void SetUp() override { BuildHalfFloatTables(table); }
    HalfFloatTables table{};
};
}

TEST_F(HalfFloatTest, ConvertsEachClassOfValue)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7BFF},            // truncated, where rounding would overflow
        {1.000732421875f, 0x3C00},     // three quarters of a step: truncated
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {std::ldexp(1.0f, -15), 0x0200}, // subnormal
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.5f, -20), 0x0018},
        {1e-8f, 0x0000},               // below the subnormals
        {-1e-8f, 0x8000},
        {FromBits(0x00000001), 0x0000}, // float subnormal
        {65536.0f, 0x7C00},            // overflow to infinity
        {1e30f, 0x7C00},
        {-1e30f, 0xFC00},
        {inf, 0x7C00},
        {-inf, 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(table, c.value)) << c.value;
    EXPECT_EQ(1, table.built);
}

TEST_F(HalfFloatTest, NaNStaysNaN)
{
    // 0x7F800001 and 0x7F801FFF have payload only in the 13 bits that a half drops. Plain
    // truncation would leave a zero mantissa, which means infinity.
    const uint32_t nans[] = {0x7FC00000u, 0xFFC00000u, 0x7F800001u, 0x7F801FFFu, 0x7FFFFFFFu};
    for (uint32_t bits : nans)
    {
        const uint16_t h = FloatToHalf(table, FromBits(bits));
        EXPECT_EQ(0x7C00, h & 0x7C00) << std::hex << bits;
        EXPECT_NE(0, h & 0x03FF) << std::hex << bits;
        // The sign moves from bit 31 to bit 15.
        EXPECT_EQ((bits >> 16) & 0x8000, h & 0x8000u);
    }
    EXPECT_EQ(0x7E00, FloatToHalf(table, FromBits(0x7FC00000u))); // payload bits kept
}

TEST_F(HalfFloatTest, EveryHalfRoundTripsExactly)
{
    // A 32-bit counter, because a uint16_t would wrap after 0xFFFF and the loop would never end.
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        // HalfToFloat ignores the mantissa at exponent 31, so a NaN pattern would come back as
        // infinity.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF))
            continue; // NaNs are covered above
        ASSERT_EQ(h, FloatToHalf(table, HalfToFloat(static_cast<uint16_t>(h)))) << std::hex << h;
    }
}

TEST(HalfFloatArrayTest, ConvertsThroughProcessTable)
{
    const float source[] = {1.0f, -2.0f, 0.5f, 1e10f};
    uint16_t out[4] = {};
    ConvertFloatsToHalves(source, out, 4);
    EXPECT_EQ(0x3C00, out[0]);
    EXPECT_EQ(0xC000, out[1]);
    EXPECT_EQ(0x3800, out[2]);
    EXPECT_EQ(0x7C00, out[3]);
    // The count is still 4, so the null source alone has to stop the conversion.
    ConvertFloatsToHalves(nullptr, out, 4); // nothing to convert, nothing written
    EXPECT_EQ(0x3C00, out[0]);
}
