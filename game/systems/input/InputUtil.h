#pragma once
// InputUtil: the game's one facade over the engine's input (keys, mouse, touches, sensors,
// the text-input method). With touch simulation on, touch queries answer the simulator,
// which has no touches. TouchSimulator: that stand-in, and the platform check of turning it on.
#include <cstdint>
#include <string>
#include <vector>

#include "scripting-api/MovraEngine/Core/Input.h"

namespace Game
{
// One touch as the game reads it: finger id, position and delta (screen pixels), delta
// time, tap count, phase (0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled).
struct TouchSample
{
    int32_t fingerId = 0;
    float x = 0, y = 0;
    float deltaX = 0, deltaY = 0;
    float deltaTime = 0;
    int32_t tapCount = 0;
    int32_t phase = 0;
};

// Where touches and keys come from; the engine's input unless a test installs its own.
struct InputSource
{
    int32_t (*touchCount)() = nullptr;
    TouchSample (*touch)(int32_t index) = nullptr;
    bool (*key)(int32_t code) = nullptr;
    bool (*keyDown)(int32_t code) = nullptr;
    bool (*mouseButton)(int32_t button) = nullptr;
    bool (*mouseButtonDown)(int32_t button) = nullptr;
    bool (*mouseButtonUp)(int32_t button) = nullptr;
    int32_t (*platform)() = nullptr;
};

class TouchSimulator
{
public:
    static bool Init() { return true; }
    static bool Update() { return true; }
    static bool LateUpdate() { return true; }
    static int32_t TouchCount() { return 0; }
    static TouchSample GetTouch(int32_t) { return TouchSample(); }
    // True on the platforms that can simulate touches; else logs an error.
    static bool CheckPlatform();
};

class InputUtil
{
public:
    static bool Simulate;

    static void SetSource(const InputSource& source);
    // Stores the switch; turning it on answers the platform check.
    static bool Init(bool simulate);
    static bool Update() { return true; }
    static bool LateUpdate() { return true; }

    static int32_t get_touchCount();
    static TouchSample GetTouch(int32_t index);
    static std::vector<TouchSample> get_touches();
    static bool get_multiTouchEnabled();
    static void set_multiTouchEnabled(bool value);

    static bool GetKey(int32_t code);
    static bool GetKeyDown(int32_t code);
    static bool GetKeyUp(int32_t code);
    static bool GetKey(const std::string& name);
    static bool GetKeyDown(const std::string& name);
    static bool GetKeyUp(const std::string& name);
    static bool get_anyKey();
    static bool get_anyKeyDown();
    static float GetAxis(const std::string& name);
    static float GetAxisRaw(const std::string& name);
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static MovraEngine::Vector3 get_mousePosition();
    static MovraEngine::Vector3 get_acceleration();
    static tressel::ArrayOf<MovraEngine::AccelerationEvent>* get_accelerationEvents();
    static int32_t get_accelerationEventCount();
    static MovraEngine::AccelerationEvent GetAccelerationEvent(int32_t index);
    static bool get_compensateSensors();
    static void set_compensateSensors(bool value);
    static MovraEngine::Gyroscope* get_gyro();
    static tressel::String* get_inputString();
    static MovraEngine::IMECompositionMode get_imeCompositionMode();
    static void set_imeCompositionMode(MovraEngine::IMECompositionMode mode);
    static tressel::String* get_compositionString();
    static MovraEngine::Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(MovraEngine::Vector2 value);
    static bool get_imeIsSelected();
    static tressel::ArrayOf<tressel::String*>* GetJoystickNames();
    static void ResetInputAxes();
};
} // namespace Game
