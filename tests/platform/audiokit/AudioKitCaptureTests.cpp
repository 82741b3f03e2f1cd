// The sound device's capture inputs as record drivers, through SDL2's disk driver: its capture
// device reads a raw file of floats, which the kit stores into the recording sound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiokit/AudioKit.h"
#include "tests/TestTempDir.h"

namespace
{
using namespace AudioKit;

constexpr int kRate = 8000;
constexpr uint32_t kFileValues = 2048;
// Twice as long as the file, so that the second half of the sound shows what is stored once the
// file has ended.
constexpr uint32_t kSoundFrames = 4096;

// Dividing by a power of two keeps every value exact in a float, and no two are equal, so a lost
// or shifted value is noticed. The file's values run from 0 to 2047 / 4096, just below 0.5.
float Ramp(uint32_t i) { return static_cast<float>(i) / 4096.0f; }

TEST(AudioKitCapture, CaptureDevicesFollowTheFileDriverAndRecordIntoTheSound)
{
    TestTempDir folder("movra-kit-capture");
    const std::string input = folder / "in.raw";
    {
        // The values are written raw, without a header. The block closes the stream, so the file
        // is complete before SDL opens it.
        std::ofstream out(input, std::ios::binary);
        for (uint32_t i = 0; i < kFileValues; ++i)
        {
            const float v = Ramp(i);
            out.write(reinterpret_cast<const char*>(&v), sizeof(v));
        }
    }
    // SDL reads these when its audio starts, so they must be set before the first System is made.
    // A delay of 0 keeps the disk driver from pausing between buffers.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);

    SystemSettings settings;
    settings.outputRate = kRate;
    settings.output = OutputKind::Memory;
    settings.captureDevices = true;
    settings.recordSource = folder / "none.wav"; // the file's driver comes first, by index
    {
        System system(settings);
        int count = 0;
        ASSERT_EQ(system.GetRecordNumDrivers(&count), kOk);
        // Driver 0 is the one of recordSource and the capture device follows it. The source file
        // is never created here, yet its driver is listed.
        ASSERT_GE(count, 2) << "SDL's disk driver offers one capture device; is libSDL2 installed?";
        std::string name;
        uint32_t caps = 0;
        ASSERT_EQ(system.GetRecordDriverInfo(0, &name, &caps), kOk);
        EXPECT_EQ(name, "Default Microphone");
        ASSERT_EQ(system.GetRecordDriverInfo(1, &name, &caps), kOk);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(caps & kCapsPcmFloat);
        // Valid indices run from 0 to count - 1, so count itself is already refused.
        EXPECT_EQ(system.GetRecordDriverInfo(count, &name, &caps), kErrInvalidParam);
        EXPECT_EQ(system.GetRecordDriverInfo(-1, &name, &caps), kErrInvalidParam);
    }

    // Without a record source the capture device moves up to index 0, which RecordStart uses
    // below. The first System has ended with its block.
    settings.recordSource.clear();
    System system(settings);
    CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = kRate;
    info.format = kFormatPcmFloat;
    info.length = kSoundFrames * sizeof(float);
    Sound* sound = nullptr;
    ASSERT_EQ(system.CreateSound(nullptr, kOpenUser, &info, &sound), kOk);
    // Something already there shows which values the device wrote.
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    ASSERT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), kOk);
    // -1 is neither a value of the ramp nor silence, so a frame the device never wrote would stand
    // out.
    std::vector<float> marker(kSoundFrames, -1.0f);
    std::memcpy(p1, marker.data(), l1);

    ASSERT_EQ(system.RecordStart(0, sound, false), kOk);
    bool recording = false;
    ASSERT_EQ(system.IsRecording(0, &recording), kOk);
    EXPECT_TRUE(recording);
    // The device's thread fills SDL's queue; every mix takes what has arrived, until the
    // sound is full (the file's end is followed by silence).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Recording advances through Mix, so the loop has to keep mixing. The time limit turns a
    // silent device into a failure instead of an endless loop.
    while (recording && std::chrono::steady_clock::now() < limit)
    {
        system.Mix(16);
        system.IsRecording(0, &recording);
        if (recording)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(recording) << "the capture device delivered nothing within 20 s";
    uint32_t position = 1;
    // The position stays at the end after the recording has stopped and does not go back to 0.
    ASSERT_EQ(system.GetRecordPosition(0, &position), kOk);
    EXPECT_EQ(position, kSoundFrames) << "a recording without loop stops at the sound's end";

    ASSERT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), kOk);
    std::vector<float> stored(kSoundFrames);
    std::memcpy(stored.data(), p1, l1);
    // Steps of 97 fall on different places within buffers of a power of two. The last one is 2037,
    // so the file's final value, 2047, is checked by itself.
    for (uint32_t i = 0; i < kFileValues; i += 97)
        EXPECT_FLOAT_EQ(stored[i], Ramp(i)) << "value " << i;
    EXPECT_FLOAT_EQ(stored[kFileValues - 1], Ramp(kFileValues - 1));
    // 0 instead of the marker's -1 shows that the device went on delivering after the file's end.
    EXPECT_EQ(stored[kFileValues], 0.0f) << "silence after the file";
    EXPECT_EQ(stored[kSoundFrames - 1], 0.0f);
    EXPECT_EQ(system.RecordStart(5, sound, false), kErrInvalidParam);
    // The variables belong to the whole process and would otherwise send later tests to the disk
    // driver.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
}
} // namespace
