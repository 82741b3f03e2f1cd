#pragma once
// Scrollbar: a selectable whose handle slides inside its parent. The value in [0, 1] says where
// the handle sits and the handle size which fraction of the container it covers; the handle is
// placed through its anchors only. Dragging, holding the track beside the handle (one handle size
// per frame) and the navigation keys change the value; the scroll rect drives and listens to it.
#include <cstdint>

#include "scripting-api/UI/Core/CanvasUpdateRegistry.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/Core/Selectable.h"

namespace MovraEngine
{
struct Coroutine;
}

namespace MovraEngine::UI
{
enum class ScrollbarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

struct ScrollValueEvent : FloatEvent
{
    void Construct() { FloatEvent::Construct(); }
};

struct Scrollbar : Selectable
{
    RectTransform* handle;
    ScrollbarDirection direction;
    float storedValue;
    float handleSize;
    int32_t stepCount;
    ScrollValueEvent* valueChanged;
    RectTransform* container;
    Vector2 grabOffset;
    tressel::IEnumerator* repeatRoutine;
    bool pressedNotDragging;

    void Construct();

    RectTransform* get_handle() { return handle; }
    void set_handle(RectTransform* value);
    ScrollbarDirection get_direction() { return direction; }
    void set_direction(ScrollbarDirection value);
    float get_value();
    void set_value(float value) { SetValue(value, true); }
    float get_handleSize() { return handleSize; }
    void set_handleSize(float value);
    int32_t get_stepCount() { return stepCount; }
    void set_stepCount(int32_t value);
    ScrollValueEvent* get_valueChanged() { return valueChanged; }
    void set_valueChanged(ScrollValueEvent* value) { valueChanged = value; }
    float get_keyStep();
    bool get_isVertical() const;
    bool get_isReversed() const;

    void SetValue(float value, bool notify);
    void ChangeDirection(ScrollbarDirection value, bool alsoFlipLayout);
    void CacheContainer();
    void PlaceHandle();
    void ValueFromPointer(PointerEventInfo* data);
    bool CanDrag(PointerEventInfo* data);
    tressel::IEnumerator* ClickRepeatRoutine(PointerEventInfo* data);
    // One step of the click repeat: pages towards the pointer when it is beside the handle.
    void RepeatStep(PointerEventInfo* data);

    void OnBeginDrag(PointerEventInfo* data);
    void OnDrag(PointerEventInfo* data);
    void OnPointerDown(PointerEventInfo* data);
    void OnPointerUp(PointerEventInfo* data);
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

// The click-repeat coroutine: one step per frame while the press lasts without a drag.
struct ScrollbarRepeat : tressel::IEnumerator
{
    Scrollbar* scrollbar;
    PointerEventInfo* data;

    bool MoveNext();
    tressel::Object* get_Current() { return nullptr; }
    [[noreturn]] void Reset();
};

namespace detail
{
void LinkScrollbar();
}
} // namespace MovraEngine::UI
