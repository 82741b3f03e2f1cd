// GUI passes driven through the manager with C++ GUI code standing in for behaviours'
// OnGUI: dispatch order, layout, used events leaving the queue, keyboard control, focus
// cycling, the mouse-used flag and a call that raised.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "Runtime/IMGUI/GUIReceivers.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIManager.h"
#include "Runtime/IMGUI/InputEventQueue.h"
#include "tests/Runtime/Scene/SceneTestSupport.h"

using namespace SceneTestSupport;

namespace
{
// The GUI code of one test behaviour: runs inside the bracket a behaviour's GUI call
// opens; it answers nothing, using the event by setting its type to 12.
struct GUIScript
{
    // When false the behaviour is called without a layout pass, and its log entries end in "!".
    bool layout = true;
    // Makes RunGUIScript end the call as a raised exception would, after onGUI has run.
    bool raises = false;
    std::function<void(GUIState& state)> onGUI;
    // Links the script into the receiver list. Its owner must be set before it is added, and it
    // must leave the list before the script is destroyed.
    BehaviourListNode node;
};

// The receiver call is handed just a Behaviour, so this finds the script for it. The pointers do
// not own; the fixture's m_Scripts does.
std::map<Behaviour*, GUIScript*>& Scripts()
{
    static std::map<Behaviour*, GUIScript*> scripts;
    return scripts;
}

std::vector<std::string>& PassLog()
{
    static std::vector<std::string> log;
    return log;
}

// Stands in for the call into a behaviour's GUI code and returns true once the event is used. The
// behaviour must already be in Scripts(), as a missing entry would be created as null and then
// dereferenced.
bool RunGUIScript(Behaviour& receiver, int layout, int)
{
    GUIScript* script = Scripts()[&receiver];
    BeginGUIState(receiver);
    GUIState& state = GetGUIState();
    // Logged before the script runs, so the entry shows the type as it arrived even if the script
    // then uses the event. A layout for A reads "A:8", a repaint "A:7", a press "A:0".
    PassLog().push_back(std::string(receiver.GetName()) + ":" + std::to_string(state.currentEvent->type) +
                        (layout != 0 ? "" : "!"));
    if (script->onGUI)
        script->onGUI(state);
    if (script->raises)
    {
        // What the exception path does: the clips pushed stay behind and are dropped.
        state.clipState.Push(*state.currentEvent, Rectf(0, 0, 10, 10), Vector2f(), false, 0.0f, 0.0f);
        // The true argument marks the call as raised, so the clip pushed above is discarded
        // instead of needing a matching pop.
        EndGUIState(true);
        return CurrentGUIEventType() == kInputUsed;
    }
    EndGUIState(false);
    return CurrentGUIEventType() == kInputUsed;
}

bool GUIScriptUsesLayout(Behaviour& receiver)
{
    return Scripts()[&receiver]->layout;
}

// A press-and-release control over a rectangle, in the way buttons take the hot control.
bool TapControl(GUIState& state, const Rectf& r, int hint)
{
    // The id is requested whatever the event is, since layout and event passes must ask for the
    // same controls in the same order to get the same ids.
    const int id = GUIUtility::GetControlID(hint, 1);
    InputEvent& event = *state.currentEvent;
    // Left and top edges count as inside, right and bottom do not: for (0, 0, 50, 50) x = 0 hits
    // and x = 50 misses.
    const bool inside = event.mousePosition[0] >= r.x && event.mousePosition[0] < r.x + r.width &&
                        event.mousePosition[1] >= r.y && event.mousePosition[1] < r.y + r.height;
    // Asks for the type as this control should see it rather than reading event.type, so a release
    // far from the pointer's usual range still arrives while the control is hot.
    switch (state.GetEventTypeForControl(id))
    {
    case kInputMouseDown:
        if (inside)
        {
            // The press takes both kinds of control. The hot one ends with the release; the
            // keyboard one stays until something else takes or clears it.
            state.shared->hotControl = id;
            state.keyboardControl = id;
            event.type = kInputUsed;
        }
        break;
    case kInputMouseUp:
        // The hot control uses the release wherever it happens, which keeps it from reaching
        // others, but reports a tap just when the pointer is still inside.
        if (state.shared->hotControl == id)
        {
            state.shared->hotControl = 0;
            event.type = kInputUsed;
            return inside;
        }
        break;
    case kInputRepaint:
        if (inside)
            state.mouseUsed = 1;
        break;
    default:
        break;
    }
    return false;
}

// Routes the manager's receiver calls to GUIScript objects and resets what tests share: the
// manager, the event queue, the hot control and the log.
class IMGUIManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // Cleaning up before initializing gives each test a new manager, with no keyboard control
        // or windows from an earlier one.
        IMGUIManager::CleanupModule();
        IMGUIManager::InitializeModule();
        GetGUISharedState().hotControl = 0;
        SetGUIReceiverCall(&RunGUIScript, &GUIScriptUsesLayout);
        GetInputEventQueue().Clear();
        PassLog().clear();
    }
    void TearDown() override
    {
        // The nodes live inside the scripts, which are freed with the fixture. Unlinking them here
        // keeps the receiver list from pointing at freed memory.
        for (auto& script : m_Scripts)
            script->node.RemoveFromList();
        // The map is static and outlives the fixture, so its pointers must go too.
        Scripts().clear();
        SetGUIReceiverCall(nullptr, nullptr);
        GetInputEventQueue().Clear();
        GetGUISharedState().hotControl = 0;
        // The manager goes before the scene beneath it, the reverse of SetUp.
        IMGUIManager::CleanupModule();
        SceneTest::TearDown();
    }

    GUIScript& AddScript(const std::string& name, bool layout = true)
    {
        Behaviour* behaviour = Add<TestBehaviour>(*NewGameObject(name));
        // Each script has its own allocation, so the returned reference, the map entry and the
        // linked node stay valid when the vector grows.
        m_Scripts.push_back(std::make_unique<GUIScript>());
        GUIScript& script = *m_Scripts.back();
        script.layout = layout;
        script.node.owner = behaviour;
        // Registered before the node joins the receiver list, so a pass never meets a behaviour
        // without a script.
        Scripts()[behaviour] = &script;
        AddGUIReceiver(script.node);
        return script;
    }

    static InputEvent Pointer(int64_t type, float x, float y)
    {
        InputEvent event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        return event;
    }

    // Joins the entries with spaces and empties the log, so each expectation covers the passes
    // since the previous call. Calling it and ignoring the result discards earlier passes.
    static std::string Log()
    {
        std::string text;
        for (const std::string& line : PassLog())
            text += (text.empty() ? "" : " ") + line;
        PassLog().clear();
        return text;
    }

    std::vector<std::unique_ptr<GUIScript>> m_Scripts;
};
} // namespace

TEST_F(IMGUIManagerTest, TheFirstAddedGetsEventsFirstAndIsRepaintedLast)
{
    GUIScript& a = AddScript("A");
    AddScript("B");
    a.onGUI = [](GUIState& state) { TapControl(state, Rectf(0, 0, 50, 50), 1); };

    InputEvent press = Pointer(kInputMouseDown, 100.0f, 100.0f);
    GetIMGUIManager().DoGUIEvent(press, true);
    // Both behaviours get their layout before either sees the press, and then the press goes round
    // in the same order.
    EXPECT_EQ(Log(), "A:8 B:8 A:0 B:0");

    // A uses the press inside its control: B never sees it.
    InputEvent inside = Pointer(kInputMouseDown, 10.0f, 10.0f);
    GetIMGUIManager().DoGUIEvent(inside, true);
    // B still gets its layout, because that runs before anyone can use the press.
    EXPECT_EQ(Log(), "A:8 B:8 A:0");
    EXPECT_EQ(inside.type, kInputUsed);

    InputEvent repaint = Pointer(kInputRepaint, 0.0f, 0.0f);
    GetIMGUIManager().DoGUIEvent(repaint, false);
    // Layout keeps the adding order but the repaint reverses it, so A draws after B and ends up on
    // top of it.
    EXPECT_EQ(Log(), "A:8 B:8 B:7 A:7");
}

TEST_F(IMGUIManagerTest, TheGUIObjectNodesComeFromAPoolOf48ByteBlocksKeptAcrossRebuilds)
{
    AddScript("A");
    AddScript("B");
    InputEvent repaint = Pointer(kInputRepaint, 0.0f, 0.0f);
    GetIMGUIManager().DoGUIEvent(repaint, false);
    const GUIObjectList& objects = GetIMGUIManager().GetGUIObjects();
    ASSERT_EQ(objects.size(), 2u);
    // get_allocator returns a copy, but the reference is to the pool that copy points at, so it
    // stays valid for the checks after the loop.
    const FixedSizeAllocator& pool = *objects.get_allocator().m_Pool;
    EXPECT_EQ(pool.GetBlockSize(), 48);
    EXPECT_EQ(pool.GetChunkSize(), 32768);
    EXPECT_EQ(pool.GetChunkCount(), 1);
    for (int pass = 0; pass < 3; ++pass)
    {
        InputEvent again = Pointer(kInputRepaint, 0.0f, 0.0f);
        GetIMGUIManager().DoGUIEvent(again, false);
    }
    EXPECT_EQ(pool.GetChunkCount(), 1) << "a rebuilt list takes its nodes back from the pool";
    Log();
}

TEST_F(IMGUIManagerTest, ABehaviourWithoutLayoutSeesEventsFirstAndCanStopTheWalk)
{
    AddScript("L");
    GUIScript& plain = AddScript("P", false);

    InputEvent repaint = Pointer(kInputRepaint, 0.0f, 0.0f);
    GetIMGUIManager().DoGUIEvent(repaint, false);
    // P was added second yet comes first, and gets the repaint alone without a layout before it.
    EXPECT_EQ(Log(), "P:7! L:8 L:7");

    plain.onGUI = [](GUIState& state) { state.currentEvent->type = kInputUsed; };
    InputEvent press = Pointer(kInputMouseDown, 5.0f, 5.0f);
    GetIMGUIManager().DoGUIEvent(press, true);
    // L has its layout, but the press stops at P and never reaches it.
    EXPECT_EQ(Log(), "P:0! L:8");
    EXPECT_EQ(press.type, kInputUsed);
}

TEST_F(IMGUIManagerTest, UsedEventsLeaveTheQueueAndPlainMovesGetNoPass)
{
    GUIScript& a = AddScript("A");
    a.onGUI = [](GUIState& state) { TapControl(state, Rectf(0, 0, 50, 50), 1); };
    InputEventQueue& queue = GetInputEventQueue();
    // A press and a release inside the control with a move between them. The first and last are
    // used by the control; the move is the one nobody handles.
    queue.Push(Pointer(kInputMouseDown, 10.0f, 10.0f));
    queue.Push(Pointer(kInputMouseMove, 20.0f, 20.0f));
    queue.Push(Pointer(kInputMouseUp, 20.0f, 20.0f));
    GetIMGUIManager().ProcessInputEvents();
    // Two events gave four calls, a layout and the event itself for each. The move caused no call,
    // not even a layout.
    EXPECT_EQ(Log(), "A:8 A:0 A:8 A:1");
    ASSERT_EQ(queue.GetEventCount(), 1);
    // Unused events stay queued, so the move is still there for others to read.
    EXPECT_EQ(queue.Get(0).type, kInputMouseMove);
    EXPECT_TRUE(GetIMGUIManager().GetMouseUsed());

    // The repaint takes the newest event of the frame as its template, and clears the input
    // manager's focus flag first.
    GetInputFocusFlag() = 1;
    GetIMGUIManager().Repaint();
    EXPECT_EQ(GetInputFocusFlag(), 0);
    EXPECT_EQ(Log(), "A:8 A:7");
    EXPECT_TRUE(GetIMGUIManager().GetMouseUsed()); // the pointer lies over the control
}

TEST_F(IMGUIManagerTest, APressOnEmptySpaceClearsTheKeyboardControl)
{
    GUIScript& a = AddScript("A");
    a.onGUI = [](GUIState& state) { TapControl(state, Rectf(0, 0, 50, 50), 1); };
    InputEvent press = Pointer(kInputMouseDown, 10.0f, 10.0f);
    GetIMGUIManager().DoGUIEvent(press, true);
    const int control = GetIMGUIManager().GetPersistentState().keyboardControl;
    EXPECT_GT(control, 0);
    InputEvent release = Pointer(kInputMouseUp, 10.0f, 10.0f);
    GetIMGUIManager().DoGUIEvent(release, true);
    // Releasing gives up the hot control but not the keyboard control.
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, control);

    // (300, 300) is outside the control, so nobody uses the press and the keyboard control falls
    // back to 0.
    InputEvent away = Pointer(kInputMouseDown, 300.0f, 300.0f);
    GetIMGUIManager().DoGUIEvent(away, true);
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, 0);
}

TEST_F(IMGUIManagerTest, TabCyclesFocusAcrossBehavioursAndShiftGoesBack)
{
    std::vector<int> ids;
    // Both behaviours share this function and add to the same list, so ids come in call order. The
    // list is captured by reference and must outlive the passes.
    const auto controls = [&ids](GUIState&)
    {
        ids.push_back(GUIUtility::GetControlID(1, 1));
        ids.push_back(GUIUtility::GetControlID(2, 1));
    };
    GUIScript& a = AddScript("A");
    GUIScript& b = AddScript("B");
    a.onGUI = controls;
    b.onGUI = controls;
    // A repaint brings its own layout pass first. Layout runs A then B, so the first four ids are
    // in focus order; the ids after them come from the reversed repaint and are left out.
    InputEvent layout = Pointer(kInputRepaint, 0.0f, 0.0f);
    GetIMGUIManager().DoGUIEvent(layout, false);
    const std::vector<int> all(ids.begin(), ids.begin() + 4); // A's two, then B's two

    InputEvent tab;
    tab.type = kInputKeyDown;
    tab.character = 9;
    GetIMGUIManager().GetPersistentState().keyboardControl = all[1];
    // DoGUIEvent can change the event it is given, so each step sends a fresh copy of tab.
    InputEvent forward = tab;
    GetIMGUIManager().DoGUIEvent(forward, true);
    // From A's last control focus moves to B's first, crossing from one behaviour to the next.
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, all[2]);

    InputEvent back = tab;
    // Modifier 1 is shift, which steps back from B's first control to A's last.
    back.modifiers = 1;
    GetIMGUIManager().DoGUIEvent(back, true);
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, all[1]);

    // Starting at the very last control, tab wraps round to A's first.
    GetIMGUIManager().GetPersistentState().keyboardControl = all[3];
    InputEvent wrap = tab;
    GetIMGUIManager().DoGUIEvent(wrap, true);
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, all[0]);
}

TEST_F(IMGUIManagerTest, WithoutBehavioursPassesKeepThePersistentState)
{
    // With a behaviour present, an unused press would set this to 0. Without any, no pass runs to
    // clear it, so 42 stays and the event keeps its type.
    GetIMGUIManager().GetPersistentState().keyboardControl = 42;
    InputEvent press = Pointer(kInputMouseDown, 1.0f, 1.0f);
    GetIMGUIManager().DoGUIEvent(press, true);
    EXPECT_EQ(press.type, kInputMouseDown);
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardControl, 42);
    EXPECT_FALSE(GetIMGUIManager().GetMouseUsed());
}

TEST_F(IMGUIManagerTest, ACallThatRaisedEndsCleanlyAndOthersStillRun)
{
    GUIScript& a = AddScript("A");
    AddScript("B");
    a.raises = true;
    InputEvent press = Pointer(kInputMouseDown, 1.0f, 1.0f);
    GetIMGUIManager().DoGUIEvent(press, true);
    // A raised in both its layout and its press call, yet B got both of its own.
    EXPECT_EQ(Log(), "A:8 B:8 A:0 B:0");
    // The state stack is balanced and the clip RunGUIScript left behind is gone, without any clip
    // message in the output.
    EXPECT_EQ(GUIStateDepth(), 0);
    EXPECT_EQ(GetGUIState().clipState.GetCount(), 0);
    EXPECT_EQ(Output().find("GUIClip"), std::string::npos) << Output();
}

namespace
{
std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Formats the record at once with a fixed frame number of 60, which is where "frame 60" in the
// expected lines comes from.
void RecordTrace(const GUIPassRecord& record)
{
    TraceLines().push_back(FormatGUIPassLine(60, record));
}
} // namespace

TEST_F(IMGUIManagerTest, TheTraceNamesTheCallsTheUserAndAPointerFarAwayReadsIgnored)
{
    GUIScript& a = AddScript("Tapper");
    AddScript("Other");
    a.onGUI = [](GUIState& state) { TapControl(state, Rectf(0, 0, 50, 50), 1); };
    TraceLines().clear();
    IMGUIManager::SetPassObserver(&RecordTrace);
    InputEvent press = Pointer(kInputMouseDown, 12.0f, 30.5f);
    GetIMGUIManager().DoGUIEvent(press, true);
    // The ids are read back after the press rather than written into the expected line, since the
    // test does not fix their values.
    const int hot = GetGUISharedState().hotControl;
    const int keyboard = GetIMGUIManager().GetPersistentState().keyboardControl;
    EXPECT_NE(hot, 0);
    InputEvent away = Pointer(kInputMouseUp, 3.4028235e38f, 3.4028235e38f);
    GetIMGUIManager().DoGUIEvent(away, true);
    // Removed ahead of the ASSERT below, which leaves the test on failure and would otherwise
    // leave the observer installed.
    IMGUIManager::SetPassObserver(nullptr);
    ASSERT_EQ(TraceLines().size(), 2u);
    // Other is listed though Tapper used the press, because it had already been called for the
    // layout.
    EXPECT_EQ(TraceLines()[0],
              "frame 60: gui down at (12, 30.5) reads down, sent to Tapper, Other, used by Tapper, hot " +
                  std::to_string(hot) + ", keyboard " + std::to_string(keyboard));
    // The hot control's release still reaches it and is used there, though it reads as
    // ignored for every other control.
    EXPECT_EQ(TraceLines()[1].rfind("frame 60: gui up at (3.4028235e38, 3.4028235e38) reads ignore, sent to ", 0), 0u)
        << TraceLines()[1];
}

namespace
{
// Window functions by window ID, and what ran.
std::map<int, std::function<void(GUIState&, GUIWindow&)>>& WindowFunctions()
{
    static std::map<int, std::function<void(GUIState&, GUIWindow&)>> functions;
    return functions;
}

// Counts releases across all windows and passes; GUIWindowTest sets it to 0 before each test.
int g_ReleasedReferences = 0;

// Logs each window call as "W", the id and the event type, then "f" if focused and "-" if hover is
// not allowed. A focused press in window 1 reads "W1:0f", a repaint of window 2 without hover
// "W2:7-". Windows without a function are just logged.
void CallTestWindow(GUIWindow& window, bool focused)
{
    GUIState& state = GetGUIState();
    PassLog().push_back("W" + std::to_string(window.id) + ":" + std::to_string(state.currentEvent->type) +
                        (focused ? "f" : "") + (state.shared->hoverAllowed != 0 ? "" : "-"));
    auto function = WindowFunctions().find(window.id);
    if (function != WindowFunctions().end())
        function->second(state, window);
}

void ReleaseTestReference(uint32_t)
{
    ++g_ReleasedReferences;
}

// Adds a host behaviour that declares the windows in m_Declared, so tests add, drop or place
// windows by editing that list between passes.
class GUIWindowTest : public IMGUIManagerTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the manager and clears the scripts; the host has
        // to be added after that.
        IMGUIManagerTest::SetUp();
        GUIWindowCallbacks callbacks;
        callbacks.callWindowFunction = &CallTestWindow;
        callbacks.releaseReference = &ReleaseTestReference;
        SetGUIWindowCallbacks(callbacks);
        WindowFunctions().clear();
        g_ReleasedReferences = 0;
        GUIScript& host = AddScript("Host");
        host.onGUI = [this](GUIState& state)
        {
            // Windows are declared during layout alone. The manager keeps them for the event that
            // follows, so one declaration serves the whole pass.
            if (state.currentEvent->type != kInputLayout)
                return;
            for (const auto& declared : m_Declared)
            {
                GUIWindowDeclaration declaration;
                // CallTestWindow picks its function by window id, so the same reference value does
                // for each window.
                declaration.function = 1;
                GUIWindows::DoWindow(state, declared.first, declared.second, GUIContent(), declaration);
            }
        };
    }
    void TearDown() override
    {
        // The manager is cleaned up while the window callbacks are still installed, so anything it
        // releases then goes through the test's function.
        IMGUIManagerTest::TearDown();
        SetGUIWindowCallbacks(GUIWindowCallbacks());
        WindowFunctions().clear();
    }

    // Sends one event through the manager, passing true for input events and false for repaints,
    // as the tests above do by hand.
    void Pass(int64_t type, float x, float y)
    {
        InputEvent event = Pointer(type, x, y);
        GetIMGUIManager().DoGUIEvent(event, type != kInputRepaint);
    }
    // Can be null before a window has been declared, which Order answers with an empty list.
    GUIWindowList* Windows() { return GetIMGUIManager().GetPersistentState().windowList; }
    // Window ids from front to back, so element 0 is the frontmost.
    std::vector<int> Order()
    {
        std::vector<int> ids;
        if (Windows() != nullptr)
            for (GUIWindow* window : Windows()->windows)
                ids.push_back(window->id);
        return ids;
    }

    // Window 1 at (0, 0, 100, 100) and window 2 overlapping it at (50, 50, 100, 100),
    // declared in this order.
    std::vector<std::pair<int, Rectf>> m_Declared = {{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}};
};
} // namespace

TEST_F(GUIWindowTest, APressBehindBringsAWindowToTheFrontAndOutsideClearsFocus)
{
    Pass(kInputRepaint, 500.0f, 500.0f);
    ASSERT_EQ(Order().size(), 2u);
    // Read from the list instead of assumed, so the test holds whichever window starts at the
    // back. The point used next follows from it: 10 is left of window 2, which begins at 50, and
    // 140 is past window 1, which ends at 100.
    const int back = Order()[1];
    const int front = Order()[0];
    // A point inside the back window only.
    const float x = back == 1 ? 10.0f : 140.0f;
    Log();
    Pass(kInputMouseDown, x, x);
    EXPECT_EQ(Order()[0], back);
    EXPECT_EQ(Windows()->windows[0]->depth, 0);
    EXPECT_EQ(Windows()->focusedWindow, back);
    // The window was raised and focused before its function ran, so it saw this very press as the
    // focused window.
    EXPECT_NE(Log().find("W" + std::to_string(back) + ":0f"), std::string::npos);

    // A press outside both windows clears the focus to -1 but leaves the order alone.
    Pass(kInputMouseDown, 500.0f, 500.0f);
    EXPECT_EQ(Windows()->focusedWindow, -1);
    EXPECT_EQ(Order()[0], back);
    EXPECT_NE(front, back);
}

TEST_F(GUIWindowTest, AnUndeclaredWindowGoesAwayWithItsFocus)
{
    // No repaint is needed first, since the press brings its own layout, in which the host
    // declares the windows.
    Pass(kInputMouseDown, 10.0f, 10.0f);
    ASSERT_EQ(Windows()->focusedWindow, 1);
    // Window 1 is the first entry. Without it the next layout declares window 2 alone, and window
    // 1 is dropped along with its focus.
    m_Declared.erase(m_Declared.begin());
    Pass(kInputRepaint, 500.0f, 500.0f);
    EXPECT_EQ(Order(), std::vector<int>{2});
    EXPECT_EQ(Windows()->focusedWindow, -1);
    // The managed references of the windows are dropped at the end of every pass.
    EXPECT_GT(g_ReleasedReferences, 0);
}

TEST_F(GUIWindowTest, AMoveBeforeTheNextDeclarationWins)
{
    Pass(kInputRepaint, 500.0f, 500.0f);
    // The move is made from inside the window's own function during the drag, after that pass's
    // layout has already declared the window at (0, 0).
    WindowFunctions()[1] = [](GUIState& state, GUIWindow&)
    {
        if (state.currentEvent->type == kInputMouseDrag)
            GUIWindows::MoveWindow(state, 1, Rectf(5, 5, 100, 100));
    };
    Pass(kInputMouseDown, 10.0f, 10.0f); // focus window 1
    // While some control is hot, a drag goes to the focused window, so window 1's function is sure
    // to receive it.
    GetGUISharedState().hotControl = 99;
    Pass(kInputMouseDrag, 12.0f, 12.0f);
    GetGUISharedState().hotControl = 0;
    Pass(kInputRepaint, 500.0f, 500.0f);
    // The layout of this pass declared (0, 0) again, but the pending move to (5, 5) took
    // precedence.
    EXPECT_EQ(Windows()->windows[0]->rect, Rectf(5, 5, 100, 100));
    Pass(kInputRepaint, 500.0f, 500.0f);
    // A move overrides a single declaration. The host still declares (0, 0), so the window returns
    // there; code that wants to keep a move must declare the new rectangle itself.
    EXPECT_EQ(Windows()->windows[0]->rect, Rectf(0, 0, 100, 100));
}

TEST_F(GUIWindowTest, HoverIsAllowedOnlyInTheWindowUnderThePointer)
{
    bool hostHoverAllowed = true;
    // Replaces the script of the host, the first one added, with one that declares the same
    // windows and also notes whether hover was allowed in its own repaint.
    m_Scripts[0]->onGUI = [this, &hostHoverAllowed](GUIState& state)
    {
        if (state.currentEvent->type == kInputRepaint)
            hostHoverAllowed = state.shared->hoverAllowed != 0;
        if (state.currentEvent->type != kInputLayout)
            return;
        GUIWindowDeclaration declaration;
        declaration.function = 1;
        for (const auto& declared : m_Declared)
            GUIWindows::DoWindow(state, declared.first, declared.second, GUIContent(), declaration);
    };
    // Away from both windows the host itself may show hover, which gives the baseline for the next
    // pass.
    Pass(kInputRepaint, 500.0f, 500.0f);
    EXPECT_TRUE(hostHoverAllowed);
    Log();
    Pass(kInputRepaint, 10.0f, 10.0f); // over window 1 only
    EXPECT_FALSE(hostHoverAllowed);
    const std::string log = Log();
    EXPECT_NE(log.find("W1:7"), std::string::npos) << log;
    EXPECT_NE(log.find("W2:7-"), std::string::npos) << log;
    // "W1:7" is also the start of "W1:7-", so finding the first proves little until the second is
    // shown to be absent.
    EXPECT_EQ(log.find("W1:7-"), std::string::npos) << log;
    // The flag is shared, so it must be back at 1 after the pass or hover would stay off for
    // whatever runs next.
    EXPECT_EQ(GetGUISharedState().hoverAllowed, 1);
}

TEST_F(GUIWindowTest, OnlyTheFocusedWindowsFunctionShowsKeyboardFocus)
{
    Pass(kInputRepaint, 500.0f, 500.0f);
    Pass(kInputMouseDown, 10.0f, 10.0f); // window 1 takes focus
    std::map<int, int> shown;
    // Both windows note the flag as seen inside their own function, during the repaint, keyed by
    // window id.
    for (int id : {1, 2})
        WindowFunctions()[id] = [&shown](GUIState& state, GUIWindow& window)
        {
            if (state.currentEvent->type == kInputRepaint)
                shown[window.id] = state.keyboardFocusShown;
        };
    // Even where focus was not shown before the windows, the focused window's own function shows it.
    GetIMGUIManager().GetPersistentState().keyboardFocusShown = 0;
    Pass(kInputRepaint, 500.0f, 500.0f);
    EXPECT_EQ(shown[1], 1);
    EXPECT_EQ(shown[2], 0);
    // The value set inside the window functions does not leak out: the state is back to the 0 it
    // had before the pass.
    EXPECT_EQ(GetIMGUIManager().GetPersistentState().keyboardFocusShown, 0);
    GetIMGUIManager().GetPersistentState().keyboardFocusShown = 1;
}

TEST_F(GUIWindowTest, ADragWithAHotControlGoesToTheFocusedWindow)
{
    Pass(kInputRepaint, 500.0f, 500.0f);
    Pass(kInputMouseDown, 10.0f, 10.0f); // window 1 takes focus
    // Any nonzero id will do; no control with this id has to exist for the drag to be sent to the
    // focused window.
    GetGUISharedState().hotControl = 42;
    Log();
    Pass(kInputMouseDrag, 140.0f, 140.0f); // over window 2 only
    const std::string log = Log();
    EXPECT_NE(log.find("W1:3f"), std::string::npos) << log;
    // Window 2 lies under the pointer but must not see the drag, or dragging out of one window
    // would act on another.
    EXPECT_EQ(log.find("W2:3"), std::string::npos) << log;
    GetGUISharedState().hotControl = 0;
    // With nothing hot the same drag goes by position again and reaches window 2.
    Pass(kInputMouseDrag, 140.0f, 140.0f);
    EXPECT_NE(Log().find("W2:3"), std::string::npos);
}
