// The audio internal calls and the managed audio classes over a memory-output kit: the
// sample-data checks, pitch refusals, the play forms' translation into one `when`, one-shots
// of missing clips, clip creation with its callbacks, PlayClipAtPosition and the output data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "base/ThreadId.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Audio/AudioBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "tests/Runtime/ScriptingBindings/InternalCallTestCalls.h"

namespace AudioCallsTests
{
using InternalCallTests::Call;
using InternalCallTests::Raised;
using Floats = tressel::ArrayOf<float>;

// Clips and output share this rate, so one clip frame is one output frame and expected positions
// are plain counts. It also divides evenly: a quarter second is 2000 frames and a half second
// 4000.
constexpr int kRate = 8000;

// Runs once for the whole test program, before the first test. It starts the class system, the
// scripting runtime and the managers that the tests share, while the audio system itself is
// started and shut down by the fixture for each test.
class AudioCallsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            AudioModule::Register();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineAudio();
        RegisterAudioBindings();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        // The game's image too: the script filters of the filter suite live there.
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // Both names are set before OnAfterLoad runs. Game.dll is also the image under which
        // ClipListener is defined below.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        // PlayClipAtPosition needs both managers: its test counts the pending delayed calls and
        // changes the time scale.
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        ::Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
    }
};
::testing::Environment* const g_AudioCallsEnvironment =
    ::testing::AddGlobalTestEnvironment(new AudioCallsEnvironment);

// Records what the clip callbacks were given.
struct ClipListener : tressel::Object
{
    // The callbacks are static methods without a target object, so their records must be static as
    // well. They outlive a single test, so a test that relies on counts resets them or compares
    // with an earlier value.
    static inline std::vector<int32_t> s_Positions;
    static inline int32_t s_Reads = 0;
    static void OnRead(Floats* data)
    {
        ++s_Reads;
        for (uint32_t i = 0; i < data->length; ++i)
            data->Items()[i] = 0.25f;
    }
    static void OnPosition(int32_t position) { s_Positions.push_back(position); }
    // Writes one sample before raising, so a block that was copied despite the exception would
    // begin with 0.75 and could be told from silence.
    static void OnReadFails(Floats* data)
    {
        data->Items()[0] = 0.75f;
        tressel::RaiseException("System", "InvalidOperationException", "reader broke");
    }
};
// A namespace-scope object, so the class is defined during static initialisation, before the
// environment starts the runtime. ListenerDelegate can find only the methods named here.
tressel::ClassDef<ClipListener> s_ClipListener("Game.dll", "Game", "AudioClipListener",
                                               [](tressel::ClassBuilder<ClipListener>& c) {
    c.Method<&ClipListener::OnRead>("OnRead");
    c.Method<&ClipListener::OnPosition>("OnPosition");
    c.Method<&ClipListener::OnReadFails>("OnReadFails");
});

// Looks the method up by name and by its one parameter, then wraps it in a delegate of type D. The
// target is null because the listener methods are static. D must match the method's signature,
// which the cast does not check.
template <class D>
D* ListenerDelegate(const char* method)
{
    tressel::MethodHandle handle = tressel::FindMethod(tressel::ClassOf<ClipListener>(), method, 1);
    return static_cast<D*>(tressel::CreateDelegate(tressel::ClassOf<D>(), nullptr, handle.method));
}

tressel::String* Text(const char* text) { return tressel::NewString(text); }

class AudioCallsTest : public ::testing::Test
{
protected:
    // Also called directly by the play-forms test to restart audio between rows, so it has to
    // leave a clean state each time: empty console text and a newly initialised manager. With
    // memory output, the mixed samples can be read back through Captured().
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        AudioKit::SystemSettings settings;
        settings.outputRate = kRate;
        settings.outputChannels = 2;
        settings.output = AudioKit::OutputKind::Memory;
        GetAudioManager().Init(settings);
    }
    void TearDown() override
    {
        // Sources go before the clips they point to, and both go before the audio system shuts
        // down. The hook is removed last, so it stays in place during the whole clean-up.
        for (GameObject* go : m_Objects)
            DestroyObjectImmediately(go);
        for (::AudioClip* clip : m_Clips)
            DestroyObjectNoChecks(clip);
        GetAudioManager().Shutdown();
        SetConsoleOutputHook(nullptr);
    }
    // Fetches the system anew at each call, because a test may restart the manager. It
    // dereferences the pointer, so use it only while the manager is initialised.
    AudioKit::System& Kit() { return *GetAudioManager().GetSystem(); }

    ::AudioSource* MakeSource()
    {
        GameObject* go = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
        m_Objects.push_back(go);
        auto* source = dynamic_cast<::AudioSource*>(go->FindComponentDerived(::AudioSource::kClassId));
        // A pan level of 0 makes the source 2D, so its distance from a listener does not change
        // the levels the tests compare.
        source->SetPanLevel(0.0f);
        return source;
    }
    ::AudioClip* Constant(int frames, int channels, float value)
    {
        ::AudioClip* clip = ::AudioClip::Create("clip", frames, channels, kRate, false, false);
        // Samples are interleaved: 100 frames of 2 channels take 200 floats. SetData is given the
        // number of frames, not of floats.
        std::vector<float> data(static_cast<size_t>(frames * channels), value);
        clip->SetData(data.data(), frames, 0);
        m_Clips.push_back(clip);
        return clip;
    }
    // The fill value often serves as a marker: a test passes something like -1 or 7, which the
    // audio would not produce there, and later sees whether the call wrote to the array.
    static Floats* NewFloats(int length, float value = 0.0f)
    {
        auto* array = static_cast<Floats*>(ScriptApi::NewArray(tressel::ClassOf<float>(), length));
        for (int i = 0; i < length; ++i)
            array->Items()[i] = value;
        return array;
    }
    // The first output frame whose left sample is not silent (the frame count when none is).
    size_t FirstSound()
    {
        // The output is interleaved stereo, so out.size() / 2 is the frame count and 2 * first is
        // the left sample of a frame.
        const std::vector<float>& out = Kit().Captured();
        size_t first = 0;
        while (first < out.size() / 2 && out[2 * first] == 0.0f)
            ++first;
        return first;
    }

    // TearDown destroys what is listed here. A test that destroys an object itself must take it
    // off the list, or it would be destroyed twice.
    std::vector<GameObject*> m_Objects;
    std::vector<::AudioClip*> m_Clips;
};

TEST_F(AudioCallsTest, SampleDataWritesCheckTheOffsetAndTheArrayAndReadsWrap)
{
    ::AudioClip* clip = Constant(100, 2, 0.5f);
    ScriptingObjectPtr self = GetScriptingWrapper(clip);
    const char* set = "MovraEngine.AudioClip::SetData";
    const char* get = "MovraEngine.AudioClip::GetData";
    struct Case
    {
        const char* call;
        int offset;
        int length;
        const char* raised;
    };
    // The clip has 100 frames, so 99 is its last valid offset, and 2 floats are exactly one stereo
    // frame there. Writes refuse 100 and -1, while reads accept the same offsets. An empty
    // expected text means that nothing is raised.
    const Case cases[] = {
        {set, 100, 4, "ArgumentException: AudioClip.SetData failed; invalid offsetSamples"},
        {set, -1, 4, "ArgumentException: AudioClip.SetData failed; invalid offsetSamples"},
        {set, 0, 0, "ArgumentException: AudioClip.SetData failed; invalid data"},
        {get, 100, 4, ""},
        {get, -1, 4, ""},
        {set, 99, 2, ""},
        {get, 99, 2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + " at " + std::to_string(c.offset));
        Floats* data = NewFloats(c.length, 0.125f);
        EXPECT_EQ(Raised([&] { Call<void>(c.call, self, static_cast<ScriptingArrayPtr>(data), c.offset); }), c.raised);
    }
    // A null array is refused by a write with the same message as an empty one, whereas a read
    // ignores it.
    EXPECT_EQ(Raised([&] { Call<void>(set, self, static_cast<ScriptingArrayPtr>(nullptr), 0); }),
              "ArgumentException: AudioClip.SetData failed; invalid data");
    EXPECT_EQ(Raised([&] { Call<void>(get, self, static_cast<ScriptingArrayPtr>(nullptr), 0); }), "");

    // A read at an offset past the end wraps to the clip's start, as a recording's ring does.
    Floats* first = NewFloats(2, 0.0f);
    first->Items()[0] = 0.25f;
    first->Items()[1] = 0.75f;
    Call<void>(set, self, static_cast<ScriptingArrayPtr>(first), 0);
    // Offset 100 of a 100-frame clip lands on frame 0, where 0.25 and 0.75 were just written. The
    // -9 fill shows that both samples really were read.
    Floats* wrapped = NewFloats(2, -9.0f);
    Call<void>(get, self, static_cast<ScriptingArrayPtr>(wrapped), 100);
    EXPECT_NEAR(wrapped->Items()[0], 0.25f, 1e-3f);
    EXPECT_NEAR(wrapped->Items()[1], 0.75f, 1e-3f);

    // 1,001 floats of a stereo clip read 500 frames: the last float stays as it was.
    Floats* odd = NewFloats(1001, -9.0f);
    ::AudioClip* longer = Constant(600, 2, 0.5f);
    Call<void>(get, GetScriptingWrapper(longer), static_cast<ScriptingArrayPtr>(odd), 0);
    EXPECT_EQ(odd->Items()[0], 0.5f);
    EXPECT_EQ(odd->Items()[999], 0.5f);
    EXPECT_EQ(odd->Items()[1000], -9.0f);
}

TEST_F(AudioCallsTest, MissingObjectsRaiseEmptyNullReferences)
{
    EXPECT_EQ(Raised([] { Call<float>("MovraEngine.AudioClip::get_length", static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    EXPECT_EQ(Raised([] {
                  Call<void>("MovraEngine.AudioSource::set_volume", static_cast<ScriptingObjectPtr>(nullptr), 0.5f);
              }),
              "NullReferenceException: ");
    // A one-shot of a null clip tests the clip first: nothing is raised for a destroyed source.
    ::AudioSource* source = MakeSource();
    // The wrapper is taken while the source is alive and stays in hand after the source is
    // destroyed, which gives a managed object without its native side.
    ScriptingObjectPtr self = GetScriptingWrapper(source);
    DestroyObjectImmediately(m_Objects.back());
    // The source's object is already gone, so TearDown must not find it in the list.
    m_Objects.pop_back();
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.AudioSource::PlayOneShot", self, static_cast<ScriptingObjectPtr>(nullptr),
                             1.0f);
              }),
              "");
    // The same wrapper does raise in a call that needs the source, so the silence above comes from
    // the null clip and not from the source still being usable.
    EXPECT_EQ(Raised([&] { Call<bool>("MovraEngine.AudioSource::get_isPlaying", self); }), "NullReferenceException: ");
}

TEST_F(AudioCallsTest, PitchRefusalsWarnAndKeepThePitch)
{
    ::AudioSource* source = MakeSource();
    ScriptingObjectPtr self = GetScriptingWrapper(source);
    const char* setPitch = "MovraEngine.AudioSource::set_pitch";
    // A valid pitch is set first so that the last check has something to compare: both refused
    // values must leave 1.5 in place.
    Call<void>(setPitch, self, 1.5f);
    Call<void>(setPitch, self, std::numeric_limits<float>::infinity());
    EXPECT_NE(TestConsoleText().find("Attempt to set pitch to infinite value from script ignored!"), std::string::npos);
    Call<void>(setPitch, self, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NE(TestConsoleText().find("Attempt to set pitch to NaN value from script ignored!"), std::string::npos);
    EXPECT_EQ(Call<float>("MovraEngine.AudioSource::get_pitch", self), 1.5f);
}

TEST_F(AudioCallsTest, PlayFormsBecomeOneStartTime)
{
    // The lambdas capture nothing, so they convert to plain function pointers. `first` is the
    // output frame at which sound must begin, and `warns` tells whether the deprecation message is
    // expected.
    struct Case
    {
        const char* name;
        void (*play)(ScriptingObjectPtr);
        size_t first;
        bool warns;
    };
    const Case cases[] = {
        {"Play(0)", [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::Play", s, uint64_t{0}); }, 0, false},
        // 44,100 samples at 44.1 kHz: one second later.
        {"Play(44100)", [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::Play", s, uint64_t{44100}); },
         static_cast<size_t>(kRate), true},
        {"PlayDelayed(-2)", [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::PlayDelayed", s, -2.0f); },
         0, false},
        {"PlayDelayed(0.5)", [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::PlayDelayed", s, 0.5f); },
         static_cast<size_t>(kRate / 2), false},
        {"PlayScheduled(-1)",
         [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::PlayScheduled", s, -1.0); }, 0, false},
        {"PlayScheduled(0.25)",
         [](ScriptingObjectPtr s) { Call<void>("MovraEngine.AudioSource::PlayScheduled", s, 0.25); },
         static_cast<size_t>(kRate / 4), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh audio system, so its start frame is counted from an empty capture,
        // and SetUp clears the console so that a warning belongs to this row alone. Earlier
        // sources and clips stay in the lists until TearDown.
        GetAudioManager().Shutdown();
        SetUp();
        ::AudioSource* source = MakeSource();
        source->SetClip(Constant(kRate * 2, 1, 0.5f));
        c.play(GetScriptingWrapper(source));
        GetAudioManager().ProcessScheduledSources();
        // This mixes 12000 frames. The latest expected start is 8000, so every row has room to
        // sound, and a source that never starts yields 12000 and fails the comparison. The clip's
        // 16000 frames outlast the mix.
        Kit().Mix(static_cast<uint32_t>(kRate * 3 / 2));
        EXPECT_EQ(FirstSound(), c.first);
        EXPECT_EQ(TestConsoleText().find("Delayed playback via the optional argument of Play is deprecated") !=
                      std::string::npos,
                  c.warns);
    }
}

TEST_F(AudioCallsTest, PropertiesReachTheSource)
{
    ::AudioSource* source = MakeSource();
    // The wrapper is viewed as the managed class, so the calls below go through its own methods
    // instead of being looked up by name.
    auto* managed = reinterpret_cast<MovraEngine::AudioSource*>(GetScriptingWrapper(source));
    managed->set_volume(0.25f);
    managed->set_loop(true);
    managed->set_priority(7);
    managed->set_minDistance(2.0f);
    managed->set_maxDistance(40.0f);
    managed->set_rolloffMode(1);
    managed->set_velocityUpdateMode(2);
    managed->set_ignoreListenerPause(true);
    // Volume, loop and later the clip are read from the native source, which shows that the
    // setters reached it. The other properties are read back through the managed getters, so they
    // are checked as round trips.
    EXPECT_EQ(source->GetVolume(), 0.25f);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_EQ(managed->get_priority(), 7);
    EXPECT_EQ(managed->get_minDistance(), 2.0f);
    EXPECT_EQ(managed->get_maxDistance(), 40.0f);
    EXPECT_EQ(managed->get_rolloffMode(), 1);
    EXPECT_EQ(managed->get_velocityUpdateMode(), 2);
    EXPECT_TRUE(managed->get_ignoreListenerPause());
    ::AudioClip* clip = Constant(800, 1, 0.5f);
    managed->set_clip(reinterpret_cast<MovraEngine::AudioClip*>(GetScriptingWrapper(clip)));
    EXPECT_EQ(source->GetClip(), clip);
    EXPECT_EQ(managed->get_clip()->get_samples(), 800);
    // 800 frames at 8000 per second last 0.1 s.
    EXPECT_FLOAT_EQ(managed->get_clip()->get_length(), 0.1f);
    managed->set_clip(nullptr);
    EXPECT_EQ(managed->get_clip(), nullptr);
}

TEST_F(AudioCallsTest, OneShotsPlayAtFullScaleByDefault)
{
    ::AudioSource* source = MakeSource();
    auto* managed = reinterpret_cast<MovraEngine::AudioSource*>(GetScriptingWrapper(source));
    ::AudioClip* clip = Constant(400, 1, 0.5f);
    // The volume scale is left out on purpose, so the default argument is what gets tested.
    managed->PlayOneShot(reinterpret_cast<MovraEngine::AudioClip*>(GetScriptingWrapper(clip)));
    ASSERT_EQ(source->GetOneShots().size(), 1u);
    Kit().Mix(100);
    const std::vector<float>& out = Kit().Captured();
    // 100 mixed frames give 200 floats. Indices 10 and 11 are the left and right samples of frame
    // 5, well inside the 400-frame clip.
    ASSERT_GE(out.size(), 20u);
    EXPECT_FLOAT_EQ(out[10], 0.5f) << "volume scale 1: the clip's own level on each side";
    EXPECT_FLOAT_EQ(out[11], 0.5f);
}

TEST_F(AudioCallsTest, CreateChecksItsArgumentsInOrder)
{
    struct Case
    {
        const char* name;
        tressel::String* clipName;
        int length, channels, frequency;
        const char* raised;
    };
    // Each of the first three rows also has bad values in the arguments after the one it names, so
    // the message shows which check comes first. With length, channels and frequency all 0, for
    // instance, the length is what is reported.
    const Case cases[] = {
        {"null name first", nullptr, 0, 0, 0, "NullReferenceException: "},
        {"length before channels", Text("a"), 0, 0, 0, "ArgumentException: Length of created clip must be larger than 0"},
        {"channels", Text("a"), 10, 0, 0, "ArgumentException: Number of channels in created clip must be greater than 0"},
        {"frequency", Text("a"), 10, 1, -5, "ArgumentException: Frequency in created clip must be greater than 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Raised([&] { MovraEngine::AudioClip::Create(c.clipName, c.length, c.channels, c.frequency, false, false); }),
                  c.raised);
    }
    MovraEngine::AudioClip* clip = MovraEngine::AudioClip::Create(Text("made"), 441, 2, 44100, false, false);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->get_samples(), 441);
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_frequency(), 44100);
    EXPECT_TRUE(clip->get_isReadyToPlay());
    // Without a download a clip stays ready, also once its sound went with the kit.
    GetAudioManager().CloseAudioSystem();
    EXPECT_TRUE(clip->get_isReadyToPlay());
    ::AudioClip* native = ScriptApi::ObjectFromManaged<::AudioClip>(clip);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(std::string(native->GetName()), "made");
    // Clips made through the managed Create do not pass through Constant, so they must be added to
    // the list by hand for TearDown to destroy them.
    m_Clips.push_back(native);
}

TEST_F(AudioCallsTest, ClipCallbacksAreStoredAndInvoked)
{
    auto* reader = ListenerDelegate<MovraEngine::AudioClip::PCMReaderCallback>("OnRead");
    auto* position = ListenerDelegate<MovraEngine::AudioClip::PCMSetPositionCallback>("OnPosition");
    // A held clip is filled by its reader while it is made and its samples can be read and
    // written; a streamed one is read block by block as it plays and refuses both.
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "streamed" : "held");
        // The second pass must not see the first one's messages or counts: the read count is
        // compared with exactly 0 or 1, and the console is searched for the refusals.
        TestConsoleText().clear();
        ClipListener::s_Reads = 0;
        ClipListener::s_Positions.clear();
        MovraEngine::AudioClip* clip =
            MovraEngine::AudioClip::Create(Text("fed"), 100, 1, kRate, false, stream, reader, position);
        ::AudioClip* native = ScriptApi::ObjectFromManaged<::AudioClip>(clip);
        m_Clips.push_back(native);
        ASSERT_NE(clip->m_PCMReaderCallback, nullptr);
        // The clip's creation record names both callbacks, for every sound made of it.
        const AudioKit::CreateInfo record = native->BuildCreateInfo();
        EXPECT_NE(record.pcmReadCallback, nullptr);
        EXPECT_NE(record.pcmSetPositionCallback, nullptr);
        // The record's length is in bytes: 100 frames of one channel at 4 bytes per sample make
        // 400.
        EXPECT_EQ(record.length, 400u);
        EXPECT_EQ(ClipListener::s_Reads, stream ? 0 : 1) << "100 floats: one block";
        // The -1 fill tells the two kinds apart. The held clip overwrites it with the reader's
        // 0.25, while the streamed clip refuses and leaves it from the first sample to the last.
        Floats* samples = NewFloats(100, -1.0f);
        clip->GetData(samples, 0);
        EXPECT_EQ(samples->Items()[0], stream ? -1.0f : 0.25f);
        EXPECT_EQ(samples->Items()[99], stream ? -1.0f : 0.25f);
        clip->SetData(NewFloats(100, 0.5f), 0);
        EXPECT_EQ(TestConsoleText().find("Cannot get data from streamed sample") != std::string::npos, stream);
        EXPECT_EQ(TestConsoleText().find("Cannot set data on streamed sample") != std::string::npos, stream);
        // Playing reads the streamed clip and tells its reader the start.
        const int32_t readsBeforePlay = ClipListener::s_Reads;
        ::AudioSource* source = MakeSource();
        source->SetClip(native);
        source->Play(0.0);
        // The capture keeps growing over both passes, so this pass's sound begins at the current
        // size and not at index 0.
        const size_t mixedBefore = Kit().Captured().size();
        Kit().Mix(64);
        ASSERT_FALSE(ClipListener::s_Positions.empty());
        EXPECT_EQ(ClipListener::s_Positions.back(), 0);
        // Mixing makes the streamed clip call its reader again. The held clip already has its
        // samples, so its count must stay the same.
        EXPECT_EQ(ClipListener::s_Reads > readsBeforePlay, stream);
        ASSERT_GT(Kit().Captured().size(), mixedBefore);
        EXPECT_NE(Kit().Captured()[mixedBefore], 0.0f) << "the samples reach the output";
        // Without the stop, this source could still sound in the next pass's mix and make its
        // output check succeed for the wrong reason.
        source->Stop();
    }
    MovraEngine::AudioClip* fed =
        MovraEngine::AudioClip::Create(Text("fed"), 100, 1, kRate, false, true, reader, position);
    m_Clips.push_back(ScriptApi::ObjectFromManaged<::AudioClip>(fed));
    // Making the clip may or may not have called the reader, so the direct call below is checked
    // against this count and not against a fixed number.
    const int32_t readsAtCreation = ClipListener::s_Reads;
    Floats* block = NewFloats(8);
    fed->InvokePCMReaderCallback_Internal(block);
    EXPECT_EQ(ClipListener::s_Reads, readsAtCreation + 1);
    // The last of the 8 samples is checked, which shows that the reader was handed the whole
    // block.
    EXPECT_EQ(block->Items()[7], 0.25f);
    fed->InvokePCMSetPositionCallback_Internal(42);
    ASSERT_FALSE(ClipListener::s_Positions.empty());
    EXPECT_EQ(ClipListener::s_Positions.back(), 42);

    // Without callbacks the module's requests are ignored.
    MovraEngine::AudioClip* plain = MovraEngine::AudioClip::Create(Text("plain"), 100, 1, kRate, false, false);
    m_Clips.push_back(ScriptApi::ObjectFromManaged<::AudioClip>(plain));
    Floats* untouched = NewFloats(4, -1.0f);
    plain->InvokePCMReaderCallback_Internal(untouched);
    plain->InvokePCMSetPositionCallback_Internal(3);
    EXPECT_EQ(untouched->Items()[0], -1.0f);
    // The last recorded position is still 42, so the request for position 3 reached no listener.
    EXPECT_EQ(ClipListener::s_Positions.back(), 42);
}

TEST_F(AudioCallsTest, AReaderThatThrowsLeavesItsBlockSilentAndIsLogged)
{
    // 5,000 frames: a cached block of 4,096 floats, then a block of its own.
    auto* reader = ListenerDelegate<MovraEngine::AudioClip::PCMReaderCallback>("OnReadFails");
    // 5000 samples split into 4096 and 904, so the reader fails in both blocks.
    MovraEngine::AudioClip* fed =
        MovraEngine::AudioClip::Create(Text("broken"), 5000, 1, kRate, false, false, reader, nullptr);
    m_Clips.push_back(ScriptApi::ObjectFromManaged<::AudioClip>(fed));
    EXPECT_NE(TestConsoleText().find("reader broke"), std::string::npos);
    Floats* samples = NewFloats(5000, 1.0f);
    fed->GetData(samples, 0);
    // The array starts at 1, so a 0 proves that silence was read. Indices 0 and 4096 are the first
    // samples of the two blocks, the very places where the reader wrote 0.75 before it raised.
    EXPECT_EQ(samples->Items()[0], 0.0f) << "the failed block is not copied";
    EXPECT_EQ(samples->Items()[4096], 0.0f);

    // A clip made after it without a reader of its own reads silence, not the cached block.
    ClipListener::s_Reads = 0;
    auto* good = ListenerDelegate<MovraEngine::AudioClip::PCMReaderCallback>("OnRead");
    MovraEngine::AudioClip* big = MovraEngine::AudioClip::Create(Text("big"), 4096, 1, kRate, false, false, good, nullptr);
    m_Clips.push_back(ScriptApi::ObjectFromManaged<::AudioClip>(big));
    // The previous clip has just filled a block of the same 4096 samples with 0.25. If that block
    // were reused uncleared, this clip would read 0.25 instead of 0.
    MovraEngine::AudioClip* quiet = MovraEngine::AudioClip::Create(Text("quiet"), 4096, 1, kRate, false, false);
    m_Clips.push_back(ScriptApi::ObjectFromManaged<::AudioClip>(quiet));
    Floats* read = NewFloats(4096, 1.0f);
    quiet->GetData(read, 0);
    EXPECT_EQ(read->Items()[100], 0.0f);
}

TEST_F(AudioCallsTest, PlayClipAtPositionTestsTheClipFirstAndScalesTheSpeakersLifeByTheTimeScale)
{
    auto gameObjects = [] {
        std::vector<::Object*> found;
        FindAllObjectsOfClass(GameObject::kClassId, &found, false);
        return found;
    };
    // Speakers are recognised by the name PlayClipAtPosition gives them, because the call returns
    // no object to hold on to.
    auto speakers = [&] {
        size_t count = 0;
        for (::Object* object : gameObjects())
            if (std::string(static_cast<GameObject*>(object)->GetName()) == MovraEngine::AudioSource::kOneShotAudioName)
                ++count;
        return count;
    };
    EXPECT_EQ(Raised([] { MovraEngine::AudioSource::PlayClipAtPosition(nullptr, MovraEngine::Vector3(1, 2, 3)); }),
              "NullReferenceException: ");
    EXPECT_EQ(speakers(), 0u) << "no speaker is left behind";

    // The clip lasts 0.1 s; game time stands still here, so a delay above 0 keeps the speaker.
    ::AudioClip* clip = Constant(800, 1, 0.5f);
    // The clip's 0.1 s times the scale gives delays of 0, 0.05 and 0.1 s. With game time standing
    // still, the test can only tell a zero delay from a positive one, not 0.05 from 0.1.
    struct Row
    {
        float timeScale;
        bool goneAfterOnePass;
    } const rows[] = {
        {0.0f, true},
        {0.5f, false},
        {1.0f, false},
    };
    for (const Row& row : rows)
    {
        MovraEngine::Time::set_timeScale(row.timeScale);
        const int callsBefore = GetDelayedCallManager().GetCallCount();
        MovraEngine::AudioSource::PlayClipAtPosition(
            reinterpret_cast<MovraEngine::AudioClip*>(GetScriptingWrapper(clip)), MovraEngine::Vector3(1, 2, 3), 0.5f);
        // The scale is global, so it is put back before an ASSERT can leave the test. It is also
        // back at 1 before the delayed calls run, so the outcome depends on the scale at the time
        // of the play call.
        MovraEngine::Time::set_timeScale(1.0f);
        ASSERT_EQ(speakers(), 1u) << row.timeScale;
        // One more pending call is the speaker's scheduled destruction. It is queued even when the
        // delay is 0.
        EXPECT_EQ(GetDelayedCallManager().GetCallCount(), callsBefore + 1) << row.timeScale;
        std::vector<int32_t> speakerIds;
        for (::Object* object : gameObjects())
        {
            auto* go = static_cast<GameObject*>(object);
            if (std::string(go->GetName()) != MovraEngine::AudioSource::kOneShotAudioName)
                continue;
            // Instance ids are kept instead of pointers, since the update below may destroy the
            // speaker and leave a pointer dangling.
            speakerIds.push_back(go->GetInstanceID());
            EXPECT_EQ(GetTransformOf(go)->GetPosition(), Vector3f(1, 2, 3));
            auto* source = dynamic_cast<::AudioSource*>(go->FindComponentDerived(::AudioSource::kClassId));
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(source->GetClip(), clip);
            EXPECT_EQ(source->GetVolume(), 0.5f);
            // A speaker destroyed at once has its behaviours switched off at once.
            EXPECT_EQ(source->IsPlaying(), !row.goneAfterOnePass) << row.timeScale;
        }
        GetDelayedCallManager().Update(kRunDynamicFrameRate);
        EXPECT_EQ(speakers() == 0u, row.goneAfterOnePass) << "time scale " << row.timeScale;
        // A speaker with a positive delay is still there and is removed by hand, so that the next
        // row again finds exactly one. For one already destroyed, the lookup gives null and
        // nothing is done.
        for (int32_t id : speakerIds)
            if (::Object* left = FindObjectByInstanceId(id))
                DestroyObjectImmediately(left);
    }
}

TEST_F(AudioCallsTest, OutputAndSpectrumDataOfThePlayingChannel)
{
    // A 1 kHz sine on both sides, 2D: the output holds it as mixed.
    ::AudioClip* clip = ::AudioClip::Create("sine", kRate, 1, kRate, false, false);
    m_Clips.push_back(clip);
    // One second of sound; at 1 kHz and 8000 samples per second, each cycle takes 8 samples.
    std::vector<float> sine(static_cast<size_t>(kRate));
    for (int i = 0; i < kRate; ++i)
        sine[static_cast<size_t>(i)] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * static_cast<float>(i) / kRate);
    clip->SetData(sine.data(), kRate, 0);
    ::AudioSource* source = MakeSource();
    auto* managed = reinterpret_cast<MovraEngine::AudioSource*>(GetScriptingWrapper(source));
    // Nothing plays yet, so the call has no channel to read from and the fill of 7 must survive.
    Floats* untouched = NewFloats(256, 7.0f);
    managed->GetOutputData(untouched, 0);
    EXPECT_EQ(untouched->Items()[0], 7.0f) << "no main channel: the array stays as it was";

    source->SetClip(clip);
    source->Play(0.0);
    Kit().Mix(4096);
    Floats* wave = NewFloats(256);
    managed->GetOutputData(wave, 1);
    const std::vector<float>& out = Kit().Captured();
    // The array holds the newest 256 of the 4096 mixed frames, oldest first. For i = 0 that is
    // frame 3840, whose right sample, channel 1, sits at index 7681.
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ(wave->Items()[i], out[static_cast<size_t>((4096 - 256 + i) * 2 + 1)]) << i;

    Floats* spectrum = NewFloats(512);
    managed->GetSpectrumData(spectrum, 0, 0);
    // 1,024 points at 8 kHz: bins of 7.8125 Hz, 1 kHz is bin 128.
    int strongest = 0;
    // Bin 0 is the starting candidate, so the search begins at 1. The strict comparison keeps the
    // lower bin when two are equal.
    for (int k = 1; k < 512; ++k)
        if (spectrum->Items()[k] > spectrum->Items()[strongest])
            strongest = k;
    EXPECT_EQ(strongest, 128);
    // The fill of 3 shows that a refused request leaves the array untouched instead of clearing
    // it.
    Floats* refused = NewFloats(100, 3.0f);
    managed->GetSpectrumData(refused, 0, 0);
    EXPECT_EQ(refused->Items()[0], 3.0f) << "a count that is no power of two is refused";
}
} // namespace AudioCallsTests
