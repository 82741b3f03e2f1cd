/*
 * Turns event messages sent to a game object into calls of delegates stored on a component. Get
 * finds or adds the component, and its user then fills the handler fields of interest. Each
 * message method passes its matching field to CallListenerHandler, which calls it with the
 * listener's game object and the event's value, or does nothing when the field is empty. The
 * static class definitions make the component and its delegate types known to the scripting
 * runtime by name.
 */
#include "game/ui-widgets/events/UIEventListener.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
namespace
{
using UIListener = UIEventListener;

// The registered names differ from the C++ ones: ObjectHandler is known as VoidDelegate, and
// ObjectPairHandler below as ObjectDelegate. The part before the slash is the enclosing class.
tressel::ClassDef<UIListener::ObjectHandler, tressel::MulticastDelegate> s_ListenerObjectHandler(kToolkitImage, kToolkitNamespace,
                                                                                       "UIEventListener/VoidDelegate");
tressel::ClassDef<UIListener::BoolHandler, tressel::MulticastDelegate> s_ListenerBoolHandler(kToolkitImage, kToolkitNamespace,
                                                                                   "UIEventListener/BoolDelegate");
tressel::ClassDef<UIListener::FloatHandler, tressel::MulticastDelegate> s_ListenerFloatHandler(kToolkitImage, kToolkitNamespace,
                                                                                     "UIEventListener/FloatDelegate");
tressel::ClassDef<UIListener::Vector2Handler, tressel::MulticastDelegate> s_ListenerVector2Handler(
    kToolkitImage, kToolkitNamespace, "UIEventListener/VectorDelegate");
tressel::ClassDef<UIListener::ObjectPairHandler, tressel::MulticastDelegate> s_ListenerObjectPairHandler(
    kToolkitImage, kToolkitNamespace, "UIEventListener/ObjectDelegate");
tressel::ClassDef<UIListener::KeyCodeHandler, tressel::MulticastDelegate> s_ListenerKeyCodeHandler(
    kToolkitImage, kToolkitNamespace, "UIEventListener/KeyCodeDelegate");

// The strings are separate from the C++ identifiers, so renaming a member does not change the name
// scripts see. A handler field and its message method differ only in the case of the first letter,
// as with onClick and OnClick, so the two are easily confused.
tressel::ClassDef<UIListener, MovraEngine::MovraBehaviour> s_UIEventListener(
    kToolkitImage, kToolkitNamespace, "UIEventListener",
    [](tressel::ClassBuilder<UIListener>& c)
    {
        // Free for the listener's user: none of the message methods reads it or passes it on.
        c.Field("parameter", &UIListener::parameter);
        c.Field("onSubmit", &UIListener::onSubmit);
        c.Field("onClick", &UIListener::onClick);
        c.Field("onDoubleClick", &UIListener::onDoubleClick);
        c.Field("onHover", &UIListener::onHover);
        c.Field("onPress", &UIListener::onPress);
        c.Field("onSelect", &UIListener::onSelect);
        c.Field("onScroll", &UIListener::onScroll);
        c.Field("onDragStart", &UIListener::onDragStart);
        c.Field("onDrag", &UIListener::onDrag);
        c.Field("onDragOver", &UIListener::onDragOver);
        c.Field("onDragOut", &UIListener::onDragOut);
        c.Field("onDragEnd", &UIListener::onDragEnd);
        c.Field("onDrop", &UIListener::onDrop);
        c.Field("onKey", &UIListener::onKey);
        c.Field("onTooltip", &UIListener::onTooltip);
        c.Field("onLongPress", &UIListener::onLongPress);
        c.Method<&UIListener::Get>("Get");
        // The message methods are registered as private, unlike Get, yet each still needs its
        // exact name here to be found by name.
        c.Method<&UIListener::OnSubmit>("OnSubmit", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnScroll>("OnScroll", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDragStart>("OnDragStart", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDragOver>("OnDragOver", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDragOut>("OnDragOut", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDragEnd>("OnDragEnd", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnDrop>("OnDrop", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnKey>("OnKey", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnTooltip>("OnTooltip", MovraEngine::kPrivateMethod);
        c.Method<&UIListener::OnLongPress>("OnLongPress", MovraEngine::kPrivateMethod);
    });

// Calls the callback with the listener's object and, when given, the argument's address
// (value arguments) or the reference itself.
void CallListenerHandler(tressel::MulticastDelegate* handler, UIListener* self, void* argument = nullptr)
{
    // An event nobody listens to ends here, so the message methods need no check of their own.
    if (handler == nullptr)
        return;
    // The array has two entries for every event. Events without a value, such as OnClick, leave
    // the second one null.
    void* arguments[] = {self->get_gameObject(), argument};
    tressel::InvokeDelegate(handler, arguments);
}
} // namespace

UIListener* UIListener::Get(MovraEngine::GameObject* gameObject)
{
    // Also catches an object that has been destroyed though its pointer is not null, before any
    // component call is made on it.
    if (!MovraEngine::Object::op_Implicit(gameObject))
        tressel::RaiseNullReferenceEmpty();
    // An existing listener is reused, so repeated calls for one object give the same component and
    // all callers share its handler fields. Assigning a field replaces what another caller had put
    // there.
    UIListener* listener = gameObject->GetComponent<UIListener>();
    if (!MovraEngine::Object::op_Implicit(listener))
        listener = gameObject->AddComponent<UIListener>();
    return listener;
}

// The methods from here on differ only in the field they use and in how the argument is passed.
// The field's delegate type must match that argument, since CallListenerHandler takes an untyped
// pointer and cannot check it.
void UIListener::OnSubmit() { CallListenerHandler(onSubmit, this); }
void UIListener::OnClick() { CallListenerHandler(onClick, this); }
void UIListener::OnDoubleClick() { CallListenerHandler(onDoubleClick, this); }
// Value arguments go by address. The address is that of this method's own parameter, which stays
// valid because the handler runs before the method returns.
void UIListener::OnHover(bool isOver) { CallListenerHandler(onHover, this, &isOver); }
void UIListener::OnPress(bool isPressed) { CallListenerHandler(onPress, this, &isPressed); }
void UIListener::OnSelect(bool selected) { CallListenerHandler(onSelect, this, &selected); }
void UIListener::OnScroll(float delta) { CallListenerHandler(onScroll, this, &delta); }
void UIListener::OnDragStart() { CallListenerHandler(onDragStart, this); }
// The address of the whole two-float struct is passed, so the handler receives both components as
// one argument.
void UIListener::OnDrag(MovraEngine::Vector2 delta) { CallListenerHandler(onDrag, this, &delta); }
// A game object is a reference already, so the pointer itself is passed; &dragged would hand over
// the address of the pointer instead. A null object arrives as a null argument and the handler is
// still called.
void UIListener::OnDragOver(MovraEngine::GameObject* dragged) { CallListenerHandler(onDragOver, this, dragged); }
void UIListener::OnDragOut(MovraEngine::GameObject* dragged) { CallListenerHandler(onDragOut, this, dragged); }
void UIListener::OnDragEnd() { CallListenerHandler(onDragEnd, this); }
void UIListener::OnDrop(MovraEngine::GameObject* dragged) { CallListenerHandler(onDrop, this, dragged); }
// The key travels as the address of a 32-bit integer, so the delegate's key parameter has to be of
// that size.
void UIListener::OnKey(int32_t key) { CallListenerHandler(onKey, this, &key); }
void UIListener::OnTooltip(bool show) { CallListenerHandler(onTooltip, this, &show); }
void UIListener::OnLongPress(bool state) { CallListenerHandler(onLongPress, this, &state); }

// Mentions each registration object, the six delegate types as well as the component, so that
// calling this function links the file and lets their static constructors run. A further delegate
// type belongs in this list too.
void detail::LinkUIEventListener()
{
    (void)s_UIEventListener;
    (void)s_ListenerObjectHandler;
    (void)s_ListenerBoolHandler;
    (void)s_ListenerFloatHandler;
    (void)s_ListenerVector2Handler;
    (void)s_ListenerObjectPairHandler;
    (void)s_ListenerKeyCodeHandler;
}
} // namespace XUI
