/*
 * Exercises AudioKit through its public calls: reading and writing WAV files, locking sound
 * memory, mixing and recording. A typical mixer test builds a System from SystemSettings, creates
 * a user sound with MakeSound, fills it with FillFloat, plays it and then calls Mix with a number
 * of output frames. Mix is what moves time forward, so expected samples and record positions can
 * be counted exactly. Output is read from Captured, or from a WAV file once the System is
 * destroyed. Recording takes its input from a ramp file written by WriteRamp.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace
{
using namespace AudioKit;

// The process id keeps test processes running at the same time apart. Within one process only the
// name separates files, so tests should not share one.
std::string KitTempPath(const std::string& name)
{
    return (TestProcessTempDir() / ("audiokit_tests_" + std::to_string(getpid()) + "_" + name)).string();
}

// A mono 16-bit file of count samples of a ramp from -0.5 to 0.5.
std::string WriteRamp(const std::string& name, int rate, int count)
{
    WavData wav;
    wav.rate = rate;
    wav.channels = 1;
    // Sample i is -0.5 + i / count, so a test can predict it from its index. The upper end is
    // exclusive: with 100 samples the last is 0.49.
    for (int i = 0; i < count; ++i)
        wav.samples.push_back(-0.5f + static_cast<float>(i) / static_cast<float>(count));
    const std::string path = KitTempPath(name);
    EXPECT_TRUE(WriteWavFile(path, wav));
    return path;
}

Sound* MakeSound(System& system, int format, int channels, int rate, uint32_t frames)
{
    CreateInfo info;
    info.channels = channels;
    info.defaultFrequency = rate;
    info.format = format;
    // The length is in bytes, not frames: 500 mono frames of 16 bits give 1000.
    info.length = frames * static_cast<uint32_t>(channels * BytesPerSample(format));
    // Stays null unless CreateSound sets it. The check below is an EXPECT because an ASSERT does
    // not compile in a function that returns a value.
    Sound* sound = nullptr;
    EXPECT_EQ(system.CreateSound(nullptr, kOpenUser | kSoftware | k2D, &info, &sound), kOk);
    return sound;
}

void FillFloat(Sound* sound, float value)
{
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    // A lock of the full length from offset 0 has nothing to wrap, so filling the first part is
    // enough. A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(sound->Lock(0, sound->LengthBytes(), &p1, &l1, &p2, &l2), kOk);
    for (uint32_t i = 0; i < l1 / 4; ++i)
        std::memcpy(p1 + 4 * i, &value, 4);
}
} // namespace

TEST(AudioKitWav, WriteReadRoundTripSaturates)
{
    WavData wav;
    wav.rate = 8000;
    wav.channels = 2;
    // Three stereo frames. 0.5 * 32767 is 16383.5 and is stored as 16383; the last two values lie
    // out of range to force the clamp.
    wav.samples = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, -3.0f};
    const std::string path = KitTempPath("round.wav");
    ASSERT_TRUE(WriteWavFile(path, wav));
    WavData back;
    std::string error;
    ASSERT_TRUE(ReadWavFile(path, back, &error)) << error;
    EXPECT_EQ(back.rate, 8000);
    EXPECT_EQ(back.channels, 2);
    ASSERT_EQ(back.samples.size(), 6u);
    // +-1 and beyond saturate at +-32767, never wrapping to the other sign.
    const int16_t expected[] = {0, 16383, -16383, 32767, 32767, -32767};
    // Samples are read back as the stored integer / 32768, so this product recovers the integer
    // exactly.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<int>(std::lround(back.samples[i] * 32768.0f)), expected[i]) << i;
    std::remove(path.c_str());
}

TEST(AudioKitWav, BadFilesAreRefusedWithAReason)
{
    WavData out;
    std::string error;
    EXPECT_FALSE(ReadWavFile(KitTempPath("missing.wav"), out, &error));
    EXPECT_FALSE(error.empty());
    const std::string path = WriteRamp("cut.wav", 8000, 100);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each cut ends in a different part of the file: 11 bytes is one short of the RIFF header, 30
    // lies inside the format chunk that starts at 12, and 60 keeps 16 of the 200 sample bytes that
    // follow the 44 header bytes.
    struct Case
    {
        size_t keep;
        const char* what;
    } cases[] = {{0, "empty"}, {11, "short header"}, {30, "cut format chunk"}, {60, "cut data chunk"}};
    for (const Case& c : cases)
    {
        // Without this, a reason left by the case before would satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParseWav(bytes.data(), c.keep, out, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<uint8_t> adpcm = bytes;
    // The format tag starts at byte 20, after 12 bytes of RIFF header and 8 of chunk header.
    adpcm[20] = 2; // a compressed format
    EXPECT_FALSE(ParseWav(adpcm.data(), adpcm.size(), out, &error));
    EXPECT_EQ(error, "unsupported sample format");
    std::remove(path.c_str());
}

TEST(AudioKitSound, LockWrapsPastTheEndButNotBeyondTheSound)
{
    System system;
    Sound* sound = MakeSound(system, kFormatPcm16, 1, 8000, 10);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->LengthFrames(), 10u);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    // The sound has 20 bytes, so 8 bytes from offset 16 split into 4 up to the end and 4 from the
    // start.
    ASSERT_EQ(sound->Lock(16, 8, &p1, &l1, &p2, &l2), kOk);
    EXPECT_EQ(l1, 4u);
    EXPECT_EQ(l2, 4u);
    EXPECT_NE(p2, nullptr);
    // An offset equal to the length is already outside, and a span may not be longer than the
    // sound. All 20 bytes from offset 4 are accepted, since the wrap touches each byte once.
    EXPECT_EQ(sound->Lock(20, 2, &p1, &l1, &p2, &l2), kErrInvalidParam);
    EXPECT_EQ(sound->Lock(0, 21, &p1, &l1, &p2, &l2), kErrInvalidParam);
    EXPECT_EQ(sound->Lock(4, 20, &p1, &l1, &p2, &l2), kOk);
}

TEST(AudioKitSystem, OnlyUserSoundsOfAKnownFormat)
{
    System system;
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = kFormatPcm16;
    info.length = 16;
    Sound* sound = nullptr;
    const char notSound[16] = "not any sound..";
    EXPECT_EQ(system.CreateSound(notSound, kOpenMemory, &info, &sound), kErrFormat);
    info.format = 9;
    EXPECT_EQ(system.CreateSound(nullptr, kOpenUser, &info, &sound), kErrInvalidParam);
    EXPECT_EQ(sound, nullptr);
    // A pointer that CreateSound never returned must give an error instead of starting a channel.
    EXPECT_EQ(system.PlaySound(reinterpret_cast<Sound*>(&info), false, nullptr), kErrInvalidParam);
}

TEST(AudioKitMixer, MonoSoundPlaysOnBothOutputChannelsAndEnds)
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.output = OutputKind::Memory;
    System system(settings);
    Sound* sound = MakeSound(system, kFormatPcmFloat, 1, 8000, 4);
    FillFloat(sound, 0.25f);
    ChannelHandle channel = 0;
    // Starting paused leaves room to set the volume before the first audible frame.
    ASSERT_EQ(system.PlaySound(sound, true, &channel), kOk);
    system.Mix(2); // paused: silence
    ASSERT_EQ(system.SetPaused(channel, false), kOk);
    ASSERT_EQ(system.SetVolume(channel, 0.5f), kOk);
    system.Mix(6);
    const std::vector<float>& out = system.Captured();
    ASSERT_EQ(out.size(), 16u);
    // Two values per frame: 2 paused frames, 4 frames at 0.25 * 0.5 = 0.125, then 2 silent frames
    // after the sound has ended.
    const float expected[] = {0, 0, 0, 0, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0, 0, 0, 0};
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    // Set to true first, so the false must come from IsPlaying, which writes it even when the
    // handle is no longer valid.
    bool playing = true;
    EXPECT_EQ(system.IsPlaying(channel, &playing), kErrInvalidHandle);
    EXPECT_FALSE(playing);
}

TEST(AudioKitMixer, LoopDelayAndReleasedSound)
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = OutputKind::Memory;
    System system(settings);
    Sound* sound = MakeSound(system, kFormatPcmFloat, 1, 8000, 2);
    FillFloat(sound, 1.0f);
    ChannelHandle channel = 0;
    ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
    ASSERT_EQ(system.SetMode(channel, kLoopNormal), kOk);
    // The delay counts output frames: 3 of the 8 stay silent, and the 2-frame sound repeats to
    // fill the other 5.
    ASSERT_EQ(system.SetStartDelay(channel, 3), kOk);
    system.Mix(8);
    const std::vector<float> expected = {0, 0, 0, 1, 1, 1, 1, 1};
    EXPECT_EQ(system.Captured(), expected);
    bool playing = false;
    EXPECT_EQ(system.IsPlaying(channel, &playing), kOk);
    EXPECT_TRUE(playing);
    // Releasing a sound also ends the channel that plays it, even a looping one.
    ASSERT_EQ(system.ReleaseSound(sound), kOk);
    EXPECT_EQ(system.IsPlaying(channel, &playing), kErrInvalidHandle);
    EXPECT_EQ(system.ReleaseSound(sound), kErrInvalidHandle);
}

TEST(AudioKitMixer, WavOutputIsWrittenAtClose)
{
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = OutputKind::Wav;
    settings.outputPath = KitTempPath("out.wav");
    {
        // The inner scope destroys the System before the file is read, because destruction is what
        // writes it.
        System system(settings);
        Sound* sound = MakeSound(system, kFormatPcmFloat, 1, 8000, 4);
        FillFloat(sound, 0.5f);
        ChannelHandle channel = 0;
        ASSERT_EQ(system.PlaySound(sound, false, &channel), kOk);
        system.Mix(6);
    }
    WavData back;
    ASSERT_TRUE(ReadWavFile(settings.outputPath, back));
    ASSERT_EQ(back.samples.size(), 6u);
    // 0.5 comes back as 16383 / 32768, about 0.00003 too low, hence the tolerance. Sample 5 lies
    // past the 4-frame sound and is silence.
    EXPECT_NEAR(back.samples[0], 0.5f, 1e-4);
    EXPECT_EQ(back.samples[5], 0.0f);
    std::remove(settings.outputPath.c_str());
}

TEST(AudioKitRecord, TheDriverRecordsTheSourceFile)
{
    const std::string source = WriteRamp("mic.wav", 8000, 800);
    SystemSettings settings;
    settings.outputRate = 8000;
    settings.recordSource = source;
    System system(settings);
    int drivers = 0;
    ASSERT_EQ(system.GetRecordNumDrivers(&drivers), kOk);
    ASSERT_EQ(drivers, 1);
    std::string name;
    uint32_t caps = 0;
    ASSERT_EQ(system.GetRecordDriverInfo(0, &name, &caps), kOk);
    EXPECT_EQ(name, "Default Microphone");
    EXPECT_EQ(caps, static_cast<uint32_t>(kCapsPcm16));

    Sound* once = MakeSound(system, kFormatPcm16, 1, 8000, 500);
    ASSERT_EQ(system.RecordStart(0, once, false), kOk);
    system.Mix(200);
    uint32_t position = 0;
    ASSERT_EQ(system.GetRecordPosition(0, &position), kOk);
    EXPECT_EQ(position, 200u);
    // Both rates are 8000, so frame 100 of the sound is sample 100 of the ramp: -0.375, give or
    // take the 16-bit rounding.
    EXPECT_NEAR(once->SampleAt(100, 0), -0.5f + 100.0f / 800.0f, 1e-3);
    // 200 + 400 frames exceed the 500 the sound holds, so recording stops there and the position
    // stays at the length.
    system.Mix(400);
    bool recording = true;
    system.IsRecording(0, &recording);
    EXPECT_FALSE(recording) << "a recording without loop stops when its sound is full";
    system.GetRecordPosition(0, &position);
    EXPECT_EQ(position, 500u);

    Sound* ring = MakeSound(system, kFormatPcm16, 1, 16000, 1000);
    ASSERT_EQ(system.RecordStart(0, ring, true), kOk);
    // The loop wraps the position: 1200 frames into a ring of 1000 leave it at 200.
    system.Mix(600); // 1200 frames at 16 kHz
    system.IsRecording(0, &recording);
    EXPECT_TRUE(recording);
    system.GetRecordPosition(0, &position);
    EXPECT_EQ(position, 200u);
    system.RecordStop(0);
    system.IsRecording(0, &recording);
    EXPECT_FALSE(recording);
    std::remove(source.c_str());
}

TEST(AudioKitRecord, NoSourceNoDriver)
{
    System system;
    // A nonzero start value shows that the call really writes the 0.
    int drivers = 5;
    ASSERT_EQ(system.GetRecordNumDrivers(&drivers), kOk);
    EXPECT_EQ(drivers, 0);
    Sound* sound = MakeSound(system, kFormatPcm16, 1, 8000, 10);
    EXPECT_EQ(system.RecordStart(0, sound, false), kErrInvalidParam);

    SystemSettings settings;
    settings.recordSource = KitTempPath("absent.wav");
    System broken(settings);
    Sound* other = MakeSound(broken, kFormatPcm16, 1, 8000, 10);
    // A source that cannot be read is reported when recording starts, with a different error from
    // that of a driver index that does not exist.
    EXPECT_EQ(broken.RecordStart(0, other, false), kErrRecord);
    EXPECT_STREQ(ErrorText(kErrRecord), "An error occurred trying to initialize the recording device.");
    EXPECT_STREQ(ErrorText(1234), "Unknown error.");
}
