/*
 * Connects the engine's player loop to the input, screen and keyboard code through function
 * pointers. InstallInputModule fills the hook table with small adapters; those that use the input
 * or screen manager look it up on each call and do nothing, or give a neutral result, when there
 * is none. ShellInputStep settles the frame number, lets the input script inject its events, then
 * updates motion and touch state. InputProcess runs the input manager and, with tracing on, prints
 * the visible input under the number that step stored. Both paths share the script pointer, trace
 * flag and frame counter kept at file level.
 */
#include "Runtime/Input/InputModule.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "Runtime/IMGUI/IMGUIManager.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/InputEventQueue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/SendMessageQueue.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "base/Logging.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/SDLEventPump.h"

namespace
{
InputScript* g_Script = nullptr;
bool g_Trace = false;
unsigned g_Frame = 0;
unsigned (*g_FrameSource)() = nullptr;
// Owned here for the life of the process; SetMainMovraView is given only a raw pointer to it.
std::unique_ptr<MovraView> g_MainView;
InputModuleOptions g_Options;

void InputProcess()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ProcessInput();
    if (g_Trace)
    {
        // Described after ProcessInput, so the trace shows the axis values of this frame and not
        // those of the last one.
        const std::string text = DescribeInputFrame(g_Frame);
        if (!text.empty())
            ConsolePrintf("%s", text.c_str());
    }
}

void InputEndFrame()
{
    if (InputManager* input = GetInputManagerPtr())
        input->EndFrame();
}

void InputMousePosition(float& x, float& y)
{
    const InputManager* input = GetInputManagerPtr();
    x = input != nullptr ? input->m_MousePosition[0] : 0.0f;
    y = input != nullptr ? input->m_MousePosition[1] : 0.0f;
}

void InputSetQuitFlag(bool quit)
{
    if (InputManager* input = GetInputManagerPtr())
        input->m_QuitRequested = quit;
}

// Without an input manager there is no quit request to report, so the answer is false.
bool InputGetQuitFlag()
{
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->m_QuitRequested;
}

// Zero means that there is no screen manager yet, so callers should not divide by the result
// unchecked.
int ScreenWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

int ScreenHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void ScreenSetCursorInside(bool inside)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetCursorInsideWindow(inside);
}

void ScreenSetAllowCursorLock(bool allowed)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetAllowCursorLock(allowed);
}

// False covers two cases: no screen manager, or a manager that answered false.
bool ScreenApplyPendingResolution()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->ApplyPendingResolution();
}

void ScreenReRequestResolution()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->ReRequestResolution();
}

void ClearInputEvents()
{
    GetInputEventQueue().Clear();
}

void DeliverMessages()
{
    SendMessage(GetScriptMessageQueue());
}

void HideKeyboard()
{
    MovraKeyboard_Hide();
}

// Keys from the window reach the input manager under the key-name table's codes.
void KeyFromWindow(const char* name, bool down)
{
    InputManager* input = GetInputManagerPtr();
    // Code 0 stands for a name the table does not know; such keys are dropped instead of setting
    // the state of key 0.
    const int code = InputManager::KeyCodeForName(name);
    if (input != nullptr && code != 0)
        input->SetKeyState(code, down);
}

const char* EventTypeName(int type)
{
    switch (type)
    {
    case kInputMouseDown: return "down";
    case kInputMouseUp: return "up";
    case kInputMouseMove: return "move";
    case kInputMouseDrag: return "drag";
    default: return "other";
    }
}

const char* PhaseName(int phase)
{
    // The order must follow the numeric touch phases, since the phase is the index; values outside
    // 0 to 4 give "unknown".
    static const char* const kNames[] = {"began", "moved", "stationary", "ended", "cancelled"};
    return phase >= 0 && phase <= 4 ? kNames[phase] : "unknown";
}
}

void InstallInputModule(const InputModuleOptions& options)
{
    // Kept as a copy because StartShellMotionSensors reads the gyroscope flag and the frequency
    // function later, when the caller's options may be gone.
    g_Options = options;
    RegisterInputManagerClass();
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.inputProcess = &InputProcess;
    hooks.inputEndFrame = &InputEndFrame;
    hooks.inputMousePosition = &InputMousePosition;
    hooks.inputSetQuitFlag = &InputSetQuitFlag;
    hooks.inputGetQuitFlag = &InputGetQuitFlag;
    hooks.screenWidth = &ScreenWidth;
    hooks.screenHeight = &ScreenHeight;
    hooks.screenSetCursorInsideWindow = &ScreenSetCursorInside;
    hooks.screenSetAllowCursorLock = &ScreenSetAllowCursorLock;
    hooks.screenApplyPendingResolution = &ScreenApplyPendingResolution;
    hooks.screenReRequestResolution = &ScreenReRequestResolution;
    hooks.dispatchPendingScreenEvents = &DispatchPendingScreenEvents;
    hooks.screenManagerCreate = &CreateScreenManager;
    hooks.screenOrientationsFromSettings = &ApplyPlayerSettingsOrientations;
    hooks.screenManagerCleanup = &CleanupScreenManager;
    hooks.inputEventQueueClear = &ClearInputEvents;
    InstallIMGUIPlayerHooks();
    hooks.deliverSendMessageQueue = &DeliverMessages;
    hooks.hideKeyboard = &HideKeyboard;
    hooks.shellInputStep = &ShellInputStep;
    // The platform layer's part of the player's shut-down: touches, samples, orientation events.
    hooks.platformShutdown = &ShutdownTouchInput;

    // The main view and the screen state it starts with; the window, when there is one,
    // reports its own size later.
    if (!g_MainView)
    {
        g_MainView = std::make_unique<MovraView>(CGRectMake(0, 0, options.viewWidth, options.viewHeight));
        SetMainMovraView(g_MainView.get());
    }
    // The view is sized in points and the screen in pixels: the default 320 by 568 at scale 2
    // gives 640 by 1136.
    UpdateScreenState(options.viewWidth * options.scale, options.viewHeight * options.scale, 1);
    KeyboardDelegate::SetViewTouchModeRegistrar(&SetViewTouchMode);
    SDLEventPump::SetKeyHandler(&KeyFromWindow);
    InitializeTouchInput();
    MovraLoadGameControllerFramework();
    SetGameControllerPoll(&MovraPollGameControllers);
}

// The order matters: the script comes first, so that the touches and sensor samples it posts are
// already in place when motion and touch state are updated for the same frame.
void ShellInputStep()
{
    // Without a frame source the counter starts at 0 and is raised before use, so the first step
    // is frame 1, the lowest frame a script line may name.
    g_Frame = g_FrameSource != nullptr ? g_FrameSource() : g_Frame + 1;
    if (g_Script != nullptr)
        g_Script->ApplyFrame(g_Frame);
    MovraUpdateMotion();
    UpdateTouchFrame();
}

void StartShellMotionSensors()
{
    // The function is called now and not at install time, so it can answer from settings loaded in
    // between; without one, 60 is used.
    const int frequency = g_Options.accelerometerFrequency != nullptr ? g_Options.accelerometerFrequency() : 60;
    MovraStartMotionSensors(g_Options.gyroscopeFeature, frequency);
}

// Moves the frame counter just as ShellInputStep does. Without a frame source, running both in one
// frame would count it twice and play the script too fast.
void ShellInputScriptStep()
{
    g_Frame = g_FrameSource != nullptr ? g_FrameSource() : g_Frame + 1;
    if (g_Script != nullptr)
        g_Script->ApplyFrame(g_Frame);
}

void SetInputScript(InputScript* script)
{
    // Each step calls through this pointer, so set null here before the script is destroyed.
    g_Script = script;
}

void SetInputTrace(bool enabled)
{
    g_Trace = enabled;
}

unsigned GetShellInputFrame()
{
    return g_Frame;
}

void SetShellFrameSource(unsigned (*source)())
{
    g_FrameSource = source;
}

bool HasShellFrameSource()
{
    return g_FrameSource != nullptr;
}

// The number is only printed, not looked up: the text describes the state at the time of the call,
// whatever frame is passed. Returns an empty string when nothing is active, which InputProcess
// uses to stay quiet.
std::string DescribeInputFrame(unsigned frame)
{
    std::string text;
    char line[256];
    const int touches = GetActiveTouchCount();
    for (int i = 0; i < touches; ++i)
    {
        Touch touch;
        if (!InputImpl::GetTouch(i, touch))
            continue;
        snprintf(line, sizeof(line), "frame %u: touch %d %s (%.1f, %.1f) delta (%.1f, %.1f) taps %d\n", frame,
                 touch.fingerId, PhaseName(touch.phase), touch.position[0], touch.position[1],
                 touch.deltaPosition[0], touch.deltaPosition[1], touch.tapCount);
        text += line;
    }
    for (const InputEvent& event : GetInputEventQueue().GetEvents())
    {
        snprintf(line, sizeof(line), "frame %u: mouse %s button %d at (%g, %g)\n", frame, EventTypeName(event.type),
                 event.button, event.mousePosition[0], event.mousePosition[1]);
        text += line;
    }
    const InputManager* input = GetInputManagerPtr();
    // Touches and mouse events do not need the manager, so what was gathered from them is still
    // returned.
    if (input == nullptr)
        return text;
    for (int code = 0; code < kKeyCodeCount; ++code)
    {
        // The two tests are independent: a key pressed and released within one frame gets both
        // lines, down first.
        if (input->m_ThisFrameKeyDown.test(static_cast<size_t>(code)))
        {
            snprintf(line, sizeof(line), "frame %u: key down %s\n", frame, InputManager::KeyNameForCode(code).c_str());
            text += line;
        }
        if (input->m_ThisFrameKeyUp.test(static_cast<size_t>(code)))
        {
            snprintf(line, sizeof(line), "frame %u: key up %s\n", frame, InputManager::KeyNameForCode(code).c_str());
            text += line;
        }
    }
    for (const InputAxis& axis : input->m_Axes)
    {
        // Only an exact zero is skipped, so a tiny value such as 0.0004 still gets a line and
        // prints as 0.000.
        if (axis.value == 0.0f)
            continue;
        snprintf(line, sizeof(line), "frame %u: axis %s %.3f\n", frame, axis.m_Name.c_str(), axis.value);
        text += line;
    }
    return text;
}
