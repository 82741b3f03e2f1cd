#pragma once
// Per-object lists of plain Lua functions by UI event name. The first function added for a
// name subscribes the component, once for its life, to the toolkit event behind the name (a
// callback of the object's event listener or an event of its widget bridge); each event then
// calls the name's functions in the order they were added. Main thread only.
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIEventListener;
struct UIWidgetEventBridge;
struct UITweener;
struct UIPlayTween;
struct UIInput;
struct UIToggle;
struct UIToggleEx;
struct UIProgressBar;
struct UIPopupList;
struct SpringPanel;

struct UILuaEventListener : MovraEngine::MovraBehaviour
{
    static constexpr int kEventCount = 24;

    UIEventListener* eventListener;
    UIWidgetEventBridge* widgetBridge;
    // Registry references per event; -2 marks a removed function awaiting compaction.
    tressel::List<int32_t>* handlerLists[kEventCount];
    // Bit i: event i's subscription stands (kept until RemoveAllHandlers takes it away).
    int32_t subscribed;

    // The event's index, -1 for a name outside the table.
    static int IndexOf(const char* name);
    static const char* NameOf(int index);

    // The function is on the stack top; it is popped in every outcome.
    void AddHandler(const char* name);
    bool RemoveHandler(const char* name);
    bool HasHandler(const char* name);
    void RemoveAllHandlers();
    void Subscribe(int index);
    // Calls the event's functions with the n values on the stack top, then pops them.
    void Raise(int index, int n);

    void OnListenerSubmit(MovraEngine::GameObject* object);
    void OnListenerClick(MovraEngine::GameObject* object);
    void OnListenerDoubleClick(MovraEngine::GameObject* object);
    void OnListenerHover(MovraEngine::GameObject* object, bool over);
    void OnListenerPress(MovraEngine::GameObject* object, bool pressed);
    void OnListenerSelect(MovraEngine::GameObject* object, bool selected);
    void OnListenerScroll(MovraEngine::GameObject* object, float delta);
    void OnListenerDragStart(MovraEngine::GameObject* object);
    void OnListenerDrag(MovraEngine::GameObject* object, MovraEngine::Vector2 delta);
    void OnListenerDragOver(MovraEngine::GameObject* object, MovraEngine::GameObject* dragged);
    void OnListenerDragOut(MovraEngine::GameObject* object, MovraEngine::GameObject* dragged);
    void OnListenerDragEnd(MovraEngine::GameObject* object);
    void OnListenerDrop(MovraEngine::GameObject* object, MovraEngine::GameObject* dropped);
    void OnListenerKey(MovraEngine::GameObject* object, int32_t key);
    void OnListenerLongPress(MovraEngine::GameObject* object, bool state);
    void OnBridgeInputSubmit(UIInput* input);
    void OnBridgeInputChange(UIInput* input);
    void OnBridgeToggle(UIToggle* toggle);
    void OnBridgeToggleEx(UIToggleEx* toggle);
    void OnBridgeProgress(UIProgressBar* bar);
    void OnBridgePopup(UIPopupList* popup);
    void OnBridgeSpring(SpringPanel* panel, int32_t phase, MovraEngine::Vector3 position);
    void OnBridgeTweenFinished(UITweener* tween);
    void OnBridgePlayTweenFinished(UIPlayTween* player);

private:
    UIEventListener* GetEventListener();
    UIWidgetEventBridge* GetWidgetBridge();
    bool HasHandlers(int index);
    void CallHandler(int32_t reference, int n);
};

// The Lua entry points (UILuaEventListener.AddListener and the rest).
void RegisterLuaEventListenerBindings();

namespace detail
{
void LinkUILuaEventListener();
}
} // namespace XUI
