#pragma once
// A component that implements every handler interface and forwards each event to the
// stored entries of its kind, so scene authors can wire UI events to methods in scene
// data. Entry kinds are stored numbers (their order differs from the dispatch table).
#include <cstdint>

#include "platform/tressel/Object.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/UI/Core/OneArgumentEvents.h"
#include "scripting-api/UI/EventSystems/EventData.h"

namespace MovraEngine::UI
{
enum class EventTriggerKind : int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};

// The trigger's own event class, so its entries serialize.
struct EventTriggerCallback : EventInfoEvent
{
    void Construct() { EventInfoEvent::Construct(); }
};

struct EventTriggerEntry : tressel::Object
{
    EventTriggerKind eventID;
    EventTriggerCallback* callback;

    // A new entry answers clicks.
    void Construct();
    static EventTriggerEntry* New();
};

struct EventTrigger : MovraBehaviour
{
    // Null until scene data (or code) sets it; a trigger without a list ignores events.
    tressel::List<EventTriggerEntry*>* delegates;

    void Construct() { MovraBehaviour::Construct(); }
    tressel::List<EventTriggerEntry*>* get_delegates() { return delegates; }
    void set_delegates(tressel::List<EventTriggerEntry*>* value) { delegates = value; }

    // Invokes every entry of the kind, in list order. The entries are read from a
    // snapshot: a callback that removes entries cannot shift the walk, and entries it
    // appends wait for the next event.
    void Execute(EventTriggerKind kind, BaseEventInfo* data);

    void OnPointerEnter(PointerEventInfo* data) { Execute(EventTriggerKind::PointerEnter, data); }
    void OnPointerExit(PointerEventInfo* data) { Execute(EventTriggerKind::PointerExit, data); }
    void OnPointerDown(PointerEventInfo* data) { Execute(EventTriggerKind::PointerDown, data); }
    void OnPointerUp(PointerEventInfo* data) { Execute(EventTriggerKind::PointerUp, data); }
    void OnPointerClick(PointerEventInfo* data) { Execute(EventTriggerKind::PointerClick, data); }
    void OnInitializePotentialDrag(PointerEventInfo* data) { Execute(EventTriggerKind::InitializePotentialDrag, data); }
    void OnBeginDrag(PointerEventInfo* data) { Execute(EventTriggerKind::BeginDrag, data); }
    void OnDrag(PointerEventInfo* data) { Execute(EventTriggerKind::Drag, data); }
    void OnEndDrag(PointerEventInfo* data) { Execute(EventTriggerKind::EndDrag, data); }
    void OnDrop(PointerEventInfo* data) { Execute(EventTriggerKind::Drop, data); }
    void OnScroll(PointerEventInfo* data) { Execute(EventTriggerKind::Scroll, data); }
    void OnUpdateSelected(BaseEventInfo* data) { Execute(EventTriggerKind::UpdateSelected, data); }
    void OnSelect(BaseEventInfo* data) { Execute(EventTriggerKind::Select, data); }
    void OnDeselect(BaseEventInfo* data) { Execute(EventTriggerKind::Deselect, data); }
    void OnMove(MoveEventInfo* data) { Execute(EventTriggerKind::Move, data); }
    void OnSubmit(BaseEventInfo* data) { Execute(EventTriggerKind::Submit, data); }
    void OnCancel(BaseEventInfo* data) { Execute(EventTriggerKind::Cancel, data); }
};

namespace detail
{
void LinkEventTrigger();
}
} // namespace MovraEngine::UI
