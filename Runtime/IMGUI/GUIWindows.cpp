/*
 * Keeps a GUI state's windows in a front-to-back list and runs their functions around the rest of
 * the GUI pass. The order for an event is BeginWindows, then a DoWindow call per window, then
 * EndWindows. BeginWindows hands an input event to at most one window, before the GUI code that
 * follows sees it. Layout and repaint instead run the windows in EndWindows, repaint from back to
 * front so that nearer windows cover farther ones. Windows survive between events in the state's
 * list, but one not declared again during a layout event is deleted at its end.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>

namespace
{
GUIWindowCallbacks g_WindowCallbacks;

// Zeroes the handle even when no release callback is installed, so a second call on the same field
// does nothing.
void ReleaseWindowReference(uint32_t& reference)
{
    if (reference != 0 && g_WindowCallbacks.releaseReference != nullptr)
        g_WindowCallbacks.releaseReference(reference);
    reference = 0;
}

void DestroyWindowList(GUIWindowList* list)
{
    delete list;
}

// Linear search by id; DoWindow looks here before it adds a window, which keeps ids unique in the
// list.
GUIWindow* FindWindow(GUIWindowList& list, int id)
{
    for (GUIWindow* window : list.windows)
        if (window->id == id)
            return window;
    return nullptr;
}

// What a window layer changes in the state and gives back afterwards.
struct SavedWindowState
{
    explicit SavedWindowState(const GUIState& state)
        : matrix(state.clipState.GetMatrix()), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    void Restore(GUIState& state) const
    {
        // Goes through SetMatrix with the live event, not a plain assignment, because OnGUI
        // switched both the clip state and that event to the window's matrix.
        state.clipState.SetMatrix(*state.currentEvent, matrix);
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
    }

    Matrix4x4f matrix;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    int enabled;
};

// Accepts null, so callers can pass a failed lookup straight in. A window whose function reference
// has been released is skipped as well.
void RunWindow(GUIState& state, GUIWindow* window)
{
    if (window != nullptr && window->function != 0)
        window->OnGUI(state);
}

// The left and top edges count as inside, the right and bottom ones do not: with x 10 and width
// 100, 10 hits and 110 misses. Two windows that share an edge therefore never both claim the
// pointer, and an empty rectangle contains nothing.
bool PointerInRect(const Rectf& r, const InputEvent& event)
{
    const float x = event.mousePosition[0];
    const float y = event.mousePosition[1];
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}
} // namespace

void SetGUIWindowCallbacks(const GUIWindowCallbacks& callbacks)
{
    g_WindowCallbacks = callbacks;
    SetGUIWindowListDestroyer(&DestroyWindowList);
}

GUIWindowCallbacks GetGUIWindowCallbacks()
{
    return g_WindowCallbacks;
}

// The three handles are owned by the window and given back here; frameStyle is only borrowed, so
// it is cleared and not deleted.
void GUIWindow::ReleaseReferences()
{
    ReleaseWindowReference(function);
    ReleaseWindowReference(skin);
    ReleaseWindowReference(style);
    frameStyle = nullptr;
}

// Runs one window under the colours, enabled flag and matrix captured by DoWindow. These are left
// in the state afterwards, so the caller has to restore them; keyboard focus display, owner and
// clip are put back here.
void GUIWindow::OnGUI(GUIState& state)
{
    GUIWindowList& list = *state.windowList;
    state.color = color;
    state.backgroundColor = backgroundColor;
    state.contentColor = contentColor;
    state.enabled = enabled ? 1 : 0;
    InputEvent& event = *state.currentEvent;
    state.clipState.SetMatrix(event, matrix);
    list.currentWindow = this;

    // Tested after SetMatrix and before Push, while the event is in the same space as rect.
    const bool inside = PointerInRect(rect, event);
    if (event.type == kInputRepaint && inside)
        state.mouseUsed = 1;
    const int focusShownBefore = state.keyboardFocusShown;
    const bool focused = list.focusedWindow == id;
    // The frame is drawn with focus shown only if it was shown before and this window is focused;
    // the window's contents below depend on the window's focus alone.
    state.keyboardFocusShown = focusShownBefore != 0 && focused ? 1 : 0;
    // The focused window is passed as the style's "on" flag, so its frame uses the on states, not
    // the focused ones.
    if (event.type == kInputRepaint && frameStyle != nullptr)
        frameStyle->DrawInternal(state, rect, title, inside, false, focused, false);

    state.clipState.Push(event, rect, Vector2f(), false, 0.0f, 0.0f);
    GUIOwnerState* previousOwner = state.currentOwner;
    state.BeginOnGUI(ownerState);
    state.keyboardFocusShown = focused ? 1 : 0;
    if (g_WindowCallbacks.callWindowFunction != nullptr)
        g_WindowCallbacks.callWindowFunction(*this, focused);
    state.EndOnGUI();
    state.currentOwner = previousOwner;
    state.clipState.Pop(event);
    list.currentWindow = nullptr;
    state.keyboardFocusShown = focusShownBefore;
}

GUIWindowList::~GUIWindowList()
{
    for (GUIWindow* window : windows)
    {
        window->ReleaseReferences();
        delete window;
    }
}

void GUIWindowList::ReleaseCallbacks()
{
    for (GUIWindow* window : windows)
        window->ReleaseReferences();
}

// Renumbers depths to 0..n-1 after sorting, so setting a depth of -1 is enough to bring a window
// to the front next time. For example, depths 0, 1, -1 put the third window first, and the result
// is numbered 0, 1, 2. The stable sort keeps several new windows, all at -1, in the order they
// were declared.
void GUIWindowList::Sort()
{
    std::stable_sort(windows.begin(), windows.end(),
        [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = static_cast<int>(i);
    orderChanged = false;
}

Rectf GUIWindows::DoWindow(GUIState& state, int id, const Rectf& rect, const GUIContent& title,
    const GUIWindowDeclaration& declaration)
{
    if (state.windowList == nullptr)
    {
        // Registered here too, since a list can be created before SetGUIWindowCallbacks has been
        // called.
        SetGUIWindowListDestroyer(&DestroyWindowList);
        state.windowList = new GUIWindowList();
    }
    GUIWindowList& list = *state.windowList;
    GUIWindow* window = FindWindow(list, id);
    if (window == nullptr)
    {
        window = new GUIWindow();
        window->id = id;
        window->rect = Rectf();
        window->depth = -1;
        list.windows.push_back(window);
        list.orderChanged = true;
    }
    // A rectangle set by MoveWindow wins over the caller's once. If a window at x 10 is moved to
    // 30, the next call still passing 10 returns 30; the caller must keep that result, because the
    // call after it takes the passed rectangle again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->title = title;
    // The old handles must go before the new ones are stored, or they would be overwritten without
    // being released.
    window->ReleaseReferences();
    window->function = declaration.function;
    window->skin = declaration.skin;
    window->style = declaration.style;
    window->frameStyle = declaration.frameStyle;
    window->used = true;
    window->enabled = state.enabled != 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->matrix = state.clipState.GetMatrix();
    window->forceRect = declaration.forceRect;
    return window->rect;
}

void GUIWindows::MoveWindow(GUIState& state, int id, const Rectf& rect)
{
    if (state.windowList == nullptr)
        return;
    GUIWindow* window = FindWindow(*state.windowList, id);
    // An unchanged rectangle does not set moved, so the next DoWindow still follows its caller.
    if (window == nullptr || window->rect == rect)
        return;
    window->rect = rect;
    window->moved = true;
}

Rectf GUIWindows::GetWindowRect(GUIState& state, int id)
{
    if (state.windowList == nullptr)
        return Rectf();
    GUIWindow* window = FindWindow(*state.windowList, id);
    return window != nullptr ? window->rect : Rectf();
}

GUIWindow* GUIWindows::GetFocusedWindow(GUIState& state)
{
    if (state.windowList == nullptr)
        return nullptr;
    return FindWindow(*state.windowList, state.windowList->focusedWindow);
}

// The list runs front to back, so the first hit is the topmost window. Each window is tested under
// its own matrix on a copy of the event, but the clip state's matrix is changed, so callers
// restore it.
GUIWindow* GUIWindows::FindWindowUnderMouse(GUIState& state)
{
    if (state.windowList == nullptr)
        return nullptr;
    for (GUIWindow* window : state.windowList->windows)
    {
        InputEvent probe = *state.currentEvent;
        state.clipState.SetMatrix(probe, window->matrix);
        if (PointerInRect(window->rect, probe))
            return window;
    }
    return nullptr;
}

void GUIWindows::BeginWindows(GUIState& state, bool withClipPass)
{
    if (state.windowList == nullptr)
        return;
    GUIWindowList& list = *state.windowList;
    const SavedWindowState saved(state);
    InputEvent& event = *state.currentEvent;
    if (withClipPass)
        state.clipState.BeginOnGUI(event);
    if (list.orderChanged)
        list.Sort();

    const int hot = state.shared != nullptr ? state.shared->hotControl : 0;
    switch (event.type)
    {
    // Clears the marks that DoWindow sets again; EndWindows deletes the windows still unmarked.
    case kInputLayout:
        for (GUIWindow* window : list.windows)
            window->used = false;
        break;
    case kInputRepaint:
        // GUI code outside the windows may hover only when no window lies under the pointer.
        if (state.shared != nullptr)
            state.shared->hoverAllowed = FindWindowUnderMouse(state) == nullptr ? 1 : 0;
        // Nothing to give back but the clip pass: the matrix probe changed only copies
        // of the event.
        saved.Restore(state);
        if (withClipPass)
            state.clipState.EndOnGUI(event);
        return;
    case kInputMouseDown:
    {
        // A press outside the windows drops the window focus.
        list.focusedWindow = -1;
        GUIWindow* window = FindWindowUnderMouse(state);
        if (window != nullptr)
        {
            window->depth = -1;
            list.focusedWindow = window->id;
            list.Sort();
            RunWindow(state, window);
        }
        break;
    }
    case kInputMouseUp:
    case kInputMouseMove:
    case kInputMouseDrag:
        // While a control is hot, the focused window keeps getting the mouse even when the pointer
        // leaves its rectangle. With no focused window nothing runs here, so a drag begun outside
        // is not taken by a window it passes over.
        RunWindow(state, hot == 0 ? FindWindowUnderMouse(state) : GetFocusedWindow(state));
        break;
    case kInputScrollWheel:
    case kInputDragUpdated:
    case kInputDragPerform:
    case 15:
        RunWindow(state, FindWindowUnderMouse(state));
        break;
    default:
        RunWindow(state, GetFocusedWindow(state));
        break;
    }
    saved.Restore(state);
    if (withClipPass)
        state.clipState.EndOnGUI(event);
}

void GUIWindows::EndWindows(GUIState& state)
{
    if (state.windowList == nullptr)
        return;
    GUIWindowList& list = *state.windowList;
    const SavedWindowState saved(state);
    const InputEvent& event = *state.currentEvent;
    if (event.type == kInputRepaint)
    {
        GUIWindow* under = FindWindowUnderMouse(state);
        // A window function may add windows; walk a copy.
        const std::vector<GUIWindow*> backToFront(list.windows.rbegin(), list.windows.rend());
        for (GUIWindow* window : backToFront)
        {
            // Only the topmost window under the pointer may show hover; windows it covers may not.
            if (state.shared != nullptr)
                state.shared->hoverAllowed = window == under ? 1 : 0;
            RunWindow(state, window);
        }
        if (state.shared != nullptr)
            state.shared->hoverAllowed = 1;
    }
    else if (event.type == kInputLayout)
    {
        // Walks backwards so that erasing an entry does not shift the ones still to be visited.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            GUIWindow* window = list.windows[i];
            if (window->used)
                continue;
            window->ReleaseReferences();
            delete window;
            list.windows.erase(list.windows.begin() + static_cast<std::ptrdiff_t>(i));
            list.orderChanged = true;
        }
        if (FindWindow(list, list.focusedWindow) == nullptr)
            list.focusedWindow = -1;
        if (list.orderChanged)
            list.Sort();
        // Copied after the deletions and the sort, so it holds no deleted window and follows the
        // final order.
        const std::vector<GUIWindow*> frontToBack = list.windows;
        for (GUIWindow* window : frontToBack)
            RunWindow(state, window);
    }
    saved.Restore(state);
    // After a layout the references stay, because BeginWindows of the next event runs a window
    // before DoWindow has declared it again. After other events they are released, and those
    // windows cannot run until redeclared.
    if (event.type != kInputLayout)
        list.ReleaseCallbacks();
}
