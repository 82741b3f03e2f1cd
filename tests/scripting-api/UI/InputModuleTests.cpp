// The pointer input modules driven through the engine's real input step: touches, keys and
// mouse buttons from input-file lines, a raycaster that finds objects in screen zones, and
// every event the objects receive recorded in order. Time steps by capture frames of 0.1 s.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "platform/uikit/MovraView.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/EventSystems/InputModules.h"
#include "tests/scripting-api/UI/UITestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using EngineApiTests::AddScript;
using EngineApiTests::ObsoleteText;
using UITests::Calls;
using Strings = std::vector<std::string>;

// The fixture gives these same numbers to the screen, the render window and the view, so view
// points and screen pixels match one to one. The zones and the mouse positions flip y with this
// height as well.
constexpr float kModuleScreenWidth = 1136.0f;
constexpr float kModuleScreenHeight = 640.0f;
// A finger resting at the bottom right, away from every zone, from the first frame: it keeps
// the touch module active, so the presses of a test are processed in their own frames.
const std::string kRestingFinger = "1 touch began 9 1000 600\n";

// Records every pointer, selection and navigation event by object name.
struct EventLog : MovraEngine::MovraBehaviour
{
    // Read by OnUpdateSelected at each event, so a test may switch it after the object is made.
    // When set, the event data is marked as used.
    bool useUpdate;
    // Log entries tell objects apart by name alone, so objects within one test need different
    // names.
    std::string Name() { return tressel::StringToUtf8(get_gameObject()->get_name()); }
    void Log(const std::string& what) { Calls().push_back(Name() + " " + what); }
    void OnPointerEnter(UI::PointerEventInfo*) { Log("enter"); }
    void OnPointerExit(UI::PointerEventInfo*) { Log("exit"); }
    void OnPointerDown(UI::PointerEventInfo*) { Log("down"); }
    void OnPointerUp(UI::PointerEventInfo*) { Log("up"); }
    // The click count is part of the entry, so a second click counted as a double one would read
    // "click 2" and fail a test that expects "click 1".
    void OnPointerClick(UI::PointerEventInfo* data) { Log("click " + std::to_string(data->get_clickCount())); }
    // Leaves no entry in the log, unlike the other handlers here. A selected object can get this
    // event frame after frame, and the expected lists would otherwise depend on how many frames
    // were played.
    void OnUpdateSelected(UI::BaseEventInfo* data)
    {
        if (useUpdate)
            data->Use();
    }
    void OnSelect(UI::BaseEventInfo*) { Log("select"); }
    void OnDeselect(UI::BaseEventInfo*) { Log("deselect"); }
    // The direction is logged as its number: the tests below see 2 for a move to the right and 4
    // for None.
    void OnMove(UI::MoveEventInfo* data) { Log("move " + std::to_string(static_cast<int>(data->get_moveDir()))); }
    void OnSubmit(UI::BaseEventInfo*) { Log("submit"); }
    void OnCancel(UI::BaseEventInfo*) { Log("cancel"); }
};
// Each interface declared here has a method of the matching name further down the list. Keep the
// two halves in step when adding a handler.
tressel::ClassDef<EventLog, MovraEngine::MovraBehaviour> s_EventLog(
    EngineApiTests::kGameImage, "Game", "UIModuleEventLog", [](tressel::ClassBuilder<EventLog>& c) {
        c.Implements<UI::PointerEnterHandler>();
        c.Implements<UI::PointerExitHandler>();
        c.Implements<UI::PointerDownHandler>();
        c.Implements<UI::PointerUpHandler>();
        c.Implements<UI::PointerClickHandler>();
        c.Implements<UI::UpdateSelectedHandler>();
        c.Implements<UI::SelectHandler>();
        c.Implements<UI::DeselectHandler>();
        c.Implements<UI::MoveHandler>();
        c.Implements<UI::SubmitHandler>();
        c.Implements<UI::CancelHandler>();
        c.Field("useUpdate", &EventLog::useUpdate);
        c.Method<&EventLog::OnPointerEnter>("OnPointerEnter");
        c.Method<&EventLog::OnPointerExit>("OnPointerExit");
        c.Method<&EventLog::OnPointerDown>("OnPointerDown");
        c.Method<&EventLog::OnPointerUp>("OnPointerUp");
        c.Method<&EventLog::OnPointerClick>("OnPointerClick");
        c.Method<&EventLog::OnUpdateSelected>("OnUpdateSelected");
        c.Method<&EventLog::OnSelect>("OnSelect");
        c.Method<&EventLog::OnDeselect>("OnDeselect");
        c.Method<&EventLog::OnMove>("OnMove");
        c.Method<&EventLog::OnSubmit>("OnSubmit");
        c.Method<&EventLog::OnCancel>("OnCancel");
    });

// Drag handlers, recorded the same way; clearing the threshold on the potential drag when asked.
struct DragLog : MovraEngine::MovraBehaviour
{
    // Has to be set before the press, because OnInitializePotentialDrag is the one place that
    // reads it.
    bool noThreshold;
    void Log(const std::string& what)
    {
        Calls().push_back(tressel::StringToUtf8(get_gameObject()->get_name()) + " " + what);
    }
    // Arrives with the press, before any movement, so a threshold cleared here already holds for
    // the first move of that finger.
    void OnInitializePotentialDrag(UI::PointerEventInfo* data)
    {
        Log("potential");
        if (noThreshold)
            data->set_dragThresholdEnabled(false);
    }
    void OnBeginDrag(UI::PointerEventInfo*) { Log("begin"); }
    void OnDrag(UI::PointerEventInfo*) { Log("drag"); }
    void OnEndDrag(UI::PointerEventInfo*) { Log("end"); }
    // Sent to the object under the pointer at release. In the tests below that is also the dragged
    // object, so one log shows both its drop and its end.
    void OnDrop(UI::PointerEventInfo*) { Log("drop"); }
};
tressel::ClassDef<DragLog, MovraEngine::MovraBehaviour> s_DragLog(
    EngineApiTests::kGameImage, "Game", "UIModuleDragLog", [](tressel::ClassBuilder<DragLog>& c) {
        c.Implements<UI::InitializePotentialDragHandler>();
        c.Implements<UI::BeginDragHandler>();
        c.Implements<UI::DragHandler>();
        c.Implements<UI::EndDragHandler>();
        c.Implements<UI::DropHandler>();
        c.Field("noThreshold", &DragLog::noThreshold);
        c.Method<&DragLog::OnInitializePotentialDrag>("OnInitializePotentialDrag");
        c.Method<&DragLog::OnBeginDrag>("OnBeginDrag");
        c.Method<&DragLog::OnDrag>("OnDrag");
        c.Method<&DragLog::OnEndDrag>("OnEndDrag");
        c.Method<&DragLog::OnDrop>("OnDrop");
    });

// Finds the objects whose screen rectangles (pixels, y up) hold the pointer; the zones
// added later lie nearer.
struct ZoneRaycaster : UI::RaycasterBase
{
    // Runs parallel to zones: entry k of one belongs to entry k of the other. Raycast counts by
    // zones and reads targets at the same index, so add to both together. Both lists are null
    // until the fixture's SetUp assigns them.
    tressel::List<MovraEngine::GameObject*>* targets;
    tressel::List<MovraEngine::Rect>* zones;
    // Zones are compared with the pointer in screen pixels, so no camera takes part.
    MovraEngine::Camera* EventCamera() { return nullptr; }
    void Raycast(UI::PointerEventInfo* data, tressel::List<UI::RaycastEntry>* results)
    {
        const MovraEngine::Vector2 p = data->get_position();
        // Walks every zone without stopping at the first hit, since overlapping objects must all
        // be reported. Hits are appended, and whatever the list already holds stays.
        for (int32_t k = 0; k < tressel::ListCount(zones); ++k)
        {
            MovraEngine::Rect zone = tressel::ListAt(zones, k);
            // The edges count as inside: in a zone from 0 to 100, both x = 0 and x = 100 hit.
            if (p.x < zone.m_XMin || p.y < zone.m_YMin || p.x > zone.m_XMin + zone.m_Width ||
                p.y > zone.m_YMin + zone.m_Height)
                continue;
            UI::RaycastEntry entry;
            entry.m_GameObject = tressel::ListAt(targets, k);
            entry.module = this;
            // A smaller distance is nearer. A panel added first gets 0 and a button added second
            // gets -1, so where they overlap the button is the one pressed. Add parents before
            // their children.
            entry.distance = -static_cast<float>(k); // later zones lie on top
            // Taken before the entry is added, so the first hit in an empty list gets 0, the next
            // 1.
            entry.index = static_cast<float>(tressel::ListCount(results));
            tressel::ListAdd(results, entry);
        }
    }
};
tressel::ClassDef<ZoneRaycaster, UI::RaycasterBase> s_ZoneRaycaster(
    EngineApiTests::kGameImage, "Game", "UIZoneRaycaster", [](tressel::ClassBuilder<ZoneRaycaster>& c) {
        c.Field("targets", &ZoneRaycaster::targets);
        c.Field("zones", &ZoneRaycaster::zones);
        c.Virtual<&ZoneRaycaster::EventCamera>("get_eventCamera");
        c.Virtual<&ZoneRaycaster::Raycast>("Raycast");
    });

// Modules of a game's own that override the pointer operations; each override is noted and
// then does what the base does.
struct NotingStandaloneModule : UI::StandaloneInputModule
{
    // The call below names the base class on purpose; an unqualified call would come back to this
    // method and recurse without end.
    UI::MouseButtonStates* GetMousePointerEventData(int32_t id)
    {
        Calls().push_back("mine: mouse data");
        return UI::StandaloneInputModule::GetMousePointerEventData(id);
    }
    // The note is written before the base runs, so it stands ahead of the enter and exit events
    // which that move causes.
    void ProcessMove(UI::PointerEventInfo* data)
    {
        Calls().push_back("mine: move");
        UI::StandaloneInputModule::ProcessMove(data);
    }
    void ProcessDrag(UI::PointerEventInfo* data)
    {
        Calls().push_back("mine: drag");
        UI::StandaloneInputModule::ProcessDrag(data);
    }
};
tressel::ClassDef<NotingStandaloneModule, UI::StandaloneInputModule> s_NotingStandaloneModule(
    EngineApiTests::kGameImage, "Game", "UINotingStandaloneModule",
    [](tressel::ClassBuilder<NotingStandaloneModule>& c) {
        // Entered with Virtual under the base operation's own name, where the event handlers above
        // use Method. The names must match the base's exactly for the override to take its place.
        c.Virtual<&NotingStandaloneModule::GetMousePointerEventData>("GetMousePointerEventData");
        c.Virtual<&NotingStandaloneModule::ProcessMove>("ProcessMove");
        c.Virtual<&NotingStandaloneModule::ProcessDrag>("ProcessDrag");
    });

// The touch counterpart of the module above. It notes moves and drags only, having no mouse data
// to ask for.
struct NotingTouchModule : UI::TouchInputModule
{
    void ProcessMove(UI::PointerEventInfo* data)
    {
        Calls().push_back("mine: move");
        UI::TouchInputModule::ProcessMove(data);
    }
    void ProcessDrag(UI::PointerEventInfo* data)
    {
        Calls().push_back("mine: drag");
        UI::TouchInputModule::ProcessDrag(data);
    }
};
tressel::ClassDef<NotingTouchModule, UI::TouchInputModule> s_NotingTouchModule(
    EngineApiTests::kGameImage, "Game", "UINotingTouchModule", [](tressel::ClassBuilder<NotingTouchModule>& c) {
        c.Virtual<&NotingTouchModule::ProcessMove>("ProcessMove");
        c.Virtual<&NotingTouchModule::ProcessDrag>("ProcessDrag");
    });

// Runs during static initialization, before any test starts. The comma expression gives the call a
// value, so that it can initialize a constant; nothing reads that constant afterwards.
[[maybe_unused]] const bool g_InputManagerRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterInputManagerClass), true);

// Gives each test its own screen, input manager, view and zone raycaster, and puts the former
// globals back afterwards. A test first calls MakeEventSystem, then adds targets, then calls Play.
// The order matters, since Frame uses m_System without checking it and the pointer is null until
// MakeEventSystem has run.
class UIInputModuleTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // The log is shared by all tests, so entries left by an earlier one have to go.
        Calls().clear();
        UI::EventSystem::set_current(nullptr);
        // Tests that want the desktop behaviour pass (1, 0) after this. TearDown sets the same
        // (-1, -1) again, so that choice does not reach the next test.
        UI::InputPlatform::OverrideForTests(-1, -1);
        // The screen manager and the window rectangle are global. The old values are kept here so
        // that TearDown can restore them.
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Screen.SetScreenSize(kModuleScreenWidth, kModuleScreenHeight);
        m_PreviousWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kModuleScreenWidth, kModuleScreenHeight));
        m_Input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Input->SetDefaultValues();
        SetManagerInTable(kInputManager, m_Input);
        InitializeTouchInput();
        // The fixture owns the view, and the global main view is only a raw pointer to it.
        m_View = std::make_unique<MovraView>(CGRectMake(0, 0, kModuleScreenWidth, kModuleScreenHeight));
        SetMainMovraView(m_View.get());
        m_Time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        // At 10 frames per second each Frame call advances the time by 0.1 s whatever the real
        // speed of the run. The frame counts in the repeat tests depend on it.
        m_Time->SetCaptureFramerate(10);

        // Made before any target, because Target and several tests append to these two lists
        // directly.
        m_Zones = AddScript<ZoneRaycaster>(Make("Zones"));
        m_Zones->targets = tressel::NewList<MovraEngine::GameObject*>();
        m_Zones->zones = tressel::NewList<MovraEngine::Rect>();
    }
    void TearDown() override
    {
        // The raycaster is switched off first, so that it finds nothing more while the scene is
        // taken down.
        m_Zones->set_enabled(false);
        UI::EventSystem::set_current(nullptr);
        UI::InputPlatform::OverrideForTests(-1, -1);
        m_Time->SetCaptureFramerate(0);
        // The base takes its objects down while the input manager, the screen and the view still
        // exist. The fixture's own pieces go only after that.
        EngineApiTest::TearDown();
        // The global pointer is cleared before the view is freed, so it never points at a dead
        // view.
        SetMainMovraView(nullptr);
        m_View.reset();
        ResetTouches();
        // The table slot is emptied before the manager is destroyed, for the same reason as with
        // the view.
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Input);
        // m_Screen is a member and dies with the fixture, so the global pointer must leave it
        // here.
        SetScreenManager(m_PreviousScreen);
        GetRenderManager().SetWindowRect(m_PreviousWindow);
    }
    // The event system with its module; the module class decides the kind.
    template <class Module>
    Module* MakeEventSystem()
    {
        // The event system and the module share one object, with the event system added first, so
        // the module finds it there. A module on an object without one gets null, as the last test
        // shows.
        MovraEngine::GameObject* owner = Make("EventSystem");
        m_System = AddScript<UI::EventSystem>(owner);
        return AddScript<Module>(owner);
    }
    // An object found in the zone of view points (x, y down from the top, width, height).
    MovraEngine::GameObject* Target(const char* name, float x, float y, float w, float h,
                                    MovraEngine::GameObject* parent = nullptr)
    {
        MovraEngine::GameObject* target = Make(name);
        // The parent link matters for events that reach ancestors: entering a child also enters
        // its parent, and a drag can be taken by a parent.
        if (parent != nullptr)
            target->get_transform()->SetParent(parent->get_transform());
        AddScript<EventLog>(target);
        tressel::ListAdd(m_Zones->targets, target);
        // Turns a view rectangle, y down, into a pixel zone, y up. For y = 100 and h = 50 the zone
        // starts at 640 - 100 - 50 = 490 and ends at 540. A touch at view y 120 is at pixel 520,
        // inside it.
        tressel::ListAdd(m_Zones->zones, MovraEngine::Rect(x, kModuleScreenHeight - y - h, w, h));
        return target;
    }
    // Frame numbers in the lines count from the start of the test, not from this call, because
    // m_Frame is never reset.
    void Play(const std::string& lines, unsigned frames)
    {
        std::string error;
        // A parse failure returns from Play alone. The calling test goes on, and its later checks
        // will probably fail too.
        ASSERT_TRUE(m_Script.Parse(lines, error)) << error;
        for (unsigned i = 0; i < frames; ++i)
            Frame();
    }
    // One frame in the player's order: input step, time, behaviours' update, end of input.
    void Frame()
    {
        // Counted up before use, so the first frame is 1, the frame in which the resting finger
        // goes down.
        ++m_Frame;
        m_Script.ApplyFrame(m_Frame);
        // Touches are brought up to date after the script has fed them and before the event system
        // reads them. EndFrame closes the input frame last, so that the modules still see keys and
        // buttons that changed in this frame.
        UpdateTouchFrame();
        m_Input->ProcessInput();
        m_Time->Update();
        m_System->Update();
        m_Input->EndFrame();
    }
    // Matches the word anywhere in an entry, object names included, so a target whose name holds
    // the word would vanish as well. The log itself is left unchanged.
    static Strings Without(const std::string& word)
    {
        Strings kept;
        for (const std::string& call : Calls())
            if (call.find(word) == std::string::npos)
                kept.push_back(call);
        return kept;
    }

    ScreenManager m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    Rectf m_PreviousWindow;
    InputManager* m_Input = nullptr;
    TimeManager* m_Time = nullptr;
    std::unique_ptr<MovraView> m_View;
    InputScript m_Script;
    unsigned m_Frame = 0;
    UI::EventSystem* m_System = nullptr;
    ZoneRaycaster* m_Zones = nullptr;
};

// The touch at (120, 120) lies in both zones and the button is nearer. Enter reaches the button
// and then its parent, while down, up and click go to the button alone.
TEST_F(UIInputModuleTest, ATapEntersPressesClicksAndExitsAndForgetsTheFinger)
{
    auto* module = MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* panel = Target("Panel", 0, 0, 400, 400);
    Target("Button", 100, 100, 50, 50, panel);
    Play(kRestingFinger + "2 touch began 1 120 120\n"
                          "4 touch ended 1 120 120\n",
         6);
    // The lift sends exit to the button only; the panel, though entered, gets none.
    EXPECT_EQ(Calls(), (Strings{"Button enter", "Panel enter", "Button down", "Button up", "Button click 1",
                                "Button exit"}));
    // The pointer data of a lifted finger is dropped, so asking for it gives null.
    EXPECT_EQ(module->GetLastPointerEventData(1), nullptr);
    EXPECT_EQ(m_System->get_currentInputModule(), module);
}

TEST_F(UIInputModuleTest, ALiftedFingerIsForgottenSoEveryNewTouchStartsAtOneClick)
{
    auto* module = MakeEventSystem<UI::TouchInputModule>();
    Target("Cube", 100, 100, 50, 50);
    // Frames are 0.1 s apart: the taps at frames 2 and 4 are 0.2 s apart, well inside the
    // multi-click window, yet each is a new touch.
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch ended 1 120 120\n"
                          "4 touch began 1 120 120\n5 touch ended 1 120 120\n",
         6);
    // Only the clicks are compared, since the count in each entry is what matters here.
    Strings clicks;
    for (const std::string& call : Calls())
        if (call.find("click") != std::string::npos)
            clicks.push_back(call);
    EXPECT_EQ(clicks, (Strings{"Cube click 1", "Cube click 1"}));
    EXPECT_EQ(module->GetLastPointerEventData(1), nullptr);
}

// Frame 3 moves the finger from x = 50 to x = 350, out of Left (0 to 100) and into Right (300 to
// 400). At release up still goes to Left, which took the press. There is no click, because the
// object under the finger is another one.
TEST_F(UIInputModuleTest, MovingOffTheObjectSendsUpToThePressTargetAndNoClick)
{
    MakeEventSystem<UI::TouchInputModule>();
    Target("Left", 0, 0, 100, 100);
    Target("Right", 300, 0, 100, 100);
    Play(kRestingFinger + "2 touch began 1 50 50\n3 touch moved 1 350 50\n4 touch ended 1 350 50\n", 5);
    EXPECT_EQ(Calls(), (Strings{"Left enter", "Left down", "Left exit", "Right enter", "Left up", "Right exit"}));
}

TEST_F(UIInputModuleTest, ATouchSeenFirstAlreadyEndedIsPressedAndReleasedAtOnce)
{
    // The input step reports a tap within one frame as began, then ended; a touch first seen
    // ended is built here.
    auto* module = MakeEventSystem<UI::TouchInputModule>();
    Target("Cube", 100, 100, 50, 50);
    MovraEngine::Touch touch{};
    touch.m_FingerId = 5;
    // A touch built by hand needs pixels with y up, so view y 120 becomes 640 - 120 = 520.
    touch.m_Position = MovraEngine::Vector2(120, kModuleScreenHeight - 120);
    touch.m_Phase = 3;
    bool pressed = false;
    bool released = false;
    // Both flags are filled in by the call. A touch that is new and already ended sets the two
    // together.
    UI::PointerEventInfo* data = module->GetTouchPointerEventData(touch, pressed, released);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    // With both flags set, one call runs the whole tap, from enter to exit, without a frame being
    // played.
    module->ProcessTouchPress(data, pressed, released);
    EXPECT_EQ(Calls(), (Strings{"Cube enter", "Cube down", "Cube up", "Cube click 1", "Cube exit"}));
}

TEST_F(UIInputModuleTest, TwoFingersEachHaveTheirOwnPressTarget)
{
    auto* module = MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* a = Target("A", 0, 0, 100, 100);
    MovraEngine::GameObject* b = Target("B", 300, 0, 100, 100);
    // Only three frames are played first, so both fingers are still down for the checks below. The
    // end in frame 5 falls into the second round of frames.
    Play(kRestingFinger + "2 touch began 1 50 50\n2 touch began 2 350 50\n5 touch ended 2 350 50\n", 3);
    ASSERT_NE(module->GetLastPointerEventData(1), nullptr);
    ASSERT_NE(module->GetLastPointerEventData(2), nullptr);
    EXPECT_EQ(module->GetLastPointerEventData(1)->get_pressTarget(), a);
    EXPECT_EQ(module->GetLastPointerEventData(2)->get_pressTarget(), b);
    EXPECT_TRUE(m_System->IsPointerOverEventSystemObject(1));
    // No touch ever had finger number 3, so it is over nothing.
    EXPECT_FALSE(m_System->IsPointerOverEventSystemObject(3));
    for (int i = 0; i < 3; ++i)
        Frame();
    // Finger 1 is never lifted, so A has a down and no up. Lifting finger 2 touches B alone.
    EXPECT_EQ(Without("enter"), (Strings{"A down", "B down", "B up", "B click 1", "B exit"}));
}

TEST_F(UIInputModuleTest, ATouchThatVanishesWithoutAnEndIsLetGo)
{
    auto* module = MakeEventSystem<UI::TouchInputModule>();
    Target("Cube", 100, 100, 50, 50);
    Play(kRestingFinger + "2 touch began 1 120 120\n", 4);
    ASSERT_NE(module->GetLastPointerEventData(1), nullptr);
    // The touch system forgets every touch (the application was paused, say).
    ResetTouches();
    Frame();
    EXPECT_EQ(module->GetLastPointerEventData(1), nullptr);
    // The press is closed with up and exit, but no click: a touch that vanished is not a tap.
    EXPECT_EQ(Calls(), (Strings{"Cube enter", "Cube down", "Cube up", "Cube exit"}));
}

TEST_F(UIInputModuleTest, ADragBeginsPastTheThresholdAndEndsAtRelease)
{
    MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* sprite = Make("Sprite");
    // The sprite has no EventLog, so enter, down and up leave no entries here.
    AddScript<DragLog>(sprite);
    tressel::ListAdd(m_Zones->targets, sprite);
    // Given straight in pixels. It covers the full height of 640, so it needs no flip.
    tressel::ListAdd(m_Zones->zones, MovraEngine::Rect(0, 0, 600, 640));
    // Frame 3 is 2 pixels from the press and starts nothing. Frame 4 is 20 pixels away, past the
    // threshold, and sends begin and the first drag together.
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch moved 1 122 120\n4 touch moved 1 140 120\n"
                          "5 touch ended 1 140 120\n",
         6);
    EXPECT_EQ(Calls(), (Strings{"Sprite potential", "Sprite begin", "Sprite drag", "Sprite drop", "Sprite end"}));
}

TEST_F(UIInputModuleTest, AMoveBelowTheThresholdIsNoDrag)
{
    MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* sprite = Make("Sprite");
    AddScript<DragLog>(sprite);
    tressel::ListAdd(m_Zones->targets, sprite);
    tressel::ListAdd(m_Zones->zones, MovraEngine::Rect(0, 0, 600, 640));
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch moved 1 122 120\n4 touch ended 1 122 120\n", 5);
    // Neither press nor click target: the release counts as the (empty) click, so no drop.
    EXPECT_EQ(Calls(), (Strings{"Sprite potential"}));
}

TEST_F(UIInputModuleTest, WithTheThresholdOffTheFirstMoveStartsTheDrag)
{
    MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* sprite = Make("Sprite");
    // Set before Play, since the flag is read when the finger goes down. After that a move of a
    // single pixel begins the drag.
    AddScript<DragLog>(sprite)->noThreshold = true;
    tressel::ListAdd(m_Zones->targets, sprite);
    tressel::ListAdd(m_Zones->zones, MovraEngine::Rect(0, 0, 600, 640));
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch moved 1 121 120\n4 touch ended 1 121 120\n", 5);
    EXPECT_EQ(Calls(), (Strings{"Sprite potential", "Sprite begin", "Sprite drag", "Sprite drop", "Sprite end"}));
}

// Item takes the press, but the drag handler is found on its parent List. When the drag begins,
// Item gets its up at once and loses the click. The finger ends at x = 140, still inside Item (100
// to 150), so the missing click comes from the drag and not from leaving the object.
TEST_F(UIInputModuleTest, ADragFromAnotherObjectSendsUpAtTheStartAndNoClick)
{
    MakeEventSystem<UI::TouchInputModule>();
    MovraEngine::GameObject* list = Make("List");
    AddScript<DragLog>(list);
    tressel::ListAdd(m_Zones->targets, list);
    tressel::ListAdd(m_Zones->zones, MovraEngine::Rect(0, 0, 600, 640));
    Target("Item", 100, 100, 50, 50, list);
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch moved 1 140 120\n4 touch ended 1 140 120\n", 5);
    EXPECT_EQ(Without("enter"), (Strings{"Item down", "List potential", "List begin", "Item up", "List drag",
                                         "List drop", "List end", "Item exit"}));
}

TEST_F(UIInputModuleTest, OnTheDeviceTheStandaloneModuleNeedsMobileActivation)
{
    auto* standalone = MakeEventSystem<UI::StandaloneInputModule>();
    EXPECT_FALSE(standalone->IsModuleSupported());
    standalone->set_allowActivationOnMobileDevice(true);
    EXPECT_TRUE(standalone->IsModuleSupported());
    EXPECT_EQ(tressel::StringToUtf8(standalone->get_horizontalAxis()), "Horizontal");
    EXPECT_EQ(tressel::StringToUtf8(standalone->get_cancelButton()), "Cancel");
    // With (1, 0) the standalone module is supported even without the mobile setting. The touch
    // module is then not supported by default and turns to fake input.
    UI::InputPlatform::OverrideForTests(1, 0);
    standalone->set_allowActivationOnMobileDevice(false);
    EXPECT_TRUE(standalone->IsModuleSupported());
    auto* touch = AddScript<UI::TouchInputModule>(Make("Touch"));
    EXPECT_FALSE(touch->IsModuleSupported());
    EXPECT_TRUE(touch->UseFakeInput());
}

TEST_F(UIInputModuleTest, TheObsoleteInputModeAnswersZeroAndCarriesItsText)
{
    auto* standalone = MakeEventSystem<UI::StandaloneInputModule>();
    EXPECT_EQ(static_cast<int32_t>(standalone->get_inputMode()), 0);
    const char* text = "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<UI::StandaloneInputModule>(), "inputMode"), text);
    // A null member name asks for the text on the enum type itself rather than on one of its
    // members.
    EXPECT_EQ(ObsoleteText(tressel::ClassOf<UI::StandaloneInputModule::InputMode>(), nullptr), text);
    tressel::Method* getter = tressel::FindMethod(tressel::ClassOf<UI::StandaloneInputModule>(), "get_inputMode", 0).method;
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter->returnType->klass, tressel::ClassOf<UI::StandaloneInputModule::InputMode>());
}

// The module's steps are members of its managed class, called here as a script calls them.
TEST_F(UIInputModuleTest, ScriptsReachTheStandaloneModulesSteps)
{
    UI::InputPlatform::OverrideForTests(1, 0);
    auto* module = MakeEventSystem<UI::StandaloneInputModule>();
    tressel::Class* klass = tressel::ClassOf<UI::StandaloneInputModule>();
    // Finds the method by name and argument count, so the two ProcessMouseEvent overloads stay
    // apart. Values are passed by address, objects as the pointer itself. A managed exception
    // lands in failure and fails the test. The checks are EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    auto call = [&](const char* name, std::vector<void*> arguments) -> tressel::Object* {
        tressel::Method* method = tressel::FindMethod(klass, name, static_cast<int>(arguments.size())).method;
        EXPECT_NE(method, nullptr) << name << "/" << arguments.size();
        tressel::Object* failure = nullptr;
        tressel::Object* answer =
            method != nullptr ? tressel::InvokeMethod(method, module, arguments.data(), &failure) : nullptr;
        EXPECT_EQ(failure, nullptr) << name;
        return answer;
    };
    // A null answer counts as false. A missing method therefore also reads as false here, but call
    // has already reported it.
    auto truth = [](tressel::Object* boxed) { return boxed != nullptr && *static_cast<bool*>(tressel::Unbox(boxed)); };

    struct Reach
    {
        const char* name;
        int arguments;
    };
    // Checks only that each step can be found with that many arguments; some of them are invoked
    // below.
    for (const Reach& r : {Reach{"SendUpdateEventToSelectedObject", 0}, Reach{"SendMoveEventToSelectedObject", 0},
                           Reach{"SendSubmitEventToSelectedObject", 0}, Reach{"AllowMoveEventProcessing", 1},
                           Reach{"GetRawMoveVector", 0}, Reach{"ProcessMouseEvent", 0}, Reach{"ProcessMouseEvent", 1},
                           Reach{"UseMouse", 3}, Reach{"ProcessMousePress", 1}})
        EXPECT_NE(tressel::FindMethod(klass, r.name, r.arguments).method, nullptr) << r.name << "/" << r.arguments;

    EXPECT_FALSE(truth(call("SendUpdateEventToSelectedObject", {}))) << "nothing selected";
    EXPECT_FALSE(truth(call("SendSubmitEventToSelectedObject", {})));
    // The next action is due at 5.0, so a move at time 4 is refused and one at 6 is let through.
    module->m_NextAction = 5.0f;
    for (float time : {4.0f, 6.0f})
        EXPECT_EQ(truth(call("AllowMoveEventProcessing", {&time})), time > 5.0f) << time;

    // Fresh pointer data without any movement, so the answers of UseMouse below come from the two
    // button flags alone.
    UI::PointerEventInfo* still = UI::PointerEventInfo::New(m_System);
    struct MouseCase
    {
        bool pressed, released, answer;
    };
    for (MouseCase c : {MouseCase{false, false, false}, MouseCase{true, false, true}, MouseCase{false, true, true}})
        EXPECT_EQ(truth(call("UseMouse", {&c.pressed, &c.released, still})), c.answer);

    MovraEngine::GameObject* field = Target("Field", 0, 0, 10, 10);
    MovraEngine::GameObject* button = Target("Button", 100, 100, 50, 50);
    m_System->set_firstSelectedGameObject(field);
    m_Input->SetJoystickPosition(1, 0, 0.3f);
    // The two frames carry the joystick position into the axes and let the event system select
    // Field.
    Play("", 2);
    tressel::Object* raw = call("GetRawMoveVector", {});
    ASSERT_NE(raw, nullptr);
    const float axis = MovraEngine::Input::GetAxisRaw(module->get_horizontalAxis());
    EXPECT_GT(axis, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<MovraEngine::Vector2*>(tressel::Unbox(raw))->x, axis) << "no button went down";
    // With Field selected and its handler using the data, the call that answered false above now
    // answers true.
    field->GetComponent<EventLog>()->useUpdate = true;
    EXPECT_TRUE(truth(call("SendUpdateEventToSelectedObject", {}))) << "the handler used the data";

    // Drops what the two frames logged, such as the selection, so that only the mouse calls below
    // are compared.
    Calls().clear();
    m_Input->SetMousePosition(120.0f, kModuleScreenHeight - 120.0f);
    call("ProcessMouseEvent", {});
    EXPECT_EQ(Calls(), (Strings{"Button enter"}));
    m_Input->SetMousePosition(5.0f, kModuleScreenHeight - 5.0f);
    int32_t id = 0;
    call("ProcessMouseEvent", {&id});
    // The log was not cleared between the two calls, so it holds both. The second moves the
    // pointer from Button to Field, with the exit ahead of the enter.
    EXPECT_EQ(Calls(), (Strings{"Button enter", "Button exit", "Field enter"}));
    (void)button;
}

TEST_F(UIInputModuleTest, HeldAxesRepeatAtTheActionRateAndSubmitAndCancelShareAFrame)
{
    UI::InputPlatform::OverrideForTests(1, 0);
    auto* module = MakeEventSystem<UI::StandaloneInputModule>();
    module->set_inputActionsPerSecond(4.0f); // a move every 0.25 s, every third frame
    MovraEngine::GameObject* field = Target("Field", 0, 0, 10, 10);
    m_System->set_firstSelectedGameObject(field);
    // Frame 2 activates the module and selects; moves start at frame 3.
    Play("2 key down right\n8 key up right\n9 key down return\n9 key down escape\n", 10);
    EXPECT_EQ(Calls(), (Strings{"Field select", "Field move 2", "Field move 2", "Field submit", "Field cancel"}));
}

TEST_F(UIInputModuleTest, AnAxisOfPointThreeSendsAMoveWithoutADirection)
{
    UI::InputPlatform::OverrideForTests(1, 0);
    auto* module = MakeEventSystem<UI::StandaloneInputModule>();
    // At one action per second the three frames, 0.3 s in all, leave room for a single move.
    module->set_inputActionsPerSecond(1.0f);
    MovraEngine::GameObject* field = Target("Field", 0, 0, 10, 10);
    m_System->set_firstSelectedGameObject(field);
    m_Input->SetJoystickPosition(1, 0, 0.3f);
    Play("", 3);
    // Inside the 0.6 dead zone the direction is None (4), but the vector is not zero.
    EXPECT_EQ(Calls(), (Strings{"Field select", "Field move 4"}));
}

TEST_F(UIInputModuleTest, AUsedUpdateEventStopsNavigationButNotTheMouse)
{
    UI::InputPlatform::OverrideForTests(1, 0);
    MakeEventSystem<UI::StandaloneInputModule>();
    MovraEngine::GameObject* field = Target("Field", 0, 0, 10, 10);
    MovraEngine::GameObject* button = Target("Button", 100, 100, 50, 50);
    field->GetComponent<EventLog>()->useUpdate = true;
    m_System->set_firstSelectedGameObject(field);
    m_Input->SetMousePosition(120.0f, kModuleScreenHeight - 120.0f);
    // Return and right would submit and move, but Field uses the update event and so neither is
    // logged. The mouse press in frame 4 still arrives, and it deselects Field before Button gets
    // its down.
    Play("2 key down return\n3 key down right\n4 key down mouse 0\n5 key up mouse 0\n", 6);
    EXPECT_EQ(Without("enter"), (Strings{"Field select", "Field deselect", "Button down", "Button up",
                                         "Button click 1"}));
    (void)button;
}

TEST_F(UIInputModuleTest, ASubclassesPointerOverridesAreTheOnesThatRun)
{
    UI::InputPlatform::OverrideForTests(1, 0);
    MakeEventSystem<NotingStandaloneModule>();
    Target("Button", 100, 100, 50, 50);
    m_Input->SetMousePosition(120.0f, kModuleScreenHeight - 120.0f);
    Play("2 key down mouse 0\n3 key up mouse 0\n", 4);
    const Strings clicked = Calls();
    for (const char* own : {"mine: mouse data", "mine: move", "mine: drag"})
        EXPECT_NE(std::find(clicked.begin(), clicked.end(), own), clicked.end()) << own;
    // With the mouse, down comes before enter, because the press is handled ahead of the move. The
    // touch tests have these two the other way round.
    EXPECT_EQ(Without("mine:"), (Strings{"Button down", "Button enter", "Button up", "Button click 1"}));
}

TEST_F(UIInputModuleTest, ATouchModulesOverridesRunForEveryFingerThatIsNotLifted)
{
    MakeEventSystem<NotingTouchModule>();
    Target("Cube", 100, 100, 50, 50);
    Play(kRestingFinger + "2 touch began 1 120 120\n3 touch ended 1 120 120\n", 4);
    const auto count = [](const char* what) { return std::count(Calls().begin(), Calls().end(), what); };
    EXPECT_GT(count("mine: move"), 0);
    // The resting finger adds to both counts too, so they are compared with each other and not
    // with a fixed number.
    EXPECT_EQ(count("mine: move"), count("mine: drag")) << "each move is followed by its drag";
    EXPECT_EQ(Without("mine:"), (Strings{"Cube enter", "Cube down", "Cube up", "Cube click 1", "Cube exit"}));
}

TEST_F(UIInputModuleTest, AModuleWithoutAnEventSystemSendsNothing)
{
    MovraEngine::GameObject* lonely = Make("Lonely");
    auto* module = AddScript<UI::TouchInputModule>(lonely);
    EXPECT_EQ(module->get_eventSystem(), nullptr);
    Target("Cube", 100, 100, 50, 50);
    // Called directly, not through Frame, since this test has no event system and Frame would use
    // a null m_System.
    module->Process();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(ConsoleContains("needs an EventSystem"));
}
} // namespace
