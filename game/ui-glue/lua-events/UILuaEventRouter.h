#pragma once
// The end of a tap's road: a component bound from Lua to a handler table and a self value.
// Every event camera notification of the ten routed kinds for an object at or under the
// router becomes one protected call of the table's function for that kind; the table's tick
// function runs every frame or every N frames. Main thread only.
#include <cstdint>

#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIWidgetEventBridge;
struct UIEventListener;
struct UITweener;
struct UIPlayTween;
struct UIInput;
struct UIToggle;
struct UIToggleEx;
struct UIProgressBar;
struct UIPopupList;
struct SpringPanel;

struct UILuaEventFlags
{
    static constexpr int32_t Tick = 1;
};

struct UILuaEventRouter : MovraEngine::MovraBehaviour
{
    static constexpr int32_t kAllHandlers = 2147483647;

    int32_t luaTableRef;
    int32_t luaSelfRef;
    // Frames whose engine frame count it divides run the tick; -1 and 0 mean every frame.
    int32_t tickInterval;
    int32_t handlerMask;

    void Ctor();

    // The form of the event camera's hook: the nearest active router at or above the sender.
    static void Notify(MovraEngine::GameObject* sender, tressel::String* message, tressel::Object* argument);
    void Dispatch(MovraEngine::GameObject* sender, tressel::String* message, tressel::Object* argument);

    void HandleClick(MovraEngine::GameObject* sender);
    void HandleDoubleClick(MovraEngine::GameObject* sender);
    void HandlePress(MovraEngine::GameObject* sender, bool pressed);
    void HandleKey(MovraEngine::GameObject* sender, int32_t key);
    void HandleDragStart(MovraEngine::GameObject* sender);
    void HandleDrag(MovraEngine::GameObject* sender, MovraEngine::Vector2 delta);
    void HandleDragOver(MovraEngine::GameObject* sender, MovraEngine::GameObject* dragged);
    void HandleDragOut(MovraEngine::GameObject* sender, MovraEngine::GameObject* dragged);
    void HandleDragEnd(MovraEngine::GameObject* sender);
    void HandleLongPress(MovraEngine::GameObject* sender, bool state);
    // The widget handlers an attached subtree would subscribe (detaching removes them).
    void HandleInputSubmit(UIInput* input);
    void HandleInputChange(UIInput* input);
    void HandleToggleChange(UIToggle* toggle);
    void HandleToggleExChange(UIToggleEx* toggle);
    void HandleProgressChange(UIProgressBar* bar);
    void HandlePopupChange(UIPopupList* popup);
    void HandleSpringMove(SpringPanel* panel, int32_t phase, MovraEngine::Vector3 position);
    void HandleTweenFinished(UITweener* tween);
    void HandlePlayTweenFinished(UIPlayTween* player);

    // Takes the two registry references (the binding made them); releases the old pair.
    void SetLuaTable(int32_t tableRef, int32_t selfRef);
    void DetachChildren(MovraEngine::GameObject* root);
    // Does nothing: the event camera's hook already routes every tap, so attaching would
    // deliver it twice.
    void AttachChildren(MovraEngine::GameObject* root);
    void Tick();
    void ReleaseLuaTable();

    // Removes this router's handlers from the listener's callbacks (and from the bridge on
    // the listener's object, when there is one).
    void Unsubscribe(UIEventListener* listener);

private:
    // Pushes the handler table, the function, self and the sender; false (stack as found)
    // when nothing is to be called.
    bool BeginCall(MovraEngine::GameObject* sender, const char* name, bool objectVariant);
    void EndCall(int extra);
};

// The small marker an attached object would carry: the router it was attached to.
struct UILuaHookMarker : MovraEngine::MovraBehaviour
{
    UILuaEventRouter* owner;
};

namespace detail
{
void LinkUILuaEventRouter();
}
} // namespace XUI
