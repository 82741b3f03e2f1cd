// The event camera driven through the engine's real input step: synthetic touches, keys and
// mouse buttons from input-file lines, box colliders on widgets found by the physics ray
// queries, and every delivered message recorded through the event hook.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/ui-toolkit/UIPlayTriggers.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIDebug.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "platform/tressel/Registration.h"
#include "platform/uikit/MovraView.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/game/ui-widgets/WidgetsTestSupport.h"

namespace
{
using EventObject = MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using XUI::UICamera;

constexpr float kEventScreenWidth = 1136.0f;
constexpr float kEventScreenHeight = 640.0f;

// File-level because the event hook is a plain function pointer and cannot carry a fixture with
// it. SetUp empties it, and tests compare it whole, so one extra or missing message fails them.
std::vector<std::string> g_EventLog;

// Turns a message argument into the tail of a log entry. It brings its own leading space, so a
// null argument leaves nothing behind: "Button OnClick", but "Button OnPress true". Boxed values
// are recognised by exact class. Whatever is left over is cast to a game object unchecked, so a
// message carrying another argument type needs its own branch before the last one.
std::string DescribeArgument(tressel::Object* argument)
{
    if (argument == nullptr)
        return "";
    std::ostringstream text;
    if (argument->klass == tressel::ClassOf<bool>())
        text << (*static_cast<bool*>(tressel::Unbox(argument)) ? " true" : " false");
    else if (argument->klass == tressel::ClassOf<float>())
        text << " " << *static_cast<float*>(tressel::Unbox(argument));
    else if (argument->klass == tressel::ClassOf<int32_t>())
        text << " " << *static_cast<int32_t*>(tressel::Unbox(argument));
    else if (argument->klass == tressel::ClassOf<Vector2>())
    {
        const Vector2 v = *static_cast<Vector2*>(tressel::Unbox(argument));
        text << " (" << v.x << ", " << v.y << ")";
    }
    else
        text << " " << tressel::StringToUtf8(static_cast<EventObject*>(argument)->get_name());
    return text.str();
}

// Builds "<object> <message><argument>", for example "Button OnDrag (41, 0)" or "Far OnDrop
// Button". The expected lists in the tests are written in exactly this form.
void RecordEvent(EventObject* target, tressel::String* message, tressel::Object* argument)
{
    g_EventLog.push_back(tressel::StringToUtf8(target->get_name()) + " " + tressel::StringToUtf8(message) +
                       DescribeArgument(argument));
}

// The codes are handed to the camera through UICamera::platformCode. A test that wants mouse or
// keys must install this one before it makes its camera, because the input switches are settled
// when the camera wakes.
[[maybe_unused]] int32_t DesktopPlatformCode() { return 0; }
int32_t DevicePlatformCode() { return 8; }

class EventCameraTest : public WidgetTest
{
protected:
    // Replaces the engine's screen, window, input manager and main view with ones of a known size,
    // then resets the event camera's class-wide state. The table test calls this again for each of
    // its cases, so whatever is set here must be undone or overwritten by the next round.
    void SetUp() override
    {
        WidgetTest::SetUp();
        g_EventLog.clear();
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenSize(kEventScreenWidth, kEventScreenHeight);
        m_PreviousWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kEventScreenWidth, kEventScreenHeight));
        // The manager table may hold no time manager. The pointer then stays null and Frame skips
        // its update, while the tests' own clock goes on regardless.
        m_Time = GetManagerFromTable(kTimeManager) ? static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))
                                                   : nullptr;
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Input->SetDefaultValues();
        // The table holds a plain pointer and the fixture owns the object. TearDown therefore
        // takes it out of the table before destroying it.
        SetManagerInTable(kInputManager, m_Input);
        InitializeTouchInput();
        m_View = std::make_unique<MovraView>(CGRectMake(0, 0, kEventScreenWidth, kEventScreenHeight));
        SetMainMovraView(m_View.get());
        // The reset comes before the platform code and the hook are set, so that it cannot undo
        // them. A recording hook left over from an earlier round would log each message twice and
        // break the exact comparisons.
        UICamera::ResetState();
        UICamera::platformCode = &DevicePlatformCode;
        UICamera::eventHook.push_back(&RecordEvent);
        // The returned time is not used. SetClock writes straight through
        // UIRealTimeClock::instance, so the clock object has to exist before the first write.
        XUI::UIRealTimeClock::get_time();
        m_Clock = 100.0f;
        SetClock(m_Clock);
        m_Script = std::make_unique<InputScript>();
        m_Frame = 0;
    }
    // The base class tears down first, while the view and the input manager are still in place.
    // After that the fixture's own replacements are taken out and the saved screen and window
    // rectangle are put back.
    void TearDown() override
    {
        WidgetTest::TearDown();
        UICamera::ResetState();
        UICamera::platformCode = &DevicePlatformCode;
        // The main view is unset before the object goes, so the engine is not left with a pointer
        // to a destroyed view.
        SetMainMovraView(nullptr);
        m_View.reset();
        ResetTouches();
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Input);
        SetScreenManager(m_PreviousScreen);
        GetRenderManager().SetWindowRect(m_PreviousWindow);
        // This is a static of the panel class and outlives the fixture, so a value left by one
        // test would otherwise be carried into the next.
        UIPanel::mUpdateFrame = -1;
    }
    using UIPanel = XUI::UIPanel;

    // Overwrites the real-time clock, so delays are measured in the seconds the test hands out and
    // not in the time the machine takes.
    static void SetClock(float seconds) { XUI::UIRealTimeClock::instance->time = seconds; }

    // An orthographic event camera over the whole screen, one unit per pixel, centred on
    // the origin; the platform code in force when it wakes decides its input switches.
    UICamera* MakeEventCamera(const char* name = "EventCamera", float depth = 0.0f, int32_t mask = -1)
    {
        EventObject* object = WidgetTests::MakeObject(name);
        object->get_transform()->set_position(Vector3(0.0f, 0.0f, -100.0f));
        MovraEngine::Camera* camera = object->AddComponent<MovraEngine::Camera>();
        camera->set_orthographic(true);
        // The orthographic size is half the visible height: 320 units up and 320 down show 640
        // units on 640 pixels. A world x of -200 therefore lands on screen x 568 - 200 = 368, a
        // number that many of the tests use directly.
        camera->set_orthographicSize(kEventScreenHeight / 2.0f);
        camera->set_nearClipPlane(0.3f);
        // With the camera at z -100, the visible depth runs from about z -99.7 to 900. Widgets at
        // z 0 and the one moved to z -50 both lie inside it.
        camera->set_farClipPlane(1000.0f);
        camera->set_depth(depth);
        // The default mask of -1 has every bit set, so the camera sees all layers. Tests with
        // several cameras pass single bits to keep them apart.
        camera->set_cullingMask(mask);
        UICamera* events = object->AddComponent<UICamera>();
        // Start is called by hand, as Frame only runs Update, the delayed calls and LateUpdate.
        events->Start();
        return events;
    }
    // Must run before MakeWidget is called without a parent, because m_Panel, which this sets, is
    // the default parent and is null until then.
    EventObject* MakeRoot()
    {
        EventObject* root = WidgetTests::MakeObject("Root");
        m_Panel = WidgetTests::MakeObject("Panel", root)->AddComponent<UIPanel>();
        return root;
    }
    // A widget with a box collider centred on the world point (pixels from the screen's centre).
    XUI::UITexture* MakeWidget(const char* name, Vector2 centre, int width, int height, int depth = 0,
                               EventObject* parent = nullptr)
    {
        EventObject* object = WidgetTests::MakeObject(name, parent ? parent : m_Panel->get_gameObject());
        object->get_transform()->set_localPosition(Vector3(centre.x, centre.y, 0.0f));
        auto* widget = object->AddComponent<XUI::UITexture>();
        widget->set_width(width);
        widget->set_height(height);
        widget->set_depth(depth);
        // The collider goes on last, once the widget has its size. The default depth of 0 is
        // enough where widgets do not overlap.
        XUI::UIWidgetTools::AddWidgetCollider(object);
        return widget;
    }
    // Call this after the whole tree is built and before the first frame or ray, so that the
    // panels and widgets have had their messages by the time a point is tested.
    void Settle(EventObject* root) { XUI::UIWidgetTools::RunTreeMessages(root); }

    // View points of a world point under the test camera.
    static std::string At(Vector2 world)
    {
        std::ostringstream text;
        // Touch lines count y downwards from the top, world y goes upwards, so y is subtracted.
        // World (-200, 0) becomes "368 320" and (0, 250) becomes "568 70". Mouse positions are
        // counted from the bottom instead, which is why the mouse tests add the half height.
        text << world.x + kEventScreenWidth / 2.0f << " " << kEventScreenHeight / 2.0f - world.y;
        return text.str();
    }

    // Each line starts with the number of the frame it belongs to, counted by m_Frame from 1 since
    // SetUp. Frames already run by a test count too, so a later script has to number its lines
    // after them.
    void Play(const std::string& lines, unsigned frames, UICamera* camera)
    {
        std::string error;
        // On a script error this assertion leaves Play but not the calling test, which then goes
        // on without any frames having run and fails its own checks as well.
        ASSERT_TRUE(m_Script->Parse(lines, error)) << error;
        for (unsigned i = 0; i < frames; ++i)
            Frame(camera);
    }
    // One frame of the player's order: input step, behaviours' update, coroutines, late update.
    void Frame(UICamera* camera, float seconds = 1.0f / 60.0f)
    {
        // Counted up before the script is applied, so the first frame is number 1 and matches the
        // lines that begin with "1".
        ++m_Frame;
        m_Clock += seconds;
        SetClock(m_Clock);
        // The script feeds its touches in first, the touch frame is then advanced, and the input
        // manager processes the result. The cameras read input in their Update below, so a change
        // in this order would show them the previous frame's state.
        m_Script->ApplyFrame(m_Frame);
        UpdateTouchFrame();
        m_Input->ProcessInput();
        if (m_Time != nullptr)
            m_Time->Update();
        // The count is read again on each pass, so the loop keeps to the list if a handler changes
        // the number of cameras.
        for (int32_t i = 0; i < UICamera::cameras->count; ++i)
            UICamera::cameras->items->Items()[i]->Update();
        // Selection requests are carried out in this step, after the cameras' Update. A press in
        // frame 1 therefore gives its OnSelect in frame 2, behind whatever frame 2's Update sent,
        // such as a drag start or a long press.
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->Update(kRunDynamicFrameRate);
        // Late update runs for the given camera alone. Tests about several cameras' late updates
        // call them directly.
        if (camera != nullptr)
            camera->LateUpdate();
        // Input is closed last, when both the update and the late update have read this frame's
        // keys and touches.
        m_Input->EndFrame();
    }

    ScreenManager m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    Rectf m_PreviousWindow;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    std::unique_ptr<MovraView> m_View;
    std::unique_ptr<InputScript> m_Script;
    unsigned m_Frame = 0;
    float m_Clock = 0.0f;
    UIPanel* m_Panel = nullptr;
};

const Vector2 kEventButtonAt(-200.0f, 0.0f);
const Vector2 kEventOtherAt(200.0f, 0.0f);
// Right beside the button's right edge (the button spans x -250 to -150).
const Vector2 kEventNextAt(-130.0f, 0.0f);

Vector2 ShiftedPoint(Vector2 at, float dx, float dy) { return Vector2(at.x + dx, at.y + dy); }

// The stage of the pointer tables: a button, a narrow neighbour and a far widget.
struct EventTouchCase
{
    const char* name;
    std::string lines;
    // Must reach at least the number of the last script line, or the touch would not end and the
    // touch count would stay above zero. The rows run one or two frames further to catch late
    // messages.
    unsigned frames;
    std::vector<std::string> expected;
};
} // namespace

TEST_F(EventCameraTest, ATapPressesSelectsAfterAFrameThenReleasesAndClicks)
{
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    // The press is logged in frame 1, the selection in frame 2, and the release with its click in
    // frame 4. The finger is down for 3 frames, 0.05 s, which is too short for a long press.
    // Frames 5 and 6 must add nothing.
    Play("1 touch began 0 " + At(kEventButtonAt) + "\n4 touch ended 0 " + At(kEventButtonAt) + "\n", 6, camera);
    const std::vector<std::string> expected = {"Button OnPress true", "Button OnSelect true", "Button OnPress false",
                                               "Button OnClick"};
    EXPECT_EQ(g_EventLog, expected);
    EXPECT_EQ(UICamera::get_controllerTarget(), root->get_transform()->Find(tressel::NewString("Panel/Button"))->get_gameObject());
}


// What the play triggers ask while a message is delivered, as "<message>: pressed current
// dragged scheme" (object names, "-" for none).
std::vector<std::string> g_TriggerAnswers;
// Asks from inside the hook, because the current touch's objects are answers that hold while its
// message is being delivered. The two unnamed parameters are not needed: the questions themselves
// must identify the object.
void RecordTriggerAnswers(EventObject*, tressel::String* message, tressel::Object*)
{
    auto name = [](MovraEngine::GameObject* object)
    { return object != nullptr ? tressel::StringToUtf8(object->get_name()) : std::string("-"); };
    g_TriggerAnswers.push_back(tressel::StringToUtf8(message) + ": " + name(XUI::TriggerInput::touchPressed()) + " " +
                               name(XUI::TriggerInput::touchCurrent()) + " " + name(XUI::TriggerInput::touchDragged()) +
                               " " + std::to_string(XUI::TriggerInput::controlScheme()));
}

// The play triggers' questions are answered by the event camera: the current touch's pressed,
// current and dragged objects while its messages go out, the hovered and selected objects, the
// scheme, and what the pointer is at.
TEST_F(EventCameraTest, ThePlayTriggersAskTheEventCamera)
{
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    MovraEngine::GameObject* button = root->get_transform()->Find(tressel::NewString("Panel/Button"))->get_gameObject();
    // The questions are function pointers. They are checked here because the hook installed next
    // calls them without testing for null.
    ASSERT_NE(XUI::TriggerInput::touchPressed, nullptr);
    g_TriggerAnswers.clear();
    UICamera::eventHook.push_back(&RecordTriggerAnswers);
    Play("1 touch began 0 " + At(kEventButtonAt) + "\n", 3, camera);
    ASSERT_FALSE(g_TriggerAnswers.empty());
    // The first message is the press. In that moment the pressed, current and dragged object are
    // already all the button, although no drag has started, and the scheme reads 1.
    EXPECT_EQ(g_TriggerAnswers.front(), "OnPress: Button Button Button 1");
    EXPECT_EQ(XUI::TriggerInput::selectedObject(), button) << "a press selects after a frame";
    EXPECT_FALSE(XUI::TriggerInput::isPointedAt(button)) << "a touch points at nothing";
    UICamera::hoverTarget = button;
    EXPECT_EQ(XUI::TriggerInput::hoveredObject(), button);
    // The mode is set by hand to change the answer for the same button: under the controller the
    // selection counts as pointed at, under touch nothing does.
    UICamera::inputMode = UICamera::Controller;
    EXPECT_TRUE(XUI::TriggerInput::isPointedAt(button)) << "the controller points at the selection";
    UICamera::inputMode = UICamera::Touch;
    XUI::TriggerInput::clearSelection();
    // Clearing the selection is a request like any other, so it needs a frame before the selected
    // object reads null.
    Frame(camera);
    EXPECT_EQ(XUI::TriggerInput::selectedObject(), nullptr);
}

TEST_F(EventCameraTest, TouchSequencesGiveTheirMessagesInOrder)
{
    const std::string b = At(kEventButtonAt);
    // The rows circle the 40 pixel touch threshold. A move of 39 keeps the click, 41 starts a drag
    // whose first OnDrag carries the whole distance and costs the click. Pressing at x -160 and
    // moving to -130 is only 30 pixels, but it crosses the button's edge at -150 onto the
    // neighbour and so drags at once. For the holds, frames 1 to 19 are 18 steps of 1/60 s, 0.3 s,
    // and frames 1 to 37 are 0.6 s.
    const std::vector<EventTouchCase> cases = {
        {"still tap", "1 touch began 0 " + b + "\n4 touch ended 0 " + b + "\n", 6,
         {"Button OnPress true", "Button OnSelect true", "Button OnPress false", "Button OnClick"}},
        {"39 px keeps the click and starts no drag",
         "1 touch began 0 " + b + "\n2 touch moved 0 " + At(ShiftedPoint(kEventButtonAt, 39, 0)) + "\n4 touch ended 0 " +
             At(ShiftedPoint(kEventButtonAt, 39, 0)) + "\n",
         6, {"Button OnPress true", "Button OnSelect true", "Button OnPress false", "Button OnClick"}},
        {"41 px drags and loses the click",
         "1 touch began 0 " + b + "\n2 touch moved 0 " + At(ShiftedPoint(kEventButtonAt, 41, 0)) + "\n4 touch ended 0 " +
             At(ShiftedPoint(kEventButtonAt, 41, 0)) + "\n",
         6,
         {"Button OnPress true", "Button OnDragStart", "Button OnDragOver Button", "Button OnDrag (41, 0)",
          "Button OnSelect true", "Button OnDragOut Button", "Button OnDragEnd", "Button OnPress false"}},
        {"leaving the object before 40 px starts the drag at once",
         "1 touch began 0 " + At(ShiftedPoint(kEventButtonAt, 40, 0)) + "\n2 touch moved 0 " + At(kEventNextAt) +
             "\n4 touch ended 0 " + At(kEventNextAt) + "\n",
         6,
         {"Button OnPress true", "Button OnDragStart", "Button OnDragOver Button", "Button OnDragOut Button",
          "Next OnDragOver Button", "Button OnDrag (30, 0)", "Button OnSelect true", "Next OnDragOut Button",
          "Button OnDragEnd", "Button OnPress false"}},
        {"released elsewhere drops",
         "1 touch began 0 " + b + "\n2 touch moved 0 " + At(kEventOtherAt) + "\n4 touch ended 0 " + At(kEventOtherAt) +
             "\n",
         6,
         {"Button OnPress true", "Button OnDragStart", "Button OnDragOver Button", "Button OnDragOut Button",
          "Far OnDragOver Button", "Button OnDrag (400, 0)", "Button OnSelect true", "Far OnDragOut Button",
          "Button OnDragEnd", "Button OnPress false", "Far OnDrop Button"}},
        {"held 0.3 s reports the first stage once and still clicks",
         "1 touch began 0 " + b + "\n19 touch ended 0 " + b + "\n", 20,
         {"Button OnPress true", "Button OnSelect true", "Button OnLongPress false", "Button OnPress false",
          "Button OnClick"}},
        {"held 0.6 s reports both stages and withholds the click",
         "1 touch began 0 " + b + "\n37 touch ended 0 " + b + "\n", 38,
         {"Button OnPress true", "Button OnSelect true", "Button OnLongPress false", "Button OnLongPress true",
          "Button OnPress false"}},
        {"a finger that moves a little every frame never long-presses",
         [&]
         {
             // The script is built by a lambda that is called on the spot, so the row receives the
             // finished text.
             std::string lines = "1 touch began 0 " + b + "\n";
             // Even frames move the finger 1 pixel right, odd frames bring it back: 369, 368, 369
             // and so on. It stays down for 40 frames, about 0.67 s, longer than the 0.6 s hold
             // that reports both stages, yet it is never further than 1 pixel from the press, so
             // the click survives and no drag starts.
             for (int f = 2; f <= 40; ++f)
                 lines += std::to_string(f) + " touch moved 0 " + At(ShiftedPoint(kEventButtonAt, (f % 2) ? 0 : 1, 0)) + "\n";
             return lines + "41 touch ended 0 " + b + "\n";
         }(),
         42, {"Button OnPress true", "Button OnSelect true", "Button OnPress false", "Button OnClick"}},
        {"a tap count above 1 clicks and double-clicks",
         "1 touch began 0 " + b + " 2\n3 touch ended 0 " + b + " 2\n", 5,
         {"Button OnPress true", "Button OnSelect true", "Button OnPress false", "Button OnClick",
          "Button OnDoubleClick"}},
        {"a tap on empty space sends nothing", "1 touch began 0 " + At(Vector2(0, 250)) + "\n3 touch ended 0 " +
                                                    At(Vector2(0, 250)) + "\n", 5, {}},
    };
    for (const EventTouchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh fixture, which also sets the frame counter back to 0 so that its
        // script can start at frame 1. The calls stay paired: the first TearDown undoes the
        // framework's SetUp, and the last SetUp is undone by the framework.
        TearDown();
        SetUp();
        UICamera* camera = MakeEventCamera();
        EventObject* root = MakeRoot();
        MakeWidget("Button", kEventButtonAt, 100, 60);
        // Spans x -150 to -110 and so touches the button's right edge. A finger leaving the button
        // there is over the neighbour without a gap.
        MakeWidget("Next", kEventNextAt, 40, 60);
        MakeWidget("Far", kEventOtherAt, 100, 60);
        Settle(root);
        Play(c.lines, c.frames, camera);
        EXPECT_EQ(g_EventLog, c.expected);
        // An ended touch must be forgotten and not only released, whichever way the row ended: by
        // a click, a drop, a long hold or a tap on nothing.
        EXPECT_EQ(UICamera::get_touchCount(), 0);
    }
}

TEST_F(EventCameraTest, AFrameArrivingLateReportsBothLongPressStagesFalseFirst)
{
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    std::string error;
    // Parsed directly, since Play would run its frames at the normal length and the second one
    // here has to be long.
    ASSERT_TRUE(m_Script->Parse("1 touch began 0 " + At(kEventButtonAt) + "\n", error)) << error;
    Frame(camera);
    // One step of 0.6 s passes both long-press stages in the same Update. They must still come as
    // false and then true, and the selection follows because it waits for the delayed calls after
    // the Update.
    Frame(camera, 0.6f);
    const std::vector<std::string> expected = {"Button OnPress true", "Button OnLongPress false",
                                               "Button OnLongPress true", "Button OnSelect true"};
    EXPECT_EQ(g_EventLog, expected);
    // The finger is still down on the button here. Id 0 is that finger, -1 answers true along with
    // it, and 3 belongs to no touch.
    EXPECT_TRUE(UICamera::IsUITouch(0));
    EXPECT_TRUE(UICamera::IsUITouch(-1));
    EXPECT_FALSE(UICamera::IsUITouch(3));
}

TEST_F(EventCameraTest, WithoutMultiTouchOnlyTheFirstFingerCountsAsPointerOne)
{
    UICamera* camera = MakeEventCamera();
    camera->multiTouchEnabled = false;
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    MakeWidget("Far", kEventOtherAt, 100, 60);
    Settle(root);
    // Fingers 4 and 5 go down in the same frame on different widgets. The first is taken and filed
    // under id 1 instead of its own 4, the second is ignored, so "Far" gets no press. With a
    // single frame the touch is still held when the checks run.
    Play("1 touch began 4 " + At(kEventButtonAt) + "\n1 touch began 5 " + At(kEventOtherAt) + "\n", 1, camera);
    const std::vector<std::string> expected = {"Button OnPress true"};
    EXPECT_EQ(g_EventLog, expected);
    ASSERT_EQ(UICamera::get_touchCount(), 1);
    EXPECT_EQ(UICamera::touchIds->items->Items()[0], 1);
    EXPECT_TRUE(UICamera::IsUITouch(1));
}

std::vector<float> g_PinchChanges;
// Keeps each report, so a test can check the number of reports as well as their size.
void RecordPinch(float change) { g_PinchChanges.push_back(change); }

TEST_F(EventCameraTest, TwoFingersMovingApartReportTheRelativeChangeAndNoDragMessages)
{
    g_PinchChanges.clear();
    UICamera* camera = MakeEventCamera();
    camera->pinchEnabled = true;
    camera->onPinch = &RecordPinch;
    EventObject* root = MakeRoot();
    MakeWidget("Pad", Vector2(0, -150), 800, 200);
    Settle(root);
    // The fingers are 100 pixels apart in frame 1 (-100 and 0) and still 100 in frame 2 (-50 and
    // 50), as both moved by the same amount. In frame 3 the second goes to 60, the gap is 110, and
    // the one report is 110 / 100 - 1 = 0.1.
    Play("1 touch began 0 " + At(Vector2(-100, -150)) + "\n1 touch began 1 " + At(Vector2(0, -150)) +
             "\n2 touch moved 0 " + At(Vector2(-50, -150)) + "\n2 touch moved 1 " + At(Vector2(50, -150)) +
             "\n3 touch moved 1 " + At(Vector2(60, -150)) + "\n5 touch ended 0 " + At(Vector2(-50, -150)) +
             "\n5 touch ended 1 " + At(Vector2(60, -150)) + "\n",
         6, camera);
    ASSERT_EQ(g_PinchChanges.size(), 1u);
    EXPECT_NEAR(g_PinchChanges[0], 0.1f, 1e-4f);
    for (const std::string& event : g_EventLog)
    {
        // The trailing space limits the search to OnDrag with its argument. Without it, the
        // OnDragStart that is expected further down would match too.
        EXPECT_EQ(event.find("OnDrag "), std::string::npos) << event;
        EXPECT_EQ(event.find("OnDragEnd"), std::string::npos) << event;
    }
    EXPECT_NE(std::find(g_EventLog.begin(), g_EventLog.end(), "Pad OnDragStart"), g_EventLog.end());
    EXPECT_FALSE(camera->pinching);
}

TEST_F(EventCameraTest, PinchStepsOfFingersOutsideTheSlotsAreSkippedAndProcessingGoesOn)
{
    g_PinchChanges.clear();
    UICamera* camera = MakeEventCamera();
    camera->pinchEnabled = true;
    camera->onPinch = &RecordPinch;
    EventObject* root = MakeRoot();
    MakeWidget("Pad", Vector2(0, -150), 800, 200);
    Settle(root);
    // Finger 12 moves 200 pixels left while finger 0 moves 200 right, so the gap grows from 100 to
    // 500. That would be a clear pinch for two fingers with low ids, but here no report may come.
    Play("1 touch began 12 " + At(Vector2(-100, -150)) + "\n1 touch began 0 " + At(Vector2(0, -150)) +
             "\n2 touch moved 12 " + At(Vector2(-300, -150)) + "\n2 touch moved 0 " + At(Vector2(200, -150)) +
             "\n3 touch ended 12 " + At(Vector2(-300, -150)) + "\n3 touch ended 0 " + At(Vector2(200, -150)) + "\n",
         4, camera);
    EXPECT_TRUE(g_PinchChanges.empty());
    // Two releases show that the skipped pinch step did not stop the handling of either finger.
    EXPECT_EQ(std::count(g_EventLog.begin(), g_EventLog.end(), "Pad OnPress false"), 2);
    EXPECT_EQ(UICamera::get_touchCount(), 0);
}

TEST_F(EventCameraTest, APauseReleasesAPressedFingerWithoutAClickAndForgetsIt)
{
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    // Two frames are enough for the press and the selection that follows it. The script has no end
    // line, so the release in the expected list can come from nothing but the pause.
    Play("1 touch began 0 " + At(kEventButtonAt) + "\n", 2, camera);
    camera->OnApplicationPause(true);
    const std::vector<std::string> expected = {"Button OnPress true", "Button OnSelect true", "Button OnPress false"};
    EXPECT_EQ(g_EventLog, expected);
    EXPECT_EQ(UICamera::get_touchCount(), 0);
    EXPECT_EQ(UICamera::get_pressCount(), 0);
}

TEST_F(EventCameraTest, AMousePressMovingFivePixelsDragsButKeepsItsClick)
{
    // Set before the camera is made, as the camera takes its mouse and keyboard switches from the
    // code in force at that moment.
    UICamera::platformCode = &DesktopPlatformCode;
    UICamera* camera = MakeEventCamera();
    camera->tooltipsEnabled = false;
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    const float x = kEventButtonAt.x + kEventScreenWidth / 2.0f;
    const float y = kEventButtonAt.y + kEventScreenHeight / 2.0f;
    m_Input->SetMousePosition(x, y);
    m_Input->SetKeyState(323, true);
    Frame(camera);
    m_Input->SetMousePosition(x + 5.0f, y);
    Frame(camera);
    m_Input->SetKeyState(323, false);
    Frame(camera);
    // Five pixels start a drag for the mouse, where a finger needs more than 40, but here the
    // click is kept. The drag messages and the selection belong to the second frame and the rest
    // to the third, where OnHover comes between the release and the click.
    const std::vector<std::string> expected = {
        "Button OnPress true",      "Button OnDragStart", "Button OnDragOver Button", "Button OnDrag (5, 0)",
        "Button OnSelect true",     "Button OnDragOut Button", "Button OnDragEnd",    "Button OnPress false",
        "Button OnHover true",      "Button OnClick"};
    EXPECT_EQ(g_EventLog, expected);
}

TEST_F(EventCameraTest, TwoMouseClicksWithinTheDoubleClickTimeGiveADoubleClickEvenOnAnotherObject)
{
    UICamera::platformCode = &DesktopPlatformCode;
    UICamera* camera = MakeEventCamera();
    UICamera::tooltipsEnabled = false;
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    MakeWidget("Far", kEventOtherAt, 100, 60);
    Settle(root);
    // Places the mouse and presses in one frame, then releases in the next. Two calls in a row put
    // the releases 2 frames, about 0.03 s, apart.
    auto click = [&](Vector2 at)
    {
        m_Input->SetMousePosition(at.x + kEventScreenWidth / 2.0f, at.y + kEventScreenHeight / 2.0f);
        m_Input->SetKeyState(323, true);
        Frame(camera);
        m_Input->SetKeyState(323, false);
        Frame(camera);
    };
    click(kEventButtonAt);
    click(kEventOtherAt);
    const auto clicks = std::count_if(g_EventLog.begin(), g_EventLog.end(),
                                      [](const std::string& e) { return e.find("OnClick") != std::string::npos; });
    EXPECT_EQ(clicks, 2);
    ASSERT_NE(std::find(g_EventLog.begin(), g_EventLog.end(), "Far OnDoubleClick"), g_EventLog.end());
    // The double click belongs to the object of the second click. The first object must not
    // receive one, although its click started the interval.
    EXPECT_EQ(std::find(g_EventLog.begin(), g_EventLog.end(), "Button OnDoubleClick"), g_EventLog.end());
}

TEST_F(EventCameraTest, OnTheDeviceOnlyTouchesArePolled)
{
    UICamera* camera = MakeEventCamera();
    EXPECT_FALSE(camera->mouseEnabled);
    EXPECT_TRUE(camera->touchEnabled);
    EXPECT_FALSE(camera->keyboardEnabled);
    EXPECT_FALSE(camera->controllerEnabled);
    // A lambda without captures converts to the plain function pointer that platformCode holds. It
    // is installed between the two cameras, so only the second one wakes under code 9.
    UICamera::platformCode = [] { return 9; };
    UICamera* pad = MakeEventCamera("PadCamera");
    EXPECT_FALSE(pad->mouseEnabled || pad->touchEnabled || pad->keyboardEnabled);
    EXPECT_TRUE(pad->controllerEnabled);
}

// A component that logs the messages it receives and, from its click handler, tries to send
// another message (which the event camera drops).
std::vector<std::string>* g_HandlerLog = nullptr;
struct EventEcho : MovraEngine::MovraBehaviour
{
    // Writes to a vector that lives in the running test. The pointer is null outside such a test,
    // which makes the handlers silent, so a test must set it back before its vector goes away.
    void Note(const char* what)
    {
        if (g_HandlerLog != nullptr)
            g_HandlerLog->push_back(tressel::StringToUtf8(get_gameObject()->get_name()) + " " + what);
    }
    void OnClick()
    {
        Note("OnClick");
        UICamera::SendEvent(get_gameObject(), XUI::kOnDoubleClick, nullptr);
    }
    void OnDoubleClick() { Note("OnDoubleClick"); }
    void OnDragEnd() { Note("OnDragEnd"); }
    void OnDrop(EventObject* dropped) { Note(("OnDrop " + tressel::StringToUtf8(dropped->get_name())).c_str()); }
};
// Messages find their handler by name, so the registered names must match the message texts
// exactly. A handler that is missing here would simply not show up in the log.
tressel::ClassDef<EventEcho, MovraEngine::MovraBehaviour> s_EventEcho(
    "Game.dll", "EventTests", "EventEcho", [](tressel::ClassBuilder<EventEcho>& c)
    {
        c.Method<&EventEcho::OnClick>("OnClick");
        c.Method<&EventEcho::OnDoubleClick>("OnDoubleClick");
        c.Method<&EventEcho::OnDragEnd>("OnDragEnd");
        c.Method<&EventEcho::OnDrop>("OnDrop");
    });

// Writes into the handlers' own log instead of g_EventLog. With a shared list the order between
// script handlers and hook can be compared directly.
void LogHookInHandlerLog(EventObject* target, tressel::String* message, tressel::Object*)
{
    if (g_HandlerLog != nullptr)
        g_HandlerLog->push_back("hook " + tressel::StringToUtf8(target->get_name()) + " " +
                                tressel::StringToUtf8(message));
}

TEST_F(EventCameraTest, DeliveryGoesToTheObjectThenTheObserverThenTheHookAndDropsNestedMessages)
{
    std::vector<std::string> log;
    g_HandlerLog = &log;
    UICamera::eventHook.push_back(&LogHookInHandlerLog);
    EventObject* target = WidgetTests::MakeObject("Target");
    target->AddComponent<EventEcho>();
    EventObject* observer = WidgetTests::MakeObject("Observer");
    observer->AddComponent<EventEcho>();
    UICamera::eventObserver = observer;
    UICamera::SendEvent(target, XUI::kOnClick, nullptr);
    g_HandlerLog = nullptr;
    // The target's click handler sends a double click while the click is still being delivered.
    // Neither a handler line nor a hook line for it may appear, and the observer's handler tries
    // the same with the same result.
    const std::vector<std::string> expected = {"Target OnClick", "Observer OnClick", "hook Target OnClick"};
    EXPECT_EQ(log, expected);
    // The flag must be down again afterwards, or later messages would be dropped as nested ones.
    EXPECT_FALSE(UICamera::notifying);
}

TEST_F(EventCameraTest, AnInactiveTargetGetsNothingUnlessForcedAndANullTargetNeverDoes)
{
    EventObject* target = WidgetTests::MakeObject("Sleeper");
    target->SetActive(false);
    UICamera::SendEvent(target, XUI::kOnPress, nullptr);
    EXPECT_TRUE(g_EventLog.empty());
    // The last argument forces delivery. The same inactive object that got no press now gets the
    // drag end, while the null target further down stays without a message even when forced.
    UICamera::SendEvent(target, XUI::kOnDragEnd, nullptr, true);
    const std::vector<std::string> expected = {"Sleeper OnDragEnd"};
    EXPECT_EQ(g_EventLog, expected);
    UICamera::SendEvent(nullptr, XUI::kOnDragEnd, nullptr, true);
    EXPECT_EQ(g_EventLog.size(), 1u);
}

// The engine's message sending skips an inactive object: the forced drag end must still
// reach the scripts of the object that was being dragged (it may have been switched off
// while dragged), before the observer and the hook.
TEST_F(EventCameraTest, AForcedDragEndReachesTheScriptsOfAnInactiveObject)
{
    std::vector<std::string> log;
    g_HandlerLog = &log;
    UICamera::eventHook.push_back(&LogHookInHandlerLog);
    EventObject* parent = WidgetTests::MakeObject("Parent");
    EventObject* target = WidgetTests::MakeObject("Dragged", parent);
    target->AddComponent<EventEcho>();
    // The parent is switched off, not the target itself, so the target is inactive only through
    // its place in the tree.
    parent->SetActive(false);
    UICamera::SendEvent(target, XUI::kOnDragEnd, nullptr, true);
    UICamera::SendEvent(target, XUI::kOnDrop, parent, true);
    // Not forced, so it adds nothing to the log and shows that the two deliveries before it were
    // due to the flag.
    UICamera::SendEvent(target, XUI::kOnClick, nullptr);
    g_HandlerLog = nullptr;
    const std::vector<std::string> expected = {"Dragged OnDragEnd", "hook Dragged OnDragEnd", "Dragged OnDrop Parent",
                                               "hook Dragged OnDrop"};
    EXPECT_EQ(log, expected);
}

TEST_F(EventCameraTest, CamerasSortByDepthAndKeepTheirEnableOrderOnEqualDepths)
{
    UICamera* first = MakeEventCamera("First", 0.0f);
    UICamera* second = MakeEventCamera("Second", 0.0f);
    UICamera* deep = MakeEventCamera("Deep", 5.0f);
    // The deep camera was made last but stands first, because the greater depth comes first in the
    // list. The two with depth 0 stay in the order they were enabled.
    ASSERT_EQ(UICamera::cameras->count, 3);
    EXPECT_EQ(UICamera::cameras->items->Items()[0], deep);
    EXPECT_EQ(UICamera::cameras->items->Items()[1], first);
    EXPECT_EQ(UICamera::cameras->items->Items()[2], second);
    EXPECT_EQ(UICamera::get_firstActive(), deep);
    // Disabling takes the camera out of the list at once, so the next one in line becomes the
    // first active camera without a frame in between.
    deep->set_enabled(false);
    EXPECT_EQ(UICamera::get_firstActive(), first);
    EXPECT_EQ(UICamera::cameras->count, 2);
}

TEST_F(EventCameraTest, SelectionRequestsWaitAFrameAndTheLastObjectWinsWithTheFirstMode)
{
    UICamera* camera = MakeEventCamera();
    EventObject* a = WidgetTests::MakeObject("A");
    EventObject* b = WidgetTests::MakeObject("B");
    // Both requests fall before the same frame. They merge into one change: the object is taken
    // from the second call, the mode from the first, and A receives no message at all.
    UICamera::RequestSelection(a, UICamera::Touch);
    UICamera::RequestSelection(b, UICamera::Controller);
    EXPECT_EQ(UICamera::get_controllerTarget(), nullptr);
    Frame(camera);
    EXPECT_EQ(UICamera::get_controllerTarget(), b);
    EXPECT_EQ(UICamera::inputMode, UICamera::Touch);
    // B is already selected, so this request must not send a second OnSelect. The expected list
    // holds just one true and one false for the whole test.
    UICamera::RequestSelection(b, UICamera::Controller);
    Frame(camera);
    UICamera::RequestSelection(nullptr, UICamera::Controller);
    Frame(camera);
    EXPECT_EQ(UICamera::get_controllerTarget(), nullptr);
    const std::vector<std::string> expected = {"B OnSelect true", "B OnSelect false"};
    EXPECT_EQ(g_EventLog, expected);
}

TEST_F(EventCameraTest, ASelectionAskedForWithoutAnEventCameraIsAppliedOnceOneIsEnabled)
{
    EventObject* a = WidgetTests::MakeObject("A");
    // No camera exists yet to carry out the request, so it is kept in pendingSelection. It must
    // survive the making of the camera and be cleared once it has been applied.
    UICamera::RequestSelection(a, UICamera::Controller);
    EXPECT_EQ(UICamera::pendingSelection, a);
    UICamera* camera = MakeEventCamera();
    Frame(camera);
    EXPECT_EQ(UICamera::get_controllerTarget(), a);
    EXPECT_EQ(UICamera::pendingSelection, nullptr);
}

TEST_F(EventCameraTest, ATapEndingBeforeTheSelectionStepKeepsTheTappedObjectSelected)
{
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    // Both lines carry frame 1, so the tap is over before the usual selection step has had its
    // turn. OnSelect now comes after the release but still before the click.
    Play("1 touch began 0 " + At(kEventButtonAt) + "\n1 touch ended 0 " + At(kEventButtonAt) + "\n", 3, camera);
    const std::vector<std::string> expected = {"Button OnPress true", "Button OnPress false", "Button OnSelect true",
                                               "Button OnClick"};
    EXPECT_EQ(g_EventLog, expected);
    ASSERT_NE(UICamera::get_controllerTarget(), nullptr);
    EXPECT_EQ(tressel::StringToUtf8(UICamera::get_controllerTarget()->get_name()), "Button");
}

TEST_F(EventCameraTest, FindForLayerAndPointedAtFollowTheCamerasAndTheMode)
{
    MakeEventCamera("Scene", 0.0f, 1 << 0);
    UICamera* ui = MakeEventCamera("Interface", 1.0f, 1 << 5);
    EXPECT_EQ(UICamera::FindForLayer(5), ui);
    // 37 is 32 + 5, so it gives the same answer as layer 5: the layer number wraps at 32. Layer 6
    // is in neither camera's mask.
    EXPECT_EQ(UICamera::FindForLayer(37), ui);
    EXPECT_EQ(UICamera::FindForLayer(6), nullptr);
    EventObject* a = WidgetTests::MakeObject("A");
    UICamera::rayTarget = a;
    UICamera::inputMode = UICamera::Mouse;
    EXPECT_TRUE(UICamera::IsPointedAt(a));
    UICamera::inputMode = UICamera::Touch;
    EXPECT_FALSE(UICamera::IsPointedAt(a));
    // There is no pointer for button 3 or for id -4, and both calls answer null instead of reading
    // past the array. Id -2 is button 1.
    EXPECT_EQ(UICamera::GetMouseButtonPointer(3), nullptr);
    EXPECT_EQ(UICamera::GetPointer(-4), nullptr);
    EXPECT_EQ(UICamera::GetPointer(-2), UICamera::GetMouseButtonPointer(1));
}

// Hit choice: depth, clipping, visibility, single hits and two cameras.
TEST_F(EventCameraTest, TheGreaterRaycastDepthWinsEvenWhenItsColliderLiesFarther)
{
    MakeEventCamera();
    EventObject* root = MakeRoot();
    XUI::UITexture* back = MakeWidget("Back", kEventButtonAt, 100, 60, 1);
    // Moves this widget's collider to z -50, 50 units from the camera at z -100, while the other
    // stays 100 away. Choosing by distance would give "Back"; its depth of 1 loses to 5.
    back->get_transform()->set_localPosition(Vector3(kEventButtonAt.x, kEventButtonAt.y, -50.0f));
    MakeWidget("Front", kEventButtonAt, 100, 60, 5);
    Settle(root);
    ASSERT_TRUE(UICamera::CastRay(Vector3(368, 320, 0)));
    EXPECT_EQ(tressel::StringToUtf8(UICamera::rayTarget->get_name()), "Front");
    EXPECT_NEAR(UICamera::lastHitPoint.x, -200.0f, 0.5f);
}

TEST_F(EventCameraTest, AClippedWidgetIsPassedOverForTheOneBelow)
{
    MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Below", kEventButtonAt, 100, 60, 1);
    UIPanel* clip = WidgetTests::MakeObject("Clip", m_Panel->get_gameObject())->AddComponent<UIPanel>();
    clip->mClipping = UIPanel::kSoftClip;
    // The clip region covers x 100 to 300 only.
    clip->set_baseClipRegion(MovraEngine::Vector4(200.0f, 0.0f, 200.0f, 200.0f));
    MakeWidget("Clipped", kEventButtonAt, 100, 60, 9, clip->get_gameObject());
    Settle(root);
    ASSERT_TRUE(UICamera::CastRay(Vector3(368, 320, 0)));
    EXPECT_EQ(tressel::StringToUtf8(UICamera::rayTarget->get_name()), "Below");
}

// The 2D point query's stand-in for the depth rule: every object listed, whatever the point.
std::vector<EventObject*> g_PointTargets;
// The list replaces the target vector instead of being added to it, so each query sees just what
// the test listed last.
void ListedOverlapAll(Vector2, int32_t, std::vector<EventObject*>& targets) { targets = g_PointTargets; }

TEST_F(EventCameraTest, InvisibleWidgetsAreNotFoundAndObjectsWithOnlyDisabledChildWidgetsOnlyWhenAlone)
{
    // The query table is class-wide, so it is saved here and put back at the end for the tests
    // that follow.
    const UICamera::PhysicsQueries saved = UICamera::physics;
    UICamera::physics.overlapPointAll = &ListedOverlapAll;
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    XUI::UITexture* faded = MakeWidget("Faded", kEventButtonAt, 100, 60, 3);
    faded->set_alpha(0.0f);
    // A collider object whose only child widget is switched off.
    EventObject* holder = WidgetTests::MakeObject("Holder", m_Panel->get_gameObject());
    holder->get_transform()->set_localPosition(Vector3(kEventOtherAt.x, kEventOtherAt.y, 0.0f));
    EventObject* childObject = WidgetTests::MakeObject("Child", holder);
    auto* child = childObject->AddComponent<XUI::UITexture>();
    child->set_width(100);
    child->set_height(60);
    // The collider is added while the child widget is still on. The child is switched off after
    // Settle, so the box exists but has no enabled widget to give it a depth.
    XUI::UIWidgetTools::AddWidgetCollider(holder);
    EventObject* below = MakeWidget("Below", kEventOtherAt, 100, 60, 1)->get_gameObject();
    Settle(root);
    child->set_enabled(false);
    // The same expectations hold for both modes. The listed targets serve the 2D mode through the
    // replaced query, while the 3D mode finds its hits through the real colliders, so both must be
    // arranged alike.
    for (const int mode : {UICamera::UI3D, UICamera::UI2D})
    {
        SCOPED_TRACE(mode == UICamera::UI3D ? "UI3D" : "UI2D");
        camera->rayMode = mode;
        UICamera::rayTarget = nullptr;
        g_PointTargets = {faded->get_gameObject()};
        EXPECT_FALSE(UICamera::CastRay(Vector3(368, 320, 0)));
        EXPECT_EQ(UICamera::rayTarget, nullptr);
        // Alone under the point it needs no depth.
        below->SetActive(false);
        g_PointTargets = {holder};
        ASSERT_TRUE(UICamera::CastRay(Vector3(768, 320, 0)));
        EXPECT_EQ(UICamera::rayTarget, holder);
        // Among several hits it has none and gives way to the widget below it.
        below->SetActive(true);
        g_PointTargets = {holder, below};
        ASSERT_TRUE(UICamera::CastRay(Vector3(768, 320, 0)));
        EXPECT_EQ(UICamera::rayTarget, below);
    }
    g_PointTargets.clear();
    UICamera::physics = saved;
}

TEST_F(EventCameraTest, ACameraThatFindsNothingPassesThePointToTheNextByDepth)
{
    UICamera* scene = MakeEventCamera("SceneCamera", 0.0f, 1 << 0);
    // Asked first because of its greater depth, but its mask shows layer 8 alone, where the test
    // puts nothing. The point then goes on to the camera with depth 0, which finds the button.
    MakeEventCamera("OverlayCamera", 3.0f, 1 << 8);
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    ASSERT_TRUE(UICamera::CastRay(Vector3(368, 320, 0)));
    EXPECT_EQ(UICamera::eventCamera, scene->get_cameraCached());
    // Screen x 1141 is 5 pixels beyond the right edge, outside both cameras' views, so no camera
    // is left to find anything.
    EXPECT_FALSE(UICamera::CastRay(Vector3(kEventScreenWidth + 5.0f, 320, 0)));
}

TEST_F(EventCameraTest, APointOnTheViewportEdgeIsStillInside)
{
    MakeEventCamera();
    EventObject* root = MakeRoot();
    // Centred on x -568, which is screen x 0. The widget reaches 20 units to both sides of the
    // edge, so a miss could only come from rejecting the edge point itself.
    MakeWidget("Edge", Vector2(-kEventScreenWidth / 2.0f, 0.0f), 40, 40);
    Settle(root);
    ASSERT_TRUE(UICamera::CastRay(Vector3(0.0f, 320.0f, 0.0f)));
    EXPECT_EQ(tressel::StringToUtf8(UICamera::rayTarget->get_name()), "Edge");
}

TEST_F(EventCameraTest, AWidgetColliderCoversTheDrawnAreaAndFollowsTheWidgetsSize)
{
    MakeEventCamera();
    EventObject* root = MakeRoot();
    XUI::UITexture* widget = MakeWidget("Half", kEventButtonAt, 100, 60);
    // Draws the left half only: screen x 318 to 368 instead of 318 to 418. The point at 328 hits
    // and the one at 408 misses, although both lie within the widget's full rectangle.
    widget->set_drawRegion(MovraEngine::Vector4(0.0f, 0.0f, 0.5f, 1.0f));
    Settle(root);
    EXPECT_TRUE(widget->autoResizeCollider);
    EXPECT_TRUE(UICamera::CastRay(Vector3(368 - 40, 320, 0)));
    EXPECT_FALSE(UICamera::CastRay(Vector3(368 + 40, 320, 0)));
    widget->set_drawRegion(MovraEngine::Vector4(0.0f, 0.0f, 1.0f, 1.0f));
    widget->set_width(300);
    // Widened to 300, the widget spans screen x 218 to 518, so 508 is inside. The collider was not
    // added again: it followed the size through autoResizeCollider.
    EXPECT_TRUE(UICamera::CastRay(Vector3(368 + 140, 320, 0)));
}

// Keys and the controller pointer act on the selection.
class EventNavigationTest : public EventCameraTest
{
protected:
    // Returns with the named object selected and an empty log. The request needs one frame to take
    // effect, and the OnSelect it causes is cleared so that tests list only what their keys
    // produce.
    UICamera* Select(const char* name, int32_t (*platform)() = &DesktopPlatformCode)
    {
        UICamera::platformCode = platform;
        UICamera* camera = MakeEventCamera();
        UICamera::tooltipsEnabled = false;
        m_Selected = WidgetTests::MakeObject(name);
        UICamera::RequestSelection(m_Selected, UICamera::Controller);
        Frame(camera);
        g_EventLog.clear();
        return camera;
    }
    // Presses the keys in one frame and releases them in the next.
    void Keys(UICamera* camera, std::initializer_list<int> codes)
    {
        // The keys go down before the same frame, so they compete within one Update. The second
        // frame sees them released, which gives the submit key its release and lets the next call
        // press the same keys afresh.
        for (int code : codes)
            m_Input->SetKeyState(code, true);
        Frame(camera);
        for (int code : codes)
            m_Input->SetKeyState(code, false);
        Frame(camera);
    }
    EventObject* m_Selected = nullptr;
};

TEST_F(EventNavigationTest, DirectionKeysGiveOneKeyMessagePerAxisUpKeysFirst)
{
    UICamera* camera = Select("Menu");
    // 273 and 119 act in the same direction and give a single message. With 273 and 274, two
    // opposite directions, the first wins and the other is not sent. 97 is reported as the arrow
    // code 276, and 9 is passed on as itself.
    Keys(camera, {273, 119});
    Keys(camera, {273, 274});
    Keys(camera, {97});
    Keys(camera, {9});
    const std::vector<std::string> expected = {"Menu OnKey 273", "Menu OnKey 273", "Menu OnKey 276", "Menu OnKey 9"};
    EXPECT_EQ(g_EventLog, expected);
}

TEST_F(EventNavigationTest, WithATextFieldSelectedLettersAreLeftToTheTextButArrowsStillMove)
{
    UICamera* camera = Select("Field");
    UICamera::textInputFocused = true;
    // The same kind of letter keys move the selection in the test before this one. With the text
    // focus set they must send nothing, and the arrow after them shows that the keyboard as such
    // still works.
    Keys(camera, {119, 97, 115, 100});
    EXPECT_TRUE(g_EventLog.empty());
    Keys(camera, {274});
    const std::vector<std::string> expected = {"Field OnKey 274"};
    EXPECT_EQ(g_EventLog, expected);
}

TEST_F(EventNavigationTest, BothCancelKeysSendEscapeTwiceAndTheFirstDeselectsAfterAFrame)
{
    UICamera* camera = Select("Dialog");
    // Both keys act in one Update. The first asks for the selection to be cleared, but that waits
    // for the delayed calls, so the second message still reaches the dialog and OnSelect false
    // comes last.
    Keys(camera, {27, 331});
    const std::vector<std::string> expected = {"Dialog OnKey 27", "Dialog OnKey 27", "Dialog OnSelect false"};
    EXPECT_EQ(g_EventLog, expected);
    EXPECT_EQ(UICamera::get_controllerTarget(), nullptr);
}

TEST_F(EventNavigationTest, TheSubmitKeyPressesAndClicksTheSelectionLikeATap)
{
    UICamera* camera = Select("Ok");
    Keys(camera, {13});
    const std::vector<std::string> expected = {"Ok OnPress true", "Ok OnPress false", "Ok OnClick"};
    EXPECT_EQ(g_EventLog, expected);
    EXPECT_FALSE(UICamera::IsUITouch(-100));
}

TEST_F(EventNavigationTest, OnTheDeviceDirectionKeysDoNothingButSubmitStillActs)
{
    UICamera* camera = Select("Ok", &DevicePlatformCode);
    // The same sort of keys that gave messages on the desktop code stay silent here, because the
    // camera woke with its keyboard switch off. Submitting does not depend on that switch.
    Keys(camera, {273, 9, 119});
    EXPECT_TRUE(g_EventLog.empty());
    Keys(camera, {13});
    const std::vector<std::string> expected = {"Ok OnPress true", "Ok OnPress false", "Ok OnClick"};
    EXPECT_EQ(g_EventLog, expected);
}

TEST_F(EventNavigationTest, TheControllerPointerIsOnlyProcessedWhenASubmitKeyGoesDownOrUp)
{
    // Held frames between press and release are not processed, so a long hold still clicks.
    UICamera* camera = Select("Ok");
    m_Input->SetKeyState(13, true);
    // 40 frames are about 0.67 s. A finger held on a widget for 0.6 s reports two long presses and
    // loses its click, while the submit key must do neither.
    for (int i = 0; i < 40; ++i)
        Frame(camera);
    m_Input->SetKeyState(13, false);
    Frame(camera);
    const std::vector<std::string> expected = {"Ok OnPress true", "Ok OnPress false", "Ok OnClick"};
    EXPECT_EQ(g_EventLog, expected);
}

// 2D hit tests through a stand-in point query: every widget whose rectangle holds the point,
// in the order made.
std::vector<XUI::UITexture*> g_FlatWidgets;
// Uses corners 0 and 2 as the lower left and upper right of the rectangle, which holds for widgets
// that are not rotated. Edges count as inside. The layer mask is ignored, and hits are appended to
// the given vector.
void FlatOverlapAll(Vector2 point, int32_t, std::vector<EventObject*>& targets)
{
    for (XUI::UITexture* widget : g_FlatWidgets)
    {
        tressel::ArrayOf<Vector3>* corners = widget->get_worldCorners();
        const Vector3 a = corners->Items()[0];
        const Vector3 c = corners->Items()[2];
        if (point.x >= a.x && point.x <= c.x && point.y >= a.y && point.y <= c.y)
            targets.push_back(widget->get_gameObject());
    }
}

TEST_F(EventCameraTest, TheTwoDimensionalUIModeChoosesByDepthAtThePointOnThePlane)
{
    const UICamera::PhysicsQueries saved = UICamera::physics;
    UICamera::physics.overlapPointAll = &FlatOverlapAll;
    UICamera* camera = MakeEventCamera();
    camera->rayMode = UICamera::UI2D;
    EventObject* root = MakeRoot();
    // "Under" spans x -250 to -150 and "Over" x -230 to -170. At -200 both hold the point and
    // depth 4 wins over 1. Screen x 328 is world x -240, where only "Under" is left.
    g_FlatWidgets = {MakeWidget("Under", kEventButtonAt, 100, 60, 1), MakeWidget("Over", kEventButtonAt, 60, 60, 4)};
    Settle(root);
    EXPECT_TRUE(UICamera::CastRay(Vector3(368, 320, 0)));
    EXPECT_EQ(tressel::StringToUtf8(UICamera::rayTarget->get_name()), "Over");
    EXPECT_NEAR(UICamera::lastHitPoint.x, -200.0f, 0.5f);
    EXPECT_NEAR(UICamera::lastHitPoint.z, 0.0f, 1e-3f);
    // Only the wider one holds a point 40 left of the centre: a single hit is taken as it is.
    EXPECT_TRUE(UICamera::CastRay(Vector3(328, 320, 0)));
    EXPECT_EQ(tressel::StringToUtf8(UICamera::rayTarget->get_name()), "Under");
    g_FlatWidgets.clear();
    UICamera::physics = saved;
}

int g_ScreenChanges = 0;
void CountScreenChange() { ++g_ScreenChanges; }

TEST_F(EventCameraTest, AScreenSizeChangeIsAnnouncedOnceByTheFirstActiveCamera)
{
    g_ScreenChanges = 0;
    UICamera::onScreenSizeChanged.push_back(&CountScreenChange);
    UICamera* first = MakeEventCamera("First", 2.0f);
    UICamera* second = MakeEventCamera("Second", 1.0f);
    // With the size unchanged since SetUp, a round of late updates must announce nothing.
    first->LateUpdate();
    second->LateUpdate();
    EXPECT_EQ(g_ScreenChanges, 0);
    m_Screen.SetScreenSize(1334.0f, 750.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        // The second camera runs before the first in each round, so it meets the new size earlier.
        // It must leave the announcement to the first active camera, which makes it once and
        // stores the size, so the two later rounds stay quiet.
        second->LateUpdate();
        first->LateUpdate();
    }
    EXPECT_EQ(g_ScreenChanges, 1);
    EXPECT_EQ(UICamera::lastScreenWidth, 1334);
    EXPECT_EQ(UICamera::lastScreenHeight, 750);
}

TEST_F(EventCameraTest, AHoveringMouseGetsItsTooltipAfterTheDelayAndLosesItWhenLeaving)
{
    UICamera::platformCode = &DesktopPlatformCode;
    UICamera* camera = MakeEventCamera();
    EventObject* root = MakeRoot();
    MakeWidget("Button", kEventButtonAt, 100, 60);
    Settle(root);
    m_Input->SetMousePosition(kEventButtonAt.x + kEventScreenWidth / 2.0f, kEventButtonAt.y + kEventScreenHeight / 2.0f);
    Frame(camera);
    // Just under the one-second delay nothing more happens; just past it the tooltip shows.
    for (int frame = 0; frame < 58; ++frame)
        Frame(camera);
    const std::vector<std::string> hovering = {"Button OnHover true"};
    EXPECT_EQ(g_EventLog, hovering);
    for (int frame = 0; frame < 3; ++frame)
        Frame(camera);
    // 10 pixels below the top edge and far from the button. The tooltip is taken away before the
    // hover ends, which the order of the expected messages fixes.
    m_Input->SetMousePosition(kEventScreenWidth / 2.0f, kEventScreenHeight - 10.0f);
    Frame(camera);
    const std::vector<std::string> expected = {"Button OnHover true", "Button OnTooltip true", "Button OnTooltip false",
                                               "Button OnHover false"};
    EXPECT_EQ(g_EventLog, expected);
    EXPECT_EQ(UICamera::hoverTarget, nullptr);
}

TEST_F(EventCameraTest, TheFirstActiveCameraSwitchesTheRayDebugDisplayToItsSetting)
{
    UICamera* first = MakeEventCamera("First", 1.0f);
    UICamera* other = MakeEventCamera("Other", 0.0f);
    other->debugHits = true;
    // Start is run again after the setting is changed, since that is where it is applied. This
    // camera has the smaller depth, so its setting must not reach the shared display.
    other->Start();
    EXPECT_FALSE(XUI::UIDebug::rayDebug);
    first->debugHits = true;
    first->Start();
    EXPECT_TRUE(XUI::UIDebug::rayDebug);
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(XUI::UIDebug::instance));
    // The display object and its flag are class-wide. They are destroyed and reset here so that
    // later tests do not start with the debug display on.
    MovraEngine::Object::DestroyImmediate(XUI::UIDebug::instance->get_gameObject());
    XUI::UIDebug::instance = nullptr;
    XUI::UIDebug::rayDebug = false;
}

TEST_F(EventCameraTest, TheNextDepthCanLeaveOutWidgetsBelowThatCarryColliders)
{
    EventObject* root = MakeRoot();
    XUI::UITexture* own = MakeWidget("Own", kEventButtonAt, 100, 60, 3);
    XUI::UITexture* hit = MakeWidget("WithCollider", kEventButtonAt, 20, 20, 10, own->get_gameObject());
    EventObject* plainObject = WidgetTests::MakeObject("Plain", own->get_gameObject());
    auto* plain = plainObject->AddComponent<XUI::UITexture>();
    plain->set_depth(5);
    (void)hit;
    Settle(root);
    // The depths in the tree are 3, 10 and 5. Counting them all gives 10 + 1 = 11. Leaving out the
    // child that carries a collider makes 5 the greatest, so the result is 6.
    EXPECT_EQ(XUI::UIWidgetTools::NextWidgetDepth(own->get_gameObject()), 11);
    EXPECT_EQ(XUI::UIWidgetTools::NextWidgetDepth(own->get_gameObject(), true), 6);
    EXPECT_EQ(XUI::UIWidgetTools::NextWidgetDepth(plainObject, true), 6);
}

TEST_F(EventCameraTest, AddingACollidertoAnObjectWithAnotherColliderAddsNothingAndABoxIsOnlyRefitted)
{
    EventObject* root = MakeRoot();
    XUI::UITexture* widget = MakeWidget("Boxed", kEventButtonAt, 100, 60);
    widget->set_width(40);
    // A second call on an object that already has a box. The component count below stays at 3, so
    // the box was refitted and not doubled.
    XUI::UIWidgetTools::AddWidgetCollider(widget->get_gameObject());
    EXPECT_EQ(widget->get_gameObject()->GetComponents(MovraEngine::TypeOfClass<MovraEngine::Component>())->length, 3u);
    Settle(root);
    MakeEventCamera();
    // At width 40 the widget spans screen x 348 to 388. Screen x 398 misses and 383 hits, whereas
    // the old width of 100 would have covered both.
    EXPECT_FALSE(UICamera::CastRay(Vector3(368 + 30, 320, 0)));
    EXPECT_TRUE(UICamera::CastRay(Vector3(368 + 15, 320, 0)));
}

namespace
{
std::vector<std::string> g_ScriptCalls;

// What a script adds to the class-wide callbacks.
struct CallbackProbe : tressel::Object
{
    void Resized() { g_ScriptCalls.push_back("resized"); }
    void Input() { g_ScriptCalls.push_back("input"); }
    void Hook(EventObject* target, tressel::String* message, tressel::Object*)
    {
        g_ScriptCalls.push_back("hook " + tressel::StringToUtf8(target->get_name()) + " " +
                                tressel::StringToUtf8(message));
    }
};
tressel::ClassDef<CallbackProbe> s_CallbackProbe("Game.dll", "EventTests", "CallbackProbe",
                                                 [](tressel::ClassBuilder<CallbackProbe>& c)
                                                 {
                                                     c.Method<&CallbackProbe::Resized>("Resized");
                                                     c.Method<&CallbackProbe::Input>("Input");
                                                     c.Method<&CallbackProbe::Hook>("Hook");
                                                 });

// Binds a registered probe method to a delegate of type D. The method is looked up by name and
// argument count and used without a check, so both must match a method registered above and the
// signature D expects.
template <class D> D* ProbeCallback(const char* method, int arguments)
{
    auto* probe = static_cast<CallbackProbe*>(tressel::NewObject(tressel::ClassOf<CallbackProbe>()));
    return static_cast<D*>(tressel::CreateDelegate(
        tressel::ClassOf<D>(), probe,
        tressel::FindMethod(tressel::ClassOf<CallbackProbe>(), method, arguments).method));
}
} // namespace

TEST_F(EventCameraTest, TheSharedStateAndTheQueriesAreReachableFromScripts)
{
    tressel::Class* klass = tressel::ClassOf<UICamera>();
    struct MethodRow
    {
        const char* name;
        int arguments;
        bool instance;
    };
    // The last column tells static methods from instance ones. A wrong value matters to callers,
    // as a static method is called with a null object, as done further down.
    const MethodRow methods[] = {
        {"SendEvent", 4, false},         {"SendEventToHook", 3, false}, {"RequestSelection", 2, false},
        {"get_pointerRay", 0, false},    {"get_pressIsSticky", 0, false}, {"GetMouseButtonPointer", 1, false},
        {"GetPointer", 1, false},        {"RemovePointer", 1, false},     {"get_isFirstActive", 0, true},
    };
    for (const MethodRow& row : methods)
    {
        const tressel::Method* method = tressel::FindMethod(klass, row.name, row.arguments).method;
        ASSERT_NE(method, nullptr) << row.name;
        EXPECT_EQ(tressel::MethodIsInstance(method), row.instance) << row.name;
    }
    struct FieldRow
    {
        const char* name;
        tressel::Class* type;
        void* address;
    };
    // The three callback rows show that the script-side names lead to separate delegate fields.
    // "eventHook" is eventHookScripts, not the native list of function pointers with the same
    // name.
    const FieldRow fields[] = {
        {"onScreenSizeChanged", tressel::ClassOf<UICamera::ScreenResizeDelegate>(),
         &UICamera::onScreenSizeChangedScripts},
        {"eventHook", tressel::ClassOf<UICamera::EventHookDelegate>(), &UICamera::eventHookScripts},
        {"customInputHook", tressel::ClassOf<UICamera::CustomInputDelegate>(), &UICamera::customInputHookScripts},
        {"lastHit", tressel::ClassOf<MovraEngine::RaycastHit>(), &UICamera::lastHit},
        {"activeCamera", tressel::ClassOf<UICamera>(), &UICamera::activeCamera},
        {"pendingSelection", tressel::ClassOf<EventObject>(), &UICamera::pendingSelection},
        {"mouseButtons", tressel::ClassOf<tressel::ArrayOf<UICamera::PointerState*>>(), &UICamera::mouseButtons},
        {"controllerPointer", tressel::ClassOf<UICamera::PointerState>(), &UICamera::controllerPointer},
        {"rayTarget", tressel::ClassOf<EventObject>(), &UICamera::rayTarget},
    };
    for (const FieldRow& row : fields)
    {
        tressel::Field* field = tressel::FieldByName(klass, row.name);
        ASSERT_NE(field, nullptr) << row.name;
        EXPECT_NE(tressel::FieldAttributes(field) & tressel::kFieldStatic, 0) << row.name;
        ASSERT_NE(row.type, nullptr) << row.name;
        EXPECT_EQ(tressel::FieldType(field)->klass, row.type) << row.name;
        // Comparing addresses proves that scripts and native code share one variable. With a copy,
        // a value written by one side would not be seen by the other.
        EXPECT_EQ(field->staticAddress, row.address) << row.name;
    }

    // Called through the table, the members reach the same records and callbacks.
    tressel::Object* sticky = tressel::Call(tressel::FindMethod(klass, "get_pressIsSticky", 0).method, nullptr);
    EXPECT_TRUE(*static_cast<bool*>(tressel::Unbox(sticky)));
    tressel::ObsoleteAttribute* stickyMark = MovraEngine::GetObsoleteAttribute(klass, "pressIsSticky");
    ASSERT_NE(stickyMark, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(stickyMark->get_Message()),
              "Use new OnDragStart / OnDragOver / OnDragOut / OnDragEnd events instead");
    // Arguments are passed as variables of the exact parameter type. Button 1 and pointer id -2
    // must lead to the same record, the one in the native array.
    int32_t button = 1;
    EXPECT_EQ(tressel::Call(tressel::FindMethod(klass, "GetMouseButtonPointer", 1).method, nullptr, button),
              UICamera::mouseButtons->Items()[1]);
    int32_t mouseId = -2;
    EXPECT_EQ(tressel::Call(tressel::FindMethod(klass, "GetPointer", 1).method, nullptr, mouseId),
              UICamera::mouseButtons->Items()[1]);

    g_ScriptCalls.clear();
    UICamera::eventHookScripts = ProbeCallback<UICamera::EventHookDelegate>("Hook", 3);
    UICamera::onScreenSizeChangedScripts = ProbeCallback<UICamera::ScreenResizeDelegate>("Resized", 0);
    UICamera::customInputHookScripts = ProbeCallback<UICamera::CustomInputDelegate>("Input", 0);
    EventObject* target = WidgetTests::MakeObject("Target");
    bool force = false;
    // The call through the method table has to reach both listeners: the native hook, checked in
    // g_EventLog, and the script delegate, checked at the end.
    tressel::Call(tressel::FindMethod(klass, "SendEvent", 4).method, nullptr, target, tressel::NewString("OnClick"),
                  static_cast<tressel::Object*>(nullptr), force);
    const std::vector<std::string> native = {"Target OnClick"};
    EXPECT_EQ(g_EventLog, native);
    UICamera* camera = MakeEventCamera();
    // One Update gives the single "input". The first LateUpdate sees an unchanged screen and adds
    // nothing; after the size is changed, the second adds "resized". Together with the hook line
    // from before, that makes the three entries in this order.
    camera->Update();
    camera->LateUpdate();
    m_Screen.SetScreenSize(1334.0f, 750.0f);
    camera->LateUpdate();
    const std::vector<std::string> scripts = {"hook Target OnClick", "input", "resized"};
    EXPECT_EQ(g_ScriptCalls, scripts);
}
