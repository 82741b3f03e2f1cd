// Input and Screen bodies reached through the registry, as managed code finds them.
#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// A global environment, so this set-up runs once before the first test of the program. The tests
// therefore share one input manager and one screen manager, and each has to reset the state it
// relies on.
class InputEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // The class registrations are passed as a callback for the class system's start to run.
        // The input manager's class has to be registered before ProduceObject can make one from
        // its class id below.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterInputManagerClass();
        });
        MovraEngine::RegisterMovraEngineScripting();
        RegisterInputBindings();
        StartEngineAssemblyForTests();
        // The manager gets its default values before it enters the table, where the bindings look
        // it up.
        Object* input = ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault);
        input->SetDefaultValues();
        SetManagerInTable(kInputManager, input);
        SetScreenManager(new ScreenManagerIPhone);
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new InputEnvironment);

// Finds a body by name alone, so the types given here must match the registered function exactly.
// A... is deduced from the arguments, which means a literal picks its parameter type: 97 passes an
// int and true a bool. R has to be written out.
template <class R, class... A>
R Call(const char* name, A... arguments)
{
    // Names the missing binding in the failure. A fatal ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
}

// Turns a managed exception into "Class: message" and returns an empty string when the call
// completes. Other C++ exceptions pass through to the test framework.
template <class F>
std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return std::string(tressel::ClassName(object->klass)) + ": " + ScriptApi::StringToUtf8(object->message);
    }
    return std::string();
}
} // namespace

TEST(InputBindings, KeyCodesFromTheBitSets)
{
    InputManager& input = GetInputManager();
    // The input manager is shared, so keys left by another test are cleared first and this test's
    // own keys at the end.
    input.ClearAllInput();
    input.SetKeyState(97, true);
    // 569 is the last code accepted and 570 the first one refused; 0 is valid and simply not held.
    // A row with an empty text expects no exception.
    struct
    {
        int32_t code;
        bool held;
        const char* raised;
    } const rows[] = {
        {97, true, ""}, {98, false, ""}, {0, false, ""}, {569, false, ""},
        {570, false, "MovraException: Invalid KeyCode enum."}, {-1, false, "MovraException: Invalid KeyCode enum."},
    };
    for (const auto& row : rows)
    {
        // Starts as false, so a call that raises leaves the value its row expects.
        bool held = false;
        EXPECT_EQ(Raised([&] { held = Call<bool>("MovraEngine.Input::GetKeyInt", row.code); }), row.raised) << row.code;
        EXPECT_EQ(held, row.held) << row.code;
    }
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::GetKeyDownInt", 97));
    // The name "a" leads to the same key, 97, that was pressed by code above.
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::GetKeyString", ScriptApi::NewString("a")));
    EXPECT_EQ(Raised([] { Call<bool>("MovraEngine.Input::GetKeyString", ScriptApi::NewString("nonsense")); }),
              "MovraException: Input Key named: nonsense is unknown");
    // The end of a frame ends the "went down" state but not the hold, so GetKeyDownInt turns false
    // while get_anyKey stays true.
    input.EndFrame();
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetKeyDownInt", 97));
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::get_anyKey"));
    input.ClearAllInput();
}

TEST(InputBindings, MouseButtonsOutsideTheSetsAnswerFalse)
{
    InputManager& input = GetInputManager();
    input.ClearAllInput();
    // Mouse buttons share the key codes' bit set starting at 323, so this presses button 0.
    input.SetKeyState(323, true);
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::GetMouseButton", 0));
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::GetMouseButtonDown", 0));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetMouseButtonUp", 0));
    // With 323 added, -324 becomes -1, just below the set, and 2147483000 becomes 2147483323,
    // which still fits in 32 bits. Unlike GetKeyInt, a button out of range answers false and
    // raises nothing.
    for (int32_t button : {-324, -1000, 1000, 2147483000})
    {
        EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetMouseButton", button)) << button;
        EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetMouseButtonDown", button)) << button;
    }
    input.ClearAllInput();
}

TEST(InputBindings, TouchAndAccelerationIndexBounds)
{
    // With no touches present even index 0 is out of range, and a negative index gets the same
    // message.
    EXPECT_EQ(Raised([] { Call<Touch>("MovraEngine.Input::GetTouch", 0); }), "MovraException: Index out of bounds.");
    EXPECT_EQ(Raised([] { Call<AccelerationSample>("MovraEngine.Input::GetAccelerationEvent", -1); }),
              "MovraException: Index out of bounds.");
}

TEST(InputBindings, ScreenOrientationOrderedSizes)
{
    IPhoneScreenState& state = GetIPhoneScreenState();
    state.currentWidth = 640;
    state.currentHeight = 1136;
    state.currentOrientation = 1;
    Call<void>("MovraEngine.Screen::set_orientation", 1);
    // The requested sides are ordered by the orientation, not taken as given: under orientation 1
    // the shorter one becomes the width, so 1024 by 768 is stored as 768 by 1024.
    Call<void>("MovraEngine.Screen::SetResolution", 1024, 768, true, 60);
    EXPECT_EQ(state.requestedWidth, 768);
    EXPECT_EQ(state.requestedHeight, 1024);
    // Changing the orientation reorders the request already stored; SetResolution is not called
    // again.
    Call<void>("MovraEngine.Screen::set_orientation", 3);
    EXPECT_EQ(state.requestedWidth, 1024);
    EXPECT_EQ(state.requestedHeight, 768);
    // Reads the current size, which a waiting request does not alter.
    EXPECT_EQ(Call<int32_t>("MovraEngine.Screen::get_width"), 640);
    const Resolution current = Call<Resolution>("MovraEngine.Screen::get_currentResolution");
    EXPECT_EQ(current.refreshRate, 60);
    EXPECT_EQ(current.height, 1136);
}

// The resolution list is empty on this platform, while the current resolution is the screen's.
TEST(InputBindings, ScreenResolutionsAreAnEmptyArray)
{
    IPhoneScreenState& state = GetIPhoneScreenState();
    state.currentWidth = 640;
    state.currentHeight = 1136;
    ScriptingArrayPtr modes = Call<ScriptingArrayPtr>("MovraEngine.Screen::get_resolutions");
    // Scripts get a real array of length 0, not null, so they can read its length without a check.
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(ScriptApi::ArrayLength(modes), 0u);
    EXPECT_EQ(Call<Resolution>("MovraEngine.Screen::get_currentResolution").width, 640);
}

// The full-screen state is the screen manager's; a different value waits as its full-screen
// request, which the player loop applies (the phone's manager changes nothing), and a
// resolution request leaves the state as it is.
TEST(InputBindings, ScreenFullScreenIsTheManagersState)
{
    ScreenManager* screen = GetScreenManagerPtr();
    IPhoneScreenState& state = GetIPhoneScreenState();
    // Consumes whatever an earlier test left waiting, so the results below reflect this test's
    // requests alone.
    screen->ApplyRequestedChanges();
    // -1 stands for no requested size, which lets the check below tell a full-screen request from
    // a resolution request.
    state.requestedWidth = state.requestedHeight = -1;
    // The rest of the test assumes a start outside full screen, so it stops here if that does not
    // hold.
    ASSERT_FALSE(screen->GetIsFullScreen());
    EXPECT_FALSE(Call<bool>("MovraEngine.Screen::get_fullScreen"));
    Call<void>("MovraEngine.Screen::set_fullScreen", false);
    EXPECT_FALSE(screen->ApplyRequestedChanges()) << "the same value requests nothing";
    Call<void>("MovraEngine.Screen::set_fullScreen", true);
    EXPECT_EQ(state.requestedWidth, -1) << "no resolution request";
    EXPECT_TRUE(screen->ApplyRequestedChanges()) << "a lone full-screen request";
    EXPECT_FALSE(Call<bool>("MovraEngine.Screen::get_fullScreen"));
    Call<void>("MovraEngine.Screen::SetResolution", 800, 600, true, 60);
    EXPECT_FALSE(Call<bool>("MovraEngine.Screen::get_fullScreen"));
    // Applies the last request and clears the size, so nothing stays pending for the next test.
    screen->ApplyRequestedChanges();
    state.requestedWidth = state.requestedHeight = -1;
}

TEST(InputBindings, ScreenFixedAnswersAndFlags)
{
    // The two cursor setters can be called but have no effect here: the cursor still reads as
    // shown and as not locked.
    Call<void>("MovraEngine.Screen::set_showCursor", false);
    EXPECT_TRUE(Call<bool>("MovraEngine.Screen::get_showCursor"));
    Call<void>("MovraEngine.Screen::set_lockCursor", true);
    EXPECT_FALSE(Call<bool>("MovraEngine.Screen::get_lockCursor"));
    // -1 reads back as it was set, but 30 reads back as 15, so the getter does not have to return
    // the number given to the setter.
    Call<void>("MovraEngine.Screen::set_sleepTimeout", -1);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Screen::get_sleepTimeout"), -1);
    Call<void>("MovraEngine.Screen::set_sleepTimeout", 30);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Screen::get_sleepTimeout"), 15);
    // The flags are independent: turning the upside-down one off leaves portrait on, and it can be
    // turned on again by itself.
    Call<void>("MovraEngine.Screen::set_autorotateToPortrait", true);
    Call<void>("MovraEngine.Screen::set_autorotateToPortraitUpsideDown", false);
    EXPECT_FALSE(Call<bool>("MovraEngine.Screen::get_autorotateToPortraitUpsideDown"));
    EXPECT_TRUE(Call<bool>("MovraEngine.Screen::get_autorotateToPortrait"));
    Call<void>("MovraEngine.Screen::set_autorotateToPortraitUpsideDown", true);
    EXPECT_TRUE(Call<bool>("MovraEngine.Screen::get_autorotateToPortraitUpsideDown"));
}

// The device's density reaches scripts as it is; a device without one (-1) reads 0.
TEST(InputBindings, ScreenDpiIsZeroWhenTheDeviceHasNoDensity)
{
    // Static, so the lambda below can use it without a capture; a lambda with captures would not
    // convert to a plain function pointer.
    static float s_Density = 0.0f;
    SetScreenDPIQuery([] { return s_Density; });
    for (const auto& [density, seen] : {std::pair{326.0f, 326.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}})
    {
        s_Density = density;
        EXPECT_EQ(Call<float>("MovraEngine.Screen::get_dpi"), seen) << density;
    }
    // Without a query the density also reads 0, and later tests do not call into this one's
    // lambda.
    SetScreenDPIQuery(nullptr);
    EXPECT_EQ(Call<float>("MovraEngine.Screen::get_dpi"), 0.0f);
}

// Pointer, text and composition state: each member reads what the input manager holds
// and each setter writes it back.
TEST(InputBindings, PointerTextAndCompositionState)
{
    InputManager& input = GetInputManager();
    input.SetMousePosition(12.5f, -3.0f);
    input.SetScrollDelta(0.0f, 2.0f);
    // The position starts at 9 in each part, so the z of 0 checked below must have been written by
    // the call.
    Vector3f position(9.0f, 9.0f, 9.0f), scroll;
    Call<void>("MovraEngine.Input::INTERNAL_get_mousePosition", &position);
    Call<void>("MovraEngine.Input::INTERNAL_get_mouseScrollDelta", &scroll);
    EXPECT_EQ(position, Vector3f(12.5f, -3.0f, 0.0f));
    EXPECT_EQ(scroll, Vector3f(0.0f, 2.0f, 0.0f));

    // These bindings exchange values through pointers, so a local struct of two floats is enough
    // to pass a two-part vector in and out.
    struct Vector2Value { float x, y; } cursor{4.0f, 5.0f}, readBack{0.0f, 0.0f};
    Call<void>("MovraEngine.Input::INTERNAL_set_compositionCursorPos", &cursor);
    Call<void>("MovraEngine.Input::INTERNAL_get_compositionCursorPos", &readBack);
    EXPECT_EQ(readBack.x, 4.0f);
    EXPECT_EQ(readBack.y, 5.0f);

    // Trying both values catches a getter with a fixed answer. Both flags are left on afterwards.
    for (bool value : {false, true})
    {
        Call<void>("MovraEngine.Input::set_simulateMouseWithTouches", value);
        EXPECT_EQ(Call<bool>("MovraEngine.Input::get_simulateMouseWithTouches"), value);
        Call<void>("MovraEngine.Input::set_eatKeyPressOnTextFieldFocus", value);
        EXPECT_EQ(Call<bool>("MovraEngine.Input::get_eatKeyPressOnTextFieldFocus"), value);
    }
    Call<void>("MovraEngine.Input::set_imeCompositionMode", 2);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Input::get_imeCompositionMode"), 2);

    // The bytes C3 A9 are one non-ASCII character in UTF-8, so this checks that the text survives
    // conversion to a managed string and back.
    input.SetInputString("ab\xC3\xA9");
    input.SetCompositionString("");
    input.SetIMEIsSelected(true);
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Input::get_inputString")), "ab\xC3\xA9");
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Input::get_compositionString")), "");
    EXPECT_TRUE(Call<bool>("MovraEngine.Input::get_imeIsSelected"));
}

// A program without an input manager (a headless tool or benchmark) reads nothing pressed
// and ignores the setters instead of dereferencing a missing manager.
TEST(InputBindings, WithoutAnInputManagerNothingIsPressed)
{
    // The shared manager is taken out of the table for this test and put back at the end, because
    // the other tests need it.
    Object* input = GetManagerFromTable(kInputManager);
    SetManagerInTable(kInputManager, nullptr);
    ASSERT_EQ(GetInputManagerPtr(), nullptr);
    ScriptingStringPtr name = ScriptApi::NewString("Horizontal");
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetKeyInt", 97));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetKeyDownString", ScriptApi::NewString("a")));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetMouseButton", 0));
    EXPECT_EQ(Call<float>("MovraEngine.Input::GetAxis", name), 0.0f);
    EXPECT_EQ(Call<float>("MovraEngine.Input::GetAxisRaw", name), 0.0f);
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetButton", name));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::GetButtonDown", name));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::get_anyKey"));
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::get_anyKeyDown"));
    // Filled with nines to show that the getters write zeros when there is no manager, and do not
    // leave the caller's memory as it was.
    Vector3f position(9.0f, 9.0f, 9.0f), scroll(9.0f, 9.0f, 9.0f);
    Call<void>("MovraEngine.Input::INTERNAL_get_mousePosition", &position);
    Call<void>("MovraEngine.Input::INTERNAL_get_mouseScrollDelta", &scroll);
    EXPECT_EQ(position, Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(scroll, Vector3f(0.0f, 0.0f, 0.0f));
    struct Vector2Value { float x, y; } cursor{4.0f, 5.0f}, readBack{7.0f, 7.0f};
    // The 4 given to the setter is dropped, and the getter overwrites the initial 7 with 0.
    Call<void>("MovraEngine.Input::INTERNAL_set_compositionCursorPos", &cursor);
    Call<void>("MovraEngine.Input::INTERNAL_get_compositionCursorPos", &readBack);
    EXPECT_EQ(readBack.x, 0.0f);
    // The setters return without raising, and each getter then gives its fixed answer: false, 0 or
    // an empty string.
    Call<void>("MovraEngine.Input::set_simulateMouseWithTouches", true);
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::get_simulateMouseWithTouches"));
    Call<void>("MovraEngine.Input::set_imeCompositionMode", 2);
    EXPECT_EQ(Call<int32_t>("MovraEngine.Input::get_imeCompositionMode"), 0);
    EXPECT_EQ(ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.Input::get_inputString")), "");
    EXPECT_FALSE(Call<bool>("MovraEngine.Input::get_imeIsSelected"));
    SetManagerInTable(kInputManager, input);
}
