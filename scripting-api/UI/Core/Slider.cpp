/*
 * Registers the slider classes with the managed runtime and keeps one number in step with the
 * anchors of a fill and a handle. Pointer, key and property changes end in SetValue, which clamps,
 * rounds in integer mode, stores, calls PlaceParts and then raises valueChanged if asked.
 * PlaceParts turns the value into a fraction of the range and writes it to the parts, using the
 * containers CacheParts found, so CacheParts has to run first whenever fill or handle changes.
 * ValueFromPointer goes the opposite way, from a screen position to a fraction.
 */
#include "scripting-api/UI/Core/Slider.h"

#include <cmath>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Rendering/SerializationAttributes.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/EventSystems/EventData.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;

ClassDef<SliderDirection> s_SliderDirection(kUIImageName, kUINamespace, "Slider/Direction");

ClassDef<SliderEvent, FloatEvent> s_SliderEvent(
    kUIImageName, kUINamespace, "Slider/ValueEvent",
    [](ClassBuilder<SliderEvent>& c) { c.Constructor<&SliderEvent::Construct>(); },
    tressel::kTypePublic | tressel::kTypeSerializable);

// The strings are the names the managed side sees, so storedValue appears there as "value". The
// kState fields are left out of serialization: OnEnable rebuilds the part references through
// CacheParts, and a press sets dragOffset again. The neighbour overrides need their Virtual
// entries because OnMove reaches them through the Call forms, which dispatch on the managed slots.
ClassDef<Slider, Selectable> s_Slider(kUIImageName, kUINamespace, "Slider", [](ClassBuilder<Slider>& c) {
    MovraEngine::DeclareComponentMenu(c.GetClass(), "UI/Slider", 34);
    MovraEngine::DeclareRequiredComponents(c.GetClass(), tressel::ClassOf<MovraEngine::RectTransform>());
    c.Implements<DragHandler>();
    c.Implements<InitializePotentialDragHandler>();
    c.Implements<CanvasRebuildable>();
    constexpr uint16_t kStored = tressel::kFieldPrivate;
    c.Field("fill", &Slider::fill, kStored).Attribute<SerializeField>();
    c.Field("handle", &Slider::handle, kStored).Attribute<SerializeField>();
    c.Field("direction", &Slider::direction, kStored).Attribute<SerializeField>();
    c.Field("minimum", &Slider::minimum, kStored).Attribute<SerializeField>();
    c.Field("maximum", &Slider::maximum, kStored).Attribute<SerializeField>();
    c.Field("integerOnly", &Slider::integerOnly, kStored).Attribute<SerializeField>();
    c.Field("value", &Slider::storedValue, kStored).Attribute<SerializeField>();
    c.Field("valueChanged", &Slider::valueChanged, kStored).Attribute<SerializeField>();
    constexpr uint16_t kState = tressel::kFieldPrivate | tressel::kFieldNotSerialized;
    c.Field("fillImage", &Slider::fillImage, kState);
    c.Field("fillTransform", &Slider::fillTransform, kState);
    c.Field("fillContainer", &Slider::fillContainer, kState);
    c.Field("handleTransform", &Slider::handleTransform, kState);
    c.Field("handleContainer", &Slider::handleContainer, kState);
    c.Field("dragOffset", &Slider::dragOffset, kState);
    c.Constructor<&Slider::Construct>();
    c.Method<&Slider::get_fill>("get_fill");
    c.Method<&Slider::set_fill>("set_fill");
    c.Method<&Slider::get_handle>("get_handle");
    c.Method<&Slider::set_handle>("set_handle");
    c.Method<&Slider::get_direction>("get_direction");
    c.Method<&Slider::set_direction>("set_direction");
    c.Method<&Slider::get_minimum>("get_minimum");
    c.Method<&Slider::set_minimum>("set_minimum");
    c.Method<&Slider::get_maximum>("get_maximum");
    c.Method<&Slider::set_maximum>("set_maximum");
    c.Method<&Slider::get_integerOnly>("get_integerOnly");
    c.Method<&Slider::set_integerOnly>("set_integerOnly");
    c.Method<&Slider::get_value>("get_value");
    c.Method<&Slider::set_value>("set_value");
    c.Method<&Slider::get_fraction>("get_fraction");
    c.Method<&Slider::set_fraction>("set_fraction");
    c.Method<&Slider::get_keyStep>("get_keyStep");
    c.Method<&Slider::get_valueChanged>("get_valueChanged");
    c.Method<&Slider::set_valueChanged>("set_valueChanged");
    c.Method<&Slider::ChangeDirection>("ChangeDirection");
    c.Virtual<&Slider::OnPointerDown>("OnPointerDown");
    c.Virtual<&Slider::OnDrag>("OnDrag");
    c.Virtual<&Slider::OnInitializePotentialDrag>("OnInitializePotentialDrag");
    c.Virtual<&Slider::OnMove>("OnMove");
    c.Virtual<&Slider::NeighbourOnLeft>("NeighbourOnLeft");
    c.Virtual<&Slider::NeighbourOnRight>("NeighbourOnRight");
    c.Virtual<&Slider::NeighbourOnUp>("NeighbourOnUp");
    c.Virtual<&Slider::NeighbourOnDown>("NeighbourOnDown");
    c.Virtual<&Slider::OnEnable>("OnEnable");
    c.Virtual<&Slider::OnDisable>("OnDisable");
    c.Virtual<&Slider::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange");
    c.Virtual<&Slider::Rebuild>("Rebuild");
    c.Virtual<&Slider::GetTransform>("GetTransform");
});

// Tests an engine object through its own bool conversion instead of comparing the pointer. Part
// references go through this before they are used.
bool SliderAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// Halves go to the even integer, as the default rounding mode does.
float RoundHalfEven(float value) { return std::nearbyint(value); }

float AxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }
void SetComponent(Vector2& v, int32_t axis, float value) { (axis == 0 ? v.x : v.y) = value; }

// A part with a parent takes the parent's rect transform, empty when the parent is a plain
// transform; a part without a parent keeps the container it had.
void CacheContainer(Transform* part, RectTransform*& container)
{
    if (Transform* parent = part != nullptr ? part->get_parent() : nullptr; parent != nullptr)
        container = AsInstance<RectTransform>(parent);
}
} // namespace

// Starts as a 0 to 1 slider holding 1, so its fraction is 1 and the fill covers its container
// until a value is set.
void Slider::Construct()
{
    fill = nullptr;
    handle = nullptr;
    direction = SliderDirection::LeftToRight;
    minimum = 0.0f;
    maximum = 1.0f;
    integerOnly = false;
    storedValue = 1.0f;
    valueChanged = static_cast<SliderEvent*>(tressel::NewObject(tressel::ClassOf<SliderEvent>()));
    valueChanged->Construct();
    fillImage = nullptr;
    fillTransform = nullptr;
    fillContainer = nullptr;
    handleTransform = nullptr;
    handleContainer = nullptr;
    dragOffset = Vector2(0.0f, 0.0f);
    Selectable::Construct();
}

int32_t Slider::Axis() const
{
    return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

// True when the value grows towards the left or the bottom, against the direction in which anchor
// coordinates grow. Placement, pointer input and key steps all mirror on this, so they have to
// agree on it.
bool Slider::Reversed() const
{
    return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

// The plain null test catches the case where both are null before the engine's equality is asked.
// A new part has another parent and perhaps an image, hence the fresh cache before placing.
void Slider::set_fill(RectTransform* value)
{
    if ((fill == nullptr && value == nullptr) || MovraEngine::Object::op_Equality(fill, value))
        return;
    fill = value;
    CacheParts();
    PlaceParts();
}

void Slider::set_handle(RectTransform* value)
{
    if ((handle == nullptr && value == nullptr) || MovraEngine::Object::op_Equality(handle, value))
        return;
    handle = value;
    CacheParts();
    PlaceParts();
}

// Only the placement changes; the value stays and no event is raised. ChangeDirection is the form
// that can turn the layout as well.
void Slider::set_direction(SliderDirection value)
{
    if (direction == value)
        return;
    direction = value;
    PlaceParts();
}

void Slider::set_minimum(float value)
{
    if (minimum == value)
        return;
    minimum = value;
    // The stored value may now lie outside the range, so it is clamped again, with an event if
    // that changes it.
    SetValue(storedValue, true);
    // SetValue returns early when the value still fits, yet the fraction has moved: with value 5
    // and maximum 10, raising the minimum from 0 to 4 takes it from 0.5 to about 0.17. Without
    // this call the parts would stay at the old place.
    PlaceParts();
}

void Slider::set_maximum(float value)
{
    if (maximum == value)
        return;
    maximum = value;
    SetValue(storedValue, true);
    PlaceParts();
}

void Slider::set_integerOnly(bool value)
{
    if (integerOnly == value)
        return;
    integerOnly = value;
    SetValue(storedValue, true);
    PlaceParts();
}

// Rounds on reading too, since a serialized value may not be whole before OnEnable has passed it
// through SetValue. A stored 2.5 reads as 2.
float Slider::get_value() { return integerOnly ? RoundHalfEven(storedValue) : storedValue; }

// Position of the value within the range: 30 between 20 and 60 gives 0.25. A range of nearly no
// width has no meaningful position and gives 0.
float Slider::get_fraction()
{
    if (Mathf::Approximately(minimum, maximum))
        return 0.0f;
    return Mathf::InverseLerp(minimum, maximum, get_value());
}

// Integer mode may land on a neighbouring step: 0.4 of a range from 0 to 3 is 1.2, which is stored
// as 1, so the fraction read back is a third.
void Slider::set_fraction(float value) { SetValue(Mathf::Lerp(minimum, maximum, value), true); }

// One arrow key press moves by a tenth of the range, so 5 for 0 to 50, or by exactly 1 in integer
// mode.
float Slider::get_keyStep() { return integerOnly ? 1.0f : (maximum - minimum) * 0.1f; }

void Slider::ChangeDirection(SliderDirection value, bool includeRectLayouts)
{
    // Both have to be read before set_direction overwrites the field they are derived from.
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(value);
    if (!includeRectLayouts)
        return;
    RectTransform* rect = AsInstance<RectTransform>(get_transform());
    if (rect == nullptr)
        return;
    if (Axis() != oldAxis)
        RectTransformUtility::FlipLayoutAxes(rect, true, true);
    // Uses the new axis. Going from LeftToRight to TopToBottom does both steps: the axes are
    // swapped, then the layout is mirrored vertically. Going to RightToLeft only mirrors it
    // horizontally.
    if (Reversed() != oldReversed)
        RectTransformUtility::FlipLayoutOnAxis(rect, Axis(), true, true);
}

// The one place where storedValue changes after construction. With a range of 0 to 10 in integer
// mode, 12.6 is clamped to 10 and 2.5 becomes 2.
void Slider::SetValue(float input, bool notify)
{
    float result = Mathf::Clamp(input, minimum, maximum);
    if (integerOnly)
        result = RoundHalfEven(result);
    // An unchanged value neither places the parts nor raises the event. Callers that changed
    // something else the placement depends on therefore call PlaceParts themselves.
    if (result == storedValue)
        return;
    // Value and parts are up to date before listeners run, so a listener reads the new state, and
    // one that sets the same value again ends at the test above instead of recursing.
    storedValue = result;
    PlaceParts();
    if (notify && valueChanged != nullptr)
        valueChanged->Invoke(result);
}

// The parents are looked up here and not at placement, so a part moved under another parent keeps
// its old container until this runs again, from a part setter or OnEnable.
void Slider::CacheParts()
{
    if (SliderAlive(fill))
    {
        fillTransform = fill->get_transform();
        fillImage = fill->GetComponent<ImageGraphic>();
        CacheContainer(fillTransform, fillContainer);
    }
    else
    {
        fillContainer = nullptr;
        fillImage = nullptr;
    }
    if (SliderAlive(handle))
    {
        handleTransform = handle->get_transform();
        CacheContainer(handleTransform, handleContainer);
    }
    else
        handleContainer = nullptr;
}

// Needs the containers from CacheParts; a part without a live container is left untouched. Anchors
// are fractions of the parent's rect, so the parts follow when the container is resized.
void Slider::PlaceParts()
{
    const int32_t axis = Axis();
    const float f = get_fraction();
    if (SliderAlive(fillContainer) && SliderAlive(fill))
    {
        Vector2 anchorMin(0.0f, 0.0f), anchorMax(1.0f, 1.0f);
        // A filled image keeps anchors from 0 to 1 and shows the fraction through its fill amount.
        // Otherwise the rect is stretched: at 0.25 it spans 0 to 0.25 along the axis, or 0.75 to 1
        // when reversed.
        if (SliderAlive(fillImage) && fillImage->get_type() == ImageType::Filled)
            fillImage->set_fillAmount(f);
        else if (Reversed())
            SetComponent(anchorMin, axis, 1.0f - f);
        else
            SetComponent(anchorMax, axis, f);
        fill->set_anchorMin(anchorMin);
        fill->set_anchorMax(anchorMax);
    }
    if (SliderAlive(handleContainer) && SliderAlive(handle))
    {
        Vector2 anchorMin(0.0f, 0.0f), anchorMax(1.0f, 1.0f);
        // Both anchors get the same coordinate, so the handle sits at a point on the axis while
        // still stretching across the other one.
        const float at = Reversed() ? 1.0f - f : f;
        SetComponent(anchorMin, axis, at);
        SetComponent(anchorMax, axis, at);
        handle->set_anchorMin(anchorMin);
        handle->set_anchorMax(anchorMax);
    }
}

// Measures along the handle's container, or the fill's when there is no handle. An example for
// LeftToRight: the rect starts at x -100 and is 200 wide, the pointer is at local x -50 and
// dragOffset is 0, which gives 50 / 200 = 0.25. RightToLeft gives 0.75.
void Slider::ValueFromPointer(PointerEventInfo* data, Camera* camera)
{
    RectTransform* clickRect = SliderAlive(handleContainer) ? handleContainer : fillContainer;
    const int32_t axis = Axis();
    if (!SliderAlive(clickRect))
        return;
    const Rect r = clickRect->get_rect();
    const float size = AxisOf(r.get_size(), axis);
    // Keeps the division below from a zero width; written this way round, the test also stops on
    // NaN.
    if (!(size > 0.0f))
        return;
    Vector2 local(0.0f, 0.0f);
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, data->get_position(), camera, local))
        return;
    local = Vector2(local.x - r.get_x() - dragOffset.x, local.y - r.get_y() - dragOffset.y);
    const float t = Mathf::Clamp01(AxisOf(local, axis) / size);
    set_fraction(Reversed() ? 1.0f - t : t);
}

// Null is ruled out before the button is read, so handlers that pass this check can use data
// freely.
bool Slider::CanDrag(PointerEventInfo* data)
{
    return CallIsActive() && CallIsInteractable() && data != nullptr && data->get_button() == PointerButton::Left;
}

void Slider::OnPointerDown(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    Selectable::OnPointerDown(data);
    // Clears the offset of the previous press, which would otherwise shift a press outside the
    // handle.
    dragOffset = Vector2(0.0f, 0.0f);
    if (SliderAlive(handleContainer) && SliderAlive(handle) &&
        RectTransformUtility::RectangleContainsScreenPoint(handle, data->get_position(), data->get_enterCamera()))
    {
        Vector2 local(0.0f, 0.0f);
        // Pressing the handle leaves the value alone and remembers where it was gripped. Gripped 3
        // units right of its origin, dragOffset.x is 3 and ValueFromPointer subtracts it, so the
        // handle does not jump when dragging starts.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(handle, data->get_position(),
                                                                     data->get_pressCamera(), local))
            dragOffset = local;
    }
    else
        ValueFromPointer(data, data->get_pressCamera());
}

void Slider::OnDrag(PointerEventInfo* data)
{
    if (!CanDrag(data))
        return;
    ValueFromPointer(data, data->get_pressCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventInfo* data)
{
    if (data != nullptr)
        data->set_dragThresholdEnabled(false);
}

// Arrow keys along the slider's axis step the value unless a neighbour lies that way; other moves
// go to the base as navigation. An inactive or non-interactable slider leaves the move entirely to
// the base.
void Slider::OnMove(MoveEventInfo* data)
{
    if (data == nullptr)
        return;
    if (!CallIsActive() || !CallIsInteractable())
    {
        Selectable::OnMove(data);
        return;
    }
    const int32_t axis = Axis();
    const float step = get_keyStep();
    const float sign = Reversed() ? -1.0f : 1.0f;
    switch (data->get_moveDir())
    {
    case NavigationDirection::Left:
        // The sign mirrors the step: with RightToLeft, Left raises the value, and with
        // TopToBottom, Down does.
        if (axis == 0 && !SliderAlive(CallNeighbourOnLeft()))
            SetValue(get_value() - sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Right:
        if (axis == 0 && !SliderAlive(CallNeighbourOnRight()))
            SetValue(get_value() + sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Up:
        if (axis == 1 && !SliderAlive(CallNeighbourOnUp()))
            SetValue(get_value() + sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    case NavigationDirection::Down:
        if (axis == 1 && !SliderAlive(CallNeighbourOnDown()))
            SetValue(get_value() - sign * step, true);
        else
            Selectable::OnMove(data);
        break;
    default:
        break;
    }
}

// In Automatic mode the slider reports no neighbour along its own axis, which is what lets OnMove
// step the value there. Other modes use the base's lookup, so an explicit left neighbour takes the
// key instead.
Selectable* Slider::NeighbourOnLeft()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::NeighbourOnLeft();
}

Selectable* Slider::NeighbourOnRight()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::NeighbourOnRight();
}

Selectable* Slider::NeighbourOnUp()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::NeighbourOnUp();
}

Selectable* Slider::NeighbourOnDown()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::NeighbourOnDown();
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    CacheParts();
    // A deserialized value may be out of range or not whole; it is corrected without raising the
    // event. PlaceParts still follows, as SetValue skips it when nothing changed.
    SetValue(storedValue, false);
    PlaceParts();
}

void Slider::OnDisable() { Selectable::OnDisable(); }

void Slider::OnRectTransformDimensionsChange()
{
    if (CallIsActive())
        PlaceParts();
}

namespace detail
{
// Does nothing when called; a reference to it makes the linker keep this object file and with it
// the static registrations above.
void LinkSlider() {}
} // namespace detail
} // namespace MovraEngine::UI
