/*
 * Two components that resize the rect transform they sit on: one to the minimum or preferred size
 * of its content, the other to a fixed width-to-height ratio. They react to a changed setting in
 * different ways. The content fitter asks LayoutRebuilder for a rebuild and sets its size in
 * FitAxis, one axis at a time, while the aspect fitter recomputes its rect immediately in
 * UpdateRect. Both record the properties they set in a tracker, clear it on disable, and share
 * OwnRect to find and cache their rect.
 */
#include "scripting-api/UI/Layout/Fitters.h"

#include <cmath>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/Layout/LayoutElement.h"
#include "scripting-api/UI/Layout/LayoutRebuilder.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

// The slash in the name marks an enum nested in the component's managed class.
ClassDef<FitMode> s_FitMode(kUIImageName, kUINamespace, "ContentSizeFitter/FitMode");
ClassDef<AspectMode> s_AspectMode(kUIImageName, kUINamespace, "AspectRatioFitter/AspectMode");

ClassDef<ContentSizeFitter, UIComponentBase> s_ContentSizeFitter(kUIImageName, kUINamespace, "ContentSizeFitter",
                                                                 [](ClassBuilder<ContentSizeFitter>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Content Size Fitter", 141);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<SelfLayoutDriver>();
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_HorizontalFit", &ContentSizeFitter::horizontalFit, kPrivate).Attribute<SerializeField>();
    c.Field("m_VerticalFit", &ContentSizeFitter::verticalFit, kPrivate).Attribute<SerializeField>();
    // Only a cache that OwnRect can fill again, so it is not serialized.
    c.Field("m_Rect", &ContentSizeFitter::cachedRect, kPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&ContentSizeFitter::Construct>();
    c.Method<&ContentSizeFitter::get_horizontalFit>("get_horizontalFit");
    c.Method<&ContentSizeFitter::set_horizontalFit>("set_horizontalFit");
    c.Method<&ContentSizeFitter::get_verticalFit>("get_verticalFit");
    c.Method<&ContentSizeFitter::set_verticalFit>("set_verticalFit");
    c.Method<&ContentSizeFitter::DriveHorizontal>("DriveHorizontal");
    c.Method<&ContentSizeFitter::DriveVertical>("DriveVertical");
    c.Method<&ContentSizeFitter::SetDirty>("SetDirty");
    c.Virtual<&ContentSizeFitter::OnEnable>("OnEnable");
    c.Virtual<&ContentSizeFitter::OnDisable>("OnDisable");
    c.Virtual<&ContentSizeFitter::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
});

// As with the content fitter, the strings are the managed names, and the two settings are the
// serialized part of the state.
ClassDef<AspectRatioFitter, UIComponentBase> s_AspectRatioFitter(kUIImageName, kUINamespace, "AspectRatioFitter",
                                                                 [](ClassBuilder<AspectRatioFitter>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "Layout/Aspect Ratio Fitter", 142);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<SelfLayoutDriver>();
    constexpr uint16_t kPrivate = tressel::kFieldPrivate;
    c.Field("m_AspectMode", &AspectRatioFitter::aspectMode, kPrivate).Attribute<SerializeField>();
    c.Field("m_AspectRatio", &AspectRatioFitter::aspectRatio, kPrivate).Attribute<SerializeField>();
    c.Field("m_Rect", &AspectRatioFitter::cachedRect, kPrivate | tressel::kFieldNotSerialized);
    c.Constructor<&AspectRatioFitter::Construct>();
    c.Method<&AspectRatioFitter::get_aspectMode>("get_aspectMode");
    c.Method<&AspectRatioFitter::set_aspectMode>("set_aspectMode");
    c.Method<&AspectRatioFitter::get_aspectRatio>("get_aspectRatio");
    c.Method<&AspectRatioFitter::set_aspectRatio>("set_aspectRatio");
    c.Method<&AspectRatioFitter::DriveHorizontal>("DriveHorizontal");
    c.Method<&AspectRatioFitter::DriveVertical>("DriveVertical");
    c.Method<&AspectRatioFitter::SetDirty>("SetDirty");
    c.Virtual<&AspectRatioFitter::OnEnable>("OnEnable");
    c.Virtual<&AspectRatioFitter::OnDisable>("OnDisable");
    c.Virtual<&AspectRatioFitter::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
});

// The cache is passed by reference, so the caller's own field is filled. As long as it is null the
// lookup is repeated on each call. The test is a plain pointer comparison, which is why FitAxis
// and UpdateRect still check the result with IsMissing.
RectTransform* OwnRect(UIComponentBase* component, RectTransform*& cache)
{
    if (cache == nullptr)
        cache = AsInstance<RectTransform>(component->get_transform());
    return cache;
}
} // namespace

// --- Content size fitter ---
RectTransform* ContentSizeFitter::get_rectTransform() { return OwnRect(this, cachedRect); }

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    // Setting the same mode again must not cost a layout rebuild.
    if (horizontalFit == value)
        return;
    horizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (verticalFit == value)
        return;
    verticalFit = value;
    SetDirty();
}

// While the component is inactive the new setting is stored but no rebuild is requested.
void ContentSizeFitter::SetDirty()
{
    if (!CallIsActive())
        return;
    LayoutRebuilder::RequestLayoutRebuild(get_rectTransform());
}

// Axis 0 is horizontal and 1 is vertical. An unconstrained axis returns before anything is
// recorded or resized, so its size stays free to edit.
void ContentSizeFitter::FitAxis(int32_t axis)
{
    const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    RectTransform* rect = get_rectTransform();
    if (mode == FitMode::Unconstrained || IsMissing(rect))
        return;
    // Add merges flags for the same rect, so fitting axis 0 and then axis 1 leaves both size flags
    // recorded.
    tracker.Add(this, rect, axis == 0 ? DrivenProperties::SizeDeltaX : DrivenProperties::SizeDeltaY);
    const float size = mode == FitMode::Minimum ? LayoutQuery::MinSize(rect, axis) : LayoutQuery::PreferredSize(rect, axis);
    rect->SetSizeWithCurrentAnchors(axis, size);
}

// Requests the rebuild directly, since SetDirty would drop the request once the component no
// longer counts as active.
void ContentSizeFitter::OnDisable()
{
    tracker.Clear();
    // So that the parent layout forgets the fitted size.
    LayoutRebuilder::RequestLayoutRebuild(get_rectTransform());
}

// --- Aspect ratio fitter ---
void AspectRatioFitter::Construct()
{
    // Off by default, so a newly added fitter leaves the rect alone until a mode is chosen.
    aspectMode = AspectMode::Off;
    aspectRatio = 1.0f;
    UIComponentBase::Construct();
}

RectTransform* AspectRatioFitter::get_rectTransform() { return OwnRect(this, cachedRect); }

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (aspectMode == value)
        return;
    aspectMode = value;
    SetDirty();
}

// Accepts any number, including 0 and NaN; UpdateRect decides whether the ratio can be used.
void AspectRatioFitter::set_aspectRatio(float value)
{
    if (aspectRatio == value)
        return;
    aspectRatio = value;
    SetDirty();
}

void AspectRatioFitter::SetDirty()
{
    if (CallIsActive())
        UpdateRect();
}

// Turns a wanted size into a sizeDelta, which is measured relative to the distance between the
// anchors. In a parent 400 wide with anchors at 0 and 1, a width of 300 needs 300 - 400 * 1 =
// -100; with both anchors at 0.5 it needs 300.
float AspectRatioFitter::SizeDeltaFor(float size, int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    const Vector2 parent = rect->ParentRectSize();
    const float span = axis == 0 ? rect->get_anchorMax().x - rect->get_anchorMin().x
                                 : rect->get_anchorMax().y - rect->get_anchorMin().y;
    return size - (axis == 0 ? parent.x : parent.y) * span;
}

void AspectRatioFitter::UpdateRect()
{
    if (!CallIsActive())
        return;
    // Cleared before the early returns below, so switching to Off or to an unusable ratio leaves
    // nothing recorded as driven.
    tracker.Clear();
    RectTransform* rect = get_rectTransform();
    if (IsMissing(rect) || aspectMode == AspectMode::Off)
        return;
    // A ratio of 0 or one that is not finite has no size to give: the rect stays as it is.
    if (!(std::isfinite(aspectRatio) && aspectRatio != 0.0f))
        return;
    const Rect r = rect->get_rect();
    switch (aspectMode)
    {
    case AspectMode::WidthDrivesHeight:
        tracker.Add(this, rect, DrivenProperties::SizeDeltaY);
        // The ratio is width over height: a width of 200 with a ratio of 2 gives a height of 100.
        rect->SetSizeWithCurrentAnchors(1, r.get_width() / aspectRatio);
        break;
    case AspectMode::HeightDrivesWidth:
        tracker.Add(this, rect, DrivenProperties::SizeDeltaX);
        rect->SetSizeWithCurrentAnchors(0, r.get_height() * aspectRatio);
        break;
    case AspectMode::FitInside:
    case AspectMode::Cover:
    {
        tracker.Add(this, rect,
                    DrivenProperties::Anchors | DrivenProperties::AnchoredPosition | DrivenProperties::SizeDelta);
        // The anchors are stretched over the parent before any size is computed, because
        // SizeDeltaFor reads them. With this stretch, a delta of 0 on an axis means the parent's
        // full size there.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(1.0f, 1.0f));
        rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
        const Vector2 parent = rect->ParentRectSize();
        // True when the parent is wider than the ratio asks for, so that a rect of the parent's
        // full height leaves room at the sides.
        const bool wider = parent.y * aspectRatio < parent.x;
        // Picks which axis fills the parent. For a 400x200 parent and a ratio of 1, wider is true:
        // FitInside keeps the height and gets a delta of (-200, 0), making 200x200, while Cover
        // keeps the width and gets (0, 200), making 400x400.
        if (wider != (aspectMode == AspectMode::FitInside))
            rect->set_sizeDelta(Vector2(0.0f, SizeDeltaFor(parent.x / aspectRatio, 1)));
        else
            rect->set_sizeDelta(Vector2(SizeDeltaFor(parent.y * aspectRatio, 0), 0.0f));
        break;
    }
    default:
        break;
    }
}

// Drops the record and requests a rebuild, but does not itself put back the earlier size or
// anchors.
void AspectRatioFitter::OnDisable()
{
    tracker.Clear();
    LayoutRebuilder::RequestLayoutRebuild(get_rectTransform());
}

namespace detail
{
// Serves the linker in the same way as LinkCanvasScaler, for the definitions of both fitters.
void LinkFitters() {}
} // namespace detail
} // namespace MovraEngine::UI
