/*
 * Answers the game's input queries from one of up to three places: the touch simulator, a
 * replaceable source of hooks, or the engine. Touches try them in that order; key codes and mouse
 * buttons skip the simulator, and the remaining queries go straight to the engine. Init selects
 * simulation and SetSource installs the hooks, both in static state that later calls consult each
 * time. Touches come out as TouchSample whichever place supplied them.
 */
#include "game/systems/input/InputUtil.h"

#include "game/lua/LuaLog.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Application.h"

namespace Game
{
bool InputUtil::Simulate = false;

namespace
{
// Each hook is tested on its own, so a source may replace some queries and leave the others to the
// engine.
InputSource g_Source;

// Positions and deltas are copied unscaled, in the engine's own units and axes.
TouchSample FromEngine(MovraEngine::Touch t)
{
    TouchSample s;
    s.fingerId = t.m_FingerId;
    s.x = t.m_Position.x;
    s.y = t.m_Position.y;
    s.deltaX = t.m_PositionDelta.x;
    s.deltaY = t.m_PositionDelta.y;
    s.deltaTime = t.m_TimeDelta;
    s.tapCount = t.m_TapCount;
    s.phase = t.m_Phase;
    return s;
}

// The text is passed as a C string, so a name ends at its first null character.
tressel::String* Text(const std::string& s) { return tressel::NewString(s.c_str()); }

// A program without the engine's input module (a tool, a test of the game layer) has no
// touches and no keys rather than a failure every frame.
bool EngineInput(const char* call)
{
    // Looked up on each query, without remembering the answer, so input registered later is picked
    // up.
    return tressel::LookupInternalCall(call) != nullptr;
}
// These are the names of the underlying calls, which can differ from the wrapper's: GetKey rests
// on GetKeyInt. A name that is not found reads as no input, not as an error, so a misspelling here
// would silently disable the query.
constexpr const char* kTouchCountCall = "MovraEngine.Input::get_touchCount()";
constexpr const char* kKeyCall = "MovraEngine.Input::GetKeyInt(System.Int32)";
constexpr const char* kKeyDownCall = "MovraEngine.Input::GetKeyDownInt(System.Int32)";
} // namespace

// The platform hook lets a test choose the value. A number outside the list is logged and refused.
bool TouchSimulator::CheckPlatform()
{
    const int32_t platform = g_Source.platform ? g_Source.platform() : MovraEngine::Application::get_platform();
    switch (platform)
    {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 11:
        return true;
    default:
        LuaLog::Error("Touch simulation is not available on platform " + std::to_string(platform));
        return false;
    }
}

void InputUtil::SetSource(const InputSource& source) { g_Source = source; }

// The flag is set before the platform check and stays set when that fails, so the result is the
// caller's only sign of an unsupported platform. Without simulation Init cannot fail.
bool InputUtil::Init(bool simulate)
{
    Simulate = simulate;
    return simulate ? TouchSimulator::CheckPlatform() : true;
}

// Simulation wins over an installed source. The engine is asked last, and a program without its
// input module gets 0.
int32_t InputUtil::get_touchCount()
{
    if (Simulate)
        return TouchSimulator::TouchCount();
    if (g_Source.touchCount)
        return g_Source.touchCount();
    return EngineInput(kTouchCountCall) ? MovraEngine::Input::get_touchCount() : 0;
}

// The index must be below get_touchCount(). A source that supplies `touchCount` needs `touch` as
// well, or its indices would be looked up among the engine's touches.
TouchSample InputUtil::GetTouch(int32_t index)
{
    if (Simulate)
        return TouchSimulator::GetTouch(index);
    return g_Source.touch ? g_Source.touch(index) : FromEngine(MovraEngine::Input::GetTouch(index));
}

std::vector<TouchSample> InputUtil::get_touches()
{
    std::vector<TouchSample> touches;
    // The count is read once, before the loop. Where the engine's input is missing it is 0, so the
    // loop never reaches the engine's GetTouch.
    const int32_t n = get_touchCount();
    for (int32_t i = 0; i < n; ++i)
        touches.push_back(GetTouch(i));
    return touches;
}

// Simulated input always reports multi-touch as enabled. The setter still changes the engine's
// setting, so a false set during simulation is not read back until simulation is off.
bool InputUtil::get_multiTouchEnabled() { return Simulate ? true : MovraEngine::Input::get_multiTouchEnabled(); }
void InputUtil::set_multiTouchEnabled(bool value) { MovraEngine::Input::set_multiTouchEnabled(value); }

bool InputUtil::GetKey(int32_t code)
{
    if (g_Source.key)
        return g_Source.key(code);
    // The presence test must come first: its short circuit keeps the engine call from running
    // where it is not registered, and the key then reads as up.
    return EngineInput(kKeyCall) && MovraEngine::Input::GetKey(code);
}
bool InputUtil::GetKeyDown(int32_t code)
{
    if (g_Source.keyDown)
        return g_Source.keyDown(code);
    return EngineInput(kKeyDownCall) && MovraEngine::Input::GetKeyDown(code);
}
// Releases have no hook, unlike GetKey and GetKeyDown, so a source that plays back keys does not
// affect them.
bool InputUtil::GetKeyUp(int32_t code) { return MovraEngine::Input::GetKeyUp(code); }
// Lookups by name, here and for axes and buttons below, build a runtime string on each call and
// bypass the source. A test that feeds keys through the hooks has to query them by code.
bool InputUtil::GetKey(const std::string& name) { return MovraEngine::Input::GetKey(Text(name)); }
bool InputUtil::GetKeyDown(const std::string& name) { return MovraEngine::Input::GetKeyDown(Text(name)); }
bool InputUtil::GetKeyUp(const std::string& name) { return MovraEngine::Input::GetKeyUp(Text(name)); }
bool InputUtil::get_anyKey() { return MovraEngine::Input::get_anyKey(); }
bool InputUtil::get_anyKeyDown() { return MovraEngine::Input::get_anyKeyDown(); }
float InputUtil::GetAxis(const std::string& name) { return MovraEngine::Input::GetAxis(Text(name)); }
float InputUtil::GetAxisRaw(const std::string& name) { return MovraEngine::Input::GetAxisRaw(Text(name)); }
bool InputUtil::GetButton(const std::string& name) { return MovraEngine::Input::GetButton(Text(name)); }
bool InputUtil::GetButtonDown(const std::string& name) { return MovraEngine::Input::GetButtonDown(Text(name)); }
bool InputUtil::GetButtonUp(const std::string& name) { return MovraEngine::Input::GetButtonUp(Text(name)); }
// The three mouse queries share one pattern: the matching hook if installed, otherwise the engine.
// Simulation does not alter them.
bool InputUtil::GetMouseButton(int32_t button)
{
    return g_Source.mouseButton ? g_Source.mouseButton(button) : MovraEngine::Input::GetMouseButton(button);
}
bool InputUtil::GetMouseButtonDown(int32_t button)
{
    return g_Source.mouseButtonDown ? g_Source.mouseButtonDown(button) : MovraEngine::Input::GetMouseButtonDown(button);
}
bool InputUtil::GetMouseButtonUp(int32_t button)
{
    return g_Source.mouseButtonUp ? g_Source.mouseButtonUp(button) : MovraEngine::Input::GetMouseButtonUp(button);
}
// Read from the engine even when a source supplies the mouse buttons, so replayed clicks come with
// the real pointer position.
MovraEngine::Vector3 InputUtil::get_mousePosition() { return MovraEngine::Input::get_mousePosition(); }
MovraEngine::Vector3 InputUtil::get_acceleration() { return MovraEngine::Input::get_acceleration(); }
// The array is passed on as the engine returns it; no handle is taken here to hold it for the
// caller.
tressel::ArrayOf<MovraEngine::AccelerationEvent>* InputUtil::get_accelerationEvents()
{
    return MovraEngine::Input::get_accelerationEvents();
}
int32_t InputUtil::get_accelerationEventCount() { return MovraEngine::Input::get_accelerationEventCount(); }
MovraEngine::AccelerationEvent InputUtil::GetAccelerationEvent(int32_t index)
{
    return MovraEngine::Input::GetAccelerationEvent(index);
}
bool InputUtil::get_compensateSensors() { return MovraEngine::Input::get_compensateSensors(); }
void InputUtil::set_compensateSensors(bool value) { MovraEngine::Input::set_compensateSensors(value); }
MovraEngine::Gyroscope* InputUtil::get_gyro() { return MovraEngine::Input::get_gyro(); }
// Text entry, sensors and joystick names have neither hook nor presence test, so these calls need
// a program that includes the engine's input.
tressel::String* InputUtil::get_inputString() { return MovraEngine::Input::get_inputString(); }
MovraEngine::IMECompositionMode InputUtil::get_imeCompositionMode() { return MovraEngine::Input::get_imeCompositionMode(); }
void InputUtil::set_imeCompositionMode(MovraEngine::IMECompositionMode mode)
{
    MovraEngine::Input::set_imeCompositionMode(mode);
}
tressel::String* InputUtil::get_compositionString() { return MovraEngine::Input::get_compositionString(); }
MovraEngine::Vector2 InputUtil::get_compositionCursorPos() { return MovraEngine::Input::get_compositionCursorPos(); }
void InputUtil::set_compositionCursorPos(MovraEngine::Vector2 value) { MovraEngine::Input::set_compositionCursorPos(value); }
bool InputUtil::get_imeIsSelected() { return MovraEngine::Input::get_imeIsSelected(); }
tressel::ArrayOf<tressel::String*>* InputUtil::GetJoystickNames() { return MovraEngine::Input::GetJoystickNames(); }
// Acts on the engine's input alone; an installed source and the simulation flag keep their state.
void InputUtil::ResetInputAxes() { MovraEngine::Input::ResetInputAxes(); }
} // namespace Game
