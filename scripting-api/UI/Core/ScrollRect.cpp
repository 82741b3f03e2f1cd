/*
 * Moves a content rect about under a viewport, which is the component's own rect. Drags, the wheel
 * and the spring or momentum in LateUpdate choose a position and hand it to MoveContentTo, while
 * the bars and the fraction setters go through SetFraction. These paths reason in the viewport's
 * local space with viewBounds and contentBounds, so RefreshBounds must run before they are read
 * and after the content has moved. At the end of a frame LateUpdate compares bounds and position
 * with the remembered ones and, on a difference, updates the bars, raises positionChanged and
 * remembers the new state.
 */
#include "scripting-api/UI/Core/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Events/ClassReflection.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/Scrollbar.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<OverscrollMode> s_OverscrollMode(kUIImageName, kUINamespace, "ScrollRect/OverscrollMode");

// A concrete class over the abstract Vector2Event, so that it can be created and serialized as a
// field of ScrollRect.
ClassDef<ScrollPositionEvent, Vector2Event> s_ScrollPositionEvent(
    kUIImageName, kUINamespace, "ScrollRect/ScrollPositionEvent",
    [](ClassBuilder<ScrollPositionEvent>& c) { c.Constructor<&ScrollPositionEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<ScrollRect, UIComponentBase> s_ScrollRect(kUIImageName, kUINamespace, "ScrollRect",
                                                   [](ClassBuilder<ScrollRect>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Scroll Rect", 33);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<InitializePotentialDragHandler>();
    c.Implements<BeginDragHandler>();
    c.Implements<DragHandler>();
    c.Implements<EndDragHandler>();
    c.Implements<ScrollHandler>();
    c.Implements<CanvasRebuildable>();
    // Private to scripts, yet stored, because each of these fields also gets the SerializeField
    // attribute.
    constexpr uint16_t kStored = tressel::kFieldPrivate;
    c.Field("content", &ScrollRect::content, kStored).Attribute<SerializeField>();
    c.Field("horizontal", &ScrollRect::horizontal, kStored).Attribute<SerializeField>();
    c.Field("vertical", &ScrollRect::vertical, kStored).Attribute<SerializeField>();
    c.Field("overscroll", &ScrollRect::overscroll, kStored).Attribute<SerializeField>();
    c.Field("springTime", &ScrollRect::springTime, kStored).Attribute<SerializeField>();
    c.Field("keepMomentum", &ScrollRect::keepMomentum, kStored).Attribute<SerializeField>();
    c.Field("velocityKeptPerSecond", &ScrollRect::velocityKeptPerSecond, kStored).Attribute<SerializeField>();
    c.Field("wheelSensitivity", &ScrollRect::wheelSensitivity, kStored).Attribute<SerializeField>();
    c.Field("horizontalBar", &ScrollRect::horizontalBar, kStored).Attribute<SerializeField>();
    c.Field("verticalBar", &ScrollRect::verticalBar, kStored).Attribute<SerializeField>();
    c.Field("positionChanged", &ScrollRect::positionChanged, kStored).Attribute<SerializeField>();
    // Working state that Construct resets and the running component fills again; none of it is
    // saved.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("dragStartCursor", &ScrollRect::dragStartCursor, kState);
    c.Field("dragStartContentPosition", &ScrollRect::dragStartContentPosition, kState);
    c.Field("viewTransform", &ScrollRect::viewTransformCache, kState);
    c.Field("contentBounds", &ScrollRect::contentBounds, kState);
    c.Field("viewBounds", &ScrollRect::viewBounds, kState);
    c.Field("velocity", &ScrollRect::velocity, kState);
    c.Field("dragging", &ScrollRect::dragging, kState);
    c.Field("previousPosition", &ScrollRect::previousPosition, kState);
    c.Field("previousContentBounds", &ScrollRect::previousContentBounds, kState);
    c.Field("previousViewBounds", &ScrollRect::previousViewBounds, kState);
    c.Field("layoutRebuiltOnce", &ScrollRect::layoutRebuiltOnce, kState);
    c.Field("cornerBuffer", &ScrollRect::cornerBuffer, kState);
    c.Field("echoingToBars", &ScrollRect::echoingToBars, kState);
    c.Constructor<&ScrollRect::Construct>();
    c.Method<&ScrollRect::get_content>("get_content");
    c.Method<&ScrollRect::set_content>("set_content");
    c.Method<&ScrollRect::get_horizontal>("get_horizontal");
    c.Method<&ScrollRect::set_horizontal>("set_horizontal");
    c.Method<&ScrollRect::get_vertical>("get_vertical");
    c.Method<&ScrollRect::set_vertical>("set_vertical");
    c.Method<&ScrollRect::get_overscroll>("get_overscroll");
    c.Method<&ScrollRect::set_overscroll>("set_overscroll");
    c.Method<&ScrollRect::get_springTime>("get_springTime");
    c.Method<&ScrollRect::set_springTime>("set_springTime");
    c.Method<&ScrollRect::get_keepMomentum>("get_keepMomentum");
    c.Method<&ScrollRect::set_keepMomentum>("set_keepMomentum");
    c.Method<&ScrollRect::get_velocityKeptPerSecond>("get_velocityKeptPerSecond");
    c.Method<&ScrollRect::set_velocityKeptPerSecond>("set_velocityKeptPerSecond");
    c.Method<&ScrollRect::get_wheelSensitivity>("get_wheelSensitivity");
    c.Method<&ScrollRect::set_wheelSensitivity>("set_wheelSensitivity");
    c.Method<&ScrollRect::get_horizontalBar>("get_horizontalBar");
    c.Method<&ScrollRect::set_horizontalBar>("set_horizontalBar");
    c.Method<&ScrollRect::get_verticalBar>("get_verticalBar");
    c.Method<&ScrollRect::set_verticalBar>("set_verticalBar");
    c.Method<&ScrollRect::get_positionChanged>("get_positionChanged");
    c.Method<&ScrollRect::set_positionChanged>("set_positionChanged");
    c.Method<&ScrollRect::get_velocity>("get_velocity");
    c.Method<&ScrollRect::set_velocity>("set_velocity");
    c.Method<&ScrollRect::get_viewTransform>("get_viewTransform", kPrivateMethod);
    c.Method<&ScrollRect::get_scrollFraction>("get_scrollFraction");
    c.Method<&ScrollRect::set_scrollFraction>("set_scrollFraction");
    c.Method<&ScrollRect::get_horizontalFraction>("get_horizontalFraction");
    c.Method<&ScrollRect::set_horizontalFraction>("set_horizontalFraction");
    c.Method<&ScrollRect::get_verticalFraction>("get_verticalFraction");
    c.Method<&ScrollRect::set_verticalFraction>("set_verticalFraction");
    // ListenTo finds these two by name and parameter count, so the strings here and there must
    // change together.
    c.Method<&ScrollRect::SetHorizontalFraction>("SetHorizontalFraction", kPrivateMethod);
    c.Method<&ScrollRect::SetVerticalFraction>("SetVerticalFraction", kPrivateMethod);
    c.Method<&ScrollRect::StopMomentum>("StopMomentum");
    c.Method<&ScrollRect::LateUpdate>("LateUpdate", kPrivateMethod);
    c.Virtual<&ScrollRect::IsActive>("IsActive");
    c.Virtual<&ScrollRect::OnEnable>("OnEnable");
    c.Virtual<&ScrollRect::OnDisable>("OnDisable");
    c.Virtual<&ScrollRect::Rebuild>("Rebuild");
    c.Virtual<&ScrollRect::GetTransform>("GetTransform");
    c.Virtual<&ScrollRect::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.Virtual<&ScrollRect::OnBeginDrag>("OnBeginDrag");
    c.Virtual<&ScrollRect::OnDrag>("OnDrag");
    c.Virtual<&ScrollRect::OnEndDrag>("OnEndDrag");
    c.Virtual<&ScrollRect::OnScroll>("OnScroll");
    // Virtual so that a script subclass can limit or redirect movement; CallMoveContentTo looks
    // the slot up by this name.
    c.Virtual<&ScrollRect::MoveContentTo>("MoveContentTo");
});

bool ScrollRectAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// An exact test, which works because LateUpdate sets slow speeds to 0 outright.
bool ScrollRectIsZero(Vector2 v) { return v.x == 0.0f && v.y == 0.0f; }

// Returns a reference, so a caller can write to one axis of the vector; 0 means x and any other
// value y.
float& ScrollRectAxis(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float ScrollRectAxisOf(Vector3 v, int32_t axis) { return axis == 0 ? v.x : v.y; }

Vector2 ScrollRectXY(Vector3 v) { return Vector2(v.x, v.y); }
} // namespace

void ScrollRect::Construct()
{
    content = nullptr;
    horizontal = true;
    vertical = true;
    overscroll = OverscrollMode::Springy;
    springTime = 0.1f;
    keepMomentum = true;
    velocityKeptPerSecond = 0.135f;
    wheelSensitivity = 1.0f;
    horizontalBar = nullptr;
    verticalBar = nullptr;
    positionChanged = static_cast<ScrollPositionEvent*>(tressel::NewObject(tressel::ClassOf<ScrollPositionEvent>()));
    // NewObject is followed by an explicit constructor call, as for the pooled objects; the event
    // exists before anyone asks to listen to it.
    positionChanged->Construct();
    dragStartCursor = Vector2(0.0f, 0.0f);
    dragStartContentPosition = Vector2(0.0f, 0.0f);
    viewTransformCache = nullptr;
    contentBounds = Bounds();
    viewBounds = Bounds();
    velocity = Vector2(0.0f, 0.0f);
    dragging = false;
    echoingToBars = false;
    previousPosition = Vector2(0.0f, 0.0f);
    previousContentBounds = Bounds();
    previousViewBounds = Bounds();
    layoutRebuiltOnce = false;
    // Holds the four world corners of the content and is reused at each refresh, which saves an
    // allocation per frame.
    cornerBuffer = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
    UIComponentBase::Construct();
}

// Subscribes this object to a bar's value or takes the subscription back. A new delegate is built
// in both cases, so removal relies on RemoveAction matching by target and method rather than by
// the delegate's identity. A missing bar, or one without an event, is passed over.
void ScrollRect::ListenTo(Scrollbar* bar, int32_t axis, bool listen)
{
    if (!ScrollRectAlive(bar) || bar->valueChanged == nullptr)
        return;
    static tressel::Method* const horizontalListener =
        tressel::FindMethod(tressel::ClassOf<ScrollRect>(), "SetHorizontalFraction", 1).method;
    static tressel::Method* const verticalListener =
        tressel::FindMethod(tressel::ClassOf<ScrollRect>(), "SetVerticalFraction", 1).method;
    auto* action = static_cast<Events::ActionOf<float>*>(tressel::CreateDelegate(
        tressel::ClassOf<Events::ActionOf<float>>(), this, axis == 0 ? horizontalListener : verticalListener));
    if (listen)
        bar->valueChanged->AddAction(action);
    else
        bar->valueChanged->RemoveAction(action);
}

void ScrollRect::set_horizontalBar(Scrollbar* value)
{
    // The old bar has to be let go before the field is overwritten; otherwise it would go on
    // scrolling this content with nothing left here to unsubscribe it.
    ListenTo(horizontalBar, 0, false);
    horizontalBar = value;
    ListenTo(horizontalBar, 0, true);
}

void ScrollRect::set_verticalBar(Scrollbar* value)
{
    ListenTo(verticalBar, 1, false);
    verticalBar = value;
    ListenTo(verticalBar, 1, true);
}

RectTransform* ScrollRect::get_viewTransform()
{
    // Fetched on first use and again if the cached transform is no longer alive.
    if (!ScrollRectAlive(viewTransformCache))
        viewTransformCache = CastTo<RectTransform>(get_transform());
    return viewTransformCache;
}

Vector2 ScrollRect::get_scrollFraction() { return Vector2(get_horizontalFraction(), get_verticalFraction()); }

void ScrollRect::set_scrollFraction(Vector2 value)
{
    // The axes are set one after the other, and SetFraction measures again for each, so the second
    // sees the result of the first.
    SetFraction(value.x, 0);
    SetFraction(value.y, 1);
}

// Gives how much of the hidden width lies left of the view. With the view at 0 to 100 and the
// content at -50 to 250, that is 50 / 200 = 0.25. The result is not clamped: content dragged to
// start at 20 gives -20 / 200 = -0.1.
float ScrollRect::get_horizontalFraction()
{
    RefreshBounds();
    const Vector3 contentSize = contentBounds.get_size();
    const Vector3 viewSize = viewBounds.get_size();
    // Nothing is hidden here, and the division below could be by zero, so the answer is one end or
    // the other.
    if (contentSize.x <= viewSize.x)
        return viewBounds.get_min().x > contentBounds.get_min().x ? 1.0f : 0.0f;
    return (viewBounds.get_min().x - contentBounds.get_min().x) / (contentSize.x - viewSize.x);
}

// Measured from the bottom edge, so 0 shows the bottom of the content and 1 the top: with the view
// at 0 to 100 and the content at -200 to 100 it is 200 / 200 = 1.
float ScrollRect::get_verticalFraction()
{
    RefreshBounds();
    const Vector3 contentSize = contentBounds.get_size();
    const Vector3 viewSize = viewBounds.get_size();
    if (contentSize.y <= viewSize.y)
        return viewBounds.get_min().y > contentBounds.get_min().y ? 1.0f : 0.0f;
    return (viewBounds.get_min().y - contentBounds.get_min().y) / (contentSize.y - viewSize.y);
}

// Being inactive without a live content is what lets the drag and wheel handlers use content after
// CallIsActive without a check of their own.
bool ScrollRect::IsActive() { return UIComponentBase::IsActive() && ScrollRectAlive(content); }

void ScrollRect::Rebuild(CanvasUpdatePhase phase)
{
    // Sizes are settled only once layout has run, so the other phases are ignored.
    if (phase != CanvasUpdatePhase::AfterLayout)
        return;
    RefreshBounds();
    RefreshBars(Vector2(0.0f, 0.0f));
    // Takes the laid-out state as the starting point, so that the next LateUpdate does not report
    // the layout itself as a scroll.
    RememberState();
    layoutRebuiltOnce = true;
}

void ScrollRect::OnEnable()
{
    ListenTo(horizontalBar, 0, true);
    ListenTo(verticalBar, 1, true);
    // Leads to Rebuild, which measures the content and sets layoutRebuiltOnce.
    CanvasUpdateRegistry::QueueLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::RemoveFromRebuildQueues(this);
    ListenTo(horizontalBar, 0, false);
    ListenTo(verticalBar, 1, false);
    // Layout may change while the component is off, so the next EnsureLayoutReady must not count
    // on the old one.
    layoutRebuiltOnce = false;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventInfo* data)
{
    (void)data;
    // Pressing on coasting content stops it, even if no drag follows.
    velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::OnBeginDrag(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left || !CallIsActive())
        return;
    RefreshBounds();
    dragStartCursor = Vector2(0.0f, 0.0f);
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewTransform(), data->get_position(),
                                                             data->get_pressCamera(), dragStartCursor);
    // Together with dragStartCursor this fixes the start of the drag. OnDrag works from these two
    // and does not add up small steps, so errors do not pile up.
    dragStartContentPosition = content->get_anchoredPosition();
    dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventInfo* data)
{
    // Activity is not tested here, so a drag also ends when the component has become inactive
    // meanwhile. The velocity is left alone, and LateUpdate lets the content coast on with it.
    if (data == nullptr || data->get_button() != PointerButton::Left)
        return;
    dragging = false;
}

void ScrollRect::OnDrag(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left || !CallIsActive())
        return;
    Vector2 cursor(0.0f, 0.0f);
    // If the pointer cannot be mapped onto the viewport's plane, the content stays where it is for
    // this event.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewTransform(), data->get_position(),
                                                                  data->get_pressCamera(), cursor))
        return;
    RefreshBounds();
    Vector2 position = Vector2::Add(dragStartContentPosition, Vector2::Subtract(cursor, dragStartCursor));
    // contentBounds describes the content where it is now, so the move is passed as a difference
    // from the current position and not from the start of the drag.
    const Vector2 offset = OffsetToStayInside(Vector2::Subtract(position, content->get_anchoredPosition()));
    position = Vector2::Add(position, offset);
    if (overscroll == OverscrollMode::Springy)
    {
        // The position has just been pulled back to the edge; this lets part of the overshoot
        // through again. In a view 200 wide, content pulled 100 too far right gives an offset of
        // -100, Resist returns about -43, and the content ends some 43 past the edge.
        const Vector3 viewSize = viewBounds.get_size();
        if (offset.x != 0.0f)
            position.x -= Resist(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= Resist(offset.y, viewSize.y);
    }
    CallMoveContentTo(position);
}

void ScrollRect::OnScroll(PointerEventInfo* data)
{
    if (data == nullptr || !CallIsActive())
        return;
    // The wheel can turn before the first layout, when the bounds would still be meaningless.
    EnsureLayoutReady();
    RefreshBounds();
    const Vector2 wheel = data->get_scrollDelta();
    // The vertical part is turned round: rolling up moves the content down and so shows what is
    // further up.
    Vector2 d(wheel.x, -wheel.y);
    // With one direction enabled, the stronger wheel axis drives it. For a vertical view, a wheel
    // of (3, -1) scrolls by 3 in y and by nothing in x.
    if (vertical && !horizontal)
    {
        if (std::fabs(wheel.x) > std::fabs(wheel.y))
            d.y = wheel.x;
        d.x = 0.0f;
    }
    if (horizontal && !vertical)
    {
        // d.y is used and not wheel.y, so the reversed sign is carried over: a wheel of (0, 2)
        // moves the content by -2 in x.
        if (std::fabs(wheel.x) < std::fabs(wheel.y))
            d.x = d.y;
        d.y = 0.0f;
    }
    const Vector2 anchored = content->get_anchoredPosition();
    Vector2 position = Vector2::Add(anchored, Vector2::Multiply(d, wheelSensitivity));
    // Other modes may go past the edge here; in Springy mode LateUpdate then draws the content
    // back.
    if (overscroll == OverscrollMode::Clamped)
        position = Vector2::Add(position, OffsetToStayInside(Vector2::Subtract(position, anchored)));
    CallMoveContentTo(position);
    RefreshBounds();
}

// The last step of drag, wheel and momentum moves. A direction that is switched off keeps its
// present coordinate, so callers may pass a position for both axes. An unchanged position is not
// written, which spares the transform a needless change.
void ScrollRect::MoveContentTo(Vector2 position)
{
    if (!ScrollRectAlive(content))
        return;
    const Vector2 anchored = content->get_anchoredPosition();
    if (!horizontal)
        position.x = anchored.x;
    if (!vertical)
        position.y = anchored.y;
    if (position.x != anchored.x || position.y != anchored.y)
    {
        content->set_anchoredPosition(position);
        RefreshBounds();
    }
}

void ScrollRect::CallMoveContentTo(Vector2 position)
{
    static tressel::Method* const slot =
        Reflection::BaseVirtual(tressel::ClassOf<ScrollRect>(), "MoveContentTo", 1);
    // Not overridden: called directly, without boxing the argument.
    if (tressel::VirtualMethodFor(this, tressel::MethodHandle{slot, nullptr}).method == slot)
        MoveContentTo(position);
    else
        Reflection::CallVirtual<void>(this, slot, position);
}

// Measures viewport and content in the viewport's local space and stores both. Without a live
// content, contentBounds is left as the empty box.
void ScrollRect::RefreshBounds()
{
    const Rect r = get_viewTransform()->get_rect();
    const Vector2 centre = r.get_center();
    const Vector2 size = r.get_size();
    viewBounds = Bounds(Vector3(centre.x, centre.y, 0.0f), Vector3(size.x, size.y, 0.0f));
    contentBounds = ContentBoundsInView();
    if (!ScrollRectAlive(content))
        return;
    // A content smaller than the viewport counts as the viewport's size, grown away from its
    // pivot, so it can neither scroll nor fall out of view.
    Vector3 contentSize = contentBounds.get_size();
    Vector3 contentCentre = contentBounds.get_center();
    const Vector3 viewSize = viewBounds.get_size();
    const Vector2 pivot = content->get_pivot();
    const float excessX = viewSize.x - contentSize.x;
    const float excessY = viewSize.y - contentSize.y;
    if (excessX > 0.0f)
    {
        // The pivot decides where the added size goes. Content from 0 to 60 in a view 100 wide has
        // an excess of 40; with pivot 0 its centre moves from 30 to 50, so it then spans 0 to 100
        // and has grown to the right only.
        contentCentre.x -= excessX * (pivot.x - 0.5f);
        contentSize.x = viewSize.x;
    }
    if (excessY > 0.0f)
    {
        contentCentre.y -= excessY * (pivot.y - 0.5f);
        contentSize.y = viewSize.y;
    }
    contentBounds.set_size(contentSize);
    contentBounds.set_center(contentCentre);
}

// Takes the content's corners through world space into the viewport's space and boxes them, so a
// content that is scaled or rotated against the view is measured by its outer extent.
Bounds ScrollRect::ContentBoundsInView()
{
    if (!ScrollRectAlive(content))
        return Bounds();
    constexpr float kBig = std::numeric_limits<float>::max();
    // Started inside out, so that the first corner replaces both limits.
    Vector3 min(kBig, kBig, kBig);
    Vector3 max(-kBig, -kBig, -kBig);
    const Matrix4x4 toView = get_viewTransform()->get_worldToLocalMatrix();
    content->FillWorldCorners(cornerBuffer);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 v = toView.MultiplyPoint3x4(cornerBuffer->Items()[i]);
        min = Vector3(std::fmin(v.x, min.x), std::fmin(v.y, min.y), std::fmin(v.z, min.z));
        max = Vector3(std::fmax(v.x, max.x), std::fmax(v.y, max.y), std::fmax(v.z, max.z));
    }
    // Begins as a point at the minimum and is stretched to the maximum.
    Bounds box(min, Vector3(0.0f, 0.0f, 0.0f));
    box.Encapsulate(max);
    return box;
}

// Tells by how much the content would have to be shifted back if it were first moved by delta;
// nothing is moved and the stored bounds stay as they are. With the view at 0 to 100, content that
// would span 20 to 220 gives -20. A direction that is switched off, and Free mode, give 0.
Vector2 ScrollRect::OffsetToStayInside(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (overscroll == OverscrollMode::Free)
        return offset;
    Vector2 min = ScrollRectXY(contentBounds.get_min());
    Vector2 max = ScrollRectXY(contentBounds.get_max());
    const Vector3 viewMin = viewBounds.get_min();
    const Vector3 viewMax = viewBounds.get_max();
    if (horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        // RefreshBounds makes the content at least as large as the view, so a gap can open on one
        // side only and the else branch is enough.
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns an overshoot into a smaller one with the same sign that grows ever more slowly and stays
// below the view's size. In a view of 200, an overshoot of 400 gives 1 - 1 / 2.1, about 0.52, and
// so about 105.
float ScrollRect::Resist(float overstretch, float viewSize)
{
    const float sign = overstretch > 0.0f ? 1.0f : (overstretch < 0.0f ? -1.0f : 0.0f);
    return (1.0f - 1.0f / (std::fabs(overstretch) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

void ScrollRect::EnsureLayoutReady()
{
    // Forces a layout only if none has run since the component was enabled. During the layout
    // phases it is skipped, since the update would then start again from within itself.
    if (!layoutRebuiltOnce && !CanvasUpdateRegistry::IsRunningLayoutPhases())
        Canvas::UpdateCanvasesNow();
}

// Runs the motion that no pointer event drives, measures the drag speed and reports changes. The
// order matters: the content is moved first, the velocity is then measured against the remembered
// position, and that position is replaced at the very end.
void ScrollRect::LateUpdate()
{
    if (!ScrollRectAlive(content))
        return;
    EnsureLayoutReady();
    RefreshBounds();
    // Unscaled, so scrolling goes on while game time is slowed or paused.
    const float dt = Time::get_unscaledDeltaTime();
    Vector2 offset = OffsetToStayInside(Vector2(0.0f, 0.0f));
    // During a drag the pointer decides the position, so spring and momentum wait until it ends.
    if (!dragging && (!ScrollRectIsZero(offset) || !ScrollRectIsZero(velocity)))
    {
        const Vector2 anchored = content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // Both are references: the branches below write straight into velocity and position.
            float& speed = ScrollRectAxis(velocity, axis);
            float& at = ScrollRectAxis(position, axis);
            const float off = ScrollRectAxis(offset, axis);
            if (overscroll == OverscrollMode::Springy && off != 0.0f)
            {
                const float from = axis == 0 ? anchored.x : anchored.y;
                // Heads for the edge and updates speed as it goes, so momentum that carried the
                // content out flows into the spring without a jump.
                at = Mathf::SmoothDamp(from, from + off, speed, springTime, std::numeric_limits<float>::infinity(), dt);
            }
            else if (keepMomentum)
            {
                // Raising to the power of dt makes the decay independent of the frame rate. With
                // 0.135, a speed of 1000 is about 367 after half a second and 135 after a whole
                // one.
                speed *= std::pow(velocityKeptPerSecond, dt);
                // The decay alone would never reach 0 and the content would creep on.
                if (std::fabs(speed) < 1.0f)
                    speed = 0.0f;
                at += speed * dt;
            }
            else
                speed = 0.0f;
        }
        if (!ScrollRectIsZero(velocity))
        {
            if (overscroll == OverscrollMode::Clamped)
            {
                // Stops the content at the edge within the same frame. The corrected offset is
                // also the one RefreshBars gets below.
                offset = OffsetToStayInside(Vector2::Subtract(position, anchored));
                position = Vector2::Add(position, offset);
            }
            CallMoveContentTo(position);
        }
    }
    // A frame without time measures nothing: the velocity stays as it was rather than becoming
    // a division by zero.
    if (dragging && keepMomentum && dt > 0.0f)
    {
        const Vector2 moved = Vector2::Subtract(content->get_anchoredPosition(), previousPosition);
        const Vector2 measured = Vector2::Divide(moved, dt);
        // Smooths the measured speed, so that one jerky frame does not decide how far the content
        // flies on release. At dt = 0.02 the weight is 0.2: from rest, a measured 500 gives 100.
        const Vector3 blended =
            Vector3::Lerp(Vector3(velocity.x, velocity.y, 0.0f), Vector3(measured.x, measured.y, 0.0f), dt * 10.0f);
        velocity = Vector2(blended.x, blended.y);
    }
    const Vector2 anchored = content->get_anchoredPosition();
    // The bounds are compared as well as the position, so a resized view or content also updates
    // the bars and raises the event.
    if (Bounds::NotEqual(viewBounds, previousViewBounds) || Bounds::NotEqual(contentBounds, previousContentBounds) ||
        anchored.x != previousPosition.x || anchored.y != previousPosition.y)
    {
        RefreshBars(offset);
        if (positionChanged != nullptr)
            positionChanged->Invoke(get_scrollFraction());
        // Comes after the listeners, so a move they make through set_scrollFraction is part of the
        // remembered state.
        RememberState();
    }
}

void ScrollRect::RefreshBars(Vector2 offset)
{
    const Vector3 contentSize = contentBounds.get_size();
    const Vector3 viewSize = viewBounds.get_size();
    // The bars' echo of these values is not followed (their other listeners still hear it): a
    // bar clamps and steps what it is given, which would snap an overscrolled or springing
    // content back to the edge or to a step every frame.
    echoingToBars = true;
    if (ScrollRectAlive(horizontalBar))
    {
        // The handle shows the visible share: a view of 200 over a content of 800 gives 0.25.
        // Being 40 past the edge shrinks it to 160 / 800 = 0.2. An empty content fills the bar and
        // avoids a division by zero.
        horizontalBar->set_handleSize(
            contentSize.x > 0.0f ? Mathf::Clamp01((viewSize.x - std::fabs(offset.x)) / contentSize.x) : 1.0f);
        horizontalBar->set_value(get_horizontalFraction());
    }
    if (ScrollRectAlive(verticalBar))
    {
        verticalBar->set_handleSize(
            contentSize.y > 0.0f ? Mathf::Clamp01((viewSize.y - std::fabs(offset.y)) / contentSize.y) : 1.0f);
        verticalBar->set_value(get_verticalFraction());
    }
    // From here on, a change of a bar's value comes from elsewhere and is to be followed again.
    echoingToBars = false;
}

void ScrollRect::RememberState()
{
    // Without a content there is no position to compare with, so zero stands in.
    previousPosition = ScrollRectAlive(content) ? content->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    previousViewBounds = viewBounds;
    previousContentBounds = contentBounds;
}

// The reverse of the fraction getters: finds where the content's lower edge has to lie and shifts
// the content by the difference. With the view at 0 to 100 and the content at -50 to 250, 200 is
// hidden; 0.75 puts the edge at -150, a move of -100. The value is not clamped, so one outside 0
// to 1 leads past the edge.
void ScrollRect::SetFraction(float value, int32_t axis)
{
    EnsureLayoutReady();
    RefreshBounds();
    if (!ScrollRectAlive(content))
        return;
    const float hidden =
        ScrollRectAxisOf(contentBounds.get_size(), axis) - ScrollRectAxisOf(viewBounds.get_size(), axis);
    const float targetMin = ScrollRectAxisOf(viewBounds.get_min(), axis) - value * hidden;
    Vector3 local = content->get_localPosition();
    const float current = axis == 0 ? local.x : local.y;
    const float newLocal = current + targetMin - ScrollRectAxisOf(contentBounds.get_min(), axis);
    // Smaller differences are taken as rounding; acting on them would also cancel the momentum for
    // no visible move.
    if (std::fabs(current - newLocal) > 0.01f)
    {
        (axis == 0 ? local.x : local.y) = newLocal;
        content->set_localPosition(local);
        // A position that was set outright should hold, so the momentum on this axis ends while
        // the other axis keeps its own.
        ScrollRectAxis(velocity, axis) = 0.0f;
        RefreshBounds();
    }
}

namespace detail
{
// Empty body; its use is that a reference to it links in this object file with the registrations
// of ScrollRect, its mode and its event.
void LinkScrollRect() {}
} // namespace detail
} // namespace MovraEngine::UI
