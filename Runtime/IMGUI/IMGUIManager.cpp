/*
 * Runs immediate-mode GUI passes for queued input and for the repaint, and formats an optional
 * trace of them. Both entry points end in DoGUIEvent, which lends the persistent keyboard and
 * window state to the shared GUIState, calls the receivers and takes that state back before it
 * reports. The type left after the pass is written into the caller's event, which is how
 * ProcessInputEvents learns what to erase. The repaint reuses the last queued event under another
 * type, so it relies on ProcessInputEvents having run first for a current pointer position.
 */
#include "Runtime/IMGUI/IMGUIManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Runtime/IMGUI/GUIReceivers.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/InputEventQueue.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/UserAuthorization.h"
#include "base/Logging.h"

namespace
{
IMGUIManager* g_IMGUIManager = nullptr;
// While this is null, CallObject and ReportPass skip the collecting and joining of names.
void (*g_PassObserver)(const GUIPassRecord& record) = nullptr;

// Tab (9) or back-tab (25) without a control that used it cycles keyboard focus; shift
// (modifier bit 0) goes backward.
int TabDirection(const InputEvent& event)
{
    if (event.type != kInputKeyDown || (event.character != 9 && event.character != 25))
        return 0;
    // Only the shift bit picks the direction: character 25 without it still gives 1.
    return (event.modifiers & 1) != 0 ? -1 : 1;
}

void IMGUIProcessInputEventsHook()
{
    GetIMGUIManager().ProcessInputEvents();
}

void IMGUIRepaintHook()
{
    GetIMGUIManager().Repaint();
}

bool IMGUIMouseUsedHook()
{
    // Reads the pointer directly, because GetIMGUIManager would create a manager just to answer.
    return g_IMGUIManager != nullptr && g_IMGUIManager->GetMouseUsed();
}

// May be null; trace lines then show frame 0.
unsigned (*g_TraceFrame)() = nullptr;

void PrintGUIPass(const GUIPassRecord& record)
{
    const std::string line = FormatGUIPassLine(g_TraceFrame != nullptr ? g_TraceFrame() : 0, record);
    // The line goes in as an argument, so a percent sign in an object's name is not taken as a
    // format.
    ConsolePrintf("%s\n", line.c_str());
}

const char* GUIEventTypeName(int64_t type)
{
    // Indexed by InputEventType, so the order must follow that enum up to kInputUsed, the highest
    // index the range check lets through.
    static const char* const kNames[] = {"down", "up", "move", "drag", "key-down", "key-up", "scroll",
        "repaint", "layout", "drag-updated", "drag-perform", "ignore", "used"};
    return type >= 0 && type <= kInputUsed ? kNames[type] : "other";
}

std::string ShortestFloat(float value)
{
    char text[48];
    // Whole numbers skip the %g search, which would turn 100 into 1e+02.
    if (value == std::trunc(value) && std::fabs(value) < 1e9f)
    {
        snprintf(text, sizeof(text), "%.0f", static_cast<double>(value));
        return text;
    }
    // Adds digits until the text parses back to the same float: 412.5 fails as 4e+02, 4.1e+02 and
    // 412, then passes as 412.5. Nine significant digits are enough for any finite float.
    for (int precision = 1; precision <= 9; ++precision)
    {
        snprintf(text, sizeof(text), "%.*g", precision, static_cast<double>(value));
        if (strtof(text, nullptr) == value)
            break;
    }
    std::string result = text;
    // Drops the plus sign of the exponent, so 1e+09 becomes 1e09.
    const size_t exponent = result.find("e+");
    if (exponent != std::string::npos)
        result.erase(exponent + 1, 1);
    return result;
}

// The pointer is outside the root clip when it lies beyond the space any screen covers.
int64_t ReadAtRoot(const InputEvent& event)
{
    GUIClipState root;
    // A copy, because BeginOnGUI takes the event by mutable reference and the trace must keep the
    // original coordinates.
    InputEvent local = event;
    root.BeginOnGUI(local);
    const bool pointer = event.type == kInputMouseDown || event.type == kInputMouseUp ||
                         event.type == kInputDragUpdated || event.type == kInputDragPerform;
    return pointer && !root.IsPointerInside() ? int64_t{kInputIgnore} : event.type;
}
} // namespace

std::string FormatGUIPassLine(unsigned frame, const GUIPassRecord& record)
{
    std::string line = "frame " + std::to_string(frame) + ": gui " + GUIEventTypeName(record.event.type) + " at (" +
                       ShortestFloat(record.event.mousePosition[0]) + ", " +
                       ShortestFloat(record.event.mousePosition[1]) + ") reads " + GUIEventTypeName(record.readAs);
    line += ", sent to " + (record.sentTo.empty() ? std::string("none") : record.sentTo);
    line += ", used by " + (record.usedBy.empty() ? std::string("none") : record.usedBy);
    line += ", hot " + std::to_string(record.hotControl) + ", keyboard " + std::to_string(record.keyboardControl);
    return line;
}

void SetGUITrace(bool enabled, unsigned (*frame)())
{
    g_TraceFrame = frame;
    IMGUIManager::SetPassObserver(enabled ? &PrintGUIPass : nullptr);
}

bool IsGUITraceOn()
{
    // False as well when SetPassObserver has installed some other observer.
    return g_PassObserver == &PrintGUIPass;
}

void PrintGUILayoutTree(const std::string& owner, const std::string& tree)
{
    ConsolePrintf("frame %u: gui layout of %s\n%s\n", g_TraceFrame != nullptr ? g_TraceFrame() : 0, owner.c_str(),
                  tree.c_str());
}

// The window list pointer has one holder at a time: it is cleared here when the state takes it,
// and cleared in the state by MoveOutOfState. The two calls must therefore come in pairs around a
// pass.
void GUIPersistentState::MoveIntoState(GUIState& state)
{
    state.keyboardControl = keyboardControl;
    state.keyboardFocusShown = keyboardFocusShown;
    state.windowList = windowList;
    windowList = nullptr;
}

void GUIPersistentState::MoveOutOfState(GUIState& state)
{
    keyboardControl = state.keyboardControl;
    keyboardFocusShown = state.keyboardFocusShown;
    windowList = state.windowList;
    state.windowList = nullptr;
}

void IMGUIManager::InitializeModule()
{
    if (g_IMGUIManager == nullptr)
        g_IMGUIManager = new IMGUIManager();
    CreateGUIState();
}

void IMGUIManager::CleanupModule()
{
    // Between passes the window list sits in m_Persistent, which has no destructor to free it, so
    // it is deleted by hand before the manager goes.
    if (g_IMGUIManager != nullptr)
    {
        delete g_IMGUIManager->m_Persistent.windowList;
        g_IMGUIManager->m_Persistent.windowList = nullptr;
    }
    DestroyGUIState();
    ForgetGUIOwnerStates();
    delete g_IMGUIManager;
    g_IMGUIManager = nullptr;
}

IMGUIManager& GetIMGUIManager()
{
    // Also covers callers that come before the start-up hook or after clean-up; the latter get a
    // fresh manager.
    if (g_IMGUIManager == nullptr)
        IMGUIManager::InitializeModule();
    return *g_IMGUIManager;
}

void IMGUIManager::ProcessInputEvents()
{
    InputEventQueue& queue = GetInputEventQueue();
    // Taken before the loop and including pointer moves, which get no pass of their own but still
    // have to position the next repaint.
    if (queue.GetEventCount() > 0)
        m_LastEvent = queue.Get(queue.GetEventCount() - 1);
    std::vector<int> used;
    for (int i = 0; i < queue.GetEventCount(); ++i)
    {
        InputEvent event = queue.Get(i);
        if (event.type == kInputMouseMove)
            continue;
        // Works on a copy, so the queued event keeps its type; the copy comes back as kInputUsed
        // when something consumed it.
        DoGUIEvent(event, true);
        if (event.type == kInputUsed)
            used.push_back(i);
    }
    // Highest position first, so that the positions still to erase stay valid.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        queue.Erase(*it);
}

void IMGUIManager::Repaint()
{
    GetInputFocusFlag() = 0;
    InputEvent event = m_LastEvent;
    event.type = kInputRepaint;
    DoGUIEvent(event, false);
}

bool IMGUIManager::CallObject(Behaviour* object, int layout)
{
    // The dialog does not come from the receiver list, so it is exempt from the check that the
    // object is still listed.
    if (object != m_Dialog && !IsGUIReceiverListed(*object))
        return false;
    const bool tracing = g_PassObserver != nullptr;
    std::string name;
    if (tracing)
    {
        name = object->GetName();
        // An object is normally called twice in a pass, for layout and for the event, but its name
        // is listed once. Objects that had only the layout call are listed too.
        if (std::find(m_CalledNames.begin(), m_CalledNames.end(), name) == m_CalledNames.end())
            m_CalledNames.push_back(name);
    }
    const bool used = CallGUIReceiver(*object, layout);
    // The first user keeps the credit; later calls in the pass do not overwrite it.
    if (used && tracing && m_UsedByName.empty())
        m_UsedByName = name;
    return used;
}

void IMGUIManager::DoGUIEvent(InputEvent& entry, bool isInputEvent)
{
    GUIState& state = GetGUIState();
    state.SetupEvent(entry);
    InputEvent& event = *state.currentEvent;
    m_UsedByName.clear();
    m_CalledNames.clear();

    Component* dialogComponent = UserAuthorizationDialog::Refresh();
    Behaviour* dialog = dynamic_cast<Behaviour*>(dialogComponent);
    m_Dialog = dialog;
    // A local snapshot, so GUI code that adds or removes receivers does not disturb the loop over
    // it.
    const std::vector<Behaviour*> receivers = GetGUIReceivers();
    if (receivers.empty() && dialog == nullptr)
    {
        // With nobody to call, the GUI cannot hold the pointer, so a flag left from an earlier
        // pass is cleared.
        m_MouseUsed = false;
        ReportPass(entry, entry.type);
        return;
    }

    m_Persistent.MoveIntoState(state);
    // Saved now, because a call may turn the type into kInputUsed, and the press and release
    // handling below needs the original. The tab direction is read early for the same reason.
    const int64_t entryType = event.type;
    const int tabDirection = TabDirection(event);

    // Behaviours without automatic layout see the event at once; the others are laid
    // out below.
    bool used = false;
    std::vector<Behaviour*> layoutObjects;
    // While the dialog exists it is the only object in the pass; the other receivers get neither
    // layout nor event.
    if (dialog != nullptr)
        layoutObjects.push_back(dialog);
    else
    {
        for (Behaviour* receiver : receivers)
        {
            // Checked against the live list, since an earlier receiver's call may have removed
            // this one.
            if (!IsGUIReceiverListed(*receiver))
                continue;
            if (GUIReceiverUsesLayout(*receiver))
                layoutObjects.push_back(receiver);
            else if (!used)
                used = CallObject(receiver, 0);
        }
    }

    m_Objects.clear();
    if (!layoutObjects.empty())
    {
        // A use during layout is not a use of the real event, so the trace name is put back
        // afterwards.
        const std::string usedBefore = m_UsedByName;
        // The type before the layout pass comes back afterwards, so that a use by a
        // behaviour without layout survives it.
        const int64_t typeBeforeLayout = event.type;
        event.type = kInputLayout;
        GUIWindows::BeginWindows(state, true);
        for (Behaviour* object : layoutObjects)
        {
            CallObject(object, 1);
            // The depth is read straight after the call because the next object's call may change
            // it.
            m_Objects.push_back(GUIObjectNode{state.depth, object});
        }
        state.clipState.BeginOnGUI(event);
        GUIWindows::EndWindows(state);
        state.clipState.EndOnGUI(event);
        // Lowest depth is front-most. The list sort is stable, so objects of equal depth stay in
        // call order.
        m_Objects.sort([](const GUIObjectNode& a, const GUIObjectNode& b) { return a.depth < b.depth; });
        event.type = typeBeforeLayout;
        m_UsedByName = usedBefore;
    }

    if (isInputEvent)
    {
        state.mouseUsed = m_MouseUsed ? 1 : 0;
        if (!used && !m_Objects.empty())
        {
            // The windows layer goes with the first object of depth 1 or more (the last
            // object when there is none).
            auto windowsAt = std::prev(m_Objects.end());
            // With depths 0, 1, 1, 2 this picks the first 1; with -1, 0 none qualifies and the 0
            // stays chosen.
            for (auto it = m_Objects.begin(); it != m_Objects.end(); ++it)
            {
                if (it->depth >= 1)
                {
                    windowsAt = it;
                    break;
                }
            }
            for (auto it = m_Objects.begin(); it != m_Objects.end(); ++it)
            {
                if (it == windowsAt)
                    GUIWindows::BeginWindows(state, true);
                used = CallObject(it->object, 1);
                if (it == windowsAt)
                    GUIWindows::EndWindows(state);
                // An object that uses the event hides it from those behind it, and from the
                // windows when their turn has not come yet.
                if (used)
                    break;
            }
        }
        // A press that nothing took removes keyboard focus.
        if (entryType == kInputMouseDown && !used)
            state.keyboardControl = 0;
        // Earlier use is kept, so an unused release does not cancel a used press; the next repaint
        // resets the flag.
        if (entryType == kInputMouseDown || entryType == kInputMouseUp)
            state.mouseUsed = (state.mouseUsed != 0 || used) ? 1 : 0;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsed = false;
        GUIWindows::BeginWindows(state, true);
        // Windows lie in front of every object of depth 1 or more and behind the others.
        bool windowsDrawn = false;
        // Walks back to front. Depths 0, 1, 2 draw as 2, 1, windows, 0; depths -1, 0 draw as 0,
        // windows, -1, which matches the order used for input.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        {
            CallObject(it->object, 1);
            const auto next = std::next(it);
            const bool frontMost = next == m_Objects.rend();
            if (!windowsDrawn && (frontMost || next->depth < 1))
            {
                state.clipState.BeginOnGUI(event);
                GUIWindows::EndWindows(state);
                state.clipState.EndOnGUI(event);
                windowsDrawn = true;
            }
        }
    }

    if (tabDirection != 0 && !used && !m_Objects.empty())
    {
        std::vector<GUIOwnerState*> owners;
        // A focused window keeps tabbing inside itself; otherwise the cycle runs through the
        // objects front to back.
        if (GUIWindow* focused = GUIWindows::GetFocusedWindow(state))
            owners.push_back(&focused->ownerState);
        else
        {
            for (const GUIObjectNode& node : m_Objects)
                if (node.object == m_Dialog || IsGUIReceiverListed(*node.object))
                    owners.push_back(&GetGUIOwnerStateOf(*node.object));
        }
        state.CycleKeyboardControl(owners, tabDirection > 0);
    }

    // Must come before ReportPass, which reads the keyboard control from m_Persistent.
    m_Persistent.MoveOutOfState(state);
    if (m_Persistent.windowList != nullptr)
        m_Persistent.windowList->ReleaseCallbacks();
    m_MouseUsed = state.mouseUsed != 0;
    const int64_t typeAfter = event.type;
    ReportPass(entry, typeAfter);
    // Written last, because ReportPass needs the type with which the event entered.
    entry.type = typeAfter;
}

void IMGUIManager::SetPassObserver(void (*observer)(const GUIPassRecord& record))
{
    g_PassObserver = observer;
}

void IMGUIManager::ReportPass(const InputEvent& entry, int64_t typeAfter)
{
    if (g_PassObserver == nullptr)
        return;
    std::string sentTo;
    for (const std::string& name : m_CalledNames)
        sentTo += (sentTo.empty() ? "" : ", ") + name;
    const GUIState& state = GetGUIState();
    const GUIPassRecord record{entry, ReadAtRoot(entry), typeAfter, sentTo,
        m_UsedByName, state.shared != nullptr ? state.shared->hotControl : 0,
        m_Persistent.keyboardControl};
    g_PassObserver(record);
}

void InstallIMGUIPlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.imguiCreate = &IMGUIManager::InitializeModule;
    hooks.imguiCleanup = &IMGUIManager::CleanupModule;
    hooks.imguiProcessInputEvents = &IMGUIProcessInputEventsHook;
    hooks.imguiRepaint = &IMGUIRepaintHook;
    hooks.guiMouseUsed = &IMGUIMouseUsedHook;
    hooks.setDefaultGUIFont = [] { GUIStyle::SetDefaultFont(0); };
}
