#pragma once
// Designer reactions to the event camera's messages without code: a trigger with ten callback
// lists (both sides of hover, press and select; click, double click, drag over and out), and the
// older forwarder that relays chosen messages under their own names to another object.
#include "game/ui-toolkit/EventDelegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIEventTrigger : MovraEngine::MovraBehaviour
{
    // The trigger whose list runs; an event arriving meanwhile is dropped.
    static UIEventTrigger* current;

    EventDelegate::List* onHoverEnter;
    EventDelegate::List* onHoverExit;
    EventDelegate::List* onPress;
    EventDelegate::List* onRelease;
    EventDelegate::List* onSelect;
    EventDelegate::List* onDeselect;
    EventDelegate::List* onClick;
    EventDelegate::List* onDoubleClick;
    EventDelegate::List* onDragEnter;
    EventDelegate::List* onDragExit;

    void Ctor();
    void OnHover(bool over) { Run(over ? onHoverEnter : onHoverExit); }
    void OnPress(bool pressed) { Run(pressed ? onPress : onRelease); }
    void OnSelect(bool selected) { Run(selected ? onSelect : onDeselect); }
    void OnClick() { Run(onClick); }
    void OnDoubleClick() { Run(onDoubleClick); }
    void OnDragOver(MovraEngine::GameObject*) { Run(onDragEnter); }
    void OnDragOut(MovraEngine::GameObject*) { Run(onDragExit); }

    void Run(EventDelegate::List* list);
};

struct UIForwardEvents : MovraEngine::MovraBehaviour
{
    MovraEngine::GameObject* target;
    bool forwardHover;
    bool forwardPress;
    bool forwardClick;
    bool forwardDoubleClick;
    bool forwardSelect;
    bool forwardDrag;
    bool forwardDrop;
    bool forwardSubmit;
    bool forwardScroll;

    void OnHover(bool over);
    void OnPress(bool pressed);
    void OnClick();
    void OnDoubleClick();
    void OnSelect(bool selected);
    void OnDrag(MovraEngine::Vector2 delta);
    void OnDrop(MovraEngine::GameObject* dropped);
    void OnSubmit();
    void OnScroll(float delta);

    void Forward(bool flag, const char* message, tressel::Object* argument);
};

namespace detail
{
void LinkUIEventTrigger();
}
} // namespace XUI
