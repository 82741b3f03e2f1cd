#pragma once
// Small interaction components that turn the event camera's messages into effects on other
// objects: a named engine message sent to a target (optionally to its active descendants too),
// a target switched on or off on click, and the older key navigation whose references are moved
// into the navigation fields when it is enabled.
#include <cstdint>

#include "game/ui-widgets/events/UIKeyNavigation.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIButtonMessage : MovraEngine::MovraBehaviour
{
    enum Trigger : int32_t
    {
        Click = 0,
        HoverOver = 1,
        HoverOut = 2,
        Press = 3,
        Release = 4,
        DoubleClick = 5,
    };

    MovraEngine::GameObject* target;
    tressel::String* functionName;
    int32_t trigger;
    bool includeChildren;
    bool started;

    void Start() { started = true; }
    void OnEnable();
    void OnHover(bool over);
    void OnPress(bool pressed);
    void OnSelect(bool selected);
    void OnClick();
    void OnDoubleClick();
    void Send();
};

struct UIButtonActivate : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* target;
    bool activeState;

    void Ctor() { activeState = true; }
    void OnClick();
};

struct UIButtonKeys : UIKeyNavigation
{
    UIButtonKeys* selectOnClick;
    UIButtonKeys* selectOnUp;
    UIButtonKeys* selectOnDown;
    UIButtonKeys* selectOnLeft;
    UIButtonKeys* selectOnRight;

    void OnEnable();
    void Upgrade();
};

namespace detail
{
void LinkUIButtonMessage();
}
} // namespace XUI
