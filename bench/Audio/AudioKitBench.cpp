// The audio kit's mixer and decoders against their real-time budget, the least work and the
// bare library: one 1024-frame block of 100 resampled channels against the block's length at
// 44.1 kHz, 32 voices mixed into 48 kHz stereo against a plain float loop resampling the same
// voices linearly, and Ogg Vorbis decoded into a kit sound against ov_read_float alone on the
// same bytes.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace
{
// One block at 44.1 kHz lasts 1024 / 44100 = 23.2 ms. The mix benchmarks and the plain loop share
// this length, so their times per iteration cover the same number of frames.
constexpr uint32_t kBlock = 1024;
constexpr int kRate = 44100;

// Ten seconds of a stereo tone encoded by ffmpeg, made once.
const std::vector<uint8_t>& OggBytes()
{
    // The lambda runs on the first call and its result is kept, so both decode benchmarks read
    // identical bytes. They call this before their timed loops, which keeps ffmpeg out of the
    // figures. An empty vector means the encoding failed, and callers must check for it.
    static const std::vector<uint8_t> bytes = []
    {
        // The process id keeps two runs at the same time from overwriting each other's file.
        const std::string path = "/tmp/movra_audiokit_bench_" + std::to_string(getpid()) + ".ogg";
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                                    "'aevalsrc=exprs=0.4*sin(2*PI*440*t)|0.4*sin(2*PI*660*t):s=44100:d=10' "
                                    "-c:a libvorbis -q:a 4 '" +
                                    path + "'";
        std::vector<uint8_t> out;
        if (std::system(command.c_str()) == 0)
        {
            std::ifstream in(path, std::ios::binary);
            out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::remove(path.c_str());
        return out;
    }();
    return bytes;
}

// A 22050 Hz sound played at pitches 0.9 to 1.098 into 44.1 kHz advances about 0.45 to 0.55 source
// frames per output frame, so the channels all need resampling.
void BM_MixBlockHundredResampledChannels(benchmark::State& state)
{
    AudioKit::SystemSettings settings;
    settings.outputRate = kRate;
    AudioKit::System system(settings);
    AudioKit::CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 22050;
    info.format = AudioKit::kFormatPcm16;
    // The length is in bytes: 22050 mono frames of 2 bytes each, one second of sound.
    info.length = 22050 * 2;
    AudioKit::Sound* sound = nullptr;
    system.CreateSound(nullptr, AudioKit::kOpenUser | AudioKit::kLoopNormal | AudioKit::k3D, &info, &sound);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    sound->Lock(0, info.length, &p1, &l1, &p2, &l2);
    for (uint32_t i = 0; i < l1 / 2; ++i)
    {
        const int16_t v = static_cast<int16_t>(8000.0 * std::sin(i * 0.05));
        std::memcpy(p1 + 2 * i, &v, 2);
    }
    AudioKit::ChannelGroup* group = nullptr;
    system.CreateChannelGroup("bench", &group);
    for (int c = 0; c < 100; ++c)
    {
        AudioKit::ChannelHandle channel = 0;
        system.PlaySound(sound, false, &channel);
        system.SetMode(channel, AudioKit::kLoopNormal);
        system.SetPitch(channel, 0.9f + 0.002f * static_cast<float>(c));
        // A hundred channels at 0.01 add up to a gain of 1, so peaks of 8000 out of 32768 sum to
        // about 0.24 of full scale at most.
        system.SetVolume(channel, 0.01f);
        system.SetChannelGroup(channel, group);
    }
    // Setup stays outside the timing. One second of sound lasts about 43 blocks at pitch 1, so
    // without looping the later iterations would mix channels that had already ended.
    for (auto _ : state)
        system.Mix(kBlock);
    benchmark::DoNotOptimize(system.MixedFrames());
}
BENCHMARK(BM_MixBlockHundredResampledChannels);

// 32 looping mono voices of a 44.1 kHz 16-bit sound, each at its own pitch, volume and pan,
// mixed block by block into 48 kHz stereo.
constexpr int kVoices = 32;
constexpr int kVoiceRate = 44100;
// Two seconds, 88200 frames. The factor 2 here is seconds, while the one in info.length below is
// bytes per sample.
constexpr uint32_t kVoiceFrames = kVoiceRate * 2;

// Pitches run from 0.85 to 1.16 for the 32 voices, with voice 15 at 1.0. Even that voice is
// resampled, since 44.1 kHz goes into 48 kHz.
float VoicePitch(int v)
{
    return 0.85f + 0.01f * static_cast<float>(v);
}

// Spreads the voices evenly from -1 (voice 0) to 1 (voice 31).
float VoicePan(int v)
{
    return -1.0f + 2.0f * static_cast<float>(v) / (kVoices - 1);
}

// The two sines peak at 12000 together, which fits 16 bits, so the cast cannot overflow. The kit's
// sound and the plain loop are both filled from here and therefore mix the same signal.
int16_t VoiceSample(uint32_t i)
{
    return static_cast<int16_t>(9000.0 * std::sin(i * 0.0627) + 3000.0 * std::sin(i * 0.311));
}

void BM_MixThirtyTwoVoices48kStereo(benchmark::State& state)
{
    AudioKit::SystemSettings settings;
    settings.outputRate = 48000;
    settings.outputChannels = 2;
    AudioKit::System system(settings);
    AudioKit::CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = kVoiceRate;
    info.format = AudioKit::kFormatPcm16;
    info.length = kVoiceFrames * 2;
    AudioKit::Sound* sound = nullptr;
    system.CreateSound(nullptr, AudioKit::kOpenUser | AudioKit::kLoopNormal | AudioKit::k2D, &info, &sound);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    sound->Lock(0, info.length, &p1, &l1, &p2, &l2);
    for (uint32_t i = 0; i < kVoiceFrames; ++i)
    {
        const int16_t v = VoiceSample(i);
        std::memcpy(p1 + 2 * i, &v, 2);
    }
    for (int v = 0; v < kVoices; ++v)
    {
        AudioKit::ChannelHandle channel = 0;
        system.PlaySound(sound, false, &channel);
        system.SetMode(channel, AudioKit::kLoopNormal);
        system.SetPitch(channel, VoicePitch(v));
        system.SetVolume(channel, 0.03f);
        system.SetPan(channel, VoicePan(v));
    }
    for (auto _ : state)
        system.Mix(kBlock);
    benchmark::DoNotOptimize(system.MixedFrames());
}
BENCHMARK(BM_MixThirtyTwoVoices48kStereo);

// The least work for the same block: the voices' samples already floats, each voice read with
// linear interpolation and added to an interleaved stereo block with its left and right gains.
void BM_PlainLinearThirtyTwoVoices48kStereo(benchmark::State& state)
{
    // The extra last sample repeats the first. A position between frames 88199 and 88200 then
    // interpolates across the loop seam without a wrap test on i + 1.
    std::vector<float> samples(kVoiceFrames + 1);
    for (uint32_t i = 0; i < kVoiceFrames; ++i)
        samples[i] = static_cast<float>(VoiceSample(i)) / 32768.0f;
    samples[kVoiceFrames] = samples[0];
    struct Voice
    {
        double position = 0.0;
        double step = 0.0;
        float left = 0.0f;
        float right = 0.0f;
    };
    std::vector<Voice> voices(kVoices);
    for (int v = 0; v < kVoices; ++v)
    {
        const float pan = VoicePan(v);
        // Source frames per output frame: voice 0 gets 44100 * 0.85 / 48000, about 0.78.
        voices[v].step = static_cast<double>(kVoiceRate) * VoicePitch(v) / 48000.0;
        // The side a voice leans to keeps full gain and the other falls linearly. Pan -1 gives
        // 0.03 and 0, pan 0 would give 0.03 on both sides.
        voices[v].left = 0.03f * std::min(1.0f, 1.0f - pan);
        voices[v].right = 0.03f * std::min(1.0f, 1.0f + pan);
    }
    std::vector<float> out(static_cast<size_t>(kBlock) * 2);
    for (auto _ : state)
    {
        // Voices are added into the block, so it must start silent or each iteration would pile
        // onto the last.
        std::fill(out.begin(), out.end(), 0.0f);
        for (Voice& voice : voices)
        {
            double position = voice.position;
            for (uint32_t f = 0; f < kBlock; ++f)
            {
                // The position is never negative, so the cast rounds down and t stays between 0
                // and 1.
                const uint32_t i = static_cast<uint32_t>(position);
                const float t = static_cast<float>(position - i);
                const float s = samples[i] + (samples[i + 1] - samples[i]) * t;
                out[2 * f] += s * voice.left;
                out[2 * f + 1] += s * voice.right;
                position += voice.step;
                // One subtraction is enough because a step is at most about 1.07 frames. It keeps
                // the fraction, so the loop does not drift in phase.
                if (position >= kVoiceFrames)
                    position -= kVoiceFrames;
            }
            // The next iteration carries on from here, as a running mixer would.
            voice.position = position;
        }
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the block as read, so the stores cannot be dropped.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainLinearThirtyTwoVoices48kStereo);

// The block's length in real time: the budget the mix must stay under.
void BM_BlockRealTime(benchmark::State& state)
{
    // No work is done: each iteration reports 23.2 ms as its time, which counts because the
    // benchmark is registered with UseManualTime.
    for (auto _ : state)
        state.SetIterationTime(static_cast<double>(kBlock) / kRate);
}
BENCHMARK(BM_BlockRealTime)->UseManualTime();

void BM_KitDecodeOgg10s(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = OggBytes();
    if (bytes.empty())
    {
        state.SkipWithError("ffmpeg could not make the Ogg fixture");
        return;
    }
    AudioKit::System system;
    AudioKit::CreateInfo info;
    // With kOpenMemory the first argument of CreateSound is the encoded data itself, so its size
    // has to be passed here.
    info.length = static_cast<uint32_t>(bytes.size());
    for (auto _ : state)
    {
        AudioKit::Sound* sound = nullptr;
        system.CreateSound(reinterpret_cast<const char*>(bytes.data()), AudioKit::kOpenMemory | AudioKit::kCreateSample,
                           &info, &sound);
        benchmark::DoNotOptimize(sound);
        // Released inside the loop so that decoded sounds do not pile up, which makes the release
        // part of the measured time.
        system.ReleaseSound(sound);
    }
}
BENCHMARK(BM_KitDecodeOgg10s)->Unit(benchmark::kMillisecond);

// Read position of one decode. The bytes are borrowed from the static vector in OggBytes, which
// outlives it.
struct OggCursor
{
    const std::vector<uint8_t>* bytes;
    size_t at;
};

void BM_OvReadFloatOgg10s(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = OggBytes();
    if (bytes.empty())
    {
        state.SkipWithError("ffmpeg could not make the Ogg fixture");
        return;
    }
    // The read callback follows fread: it returns whole items and 0 at the end. With 300 bytes
    // left, a request for 4096 items of 1 byte copies 300. The null seek callback makes vorbisfile
    // treat the data as a plain forward stream, and the null close leaves the bytes to their
    // owner.
    ov_callbacks callbacks{
        [](void* ptr, size_t size, size_t count, void* user) -> size_t
        {
            auto* c = static_cast<OggCursor*>(user);
            const size_t n = std::min(size * count, c->bytes->size() - c->at) / size;
            std::memcpy(ptr, c->bytes->data() + c->at, n * size);
            c->at += n * size;
            return n;
        },
        nullptr, nullptr, nullptr};
    for (auto _ : state)
    {
        // A new cursor at 0 makes each iteration decode the stream from its first byte.
        OggCursor cursor{&bytes, 0};
        OggVorbis_File file;
        ov_open_callbacks(&cursor, &file, nullptr, 0, callbacks);
        int section = 0;
        float** pcm = nullptr;
        long total = 0;
        // Zero frames marks the end of the stream and a negative count an error or gap, which ends
        // the decode early. The samples stay in the library's own buffers, so no copy or
        // conversion is timed.
        while (long frames = ov_read_float(&file, &pcm, 4096, &section))
        {
            if (frames < 0)
                break;
            total += frames;
        }
        benchmark::DoNotOptimize(total);
        ov_clear(&file);
    }
}
BENCHMARK(BM_OvReadFloatOgg10s)->Unit(benchmark::kMillisecond);
} // namespace

