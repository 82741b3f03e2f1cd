/*
 * Turns raw key, pointer and joystick state into named virtual axes and answers script queries
 * about them. The platform writes state through SetKeyState and SetJoystickPosition; once per
 * frame ProcessInput merges the joysticks and updates each axis from that state, queries read the
 * results, and EndFrame drops what belongs to that frame alone. So ProcessInput has to follow the
 * platform's writes, and EndFrame the last query. Key names and codes are translated by two lazily
 * built tables shared by the whole process. The InputImpl functions at the end check script
 * arguments and forward to the manager.
 */
#include "Runtime/Input/InputManager.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Both tables are owned here, built together by BuildKeyNameTables and freed together by
// CleanupClass; g_KeyTablesBuilt tells whether they exist.
std::map<int, std::string>* g_CodeToName = nullptr;
std::map<std::string, int>* g_NameToCode = nullptr;
bool g_KeyTablesBuilt = false;
// While null, RaiseInputException throws InputQueryError itself.
InputExceptionRaiser g_ExceptionRaiser = nullptr;

// The largest dead zone a joystick axis takes: at 1 or above the rescaling would divide
// by zero or flip the sign.
const float kMaximumDeadZone = 0.999f;

// Fills the code-to-name table range by range, then derives the reverse table from it. The names
// are stored in serialized axes and matched exactly, so changing a spelling here makes stored
// bindings read back as code 0.
void BuildKeyNameTables()
{
    // Each lookup calls this function first, so a lookup made before InitializeClass still finds
    // the tables, and later calls cost one test.
    if (g_KeyTablesBuilt)
        return;
    g_KeyTablesBuilt = true;
    g_CodeToName = new std::map<int, std::string>();
    g_NameToCode = new std::map<std::string, int>();
    std::map<int, std::string>& names = *g_CodeToName;
    const struct { int code; const char* name; } fixed[] = {
        {8, "backspace"}, {9, "tab"}, {12, "clear"}, {13, "return"}, {19, "pause"}, {27, "escape"}, {32, "space"},
        {127, "delete"}};
    for (const auto& entry : fixed)
        names[entry.code] = entry.name;
    // Printable characters are named by themselves. Code 37 is left out, and so are the upper-case
    // letters 65 to 90: the next loop covers 91 to 122, which holds the lower-case letters.
    // KeyNameForCode gives an empty string for the codes skipped.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            names[code] = std::string(1, static_cast<char>(code));
    for (int code = 91; code <= 122; ++code)
        names[code] = std::string(1, static_cast<char>(code));
    char buffer[64];
    for (int code = 160; code <= 255; ++code)
    {
        snprintf(buffer, sizeof(buffer), "world %d", code - 160);
        names[code] = buffer;
    }
    for (int code = 256; code <= 265; ++code)
    {
        snprintf(buffer, sizeof(buffer), "[%d]", code - 256);
        names[code] = buffer;
    }
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]"};
    for (int i = 0; i < 5; ++i)
        names[266 + i] = keypad[i];
    const char* const navigation[] = {"enter", "equals", "up", "down", "right", "left",
                                      "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 11; ++i)
        names[271 + i] = navigation[i];
    // Codes 282 to 296 become f1 to f15, right after the eleven navigation names that end at 281.
    for (int code = 282; code <= 296; ++code)
    {
        snprintf(buffer, sizeof(buffer), "f%d", code - 281);
        names[code] = buffer;
    }
    const char* const modifiers[] = {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                     "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                                     "right super", "alt gr", "compose", "help", "print screen", "sys req",
                                     "break", "menu", "power", "euro", "undo"};
    // The 23 names fill 300 to 322, directly below the mouse codes. The bound of such a loop has
    // to match its array's length, and a longer list would run into the next range.
    for (int i = 0; i < 23; ++i)
        names[300 + i] = modifiers[i];
    for (int code = 323; code <= 329; ++code)
    {
        snprintf(buffer, sizeof(buffer), "mouse %d", code - 323);
        names[code] = buffer;
    }
    // Row 0 holds the names without a joystick number. Each row takes 20 codes from 330 on, so
    // joystick 2 button 3 is 330 + 40 + 3 = 373, and the last code, 330 + 20 * 11 + 19 = 569, is
    // the highest that fits kKeyCodeCount.
    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
    {
        for (int button = 0; button < 20; ++button)
        {
            if (joystick == 0)
                snprintf(buffer, sizeof(buffer), "joystick button %d", button);
            else
                snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            names[330 + 20 * joystick + button] = buffer;
        }
    }
    g_NameToCode->clear();
    // If two codes shared a name, the higher one would win here, since the map is walked in
    // ascending order. Keep names unique so that a code survives being stored by name and read
    // back.
    for (const auto& entry : names)
        (*g_NameToCode)[entry.second] = entry.first;
}

// The base class is registered before this class refers to it as its parent.
void RegisterInputManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassId);
    RegisterClass(InputManager::kClassId, GlobalGameManager::kClassId, "InputManager", sizeof(InputManager),
                  &ProduceObjectOf<InputManager>, false);
}

// Bounds check for writing the key bitsets, whose test and set throw when the index is out of
// range. Code 0 passes here, while the key queries answer false for it.
bool ValidKeyCode(int code)
{
    return code >= 0 && code < kKeyCodeCount;
}

// Tests the current state as well as this frame's presses, so a key pressed and released between
// two frames still moves an axis once. Code 0 marks an unbound slot and is never pressed.
bool Pressed(const InputManager& manager, int code)
{
    return code > 0 && code < kKeyCodeCount &&
           (manager.m_CurrentKeyState.test(static_cast<size_t>(code)) ||
            manager.m_ThisFrameKeyDown.test(static_cast<size_t>(code)));
}

// Without a time manager the step is 0, so key axes neither rise nor fall.
float FrameDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

// Code-based queries: 0 answers false, anything else outside the table is refused.
int CheckedKeyCode(int code)
{
    if (code != 0 && (code < 1 || code >= kKeyCodeCount))
        RaiseInputException("Invalid KeyCode enum.");
    return code;
}

// No key has code 0 in the tables, so 0 from the lookup can only mean an unknown name. The raise
// does not return, so the caller gets a valid code.
int CheckedKeyCodeForName(const std::string& name)
{
    const int code = InputManager::KeyCodeForName(name);
    if (code == 0)
    {
        const std::string message = "Input Key named: " + name + " is unknown";
        RaiseInputException(message.c_str());
    }
    return code;
}

// The range check is on the resulting code, not on the button: button 0 tests code 323, and button
// 247 would be code 570 and answers false.
bool MouseButtonBit(const InputManager::KeySet& set, int button)
{
    const long code = static_cast<long>(kMouseButtonKeyCode) + button;
    return code >= 0 && code < kKeyCodeCount && set.test(static_cast<size_t>(code));
}
}

// With gravity and sensitivity at 3 the axis needs a third of a second from 0 to full deflection,
// and as long to fall back.
void InputAxis::ConfigureKeys(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kKeyOrButton;
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

// The high rates make the axis act as a switch: at a frame time of 0.02 the step is 20, which
// Update clamps to 1, and release drops it to 0 in one frame.
void InputAxis::ConfigureButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = kKeyOrButton;
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

void InputAxis::ConfigureMouse(int axisIndex)
{
    type = kMouseMovement;
    axis = axisIndex;
    dead = 0.0f;
    sensitivity = 0.1f;
}

// Leaves joyNum alone; at its default 0 the axis reads the merged row that ProcessInput computes.
// It also resets invert, so a caller that wants inversion sets it afterwards.
void InputAxis::ConfigureJoystick(int axisIndex)
{
    type = kJoystickAxis;
    axis = axisIndex;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}

// Moves value toward 0 without crossing it: 0.05 with gravity 3 and a frame time of 0.02 would
// become -0.01 and is set to 0. With gravity 0 the value stays where the keys left it.
void InputAxis::ApplyGravity(float dt)
{
    if (gravity == 0.0f)
        return;
    if (value > 0.0f)
    {
        value -= gravity * dt;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += gravity * dt;
        if (value > 0.0f)
            value = 0.0f;
    }
}

// Recomputes value and rawValue for one frame. Key axes build on the previous value, so this
// should run once per frame; mouse and joystick axes depend on the current state alone.
void InputAxis::Update()
{
    // The stored value is already inverted, so it is turned back before the key logic works on it
    // and inverted again at the end. Without this a held value would change sign each frame.
    if (invert)
        value = -value;
    const InputManager* manager = GetInputManagerPtr();
    switch (type)
    {
    case kJoystickAxis:
    {
        const float r = manager != nullptr ? manager->GetJoystickPosition(joyNum, axis) : 0.0f;
        rawValue = r;
        const float deadZone = dead < kMaximumDeadZone ? dead : kMaximumDeadZone;
        // Sensitivity applies before the clamp and the dead zone. What lies outside the dead zone
        // is stretched to start at 0: with dead 0.19, an input of 0.595 gives (0.595 - 0.19) /
        // 0.81 = 0.5, so there is no jump at the edge.
        const float v = sensitivity * r;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (-deadZone < v && v < deadZone)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - deadZone) / (1.0f - deadZone);
        else
            value = -((-v - deadZone) / (1.0f - deadZone));
        break;
    }
    case kMouseMovement:
    {
        float d = 0.0f;
        if (manager != nullptr)
        {
            // Axis 3 is the first scroll component; 2 and any other number fall through to the
            // second.
            if (axis == 0)
                d = manager->m_MouseDelta[0];
            else if (axis == 1)
                d = manager->m_MouseDelta[1];
            else if (axis == 3)
                d = manager->m_ScrollDelta[0];
            else
                d = manager->m_ScrollDelta[1];
        }
        rawValue = d;
        // Deltas are already per frame, so they are neither scaled by frame time nor clamped: a
        // delta of 30 at sensitivity 0.1 gives 3.
        value = sensitivity * d;
        break;
    }
    case kKeyOrButton:
    {
        const float dt = FrameDeltaTime();
        const bool pos = manager != nullptr && (Pressed(*manager, positiveButton) || Pressed(*manager, altPositiveButton));
        const bool neg = manager != nullptr && (Pressed(*manager, negativeButton) || Pressed(*manager, altNegativeButton));
        rawValue = 0.0f;
        // Opposite keys held together freeze value where it is, without gravity, while rawValue
        // reads 0.
        if (pos && neg)
            break;
        if (pos)
        {
            // Snapping spends this frame on reaching 0; the rise starts with the next one.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                // Without snap, gravity helps while the value is still on the other side: from
                // -0.5 with both rates at 3 and a frame time of 0.02 it goes to -0.44, then to
                // -0.38.
                value += dt * sensitivity;
                if (value < 0.0f)
                    value += dt * gravity;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (neg)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= dt * sensitivity;
                if (value > 0.0f)
                    value -= dt * gravity;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else
            ApplyGravity(dt);
        break;
    }
    default:
        break;
    }
    if (invert)
    {
        value = -value;
        // rawValue was set afresh above, so unlike value it needs no turning back first.
        rawValue = -rawValue;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(InputManager)

InputManager::InputManager(MemoryLabel label, int mode) : GlobalGameManager(label, mode)
{
    MakeDefaultAxes();
}

InputManager::~InputManager() = default;

void InputManager::InitializeClass()
{
    BuildKeyNameTables();
}

// Clearing the flag along with the pointers lets a later lookup build the tables again instead of
// using freed ones.
void InputManager::CleanupClass()
{
    delete g_CodeToName;
    delete g_NameToCode;
    g_CodeToName = nullptr;
    g_NameToCode = nullptr;
    g_KeyTablesBuilt = false;
}

int InputManager::KeyCodeForName(const std::string& name)
{
    BuildKeyNameTables();
    const auto found = g_NameToCode->find(name);
    return found != g_NameToCode->end() ? found->second : 0;
}

std::string InputManager::KeyNameForCode(int code)
{
    BuildKeyNameTables();
    const auto found = g_CodeToName->find(code);
    return found != g_CodeToName->end() ? found->second : std::string();
}

// The axes are cleared first because MakeDefaultAxes only appends.
void InputManager::SetDefaultValues()
{
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

// Several axes share a name, such as the key and joystick versions of Horizontal; the queries
// combine all entries of a name. A misspelt key name here would silently bind code 0.
void InputManager::MakeDefaultAxes()
{
    auto key = [](const char* name) { return KeyCodeForName(name); };
    // The returned reference is good only until the next add, which may reallocate the vector, so
    // each one is configured at once.
    auto add = [this](const char* name) -> InputAxis& {
        m_Axes.emplace_back(name);
        return m_Axes.back();
    };
    add("Horizontal").ConfigureKeys(key("right"), key("left"), key("d"), key("a"));
    add("Vertical").ConfigureKeys(key("up"), key("down"), key("w"), key("s"));
    add("Fire1").ConfigureButton(key("left ctrl"), key("mouse 0"));
    add("Fire2").ConfigureButton(key("left alt"), key("mouse 1"));
    add("Fire3").ConfigureButton(key("left cmd"), key("mouse 2"));
    add("Jump").ConfigureButton(key("space"), 0);
    add("Mouse X").ConfigureMouse(0);
    add("Mouse Y").ConfigureMouse(1);
    add("Mouse ScrollWheel").ConfigureMouse(2);
    add("Horizontal").ConfigureJoystick(0);
    add("Vertical").ConfigureJoystick(1);
    // Applies to the joystick Vertical axis just added, and has to follow ConfigureJoystick, which
    // sets invert to false.
    m_Axes.back().invert = true;
    add("Fire1").ConfigureButton(key("joystick button 0"), 0);
    add("Fire2").ConfigureButton(key("joystick button 1"), 0);
    add("Fire3").ConfigureButton(key("joystick button 2"), 0);
    add("Jump").ConfigureButton(key("joystick button 3"), 0);
    add("Submit").ConfigureButton(key("return"), key("joystick button 0"));
    add("Submit").ConfigureButton(key("enter"), key("space"));
    add("Cancel").ConfigureButton(key("escape"), key("joystick button 1"));
}

// Records edges only when the state really changes, so repeated down events for a held key do not
// count as new presses. A press and release in one frame leave both edge bits set and the current
// bit clear.
void InputManager::SetKeyState(int code, bool down)
{
    if (!ValidKeyCode(code))
        return;
    const size_t bit = static_cast<size_t>(code);
    if (down)
    {
        if (!m_CurrentKeyState.test(bit))
            m_ThisFrameKeyDown.set(bit);
        m_CurrentKeyState.set(bit);
    }
    else
    {
        if (m_CurrentKeyState.test(bit))
            m_ThisFrameKeyUp.set(bit);
        m_CurrentKeyState.reset(bit);
    }
}

void InputManager::SetJoystickPosition(int joystick, int axisIndex, float value)
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount)
        return;
    m_JoystickPositions[joystick][axisIndex] = value;
}

float InputManager::GetJoystickPosition(int joystick, int axisIndex) const
{
    if (joystick < 0 || joystick >= kJoystickRowCount || axisIndex < 0 || axisIndex >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPositions[joystick][axisIndex];
}

// Row 0 is derived, not input: anything written to it is replaced here. It must be ready before
// the axes update, since those with joyNum 0 read it.
void InputManager::ProcessInput()
{
    for (float& value : m_JoystickPositions[0])
        value = 0.0f;
    for (int row = 1; row < kJoystickRowCount; ++row)
        for (int column = 0; column < kJoystickAxisCount; ++column)
            if (std::fabs(m_JoystickPositions[row][column]) > std::fabs(m_JoystickPositions[0][column]))
                m_JoystickPositions[0][column] = m_JoystickPositions[row][column];
    for (InputAxis& axis : m_Axes)
        axis.Update();
}

// Held keys, joystick positions and the pointer position carry over to the next frame; only edges,
// deltas and typed text end here.
void InputManager::EndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta[0] = m_MouseDelta[1] = 0.0f;
    m_ScrollDelta[0] = m_ScrollDelta[1] = 0.0f;
    m_InputString.clear();
}

// Held keys are dropped without setting their up bits, so no query sees a release for them.
// CheckConsistency runs this too.
void InputManager::ClearAllInput()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.value = 0.0f;
        axis.rawValue = 0.0f;
    }
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    for (auto& row : m_JoystickPositions)
        for (float& value : row)
            value = 0.0f;
    m_MouseDelta[0] = m_MouseDelta[1] = 0.0f;
    m_ScrollDelta[0] = m_ScrollDelta[1] = 0.0f;
}

bool InputManager::GetKey(int code) const
{
    return Pressed(*this, code);
}

bool InputManager::GetKeyDown(int code) const
{
    return code > 0 && code < kKeyCodeCount && m_ThisFrameKeyDown.test(static_cast<size_t>(code));
}

bool InputManager::GetKeyUp(int code) const
{
    return code > 0 && code < kKeyCodeCount && m_ThisFrameKeyUp.test(static_cast<size_t>(code));
}

// Among axes of the same name the largest magnitude wins, sign included; they are not summed. An
// unknown name answers 0.
float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.value) > std::fabs(result))
            result = axis.value;
    return result;
}

// Only key axes have a separate raw value of -1, 0 or 1; for mouse and joystick axes GetValueRaw
// returns the processed value, dead zone and sensitivity included.
float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    return result;
}

// Any of the four key slots counts, the negative ones too. The axis type is not checked here,
// whereas the down and up queries accept key axes only.
bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name &&
            (GetKey(axis.positiveButton) || GetKey(axis.negativeButton) || GetKey(axis.altPositiveButton) ||
             GetKey(axis.altNegativeButton)))
            return true;
    return false;
}

// Looks at single keys, not at the button as a whole: pressing a second bound key while the first
// is held answers true again.
bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && axis.type == InputAxis::kKeyOrButton &&
            (GetKeyDown(axis.positiveButton) || GetKeyDown(axis.negativeButton) ||
             GetKeyDown(axis.altPositiveButton) || GetKeyDown(axis.altNegativeButton)))
            return true;
    return false;
}

// Likewise true when one bound key is released while another still holds the button.
bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
        if (axis.m_Name == name && axis.type == InputAxis::kKeyOrButton &&
            (GetKeyUp(axis.positiveButton) || GetKeyUp(axis.negativeButton) || GetKeyUp(axis.altPositiveButton) ||
             GetKeyUp(axis.altNegativeButton)))
            return true;
    return false;
}

InputManager* GetInputManagerPtr()
{
    return GetManagerFromTable<InputManager>(kInputManager);
}

// The manager must exist; code that can run without one uses GetInputManagerPtr and tests for
// null, as InputAxis::Update does.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}

void RegisterInputManagerClass()
{
    AddClassRegistration(InputManager::kClassId, &RegisterInputManager, &InputManager::InitializeClass, nullptr,
                         &InputManager::CleanupClass);
}

void SetInputExceptionRaiser(InputExceptionRaiser raiser)
{
    g_ExceptionRaiser = raiser;
}

void RaiseInputException(const char* message)
{
    if (g_ExceptionRaiser != nullptr)
        g_ExceptionRaiser(message);
    // Reached when no raiser is installed or the raiser returns, which keeps the noreturn promise
    // that the checking helpers rely on. The error holds its own copy of the text.
    throw InputQueryError{message};
}

namespace InputImpl
{
namespace
{
const InputManager& Manager()
{
    return GetInputManager();
}
}

// The code queries raise for -1 or 570 instead of answering false, unlike InputManager::GetKey,
// which they call after the check.
bool GetKeyInt(int code)
{
    return Manager().GetKey(CheckedKeyCode(code));
}

bool GetKeyDownInt(int code)
{
    return Manager().GetKeyDown(CheckedKeyCode(code));
}

bool GetKeyUpInt(int code)
{
    return Manager().GetKeyUp(CheckedKeyCode(code));
}

// The name queries raise for an unknown name, so a false answer means that the key exists but is
// not held.
bool GetKeyString(const std::string& name)
{
    return Manager().GetKey(CheckedKeyCodeForName(name));
}

bool GetKeyDownString(const std::string& name)
{
    return Manager().GetKeyDown(CheckedKeyCodeForName(name));
}

bool GetKeyUpString(const std::string& name)
{
    return Manager().GetKeyUp(CheckedKeyCodeForName(name));
}

bool GetMouseButton(int button)
{
    const InputManager& manager = Manager();
    // Same rule as for keys: a click shorter than a frame still counts as held until EndFrame.
    return MouseButtonBit(manager.m_CurrentKeyState, button) || MouseButtonBit(manager.m_ThisFrameKeyDown, button);
}

bool GetMouseButtonDown(int button)
{
    return MouseButtonBit(Manager().m_ThisFrameKeyDown, button);
}

bool GetMouseButtonUp(int button)
{
    return MouseButtonBit(Manager().m_ThisFrameKeyUp, button);
}

bool get_anyKey(const InputManager& manager)
{
    return manager.AnyKeyHeld();
}

bool get_anyKeyDown(const InputManager& manager)
{
    return manager.AnyKeyDown();
}

bool get_eatKeyPressOnTextFieldFocus(const InputManager& manager)
{
    // A modal window of the immediate-mode GUI would eat them too, but its windows are never
    // modal (the window list keeps no such kind): the flag alone answers.
    return manager.m_EatKeyPressOnTextFieldFocus;
}

// The axis and button queries do not raise for an unknown name; they answer 0 or false.
float GetAxis(const InputManager& manager, const std::string& name)
{
    return manager.GetAxis(name);
}

float GetAxisRaw(const InputManager& manager, const std::string& name)
{
    return manager.GetAxisRaw(name);
}

bool GetButton(const InputManager& manager, const std::string& name)
{
    return manager.GetButton(name);
}

bool GetButtonDown(const InputManager& manager, const std::string& name)
{
    return manager.GetButtonDown(name);
}

bool GetButtonUp(const InputManager& manager, const std::string& name)
{
    return manager.GetButtonUp(name);
}
}
