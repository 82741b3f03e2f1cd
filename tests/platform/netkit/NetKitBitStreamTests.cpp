/*
 * Checks the bit layout of BitStream, which packs values without alignment and reads them back
 * through a separate read position. Bits fill each byte from the top. Integers go out in network
 * byte order, while raw writes take the bytes in memory order. Reads must follow the order and
 * widths of the writes, since these tests read back plain values with no type marks. A read that
 * asks for more than remains fails and changes neither the target nor the position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/netkit/NetKitBitStream.h"

using netkit::BitStream;

namespace
{
std::vector<uint8_t> StreamBytes(const BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}
}

TEST(NetKitBitStream, BitsFillFromTheMostSignificantBit)
{
    BitStream s;
    s.WriteBit(true);
    s.WriteBit(false);
    s.WriteBit(true);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 3u);
    // The bits 1, 0, 1 sit at the top and the rest of the byte is zero: 1010 0000 is 0xA0.
    EXPECT_EQ(StreamBytes(s), std::vector<uint8_t>({0xA0}));
    bool b = false;
    ASSERT_TRUE(s.ReadBit(b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(s.ReadBit(b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(s.ReadBit(b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(s.ReadBit(b));
}

TEST(NetKitBitStream, RawWritesTakeLittleEndianWordsLowByteFirst)
{
    struct Row
    {
        uint32_t value;
        size_t bits;
        std::vector<uint8_t> bytes;
    };
    // Whole bytes are copied, and a partial last byte gives its low bits, moved to the top. For
    // 0x3E8 in 14 bits, the second byte 03 gives 000011, stored as 0000 1100 = 0x0C.
    const Row rows[] = {
        {0x1u, 4, {0x10}},            // the low 4 bits, highest first
        {0x5u, 10, {0x05, 0x00}},     // byte 0 whole, then 2 bits of byte 1
        {0x3E8u, 14, {0xE8, 0x0C}},   // 1000: E8, then the 6 low bits of 03
        {0x12345678u, 32, {0x78, 0x56, 0x34, 0x12}},
    };
    for (const Row& row : rows)
    {
        BitStream s;
        // Passes the integer's own memory, so the expected bytes hold on a little-endian host.
        s.WriteBits(reinterpret_cast<const uint8_t*>(&row.value), row.bits);
        EXPECT_EQ(s.GetNumberOfBitsUsed(), row.bits) << row.value;
        EXPECT_EQ(StreamBytes(s), row.bytes) << row.value;
        uint32_t back = 0;
        ASSERT_TRUE(s.ReadBits(reinterpret_cast<uint8_t*>(&back), row.bits));
        EXPECT_EQ(back, row.value);
    }
}

TEST(NetKitBitStream, IntegersAreInNetworkByteOrderAtAnyBitOffset)
{
    BitStream s;
    s.WriteUInt32(0x01020304u);
    s.WriteUInt16(0xA0B0u);
    EXPECT_EQ(StreamBytes(s), std::vector<uint8_t>({1, 2, 3, 4, 0xA0, 0xB0}));

    BitStream t;
    t.WriteBit(true);
    t.WriteUInt32(0x80000001u);
    t.WriteInt32(-2);
    t.WriteUInt64(0x0102030405060708ull);
    t.WriteFloat(1.5f);
    t.WriteDouble(-0.25);
    t.WriteUInt8(0x7f);
    // The single 1 comes first, then the top seven bits of 0x80, 1000000: together 1100 0000 =
    // 0xC0.
    EXPECT_EQ(t.GetData()[0], 0xC0);
    bool bit = false;
    uint32_t u = 0;
    int32_t i = 0;
    uint64_t l = 0;
    float f = 0;
    double d = 0;
    uint8_t c = 0;
    ASSERT_TRUE(t.ReadBit(bit));
    ASSERT_TRUE(t.ReadUInt32(u));
    ASSERT_TRUE(t.ReadInt32(i));
    ASSERT_TRUE(t.ReadUInt64(l));
    ASSERT_TRUE(t.ReadFloat(f));
    ASSERT_TRUE(t.ReadDouble(d));
    ASSERT_TRUE(t.ReadUInt8(c));
    EXPECT_EQ(u, 0x80000001u);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(l, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -0.25);
    EXPECT_EQ(c, 0x7f);
    EXPECT_EQ(t.GetNumberOfUnreadBits(), 0u);
    // 1 + 32 + 32 + 64 + 32 + 64 + 8 = 233 bits, which round up to 30 bytes.
    EXPECT_EQ(t.GetNumberOfBitsUsed(), 233u);
    EXPECT_EQ(t.GetNumberOfBytesUsed(), 30u);
}

TEST(NetKitBitStream, ShortReadsFailAndLeaveTheTarget)
{
    const uint8_t bytes[] = {0xAB, 0xCD, 0xEF};
    BitStream s(bytes, sizeof(bytes));
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 24u);
    uint32_t u = 77;
    EXPECT_FALSE(s.ReadUInt32(u));
    EXPECT_EQ(u, 77u);
    EXPECT_EQ(s.GetReadOffset(), 0u);
    uint16_t h = 0;
    ASSERT_TRUE(s.ReadUInt16(h));
    EXPECT_EQ(h, 0xABCDu);
    // 8 bits remain. Skipping 9 is refused whole, so the skip of 8 that follows still succeeds.
    EXPECT_FALSE(s.IgnoreBits(9));
    EXPECT_TRUE(s.IgnoreBits(8));
    bool b = true;
    EXPECT_FALSE(s.ReadBit(b));
    EXPECT_TRUE(b);
    uint8_t raw[2] = {9, 9};
    s.ResetReadPointer();
    EXPECT_FALSE(s.ReadBits(raw, 25));
    EXPECT_EQ(raw[0], 9);
}

TEST(NetKitBitStream, ResetAndSetDataStartOver)
{
    BitStream s;
    s.WriteUInt32(5);
    s.Reset();
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 0u);
    s.WriteBit(true);
    const uint8_t bytes[] = {0x27, 0x01};
    s.SetData(bytes, 2);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 16u);
    uint8_t id = 0;
    ASSERT_TRUE(s.ReadUInt8(id));
    EXPECT_EQ(id, 0x27);
    // An offset past the end leaves zero unread bits; the subtraction must not wrap round to a
    // huge count.
    s.SetReadOffset(100);
    EXPECT_EQ(s.GetNumberOfUnreadBits(), 0u);
    s.SetData(nullptr, 0);
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 0u);
}
