/*
 * Three button components receive pointer, selection and enable events and turn them into effects
 * on other objects, and static class definitions register their fields and handlers by name. In
 * the message sender, an event passes only if it matches the one configured trigger, and the
 * handlers that match end in a shared send routine; hover is also replayed from enabling and
 * selection. The activator applies a fixed active state on click. The key component first moves
 * its old references into the inherited navigation fields, then runs the inherited enable step.
 */
#include "game/ui-glue/interaction/UIButtonMessage.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
namespace
{
// Liveness is asked of the engine's own object conversion instead of a plain pointer comparison,
// so the checks below follow the engine's idea of a usable object.
bool MessageLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIButtonMessage, MovraEngine::MovraBehaviour> s_UIButtonMessage(
    kToolkitImage, kToolkitNamespace, "UIButtonMessage",
    [](tressel::ClassBuilder<UIButtonMessage>& c)
    {
        c.Field("target", &UIButtonMessage::target);
        c.Field("functionName", &UIButtonMessage::functionName);
        c.Field("trigger", &UIButtonMessage::trigger);
        c.Field("includeChildren", &UIButtonMessage::includeChildren);
        c.Field("started", &UIButtonMessage::started, tressel::kFieldPrivate);
        c.Method<&UIButtonMessage::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnClick>("OnClick", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::OnDoubleClick>("OnDoubleClick", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonMessage::Send>("Send", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIButtonActivate, MovraEngine::MovraBehaviour> s_UIButtonActivate(
    kToolkitImage, kToolkitNamespace, "UIButtonActivate",
    [](tressel::ClassBuilder<UIButtonActivate>& c)
    {
        c.Constructor<&UIButtonActivate::Ctor>();
        c.Field("target", &UIButtonActivate::target);
        c.Field("activeState", &UIButtonActivate::activeState);
        c.Method<&UIButtonActivate::OnClick>("OnClick", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIButtonKeys, UIKeyNavigation> s_UIButtonKeys(
    kToolkitImage, kToolkitNamespace, "UIButtonKeys",
    [](tressel::ClassBuilder<UIButtonKeys>& c)
    {
        c.Field("selectOnClick", &UIButtonKeys::selectOnClick);
        c.Field("selectOnUp", &UIButtonKeys::selectOnUp);
        c.Field("selectOnDown", &UIButtonKeys::selectOnDown);
        c.Field("selectOnLeft", &UIButtonKeys::selectOnLeft);
        c.Field("selectOnRight", &UIButtonKeys::selectOnRight);
        c.Method<&UIButtonKeys::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonKeys::Upgrade>("Upgrade", MovraEngine::kPrivateMethod);
    });
} // namespace

// Hover is replayed only once Start has set started. After that, enabling with the pointer
// elsewhere counts as leaving, so a HoverOut trigger sends its message at that moment.
void UIButtonMessage::OnEnable()
{
    if (started)
        OnHover(UICamera::IsPointedAt(get_gameObject()));
}

void UIButtonMessage::OnHover(bool over)
{
    if (get_enabled() && ((over && trigger == HoverOver) || (!over && trigger == HoverOut)))
        Send();
}

void UIButtonMessage::OnPress(bool pressed)
{
    if (get_enabled() && ((pressed && trigger == Press) || (!pressed && trigger == Release)))
        Send();
}

// Selection stands in for hover. Gaining it counts only in Controller mode, while losing it passes
// in every input mode, so a deselect can fire a HoverOut trigger even when the mouse is in use.
void UIButtonMessage::OnSelect(bool selected)
{
    if (get_enabled() && (!selected || UICamera::inputMode == UICamera::Controller))
        OnHover(selected);
}

void UIButtonMessage::OnClick()
{
    if (get_enabled() && trigger == Click)
        Send();
}

void UIButtonMessage::OnDoubleClick()
{
    if (get_enabled() && trigger == DoubleClick)
        Send();
}

void UIButtonMessage::Send()
{
    if (functionName == nullptr || functionName->length == 0)
        return;
    // The fallback is written back to target, so later sends, and anything that reads the field,
    // see the own object too.
    if (!MessageLive(target))
        target = get_gameObject();
    // The message argument is this button's object, not the target, so a receiver can tell which
    // control sent it.
    MovraEngine::GameObject* own = get_gameObject();
    const auto options = MovraEngine::SendMessageOptions::DontRequireReceiver;
    if (!includeChildren)
    {
        target->SendMessage(functionName, own, options);
        return;
    }
    tressel::ArrayOf<MovraEngine::Transform*>* transforms = target->GetComponentsInChildren<MovraEngine::Transform>();
    if (transforms == nullptr)
        return;
    for (size_t i = 0; i < transforms->length; ++i)
    {
        MovraEngine::Transform* transform = transforms->Items()[i];
        // Tested inside the loop because a receiver called earlier may have destroyed a later
        // entry of the array.
        if (MessageLive(transform))
            transform->get_gameObject()->SendMessage(functionName, own, options);
    }
}

// Applies activeState as configured and does not toggle: with activeState false, a second click
// leaves the target off.
void UIButtonActivate::OnClick()
{
    if (MessageLive(target))
        XUITools::SetActiveTree(target, activeState);
}

void UIButtonKeys::OnEnable()
{
    // Must come before the inherited OnEnable, so that it already finds the moved references in
    // the navigation fields.
    Upgrade();
    UIKeyNavigation::OnEnable();
}

void UIButtonKeys::Upgrade()
{
    // A navigation field already set keeps its value and the old reference stays.
    auto move = [](MovraEngine::GameObject*& field, UIButtonKeys*& legacy)
    {
        // The old field holds a component and the new one a game object, hence the conversion.
        // Clearing the old reference makes a later enable leave this pair alone.
        if (!MessageLive(field) && MessageLive(legacy))
        {
            field = legacy->get_gameObject();
            legacy = nullptr;
        }
    };
    move(onClick, selectOnClick);
    move(onLeft, selectOnLeft);
    move(onRight, selectOnRight);
    move(onUp, selectOnUp);
    move(onDown, selectOnDown);
}

// The casts do nothing at run time. A call to this function makes a static link keep this object
// file, and with it the registrations above.
void detail::LinkUIButtonMessage()
{
    (void)s_UIButtonMessage;
    (void)s_UIButtonActivate;
    (void)s_UIButtonKeys;
}
} // namespace XUI
