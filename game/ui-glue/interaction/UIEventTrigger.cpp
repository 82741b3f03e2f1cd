/*
 * Turns widget messages into designer-set reactions in two ways. UIEventTrigger picks one of its
 * callback lists per message and runs it through Run, which uses the static current both to tell
 * callbacks who called and to block nested runs. UIForwardEvents sends the message on to target
 * through Forward, where a flag per message decides whether it goes out. The two classes share no
 * state.
 */
#include "game/ui-glue/interaction/UIEventTrigger.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
// Shared by all triggers, so while one runs its list, events on every other trigger are dropped as
// well, not just its own.
UIEventTrigger* UIEventTrigger::current = nullptr;

namespace
{
tressel::ClassDef<UIEventTrigger, MovraEngine::MovraBehaviour> s_UIEventTrigger(
    kToolkitImage, kToolkitNamespace, "UIEventTrigger",
    [](tressel::ClassBuilder<UIEventTrigger>& c)
    {
        c.Constructor<&UIEventTrigger::Ctor>();
        c.StaticField("current", &UIEventTrigger::current);
        c.Field("onHoverEnter", &UIEventTrigger::onHoverEnter);
        c.Field("onHoverExit", &UIEventTrigger::onHoverExit);
        c.Field("onPress", &UIEventTrigger::onPress);
        c.Field("onRelease", &UIEventTrigger::onRelease);
        c.Field("onSelect", &UIEventTrigger::onSelect);
        c.Field("onDeselect", &UIEventTrigger::onDeselect);
        c.Field("onClick", &UIEventTrigger::onClick);
        c.Field("onDoubleClick", &UIEventTrigger::onDoubleClick);
        c.Field("onDragEnter", &UIEventTrigger::onDragEnter);
        c.Field("onDragExit", &UIEventTrigger::onDragExit);
        c.Method<&UIEventTrigger::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnDragOver>("OnDragOver", MovraEngine::kPrivateMethod);
        c.Method<&UIEventTrigger::OnDragOut>("OnDragOut", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIForwardEvents, MovraEngine::MovraBehaviour> s_UIForwardEvents(
    kToolkitImage, kToolkitNamespace, "UIForwardEvents",
    [](tressel::ClassBuilder<UIForwardEvents>& c)
    {
        c.Field("target", &UIForwardEvents::target);
        c.Field("forwardHover", &UIForwardEvents::forwardHover);
        c.Field("forwardPress", &UIForwardEvents::forwardPress);
        c.Field("forwardClick", &UIForwardEvents::forwardClick);
        c.Field("forwardDoubleClick", &UIForwardEvents::forwardDoubleClick);
        c.Field("forwardSelect", &UIForwardEvents::forwardSelect);
        c.Field("forwardDrag", &UIForwardEvents::forwardDrag);
        c.Field("forwardDrop", &UIForwardEvents::forwardDrop);
        c.Field("forwardSubmit", &UIForwardEvents::forwardSubmit);
        c.Field("forwardScroll", &UIForwardEvents::forwardScroll);
        c.Method<&UIForwardEvents::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnDrop>("OnDrop", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnSubmit>("OnSubmit", MovraEngine::kPrivateMethod);
        c.Method<&UIForwardEvents::OnScroll>("OnScroll", MovraEngine::kPrivateMethod);
    });

// SendMessage takes its argument as an object, so bools, floats and vectors are first wrapped in a
// managed box of their own class.
template <class T> tressel::Object* BoxValue(T value) { return tressel::Box(tressel::ClassOf<T>(), &value); }
} // namespace

// Gives each list an empty instance, so a trigger created from code can have callbacks added right
// away.
void UIEventTrigger::Ctor()
{
    onHoverEnter = tressel::NewList<EventDelegate*>();
    onHoverExit = tressel::NewList<EventDelegate*>();
    onPress = tressel::NewList<EventDelegate*>();
    onRelease = tressel::NewList<EventDelegate*>();
    onSelect = tressel::NewList<EventDelegate*>();
    onDeselect = tressel::NewList<EventDelegate*>();
    onClick = tressel::NewList<EventDelegate*>();
    onDoubleClick = tressel::NewList<EventDelegate*>();
    onDragEnter = tressel::NewList<EventDelegate*>();
    onDragExit = tressel::NewList<EventDelegate*>();
}

void UIEventTrigger::Run(EventDelegate::List* list)
{
    // Example: a click callback that changes the selection may cause an OnSelect on a trigger
    // before it returns; that inner Run ends here, and its list isn't run later either.
    if (current != nullptr)
        return;
    current = this;
    try
    {
        EventDelegate::RunList(list);
    }
    catch (...)
    {
        // A failing callback must not leave every later event dropped.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// Common path of the handlers below. Nothing is sent when the flag is off or the target is dead.
void UIForwardEvents::Forward(bool flag, const char* message, tressel::Object* argument)
{
    if (!flag || !MovraEngine::Object::op_Implicit(target))
        return;
    // The option lets a target without a matching handler be passed over quietly. The message
    // keeps its name, so a target with its own UIForwardEvents can hand it further.
    target->SendMessage(tressel::NewString(message), argument, MovraEngine::SendMessageOptions::DontRequireReceiver);
}

// The value is boxed before Forward tests the flag, so a box is made even for a message that is
// switched off.
void UIForwardEvents::OnHover(bool over) { Forward(forwardHover, kOnHover, BoxValue(over)); }
void UIForwardEvents::OnPress(bool pressed) { Forward(forwardPress, kOnPress, BoxValue(pressed)); }
void UIForwardEvents::OnClick() { Forward(forwardClick, kOnClick, nullptr); }
void UIForwardEvents::OnDoubleClick() { Forward(forwardDoubleClick, kOnDoubleClick, nullptr); }
void UIForwardEvents::OnSelect(bool selected) { Forward(forwardSelect, kOnSelect, BoxValue(selected)); }
void UIForwardEvents::OnDrag(MovraEngine::Vector2 delta) { Forward(forwardDrag, kOnDrag, BoxValue(delta)); }
// A GameObject is already a managed object and needs no box; a null one goes out as a null
// argument.
void UIForwardEvents::OnDrop(MovraEngine::GameObject* dropped) { Forward(forwardDrop, kOnDrop, dropped); }
void UIForwardEvents::OnSubmit() { Forward(forwardSubmit, kOnSubmit, nullptr); }
void UIForwardEvents::OnScroll(float delta) { Forward(forwardScroll, kOnScroll, BoxValue(delta)); }

// Has no work at run time: a call from another translation unit makes the linker keep this one,
// whose static ClassDefs do the registering.
void detail::LinkUIEventTrigger()
{
    (void)s_UIEventTrigger;
    (void)s_UIForwardEvents;
}
} // namespace XUI
