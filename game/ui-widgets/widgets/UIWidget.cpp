/*
 * Holds a widget's size, pivot, colour, depth and visibility, and turns them into vertices in
 * panel space. Setters store a value and raise changed or mMoved; UpdateTransform adds movement
 * seen on the transform, and UpdateGeometry uses up both flags to refill the geometry or only
 * re-apply the matrix. Anchoring works the other way: WidgetOnAnchor reads the target's edges and
 * writes position and size back. The corner and side queries share one array per widget, so a
 * result must be copied before the next query. The transform and geometry steps need a panel,
 * which AttachToPanel finds once the widget has started.
 */
#include "game/ui-widgets/widgets/UIWidget.h"

#include <cmath>

#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "game/ui-toolkit/UIMath.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace XUI
{
namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;
using MovraEngine::Vector4;

tressel::ClassDef<UIWidget::Pivot> s_Pivot(kToolkitImage, kToolkitNamespace, "UIWidget/Pivot");
tressel::ClassDef<UIWidget::AspectMode> s_AspectMode(kToolkitImage, kToolkitNamespace, "UIWidget/AspectRatioSource");

// The strings are the names the scripting side sees, and several differ from the C++ members, such
// as hitCheck for hitTest or CreatePanel for AttachToPanel. A member can be renamed here freely,
// but changing its string changes the name that scripts and stored data refer to.
tressel::ClassDef<UIWidget, UIAnchoredRect> s_UIWidget(
    kToolkitImage, kToolkitNamespace, "UIWidget",
    [](tressel::ClassBuilder<UIWidget>& c)
    {
        c.Field("mColor", &UIWidget::color, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mPivot", &UIWidget::pivot, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mWidth", &UIWidget::width, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mHeight", &UIWidget::height, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mDepth", &UIWidget::depth, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("onChange", &UIWidget::onChange, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("autoResizeBoxCollider", &UIWidget::autoResizeCollider);
        c.Field("hideIfOffScreen", &UIWidget::hideWhenOutside);
        c.Field("keepAspectRatio", &UIWidget::aspectMode);
        c.Field("aspectRatio", &UIWidget::aspectRatio);
        c.Field("hitCheck", &UIWidget::hitTest, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("panel", &UIWidget::panel, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("geometry", &UIWidget::geometry, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("fillGeometry", &UIWidget::fillGeometry, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("mPlayMode", &UIWidget::mPlayMode, tressel::kFieldPrivate);
        c.Field("mDrawRegion", &UIWidget::drawRegion, tressel::kFieldPrivate).Attribute<MovraEngine::SerializeField>();
        c.Field("mLocalToPanel", &UIWidget::mLocalToPanel, tressel::kFieldPrivate);
        c.Field("mIsVisibleByAlpha", &UIWidget::mIsVisibleByAlpha, tressel::kFieldPrivate);
        c.Field("mIsVisibleByPanel", &UIWidget::mIsVisibleByPanel, tressel::kFieldPrivate);
        c.Field("mIsInFront", &UIWidget::mIsInFront, tressel::kFieldPrivate);
        c.Field("mLastAlpha", &UIWidget::mLastAlpha, tressel::kFieldPrivate);
        c.Field("mMoved", &UIWidget::mMoved, tressel::kFieldPrivate);
        c.Field("drawCall", &UIWidget::drawCall, tressel::kFieldPublic | tressel::kFieldNotSerialized);
        c.Field("mCorners", &UIWidget::mCorners, tressel::kFieldPrivate);
        c.Field("mAlphaFrameID", &UIWidget::mAlphaFrame, tressel::kFieldPrivate);
        c.Field("mMatrixFrame", &UIWidget::mMatrixFrame, tressel::kFieldPrivate);
        c.Field("mOldV0", &UIWidget::mOldV0, tressel::kFieldPrivate);
        c.Field("mOldV1", &UIWidget::mOldV1, tressel::kFieldPrivate);
        c.Constructor<&UIWidget::Ctor>();
        c.Method<&UIWidget::get_color>("get_color");
        c.Method<&UIWidget::set_color>("set_color");
        c.Method<&UIWidget::get_width>("get_width");
        c.Method<&UIWidget::set_width>("set_width");
        c.Method<&UIWidget::get_height>("get_height");
        c.Method<&UIWidget::set_height>("set_height");
        c.Method<&UIWidget::SetDimensions>("SetDimensions");
        c.Method<&UIWidget::get_pivot>("get_pivot");
        c.Method<&UIWidget::set_pivot>("set_pivot");
        c.Method<&UIWidget::get_rawPivot>("get_rawPivot");
        c.Method<&UIWidget::set_rawPivot>("set_rawPivot");
        c.Method<&UIWidget::get_pivotFraction>("get_pivotOffset");
        c.Method<&UIWidget::get_depth>("get_depth");
        c.Method<&UIWidget::set_depth>("set_depth");
        c.Method<&UIWidget::get_raycastDepth>("get_raycastDepth");
        c.Method<&UIWidget::get_drawRegion>("get_drawRegion");
        c.Method<&UIWidget::set_drawRegion>("set_drawRegion");
        c.Method<&UIWidget::get_drawingDimensions>("get_drawingDimensions");
        c.Method<&UIWidget::get_localSize>("get_localSize");
        c.Method<&UIWidget::get_localCenter>("get_localCenter");
        c.Method<&UIWidget::get_worldCenter>("get_worldCenter");
        // Both bounds methods are registered under one name as overloads, told apart only by their
        // parameters.
        c.Method<&UIWidget::ComputeCornerBounds>("CalculateBounds");
        c.Method<&UIWidget::ComputeCornerBoundsLocal>("CalculateBounds");
        c.Method<&UIWidget::ResizeCollider>("ResizeCollider");
        c.Method<&UIWidget::get_hasBoxCollider>("get_hasBoxCollider");
        c.Method<&UIWidget::get_relativeScale>("get_relativeSize");
        MovraEngine::DeclareObsolete(c.GetClass(), "relativeSize",
                                     "There is no relative scale anymore. Widgets now have width and height instead");
        c.Method<&UIWidget::get_material>("get_material");
        c.Method<&UIWidget::set_material>("set_material");
        c.Method<&UIWidget::get_mainTexture>("get_mainTexture");
        c.Method<&UIWidget::set_mainTexture>("set_mainTexture");
        c.Method<&UIWidget::get_shader>("get_shader");
        c.Method<&UIWidget::set_shader>("set_shader");
        c.Method<&UIWidget::MarkAsChanged>("MarkAsChanged");
        c.Method<&UIWidget::MakePixelPerfect>("MakePixelPerfect");
        c.Method<&UIWidget::get_minWidth>("get_minWidth");
        c.Method<&UIWidget::get_minHeight>("get_minHeight");
        c.Method<&UIWidget::get_border>("get_border");
        c.Method<&UIWidget::set_border>("set_border");
        c.Method<&UIWidget::AttachToPanel>("CreatePanel");
        c.Method<&UIWidget::MatchPanelLayer>("CheckLayer");
        c.Method<&UIWidget::MarkDrawCallDirty>("SetDirty");
        c.Method<&UIWidget::CalculateCumulativeAlpha>("CalculateCumulativeAlpha");
        c.Method<&UIWidget::UpdateVisibility>("UpdateVisibility");
        c.Method<&UIWidget::get_isVisible>("get_isVisible");
        c.Method<&UIWidget::get_hasVertices>("get_hasVertices");
        c.Method<&UIWidget::UpdateTransform>("UpdateTransform");
        c.Method<&UIWidget::UpdateGeometry>("UpdateGeometry");
        c.Method<&UIWidget::WriteToBuffers>("WriteToBuffers");
        c.Method<&UIWidget::CompareByDepthAndMaterial>("FullCompareFunc");
        c.Method<&UIWidget::CompareByPanelAndDepth>("PanelCompareFunc");
        c.Method<&UIWidget::Awake>("Awake", MovraEngine::kPrivateMethod);
        c.Method<&UIWidget::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UIWidget::OnApplicationPause>("OnApplicationPause", MovraEngine::kPrivateMethod);
    });

bool WidgetEnabledAndActive(UIWidget* widget)
{
    return widget->get_enabled() && widget->get_gameObjectCached()->get_activeInHierarchy();
}

// The cast is unchecked. It holds because the functions using it are reached through
// kRectVirtuals, which belongs to widgets.
UIWidget* AsWidget(UIAnchoredRect* rect) { return static_cast<UIWidget*>(rect); }

float ClampedLerp(float from, float to, float factor)
{
    // The factor is held to 0..1, so the result cannot leave the span: from 0 to 200 with factor
    // 1.5 gives 200, not 300.
    factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    return from + (to - from) * factor;
}

// The local rectangle (x0, y0, x1, y1) of the widget.
Vector4 LocalRect(UIWidget* widget)
{
    // The pivot is the origin of local space, so the lower left corner sits at minus the pivot
    // fraction of the size. A 100 by 40 widget with fraction (0.5, 0.5) gives (-50, -20, 50, 20).
    const Vector2 fraction = widget->get_pivotFraction();
    const float x0 = -fraction.x * static_cast<float>(widget->width);
    const float y0 = -fraction.y * static_cast<float>(widget->height);
    return Vector4(x0, y0, x0 + static_cast<float>(widget->width), y0 + static_cast<float>(widget->height));
}

// Being noreturn lets HostedEnabledNotImplemented, which must yield a bool, end with this call and
// no return statement.
[[noreturn]] void RaiseNotImplemented(UIWidget* widget)
{
    const std::string text = XUITools::ShortTypeName(widget) + kWidgetNotImplementedText;
    tressel::RaiseException("System", "NotImplementedException", text.c_str());
}

// Clearing the lowest bit rounds towards negative infinity, not towards zero: 7 becomes 6 and -7
// becomes -8.
int32_t EvenDown(int32_t value) { return value & ~1; }

// Size changes of an anchored widget move its edges within these fixed limits.
void MoveEdges(UIWidget* widget, int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    // The four values are distances to move each edge, not positions. A negative left or bottom
    // and a positive right or top make the widget larger.
    UIWidgetMath::AdjustWidget(widget, static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(right),
                               static_cast<float>(top), 2, 2, 100000, 100000);
}
} // namespace

// The table is filled by position, so the order must match the members of RectVirtuals. Two
// entries of the same signature swapped by mistake would still compile.
const RectVirtuals UIWidget::kRectVirtuals = {
    &UIAnchoredRect::AlwaysTrue,        &UIWidget::WidgetGetAlpha,      &UIWidget::WidgetSetAlpha,
    &UIWidget::WidgetCalculateFinalAlpha, &UIWidget::WidgetLocalCorners, &UIWidget::WidgetWorldCorners,
    &UIWidget::WidgetInvalidate,        &UIWidget::WidgetGetSides,      &UIWidget::WidgetOnInit,
    &UIWidget::WidgetOnAnchor,          &UIWidget::WidgetOnStart,       &UIWidget::WidgetOnUpdate,
    &UIWidget::WidgetOnEnable,          &UIWidget::WidgetOnDisable,     &UIWidget::WidgetSetRect,
    &UIWidget::WidgetParentHasChanged,
};

// Behaviour of a plain widget, again filled by position: it has no material, its texture and
// shader come through whatever get_material returns, the setters raise NotImplementedException and
// the fill adds nothing. A drawing widget supplies its own table.
const WidgetVirtuals UIWidget::kWidgetVirtuals = {
    &UIWidget::NoHostedObject,        &UIWidget::HostedEnabledNotImplemented, &UIWidget::BaseDrawingDimensions,
    &UIWidget::NoMaterial,            &UIWidget::SetMaterialNotImplemented,   &UIWidget::MaterialTexture,
    &UIWidget::SetTextureNotImplemented, &UIWidget::MaterialShader,           &UIWidget::SetShaderNotImplemented,
    &UIWidget::BaseMarkAsChanged,     &UIWidget::BaseMakePixelPerfect,        &UIWidget::MinimumTwo,
    &UIWidget::MinimumTwo,            &UIWidget::NoBorder,                    &UIWidget::IgnoreBorder,
    &UIWidget::FillNothing,
};

void UIWidget::Ctor()
{
    WidgetCtor();
    vt = &kRectVirtuals;
    wvt = &kWidgetVirtuals;
}

// Sets the field defaults but assigns neither table, so whoever calls this directly must install
// vt and wvt before using the widget.
void UIWidget::WidgetCtor()
{
    RectCtor();
    color = MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    pivot = Pivot::Center;
    // WidgetOnInit reads 100 by 100 as "size never set" when it decides whether to take the size
    // from the scale. Changing these defaults means changing that test too.
    width = 100;
    height = 100;
    aspectRatio = 1.0f;
    geometry = UIGeometry::New();
    fillGeometry = true;
    mPlayMode = true;
    drawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    mIsVisibleByAlpha = true;
    mIsVisibleByPanel = true;
    mIsInFront = true;
    // One array serves local corners, world corners and sides, which avoids an allocation on each
    // query at the price of each query overwriting the last.
    mCorners = NewCornerArray();
    // No real frame is -1, so the first WidgetCalculateFinalAlpha call does the calculation.
    mAlphaFrame = -1;
}

// --- Settings ---

void UIWidget::set_color(MovraEngine::Color value)
{
    if (color.r == value.r && color.g == value.g && color.b == value.b && color.a == value.a)
        return;
    // Children inherit alpha but not the colour channels, so the invalidation goes down to them
    // only when alpha differs. This must be read before color is overwritten.
    const bool alphaChanged = color.a != value.a;
    color = value;
    Invalidate(alphaChanged);
}

void UIWidget::set_widgetAlpha(float value)
{
    if (color.a == value)
        return;
    color.a = value;
    Invalidate(true);
}

void UIWidget::set_width(int32_t value)
{
    // The minimum is applied before the comparison, so asking for 1 on a widget already at a
    // minimum of 2 counts as no change.
    const int32_t minimum = get_minWidth();
    if (value < minimum)
        value = minimum;
    // When the width is based on the height, a direct request is ignored, since SetDimensions
    // would derive the width from the height again.
    if (value == width || aspectMode == AspectMode::BasedOnHeight)
        return;
    if (!get_isAnchoredHorizontally())
    {
        SetDimensions(value, height);
        return;
    }
    // With anchors, a width written directly would be overwritten by the next anchor pass, so the
    // change is made by moving the edges instead.
    const int32_t d = value - width;
    // A pivot code outside the nine splits the change like the centre column.
    const int32_t code = static_cast<int32_t>(pivot);
    // Pivot codes run row by row, three to a row, so code 5 is column 2, the right one, in row 1.
    const int32_t column = code >= 0 && code <= 8 ? code % 3 : 1;
    if (RectAlive(leftAnchor->target) && RectAlive(rightAnchor->target))
    {
        // The edge on the pivot's side stays put and the other one moves. A centred pivot splits
        // the change evenly, so an odd part is dropped: growing by 7 moves each edge by 3, and
        // growing by 1 does nothing.
        if (column == 0)
            MoveEdges(this, 0, 0, d, 0);
        else if (column == 2)
            MoveEdges(this, -d, 0, 0, 0);
        else if (const int32_t e = EvenDown(d); e != 0)
            MoveEdges(this, -e / 2, 0, e / 2, 0);
    }
    else if (RectAlive(leftAnchor->target))
        MoveEdges(this, 0, 0, d, 0);
    else
        MoveEdges(this, -d, 0, 0, 0);
}

void UIWidget::set_height(int32_t value)
{
    const int32_t minimum = get_minHeight();
    if (value < minimum)
        value = minimum;
    // The mirror of the rule for width: a height based on the width cannot be set directly.
    if (value == height || aspectMode == AspectMode::BasedOnWidth)
        return;
    if (!get_isAnchoredVertically())
    {
        SetDimensions(width, value);
        return;
    }
    const int32_t d = value - height;
    const int32_t code = static_cast<int32_t>(pivot);
    // The row is the pivot code divided by three: codes 0 to 2 are the top row and 6 to 8 the
    // bottom row, as the edge choice below shows.
    const int32_t row = code >= 0 && code <= 8 ? code / 3 : 1;
    if (RectAlive(bottomAnchor->target) && RectAlive(topAnchor->target))
    {
        // A top pivot keeps the top edge and moves the bottom one by -d; a bottom pivot does the
        // reverse. The centre row shares an even part of the change, as for width.
        if (row == 0)
            MoveEdges(this, 0, -d, 0, 0);
        else if (row == 2)
            MoveEdges(this, 0, 0, 0, d);
        else if (const int32_t e = EvenDown(d); e != 0)
            MoveEdges(this, 0, -e / 2, 0, e / 2);
    }
    else if (RectAlive(bottomAnchor->target))
        MoveEdges(this, 0, 0, 0, d);
    else
        MoveEdges(this, 0, -d, 0, 0);
}

// Applies no minimum of its own; set_width and set_height raise the value they change before
// calling. In a locked aspect mode one of the two sides is recomputed: with BasedOnHeight, ratio 2
// and height 50, the width becomes 100 whatever was passed.
void UIWidget::SetDimensions(int32_t w, int32_t h)
{
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    // A zero height stores an infinite (or, for 0 by 0, undefined) ratio; the aspect modes
    // below never size a side from a non-finite value.
    if (aspectMode == AspectMode::Free)
        aspectRatio = static_cast<float>(w) / static_cast<float>(h);
    else if (aspectMode == AspectMode::BasedOnHeight)
    {
        // An infinite or undefined product names no size: the width stays as given.
        if (const float followed = static_cast<float>(h) * aspectRatio; std::isfinite(followed))
            width = RoundToInt(followed);
    }
    else if (aspectMode == AspectMode::BasedOnWidth)
    {
        // A zero or undefined ratio names no size: the height stays as given.
        if (const float followed = static_cast<float>(w) / aspectRatio; std::isfinite(followed))
            height = RoundToInt(followed);
    }
    // The transform itself has not changed, so UpdateTransform would not notice a resize by
    // itself. Setting mMoved makes it report the widget and call onChange.
    mMoved = true;
    if (autoResizeCollider)
        ResizeCollider();
    MarkAsChanged();
}

MovraEngine::Vector2 UIWidget::get_pivotFraction() { return UIMath::PivotOffset(static_cast<int32_t>(pivot)); }

// Changes the pivot without moving the picture: the transform is shifted by as much as corner 0
// would have jumped. Going from fraction 0.5 to 0 on an unscaled 100 wide widget moves the corner
// by +50, so the position moves by -50.
void UIWidget::set_pivot(Pivot value)
{
    if (pivot == value)
        return;
    // Taken by value because the second get_worldCorners call refills the same array; a pointer
    // into it would make before and after equal.
    const Vector3 before = get_worldCorners()->Items()[0];
    pivot = value;
    changed = true;
    const Vector3 after = get_worldCorners()->Items()[0];
    MovraEngine::Transform* t = get_transformCached();
    Vector3 position = t->get_position();
    // Local z is saved first and put back at the end, since setting a world position under a
    // rotated parent can alter it.
    const float z = t->get_localPosition().z;
    position.x += before.x - after.x;
    position.y += before.y - after.y;
    t->set_position(position);
    const Vector3 local = t->get_localPosition();
    // Rounding x and y puts the widget on whole local units, so the corner may end up a fraction
    // of a unit from where it was.
    t->set_localPosition(Vector3(static_cast<float>(RoundToInt(local.x)), static_cast<float>(RoundToInt(local.y)), z));
}

// Unlike set_pivot this leaves the transform alone, so the rectangle shifts around its fixed
// position.
void UIWidget::set_rawPivot(Pivot value)
{
    if (pivot == value)
        return;
    pivot = value;
    if (autoResizeCollider)
        ResizeCollider();
    MarkAsChanged();
}

void UIWidget::set_depth(int32_t value)
{
    if (depth == value)
        return;
    // The panel is kept in a local so that the widget can be added back to the same one, whatever
    // RemoveWidget leaves in the field. The removal happens while depth still has its old value,
    // so the panel never lists a widget whose depth changed underneath it.
    UIPanel* p = panel;
    if (RectAlive(p))
        p->RemoveWidget(this);
    depth = value;
    if (RectAlive(p))
    {
        p->AddWidget(this);
        panel = p;
        // Outside play mode the panel is sorted and asked to rebuild right away, so that the new
        // order does not wait for a running game.
        if (!MovraEngine::Application::get_isPlaying())
        {
            p->SortWidgets();
            p->RequestRebuild();
        }
    }
}

// Combines panel and widget depth into one number: depth 7 in a panel of depth 2 gives 2007.
// Widgets rank by panel first only while their own depths span less than 1000. Reading this can
// attach the widget to a panel as a side effect.
int32_t UIWidget::get_raycastDepth()
{
    if (!RectAlive(panel))
        AttachToPanel();
    return RectAlive(panel) ? depth + panel->get_depth() * 1000 : depth;
}

void UIWidget::set_drawRegion(MovraEngine::Vector4 value)
{
    if (drawRegion.x == value.x && drawRegion.y == value.y && drawRegion.z == value.z && drawRegion.w == value.w)
        return;
    drawRegion = value;
    if (autoResizeCollider)
        ResizeCollider();
    MarkAsChanged();
}

MovraEngine::Vector2 UIWidget::get_localSize()
{
    // Corners 0 and 2 are diagonal opposites, so their difference is the full size whatever the
    // pivot is.
    tressel::ArrayOf<Vector3>* corners = get_localCorners();
    return Vector2(corners->Items()[2].x - corners->Items()[0].x, corners->Items()[2].y - corners->Items()[0].y);
}

MovraEngine::Vector3 UIWidget::get_localCenter()
{
    tressel::ArrayOf<Vector3>* corners = get_localCorners();
    const Vector3 a = corners->Items()[0];
    const Vector3 b = corners->Items()[2];
    return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

MovraEngine::Vector3 UIWidget::get_worldCenter() { return get_transformCached()->TransformPoint(get_localCenter()); }

// A null relativeTo gives the bounds in the widget's own space. Otherwise the world corners are
// carried into the space of the given transform, and the result is the axis-aligned box around
// them.
MovraEngine::Bounds UIWidget::ComputeCornerBounds(MovraEngine::Transform* relativeTo)
{
    Vector3 points[4];
    if (relativeTo == nullptr)
    {
        tressel::ArrayOf<Vector3>* corners = get_localCorners();
        for (int i = 0; i < 4; ++i)
            points[i] = corners->Items()[i];
    }
    else
    {
        const MovraEngine::Matrix4x4 toLocal = relativeTo->get_worldToLocalMatrix();
        tressel::ArrayOf<Vector3>* corners = get_worldCorners();
        for (int i = 0; i < 4; ++i)
            points[i] = toLocal.MultiplyPoint3x4(corners->Items()[i]);
    }
    // Starting from the first corner rather than zero keeps the origin out of the box when the
    // widget lies away from it. All four corners are compared because under rotation any of them
    // can be an extreme.
    Vector3 low = points[0];
    Vector3 high = points[0];
    for (int i = 1; i < 4; ++i)
    {
        low = Vector3(std::min(low.x, points[i].x), std::min(low.y, points[i].y), std::min(low.z, points[i].z));
        high = Vector3(std::max(high.x, points[i].x), std::max(high.y, points[i].y), std::max(high.z, points[i].z));
    }
    return MovraEngine::Bounds(Vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f),
                               Vector3(high.x - low.x, high.y - low.y, high.z - low.z));
}

// Colliders follow widgets once the event camera's colliders exist.
void UIWidget::ResizeCollider()
{
    if (get_enabled() && XUITools::GetActive(get_gameObject()))
        UIWidgetTools::UpdateWidgetCollider(get_gameObject());
}

// Takes the size from a transform whose scale was used as the size, so a scale of (-240.4, 60, 1)
// gives 240 by 60. The fields are written directly, without minimum or aspect handling; the caller
// resets the scale.
void UIWidget::UpgradeFromScale()
{
    const Vector3 scale = get_transformCached()->get_localScale();
    width = std::abs(RoundToInt(scale.x));
    height = std::abs(RoundToInt(scale.y));
    UIWidgetTools::UpdateWidgetCollider(get_gameObject(), true);
}

// --- The rect's operations ---

float UIWidget::WidgetGetAlpha(UIAnchoredRect* self) { return AsWidget(self)->color.a; }
void UIWidget::WidgetSetAlpha(UIAnchoredRect* self, float value) { AsWidget(self)->set_widgetAlpha(value); }

float UIWidget::WidgetCalculateFinalAlpha(UIAnchoredRect* self, int32_t frame)
{
    UIWidget* w = AsWidget(self);
    // The calculation runs once per frame number, however many children ask for this alpha.
    // WidgetInvalidate resets mAlphaFrame to force a new one within the same frame.
    if (w->mAlphaFrame != frame)
    {
        w->mAlphaFrame = frame;
        w->UpdateFinalAlpha(frame);
    }
    return w->finalAlpha;
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidget::WidgetLocalCorners(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    const Vector4 r = LocalRect(w);
    // The order is lower left, upper left, upper right, lower right, and other methods rely on it,
    // for example by taking 0 and 2 as opposites.
    Vector3* c = w->mCorners->Items();
    c[0] = Vector3(r.x, r.y, 0);
    c[1] = Vector3(r.x, r.w, 0);
    c[2] = Vector3(r.z, r.w, 0);
    c[3] = Vector3(r.z, r.y, 0);
    return w->mCorners;
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidget::WidgetWorldCorners(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    const Vector4 r = LocalRect(w);
    MovraEngine::Transform* t = w->get_transformCached();
    // Same order as the local corners and the same array, so calling this invalidates a local
    // result still in use.
    Vector3* c = w->mCorners->Items();
    c[0] = t->TransformPoint(Vector3(r.x, r.y, 0));
    c[1] = t->TransformPoint(Vector3(r.x, r.w, 0));
    c[2] = t->TransformPoint(Vector3(r.z, r.w, 0));
    c[3] = t->TransformPoint(Vector3(r.z, r.y, 0));
    return w->mCorners;
}

// Marks the widget for refilling and brings visibility and alpha up to date at once. Without a
// live panel only the two marks are set and the call ends there, children included; AttachToPanel
// invalidates again once a panel is found.
void UIWidget::WidgetInvalidate(UIAnchoredRect* self, bool includeChildren)
{
    UIWidget* w = AsWidget(self);
    w->changed = true;
    w->mAlphaFrame = -1;
    if (!RectAlive(w->panel))
        return;
    // The panel's visibility test is made only when the widget may be hidden by position: it asks
    // for that itself, or the panel's clipping applies.
    const bool byPanel =
        (w->hideWhenOutside || w->panel->get_hasCumulativeClipping()) ? w->panel->IsVisible(w) : true;
    const int32_t frame = FrameCount();
    // This uses the cumulative alpha rather than finalAlpha, because finalAlpha is forced to zero
    // by the very flag being worked out here; a hidden widget could otherwise never reappear.
    const bool byAlpha = w->CalculateCumulativeAlpha(frame) > 0.001f;
    // Must come before UpdateFinalAlpha, which reads the visibility flag stored here.
    w->UpdateVisibility(byAlpha, byPanel);
    w->UpdateFinalAlpha(frame);
    if (includeChildren)
        BaseInvalidate(self, true);
}

tressel::ArrayOf<MovraEngine::Vector3>* UIWidget::WidgetGetSides(UIAnchoredRect* self,
                                                                 MovraEngine::Transform* relativeTo)
{
    // Gives the midpoints of the edges in the order left, top, right, bottom, in world space or in
    // that of relativeTo. WidgetOnAnchor depends on this order. The result replaces any corners
    // held in the shared array.
    UIWidget* w = AsWidget(self);
    const Vector4 r = LocalRect(w);
    const float cx = (r.x + r.z) * 0.5f;
    const float cy = (r.y + r.w) * 0.5f;
    MovraEngine::Transform* t = w->get_transformCached();
    const Vector3 points[4] = {{r.x, cy, 0}, {cx, r.w, 0}, {r.z, cy, 0}, {cx, r.y, 0}};
    for (int i = 0; i < 4; ++i)
    {
        Vector3 world = t->TransformPoint(points[i]);
        w->mCorners->Items()[i] = relativeTo != nullptr ? relativeTo->InverseTransformPoint(world) : world;
    }
    return w->mCorners;
}

void UIWidget::WidgetOnInit(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    BaseOnInit(self);
    // Drops any panel reference left from earlier, so that the widget joins a panel afresh through
    // AttachToPanel.
    w->DetachFromPanel();
    w->mMoved = true;
    MovraEngine::Transform* t = w->get_transformCached();
    // A widget still at its default size but with a large scale is taken to carry its size in the
    // scale. A normal scale of (1, 1, 1) has length 1.73, well below 8, while (200, 50, 1) has
    // about 206 and becomes 200 by 50 at scale 1.
    if (w->width == 100 && w->height == 100 && MovraEngine::Vector3::Magnitude(t->get_localScale()) > 8.0f)
    {
        w->UpgradeFromScale();
        t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    }
    w->Update();
}

// Finds the four edges in the parent's space, then derives the pivot position and the whole-number
// size from them. Values are written only when they differ, so a widget at rest does not trigger a
// refill on each pass.
void UIWidget::WidgetOnAnchor(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    MovraEngine::Transform* t = w->get_transformCached();
    MovraEngine::Transform* parentTransform = t->get_parent();
    const Vector3 pos = t->get_localPosition();
    const Vector2 fraction = w->get_pivotFraction();
    float left;
    float right;
    float bottom;
    float top;
    SideAnchor* l = w->leftAnchor;
    SideAnchor* r = w->rightAnchor;
    SideAnchor* b = w->bottomAnchor;
    SideAnchor* tp = w->topAnchor;
    // Places an edge between the target's left side (0) and right side (2), then adds the offset.
    // With sides at -100 and 100, relative 0.5 and absolute 10, the edge lands at 10. A target
    // without sides counts as a single point.
    auto horizontal = [&](SideAnchor* a, tressel::ArrayOf<Vector3>* s, float point)
    {
        if (s != nullptr)
            return s->Items()[0].x * (1.0f - a->relative) + s->Items()[2].x * a->relative +
                   static_cast<float>(a->absolute);
        return point + static_cast<float>(a->absolute);
    };
    // The vertical counterpart, running from the bottom side (3) up to the top side (1).
    auto vertical = [&](SideAnchor* a, tressel::ArrayOf<Vector3>* s, float point)
    {
        if (s != nullptr)
            return s->Items()[3].y * (1.0f - a->relative) + s->Items()[1].y * a->relative +
                   static_cast<float>(a->absolute);
        return point + static_cast<float>(a->absolute);
    };
    // When all four edges follow the same target, its sides are fetched once instead of four
    // times.
    if (l->target == b->target && l->target == r->target && l->target == tp->target)
    {
        tressel::ArrayOf<Vector3>* s = l->GetSides(parentTransform);
        if (s != nullptr)
        {
            // The sides array is shared: read it once for all four edges.
            const Vector3 s0 = s->Items()[0], s1 = s->Items()[1], s2 = s->Items()[2], s3 = s->Items()[3];
            left = s0.x * (1.0f - l->relative) + s2.x * l->relative + static_cast<float>(l->absolute);
            right = s0.x * (1.0f - r->relative) + s2.x * r->relative + static_cast<float>(r->absolute);
            bottom = s3.y * (1.0f - b->relative) + s1.y * b->relative + static_cast<float>(b->absolute);
            top = s3.y * (1.0f - tp->relative) + s1.y * tp->relative + static_cast<float>(tp->absolute);
            w->mIsInFront = true;
        }
        else
        {
            // The target has no sides, so all four edges are offsets from one point, and the size
            // is simply the difference of the offsets.
            const Vector3 p = w->GetLocalPos(l, parentTransform);
            left = p.x + static_cast<float>(l->absolute);
            right = p.x + static_cast<float>(r->absolute);
            bottom = p.y + static_cast<float>(b->absolute);
            top = p.y + static_cast<float>(tp->absolute);
            // With hideWhenOutside set, a target point with negative z puts the widget behind the
            // view. UpdateFinalAlpha then yields zero and the widget is not drawn.
            w->mIsInFront = w->hideWhenOutside ? p.z >= 0.0f : true;
        }
    }
    else
    {
        w->mIsInFront = true;
        // An edge without a live target keeps its present place, worked back from the position,
        // pivot and size. Anchoring only the left edge thus stretches the widget rather than
        // moving it.
        const float currentLeft = pos.x - fraction.x * static_cast<float>(w->width);
        const float currentBottom = pos.y - fraction.y * static_cast<float>(w->height);
        if (RectAlive(l->target))
            left = horizontal(l, l->GetSides(parentTransform), w->GetLocalPos(l, parentTransform).x);
        else
            left = currentLeft;
        if (RectAlive(r->target))
            right = horizontal(r, r->GetSides(parentTransform), w->GetLocalPos(r, parentTransform).x);
        else
            right = currentLeft + static_cast<float>(w->width);
        if (RectAlive(b->target))
            bottom = vertical(b, b->GetSides(parentTransform), w->GetLocalPos(b, parentTransform).y);
        else
            bottom = currentBottom;
        if (RectAlive(tp->target))
            top = vertical(tp, tp->GetSides(parentTransform), w->GetLocalPos(tp, parentTransform).y);
        else
            top = currentBottom + static_cast<float>(w->height);
    }
    // The position is that of the pivot between the edges: with left -40, right 60 and fraction
    // 0.5 it is 10. It comes from the edges as found, before the aspect ratio or the minimum
    // changes the size.
    const Vector3 next(UIMath::Lerp(left, right, fraction.x), UIMath::Lerp(bottom, top, fraction.y), pos.z);
    // Adding a half and taking the floor rounds halves upwards, so 99.5 becomes 100.
    int32_t newWidth = static_cast<int32_t>(std::floor(right - left + 0.5f));
    int32_t newHeight = static_cast<int32_t>(std::floor(top - bottom + 0.5f));
    // SetDimensions can store an infinite or undefined ratio when the height is zero. Such a
    // ratio, or a zero one, is skipped here so that the anchored size stands.
    if (w->aspectMode != AspectMode::Free && w->aspectRatio != 0.0f && std::isfinite(w->aspectRatio))
    {
        if (w->aspectMode == AspectMode::BasedOnHeight)
            newWidth = RoundToInt(static_cast<float>(newHeight) * w->aspectRatio);
        else
            newHeight = RoundToInt(static_cast<float>(newWidth) / w->aspectRatio);
    }
    // The minimum comes last and so wins over the aspect ratio.
    newWidth = std::max(newWidth, w->get_minWidth());
    newHeight = std::max(newHeight, w->get_minHeight());
    // The squared limit of 0.001 is a distance of about 0.03 units. Smaller differences are
    // treated as rounding noise and leave the transform untouched.
    if (MovraEngine::Vector3::SqrMagnitude(MovraEngine::Vector3::Subtract(pos, next)) > 0.001f)
    {
        t->set_localPosition(next);
        // A widget behind the view is not drawn, so its move needs no refill.
        if (w->mIsInFront)
            w->changed = true;
    }
    if (newWidth != w->width || newHeight != w->height)
    {
        // Written directly because the aspect mode has been applied above; SetDimensions would
        // apply it a second time.
        w->width = newWidth;
        w->height = newHeight;
        if (w->mIsInFront)
            w->changed = true;
        if (w->autoResizeCollider)
            w->ResizeCollider();
    }
}

void UIWidget::WidgetOnStart(UIAnchoredRect* self) { AsWidget(self)->AttachToPanel(); }

void UIWidget::WidgetOnUpdate(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    // Tries again on each update while there is no live panel, which covers a panel that was
    // destroyed.
    if (!RectAlive(w->panel))
        w->AttachToPanel();
}

void UIWidget::WidgetOnEnable(UIAnchoredRect* self) { BaseOnEnable(self); }

void UIWidget::WidgetOnDisable(UIAnchoredRect* self)
{
    // Leaves the panel before the base class handles the disabling, so the panel no longer holds
    // the widget by then.
    AsWidget(self)->DetachFromPanel();
    BaseOnDisable(self);
}

// Places the widget over the given rectangle: first the position, then the size, then the anchors.
// The anchors come last because set_width and set_height may themselves move anchored edges.
void UIWidget::WidgetSetRect(UIAnchoredRect* self, float x, float y, float w, float h)
{
    UIWidget* widget = AsWidget(self);
    const Vector2 fraction = widget->get_pivotFraction();
    const float fx = UIMath::Lerp(x, x + w, fraction.x);
    const float fy = UIMath::Lerp(y, y + h, fraction.y);
    int32_t finalWidth = static_cast<int32_t>(std::floor(w + 0.5f));
    int32_t finalHeight = static_cast<int32_t>(std::floor(h + 0.5f));
    // A centred widget of odd size would have its edges on half units around a whole-number
    // position, so the size is made even: 101 becomes 100.
    if (fraction.x == 0.5f)
        finalWidth = EvenDown(finalWidth);
    if (fraction.y == 0.5f)
        finalHeight = EvenDown(finalHeight);
    finalWidth = std::max(finalWidth, widget->get_minWidth());
    finalHeight = std::max(finalHeight, widget->get_minHeight());
    MovraEngine::Transform* t = widget->get_transformCached();
    const Vector3 local = t->get_localPosition();
    t->set_localPosition(Vector3(std::floor(fx + 0.5f), std::floor(fy + 0.5f), local.z));
    widget->set_width(finalWidth);
    widget->set_height(finalHeight);
    // The live anchors are given the requested edges; otherwise the next anchor pass would pull
    // the widget back to the old rectangle.
    if (widget->HasAnchorTargets())
    {
        MovraEngine::Transform* parentTransform = t->get_parent();
        if (RectAlive(widget->leftAnchor->target))
            widget->leftAnchor->SetHorizontal(parentTransform, x);
        if (RectAlive(widget->rightAnchor->target))
            widget->rightAnchor->SetHorizontal(parentTransform, x + w);
        if (RectAlive(widget->bottomAnchor->target))
            widget->bottomAnchor->SetVertical(parentTransform, y);
        if (RectAlive(widget->topAnchor->target))
            widget->topAnchor->SetVertical(parentTransform, y + h);
    }
}

void UIWidget::WidgetParentHasChanged(UIAnchoredRect* self)
{
    UIWidget* w = AsWidget(self);
    BaseParentHasChanged(self);
    if (RectAlive(w->panel))
    {
        // A new parent may belong to another panel. The widget is moved only when the search finds
        // a different one, which spares a needless removal and re-adding.
        UIPanel* found = UIPanel::Find(w->get_transformCached(), true, w->get_gameObjectCached()->get_layer());
        if (found != w->panel)
        {
            w->DetachFromPanel();
            w->AttachToPanel();
        }
    }
}

bool UIWidget::HostedEnabledNotImplemented(UIWidget* self) { RaiseNotImplemented(self); }

MovraEngine::Vector4 UIWidget::BaseDrawingDimensions(UIWidget* self)
{
    const Vector4 r = LocalRect(self);
    const Vector4 d = self->drawRegion;
    // Untouched borders of 0 and 1 return the edge itself, free of rounding error. Region (0, 0,
    // 0.5, 1) on (-50, -20, 50, 20) gives (-50, -20, 0, 20), the left half.
    return Vector4(d.x == 0.0f ? r.x : ClampedLerp(r.x, r.z, d.x), d.y == 0.0f ? r.y : ClampedLerp(r.y, r.w, d.y),
                   d.z == 1.0f ? r.z : ClampedLerp(r.x, r.z, d.z), d.w == 1.0f ? r.w : ClampedLerp(r.y, r.w, d.w));
}

void UIWidget::SetMaterialNotImplemented(UIWidget* self, MovraEngine::Material*) { RaiseNotImplemented(self); }
void UIWidget::SetTextureNotImplemented(UIWidget* self, MovraEngine::Texture*) { RaiseNotImplemented(self); }
void UIWidget::SetShaderNotImplemented(UIWidget* self, MovraEngine::Shader*) { RaiseNotImplemented(self); }

MovraEngine::Texture* UIWidget::MaterialTexture(UIWidget* self)
{
    MovraEngine::Material* material = self->get_material();
    return RectAlive(material) ? material->get_mainTexture() : nullptr;
}

MovraEngine::Shader* UIWidget::MaterialShader(UIWidget* self)
{
    MovraEngine::Material* material = self->get_material();
    // UpdateGeometry fills nothing without a live shader, so a widget using this default stays
    // empty until it has a material.
    return RectAlive(material) ? material->get_shader() : nullptr;
}

void UIWidget::BaseMarkAsChanged(UIWidget* self)
{
    // A disabled or inactive widget is left unmarked; AttachToPanel invalidates it when it joins a
    // panel again.
    if (!WidgetEnabledAndActive(self))
        return;
    self->changed = true;
    // In play mode raising changed is enough, since UpdateGeometry picks it up. Outside play mode
    // the draw call is marked and the layer matched immediately.
    if (RectAlive(self->panel) && !self->mPlayMode)
    {
        self->MarkDrawCallDirty();
        self->MatchPanelLayer();
    }
}

void UIWidget::BaseMakePixelPerfect(UIWidget* self)
{
    MovraEngine::Transform* t = self->get_transformCached();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3(static_cast<float>(RoundToInt(p.x)), static_cast<float>(RoundToInt(p.y)),
                                 static_cast<float>(RoundToInt(p.z))));
    const Vector3 s = t->get_localScale();
    // Only the sign of the scale survives, so a mirrored widget stays mirrored: (-2.5, 0.8, 3)
    // becomes (-1, 1, 1).
    t->set_localScale(Vector3(s.x < 0.0f ? -1.0f : 1.0f, s.y < 0.0f ? -1.0f : 1.0f, 1.0f));
}

// --- Panel membership and geometry ---

UIPanel* UIWidget::AttachToPanel()
{
    // All three conditions matter: a widget that has not started, already has a live panel, or is
    // disabled or inactive stays as it is, and the present panel value is returned.
    if (started && !RectAlive(panel) && WidgetEnabledAndActive(this))
    {
        panel = UIPanel::Find(get_transformCached(), true, get_gameObjectCached()->get_layer());
        if (RectAlive(panel))
        {
            // Cleared before Invalidate, whose alpha calculation asks get_parent. The panel field
            // must be set by then as well, or Invalidate would stop early.
            parentFound = false;
            panel->AddWidget(this);
            MatchPanelLayer();
            Invalidate(true);
        }
    }
    return panel;
}

void UIWidget::DetachFromPanel()
{
    // A destroyed panel can still be a non-null reference. It is not called any more, but the
    // reference is dropped all the same.
    if (panel != nullptr)
    {
        if (RectAlive(panel))
            panel->RemoveWidget(this);
        panel = nullptr;
    }
    drawCall = nullptr;
}

void UIWidget::MatchPanelLayer()
{
    if (!RectAlive(panel))
        return;
    const int32_t layer = panel->get_gameObjectCached()->get_layer();
    // The layer is written only when it differs. The panel's layer decides, so a layer set by hand
    // on an attached widget does not last.
    if (get_gameObjectCached()->get_layer() != layer)
        get_gameObjectCached()->set_layer(layer);
}

void UIWidget::MarkDrawCallDirty()
{
    // With a live draw call, its dirty flag is all that is needed. Otherwise a visible widget with
    // something to draw goes through AttachToPanel.
    if (RectAlive(drawCall))
    {
        drawCall->isDirty = true;
        return;
    }
    if (get_isVisible() && (get_hasVertices() || RectAlive(get_hostedRendererObject())))
        AttachToPanel();
}

void UIWidget::UpdateFinalAlpha(int32_t frame)
{
    // Both flags must be current when this runs. A hidden widget gets exactly zero, which its
    // children then multiply into their own alpha.
    if (!mIsVisibleByAlpha || !mIsInFront)
        finalAlpha = 0.0f;
    else
        finalAlpha = CalculateCumulativeAlpha(frame);
}

float UIWidget::CalculateCumulativeAlpha(int32_t frame)
{
    UIAnchoredRect* p = get_parent();
    // The parent's final alpha already contains that of its own ancestors, so one multiplication
    // suffices: 0.5 above and 0.8 here give 0.4. The widget's own visibility flags are left out on
    // purpose of the product; UpdateFinalAlpha adds them.
    return RectAlive(p) ? p->CalculateFinalAlpha(frame) * color.a : color.a;
}

bool UIWidget::UpdateVisibility(bool visibleByAlpha, bool visibleByPanel)
{
    if (mIsVisibleByAlpha != visibleByAlpha || mIsVisibleByPanel != visibleByPanel)
    {
        // Any change of visibility forces a refill, because UpdateGeometry must create or clear
        // the vertices accordingly.
        changed = true;
        mIsVisibleByAlpha = visibleByAlpha;
        mIsVisibleByPanel = visibleByPanel;
        return true;
    }
    return false;
}

bool UIWidget::get_isVisible() { return get_isVisibleWhileActive() && WidgetEnabledAndActive(this); }

bool UIWidget::get_hasVertices() { return geometry != nullptr && geometry->get_hasVertices(); }

void UIWidget::UpdateLocalToPanel(int32_t frame)
{
    // Computed at most once per frame number. The caller must make sure the widget has a panel.
    if (mMatrixFrame == frame)
        return;
    mMatrixFrame = frame;
    // Applied from right to left: first from the widget to the world, then from the world into the
    // panel.
    mLocalToPanel = panel->worldToLocal * get_transformCached()->get_localToWorldMatrix();
}

// Returns whether the widget needs UpdateGeometry. The panel is used without a check, so it must
// be set.
bool UIWidget::UpdateTransform(int32_t frame)
{
    MovraEngine::Transform* t = get_transformCached();
    // The check is skipped when a move is already pending, and for panels with static widgets,
    // whose transforms are not watched.
    if (!mMoved && !panel->staticWidgets && t->get_hasChanged())
    {
        // The flag is cleared by hand so that the next change of the transform can be told apart
        // from this one.
        t->set_hasChanged(false);
        mLocalToPanel = panel->worldToLocal * t->get_localToWorldMatrix();
        mMatrixFrame = frame;
        const Vector4 r = LocalRect(this);
        // Two opposite corners are compared in panel space, so a widget that moves together with
        // its panel does not count as moved.
        const Vector3 p0 = panel->worldToLocal.MultiplyPoint3x4(t->TransformPoint(Vector3(r.x, r.y, 0)));
        const Vector3 p1 = panel->worldToLocal.MultiplyPoint3x4(t->TransformPoint(Vector3(r.z, r.w, 0)));
        // The limit is squared, so it stands for a movement of 0.001 units.
        if (Vector3::SqrMagnitude(Vector3::Subtract(mOldV0, p0)) > 0.000001f ||
            Vector3::SqrMagnitude(Vector3::Subtract(mOldV1, p1)) > 0.000001f)
        {
            mMoved = true;
            mOldV0 = p0;
            mOldV1 = p1;
        }
    }
    if (mMoved)
    {
        // mMoved stays set until UpdateGeometry clears it, so calling this twice without that step
        // in between invokes the delegate twice.
        if (onChange != nullptr)
            tressel::InvokeDelegate(static_cast<tressel::Delegate*>(onChange), nullptr);
        return true;
    }
    return changed;
}

// Returns true when the vertices the panel holds for this widget are out of date, including when
// they have just gone away.
bool UIWidget::UpdateGeometry(int32_t frame)
{
    const float a = CalculateFinalAlpha(frame);
    // Alpha is part of the vertex colours, so a new value from a parent needs a refill even though
    // nothing on the widget itself changed.
    if (mIsVisibleByAlpha && mLastAlpha != a)
        changed = true;
    mLastAlpha = a;
    if (changed)
    {
        // Lowered before OnFill, so a change requested during the fill survives until the next
        // pass.
        changed = false;
        if (a > 0.001f && mIsVisibleByAlpha && RectAlive(get_shader()))
        {
            // Remembered before clearing: if the new fill yields nothing, the result is still true
            // for a widget that had vertices, so that the old ones get removed.
            const bool had = geometry->get_hasVertices();
            // With fillGeometry off, the vertices already present are kept and only transformed
            // again.
            if (fillGeometry)
            {
                geometry->Clear();
                OnFill(geometry->verts, geometry->uvs, geometry->cols);
            }
            if (geometry->get_hasVertices())
            {
                UpdateLocalToPanel(frame);
                geometry->ApplyTransform(mLocalToPanel);
                mMoved = false;
                return true;
            }
            return had;
        }
        // Hidden or without a shader: vertices are cleared and the change reported once.
        // Afterwards there are none left, so later passes return false.
        if (geometry->get_hasVertices())
        {
            if (fillGeometry)
                geometry->Clear();
            mMoved = false;
            return true;
        }
    }
    else if (mMoved && geometry->get_hasVertices())
    {
        // Only the place changed, so the existing vertices get the new matrix without the cost of
        // a refill.
        UpdateLocalToPanel(frame);
        geometry->ApplyTransform(mLocalToPanel);
        mMoved = false;
        return true;
    }
    mMoved = false;
    return false;
}

void UIWidget::WriteToBuffers(GrowList<MovraEngine::Vector3>* v, GrowList<MovraEngine::Vector2>* u,
                              GrowList<MovraEngine::Color32>* c, GrowList<MovraEngine::Vector3>* n,
                              GrowList<MovraEngine::Vector4>* t)
{
    geometry->WriteToBuffers(v, u, c, n, t);
}

// Sorts by depth, then groups widgets of equal depth by material so that those sharing one end up
// next to each other. Neither argument may be null.
int32_t UIWidget::CompareByDepthAndMaterial(UIWidget* a, UIWidget* b)
{
    if (a->depth < b->depth)
        return -1;
    if (a->depth > b->depth)
        return 1;
    MovraEngine::Material* ma = a->get_material();
    MovraEngine::Material* mb = b->get_material();
    if (SameObject(ma, mb))
        return 0;
    // Widgets without a live material go last within their depth. Two without one are expected to
    // have been settled by the comparison above.
    if (!RectAlive(ma))
        return 1;
    if (!RectAlive(mb))
        return -1;
    // The instance id has no meaning as an order; it only gives different materials a consistent
    // one.
    return ma->GetInstanceID() < mb->GetInstanceID() ? -1 : 1;
}

int32_t UIWidget::CompareByPanelAndDepth(UIWidget* a, UIWidget* b)
{
    // Depth inside a panel counts only between widgets of equally ranked panels, so the panels are
    // compared first.
    const int32_t byPanel = UIPanel::CompareByDepth(a->panel, b->panel);
    return byPanel != 0 ? byPanel : CompareByDepthAndMaterial(a, b);
}

void UIWidget::Awake()
{
    // A scene builder without the engine's bodies wakes the widget too: a failed lookup
    // must not leave it disabled in the stored scene.
    try
    {
        cachedGameObject = get_gameObject();
        // Read once here and kept. If either call raises, mPlayMode stays at the true set by
        // WidgetCtor.
        mPlayMode = MovraEngine::Application::get_isPlaying();
    }
    catch (const tressel::ManagedException&)
    {
    }
}

void UIWidget::OnDestroy() { DetachFromPanel(); }

void UIWidget::OnApplicationPause(bool paused)
{
    // Acts only when the application resumes, so that the widget is filled again after the pause.
    if (!paused)
        MarkAsChanged();
}

// Empty on purpose: a call to it makes the linker keep this object file from a static library, and
// with it the static ClassDef objects that register the widget.
void detail::LinkUIWidget() {}
} // namespace XUI
