/*
 * Keeps one number between minValue and maxValue and shows it as a filled or cropped foreground
 * widget with an optional thumb. Input handlers turn a pointer position into a value through
 * ScreenToValue and LocalToValue, and set_value clamps it, redraws through ForceUpdate and then
 * runs the onChange list. The slider and the scroll bar build on the plain bar by swapping entries
 * in a four-function table, which each Ctor installs last. Start must run Upgrade first, because
 * that moves legacy fields into mValue and mFill before anything is drawn. The static current
 * names the bar whose callbacks are running, and the sound volume component reads its value from
 * there.
 */
#include "game/ui-widgets/interaction/UIProgressBar.h"

#include <cmath>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Scene/Behaviour.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/events/UIEventListener.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Bounds.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
// Non-null only while RunChangeList is running. It tells callbacks which bar changed and also
// blocks nesting across all bars: if a callback of bar A sets the value of bar B, B stores and
// redraws but does not run its own list.
UIProgressBar* UIProgressBar::current = nullptr;

namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

// Asks the engine's conversion operator instead of comparing the pointer. Optional references such
// as mFG, mBG and thumb go through this test before they are used.
bool BarAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
// The factor is clamped first, so a result cannot leave the stretch between a and b: a factor of
// 1.2 lands on b.
float BarLerp(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}
Vector3 BarLerp(Vector3 a, Vector3 b, float t)
{
    return Vector3(BarLerp(a.x, b.x, t), BarLerp(a.y, b.y, t), BarLerp(a.z, b.z, t));
}
float BarClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

::GameObject* BarNativeObject(MovraEngine::GameObject* gameObject)
{
    if (!BarAlive(gameObject))
        return nullptr;
    // The pointer form of dynamic_cast gives null both when the id finds nothing and when it finds
    // an object of another class, so callers need one null test.
    return dynamic_cast<::GameObject*>(FindObjectByInstanceId(gameObject->GetInstanceID()));
}

// The object's 3D collider, else its 2D collider (a behaviour); null when it has neither.
::Component* BarCollider(MovraEngine::GameObject* gameObject, bool& is2D)
{
    is2D = false;
    ::GameObject* native = BarNativeObject(gameObject);
    if (native == nullptr)
        return nullptr;
    // A 3D collider wins when the object carries both kinds.
    if (::Component* found = native->FindComponentDerived(Collider::kClassId))
        return found;
    // The 2D class is looked up by name. A negative id means the name is not known to the
    // registry, which counts as having no collider.
    const int collider2D = ClassNameToId("Collider2D");
    if (collider2D < 0)
        return nullptr;
    // Set before the search, so is2D can be true while the result is null. Callers must test the
    // pointer before they rely on the flag.
    is2D = true;
    return native->FindComponentDerived(collider2D);
}

bool BarHasCollider(MovraEngine::GameObject* gameObject)
{
    bool is2D = false;
    return BarCollider(gameObject, is2D) != nullptr;
}

// The widget's alpha, with its collider on exactly while the widget can be seen.
void SetWidgetAlphaAndCollider(UIWidget* widget, float alpha)
{
    widget->set_alpha(alpha);
    bool is2D = false;
    ::Component* collider = BarCollider(widget->get_gameObject(), is2D);
    if (collider == nullptr)
        return;
    // Read back from the widget, so the alpha it actually reports decides, not the argument. At 0
    // the collider goes off and stops taking part in hits; at 0.5 it is on.
    const bool on = widget->get_alpha() > 0.001f;
    // The two collider kinds reach SetEnabled through different base classes, so the flag has to
    // pick the matching cast.
    if (is2D)
        static_cast<::Behaviour*>(collider)->SetEnabled(on);
    else
        static_cast<Collider*>(collider)->SetEnabled(on);
}

// An unchecked downcast. It holds because a table with slider or scroll bar functions is installed
// only by the Ctor of that class, and a scroll bar is itself a slider.
template <class T> T* BarSelf(UIProgressBar* bar) { return static_cast<T*>(bar); }

// Binds members to the names by which the scripting side finds them. The strings are the contract:
// renaming a C++ member is harmless here, while changing a string changes what lookups by name can
// find.
void RegisterBarMembers(tressel::ClassBuilder<UIProgressBar>& c)
{
    c.Constructor<&UIProgressBar::Ctor>();
    c.StaticField("current", &UIProgressBar::current);
    c.Field("onDragFinished", &UIProgressBar::onDragFinished);
    c.Field("thumb", &UIProgressBar::thumb);
    c.Field("mBG", &UIProgressBar::mBG, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
    c.Field("mFG", &UIProgressBar::mFG, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
    c.Field("mValue", &UIProgressBar::mValue, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
    // The registered name differs from the member name, so a lookup for mFill does not find this
    // field.
    c.Field("fillDirection", &UIProgressBar::mFill, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
    c.Field("minValue", &UIProgressBar::minValue);
    c.Field("maxValue", &UIProgressBar::maxValue);
    // Fields flagged as not serialized hold run-time state, such as caches, the dirty flag and a
    // running animation, which is rebuilt or restarted instead of stored.
    c.Field("mTrans", &UIProgressBar::mTrans, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mIsDirty", &UIProgressBar::mIsDirty, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mCam", &UIProgressBar::mCam, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mOffset", &UIProgressBar::mOffset, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("numberOfSteps", &UIProgressBar::numberOfSteps);
    c.Field("mAnimating", &UIProgressBar::mAnimating, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mAnimationSpeed", &UIProgressBar::mAnimationSpeed, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mAnimationRemaining", &UIProgressBar::mAnimationRemaining,
            tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("mAnimationTarget", &UIProgressBar::mAnimationTarget, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
    c.Field("onChange", &UIProgressBar::onChange);
    c.Method<&UIProgressBar::get_value>("get_value");
    c.Method<&UIProgressBar::set_value>("set_value");
    c.Method<&UIProgressBar::get_minValue>("get_minValue");
    c.Method<&UIProgressBar::set_minValue>("set_minValue");
    c.Method<&UIProgressBar::get_maxValue>("get_maxValue");
    c.Method<&UIProgressBar::set_maxValue>("set_maxValue");
    c.Method<&UIProgressBar::get_normalizedValue>("get_normalizedValue");
    c.Method<&UIProgressBar::AnimateValue>("AnimateValue");
    c.Method<&UIProgressBar::get_foregroundWidget>("get_foregroundWidget");
    c.Method<&UIProgressBar::set_foregroundWidget>("set_foregroundWidget");
    c.Method<&UIProgressBar::get_backgroundWidget>("get_backgroundWidget");
    c.Method<&UIProgressBar::set_backgroundWidget>("set_backgroundWidget");
    c.Method<&UIProgressBar::get_fillDirection>("get_fillDirection");
    c.Method<&UIProgressBar::set_fillDirection>("set_fillDirection");
    c.Method<&UIProgressBar::get_alpha>("get_alpha");
    c.Method<&UIProgressBar::set_alpha>("set_alpha");
    c.Method<&UIProgressBar::get_cachedTransform>("get_cachedTransform");
    c.Method<&UIProgressBar::get_cachedCamera>("get_cachedCamera");
    c.Method<&UIProgressBar::get_isHorizontal>("get_isHorizontal");
    c.Method<&UIProgressBar::get_isInverted>("get_isInverted");
    c.Method<&UIProgressBar::ScreenToValue>("ScreenToValue");
    c.Method<&UIProgressBar::LocalToValue>("LocalToValue");
    c.Method<&UIProgressBar::ForceUpdate>("ForceUpdate");
    c.Method<&UIProgressBar::SetThumbPosition>("SetThumbPosition");
    c.Method<&UIProgressBar::Start>("Start", MovraEngine::kPrivateMethod);
    c.Method<&UIProgressBar::Update>("Update", MovraEngine::kPrivateMethod);
    c.Method<&UIProgressBar::OnValidate>("OnValidate", MovraEngine::kPrivateMethod);
}

tressel::ClassDef<UIProgressBar::DragFinished, tressel::MulticastDelegate>
    s_DragFinished(kToolkitImage, kToolkitNamespace, "UIProgressBar/OnDragFinished");
// Objects with static storage in one source file are constructed from top to bottom, so the bar is
// defined before the slider, and the slider before the scroll bar that derives from it.
tressel::ClassDef<UIProgressBar, MovraEngine::MovraBehaviour> s_UIProgressBar(kToolkitImage, kToolkitNamespace,
                                                                               "UIProgressBar", &RegisterBarMembers);
tressel::ClassDef<UISlider, UIProgressBar> s_UISlider(
    kToolkitImage, kToolkitNamespace, "UISlider",
    [](tressel::ClassBuilder<UISlider>& c)
    {
        c.Constructor<&UISlider::Ctor>();
        c.Field("legacyForeground", &UISlider::legacyForeground, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("legacyRawValue", &UISlider::legacyRawValue, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("legacyDirection", &UISlider::legacyDirection, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("legacyInverted", &UISlider::legacyInverted, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        // The obsolete property is bound to the same functions as value, so the two names cannot
        // drift apart.
        c.Method<&UIProgressBar::get_value>("get_sliderValue");
        c.Method<&UIProgressBar::set_value>("set_sliderValue");
        c.Method<&UISlider::get_isInvertedLegacy>("get_inverted");
        c.Method<&UISlider::set_isInvertedLegacy>("set_inverted");
        MovraEngine::DeclareObsolete(c.GetClass(), "sliderValue", "Use 'value' instead");
        MovraEngine::DeclareObsolete(c.GetClass(), "inverted", "Use 'fillDirection' instead");
        // Listen finds these four handlers by name and by their two parameters. The strings here
        // must match the ones passed from SliderOnStart and ScrollBarOnStart.
        c.Method<&UISlider::OnPressBackground>("OnPressBackground", MovraEngine::kPrivateMethod);
        c.Method<&UISlider::OnDragBackground>("OnDragBackground", MovraEngine::kPrivateMethod);
        c.Method<&UISlider::OnPressForeground>("OnPressForeground", MovraEngine::kPrivateMethod);
        c.Method<&UISlider::OnDragForeground>("OnDragForeground", MovraEngine::kPrivateMethod);
        c.Method<&UISlider::OnKey>("OnKey", MovraEngine::kPrivateMethod);
    });
tressel::ClassDef<UIScrollBar, UISlider> s_UIScrollBar(
    kToolkitImage, kToolkitNamespace, "UIScrollBar",
    [](tressel::ClassBuilder<UIScrollBar>& c)
    {
        c.Constructor<&UIScrollBar::Ctor>();
        c.Field("mSize", &UIScrollBar::mSize, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mScroll", &UIScrollBar::mScroll, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mDir", &UIScrollBar::mDir, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Method<&UIScrollBar::get_barSize>("get_barSize");
        c.Method<&UIScrollBar::set_barSize>("set_barSize");
        c.Method<&UIScrollBar::get_scrollValue>("get_scrollValue");
        c.Method<&UIScrollBar::set_scrollValue>("set_scrollValue");
        MovraEngine::DeclareObsolete(c.GetClass(), "scrollValue", "Use 'value' instead");
    });
tressel::ClassDef<UISoundVolume, MovraEngine::MovraBehaviour> s_UISoundVolume(
    kToolkitImage, kToolkitNamespace, "UISoundVolume",
    [](tressel::ClassBuilder<UISoundVolume>& c)
    {
        c.Field("slider", &UISoundVolume::slider, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UISoundVolume::Awake>("Awake", MovraEngine::kPrivateMethod);
        // Awake looks this method up by name with no parameters in order to subscribe it.
        c.Method<&UISoundVolume::OnChange>("OnChange");
    });
} // namespace

// The entries are positional: upgrade, start hook, local point to value, redraw. The plain bar has
// nothing to convert and no input to listen for, so its first two entries are the No functions.
const ProgressBarVirtuals UIProgressBar::kBarVirtuals = {&UIProgressBar::NoUpgrade, &UIProgressBar::NoStart,
                                                         &UIProgressBar::BarLocalToValue,
                                                         &UIProgressBar::BarForceUpdate};
// A slider measures and draws exactly like the plain bar and differs only in its upgrade and in
// the listeners it adds at start.
const ProgressBarVirtuals UISlider::kSliderVirtuals = {&UISlider::SliderUpgrade, &UISlider::SliderOnStart,
                                                       &UIProgressBar::BarLocalToValue, &UIProgressBar::BarForceUpdate};
const ProgressBarVirtuals UIScrollBar::kScrollBarVirtuals = {
    &UIScrollBar::ScrollBarUpgrade, &UIScrollBar::ScrollBarOnStart, &UIScrollBar::ScrollBarLocalToValue,
    &UIScrollBar::ScrollBarForceUpdate};

// --- progress bar ---

void UIProgressBar::BarCtor()
{
    // Defaults shared by all three bar classes. The function table is left alone here, so each
    // Ctor has to set pvt itself after this has run.
    mValue = 1.0f;
    mFill = LeftToRight;
    minValue = 0.0f;
    maxValue = 1.0f;
    mAnimationTarget = 1.0f;
    onChange = tressel::NewList<EventDelegate*>();
}

void UIProgressBar::Ctor()
{
    BarCtor();
    pvt = &kBarVirtuals;
}

float UIProgressBar::get_value()
{
    // With two or more steps the stored value is rounded to the nearest step on every read. With 5
    // steps the divisor is 4, so a stored 0.3 becomes 1.2, rounds to 1 and reads as 0.25. With 0
    // or 1 steps the value is continuous, which also keeps the divisor from being zero.
    if (numberOfSteps > 1)
    {
        const float last = static_cast<float>(numberOfSteps - 1);
        return std::nearbyint(mValue * last) / last;
    }
    return mValue;
}

float UIProgressBar::ClampToRange(float v)
{
    if (v < minValue)
        return minValue;
    if (v > maxValue)
        return maxValue;
    return v;
}

void UIProgressBar::RunChangeList()
{
    // Callers test that current is null before they come here, since this overwrites it without
    // saving the previous bar.
    current = this;
    try
    {
        EventDelegate::RunList(onChange);
    }
    catch (...)
    {
        // Cleared on the error path as well. If it stayed set after a throwing callback, set_value
        // would stop notifying for every bar.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

void UIProgressBar::set_value(float x)
{
    // Compared twice, first raw and then as read through the steps. With 5 steps, going from 0.30
    // to 0.35 stores 0.35, but both read as 0.25, so nothing is redrawn or reported. Storing the
    // raw number still lets small movements add up to the next step.
    const float v = ClampToRange(x);
    if (v == mValue)
        return;
    const float before = get_value();
    mValue = v;
    if (before == get_value())
        return;
    // Drawn before the callbacks run, so listeners see the bar in its new state. An inactive bar
    // is redrawn too but does not notify.
    ForceUpdate();
    if (current == nullptr && XUITools::GetActive(this) && EventDelegate::AnyValid(onChange))
        RunChangeList();
}

float UIProgressBar::get_normalizedValue()
{
    const float range = maxValue - minValue;
    // An empty range would fill and place by NaN.
    if (range == 0.0f)
        return 0.0f;
    // Uses the stepped value, so fill and thumb jump from step to step. With a range of 2 to 6, a
    // value of 3 gives 0.25.
    return (get_value() - minValue) / range;
}

void UIProgressBar::AnimateValue(bool animate, float from, float to, float duration)
{
    mAnimating = animate;
    // Goes through set_value, so the jump to the starting point is clamped and reported like any
    // other change.
    set_value(from);
    mAnimationRemaining = duration;
    mAnimationTarget = to;
    // The test avoids dividing by zero. Speed is in value units per second and is negative when
    // counting down: from 1 to 0 in 4 seconds gives -0.25.
    if (duration > 0.0f)
        mAnimationSpeed = (to - from) / duration;
    mIsDirty = true;
}

void UIProgressBar::set_foregroundWidget(UIWidget* value)
{
    if (mFG != value)
    {
        mFG = value;
        // Only marks the bar; the redraw happens in the next Update, so swapping both widgets in
        // one frame costs one redraw. A new fill direction, by contrast, is drawn at once.
        mIsDirty = true;
    }
}

void UIProgressBar::set_backgroundWidget(UIWidget* value)
{
    if (mBG != value)
    {
        mBG = value;
        mIsDirty = true;
    }
}

void UIProgressBar::set_fillDirection(int32_t value)
{
    if (mFill != value)
    {
        mFill = value;
        ForceUpdate();
    }
}

// The foreground speaks for the whole bar, then the background. A bar with neither counts as fully
// opaque.
float UIProgressBar::get_alpha()
{
    if (BarAlive(mFG))
        return mFG->get_alpha();
    if (BarAlive(mBG))
        return mBG->get_alpha();
    return 1.0f;
}

void UIProgressBar::set_alpha(float value)
{
    if (BarAlive(mFG))
        SetWidgetAlphaAndCollider(mFG, value);
    if (BarAlive(mBG))
        SetWidgetAlphaAndCollider(mBG, value);
    if (BarAlive(thumb))
    {
        // The thumb is held as a transform, so its widget has to be looked up on its object, and
        // there may be none.
        UIWidget* widget = thumb->get_gameObject()->GetComponent<UIWidget>();
        if (BarAlive(widget))
            SetWidgetAlphaAndCollider(widget, value);
    }
}

MovraEngine::Transform* UIProgressBar::get_cachedTransform()
{
    if (!BarAlive(mTrans))
        mTrans = get_transform();
    return mTrans;
}

MovraEngine::Camera* UIProgressBar::get_cachedCamera()
{
    // Looked up by layer only when no live camera is cached. The slider's handlers put the event
    // camera here before converting a pointer position, and that one then takes precedence.
    if (!BarAlive(mCam))
        mCam = CameraRenderingLayer(get_gameObject()->get_layer());
    return mCam;
}

float UIProgressBar::ScreenToValue(Vector2 screenPos)
{
    // Casts a ray from the camera through the pointer onto the plane of the bar and measures the
    // hit in the bar's local space. Without a camera or a hit it returns the current value, so a
    // caller that passes the result to set_value leaves the shown value as it is.
    MovraEngine::Transform* t = get_cachedTransform();
    MovraEngine::Camera* camera = get_cachedCamera();
    if (!BarAlive(camera))
        return get_value();
    // The plane passes through the bar's position and faces along its rotated back axis, so a bar
    // tilted in the world is still hit correctly.
    const MovraEngine::Plane plane(MovraEngine::Quaternion::RotateVector(t->get_rotation(), Vector3::get_back()),
                                   t->get_position());
    const MovraEngine::Ray ray = camera->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return get_value();
    const Vector3 local = t->InverseTransformPoint(ray.GetPoint(distance));
    return LocalToValue(Vector2(local.x, local.y));
}

float UIProgressBar::BarLocalToValue(UIProgressBar* self, Vector2 p)
{
    if (!BarAlive(self->mFG))
        return self->get_value();
    tressel::ArrayOf<Vector3>* corners = self->mFG->get_localCorners();
    // Corners 0 and 2 are diagonally opposite, so their difference gives width and height at once.
    // With x running from -100 to 100, a point at 50 gives 0.75, or 0.25 on an inverted bar.
    // Points beyond the widget give fractions outside 0 to 1.
    const Vector3 c0 = corners->Items()[0];
    const Vector3 size = corners->Items()[2] - c0;
    float t = self->get_isHorizontal() ? (p.x - c0.x) / size.x : (p.y - c0.y) / size.y;
    if (self->get_isInverted())
        t = 1.0f - t;
    return self->FractionToValue(t);
}

void UIProgressBar::BarForceUpdate(UIProgressBar* self)
{
    // Cleared first, because this call does the pending redraw and Step would otherwise repeat it
    // every frame.
    self->mIsDirty = false;
    const bool horizontal = self->get_isHorizontal();
    const bool inverted = self->get_isInverted();
    if (BarAlive(self->mFG))
    {
        UISprite* sprite = MovraEngine::AsInstance<UISprite>(self->mFG);
        // A filled sprite shows the value through its fill amount. Any other widget is cropped
        // through its draw region instead.
        if (sprite != nullptr && sprite->get_type() == UISpriteBase::Filled)
        {
            // Fill directions 0 and 1 are the two straight ones and are switched to match the
            // bar's axis. Any other direction is kept, and its invert flag is then left alone as
            // well.
            bool invertStep = true;
            const int32_t direction = sprite->get_fillDirection();
            if (horizontal)
            {
                if (direction == 1)
                    sprite->set_fillDirection(0);
                else if (direction != 0)
                    invertStep = false;
            }
            else
            {
                if (direction == 0)
                    sprite->set_fillDirection(1);
                else if (direction != 1)
                    invertStep = false;
            }
            if (invertStep)
                sprite->set_invertFill(inverted);
            sprite->set_fillAmount(BarClamp01(self->get_normalizedValue()));
        }
        else
        {
            // The region holds left, bottom, right and top as fractions. For 0.25 on a horizontal
            // bar it is 0, 0, 0.25, 1, and inverted it is 0.75, 0, 1, 1, so the piece grows from
            // the other end.
            const float n = self->get_normalizedValue();
            if (horizontal)
                self->mFG->set_drawRegion(Vector4(inverted ? 1.0f - n : 0.0f, 0.0f, inverted ? 1.0f : n, 1.0f));
            else
                self->mFG->set_drawRegion(Vector4(0.0f, inverted ? 1.0f - n : 0.0f, 1.0f, inverted ? 1.0f : n));
        }
    }
    // The thumb runs along the foreground, or along the background when the bar has no foreground.
    UIWidget* w = BarAlive(self->mFG) ? self->mFG : self->mBG;
    if (BarAlive(self->thumb) && BarAlive(w))
    {
        tressel::ArrayOf<Vector3>* local = w->get_localCorners();
        // Copied out so that the insets below do not alter the array the widget returned.
        Vector3 c[4] = {local->Items()[0], local->Items()[1], local->Items()[2], local->Items()[3]};
        const Vector4 border = w->get_border();
        // The corners run bottom left, top left, top right, bottom right, and the border holds
        // left, bottom, right, top. The insets keep the thumb's path inside the border and must
        // come before the move to world space, since they are in local units.
        c[0].x += border.x;
        c[1].x += border.x;
        c[2].x -= border.z;
        c[3].x -= border.z;
        c[0].y += border.y;
        c[3].y += border.y;
        c[1].y -= border.w;
        c[2].y -= border.w;
        MovraEngine::Transform* wt = w->get_transformCached();
        for (Vector3& corner : c)
            corner = wt->TransformPoint(corner);
        // Midpoints of the edges where the track begins and ends: left and right for a horizontal
        // bar, bottom and top for a vertical one. The thumb therefore travels along the centre
        // line.
        const Vector3 a = horizontal ? BarLerp(c[0], c[1], 0.5f) : BarLerp(c[0], c[3], 0.5f);
        const Vector3 b = horizontal ? BarLerp(c[2], c[3], 0.5f) : BarLerp(c[1], c[2], 0.5f);
        float t = self->get_normalizedValue();
        if (inverted)
            t = 1.0f - t;
        self->SetThumbPosition(BarLerp(a, b, t));
    }
}

void UIProgressBar::SetThumbPosition(Vector3 worldPos)
{
    // The thumb must be alive here; ForceUpdate tests it before calling. Without a parent it is
    // placed directly in world space, with no rounding.
    MovraEngine::Transform* parent = thumb->get_parent();
    if (!BarAlive(parent))
    {
        if (Vector3::SqrMagnitude(thumb->get_position() - worldPos) > 0.00001f * 0.00001f)
            thumb->set_position(worldPos);
        return;
    }
    Vector3 local = parent->InverseTransformPoint(worldPos);
    // Snaps the thumb to whole units in its parent's space, so 12.4 becomes 12, and flattens its
    // depth to the parent's plane.
    local.x = std::nearbyint(local.x);
    local.y = std::nearbyint(local.y);
    local.z = 0.0f;
    // Squared length is compared with a squared tolerance, which saves a root. Skipping tiny
    // differences avoids touching the transform when a redraw changes nothing.
    if (Vector3::SqrMagnitude(thumb->get_localPosition() - local) > 0.001f * 0.001f)
        thumb->set_localPosition(local);
}

void UIProgressBar::Start()
{
    // Has to come first: the start hook, the callbacks and the redraw below all work from the
    // fields it fills in.
    Upgrade();
    if (MovraEngine::Application::get_isPlaying())
    {
        if (BarAlive(mBG))
            mBG->autoResizeCollider = true;
        OnStart();
        // Reports the initial value once, so listeners pick it up without waiting for a change.
        // The start hook has already run by then.
        if (current == nullptr && onChange != nullptr)
            RunChangeList();
    }
    ForceUpdate();
}

void UIProgressBar::Update() { Step(MovraEngine::Time::get_deltaTime()); }

void UIProgressBar::Step(float delta)
{
    // The remaining time ends the animation, not the flag: mAnimating stays set, and once the time
    // is used up this branch is no longer entered.
    if (mAnimating && mAnimationRemaining > 0.0f)
    {
        // A frame longer than the time left goes straight to the target instead of past it. With
        // 0.1 seconds left and a frame of 0.16, the value becomes the target and the remainder
        // drops below zero.
        if (delta > mAnimationRemaining)
            set_value(mAnimationTarget);
        else
            // From the stored value, not the snapped one: a stepped bar would never leave its step.
            set_value(mValue + delta * mAnimationSpeed);
        mAnimationRemaining -= delta;
        mIsDirty = true;
    }
    if (mIsDirty)
        ForceUpdate();
}

void UIProgressBar::OnValidate()
{
    const bool active = XUITools::GetActive(this);
    if (active)
    {
        Upgrade();
        mIsDirty = true;
    }
    // Runs after Upgrade, which may have written an unclamped value. The field is set directly, so
    // a correction made here does not run callbacks.
    const float clamped = ClampToRange(mValue);
    if (clamped != mValue)
        mValue = clamped;
    // Keeps the step count within 0 to 20; for example, 50 becomes 20.
    numberOfSteps = numberOfSteps < 0 ? 0 : (numberOfSteps > 20 ? 20 : numberOfSteps);
    if (active)
        ForceUpdate();
}

// --- slider ---

void UISlider::SliderCtor()
{
    // Direction 2 marks the legacy fields as already converted, so a newly made slider has nothing
    // to upgrade. Kept apart from Ctor so that the scroll bar can reuse these defaults and install
    // its own table.
    legacyRawValue = 1.0f;
    legacyDirection = 2;
    BarCtor();
}

void UISlider::Ctor()
{
    SliderCtor();
    pvt = &kSliderVirtuals;
}

void UISlider::SliderUpgrade(UIProgressBar* bar)
{
    auto* self = BarSelf<UISlider>(bar);
    // Converts once. Both Start and OnValidate call the upgrade, and without this test a later
    // call would overwrite the current value with the legacy one.
    if (self->legacyDirection == 2)
        return;
    self->mValue = self->legacyRawValue;
    if (BarAlive(self->legacyForeground))
        self->mFG = self->legacyForeground->get_gameObject()->GetComponent<UIWidget>();
    // 0 means horizontal and anything else vertical. A vertical slider fills upwards unless
    // inverted.
    if (self->legacyDirection == 0)
        self->mFill = self->legacyInverted ? RightToLeft : LeftToRight;
    else
        self->mFill = self->legacyInverted ? TopToBottom : BottomToTop;
    self->legacyDirection = 2;
}

// The names must be those of registered slider methods with two parameters. Handlers are combined
// with the ones already on the listener, so others keep working, but calling this twice for one
// target would run the handlers twice.
void UISlider::Listen(MovraEngine::GameObject* target, const char* press, const char* drag)
{
    UIEventListener* listener = UIEventListener::Get(target);
    tressel::Class* klass = tressel::ClassOf<UISlider>();
    auto* onPress = tressel::CreateDelegate(tressel::ClassOf<UIEventListener::BoolHandler>(), this,
                                            tressel::FindMethod(klass, press, 2).method);
    auto* onDrag = tressel::CreateDelegate(tressel::ClassOf<UIEventListener::Vector2Handler>(), this,
                                           tressel::FindMethod(klass, drag, 2).method);
    listener->onPress = static_cast<UIEventListener::BoolHandler*>(tressel::DelegateCombine(listener->onPress, onPress));
    listener->onDrag = static_cast<UIEventListener::Vector2Handler*>(tressel::DelegateCombine(listener->onDrag, onDrag));
}

void UISlider::SliderOnStart(UIProgressBar* bar)
{
    auto* self = BarSelf<UISlider>(bar);
    // The background listens if it has a collider to be hit; otherwise the slider's own object
    // does.
    MovraEngine::GameObject* background = self->get_gameObject();
    if (BarAlive(self->mBG) && BarHasCollider(self->mBG->get_gameObject()))
        background = self->mBG->get_gameObject();
    self->Listen(background, "OnPressBackground", "OnDragBackground");
    // A thumb that is also the foreground is left out. The scroll bar subscribes its foreground
    // itself, and that object would otherwise get the same handlers twice.
    if (BarAlive(self->thumb) && BarHasCollider(self->thumb->get_gameObject()) &&
        (!BarAlive(self->mFG) || !MovraEngine::Object::op_Equality(self->thumb, self->mFG->get_transformCached())))
        self->Listen(self->thumb->get_gameObject(), "OnPressForeground", "OnDragForeground");
}

void UISlider::InvokeDragFinished()
{
    if (onDragFinished != nullptr)
        tressel::InvokeDelegate(onDragFinished, nullptr);
}

void UISlider::OnPressBackground(MovraEngine::GameObject*, bool isPressed)
{
    if (UICamera::inputMode == UICamera::Controller)
        return;
    // Has to precede ScreenToValue, which works with the cached camera.
    mCam = UICamera::eventCamera;
    // Pressing the track jumps to the pointer, and so does letting go. Only the release then
    // reports the end of the drag, after the final value is set.
    set_value(ScreenToValue(UICamera::lastPointerPosition));
    if (!isPressed)
        InvokeDragFinished();
}

void UISlider::OnDragBackground(MovraEngine::GameObject*, Vector2)
{
    if (UICamera::inputMode == UICamera::Controller)
        return;
    mCam = UICamera::eventCamera;
    set_value(ScreenToValue(UICamera::lastPointerPosition));
}

void UISlider::OnPressForeground(MovraEngine::GameObject*, bool isPressed)
{
    if (UICamera::inputMode == UICamera::Controller)
        return;
    // Remembers how far the value is from the pointer at the moment of the press, so the thumb
    // does not jump. With the value at 0.5 and the pointer at 0.45, the offset is 0.05, and
    // dragging to 0.6 gives 0.65.
    if (isPressed)
        mOffset = BarAlive(mFG) ? get_value() - ScreenToValue(UICamera::lastPointerPosition) : 0.0f;
    else
        InvokeDragFinished();
}

void UISlider::OnDragForeground(MovraEngine::GameObject*, Vector2)
{
    if (UICamera::inputMode == UICamera::Controller)
        return;
    mCam = UICamera::eventCamera;
    set_value(mOffset + ScreenToValue(UICamera::lastPointerPosition));
}

void UISlider::OnKey(int32_t key)
{
    if (!get_enabled())
        return;
    // With 5 steps a key press moves by 0.25. A continuous bar moves by 0.125, which takes eight
    // presses from 0 to 1.
    const float step = numberOfSteps > 1 ? 1.0f / static_cast<float>(numberOfSteps - 1) : 0.125f;
    const bool horizontal = mFill == LeftToRight || mFill == RightToLeft;
    constexpr int32_t kUp = 273, kDown = 274, kRight = 275, kLeft = 276;
    // Only the two keys along the bar's axis count. Right and up raise the value even on an
    // inverted bar, and set_value stops it at either end.
    if (horizontal)
    {
        if (key == kRight)
            set_value(mValue + step);
        else if (key == kLeft)
            set_value(mValue - step);
    }
    else
    {
        if (key == kUp)
            set_value(mValue + step);
        else if (key == kDown)
            set_value(mValue - step);
    }
}

// --- scroll bar ---

void UIScrollBar::Ctor()
{
    // A size of 1 means the bar fills its whole track. Direction 2 again marks that there is
    // nothing to convert.
    mSize = 1.0f;
    mScroll = 0.0f;
    mDir = 2;
    SliderCtor();
    pvt = &kScrollBarVirtuals;
}

void UIScrollBar::set_barSize(float value)
{
    const float size = BarClamp01(value);
    if (mSize == size)
        return;
    mSize = size;
    // An inactive bar stops after this mark and is redrawn by a later Update.
    mIsDirty = true;
    if (!XUITools::GetActive(this))
        return;
    // Listeners are told although the value is unchanged, and here they run before the redraw, so
    // a value set by a callback is covered by the ForceUpdate below.
    if (current == nullptr && onChange != nullptr)
        RunChangeList();
    ForceUpdate();
}

// Stands in for the slider's upgrade instead of extending it, and takes the value from mScroll.
// The vertical case is the reverse of the slider's: a scroll bar runs from top to bottom unless
// inverted.
void UIScrollBar::ScrollBarUpgrade(UIProgressBar* bar)
{
    auto* self = BarSelf<UIScrollBar>(bar);
    if (self->mDir == 2)
        return;
    self->mValue = self->mScroll;
    if (self->mDir == 0)
        self->mFill = self->legacyInverted ? RightToLeft : LeftToRight;
    else
        self->mFill = self->legacyInverted ? BottomToTop : TopToBottom;
    self->mDir = 2;
}

void UIScrollBar::ScrollBarOnStart(UIProgressBar* bar)
{
    UISlider::SliderOnStart(bar);
    auto* self = BarSelf<UIScrollBar>(bar);
    if (!BarAlive(self->mFG))
        return;
    MovraEngine::GameObject* foreground = self->mFG->get_gameObject();
    // The bar's own object may already carry the background handlers, and a foreground without a
    // collider cannot be hit, so neither is subscribed.
    if (MovraEngine::Object::op_Equality(foreground, self->get_gameObject()) || !BarHasCollider(foreground))
        return;
    self->Listen(foreground, "OnPressForeground", "OnDragForeground");
    self->mFG->autoResizeCollider = true;
}

float UIScrollBar::ScrollBarLocalToValue(UIProgressBar* bar, Vector2 p)
{
    auto* self = BarSelf<UIScrollBar>(bar);
    if (!BarAlive(self->mFG))
        return UIProgressBar::BarLocalToValue(bar, p);
    // The pointer stands for the centre of the visible piece, which can only travel between half a
    // size from either end. With a size of 0.4 on a track from 0 to 100, the centre runs from 20
    // to 80, so a point at 65 gives 45 / 60 = 0.75, or 0.25 when inverted.
    const float half = BarClamp01(self->mSize) * 0.5f;
    tressel::ArrayOf<Vector3>* corners = self->mFG->get_localCorners();
    const Vector3 c0 = corners->Items()[0], c1 = corners->Items()[1], c2 = corners->Items()[2],
                  c3 = corners->Items()[3];
    float lo, hi, at;
    if (self->get_isHorizontal())
    {
        lo = BarLerp(c0.x, c2.x, half);
        hi = BarLerp(c0.x, c2.x, 1.0f - half);
        at = p.x;
    }
    else
    {
        lo = BarLerp(c0.y, c1.y, half);
        hi = BarLerp(c3.y, c2.y, 1.0f - half);
        at = p.y;
    }
    const float span = hi - lo;
    // At full size both limits meet in the middle and there is nowhere to scroll, so the value
    // stays and the division by zero is avoided.
    if (span == 0.0f)
        return self->get_value();
    const float t = self->get_isInverted() ? (hi - at) / span : (at - lo) / span;
    return self->FractionToValue(t);
}

void UIScrollBar::ScrollBarForceUpdate(UIProgressBar* bar)
{
    auto* self = BarSelf<UIScrollBar>(bar);
    // Without a foreground there is nothing to crop, but the plain bar's redraw can still place
    // the thumb along the background.
    if (!BarAlive(self->mFG))
    {
        UIProgressBar::BarForceUpdate(bar);
        return;
    }
    self->mIsDirty = false;
    // Places a piece of the given size so that it touches the ends at 0 and 1. With size 0.4 and
    // value 0.25 the centre is 0.2 + 0.6 * 0.25 = 0.35, so the piece spans 0.15 to 0.55; inverted,
    // it spans 0.45 to 0.85.
    const float half = BarClamp01(self->mSize) * 0.5f;
    const float pos = BarLerp(half, 1.0f - half, self->get_value());
    float start = pos - half;
    float end = pos + half;
    if (self->get_isInverted())
    {
        start = 1.0f - (pos + half);
        end = 1.0f - (pos - half);
    }
    if (self->get_isHorizontal())
        self->mFG->set_drawRegion(Vector4(start, 0.0f, end, 1.0f));
    else
        self->mFG->set_drawRegion(Vector4(0.0f, start, 1.0f, end));
    if (BarAlive(self->thumb))
    {
        // Read after the draw region is set, so the centre is that of the piece as now shown.
        const Vector4 d = self->mFG->get_drawingDimensions();
        const Vector3 centre((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f);
        self->SetThumbPosition(self->mFG->get_transformCached()->TransformPoint(centre));
    }
}

// --- sound volume ---

void UISoundVolume::Awake()
{
    // A scene builder without the engine's bodies wakes the component too: a failed lookup must
    // not leave it disabled in the stored scene.
    try
    {
        slider = GetComponent<UISlider>();
        // The component needs a slider on its object; one is added when it has none.
        if (!BarAlive(slider))
            slider = get_gameObject()->AddComponent<UISlider>();
    }
    catch (const tressel::ManagedException&)
    {
        slider = nullptr;
    }
    if (!BarAlive(slider))
        return;
    // The stored volume is set before OnChange is subscribed, so taking it over does not write it
    // straight back.
    slider->set_value(XUITools::get_soundVolume());
    EventDelegate::Add(slider->onChange,
                       EventDelegate::MakeHandler(this, tressel::FindMethod(tressel::ClassOf<UISoundVolume>(), "OnChange", 0).method));
}

void UISoundVolume::OnChange()
{
    // The value comes from the bar that is notifying, not from the slider field. A call made
    // outside a change list finds no current bar and does nothing.
    if (UIProgressBar::current != nullptr)
        XUITools::set_soundVolume(UIProgressBar::current->get_value());
}

// Has no effect when run. Calling it from elsewhere gives the linker a reference into this source
// file, so the file is kept when linked from a static library and its registration objects are
// constructed.
void detail::LinkProgressBars()
{
    (void)s_DragFinished;
    (void)s_UIProgressBar;
    (void)s_UISlider;
    (void)s_UIScrollBar;
    (void)s_UISoundVolume;
}
} // namespace XUI
