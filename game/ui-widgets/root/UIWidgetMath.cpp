/*
 * Measures widgets as boxes and edits their position and size in whole units. The
 * RelativeWidgetBounds overloads all end in the four-argument one, where a BoundsWalker gathers
 * corners down the hierarchy. Resizing is layered likewise: ResizeWidget turns a handle's movement
 * into edge movements, and the longest AdjustWidget rounds them, applies the limits, moves the
 * pivot, sets the size and then rewrites the anchors. That order matters, because the anchors are
 * computed from the final position and size. The screen conversions share ScreenThroughCamera,
 * which picks the camera by layer.
 */
#include "game/ui-widgets/root/UIWidgetMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Bounds;
using MovraEngine::Transform;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Registers the marker with the scripting side under its name; the builder is empty because the
// class has no members to declare.
tressel::ClassDef<UIBoundsExclusion, MovraEngine::MovraBehaviour> s_UIBoundsExclusion(
    kToolkitImage, kToolkitNamespace, "UIBoundsExclusion", [](tressel::ClassBuilder<UIBoundsExclusion>&) {});

constexpr int32_t kDefaultMinSize = 2;
constexpr int32_t kDefaultMaxSize = 100000;

bool MathAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Halves go up for negative values too: 2.5 gives 3, and -2.5 gives -2.
int32_t FloorHalfUp(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// Linear interpolation with the factor clamped to 0..1.
float LerpClamped(float from, float to, float factor)
{
    const float t = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    return from + (to - from) * t;
}

// Collects the extent of a subtree in the space of toLocal. It is created with a braced list that
// fills toLocal and mode by position, so these two must stay the first fields.
struct BoundsWalker
{
    MovraEngine::Matrix4x4 toLocal;
    int32_t mode;
    // The box starts inside out, so the first corner replaces both ends. Until found is set, min
    // and max are not a usable box.
    Vector3 min{FLT_MAX, FLT_MAX, FLT_MAX};
    Vector3 max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool found = false;

    void Extend(tressel::ArrayOf<Vector3>* corners)
    {
        if (corners == nullptr)
            return;
        // At most four corners are read, and a shorter array is accepted.
        for (uint32_t i = 0; i < corners->length && i < 4; ++i)
        {
            const Vector3 p = toLocal.MultiplyPoint3x4(corners->Items()[i]);
            // fmin and fmax return the other operand when one is NaN, so a NaN coordinate does not
            // spoil the box.
            min = Vector3(std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z));
            max = Vector3(std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z));
            found = true;
        }
    }

    // Depth-first visit. A return before the child loop drops the whole subtree, which is how
    // inactive, excluded and clipped objects keep their children out.
    void Walk(Transform* transform, bool isRoot, bool includeChildren)
    {
        if (!MathAlive(transform))
            return;
        MovraEngine::GameObject* gameObject = transform->get_gameObject();
        if (mode == static_cast<int32_t>(BoundsWalk::ActiveSelf) && !XUITools::GetActiveSelf(gameObject))
            return;
        if (mode == static_cast<int32_t>(BoundsWalk::ActiveInHierarchy) && !XUITools::GetActive(gameObject))
            return;
        if (MathAlive(gameObject->GetComponent<UIBoundsExclusion>()))
            return;
        // The starting object's own panel is passed over, so measuring a clipped panel's content
        // gives the full content and not just the clip area.
        if (!isRoot)
        {
            if (UIPanel* panel = gameObject->GetComponent<UIPanel>(); MathAlive(panel))
            {
                // A disabled panel hides everything below it from the bounds.
                if (!panel->get_enabled())
                    return;
                // A clipped panel bounds what it shows: its children stay inside its corners.
                if (panel->get_clipMode() != 0)
                {
                    Extend(panel->get_worldCorners());
                    return;
                }
            }
        }
        // A disabled widget adds no corners of its own, yet its children are still visited.
        if (UIWidget* widget = gameObject->GetComponent<UIWidget>(); MathAlive(widget) && widget->get_enabled())
        {
            Extend(widget->get_worldCorners());
            // The walk stops here only if the starting object has an enabled widget. Without one
            // the children are visited even when includeChildren is false, and they pass true
            // further down.
            if (!includeChildren)
                return;
        }
        const int32_t count = transform->get_childCount();
        for (int32_t i = 0; i < count; ++i)
            Walk(transform->GetChild(i), false, true);
    }
};

// False maps to active in the hierarchy, not to the object's own active flag.
int32_t ModeFor(bool includeInactive)
{
    return static_cast<int32_t>(includeInactive ? BoundsWalk::IncludeInactive : BoundsWalk::ActiveInHierarchy);
}

// layerOf chooses the camera, space is where the result is expressed, and worldWithoutSpace says
// whether a missing space means world coordinates or the unchanged input.
Vector2 ScreenThroughCamera(Vector2 screenPos, Transform* layerOf, Transform* space, bool worldWithoutSpace)
{
    if (!MathAlive(layerOf))
        return screenPos;
    const int32_t layer = layerOf->get_gameObject()->get_layer();
    MovraEngine::Camera* camera = CameraRenderingLayer(layer);
    if (!MathAlive(camera))
    {
        const std::string text = kNoCameraForLayerWarning + std::to_string(layer);
        MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str()));
        return screenPos;
    }
    Vector3 point = camera->ScreenToWorldPoint(Vector3(screenPos.x, screenPos.y, 0.0f));
    if (MathAlive(space))
        point = space->InverseTransformPoint(point);
    else if (!worldWithoutSpace)
        return screenPos;
    // The depth is dropped; callers get a position in the plane of the chosen space.
    return Vector2(point.x, point.y);
}
} // namespace

Bounds UIWidgetMath::WorldWidgetBounds(Transform* transform)
{
    if (!MathAlive(transform))
        return Bounds(Vector3(), Vector3());
    tressel::ArrayOf<UIWidget*>* widgets = transform->get_gameObject()->GetComponentsInChildren<UIWidget>(false);
    bool found = false;
    Bounds bounds;
    for (uint32_t i = 0; widgets != nullptr && i < widgets->length; ++i)
    {
        UIWidget* widget = widgets->Items()[i];
        if (!MathAlive(widget) || !widget->get_enabled())
            continue;
        tressel::ArrayOf<Vector3>* corners = widget->get_worldCorners();
        for (uint32_t c = 0; corners != nullptr && c < corners->length && c < 4; ++c)
        {
            // The first corner seeds the box. Encapsulating it into the default box would stretch
            // the result to wherever that one lies.
            if (!found)
                bounds = Bounds(corners->Items()[c], Vector3());
            else
                bounds.Encapsulate(corners->Items()[c]);
            found = true;
        }
    }
    return found ? bounds : Bounds(transform->get_position(), Vector3());
}

Bounds UIWidgetMath::RelativeWidgetBounds(Transform* relativeTo, Transform* content, int32_t mode,
                                          bool includeChildren)
{
    if (!MathAlive(relativeTo) || !MathAlive(content))
        return Bounds(Vector3(), Vector3());
    // The matrix is taken once, so every corner is converted with the same relativeTo placement.
    BoundsWalker walker{relativeTo->get_worldToLocalMatrix(), mode};
    walker.Walk(content, true, includeChildren);
    // Without this test the inside-out starting values would be returned as bounds.
    if (!walker.found)
        return Bounds(Vector3(), Vector3());
    Bounds bounds;
    bounds.SetMinMax(walker.min, walker.max);
    return bounds;
}

Bounds UIWidgetMath::RelativeWidgetBounds(Transform* transform)
{
    return RelativeWidgetBounds(transform, transform, static_cast<int32_t>(BoundsWalk::ActiveInHierarchy), true);
}

// The number is a BoundsWalk value, and the argument's type picks the overload: 1 here means
// ActiveSelf, while true in the bool overload means IncludeInactive.
Bounds UIWidgetMath::RelativeWidgetBounds(Transform* transform, int32_t mode)
{
    return RelativeWidgetBounds(transform, transform, mode, true);
}

Bounds UIWidgetMath::RelativeWidgetBounds(Transform* transform, bool includeInactive)
{
    return RelativeWidgetBounds(transform, transform, ModeFor(includeInactive), true);
}

Bounds UIWidgetMath::RelativeWidgetBounds(Transform* relativeTo, Transform* content)
{
    return RelativeWidgetBounds(relativeTo, content, static_cast<int32_t>(BoundsWalk::ActiveInHierarchy), true);
}

Bounds UIWidgetMath::RelativeWidgetBounds(Transform* relativeTo, Transform* content, bool includeInactive)
{
    return RelativeWidgetBounds(relativeTo, content, ModeFor(includeInactive), true);
}

void UIWidgetMath::MoveRect(UIAnchoredRect* rect, float x, float y)
{
    if (!MathAlive(rect))
        return;
    // Position and anchor offsets move by the same rounded step, so they cannot drift apart: x =
    // 10.5 shifts both by 11.
    const int32_t dx = FloorHalfUp(x);
    const int32_t dy = FloorHalfUp(y);
    Transform* t = rect->get_transformCached();
    t->set_localPosition(t->get_localPosition() + Vector3(static_cast<float>(dx), static_cast<float>(dy), 0.0f));
    int32_t changed = 0;
    // Sides without a live target keep their offset, as it has nothing to be measured from; the
    // count tells whether the anchors need another pass.
    auto shift = [&changed](UIAnchoredRect::SideAnchor* anchor, int32_t by) {
        if (anchor != nullptr && MathAlive(anchor->target))
        {
            anchor->absolute += by;
            ++changed;
        }
    };
    shift(rect->leftAnchor, dx);
    shift(rect->rightAnchor, dx);
    shift(rect->bottomAnchor, dy);
    shift(rect->topAnchor, dy);
    if (changed != 0)
        rect->UpdateAnchors();
}

void UIWidgetMath::ResizeWidget(UIWidget* widget, int32_t pivot, float x, float y)
{
    ResizeWidget(widget, pivot, x, y, kDefaultMinSize, kDefaultMinSize, kDefaultMaxSize, kDefaultMaxSize);
}

// For the centre pivot x and y are the wanted size, for the other handles a movement. The edges a
// handle does not touch get 0 and so stay in place.
void UIWidgetMath::ResizeWidget(UIWidget* widget, int32_t pivot, float x, float y, int32_t minWidth,
                                int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    if (!MathAlive(widget))
        return;
    if (pivot == static_cast<int32_t>(Pivot::Center))
    {
        const int32_t dx = RoundToInt(x - static_cast<float>(widget->get_width()));
        const int32_t dy = RoundToInt(y - static_cast<float>(widget->get_height()));
        // Both differences 0 or 1: a centred size only changes by even steps.
        if (static_cast<uint32_t>(dx | dy) < 2u)
            return;
        // Half the difference goes to each side: from width 100 to a requested 105, dx is 5, the
        // edges move by -2 and 2, and the width becomes 104.
        AdjustWidget(widget, static_cast<float>(-(dx >> 1)), static_cast<float>(-(dy >> 1)),
                     static_cast<float>(dx >> 1), static_cast<float>(dy >> 1), minWidth, minHeight, kDefaultMaxSize,
                     kDefaultMaxSize);
        return;
    }
    // The movement comes in the parent's axes while edges move along the widget's own. For a
    // widget turned by 90 degrees, (0, 10) becomes (10, 0), so pulling its right handle up widens
    // it.
    const MovraEngine::Quaternion inverse =
        MovraEngine::Quaternion::Inverse(widget->get_transformCached()->get_localRotation());
    const Vector3 v = inverse * Vector3(x, y, 0.0f);
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    switch (static_cast<Pivot>(pivot))
    {
    case Pivot::TopLeft: left = v.x; top = v.y; break;
    case Pivot::Top: top = v.y; break;
    case Pivot::TopRight: right = v.x; top = v.y; break;
    case Pivot::Left: left = v.x; break;
    case Pivot::Right: right = v.x; break;
    case Pivot::BottomLeft: left = v.x; bottom = v.y; break;
    case Pivot::Bottom: bottom = v.y; break;
    case Pivot::BottomRight: right = v.x; bottom = v.y; break;
    // A value that is not one of the handles leaves the widget untouched.
    default: return;
    }
    AdjustWidget(widget, left, bottom, right, top, minWidth, minHeight, maxWidth, maxHeight);
}

void UIWidgetMath::AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top)
{
    AdjustWidget(widget, left, bottom, right, top, kDefaultMinSize, kDefaultMinSize, kDefaultMaxSize,
                 kDefaultMaxSize);
}

void UIWidgetMath::AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top,
                                int32_t minWidth, int32_t minHeight)
{
    AdjustWidget(widget, left, bottom, right, top, minWidth, minHeight, kDefaultMaxSize, kDefaultMaxSize);
}

// Edge movements are positive to the right and up, so width grows with right - left and height
// with top - bottom. The local position is the pivot's, so changing an edge may have to move the
// position too.
void UIWidgetMath::AdjustWidget(UIWidget* widget, float left, float bottom, float right, float top,
                                int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight)
{
    if (!MathAlive(widget))
        return;
    // Pivot as fractions of the size: 0 is left or bottom, 0.5 the middle, 1 right or top. These
    // values are exact in float, which the equality tests below rely on.
    const Vector2 piv = UIMath::PivotOffset(static_cast<int32_t>(widget->get_pivot()));
    Transform* t = widget->get_transformCached();
    const MovraEngine::Quaternion rot = t->get_localRotation();
    int32_t L = FloorHalfUp(left);
    int32_t B = FloorHalfUp(bottom);
    int32_t R = FloorHalfUp(right);
    int32_t T = FloorHalfUp(top);
    // A centred axis moves its pivot by half the change: keep that whole.
    if (piv.x == 0.5f && (L == 0 || R == 0))
    {
        // Clearing the lowest bit rounds down to even: 5 becomes 4, and -3 becomes -4. Half of it
        // is then a whole step for the pivot.
        L &= ~1;
        R &= ~1;
    }
    if (piv.y == 0.5f && (B == 0 || T == 0))
    {
        B &= ~1;
        T &= ~1;
    }
    auto f = [](int32_t v) { return static_cast<float>(v); };
    // The position lives in the parent's space, so each edge or corner movement is turned by the
    // widget's rotation first.
    const Vector3 TL = rot * Vector3(f(L), f(T), 0.0f);
    const Vector3 TR = rot * Vector3(f(R), f(T), 0.0f);
    const Vector3 BL = rot * Vector3(f(L), f(B), 0.0f);
    const Vector3 BR = rot * Vector3(f(R), f(B), 0.0f);
    const Vector3 Lv = rot * Vector3(f(L), 0.0f, 0.0f);
    const Vector3 Rv = rot * Vector3(f(R), 0.0f, 0.0f);
    const Vector3 Tv = rot * Vector3(0.0f, f(T), 0.0f);
    const Vector3 Bv = rot * Vector3(0.0f, f(B), 0.0f);

    // How far the pivot travels: a corner pivot follows its corner, and a centred axis takes the
    // mean of its two edges. With a centre pivot and only the right edge moved by 10, the pivot
    // moves by 5; with a bottom left pivot it stays.
    Vector3 offset;
    if (piv.x == 0.0f && piv.y == 1.0f)
        offset = TL;
    else if (piv.x == 1.0f && piv.y == 0.0f)
        offset = BR;
    else if (piv.x == 0.0f && piv.y == 0.0f)
        offset = BL;
    else if (piv.x == 1.0f && piv.y == 1.0f)
        offset = TR;
    else if (piv.x == 0.0f && piv.y == 0.5f)
        offset = Lv + (Tv + Bv) * 0.5f;
    else if (piv.x == 1.0f && piv.y == 0.5f)
        offset = Rv + (Tv + Bv) * 0.5f;
    else if (piv.x == 0.5f && piv.y == 1.0f)
        offset = Tv + (Lv + Rv) * 0.5f;
    else if (piv.x == 0.5f && piv.y == 0.0f)
        offset = Bv + (Lv + Rv) * 0.5f;
    else if (piv.x == 0.5f && piv.y == 0.5f)
        offset = (Lv + Rv + Tv + Bv) * 0.5f;
    // A tilted rotation would give the offset a depth part; dropping it keeps resizing from
    // pushing the widget forward or back.
    offset.z = 0.0f;

    // A caller can raise the widget's own minimum but not go below it.
    minWidth = std::max(minWidth, widget->get_minWidth());
    minHeight = std::max(minHeight, widget->get_minHeight());

    // A size held at a limit gives the difference back on the moved side.
    Vector3 constraint;
    int32_t newWidth = widget->get_width() + R - L;
    const int32_t widthLimit = newWidth < minWidth ? minWidth : std::min(newWidth, maxWidth);
    if (widthLimit != newWidth)
    {
        // The offset above assumed the full movement, so the excess is taken back. Width 100, left
        // pivot, left edge moved by 95, minimum 20: the width would be 5, the excess is 15, and
        // the pivot moves 80 instead of 95, leaving the right edge at 100.
        if (L != 0)
            constraint.x -= LerpClamped(f(widthLimit - newWidth), 0.0f, piv.x);
        else
            constraint.x += LerpClamped(0.0f, f(widthLimit - newWidth), piv.x);
        newWidth = widthLimit;
    }
    int32_t newHeight = widget->get_height() + T - B;
    const int32_t heightLimit = newHeight < minHeight ? minHeight : std::min(newHeight, maxHeight);
    if (heightLimit != newHeight)
    {
        // Same correction on the vertical axis, with the bottom edge in the role of the left one.
        if (B != 0)
            constraint.y -= LerpClamped(f(heightLimit - newHeight), 0.0f, piv.y);
        else
            constraint.y += LerpClamped(0.0f, f(heightLimit - newHeight), piv.y);
        newHeight = heightLimit;
    }

    // The correction was worked out along the widget's axes and has to be rotated before it is
    // added; the offset is already in the parent's.
    const Vector3 position = t->get_localPosition() + offset + rot * constraint;
    t->set_localPosition(position);
    // Needed even after the rounding above, because two moved edges or a limit can still give an
    // odd size: 103 becomes 102.
    if (piv.x == 0.5f)
        newWidth &= ~1;
    if (piv.y == 0.5f)
        newHeight &= ~1;
    widget->SetDimensions(newWidth, newHeight);

    // Anchored sides store where their edge is, so they are rewritten from the new rectangle; a
    // side without a live target is skipped.
    if (widget->HasAnchorTargets())
    {
        Transform* parent = t->get_parent();
        // Goes from the pivot back to the low edge: position 50, centred pivot and width 40 give
        // 30, and the right side then lands at 70.
        const float x0 = position.x - piv.x * f(newWidth);
        const float y0 = position.y - piv.y * f(newHeight);
        if (widget->leftAnchor != nullptr && MathAlive(widget->leftAnchor->target))
            widget->leftAnchor->SetHorizontal(parent, x0);
        if (widget->rightAnchor != nullptr && MathAlive(widget->rightAnchor->target))
            widget->rightAnchor->SetHorizontal(parent, x0 + f(newWidth));
        if (widget->bottomAnchor != nullptr && MathAlive(widget->bottomAnchor->target))
            widget->bottomAnchor->SetVertical(parent, y0);
        if (widget->topAnchor != nullptr && MathAlive(widget->topAnchor->target))
            widget->topAnchor->SetVertical(parent, y0 + f(newHeight));
    }
}

Vector2 UIWidgetMath::ScreenToLocal(Vector2 screenPos, Transform* transform)
{
    // The transform supplies both the layer and the space, so the branch for a missing space is
    // not reached.
    return ScreenThroughCamera(screenPos, transform, transform, false);
}

Vector2 UIWidgetMath::ScreenToParentLocal(Vector2 screenPos, Transform* transform)
{
    // Tested here as well because get_parent is called before ScreenThroughCamera makes its own
    // check.
    if (!MathAlive(transform))
        return screenPos;
    return ScreenThroughCamera(screenPos, transform, transform->get_parent(), true);
}
} // namespace XUI
