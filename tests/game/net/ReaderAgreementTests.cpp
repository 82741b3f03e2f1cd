// The native marshal stream and the managed one read the same bytes to the same values.
#include "QuarnEngine/Quarn/Net/MD5Hash.h"
#include "QuarnEngine/Quarn/Net/OctetsStream.h"
#include "game/net/Security.h"
#include "tests/game/net/NetTestSupport.h"

using namespace NetTest;
using Game::QNET::Common::OctetsStream;

namespace
{
class ReaderAgreementTest : public Fixture
{
};

uint32_t NativeBE32(QNET::Marshal::OctetsStream& s)
{
    uint32_t raw = s.ReadUInt32();
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&raw);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

uint16_t NativeBE16(QNET::Marshal::OctetsStream& s)
{
    uint16_t raw = s.ReadUInt16();
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&raw);
    return uint16_t((b[0] << 8) | b[1]);
}
} // namespace

TEST_F(ReaderAgreementTest, SameBytesSameValues)
{
    const int32_t values[] = {0, 1, 63, 64, 100, 0x1FFF, 0x2000, 0x3FFF, 0x4000, 0x0FFFFFFF, 0x10000000,
                              0x1FFFFFFF, 0x20000000, INT32_MAX, -1, -63, -64, -0x1FFF, -0x2000, -0x0FFFFFFF,
                              -0x10000000, INT32_MIN};
    OctetsStream* w = OctetsStream::New();
    for (int32_t v : values)
    {
        w->WriteCompactSInt(v);
        if (v >= 0)
            w->WriteCompactUInt(uint32_t(v));
        w->WriteInt32(v)->WriteInt16(int16_t(v));
        w->Marshal(MakeOctets(Bytes(size_t(uint32_t(v) % 70), uint8_t(v))));
    }
    w->WriteByte(uint8_t(0xE0)); // a cut 5-byte form at the end

    Bytes wire = Used(w);
    QNET::Marshal::OctetsStream native(QNET::Octets(wire.data(), wire.size()));
    OctetsStream* managed = MakeStream(wire);
    for (int32_t v : values)
    {
        EXPECT_EQ(native.ReadCompactSInt(), managed->ReadCompactSInt());
        if (v >= 0)
        {
            EXPECT_EQ(native.ReadCompactUInt(), managed->ReadCompactUInt());
        }
        EXPECT_EQ(NativeBE32(native), managed->ReadUInt32());
        EXPECT_EQ(NativeBE16(native), uint16_t(managed->ReadInt16()));
        QNET::Octets nativeOctets;
        native.ReadOctets(nativeOctets);
        Bytes managedOctets = Used(managed->ReadOctets());
        EXPECT_EQ(Bytes(nativeOctets.begin(), nativeOctets.end()), managedOctets);
        ASSERT_EQ(int32_t(native.GetPosition()), managed->pos);
    }
    // Both refuse the cut form after taking its marker byte.
    EXPECT_THROW(native.ReadCompactUInt(), QNET::Marshal::Exception);
    EXPECT_TRUE(Raises<Game::QNET::Common::MarshalException>([&] { managed->ReadCompactUInt(); }));
    EXPECT_EQ(int32_t(native.GetPosition()), managed->pos);
}

TEST_F(ReaderAgreementTest, SameDigests)
{
    Bytes data;
    for (int k = 0; k < 1000; ++k)
        data.push_back(uint8_t(k * 13));
    QNET::Octets native = QNET::MD5Digest(QNET::Octets(data.data(), data.size()));
    Game::QNET::Common::Octets* managed = Game::QNET::MD5Hash::Digest(MakeOctets(data));
    EXPECT_EQ(Bytes(native.begin(), native.end()), Used(managed));
}
