// Sounds played at another rate than the output's: read with linear interpolation, across loop
// ends and the wave ring's end, the same on every output layout and sample format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace
{
using namespace AudioKit;

// A user sound of the given frames (interleaved, -1..1) stored in the given format.
Sound* ResampleSound(System& system, int format, int channels, int rate, const std::vector<float>& samples)
{
    CreateInfo info;
    info.channels = channels;
    info.defaultFrequency = rate;
    info.format = format;
    const int bytes = BytesPerSample(format);
    // The length is in bytes, and samples already holds the values of every channel, so the
    // channel count is no factor here: four mono floats give 16 bytes.
    info.length = static_cast<uint32_t>(samples.size()) * static_cast<uint32_t>(bytes);
    Sound* sound = nullptr;
    EXPECT_EQ(system.CreateSound(nullptr, kOpenUser | k2D, &info, &sound), kOk);
    // ASSERT_NE can't be used in a function that returns a value, so a failed creation is passed
    // on as null and the caller's own ASSERT_NE ends the test.
    if (sound == nullptr)
        return nullptr;
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    // The lock covers the whole sound and the loop below writes through p1 alone, so it relies on
    // getting the range back in one piece.
    EXPECT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), kOk);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const float v = samples[i];
        uint8_t* p = p1 + i * static_cast<size_t>(bytes);
        if (format == kFormatPcmFloat)
            std::memcpy(p, &v, 4);
        else if (format == kFormatPcm16)
        {
            // A scale of 32767 keeps both -1 and 1 inside 16 bits; 0.5 becomes 16383.5 and is
            // stored as 16384. Values beyond 1 don't fit, which is why the tests with samples up
            // to 3 use the float format.
            const auto s = static_cast<int16_t>(std::lround(v * 32767.0f));
            std::memcpy(p, &s, 2);
        }
        else if (format == kFormatPcm24)
        {
            const auto s = static_cast<int32_t>(std::lround(v * 8388607.0f));
            // Three bytes to a sample, lowest first: 0.5 scales to 4194304 (0x400000) and is
            // stored as 00 00 40. The sign of a negative value ends up in the third byte.
            p[0] = static_cast<uint8_t>(s);
            p[1] = static_cast<uint8_t>(s >> 8);
            p[2] = static_cast<uint8_t>(s >> 16);
        }
    }
    return sound;
}

// One sound layout played on one output layout. A single ideal curve serves all of them because
// the test stores the same value in every channel of the sound.
struct ResampleCase
{
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    int format;
    int soundChannels;
    int outputChannels;
};

class AudioKitResample : public ::testing::TestWithParam<ResampleCase>
{
};

// A 440 Hz sine stored at 22.05 kHz and played at 48 kHz lies far closer to the ideal sine than
// the nearest stored sample does.
TEST_P(AudioKitResample, SineIsInterpolatedLinearly)
{
    const ResampleCase& c = GetParam();
    constexpr int kSoundRate = 22050;
    constexpr int kOutputRate = 48000;
    constexpr double kAmplitude = 0.5;
    const double omega = 2.0 * std::numbers::pi * 440.0;
    std::vector<float> stored;
    std::vector<double> mono;
    for (int i = 0; i < kSoundRate; ++i)
    {
        const double v = kAmplitude * std::sin(omega * i / kSoundRate);
        // Goes through float so that the comparison value carries the same rounding as a sound
        // stored in float.
        mono.push_back(static_cast<float>(v));
        for (int sc = 0; sc < c.soundChannels; ++sc)
            stored.push_back(static_cast<float>(v));
    }
    SystemSettings settings;
    settings.outputRate = kOutputRate;
    settings.outputChannels = c.outputChannels;
    settings.output = OutputKind::Memory;
    System system(settings);
    Sound* sound = ResampleSound(system, c.format, c.soundChannels, kSoundRate, stored);
    ASSERT_NE(sound, nullptr);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    // Half a second of a one-second sound: the last read lies near stored frame 11024 of 22050, so
    // the sound's end plays no part in the error.
    constexpr int kFrames = 24000;
    // Each block of 1000 moves the sound on by 459.375 stored frames, so the fraction has to carry
    // over from one block to the next; dropping it would let the sine drift away from the ideal.
    for (int mixed = 0; mixed < kFrames; mixed += 1000)
        system.Mix(1000);
    const std::vector<float>& out = system.Captured();
    ASSERT_EQ(out.size(), static_cast<size_t>(kFrames * c.outputChannels));
    // This is 0.459375 stored frames per output frame, so only every 320th output frame falls
    // exactly on a stored one; the rest need interpolation.
    const double step = static_cast<double>(kSoundRate) / kOutputRate;
    const int heardChannels = std::min(c.outputChannels, 2);
    double kitError = 0.0;
    double nearestError = 0.0;
    for (int n = 0; n < kFrames; ++n)
    {
        const double ideal = kAmplitude * std::sin(omega * n / kOutputRate);
        // Truncation takes the stored frame at or before the output's position: n = 3 lies at
        // 1.378 and reads frame 1.
        const double nearest = mono[static_cast<size_t>(n * step)];
        nearestError += (nearest - ideal) * (nearest - ideal);
        // The sound plays on the front pair; further output channels stay silent.
        for (int oc = 0; oc < c.outputChannels; ++oc)
        {
            const double heard = out[static_cast<size_t>(n * c.outputChannels + oc)];
            if (oc < heardChannels)
                kitError += (heard - ideal) * (heard - ideal);
            else
                ASSERT_EQ(heard, 0.0) << "frame " << n << ", channel " << oc;
        }
    }
    // kitError has one term per heard channel and frame, nearestError one per frame, hence the
    // different divisors.
    const double kitRms = std::sqrt(kitError / (kFrames * heardChannels));
    const double nearestRms = std::sqrt(nearestError / kFrames);
    EXPECT_LT(kitRms, nearestRms / 10.0) << "kit " << kitRms << ", nearest sample " << nearestRms;
    // A straight line between samples misses this sine by at most (2 * pi * 440 / 22050)^2 / 8,
    // about 0.002 of the amplitude, so 0.003 holds with room for the rounding of 16-bit samples.
    EXPECT_LT(kitRms, 0.003 * kAmplitude);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioKitResample,
                         ::testing::Values(ResampleCase{"Pcm16MonoToStereo", kFormatPcm16, 1, 2},
                                           ResampleCase{"FloatMonoToStereo", kFormatPcmFloat, 1, 2},
                                           ResampleCase{"Pcm16StereoToStereo", kFormatPcm16, 2, 2},
                                           ResampleCase{"Pcm24MonoToStereo", kFormatPcm24, 1, 2},
                                           ResampleCase{"Pcm16StereoToMono", kFormatPcm16, 2, 1},
                                           ResampleCase{"FloatMonoToQuad", kFormatPcmFloat, 1, 4}),
                         [](const ::testing::TestParamInfo<ResampleCase>& info)
                         {
                             return info.param.name;
                         });

// At half speed the frame between a sound's last and first sample is their midpoint when the
// sound loops; a sound that ends holds its last sample to its end.
TEST(AudioKitResampleEdges, LoopEndsInterpolateTowardsTheStartAndEndsHoldTheLastFrame)
{
    struct Case
    {
        bool loop;
        int outputChannels;
        // One value per frame, expected alike in each output channel.
        std::vector<float> heard;
    };
    // Ten frames at half speed read positions 0, 0.5 and so on to 4.5. Position 3.5 gives (3 + 0)
    // / 2 = 1.5 in a loop and 3 without one; position 4 wraps to frame 0 in a loop and is past the
    // end otherwise, which leaves silence.
    const std::vector<Case> cases = {
        {true, 2, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f, 0, 0.5f}},
        {true, 1, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f, 0, 0.5f}},
        {false, 2, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3, 0, 0}},
        {false, 1, {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "loop " << c.loop << ", output channels " << c.outputChannels);
        SystemSettings settings;
        settings.outputRate = 8000;
        settings.outputChannels = c.outputChannels;
        settings.output = OutputKind::Memory;
        System system(settings);
        // Sample values equal to their frame numbers make each heard value show the position it
        // was read from. They go past 1, so the comparison also needs a mix that isn't clipped.
        Sound* sound = ResampleSound(system, kFormatPcmFloat, 1, 4000, {0, 1, 2, 3});
        ASSERT_NE(sound, nullptr);
        ChannelHandle channel = 0;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
        ASSERT_EQ(system.SetMode(channel, c.loop ? kLoopNormal : kLoopOff), kOk);
        system.Mix(10);
        const std::vector<float>& out = system.Captured();
        ASSERT_EQ(out.size(), c.heard.size() * static_cast<size_t>(c.outputChannels));
        for (size_t f = 0; f < c.heard.size(); ++f)
            for (int oc = 0; oc < c.outputChannels; ++oc)
                EXPECT_FLOAT_EQ(out[f * static_cast<size_t>(c.outputChannels) + static_cast<size_t>(oc)], c.heard[f])
                    << "frame " << f << ", channel " << oc;
        bool playing = false;
        // A channel that has run out loses its handle: the call then answers with an error and not
        // with kOk and a false flag.
        EXPECT_EQ(system.IsPlaying(channel, &playing), c.loop ? kOk : kErrInvalidHandle);
    }
}

// The channel's wave data is what it added to the mix, also when blocks cross the ring's end.
TEST(AudioKitResampleEdges, WaveDataFollowsTheResampledMixAcrossTheRingsEnd)
{
    SystemSettings settings;
    settings.outputRate = 48000;
    settings.output = OutputKind::Memory;
    System system(settings);
    std::vector<float> samples;
    // The i % 7 steps make neighbouring samples differ clearly, so a misplaced frame shows; the
    // sum stays between -0.4 and 1 and fits 16 bits.
    for (int i = 0; i < 5000; ++i)
        samples.push_back(0.4f * static_cast<float>(std::sin(i * 0.01)) + 0.1f * static_cast<float>(i % 7));
    Sound* sound = ResampleSound(system, kFormatPcm16, 1, 44100, samples);
    ASSERT_NE(sound, nullptr);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    ASSERT_EQ(system.SetMode(channel, kLoopNormal), kOk);
    // With the rates this gives about 1.2587 stored frames per output frame, so the 5000 frames
    // loop roughly every 3972 output frames and each block below crosses a loop end too.
    ASSERT_EQ(system.SetPitch(channel, 1.37f), kOk);
    // An off-centre pan gives the two outputs different levels, so mixed-up channels would show.
    ASSERT_EQ(system.SetPan(channel, 0.4f), kOk);
    for (int block = 0; block < 3; ++block)
        system.Mix(7001);
    const std::vector<float>& out = system.Captured();
    constexpr int kCount = System::kWaveFrames;
    // The wave data is the latest kCount frames, so the comparison starts that far before the end
    // of the 21003 mixed. The mix must be at least kCount frames long, or this unsigned
    // subtraction wraps; the division by 2 relies on the default of two output channels.
    const size_t firstFrame = out.size() / 2 - kCount;
    for (int oc = 0; oc < 2; ++oc)
    {
        std::vector<float> wave(kCount);
        ASSERT_EQ(system.GetWaveData(channel, wave.data(), kCount, oc), kOk);
        // Exact equality is fair because this is the only channel playing, so the mix holds
        // nothing but its share.
        for (int i = 0; i < kCount; ++i)
            ASSERT_EQ(wave[static_cast<size_t>(i)],
                      out[(firstFrame + static_cast<size_t>(i)) * 2 + static_cast<size_t>(oc)])
                << "frame " << i << ", channel " << oc;
    }
}
} // namespace

// The start and stop clocks hold for a resampled channel: silence before the start, the stop at
// the first frame it plays at or after it, also when the stop comes before a start that lies
// beyond the block.
TEST(AudioKitResampleEdges, StartAndStopClocksCutTheResampledChannel)
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.output = OutputKind::Memory;
    System system(settings);
    Sound* sound = ResampleSound(system, kFormatPcmFloat, 1, 4000, {0, 1, 2, 3});
    ASSERT_NE(sound, nullptr);
    ChannelHandle cut = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &cut), kOk);
    ASSERT_EQ(system.SetMode(cut, kLoopNormal), kOk);
    // The clock counts output frames and is given as a high and a low half. The sound does not
    // advance while it waits: frame 3 plays its first sample, and frame 7 is the first one cut.
    ASSERT_EQ(system.SetDelay(cut, kDelayDspClockStart, 0, 3), kOk);
    ASSERT_EQ(system.SetDelay(cut, kDelayDspClockEnd, 0, 7), kOk);
    ChannelHandle waiting = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &waiting), kOk);
    // The stop at 2 passes during the first block while the start at 30 is still ahead, so this
    // channel must stay alive, silent, until it would begin.
    ASSERT_EQ(system.SetDelay(waiting, kDelayDspClockStart, 0, 30), kOk);
    ASSERT_EQ(system.SetDelay(waiting, kDelayDspClockEnd, 0, 2), kOk);
    system.Mix(10);
    // The first sample is itself 0, so frame 3 looks like the silence before it; the 0.5 in frame
    // 4 is what shows that playing began at 3.
    const std::vector<float> heard = {0, 0, 0, 0, 0.5f, 1, 1.5f, 0, 0, 0};
    const std::vector<float>& out = system.Captured();
    ASSERT_EQ(out.size(), 20u);
    for (size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(out[2 * f], heard[f]) << "frame " << f;
    bool playing = false;
    EXPECT_EQ(system.IsPlaying(cut, &playing), kErrInvalidHandle);
    EXPECT_EQ(system.IsPlaying(waiting, &playing), kOk);
    // Covers frames 10 to 39 and so reaches the start at 30, where the overdue stop takes effect.
    system.Mix(30);
    EXPECT_EQ(system.IsPlaying(waiting, &playing), kErrInvalidHandle);
}
