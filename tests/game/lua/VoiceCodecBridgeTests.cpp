// The managed voice-codec wrappers: sizes, round trips and failures as null.
#include <cmath>
#include <cstring>

#include "game/lua/native/VoiceCodecBridge.h"
#include "platform/tressel/Registration.h"
#include "tests/game/lua/LuaTestSupport.h"

namespace VC = Game::VoiceCodec;

namespace
{
class VoiceCodecBridgeTest : public LuaTest::Fixture
{
protected:
    // Makes a 300 Hz sine that stays within -0.4 and 0.4, well clear of clipping. A length of 0
    // gives an empty array, not null.
    static VC::Floats* Tone(int32_t n, double rate)
    {
        VC::Floats* a = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), n);
        for (int32_t i = 0; i < n; ++i)
            a->Items()[i] = static_cast<float>(0.4 * std::sin(2 * M_PI * 300.0 * i / rate));
        return a;
    }
    static VC::Bytes* BytesOf(std::initializer_list<uint8_t> values)
    {
        VC::Bytes* a = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (uint8_t v : values)
            a->Items()[i++] = v;
        return a;
    }
};
} // namespace

TEST_F(VoiceCodecBridgeTest, AmrRoundTripAndCutStream)
{
    // No samples is valid input: the result is an empty array, because null is kept for failure.
    VC::Bytes* empty = VC::EncodeAmr(Tone(0, 8000), 0, 7);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length, 0u);
    // A frame takes 160 samples and encodes to 32 bytes, so 1600 samples give 10 frames and 320
    // bytes, and decoding returns all 1600 samples.
    VC::Bytes* amr = VC::EncodeAmr(Tone(1600, 8000), 0, 7);
    ASSERT_NE(amr, nullptr);
    EXPECT_EQ(amr->length, 10u * 32u);
    VC::Floats* pcm = VC::DecodeAmr(amr);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(pcm->length, 1600u);
    // A last frame cut short: the whole frames decode, the call reports failure.
    VC::Bytes* cut = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), 40);
    std::memcpy(cut->Items(), amr->Items(), 40);
    EXPECT_EQ(VC::DecodeAmr(cut), nullptr);
    // An offset past the array is refused; an offset inside reads only what follows it.
    EXPECT_EQ(VC::EncodeAmr(Tone(160, 8000), 4 * 161, 7), nullptr);
    VC::Bytes* tail = VC::EncodeAmr(Tone(320, 8000), 4 * 160, 7);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail->length, 32u);
}

TEST_F(VoiceCodecBridgeTest, OpusRoundTripAndPartialPacket)
{
    VC::Bytes* opus = VC::EncodeOpus(Tone(640, 16000), 0, 24000);
    ASSERT_NE(opus, nullptr);
    VC::Floats* pcm = VC::DecodeOpus(opus);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(pcm->length, 640u);
    // Dropping just the last byte leaves the final packet incomplete, and the whole call must then
    // give null, not the part decoded so far.
    VC::Bytes* partial = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(opus->length) - 1);
    std::memcpy(partial->Items(), opus->Items(), partial->length);
    EXPECT_EQ(VC::DecodeOpus(partial), nullptr);
    // A long message grows the shared buffer and still copies out completely.
    VC::Bytes* longer = VC::EncodeOpus(Tone(16000 * 30, 16000), 0, 64000);
    ASSERT_NE(longer, nullptr);
    EXPECT_GT(longer->length, 51200u);
    // 16000 * 30 is 480000 samples. Comparing the decoded length shows that no packet was lost
    // while the buffer grew.
    EXPECT_EQ(VC::DecodeOpus(longer)->length, 16000u * 30u);
    VC::Bytes* fromPcm = VC::EncodeOpusPcm16Bytes(VC::FloatToPcm16Bytes(Tone(320, 16000), 0), 0, 24000);
    ASSERT_NE(fromPcm, nullptr);
    EXPECT_EQ(VC::DecodeOpus(fromPcm)->length, 320u);
}

TEST_F(VoiceCodecBridgeTest, PcmConversions)
{
    // The bytes are read in pairs, low byte first: FF 7F is 32767 and gives 1.0, 00 80 is -32768
    // and gives -32768 / 32767, about -1.0000305. The odd fifth byte is dropped, so the length is
    // 2.
    VC::Floats* f = VC::Pcm16BytesToFloat(BytesOf({0xFF, 0x7F, 0x00, 0x80, 0x11}));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->length, 2u);
    EXPECT_FLOAT_EQ(f->Items()[0], 1.0f);
    EXPECT_NEAR(f->Items()[1], -1.0000305f, 1e-6);
    VC::Bytes* b = VC::FloatToPcm16Bytes(f, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->length, 4u);
    // The first sample goes back to 32767, whose high byte 0x7F comes second.
    EXPECT_EQ(b->Items()[1], 0x7F);
    VC::Floats* noisy = Tone(1000, 8000);
    // Denoise changes the array in place, so the same array is checked afterwards for values
    // outside -1 to 1.
    VC::Denoise(noisy, 8000, 160);
    for (uint32_t i = 0; i < noisy->length; ++i)
        ASSERT_LE(std::fabs(noisy->Items()[i]), 1.0f);
    EXPECT_EQ(VC::DecodeOpus(nullptr), nullptr);
}
