/*
 * Places or sizes UI objects against an area and registers both component classes with the
 * scripting layer. Start caches the transform, root and camera, joins the shared listener list and
 * runs the first Update. An Update picks the area from the container's widget, its panel, its
 * contents or the camera, in that order, works out a point or a size, and writes it only if it
 * differs. In play mode a run-once component then switches itself off, and later screen-size
 * notices reach it through the list, which calls Update directly.
 */
#include "game/ui-widgets/root/UIAnchor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Null until the first Add creates it, so the functions that read it test for null first. Anchors
// and stretches share this one list.
GrowList<MovraEngine::MovraBehaviour*>* s_SizeListeners = nullptr;

tressel::ClassDef<UIAnchor, MovraEngine::MovraBehaviour> s_UIAnchor(
    kToolkitImage, kToolkitNamespace, "UIAnchor",
    [](tressel::ClassBuilder<UIAnchor>& c)
    {
        GrowList<MovraEngine::MovraBehaviour*>::ListClass();
        c.Constructor<&UIAnchor::Ctor>();
        c.Field("viewCamera", &UIAnchor::viewCamera);
        c.Field("container", &UIAnchor::container);
        c.Field("side", &UIAnchor::side);
        c.Field("runOnce", &UIAnchor::runOnce);
        c.Field("offsetFraction", &UIAnchor::offsetFraction);
        c.Field("offsetPixels", &UIAnchor::offsetPixels);
        c.Field("legacyWidgetContainer", &UIAnchor::legacyWidgetContainer);
        // The registered names differ from the C++ members: mTrans is cachedTransform and mRect is
        // area. Renaming a member must leave the string alone, or lookups by the registered name
        // change.
        c.Field("mTrans", &UIAnchor::cachedTransform, tressel::kFieldPrivate);
        c.Field("mRect", &UIAnchor::area, tressel::kFieldPrivate);
        c.Field("mRoot", &UIAnchor::root, tressel::kFieldPrivate);
        c.Field("mStarted", &UIAnchor::started, tressel::kFieldPrivate);
        c.StaticField("screenSizeListeners", &s_SizeListeners, tressel::kFieldPrivate);
        c.Method<&UIAnchor::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchor::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchor::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIAnchor::OnScreenSizeChanged>("ScreenSizeChanged", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIStretch, MovraEngine::MovraBehaviour> s_UIStretch(
    kToolkitImage, kToolkitNamespace, "UIStretch",
    [](tressel::ClassBuilder<UIStretch>& c)
    {
        c.Constructor<&UIStretch::Ctor>();
        c.Field("viewCamera", &UIStretch::viewCamera);
        c.Field("container", &UIStretch::container);
        c.Field("stretchStyle", &UIStretch::stretchStyle);
        c.Field("runOnce", &UIStretch::runOnce);
        c.Field("relativeSize", &UIStretch::relativeSize);
        c.Field("initialSize", &UIStretch::initialSize);
        c.Field("borderPadding", &UIStretch::borderPadding);
        c.Field("legacyWidgetContainer", &UIStretch::legacyWidgetContainer);
        c.Field("mTrans", &UIStretch::cachedTransform, tressel::kFieldPrivate);
        c.Field("mWidget", &UIStretch::widget, tressel::kFieldPrivate);
        c.Field("mPanel", &UIStretch::panel, tressel::kFieldPrivate);
        c.Field("mRoot", &UIStretch::root, tressel::kFieldPrivate);
        c.Field("mRect", &UIStretch::area, tressel::kFieldPrivate);
        c.Field("mStarted", &UIStretch::started, tressel::kFieldPrivate);
        c.Method<&UIStretch::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UIStretch::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIStretch::Update>("Update", MovraEngine::kPrivateMethod);
        // The same C++ method name is registered as ScreenSizeChanged on the anchor but as
        // ScreenRatioChanged here.
        c.Method<&UIStretch::OnScreenSizeChanged>("ScreenRatioChanged", MovraEngine::kPrivateMethod);
    });

// Callers pass null pointers straight in, for example the widget of a missing container, so this
// test comes before any member call on the object.
bool FitAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// With the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
float RoundHalfEvenF(float value) { return std::nearbyint(value); }

// The screen in a panel's units: centred, scaled by the root's layout height.
Rect ScreenArea(UIRoot* root)
{
    // With a 1920 x 1080 screen and a layout height of 720, s is 720 / 1080 * 0.5 = 1/3, so the
    // area is (-640, -360) with size 1280 x 720. Without a root, or with a zero height, s stays
    // 0.5 and one unit is one pixel.
    const float w = static_cast<float>(MovraEngine::Screen::get_width());
    const float h = static_cast<float>(MovraEngine::Screen::get_height());
    float s = 0.5f;
    if (FitAlive(root) && h > 0.0f)
        s = static_cast<float>(root->get_layoutHeight()) / h * 0.5f;
    return Rect(-w * s, -h * s, 2.0f * w * s, 2.0f * h * s);
}

// The clip region holds its centre in x and y and its size in z and w, while a Rect starts at its
// minimum corner. A region (10, 0, 200, 100) becomes a Rect at (-90, -50) of 200 x 100.
Rect ClipArea(UIPanel* panel)
{
    const MovraEngine::Vector4 r = panel->get_finalClipRegion();
    return Rect(r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w);
}

// Drops the depth: only the x and y extent of the bounds takes part in placing and sizing.
Rect BoundsArea(const MovraEngine::Bounds& b)
{
    const Vector3 min = b.get_min();
    const Vector3 size = b.get_size();
    return Rect(min.x, min.y, size.x, size.y);
}

// Gives the point in the area's own space with y pointing up, so the top sides use yMax. Center
// and any value outside the enum take the default branch, the middle of the area.
Vector3 SidePoint(const Rect& a, int32_t side)
{
    const float cx = a.get_x() + a.get_width() * 0.5f;
    const float cy = a.get_y() + a.get_height() * 0.5f;
    switch (side)
    {
    case UIAnchor::BottomLeft: return Vector3(a.get_xMin(), a.get_yMin(), 0.0f);
    case UIAnchor::Left: return Vector3(a.get_xMin(), cy, 0.0f);
    case UIAnchor::TopLeft: return Vector3(a.get_xMin(), a.get_yMax(), 0.0f);
    case UIAnchor::Top: return Vector3(cx, a.get_yMax(), 0.0f);
    case UIAnchor::TopRight: return Vector3(a.get_xMax(), a.get_yMax(), 0.0f);
    case UIAnchor::Right: return Vector3(a.get_xMax(), cy, 0.0f);
    case UIAnchor::BottomRight: return Vector3(a.get_xMax(), a.get_yMin(), 0.0f);
    case UIAnchor::Bottom: return Vector3(cx, a.get_yMin(), 0.0f);
    default: return Vector3(cx, cy, 0.0f);
    }
}

// Compares exactly, so even the smallest difference counts as a change and is written.
bool SameVector(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// A switched-off animation does not hold an anchor back, even if it still reports that it is
// playing.
bool AnimationMovesObject(MovraEngine::Animation* animation)
{
    return FitAlive(animation) && animation->get_enabled() && animation->get_isPlaying();
}

// A stretch waits for any playing animation, enabled or not.
bool AnimationPlays(MovraEngine::Animation* animation) { return FitAlive(animation) && animation->get_isPlaying(); }
} // namespace

// --- the screen-size notice ---

void UIScreenSizeNotice::Add(MovraEngine::MovraBehaviour* listener)
{
    if (s_SizeListeners == nullptr)
        s_SizeListeners = GrowList<MovraEngine::MovraBehaviour*>::New();
    // The same component can arrive more than once, since a stretch repeats its Awake when its
    // cached transform is gone. Without this test it would run several times per notice.
    if (!s_SizeListeners->Contains(listener))
        s_SizeListeners->Add(listener);
    // The event camera's handlers may have been cleared since (a new session).
    std::vector<UICamera::ScreenResizeHandler>& handlers = UICamera::onScreenSizeChanged;
    // Looks for the handler on every Add, even for a listener already in the list, so Notify is
    // put back when missing and never registered twice by this function.
    if (std::find(handlers.begin(), handlers.end(), &UIScreenSizeNotice::Notify) == handlers.end())
        handlers.push_back(&UIScreenSizeNotice::Notify);
}

void UIScreenSizeNotice::Remove(MovraEngine::MovraBehaviour* listener)
{
    // Leaves Notify registered on the event camera even when the list becomes empty; Notify then
    // returns at once.
    if (s_SizeListeners != nullptr)
        s_SizeListeners->Remove(listener);
}

void UIScreenSizeNotice::Notify()
{
    if (s_SizeListeners == nullptr || s_SizeListeners->count == 0)
        return;
    // In the order the listeners were added, over a copy: a listener may leave the list (or
    // another one may) while it runs, and one that left is not called.
    GrowList<MovraEngine::MovraBehaviour*>* order = GrowList<MovraEngine::MovraBehaviour*>::New();
    for (int32_t i = 0; i < s_SizeListeners->count; ++i)
        order->Add(s_SizeListeners->items->Items()[i]);
    for (int32_t i = 0; i < order->count; ++i)
    {
        MovraEngine::MovraBehaviour* listener = order->items->Items()[i];
        // Checked just before each call, because an earlier listener in this pass may have removed
        // this one. A listener added during the pass is not in the copy and waits for the next
        // notice.
        if (!FitAlive(listener) || !s_SizeListeners->Contains(listener))
            continue;
        // The list holds plain behaviours, so the type is found here. A listener that is neither
        // an anchor nor a stretch is passed over without a call.
        if (UIAnchor* anchor = MovraEngine::AsInstance<UIAnchor>(listener))
            anchor->OnScreenSizeChanged();
        else if (UIStretch* stretch = MovraEngine::AsInstance<UIStretch>(listener))
            stretch->OnScreenSizeChanged();
    }
}

// --- UIAnchor ---

void UIAnchor::Ctor()
{
    // Needed because the zero value of side means BottomLeft, not Center.
    side = Center;
    runOnce = true;
}

void UIAnchor::Awake()
{
    cachedTransform = get_transform();
    cachedAnimation = GetComponent<MovraEngine::Animation>();
    UIScreenSizeNotice::Add(this);
}

void UIAnchor::OnDestroy() { UIScreenSizeNotice::Remove(this); }

// The awake steps run from start: the demo data tool runs awake steps without engine
// bodies, and a failed awake would store the component switched off.
void UIAnchor::Start()
{
    // Must come first: the Update below relies on the cached animation, and joining the listener
    // list happens here too.
    Awake();
    // Moves an old widget reference into container, but only when container is unset, so an
    // explicit container wins. Clearing the old field leaves one source for the area.
    if (!FitAlive(container) && FitAlive(legacyWidgetContainer))
    {
        container = legacyWidgetContainer->get_gameObject();
        legacyWidgetContainer = nullptr;
    }
    // Found before the camera, because the second camera fallback searches below this root.
    root = FindComponentUpward<UIRoot>(get_gameObject());
    if (!FitAlive(viewCamera))
    {
        viewCamera = CameraRenderingLayer(get_gameObject()->get_layer());
        if (!FitAlive(viewCamera) && FitAlive(root))
            viewCamera = root->GetComponentInChildren<MovraEngine::Camera>();
    }
    Update();
    // Set after the first placement, so a notice arriving before Start has finished finds nothing
    // to redo.
    started = true;
}

void UIAnchor::OnScreenSizeChanged()
{
    // A run-once anchor has switched itself off after placing, so this direct call is what moves
    // it again. With runOnce off the regular Update already follows the screen, and nothing is
    // needed here.
    if (started && runOnce)
        Update();
}

void UIAnchor::Update()
{
    // Returns before the switch-off at the end, so a run-once anchor stays enabled and places
    // itself once the animation has stopped.
    if (AnimationMovesObject(cachedAnimation))
        return;
    if (!FitAlive(cachedTransform))
        cachedTransform = get_transform();
    const bool hasContainer = FitAlive(container);
    UIWidget* widget = hasContainer ? container->GetComponent<UIWidget>() : nullptr;
    UIPanel* panel = hasContainer ? container->GetComponent<UIPanel>() : nullptr;
    bool cameraCase = false;
    if (FitAlive(widget))
    {
        MovraEngine::Transform* parent = container->get_transform()->get_parent();
        // Measured in the space of the container's parent, the same parent that later carries the
        // point to world space.
        area = BoundsArea(widget->ComputeCornerBounds(parent));
    }
    else if (FitAlive(panel))
        area = panel->get_clipMode() != 0 ? ClipArea(panel) : ScreenArea(root);
    else if (hasContainer)
    {
        MovraEngine::Transform* content = container->get_transform();
        MovraEngine::Transform* parent = content->get_parent();
        area = BoundsArea(UIWidgetMath::RelativeWidgetBounds(FitAlive(parent) ? parent : content, content));
    }
    else if (FitAlive(viewCamera))
    {
        // This area is in screen pixels, not UI units; cameraCase makes the code below convert the
        // point through the camera instead of a transform.
        area = viewCamera->get_pixelRect();
        cameraCase = true;
    }
    else
        return;

    Vector3 p = SidePoint(area, side);
    // The fraction is of the area's size, and the pixel offset is added unscaled. For the right
    // side of an area from 0 to 800, a fraction of -0.1 and an offset of 5 give 800 + 5 - 80 =
    // 725.
    p.x += offsetPixels.x + offsetFraction.x * area.get_width();
    p.y += offsetPixels.y + offsetFraction.y * area.get_height();
    const Vector3 current = cachedTransform->get_position();
    if (cameraCase)
    {
        // Whole pixels are used only for an orthographic camera; under a perspective camera the
        // point keeps its fraction.
        if (viewCamera->get_orthographic())
        {
            p.x = RoundHalfEvenF(p.x);
            p.y = RoundHalfEvenF(p.y);
        }
        // ScreenToWorldPoint needs a depth, so the object's present distance from the camera is
        // used. It then moves across the view without coming nearer or going farther.
        p.z = viewCamera->WorldToScreenPoint(current).z;
        p = viewCamera->ScreenToWorldPoint(p);
    }
    else
    {
        p.x = RoundHalfEvenF(p.x);
        p.y = RoundHalfEvenF(p.y);
        // A clip region lies in the panel's own space, so the panel's transform takes the point to
        // world space. Bounds measured in the container's parent go through that parent instead.
        if (FitAlive(panel))
            p = panel->get_transformCached()->TransformPoint(p);
        else if (MovraEngine::Transform* parent = container->get_transform()->get_parent(); FitAlive(parent))
            p = parent->TransformPoint(p);
        // Anchoring moves the object in x and y only; its world depth is put back after the
        // transform.
        p.z = current.z;
    }
    if (!SameVector(p, current))
        cachedTransform->set_position(p);
    // Outside play mode the component stays enabled and keeps following its area. An Update that
    // returned early for lack of an area never gets here, so it is tried again.
    if (runOnce && MovraEngine::Application::get_isPlaying())
        set_enabled(false);
}

// --- UIStretch ---

void UIStretch::Ctor()
{
    runOnce = true;
    // The zero value would stretch to nothing, so the default is the full area. initialSize is a
    // divisor in Cover and Contain and must not have a zero side.
    relativeSize = Vector2(1.0f, 1.0f);
    initialSize = Vector2(1.0f, 1.0f);
}

void UIStretch::Awake()
{
    // Also runs again from Update when the cached transform is gone, and refreshes the widget and
    // panel along with it.
    cachedTransform = get_transform();
    cachedAnimation = GetComponent<MovraEngine::Animation>();
    widget = GetComponent<UIWidget>();
    panel = GetComponent<UIPanel>();
    UIScreenSizeNotice::Add(this);
}

void UIStretch::OnDestroy() { UIScreenSizeNotice::Remove(this); }

void UIStretch::Start()
{
    Awake();
    if (!FitAlive(container) && FitAlive(legacyWidgetContainer))
    {
        container = legacyWidgetContainer->get_gameObject();
        legacyWidgetContainer = nullptr;
    }
    // Unlike the anchor, a stretch looks for a camera only by layer and does not try one below the
    // root.
    if (!FitAlive(viewCamera))
        viewCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    // Must be known before Update, which needs the root for an unclipped panel's screen area and
    // for turning camera pixels into UI units.
    root = FindComponentUpward<UIRoot>(get_gameObject());
    Update();
    started = true;
}

void UIStretch::OnScreenSizeChanged()
{
    if (started && runOnce)
        Update();
}

MovraEngine::Vector2 UIStretch::StretchedSize(int32_t style, float w, float h, Vector2 current, Vector2 relative,
                                              Vector2 initial)
{
    // An axis that a style does not stretch keeps its current value. FromHeight takes both sides
    // from the height: with h = 600 and relative (0.5, 1) the size is 300 x 600.
    switch (style)
    {
    case Width: return Vector2(w * relative.x, current.y);
    case Height: return Vector2(current.x, h * relative.y);
    case WidthAndHeight: return Vector2(w * relative.x, h * relative.y);
    case FromHeight: return Vector2(h * relative.x, h * relative.y);
    case Cover:
        // Fills the whole area and lets one side run over, keeping the proportions of initial. For
        // 100 x 100 in an area of 200 x 100, 1 < 2 picks the full width and gives 200 x 200.
        if (initial.x / initial.y < w / h)
            return Vector2(w, initial.y * (w / initial.x));
        return Vector2(initial.x * (h / initial.y), h);
    case Contain:
        // The opposite test keeps the result inside the area: the same 100 x 100 in 200 x 100
        // fails 1 > 2, takes the full height and stays 100 x 100.
        if (initial.x / initial.y > w / h)
            return Vector2(w, initial.y * (w / initial.x));
        return Vector2(initial.x * (h / initial.y), h);
    default: return current;
    }
}

void UIStretch::Update()
{
    if (stretchStyle == Off || AnimationPlays(cachedAnimation))
        return;
    if (!FitAlive(cachedTransform))
        Awake();
    // Stays 1 for the container cases, whose areas are not camera pixels and so must not be
    // rescaled below.
    float adjustment = 1.0f;
    const bool hasContainer = FitAlive(container);
    UIWidget* containerWidget = hasContainer ? container->GetComponent<UIWidget>() : nullptr;
    UIPanel* containerPanel = hasContainer ? container->GetComponent<UIPanel>() : nullptr;
    if (FitAlive(containerWidget))
        area = BoundsArea(containerWidget->ComputeCornerBounds(cachedTransform->get_parent()));
    else if (FitAlive(containerPanel))
        area = containerPanel->get_clipMode() == 0 ? ScreenArea(root) : ClipArea(containerPanel);
    else if (hasContainer)
    {
        // Measures in the space of this object's parent, not the container's as the anchor does,
        // because the result becomes a local size or scale.
        MovraEngine::Transform* parent = cachedTransform->get_parent();
        MovraEngine::Transform* content = container->get_transform();
        area = BoundsArea(UIWidgetMath::RelativeWidgetBounds(FitAlive(parent) ? parent : content, content));
    }
    else if (FitAlive(viewCamera))
    {
        area = viewCamera->get_pixelRect();
        if (FitAlive(root))
            adjustment = root->get_pixelSizeAdjustment();
    }
    else
        return;

    float w = area.get_width();
    float h = area.get_height();
    // The adjustment only decides whether to rescale; the factor comes from the layout height. A
    // 1920 x 1080 camera area with a layout height of 720 becomes 1280 x 720. The test on h keeps
    // the division away from zero.
    if (adjustment != 1.0f && h > 1.0f)
    {
        const float f = FitAlive(root) ? static_cast<float>(root->get_layoutHeight()) / h : 1.0f;
        w *= f;
        h *= f;
    }
    const Vector3 scale = cachedTransform->get_localScale();
    const bool hasWidget = FitAlive(widget);
    // A widget's size is its width and height; without one the local scale stands in, so an axis
    // that is not stretched keeps its scale.
    const Vector2 current = hasWidget ? Vector2(static_cast<float>(widget->get_width()),
                                                static_cast<float>(widget->get_height()))
                                      : Vector2(scale.x, scale.y);
    const Vector2 size = StretchedSize(stretchStyle, w, h, current, relativeSize, initialSize);
    // Widgets and panels carry the size themselves, so their scale goes back to one. Leaving an
    // old scale in place would apply on top of the new size.
    Vector3 target(1.0f, 1.0f, 1.0f);
    if (hasWidget)
    {
        // A sprite's padding counts in its atlas's pixels.
        UISprite* sprite = MovraEngine::AsInstance<UISprite>(widget);
        UIAtlas* atlas = sprite != nullptr ? sprite->get_atlas() : nullptr;
        const float pixel = FitAlive(atlas) ? atlas->get_pixelSize() : 1.0f;
        // Skipped for Height so that the untouched width does not lose padding at every Update.
        // With a size of 100, a padding of 4 and a pixel size of 0.5 the width becomes 98.
        if (stretchStyle != Height)
            widget->set_width(static_cast<int32_t>(RoundHalfEvenF(size.x - pixel * borderPadding.x)));
        if (stretchStyle != Width)
            widget->set_height(static_cast<int32_t>(RoundHalfEvenF(size.y - pixel * borderPadding.y)));
    }
    else if (FitAlive(panel))
    {
        // Reads the whole region and changes only the stretched sides, so the centre in x and y
        // and the other side survive the write.
        MovraEngine::Vector4 b = panel->get_baseClipRegion();
        if (stretchStyle != Width)
            b.w = size.y - borderPadding.y;
        if (stretchStyle != Height)
            b.z = size.x - borderPadding.x;
        panel->set_baseClipRegion(b);
    }
    else
        target = Vector3(stretchStyle == Height ? size.x : size.x - borderPadding.x,
                         stretchStyle == Width ? size.y : size.y - borderPadding.y, scale.z);
    // In the plain scale case the padding was taken off the stretched axes only and z kept its
    // value, so repeated runs over the same area settle on one scale.
    if (!SameVector(scale, target))
        cachedTransform->set_localScale(target);
    if (runOnce && MovraEngine::Application::get_isPlaying())
        set_enabled(false);
}

// A call from another file makes the linker take this object file out of a static library, and
// with it the static class definitions above.
void detail::LinkUIAnchor() {}
} // namespace XUI
