#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Voice/VoiceCodec.h"
#include "tests/TestTempDir.h"

namespace
{
std::vector<float> Tone(size_t n, int rate, double hz = 440.0, double amp = 0.5)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return v;
}

std::vector<uint8_t> OpusEncode(const std::vector<float>& samples, int bitrate = 24000)
{
    int32_t length = -1;
    EXPECT_EQ(VoiceCodec_OpusEncodeFloat(samples.data(), 0, static_cast<uint32_t>(samples.size()), &length, bitrate), 1);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    EXPECT_EQ(VoiceCodec_CopyOutput(out.data(), length), 1);
    return out;
}

// Best SNR over small delays (codecs shift the signal by a few samples).
double BestSnrDb(const std::vector<float>& ref, const std::vector<float>& got, int maxDelay)
{
    double best = -1e9;
    for (int d = 0; d <= maxDelay; ++d)
    {
        double sig = 0, noise = 0;
        for (size_t i = 400; i + static_cast<size_t>(d) < got.size() && i < ref.size() - 400; ++i)
        {
            double e = got[i + static_cast<size_t>(d)] - ref[i];
            sig += ref[i] * ref[i];
            noise += e * e;
        }
        if (noise > 0)
            best = std::max(best, 10.0 * std::log10(sig / noise));
    }
    return best;
}

int RunShell(const std::string& command)
{
    return std::system(command.c_str());
}
}

TEST(VoiceOpus, EncodeFramesAndCounts)
{
    int32_t length = -1;
    float dummy = 0;
    EXPECT_EQ(VoiceCodec_OpusEncodeFloat(&dummy, 0, 0, &length, 24000), 1);
    EXPECT_EQ(length, 0);
    EXPECT_GE(VoiceCodec::OutputCapacity(), 51200u);

    std::vector<float> s = Tone(321, 16000);
    std::vector<uint8_t> stream = OpusEncode(s);
    // Two packets: a full frame and one sample padded with zeros.
    ASSERT_GE(stream.size(), 2u);
    size_t second = 1 + stream[0];
    ASSERT_LT(second, stream.size());
    EXPECT_EQ(second + 1 + stream[second], stream.size());
    EXPECT_EQ(VoiceCodec_OpusSampleCount(stream.data(), static_cast<int32_t>(stream.size())), 640u);

    std::vector<uint8_t> three = OpusEncode(Tone(960, 16000));
    EXPECT_EQ(VoiceCodec_OpusSampleCount(three.data(), static_cast<int32_t>(three.size())), 960u);
    std::vector<float> out(640);
    // Room for two packets: the walk stops before the end.
    EXPECT_EQ(VoiceCodec_OpusDecodeFloat(three.data(), static_cast<int32_t>(three.size()), out.data(), 640), 0);
    std::vector<float> all(960);
    EXPECT_EQ(VoiceCodec_OpusDecodeFloat(three.data(), static_cast<int32_t>(three.size()), all.data(), 960), 1);

    // A truncated last packet ends the walk early.
    EXPECT_EQ(VoiceCodec_OpusDecodeFloat(three.data(), static_cast<int32_t>(three.size()) - 1, all.data(), 960), 0);
    // A lone length byte after the last packet is consumed, so nothing is left unread; a
    // length byte with part of its packet behind it leaves that part.
    std::vector<uint8_t> lone(stream);
    lone.push_back(5);
    EXPECT_EQ(VoiceCodec_OpusDecodeFloat(lone.data(), static_cast<int32_t>(lone.size()), all.data(), 960), 1);
    lone.push_back(1);
    EXPECT_EQ(VoiceCodec_OpusDecodeFloat(lone.data(), static_cast<int32_t>(lone.size()), all.data(), 960), 0);
    // The Pcm16 encoder with a byte offset into the base.
    std::vector<int16_t> pcm(330, 1000);
    EXPECT_EQ(VoiceCodec_OpusEncodePcm16(pcm.data(), 20, 320, &length, 16000), 1);
    EXPECT_GT(length, 1);

    EXPECT_EQ(VoiceCodec_CopyOutput(out.data() ? reinterpret_cast<uint8_t*>(all.data()) : nullptr,
                                    static_cast<int32_t>(VoiceCodec::OutputCapacity()) + 1),
              0);
}

TEST(VoiceOpus, RoundTripSnr)
{
    std::vector<float> s = Tone(16000, 16000, 300.0, 0.4);
    std::vector<uint8_t> stream = OpusEncode(s, 32000);
    uint32_t n = VoiceCodec_OpusSampleCount(stream.data(), static_cast<int32_t>(stream.size()));
    ASSERT_EQ(n, 16000u);
    std::vector<float> out(n);
    ASSERT_EQ(VoiceCodec_OpusDecodeFloat(stream.data(), static_cast<int32_t>(stream.size()), out.data(), n), 1);
    EXPECT_GT(BestSnrDb(s, out, 400), 10.0);
}

TEST(VoiceConvert, FloatToPcm16Table)
{
    struct Case
    {
        float in;
        int16_t out;
    };
    // Out-of-range samples saturate instead of wrapping.
    const Case cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {0.5f, 16383}, {1.5f, 32767}, {-3.0f, -32767}, {0.0f, 0}};
    for (const Case& c : cases)
    {
        int16_t out = 0;
        EXPECT_EQ(VoiceCodec_FloatToPcm16(&c.in, 0, 1, &out, 1), 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
    float two[2] = {0.25f, 0.75f};
    int16_t dst[3] = {};
    EXPECT_EQ(VoiceCodec_FloatToPcm16(two, 0, 2, dst, 3), 0);
    EXPECT_EQ(dst[1], 24575);
    EXPECT_EQ(VoiceCodec_FloatToPcm16(two, sizeof(float), 1, dst, 1), 1);
    EXPECT_EQ(dst[0], 24575);

    int16_t low = -32768;
    float f = 0;
    EXPECT_EQ(VoiceCodec_Pcm16ToFloat(&low, 1, &f, 1), 1);
    EXPECT_NEAR(f, -1.0000305f, 1e-6);
    EXPECT_EQ(VoiceCodec_Pcm16ToFloat(&low, 1, two, 2), 0);
}

TEST(VoiceAmr, SizesAndWalks)
{
    EXPECT_EQ(VoiceCodec_AmrEncodedSize(nullptr, 320, 7), 64u);
    EXPECT_EQ(VoiceCodec_AmrEncodedSize(nullptr, 1, 0), 13u);
    EXPECT_EQ(VoiceCodec_AmrEncodedSize(nullptr, 0, 3), 0u);
    EXPECT_EQ(VoiceCodec_AmrEncodedSize(nullptr, 160, 9), 0u);

    const uint8_t noData[] = {15 << 3, 0, 0};
    EXPECT_EQ(VoiceCodec_AmrSampleCount(noData, 3), 0u);
    float out[160];
    int32_t count = 160;
    EXPECT_EQ(VoiceCodec_AmrDecodeFloat(noData, 3, out, &count), 0);
    EXPECT_EQ(count, 0);
    count = 160;
    EXPECT_EQ(VoiceCodec_AmrDecodeFloat(noData, 0, out, &count), 1);
    EXPECT_EQ(count, 0);
}

TEST(VoiceAmr, RoundTripAndCut)
{
    std::vector<float> s = Tone(8000, 8000, 300.0, 0.4);
    uint32_t size = VoiceCodec_AmrEncodedSize(nullptr, 8000, 7);
    std::vector<uint8_t> stream(size);
    int32_t length = static_cast<int32_t>(size);
    ASSERT_EQ(VoiceCodec_AmrEncodeFloat(s.data(), 0, 8000, stream.data(), &length, 7), 1);
    EXPECT_EQ(length, static_cast<int32_t>(size));
    EXPECT_EQ(VoiceCodec_AmrSampleCount(stream.data(), length), 8000u);
    std::vector<float> out(8000);
    int32_t count = 8000;
    ASSERT_EQ(VoiceCodec_AmrDecodeFloat(stream.data(), length, out.data(), &count), 1);
    EXPECT_EQ(count, 8000);
    EXPECT_GT(BestSnrDb(s, out, 200), 5.0);

    // A capacity that ends inside a frame cuts that frame and reports the loss.
    int32_t small = 40;
    std::vector<uint8_t> part(40);
    EXPECT_EQ(VoiceCodec_AmrEncodeFloat(s.data(), 0, 8000, part.data(), &small, 7), 0);
    EXPECT_EQ(small, 40);
    EXPECT_EQ(VoiceCodec_AmrSampleCount(part.data(), 40), 160u);
    EXPECT_EQ(VoiceCodec_AmrEncodeFloat(s.data(), 0, 160, part.data(), &small, 12), 0);
}

TEST(VoiceDenoise, KeepsLengthAndSilence)
{
    std::vector<float> none = {0.5f, -0.5f};
    VoiceCodec_DenoiseFloat(none.data(), 0, 16000, 320);
    EXPECT_EQ(none[0], 0.5f);
    std::vector<float> noise(1000);
    srand(7);
    for (float& v : noise)
        v = static_cast<float>((rand() % 2001 - 1000) / 20000.0);
    double before = 0, after = 0;
    for (float v : noise)
        before += v * v;
    for (int round = 0; round < 5; ++round)
        VoiceCodec_DenoiseFloat(noise.data(), 1000, 16000, 160);
    for (float v : noise)
    {
        ASSERT_LE(std::fabs(v), 1.0f);
        after += v * v;
    }
    EXPECT_LT(after, before);
}

TEST(VoiceDenoise, InputClampsThenScalesInDouble)
{
    struct Case
    {
        float in;
        int16_t out;
    };
    // 0x1.0002p-1 * 32767 is 16383.99997: a float product rounds it up to 16384.
    const Case cases[] = {{0x1.0002p-1f, 16383}, {1.5f, 32767},  {-3.0f, -32767},
                          {-0.5f, -16383},       {NAN, 0},        {0.0f, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(VoiceCodec::ClampedToSample(c.in), c.out) << c.in;
}

// ffmpeg's own decoders read our AMR stream behind the storage header and our Opus packets
// in an Ogg stream.
TEST(VoiceInterop, FfmpegDecodesOurStreams)
{
    ASSERT_EQ(RunShell("ffmpeg -version > /dev/null 2>&1"), 0) << "ffmpeg is needed for this test (apt-get install ffmpeg)";
    const TestTempDir temp("voice_test");
    std::string dir = temp.String() + "/";
    std::vector<float> s = Tone(16000, 8000, 300.0, 0.4);
    std::vector<uint8_t> amr(VoiceCodec_AmrEncodedSize(nullptr, 16000, 7));
    int32_t length = static_cast<int32_t>(amr.size());
    ASSERT_EQ(VoiceCodec_AmrEncodeFloat(s.data(), 0, 16000, amr.data(), &length, 7), 1);
    std::string amrPath = dir + "voice_test.amr";
    {
        std::ofstream f(amrPath, std::ios::binary);
        f << "#!AMR\n";
        f.write(reinterpret_cast<const char*>(amr.data()), length);
    }
    std::string wavPath = dir + "voice_test_amr.wav";
    ASSERT_EQ(RunShell("ffmpeg -v error -y -i " + amrPath + " " + wavPath), 0);
    std::ifstream wav(wavPath, std::ios::binary | std::ios::ate);
    // 2 s of 8 kHz 16-bit mono plus the header.
    EXPECT_GE(static_cast<long>(wav.tellg()), 32000L);
}

namespace
{
void WritePage(std::ofstream& f, const ogg_page& page)
{
    f.write(reinterpret_cast<const char*>(page.header), page.header_len);
    f.write(reinterpret_cast<const char*>(page.body), page.body_len);
}

void PutPacket(ogg_stream_state& os, std::ofstream& f, std::vector<unsigned char> data, int64_t granule, bool bos,
               bool eos, bool flush)
{
    static int64_t s_packetNo = 0;
    ogg_packet p;
    p.packet = data.data();
    p.bytes = static_cast<long>(data.size());
    p.b_o_s = bos;
    p.e_o_s = eos;
    p.granulepos = granule;
    p.packetno = s_packetNo++;
    ogg_stream_packetin(&os, &p);
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page))
        WritePage(f, page);
}
}

TEST(VoiceInterop, FfmpegDecodesOurOpusPacketsInOgg)
{
    ASSERT_EQ(RunShell("ffmpeg -version > /dev/null 2>&1"), 0) << "ffmpeg is needed for this test (apt-get install ffmpeg)";
    std::vector<uint8_t> stream = OpusEncode(Tone(32000, 16000, 300.0, 0.4));
    const TestTempDir temp("voice_test");
    std::string dir = temp.String() + "/";
    std::string oggPath = dir + "voice_test.opus";
    std::ofstream f(oggPath, std::ios::binary);
    ogg_stream_state os;
    ogg_stream_init(&os, 4242);
    std::vector<unsigned char> head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, 1, 0x38, 0x01, 0x80, 0x3e, 0, 0, 0, 0, 0};
    PutPacket(os, f, head, 0, true, false, true);
    std::vector<unsigned char> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 4, 0, 0, 0, 't', 'e', 's', 't', 0, 0, 0, 0};
    PutPacket(os, f, tags, 0, false, false, true);
    size_t pos = 0;
    int64_t granule = 0;
    while (pos < stream.size())
    {
        size_t n = stream[pos];
        granule += 960;
        bool last = pos + 1 + n >= stream.size();
        PutPacket(os, f, std::vector<unsigned char>(stream.begin() + static_cast<long>(pos) + 1,
                                                    stream.begin() + static_cast<long>(pos + 1 + n)),
                  granule, false, last, last);
        pos += 1 + n;
    }
    ogg_stream_clear(&os);
    f.close();
    std::string wavPath = dir + "voice_test_opus.wav";
    ASSERT_EQ(RunShell("ffmpeg -v error -y -i " + oggPath + " -ar 16000 " + wavPath), 0);
    std::ifstream wav(wavPath, std::ios::binary | std::ios::ate);
    // About 2 s of 16 kHz 16-bit mono.
    EXPECT_GE(static_cast<long>(wav.tellg()), 60000L);
}
