/*
 * Resizes a widget from a handle by comparing the pointer's present hit on the widget's plane with
 * the hit at the start of the drag. OnDragStart takes a snapshot of plane, hit point, position and
 * size, and OnDrag works out the whole resize from that snapshot each time. Nothing is therefore
 * added up between events, and a size held at a limit follows the finger again as soon as it comes
 * back.
 */
#include "game/ui-glue/interaction/UIDragResize.h"

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Vector3;

namespace
{
tressel::ClassDef<UIDragResize, MovraEngine::MovraBehaviour> s_UIDragResize(
    kToolkitImage, kToolkitNamespace, "UIDragResize",
    [](tressel::ClassBuilder<UIDragResize>& c)
    {
        c.Constructor<&UIDragResize::Ctor>();
        c.Field("resizeTarget", &UIDragResize::resizeTarget);
        c.Field("pivot", &UIDragResize::pivot);
        c.Field("minWidth", &UIDragResize::minWidth);
        c.Field("minHeight", &UIDragResize::minHeight);
        c.Field("maxWidth", &UIDragResize::maxWidth);
        c.Field("maxHeight", &UIDragResize::maxHeight);
        c.Field("mPlane", &UIDragResize::mPlane, tressel::kFieldPrivate);
        c.Field("mRayPos", &UIDragResize::mRayPos, tressel::kFieldPrivate);
        c.Field("mLocalPos", &UIDragResize::mLocalPos, tressel::kFieldPrivate);
        c.Field("mWidth", &UIDragResize::mWidth, tressel::kFieldPrivate);
        c.Field("mHeight", &UIDragResize::mHeight, tressel::kFieldPrivate);
        c.Field("mDragging", &UIDragResize::mDragging, tressel::kFieldPrivate);
        c.Method<&UIDragResize::OnDragStart>("OnDragStart", MovraEngine::kPrivateMethod);
        c.Method<&UIDragResize::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIDragResize::OnDragEnd>("OnDragEnd", MovraEngine::kPrivateMethod);
    });
} // namespace

void UIDragResize::Ctor()
{
    pivot = static_cast<int32_t>(UIWidget::Pivot::BottomRight);
    minWidth = 100;
    minHeight = 100;
    maxWidth = 100000;
    maxHeight = 100000;
}

void UIDragResize::OnDragStart()
{
    if (!MovraEngine::Object::op_Implicit(resizeTarget))
        return;
    tressel::ArrayOf<Vector3>* corners = resizeTarget->get_worldCorners();
    // Three corners fix the plane at the start; it is not rebuilt while the widget changes size
    // under the finger.
    mPlane = MovraEngine::Plane(corners->Items()[0], corners->Items()[1], corners->Items()[3]);
    const MovraEngine::Ray ray = UICamera::get_pointerRay();
    float distance = 0.0f;
    if (!mPlane.Raycast(ray, distance))
        return;
    mRayPos = ray.GetPoint(distance);
    mLocalPos = resizeTarget->get_transform()->get_localPosition();
    mWidth = resizeTarget->get_width();
    mHeight = resizeTarget->get_height();
    // Set last, when the snapshot is complete, since OnDrag uses all of it without further checks.
    mDragging = true;
}

void UIDragResize::OnDrag(MovraEngine::Vector2)
{
    if (!mDragging || !MovraEngine::Object::op_Implicit(resizeTarget))
        return;
    const MovraEngine::Ray ray = UICamera::get_pointerRay();
    float distance = 0.0f;
    // A ray that misses the plane leaves the size from the previous event in place.
    if (!mPlane.Raycast(ray, distance))
        return;
    MovraEngine::Transform* t = resizeTarget->get_transform();
    // Back to the starting state first, because the offset below covers the whole drag and would
    // otherwise be applied on top of the earlier resize.
    t->set_localPosition(mLocalPos);
    resizeTarget->set_width(mWidth);
    resizeTarget->set_height(mHeight);
    const Vector3 hit = ray.GetPoint(distance);
    // The widget is moved for a moment so that its transform converts the world offset to the
    // parent's units: under a parent scaled by 2, a world offset of 20 reads as 10.
    t->set_position(t->get_position() + (hit - mRayPos));
    // Turns the offset into the widget's own axes: for a widget rotated by 90 degrees about z, a
    // local offset of (0, 10) becomes (10, 0), a change along its width.
    const Vector3 offset = MovraEngine::Quaternion::Inverse(t->get_localRotation()) * (t->get_localPosition() - mLocalPos);
    // The move served only for measuring; ResizeWidget has to start from the original position.
    t->set_localPosition(mLocalPos);
    UIWidgetMath::ResizeWidget(resizeTarget, pivot, offset.x, offset.y, minWidth, minHeight, maxWidth, maxHeight);
}

void detail::LinkUIDragResize() { (void)s_UIDragResize; }
} // namespace XUI
