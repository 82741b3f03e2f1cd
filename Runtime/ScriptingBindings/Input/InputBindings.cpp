/*
 * Answers the managed Input and Screen calls by forwarding them to the input manager, the touch
 * and sensor functions and the screen manager. The bodies keep no state of their own: they convert
 * strings, vectors and arrays between the two sides and supply a fixed answer where a manager is
 * absent. Bodies that need a manager test for it on each call, so it may appear or go between
 * calls. The names are tied to the bodies while the unit's statics are initialised, whereas the
 * function that raises managed exceptions is handed over separately by RegisterInputBindings.
 */
#include "Runtime/ScriptingBindings/Input/InputBindings.h"

#include <string>
#include <vector>

#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "platform/tressel/Registration.h"

namespace
{
// The helper it calls reads a string through the address of a field, so the address of the local
// parameter is passed in place of one.
std::string Utf8(ScriptingStringPtr text) { return ScriptApi::StringFieldToUtf8(&text); }

// The message goes through "%s" and is not used as the format itself, so a percent sign in it is
// printed and not read as a conversion. It does not return, which code after a raise may count on.
[[noreturn]] void RaiseManaged(const char* message) { ScriptApi::RaiseMovraException("%s", message); }

// --- Input ---

// A program without an input manager (a headless tool, test or benchmark) reads as one where
// nothing is pressed; setters are ignored.
bool InputManagerPresent() { return GetInputManagerPtr() != nullptr; }

int32_t Input_mainGyroIndex_Internal() { return InputImpl::mainGyroIndex_Internal(); }
// The && stops at the presence test, so InputImpl is not entered without a manager. The key,
// button and mouse queries below all have this shape.
bool Input_GetKeyInt(int32_t code) { return InputManagerPresent() && InputImpl::GetKeyInt(code); }
bool Input_GetKeyString(ScriptingStringPtr name)
{
    // The name is converted only after the presence test, so a program without a manager does not
    // pay for the conversion.
    return InputManagerPresent() && InputImpl::GetKeyString(Utf8(name));
}
bool Input_GetKeyUpInt(int32_t code) { return InputManagerPresent() && InputImpl::GetKeyUpInt(code); }
bool Input_GetKeyUpString(ScriptingStringPtr name)
{
    return InputManagerPresent() && InputImpl::GetKeyUpString(Utf8(name));
}
bool Input_GetKeyDownInt(int32_t code) { return InputManagerPresent() && InputImpl::GetKeyDownInt(code); }
bool Input_GetKeyDownString(ScriptingStringPtr name)
{
    return InputManagerPresent() && InputImpl::GetKeyDownString(Utf8(name));
}
float Input_GetAxis(ScriptingStringPtr name)
{
    // GetInputManager() sits in the chosen branch only and is not evaluated without a manager. An
    // absent manager reads as an axis at rest, 0.
    return InputManagerPresent() ? InputImpl::GetAxis(GetInputManager(), Utf8(name)) : 0.0f;
}
float Input_GetAxisRaw(ScriptingStringPtr name)
{
    return InputManagerPresent() ? InputImpl::GetAxisRaw(GetInputManager(), Utf8(name)) : 0.0f;
}
bool Input_GetButton(ScriptingStringPtr name)
{
    return InputManagerPresent() && InputImpl::GetButton(GetInputManager(), Utf8(name));
}
bool Input_GetButtonDown(ScriptingStringPtr name)
{
    return InputManagerPresent() && InputImpl::GetButtonDown(GetInputManager(), Utf8(name));
}
bool Input_GetButtonUp(ScriptingStringPtr name)
{
    return InputManagerPresent() && InputImpl::GetButtonUp(GetInputManager(), Utf8(name));
}
// Sensor, touch and orientation calls such as this one pass no input manager and so make no
// presence test.
bool Input_get_compensateSensors() { return InputImpl::get_compensateSensors(); }
void Input_set_compensateSensors(bool value) { InputImpl::set_compensateSensors(value); }
bool Input_get_isGyroAvailable() { return IsGyroAvailable(); }

ScriptingArrayPtr Input_GetJoystickNames()
{
    const std::vector<std::string> names = InputImpl::GetJoystickNames();
    // The array is made with its final length, and no joysticks give an empty array and not null,
    // so scripts can loop over it without a test.
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), static_cast<int>(names.size()));
    // Entry i of the list goes to element i, and an empty name still takes its place, so the
    // positions scripts see are those of the native list. Strings are references and are stored
    // through SetArrayElementRef, unlike the plain structs copied in Screen_get_resolutions.
    for (size_t i = 0; i < names.size(); ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i),
                                      ScriptApi::NewStringWithLength(names[i].data(), names[i].size()));
    return array;
}

bool Input_GetMouseButton(int32_t button) { return InputManagerPresent() && InputImpl::GetMouseButton(button); }
bool Input_GetMouseButtonDown(int32_t button) { return InputManagerPresent() && InputImpl::GetMouseButtonDown(button); }
bool Input_GetMouseButtonUp(int32_t button) { return InputManagerPresent() && InputImpl::GetMouseButtonUp(button); }
// Has no effect; a script may call it, but held keys and axes keep their values.
void Input_ResetInputAxes() {}
bool Input_get_anyKey() { return InputManagerPresent() && InputImpl::get_anyKey(GetInputManager()); }
bool Input_get_anyKeyDown() { return InputManagerPresent() && InputImpl::get_anyKeyDown(GetInputManager()); }

void Input_get_acceleration(Vector3f *out)
{
    // The three values start at zero, so the result is defined even for a component the call
    // leaves untouched.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    InputImpl::acceleration(x, y, z);
    *out = Vector3f(x, y, z);
}

// The sample is returned by value across the managed boundary, as is the Touch below, so the
// layout of both structs must match their managed counterparts. The index is passed on as it is;
// the test is left to the function called.
AccelerationSample Input_GetAccelerationEvent(int32_t index) { return InputImpl::GetAccelerationEventChecked(index); }
int32_t Input_get_accelerationEventCount() { return GetAccelerationEventCount(); }
Touch Input_GetTouch(int32_t index) { return InputImpl::GetTouchChecked(index); }
int32_t Input_get_touchCount() { return GetActiveTouchCount(); }
bool Input_get_eatKeyPressOnTextFieldFocus()
{
    return InputManagerPresent() && InputImpl::get_eatKeyPressOnTextFieldFocus(GetInputManager());
}
bool Input_get_multiTouchEnabled() { return InputImpl::get_multiTouchEnabled(); }
void Input_set_multiTouchEnabled(bool value) { InputImpl::set_multiTouchEnabled(value); }
int32_t Input_get_deviceOrientation() { return InputImpl::get_deviceOrientation(); }

// Both paths write the out value, so the caller never reads an unset vector. The manager supplies
// two numbers, and the third is set to zero because the managed side expects a three-part vector.
void Input_get_mousePosition(Vector3f *out)
{
    if (!InputManagerPresent())
    {
        *out = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const float *p = GetInputManager().GetMousePosition();
    *out = Vector3f(p[0], p[1], 0.0f);
}
void Input_get_mouseScrollDelta(Vector3f *out)
{
    if (!InputManagerPresent())
    {
        *out = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const float *d = GetInputManager().GetScrollDelta();
    *out = Vector3f(d[0], d[1], 0.0f);
}
bool Input_get_simulateMouseWithTouches()
{
    return InputManagerPresent() && GetInputManager().GetSimulateMouseWithTouches();
}
void Input_set_simulateMouseWithTouches(bool value)
{
    if (InputManagerPresent())
        GetInputManager().SetSimulateMouseWithTouches(value);
}
// Takes the length from the string and not from a terminator, so typed text containing a zero byte
// is not cut short.
ScriptingStringPtr NewString(const std::string &text)
{
    return ScriptApi::NewStringWithLength(text.data(), text.size());
}
ScriptingStringPtr Input_get_inputString()
{
    // Without a manager the result is an empty string and not null, so a script can use its length
    // or loop over it directly. Input_get_compositionString does the same.
    return InputManagerPresent() ? NewString(GetInputManager().GetInputString()) : NewString(std::string());
}
void Input_set_eatKeyPressOnTextFieldFocus(bool value)
{
    if (InputManagerPresent())
        GetInputManager().SetEatKeyPressOnTextFieldFocus(value);
}
// The mode crosses as a plain integer in both directions, and the setter below passes it on
// without a range test.
int32_t Input_get_imeCompositionMode() { return InputManagerPresent() ? GetInputManager().GetIMECompositionMode() : 0; }
void Input_set_imeCompositionMode(int32_t mode)
{
    if (InputManagerPresent())
        GetInputManager().SetIMECompositionMode(mode);
}
ScriptingStringPtr Input_get_compositionString()
{
    return InputManagerPresent() ? NewString(GetInputManager().GetCompositionString()) : NewString(std::string());
}
bool Input_get_imeIsSelected() { return InputManagerPresent() && GetInputManager().GetIMEIsSelected(); }

void Input_get_compositionCursorPos(Vector2f *out)
{
    if (!InputManagerPresent())
    {
        // Writes both parts of the caller's vector before returning, so no old value is left in
        // it.
        out->x = out->y = 0.0f;
        return;
    }
    const float *p = GetInputManager().GetCompositionCursorPos();
    out->x = p[0];
    out->y = p[1];
}
void Input_set_compositionCursorPos(const Vector2f *value)
{
    if (InputManagerPresent())
        GetInputManager().SetCompositionCursorPos(value->x, value->y);
}

// --- Screen ---

ScreenManager* Screen() { return GetScreenManagerPtr(); }

ScriptingArrayPtr Screen_get_resolutions()
{
    // The array needs the managed element class, which is looked up by name. If it is not found
    // the result is null, which differs from the empty array given when there is simply no screen
    // manager.
    ScriptingClassPtr resolution = ScriptApi::FindClassInEngineAssembly("Resolution", true);
    if (!resolution)
        return nullptr;
    // The list is copied into a local, so the length used for the array and the entries written
    // into it come from the same list.
    const std::vector<Resolution> modes = Screen() ? Screen()->GetResolutions() : std::vector<Resolution>();
    ScriptingArrayPtr array = ScriptApi::NewArray(resolution, static_cast<int>(modes.size()));
    // Resolution is a plain struct, so each entry is copied straight into the array's memory. The
    // element size is given as sizeof(Resolution), so the managed struct must have the same size
    // and field order.
    for (size_t i = 0; i < modes.size(); ++i)
        *static_cast<Resolution*>(ScriptApi::ArrayElementAddress(array, static_cast<int>(i), sizeof(Resolution))) =
            modes[i];
    return array;
}

Resolution Screen_get_currentResolution()
{
    if (ScreenManager* screen = Screen())
        return screen->GetCurrentResolution();
    // Without a screen manager scripts get this fixed value and not an error.
    return Resolution{0, 0, 60};
}

// Passes a request to the manager and returns nothing, so a script is not told whether the mode
// was taken. Without a manager the call does nothing.
void Screen_SetResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    if (ScreenManager* screen = Screen())
        screen->RequestResolution(width, height, fullScreen, refreshRate);
}

// The cursor calls are fixed answers: the setters ignore their argument, so reading a value back
// gives the same result whatever was set.
bool Screen_get_showCursor() { return true; }
void Screen_set_showCursor(bool) {}
bool Screen_get_lockCursor() { return false; }
void Screen_set_lockCursor(bool) {}
int32_t Screen_get_width() { return Screen() ? Screen()->GetWidth() : 0; }
int32_t Screen_get_height() { return Screen() ? Screen()->GetHeight() : 0; }
// Scripts read an unknown density as 0 (the device's own answer is then -1).
float Screen_get_dpi()
{
    const float dpi = Screen() ? Screen()->GetDPI() : 0.0f;
    // The comparison turns -1 and every other value that is not positive into 0, while 160 passes
    // through unchanged. Scripts can therefore test for 0 alone.
    return dpi > 0.0f ? dpi : 0.0f;
}
bool Screen_get_fullScreen() { return Screen() != nullptr && Screen()->GetIsFullScreen(); }

// A different value waits as the manager's full-screen request for the player loop.
void Screen_set_fullScreen(bool value)
{
    ScreenManager* screen = Screen();
    // Asking for the mode already in use makes no request: setting true while the screen is full
    // screen leaves the manager alone.
    if (screen != nullptr && value != screen->GetIsFullScreen())
        screen->SetFullScreen(value);
}

// The enabled orientations are a bit mask. With a mask of 5, which is 1 + 4, Allowed(4) is true
// and Allowed(2) is false because 5 & 2 is 0. Without a screen manager nothing is allowed.
bool Allowed(int bit) { return Screen() && (Screen()->GetEnabledOrientations() & bit) != 0; }
// Changes one orientation through the manager. The bit must be the one the matching getter tests,
// or a script would read back a different setting from the one it wrote.
void Allow(int bit, bool value)
{
    if (ScreenManager* screen = Screen())
        screen->SetAllowedOrientation(bit, value);
}
// The bits are 1 portrait, 2 upside-down portrait, 4 landscape left and 8 landscape right; each
// getter and setter pair shares one.
bool Screen_get_autorotateToPortrait() { return Allowed(1); }
void Screen_set_autorotateToPortrait(bool value) { Allow(1, value); }
bool Screen_get_autorotateToPortraitUpsideDown() { return Allowed(2); }
void Screen_set_autorotateToPortraitUpsideDown(bool value) { Allow(2, value); }
bool Screen_get_autorotateToLandscapeLeft() { return Allowed(4); }
void Screen_set_autorotateToLandscapeLeft(bool value) { Allow(4, value); }
bool Screen_get_autorotateToLandscapeRight() { return Allowed(8); }
void Screen_set_autorotateToLandscapeRight(bool value) { Allow(8, value); }
// This is an orientation value and not one of the mask bits above. It is 1 when there is no screen
// manager.
int32_t Screen_get_orientation() { return Screen() ? Screen()->GetScreenOrientation() : 1; }
void Screen_set_orientation(int32_t orientation)
{
    if (ScreenManager* screen = Screen())
        screen->RequestOrientation(orientation);
}
// Without a screen manager scripts read 15, and the setter below then drops what it is given.
int32_t Screen_get_sleepTimeout() { return Screen() ? Screen()->GetSleepTimeout() : 15; }
void Screen_set_sleepTimeout(int32_t value)
{
    if (ScreenManager* screen = Screen())
        screen->SetSleepTimeout(value);
}

// The prefix is joined to the name by the compiler, so the name must be a string literal. Each use
// makes an unnamed object that is gone at the end of its statement, so the registration has to be
// done by the constructor and must not depend on the object staying alive.
#define BODY(name, function) InternalCallBody("MovraEngine." name, tressel::InternalCallOf<&function>())
// The lambda is called on the spot, so all names are registered once, when this constant is
// initialised; the bool only gives the lambda something to initialise. A body that is not listed
// here cannot be reached from managed code by name.
const bool s_Registered = [] {
    BODY("Input::mainGyroIndex_Internal", Input_mainGyroIndex_Internal);
    BODY("Input::GetKeyInt", Input_GetKeyInt);
    BODY("Input::GetKeyString", Input_GetKeyString);
    BODY("Input::GetKeyUpInt", Input_GetKeyUpInt);
    BODY("Input::GetKeyUpString", Input_GetKeyUpString);
    BODY("Input::GetKeyDownInt", Input_GetKeyDownInt);
    BODY("Input::GetKeyDownString", Input_GetKeyDownString);
    BODY("Input::GetAxis", Input_GetAxis);
    BODY("Input::GetAxisRaw", Input_GetAxisRaw);
    BODY("Input::GetButton", Input_GetButton);
    BODY("Input::get_compensateSensors", Input_get_compensateSensors);
    BODY("Input::set_compensateSensors", Input_set_compensateSensors);
    BODY("Input::get_isGyroAvailable", Input_get_isGyroAvailable);
    BODY("Input::GetButtonDown", Input_GetButtonDown);
    BODY("Input::GetButtonUp", Input_GetButtonUp);
    BODY("Input::GetJoystickNames", Input_GetJoystickNames);
    BODY("Input::GetMouseButton", Input_GetMouseButton);
    BODY("Input::GetMouseButtonDown", Input_GetMouseButtonDown);
    BODY("Input::GetMouseButtonUp", Input_GetMouseButtonUp);
    BODY("Input::ResetInputAxes", Input_ResetInputAxes);
    BODY("Input::get_anyKey", Input_get_anyKey);
    BODY("Input::get_anyKeyDown", Input_get_anyKeyDown);
    // The INTERNAL_get_ and INTERNAL_set_ names belong to bodies that pass a vector by address and
    // not as a return value or by value.
    BODY("Input::INTERNAL_get_acceleration", Input_get_acceleration);
    BODY("Input::GetAccelerationEvent", Input_GetAccelerationEvent);
    BODY("Input::get_accelerationEventCount", Input_get_accelerationEventCount);
    BODY("Input::GetTouch", Input_GetTouch);
    BODY("Input::get_touchCount", Input_get_touchCount);
    BODY("Input::get_eatKeyPressOnTextFieldFocus", Input_get_eatKeyPressOnTextFieldFocus);
    BODY("Input::get_multiTouchEnabled", Input_get_multiTouchEnabled);
    BODY("Input::set_multiTouchEnabled", Input_set_multiTouchEnabled);
    BODY("Input::get_deviceOrientation", Input_get_deviceOrientation);
    BODY("Input::INTERNAL_get_mousePosition", Input_get_mousePosition);
    BODY("Input::INTERNAL_get_mouseScrollDelta", Input_get_mouseScrollDelta);
    BODY("Input::get_simulateMouseWithTouches", Input_get_simulateMouseWithTouches);
    BODY("Input::set_simulateMouseWithTouches", Input_set_simulateMouseWithTouches);
    BODY("Input::get_inputString", Input_get_inputString);
    BODY("Input::set_eatKeyPressOnTextFieldFocus", Input_set_eatKeyPressOnTextFieldFocus);
    BODY("Input::get_imeCompositionMode", Input_get_imeCompositionMode);
    BODY("Input::set_imeCompositionMode", Input_set_imeCompositionMode);
    BODY("Input::get_compositionString", Input_get_compositionString);
    BODY("Input::get_imeIsSelected", Input_get_imeIsSelected);
    BODY("Input::INTERNAL_get_compositionCursorPos", Input_get_compositionCursorPos);
    BODY("Input::INTERNAL_set_compositionCursorPos", Input_set_compositionCursorPos);
    BODY("Screen::get_resolutions", Screen_get_resolutions);
    BODY("Screen::get_currentResolution", Screen_get_currentResolution);
    BODY("Screen::SetResolution", Screen_SetResolution);
    BODY("Screen::get_showCursor", Screen_get_showCursor);
    BODY("Screen::set_showCursor", Screen_set_showCursor);
    BODY("Screen::get_lockCursor", Screen_get_lockCursor);
    BODY("Screen::set_lockCursor", Screen_set_lockCursor);
    BODY("Screen::get_width", Screen_get_width);
    BODY("Screen::get_height", Screen_get_height);
    BODY("Screen::get_dpi", Screen_get_dpi);
    BODY("Screen::get_fullScreen", Screen_get_fullScreen);
    BODY("Screen::set_fullScreen", Screen_set_fullScreen);
    BODY("Screen::get_autorotateToPortrait", Screen_get_autorotateToPortrait);
    BODY("Screen::set_autorotateToPortrait", Screen_set_autorotateToPortrait);
    BODY("Screen::get_autorotateToPortraitUpsideDown", Screen_get_autorotateToPortraitUpsideDown);
    BODY("Screen::set_autorotateToPortraitUpsideDown", Screen_set_autorotateToPortraitUpsideDown);
    BODY("Screen::get_autorotateToLandscapeLeft", Screen_get_autorotateToLandscapeLeft);
    BODY("Screen::set_autorotateToLandscapeLeft", Screen_set_autorotateToLandscapeLeft);
    BODY("Screen::get_autorotateToLandscapeRight", Screen_get_autorotateToLandscapeRight);
    BODY("Screen::set_autorotateToLandscapeRight", Screen_set_autorotateToLandscapeRight);
    BODY("Screen::get_orientation", Screen_get_orientation);
    BODY("Screen::set_orientation", Screen_set_orientation);
    BODY("Screen::get_sleepTimeout", Screen_get_sleepTimeout);
    BODY("Screen::set_sleepTimeout", Screen_set_sleepTimeout);
    return true;
}();
#undef BODY
} // namespace

// Gives the input layer its way to raise a managed exception, so call it before scripts can reach
// the input calls. A reference to this function also makes the linker take this unit out of a
// static library, and the registrations in s_Registered come with it.
void RegisterInputBindings() { SetInputExceptionRaiser(&RaiseManaged); }
