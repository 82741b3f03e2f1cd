#pragma once
// Turns the event camera's messages to a game object into calls of callback fields, so code
// can react to clicks, presses, drags and keys on any object without a component of its own.
#include <cstdint>

#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace XUI
{
struct UIEventListener : MovraEngine::MovraBehaviour
{
    // Multicast callbacks: the listener's game object first, then the message's argument.
    struct ObjectHandler : tressel::MulticastDelegate
    {
    };
    struct BoolHandler : tressel::MulticastDelegate
    {
    };
    struct FloatHandler : tressel::MulticastDelegate
    {
    };
    struct Vector2Handler : tressel::MulticastDelegate
    {
    };
    struct ObjectPairHandler : tressel::MulticastDelegate
    {
    };
    struct KeyCodeHandler : tressel::MulticastDelegate
    {
    };

    tressel::Object* parameter;
    ObjectHandler* onSubmit;
    ObjectHandler* onClick;
    ObjectHandler* onDoubleClick;
    BoolHandler* onHover;
    BoolHandler* onPress;
    BoolHandler* onSelect;
    FloatHandler* onScroll;
    ObjectHandler* onDragStart;
    Vector2Handler* onDrag;
    ObjectPairHandler* onDragOver;
    ObjectPairHandler* onDragOut;
    ObjectHandler* onDragEnd;
    ObjectPairHandler* onDrop;
    KeyCodeHandler* onKey;
    BoolHandler* onTooltip;
    // The long press: false once the touch has been held briefly, then true.
    // Without it the camera's long-press message would be lost to the scripts' event routes.
    BoolHandler* onLongPress;

    // The object's listener, added when it has none; a null object raises.
    static UIEventListener* Get(MovraEngine::GameObject* gameObject);

    void OnSubmit();
    void OnClick();
    void OnDoubleClick();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool selected);
    void OnScroll(float delta);
    void OnDragStart();
    void OnDrag(MovraEngine::Vector2 delta);
    void OnDragOver(MovraEngine::GameObject* dragged);
    void OnDragOut(MovraEngine::GameObject* dragged);
    void OnDragEnd();
    void OnDrop(MovraEngine::GameObject* dragged);
    void OnKey(int32_t key);
    void OnTooltip(bool show);
    void OnLongPress(bool state);
};

namespace detail
{
void LinkUIEventListener();
}
} // namespace XUI
