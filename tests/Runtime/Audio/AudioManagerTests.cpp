/*
 * Drives the audio manager, its clips and its sources on a memory output, where a test advances
 * time by mixing frames and can read the samples back. Start sets the project's speaker mode on
 * the manager, then initialises it with a device mode and a rate; the fixture shuts it down after
 * each test. The tests share the manager that GetAudioManager returns, so what they change on it
 * must be put back: the fixture restores the speaker mode, the tests themselves the volume and the
 * disabled flag. Reference bytes for the stored form come from a Python process and not from the
 * engine's own writer.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace AudioManagerTests
{

// Captures the console for tests that look for messages and keeps the manager's speaker mode
// across each test. SetUp does not start the kit, so a test that needs a system calls Start or
// Init itself.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        saved = GetAudioManager().defaultSpeakerMode;
    }
    void TearDown() override
    {
        GetAudioManager().Shutdown();
        GetAudioManager().defaultSpeakerMode = saved;
        SetConsoleOutputHook(nullptr);
    }
    // The project mode is set before Init because the start-up reads it there. At the default rate
    // of 1000 one frame lasts one millisecond, so a delay of 0.2 s is simply 200 frames.
    static void Start(int deviceMode, int projectMode, int rate = 1000)
    {
        AudioKit::SystemSettings settings;
        settings.outputRate = rate;
        settings.output = AudioKit::OutputKind::Memory;
        settings.driverSpeakerMode = deviceMode;
        GetAudioManager().defaultSpeakerMode = projectMode;
        GetAudioManager().Init(settings);
    }
    int saved = 2;
};

// Device mode, project mode -> the output channels started with. The active mode is the
// project's afterwards, so a later load with the same settings does not restart the kit.
TEST_F(AudioManagerTest, SpeakerModeTable)
{
    struct Case
    {
        int device, project, channels;
    };
    // The number of a mode is not its channel count: mode 5 gives six channels, mode 6 gives
    // eight, and a mode 4 project on a mode 3 device gives four.
    const Case cases[] = {
        {2, 5, 2}, // 5.1 on a stereo device starts in stereo
        {2, 7, 2}, // the further mode is used unchanged (two channels)
        {6, 2, 2}, // a device above the project does not raise it
        {1, 2, 1}, {5, 5, 6}, {6, 6, 8}, {3, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.device) + " " + std::to_string(c.project));
        Start(c.device, c.project);
        AudioManager& manager = GetAudioManager();
        // The active mode is compared with the project's even in the rows where the device held
        // the output to fewer channels, such as 2 and 5.
        EXPECT_EQ(manager.GetActiveSpeakerMode(), c.project);
        int channels = 0;
        manager.GetSystem()->GetSoftwareFormat(nullptr, &channels, nullptr);
        EXPECT_EQ(channels, c.channels);
        // Each row closes the kit so that the next one starts from its own device mode.
        manager.Shutdown();
    }
    // A mode the kit refuses falls back to stereo with the error.
    Start(2, 0);
    int channels = 0;
    GetAudioManager().GetSystem()->GetSoftwareFormat(nullptr, &channels, nullptr);
    EXPECT_EQ(channels, 2);
    EXPECT_NE(TestConsoleText().find("AudioKit could not set speaker mode to the one specified in the project settings. "
                             "Falling back to stereo."),
              std::string::npos);
}

// The kit starts with the audio-session record of the player settings: recording wins over
// overriding other audio, which silences it; without either the sound mixes with other audio.
TEST_F(AudioManagerTest, TheAudioSessionFollowsThePlayerSettings)
{
    struct Case
    {
        bool record, overrideOthers;
        int category, mix;
    };
    // Category and mixing follow separate rules. Recording gives 4 whatever the other flag says,
    // then overriding gives 2, and neither gives 1. Mixing depends on the second flag alone: it is
    // 0 when other audio is overridden, so recording with overriding gives 4 and 0.
    const Case cases[] = {{false, false, 1, 1}, {false, true, 2, 0}, {true, true, 4, 0}, {true, false, 4, 1}};
    auto* player = static_cast<PlayerSettings*>(ProduceObject(PlayerSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(player, nullptr);
    // The settings must be in the manager table before Start, which takes no player settings as an
    // argument.
    SetManagerInTable(kPlayerSettings, player);
    for (const Case& c : cases)
    {
        player->prepareIOSForRecording = c.record;
        player->overrideIPodMusic = c.overrideOthers;
        // Start runs again without a shutdown in between, so a repeated Init has to pick up the
        // changed settings as well.
        Start(2, 2);
        const AudioKit::IosSessionData& session = GetAudioManager().GetSystem()->SessionData();
        EXPECT_EQ(session.sessionCategory, c.category) << c.record << c.overrideOthers;
        EXPECT_EQ(session.mixWithOtherAudio, c.mix) << c.record << c.overrideOthers;
        EXPECT_EQ(session.forceSpeakerOutput, 0);
    }
    DestroyObjectNoChecks(player);
}

TEST_F(AudioManagerTest, OutputGroupsAndVolume)
{
    Start(2, 2);
    AudioManager& manager = GetAudioManager();
    ASSERT_NE(manager.GetMasterGroup(), nullptr);
    // Two branches hang under the master group, one with effects and one without. In each the
    // group that uses the volume is the child of the one that ignores it, so the listener volume
    // is applied in the children and sounds routed to the parents escape it.
    EXPECT_EQ(manager.GetChannelGroupFX_IgnoreVolume()->Parent(), manager.GetMasterGroup());
    EXPECT_EQ(manager.GetChannelGroupFX_UseVolume()->Parent(), manager.GetChannelGroupFX_IgnoreVolume());
    EXPECT_EQ(manager.GetChannelGroupNoFX_IgnoreVolume()->Parent(), manager.GetMasterGroup());
    EXPECT_EQ(manager.GetChannelGroupNoFX_UseVolume()->Parent(), manager.GetChannelGroupNoFX_IgnoreVolume());
    EXPECT_EQ(manager.GetChannelGroupFX_UseVolume()->Name(), "FX_UseVol");
    // Setting the field changes no group by itself; OnAfterLoad, which runs after the stored
    // settings are read, passes it on to both volume groups.
    manager.m_Volume = 0.25f;
    manager.OnAfterLoad(0);
    EXPECT_FLOAT_EQ(manager.GetChannelGroupFX_UseVolume()->Volume(), 0.25f);
    EXPECT_FLOAT_EQ(manager.GetChannelGroupNoFX_UseVolume()->Volume(), 0.25f);
    EXPECT_FLOAT_EQ(manager.GetChannelGroupFX_IgnoreVolume()->Volume(), 1.0f);
    // The manager outlives the test and the fixture does not restore the volume, so it is put back
    // here.
    manager.m_Volume = 1.0f;
}

TEST_F(AudioManagerTest, CheckResultKeepsAndLogsTheKitError)
{
    // No system is started: checking a result needs the code and a message and works without a
    // running kit.
    AudioManager& manager = GetAudioManager();
    EXPECT_TRUE(manager.CheckResult(0, "unused ... "));
    // A non-zero code is kept on the manager with its text, and the log line is the caller's
    // message followed directly by the kit's text. The caller's message therefore brings its own
    // trailing space.
    EXPECT_FALSE(manager.CheckResult(AudioKit::kErrFormat, "AudioKit failed to initialize ... "));
    EXPECT_EQ(manager.lastErrorCode, AudioKit::kErrFormat);
    EXPECT_EQ(manager.lastErrorText, AudioKit::ErrorText(AudioKit::kErrFormat));
    EXPECT_NE(TestConsoleText().find(std::string("AudioKit failed to initialize ... ") +
                             AudioKit::ErrorText(AudioKit::kErrFormat)),
              std::string::npos);
}

// A streamed file cut short makes no sound; the manager keeps the kit's code with the decoder's
// reason, and the whole file streams.
TEST_F(AudioManagerTest, AStreamedFileCutShortLeavesTheDecodersReason)
{
    Start(2, 2);
    TestTempDir folder("audio-stream");
    AudioKit::WavData wav;
    wav.rate = 8000;
    wav.channels = 1;
    // 8000 mono samples at 8000 per second make one second, so the length in frames equals the
    // number of samples written.
    wav.samples.assign(8000, 0.25f);
    const std::string path = (folder.Path() / "tone.wav").string();
    ASSERT_TRUE(AudioKit::WriteWavFile(path, wav));
    const uint32_t mode = AudioKit::kCreateStream | AudioKit::k2D | AudioKit::kSoftware;
    AudioKit::Sound* sound = GetAudioManager().CreateSound(path.c_str(), AudioKit::CreateInfo(), mode);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->IsStreamed());
    EXPECT_EQ(sound->LengthFrames(), 8000u);
    std::vector<char> bytes;
    {
        // The reader sits in its own block so that the file is closed before the next step.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string cut = (folder.Path() / "cut.wav").string();
    {
        // The block ends the writer's life, which flushes and closes the file; without it the kit
        // could open a file whose bytes are still in the stream's buffer.
        std::ofstream out(cut, std::ios::binary);
        // Half of the file reaches well into the samples, so the header is whole and still
        // announces the full length.
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    // No partial sound comes back: the result is null, and the reason has to be taken from the
    // manager's last error.
    EXPECT_EQ(GetAudioManager().CreateSound(cut.c_str(), AudioKit::CreateInfo(), mode), nullptr);
    EXPECT_EQ(GetAudioManager().lastErrorCode, AudioKit::kErrFormat);
    EXPECT_NE(GetAudioManager().lastErrorText.find("(a truncated file)"), std::string::npos)
        << GetAudioManager().lastErrorText;
}

TEST_F(AudioManagerTest, KitMemoryLabels)
{
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(1), "AudioKitStream");
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(2), "AudioKitStream");
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(4), "AudioKitSample");
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(8), "AudioKitExtraDSP");
    // The type is read as a set of bits: 0x10004 still contains 4 and gets the sample label, so
    // the higher bit does not matter. 16 matches none of the named kinds and falls back to the
    // general label.
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(0x10004), "AudioKitSample");
    EXPECT_STREQ(AudioManager::MemoryLabelNameForType(16), "AudioKit");
}

// A pause of t ticks, then a start at absolute time x: the first sample at x * rate + t.
TEST_F(AudioManagerTest, PausedTicksShiftScheduledStarts)
{
    Start(2, 2, 1000);
    AudioManager& manager = GetAudioManager();
    AudioKit::System& kit = *manager.GetSystem();
    AudioClip* clip = AudioClip::Create("ones", 200, 1, 1000, false, false);
    std::vector<float> ones(200, 0.5f);
    clip->SetData(ones.data(), 200, 0);
    GameObject* go = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
    auto* source = dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
    ASSERT_NE(source, nullptr);
    source->SetClip(clip);

    // Fifty frames pass before the pause, so the clock is not at zero. They must not show up in
    // the result, because the start time is absolute and only the paused ticks are added.
    kit.Mix(50);
    manager.SetPause(true);
    manager.SetPause(true); // the same state twice does nothing
    // The mixer's clock keeps running during a pause, and the manager counts the difference when
    // the pause ends.
    kit.Mix(30);            // t = 30 ticks pass while paused
    manager.SetPause(false);
    EXPECT_EQ(manager.pausedTicks, 30u);

    source->Play(0.2); // x = 0.2 s
    // Play with a time puts the source on the waiting list. It moves to the playing list when the
    // scheduled sources are processed, which the test does by hand in place of a frame update.
    EXPECT_EQ(manager.GetScheduledSources().size(), 1u);
    manager.ProcessScheduledSources();
    EXPECT_TRUE(manager.GetScheduledSources().empty());
    ASSERT_EQ(manager.GetPlayingSources().size(), 1u);
    EXPECT_TRUE(source->HasScheduledStart());
    // The captured output is interleaved stereo, so half its size is the number of frames.
    const size_t before = kit.Captured().size() / 2;
    kit.Mix(300);
    const auto& out = kit.Captured();
    size_t first = 0;
    // Looks at the left channel alone and counts in frames from the very first one mixed. With 80
    // frames already captured, another 300 reach past the expected start at 230.
    while (first < out.size() / 2 && out[2 * first] == 0.0f)
        ++first;
    EXPECT_EQ(first, 230u); // 0.2 * 1000 + 30
    EXPECT_GT(before, 0u);

    // A negative time is a delay from the clock read in that update.
    source->Play(-0.01);
    // Nothing is mixed between reading the clock and processing the source, so both see the same
    // value. A delay of 0.01 s at 1000 frames per second is 10 ticks.
    const uint64_t clock = manager.GetDSPClock();
    manager.ProcessScheduledSources();
    uint32_t high = 0, low = 0;
    kit.GetDelay(source->GetChannel(), AudioKit::kDelayDspClockStart, &high, &low);
    // The start is returned as two 32-bit halves. Comparing the lower one is enough here, as just
    // a few hundred ticks have been mixed.
    EXPECT_EQ(low, clock + 10);
    // Time 0 sets no delay, yet files the source.
    source->Stop(true);
    // Unlike the earlier calls, the source is on the playing list without the scheduled sources
    // being processed.
    source->Play(0.0);
    EXPECT_EQ(manager.GetPlayingSources().size(), 1u);
    // The object goes before the clip, because its source still refers to that clip.
    DestroyObjectImmediately(go);
    DestroyObjectNoChecks(clip);
}

// Disabled audio runs the kit on its no-sound output: groups, zones and the per-frame update
// behave as with sound; only sources do not play.
TEST_F(AudioManagerTest, DisabledAudioRunsSilentAndPlaysNothing)
{
    AudioManager& manager = GetAudioManager();
    // The flag is set before Init, which then picks the silent output even though the settings ask
    // for the memory one.
    manager.SetAudioDisabled(true);
    AudioKit::SystemSettings settings;
    settings.output = AudioKit::OutputKind::Memory;
    manager.Init(settings);
    ASSERT_NE(manager.GetSystem(), nullptr);
    EXPECT_EQ(manager.GetSystem(), manager.GetExistingSystem());
    EXPECT_NE(manager.GetChannelGroupFX_UseVolume(), nullptr);

    AudioClip* clip = AudioClip::Create("ones", 200, 1, 1000, false, false);
    std::vector<float> ones(200, 0.5f);
    clip->SetData(ones.data(), 200, 0);
    GameObject* speaker = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
    auto* source = dynamic_cast<AudioSource*>(speaker->FindComponentDerived(AudioSource::kClassId));
    ASSERT_NE(source, nullptr);
    source->SetClip(clip);
    // Both ways of playing are tried, and both must leave no trace: a channel handle of 0, no
    // one-shots and nothing on the playing list.
    source->Play();
    source->PlayOneShot(clip);
    EXPECT_EQ(source->GetChannel(), 0u);
    EXPECT_TRUE(source->GetOneShots().empty());
    EXPECT_TRUE(manager.GetPlayingSources().empty());

    GameObject* room = CreateGameObject("Room", "Transform", "AudioReverbZone", nullptr);
    auto* zone = dynamic_cast<AudioReverbZone*>(room->FindComponentDerived(AudioReverbZone::kClassId));
    ASSERT_NE(zone, nullptr);
    zone->AddToManager();
    ASSERT_NE(zone->GetReverb(), nullptr);
    const float ear[3] = {0, 0, 0};
    // The zone sits at the origin with the ear, so it counts in full. Moving the transform 100
    // units away does not change the reverb until the manager's update passes the new position on.
    EXPECT_EQ(zone->GetReverb()->Weight(ear), 1.0f);
    GetTransformOf(room)->SetPosition(Vector3f(100, 0, 0));
    manager.Update();
    EXPECT_EQ(zone->GetReverb()->Weight(ear), 0.0f) << "the update moved the zone";

    DestroyObjectImmediately(room);
    DestroyObjectImmediately(speaker);
    DestroyObjectNoChecks(clip);
    // The flag stays on the shared manager after a shutdown, so it is cleared for the tests that
    // follow.
    manager.SetAudioDisabled(false);
}

TEST_F(AudioManagerTest, TheScriptFilterLengthIsTheKitsBlockOfEveryChannel)
{
    AudioManager& manager = GetAudioManager();
    // Makes sure no system exists, so the first length comes from the fallback figures.
    manager.Shutdown();
    ASSERT_EQ(manager.GetExistingSystem(), nullptr);
    EXPECT_FALSE(manager.HasScriptBuffers());
    // Asking for the buffers creates them, which is why HasScriptBuffers has to be checked before
    // this line.
    EXPECT_EQ(manager.GetScriptBuffers().GetFilterLength(), 2048)
        << "without a system: the kit's 1,024 frames of 2 channels";
    EXPECT_EQ(manager.GetScriptBuffers().GetPCMLength(), 4096);
    manager.CloseAudioSystem();
    EXPECT_FALSE(manager.HasScriptBuffers()) << "closing destroys them even without a system";

    // Device speaker mode -> the length of the arrays made for that output; each start
    // after a close measures the output anew.
    const struct
    {
        int mode;
        int channels;
    } outputs[] = {{2, 2}, {5, 6}, {1, 1}};
    for (const auto& c : outputs)
    {
        SCOPED_TRACE(c.mode);
        Start(c.mode, c.mode);
        AudioKit::System* system = manager.GetExistingSystem();
        ASSERT_NE(system, nullptr);
        uint32_t length = 0;
        int buffers = 0, rate = 0, channels = 0, inputs = 0;
        system->GetDSPBufferSize(&length, &buffers);
        system->GetSoftwareFormat(&rate, &channels, &inputs);
        // The larger of the output and input channel counts sets the size, so one array can serve
        // either direction.
        EXPECT_EQ(std::max(channels, inputs), c.channels);
        // The length counts samples, not frames: with a block of 1,024 frames, six channels would
        // make 6,144.
        EXPECT_EQ(manager.GetScriptBuffers().GetFilterLength(), static_cast<int>(length) * c.channels);
        manager.CloseAudioSystem();
        EXPECT_FALSE(manager.HasScriptBuffers());
    }
}

// Clips by load mode and type.
TEST_F(AudioManagerTest, ClipModesByStreamAndType)
{
    Start(2, 2, 44100);
    AudioKit::WavData wav;
    wav.rate = 22050;
    wav.channels = 2;
    // Two channels of 2205 frames at 22050 per second last 0.1 s; the clip reports frames, not the
    // 4410 single values.
    wav.samples.assign(2 * 2205, 0.25f);
    const std::string path =
        (TestProcessTempDir() / ("audio_manager_" + std::to_string(getpid()) + ".wav")).string();
    ASSERT_TRUE(AudioKit::WriteWavFile(path, wav));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    AudioClip* clip = AudioClip::Create("wav", 1, 1, 1000, false, false);
    // The clip was created with dummy figures and type 0 is passed in, so the type, rate, channels
    // and length checked below must come from the WAV data itself.
    ASSERT_TRUE(clip->InitFromMemory(bytes.data(), bytes.size(), false, false, 0, false, 0, 0));
    EXPECT_EQ(clip->GetType(), 20);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(clip->GetSampleCount(), 2205u);
    EXPECT_NEAR(clip->GetLength(), 0.1f, 1e-3f);
    // The mask picks out two flags, so this says both that the sound opens from memory and that it
    // is not a stream.
    EXPECT_EQ(clip->CalculateMode() & (AudioKit::kOpenMemory | AudioKit::kCreateStream), AudioKit::kOpenMemory);

    // m_Stream 1: WAV is a compressed sample, Ogg a stream from memory, with accurate time for MPEG.
    ASSERT_TRUE(clip->InitFromMemory(bytes.data(), bytes.size(), false, false, 1, false, 20, 0));
    EXPECT_TRUE(clip->CalculateMode() & AudioKit::kCreateCompressedSample);
    EXPECT_EQ(clip->GetStreamInstanceCount(), 0u);
    // A kit restart rebuilds the sound from the bytes held.
    GetAudioManager().ReloadAudioSystem();
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetSampleCount(), 2205u);

    // Damaged data leaves the clip soundless with the kit's error kept.
    const std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + 30);
    EXPECT_FALSE(clip->InitFromMemory(broken.data(), broken.size(), false, false, 0, false, 0, 0));
    // Being ready does not mean having sound: the failed clip answers true here with a sample
    // count of 0.
    EXPECT_TRUE(clip->IsReadyToPlay()) << "without a download a clip is always ready";
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    EXPECT_EQ(GetAudioManager().lastErrorCode, AudioKit::kErrFormat);

    // Streamed from a resource file: one sound per playing channel.
    ASSERT_TRUE(clip->InitFromResourceFile(path, 0, bytes.size(), false, 20));
    EXPECT_TRUE(clip->CalculateMode() & AudioKit::kCreateStream);
    // Loading opens one sound. The first channel takes it and the second needs another, which
    // makes two; once a channel has stopped, its sound is free for the third play and the count
    // stays at two.
    EXPECT_EQ(clip->GetStreamInstanceCount(), 1u);
    const AudioKit::ChannelHandle a = clip->CreateChannel(nullptr);
    const AudioKit::ChannelHandle b = clip->CreateChannel(nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);
    GetAudioManager().GetSystem()->Stop(a);
    EXPECT_NE(clip->CreateChannel(nullptr), 0u); // reuses the ended one
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);

    // A hardware stream (Ogg kept in memory) keeps no sound once loaded: each play opens its
    // own, and a new play replaces the one before.
    ASSERT_TRUE(clip->InitFromMemory(bytes.data(), bytes.size(), false, true, 1, false, 14, 0));
    EXPECT_TRUE(clip->CalculateMode() & AudioKit::kCreateStream);
    EXPECT_EQ(clip->GetSound(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), 0);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_TRUE(clip->IsReadyToPlay());
    AudioKit::System& kit = *GetAudioManager().GetSystem();
    const AudioKit::ChannelHandle first = clip->CreateChannel(nullptr);
    ASSERT_NE(first, 0u);
    const AudioKit::ChannelHandle second = clip->CreateChannel(nullptr);
    ASSERT_NE(second, 0u);
    bool playing = true;
    kit.IsPlaying(first, &playing);
    EXPECT_FALSE(playing);
    kit.IsPlaying(second, &playing);
    EXPECT_TRUE(playing);
    // The replaced sounds are not counted as stream instances, in contrast to the resource file
    // above.
    EXPECT_EQ(clip->GetStreamInstanceCount(), 0u);
    DestroyObjectNoChecks(clip);
    std::remove(path.c_str());
}

TEST_F(AudioManagerTest, DownloadTypesByExtension)
{
    struct Case
    {
        const char* extension;
        int type;
        bool download;
    };
    // Having a type and being allowed as a download are separate answers: Ogg is known as 14 but
    // cannot be downloaded. Case does not matter, and an unknown or empty extension gives type 0.
    const Case cases[] = {{"ogg", 14, false}, {"OGG", 14, false}, {"mp2", 13, true}, {"MP3", 13, true},
                          {"wav", 20, true},  {"it", 10, true},   {"xm", 21, true},  {"s3m", 17, true},
                          {"mod", 12, true},  {"flac", 0, false}, {"", 0, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(AudioClip::GetTypeFromExtension(c.extension), c.type) << c.extension;
        EXPECT_EQ(AudioClip::IsSupportedDownloadType(c.extension), c.download) << c.extension;
    }
}

TEST_F(AudioManagerTest, ClipModeTable)
{
    Start(2, 2);
    struct Case
    {
        int stream, type;
        uint32_t mode;
    };
    using namespace AudioKit;
    // The bits common to all rows, so that each row shows just what its stream setting and type
    // add.
    const uint32_t base2D = 0x400804A;
    // Stream setting 0 adds no loading flag. Settings 1 and 2 ask for a compressed sample, except
    // that type 14 becomes a stream. Types 10, 12 and 13 also ask for accurate time: setting 1
    // with type 13 gives both the compressed sample and accurate time.
    const Case cases[] = {
        {0, 20, base2D | kOpenMemory},
        {1, 20, base2D | kCreateCompressedSample | kOpenMemory},
        {1, 13, base2D | kCreateCompressedSample | kOpenMemory | kAccurateTime},
        {1, 14, base2D | kCreateStream | kOpenMemory},
        {2, 12, base2D | kCreateCompressedSample | kOpenMemory | kAccurateTime},
        {0, 10, base2D | kOpenMemory | kAccurateTime},
    };
    AudioClip* clip = AudioClip::Create("modes", 1, 1, 1000, false, false);
    const uint8_t none[1] = {0};
    for (const Case& c : cases)
    {
        // A single zero byte is no sound, and the result is left unchecked: the mode follows from
        // the settings passed in, whether or not the data can be decoded.
        clip->InitFromMemory(none, 1, false, false, c.stream, false, c.type, 0);
        EXPECT_EQ(clip->CalculateMode(), c.mode) << c.stream << " " << c.type;
    }
    DestroyObjectNoChecks(clip);
}
// The engine's class clean-up takes the module off the registry; the player hooks that outlive
// it find no interface and do nothing. Run in a child: the clean-up ends the class system.
TEST_F(AudioManagerTest, ClassCleanUpClearsTheAudioInterface)
{
    // Checked in the parent first, so that a null in the child can be put down to the clean-up.
    ASSERT_NE(GetAudioInterface(), nullptr);
    // This style runs the test program again for the child instead of going on from a plain fork,
    // which matters once the process may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells the failures apart: 1 means the interface is still registered, 2 that a
    // player hook is missing, and 0 is reached after all three hooks have returned. Leaving
    // through _exit skips static destructors, which would otherwise run on a class system already
    // taken down.
    EXPECT_EXIT(
        {
            RunClassCleanupCallbacks();
            if (GetAudioInterface() != nullptr)
                _exit(1);
            const EngineModuleHooks& hooks = GetEngineModuleHooks();
            if (!hooks.audioStopVideoTextures || !hooks.audioUpdateVideoTextures || !hooks.audioSuspendVideoTextures)
                _exit(2);
            hooks.audioStopVideoTextures();
            hooks.audioUpdateVideoTextures();
            hooks.audioSuspendVideoTextures();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The module's interface forwards to the manager and the clips.
TEST_F(AudioManagerTest, TheAudioInterfaceSlots)
{
    Start(2, 2);
    IAudio* audio = GetAudioInterface();
    ASSERT_NE(audio, nullptr);
    audio->SetPause(true);
    EXPECT_TRUE(GetAudioManager().IsPaused());
    audio->SetPause(false);
    // The interface gives the same answers as the clip's own table, in either case of letters.
    EXPECT_TRUE(audio->IsSupportedDownloadType("MP3"));
    EXPECT_FALSE(audio->IsSupportedDownloadType("ogg"));

    AudioKit::WavData wav;
    wav.rate = 8000;
    wav.channels = 1;
    wav.samples.assign(80, 0.5f);
    const std::string path =
        (TestProcessTempDir() / ("interface_" + std::to_string(getpid()) + ".wav")).string();
    ASSERT_TRUE(AudioKit::WriteWavFile(path, wav));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* clip = dynamic_cast<AudioClip*>(audio->CreateAudioClipFromMemory("/some/where/beep.wav", bytes.data(),
                                                                           bytes.size()));
    ASSERT_NE(clip, nullptr);
    // The clip is named after the last part of the path, with its extension.
    EXPECT_STREQ(clip->GetName(), "beep.wav");
    EXPECT_EQ(clip->GetSampleCount(), 80u);
    // Ten bytes are too few for a WAV header. The interface returns null here, whereas
    // InitFromMemory leaves an existing clip in place without sound.
    EXPECT_EQ(audio->CreateAudioClipFromMemory("bad.wav", bytes.data(), 10), nullptr);
    DestroyObjectNoChecks(clip);
    std::remove(path.c_str());
}

// Runs a Python program that prints hex and turns it into bytes, which gives a reference made
// outside the engine. The program is wrapped in single quotes for the shell, so it must not
// contain any.
MemoryStreamBytes ManagerPythonBytes(const std::string& program)
{
    const std::string command = "python3 -c '" + program + "'";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr) << "python3 is needed for the manager's fixture";
    MemoryStreamBytes out;
    if (pipe == nullptr)
        return out;
    std::string hex;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        hex.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "python3 is needed for the manager's fixture";
    // Takes two digits at a time and stops when fewer than two remain, which drops the newline
    // that print adds: 51 characters give 25 bytes.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Stores an object in memory for one build target. The sink writes into the returned vector, and
// Finish has to run first so that the bytes still held by the writer arrive there.
MemoryStreamBytes WriteManager(Object& manager, int buildTarget)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0, buildTarget);
    transfer.GetWriter().InitWrite(sink);
    manager.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return bytes;
}

// The manager is class 11 under GlobalGameManager; its stored form is the seven settings in
// order, written whole for every target (the short form of targets 18 and 20 could not be
// read back), and the table's manager is the one GetAudioManager answers.
TEST_F(AudioManagerTest, TheStoredFormIsTheSevenSettingsForEveryTarget)
{
    EXPECT_EQ(std::string(ClassIdToName(AudioManager::kClassId)), "AudioManager");
    EXPECT_EQ(GetBaseClassId(AudioManager::kClassId), GlobalGameManager::kClassId);
    // The object is produced but not put in the manager table, so it exists beside the manager in
    // use until the end of the test.
    auto* stored = dynamic_cast<AudioManager*>(ProduceObject(AudioManager::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(stored, nullptr);
    // These fractions and whole numbers have exact float forms, so the stored bytes can be
    // compared without tolerance.
    stored->m_Volume = 0.5f;
    stored->rolloffScale = 2.0f;
    stored->m_SpeedOfSound = 340.0f;
    stored->dopplerFactor = 0.25f;
    stored->defaultSpeakerMode = 5;
    stored->m_DSPBufferSize = 512;
    stored->SetAudioDisabled(true);
    // The "<" in the format means little-endian without padding: four floats, two 32-bit integers
    // and one byte make 16 + 8 + 1 = 25 bytes.
    const MemoryStreamBytes expected =
        ManagerPythonBytes("import struct; print(struct.pack(\"<ffffii?\", 0.5, 2, 340, 0.25, 5, 512, 1).hex())");
    ASSERT_EQ(expected.size(), 25u);
    for (int target : {-2, 18, 20})
        EXPECT_EQ(WriteManager(*stored, target), expected) << "target " << target;

    auto* back = dynamic_cast<AudioManager*>(ProduceObject(AudioManager::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(back, nullptr);
    // The fresh manager starts from other values than those stored, so a field that is not read
    // would show up when it is written again.
    EXPECT_EQ(back->m_Volume, 1.0f);
    EXPECT_EQ(back->m_SpeedOfSound, 347.0f);
    EXPECT_EQ(back->defaultSpeakerMode, 2);
    {
        MemoryCacheReader reader(expected);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(reader, 0, expected.size());
        back->VirtualRead(transfer);
        // The read must end within the 25 bytes; together with the identical rewrite below, this
        // shows that reading and writing agree on the layout.
        EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
        transfer.GetReader().End();
    }
    EXPECT_EQ(WriteManager(*back, -2), expected);
    EXPECT_TRUE(back->IsAudioDisabled());

    TypeTreeNode root;
    TypeTreeBuildTransfer tree(0, root, nullptr, 0);
    back->VirtualBuildTypeTree(tree);
    EXPECT_EQ(root.m_Type, "AudioManager");
    // The names are part of the stored description, so the mixture of spaced and prefixed
    // spellings has to match exactly, as does the order.
    const char* const names[] = {"m_Volume", "Rolloff Scale", "m_SpeedOfSound", "Doppler Factor",
                                 "Default Speaker Mode", "m_DSPBufferSize", "m_DisableAudio"};
    ASSERT_EQ(root.m_Children.size(), 7u);
    size_t i = 0;
    for (const TypeTreeNode& child : root.m_Children)
        EXPECT_EQ(child.m_Name, names[i++]);
    EXPECT_EQ(root.m_Children.front().m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(root.m_Children.back().m_Type, "bool");

    // The table's manager serves once it is there; when it goes, the unlisted one serves again.
    AudioManager& unlisted = GetAudioManager();
    SetManagerInTable(kAudioManager, stored);
    EXPECT_EQ(&GetAudioManager(), stored);
    EXPECT_TRUE(GetAudioManager().IsAudioDisabled());
    // Destroying the listed manager also empties its place in the table, so later calls do not
    // reach a dead object.
    DestroyObjectNoChecks(stored);
    EXPECT_EQ(GetManagerFromTable(kAudioManager), nullptr);
    EXPECT_EQ(&GetAudioManager(), &unlisted);
    DestroyObjectNoChecks(back);
}
} // namespace AudioManagerTests
