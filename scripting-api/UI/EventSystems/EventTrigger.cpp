/*
 * Registers the trigger component and its entry types with the class system and runs the stored
 * callbacks when an event arrives. The static definitions describe the classes, fields and methods
 * under the names by which they are looked up. The trigger's handler methods all end in Execute,
 * which copies the entry list into a pooled list and invokes the matching callbacks from that
 * copy.
 */
#include "scripting-api/UI/EventSystems/EventTrigger.h"

#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "scripting-api/UI/Core/ObjectPool.h"
#include "scripting-api/UI/EventSystems/EventHandlers.h"
#include "scripting-api/UI/UILibrary.h"

namespace MovraEngine::UI
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
constexpr uint32_t kSerializableClass = tressel::kTypePublic | tressel::kTypeSerializable;

ClassDef<EventTriggerKind> s_EventTriggerKind(kUIImageName, kEventSystemsNamespace, "EventTriggerKind");

ClassDef<EventTriggerCallback, EventInfoEvent> s_EventTriggerCallback(
    kUIImageName, kEventSystemsNamespace, "EventTriggerCallback", [](ClassBuilder<EventTriggerCallback>& c) {
        c.Constructor<&EventTriggerCallback::Construct>();
    }, kSerializableClass);

ClassDef<EventTriggerEntry> s_EventTriggerEntry(kUIImageName, kEventSystemsNamespace, "EventTriggerEntry",
                                                [](ClassBuilder<EventTriggerEntry>& c) {
    c.Field("eventID", &EventTriggerEntry::eventID);
    c.Field("callback", &EventTriggerEntry::callback);
    c.Constructor<&EventTriggerEntry::Construct>();
}, kSerializableClass);

ClassDef<EventTrigger, MovraBehaviour> s_EventTrigger(kUIImageName, kEventSystemsNamespace, "EventTrigger",
                                                      [](ClassBuilder<EventTrigger>& c) {
MovraEngine::DeclareComponentMenu(c.GetClass(), "Event/Event Trigger");
// The same table of handler interfaces drives this expansion and the one that registers the
// methods, so the two cannot drift apart. A new row needs an EventTrigger method of the same name,
// or the second expansion does not compile.
#define MOVRA_UI_TRIGGER_IMPLEMENTS(index, Interface, Method, Data) c.Implements<Interface>();
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TRIGGER_IMPLEMENTS)
#undef MOVRA_UI_TRIGGER_IMPLEMENTS
    c.Field("delegates", &EventTrigger::delegates);
    c.Constructor<&EventTrigger::Construct>();
    c.Method<&EventTrigger::get_delegates>("get_delegates");
    c.Method<&EventTrigger::set_delegates>("set_delegates");
    c.Method<&EventTrigger::Execute>("Execute");
#define MOVRA_UI_TRIGGER_FORWARD(index, Interface, Method, Data) c.Virtual<&EventTrigger::Method>(#Method);
    MOVRA_UI_HANDLER_INTERFACES(MOVRA_UI_TRIGGER_FORWARD)
#undef MOVRA_UI_TRIGGER_FORWARD
});
} // namespace

void EventTriggerEntry::Construct()
{
    eventID = EventTriggerKind::PointerClick;
    callback = static_cast<EventTriggerCallback*>(tressel::NewObject(tressel::ClassOf<EventTriggerCallback>()));
    callback->Construct();
}

EventTriggerEntry* EventTriggerEntry::New()
{
    auto* entry = static_cast<EventTriggerEntry*>(tressel::NewObject(tressel::ClassOf<EventTriggerEntry>()));
    entry->Construct();
    return entry;
}

void EventTrigger::Execute(EventTriggerKind kind, BaseEventInfo* data)
{
    if (delegates == nullptr)
        return;
    // A copy of the entries: a callback that removes one would otherwise leave the count read
    // before the loop pointing past the end of the list.
    tressel::List<EventTriggerEntry*>* snapshot = ListPool<EventTriggerEntry*>::Get();
    for (int32_t i = 0; i < delegates->size; ++i)
        tressel::ListAdd(snapshot, delegates->items->Items()[i]);
    try
    {
        for (int32_t i = 0; i < snapshot->size; ++i)
        {
            EventTriggerEntry* entry = snapshot->items->Items()[i];
            // Null entries and entries without a callback are passed over, so a partly filled list
            // does not stop the rest.
            if (entry != nullptr && entry->eventID == kind && entry->callback != nullptr)
                entry->callback->Invoke(data);
        }
    }
    catch (...)
    {
        // The pooled list goes back on this path too. The exception then travels on, so entries
        // after the throwing one are not invoked.
        ListPool<EventTriggerEntry*>::Release(snapshot);
        throw;
    }
    ListPool<EventTriggerEntry*>::Release(snapshot);
}

namespace detail
{
// A reference to this empty function makes a linker take this object file from a static library,
// and with it the registrations above.
void LinkEventTrigger() {}
} // namespace detail
} // namespace MovraEngine::UI
