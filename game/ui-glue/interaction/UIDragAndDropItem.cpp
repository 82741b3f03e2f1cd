/*
 * Event camera messages drive each item: a press stamps the time, a drag start is checked against
 * the restriction, and then the item, or a fresh copy of it, goes through the start, move and
 * release operations of its table. touchID ties the item to one pointer, and moves from other
 * pointers are ignored while it is held. The start operation remembers the parent before the item
 * goes under the shared static root, and release falls back to that parent when no container lies
 * under the touch. Layouts are looked up from startParent, so it has to be set before each lookup.
 */
#include "game/ui-glue/interaction/UIDragAndDropItem.h"

#include <cmath>

#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UIDragScrollView.h"
#include "game/ui-glue/widgets/UIRepositionTarget.h"
#include "game/ui-toolkit/ComponentSearch.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "game/ui-widgets/widgets/UIAnchoredRect.h"
#include "platform/tressel/Registration.h"

namespace XUI
{
using MovraEngine::GameObject;
using MovraEngine::Transform;
using MovraEngine::Vector3;

// Null while no root is enabled; a dragged item then stays under its own parent for the whole
// drag.
MovraEngine::Transform* UIDragAndDropRoot::root = nullptr;

namespace
{
bool DragLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<UIDragAndDropItem, MovraEngine::MovraBehaviour> s_UIDragAndDropItem(
    kToolkitImage, kToolkitNamespace, "UIDragAndDropItem",
    [](tressel::ClassBuilder<UIDragAndDropItem>& c)
    {
        c.Constructor<&UIDragAndDropItem::Ctor>();
        c.Field("restriction", &UIDragAndDropItem::restriction);
        c.Field("cloneOnDrag", &UIDragAndDropItem::cloneOnDrag);
        c.Field("pressAndHoldDelay", &UIDragAndDropItem::pressAndHoldDelay);
        c.Field("cachedTransform", &UIDragAndDropItem::cachedTransform, tressel::kFieldPrivate);
        c.Field("startParent", &UIDragAndDropItem::startParent, tressel::kFieldPrivate);
        c.Field("itemCollider", &UIDragAndDropItem::itemCollider, tressel::kFieldPrivate);
        c.Field("button", &UIDragAndDropItem::button, tressel::kFieldPrivate);
        c.Field("uiRoot", &UIDragAndDropItem::uiRoot, tressel::kFieldPrivate);
        c.Field("grid", &UIDragAndDropItem::grid, tressel::kFieldPrivate);
        c.Field("layoutTarget", &UIDragAndDropItem::layoutTarget, tressel::kFieldPrivate);
        c.Field("touchID", &UIDragAndDropItem::touchID, tressel::kFieldPrivate);
        c.Field("pressTime", &UIDragAndDropItem::pressTime, tressel::kFieldPrivate);
        c.Field("dragScrollView", &UIDragAndDropItem::dragScrollView, tressel::kFieldPrivate);
        c.Method<&UIDragAndDropItem::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&UIDragAndDropItem::OnPress>("OnPress", MovraEngine::kPrivateMethod);
        c.Method<&UIDragAndDropItem::OnDragStart>("OnDragStart", MovraEngine::kPrivateMethod);
        c.Method<&UIDragAndDropItem::OnDrag>("OnDrag", MovraEngine::kPrivateMethod);
        c.Method<&UIDragAndDropItem::OnDragEnd>("OnDragEnd", MovraEngine::kPrivateMethod);
    });

tressel::ClassDef<UIDragAndDropContainer, MovraEngine::MovraBehaviour> s_UIDragAndDropContainer(
    kToolkitImage, kToolkitNamespace, "UIDragAndDropContainer",
    [](tressel::ClassBuilder<UIDragAndDropContainer>& c)
    { c.Field("reparentTarget", &UIDragAndDropContainer::reparentTarget); });

tressel::ClassDef<UIDragAndDropRoot, MovraEngine::MovraBehaviour> s_UIDragAndDropRoot(
    kToolkitImage, kToolkitNamespace, "UIDragAndDropRoot",
    [](tressel::ClassBuilder<UIDragAndDropRoot>& c)
    {
        c.StaticField("root", &UIDragAndDropRoot::root);
        c.Method<&UIDragAndDropRoot::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&UIDragAndDropRoot::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
    });

void SetLocalZ(Transform* transform, float z)
{
    Vector3 at = transform->get_localPosition();
    at.z = z;
    transform->set_localPosition(at);
}
} // namespace

void NotifyParentChanged(GameObject* gameObject)
{
    if (!DragLive(gameObject))
        return;
    tressel::ArrayOf<UIAnchoredRect*>* rects = gameObject->GetComponentsInChildren<UIAnchoredRect>(true);
    for (uint32_t i = 0; i < rects->length; ++i)
        rects->Items()[i]->ParentHasChanged();
}

// Entries are matched to the struct by position. Start and OnDragDropStart share a signature, so
// swapping them would still compile.
const DragAndDropItemVirtuals UIDragAndDropItem::kItemVirtuals = {
    &UIDragAndDropItem::BaseStart, &UIDragAndDropItem::BaseOnDragDropStart, &UIDragAndDropItem::BaseOnDragDropMove,
    &UIDragAndDropItem::BaseOnDragDropRelease};

void UIDragAndDropItem::Ctor()
{
    // The table is not a registered field, so the constructor is what supplies it, and the four
    // operations call through it without a null check. A derived class with its own operations has
    // to set its table after this runs.
    dvt = &kItemVirtuals;
    pressAndHoldDelay = 1.0f;
    // OnDragStart refuses any other value, so a field left at zero would never let a drag begin.
    touchID = kNotDragged;
}

void UIDragAndDropItem::BaseStart(UIDragAndDropItem* self)
{
    self->cachedTransform = self->get_transform();
    self->itemCollider = self->GetComponent<MovraEngine::Collider>();
    self->button = self->GetComponent<UIButton>();
    self->dragScrollView = self->GetComponent<UIDragScrollView>();
}

void UIDragAndDropItem::OnPress(bool pressed)
{
    // Must be the same clock that the hold check in OnDragStart reads. A release leaves the stamp
    // alone.
    if (pressed)
        pressTime = UIRealTimeClock::get_time();
}

void UIDragAndDropItem::OnDragStart()
{
    // A start refused here by the restriction leaves touchID at kNotDragged, so the OnDrag and
    // OnDragEnd messages that follow are ignored too.
    if (!get_enabled() || touchID != kNotDragged)
        return;
    const MovraEngine::Vector2 total =
        UICamera::pointer != nullptr ? UICamera::pointer->totalDelta : MovraEngine::Vector2(0.0f, 0.0f);
    switch (restriction)
    {
    // The drag must lean towards the allowed axis: a total of (3, 8) is refused here and accepted
    // by Vertical. An exact diagonal such as (5, 5), or the zero used without a pointer, passes
    // both.
    case Horizontal:
        if (std::fabs(total.x) < std::fabs(total.y))
            return;
        break;
    case Vertical:
        if (std::fabs(total.x) > std::fabs(total.y))
            return;
        break;
    case PressAndHold:
        // With a press at 10.0 and a delay of 1.0, a drag starting at 10.6 is refused and one
        // starting at 11.0 goes through.
        if (pressTime + pressAndHoldDelay > UIRealTimeClock::get_time())
            return;
        break;
    default: break;
    }
    if (!cloneOnDrag)
    {
        OnDragDropStart();
        return;
    }
    Transform* own = get_transform();
    Transform* parent = own->get_parent();
    GameObject* clone = XUITools::InstantiateChild(DragLive(parent) ? parent->get_gameObject() : nullptr,
                                                   get_gameObject());
    if (!DragLive(clone))
        return;
    Transform* cloneTransform = clone->get_transform();
    // The copy has the same parent, so copying the local values puts it exactly over the original.
    cloneTransform->set_localPosition(own->get_localPosition());
    cloneTransform->set_localRotation(own->get_localRotation());
    cloneTransform->set_localScale(own->get_localScale());
    auto* cloneColour = clone->GetComponent<UIButtonColor>();
    auto* ownColour = GetComponent<UIButtonColor>();
    if (DragLive(cloneColour) && DragLive(ownColour))
        cloneColour->set_defaultColor(ownColour->get_defaultColor());
    // Later drag messages have to reach the copy. The original never gets a touchID, so it stays
    // where it is and can be dragged again.
    if (UICamera::pointer != nullptr)
        UICamera::pointer->dragged = clone;
    auto* item = clone->GetComponent<UIDragAndDropItem>();
    if (DragLive(item))
    {
        // The copy is known as a copy by its settings; they are carried over explicitly, as
        // an instantiated behaviour may come up with its constructor's values.
        item->restriction = restriction;
        item->cloneOnDrag = cloneOnDrag;
        item->pressAndHoldDelay = pressAndHoldDelay;
        // Start is run by hand because OnDragDropStart needs the button, collider and scroll view
        // references it fills. Calling OnDragDropStart directly also spares the copy a second
        // restriction check.
        item->Start();
        item->OnDragDropStart();
    }
}

void UIDragAndDropItem::FindLayouts()
{
    grid = FindComponentUpward<UIGrid>(startParent);
    layoutTarget = FindComponentUpward<UIRepositionTarget>(startParent);
}

void UIDragAndDropItem::RequestLayouts()
{
    if (DragLive(layoutTarget))
        layoutTarget->RequestReposition(true);
    if (DragLive(grid))
        grid->set_repositionNow(true);
}

void UIDragAndDropItem::BaseOnDragDropStart(UIDragAndDropItem* self)
{
    if (DragLive(self->dragScrollView))
        self->dragScrollView->set_enabled(false);
    // A collider left on could make the dragged item itself the object under the touch at release,
    // hiding the container below it.
    if (DragLive(self->button))
        self->button->set_isEnabled(false);
    else if (DragLive(self->itemCollider))
        self->itemCollider->set_enabled(false);
    self->touchID = UICamera::pointerId;
    Transform* own = self->get_transform();
    // The parent, UI root and layouts are recorded before set_parent; afterwards the way back and
    // the source layouts would be lost.
    self->startParent = own->get_parent();
    self->uiRoot = FindComponentUpward<UIRoot>(self->startParent);
    self->FindLayouts();
    if (DragLive(UIDragAndDropRoot::root))
        own->set_parent(UIDragAndDropRoot::root);
    SetLocalZ(own, 0.0f);
    // A running tween or spring would keep writing the position and pull the item away from the
    // touch.
    if (auto* tween = self->GetComponent<TweenPosition>(); DragLive(tween))
        tween->set_enabled(false);
    if (auto* spring = self->GetComponent<SpringPosition>(); DragLive(spring))
        spring->set_enabled(false);
    NotifyParentChanged(self->get_gameObject());
    // Asked only after the item has moved to the drag root, so the source layout can close the
    // gap.
    self->RequestLayouts();
}

void UIDragAndDropItem::OnDrag(MovraEngine::Vector2 delta)
{
    if (!get_enabled() || touchID != UICamera::pointerId)
        return;
    // Scales the pointer delta to the root's units: with an adjustment of 0.5, (10, -4) becomes
    // (5, -2, 0). Without a root the delta is used unchanged.
    const float adjustment = DragLive(uiRoot) ? UIRoot::GetPixelSizeAdjustment(uiRoot->get_gameObject()) : 1.0f;
    OnDragDropMove(Vector3(delta.x * adjustment, delta.y * adjustment, 0.0f));
}

void UIDragAndDropItem::BaseOnDragDropMove(UIDragAndDropItem* self, Vector3 delta)
{
    Transform* own = self->get_transform();
    own->set_localPosition(own->get_localPosition() + delta);
}

void UIDragAndDropItem::OnDragEnd()
{
    if (!get_enabled() || touchID != UICamera::pointerId)
        return;
    // The object under the finger: the event camera updates its hovered object only after
    // the drag-end message, so for a touch that field still names the previous one.
    OnDragDropRelease(UICamera::pointer != nullptr ? UICamera::pointer->current : UICamera::hoverTarget);
}

void UIDragAndDropItem::BaseOnDragDropRelease(UIDragAndDropItem* self, GameObject* surface)
{
    // A copy is destroyed wherever it is dropped, so a drop with cloneOnDrag has a lasting effect
    // only through an override of this operation.
    if (self->cloneOnDrag)
    {
        XUITools::DestroyUnparented(self->get_gameObject());
        return;
    }
    // Without this reset OnDragStart would refuse every later drag; an override that skips the
    // base operation has to do it itself.
    self->touchID = kNotDragged;
    if (DragLive(self->button))
        self->button->set_isEnabled(true);
    else if (DragLive(self->itemCollider))
        self->itemCollider->set_enabled(true);
    // The search goes upwards, so dropping onto another item inside a container counts as dropping
    // into that container.
    UIDragAndDropContainer* container =
        DragLive(surface) ? FindComponentUpward<UIDragAndDropContainer>(surface) : nullptr;
    Transform* own = self->get_transform();
    if (DragLive(container))
    {
        Transform* into = DragLive(container->reparentTarget) ? container->reparentTarget : container->get_transform();
        own->set_parent(into);
        SetLocalZ(own, 0.0f);
    }
    else
    {
        own->set_parent(self->startParent);
    }
    // Read back because the item may have a new parent; FindLayouts then yields the destination's
    // layouts, while the source's were already asked at the start of the drag.
    self->startParent = own->get_parent();
    self->FindLayouts();
    if (DragLive(self->dragScrollView))
        self->dragScrollView->set_enabled(true);
    NotifyParentChanged(self->get_gameObject());
    self->RequestLayouts();
}

void UIDragAndDropRoot::OnEnable() { root = get_transform(); }

void UIDragAndDropRoot::OnDisable()
{
    // If a second root was enabled after this one, root already points to the second and must
    // survive this one's disabling.
    if (MovraEngine::Object::op_Equality(root, get_transform()))
        root = nullptr;
}

void detail::LinkUIDragAndDrop()
{
    (void)s_UIDragAndDropItem;
    (void)s_UIDragAndDropContainer;
    (void)s_UIDragAndDropRoot;
}
} // namespace XUI
