#include "game/ui-glue/widgets/UIBoundsAnchor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/ui-glue/widgets/UIStretchToContainer.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/GrowList.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetMath.h"
#include "game/ui-widgets/widgets/UIWidget.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/Rendering/GraphicsSettings.h"

namespace XUI
{
namespace
{
using MovraEngine::Rect;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

GrowList<MovraEngine::MovraBehaviour*>* s_FitListeners = nullptr;

bool AnchorAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIBoundsAnchor, MovraEngine::MovraBehaviour> s_UIBoundsAnchor(
    "Game.dll", "", "UIBoundsAnchor",
    [](tressel::ClassBuilder<UIBoundsAnchor>& c)
    {
        constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
        GrowList<MovraEngine::MovraBehaviour*>::ListClass();
        c.Constructor<&UIBoundsAnchor::Ctor>();
        c.Field("uiCamera", &UIBoundsAnchor::uiCamera);
        c.Field("container", &UIBoundsAnchor::container);
        c.Field("side", &UIBoundsAnchor::side);
        c.Field("pivot", &UIBoundsAnchor::pivot);
        c.Field("runOnlyOnce", &UIBoundsAnchor::runOnlyOnce);
        c.Field("relativeOffset", &UIBoundsAnchor::relativeOffset);
        c.Field("pixelOffset", &UIBoundsAnchor::pixelOffset);
        c.Field("widgetContainer", &UIBoundsAnchor::widgetContainer, tressel::kFieldPrivate);
        c.Field("cachedTransform", &UIBoundsAnchor::cachedTransform, kRunTime);
        c.Field("cachedAnimation", &UIBoundsAnchor::cachedAnimation, kRunTime);
        c.Field("anchorRect", &UIBoundsAnchor::anchorRect, kRunTime);
        c.Field("root", &UIBoundsAnchor::root, kRunTime);
        c.Field("started", &UIBoundsAnchor::started, kRunTime);
        c.StaticField("fitListeners", &s_FitListeners, tressel::kFieldPrivate);
        c.Method<&UIBoundsAnchor::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIBoundsAnchor::Update>("Update", MovraEngine::kPrivateMethod);
        c.Method<&UIBoundsAnchor::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&UIBoundsAnchor::ScreenSizeChanged>("ScreenSizeChanged", MovraEngine::kPrivateMethod);
    });

Rect BoundsRect(const MovraEngine::Bounds& b)
{
    const Vector3 min = b.get_min();
    const Vector3 size = b.get_size();
    return Rect(min.x, min.y, size.x, size.y);
}
} // namespace

// --- the screen-size notice ---

void UIContainerFitNotice::Add(MovraEngine::MovraBehaviour* listener)
{
    if (s_FitListeners == nullptr)
        s_FitListeners = GrowList<MovraEngine::MovraBehaviour*>::New();
    if (!s_FitListeners->Contains(listener))
        s_FitListeners->Add(listener);
    // The event camera's handlers may have been cleared since (a new session).
    std::vector<UICamera::ScreenResizeHandler>& handlers = UICamera::onScreenSizeChanged;
    if (std::find(handlers.begin(), handlers.end(), &UIContainerFitNotice::Notify) == handlers.end())
        handlers.push_back(&UIContainerFitNotice::Notify);
}

void UIContainerFitNotice::Remove(MovraEngine::MovraBehaviour* listener)
{
    if (s_FitListeners != nullptr)
        s_FitListeners->Remove(listener);
}

void UIContainerFitNotice::Notify()
{
    if (s_FitListeners == nullptr)
        return;
    // By index from the end: a listener may leave the list while it runs.
    for (int32_t i = s_FitListeners->count - 1; i >= 0; --i)
    {
        if (i >= s_FitListeners->count)
            continue;
        MovraEngine::MovraBehaviour* listener = s_FitListeners->items->Items()[i];
        if (!AnchorAlive(listener))
            continue;
        if (auto* anchor = MovraEngine::AsInstance<UIBoundsAnchor>(listener))
            anchor->ScreenSizeChanged();
        else if (auto* stretch = MovraEngine::AsInstance<UIStretchToContainer>(listener))
            stretch->ScreenSizeChanged();
        else if (auto* scale = MovraEngine::AsInstance<UIScaleToContainer>(listener))
            scale->ScreenSizeChanged();
    }
}

float SnapHalfToEven(float value) { return std::nearbyint(value); }

Rect ScreenLayoutRect(UIRoot* root, float w, float h)
{
    float ratio = 0.5f;
    // A zero screen height would divide by zero: the default ratio stands.
    if (AnchorAlive(root) && h > 0.0f)
        ratio = static_cast<float>(root->get_layoutHeight()) / h * 0.5f;
    return Rect(-w * ratio, -h * ratio, 2.0f * w * ratio, 2.0f * h * ratio);
}

// --- UIBoundsAnchor ---

void UIBoundsAnchor::Ctor()
{
    side = Center;
    pivot = 4;
    runOnlyOnce = true;
}

Vector2 UIBoundsAnchor::GetPivotPoint(MovraEngine::Bounds b, int32_t pivot)
{
    const Vector3 min = b.get_min(), max = b.get_max(), c = b.get_center();
    switch (pivot)
    {
    case 0: return Vector2(min.x, max.y);
    case 1: return Vector2(c.x, max.y);
    case 2: return Vector2(max.x, max.y);
    case 3: return Vector2(min.x, c.y);
    case 5: return Vector2(max.x, c.y);
    case 6: return Vector2(min.x, min.y);
    case 7: return Vector2(c.x, min.y);
    case 8: return Vector2(max.x, min.y);
    default: return Vector2(c.x, c.y);
    }
}

Vector3 UIBoundsAnchor::SidePoint(Rect r, int32_t side)
{
    const float cx = r.get_x() + r.get_width() * 0.5f, cy = r.get_y() + r.get_height() * 0.5f;
    switch (side)
    {
    case Left: return Vector3(r.get_xMin(), cy, 0.0f);
    case TopLeft: return Vector3(r.get_xMin(), r.get_yMax(), 0.0f);
    case Top: return Vector3(cx, r.get_yMax(), 0.0f);
    case TopRight: return Vector3(r.get_xMax(), r.get_yMax(), 0.0f);
    case Right: return Vector3(r.get_xMax(), cy, 0.0f);
    case BottomRight: return Vector3(r.get_xMax(), r.get_yMin(), 0.0f);
    case Bottom: return Vector3(cx, r.get_yMin(), 0.0f);
    case Center: return Vector3(cx, cy, 0.0f);
    default: return Vector3(r.get_xMin(), r.get_yMin(), 0.0f);
    }
}

void UIBoundsAnchor::Awake()
{
    cachedTransform = get_transform();
    cachedAnimation = GetComponent<MovraEngine::Animation>();
    UIContainerFitNotice::Add(this);
}

void UIBoundsAnchor::OnDestroy() { UIContainerFitNotice::Remove(this); }

// The awake steps run from here: the demo data tool wakes scripts without the engine's bodies,
// and a wake that fails would store the component switched off.
void UIBoundsAnchor::Start()
{
    Awake();
    if (!AnchorAlive(container) && AnchorAlive(widgetContainer))
    {
        container = widgetContainer->get_gameObject();
        widgetContainer = nullptr;
    }
    root = FindComponentUpward<UIRoot>(get_gameObject());
    if (!AnchorAlive(uiCamera))
        uiCamera = CameraRenderingLayer(get_gameObject()->get_layer());
    Place();
    started = true;
}

void UIBoundsAnchor::ScreenSizeChanged()
{
    if (started && runOnlyOnce)
        Place();
}

void UIBoundsAnchor::Place()
{
    if (AnchorAlive(cachedAnimation) && cachedAnimation->get_enabled() && cachedAnimation->get_isPlaying())
        return;
    if (!AnchorAlive(cachedTransform))
        cachedTransform = get_transform();
    const bool hasContainer = AnchorAlive(container);
    UIWidget* wc = hasContainer ? container->GetComponent<UIWidget>() : nullptr;
    UIPanel* pc = hasContainer ? container->GetComponent<UIPanel>() : nullptr;
    MovraEngine::Transform* containerParent = hasContainer ? container->get_transform()->get_parent() : nullptr;
    bool cameraMode = false;
    if (AnchorAlive(wc))
        anchorRect = BoundsRect(wc->ComputeCornerBounds(containerParent));
    else if (AnchorAlive(pc) && pc->get_clipMode() != 0)
    {
        const MovraEngine::Vector4 r = pc->get_finalClipRegion();
        anchorRect = Rect(r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w);
    }
    else if (AnchorAlive(pc))
        anchorRect = ScreenLayoutRect(root, static_cast<float>(MovraEngine::Screen::get_width()),
                                      static_cast<float>(MovraEngine::Screen::get_height()));
    else if (hasContainer)
    {
        MovraEngine::Transform* content = container->get_transform();
        anchorRect = BoundsRect(UIWidgetMath::RelativeWidgetBounds(AnchorAlive(containerParent) ? containerParent : content,
                                                                   content));
    }
    else if (AnchorAlive(uiCamera))
    {
        anchorRect = uiCamera->get_pixelRect();
        cameraMode = true;
    }
    else
        return;

    Vector3 v = SidePoint(anchorRect, side);
    v.x += pixelOffset.x + anchorRect.get_width() * relativeOffset.x;
    v.y += pixelOffset.y + anchorRect.get_height() * relativeOffset.y;
    const Vector2 p = GetPivotPoint(UIWidgetMath::RelativeWidgetBounds(cachedTransform), pivot);
    v.x -= p.x;
    v.y -= p.y;
    const Vector3 current = cachedTransform->get_position();
    if (cameraMode)
    {
        if (uiCamera->get_orthographic())
        {
            v.x = SnapHalfToEven(v.x);
            v.y = SnapHalfToEven(v.y);
        }
        v.z = uiCamera->WorldToScreenPoint(current).z;
        v = uiCamera->ScreenToWorldPoint(v);
    }
    else
    {
        v.x = SnapHalfToEven(v.x);
        v.y = SnapHalfToEven(v.y);
        if (AnchorAlive(pc))
            v = pc->get_transform()->TransformPoint(v);
        else if (AnchorAlive(containerParent))
            v = containerParent->TransformPoint(v);
        v.z = current.z;
    }
    if (v.x != current.x || v.y != current.y || v.z != current.z)
        cachedTransform->set_position(v);
    if (runOnlyOnce)
        set_enabled(false);
}

void detail::AddUIBoundsAnchorLua()
{
    Game::LuaClass<UIBoundsAnchor>("UIBoundsAnchor")
        .Base("Component")
        .Field<&UIBoundsAnchor::uiCamera>("uiCamera")
        .Field<&UIBoundsAnchor::container>("container")
        .Field<&UIBoundsAnchor::side>("side")
        .Field<&UIBoundsAnchor::pivot>("pivot")
        .Field<&UIBoundsAnchor::runOnlyOnce>("runOnlyOnce")
        .Field<&UIBoundsAnchor::relativeOffset>("relativeOffset")
        .Field<&UIBoundsAnchor::pixelOffset>("pixelOffset")
        .Commit();
}

void detail::LinkUIBoundsAnchor() { (void)s_UIBoundsAnchor; }
} // namespace XUI
