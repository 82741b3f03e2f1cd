/*
 * Checks that state written through a StateDeltaPacker reads back equal and that writer and reader
 * end up with the same delta base. The last constructor argument picks the reading side, and both
 * sides must make the same Serialize calls in the same order, because the stream carries no type
 * or field marks. With a base, each value is compared with the previous state's bytes while the
 * new state is collected in a second buffer, which serves as the base of the next send. Without a
 * base, values go out whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Network/StateDeltaPacker.h"

namespace
{
// A partly filled last byte counts as a whole one, so 89 bits give 12 bytes.
std::vector<uint8_t> Bytes(const netkit::BitStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

// Builds a base of one float in the host's own byte order, which is how the packer keeps its base;
// the stream itself uses network order.
std::vector<uint8_t> FloatBase(float value)
{
    std::vector<uint8_t> base(4);
    std::memcpy(base.data(), &value, 4);
    return base;
}
}

TEST(StateDeltaPacker, WritesWithoutDeltaInNetworkByteOrder)
{
    netkit::BitStream s;
    StateDeltaPacker w(s, false);
    uint8_t flag = 1, byte = 0xAB;
    int32_t i = 0x01020304;
    float f = 1.0f;
    NetworkViewID id = NetworkViewID::MakeAllocatedID(1000);
    w.SerializeBool(flag);
    w.SerializeByte(byte);
    w.SerializeInt(i);
    w.SerializeFloat(f, 1e-5f);
    w.SerializeViewID(id);
    EXPECT_TRUE(w.HasChanged());
    // Without a base there are no changed bits, so the sum is 89. The single bit of the bool
    // pushes what follows off the byte boundary: AB is split into the low seven bits of D5 and the
    // top bit of 80.
    EXPECT_EQ(s.GetNumberOfBitsUsed(), 1u + 8 + 32 + 32 + 16);
    // 1 | AB | 01020304 | 3F800000 | 7A03, shifted by the bool's bit.
    EXPECT_EQ(Bytes(s), std::vector<uint8_t>({0xD5, 0x80, 0x81, 0x01, 0x82, 0x1F, 0xC0, 0x00, 0x00, 0x3D, 0x01,
                                              0x80}));

    // Reading starts at the front of the stream without a rewind, since writing does not move the
    // read position.
    StateDeltaPacker r(s, true);
    uint8_t flag2 = 0, byte2 = 0;
    int32_t i2 = 0;
    float f2 = 0;
    NetworkViewID id2;
    r.SerializeBool(flag2);
    r.SerializeByte(byte2);
    r.SerializeInt(i2);
    r.SerializeFloat(f2, 1e-5f);
    r.SerializeViewID(id2);
    EXPECT_TRUE(r.NoErrors());
    EXPECT_EQ(flag2, 1);
    EXPECT_EQ(byte2, 0xAB);
    EXPECT_EQ(i2, 0x01020304);
    EXPECT_EQ(f2, 1.0f);
    EXPECT_EQ(id2, id);
}

TEST(StateDeltaPacker, DeltaRowsPerType)
{
    // One pass repeats the base exactly and the other changes each value, so both outcomes of the
    // comparison are covered for each type.
    for (bool same : {true, false})
    {
        // Base: true, 7, 42, 2.5, SceneID 3.
        std::vector<uint8_t> base;
        {
            netkit::BitStream s;
            // A null base of length 0 stands for a previous state of zeros. This packer is there
            // to fill the base buffer; its stream is dropped.
            StateDeltaPacker p(s, nullptr, 0, &base, false);
            uint8_t b = 1, c = 7;
            int32_t i = 42;
            float f = 2.5f;
            NetworkViewID id = NetworkViewID::MakeSceneID(3);
            p.SerializeBool(b);
            p.SerializeByte(c);
            p.SerializeInt(i);
            p.SerializeFloat(f, 1e-5f);
            p.SerializeViewID(id);
        }
        // The base holds no changed bits and gives a bool a full byte, 22 bytes in all. A view ID
        // takes 12 bytes here although this one travels in 16 bits.
        ASSERT_EQ(base.size(), 1u + 1 + 4 + 4 + 12);

        netkit::BitStream s;
        std::vector<uint8_t> next;
        StateDeltaPacker w(s, base.data(), static_cast<int32_t>(base.size()), &next, false);
        uint8_t b = same ? 1 : 0, c = same ? 7 : 8;
        int32_t i = same ? 42 : -1;
        float f = same ? 2.5f : 3.0f;
        NetworkViewID id = NetworkViewID::MakeSceneID(same ? 3 : 4);
        w.SerializeBool(b);
        w.SerializeByte(c);
        w.SerializeInt(i);
        w.SerializeFloat(f, 1e-5f);
        w.SerializeViewID(id);
        EXPECT_EQ(w.HasChanged(), !same);
        // A bool is one bit either way; every other value one clear bit when unchanged.
        EXPECT_EQ(s.GetNumberOfBitsUsed(), same ? 5u : 1u + 9 + 33 + 33 + 17);
        // The new state is stored in full even when nothing was sent. A shorter buffer would shift
        // the offsets at which the next comparison finds its values.
        EXPECT_EQ(next.size(), base.size());

        std::vector<uint8_t> received;
        StateDeltaPacker r(s, base.data(), static_cast<int32_t>(base.size()), &received, true);
        // The targets start at 9, which neither pass sends, so an unchanged value must be filled
        // in from the base and not just left alone.
        uint8_t b2 = 9, c2 = 9;
        int32_t i2 = 9;
        float f2 = 9;
        NetworkViewID id2;
        r.SerializeBool(b2);
        r.SerializeByte(c2);
        r.SerializeInt(i2);
        r.SerializeFloat(f2, 1e-5f);
        r.SerializeViewID(id2);
        EXPECT_TRUE(r.NoErrors());
        EXPECT_EQ(b2, b);
        EXPECT_EQ(c2, c);
        EXPECT_EQ(i2, i);
        EXPECT_EQ(f2, f);
        EXPECT_EQ(id2, id);
        EXPECT_EQ(received, next) << "both peers hold the same delta base";
    }
}

TEST(StateDeltaPacker, ABoolKeepsInTheBaseWhatTheReceiverHolds)
{
    // Any non-zero byte travels as a set bit; both bases must then hold 1.
    netkit::BitStream s;
    std::vector<uint8_t> next;
    StateDeltaPacker w(s, nullptr, 0, &next, false);
    // 2 differs from the zero base, so it is sent, but it enters the new base as 1. The receiver
    // sees one bit and can store nothing else.
    uint8_t flag = 2;
    w.SerializeBool(flag);
    EXPECT_TRUE(w.HasChanged());
    EXPECT_EQ(next, std::vector<uint8_t>({1}));

    std::vector<uint8_t> received;
    StateDeltaPacker r(s, nullptr, 0, &received, true);
    uint8_t got = 0;
    r.SerializeBool(got);
    EXPECT_EQ(received, next);

    // Against that base a set flag of any value is unchanged.
    netkit::BitStream again;
    std::vector<uint8_t> after;
    // The base byte is 1 and the flag below is 5. A comparison of raw bytes would report a change;
    // a comparison of truth values does not.
    StateDeltaPacker w2(again, next.data(), 1, &after, false);
    uint8_t other = 5;
    w2.SerializeBool(other);
    EXPECT_FALSE(w2.HasChanged());
    EXPECT_EQ(after, next);
}

TEST(StateDeltaPacker, SlowDriftGoesOutOnceItPassesTheEpsilon)
{
    std::vector<uint8_t> base = FloatBase(1.0f);
    float value = 1.0f;
    int sentAt = 0;
    for (int send = 1; send <= 4 && sentAt == 0; ++send)
    {
        // Each step is half the epsilon. In float, 0.5e-5 next to 1.0 rounds to 42 steps of 2^-23,
        // so two sends drift by about 1.0014e-5, just over the limit, and the second one goes out.
        value += 0.5e-5f;
        netkit::BitStream s;
        std::vector<uint8_t> next;
        StateDeltaPacker w(s, base.data(), 4, &next, false);
        float v = value;
        w.SerializeFloat(v, 1e-5f);
        if (w.HasChanged())
            sentAt = send;
        // After an unsent value the new base must still hold the old 1.0. If it took the drifted
        // value, each comparison would see half an epsilon and the receiver would fall behind
        // without end.
        base = next;
    }
    EXPECT_EQ(sentAt, 2);
    EXPECT_EQ(base, FloatBase(value));
}

TEST(StateDeltaPacker, NaNAlwaysTravelsAndShortReadsKeepThePrevious)
{
    std::vector<uint8_t> base = FloatBase(std::numeric_limits<float>::quiet_NaN());
    netkit::BitStream s;
    std::vector<uint8_t> next;
    StateDeltaPacker w(s, base.data(), 4, &next, false);
    float nan = std::numeric_limits<float>::quiet_NaN();
    // A difference with NaN is NaN, and NaN > epsilon is false, so a plain distance test would
    // call this unchanged. It has to be sent even though the base is NaN too.
    w.SerializeFloat(nan, 1e-5f);
    EXPECT_TRUE(w.HasChanged());

    // A changed bit with too few bits after it: the previous value and an error.
    netkit::BitStream shortStream;
    shortStream.WriteBit(true);
    // Leaves 17 bits in the stream: the changed bit and 16 of the 32 that a float needs.
    shortStream.WriteUInt16(0x4000);
    std::vector<uint8_t> got;
    std::vector<uint8_t> two = FloatBase(2.0f);
    StateDeltaPacker r(shortStream, two.data(), 4, &got, true);
    float f = 0;
    r.SerializeFloat(f, 1e-5f);
    EXPECT_FALSE(r.NoErrors());
    EXPECT_EQ(f, 2.0f);
    // Beyond the stream: the changed bit itself is missing.
    Vector3f v(5, 5, 5);
    // The float has used up the 4 bytes of the base, so this vector has no previous bytes to fall
    // back on.
    r.SerializeVector3(v, 1e-5f);
    EXPECT_EQ(v.x, 0.0f) << "beyond the previous state's bytes the base is zero";

    // Beyond the base: zeros.
    netkit::BitStream empty;
    StateDeltaPacker z(empty, nullptr, 0, &got, true);
    int32_t i = 7;
    z.SerializeInt(i);
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(z.NoErrors());
}

TEST(StateDeltaPacker, QuaternionsAndBytes)
{
    netkit::BitStream s;
    StateDeltaPacker w(s, false);
    Quaternionf q(0.0f, 0.5f, 0.0f, 0.75f);
    uint8_t raw[3] = {1, 2, 3};
    w.SerializeQuaternion(q, 1e-4f);
    w.SerializeBytes(raw, 3);
    // Four floats and three raw bytes, 16 + 3, with no changed bits in between.
    EXPECT_EQ(s.GetNumberOfBytesUsed(), 19u);
    StateDeltaPacker r(s, true);
    Quaternionf back;
    uint8_t got[3] = {};
    r.SerializeQuaternion(back, 1e-4f);
    r.SerializeBytes(got, 3);
    // An exact comparison works because the components travel as full floats; the epsilon does not
    // round them.
    EXPECT_EQ(back.y, 0.5f);
    EXPECT_EQ(back.w, 0.75f);
    EXPECT_EQ(got[2], 3);
    uint8_t more[1];
    // The 19 bytes are used up by now, so one more byte runs past the end and must set the error.
    r.SerializeBytes(more, 1);
    EXPECT_FALSE(r.NoErrors());
}
