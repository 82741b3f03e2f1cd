/*
 * Scrolls a panel so that a chosen child sits in its middle. Recentring finds the scroll view
 * above the component, hooks its drag-finished callbacks, picks the active child nearest to a
 * point shifted by the momentum, and may step to a neighbour after a long enough drag. That choice
 * and direct requests both end in one routine, which records the centred object, starts a spring
 * on the panel and notifies listeners. A separate click component centres its own object, through
 * the centring component if there is one above it, otherwise by springing a clipped panel
 * directly.
 */
#include "game/ui-glue/interaction/UICenterScrollViewOnChild.h"

#include <cfloat>
#include <cmath>
#include <string>

#include "game/lua/LuaBinder.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;

bool CentreAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// The slash in the registered name marks the callback as a type nested in the component.
tressel::ClassDef<UICenterScrollViewOnChild::CenteredObjectCallback, tressel::MulticastDelegate>
    s_CenteredObjectCallback("Game.dll", "", "UICenterScrollViewOnChild/CenteredObjectCallback");

tressel::ClassDef<UICenterScrollViewOnChild, MovraEngine::MovraBehaviour> s_UICenterScrollViewOnChild(
    "Game.dll", "", "UICenterScrollViewOnChild",
    [](tressel::ClassBuilder<UICenterScrollViewOnChild>& c)
    {
        c.Constructor<&UICenterScrollViewOnChild::Ctor>();
        c.Field("springStrength", &UICenterScrollViewOnChild::springStrength);
        c.Field("nextPageThreshold", &UICenterScrollViewOnChild::nextPageThreshold);
        c.Field("onFinished", &UICenterScrollViewOnChild::onFinished, tressel::kFieldNotSerialized);
        c.Field("onCenter", &UICenterScrollViewOnChild::onCenter, tressel::kFieldNotSerialized);
        c.Field("mScrollView", &UICenterScrollViewOnChild::scrollView, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("mCenteredObject", &UICenterScrollViewOnChild::centeredObject,
                tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&UICenterScrollViewOnChild::get_centeredObject>("get_centeredObject");
        c.Method<&UICenterScrollViewOnChild::CenterOn>("CenterOn");
        c.Method<&UICenterScrollViewOnChild::Recenter>("Recenter");
        c.Method<&UICenterScrollViewOnChild::CenterOnPoint>("CenterOnPoint");
        c.Method<&UICenterScrollViewOnChild::OnDragFinished>("OnDragFinished");
        c.Method<&UICenterScrollViewOnChild::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UICenterScrollViewOnChild::OnValidate>("OnValidate", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UICenterScrollViewOnClick, MovraEngine::MovraBehaviour> s_UICenterScrollViewOnClick(
    "Game.dll", "", "UICenterScrollViewOnClick",
    [](tressel::ClassBuilder<UICenterScrollViewOnClick>& c)
    { c.Method<&UICenterScrollViewOnClick::OnClick>("OnClick", MovraEngine::kPrivateMethod); });

// Corners 0 and 2 lie diagonally opposite, so their midpoint is the centre in world space: (0, 0,
// 0) and (4, 2, 0) give (2, 1, 0).
Vector3 PanelCentre(UIPanel* panel)
{
    tressel::ArrayOf<Vector3>* corners = panel->get_worldCorners();
    const Vector3 a = corners->Items()[0], b = corners->Items()[2];
    return Vector3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
}

// The scroll view and its bars use different delegate types for the same event, hence the
// template. The handler is looked up by name with zero parameters, so the registration of
// OnDragFinished above must keep that name and signature.
template <class Callback> Callback* DragFinishedTo(UICenterScrollViewOnChild* self)
{
    return static_cast<Callback*>(tressel::CreateDelegate(
        tressel::ClassOf<Callback>(), self,
        tressel::FindMethod(tressel::ClassOf<UICenterScrollViewOnChild>(), "OnDragFinished", 0).method));
}
} // namespace

void UICenterScrollViewOnChild::Ctor() { springStrength = 8.0f; }

// The threshold is compared with drags in both directions, so its sign must not matter: -40
// becomes 40. Zero turns paging off in Recenter.
void UICenterScrollViewOnChild::OnValidate() { nextPageThreshold = std::fabs(nextPageThreshold); }

// The delegates stay attached while the component is disabled, so the enabled test has to be made
// here.
void UICenterScrollViewOnChild::OnDragFinished()
{
    if (get_enabled())
        Recenter();
}

// The scroll view is looked up in Recenter, not here. Until that has succeeded, a call changes
// nothing and onCenter is not invoked.
void UICenterScrollViewOnChild::CenterOn(Transform* target)
{
    if (!CentreAlive(scrollView) || !CentreAlive(scrollView->get_panel()))
        return;
    CenterOnPoint(target, PanelCentre(scrollView->get_panel()));
}

void UICenterScrollViewOnChild::Recenter()
{
    Transform* own = get_transform();
    // With no children the method leaves before the lookup, so the drag callbacks are not attached
    // on such a call either.
    if (own->get_childCount() == 0)
        return;
    if (!CentreAlive(scrollView))
    {
        scrollView = FindComponentUpward<UIScrollView>(get_gameObject());
        if (!CentreAlive(scrollView))
        {
            scrollView = nullptr;
            const std::string text = XUITools::ShortTypeName(this) + kNoScrollViewText + "UIScrollView" +
                                     kNoScrollViewTail;
            MovraEngine::Debug::LogWarning(tressel::NewString(text.c_str()), this);
            // Once disabled, OnDragFinished ignores further calls instead of searching and warning
            // again.
            set_enabled(false);
            return;
        }
        // Plain assignment: a handler already stored in these fields is replaced, not combined.
        // The bars are hooked as well because dragging one of them also scrolls the view.
        scrollView->onDragFinished = DragFinishedTo<UIScrollView::OnDragNotification>(this);
        if (CentreAlive(scrollView->horizontalScrollBar))
            scrollView->horizontalScrollBar->onDragFinished = DragFinishedTo<UIProgressBar::DragFinished>(this);
        if (CentreAlive(scrollView->verticalScrollBar))
            scrollView->verticalScrollBar->onDragFinished = DragFinishedTo<UIProgressBar::DragFinished>(this);
    }
    UIPanel* panel = scrollView->get_panel();
    if (!CentreAlive(panel))
        return;
    const Vector3 centre = PanelCentre(panel);
    const Vector3 momentum = scrollView->get_currentMomentum();
    // Shifts the picking point against the motion, towards the children that are about to arrive.
    // With centre x 0, momentum x 50 and momentumAmount 35, k is 3.5 and picking x is -175.
    const float k = scrollView->momentumAmount * 0.1f;
    const Vector3 picking(centre.x - momentum.x * k, centre.y - momentum.y * k, centre.z - momentum.z * k);
    // Cleared only after picking has used it; leftover momentum would otherwise keep moving the
    // panel against the spring.
    scrollView->set_currentMomentum(Vector3(0.0f, 0.0f, 0.0f));

    float best = FLT_MAX;
    int32_t index = 0;
    Transform* closest = nullptr;
    const int32_t n = own->get_childCount();
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* child = own->GetChild(i);
        if (!child->get_gameObject()->get_activeInHierarchy())
            continue;
        const Vector3 p = child->get_position();
        const float dx = p.x - picking.x, dy = p.y - picking.y, dz = p.z - picking.z;
        // Squared distance is enough for comparing and saves the root. The strict comparison below
        // keeps the earlier child on a tie.
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best)
        {
            best = d;
            index = i;
            closest = child;
        }
    }
    UICamera::PointerState* touch = UICamera::pointer;
    // Paging applies only when the nearest child is the one already centred, meaning the drag was
    // too short to reach another. A drag beyond the threshold then still turns the page.
    if (closest != nullptr && nextPageThreshold > 0.0f && touch != nullptr && CentreAlive(centeredObject) &&
        centeredObject->get_transform() == own->GetChild(index))
    {
        const MovraEngine::Vector2 total = touch->totalDelta;
        float delta;
        if (scrollView->movement == UIScrollView::Horizontal)
            delta = total.x;
        else if (scrollView->movement == UIScrollView::Vertical)
            delta = total.y;
        else
            delta = std::sqrt(total.x * total.x + total.y * total.y);
        // With threshold 50 and index 2, a delta of 80 selects child 1 and -80 selects child 3.
        // The index tests stop at the first and last child, which then stay centred.
        if (delta > nextPageThreshold && index > 0)
            closest = own->GetChild(index - 1);
        else if (delta < -nextPageThreshold && index < n - 1)
            closest = own->GetChild(index + 1);
    }
    // Passes the true centre, not the shifted picking point, since that is where the child must
    // end up. If every child is inactive, closest is null and the call clears the centred object.
    CenterOnPoint(closest, centre);
}

void UICenterScrollViewOnChild::CenterOnPoint(Transform* target, Vector3 panelCentre)
{
    UIPanel* panel = CentreAlive(scrollView) ? scrollView->get_panel() : nullptr;
    if (CentreAlive(target) && CentreAlive(panel))
    {
        centeredObject = target->get_gameObject();
        Transform* panelTransform = panel->get_transform();
        // Both points are brought into the panel's local space, so their difference can be applied
        // to its local position whatever the parents' scale.
        const Vector3 a = panelTransform->InverseTransformPoint(target->get_position());
        const Vector3 b = panelTransform->InverseTransformPoint(panelCentre);
        Vector3 offset(a.x - b.x, a.y - b.y, 0.0f);
        // A locked axis gets a zero difference, which leaves the panel's coordinate on it as it
        // is.
        if (!scrollView->get_canMoveHorizontally())
            offset.x = 0.0f;
        if (!scrollView->get_canMoveVertically())
            offset.y = 0.0f;
        const Vector3 at = panelTransform->get_localPosition();
        // The panel moves opposite to the offset. Target x 300, centre x 100 and panel x -50 give
        // an offset of 200 and a destination of -250.
        SpringPanel* spring = SpringPanel::StartOn(panel->get_gameObject(),
                                                   Vector3(at.x - offset.x, at.y - offset.y, at.z), springStrength);
        if (spring != nullptr)
            spring->onFinished = onFinished;
    }
    else
        centeredObject = nullptr;
    // Runs on both paths and after centeredObject is updated, so a listener reads the new value
    // and must accept null when there was no usable target.
    if (onCenter != nullptr)
    {
        void* arguments[] = {centeredObject};
        tressel::InvokeDelegate(onCenter, arguments);
    }
}

void UICenterScrollViewOnClick::OnClick()
{
    UICenterScrollViewOnChild* centring = FindComponentUpward<UICenterScrollViewOnChild>(get_gameObject());
    UIPanel* panel = FindComponentUpward<UIPanel>(get_gameObject());
    if (CentreAlive(centring))
    {
        if (centring->get_enabled())
            centring->CenterOn(get_transform());
        // A centring component takes over the click even when it is disabled; the direct spring
        // below is only for objects without one.
        return;
    }
    if (!CentreAlive(panel) || panel->get_clipMode() == 0)
        return;
    Transform* panelTransform = panel->get_transform();
    const Vector3 local = panelTransform->InverseTransformPoint(get_transform()->get_position());
    // Despite its name this is a destination, not a difference: an object at local (120, -40, 0)
    // sends the panel to (-120, 40, 0).
    Vector3 offset(-local.x, -local.y, -local.z);
    const Vector3 at = panelTransform->get_localPosition();
    // A clipped panel without a scroll view has no movement to keep: it springs on both axes.
    UIScrollView* view = panel->GetComponent<UIScrollView>();
    if (CentreAlive(view))
    {
        // Since offset is a destination here, a locked axis takes the panel's present coordinate;
        // zero would move it.
        if (!view->get_canMoveHorizontally())
            offset.x = at.x;
        if (!view->get_canMoveVertically())
            offset.y = at.y;
    }
    SpringPanel::StartOn(panel->get_gameObject(), offset, kClickSpringStrength);
}

// Lua gets only the centred object and CenterOn from this binding, so a script that centres
// something relies on Recenter having found the scroll view.
void detail::AddUICenterScrollViewOnChildLua()
{
    Game::LuaClass<UICenterScrollViewOnChild>("UICenterScrollViewOnChild")
        .Base("Component")
        .Method<&UICenterScrollViewOnChild::get_centeredObject>("get_centeredObject")
        .Method<&UICenterScrollViewOnChild::CenterOn>("CenterOn")
        .Commit();
}

// Calling this keeps the object file in a static link, so the delegate type and both components
// get registered.
void detail::LinkUICenterScrollViewOnChild()
{
    (void)s_CenteredObjectCallback;
    (void)s_UICenterScrollViewOnChild;
    (void)s_UICenterScrollViewOnClick;
}
} // namespace XUI
