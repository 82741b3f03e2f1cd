/*
 * Pins the byte forms of the compact integer codec, which spends one, two, four or five bytes
 * depending on the size of the value. Tables of boundary values are encoded, compared byte for
 * byte and decoded again, for the unsigned and the signed variant. Further tests cross the two
 * variants, feed forms outside the writer's choice and cut input short. A decoder reports value,
 * bytes consumed and completeness together, and the value counts only when the read is complete.
 */
#include <gtest/gtest.h>

#include <vector>

#include "QuarnEngine/Quarn/Codec/CompactInt.h"

using namespace QNET::Codec;

namespace
{
// The buffer has room for the longest form; the returned length cuts off the unused tail.
std::vector<uint8_t> EncodeU(uint32_t v)
{
    uint8_t out[kCompactMaxBytes];
    size_t n = EncodeCompactUInt(v, out);
    return std::vector<uint8_t>(out, out + n);
}

std::vector<uint8_t> EncodeS(int32_t v)
{
    uint8_t out[kCompactMaxBytes];
    size_t n = EncodeCompactSInt(v, out);
    return std::vector<uint8_t>(out, out + n);
}

struct Form
{
    // 64 bits wide, so that one table type holds both 0xFFFFFFFF and INT32_MIN.
    int64_t value;
    std::vector<uint8_t> bytes;
};
} // namespace

TEST(CompactInt, UnsignedForms)
{
    // The leading bits give the length and the rest is big-endian: 0x3FFF | 0x8000 is BF FF, and
    // 0x4000 | 0xC0000000 is C0 00 40 00. From 0x20000000 on, a marker byte E0 precedes the full
    // four bytes.
    const Form forms[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {64, {0x80, 0x40}},
        {100, {0x80, 0x64}},
        {0x3FFF, {0xBF, 0xFF}},
        {0x4000, {0xC0, 0x00, 0x40, 0x00}},
        {0x1FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
        {0x20000000, {0xE0, 0x20, 0x00, 0x00, 0x00}},
        {0xFFFFFFFF, {0xE0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Form& f : forms)
    {
        EXPECT_EQ(EncodeU(uint32_t(f.value)), f.bytes) << f.value;
        CompactRead r = DecodeCompactUInt(f.bytes.data(), f.bytes.size());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.value, uint32_t(f.value));
        EXPECT_EQ(r.consumed, f.bytes.size());
    }
}

TEST(CompactInt, SignedForms)
{
    // Negative values store a sign bit below the length prefix, followed by the magnitude, not
    // two's complement. For -64 that is 0x8000 | 0x2000 | 0x40, or A0 40. The sign bit halves each
    // range, so 0x2000 already needs four bytes.
    const Form forms[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {64, {0x80, 0x40}},
        {100, {0x80, 0x64}},
        {0x1FFF, {0x9F, 0xFF}},
        {0x2000, {0xC0, 0x00, 0x20, 0x00}},
        {0x0FFFFFFF, {0xCF, 0xFF, 0xFF, 0xFF}},
        {0x10000000, {0xE0, 0x10, 0x00, 0x00, 0x00}},
        {-1, {0x41}},
        {-63, {0x7F}},
        {-64, {0xA0, 0x40}},
        {-0x1FFF, {0xBF, 0xFF}},
        {-0x2000, {0xD0, 0x00, 0x20, 0x00}},
        {-0x0FFFFFFF, {0xDF, 0xFF, 0xFF, 0xFF}},
        {-0x10000000, {0xF0, 0x10, 0x00, 0x00, 0x00}},
        {INT32_MIN, {0xF0, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const Form& f : forms)
    {
        EXPECT_EQ(EncodeS(int32_t(f.value)), f.bytes) << f.value;
        CompactRead r = DecodeCompactSInt(f.bytes.data(), f.bytes.size());
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(int32_t(r.value), int32_t(f.value)) << f.value;
        EXPECT_EQ(r.consumed, f.bytes.size());
    }
}

TEST(CompactInt, NonNegativeSignedFormsReadAsUnsigned)
{
    // Lengths are written signed and read unsigned throughout the protocol client.
    for (int32_t v : {0, 1, 63, 64, 100, 0x1FFF, 0x2000, 0x3FFF, 0x4000, 0x0FFFFFFF, 0x10000000, INT32_MAX})
    {
        // 0x2000 is written here as C0 00 20 00, although two bytes would do for an unsigned
        // value; the unsigned reader takes the longer form too.
        std::vector<uint8_t> bytes = EncodeS(v);
        CompactRead r = DecodeCompactUInt(bytes.data(), bytes.size());
        ASSERT_TRUE(r.complete);
        EXPECT_EQ(r.value, uint32_t(v));
        EXPECT_EQ(r.consumed, bytes.size());
    }
}

TEST(CompactInt, ReaderAcceptsFormsTheWriterNeverMakes)
{
    const uint8_t b7f[] = {0x7F};
    // The writer turns to two bytes from 64 on, yet the reader accepts all seven low bits. The
    // signed reader takes the same byte as -63.
    EXPECT_EQ(DecodeCompactUInt(b7f, 1).value, 127u);
    const uint8_t a001[] = {0xA0, 0x01};
    EXPECT_EQ(DecodeCompactUInt(a001, 2).value, 0x2001u);
}

TEST(CompactInt, TruncatedForms)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool isSigned;
        size_t consumed; // the 0xE0 / 0xF0 marker is taken before the 4-byte read fails
    } cases[] = {
        {{}, false, 0},
        {{0x80}, false, 0},
        {{0xC0, 0x00, 0x40}, false, 0},
        {{0xE0, 0x20, 0x00, 0x00}, false, 1},
        {{}, true, 0},
        {{0xA0}, true, 0},
        {{0xD0, 0x00}, true, 0},
        {{0xE0}, true, 1},
        {{0xF0, 0x10, 0x00, 0x00}, true, 1},
    };
    for (const Case& c : cases)
    {
        // The empty cases pass length 0, where data() may be null, so the decoder must check the
        // length before reading.
        CompactRead r = c.isSigned ? DecodeCompactSInt(c.bytes.data(), c.bytes.size())
                                   : DecodeCompactUInt(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(r.complete);
        // A cut-off five-byte form reports 1 consumed and the shorter forms 0, so a caller has to
        // test complete and not infer it from consumed.
        EXPECT_EQ(r.consumed, c.consumed) << c.bytes.size() << (c.isSigned ? " signed" : " unsigned");
    }
}
