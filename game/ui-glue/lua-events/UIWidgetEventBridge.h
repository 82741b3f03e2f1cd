#pragma once
// Turns the toolkit widgets' notification lists on one game object into typed multicast
// events that game code (the Lua event router and listener lists) subscribes to. The widgets
// are looked for and hooked once, when the bridge starts; it never unhooks.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UITweener;
struct UIPlayTween;
struct UIInput;

// One widget of the toolkit class named in the type (the spring-panel type also carries the
// phase and the position). Invoked with the widget that fired.
struct UIInputEventHandler : tressel::MulticastDelegate
{
};
struct UIToggleEventHandler : tressel::MulticastDelegate
{
};
struct UIToggleExEventHandler : tressel::MulticastDelegate
{
};
struct UIProgressBarEventHandler : tressel::MulticastDelegate
{
};
struct UIPopupListEventHandler : tressel::MulticastDelegate
{
};
struct SpringPanelEventHandler : tressel::MulticastDelegate
{
};
struct UITweenerEventHandler : tressel::MulticastDelegate
{
};
struct UIPlayTweenEventHandler : tressel::MulticastDelegate
{
};

struct UIWidgetEventBridge : MovraEngine::MovraBehaviour
{
    // The input field found at start-up; null when the object has none.
    UIInput* input;
    UIInputEventHandler* onInputSubmit;
    UIInputEventHandler* onInputChange;
    UIToggleEventHandler* onToggleChange;
    UIToggleExEventHandler* onToggleExChange;
    UIProgressBarEventHandler* onProgressChange;
    UIPopupListEventHandler* onPopupChange;
    SpringPanelEventHandler* onSpringMove;
    UITweenerEventHandler* onTweenFinished;
    UIPlayTweenEventHandler* onPlayTweenFinished;

    // Event accessors: add appends, remove takes out the most recent equal occurrence.
    template <class Handler> static void AddTo(Handler*& event, Handler* handler)
    {
        event = static_cast<Handler*>(tressel::DelegateCombine(event, handler));
    }
    template <class Handler> static void RemoveFrom(Handler*& event, Handler* handler)
    {
        event = static_cast<Handler*>(tressel::DelegateRemove(event, handler));
    }

    // The object's bridge, added when it has none.
    static UIWidgetEventBridge* GetOrAdd(MovraEngine::GameObject* gameObject);

    // Hooks every supported widget of the object (run by Start; again adds no second entry).
    void HookWidgets();
    void Start() { HookWidgets(); }

    void OnInputSubmit();
    void OnInputChange();
    void OnToggleChange();
    void OnToggleExChange();
    void OnProgressChange();
    void OnPopupChange();
    void OnSpringMove(int32_t phase, MovraEngine::Vector3 position);
    void OnTweenFinished();
    void OnPlayTweenFinished();
};

namespace detail
{
void LinkUIWidgetEventBridge();
}
} // namespace XUI
