/*
 * Movement comes from two inputs that meet in mMomentum: OnDrag moves the target directly and adds
 * momentum, while OnScroll fills mScroll, which Step feeds into the momentum each frame. Step lets
 * the target glide only while it is not pressed. Both paths go through Move and then, with
 * keepInsidePanel, through the panel's constraint, which works on mBounds in the panel's local
 * space. OnPress has to come before OnDrag, as it picks the touch and sets up the plane and the
 * bounds.
 */
#include "game/ui-glue/interaction/UIDragObject.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"

namespace XUI
{
using MovraEngine::Bounds;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

namespace
{
bool DragObjectLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIDragObject, MovraEngine::MovraBehaviour> s_UIDragObject(
    kToolkitImage, kToolkitNamespace, "UIDragObject",
    [](tressel::ClassBuilder<UIDragObject>& c)
    {
        c.Constructor<&UIDragObject::Ctor>();
        c.Field("dragTarget", &UIDragObject::dragTarget);
        c.Field("scrollStep", &UIDragObject::scrollStep);
        c.Field("keepInsidePanel", &UIDragObject::keepInsidePanel);
        c.Field("contentArea", &UIDragObject::contentArea);
        c.Field("releaseEffect", &UIDragObject::releaseEffect);
        c.Field("momentumStrength", &UIDragObject::momentumStrength);
        c.Field("dragAxisScale", &UIDragObject::dragAxisScale);
        c.Field("legacyScrollFactor", &UIDragObject::legacyScrollFactor, tressel::kFieldPrivate);
        c.Method<&UIDragObject::get_dragAxisScale>("get_dragAxisScale");
        c.Method<&UIDragObject::set_dragAxisScale>("set_dragAxisScale");
        c.Method<&UIDragObject::CancelMovement>("CancelMovement");
        c.Method<&UIDragObject::CancelSpring>("CancelSpring");
        c.Method<&UIDragObject::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIDragObject::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&UIDragObject::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIDragObject::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIDragObject::OnScroll>("OnScroll", MovraEngine::kPrivateMethod);
        c.Method<&UIDragObject::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Rounds half to even, as the managed rounding does.
float RoundEven(float value) { return std::nearbyint(value); }
} // namespace

void UIDragObject::Ctor()
{
    // With 0, drags add no momentum and the target is constrained at once. With 1 there is
    // momentum, and the constraint still applies at once during the drag. With 2 the drag may
    // leave the panel and the target is brought back on release. The glide uses the immediate form
    // only for 0.
    releaseEffect = 2;
    momentumStrength = 35.0f;
    dragAxisScale = Vector3(1.0f, 1.0f, 0.0f);
}

void UIDragObject::CancelMovement()
{
    // mTargetPos is where Move continues from, so it has to be brought back to the real position
    // whenever something else has moved the target.
    mTargetPos = DragObjectLive(dragTarget) ? dragTarget->get_position() : Vector3(0.0f, 0.0f, 0.0f);
    mMomentum = Vector3(0.0f, 0.0f, 0.0f);
    mScroll = Vector3(0.0f, 0.0f, 0.0f);
}

void UIDragObject::CancelSpring()
{
    if (!DragObjectLive(dragTarget))
        return;
    auto* spring = dragTarget->GetComponent<SpringPosition>();
    if (DragObjectLive(spring))
        spring->set_enabled(false);
}

void UIDragObject::FindPanel()
{
    mPanel = DragObjectLive(dragTarget) ? UIPanel::FindAbove(dragTarget->get_parent()) : nullptr;
    if (!DragObjectLive(mPanel))
    {
        mPanel = nullptr;
        // This switches the setting itself off, not just for the current drag; nothing in this
        // class turns it on again when a panel appears later.
        keepInsidePanel = false;
    }
}

void UIDragObject::UpdateBounds()
{
    if (!DragObjectLive(mPanel))
        return;
    Transform* panelTransform = mPanel->get_transform();
    if (DragObjectLive(contentArea))
    {
        const MovraEngine::Matrix4x4 toLocal = panelTransform->get_worldToLocalMatrix();
        tressel::ArrayOf<Vector3>* corners = contentArea->get_worldCorners();
        // Starts as a zero-sized box on the first corner. Starting from an empty box at the origin
        // would wrongly take the origin into the bounds.
        mBounds = Bounds(toLocal.MultiplyPoint3x4(corners->Items()[0]), Vector3(0.0f, 0.0f, 0.0f));
        for (int32_t i = 1; i < 4; ++i)
            mBounds.Encapsulate(toLocal.MultiplyPoint3x4(corners->Items()[i]));
    }
    else
    {
        mBounds = UIWidgetMath::RelativeWidgetBounds(panelTransform, dragTarget);
    }
}

void UIDragObject::Move(Vector3 worldDelta)
{
    if (DragObjectLive(mPanel))
    {
        // The sum is kept unrounded and only the target is snapped to whole units. In a glide of
        // 0.4 units a frame the target shows 0, 1, 1, 2; adding to the rounded position instead
        // would leave it at 0 forever.
        mTargetPos = mTargetPos + worldDelta;
        dragTarget->set_position(mTargetPos);
        Vector3 local = dragTarget->get_localPosition();
        local.x = RoundEven(local.x);
        local.y = RoundEven(local.y);
        dragTarget->set_localPosition(local);
        auto* view = mPanel->get_gameObject()->GetComponent<UIScrollView>();
        if (DragObjectLive(view))
            view->UpdateScrollbars(true);
    }
    else
    {
        dragTarget->set_position(dragTarget->get_position() + worldDelta);
    }
}

void UIDragObject::OnEnable()
{
    // Converts the old single factor once: a factor of 2 with the default axis scale gives a
    // scrollStep of (2, 2, 0). Zeroing the factor keeps a later enable from overwriting
    // scrollStep.
    if (legacyScrollFactor != 0.0f)
    {
        scrollStep = dragAxisScale * legacyScrollFactor;
        legacyScrollFactor = 0.0f;
    }
    if (!DragObjectLive(contentArea) && DragObjectLive(dragTarget) && MovraEngine::Application::get_isPlaying())
    {
        auto* widget = dragTarget->GetComponent<UIWidget>();
        if (DragObjectLive(widget))
            contentArea = widget;
    }
}

void UIDragObject::OnPress(bool pressed)
{
    if (!XUITools::GetActive(this) || !DragObjectLive(dragTarget))
        return;
    if (pressed)
    {
        // A second finger is ignored until the first is released, and only the finger stored in
        // mTouchID can end the press.
        if (mPressed)
            return;
        mTouchID = UICamera::pointerId;
        mStarted = false;
        mPressed = true;
        CancelMovement();
        if (keepInsidePanel)
        {
            if (!DragObjectLive(mPanel))
                FindPanel();
            // Checked again because FindPanel clears keepInsidePanel when there is no panel above
            // the target.
            if (keepInsidePanel)
                UpdateBounds();
        }
        CancelSpring();
        if (DragObjectLive(UICamera::eventCamera))
        {
            // The plane passes through the touched point and faces along the panel's axis, or the
            // camera's without a panel, so a hit on it stays under the finger under perspective as
            // well.
            Transform* basis = DragObjectLive(mPanel) ? mPanel->get_transform() : UICamera::eventCamera->get_transform();
            const Vector3 normal = basis->get_rotation() * Vector3(0.0f, 0.0f, -1.0f);
            mPlane = MovraEngine::Plane(normal, UICamera::lastHitPoint);
        }
        return;
    }
    if (!mPressed || UICamera::pointerId != mTouchID)
        return;
    mPressed = false;
    // Once the constraint has taken over, leftover momentum would work against it, so the glide is
    // dropped.
    if (keepInsidePanel && releaseEffect == 2 && DragObjectLive(mPanel) &&
        mPanel->ConstrainTarget(dragTarget, mBounds, false))
        CancelMovement();
}

void UIDragObject::OnDrag(Vector2)
{
    if (!mPressed || mTouchID != UICamera::pointerId || !XUITools::GetActive(this) || !DragObjectLive(dragTarget) ||
        UICamera::pointer == nullptr || !DragObjectLive(UICamera::eventCamera))
        return;
    UICamera::pointer->clickRule = UICamera::UnlessMoved;
    const Vector2 at = UICamera::pointer->position;
    const MovraEngine::Ray ray = UICamera::eventCamera->ScreenPointToRay(Vector3(at.x, at.y, 0.0f));
    float distance = 0.0f;
    if (!mPlane.Raycast(ray, distance))
        return;
    const Vector3 hit = ray.GetPoint(distance);
    Vector3 offset = hit - mLastPos;
    mLastPos = hit;
    // OnPress does not set mLastPos, so the first offset would be measured from an old point. It
    // is zeroed, and the target does not jump.
    if (!mStarted)
    {
        mStarted = true;
        offset = Vector3(0.0f, 0.0f, 0.0f);
    }
    if (offset.x != 0.0f || offset.y != 0.0f)
    {
        // The scale applies along the target's own axes, so a rotated target keeps its allowed
        // direction. With a scale of (1, 0, 0) an unrotated target turns a drag of (5, 3, 0) into
        // (5, 0, 0).
        offset = dragTarget->InverseTransformDirection(offset);
        offset = Vector3(offset.x * dragAxisScale.x, offset.y * dragAxisScale.y, offset.z * dragAxisScale.z);
        offset = dragTarget->TransformDirection(offset);
    }
    if (releaseEffect != 0)
        mMomentum = Vector3::Lerp(mMomentum, mMomentum + offset * (0.01f * momentumStrength), 0.67f);
    const Vector3 before = dragTarget->get_localPosition();
    Move(offset);
    if (keepInsidePanel)
    {
        // Shifts the bounds by the distance really moved, rounding included, instead of measuring
        // the content again on every drag event.
        mBounds.set_center(mBounds.get_center() + (dragTarget->get_localPosition() - before));
        if (releaseEffect != 2 && DragObjectLive(mPanel) && mPanel->ConstrainTarget(dragTarget, mBounds, true))
            CancelMovement();
    }
}

void UIDragObject::OnScroll(float delta)
{
    if (XUITools::GetActive(this))
        mScroll = mScroll - scrollStep * (delta * 0.05f);
}

void UIDragObject::Update() { Step(UIRealTimeClock::get_deltaTime()); }

void UIDragObject::Step(float deltaTime)
{
    if (!DragObjectLive(dragTarget))
        return;
    mMomentum = mMomentum - mScroll;
    mScroll = UIMath::SpringLerp(mScroll, Vector3(0.0f, 0.0f, 0.0f), 20.0f, deltaTime);
    if (mPressed)
    {
        // While pressed, follows the real position, so the next Move does not undo a change made
        // by the constraint.
        mTargetPos = dragTarget->get_position();
    }
    else
    {
        if (Vector3::Magnitude(mMomentum) < 0.0001f)
            return;
        if (!DragObjectLive(mPanel))
            FindPanel();
        Move(UIMath::SpringDamp(mMomentum, 9.0f, deltaTime));
        if (keepInsidePanel && DragObjectLive(mPanel))
        {
            UpdateBounds();
            // When the constraint acts, the glide ends; otherwise a spring still running from an
            // earlier correction is stopped so that it does not pull against the glide.
            if (mPanel->ConstrainTarget(dragTarget, mBounds, releaseEffect == 0))
                CancelMovement();
            else
                CancelSpring();
        }
    }
    // Also reached while pressed, so the momentum of a finger that stops before letting go fades.
    // The returned offset is not needed here.
    UIMath::SpringDamp(mMomentum, 9.0f, deltaTime);
}

void detail::LinkUIDragObject() { (void)s_UIDragObject; }
} // namespace XUI
