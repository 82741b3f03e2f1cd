/*
 * Backs the managed Event class with native InputEvent records: each managed object holds a
 * record's address, and the calls read or write through it. A record is either made here and
 * listed in an ownership set, or borrowed from an address handed in, and cleanup frees the first
 * kind alone. Field accessors go through EventRef, which raises a null reference when the object
 * or its address is missing, so an Init call has to come first. Type queries, the current event
 * and the waiting events are passed on to the GUI state and the input queue.
 */
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"

#include <unordered_set>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/InputEventQueue.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Records this side made; a borrowed record is never in here, so cleaning up its handle
// cannot free the GUI's own event.
std::unordered_set<const InputEvent*>& OwnedEvents()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // units are constructed.
    static std::unordered_set<const InputEvent*> owned;
    return owned;
}

// Returns the slot itself, so callers can both read and replace the address. It does not test
// self; callers do that first.
void*& EventField(ScriptingObjectPtr self)
{
    return static_cast<ManagedNativePointerHolder*>(self)->m_Ptr;
}

InputEvent& EventRef(ScriptingObjectPtr self)
{
    // The raise has to leave the function, since the next statement dereferences the address.
    if (self == nullptr || EventField(self) == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    return *static_cast<InputEvent*>(EventField(self));
}

void Event_Init(ScriptingObjectPtr self)
{
    // Refused: the record's address would be written through a null object.
    if (self == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    InputEvent* record = new InputEvent();
    // Listing the record is what later lets Event_Cleanup delete it.
    OwnedEvents().insert(record);
    EventField(self) = record;
}

void Event_Cleanup(ScriptingObjectPtr self)
{
    // Quiet where the accessors raise, so cleaning up an object that never got a record, or was
    // already cleaned up, does nothing.
    if (self == nullptr || EventField(self) == nullptr)
        return;
    InputEvent* record = static_cast<InputEvent*>(EventField(self));
    // Cleared so that a second cleanup, or any later call, cannot reach freed memory.
    EventField(self) = nullptr;
    // erase gives 1 for a record made here and 0 for a borrowed one. The entry goes before the
    // memory does, so a later record at the same address is not mistaken for this one.
    if (OwnedEvents().erase(record) != 0)
        delete record;
}

void Event_InitCopy(ScriptingObjectPtr self, ScriptingObjectPtr other)
{
    InputEvent* record = new InputEvent();
    if (self == nullptr || other == nullptr || EventField(other) == nullptr)
    {
        // Not yet in the ownership set, so nothing else would free the record once the raise
        // leaves the function.
        delete record;
        ScriptApi::RaiseNullReference("GetRef");
    }
    *record = *static_cast<const InputEvent*>(EventField(other));
    OwnedEvents().insert(record);
    EventField(self) = record;
}

void Event_InitPtr(ScriptingObjectPtr self, intptr_t address)
{
    // Refused: the address would be written through a null object.
    if (self == nullptr)
        ScriptApi::RaiseNullReference("GetRef");
    // The address is not added to the ownership set, so the memory must outlive its use through
    // this object. An address of 0 leaves the object empty, and the accessors then raise.
    EventField(self) = reinterpret_cast<void*>(address);
}

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(EventRef(self).type);
}

// The GUI state decides the answer, which may therefore differ from the stored value that
// Event_get_rawType reads.
int32_t Event_get_type(ScriptingObjectPtr self)
{
    return GetGUIState().GetEventTypeOf(EventRef(self));
}

void Event_set_type(ScriptingObjectPtr self, int32_t value)
{
    EventRef(self).type = value;
}

int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    return GetGUIState().GetEventTypeForControlOf(EventRef(self), controlID);
}

void Event_SetMousePosition(ScriptingObjectPtr self, const Vector2f* value)
{
    InputEvent& event = EventRef(self);
    event.mousePosition[0] = value->x;
    event.mousePosition[1] = value->y;
}

void Event_GetMousePosition(ScriptingObjectPtr self, Vector2f* out)
{
    const InputEvent& event = EventRef(self);
    *out = Vector2f(event.mousePosition[0], event.mousePosition[1]);
}

void Event_SetMouseDelta(ScriptingObjectPtr self, const Vector2f* value)
{
    InputEvent& event = EventRef(self);
    event.delta[0] = value->x;
    event.delta[1] = value->y;
}

void Event_GetMouseDelta(ScriptingObjectPtr self, Vector2f* out)
{
    const InputEvent& event = EventRef(self);
    *out = Vector2f(event.delta[0], event.delta[1]);
}

int32_t Event_get_button(ScriptingObjectPtr self) { return EventRef(self).button; }
void Event_set_button(ScriptingObjectPtr self, int32_t value) { EventRef(self).button = value; }
int32_t Event_get_modifiers(ScriptingObjectPtr self) { return EventRef(self).modifiers; }
void Event_set_modifiers(ScriptingObjectPtr self, int32_t value) { EventRef(self).modifiers = value; }
float Event_get_pressure(ScriptingObjectPtr self) { return EventRef(self).pressure; }
void Event_set_pressure(ScriptingObjectPtr self, float value) { EventRef(self).pressure = value; }
int32_t Event_get_clickCount(ScriptingObjectPtr self) { return EventRef(self).clickCount; }
void Event_set_clickCount(ScriptingObjectPtr self, int32_t value) { EventRef(self).clickCount = value; }
char16_t Event_get_character(ScriptingObjectPtr self) { return EventRef(self).character; }
void Event_set_character(ScriptingObjectPtr self, char16_t value) { EventRef(self).character = value; }
int32_t Event_get_keyCode(ScriptingObjectPtr self) { return EventRef(self).keyCode; }
void Event_set_keyCode(ScriptingObjectPtr self, int32_t value)
{
    // Keeps the low 16 bits: 0x10041 becomes 0x41, and -1 becomes 65535.
    EventRef(self).keyCode = static_cast<uint16_t>(value & 0xffff);
}

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = EventRef(self).commandName;
    // A record without a command name gives managed code an empty string, not null.
    return ScriptApi::NewString(name != nullptr ? name : "");
}

// Command names come only from the engine's own events.
void Event_set_commandName(ScriptingObjectPtr, ScriptingStringPtr) {}

void Event_Internal_SetNativeEvent(intptr_t address)
{
    GetGUIState().SetEvent(reinterpret_cast<InputEvent*>(address));
}

void Event_Use(ScriptingObjectPtr self)
{
    // Only the type changes; position, button, key and the other fields stay readable.
    EventRef(self).type = kInputUsed;
}

bool Event_PopEvent(ScriptingObjectPtr target)
{
    // EventRef runs before Pop, so a target without a record raises while the queue is still
    // untouched.
    return GetInputEventQueue().Pop(EventRef(target));
}

int32_t Event_GetEventCount()
{
    return GetInputEventQueue().GetEventCount();
}

void MakeMasterEventCurrent()
{
    ScriptingInvocation invocation("MovraEngine.dll", "MovraEngine", "Event", "Internal_MakeMasterEventCurrent");
    // When the managed method is not found, the call is skipped without an error.
    if (invocation.method)
        invocation.Invoke();
}

// Each use defines a static object whose constructor receives the full managed name and the
// function: BODY("Use", Event_Use) defines s_Event_Use for "MovraEngine.Event::Use". The name must
// match the managed declaration exactly, including prefixes such as INTERNAL_CALL_.
#define BODY(name, function) \
    InternalCallBody s_##function("MovraEngine.Event::" name, tressel::InternalCallOf<&function>())
BODY("Init", Event_Init);
BODY("Cleanup", Event_Cleanup);
BODY("InitCopy", Event_InitCopy);
BODY("InitPtr", Event_InitPtr);
BODY("get_rawType", Event_get_rawType);
BODY("get_type", Event_get_type);
BODY("set_type", Event_set_type);
BODY("GetTypeForControl", Event_GetTypeForControl);
BODY("INTERNAL_CALL_Internal_SetMousePosition", Event_SetMousePosition);
BODY("Internal_GetMousePosition", Event_GetMousePosition);
BODY("INTERNAL_CALL_Internal_SetMouseDelta", Event_SetMouseDelta);
BODY("Internal_GetMouseDelta", Event_GetMouseDelta);
BODY("get_button", Event_get_button);
BODY("set_button", Event_set_button);
BODY("get_modifiers", Event_get_modifiers);
BODY("set_modifiers", Event_set_modifiers);
BODY("get_pressure", Event_get_pressure);
BODY("set_pressure", Event_set_pressure);
BODY("get_clickCount", Event_get_clickCount);
BODY("set_clickCount", Event_set_clickCount);
BODY("get_character", Event_get_character);
BODY("set_character", Event_set_character);
BODY("get_keyCode", Event_get_keyCode);
BODY("set_keyCode", Event_set_keyCode);
BODY("get_commandName", Event_get_commandName);
BODY("set_commandName", Event_set_commandName);
BODY("Internal_SetNativeEvent", Event_Internal_SetNativeEvent);
BODY("Use", Event_Use);
BODY("PopEvent", Event_PopEvent);
BODY("GetEventCount", Event_GetEventCount);
#undef BODY
} // namespace

bool IsOwnedEventRecord(const void* record)
{
    // Compares addresses without reading the record, so null or a borrowed address simply gives
    // false.
    return OwnedEvents().count(static_cast<const InputEvent*>(record)) != 0;
}

void RegisterIMGUIBindings()
{
    // Hands over a function pointer, so the receiver can reach the managed method without knowing
    // about this unit.
    SetMakeMasterEventCurrentCall(&MakeMasterEventCurrent);
    InstallGUIWindowFunctionCalls();
}
