// AudioSource and AudioListener over a memory-output kit: setter clamps, the three roll-off
// modes, routing into the per-source groups, 3D pan and Doppler in offline renders, and
// scheduled starts and ends on the exact sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "base/Logging.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace AudioSourceTests
{
class AudioSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        Start(8000);
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyObjectImmediately(go);
        for (AudioClip* clip : m_Clips)
            DestroyObjectNoChecks(clip);
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
    }
    static void Start(int rate)
    {
        AudioKit::SystemSettings settings;
        settings.outputRate = rate;
        settings.outputChannels = 2;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    AudioKit::System& Kit() { return *GetAudioManager().GetSystem(); }

    AudioSource* MakeSource(const Vector3f& at)
    {
        GameObject* go = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
        m_Objects.push_back(go);
        GetTransformOf(go)->SetPosition(at);
        return dynamic_cast<AudioSource*>(go->FindComponentDerived(AudioSource::kClassId));
    }
    AudioListener* MakeListener(const Vector3f& at)
    {
        GameObject* go = CreateGameObject("Ears", "Transform", "AudioListener", nullptr);
        m_Objects.push_back(go);
        GetTransformOf(go)->SetPosition(at);
        auto* listener = dynamic_cast<AudioListener*>(go->FindComponentDerived(AudioListener::kClassId));
        // The test's world never runs the enable pass, so the ears join by hand.
        if (GetAudioManager().GetActiveListener() != listener)
            listener->AddToManager();
        listener->UpdateAttributes();
        return listener;
    }
    // A mono 3D clip of `frames` samples made by `sample`.
    template <class Fn>
    AudioClip* MakeClip(int frames, int rate, Fn sample)
    {
        AudioClip* clip = AudioClip::Create("clip", frames, 1, rate, true, false);
        std::vector<float> data(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i)
            data[static_cast<size_t>(i)] = sample(i);
        clip->SetData(data.data(), frames, 0);
        m_Clips.push_back(clip);
        return clip;
    }
    AudioClip* Constant(int frames, float value = 0.5f)
    {
        return MakeClip(frames, 8000, [value](int) { return value; });
    }
    // Sum of |sample| of one output channel from frame `from` on.
    double Energy(int channel, size_t from = 0)
    {
        const std::vector<float>& out = Kit().Captured();
        double sum = 0.0;
        for (size_t i = from * 2 + static_cast<size_t>(channel); i < out.size(); i += 2)
            sum += std::fabs(out[i]);
        return sum;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<AudioClip*> m_Clips;
};

TEST_F(AudioSourceTest, SettersClampAndReachEveryChannel)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    ASSERT_NE(source, nullptr);
    source->SetMaxDistance(0.5f);
    EXPECT_EQ(source->GetMaxDistance(), 1.0f);
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), 1.000001f);
    ASSERT_EQ(source->GetRolloffCurve().GetKeyCount(), 2);
    EXPECT_EQ(source->GetRolloffCurve().GetKey(1).value, 0.0f);

    struct Case
    {
        const char* name;
        void (AudioSource::*set)(float);
        float (AudioSource::*get)() const;
        float in, out;
    };
    const Case cases[] = {
        {"volume", &AudioSource::SetVolume, &AudioSource::GetVolume, 2.0f, 1.0f},
        {"volume low", &AudioSource::SetVolume, &AudioSource::GetVolume, -1.0f, 0.0f},
        {"pan", &AudioSource::SetPan, &AudioSource::GetPan, -4.0f, -1.0f},
        {"doppler", &AudioSource::SetDopplerLevel, &AudioSource::GetDopplerLevel, 9.0f, 5.0f},
        {"min distance", &AudioSource::SetMinDistance, &AudioSource::GetMinDistance, -3.0f, 0.0f},
        {"spread", &AudioSource::SetSpread, &AudioSource::GetSpread, 720.0f, 360.0f},
        {"pan level", &AudioSource::SetPanLevel, &AudioSource::GetPanLevel, 1.5f, 1.0f},
        {"pitch unclamped", &AudioSource::SetPitch, &AudioSource::GetPitch, 7.0f, 7.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (source->*c.set)(c.in);
        EXPECT_EQ((source->*c.get)(), c.out);
    }
    source->SetPriority(300);
    EXPECT_EQ(source->GetPriority(), 255);

    source->SetPitch(1.0f);
    source->SetPitch(INFINITY);
    source->SetPitch(NAN);
    EXPECT_EQ(source->GetPitch(), 1.0f);
    EXPECT_NE(TestConsoleText().find("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"),
              std::string::npos);
    EXPECT_NE(TestConsoleText().find("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"),
              std::string::npos);

    // Volume reaches the main channel and each one-shot scaled by its own volume.
    AudioClip* clip = Constant(800);
    source->SetVolume(0.2f);
    source->SetMinDistance(1.0f);
    source->SetPanLevel(0.0f);
    source->SetClip(clip);
    source->Play();
    source->PlayOneShot(clip, 0.5f);
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    source->SetVolume(2.0f);
    source->SetLoop(true);
    AudioKit::System::ChannelMix mix;
    ASSERT_TRUE(Kit().ComputeChannelMix(source->GetChannel(), &mix));
    EXPECT_FLOAT_EQ(mix.gain, 1.0f);
    const AudioKit::ChannelHandle shot = source->GetOneShots()[0]->channel;
    ASSERT_TRUE(Kit().ComputeChannelMix(shot, &mix));
    EXPECT_FLOAT_EQ(mix.gain, 0.5f);
    Kit().Mix(900);
    EXPECT_TRUE(source->IsPlaying()) << "the main channel loops";
    bool playing = true;
    EXPECT_NE(Kit().IsPlaying(shot, &playing), AudioKit::kOk) << "a one-shot never loops";

    // The same clip again does not stop playback; another one does.
    source->SetClip(clip);
    EXPECT_TRUE(source->IsPlaying());
    source->SetClip(Constant(10));
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, RolloffModesTable)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->CheckConsistency();
    struct Case
    {
        int mode;
        float min, max, distance, gain;
    };
    const Case cases[] = {
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 2.0f, 0.5f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 500.0f, 0.002f},
        {AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 0.5f, 1.0f},
        {AudioSource::kRolloffLinear, 0.0f, 10.0f, 2.5f, 0.75f},
        {AudioSource::kRolloffLinear, 4.0f, 4.0f, 9.0f, 1.0f}, // min = max: no roll-off
        {AudioSource::kRolloffCustom, 0.0f, 10.0f, 5.0f, 0.5f},
        {AudioSource::kRolloffCustom, 0.0f, 0.0f, 5.0f, 1.0f}, // max 0: full volume
        {7, 1.0f, 2.0f, 50.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " at " + std::to_string(c.distance));
        source->SetMinDistance(c.min);
        source->SetMaxDistance(c.max);
        source->SetMinDistance(c.min);
        source->SetRolloffMode(c.mode);
        source->PublishRolloff();
        EXPECT_NEAR(source->ComputeRolloff(c.distance), c.gain, 1e-5);
    }
    // The scale stretches the distance past min in the logarithmic mode.
    source->SetMaxDistance(500.0f);
    source->SetMinDistance(1.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    GetAudioManager().rolloffScale = 2.0f;
    source->PublishRolloff();
    GetAudioManager().rolloffScale = 1.0f;
    EXPECT_NEAR(source->ComputeRolloff(2.0f), 1.0f / 3.0f, 1e-5);
    // A channel that belongs to no source is silent.
    EXPECT_EQ(AudioSourceRolloffCallback(12345, 1.0f), 0.0f);
}

TEST_F(AudioSourceTest, RoutingMakesDryUnderWetUnderTheOutputGroup)
{
    AudioManager& manager = GetAudioManager();
    // A source routes as it is made, before any game object or play.
    auto* bare = dynamic_cast<AudioSource*>(ProduceObject(AudioSource::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(bare->GetDryGroup(), nullptr);
    EXPECT_EQ(bare->GetDryGroup()->Parent(), bare->GetWetGroup());
    EXPECT_EQ(bare->GetWetGroup()->Parent(), manager.GetChannelGroupFX_UseVolume());
    DestroyObjectNoChecks(bare);

    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->ApplyRouting();
    ASSERT_NE(source->GetDryGroup(), nullptr);
    EXPECT_EQ(source->GetDryGroup()->Name(), "Dry Group");
    EXPECT_EQ(source->GetDryGroup()->Parent(), source->GetWetGroup());
    EXPECT_EQ(source->GetWetGroup()->Parent(), manager.GetChannelGroupFX_UseVolume());
    struct Case
    {
        bool bypassListener, ignoreVolume;
        AudioKit::ChannelGroup* output;
    };
    const Case cases[] = {
        {false, true, manager.GetChannelGroupFX_IgnoreVolume()},
        {true, false, manager.GetChannelGroupNoFX_UseVolume()},
        {true, true, manager.GetChannelGroupNoFX_IgnoreVolume()},
        {false, false, manager.GetChannelGroupFX_UseVolume()},
    };
    for (const Case& c : cases)
    {
        source->SetBypassListenerEffects(c.bypassListener);
        source->SetIgnoreListenerVolume(c.ignoreVolume);
        EXPECT_EQ(source->GetWetGroup()->Parent(), c.output);
    }
    source->SetBypassEffects(true);
    EXPECT_EQ(source->GetDryGroup()->Parent(), manager.GetChannelGroupFX_UseVolume());

    source->SetClip(Constant(100));
    source->Play();
    AudioKit::ChannelGroup* group = nullptr;
    Kit().GetChannelGroup(source->GetChannel(), &group);
    EXPECT_EQ(group, source->GetDryGroup());
}

TEST_F(AudioSourceTest, ASourceOnTheRightIsLouderOnTheRight)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* right = MakeSource(Vector3f(4, 0, 0));
    right->SetClip(Constant(4000));
    right->Play();
    GetAudioManager().Update(); // 3D attributes, then a frame of mix
    Kit().Mix(800);
    const double left = Energy(0), rightEnergy = Energy(1);
    EXPECT_GT(rightEnergy, 0.0);
    EXPECT_GT(rightEnergy, 4.0 * left);
    // Logarithmic roll-off at 4 m from a 1 m minimum: a quarter of the level on the right.
    const std::vector<float>& out = Kit().Captured();
    EXPECT_NEAR(out[out.size() - 1], 0.5f * 0.25f, 1e-4);

    // The same source moved to the left mirrors the balance.
    right->Stop(true);
    GetTransformOf(right->GetGameObject())->SetPosition(Vector3f(-4, 0, 0));
    const size_t before = Kit().Captured().size() / 2;
    right->Play();
    GetAudioManager().Update();
    Kit().Mix(800);
    EXPECT_GT(Energy(0, before), 4.0 * Energy(1, before));
}

// A source closing in on the listener plays higher: more zero crossings of a sine.
TEST_F(AudioSourceTest, DopplerRaisesThePitchOfANearingSource)
{
    MakeListener(Vector3f(0, 0, 0));
    auto sine = [](int i) { return std::sin(2.0 * M_PI * 200.0 * i / 8000.0); };
    auto crossings = [this](size_t from)
    {
        const std::vector<float>& out = Kit().Captured();
        int count = 0;
        for (size_t i = from * 2 + 2; i < out.size(); i += 2)
            if ((out[i - 2] < 0.0f) != (out[i] < 0.0f))
                ++count;
        return count;
    };
    AudioSource* source = MakeSource(Vector3f(0, 0, 50));
    source->SetMinDistance(100.0f); // no roll-off in the way
    source->SetClip(MakeClip(16000, 8000, [&](int i) { return static_cast<float>(sine(i)); }));
    source->Play();
    Kit().Mix(8000);
    const int still = crossings(0);
    EXPECT_NEAR(still, 400, 2);

    // 34 m/s towards the listener: pitch 340 / (340 - 34) = 1.111.
    const float at[3] = {0, 0, 50};
    const float towards[3] = {0, 0, -34};
    Kit().Set3DAttributes(source->GetChannel(), at, towards);
    AudioKit::System::ChannelMix mix;
    ASSERT_TRUE(Kit().ComputeChannelMix(source->GetChannel(), &mix));
    EXPECT_NEAR(mix.pitch, 340.0f / 306.0f, 1e-4);
    const size_t before = Kit().Captured().size() / 2;
    Kit().Mix(4000);
    EXPECT_NEAR(crossings(before), 200.0 * 340.0 / 306.0, 3.0);

    source->SetDopplerLevel(0.0f);
    ASSERT_TRUE(Kit().ComputeChannelMix(source->GetChannel(), &mix));
    EXPECT_EQ(mix.pitch, 1.0f);
}

// A physics interface whose bodies all move at one velocity.
class MovingBodies : public IPhysics
{
public:
    Vector3f GetRigidbodyVelocity(Movra::Component&) override { return Vector3f(0, 0, -34); }
};

TEST_F(AudioSourceTest, ASourceOnARigidBodyTakesTheBodysVelocity)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 50));
    source->SetClip(Constant(8000));
    source->Play();
    float at[3], velocity[3];
    // Standing still without a body: the differenced position gives no velocity.
    ASSERT_TRUE(source->Apply3DAttributes(source->GetChannel(), nullptr));
    ASSERT_EQ(Kit().Get3DAttributes(source->GetChannel(), at, velocity), AudioKit::kOk);
    EXPECT_EQ(velocity[2], 0.0f);

    std::string error;
    ASSERT_NE(AddComponentByClassName(*source->GetGameObject(), "Rigidbody", &error), nullptr) << error;
    IPhysics* before = GetPhysicsInterface();
    MovingBodies bodies;
    SetPhysicsInterface(&bodies);
    ASSERT_TRUE(source->Apply3DAttributes(source->GetChannel(), nullptr));
    SetPhysicsInterface(before);
    ASSERT_EQ(Kit().Get3DAttributes(source->GetChannel(), at, velocity), AudioKit::kOk);
    EXPECT_EQ(velocity[2], -34.0f);
    AudioKit::System::ChannelMix mix;
    ASSERT_TRUE(Kit().ComputeChannelMix(source->GetChannel(), &mix));
    EXPECT_NEAR(mix.pitch, 340.0f / 306.0f, 1e-4) << "the body nears the listener";
}

TEST_F(AudioSourceTest, ScheduledStartAndEndLandOnTheExactSample)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->SetPanLevel(0.0f);
    source->SetClip(Constant(8000));
    AudioManager& manager = GetAudioManager();
    source->Play(0.25); // PlayScheduled(0.25): sample 2000
    manager.ProcessScheduledSources();
    source->SetScheduledEndTime(0.3);
    Kit().Mix(4000);
    const std::vector<float>& out = Kit().Captured();
    size_t first = 0;
    while (first < out.size() / 2 && out[2 * first] == 0.0f)
        ++first;
    EXPECT_EQ(first, 2000u);
    size_t last = first;
    while (last < out.size() / 2 && out[2 * last] != 0.0f)
        ++last;
    EXPECT_EQ(last, 2400u) << "the end at 0.3 s";

    // A pause shifts a scheduled end by the paused ticks.
    source->Play(0.0);
    source->SetScheduledEndTime(1.0); // sample 8000
    Kit().Mix(100);
    manager.SetPause(true);
    Kit().Mix(500);
    manager.SetPause(false);
    uint32_t high = 0, low = 0;
    Kit().GetDelay(source->GetChannel(), AudioKit::kDelayDspClockEnd, &high, &low);
    EXPECT_EQ(low, 8500u);
}

TEST_F(AudioSourceTest, TimeWithoutAChannelIsTheStoredSamplePosition)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    source->SetClip(Constant(8000));
    source->SetTime(0.5f);
    EXPECT_EQ(source->GetTimeSamples(), 4000u);
    EXPECT_FLOAT_EQ(source->GetTime(), 0.5f);
    source->Play();
    EXPECT_EQ(source->GetTimeSamples(), 4000u) << "playback starts at the stored position";
    Kit().Mix(100);
    EXPECT_EQ(source->GetTimeSamples(), 4100u);
    source->SetTimeSamples(10);
    EXPECT_EQ(source->GetTimeSamples(), 10u);
}

TEST_F(AudioSourceTest, PlayResumesAPausedSourceAndRestartsAPlayingOne)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0));
    AudioClip* clip = Constant(8000);
    source->SetClip(clip);
    source->Play();
    Kit().Mix(100);
    const AudioKit::ChannelHandle first = source->GetChannel();
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    Kit().Mix(50);
    source->Play();
    EXPECT_EQ(source->GetChannel(), first) << "the paused channel resumes";
    EXPECT_EQ(source->GetTimeSamples(), 100u);
    EXPECT_TRUE(source->IsPlaying());

    // Play on a playing source starts again from the stored position; one-shots go on.
    source->PlayOneShot(clip);
    Kit().Mix(100);
    source->Play();
    EXPECT_EQ(source->GetTimeSamples(), 0u);
    EXPECT_EQ(source->GetOneShots().size(), 1u);

    // The listener pause pauses the source itself: scripts see it stopped, and Play during
    // the pause keeps the held channel where it was, silent until the pause ends.
    AudioManager& manager = GetAudioManager();
    Kit().Mix(100);
    const AudioKit::ChannelHandle held = source->GetChannel();
    manager.SetPause(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->GetPausedFlag());
    source->Play();
    EXPECT_EQ(source->GetChannel(), held);
    Kit().Mix(100);
    EXPECT_EQ(source->GetTimeSamples(), 100u);
    manager.SetPause(false);
    EXPECT_TRUE(source->IsPlaying());
    Kit().Mix(100);
    EXPECT_EQ(source->GetTimeSamples(), 200u);

    // The end of the pause plays a source its script paused meanwhile, from where it was.
    manager.SetPause(true);
    source->Pause();
    manager.SetPause(false);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetChannel(), held);
    const std::vector<AudioSource*>& playing = manager.GetPlayingSources();
    EXPECT_EQ(std::count(playing.begin(), playing.end(), source), 1);
    EXPECT_TRUE(manager.GetPausedSources().empty());

    // A source with a clip that only fired a one-shot during the pause does not start its clip
    // when the pause ends; the one-shot goes on.
    AudioSource* shooter = MakeSource(Vector3f(0, 0, 0));
    shooter->SetClip(clip);
    manager.SetPause(true);
    shooter->PlayOneShot(clip);
    manager.SetPause(false);
    EXPECT_EQ(shooter->GetChannel(), 0u);
    EXPECT_EQ(shooter->GetOneShots().size(), 1u);
    EXPECT_EQ(std::count(playing.begin(), playing.end(), shooter), 1);
}

// The listener pause holds every playing source and the one-shots of each, even of a source
// whose own channel is not playing; a source that ignores it, started during the pause or
// scheduled then, plays on.
TEST_F(AudioSourceTest, TheListenerPauseHoldsAllButTheSourcesThatIgnoreIt)
{
    AudioManager& manager = GetAudioManager();
    AudioClip* clip = Constant(8000);
    AudioSource* shots = MakeSource(Vector3f(0, 0, 0));
    shots->PlayOneShot(clip);
    ASSERT_EQ(shots->GetOneShots().size(), 1u);
    ASSERT_FALSE(shots->IsPlaying());
    const AudioKit::ChannelHandle shot = shots->GetOneShots()[0]->channel;
    manager.SetPause(true);
    bool paused = false;
    Kit().GetPaused(shot, &paused);
    EXPECT_TRUE(paused);

    AudioSource* menu = MakeSource(Vector3f(0, 0, 0));
    menu->SetIgnoreListenerPause(true);
    menu->SetClip(clip);
    menu->Play();
    AudioSource* later = MakeSource(Vector3f(0, 0, 0));
    later->SetIgnoreListenerPause(true);
    later->SetClip(clip);
    later->Play(-0.001);
    manager.ProcessScheduledSources();
    const std::vector<AudioSource*>& held = manager.GetPausedSources();
    EXPECT_EQ(std::count(held.begin(), held.end(), later), 0) << "filed as playing";
    Kit().Mix(100);
    EXPECT_EQ(menu->GetTimeSamples(), 100u);
    EXPECT_EQ(later->GetTimeSamples(), 92u) << "started 8 frames after the clock";

    manager.SetPause(false);
    Kit().GetPaused(shot, &paused);
    EXPECT_FALSE(paused);
}

// An update files the scheduled sources first, so one filed now is placed before its first mix.
TEST_F(AudioSourceTest, AScheduledSourceIsPlacedInTheUpdateThatFilesIt)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(1, 0, 0));
    source->SetClip(Constant(8000));
    source->Play(-0.001);
    GetTransformOf(source->GetGameObject())->SetPosition(Vector3f(4, 0, 0));
    GetAudioManager().Update();
    float at[3] = {}, velocity[3] = {};
    ASSERT_EQ(Kit().Get3DAttributes(source->GetChannel(), at, velocity), AudioKit::kOk);
    EXPECT_EQ(at[0], 4.0f);
}

TEST_F(AudioSourceTest, ListenerEnabledLastIsActiveAndStartsStill)
{
    AudioListener* first = MakeListener(Vector3f(0, 0, 0));
    AudioListener* second = MakeListener(Vector3f(5, 0, 0));
    EXPECT_EQ(GetAudioManager().GetActiveListener(), second);
    EXPECT_EQ(second->GetLastPosition().x, 5.0f);
    GetAudioManager().RemoveListener(second);
    EXPECT_EQ(GetAudioManager().GetActiveListener(), first);
    EXPECT_EQ(first->GetVelocityUpdateMode(), 0);
    first->Update();
    EXPECT_EQ(first->GetVelocityUpdateMode(), 2) << "no rigid body: every frame";
}

// Objects destroyed while their sounds play, and a system replaced under live clips: the kit
// must not reach into freed sources, clips or sample memory afterwards.
TEST_F(AudioSourceTest, DestroyingPlayingObjectsAndRestartingLeaveTheKitSound)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioClip* shot = Constant(400);
    AudioClip* looped = Constant(400, 0.25f);
    AudioSource* oneShot = MakeSource(Vector3f(0, 0, 0));
    oneShot->PlayOneShot(shot);
    AudioSource* player = MakeSource(Vector3f(0, 0, 0));
    player->SetClip(looped);
    player->SetLoop(true);
    player->Play();
    Kit().Mix(100);

    // The clip of a one-shot goes first, then the looping source's object.
    m_Clips.erase(m_Clips.begin());
    DestroyObjectNoChecks(shot);
    Kit().Mix(100);
    DestroyObjectImmediately(m_Objects.back());
    m_Objects.pop_back();
    Kit().Mix(100);
    EXPECT_TRUE(GetAudioManager().GetPlayingSources().empty() ||
                GetAudioManager().GetPlayingSources().front() != player);

    // A new system while a clip and a source still live: the script-made clip lost its sound
    // with the old system and stays silent; a new clip plays through the same source.
    Start(8000);
    oneShot->PlayOneShot(looped);
    Kit().Mix(100);
    EXPECT_EQ(Energy(0), 0.0);
    oneShot->PlayOneShot(Constant(400));
    Kit().Mix(100);
    EXPECT_GT(Energy(0), 0.0);
}
} // namespace AudioSourceTests
