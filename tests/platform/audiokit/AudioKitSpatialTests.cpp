// The kit's 3D mix, mode changes, scheduled ends and unit chains over a memory output.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audiokit/AudioKit.h"

namespace
{
using namespace AudioKit;

// A stereo memory output with one constant mono sound at the output's own rate. With no resampling
// and every sample 0.5, a captured value depends only on gains, units and clocks.
struct SpatialKit
{
    System system;
    Sound* sound = nullptr;

    // The system has to exist before the sound it creates, so it is built in the initialiser list,
    // and Settings is static because it runs before the object is complete. The mode chooses
    // between a 2D and a 3D sound.
    explicit SpatialKit(uint32_t mode) : system(Settings())
    {
        CreateInfo info;
        info.channels = 1;
        info.defaultFrequency = 1000;
        info.format = kFormatPcmFloat;
        // In bytes: 1000 float frames, one second at 1000 Hz.
        info.length = 4000;
        EXPECT_EQ(system.CreateSound(nullptr, kOpenUser | mode, &info, &sound), kOk);
        uint8_t *p1, *p2;
        uint32_t l1, l2;
        EXPECT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), kOk);
        const float half = 0.5f;
        for (uint32_t i = 0; i < l1 / 4; ++i)
            std::memcpy(p1 + 4 * i, &half, 4);
    }
    static SystemSettings Settings()
    {
        SystemSettings settings;
        settings.outputRate = 1000;
        settings.outputChannels = 2;
        settings.output = OutputKind::Memory;
        return settings;
    }
    // Each call starts another channel on the same sound, so repeated calls add up in the mix.
    ChannelHandle Play()
    {
        ChannelHandle channel = 0;
        EXPECT_EQ(system.PlaySound(sound, false, &channel), kOk);
        return channel;
    }
};

// A step instead of a curve: a source 10 units away gets 0.25 and one within 9 gets 1, so the gain
// tells whether the distance reached the callback.
float Distance10Rolloff(ChannelHandle, float distance) { return distance > 9.0f ? 0.25f : 1.0f; }
} // namespace

TEST(AudioKitSpatial, ModeChangesKeepTheOtherPair)
{
    SpatialKit kit(k3D);
    const ChannelHandle channel = kit.Play();
    // The modes form two pairs, loop or not and 2D or 3D. Each call here names one flag of one
    // pair, and the other pair has to stay as it was.
    kit.system.SetMode(channel, kLoopNormal);
    // Changes the sound after the channel has started; the channel keeps the loop it was given
    // itself.
    kit.sound->SetMode(kLoopOff);
    EXPECT_TRUE(kit.sound->Mode() & k3D) << "a loop change keeps the sound positional";
    kit.system.SetMode(channel, k2D);
    const float at[3] = {-10, 0, 0};
    kit.system.Set3DAttributes(channel, at, nullptr);
    System::ChannelMix mix;
    ASSERT_TRUE(kit.system.ComputeChannelMix(channel, &mix));
    EXPECT_EQ(mix.left, 1.0f) << "a 2D channel ignores its position";
    EXPECT_EQ(mix.right, 1.0f);
    // Three times the sound's 1000 frames, so a channel that had lost its loop would have ended.
    kit.system.Mix(3000);
    bool playing = false;
    EXPECT_EQ(kit.system.IsPlaying(channel, &playing), kOk) << "the loop survived the 2D change";
}

TEST(AudioKitSpatial, PositionRolloffAndBalance)
{
    SpatialKit kit(k3D);
    // Measured before the rolloff callback and the listener are set, so nothing but the missing
    // position decides this gain.
    const ChannelHandle unplaced = kit.Play();
    System::ChannelMix mix;
    ASSERT_TRUE(kit.system.ComputeChannelMix(unplaced, &mix));
    EXPECT_EQ(mix.gain, 1.0f) << "a 3D channel without a position plays as placed at the ears";

    const ChannelHandle channel = kit.Play();
    kit.system.Set3DRolloffCallback(&Distance10Rolloff);
    // Looking along +z with +y up puts -x on the left, so the source at -10 is heard from the left
    // output alone.
    const float forward[3] = {0, 0, 1}, up[3] = {0, 1, 0}, origin[3] = {0, 0, 0};
    kit.system.Set3DListenerAttributes(0, origin, origin, forward, up);
    const float left[3] = {-10, 0, 0};
    kit.system.Set3DAttributes(channel, left, nullptr);
    ASSERT_TRUE(kit.system.ComputeChannelMix(channel, &mix));
    EXPECT_FLOAT_EQ(mix.gain, 0.25f);
    EXPECT_EQ(mix.left, 1.0f);
    EXPECT_EQ(mix.right, 0.0f);
    // Half the pan level: half way between the 2D centre and the 3D side.
    kit.system.Set3DPanLevel(channel, 0.5f);
    ASSERT_TRUE(kit.system.ComputeChannelMix(channel, &mix));
    // The gain is 0.5 * 1 + 0.5 * 0.25 = 0.625, and the right side is 0.5 * 1 + 0.5 * 0 = 0.5.
    EXPECT_FLOAT_EQ(mix.gain, 0.625f);
    EXPECT_FLOAT_EQ(mix.right, 0.5f);
    // Turning the listener round puts the source on the other side.
    const float backward[3] = {0, 0, -1};
    // Only the listener changes here; the channel keeps its position, and the mix is worked out
    // anew from both.
    kit.system.Set3DListenerAttributes(0, origin, origin, backward, up);
    kit.system.Set3DPanLevel(channel, 1.0f);
    ASSERT_TRUE(kit.system.ComputeChannelMix(channel, &mix));
    EXPECT_EQ(mix.left, 0.0f);
    EXPECT_EQ(kit.system.Set3DPanLevel(channel, 2.0f), kErrInvalidParam);
    EXPECT_EQ(kit.system.Set3DAttributes(channel, nullptr, nullptr), kOk);
}

TEST(AudioKitSpatial, ScheduledEndStopsOnItsSample)
{
    SpatialKit kit(k2D);
    const ChannelHandle channel = kit.Play();
    // Frames 0 to 6 play and frame 7 is silent. The sound has 1000 frames, so the silence can only
    // come from the clock.
    ASSERT_EQ(kit.system.SetDelay(channel, kDelayDspClockEnd, 0, 7), kOk);
    kit.system.Mix(10);
    const std::vector<float>& out = kit.system.Captured();
    EXPECT_EQ(out[2 * 6], 0.5f);
    EXPECT_EQ(out[2 * 7], 0.0f);
    bool playing = false;
    EXPECT_EQ(kit.system.IsPlaying(channel, &playing), kErrInvalidHandle);
    uint32_t high = 0, low = 0;
    EXPECT_EQ(kit.system.GetDelay(channel, 3, &high, &low), kErrInvalidHandle);
}

TEST(AudioKitSpatial, GroupChainsRunOverTheirGroupOnly)
{
    SpatialKit kit(k2D);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system.CreateChannelGroup("Wet", &group), kOk);
    DSP* distortion = nullptr;
    ASSERT_EQ(kit.system.CreateDSPByType(kDspDistortion, &distortion), kOk);
    ASSERT_EQ(group->AddDSP(distortion), kOk);
    EXPECT_EQ(distortion->Chain(), group);
    const ChannelHandle shaped = kit.Play();
    kit.system.SetChannelGroup(shaped, group);
    kit.Play(); // a second, dry channel under the master
    kit.system.Mix(1);
    // No parameter of the unit is set, so this expects its default level of 0.5: k = 2, and the
    // shaper turns 0.5 into 3 * 0.5 / 2 = 0.75. With the dry 0.5 the frame is 1.25; a unit run
    // over the whole mix would give 3 * 1 / 3 = 1.
    const float k = 2.0f * 0.5f / 0.5f;
    EXPECT_FLOAT_EQ(kit.system.Captured()[0], 0.5f + (1 + k) * 0.5f / (1 + k * 0.5f));
    // The unit outlives its group: it can still be asked for its chain afterwards.
    ASSERT_EQ(kit.system.ReleaseChannelGroup(group), kOk);
    EXPECT_EQ(distortion->Chain(), nullptr) << "a released group lets its units go";
    EXPECT_EQ(kit.system.CreateDSPByType(99, &distortion), kErrInvalidParam);
}

namespace
{
// A generator: every value of the block becomes the count of blocks made so far plus one
// tenth of its output channel, whatever it was given.
int CountingRead(DSP* unit, const float* in, float* out, uint32_t length, int channels)
{
    // The count lives with the caller, which must keep it alive for as long as the unit can run.
    // The first block gives 1.0 and 1.1, the second 2.0 and 2.1.
    auto* calls = static_cast<int*>(unit->UserData());
    ++*calls;
    for (uint32_t f = 0; f < length; ++f)
        for (int c = 0; c < channels; ++c)
        {
            EXPECT_EQ(in[f * channels + c], 0.0f) << "a generator runs over silence";
            out[f * channels + c] = static_cast<float>(*calls) + 0.1f * static_cast<float>(c);
        }
    return kOk;
}
} // namespace

TEST(AudioKitSpatial, AUnitPlayedOnAChannelGeneratesItsSound)
{
    // The kit's own sound is never played here, so everything captured comes from the unit.
    SpatialKit kit(k2D);
    int calls = 0;
    DspDescription description;
    description.read = &CountingRead;
    description.userData = &calls;
    DSP* unit = nullptr;
    ASSERT_EQ(kit.system.CreateDSP(description, &unit), kOk);

    ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system.CreateChannelGroup("Wet", &group), kOk);
    ASSERT_EQ(group->AddDSP(unit), kOk);
    ChannelHandle channel = 0;
    EXPECT_EQ(kit.system.PlayDSP(unit, false, &channel), kErrInvalidParam) << "a unit in a chain is refused";
    EXPECT_EQ(channel, 0u);
    // Once out of the group's chain, the same unit can be played on a channel.
    ASSERT_EQ(unit->Remove(), kOk);
    EXPECT_EQ(kit.system.PlayDSP(nullptr, false, &channel), kErrInvalidHandle);

    // Started paused and set to begin 3 frames on, with half the volume: the unit runs only
    // over the frames the channel plays.
    ASSERT_EQ(kit.system.PlayDSP(unit, true, &channel), kOk);
    ASSERT_EQ(kit.system.SetVolume(channel, 0.5f), kOk);
    // The clock runs on while the channel is paused, so it stands at 2 afterwards and a start at 5
    // is 3 frames away.
    kit.system.Mix(2);
    EXPECT_EQ(calls, 0) << "a paused channel makes nothing";
    ASSERT_EQ(kit.system.SetDelay(channel, kDelayDspClockStart, 0, 5), kOk);
    ASSERT_EQ(kit.system.SetPaused(channel, false), kOk);
    EXPECT_EQ(kit.system.SetPosition(channel, 10), kOk) << "no position to move to, and no fault";
    // Covers frames 2 to 7, of which the channel plays 5, 6 and 7 in a single call of the unit.
    kit.system.Mix(6);
    const std::vector<float>& out = kit.system.Captured();
    ASSERT_EQ(out.size(), 16u);
    for (size_t frame = 2; frame < 5; ++frame)
        EXPECT_EQ(out[2 * frame], 0.0f) << "before the start, frame " << frame;
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(out[2 * 5], 0.5f);
    // The right output of frame 7: 1.1 at half volume.
    EXPECT_FLOAT_EQ(out[2 * 7 + 1], 0.55f);
    float wave[3] = {};
    ASSERT_EQ(kit.system.GetWaveData(channel, wave, 3, 1), kOk);
    EXPECT_FLOAT_EQ(wave[2], 0.55f) << "the wave data holds what it made";
    // Starts out non-null, so the null checked below must have been written by GetSound.
    Sound* sound = kit.sound;
    EXPECT_EQ(kit.system.GetSound(channel, &sound), kOk);
    EXPECT_EQ(sound, nullptr);

    // It plays on until stopped or its unit goes; a released unit ends its channel.
    kit.system.Mix(4);
    EXPECT_EQ(calls, 2);
    // The last value is the right output of the second block, 2.1 at half volume.
    EXPECT_FLOAT_EQ(kit.system.Captured().back(), 0.5f * 2.1f);
    ASSERT_EQ(kit.system.ReleaseDSP(unit), kOk);
    bool playing = false;
    EXPECT_EQ(kit.system.IsPlaying(channel, &playing), kErrInvalidHandle);
    // Mixing after the release shows that the unit is no longer called and leaves silence.
    kit.system.Mix(1);
    EXPECT_EQ(kit.system.Captured().back(), 0.0f);
}
