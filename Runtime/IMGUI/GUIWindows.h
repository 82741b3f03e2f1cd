#pragma once
// Immediate-mode GUI windows: rectangles with a title and a window function that GUI
// code declares anew in every layout pass. The list keeps them between passes (moved in
// and out of the GUI state by the manager), routes events to the window under the
// pointer or to the focused one, brings a pressed window to the front, runs the window
// functions, draws the windows back to front in the repaint and drops windows that a
// layout pass did not declare.
#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

struct GUIWindow
{
    int id = 0;
    GUIOwnerState ownerState;
    Rectf rect;
    int depth = -1;
    GUIContent title;
    bool used = false;
    bool moved = false;
    bool forceRect = false;
    // Strong references to the managed window function, skin and frame style (0 none),
    // and the frame style's native record they keep alive.
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    const GUIStyle* frameStyle = nullptr;
    ColorRGBAf color = {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor = {1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor = {1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4f matrix;
    bool enabled = true;

    void OnGUI(GUIState& state);
    void ReleaseReferences();
};

class GUIWindowList
{
public:
    ~GUIWindowList();
    void ReleaseCallbacks();
    void Sort();

    std::vector<GUIWindow*> windows; // front first
    int focusedWindow = -1;
    bool orderChanged = false;
    GUIWindow* currentWindow = nullptr;
};

// What a declaration hands over besides its rectangle and title.
struct GUIWindowDeclaration
{
    uint32_t function = 0;
    uint32_t skin = 0;
    uint32_t style = 0;
    const GUIStyle* frameStyle = nullptr;
    bool forceRect = false;
};

// The scripting layer's side: runs a window's function (the window has focus or not),
// handling what it raises, and drops a strong reference.
struct GUIWindowCallbacks
{
    void (*callWindowFunction)(GUIWindow& window, bool focused) = nullptr;
    void (*releaseReference)(uint32_t reference) = nullptr;
};
void SetGUIWindowCallbacks(const GUIWindowCallbacks& callbacks);
// A copy of what the setter holds.
GUIWindowCallbacks GetGUIWindowCallbacks();

namespace GUIWindows
{
Rectf DoWindow(GUIState& state, int id, const Rectf& rect, const GUIContent& title,
    const GUIWindowDeclaration& declaration);
void MoveWindow(GUIState& state, int id, const Rectf& rect);
Rectf GetWindowRect(GUIState& state, int id);
GUIWindow* GetFocusedWindow(GUIState& state);
void BeginWindows(GUIState& state, bool withClipPass);
void EndWindows(GUIState& state);
// The front-most window under the pointer; the caller restores the GUI matrix.
GUIWindow* FindWindowUnderMouse(GUIState& state);
} // namespace GUIWindows
