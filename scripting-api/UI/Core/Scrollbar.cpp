/*
 * Keeps a scroll value between 0 and 1 and shows it by setting the anchors of a handle inside its
 * parent rect. Drags, presses beside the handle and arrow keys all end in SetValue, which stores
 * the number, moves the handle through PlaceHandle and tells the listeners. The stored number
 * stays unrounded; get_value applies the steps on each read. PlaceHandle and the pointer code need
 * the cached container, so CacheContainer has to run first when the handle changes. The flag
 * pressedNotDragging connects the pointer events with the repeat routine, which ends once it finds
 * the flag down.
 */
#include "scripting-api/UI/Core/Scrollbar.h"

#include <cmath>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<ScrollbarDirection> s_ScrollbarDirection(kUIImageName, kUINamespace, "Scrollbar/Direction");

ClassDef<ScrollValueEvent, FloatEvent> s_ScrollValueEvent(
    kUIImageName, kUINamespace, "Scrollbar/ScrollValueEvent",
    [](ClassBuilder<ScrollValueEvent>& c) { c.Constructor<&ScrollValueEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

ClassDef<Scrollbar, Selectable> s_Scrollbar(kUIImageName, kUINamespace, "Scrollbar", [](ClassBuilder<Scrollbar>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Scrollbar", 32);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<BeginDragHandler>();
    c.Implements<DragHandler>();
    c.Implements<InitializePotentialDragHandler>();
    c.Implements<CanvasRebuildable>();
    // The registered names differ from the C++ members: "value" is storedValue, the unrounded
    // number, "size" is handleSize and "numberOfSteps" is stepCount.
    constexpr uint16_t kStored = tressel::kFieldPrivate;
    c.Field("handle", &Scrollbar::handle, kStored).Attribute<SerializeField>();
    c.Field("direction", &Scrollbar::direction, kStored).Attribute<SerializeField>();
    c.Field("value", &Scrollbar::storedValue, kStored).Attribute<SerializeField>();
    c.Field("size", &Scrollbar::handleSize, kStored).Attribute<SerializeField>();
    c.Field("numberOfSteps", &Scrollbar::stepCount, kStored).Attribute<SerializeField>();
    c.Field("onValueChanged", &Scrollbar::valueChanged, kStored).Attribute<SerializeField>();
    // Not serialized, so a loaded scrollbar has no container until OnEnable derives it from the
    // handle.
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("container", &Scrollbar::container, kState);
    c.Field("grabOffset", &Scrollbar::grabOffset, kState);
    c.Field("repeatRoutine", &Scrollbar::repeatRoutine, kState);
    c.Field("pressedNotDragging", &Scrollbar::pressedNotDragging, kState);
    c.Constructor<&Scrollbar::Construct>();
    c.Method<&Scrollbar::get_handle>("get_handle");
    c.Method<&Scrollbar::set_handle>("set_handle");
    c.Method<&Scrollbar::get_direction>("get_direction");
    c.Method<&Scrollbar::set_direction>("set_direction");
    c.Method<&Scrollbar::get_value>("get_value");
    c.Method<&Scrollbar::set_value>("set_value");
    c.Method<&Scrollbar::get_handleSize>("get_size");
    c.Method<&Scrollbar::set_handleSize>("set_size");
    c.Method<&Scrollbar::get_stepCount>("get_numberOfSteps");
    c.Method<&Scrollbar::set_stepCount>("set_numberOfSteps");
    c.Method<&Scrollbar::get_valueChanged>("get_onValueChanged");
    c.Method<&Scrollbar::set_valueChanged>("set_onValueChanged");
    c.Method<&Scrollbar::get_keyStep>("get_keyStep");
    c.Method<&Scrollbar::SetValue>("SetValue");
    c.Method<&Scrollbar::ChangeDirection>("ChangeDirection");
    c.Virtual<&Scrollbar::OnBeginDrag>("OnBeginDrag");
    c.Virtual<&Scrollbar::OnDrag>("OnDrag");
    c.Virtual<&Scrollbar::OnPointerDown>("OnPointerDown");
    c.Virtual<&Scrollbar::OnPointerUp>("OnPointerUp");
    c.Virtual<&Scrollbar::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.Virtual<&Scrollbar::OnMove>("OnMove");
    c.Virtual<&Scrollbar::NeighbourOnLeft>("NeighbourOnLeft");
    c.Virtual<&Scrollbar::NeighbourOnRight>("NeighbourOnRight");
    c.Virtual<&Scrollbar::NeighbourOnUp>("NeighbourOnUp");
    c.Virtual<&Scrollbar::NeighbourOnDown>("NeighbourOnDown");
    c.Virtual<&Scrollbar::OnEnable>("OnEnable");
    c.Virtual<&Scrollbar::OnDisable>("OnDisable");
    c.Virtual<&Scrollbar::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
    c.Virtual<&Scrollbar::Rebuild>("Rebuild");
    c.Virtual<&Scrollbar::GetTransform>("GetTransform");
});

ClassDef<ScrollbarRepeat, tressel::IEnumerator> s_ScrollbarRepeat(
    kUIImageName, kUINamespace, "Scrollbar/ClickRepeat", [](ClassBuilder<ScrollbarRepeat>& c) {
        c.Implements<tressel::IEnumerator>();
        c.Field("scrollbar", &ScrollbarRepeat::scrollbar, tressel::kFieldPrivate);
        c.Field("data", &ScrollbarRepeat::data, tressel::kFieldPrivate);
        c.Virtual<&ScrollbarRepeat::MoveNext>("MoveNext");
        c.Virtual<&ScrollbarRepeat::get_Current>("get_Current");
        c.Virtual<&ScrollbarRepeat::Reset>("Reset");
    }, tressel::kTypeSealed);

// Asks the engine's own truth test instead of comparing pointers, since a pointer that is not null
// can still fail it; ScrollbarRepeat::MoveNext relies on that difference.
bool ScrollbarAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
} // namespace

// The fields get their defaults before Selectable::Construct runs, so code reached from the base
// constructor already finds them set.
void Scrollbar::Construct()
{
    handle = nullptr;
    direction = ScrollbarDirection::LeftToRight;
    storedValue = 1.0f;
    handleSize = 0.2f;
    stepCount = 0;
    valueChanged = static_cast<ScrollValueEvent*>(tressel::NewObject(tressel::ClassOf<ScrollValueEvent>()));
    valueChanged->Construct();
    container = nullptr;
    grabOffset = Vector2(0.0f, 0.0f);
    repeatRoutine = nullptr;
    pressedNotDragging = false;
    Selectable::Construct();
}

bool Scrollbar::get_isVertical() const
{
    return direction == ScrollbarDirection::BottomToTop || direction == ScrollbarDirection::TopToBottom;
}

bool Scrollbar::get_isReversed() const
{
    return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
}

// Container and handle change together: a null handle also clears the container, which turns
// PlaceHandle into a no-op. Setting the same handle again returns early, so a handle moved to
// another parent gets its new container at the next OnEnable.
void Scrollbar::set_handle(RectTransform* value)
{
    if ((handle == nullptr && value == nullptr) || MovraEngine::Object::op_Equality(handle, value))
        return;
    handle = value;
    CacheContainer();
    PlaceHandle();
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (direction == value)
        return;
    direction = value;
    PlaceHandle();
}

// Rounds the stored value to the nearest of stepCount evenly spaced positions that include both
// ends. With 5 steps a stored 0.3 becomes 0.3 * 4 = 1.2, rounded to 1, and 1 / 4 = 0.25 is
// returned. Counts below 2 mean no stepping, which also keeps the divisor from being 0.
float Scrollbar::get_value()
{
    if (stepCount < 2)
        return storedValue;
    const float steps = static_cast<float>(stepCount - 1);
    return std::nearbyint(storedValue * steps) / steps;
}

// The size is the fraction of the container that the handle covers. It changes where the handle
// lies but not the value, so no listener is called.
void Scrollbar::set_handleSize(float value)
{
    value = Mathf::Clamp01(value);
    if (handleSize == value)
        return;
    handleSize = value;
    PlaceHandle();
}

void Scrollbar::set_stepCount(int32_t value)
{
    if (stepCount == value)
        return;
    stepCount = value;
    // Setting the unrounded value again applies the new step count: going from 0 to 5 steps with
    // 0.3 stored, the listeners receive 0.25.
    SetValue(storedValue, true);
    // Needed even after SetValue, which can return before placing the handle. Going from 5 steps
    // to 0 with 0.3 stored, it compares 0.3 with 0.3 and stops, yet the handle still stands at
    // 0.25.
    PlaceHandle();
}

// One key press moves exactly one step, for example 0.25 with 5 steps, or a tenth of the range
// when there is no stepping.
float Scrollbar::get_keyStep() { return stepCount >= 2 ? 1.0f / static_cast<float>(stepCount - 1) : 0.1f; }

// Stores the clamped but unrounded number, so a later change of step count rounds from the
// original value. Storing and placing come before the event, so a listener that reads the
// scrollbar finds the new state. The event carries the stepped value.
void Scrollbar::SetValue(float value, bool notify)
{
    // The old stored value is compared with the new shown (stepped) one.
    const float before = storedValue;
    storedValue = Mathf::Clamp01(value);
    const float after = get_value();
    if (before == after)
        return;
    PlaceHandle();
    if (notify && valueChanged != nullptr)
        valueChanged->Invoke(after);
}

void Scrollbar::ChangeDirection(ScrollbarDirection value, bool alsoFlipLayout)
{
    // Both must be read before set_direction, because the flips below depend on what changed.
    const bool wasVertical = get_isVertical();
    const bool wasReversed = get_isReversed();
    set_direction(value);
    if (!alsoFlipLayout)
        return;
    RectTransform* rect = AsInstance<RectTransform>(get_transform());
    if (rect == nullptr)
        return;
    if (get_isVertical() != wasVertical)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    // Runs after the axes were swapped and so mirrors along the new axis. Going from LeftToRight
    // to TopToBottom swaps the axes and then mirrors axis 1; going to BottomToTop only swaps them.
    if (get_isReversed() != wasReversed)
        RectTransformUtility::FlipLayoutOnAxis(rect, get_isVertical() ? 1 : 0, true, true);
}

void Scrollbar::CacheContainer()
{
    Transform* parent = ScrollbarAlive(handle) ? handle->get_parent() : nullptr;
    container = parent != nullptr ? parent->GetComponent<RectTransform>() : nullptr;
}

// Turns value and size into anchors along the bar's axis, while the other axis keeps 0 to 1 and so
// spans the container. The value scales only the free part, 1 - handleSize, which keeps the handle
// inside at both ends. With value 0.25 and size 0.2, m is 0.2 and the anchors are 0.2 and 0.4;
// reversed they are 0.6 and 0.8.
void Scrollbar::PlaceHandle()
{
    if (!ScrollbarAlive(container) || !ScrollbarAlive(handle))
        return;
    Vector2 anchorMin(0.0f, 0.0f), anchorMax(1.0f, 1.0f);
    const float m = get_value() * (1.0f - handleSize);
    float low = m, high = m + handleSize;
    if (get_isReversed())
    {
        low = 1.0f - m - handleSize;
        high = 1.0f - m;
    }
    (get_isVertical() ? anchorMin.y : anchorMin.x) = low;
    (get_isVertical() ? anchorMax.y : anchorMax.x) = high;
    handle->set_anchorMin(anchorMin);
    handle->set_anchorMax(anchorMax);
}

// Callers may read data after this returns true, since null is rejected here.
bool Scrollbar::CanDrag(PointerEventInfo* data)
{
    return CallIsActive() && CallIsInteractable() && data != nullptr && data->get_button() == PointerButton::Left;
}

// The inverse of PlaceHandle: finds where the low edge of the handle would lie if the grabbed
// point were under the pointer, then divides by the free length. In a container 100 wide with size
// 0.2 and a zero sizeDelta, a pointer 30 from the left edge, with no grab offset, gives 30 - 10 =
// 20, and 20 / 80 = 0.25, or 0.75 for RightToLeft.
void Scrollbar::ValueFromPointer(PointerEventInfo* data)
{
    if (data == nullptr || data->get_button() != PointerButton::Left || !ScrollbarAlive(container))
        return;
    Vector2 c(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(container, data->get_position(),
                                                                  data->get_pressCamera(), c))
        return;
    const Rect box = container->get_rect();
    const Vector2 handleRectSize = handle->get_rect().get_size();
    const Vector2 sizeDelta = handle->get_sizeDelta();
    // The rect size less sizeDelta is the span between the anchors, so half of it leads from the
    // handle's centre to its low anchor, the edge that PlaceHandle sets.
    const Vector2 corner(c.x - grabOffset.x - box.get_x() - (handleRectSize.x - sizeDelta.x) * 0.5f,
                         c.y - grabOffset.y - box.get_y() - (handleRectSize.y - sizeDelta.y) * 0.5f);
    const float length = (get_isVertical() ? box.get_height() : box.get_width()) * (1.0f - handleSize);
    // A handle of size 1 leaves no free length; stopping here avoids dividing by zero and keeps
    // the value.
    if (!(length > 0.0f))
        return;
    switch (direction)
    {
    case ScrollbarDirection::LeftToRight:
        SetValue(corner.x / length, true);
        break;
    case ScrollbarDirection::RightToLeft:
        SetValue(1.0f - corner.x / length, true);
        break;
    case ScrollbarDirection::BottomToTop:
        SetValue(corner.y / length, true);
        break;
    case ScrollbarDirection::TopToBottom:
        SetValue(1.0f - corner.y / length, true);
        break;
    }
}

void Scrollbar::OnBeginDrag(PointerEventInfo* data)
{
    // Lowered before the checks, so the click repeat ends even when the drag itself is refused.
    pressedNotDragging = false;
    if (!CanDrag(data) || !ScrollbarAlive(container))
        return;
    // Zero makes the handle's centre jump to the pointer when the drag starts beside it. When it
    // starts on the handle, the distance from the centre is kept, so the handle does not jump.
    grabOffset = Vector2(0.0f, 0.0f);
    Vector2 p(0.0f, 0.0f);
    if (ScrollbarAlive(handle) &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, data->get_position(), data->get_enterCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, data->get_position(), data->get_pressCamera(),
                                                                 p))
    {
        const Vector2 centre = handle->get_rect().get_center();
        grabOffset = Vector2(p.x - centre.x, p.y - centre.y);
    }
}

void Scrollbar::OnDrag(PointerEventInfo* data)
{
    // Checked on every event, so a scrollbar that stops being interactable during a drag no longer
    // follows the pointer.
    if (CanDrag(data) && ScrollbarAlive(container))
        ValueFromPointer(data);
}

void Scrollbar::OnPointerDown(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    Selectable::OnPointerDown(data);
    // The flag and repeatRoutine are set before the coroutine starts, because MoveNext ends the
    // routine if the flag is down and compares itself with that field.
    pressedNotDragging = true;
    repeatRoutine = ClickRepeatRoutine(data);
    StartCoroutine_Auto(repeatRoutine);
}

// Has no button or state check, so a release ends the repeat even if the scrollbar was disabled in
// the meantime.
void Scrollbar::OnPointerUp(PointerEventInfo* data)
{
    Selectable::OnPointerUp(data);
    pressedNotDragging = false;
}

void Scrollbar::OnInitializePotentialDrag(PointerEventInfo* data)
{
    // Without the threshold, even a small pointer movement counts as a drag and moves the handle.
    if (data != nullptr)
        data->set_dragThresholdEnabled(false);
}

tressel::IEnumerator* Scrollbar::ClickRepeatRoutine(PointerEventInfo* data)
{
    auto* routine = static_cast<ScrollbarRepeat*>(tressel::NewObject(tressel::ClassOf<ScrollbarRepeat>()));
    routine->scrollbar = this;
    routine->data = data;
    return routine;
}

void Scrollbar::RepeatStep(PointerEventInfo* data)
{
    if (!ScrollbarAlive(handle))
        return;
    // Once the handle has arrived under the pointer the value rests, but the routine keeps running
    // until the flag is lowered.
    if (RectTransformUtility::RectangleContainsScreenPoint(handle, data->get_position(), data->get_enterCamera()))
        return;
    Vector2 p(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, data->get_position(), data->get_pressCamera(),
                                                                  p))
        return;
    const float s = get_isVertical() ? p.y : p.x;
    SetValue(s < 0.0f ? get_value() - handleSize : get_value() + handleSize, true);
}

bool ScrollbarRepeat::MoveNext()
{
    if (!MovraEngine::Object::op_Implicit(scrollbar) || !scrollbar->pressedNotDragging)
    {
        // Clears the field only if it still names this routine; a later press may already have put
        // its own there.
        if (scrollbar != nullptr && scrollbar->repeatRoutine == this)
            scrollbar->repeatRoutine = nullptr;
        return false;
    }
    scrollbar->RepeatStep(data);
    return true; // one frame
}

void ScrollbarRepeat::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "The click repeat cannot be reset.");
}

// An arrow along the bar's axis changes the value if there is no neighbour on that side; otherwise
// Selectable handles it as navigation.
void Scrollbar::OnMove(MoveEventInfo* data)
{
    if (data == nullptr)
        return;
    if (!CallIsActive() || !CallIsInteractable())
    {
        Selectable::OnMove(data);
        return;
    }
    const bool vertical = get_isVertical();
    const float step = get_keyStep();
    // Makes the handle move the way the arrow points. For RightToLeft, Left computes value + step,
    // and a larger value lies further left there.
    const float sign = get_isReversed() ? -1.0f : 1.0f;
    switch (data->get_moveDir())
    {
    case NavigationDirection::Left:
        if (!vertical && !ScrollbarAlive(CallNeighbourOnLeft()))
            SetValue(get_value() - sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Right:
        if (!vertical && !ScrollbarAlive(CallNeighbourOnRight()))
            SetValue(get_value() + sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Up:
        if (vertical && !ScrollbarAlive(CallNeighbourOnUp()))
            SetValue(get_value() + sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Down:
        if (vertical && !ScrollbarAlive(CallNeighbourOnDown()))
            SetValue(get_value() - sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    default:
        break;
    }
}

// Under automatic navigation a horizontal bar reports no neighbour to its left or right, which
// leaves those arrows to OnMove for changing the value. Other modes keep the neighbours that
// Selectable finds.
Selectable* Scrollbar::NeighbourOnLeft()
{
    if (navigation.mode == NavigationMode::Automatic && !get_isVertical())
        return nullptr;
    return Selectable::NeighbourOnLeft();
}

Selectable* Scrollbar::NeighbourOnRight()
{
    if (navigation.mode == NavigationMode::Automatic && !get_isVertical())
        return nullptr;
    return Selectable::NeighbourOnRight();
}

// The vertical counterpart: up and down belong to the value, while left and right still navigate
// away.
Selectable* Scrollbar::NeighbourOnUp()
{
    if (navigation.mode == NavigationMode::Automatic && get_isVertical())
        return nullptr;
    return Selectable::NeighbourOnUp();
}

Selectable* Scrollbar::NeighbourOnDown()
{
    if (navigation.mode == NavigationMode::Automatic && get_isVertical())
        return nullptr;
    return Selectable::NeighbourOnDown();
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    CacheContainer();
    // Brings a loaded value into range without calling the listeners. PlaceHandle follows because
    // SetValue skips it when the value is unchanged.
    SetValue(storedValue, false);
    PlaceHandle();
}

void Scrollbar::OnDisable() { Selectable::OnDisable(); }

void Scrollbar::OnRectTransformDimensionsChange()
{
    // An inactive scrollbar can skip this, since OnEnable places the handle again.
    if (CallIsActive())
        PlaceHandle();
}

namespace detail
{
// Deliberately empty: a call from another source file makes the linker take this object file out
// of a static library, and the static class registrations above come with it.
void LinkScrollbar() {}
} // namespace detail
} // namespace MovraEngine::UI
