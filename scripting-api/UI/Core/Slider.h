#pragma once
// Slider: a selectable holding a number between a minimum and a maximum, shown by stretching a
// fill rectangle and placing a handle along one axis through their anchors. The pointer sets the
// value by pressing and dragging; arrow keys step it when no neighbour lies that way.
#include <cstdint>

#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/Selectable.h"

namespace MovraEngine
{
struct Camera;
}

namespace MovraEngine::UI
{
enum class SliderDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// The slider's own event class, so its stored calls serialize.
struct SliderEvent : FloatEvent
{
    void Construct() { FloatEvent::Construct(); }
};

struct Slider : Selectable
{
    RectTransform* fill;
    RectTransform* handle;
    SliderDirection direction;
    float minimum;
    float maximum;
    bool integerOnly;
    float storedValue;
    SliderEvent* valueChanged;
    ImageGraphic* fillImage;
    Transform* fillTransform;
    RectTransform* fillContainer;
    Transform* handleTransform;
    RectTransform* handleContainer;
    Vector2 dragOffset;

    void Construct();

    RectTransform* get_fill() { return fill; }
    void set_fill(RectTransform* value);
    RectTransform* get_handle() { return handle; }
    void set_handle(RectTransform* value);
    SliderDirection get_direction() { return direction; }
    void set_direction(SliderDirection value);
    float get_minimum() { return minimum; }
    void set_minimum(float value);
    float get_maximum() { return maximum; }
    void set_maximum(float value);
    bool get_integerOnly() { return integerOnly; }
    void set_integerOnly(bool value);
    float get_value();
    void set_value(float value) { SetValue(value, true); }
    float get_fraction();
    void set_fraction(float value);
    float get_keyStep();
    SliderEvent* get_valueChanged() { return valueChanged; }
    void set_valueChanged(SliderEvent* value) { valueChanged = value; }

    // 0 for the horizontal directions, 1 for the vertical ones.
    int32_t Axis() const;
    bool Reversed() const;
    void ChangeDirection(SliderDirection value, bool includeRectLayouts);
    void SetValue(float input, bool notify);
    void CacheParts();
    void PlaceParts();
    void ValueFromPointer(PointerEventInfo* data, Camera* camera);
    bool CanDrag(PointerEventInfo* data);

    void OnPointerDown(PointerEventInfo* data);
    void OnDrag(PointerEventInfo* data);
    void OnInitializePotentialDrag(PointerEventInfo* data);
    void OnMove(MoveEventInfo* data);
    Selectable* NeighbourOnLeft();
    Selectable* NeighbourOnRight();
    Selectable* NeighbourOnUp();
    Selectable* NeighbourOnDown();

    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();

    void Rebuild(CanvasUpdatePhase) {}
    Transform* GetTransform() { return get_transform(); }
};

namespace detail
{
void LinkSlider();
}
} // namespace MovraEngine::UI
