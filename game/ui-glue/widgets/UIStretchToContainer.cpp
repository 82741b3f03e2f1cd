/*
 * Fits a widget to the rectangle of a container object, either by rewriting the widget's own
 * rectangle or by scaling and moving its transform. Start subscribes to resize notices and runs
 * Execute, which calls Fit and may then switch the component off. Both Fit methods begin with
 * ContainerRect, which fills fitRect and hands back the panel or parent to convert it from; each
 * then carries the rectangle out of that space before it writes.
 */
#include "game/ui-glue/widgets/UIStretchToContainer.h"

#include "game/lua/LuaBinder.h"
#include "game/ui-glue/widgets/UIBoundsAnchor.h"
#include "game/ui-toolkit/ComponentSearch.h"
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
using MovraEngine::Transform;
using MovraEngine::Vector3;

bool FitterAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Registered once per concrete fitter, because the base's own ClassDef has no builder; a new field
// in UIContainerFitter that needs registering belongs here. The kRunTime fields are not
// serialized, as CacheReferences, ContainerRect and Start fill them again. Awake is absent from
// the list: Start calls it directly.
template <class T> void FitterFields(tressel::ClassBuilder<T>& c)
{
    constexpr auto kRunTime = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.template Constructor<&T::Ctor>();
    c.Field("container", &T::container);
    c.Field("runOnlyOnce", &T::runOnlyOnce);
    c.Field("widget", &T::widget, kRunTime);
    c.Field("ownTransform", &T::ownTransform, kRunTime);
    c.Field("fitRect", &T::fitRect, kRunTime);
    c.Field("root", &T::root, kRunTime);
    c.Field("cached", &T::cached, kRunTime);
    c.Field("started", &T::started, kRunTime);
    c.template Method<&T::Fit>("Fit");
    c.template Method<&T::Execute>("Execute");
    c.template Method<&T::Start>("Start", MovraEngine::kPrivateMethod);
    c.template Method<&T::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    c.template Method<&T::ScreenSizeChanged>("ScreenSizeChanged", MovraEngine::kPrivateMethod);
}

tressel::ClassDef<UIContainerFitter, MovraEngine::MovraBehaviour> s_UIContainerFitter("Game.dll", "",
                                                                                      "UIContainerFitter");
tressel::ClassDef<UIStretchToContainer, UIContainerFitter> s_UIStretchToContainer(
    "Game.dll", "", "UIStretchToContainer", [](tressel::ClassBuilder<UIStretchToContainer>& c) { FitterFields(c); });
tressel::ClassDef<UIScaleToContainer, UIContainerFitter> s_UIScaleToContainer(
    "Game.dll", "", "UIScaleToContainer", [](tressel::ClassBuilder<UIScaleToContainer>& c) { FitterFields(c); });

Rect RectOfBounds(const MovraEngine::Bounds& b)
{
    const Vector3 min = b.get_min(), size = b.get_size();
    return Rect(min.x, min.y, size.x, size.y);
}

// The limit applies to the squared distance, so 1e-10 stands for a distance of 1e-5: a gap of
// 0.001 on one axis gives 1e-6 and counts, one of 0.000001 gives 1e-12 and does not.
bool Differs(Vector3 a, Vector3 b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz >= 1e-10f;
}
} // namespace

void UIContainerFitter::CacheReferences()
{
    if (cached)
        return;
    cached = true;
    ownTransform = get_transform();
    root = FindComponentUpward<UIRoot>(get_gameObject());
    widget = GetComponent<UIWidget>();
}

void UIContainerFitter::SubscribeResize() { UIContainerFitNotice::Add(this); }
// Has to undo the Add made from Start before the component goes away, or the notice would be left
// with a destroyed fitter.
void UIContainerFitter::UnsubscribeResize() { UIContainerFitNotice::Remove(this); }

bool UIContainerFitter::ContainerRect(UIPanel*& panel, Transform*& containerParent)
{
    CacheReferences();
    panel = nullptr;
    containerParent = nullptr;
    // Both Fit methods use widget without testing it, so they depend on this early return.
    if (!FitterAlive(widget))
        return false;
    const bool hasContainer = FitterAlive(container);
    UIWidget* wc = hasContainer ? container->GetComponent<UIWidget>() : nullptr;
    // A widget on the container wins over a panel. The panel is looked up only when there is no
    // widget, so a non-null panel also tells the callers that fitRect is in the panel's space.
    if (hasContainer && !FitterAlive(wc))
        panel = container->GetComponent<UIPanel>();
    // A result that fails the engine's object test becomes a real nullptr, here and for
    // containerParent below, so that later code and both callers can compare plain pointers.
    if (!FitterAlive(panel))
        panel = nullptr;
    if (hasContainer)
        containerParent = container->get_transform()->get_parent();
    if (!FitterAlive(containerParent))
        containerParent = nullptr;
    if (FitterAlive(wc))
        fitRect = RectOfBounds(wc->ComputeCornerBounds(containerParent));
    else if (panel != nullptr && panel->get_clipMode() != 0)
    {
        // The region holds its centre in x and y and its size in z and w, while Rect takes the low
        // corner: (10, 20, 200, 100) gives x = 10 - 100 = -90 and y = 20 - 50 = -30, still 200 by
        // 100.
        const MovraEngine::Vector4 r = panel->get_finalClipRegion();
        fitRect = Rect(r.x - r.z * 0.5f, r.y - r.w * 0.5f, r.z, r.w);
    }
    else if (panel != nullptr)
        fitRect = ScreenLayoutRect(root, static_cast<float>(MovraEngine::Screen::get_width()),
                                   static_cast<float>(MovraEngine::Screen::get_height()));
    else if (hasContainer)
    {
        Transform* content = container->get_transform();
        fitRect = RectOfBounds(
            UIWidgetMath::RelativeWidgetBounds(containerParent != nullptr ? containerParent : content, content));
    }
    else
        return false;
    // Not positive in both directions (the smallest float is 1.4e-45): nothing to cover.
    return !(fitRect.get_width() < 1.4e-45f && fitRect.get_height() < 1.4e-45f);
}

// --- stretch ---

void UIStretchToContainer::Start()
{
    Awake();
    Execute();
    // Set last, so that ScreenSizeChanged ignores a notice arriving before the first fit is done.
    started = true;
}

void UIStretchToContainer::Execute()
{
    Fit();
    if (runOnlyOnce && MovraEngine::Application::get_isPlaying())
        set_enabled(false);
}

void UIStretchToContainer::ScreenSizeChanged()
{
    if (started && runOnlyOnce)
        Execute();
}

void UIStretchToContainer::Fit()
{
    UIPanel* panel = nullptr;
    Transform* containerParent = nullptr;
    if (!ContainerRect(panel, containerParent))
        return;
    Vector3 p0(fitRect.get_xMin(), fitRect.get_yMin(), 0.0f);
    Vector3 p1(fitRect.get_xMax(), fitRect.get_yMax(), 0.0f);
    Transform* from = panel != nullptr ? panel->get_transform() : containerParent;
    if (from != nullptr)
    {
        // World space is the bridge: out of the panel or the container's parent, then into the
        // widget's parent. A widget without a parent keeps the world values.
        Transform* widgetParent = ownTransform->get_parent();
        p0 = from->TransformPoint(p0);
        p1 = from->TransformPoint(p1);
        if (FitterAlive(widgetParent))
        {
            p0 = widgetParent->InverseTransformPoint(p0);
            p1 = widgetParent->InverseTransformPoint(p1);
        }
    }
    // The size is the difference of the converted corners, so scaling between the two spaces is
    // already in it: corners 200 apart under a parent scaled by 2 end up 400 apart in an unscaled
    // one.
    widget->SetRect(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y);
}

// --- scale ---

void UIScaleToContainer::Start()
{
    Awake();
    Execute();
    started = true;
}

void UIScaleToContainer::Execute()
{
    Fit();
    if (runOnlyOnce && MovraEngine::Application::get_isPlaying())
        set_enabled(false);
}

void UIScaleToContainer::ScreenSizeChanged()
{
    if (started && runOnlyOnce)
        Execute();
}

void UIScaleToContainer::Fit()
{
    UIPanel* panel = nullptr;
    Transform* containerParent = nullptr;
    if (!ContainerRect(panel, containerParent))
        return;
    // A widget of 100 by 50 in a rectangle of 300 by 200 gets (3, 4, 1): the axes are independent,
    // so its proportions may change.
    const Vector3 scale(fitRect.get_width() / static_cast<float>(widget->get_width()),
                        fitRect.get_height() / static_cast<float>(widget->get_height()), 1.0f);
    if (Differs(scale, ownTransform->get_localScale()))
        ownTransform->set_localScale(scale);
    Vector3 c(SnapHalfToEven(fitRect.get_x() + fitRect.get_width() * 0.5f),
              SnapHalfToEven(fitRect.get_y() + fitRect.get_height() * 0.5f), 0.0f);
    if (panel != nullptr)
        c = panel->get_transform()->TransformPoint(c);
    else if (containerParent != nullptr)
        c = containerParent->TransformPoint(c);
    const Vector3 current = ownTransform->get_position();
    // Keeping the current world z limits the move to x and y and takes depth out of the comparison
    // below.
    c.z = current.z;
    if (Differs(c, current))
        ownTransform->set_position(c);
}

// Only Fit is exposed, so a script's call never switches the component off and does not need Start
// to have run; ContainerRect fills the cached references on demand.
void detail::AddUIStretchToContainerLua()
{
    Game::LuaClass<UIStretchToContainer>("UIStretchToContainer")
        .Base("Component")
        .Method<&UIStretchToContainer::Fit>("Fit")
        .Commit();
    Game::LuaClass<UIScaleToContainer>("UIScaleToContainer").Base("Component").Method<&UIScaleToContainer::Fit>("Fit").Commit();
}

void detail::LinkUIStretchToContainer()
{
    (void)s_UIContainerFitter;
    (void)s_UIStretchToContainer;
    (void)s_UIScaleToContainer;
}
} // namespace XUI
