// The platform facades: input arrays and constants, time and random forwarders,
// preferences, logging, displays, the application's level forms and log callback,
// movies and the on-screen keyboard.
#include "Runtime/Scene/TimeManager.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "tests/scripting-api/MovraEngine/Core/CoreFakes.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace FacadeTests
{
using CoreFakes::Fakes;
using EngineApiTests::Raised;
using EngineApiTests::Text;
using EngineApiTests::Utf8;
using MovraEngine::Application;
using MovraEngine::Display;
using MovraEngine::Input;

using FacadeTest = EngineApiTest;

// The fakes offer only a count and a lookup by index, so a correct array shows that the facade
// sized it from the first and filled it from the second.
TEST_F(FacadeTest, TouchesAndAccelerationEventsAreBuiltByIndex)
{
    // The state is shared by the whole process, so the empty case has to be set up explicitly.
    Fakes().touches.clear();
    tressel::ArrayOf<MovraEngine::Touch>* none = Input::get_touches();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->length, 0u);
    // Even the empty result is a new array on each call, not a shared instance.
    EXPECT_NE(Input::get_touches(), none);

    MovraEngine::Touch touch{};
    touch.m_FingerId = 7;
    touch.m_Position = MovraEngine::Vector2(3.0f, 4.0f);
    touch.m_PositionDelta = MovraEngine::Vector2(1.0f, -1.0f);
    touch.m_TimeDelta = 0.5f;
    touch.m_TapCount = 2;
    touch.m_Phase = 1;
    Fakes().touches = {touch, touch};
    // The two touches differ only in finger id, so 7 then 8 proves that the order follows the
    // index.
    Fakes().touches[1].m_FingerId = 8;
    tressel::ArrayOf<MovraEngine::Touch>* touches = Input::get_touches();
    ASSERT_EQ(touches->length, 2u);
    EXPECT_EQ((*touches)[0].get_fingerId(), 7);
    EXPECT_EQ((*touches)[1].get_fingerId(), 8);
    EXPECT_FLOAT_EQ((*touches)[0].get_position().y, 4.0f);
    EXPECT_FLOAT_EQ((*touches)[0].get_deltaPosition().y, -1.0f);
    EXPECT_FLOAT_EQ((*touches)[0].get_deltaTime(), 0.5f);
    EXPECT_EQ((*touches)[0].get_tapCount(), 2);
    EXPECT_EQ((*touches)[0].get_phase(), 1);

    Fakes().accelerations = {{MovraEngine::Vector3(0.0f, -1.0f, 0.0f), 0.016f}};
    tressel::ArrayOf<MovraEngine::AccelerationEvent>* events = Input::get_accelerationEvents();
    ASSERT_EQ(events->length, 1u);
    EXPECT_FLOAT_EQ((*events)[0].get_acceleration().y, -1.0f);
    EXPECT_FLOAT_EQ((*events)[0].get_deltaTime(), 0.016f);
}

// The read counter starts at 0 and is never reset, so a value of 1 means a single native read
// since the process began. The second get_gyro must therefore have returned the object already
// made.
TEST_F(FacadeTest, GyroscopeIsMadeOnceAndConstantsNeedNoNativeCall)
{
    MovraEngine::Gyroscope* gyro = Input::get_gyro();
    EXPECT_EQ(Input::get_gyro(), gyro);
    EXPECT_EQ(gyro->m_GyroIndex, 1);
    EXPECT_EQ(Fakes().gyroIndexReads, 1);
    EXPECT_EQ(Input::get_serviceObject(), Input::get_serviceObject());
    // Compared with the count taken here instead of 0, because the touch test may already have
    // raised it.
    const int32_t reads = Fakes().touchCountReads;
    EXPECT_FALSE(Input::get_mouseDeviceAvailable());
    EXPECT_TRUE(Input::get_touchInputAvailable());
    EXPECT_EQ(Fakes().touchCountReads, reads);
    // The temporary starts zeroed.
    EXPECT_FLOAT_EQ(Input::get_mousePosition().x, 10.0f);
}

TEST_F(FacadeTest, TimeAndRandomForward)
{
    // Checks both directions: a native write seen by the scripting getter, then a scripting write
    // seen by the native getter. The second write also leaves the scale at 1.
    GetTimeManager().SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(MovraEngine::Time::get_timeScale(), 0.5f);
    MovraEngine::Time::set_timeScale(1.0f);
    EXPECT_FLOAT_EQ(GetTimeManager().GetTimeScale(), 1.0f);
    MovraEngine::Time::set_captureFramerate(30);
    EXPECT_EQ(MovraEngine::Time::get_captureFramerate(), 30);
    // Set to 0 so that the 30 does not outlast this check.
    MovraEngine::Time::set_captureFramerate(0);
    for (int i = 0; i < 50; ++i)
    {
        // The float range may return its upper bound, while the integer range may not: Range(5, 8)
        // yields 5, 6 or 7. Fifty draws sample these limits; they do not prove them.
        const float f = MovraEngine::Random::Range(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
        const int32_t n = MovraEngine::Random::Range(5, 8);
        EXPECT_GE(n, 5);
        EXPECT_LT(n, 8);
    }
}

TEST_F(FacadeTest, PlayerPrefsRaiseOnARefusedWrite)
{
    using MovraEngine::PlayerPrefs;
    PlayerPrefs::SetInt(Text("facade.count"), 12);
    EXPECT_EQ(PlayerPrefs::GetInt(Text("facade.count"), 0), 12);
    PlayerPrefs::SetString(Text("facade.name"), Text("walker"));
    EXPECT_EQ(Utf8(PlayerPrefs::GetString(Text("facade.name"))), "walker");
    EXPECT_TRUE(PlayerPrefs::HasKey(Text("facade.name")));
    // Also prepares the refusal check below, which needs this key to be absent beforehand.
    PlayerPrefs::DeleteKey(Text("facade.name"));
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("facade.name")));
    // A missing key read without a default gives an empty string, not null.
    tressel::String* missing = PlayerPrefs::GetString(Text("facade.missing"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(Utf8(missing), "");

    EXPECT_EQ(Raised([] { PlayerPrefs::SetString(Text("facade.name"), Text("refuse")); }),
              "PlayerPrefsException: The preferences could not be saved: the store refused the value.");
    // Still absent after the exception, so the refused write left nothing behind.
    EXPECT_FALSE(PlayerPrefs::HasKey(Text("facade.name")));
}

TEST_F(FacadeTest, DebugChoosesTextAndLevel)
{
    // Log accepts null and prints a word for it, whereas the LogWarning and two-argument LogError
    // calls below raise on null.
    MovraEngine::Debug::Log(nullptr);
    EXPECT_TRUE(ConsoleContains("Null"));
    int32_t value = 42;
    // A boxed integer is logged as its text, which shows that the message may be an object other
    // than a string.
    MovraEngine::Debug::LogError(tressel::Box(tressel::ClassOf<int32_t>(), &value));
    EXPECT_TRUE(ConsoleContains("42"));
    EXPECT_EQ(Raised([] { MovraEngine::Debug::LogWarning(nullptr); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([] { MovraEngine::Debug::LogError(nullptr, nullptr); }), "NullReferenceException: ");
}

TEST_F(FacadeTest, DisplayListIsRebuiltByTheNativeSide)
{
    // Expects the initial list: one display with a null handle. A rebuild earlier in the same
    // process would break these two checks.
    ASSERT_EQ(Display::get_displays()->length, 1u);
    EXPECT_EQ(Display::get_main()->nativeDisplay, nullptr);
    // This test adds no handler, so the call passes simply by returning without an exception.
    Display::FireDisplaysUpdated();

    auto* handles = tressel::NewArrayOf<void*>(tressel::ClassOf<void*>(), 2);
    // These are not addresses. The fake reads the handle's value as the width, so 640 yields a
    // rendering size of 640 by 1280 and a system width of 641.
    handles->Items()[0] = reinterpret_cast<void*>(640);
    handles->Items()[1] = reinterpret_cast<void*>(320);
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(Display::get_displays()->length, 2u);
    Display* main = Display::get_main();
    // The main display is the first element of the rebuilt list, not a separate object.
    EXPECT_EQ(main, Display::get_displays()->Items()[0]);
    EXPECT_EQ(main->get_renderingWidth(), 640);
    EXPECT_EQ(main->get_renderingHeight(), 1280);
    EXPECT_EQ(main->get_systemWidth(), 641);
    EXPECT_EQ(main->get_colorBuffer().m_RenderTextureInstanceID, 1);
    EXPECT_EQ(main->get_depthBuffer().m_RenderTextureInstanceID, 2);
    Display::get_displays()->Items()[1]->Activate();
    // The activation record is never cleared, so exactly one entry also requires that nothing was
    // activated before. The 320 shows that the second display passed its own handle.
    ASSERT_EQ(Fakes().activatedDisplays.size(), 1u);
    EXPECT_EQ(Fakes().activatedDisplays[0], reinterpret_cast<void*>(320));

    // An empty list changes nothing; a null list is a call on null.
    Display::RecreateDisplayList(tressel::NewArrayOf<void*>(tressel::ClassOf<void*>(), 0));
    EXPECT_EQ(Display::get_displays()->length, 2u);
    // The same pointer as before: the main display was kept, not replaced by an equal one.
    EXPECT_EQ(Display::get_main(), main);
    EXPECT_EQ(Raised([] { Display::RecreateDisplayList(nullptr); }), "NullReferenceException: ");
}

TEST_F(FacadeTest, LevelFormsDifferOnlyInTheirFlags)
{
    // Cleared so that indices 0 to 3 match the four calls below.
    Fakes().levelLoads.clear();
    Application::LoadLevel(Text("a"));
    Application::LoadLevelAsync(Text("b"));
    Application::LoadLevelAdditiveAsync(Text("c"));
    Application::LoadLevelAdditive(Text("d"));
    ASSERT_EQ(Fakes().levelLoads.size(), 4u);
    // Each row holds additive, then mustCompleteNextFrame, in the order of the calls. The plain
    // and async forms differ in the second flag: LoadLevel gives {false, true} and LoadLevelAsync
    // gives {false, false}.
    const bool expected[4][2] = {{false, true}, {false, false}, {true, false}, {true, true}};
    for (size_t i = 0; i < 4; ++i)
    {
        // These forms load by name, and -1 fills the unused index.
        EXPECT_EQ(Fakes().levelLoads[i].index, -1);
        EXPECT_EQ(Fakes().levelLoads[i].additive, expected[i][0]) << i;
        EXPECT_EQ(Fakes().levelLoads[i].mustCompleteNextFrame, expected[i][1]) << i;
    }
    Application::CaptureScreenshot(Text("shot.png"));
    ASSERT_EQ(Fakes().screenshots.size(), 1u);
    // The one-argument form passes a superSize of 0.
    EXPECT_EQ(Fakes().screenshots[0].second, 0);
}

TEST_F(FacadeTest, MobilePlatformCodes)
{
    // Pairs of platform code and expected answer. 20 and 24 sit just outside the run 21 to 23, so
    // a range check that is off by one fails here.
    const std::pair<int32_t, bool> cases[] = {{8, true}, {11, true}, {21, true}, {22, true}, {23, true},
                                              {0, false}, {3, false}, {20, false}, {24, false}};
    for (const auto& [code, mobile] : cases)
    {
        Fakes().platform = code;
        EXPECT_EQ(Application::get_isMobilePlatform(), mobile) << code;
    }
    // Puts the default back, because later tests read the same state.
    Fakes().platform = 8;
}

// A runtime class whose static method can back a delegate without a target object.
struct LogListener : tressel::Object
{
    static inline std::vector<std::string> s_Seen;
    static void OnLog(tressel::String* text, tressel::String*, int32_t type)
    {
        // Joins text and type, so one string comparison checks both: "direct" with type 2 becomes
        // "direct/2". The stack trace is not recorded.
        s_Seen.push_back(tressel::StringToUtf8(text) + "/" + std::to_string(type));
    }
};
// Registers the class and its method name with the runtime, which the ClassOf and FindMethod
// lookups in the test below rely on.
tressel::ClassDef<LogListener> s_LogListener(EngineApiTests::kGameImage, "Game", "LogListener",
                                             [](tressel::ClassBuilder<LogListener>& c) {
    c.Method<&LogListener::OnLog>("OnLog");
});

TEST_F(FacadeTest, LogCallbackSlotAndDispatch)
{
    // The 3 is the parameter count of OnLog and has to change with its signature.
    tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<LogListener>(), "OnLog", 3);
    auto* handler = static_cast<Application::LogCallback*>(
        tressel::CreateDelegate(tressel::ClassOf<Application::LogCallback>(), nullptr, method.method));
    LogListener::s_Seen.clear();
    // With no callback registered the dispatch is dropped, not queued: this text never appears,
    // even after registration.
    Application::CallLogCallback(Text("before"), Text(""), 3);
    EXPECT_TRUE(LogListener::s_Seen.empty());

    Application::RegisterLogCallback(handler);
    Application::CallLogCallback(Text("direct"), Text("trace"), 2);
    // A warning from Debug reaches the same callback as the direct dispatch and arrives with type
    // 2.
    MovraEngine::Debug::LogWarning(Text("warned"));
    ASSERT_EQ(LogListener::s_Seen.size(), 2u);
    EXPECT_EQ(LogListener::s_Seen[0], "direct/2");
    EXPECT_EQ(LogListener::s_Seen[1], "warned/2");

    // Registering null empties the slot. It also keeps this listener from hearing the logs of
    // later tests.
    Application::RegisterLogCallback(nullptr);
    MovraEngine::Debug::LogWarning(Text("unheard"));
    EXPECT_EQ(LogListener::s_Seen.size(), 2u);
}

// Counts calls only, because the event carries no arguments.
struct DisplayListener : tressel::Object
{
    static inline int32_t s_Fired = 0;
    static void OnUpdated() { ++s_Fired; }
};
tressel::ClassDef<DisplayListener> s_DisplayListener(EngineApiTests::kGameImage, "Game", "DisplayListener",
                                                     [](tressel::ClassBuilder<DisplayListener>& c) {
    c.Method<&DisplayListener::OnUpdated>("OnUpdated");
});

TEST_F(FacadeTest, DisplaysUpdatedEventCombinesAndRemoves)
{
    tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<DisplayListener>(), "OnUpdated", 0);
    auto* handler = static_cast<Display::DisplaysUpdatedDelegate*>(
        tressel::CreateDelegate(tressel::ClassOf<Display::DisplaysUpdatedDelegate>(), nullptr, method.method));
    DisplayListener::s_Fired = 0;
    // Adding the same handler twice is not merged, so one firing calls it twice.
    Display::add_onDisplaysUpdated(handler);
    Display::add_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(DisplayListener::s_Fired, 2);
    // Each removal takes off one entry. After both, the last firing reaches nobody and the count
    // stays at 2.
    Display::remove_onDisplaysUpdated(handler);
    Display::remove_onDisplaysUpdated(handler);
    Display::FireDisplaysUpdated();
    EXPECT_EQ(DisplayListener::s_Fired, 2);
}

TEST_F(FacadeTest, KeyboardRecordDefaultsAndFinalizer)
{
    using MovraEngine::TouchScreenKeyboard;
    using MovraEngine::TouchScreenKeyboardType;
    // Both lists are emptied together because the checks read them by the same index.
    Fakes().keyboards.clear();
    Fakes().placeholders.clear();
    // The short form leaves out secure, alert and the placeholder. The record must then hold 0, 0
    // and an empty string, while the long form sets them and shows the fields are really passed
    // on.
    TouchScreenKeyboard* four = TouchScreenKeyboard::Open(Text("hi"), TouchScreenKeyboardType::NumberPad, true, true);
    TouchScreenKeyboard::Open(Text("hi"), TouchScreenKeyboardType::Default, false, false, true, true, Text("name"));
    ASSERT_EQ(Fakes().keyboards.size(), 2u);
    const auto& first = Fakes().keyboards[0];
    // The enum value and the flags arrive as unsigned numbers: NumberPad as 4, true as 1.
    EXPECT_EQ(first.keyboardType, 4u);
    EXPECT_EQ(first.autocorrection, 1u);
    EXPECT_EQ(first.multiline, 1u);
    EXPECT_EQ(first.secure, 0u);
    EXPECT_EQ(first.alert, 0u);
    EXPECT_EQ(Fakes().placeholders[0], "");
    EXPECT_EQ(Fakes().keyboards[1].secure, 1u);
    EXPECT_EQ(Fakes().keyboards[1].alert, 1u);
    EXPECT_EQ(Fakes().placeholders[1], "name");

    // The finalizer's call raising still lets the exception out after it ran.
    Fakes().keyboardDestroyRaises = true;
    // Measured relative to the current count, since other keyboards may already have been
    // finalised.
    const int32_t destroys = Fakes().keyboardDestroys;
    tressel::Object* failure = nullptr;
    // Runs the finalizer directly instead of waiting for a collection. The exception comes back
    // through the last argument.
    tressel::InvokeMethod(tressel::ClassOf<TouchScreenKeyboard>()->finalizer, four, nullptr, &failure);
    EXPECT_EQ(Fakes().keyboardDestroys, destroys + 1);
    EXPECT_NE(failure, nullptr);
    // Must be switched off again, or a later keyboard finalizer in this process would raise as
    // well.
    Fakes().keyboardDestroyRaises = false;
}

TEST_F(FacadeTest, MoviePassesTheColourByAddress)
{
    EXPECT_TRUE(MovraEngine::Handheld::PlayFullScreenMovie(Text("intro.mp4"), MovraEngine::Color(0.1f, 0.2f, 0.3f, 1.0f),
                                                           MovraEngine::FullScreenMovieControlMode::Hidden,
                                                           MovraEngine::FullScreenMovieScalingMode::AspectFit));
    // The colour channels all differ, so 0.2 in green shows that the fields arrived in their
    // places.
    EXPECT_FLOAT_EQ(Fakes().movieBackground.g, 0.2f);
    // Hidden is passed as 3; a call that never reached the fake would leave the initial -1.
    EXPECT_EQ(Fakes().movieControl, 3);
}
} // namespace FacadeTests
