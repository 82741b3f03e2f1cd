#pragma once
// The input manager: the project's named virtual axes, the per-frame key, pointer and
// joystick state that the platform writes and scripts read, and the key-name table
// that turns key codes into the names used by axes and name-based queries.
// Main thread only.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/IMGUI/InputEventQueue.h"
#include "Runtime/Objects/GameManager.h"

enum
{
    kKeyCodeCount = 570,
    kMouseButtonKeyCode = 323,
    kJoystickRowCount = 12,
    kJoystickAxisCount = 20,
};

class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
    };

    InputAxis() = default;
    explicit InputAxis(const std::string& name) : m_Name(name) {}
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    static const char* GetTypeString() { return "InputAxis"; }

    void ConfigureKeys(int positive, int negative, int altPositive, int altNegative);
    void ConfigureButton(int positive, int altPositive);
    void ConfigureMouse(int axisIndex);
    void ConfigureJoystick(int axisIndex);

    virtual void Update();
    float GetValueRaw() const { return type == kKeyOrButton ? rawValue : value; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kKeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void ApplyGravity(float dt);
};

class InputManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 13;
    static const char* GetClassStringStatic() { return "InputManager"; }

    typedef std::bitset<kKeyCodeCount> KeySet;

    InputManager(MemoryLabel label, int mode);
    ~InputManager() override;
    void CheckConsistency() override { ClearAllInput(); }
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();
    // Key code of a name (exact, case-sensitive), 0 when the table has no such name.
    static int KeyCodeForName(const std::string& name);
    // Name of a key code, "" when the code has none.
    static std::string KeyNameForCode(int code);

    void MakeDefaultAxes();

    // Platform side.
    void SetKeyState(int code, bool down);
    void SetJoystickPosition(int joystick, int axisIndex, float value);
    float GetJoystickPosition(int joystick, int axisIndex) const;

    // Frame cycle.
    void ProcessInput();
    void EndFrame();
    void ClearAllInput();

    // Held: down now or went down this frame (a press and release within one frame counts).
    bool GetKey(int code) const;
    bool GetKeyDown(int code) const;
    bool GetKeyUp(int code) const;
    bool AnyKeyHeld() const { return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any(); }
    bool AnyKeyDown() const { return m_ThisFrameKeyDown.any(); }

    // Axis queries by name.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;

    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    const KeySet& GetCurrentKeyState() const { return m_CurrentKeyState; }
    const KeySet& GetThisFrameKeyDown() const { return m_ThisFrameKeyDown; }
    const KeySet& GetThisFrameKeyUp() const { return m_ThisFrameKeyUp; }

    // Pointer, typed text and composition state the scripts read and set.
    const float* GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(float x, float y) { m_MousePosition[0] = x; m_MousePosition[1] = y; }
    const float* GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(float x, float y) { m_ScrollDelta[0] = x; m_ScrollDelta[1] = y; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool value) { m_SimulateMouseWithTouches = value; }
    const std::string& GetInputString() const { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool value) { m_EatKeyPressOnTextFieldFocus = value; }
    uint8_t& GetFocusFlag() { return GetInputFocusFlag(); }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool value) { m_IMEIsSelected = value; }
    const float* GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(float x, float y) { m_CompositionCursorPos[0] = x; m_CompositionCursorPos[1] = y; }

    std::vector<InputAxis> m_Axes;
    KeySet m_CurrentKeyState;
    KeySet m_ThisFrameKeyDown;
    KeySet m_ThisFrameKeyUp;
    float m_MouseDelta[2] = {0.0f, 0.0f};
    float m_ScrollDelta[2] = {0.0f, 0.0f};
    float m_MousePosition[2] = {0.0f, 0.0f};
    float m_JoystickPositions[kJoystickRowCount][kJoystickAxisCount] = {};
    std::string m_InputString;
    std::string m_CompositionString;
    float m_CompositionCursorPos[2] = {0.0f, 0.0f};
    bool m_EatKeyPressOnTextFieldFocus = true;
    int32_t m_IMECompositionMode = 0;
    bool m_IMEIsSelected = false;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    // Key codes are stored by name so that the stored data does not depend on the numbering.
    int32_t* const codes[] = {&negativeButton, &positiveButton, &altNegativeButton, &altPositiveButton};
    const char* const names[] = {"negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"};
    for (int i = 0; i < 4; ++i)
    {
        std::string keyName;
        if constexpr (!TransferFunction::kIsReading)
            keyName = InputManager::KeyNameForCode(*codes[i]);
        transfer.Transfer(keyName, names[i], 0x800);
        if constexpr (TransferFunction::kIsReading)
            *codes[i] = InputManager::KeyCodeForName(keyName);
    }
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", 0x800);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", 0x800);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (TransferFunction::kIsRemap)
        return;
    else
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
}

// The manager in manager slot 1, or null.
InputManager* GetInputManagerPtr();
InputManager& GetInputManager();

// Adds the class registration of InputManager (class 13) with its key-name tables.
void RegisterInputManagerClass();

// Raised by script-facing queries with the engine's messages ("Invalid KeyCode enum.",
// "Input Key named: %s is unknown", "Index out of bounds."). The scripting binding
// installs a raiser that throws the managed exception; the default throws InputQueryError.
struct InputQueryError
{
    std::string message;
};
typedef void (*InputExceptionRaiser)(const char* message);
void SetInputExceptionRaiser(InputExceptionRaiser raiser);
[[noreturn]] void RaiseInputException(const char* message);

// Bodies of the managed input class's internal calls that work on the manager.
namespace InputImpl
{
bool GetKeyInt(int code);
bool GetKeyDownInt(int code);
bool GetKeyUpInt(int code);
bool GetKeyString(const std::string& name);
bool GetKeyDownString(const std::string& name);
bool GetKeyUpString(const std::string& name);
// A button whose code falls outside the key set answers false.
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
bool get_anyKey(const InputManager& manager);
bool get_anyKeyDown(const InputManager& manager);
bool get_eatKeyPressOnTextFieldFocus(const InputManager& manager);
float GetAxis(const InputManager& manager, const std::string& name);
float GetAxisRaw(const InputManager& manager, const std::string& name);
bool GetButton(const InputManager& manager, const std::string& name);
bool GetButtonDown(const InputManager& manager, const std::string& name);
bool GetButtonUp(const InputManager& manager, const std::string& name);
}

