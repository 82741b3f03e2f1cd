/*
 * Moves, turns or scales a control's target on hover and press through one set of templates shared
 * by three components. Each component's methods forward to a template with a kind type that
 * supplies the resting field, the property read, the tween class and the rule for combining
 * values. The resting value is recorded once, before the first tween, and every destination is
 * computed from it, never from the current, possibly half-tweened value. Enabling and selection go
 * through the hover path, while disabling puts the resting value back at once.
 */
#include "game/ui-glue/interaction/UIButtonTransforms.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Quaternion;
using MovraEngine::Vector3;

namespace
{
bool TransformLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// What differs between the members: the resting field, the tween and the combination.
struct OffsetKind
{
    using Component = UIButtonOffset;
    using Tween = TweenPosition;
    using Value = Vector3;
    // Returned by reference because TransformStart assigns the recorded value through it.
    static Value& Resting(Component* self) { return self->startPosition; }
    static Value Read(MovraEngine::Transform* target) { return target->get_localPosition(); }
    // The amount is added: resting at (10, 20, 0) with pressed (2, -2, 0) gives (12, 18, 0), and a
    // zero amount means no movement.
    static Value Combine(Value resting, Vector3 amount) { return Vector3::Add(resting, amount); }
};

struct RotationKind
{
    using Component = UIButtonRotation;
    using Tween = TweenRotation;
    using Value = Quaternion;
    static Value& Resting(Component* self) { return self->startRotation; }
    static Value Read(MovraEngine::Transform* target) { return target->get_localRotation(); }
    // Quaternion products do not commute. With the amount on the right, the turn is made about the
    // axes of the resting orientation; swapping the operands would change the result for any
    // target that is already rotated.
    static Value Combine(Value resting, Vector3 amount) { return Quaternion::Multiply(resting, Quaternion::Euler(amount)); }
};

struct ScaleKind
{
    using Component = UIButtonScale;
    using Tween = TweenScale;
    using Value = Vector3;
    static Value& Resting(Component* self) { return self->startScale; }
    static Value Read(MovraEngine::Transform* target) { return target->get_localScale(); }
    // Multiplies per axis, so 1 is the neutral amount here, not 0. Resting (2, 2, 1) with hover
    // 1.1 on each axis gives (2.2, 2.2, 1.1).
    static Value Combine(Value resting, Vector3 amount) { return Vector3::Scale(resting, amount); }
};

// Runs its body once, whichever comes first: the component's Start or an early hover or press. A
// second recording could catch the target in the middle of a tween and make that value the new
// resting one.
template <class K> void TransformStart(typename K::Component* self)
{
    if (self->started)
        return;
    self->started = true;
    if (!TransformLive(self->tweenTarget))
        self->tweenTarget = self->get_transform();
    // Read after the fallback above, so the value belongs to the transform that will actually be
    // tweened.
    K::Resting(self) = K::Read(self->tweenTarget);
}

// Shared last step of hover and press. A target that is no longer live makes it a no-op, and the
// easing is set only if a live tween came back.
template <class K> void TweenTowards(typename K::Component* self, typename K::Value value)
{
    if (!TransformLive(self->tweenTarget))
        return;
    auto* tween = K::Tween::StartOn(self->tweenTarget->get_gameObject(), self->duration, value);
    if (TransformLive(tween))
        tween->easing = UITweener::EaseInOut;
}

template <class K> void TransformOnHover(typename K::Component* self, bool over)
{
    if (!self->get_enabled())
        return;
    // An event can arrive before Start, and the resting value must be known before anything is
    // combined with it.
    if (!self->started)
        TransformStart<K>(self);
    // Since the destination starts from the resting value, repeated hovers do not add up: a scale
    // of 1 goes to 1.1 each time, not on to 1.21.
    TweenTowards<K>(self, over ? K::Combine(K::Resting(self), self->hover) : K::Resting(self));
}

// Chooses among three destinations. With the scale defaults and a resting scale of 1, pressing
// goes to 1.05, releasing with the pointer still over goes to 1.1, and releasing elsewhere goes
// back to 1.
template <class K> void TransformOnPress(typename K::Component* self, bool isPressed)
{
    if (!self->get_enabled())
        return;
    if (!self->started)
        TransformStart<K>(self);
    typename K::Value value = K::Resting(self);
    if (isPressed)
        value = K::Combine(value, self->pressed);
    else if (UICamera::IsPointedAt(self->get_gameObject()))
        value = K::Combine(value, self->hover);
    TweenTowards<K>(self, value);
}

// Before Start there is no resting value to return to, so the first enable does nothing. Later
// ones tween to hover or rest, depending on where the pointer is now.
template <class K> void TransformOnEnable(typename K::Component* self)
{
    if (self->started)
        TransformOnHover<K>(self, UICamera::IsPointedAt(self->get_gameObject()));
}

// Jumps to rest without animating. If the target has no live tween component there is nothing to
// undo, because these templates change the target only through that tween.
template <class K> void TransformOnDisable(typename K::Component* self)
{
    if (!self->started || !TransformLive(self->tweenTarget))
        return;
    auto* tween = self->tweenTarget->get_gameObject()->template GetComponent<typename K::Tween>();
    if (!TransformLive(tween))
        return;
    tween->set_value(K::Resting(self));
    // Without this the tween could go on running and move the target away from the value just
    // restored.
    tween->set_enabled(false);
}

// Selection acts as hover for controller users. Deselecting is passed on in every input mode, so a
// highlight cannot stay behind after the mode changes.
template <class K> void TransformOnSelect(typename K::Component* self, bool selected)
{
    if (self->get_enabled() && (!selected || UICamera::inputMode == UICamera::Controller))
        TransformOnHover<K>(self, selected);
}

// The resting value and the started flag are registered as private because the component fills
// them in itself; target, amounts and duration are the configurable part. The two definitions
// below follow the same pattern.
tressel::ClassDef<UIButtonOffset, MovraEngine::MovraBehaviour> s_UIButtonOffset(
    kToolkitImage, kToolkitNamespace, "UIButtonOffset",
    [](tressel::ClassBuilder<UIButtonOffset>& c)
    {
        c.Constructor<&UIButtonOffset::Ctor>();
        c.Field("tweenTarget", &UIButtonOffset::tweenTarget);
        c.Field("hover", &UIButtonOffset::hover);
        c.Field("pressed", &UIButtonOffset::pressed);
        c.Field("duration", &UIButtonOffset::duration);
        c.Field("startPosition", &UIButtonOffset::startPosition, tressel::kFieldPrivate);
        c.Field("started", &UIButtonOffset::started, tressel::kFieldPrivate);
        c.Method<&UIButtonOffset::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonOffset::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonOffset::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonOffset::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonOffset::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonOffset::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIButtonRotation, MovraEngine::MovraBehaviour> s_UIButtonRotation(
    kToolkitImage, kToolkitNamespace, "UIButtonRotation",
    [](tressel::ClassBuilder<UIButtonRotation>& c)
    {
        c.Constructor<&UIButtonRotation::Ctor>();
        c.Field("tweenTarget", &UIButtonRotation::tweenTarget);
        c.Field("hover", &UIButtonRotation::hover);
        c.Field("pressed", &UIButtonRotation::pressed);
        c.Field("duration", &UIButtonRotation::duration);
        c.Field("startRotation", &UIButtonRotation::startRotation, tressel::kFieldPrivate);
        c.Field("started", &UIButtonRotation::started, tressel::kFieldPrivate);
        c.Method<&UIButtonRotation::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonRotation::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonRotation::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonRotation::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonRotation::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonRotation::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIButtonScale, MovraEngine::MovraBehaviour> s_UIButtonScale(
    kToolkitImage, kToolkitNamespace, "UIButtonScale",
    [](tressel::ClassBuilder<UIButtonScale>& c)
    {
        c.Constructor<&UIButtonScale::Ctor>();
        c.Field("tweenTarget", &UIButtonScale::tweenTarget);
        c.Field("hover", &UIButtonScale::hover);
        c.Field("pressed", &UIButtonScale::pressed);
        c.Field("duration", &UIButtonScale::duration);
        c.Field("startScale", &UIButtonScale::startScale, tressel::kFieldPrivate);
        c.Field("started", &UIButtonScale::started, tressel::kFieldPrivate);
        c.Method<&UIButtonScale::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonScale::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonScale::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonScale::OnHover>("OnHover", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonScale::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIButtonScale::OnSelect>("OnSelect", MovraEngine::kPrivateMethod);
    });
} // namespace

void UIButtonOffset::Ctor()
{
    // The default press shifts the target by 2 along x and by -2 along y, in the local units of
    // its parent.
    pressed = Vector3(2.0f, -2.0f, 0.0f);
    duration = 0.2f;
}
// These forwarders give the registration real member functions to point at, and each one only
// selects the kind.
void UIButtonOffset::Start() { TransformStart<OffsetKind>(this); }
void UIButtonOffset::OnEnable() { TransformOnEnable<OffsetKind>(this); }
void UIButtonOffset::OnDisable() { TransformOnDisable<OffsetKind>(this); }
void UIButtonOffset::OnHover(bool over) { TransformOnHover<OffsetKind>(this, over); }
void UIButtonOffset::OnPress(bool isPressed) { TransformOnPress<OffsetKind>(this, isPressed); }
void UIButtonOffset::OnSelect(bool selected) { TransformOnSelect<OffsetKind>(this, selected); }

void UIButtonRotation::Ctor()
{
    // Zero angles give the identity rotation, whose w is 1. A quaternion with all components zero
    // would not be a rotation at all.
    startRotation = Quaternion::Euler(0.0f, 0.0f, 0.0f);
    duration = 0.2f;
}
void UIButtonRotation::Start() { TransformStart<RotationKind>(this); }
void UIButtonRotation::OnEnable() { TransformOnEnable<RotationKind>(this); }
void UIButtonRotation::OnDisable() { TransformOnDisable<RotationKind>(this); }
void UIButtonRotation::OnHover(bool over) { TransformOnHover<RotationKind>(this, over); }
void UIButtonRotation::OnPress(bool isPressed) { TransformOnPress<RotationKind>(this, isPressed); }
void UIButtonRotation::OnSelect(bool selected) { TransformOnSelect<RotationKind>(this, selected); }

// The press default lies between rest and hover, so pressing a hovered control shrinks it slightly
// while it stays larger than at rest.
void UIButtonScale::Ctor()
{
    hover = Vector3(1.1f, 1.1f, 1.1f);
    pressed = Vector3(1.05f, 1.05f, 1.05f);
    duration = 0.2f;
}
void UIButtonScale::Start() { TransformStart<ScaleKind>(this); }
void UIButtonScale::OnEnable() { TransformOnEnable<ScaleKind>(this); }
void UIButtonScale::OnDisable() { TransformOnDisable<ScaleKind>(this); }
void UIButtonScale::OnHover(bool over) { TransformOnHover<ScaleKind>(this, over); }
void UIButtonScale::OnPress(bool isPressed) { TransformOnPress<ScaleKind>(this, isPressed); }
void UIButtonScale::OnSelect(bool selected) { TransformOnSelect<ScaleKind>(this, selected); }

// Gives other code something to call, so that a static link keeps this object file and its three
// registrations.
void detail::LinkUIButtonTransforms()
{
    (void)s_UIButtonOffset;
    (void)s_UIButtonRotation;
    (void)s_UIButtonScale;
}
} // namespace XUI
