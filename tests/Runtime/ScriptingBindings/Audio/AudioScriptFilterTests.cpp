// Script behaviours with "OnAudioFilterRead" filter the sources on their game object: the
// block goes through the script's array and comes back as the script left it; a disabled
// behaviour or a throwing script leaves the block as it was; the shared filter array; a source
// without a clip plays its script filter as its sound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/Logging.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace AudioScriptFilterTests
{
using Floats = tressel::ArrayOf<float>;

// Works in place on the array it is handed, so the fixture's 0.5 level comes out as 0.25. The
// counters are static because the tests read them without an instance. They outlive a test, so a
// test that counts blocks sets s_Blocks to 0 first.
struct HalvingFilter : MovraEngine::MovraBehaviour
{
    static inline int s_Blocks = 0;
    static inline int s_Channels = 0;
    void OnAudioFilterRead(Floats* data, int32_t channels)
    {
        ++s_Blocks;
        s_Channels = channels;
        // The length counts single values across the channels, not frames: 512 stereo frames
        // arrive as 1,024 values.
        for (uint32_t i = 0; i < data->length; ++i)
            data->Items()[i] *= 0.5f;
    }
};
// Changes the array before it raises, so the exception leaves a half-done edit behind it in the
// script's array.
struct BrokenFilter : MovraEngine::MovraBehaviour
{
    void OnAudioFilterRead(Floats* data, int32_t)
    {
        data->Items()[0] = 9.0f;
        tressel::RaiseException("System", "InvalidOperationException", "filter broke");
    }
};
// Makes its sound: every value becomes 0.25, whatever the block held.
struct LevelGenerator : MovraEngine::MovraBehaviour
{
    static inline int s_Blocks = 0;
    void OnAudioFilterRead(Floats* data, int32_t)
    {
        ++s_Blocks;
        for (uint32_t i = 0; i < data->length; ++i)
            data->Items()[i] = 0.25f;
    }
};
// These static definitions are built before main runs, so the script classes exist by the time a
// test adds one. The string names the method for the engine and has to stay "OnAudioFilterRead",
// whatever the C++ method is called.
tressel::ClassDef<LevelGenerator, MovraEngine::MovraBehaviour> s_LevelGenerator(
    "Game.dll", "Game", "LevelGenerator",
    [](tressel::ClassBuilder<LevelGenerator>& c) { c.Method<&LevelGenerator::OnAudioFilterRead>("OnAudioFilterRead"); });
tressel::ClassDef<HalvingFilter, MovraEngine::MovraBehaviour> s_HalvingFilter(
    "Game.dll", "Game", "HalvingFilter",
    [](tressel::ClassBuilder<HalvingFilter>& c) { c.Method<&HalvingFilter::OnAudioFilterRead>("OnAudioFilterRead"); });
tressel::ClassDef<BrokenFilter, MovraEngine::MovraBehaviour> s_BrokenFilter(
    "Game.dll", "Game", "BrokenFilter",
    [](tressel::ClassBuilder<BrokenFilter>& c) { c.Method<&BrokenFilter::OnAudioFilterRead>("OnAudioFilterRead"); });

// Runs a small audio kit at 8,000 Hz in stereo with a source that plays a constant 0.5. With a
// flat input the expected output is plain arithmetic: 0.5 untouched, 0.25 halved.
class AudioScriptFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the hook goes in, because some tests count messages or expect none, and
        // text left by an earlier test would spoil that.
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        AudioKit::SystemSettings settings;
        settings.outputRate = 8000;
        settings.outputChannels = 2;
        // The mix goes to memory, where LastLeft() can read it back; no test needs a sound device.
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
        m_Object = CreateGameObject("Filtered", "Transform", "AudioSource", nullptr);
        m_Source = dynamic_cast<::AudioSource*>(m_Object->FindComponentDerived(::AudioSource::kClassId));
        // With this pan level the clip's 0.5 arrives as 0.5 in the left output, which the expected
        // values rely on.
        m_Source->SetPanLevel(0.0f);
        // One second of mono sound. No test mixes more than 1,024 frames, so the 8,000 samples
        // cannot run out in the middle of a check.
        m_Clip = ::AudioClip::Create("level", 8000, 1, 8000, false, false);
        std::vector<float> level(8000, 0.5f);
        m_Clip->SetData(level.data(), 8000, 0);
        m_Source->SetClip(m_Clip);
    }
    void TearDown() override
    {
        // The object goes first because its source still refers to the clip, and both go before
        // the manager shuts the kit down. The console hook comes off last, so messages from these
        // steps are still captured.
        DestroyObjectImmediately(m_Object);
        DestroyObjectNoChecks(m_Clip);
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
    }
    // Adds the script through the managed AddComponent, the route a game script takes, and returns
    // the managed object. Tests that need the native behaviour get it with
    // ScriptApi::ObjectFromManaged. A null `to` means the fixture's own object.
    template <class T>
    T* AddScript(GameObject* to = nullptr)
    {
        auto* managed = reinterpret_cast<MovraEngine::GameObject*>(GetScriptingWrapper(to != nullptr ? to : m_Object));
        return MovraEngine::CastTo<T>(managed->AddComponent(MovraEngine::TypeOfClass<T>()));
    }
    // The left output of the last `frames` frames mixed.
    float LastLeft()
    {
        // Samples are interleaved left, right, so the last frame's left value is second from the
        // end: for 512 captured frames that is index 1,022 of 1,024. Something must have been
        // mixed before this is called.
        const std::vector<float>& out = GetAudioManager().GetSystem()->Captured();
        return out[out.size() - 2];
    }
    // The fixture destroys the object and the clip itself; the source is a component and goes with
    // its object.
    GameObject* m_Object = nullptr;
    ::AudioSource* m_Source = nullptr;
    ::AudioClip* m_Clip = nullptr;
};

TEST_F(AudioScriptFilterTest, TheScriptFiltersEveryBlockWhileEnabled)
{
    HalvingFilter* script = AddScript<HalvingFilter>();
    ASSERT_NE(script, nullptr);
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(script);
    ASSERT_TRUE(AudioCustomFilter::IsScriptFilter(native));
    m_Source->Play();
    // Reset after Play() so that the count covers just the Mix() call below.
    HalvingFilter::s_Blocks = 0;
    GetAudioManager().GetSystem()->Mix(512);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f) << "halved by the script";
    EXPECT_EQ(HalvingFilter::s_Blocks, 1);
    EXPECT_EQ(HalvingFilter::s_Channels, 2);

    // Disabling does not stop the source. The clip plays on at 0.5 and the block count stays at 1,
    // which shows that the script was not called at all, rather than called with its result
    // dropped.
    native->SetEnabled(false);
    GetAudioManager().GetSystem()->Mix(512);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f) << "a disabled behaviour leaves the block as it is";
    EXPECT_EQ(HalvingFilter::s_Blocks, 1);
}

TEST_F(AudioScriptFilterTest, AUnitIsMadeBypassedAndRunsWhileItsBehaviourIsInItsManagers)
{
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>());
    // Passing false makes this a pure lookup that returns null when no filter exists yet, so a
    // result here proves that something else made the filter.
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->GetUnit(), nullptr);
    EXPECT_FALSE(filter->GetUnit()->Bypass()) << "the enabled behaviour joined its managers";
    native->SetEnabled(false);
    EXPECT_TRUE(filter->GetUnit()->Bypass());
    native->SetEnabled(true);
    EXPECT_FALSE(filter->GetUnit()->Bypass());

    // Built by hand on the ID of a behaviour that is already enabled, yet it starts bypassed:
    // joining the managers lifts the bypass, not the enabled state by itself. The local is
    // destroyed before TearDown() closes the kit.
    AudioCustomFilter fresh(native->GetInstanceID());
    ASSERT_NE(fresh.GetUnit(), nullptr);
    EXPECT_TRUE(fresh.GetUnit()->Bypass()) << "a new unit waits for its behaviour to join";
}

TEST_F(AudioScriptFilterTest, ASourceMakesNoScriptUnitOnAnInactiveObject)
{
    // Deactivated before the script is added, so the behaviour does not join its managers and no
    // filter is made on that path. That leaves the source's own collecting as the thing under
    // test.
    m_Object->Deactivate(0);
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>());
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(AudioCustomFilter::ForBehaviour(native, false), nullptr);
    std::vector<AudioKit::DSP*> units;
    EXPECT_FALSE(m_Source->CollectFilterUnits(units, true));
    EXPECT_EQ(AudioCustomFilter::ForBehaviour(native, false), nullptr);

    // Once the object is active, collecting yields exactly one unit, and it is the one the
    // behaviour's filter owns, not a second one made for the source.
    m_Object->Activate();
    EXPECT_TRUE(m_Source->CollectFilterUnits(units, true));
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], filter->GetUnit());
}

TEST_F(AudioScriptFilterTest, AListenerMakesNoScriptUnitOnAnInactiveObject)
{
    GameObject* ears = CreateGameObject("Ears", "Transform", "AudioListener", nullptr);
    auto* listener = dynamic_cast<::AudioListener*>(ears->FindComponentDerived(::AudioListener::kClassId));
    ASSERT_NE(listener, nullptr);
    ears->Deactivate(0);
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>(ears));
    ASSERT_NE(native, nullptr);
    // Applying the filters must skip the inactive object's script without making a filter for it.
    listener->ApplyFilters();
    EXPECT_EQ(AudioCustomFilter::ForBehaviour(native, false), nullptr);

    ears->Activate();
    listener->ApplyFilters();
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    EXPECT_NE(filter->GetUnit(), nullptr);
    // The fixture does not know this object, so the test has to destroy it before the kit shuts
    // down.
    DestroyObjectImmediately(ears);
}

TEST_F(AudioScriptFilterTest, AThrowingScriptLeavesTheBlockAndIsLoggedPerBlock)
{
    AddScript<BrokenFilter>();
    m_Source->Play();
    // Each call mixes one block, so the script throws twice and two log entries are due. The
    // exception must not stop the mix or the source.
    GetAudioManager().GetSystem()->Mix(256);
    GetAudioManager().GetSystem()->Mix(256);
    EXPECT_FLOAT_EQ(LastLeft(), 0.5f);
    size_t logged = 0;
    // Counts the matches by searching again from one character past the last hit until find()
    // reports npos.
    for (size_t at = TestConsoleText().find("filter broke"); at != std::string::npos;
         at = TestConsoleText().find("filter broke", at + 1))
        ++logged;
    EXPECT_EQ(logged, 2u) << TestConsoleText();
}

TEST_F(AudioScriptFilterTest, OtherBlockSizesGetAFreshArrayStartingWithTheSharedOne)
{
    AudioScriptBufferManager& buffers = GetAudioManager().GetScriptBuffers();
    const int kept = buffers.GetFilterLength();
    EXPECT_EQ(kept, 2048) << "1,024 frames of the 2 output channels";
    auto shared = static_cast<Floats*>(buffers.GetFilterArray(kept));
    // Every element holds its own index, so a copied start can be recognised: element 1,023 of the
    // shorter array must read 1,023.
    for (int i = 0; i < kept; ++i)
        shared->Items()[i] = static_cast<float>(i);
    EXPECT_EQ(buffers.GetFilterArray(kept), shared) << "the same array for its own length";
    // 512 frames of 2 channels.
    auto fresh = static_cast<Floats*>(buffers.GetFilterArray(1024));
    ASSERT_NE(fresh, shared);
    ASSERT_EQ(fresh->length, 1024u);
    EXPECT_EQ(fresh->Items()[1023], 1023.0f);
    EXPECT_NE(buffers.GetFilterArray(1024), fresh) << "not kept";
}

TEST_F(AudioScriptFilterTest, ReleasingAFilterPlayedByASourceStopsIt)
{
    HalvingFilter* script = AddScript<HalvingFilter>();
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(script);
    m_Source->Play();
    // Gives the source a one-shot besides its main sound, so the release has both to stop.
    m_Source->PlayOneShot(m_Clip, 1.0f);
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->GetUnit(), nullptr);
    // The clip is the sound here, so the link from the filter to its source is set by hand to
    // reach the release path for a played filter.
    filter->SetPlayingSource(m_Source);
    filter->ReleaseUnit();
    EXPECT_EQ(filter->GetUnit(), nullptr);
    EXPECT_FALSE(m_Source->IsPlaying());
    EXPECT_TRUE(m_Source->GetOneShots().empty());
}
TEST_F(AudioScriptFilterTest, ASourceWithoutAClipPlaysItsScriptFilter)
{
    LevelGenerator* script = AddScript<LevelGenerator>();
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(script);
    // Without a clip, Play() looks for a script filter on the object and uses its unit as the
    // sound.
    m_Source->SetClip(nullptr);
    m_Source->Play();
    ASSERT_TRUE(m_Source->IsPlaying());
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetUnit()->Chain(), nullptr) << "the unit is the channel's sound, not a filter in a chain";
    LevelGenerator::s_Blocks = 0;
    GetAudioManager().GetSystem()->Mix(256);
    EXPECT_EQ(LevelGenerator::s_Blocks, 1);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f) << "the script's values are the sound";

    // Stopped, the unit is free again: a clip played next goes through it as a filter.
    m_Source->Stop(true);
    EXPECT_FALSE(m_Source->IsPlaying());
    GetAudioManager().GetSystem()->Mix(256);
    EXPECT_EQ(LastLeft(), 0.0f);
    m_Source->SetClip(m_Clip);
    m_Source->Play();
    // The generator overwrites whatever it gets, so the output is 0.25 in both roles. The chain is
    // what tells them apart: null as the sound, set as a filter.
    EXPECT_NE(filter->GetUnit()->Chain(), nullptr);
    GetAudioManager().GetSystem()->Mix(256);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f);

    // Played again without a clip, the filter going away stops the source.
    m_Source->SetClip(nullptr);
    m_Source->Play();
    ASSERT_TRUE(m_Source->IsPlaying());
    // Released by ID while the behaviour is still alive. The test does not use `filter` after this
    // call.
    AudioCustomFilter::ReleaseForBehaviour(native->GetInstanceID());
    EXPECT_FALSE(m_Source->IsPlaying());
    GetAudioManager().GetSystem()->Mix(256);
    EXPECT_EQ(LastLeft(), 0.0f);
}

TEST_F(AudioScriptFilterTest, AScriptBesideTheListenerFiltersTheListenerChain)
{
    // The script is added first and the listener second, so the listener has to pick up a filter
    // that already exists.
    GameObject* ears = CreateGameObject("Ears", "Transform", nullptr);
    ASSERT_NE(ears, nullptr);
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>(ears));
    ASSERT_NE(AddComponentByClassName(*ears, "AudioListener", nullptr), nullptr);
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr);
    const std::vector<AudioKit::DSP*>& chain = GetAudioManager().GetChannelGroupFX_IgnoreVolume()->Units();
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], filter->GetUnit());

    // The source's own object has no script here, so the drop from 0.5 to 0.25 can come only from
    // the listener's chain.
    m_Source->Play();
    GetAudioManager().GetSystem()->Mix(512);
    EXPECT_FLOAT_EQ(LastLeft(), 0.25f) << "every source with effects plays through the listener's filters";
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
    DestroyObjectImmediately(ears);
}

TEST_F(AudioScriptFilterTest, OnlyAScriptFilterFirstOnTheObjectCanBeTheSound)
{
    // The low-pass filter is added before the script and so comes first on the object. The script
    // behind it is not used: the source stays stopped and the console names the object.
    ASSERT_NE(AddComponentByClassName(*m_Object, "AudioLowPassFilter", nullptr), nullptr);
    AddScript<LevelGenerator>();
    m_Source->SetClip(nullptr);
    m_Source->Play();
    EXPECT_FALSE(m_Source->IsPlaying());
    EXPECT_NE(TestConsoleText().find("Only custom filters can be played. Please add a custom filter or an audioclip "
                                     "to the audiosource (Filtered)."),
              std::string::npos)
        << TestConsoleText();
}

// A kit restart makes every script filter's unit again, bypassed while its behaviour is
// disabled.
TEST_F(AudioScriptFilterTest, AKitRestartRemakesScriptFilterUnitsBypassedWhenDisabled)
{
    auto* on = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>());
    GameObject* other = CreateGameObject("Other", "Transform", nullptr);
    auto* off = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>(other));
    // Disabled before the restart, so the new unit must take its bypass from the behaviour's
    // present state.
    off->SetEnabled(false);
    GetAudioManager().ReloadAudioSystem();
    for (::MovraBehaviour* behaviour : {on, off})
    {
        // Looked up again after the restart instead of being kept from before it.
        AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(behaviour, false);
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(filter->GetUnit(), nullptr);
        // Expects false for `on` and true for `off`.
        EXPECT_EQ(filter->GetUnit()->Bypass(), behaviour == off);
    }
    DestroyObjectImmediately(other);
}

// The behaviour's filter follows the behaviour: made when it joins its managers, bypassed while
// it is disabled, deleted with it (which stops a source that plays it).
TEST_F(AudioScriptFilterTest, TheBehavioursFilterIsMadeWhenItJoinsBypassedWhileDisabledAndDeletedWithIt)
{
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<LevelGenerator>());
    ASSERT_NE(native, nullptr);
    AudioCustomFilter* filter = AudioCustomFilter::ForBehaviour(native, false);
    ASSERT_NE(filter, nullptr) << "made when the behaviour joined its managers";
    ASSERT_NE(filter->GetUnit(), nullptr);
    EXPECT_EQ(native->GetAudioFilterDSP(), filter->GetUnit());
    EXPECT_FALSE(filter->GetUnit()->Bypass());
    native->SetEnabled(false);
    EXPECT_TRUE(filter->GetUnit()->Bypass());
    native->SetEnabled(true);
    EXPECT_FALSE(filter->GetUnit()->Bypass());

    m_Source->SetClip(nullptr);
    m_Source->Play();
    ASSERT_TRUE(m_Source->IsPlaying());
    // Read before the destruction, since `native` must not be touched afterwards; the ID can still
    // be looked up to show that the object is gone.
    const int32_t id = native->GetInstanceID();
    DestroyObjectImmediately(native);
    ASSERT_EQ(FindObjectByInstanceId(id), nullptr);
    EXPECT_FALSE(m_Source->IsPlaying()) << "the filter it played went with the behaviour";
}

// The manager outside the table lives in a static, made before any filter: at exit its
// shut-down releases the filters still registered, so their list has to outlive it.
TEST_F(AudioScriptFilterTest, TheProcessExitsCleanlyWithAPlayingFilterStillRegistered)
{
    auto* native = ScriptApi::ObjectFromManaged<::MovraBehaviour>(AddScript<HalvingFilter>());
    m_Source->Play();
    GetAudioManager().GetSystem()->Mix(256);
    ASSERT_NE(AudioCustomFilter::ForBehaviour(native, false), nullptr);
    // The exit happens in a child process, where the static destructors run with the filter still
    // registered; a crash there would change the exit code. The parent process carries on to
    // TearDown() as usual.
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
}

// A plain TEST, because the fixture would open the kit in SetUp(). It also relies on earlier tests
// having shut the kit down again, as the fixture's TearDown() does.
TEST(AudioScriptFilterAlone, ASourceWithNeitherClipNorFilterLeavesTheKitClosed)
{
    GameObject* object = CreateGameObject("Quiet", "Transform", "AudioSource", nullptr);
    auto* source = dynamic_cast<::AudioSource*>(object->FindComponentDerived(::AudioSource::kClassId));
    source->Play();
    EXPECT_EQ(GetAudioManager().GetExistingSystem(), nullptr);
    DestroyObjectImmediately(object);
}
} // namespace AudioScriptFilterTests
