/*
 * Exposes native input events as managed objects. Most accessors only forward to an internal call
 * bound by its signature text, while hashing, equality and the text form are worked out here from
 * those accessors, branching on the event type. The statics s_Current and masterEvent are shared
 * state: set_current and Internal_MakeMasterEventCurrent store the chosen event and then hand its
 * native pointer to the native side, so both sides agree on the current event. The layout code
 * reads s_Current and needs it set first.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

Event* Event::s_Current = nullptr;
// Fallback for set_current(nullptr). Internal_MakeMasterEventCurrent creates it when it is still
// null and reuses it afterwards.
Event* Event::masterEvent = nullptr;

namespace
{
// Relies on the compiler joining adjacent string literals, so name has to be a literal:
// EVENT_CALL("Use()") becomes "MovraEngine.Event::Use()". The result is a template argument, so it
// can't be built at run time.
#define EVENT_CALL(name) "MovraEngine.Event::" name

ClassDef<Event> s_Event(kEngineImageName, "MovraEngine", "Event", [](ClassBuilder<Event>& c) {
    c.Field("nativeEvent", &Event::nativeEvent, tressel::kFieldPrivate);
    c.StaticField("s_Current", &Event::s_Current, tressel::kFieldPrivate);
    c.StaticField("masterEvent", &Event::masterEvent, tressel::kFieldPrivate);
    // Construct has three overloads, and the casts pick one for each registration; a bare
    // &Event::Construct would be ambiguous as a template argument.
    c.Constructor<static_cast<void (Event::*)()>(&Event::Construct)>();
    c.Constructor<static_cast<void (Event::*)(Event*)>(&Event::Construct)>();
    c.Constructor<static_cast<void (Event::*)(intptr_t)>(&Event::Construct)>();
    c.Finalizer<&Event::Finalize>();
    c.Method<&Event::get_type>("get_type");
    c.Method<&Event::set_type>("set_type");
    c.Method<&Event::get_rawType>("get_rawType");
    c.Method<&Event::GetTypeForControl>("GetTypeForControl");
    c.Method<&Event::get_mousePosition>("get_mousePosition");
    c.Method<&Event::set_mousePosition>("set_mousePosition");
    c.Method<&Event::get_mouseDelta>("get_mouseDelta");
    c.Method<&Event::set_mouseDelta>("set_mouseDelta");
    c.Method<&Event::get_button>("get_button");
    c.Method<&Event::set_button>("set_button");
    c.Method<&Event::get_modifiers>("get_modifiers");
    c.Method<&Event::set_modifiers>("set_modifiers");
    c.Method<&Event::get_pressure>("get_pressure");
    c.Method<&Event::set_pressure>("set_pressure");
    c.Method<&Event::get_clickCount>("get_clickCount");
    c.Method<&Event::set_clickCount>("set_clickCount");
    c.Method<&Event::get_character>("get_character");
    c.Method<&Event::set_character>("set_character");
    c.Method<&Event::get_keyCode>("get_keyCode");
    c.Method<&Event::set_keyCode>("set_keyCode");
    c.Method<&Event::get_commandName>("get_commandName");
    c.Method<&Event::set_commandName>("set_commandName");
    c.Method<&Event::get_shift>("get_shift");
    c.Method<&Event::set_shift>("set_shift");
    c.Method<&Event::get_control>("get_control");
    c.Method<&Event::set_control>("set_control");
    c.Method<&Event::get_alt>("get_alt");
    c.Method<&Event::set_alt>("set_alt");
    c.Method<&Event::get_command>("get_command");
    c.Method<&Event::set_command>("set_command");
    c.Method<&Event::get_numeric>("get_numeric");
    c.Method<&Event::set_numeric>("set_numeric");
    c.Method<&Event::get_capsLock>("get_capsLock");
    c.Method<&Event::set_capsLock>("set_capsLock");
    c.Method<&Event::get_functionKey>("get_functionKey");
    c.Method<&Event::get_isKey>("get_isKey");
    c.Method<&Event::get_isMouse>("get_isMouse");
    c.Method<&Event::get_mouseRay>("get_mouseRay");
    c.Method<&Event::set_mouseRay>("set_mouseRay");
    c.Method<&Event::Use>("Use");
    c.Method<&Event::get_current>("get_current");
    c.Method<&Event::set_current>("set_current");
    c.Method<&Event::Internal_MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent");
    c.Method<&Event::PopEvent>("PopEvent");
    c.Method<&Event::GetEventCount>("GetEventCount");
    c.Virtual<&Event::GetHashCode>("GetHashCode");
    c.Virtual<&Event::Equals>("Equals");
    c.Virtual<&Event::ToString>("ToString");
    c.Method<&Event::FromKeyString>("FromKeyString");
}, tressel::kTypePublic | tressel::kTypeSealed);

bool IsKeyType(int32_t type) { return type == kEventKeyDown || type == kEventKeyUp; }
// Depends on the numbering of event types: the mouse types must stay below key down. Wheel comes
// after the key types in the name table, so it does not count as a mouse type here.
bool IsMouseType(int32_t type) { return type < kEventKeyDown; }

// The type value is the index into kNames, so the table must keep the order of the event numbers.
// Type 3 gives "mouse drag"; -1 and 15 fall outside the 15 entries and give the fallback text.
const char* EventTypeName(int32_t type)
{
    static const char* const kNames[] = {"mouse down", "mouse up",  "mouse move", "mouse drag",   "key down",
                                         "key up",     "wheel",     "repaint",    "layout",       "drag update",
                                         "drop",       "ignore",    "used",       "check command", "run command"};
    if (type >= 0 && type < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[type];
    return "unknown event";
}

// The modifier flags by name ("Shift, Control"), "None" without any; unnamed bits as a number.
std::string ModifiersText(int32_t modifiers)
{
    static const char* const kNames[] = {"Shift", "Control", "Alt", "Command", "Numeric", "CapsLock", "FunctionKey"};
    if (modifiers == 0)
        return "None";
    std::string text;
    int32_t rest = modifiers;
    // The bit position is the index into kNames, and each named bit is cleared from rest. For 5,
    // bits 0 and 2 are set, which gives "Shift, Alt". For 129, bit 0 gives "Shift" and the
    // remaining 128 is appended as a number.
    for (int bit = 0; bit < 7; ++bit)
    {
        if ((modifiers & (1 << bit)) == 0)
            continue;
        text += (text.empty() ? "" : ", ") + std::string(kNames[bit]);
        rest &= ~(1 << bit);
    }
    if (rest != 0)
        text += (text.empty() ? "" : ", ") + std::to_string(rest);
    return text;
}
} // namespace

void Event::Construct() { InternalCall<EVENT_CALL("Init()"), void(Event*)>(this); }

void Event::Construct(Event* other)
{
    // Checked before the internal call, so a null source surfaces as a managed argument error and
    // InitCopy is not reached.
    if (other == nullptr)
        tressel::RaiseArgumentException("Event to copy from is null.");
    InternalCall<EVENT_CALL("InitCopy(MovraEngine.Event)"), void(Event*, Event*)>(this, other);
}

void Event::Construct(intptr_t address)
{
    InternalCall<EVENT_CALL("InitPtr(System.IntPtr)"), void(Event*, intptr_t)>(this, address);
}

Event* Event::New()
{
    // NewObject only supplies the object; Construct then runs the native Init, so callers get an
    // event that is ready for the accessors.
    auto* event = static_cast<Event*>(tressel::NewObject(tressel::ClassOf<Event>()));
    event->Construct();
    return event;
}

void Event::Finalize() { InternalCall<EVENT_CALL("Cleanup()"), void(Event*)>(this); }

int32_t Event::get_type() { return InternalCall<EVENT_CALL("get_type()"), int32_t(Event*)>(this); }
void Event::set_type(int32_t type)
{
    InternalCall<EVENT_CALL("set_type(MovraEngine.EventType)"), void(Event*, int32_t)>(this, type);
}
int32_t Event::get_rawType() { return InternalCall<EVENT_CALL("get_rawType()"), int32_t(Event*)>(this); }
int32_t Event::GetTypeForControl(int32_t controlID)
{
    return InternalCall<EVENT_CALL("GetTypeForControl(System.Int32)"), int32_t(Event*, int32_t)>(this, controlID);
}

Vector2 Event::get_mousePosition()
{
    Vector2 value;
    // The vector comes back through a pointer to the local, not as the call's return value;
    // get_mouseDelta works the same way.
    InternalCall<EVENT_CALL("Internal_GetMousePosition(MovraEngine.Vector2&)"), void(Event*, Vector2*)>(this, &value);
    return value;
}
void Event::set_mousePosition(Vector2 value)
{
    // The internal call takes the vector by reference, so the address of the by-value parameter is
    // passed. It is valid only until this method returns.
    InternalCall<EVENT_CALL("INTERNAL_CALL_Internal_SetMousePosition(MovraEngine.Event,MovraEngine.Vector2&)"),
                 void(Event*, Vector2*)>(this, &value);
}
Vector2 Event::get_mouseDelta()
{
    Vector2 value;
    InternalCall<EVENT_CALL("Internal_GetMouseDelta(MovraEngine.Vector2&)"), void(Event*, Vector2*)>(this, &value);
    return value;
}
void Event::set_mouseDelta(Vector2 value)
{
    InternalCall<EVENT_CALL("INTERNAL_CALL_Internal_SetMouseDelta(MovraEngine.Event,MovraEngine.Vector2&)"),
                 void(Event*, Vector2*)>(this, &value);
}

int32_t Event::get_button() { return InternalCall<EVENT_CALL("get_button()"), int32_t(Event*)>(this); }
void Event::set_button(int32_t value) { InternalCall<EVENT_CALL("set_button(System.Int32)"), void(Event*, int32_t)>(this, value); }
int32_t Event::get_modifiers() { return InternalCall<EVENT_CALL("get_modifiers()"), int32_t(Event*)>(this); }
void Event::set_modifiers(int32_t value)
{
    InternalCall<EVENT_CALL("set_modifiers(MovraEngine.EventModifiers)"), void(Event*, int32_t)>(this, value);
}
float Event::get_pressure() { return InternalCall<EVENT_CALL("get_pressure()"), float(Event*)>(this); }
void Event::set_pressure(float value) { InternalCall<EVENT_CALL("set_pressure(System.Single)"), void(Event*, float)>(this, value); }
int32_t Event::get_clickCount() { return InternalCall<EVENT_CALL("get_clickCount()"), int32_t(Event*)>(this); }
void Event::set_clickCount(int32_t value)
{
    InternalCall<EVENT_CALL("set_clickCount(System.Int32)"), void(Event*, int32_t)>(this, value);
}
char16_t Event::get_character() { return InternalCall<EVENT_CALL("get_character()"), char16_t(Event*)>(this); }
void Event::set_character(char16_t value)
{
    InternalCall<EVENT_CALL("set_character(System.Char)"), void(Event*, char16_t)>(this, value);
}
int32_t Event::get_keyCode() { return InternalCall<EVENT_CALL("get_keyCode()"), int32_t(Event*)>(this); }
void Event::set_keyCode(int32_t value)
{
    InternalCall<EVENT_CALL("set_keyCode(MovraEngine.KeyCode)"), void(Event*, int32_t)>(this, value);
}
String* Event::get_commandName() { return InternalCall<EVENT_CALL("get_commandName()"), String*(Event*)>(this); }
void Event::set_commandName(String* value)
{
    InternalCall<EVENT_CALL("set_commandName(System.String)"), void(Event*, String*)>(this, value);
}

// Read, change and write back, so the other flags survive. bit is a mask, not a position: with
// modifiers 5, SetModifier(4, false) writes 1 and SetModifier(2, true) writes 7.
void Event::SetModifier(int32_t bit, bool value)
{
    const int32_t modifiers = get_modifiers();
    set_modifiers(value ? (modifiers | bit) : (modifiers & ~bit));
}

bool Event::get_isKey() { return IsKeyType(get_type()); }
bool Event::get_isMouse() { return IsMouseType(get_type()); }

Ray Event::get_mouseRay()
{
    Ray ray;
    ray.m_Origin = Vector3(0.0f, 1.0f, 0.0f);
    ray.m_Direction = Vector3(0.0f, 1.0f, 0.0f);
    return ray;
}

void Event::Use() { InternalCall<EVENT_CALL("Use()"), void(Event*)>(this); }

void Event::set_current(Event* value)
{
    // Null means the master event. If that does not exist either, the error is raised before
    // s_Current changes, so the previous current event stays in place.
    Event* chosen = value != nullptr ? value : masterEvent;
    if (chosen == nullptr)
        tressel::RaiseNullReferenceEmpty();
    s_Current = chosen;
    // The native side keeps working with the pointer of the event that s_Current names; changing
    // one without the other would make managed and native code read different events.
    InternalCall<EVENT_CALL("Internal_SetNativeEvent(System.IntPtr)"), void(intptr_t)>(
        reinterpret_cast<intptr_t>(chosen->nativeEvent));
}

void Event::Internal_MakeMasterEventCurrent()
{
    // Created on first need, so unlike set_current(nullptr) this path does not depend on an
    // earlier call having made the master event.
    if (masterEvent == nullptr)
        masterEvent = New();
    s_Current = masterEvent;
    InternalCall<EVENT_CALL("Internal_SetNativeEvent(System.IntPtr)"), void(intptr_t)>(
        reinterpret_cast<intptr_t>(masterEvent->nativeEvent));
}

// The caller supplies the event object; nothing is allocated here, so one event can serve a whole
// polling loop.
bool Event::PopEvent(Event* outEvent)
{
    return InternalCall<EVENT_CALL("PopEvent(MovraEngine.Event)"), bool(Event*)>(outEvent);
}

int32_t Event::GetEventCount() { return InternalCall<EVENT_CALL("GetEventCount()"), int32_t()>(); }

// Key events hash their key code, mouse events their position, and other types keep the starting
// 1. Key code 97 with modifiers 2 gives 97 * 37 = 3589, and OR with 2 makes 3591. The
// multiplication is unsigned so that a large hash wraps instead of overflowing a signed integer.
int32_t Event::GetHashCode()
{
    int32_t hash = 1;
    if (get_isKey())
        hash = static_cast<int32_t>(static_cast<uint16_t>(get_keyCode()));
    if (get_isMouse())
    {
        const Vector2 position = get_mousePosition();
        // Without the shift, a position with equal x and y would hash to 0, because the two halves
        // would cancel in the XOR. The shift is done unsigned because a float's hash can be
        // negative.
        hash = FloatHash(position.x) ^ static_cast<int32_t>(static_cast<uint32_t>(FloatHash(position.y)) << 2);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(hash) * 37u) | get_modifiers();
}

bool Event::Equals(tressel::Object* other)
{
    if (other == nullptr)
        return false;
    // Must come before the type tests: types that are neither key nor mouse end in false below, so
    // a repaint event equals itself only through this line.
    if (other == this)
        return true;
    // Demands the exact same class, which also makes the static_cast below valid.
    if (tressel::ObjectClass(other) != tressel::ObjectClass(this))
        return false;
    Event* event = static_cast<Event*>(other);
    const int32_t type = get_type();
    if (type != event->get_type() || get_modifiers() != event->get_modifiers())
        return false;
    if (IsKeyType(type))
        return get_keyCode() == event->get_keyCode();
    if (IsMouseType(type))
    {
        const Vector2 a = get_mousePosition();
        const Vector2 b = event->get_mousePosition();
        const float dx = a.x - b.x;
        const float dy = a.y - b.y;
        // Compares the squared distance, so the tolerance is about 0.00001 units. An offset of
        // 0.000005 squares to 2.5e-11 and is equal; 0.00002 squares to 4e-10 and is not. From 128
        // upwards neighbouring floats are at least 0.000015 apart, so there only identical
        // coordinates match.
        return dx * dx + dy * dy < 9.9999994e-11f;
    }
    return false;
}

String* Event::ToString()
{
    const int32_t type = get_type();
    // snprintf writes at most 511 characters and a terminator, so a long command name is cut short
    // instead of running past the buffer.
    char text[512];
    if (IsKeyType(type))
    {
        const char16_t character = get_character();
        const std::string key = detail::KeyCodeText(get_keyCode());
        const std::string modifiers = ModifiersText(get_modifiers());
        // Character 0 means the event carries no character, and the field is left out. Otherwise
        // it is printed as its number, so 'a' appears as 97.
        if (character == 0)
            std::snprintf(text, sizeof(text), "%s, key %s, modifiers %s", EventTypeName(type), key.c_str(),
                          modifiers.c_str());
        else
            std::snprintf(text, sizeof(text), "%s, character %d, key %s, modifiers %s", EventTypeName(type),
                          static_cast<int>(character), key.c_str(), modifiers.c_str());
    }
    else if (IsMouseType(type))
    {
        const Vector2 position = get_mousePosition();
        // The temporary string lives until the end of this full statement, so its c_str() stays
        // valid for the call. Type 0 at (12, 40.5) with modifiers 1 gives "mouse down at (12.0,
        // 40.5), modifiers Shift".
        std::snprintf(text, sizeof(text), "%s at (%.1f, %.1f), modifiers %s", EventTypeName(type), position.x,
                      position.y, ModifiersText(get_modifiers()).c_str());
    }
    else if (type == kEventValidateCommand || type == kEventExecuteCommand)
    {
        const std::string name = tressel::StringToUtf8(get_commandName());
        std::snprintf(text, sizeof(text), "%s \"%s\"", EventTypeName(type), name.c_str());
    }
    else
        std::snprintf(text, sizeof(text), "%s", EventTypeName(type));
    return tressel::NewString(text);
}

namespace detail
{
// EventTypeName has internal linkage, so other source files reach the names through this
// forwarder.
const char* EventTypeText(int32_t type) { return EventTypeName(type); }

// Empty on purpose: a call to it makes the linker keep this object file, and with it the static
// s_Event registration that nothing else refers to.
void LinkIMGUIEvent() {}
} // namespace detail
} // namespace MovraEngine
