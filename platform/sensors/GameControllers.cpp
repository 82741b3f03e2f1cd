#include "platform/sensors/GameControllers.h"

#include <SDL.h>

#include <algorithm>

namespace
{
bool g_Loaded = false;
std::vector<GCController*>* g_Controllers = nullptr;

float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const float value = static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

bool Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(controller, button) != 0;
}
}

bool GCController::LoadFramework()
{
    if (g_Loaded)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        return false;
    // The state is polled; events would only pile up in a queue nobody reads.
    SDL_GameControllerEventState(SDL_IGNORE);
    SDL_JoystickEventState(SDL_IGNORE);
    g_Controllers = new std::vector<GCController*>();
    g_Loaded = true;
    return true;
}

bool GCController::IsFrameworkLoaded()
{
    return g_Loaded;
}

void GCController::ShutdownFramework()
{
    if (!g_Loaded)
        return;
    for (GCController* controller : *g_Controllers)
        delete controller;
    delete g_Controllers;
    g_Controllers = nullptr;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_Loaded = false;
}

const std::vector<GCController*>& GCController::controllers()
{
    static const std::vector<GCController*> kNone;
    return g_Loaded ? *g_Controllers : kNone;
}

void GCController::Refresh()
{
    if (!g_Loaded)
        return;
    SDL_GameControllerUpdate();
    std::vector<GCController*> current;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        if (!SDL_IsGameController(i))
            continue;
        const int instance = SDL_JoystickGetDeviceInstanceID(i);
        auto found = std::find_if(g_Controllers->begin(), g_Controllers->end(),
                                  [instance](GCController* c) { return c->m_InstanceId == instance; });
        if (found != g_Controllers->end())
        {
            current.push_back(*found);
            g_Controllers->erase(found);
            continue;
        }
        if (SDL_GameController* opened = SDL_GameControllerOpen(i))
            current.push_back(new GCController(opened, instance));
    }
    for (GCController* gone : *g_Controllers)
        delete gone;
    g_Controllers->swap(current);
    for (GCController* controller : *g_Controllers)
    {
        const bool start = Button(controller->m_Controller, SDL_CONTROLLER_BUTTON_START);
        if (start && !controller->m_StartWasDown && controller->controllerPausedHandler)
            controller->controllerPausedHandler(*controller);
        controller->m_StartWasDown = start;
    }
}

GCController::GCController(_SDL_GameController* controller, int instanceId)
    : m_Controller(controller), m_InstanceId(instanceId)
{
}

GCController::~GCController()
{
    SDL_GameControllerClose(m_Controller);
}

bool GCController::hasExtendedGamepad() const
{
    return SDL_GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_RIGHTX) &&
           SDL_GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
}

float GCController::leftThumbstickX() const
{
    return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_LEFTX);
}

float GCController::leftThumbstickY() const
{
    return -AxisValue(m_Controller, SDL_CONTROLLER_AXIS_LEFTY);
}

float GCController::rightThumbstickX() const
{
    return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_RIGHTX);
}

float GCController::rightThumbstickY() const
{
    return -AxisValue(m_Controller, SDL_CONTROLLER_AXIS_RIGHTY);
}

float GCController::dpadX() const
{
    return (Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT) ? 1.0f : 0.0f) -
           (Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? 1.0f : 0.0f);
}

float GCController::dpadY() const
{
    return (Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_UP) ? 1.0f : 0.0f) -
           (Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN) ? 1.0f : 0.0f);
}

bool GCController::isPressed(GCButton button) const
{
    switch (button)
    {
    case kGCButtonDpadUp: return Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_UP);
    case kGCButtonDpadRight: return Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    case kGCButtonDpadDown: return Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    case kGCButtonDpadLeft: return Button(m_Controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    case kGCButtonA: return Button(m_Controller, SDL_CONTROLLER_BUTTON_A);
    case kGCButtonB: return Button(m_Controller, SDL_CONTROLLER_BUTTON_B);
    case kGCButtonX: return Button(m_Controller, SDL_CONTROLLER_BUTTON_X);
    case kGCButtonY: return Button(m_Controller, SDL_CONTROLLER_BUTTON_Y);
    case kGCButtonLeftShoulder: return Button(m_Controller, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    case kGCButtonRightShoulder: return Button(m_Controller, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    case kGCButtonLeftTrigger: return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    case kGCButtonRightTrigger: return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    default: return false;
    }
}

std::string GCController::vendorName() const
{
    const char* name = SDL_GameControllerName(m_Controller);
    return name != nullptr ? name : "";
}

bool GCController::isAttachedToDevice() const
{
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(m_Controller);
    return joystick != nullptr && SDL_JoystickCurrentPowerLevel(joystick) == SDL_JOYSTICK_POWER_WIRED;
}

const char* ControllerConnectionWord(const std::string& vendorName, bool attached)
{
    if (vendorName.find("Forwarded") != std::string::npos)
        return "unknown";
    return attached ? "wired" : "wireless";
}

namespace
{
// The order in which SDL's virtual controllers map their buttons and axes.
const SDL_GameControllerButton kVirtualButtons[] = {
    SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK, SDL_CONTROLLER_BUTTON_RIGHTSTICK, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
}

bool VirtualGamepad::Attach(bool extended, const char* name, std::string& error)
{
    Detach();
    if (!GCController::LoadFramework())
    {
        error = SDL_GetError();
        return false;
    }
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = extended ? 6 : 0;
    desc.nbuttons = 15;
    desc.name = name;
    if (!extended)
    {
        // Face buttons, start and the directional pad only.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_A) | (1u << SDL_CONTROLLER_BUTTON_B) |
                           (1u << SDL_CONTROLLER_BUTTON_X) | (1u << SDL_CONTROLLER_BUTTON_Y) |
                           (1u << SDL_CONTROLLER_BUTTON_START) | (1u << SDL_CONTROLLER_BUTTON_LEFTSHOULDER) |
                           (1u << SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) | (1u << SDL_CONTROLLER_BUTTON_DPAD_UP) |
                           (1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN) | (1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT) |
                           (1u << SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        desc.nbuttons = 11;
    }
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
    {
        error = SDL_GetError();
        return false;
    }
    m_Joystick = SDL_JoystickOpen(index);
    if (m_Joystick == nullptr)
    {
        error = SDL_GetError();
        SDL_JoystickDetachVirtual(index);
        return false;
    }
    m_DeviceIndex = index;
    m_Extended = extended;
    return true;
}

void VirtualGamepad::Detach()
{
    if (m_Joystick == nullptr)
        return;
    const SDL_JoystickID instance = SDL_JoystickInstanceID(m_Joystick);
    SDL_JoystickClose(m_Joystick);
    m_Joystick = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == instance && SDL_JoystickIsVirtual(i))
            SDL_JoystickDetachVirtual(i);
}

bool VirtualGamepad::SetAxis(int axis, float value)
{
    if (m_Joystick == nullptr || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX || !m_Extended)
        return false;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    const Sint16 raw = static_cast<Sint16>(clamped * 32767.0f);
    return SDL_JoystickSetVirtualAxis(m_Joystick, axis, raw) == 0;
}

bool VirtualGamepad::SetButton(int button, bool down)
{
    if (m_Joystick == nullptr || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
        return false;
    // The virtual device numbers only the buttons it has, in SDL's order.
    int position = 0;
    for (SDL_GameControllerButton b : kVirtualButtons)
    {
        const bool present = m_Extended || b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B ||
                             b == SDL_CONTROLLER_BUTTON_X || b == SDL_CONTROLLER_BUTTON_Y ||
                             b == SDL_CONTROLLER_BUTTON_START || b == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ||
                             b == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER || b == SDL_CONTROLLER_BUTTON_DPAD_UP ||
                             b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
                             b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        if (b == button)
            return present && SDL_JoystickSetVirtualButton(m_Joystick, position, down ? 1 : 0) == 0;
        if (present)
            ++position;
    }
    return false;
}

int VirtualGamepad::AxisFromName(const std::string& name)
{
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 3)
    {
        const int index = std::stoi(name);
        return index < SDL_CONTROLLER_AXIS_MAX ? index : -1;
    }
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    return axis == SDL_CONTROLLER_AXIS_INVALID ? -1 : static_cast<int>(axis);
}

int VirtualGamepad::ButtonFromName(const std::string& name)
{
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 3)
    {
        const int index = std::stoi(name);
        return index < SDL_CONTROLLER_BUTTON_MAX ? index : -1;
    }
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    return button == SDL_CONTROLLER_BUTTON_INVALID ? -1 : static_cast<int>(button);
}
