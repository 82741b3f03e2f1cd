/*
 * Declares the input facade and the small types it hands out. Input holds no per-instance data:
 * its members are static, and the two pointers are caches for objects made on first request. The
 * key queries resolve inline to a by-name or by-number form, which then goes to the engine, and
 * other queries are defined out of line. Touch and AccelerationEvent are plain structs copied
 * whole, so their field order and size are part of the contract with the native side.
 */
#pragma once
// The static facade over the engine's input state: keys, buttons, axes, the mouse
// emulation, touches, acceleration events, the gyroscope, orientation and the
// text-composition state. Touch and AccelerationEvent match what the native side writes.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace MovraEngine
{
// The fixed int32_t type and the explicit values matter because the mode crosses to the engine as
// a bare number.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// Fields must keep this order and these types, since the native side fills the struct by position.
// The getters only copy fields out and change nothing.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    // Kept as a plain number; no enum is applied to it here.
    int32_t m_Phase;

    int32_t get_fingerId() { return m_FingerId; }
    Vector2 get_position() { return m_Position; }
    Vector2 get_deltaPosition() { return m_PositionDelta; }
    float get_deltaTime() { return m_TimeDelta; }
    int32_t get_tapCount() { return m_TapCount; }
    int32_t get_phase() { return m_Phase; }
};
// The sum is 4 for the id, 3 x 8 for the vectors and 3 x 4 for the last three fields, which makes
// 40 with no padding.
static_assert(sizeof(Touch) == 40, "Touch is filled by the native side field for field");

// Twelve bytes of vector followed by four of time give the 16 asserted below.
struct AccelerationEvent
{
    Vector3 m_Acceleration;
    float m_TimeDelta;

    Vector3 get_acceleration() { return m_Acceleration; }
    float get_deltaTime() { return m_TimeDelta; }
};
static_assert(sizeof(AccelerationEvent) == 16, "AccelerationEvent is filled by the native side");

struct Gyroscope : tressel::Object
{
    // Set by Construct and not changed elsewhere in the class.
    int32_t m_GyroIndex;
    void Construct(int32_t index) { m_GyroIndex = index; }
};

struct InputServiceObject : tressel::Object
{
    void Construct() {}
};

struct Input : tressel::Object
{
    // Both stay null until the matching getter runs, so read them through get_gyro and
    // get_serviceObject.
    static Gyroscope* s_MainGyro;
    static InputServiceObject* s_ServiceObject;

    static Gyroscope* get_gyro();
    static InputServiceObject* get_serviceObject();
    static int32_t mainGyroIndex_Internal();
    static tressel::ArrayOf<Touch>* get_touches();
    static tressel::ArrayOf<AccelerationEvent>* get_accelerationEvents();
    // Fixed answers for this platform: neither this nor the next getter asks the engine.
    static bool get_mouseDeviceAvailable() { return false; }
    static bool get_touchInputAvailable() { return true; }
    static Vector3 get_mousePosition();
    static Vector3 get_mouseScrollDelta();
    static Vector3 get_acceleration();
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 value);
    // By-reference counterparts of the vector accessors above, for callers that supply the
    // storage.
    static void INTERNAL_get_mousePosition(Vector3& value);
    static void INTERNAL_get_mouseScrollDelta(Vector3& value);
    static void INTERNAL_get_acceleration(Vector3& value);
    static void INTERNAL_get_compositionCursorPos(Vector2& value);
    static void INTERNAL_set_compositionCursorPos(Vector2& value);

    static bool GetKeyString(tressel::String* name);
    static bool GetKeyDownString(tressel::String* name);
    static bool GetKeyUpString(tressel::String* name);
    static bool GetKeyInt(int32_t key);
    static bool GetKeyDownInt(int32_t key);
    static bool GetKeyUpInt(int32_t key);
    // Overload choice selects the route: a String pointer leads to GetKeyString, an int32_t to
    // GetKeyInt. A literal 0 picks the number form, being an exact match for int.
    static bool GetKey(tressel::String* name) { return GetKeyString(name); }
    static bool GetKeyDown(tressel::String* name) { return GetKeyDownString(name); }
    static bool GetKeyUp(tressel::String* name) { return GetKeyUpString(name); }
    static bool GetKey(int32_t key) { return GetKeyInt(key); }
    static bool GetKeyDown(int32_t key) { return GetKeyDownInt(key); }
    static bool GetKeyUp(int32_t key) { return GetKeyUpInt(key); }
    static float GetAxis(tressel::String* name);
    static float GetAxisRaw(tressel::String* name);
    static bool GetButton(tressel::String* name);
    static bool GetButtonDown(tressel::String* name);
    static bool GetButtonUp(tressel::String* name);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static tressel::ArrayOf<tressel::String*>* GetJoystickNames();
    static void ResetInputAxes();
    static bool get_anyKey();
    static bool get_anyKeyDown();
    static tressel::String* get_inputString();
    static bool get_compensateSensors();
    static void set_compensateSensors(bool value);
    static bool get_isGyroAvailable();
    static bool get_simulateMouseWithTouches();
    static void set_simulateMouseWithTouches(bool value);
    static int32_t get_accelerationEventCount();
    static AccelerationEvent GetAccelerationEvent(int32_t index);
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    static bool get_eatKeyPressOnTextFieldFocus();
    static void set_eatKeyPressOnTextFieldFocus(bool value);
    static bool get_multiTouchEnabled();
    static void set_multiTouchEnabled(bool value);
    static int32_t get_deviceOrientation();
    static IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static tressel::String* get_compositionString();
    static bool get_imeIsSelected();
};
} // namespace MovraEngine
