/*
 * Drives audio clips, sources, listeners and microphones through an audio kit that mixes into
 * memory, so results can be compared sample by sample. A global environment registers the object
 * classes once; a fixture then starts the kit before each test and shuts it down afterwards. Tests
 * move playback and recording on by calling Mix with a number of output frames: at the fixture's
 * 8000 Hz, 800 frames are 0.1 s. Warnings are checked through a console hook that gathers text in
 * one shared buffer, which the fixture clears before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Microphone.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace AudioTests
{
// Registers the classes these tests create by name or class id. GoogleTest runs SetUp once, before
// the first test, and deletes the object itself because AddGlobalTestEnvironment takes ownership.
class AudioEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            AudioModule::Register();
            // Sources on rigid bodies take the body's velocity.
            PhysicsModule::RegisterClasses();
            // The audio session follows the player settings.
            RegisterPlayerSettingsClass();
        });
    }
};

::testing::Environment* const g_AudioEnvironment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

// Writes a mono WAV and returns its path; the caller removes the file. The process id in the name
// keeps test processes running side by side from overwriting each other's files.
std::string TempWav(const std::string& name, int rate, const std::vector<float>& samples)
{
    AudioKit::WavData wav;
    wav.rate = rate;
    wav.channels = 1;
    wav.samples = samples;
    const std::string path =
        (TestProcessTempDir() / ("movra_audio_tests_" + std::to_string(getpid()) + "_" + name)).string();
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return without a value and
    // so do not compile in a function that returns a string.
    EXPECT_TRUE(AudioKit::WriteWavFile(path, wav));
    return path;
}

// Gives each test a started kit with one file microphone. Tests may call Init or Shutdown again
// themselves; TearDown shuts down in either case, so Shutdown must bear being called twice.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the hook is set, so text left by an earlier test cannot satisfy a search
        // or spoil a check that nothing was printed.
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        AudioKit::SystemSettings settings;
        settings.outputRate = 8000;
        settings.outputChannels = 1;
        settings.output = AudioKit::OutputKind::Memory;
        // One second of a constant 0.25. A constant level survives resampling, so a recording at
        // another rate can still be compared with it.
        settings.recordSource = m_Source = TempWav("mic.wav", 8000, std::vector<float>(8000, 0.25f));
        GetAudioManager().Init(settings);
    }
    void TearDown() override
    {
        // The kit goes down before its microphone file is removed further on.
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
        std::remove(m_Source.c_str());
    }
    // Dereferences the system without a check, so call it only while the kit is running.
    AudioKit::System& Kit() { return *GetAudioManager().GetSystem(); }

    std::string m_Source;
};

// Each row leaves every later argument wrong as well, so the message shows which check came first:
// {10, 0, 0} has a bad channel count and a bad frequency, and the channel count must be the one
// reported.
TEST_F(AudioTest, CreateChecksItsArgumentsInOrder)
{
    struct Case
    {
        int length, channels, frequency;
        const char* message;
    } cases[] = {
        {0, 0, 0, "Length of created clip must be larger than 0"},
        {10, 0, 0, "Number of channels in created clip must be greater than 0"},
        {10, 1, -5, "Frequency in created clip must be greater than 0"},
    };
    for (const Case& c : cases)
    {
        try
        {
            AudioClip::Create("x", c.length, c.channels, c.frequency, false, false);
            // Reached only if Create did not throw.
            ADD_FAILURE() << c.message;
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Lengths count samples per channel: 800 at 8000 Hz is 0.1 s, and the second channel does not
    // double the sample count.
    AudioClip* clip = AudioClip::Create("made", 800, 2, 8000, false, false);
    EXPECT_STREQ(clip->GetName(), "made");
    EXPECT_EQ(clip->GetSampleCount(), 800u);
    EXPECT_EQ(clip->GetChannels(), 2);
    EXPECT_EQ(clip->GetFrequency(), 8000);
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.1f);
    EXPECT_TRUE(clip->IsReadyToPlay());
    DestroyObjectNoChecks(clip);
}

TEST_F(AudioTest, FloatClipDataRoundTripsAndWarnsWhenTooLong)
{
    AudioClip* clip = AudioClip::Create("data", 4, 2, 8000, false, false);
    // Ten floats are five stereo frames for a clip of four. The last pair, 0.9 and -1.0, is the
    // one "sample" the warning counts as discarded.
    const float in[] = {0.1f, -0.2f, 0.3f, -0.4f, 0.5f, -0.6f, 0.7f, -0.8f, 0.9f, -1.0f};
    clip->SetData(in, 5, 0);
    EXPECT_NE(TestConsoleText().find("Data too long to fit the audioclip: data. 1 sample(s) discarded"), std::string::npos)
        << TestConsoleText();
    float out[8] = {};
    clip->GetData(out, 4, 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(out[i], in[i]);
    // A read from near the end continues at the start.
    float wrapped[4] = {};
    // Offsets count frames, not floats: frame 3 starts at in[6], and the second frame read wraps
    // round to in[0].
    clip->GetData(wrapped, 2, 3);
    EXPECT_FLOAT_EQ(wrapped[0], in[6]);
    EXPECT_FLOAT_EQ(wrapped[2], in[0]);
    DestroyObjectNoChecks(clip);
}

TEST_F(AudioTest, SixteenBitSamplesSaturate)
{
    AudioKit::CreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 8000;
    info.format = AudioKit::kFormatPcm16;
    // In bytes: 8 bytes hold four 16-bit mono samples.
    info.length = 8;
    AudioKit::Sound* sound = GetAudioManager().CreateSound(nullptr, info, AudioKit::kOpenUser);
    ASSERT_NE(sound, nullptr);
    // The clip is produced empty and handed a ready sound, which lets the test choose the sample
    // format; AudioClip::Create has no argument for it.
    AudioClip* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
    clip->InitFromSound(sound);
    EXPECT_EQ(clip->GetFormat(), AudioKit::kFormatPcm16);
    const float in[] = {1.0f, 0.5f, -1.0f, -2.0f};
    clip->SetData(in, 4, 0);
    uint8_t *p1, *p2;
    uint32_t l1, l2;
    // The stored integers are read straight from the sound. Going through GetData alone would hide
    // a scaling error that cancels out on the way back.
    ASSERT_EQ(sound->Lock(0, 8, &p1, &l1, &p2, &l2), AudioKit::kOk);
    const int16_t* stored = reinterpret_cast<const int16_t*>(p1);
    EXPECT_EQ(stored[0], 32767) << "+1.0 saturates instead of wrapping to -32768";
    // Full scale is 32768, so 0.5 becomes 16384 and reads back as exactly 0.5, while +1.0 would
    // need 32768, one more than 16 bits can hold.
    EXPECT_EQ(stored[1], 16384);
    EXPECT_EQ(stored[2], -32768) << "-1.0 is the most negative value";
    EXPECT_EQ(stored[3], -32768);
    float out[4];
    clip->GetData(out, 4, 0);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    DestroyObjectNoChecks(clip);
}

// 8- and 24-bit clips take script samples too, saturated the same way.
TEST_F(AudioTest, EightAndTwentyFourBitSamplesSaturate)
{
    struct Case
    {
        int format, bytes;
        // Largest value of the format; the smallest is -top - 1, so 127 pairs with -128.
        int32_t top;
    };
    for (const Case& c : {Case{AudioKit::kFormatPcm8, 1, 127}, Case{AudioKit::kFormatPcm24, 3, 8388607}})
    {
        SCOPED_TRACE(c.format);
        AudioKit::CreateInfo info;
        info.channels = 1;
        info.defaultFrequency = 8000;
        info.format = c.format;
        info.length = static_cast<uint32_t>(3 * c.bytes);
        AudioKit::Sound* sound = GetAudioManager().CreateSound(nullptr, info, AudioKit::kOpenUser);
        ASSERT_NE(sound, nullptr);
        auto* clip = static_cast<AudioClip*>(ProduceObject(AudioClip::kClassId, 0, 40, kCreateObjectDefault));
        clip->InitFromSound(sound);
        const float in[] = {2.0f, -1.0f, 0.5f};
        clip->SetData(in, 3, 0);
        uint8_t *p1, *p2;
        uint32_t l1, l2;
        ASSERT_EQ(sound->Lock(0, info.length, &p1, &l1, &p2, &l2), AudioKit::kOk);
        // Joins a sample's bytes, lowest first, then shifts left and back right to spread the sign
        // bit. For 24 bits the shift is 8: 0x800000 becomes 0x80000000 and comes back as -8388608.
        // Without this step negative samples would read as large positive ones.
        auto stored = [&](int i)
        {
            int32_t v = 0;
            for (int b = 0; b < c.bytes; ++b)
                v |= static_cast<int32_t>(p1[i * c.bytes + b]) << (8 * b);
            const int shift = 32 - 8 * c.bytes;
            return static_cast<int32_t>(static_cast<uint32_t>(v) << shift) >> shift;
        };
        EXPECT_EQ(stored(0), c.top);
        EXPECT_EQ(stored(1), -c.top - 1);
        float out[3] = {};
        clip->GetData(out, 3, 0);
        // The tolerance covers the coarser format: one 8-bit step is 1/128, about 0.008.
        EXPECT_NEAR(out[2], 0.5f, 0.01f);
        DestroyObjectNoChecks(clip);
    }
}

TEST_F(AudioTest, MicrophoneRecordsIntoANewClip)
{
    const std::vector<std::string> devices = Microphone::GetDevices();
    ASSERT_EQ(devices, std::vector<std::string>{"Default Microphone"});
    EXPECT_EQ(Microphone::FindDevice("Default Microphone"), 0);
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
    // An unknown or empty name records from the first driver, without a message.
    EXPECT_EQ(Microphone::FindDevice("elsewhere"), 0);
    EXPECT_EQ(Microphone::FindDevice(""), 0);
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
    // A length whose bytes do not fit is refused, not wrapped.
    EXPECT_EQ(Microphone::Start(0, false, 1 << 20, 1 << 20), 0);
    // The refused request is 2^20 seconds at 2^20 Hz with 2 bytes a sample, 2^41 bytes in all; cut
    // to 32 bits that would be 0.
    EXPECT_NE(TestConsoleText().find("Failed to create sound clip for recording"), std::string::npos);

    EXPECT_EQ(Microphone::Start(0, false, 0, 8000), 0);
    EXPECT_NE(TestConsoleText().find("Length of the recording must be greater than zero (0)"), std::string::npos);
    EXPECT_EQ(Microphone::Start(0, false, 1, 0), 0);
    EXPECT_NE(TestConsoleText().find("Frequency must be greater than zero (0)"), std::string::npos);

    const int32_t id = Microphone::Start(0, false, 10, 44100);
    auto* clip = dynamic_cast<AudioClip*>(FindObjectByInstanceId(id));
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Microphone");
    // Ten seconds of 16-bit mono at 44100 Hz.
    EXPECT_EQ(clip->GetSound()->LengthBytes(), 10u * 44100u * 2u);
    EXPECT_EQ(clip->GetSampleCount(), 441000u);
    EXPECT_TRUE(Microphone::IsRecording(0));
    Kit().Mix(800); // 0.1 s
    // The position counts in the clip's rate, not the output's: 0.1 s at 44100 Hz is 4410 samples.
    EXPECT_EQ(Microphone::GetPosition(0), 4410u);
    float level[1];
    clip->GetData(level, 1, 100);
    EXPECT_NEAR(level[0], 0.25f, 1e-3);
    EXPECT_TRUE(Microphone::End(0));
    EXPECT_FALSE(Microphone::IsRecording(0));
    DestroyObjectNoChecks(clip);
}

TEST_F(AudioTest, WithoutARunningKitNoMicrophoneIsListedOrStarted)
{
    GetAudioManager().Shutdown();
    // The manager keeps the device list, so it is emptied to make the next call look the devices
    // up anew.
    GetAudioManager().microphoneDevices.clear();
    EXPECT_TRUE(Microphone::GetDevices().empty());
    // Index 0 is also the answer when there is no device at all, so it does not prove that a
    // microphone exists.
    EXPECT_EQ(Microphone::FindDevice("Default Microphone"), 0);
    EXPECT_EQ(Microphone::Start(0, false, 1, 8000), 0);
    EXPECT_FALSE(Microphone::IsRecording(0));
    EXPECT_FALSE(GetAudioManager().HasSystem()) << "a microphone look-up started the kit";
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
}

TEST_F(AudioTest, TheSoundDevicesCaptureInputIsASecondMicrophone)
{
    // SDL's disk driver captures from a raw file of floats (at the rate the kit asks for).
    TestTempDir folder("movra-audio-capture");
    const std::string input = folder / "in.raw";
    {
        FILE* file = std::fopen(input.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Half a second at 8000 Hz. The level differs from the file microphone's 0.25, so the
        // samples show which input was recorded.
        const std::vector<float> level(4000, -0.5f);
        std::fwrite(level.data(), sizeof(float), level.size(), file);
        std::fclose(file);
    }
    // Set before Init, since SDL reads these when it opens its audio. A delay of 0 stops the disk
    // driver from pausing between buffers.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    AudioKit::SystemSettings settings;
    settings.outputRate = 8000;
    settings.output = AudioKit::OutputKind::Memory;
    settings.recordSource = m_Source;
    settings.captureDevices = true;
    GetAudioManager().Init(settings);
    GetAudioManager().microphoneDevices.clear();

    const std::vector<std::string> devices = Microphone::GetDevices();
    ASSERT_EQ(devices.size(), 2u) << "the file's microphone, then SDL's capture device";
    EXPECT_EQ(devices[0], "Default Microphone");
    EXPECT_EQ(Microphone::FindDevice(devices[1]), 1);
    const int32_t id = Microphone::Start(1, false, 1, 8000);
    auto* clip = dynamic_cast<AudioClip*>(FindObjectByInstanceId(id));
    ASSERT_NE(clip, nullptr);
    // The device's thread queues what it reads; each mix stores what has arrived.
    for (int i = 0; i < 10000 && Microphone::GetPosition(1) < 4000; ++i)
    {
        // Each round mixes 1 ms of output and sleeps about as long, giving the capture thread time
        // to deliver. The limit of 10000 rounds ends the wait after some ten seconds if nothing
        // arrives.
        Kit().Mix(8);
        usleep(1000);
    }
    ASSERT_GE(Microphone::GetPosition(1), 4000u) << "nothing arrived from the capture device";
    EXPECT_EQ(Microphone::GetPosition(0), 0u) << "the file's microphone is not recording";
    float level[2] = {};
    clip->GetData(level, 1, 10);
    // Sample 3999 is the last one the input file supplies.
    clip->GetData(level + 1, 1, 3999);
    EXPECT_NEAR(level[0], -0.5f, 1e-3);
    EXPECT_NEAR(level[1], -0.5f, 1e-3);
    EXPECT_TRUE(Microphone::End(1));
    EXPECT_FALSE(Microphone::IsRecording(1));
    DestroyObjectNoChecks(clip);
    // The environment belongs to the process, so later tests would otherwise inherit the disk
    // driver.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
}

// A kit started without a file microphone (the loaded manager starts it before any game code
// runs) gets one later; it is refused while that microphone records.
TEST_F(AudioTest, AStartedKitTakesItsFileMicrophoneLaterButNotWhileItRecords)
{
    AudioKit::SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = AudioKit::OutputKind::Memory;
    // Starts the kit again over the fixture's, this time with no recordSource set.
    GetAudioManager().Init(settings);
    EXPECT_FALSE(GetAudioManager().HasRecordSource());
    // Starts at -1 so that a 0 must have been written by the call.
    int drivers = -1;
    ASSERT_EQ(Kit().GetRecordNumDrivers(&drivers), AudioKit::kOk);
    EXPECT_EQ(drivers, 0);

    const std::string later = TempWav("later.wav", 8000, std::vector<float>(8000, -0.5f));
    ASSERT_TRUE(GetAudioManager().SetRecordSource(later));
    EXPECT_TRUE(GetAudioManager().HasRecordSource());
    ASSERT_EQ(Kit().GetRecordNumDrivers(&drivers), AudioKit::kOk);
    EXPECT_EQ(drivers, 1);
    const int32_t id = Microphone::Start(0, false, 1, 8000);
    auto* clip = dynamic_cast<AudioClip*>(FindObjectByInstanceId(id));
    ASSERT_NE(clip, nullptr) << TestConsoleText();
    Kit().Mix(800);
    float level[1];
    clip->GetData(level, 1, 100);
    EXPECT_NEAR(level[0], -0.5f, 1e-3);
    EXPECT_FALSE(GetAudioManager().SetRecordSource(m_Source));
    EXPECT_TRUE(Microphone::End(0));
    EXPECT_TRUE(GetAudioManager().SetRecordSource(m_Source));
    DestroyObjectNoChecks(clip);
    std::remove(later.c_str());
}

TEST_F(AudioTest, NoMicrophoneWithoutAuthorisation)
{
    UserAuthorizationState& state = GetUserAuthorizationDialog();
    // The authorisation state is global and outlives the fixture, so it is saved here and put back
    // at the end.
    const uint32_t granted = state.granted;
    state.granted = 1; // the camera only
    GetAudioManager().microphoneDevices.clear();
    EXPECT_TRUE(Microphone::GetDevices().empty());
    EXPECT_EQ(Microphone::Start(0, false, 1, 8000), 0);
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
    state.granted = granted;
}

TEST_F(AudioTest, SourcePlaysItsClipOnce)
{
    GameObject* go = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
    ASSERT_NE(go, nullptr);
    auto* source = dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
    ASSERT_NE(source, nullptr);
    AudioClip* clip = AudioClip::Create("tone", 4, 1, 8000, false, false);
    const float in[] = {0.5f, 0.5f, 0.5f, 0.5f};
    clip->SetData(in, 4, 0);
    source->SetClip(clip);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Kit().Mix(6);
    EXPECT_FALSE(source->IsPlaying()) << "a clip without loop ends";
    // Four clip samples, then two frames of silence. Clip and output share one rate and one
    // channel, so the values can be compared exactly.
    const std::vector<float> expected = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f};
    EXPECT_EQ(Kit().Captured(), expected);

    source->SetLoop(true);
    source->Play();
    // Ten frames pass the end of the four-sample clip twice, so a source that ignored the loop
    // flag would have stopped.
    Kit().Mix(10);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());

    source->SetEnabled(false);
    source->Play();
    EXPECT_NE(TestConsoleText().find("Can not play a disabled audio source"), std::string::npos);
    EXPECT_FALSE(source->IsPlaying());
    // The source goes before the clip it refers to.
    DestroyObjectImmediately(go);
    DestroyObjectNoChecks(clip);
}

TEST_F(AudioTest, ClipsOutliveARestartedKit)
{
    AudioClip* clip = AudioClip::Create("gone", 8, 1, 8000, false, false);
    GetAudioManager().Shutdown();
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    EXPECT_TRUE(clip->IsReadyToPlay()) << "no download to wait for; it plays nothing";
    EXPECT_EQ(clip->GetLoadState(), 0) << "a released sound leaves the load state";
    // Marker values: with its sound gone, the clip must leave the caller's buffer as it was.
    float out[2] = {7.0f, 7.0f};
    clip->GetData(out, 2, 0);
    EXPECT_EQ(out[0], 7.0f);
    DestroyObjectNoChecks(clip);
}

// A streamed script clip gives every playing channel a sound of its own; a play that takes
// over the sound of an ended channel makes the source still holding that channel forget it.
TEST_F(AudioTest, StreamedScriptClipsGiveEachChannelItsOwnSound)
{
    AudioKit::System& kit = *GetAudioManager().GetSystem();
    AudioClip* clip = AudioClip::Create("streamed", 100, 1, 8000, false, true);
    ASSERT_EQ(clip->GetStreamInstanceCount(), 1u);
    GameObject* one = CreateGameObject("One", "Transform", "AudioSource", nullptr);
    GameObject* two = CreateGameObject("Two", "Transform", "AudioSource", nullptr);
    auto* first = dynamic_cast<AudioSource*>(one->FindComponentDerived(AudioSource::kClassId));
    auto* second = dynamic_cast<AudioSource*>(two->FindComponentDerived(AudioSource::kClassId));
    ASSERT_TRUE(first && second);
    first->SetClip(clip);
    second->SetClip(clip);
    first->Play();
    second->Play();
    ASSERT_NE(first->GetChannel(), 0u);
    ASSERT_NE(second->GetChannel(), 0u);
    // The first play uses the instance made with the clip; the second needs another, because that
    // one is busy.
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u);
    AudioKit::Sound* firstSound = nullptr;
    AudioKit::Sound* secondSound = nullptr;
    kit.GetSound(first->GetChannel(), &firstSound);
    kit.GetSound(second->GetChannel(), &secondSound);
    EXPECT_NE(firstSound, secondSound);

    // Both end; no update has run, so the first source still holds its ended channel.
    kit.Mix(400);
    const AudioKit::ChannelHandle ended = first->GetChannel();
    bool playing = true;
    // The kit no longer accepts the handle of an ended channel, though the source still stores it.
    ASSERT_NE(kit.IsPlaying(ended, &playing), AudioKit::kOk);
    second->Play();
    EXPECT_EQ(first->GetChannel(), 0u) << "the ended channel is forgotten by its source";
    const std::vector<AudioSource*>& sources = GetAudioManager().GetPlayingSources();
    // Forgetting the channel must also take the source off the manager's playing list, while the
    // replayed one is listed once, not twice.
    EXPECT_EQ(std::count(sources.begin(), sources.end(), first), 0);
    EXPECT_EQ(std::count(sources.begin(), sources.end(), second), 1);
    EXPECT_EQ(clip->GetStreamInstanceCount(), 2u) << "the ended sounds are reused";

    DestroyObjectImmediately(one);
    DestroyObjectImmediately(two);
    DestroyObjectNoChecks(clip);
}

TEST_F(AudioTest, AListenerIsARealComponent)
{
    GameObject* go = CreateGameObject("Ears", "Transform", "AudioListener", nullptr);
    ASSERT_NE(go, nullptr);
    auto* listener = dynamic_cast<AudioListener*>(go->FindComponentDerived(AudioListener::kClassId));
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(listener->GetEnabled());
    EXPECT_STREQ(listener->GetClassName(), "AudioListener");
    DestroyObjectImmediately(go);
}
} // namespace AudioTests
