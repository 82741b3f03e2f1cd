/*
 * Checks that the six kind predicates on a double look at the top byte of its bit pattern and not
 * at its numeric value. Every value is put to all six, so a wrong match fails as well as a missed
 * one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/net/IdKind.h"

namespace
{
using Game::IdKind;

double FromBits(uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

TEST(IdKindTest, KindsByTheTopByteOfTheBitPattern)
{
    // 0.0 and -0.0 compare equal, yet the sign bit makes their top bytes 0x00 and 0x80. 1.0 is
    // 0x3FF0000000000000, top byte 0x3F, so no kind matches.
    struct Case
    {
        double value;
        int kind; // -1: none of the six
    } cases[] = {
        {0.0, 0x00},
        {-0.0, 0x80},
        {1.0, -1},
        {FromBits(0x0100000000000123ull), 0x01},
        {FromBits(0x02FFFFFFFFFFFFFFull), 0x02},
        {FromBits(0x0300000000000001ull), 0x03},
        {FromBits(0x0400000000000000ull), 0x04},
        {FromBits(0x8000000000000042ull), 0x80},
        {FromBits(0x8100000000000000ull), -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IdKind::IsKind00(c.value), c.kind == 0x00) << std::bit_cast<uint64_t>(c.value);
        EXPECT_EQ(IdKind::IsKind01(c.value), c.kind == 0x01);
        EXPECT_EQ(IdKind::IsKind02(c.value), c.kind == 0x02);
        EXPECT_EQ(IdKind::IsKind03(c.value), c.kind == 0x03);
        EXPECT_EQ(IdKind::IsKind04(c.value), c.kind == 0x04);
        EXPECT_EQ(IdKind::IsKind80(c.value), c.kind == 0x80) << std::bit_cast<uint64_t>(c.value);
    }
}
} // namespace
