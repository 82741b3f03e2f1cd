#pragma once
// The state of the GUI pass in progress that every immediate-mode GUI operation reads
// and writes: the current event, tints, flags, the keyboard and hot controls, the clip
// stack and the owner whose GUI code runs. Beside it: the control counters shared by all
// states, the per-owner control-ID list with its keyboard-focus bookkeeping, the event
// filters controls see events through, and keyboard-focus cycling. Main thread only.
#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Maths/Color.h"

class GUIWindowList;

struct GUISharedState
{
    int nextControlID = 1;   // never reset: IDs stay unique for the process
    int hotControl = 0;      // owns the pointer between press and release
    uint8_t hoverAllowed = 1; // cleared while a window lies under the pointer
};

struct ControlIDEntry
{
    int hint;
    int controlID;
    uint8_t focusable;
};

enum GUIFocusSearch
{
    kFocusNotMet = 1,
    kFocusJustMet = 2,
    kFocusNextRecorded = 3,
};

struct GUIState;

struct GUIOwnerState
{
    int focusSearch = kFocusNotMet;
    int firstFocusable = -1;
    int lastFocusable = -1;
    int previousFocusable = -1;
    int nextFocusable = -1;
    uint8_t hasKeyboardControl = 0;
    std::vector<ControlIDEntry> controls;
    int matchPosition = 0;

    // Starts a GUI call; the control list stays so that IDs are stable between calls.
    void BeginOnGUI();
    int FindOrAddControlID(int hint, bool focusable);
    int GetControlID(GUIState& state, int hint, int focusType);
};

struct GUIState
{
    int keyboardControl = 0;
    GUIWindowList* windowList = nullptr;
    ColorRGBAf color = {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor = {1.0f, 1.0f, 1.0f, 1.0f};
    int enabled = 1;
    int changed = 0;
    int depth = 0;
    int keyboardFocusShown = 1;
    GUIOwnerState* currentOwner = nullptr;
    GUIClipState clipState;
    int mouseUsed = 0;
    GUISharedState* shared = nullptr;
    InputEvent* currentEvent = nullptr;
    int guiCallDepth = 0;

    void BeginOnGUI(GUIOwnerState& owner);
    void EndOnGUI();
    // Makes the managed master event current (when the scripting layer installed that
    // step), then copies `event` into the current event.
    void SetupEvent(const InputEvent& event);
    void SetEvent(InputEvent* event) { currentEvent = event; }

    // The current event's type as controls see it.
    int GetEventType() const;
    int GetEventTypeForControl(int controlID) const;
    // The same filters for any event record.
    int GetEventTypeOf(const InputEvent& event) const;
    int GetEventTypeForControlOf(const InputEvent& event, int controlID) const;
    void CycleKeyboardControl(const std::vector<GUIOwnerState*>& owners, bool forward);

    // The private event the state points at until the managed master event takes over.
    InputEvent privateEvent;
};

GUIState& GetGUIState();
bool HasGUIState();
void CreateGUIState();
void DestroyGUIState();
GUISharedState& GetGUISharedState();

// The scripting layer's step that points the state's current event at the managed
// master event's record.
void SetMakeMasterEventCurrentCall(void (*call)());
// The windows layer frees the window list a destroyed state still holds.
void SetGUIWindowListDestroyer(void (*destroy)(GUIWindowList* list));
bool HasMakeMasterEventCurrentCall();
bool HasGUIWindowListDestroyer();

namespace GUIUtility
{
// A control ID for the running owner, or from the shared counter when none runs.
int GetControlID(int hint, int focusType);
}

// The next keyboard control after (forward) or before the current one, over owners in
// front-to-back order; 0 when no owner has a focusable control.
int FindNextKeyboardControl(const std::vector<GUIOwnerState*>& owners, bool forward);
