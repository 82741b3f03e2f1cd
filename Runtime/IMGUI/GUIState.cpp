/*
 * Holds the global GUI state, hands out control IDs and decides which event type a control gets to
 * see. GUIState::BeginOnGUI selects an owner and rewinds its ID list; the GetControlID calls that
 * follow match hints against that list in order and, on key-down events, note which focusable
 * controls surround the one with the keyboard. FindNextKeyboardControl later reads those notes to
 * move the focus. New IDs come from one shared counter that outlives the GUI state.
 */
#include "Runtime/IMGUI/GUIState.h"

namespace
{
GUIState* g_GUIState = nullptr;
GUISharedState* g_GUISharedState = nullptr;
void (*g_MakeMasterEventCurrent)() = nullptr;
void (*g_DestroyWindowList)(GUIWindowList*) = nullptr;

bool IsFocusable(int focusType)
{
    // 1 and anything above 2 can take the keyboard; 0, 2 and negative values cannot.
    return focusType == 1 || focusType > 2;
}

bool IsPointerType(int64_t type)
{
    return type == kInputMouseDown || type == kInputMouseUp || type == kInputDragUpdated ||
           type == kInputDragPerform;
}
} // namespace

void GUIOwnerState::BeginOnGUI()
{
    // Hints are matched from the start of the list again, and the focus notes describe a single
    // GUI call, so they start empty.
    matchPosition = 0;
    firstFocusable = lastFocusable = previousFocusable = nextFocusable = -1;
    hasKeyboardControl = 0;
    focusSearch = kFocusNotMet;
}

int GUIOwnerState::FindOrAddControlID(int hint, bool focusable)
{
    const int count = static_cast<int>(controls.size());
    // The search resumes after the last match, so equal hints get successive entries. With hints
    // 7, 9 stored, the calls 5, 7, 9 append three new entries, because adding 5 moves the position
    // to the end; the next run of 5, 7, 9 finds those three again.
    for (int i = matchPosition < 0 ? 0 : matchPosition; i < count; ++i)
    {
        if (controls[static_cast<size_t>(i)].hint != hint)
            continue;
        matchPosition = i + 1;
        if (controls[static_cast<size_t>(i)].controlID != 0)
            return controls[static_cast<size_t>(i)].controlID;
        break;
    }
    GUISharedState& shared = GetGUISharedState();
    const int id = shared.nextControlID++;
    controls.push_back(ControlIDEntry{hint, id, static_cast<uint8_t>(focusable ? 1 : 0)});
    matchPosition = static_cast<int>(controls.size());
    return id;
}

int GUIOwnerState::GetControlID(GUIState& state, int hint, int focusType)
{
    const int64_t type = state.currentEvent != nullptr ? state.currentEvent->type : int64_t{kInputIgnore};
    // Returns before the list is touched, so a used event neither adds an entry nor advances the
    // match position.
    if (type == kInputUsed)
        return -1;
    const bool focusable = IsFocusable(focusType);
    const int id = FindOrAddControlID(hint, focusable);
    // Example with focusable IDs 4, 5, 6 and the keyboard on 5: 4 becomes first and previous, 5 is
    // met, 6 becomes next and last.
    if (type == kInputKeyDown && state.enabled != 0 && focusable)
    {
        if (focusSearch == kFocusJustMet)
        {
            nextFocusable = id;
            focusSearch = kFocusNextRecorded;
        }
        else if (focusSearch == kFocusNotMet)
        {
            if (firstFocusable == -1)
                firstFocusable = id;
            if (id == state.keyboardControl)
            {
                focusSearch = kFocusJustMet;
                hasKeyboardControl = 1;
            }
            else
            {
                // Overwritten until the keyboard's control is met, so it ends as the one directly
                // before it.
                previousFocusable = id;
            }
        }
        lastFocusable = id;
    }
    return id;
}

void GUIState::BeginOnGUI(GUIOwnerState& owner)
{
    currentOwner = &owner;
    // Tints and flags start afresh, so one receiver's settings do not reach the next. The keyboard
    // control is left alone.
    color = backgroundColor = contentColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
    enabled = 1;
    changed = 0;
    depth = 1;
    owner.BeginOnGUI();
    ++guiCallDepth;
}

void GUIState::EndOnGUI()
{
    currentOwner = nullptr;
    --guiCallDepth;
}

void GUIState::SetupEvent(const InputEvent& event)
{
    // Runs before the copy because it may point currentEvent at another record, and the event must
    // land in that one.
    if (g_MakeMasterEventCurrent != nullptr)
        g_MakeMasterEventCurrent();
    if (currentEvent == nullptr)
        currentEvent = &privateEvent;
    *currentEvent = event;
}

int GUIState::GetEventType() const
{
    return currentEvent != nullptr ? GetEventTypeOf(*currentEvent) : kInputIgnore;
}

int GUIState::GetEventTypeForControl(int controlID) const
{
    return currentEvent != nullptr ? GetEventTypeForControlOf(*currentEvent, controlID) : kInputIgnore;
}

int GUIState::GetEventTypeOf(const InputEvent& event) const
{
    const int type = static_cast<int>(event.type);
    if (enabled != 0)
    {
        if (!clipState.IsPointerInside() && IsPointerType(type))
            return kInputIgnore;
        return type;
    }
    // A disabled GUI still draws and lays out but gets no input.
    if (type == kInputRepaint || type == kInputLayout || type == kInputUsed)
        return type;
    return kInputIgnore;
}

int GUIState::GetEventTypeForControlOf(const InputEvent& event, int controlID) const
{
    const int hot = shared != nullptr ? shared->hotControl : 0;
    // Without a hot control the plain filter applies. With control 7 hot and the pointer outside
    // the clip, a mouse-up reaches 7 unchanged while control 8 sees it as ignored.
    if (hot == 0)
        return GetEventTypeOf(event);
    const int type = static_cast<int>(event.type);
    const bool inside = clipState.IsPointerInside();
    if (type == kInputKeyDown || type == kInputKeyUp || type == kInputScrollWheel)
    {
        if (enabled == 0)
            return kInputIgnore;
        return inside || controlID == hot || controlID == keyboardControl ? type : kInputIgnore;
    }
    if (type >= kInputMouseDown && type <= kInputMouseDrag)
    {
        if (enabled == 0)
            return kInputIgnore;
        return inside || controlID == hot ? type : kInputIgnore;
    }
    return type;
}

void GUIState::CycleKeyboardControl(const std::vector<GUIOwnerState*>& owners, bool forward)
{
    keyboardControl = FindNextKeyboardControl(owners, forward);
}

int FindNextKeyboardControl(const std::vector<GUIOwnerState*>& owners, bool forward)
{
    const int count = static_cast<int>(owners.size());
    if (count == 0)
        return 0;
    int holder = -1;
    for (int i = 0; i < count; ++i)
    {
        if (owners[static_cast<size_t>(i)]->hasKeyboardControl != 0)
        {
            holder = i;
            break;
        }
    }
    if (forward)
    {
        if (holder >= 0 && owners[static_cast<size_t>(holder)]->nextFocusable != -1)
            return owners[static_cast<size_t>(holder)]->nextFocusable;
        // Starts after the holder and wraps, reaching the holder last. With three owners and
        // holder 2 the order is 0, 1, 2, so a lone owner cycles to its own first control.
        const int start = holder >= 0 ? (holder + 1) % count : 0;
        for (int step = 0; step < count; ++step)
        {
            const GUIOwnerState* owner = owners[static_cast<size_t>((start + step) % count)];
            if (owner->firstFocusable != -1)
                return owner->firstFocusable;
        }
        return 0;
    }
    if (holder >= 0 && owners[static_cast<size_t>(holder)]->previousFocusable != -1)
        return owners[static_cast<size_t>(holder)]->previousFocusable;
    const int start = holder >= 0 ? (holder - 1 + count) % count : count - 1;
    for (int step = 0; step < count; ++step)
    {
        // Adding count keeps the remainder from going negative: with three owners and start 0 the
        // order is 0, 2, 1.
        const GUIOwnerState* owner = owners[static_cast<size_t>((start - step + count) % count)];
        if (owner->lastFocusable != -1)
            return owner->lastFocusable;
    }
    return 0;
}

GUISharedState& GetGUISharedState()
{
    if (g_GUISharedState == nullptr)
        g_GUISharedState = new GUISharedState();
    return *g_GUISharedState;
}

void CreateGUIState()
{
    if (g_GUIState != nullptr)
        return;
    g_GUIState = new GUIState();
    g_GUIState->shared = &GetGUISharedState();
    g_GUIState->currentEvent = &g_GUIState->privateEvent;
}

void DestroyGUIState()
{
    if (g_GUIState == nullptr)
        return;
    if (g_GUIState->windowList != nullptr && g_DestroyWindowList != nullptr)
        g_DestroyWindowList(g_GUIState->windowList);
    delete g_GUIState;
    // Null lets GetGUIState build a new state. The shared state is kept, so IDs go on counting
    // from where they were.
    g_GUIState = nullptr;
}

bool HasGUIState()
{
    return g_GUIState != nullptr;
}

GUIState& GetGUIState()
{
    if (g_GUIState == nullptr)
        CreateGUIState();
    return *g_GUIState;
}

void SetMakeMasterEventCurrentCall(void (*call)())
{
    g_MakeMasterEventCurrent = call;
}

void SetGUIWindowListDestroyer(void (*destroy)(GUIWindowList* list))
{
    g_DestroyWindowList = destroy;
}

bool HasMakeMasterEventCurrentCall()
{
    return g_MakeMasterEventCurrent != nullptr;
}

bool HasGUIWindowListDestroyer()
{
    return g_DestroyWindowList != nullptr;
}

int GUIUtility::GetControlID(int hint, int focusType)
{
    GUIState& state = GetGUIState();
    if (state.currentOwner != nullptr)
        return state.currentOwner->GetControlID(state, hint, focusType);
    // No list remembers this ID, so each such call yields a different one.
    return GetGUISharedState().nextControlID++;
}
