/*
 * Binds the Input facade to the engine through call slots and describes the facade and its value
 * types to the run time. Each slot pairs a C++ function type with a textual method signature; a
 * facade method fetches the callable with Get() and invokes it at once, so engine state is not
 * cached here. Vectors travel through pointers, while Touch and AccelerationEvent come back by
 * value. The gyroscope and the service object go beyond forwarding: they are created on first use
 * and kept in static fields. LinkInput gives start-up a symbol that ties these registrations into
 * the program.
 */
#include "scripting-api/MovraEngine/Core/Input.h"

#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

// Null means not created yet; get_gyro fills this on first use. The class definition below
// receives the address of this pointer under the field name m_MainGyro, so C++ code and the
// registered field refer to one storage place.
Gyroscope* Input::s_MainGyro = nullptr;
// Filled by get_serviceObject in the same lazy way and registered as m_ServiceObject.
InputServiceObject* Input::s_ServiceObject = nullptr;

namespace detail
{
// The body can stay empty because the reference is what counts: it makes the linker keep this
// object file, and the slots and class definitions below are then constructed with the program's
// other static objects. Dropping the call could lose them without any build error.
void LinkInput() {}
} // namespace detail

namespace
{

// Joins two adjacent string literals at compile time, so the argument must itself be a literal.
// For example, INPUT_CALL("GetAxis(System.String)") becomes
// "MovraEngine.Input::GetAxis(System.String)".
#define INPUT_CALL(name) "MovraEngine.Input::" name
CallSlot<int32_t> s_MainGyroIndex(INPUT_CALL("mainGyroIndex_Internal()"));
CallSlot<void, Vector3*> s_MousePosition(INPUT_CALL("INTERNAL_get_mousePosition(MovraEngine.Vector3&)"));
CallSlot<void, Vector3*> s_MouseScrollDelta(INPUT_CALL("INTERNAL_get_mouseScrollDelta(MovraEngine.Vector3&)"));
CallSlot<void, Vector3*> s_Acceleration(INPUT_CALL("INTERNAL_get_acceleration(MovraEngine.Vector3&)"));
// The getter and the setter have the same C++ type, void with a Vector2 pointer. Only the text
// tells reading from writing, so exchanging the two strings would still compile.
CallSlot<void, Vector2*> s_GetCursorPos(INPUT_CALL("INTERNAL_get_compositionCursorPos(MovraEngine.Vector2&)"));
CallSlot<void, Vector2*> s_SetCursorPos(INPUT_CALL("INTERNAL_set_compositionCursorPos(MovraEngine.Vector2&)"));
// A key can be given by name or by number. The two forms have differently named slots instead of
// overloads, so the signature alone shows which kind of argument is passed.
CallSlot<bool, String*> s_GetKeyString(INPUT_CALL("GetKeyString(System.String)"));
CallSlot<bool, String*> s_GetKeyDownString(INPUT_CALL("GetKeyDownString(System.String)"));
CallSlot<bool, String*> s_GetKeyUpString(INPUT_CALL("GetKeyUpString(System.String)"));
CallSlot<bool, int32_t> s_GetKeyInt(INPUT_CALL("GetKeyInt(System.Int32)"));
CallSlot<bool, int32_t> s_GetKeyDownInt(INPUT_CALL("GetKeyDownInt(System.Int32)"));
CallSlot<bool, int32_t> s_GetKeyUpInt(INPUT_CALL("GetKeyUpInt(System.Int32)"));
CallSlot<float, String*> s_GetAxis(INPUT_CALL("GetAxis(System.String)"));
CallSlot<float, String*> s_GetAxisRaw(INPUT_CALL("GetAxisRaw(System.String)"));
CallSlot<bool, String*> s_GetButton(INPUT_CALL("GetButton(System.String)"));
CallSlot<bool, String*> s_GetButtonDown(INPUT_CALL("GetButtonDown(System.String)"));
CallSlot<bool, String*> s_GetButtonUp(INPUT_CALL("GetButtonUp(System.String)"));
CallSlot<bool, int32_t> s_GetMouseButton(INPUT_CALL("GetMouseButton(System.Int32)"));
CallSlot<bool, int32_t> s_GetMouseButtonDown(INPUT_CALL("GetMouseButtonDown(System.Int32)"));
CallSlot<bool, int32_t> s_GetMouseButtonUp(INPUT_CALL("GetMouseButtonUp(System.Int32)"));
// Typed as a plain Array because the signature carries no element type; GetJoystickNames casts the
// result to an array of strings.
CallSlot<tressel::Array*> s_GetJoystickNames(INPUT_CALL("GetJoystickNames()"));
CallSlot<void> s_ResetInputAxes(INPUT_CALL("ResetInputAxes()"));
CallSlot<bool> s_AnyKey(INPUT_CALL("get_anyKey()"));
CallSlot<bool> s_AnyKeyDown(INPUT_CALL("get_anyKeyDown()"));
CallSlot<String*> s_InputString(INPUT_CALL("get_inputString()"));
CallSlot<bool> s_GetCompensateSensors(INPUT_CALL("get_compensateSensors()"));
CallSlot<void, bool> s_SetCompensateSensors(INPUT_CALL("set_compensateSensors(System.Boolean)"));
CallSlot<bool> s_IsGyroAvailable(INPUT_CALL("get_isGyroAvailable()"));
CallSlot<bool> s_GetSimulateMouse(INPUT_CALL("get_simulateMouseWithTouches()"));
CallSlot<void, bool> s_SetSimulateMouse(INPUT_CALL("set_simulateMouseWithTouches(System.Boolean)"));
CallSlot<int32_t> s_AccelerationEventCount(INPUT_CALL("get_accelerationEventCount()"));
// The struct comes back by value, so its C++ layout has to agree with the callee's. The size
// assertions beside the struct definitions catch a change in total size, though not two exchanged
// fields of equal size.
CallSlot<AccelerationEvent, int32_t> s_GetAccelerationEvent(INPUT_CALL("GetAccelerationEvent(System.Int32)"));
CallSlot<int32_t> s_TouchCount(INPUT_CALL("get_touchCount()"));
CallSlot<Touch, int32_t> s_GetTouch(INPUT_CALL("GetTouch(System.Int32)"));
CallSlot<bool> s_GetEatKeyPress(INPUT_CALL("get_eatKeyPressOnTextFieldFocus()"));
CallSlot<void, bool> s_SetEatKeyPress(INPUT_CALL("set_eatKeyPressOnTextFieldFocus(System.Boolean)"));
CallSlot<bool> s_GetMultiTouch(INPUT_CALL("get_multiTouchEnabled()"));
CallSlot<void, bool> s_SetMultiTouch(INPUT_CALL("set_multiTouchEnabled(System.Boolean)"));
CallSlot<int32_t> s_DeviceOrientation(INPUT_CALL("get_deviceOrientation()"));
CallSlot<int32_t> s_GetImeMode(INPUT_CALL("get_imeCompositionMode()"));
// The mode crosses as int32_t although the signature names the enum type. That fits because
// int32_t is the enum's underlying type.
CallSlot<void, int32_t> s_SetImeMode(INPUT_CALL("set_imeCompositionMode(MovraEngine.IMECompositionMode)"));
CallSlot<String*> s_CompositionString(INPUT_CALL("get_compositionString()"));
CallSlot<bool> s_ImeIsSelected(INPUT_CALL("get_imeIsSelected()"));

// No callback is passed here, so the definition supplies just the image, namespace and name of the
// enum, without its values.
ClassDef<IMECompositionMode> s_ImeModeClass(kEngineImageName, "MovraEngine", "IMECompositionMode");
ClassDef<Touch> s_TouchClass(kEngineImageName, "MovraEngine", "Touch", [](ClassBuilder<Touch>& c) {
    // A new field in Touch needs an entry here as well as in the struct. m_RawPosition is
    // registered as a field but has no getter among the methods below.
    c.Field("m_FingerId", &Touch::m_FingerId, tressel::kFieldPrivate);
    c.Field("m_Position", &Touch::m_Position, tressel::kFieldPrivate);
    c.Field("m_RawPosition", &Touch::m_RawPosition, tressel::kFieldPrivate);
    c.Field("m_PositionDelta", &Touch::m_PositionDelta, tressel::kFieldPrivate);
    c.Field("m_TimeDelta", &Touch::m_TimeDelta, tressel::kFieldPrivate);
    c.Field("m_TapCount", &Touch::m_TapCount, tressel::kFieldPrivate);
    c.Field("m_Phase", &Touch::m_Phase, tressel::kFieldPrivate);
    c.Method<&Touch::get_fingerId>("get_fingerId");
    c.Method<&Touch::get_position>("get_position");
    // The public name turns the words of the field round: get_deltaPosition returns
    // m_PositionDelta, and get_deltaTime returns m_TimeDelta.
    c.Method<&Touch::get_deltaPosition>("get_deltaPosition");
    c.Method<&Touch::get_deltaTime>("get_deltaTime");
    c.Method<&Touch::get_tapCount>("get_tapCount");
    c.Method<&Touch::get_phase>("get_phase");
});
ClassDef<AccelerationEvent> s_AccelerationEventClass(kEngineImageName, "MovraEngine", "AccelerationEvent",
                                                     [](ClassBuilder<AccelerationEvent>& c) {
    c.Field("m_Acceleration", &AccelerationEvent::m_Acceleration, tressel::kFieldPrivate);
    c.Field("m_TimeDelta", &AccelerationEvent::m_TimeDelta, tressel::kFieldPrivate);
    c.Method<&AccelerationEvent::get_acceleration>("get_acceleration");
    c.Method<&AccelerationEvent::get_deltaTime>("get_deltaTime");
});
ClassDef<Gyroscope> s_GyroscopeClass(kEngineImageName, "MovraEngine", "Gyroscope", [](ClassBuilder<Gyroscope>& c) {
    c.Field("m_GyroIndex", &Gyroscope::m_GyroIndex, tressel::kFieldPrivate);
    // Construct plays the part of the constructor because the object's memory comes from NewObject
    // and not from a C++ new expression. C++ code that creates a Gyroscope therefore calls it
    // explicitly, as get_gyro does.
    c.Constructor<&Gyroscope::Construct>();
}, tressel::kTypePublic | tressel::kTypeSealed);
ClassDef<InputServiceObject> s_ServiceClass(kEngineImageName, "MovraEngine", "InputServiceObject",
                                            [](ClassBuilder<InputServiceObject>& c) {
    c.Constructor<&InputServiceObject::Construct>();
});
ClassDef<Input> s_InputClass(kEngineImageName, "MovraEngine", "Input", [](ClassBuilder<Input>& c) {
    // The registered names start with m_ while the C++ members start with s_. Renaming the C++
    // member leaves the name seen by the run time unchanged, as long as the string stays.
    c.StaticField("m_MainGyro", &Input::s_MainGyro, tressel::kFieldPrivate);
    c.StaticField("m_ServiceObject", &Input::s_ServiceObject, tressel::kFieldPrivate);
    c.Method<&Input::get_gyro>("get_gyro");
    c.Method<&Input::get_serviceObject>("get_serviceObject");
    // The kPrivateMethod argument marks the lower-level forms that sit beside the public members;
    // entries without it take the default flags.
    c.Method<&Input::mainGyroIndex_Internal>("mainGyroIndex_Internal", kPrivateMethod);
    c.Method<&Input::get_touches>("get_touches");
    c.Method<&Input::get_accelerationEvents>("get_accelerationEvents");
    // This getter and the next have inline bodies that return constants, so they need a method
    // entry but no call slot.
    c.Method<&Input::get_mouseDeviceAvailable>("get_mouseDeviceAvailable");
    c.Method<&Input::get_touchInputAvailable>("get_touchInputAvailable");
    c.Method<&Input::get_mousePosition>("get_mousePosition");
    c.Method<&Input::get_mouseScrollDelta>("get_mouseScrollDelta");
    c.Method<&Input::get_acceleration>("get_acceleration");
    c.Method<&Input::get_compositionCursorPos>("get_compositionCursorPos");
    c.Method<&Input::set_compositionCursorPos>("set_compositionCursorPos");
    c.Method<&Input::INTERNAL_get_mousePosition>("INTERNAL_get_mousePosition", kPrivateMethod);
    c.Method<&Input::INTERNAL_get_mouseScrollDelta>("INTERNAL_get_mouseScrollDelta", kPrivateMethod);
    c.Method<&Input::INTERNAL_get_acceleration>("INTERNAL_get_acceleration", kPrivateMethod);
    c.Method<&Input::INTERNAL_get_compositionCursorPos>("INTERNAL_get_compositionCursorPos", kPrivateMethod);
    c.Method<&Input::INTERNAL_set_compositionCursorPos>("INTERNAL_set_compositionCursorPos", kPrivateMethod);
    c.Method<&Input::GetKeyString>("GetKeyString", kPrivateMethod);
    c.Method<&Input::GetKeyDownString>("GetKeyDownString", kPrivateMethod);
    c.Method<&Input::GetKeyUpString>("GetKeyUpString", kPrivateMethod);
    c.Method<&Input::GetKeyInt>("GetKeyInt", kPrivateMethod);
    c.Method<&Input::GetKeyDownInt>("GetKeyDownInt", kPrivateMethod);
    c.Method<&Input::GetKeyUpInt>("GetKeyUpInt", kPrivateMethod);
    // GetKey, GetKeyDown and GetKeyUp are overloaded, so a bare &Input::GetKey would be ambiguous
    // as a template argument. The cast picks one overload, and both are registered under the same
    // public name, told apart by parameter type.
    c.Method<static_cast<bool (*)(String*)>(&Input::GetKey)>("GetKey");
    c.Method<static_cast<bool (*)(String*)>(&Input::GetKeyDown)>("GetKeyDown");
    c.Method<static_cast<bool (*)(String*)>(&Input::GetKeyUp)>("GetKeyUp");
    c.Method<static_cast<bool (*)(int32_t)>(&Input::GetKey)>("GetKey");
    c.Method<static_cast<bool (*)(int32_t)>(&Input::GetKeyDown)>("GetKeyDown");
    c.Method<static_cast<bool (*)(int32_t)>(&Input::GetKeyUp)>("GetKeyUp");
    c.Method<&Input::GetAxis>("GetAxis");
    c.Method<&Input::GetAxisRaw>("GetAxisRaw");
    c.Method<&Input::GetButton>("GetButton");
    c.Method<&Input::GetButtonDown>("GetButtonDown");
    c.Method<&Input::GetButtonUp>("GetButtonUp");
    c.Method<&Input::GetMouseButton>("GetMouseButton");
    c.Method<&Input::GetMouseButtonDown>("GetMouseButtonDown");
    c.Method<&Input::GetMouseButtonUp>("GetMouseButtonUp");
    c.Method<&Input::GetJoystickNames>("GetJoystickNames");
    c.Method<&Input::ResetInputAxes>("ResetInputAxes");
    c.Method<&Input::get_anyKey>("get_anyKey");
    c.Method<&Input::get_anyKeyDown>("get_anyKeyDown");
    c.Method<&Input::get_inputString>("get_inputString");
    c.Method<&Input::get_compensateSensors>("get_compensateSensors");
    c.Method<&Input::set_compensateSensors>("set_compensateSensors");
    c.Method<&Input::get_isGyroAvailable>("get_isGyroAvailable");
    c.Method<&Input::get_simulateMouseWithTouches>("get_simulateMouseWithTouches");
    c.Method<&Input::set_simulateMouseWithTouches>("set_simulateMouseWithTouches");
    c.Method<&Input::get_accelerationEventCount>("get_accelerationEventCount");
    c.Method<&Input::GetAccelerationEvent>("GetAccelerationEvent");
    c.Method<&Input::get_touchCount>("get_touchCount");
    c.Method<&Input::GetTouch>("GetTouch");
    c.Method<&Input::get_eatKeyPressOnTextFieldFocus>("get_eatKeyPressOnTextFieldFocus");
    c.Method<&Input::set_eatKeyPressOnTextFieldFocus>("set_eatKeyPressOnTextFieldFocus");
    c.Method<&Input::get_multiTouchEnabled>("get_multiTouchEnabled");
    c.Method<&Input::set_multiTouchEnabled>("set_multiTouchEnabled");
    c.Method<&Input::get_deviceOrientation>("get_deviceOrientation");
    c.Method<&Input::get_imeCompositionMode>("get_imeCompositionMode");
    c.Method<&Input::set_imeCompositionMode>("set_imeCompositionMode");
    c.Method<&Input::get_compositionString>("get_compositionString");
    c.Method<&Input::get_imeIsSelected>("get_imeIsSelected");
}, kStaticClass);
} // namespace

// Creates the one Gyroscope on the first call and returns the same object afterwards. The index is
// therefore read from the engine once and stays fixed in that object.
Gyroscope* Input::get_gyro()
{
    if (s_MainGyro == nullptr)
    {
        // Asked for before anything is allocated, so a failure in this call leaves no half-built
        // object behind.
        const int32_t index = mainGyroIndex_Internal();
        auto* gyro = static_cast<Gyroscope*>(tressel::NewObject(tressel::ClassOf<Gyroscope>()));
        gyro->Construct(index);
        // Stored last, after Construct has set the index. The static field thus never points at a
        // gyroscope whose m_GyroIndex has not been set by this method.
        s_MainGyro = gyro;
    }
    return s_MainGyro;
}

InputServiceObject* Input::get_serviceObject()
{
    // Same create-once pattern as get_gyro, but without a Construct call: that method is empty for
    // this type, so the object has nothing further to set up.
    if (s_ServiceObject == nullptr)
        s_ServiceObject = static_cast<InputServiceObject*>(tressel::NewObject(tressel::ClassOf<InputServiceObject>()));
    return s_ServiceObject;
}

int32_t Input::mainGyroIndex_Internal() { return s_MainGyroIndex.Get()(); }

// Takes a snapshot of the current touches. The array is new on each call, so a caller may change
// it without affecting later calls, at the price of an allocation per call; get_touchCount with
// GetTouch avoids that.
tressel::ArrayOf<Touch>* Input::get_touches()
{
    // The count is read once and then both sizes the array and bounds the loop, so the two cannot
    // disagree. A count of 3 asks for touches 0, 1 and 2; a count of 0 skips the loop and returns
    // the array with no items filled.
    const int32_t count = get_touchCount();
    auto* touches = tressel::NewArrayOf<Touch>(tressel::ClassOf<Touch>(), count);
    for (int32_t i = 0; i < count; ++i)
        (*touches)[i] = GetTouch(i);
    return touches;
}

// Works like get_touches, with one engine call for the count and one more for each event.
tressel::ArrayOf<AccelerationEvent>* Input::get_accelerationEvents()
{
    const int32_t count = get_accelerationEventCount();
    auto* events = tressel::NewArrayOf<AccelerationEvent>(tressel::ClassOf<AccelerationEvent>(), count);
    for (int32_t i = 0; i < count; ++i)
        (*events)[i] = GetAccelerationEvent(i);
    return events;
}

Vector3 Input::get_mousePosition()
{
    // Zeroed first so that the result is defined even if the engine writes nothing through the
    // pointer. The same holds for the other vector getters below.
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_MousePosition.Get()(&value);
    return value;
}
Vector3 Input::get_mouseScrollDelta()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_MouseScrollDelta.Get()(&value);
    return value;
}
Vector3 Input::get_acceleration()
{
    Vector3 value(0.0f, 0.0f, 0.0f);
    s_Acceleration.Get()(&value);
    return value;
}
// The cursor position has two components, so a Vector2 must be passed: the callee writes through
// the pointer according to the type named in the signature.
Vector2 Input::get_compositionCursorPos()
{
    Vector2 value(0.0f, 0.0f);
    s_GetCursorPos.Get()(&value);
    return value;
}
// The parameter is a copy, and the engine is given the address of that copy. The pointer is valid
// only until this method returns.
void Input::set_compositionCursorPos(Vector2 value) { s_SetCursorPos.Get()(&value); }
// The INTERNAL_ forms take a reference and pass its address straight on, so the engine works on
// the caller's own variable with no copy between. They use the same slots as the by-value methods
// above.
void Input::INTERNAL_get_mousePosition(Vector3& value) { s_MousePosition.Get()(&value); }
void Input::INTERNAL_get_mouseScrollDelta(Vector3& value) { s_MouseScrollDelta.Get()(&value); }
void Input::INTERNAL_get_acceleration(Vector3& value) { s_Acceleration.Get()(&value); }
void Input::INTERNAL_get_compositionCursorPos(Vector2& value) { s_GetCursorPos.Get()(&value); }
// Here the reference is the input, although its type looks the same as in the getter above.
void Input::INTERNAL_set_compositionCursorPos(Vector2& value) { s_SetCursorPos.Get()(&value); }

// These six do the work behind the GetKey, GetKeyDown and GetKeyUp overloads in the class
// definition. The name pointer or key number is passed on unchanged, with no null or range check
// on this side.
bool Input::GetKeyString(String* name) { return s_GetKeyString.Get()(name); }
bool Input::GetKeyDownString(String* name) { return s_GetKeyDownString.Get()(name); }
bool Input::GetKeyUpString(String* name) { return s_GetKeyUpString.Get()(name); }
bool Input::GetKeyInt(int32_t key) { return s_GetKeyInt.Get()(key); }
bool Input::GetKeyDownInt(int32_t key) { return s_GetKeyDownInt.Get()(key); }
bool Input::GetKeyUpInt(int32_t key) { return s_GetKeyUpInt.Get()(key); }
float Input::GetAxis(String* name) { return s_GetAxis.Get()(name); }
float Input::GetAxisRaw(String* name) { return s_GetAxisRaw.Get()(name); }
bool Input::GetButton(String* name) { return s_GetButton.Get()(name); }
bool Input::GetButtonDown(String* name) { return s_GetButtonDown.Get()(name); }
bool Input::GetButtonUp(String* name) { return s_GetButtonUp.Get()(name); }
bool Input::GetMouseButton(int32_t button) { return s_GetMouseButton.Get()(button); }
bool Input::GetMouseButtonDown(int32_t button) { return s_GetMouseButtonDown.Get()(button); }
bool Input::GetMouseButtonUp(int32_t button) { return s_GetMouseButtonUp.Get()(button); }
tressel::ArrayOf<String*>* Input::GetJoystickNames()
{
    // A static_cast performs no run-time check, so this relies on the callee returning an array
    // whose items are strings.
    return static_cast<tressel::ArrayOf<String*>*>(s_GetJoystickNames.Get()());
}
void Input::ResetInputAxes() { s_ResetInputAxes.Get()(); }
bool Input::get_anyKey() { return s_AnyKey.Get()(); }
bool Input::get_anyKeyDown() { return s_AnyKeyDown.Get()(); }
String* Input::get_inputString() { return s_InputString.Get()(); }
bool Input::get_compensateSensors() { return s_GetCompensateSensors.Get()(); }
void Input::set_compensateSensors(bool value) { s_SetCompensateSensors.Get()(value); }
bool Input::get_isGyroAvailable() { return s_IsGyroAvailable.Get()(); }
bool Input::get_simulateMouseWithTouches() { return s_GetSimulateMouse.Get()(); }
void Input::set_simulateMouseWithTouches(bool value) { s_SetSimulateMouse.Get()(value); }
int32_t Input::get_accelerationEventCount() { return s_AccelerationEventCount.Get()(); }
// The index goes to the engine without a range check here. get_accelerationEvents stays within 0
// to count - 1, and direct callers should do likewise.
AccelerationEvent Input::GetAccelerationEvent(int32_t index) { return s_GetAccelerationEvent.Get()(index); }
int32_t Input::get_touchCount() { return s_TouchCount.Get()(); }
Touch Input::GetTouch(int32_t index) { return s_GetTouch.Get()(index); }
bool Input::get_eatKeyPressOnTextFieldFocus() { return s_GetEatKeyPress.Get()(); }
void Input::set_eatKeyPressOnTextFieldFocus(bool value) { s_SetEatKeyPress.Get()(value); }
bool Input::get_multiTouchEnabled() { return s_GetMultiTouch.Get()(); }
void Input::set_multiTouchEnabled(bool value) { s_SetMultiTouch.Get()(value); }
// Returned as the engine's plain number, with no enum type on the C++ side, unlike the composition
// mode below.
int32_t Input::get_deviceOrientation() { return s_DeviceOrientation.Get()(); }
IMECompositionMode Input::get_imeCompositionMode() { return static_cast<IMECompositionMode>(s_GetImeMode.Get()()); }
// The cast yields the enumerator's own number, so Off is sent as 2; the getter above reverses it
// without checking that the number is a known enumerator.
void Input::set_imeCompositionMode(IMECompositionMode mode) { s_SetImeMode.Get()(static_cast<int32_t>(mode)); }
String* Input::get_compositionString() { return s_CompositionString.Get()(); }
bool Input::get_imeIsSelected() { return s_ImeIsSelected.Get()(); }
} // namespace MovraEngine
