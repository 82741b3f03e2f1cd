// Opus through the voice-codec entries against libopus called directly, 60 s at 16 kHz.
#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <cmath>
#include <vector>

#include "QuarnEngine/Quarn/Voice/VoiceCodec.h"

namespace
{
// Encodes and decodes a synthetic minute of mono audio through the codec entries and directly with
// libopus. Both encoders read the signal from Speechlike, and both decoders read a stream that
// EncodedStream made with the codec entry. That stream is a chain of packets, each behind one
// length byte, and the direct loops write and read this layout themselves.
const int kSamples = 60 * 16000;

const std::vector<float>& Speechlike()
{
    // Built on the first call and then reused. The amplitude stays within 0.3 + 0.05 = 0.35,
    // inside the -1 to 1 range of Opus float samples.
    static std::vector<float> s = [] {
        std::vector<float> v(kSamples);
        for (int i = 0; i < kSamples; ++i)
            v[static_cast<size_t>(i)] =
                static_cast<float>(0.3 * std::sin(i * 0.05) * std::sin(i * 0.0007) + 0.05 * std::sin(i * 0.31));
        return v;
    }();
    return s;
}

std::vector<uint8_t> EncodedStream()
{
    int32_t length = 0;
    VoiceCodec_OpusEncodeFloat(Speechlike().data(), 0, kSamples, &length, 24000);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    VoiceCodec_CopyOutput(out.data(), length);
    return out;
}

void BM_VoiceCodecOpusEncode(benchmark::State& state)
{
    for (auto _ : state)
    {
        int32_t length = 0;
        VoiceCodec_OpusEncodeFloat(Speechlike().data(), 0, kSamples, &length, 24000);
        benchmark::DoNotOptimize(length);
    }
}

void BM_LibopusEncode(benchmark::State& state)
{
    // One byte per sample is enough: 960000 / 320 = 3000 packets of at most 1 + 255 bytes take
    // 768000 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(kSamples));
    for (auto _ : state)
    {
        int error = 0;
        // Created and destroyed in every iteration, so set-up is timed and no encoder state
        // carries over from the previous pass.
        OpusEncoder* enc = opus_encoder_create(16000, 1, OPUS_APPLICATION_VOIP, &error);
        opus_encoder_ctl(enc, OPUS_SET_VBR(1));
        opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(4));
        opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
        opus_encoder_ctl(enc, OPUS_SET_BITRATE(24000));
        size_t used = 0;
        for (int i = 0; i < kSamples; i += 320)
        {
            // 320 samples are 20 ms at 16 kHz. The packet is written one byte past the slot for
            // its length, and the 255-byte limit lets that length fit in the slot.
            int n = opus_encode_float(enc, Speechlike().data() + i, 320, out.data() + used + 1, 255);
            out[used] = static_cast<uint8_t>(n);
            used += static_cast<size_t>(n) + 1;
        }
        opus_encoder_destroy(enc);
        benchmark::DoNotOptimize(used);
    }
}

void BM_VoiceCodecOpusDecode(benchmark::State& state)
{
    std::vector<uint8_t> stream = EncodedStream();
    std::vector<float> out(kSamples);
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceCodec_OpusDecodeFloat(stream.data(), static_cast<int32_t>(stream.size()),
                                                            out.data(), kSamples));
}

void BM_LibopusDecode(benchmark::State& state)
{
    std::vector<uint8_t> stream = EncodedStream();
    std::vector<float> out(kSamples);
    for (auto _ : state)
    {
        int error = 0;
        OpusDecoder* dec = opus_decoder_create(16000, 1, &error);
        size_t pos = 0, written = 0;
        while (pos < stream.size())
        {
            int n = stream[pos];
            written += static_cast<size_t>(opus_decode_float(dec, stream.data() + pos + 1, n, out.data() + written, 320, 0));
            // Steps over the length byte and the packet: a length of 60 moves pos by 61.
            pos += static_cast<size_t>(n) + 1;
        }
        opus_decoder_destroy(dec);
        benchmark::DoNotOptimize(written);
    }
}
}

BENCHMARK(BM_VoiceCodecOpusEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibopusEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceCodecOpusDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibopusDecode)->Unit(benchmark::kMillisecond);
