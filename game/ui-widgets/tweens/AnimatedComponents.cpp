/*
 * Feeds plain public fields, which an animation can drive, into the setters of widgets and panels,
 * and tags snapshot points. The two animated components look up their targets when enabled, then
 * push the current value on every LateUpdate, whether or not it changed. The snapshot point holds
 * camera-like settings and does its only work in Start.
 */
#include "game/ui-widgets/tweens/AnimatedComponents.h"

#include "game/ui-toolkit/ToolkitImage.h"

namespace XUI
{
namespace
{
tressel::ClassDef<AnimatedAlpha, MovraEngine::MovraBehaviour> s_AnimatedAlpha(
    kToolkitImage, kToolkitNamespace, "AnimatedAlpha",
    [](tressel::ClassBuilder<AnimatedAlpha>& c)
    {
        c.Constructor<&AnimatedAlpha::Ctor>();
        c.Field("alpha", &AnimatedAlpha::alpha);
        // The registered name differs from the C++ member, so a lookup by name has to use
        // "targetWidget"; the same goes for the panel below and for AnimatedColor.
        c.Field("targetWidget", &AnimatedAlpha::widget, tressel::kFieldPrivate);
        c.Field("targetPanel", &AnimatedAlpha::panel, tressel::kFieldPrivate);
        c.Method<&AnimatedAlpha::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&AnimatedAlpha::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<AnimatedColor, MovraEngine::MovraBehaviour> s_AnimatedColor(
    kToolkitImage, kToolkitNamespace, "AnimatedColor",
    [](tressel::ClassBuilder<AnimatedColor>& c)
    {
        c.Constructor<&AnimatedColor::Ctor>();
        c.Field("color", &AnimatedColor::color);
        c.Field("targetWidget", &AnimatedColor::widget, tressel::kFieldPrivate);
        c.Method<&AnimatedColor::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&AnimatedColor::LateUpdate>("LateUpdate", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UISnapshotPoint, MovraEngine::MovraBehaviour> s_UISnapshotPoint(
    kToolkitImage, kToolkitNamespace, "UISnapshotPoint",
    [](tressel::ClassBuilder<UISnapshotPoint>& c)
    {
        c.Constructor<&UISnapshotPoint::Ctor>();
        c.Field("isOrthographic", &UISnapshotPoint::isOrthographic);
        c.Field("nearClip", &UISnapshotPoint::nearClip);
        c.Field("farClip", &UISnapshotPoint::farClip);
        c.Field("fieldOfView", &UISnapshotPoint::fieldOfView);
        c.Field("orthoSize", &UISnapshotPoint::orthoSize);
        c.Method<&UISnapshotPoint::Start>("Start", MovraEngine::kPrivateMethod);
    });

bool AnimatedLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
} // namespace

// Targets are looked up again on each enable, so a widget or panel added while the component stays
// enabled is not picked up. Calling LateUpdate directly applies the value at once.
void AnimatedAlpha::OnEnable()
{
    widget = GetComponent<UIWidget>();
    panel = GetComponent<UIPanel>();
    LateUpdate();
}

// Widget and panel are tested separately: either may be missing, and an object with both gets the
// same alpha on each.
void AnimatedAlpha::LateUpdate()
{
    if (AnimatedLive(widget))
        widget->set_alpha(alpha);
    if (AnimatedLive(panel))
        panel->set_alpha(alpha);
}

void AnimatedColor::OnEnable()
{
    widget = GetComponent<UIWidget>();
    LateUpdate();
}

// The component requires a widget on its object; without one there is nothing to colour.
void AnimatedColor::LateUpdate()
{
    if (AnimatedLive(widget))
        widget->set_color(color);
}

// Defaults to an orthographic view whose clip range of -100 to 100 reaches equally far on both
// sides of the point.
void UISnapshotPoint::Ctor()
{
    isOrthographic = true;
    nearClip = -100.0f;
    farClip = 100.0f;
    fieldOfView = 35;
    orthoSize = 30.0f;
}

void UISnapshotPoint::Start()
{
    MovraEngine::GameObject* owner = get_gameObject();
    // The tag is written only when it differs, so an object already tagged is left untouched.
    if (!owner->CompareTag(tressel::NewString(kSnapshotPointTag)))
        owner->set_tag(tressel::NewString(kSnapshotPointTag));
}

namespace detail
{
// Naming the three static definitions refers to them from a function that other code can call,
// which ties their registration to this file being linked in.
void LinkAnimatedComponents()
{
    (void)s_AnimatedAlpha;
    (void)s_AnimatedColor;
    (void)s_UISnapshotPoint;
}
} // namespace detail
} // namespace XUI
