#pragma once
// The pointer input modules. PointerInputModuleBase keeps one pointer's data per id across
// frames, fills it from the platform input and a raycast through the event system, and
// turns presses, releases and movement into pointer events. StandaloneInputModule drives
// the mouse, keys and axes; TouchInputModule every finger as a pointer of its own.
#include <cstdint>

#include "scripting-api/MovraEngine/Core/Input.h"
#include "scripting-api/UI/EventSystems/EventSystemBase.h"

namespace MovraEngine::UI
{
enum class ButtonFrameState : int32_t
{
    Pressed = 0,
    Released = 1,
    PressedAndReleased = 2,
    NotChanged = 3,
};

struct ButtonEventRecord : tressel::Object
{
    ButtonFrameState buttonState;
    PointerEventInfo* buttonData;

    bool PressedThisFrame()
    {
        return buttonState == ButtonFrameState::Pressed || buttonState == ButtonFrameState::PressedAndReleased;
    }
    bool ReleasedThisFrame()
    {
        return buttonState == ButtonFrameState::Released || buttonState == ButtonFrameState::PressedAndReleased;
    }
};

struct ButtonStateEntry : tressel::Object
{
    PointerButton button;
    ButtonEventRecord* eventData;
};

struct MouseButtonStates : tressel::Object
{
    tressel::List<ButtonStateEntry*>* m_TrackedButtons;

    void Construct();
    static MouseButtonStates* New();
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
    ButtonStateEntry* GetButtonState(PointerButton button);
    void SetButtonState(PointerButton button, ButtonFrameState state, PointerEventInfo* data);
};

// The platform's answers the modules read: no mouse and touch support on the device.
// Tests, and the player's "MOVRA_UI_INPUT_PLATFORM" environment value ("desktop"), switch
// them to a mouse without touch so the mouse, key and axis paths run.
struct InputPlatform
{
    static bool IsMousePresent();
    static bool IsTouchSupported();
    // -1 restores the device answer.
    static void OverrideForTests(int mousePresent, int touchSupported);
};

struct PointerInputModuleBase : InputModuleBase
{
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    // Pointer data in the order the ids were first seen.
    tressel::List<PointerEventInfo*>* m_PointerData;
    MouseButtonStates* m_MouseState;

    void Construct();
    bool GetPointerData(int32_t id, PointerEventInfo*& data, bool create);
    void RemovePointerData(PointerEventInfo* data);
    PointerEventInfo* GetLastPointerEventData(int32_t id);
    bool IsPointerOverEventSystemObject(int32_t pointerId);
    static void CopyFromTo(PointerEventInfo* from, PointerEventInfo* to);
    static ButtonFrameState StateForMouseButton(int32_t buttonId);
    MouseButtonStates* GetMousePointerEventData();
    MouseButtonStates* GetMousePointerEventData(int32_t id);
    PointerEventInfo* GetTouchPointerEventData(Touch input, bool& pressed, bool& released);
    static bool ShouldStartDrag(Vector2 pressPosition, Vector2 currentPosition, float threshold, bool useThreshold);
    void ProcessMove(PointerEventInfo* data);
    void ProcessDrag(PointerEventInfo* data);
    void ClearSelection();
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventInfo* pointerEvent);
    tressel::String* ToString();

    // With the event trace on: the module, then each pointer's first hit and its sort keys.
    void TraceFrame();

    // The shared press (steps 1, 2, 4 to 7) and release (steps 1 to 5) rules; the modules
    // add their own hover steps.
    GameObject* ApplyPress(PointerEventInfo* data, bool enterOnPress);
    void ApplyRelease(PointerEventInfo* data);

    // Through the virtual slots, so that a subclass's override is the one that runs.
    MouseButtonStates* CallGetMousePointerEventData(int32_t id);
    void CallProcessMove(PointerEventInfo* data);
    void CallProcessDrag(PointerEventInfo* data);

protected:
    void RaycastPointer(PointerEventInfo* data);
};

struct StandaloneInputModule : PointerInputModuleBase
{
    float m_NextAction;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    tressel::String* m_HorizontalAxis;
    tressel::String* m_VerticalAxis;
    tressel::String* m_SubmitButton;
    tressel::String* m_CancelButton;
    float m_InputActionsPerSecond;
    bool m_AllowActivationOnMobileDevice;

    void Construct();
    tressel::String* get_horizontalAxis() { return m_HorizontalAxis; }
    void set_horizontalAxis(tressel::String* value) { m_HorizontalAxis = value; }
    tressel::String* get_verticalAxis() { return m_VerticalAxis; }
    void set_verticalAxis(tressel::String* value) { m_VerticalAxis = value; }
    tressel::String* get_submitButton() { return m_SubmitButton; }
    void set_submitButton(tressel::String* value) { m_SubmitButton = value; }
    tressel::String* get_cancelButton() { return m_CancelButton; }
    void set_cancelButton(tressel::String* value) { m_CancelButton = value; }
    float get_inputActionsPerSecond() { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    bool get_allowActivationOnMobileDevice() { return m_AllowActivationOnMobileDevice; }
    void set_allowActivationOnMobileDevice(bool value) { m_AllowActivationOnMobileDevice = value; }
    // Obsolete, with its enumeration: the module handles the mouse and the keyboard at once;
    // always 0.
    enum class InputMode : int32_t
    {
    };
    InputMode get_inputMode() { return InputMode{}; }

    void UpdateModule();
    bool IsModuleSupported();
    bool ShouldActivateModule();
    void ActivateModule();
    void DeactivateModule();
    void Process();
    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    bool AllowMoveEventProcessing(float time);
    Vector2 GetRawMoveVector();
    void ProcessMouseEvent();
    void ProcessMouseEvent(int32_t id);
    static bool UseMouse(bool pressed, bool released, PointerEventInfo* data);
    void ProcessMousePress(ButtonEventRecord* data);
};

struct TouchInputModule : PointerInputModuleBase
{
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    bool m_AllowActivationOnStandalone;

    void Construct();
    bool get_allowActivationOnStandalone() { return m_AllowActivationOnStandalone; }
    void set_allowActivationOnStandalone(bool value) { m_AllowActivationOnStandalone = value; }

    void UpdateModule();
    bool IsModuleSupported();
    bool UseFakeInput();
    bool ShouldActivateModule();
    void Process();
    void FakeTouches();
    void ProcessTouchEvents();
    void ProcessTouchPress(PointerEventInfo* data, bool pressed, bool released);
    void DeactivateModule();
    tressel::String* ToString();
};

namespace detail
{
void LinkInputModules();
}
} // namespace MovraEngine::UI
