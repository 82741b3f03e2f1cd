/*
 * Polls game controllers through SDL and can also make virtual ones that are then read by the same
 * route. LoadFramework creates the controller list, while SDL's subsystem may start later, from
 * Refresh or VirtualGamepad::Attach; both routes go through StartSubsystem, which sets the
 * function table g_Sdl. Refresh must run regularly: it updates SDL's state, matches the list to
 * the connected devices and calls the pause handlers, and the getters read what SDL then holds.
 * Values set on a VirtualGamepad reach a GCController through that same update. The state is
 * global and has no lock.
 */
#include "platform/sensors/GameControllers.h"

#include <strings.h>

#include <algorithm>
#include <iterator>

#include "platform/sdl/SDLLibrary.h"

namespace
{
// Loaded means that g_Controllers exists; the subsystem may still be waiting for SDL, so code that
// calls through g_Sdl has to look at g_Started as well.
bool g_Loaded = false;
// SDL's controller subsystem runs; g_Sdl is the table it was started through. Every open
// controller and virtual joystick implies it, and the table stays valid for the process.
bool g_Started = false;
const sdl::Functions* g_Sdl = nullptr;
// A start on SDL's arrival (a window's) is tried once; a virtual pad's attach asks again.
bool g_ArrivalStartTried = false;
std::vector<GCController*>* g_Controllers = nullptr;

float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // SDL's range is not symmetric: 32767 gives 1, but -32768 gives about -1.00003, which the
    // clamp brings back to -1.
    const float value = static_cast<float>(g_Sdl->GameControllerGetAxis(controller, axis)) / 32767.0f;
    return std::clamp(value, -1.0f, 1.0f);
}

bool Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return g_Sdl->GameControllerGetButton(controller, button) != 0;
}

bool StartSubsystem(const sdl::Functions& library, std::string* error)
{
    if (library.InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    {
        if (error != nullptr)
            *error = library.GetError();
        return false;
    }
    // The state is polled; events would only pile up in a queue nobody reads.
    library.GameControllerEventState(SDL_IGNORE);
    library.JoystickEventState(SDL_IGNORE);
    // Set only after the start succeeded, so a failed attempt leaves g_Started false and can be
    // repeated.
    g_Sdl = &library;
    g_Started = true;
    return true;
}

// Controllers come through SDL, but a process without SDL so far (the headless player) does not
// load it only to look for them: the subsystem starts once the library is in (a window brought
// it) or when a virtual pad is attached.
bool LoadFrameworkWithReason(std::string* error)
{
    if (g_Loaded)
        return true;
    // Without SDL in the process this step is skipped and loading still succeeds. If SDL is there
    // but its start fails, g_Loaded stays false and the next call tries again.
    if (const sdl::Functions* library = sdl::IfLoaded())
        if (!StartSubsystem(*library, error))
            return false;
    g_Controllers = new std::vector<GCController*>();
    g_Loaded = true;
    return true;
}

// The framework with SDL's subsystem running, loading the library when needed.
bool StartNow(std::string& error)
{
    if (!LoadFrameworkWithReason(&error))
        return false;
    // The call above has already started the subsystem if SDL was in the process; only the other
    // case has to load the library.
    if (g_Started)
        return true;
    const sdl::Functions* library = sdl::Load(&error);
    return library != nullptr && StartSubsystem(*library, &error);
}
}

bool GCController::LoadFramework()
{
    return LoadFrameworkWithReason(nullptr);
}

bool GCController::IsFrameworkLoaded()
{
    return g_Loaded;
}

void GCController::ShutdownFramework()
{
    if (!g_Loaded)
        return;
    // The destructors close their handles through SDL, so this must come before QuitSubSystem.
    for (GCController* controller : *g_Controllers)
        delete controller;
    delete g_Controllers;
    g_Controllers = nullptr;
    if (g_Started)
        g_Sdl->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    g_Started = false;
    g_ArrivalStartTried = false;
    g_Loaded = false;
}

const std::vector<GCController*>& GCController::controllers()
{
    static const std::vector<GCController*> kNone;
    // The list is returned by reference and Refresh deletes the controllers that went away, so a
    // pointer taken from it should not be kept across a Refresh.
    return g_Loaded ? *g_Controllers : kNone;
}

void GCController::Refresh()
{
    if (!g_Loaded)
        return;
    if (!g_Started)
    {
        // While SDL is absent this looks again on each call. Once it has arrived there is a single
        // attempt; if that fails, later calls return here until a virtual pad's attach starts the
        // subsystem.
        const sdl::Functions* library = g_ArrivalStartTried ? nullptr : sdl::IfLoaded();
        if (library == nullptr)
            return;
        g_ArrivalStartTried = true;
        if (!StartSubsystem(*library, nullptr))
            return;
    }
    // With events ignored, this call is what brings the buttons and axes up to date.
    g_Sdl->GameControllerUpdate();
    std::vector<GCController*> current;
    const int count = g_Sdl->NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        if (!g_Sdl->IsGameController(i))
            continue;
        // The device index shifts as devices come and go, but the instance ID stays with one
        // connection, so it is the key for finding a known controller.
        const int instance = g_Sdl->JoystickGetDeviceInstanceID(i);
        auto found = std::find_if(g_Controllers->begin(), g_Controllers->end(),
                                  [instance](GCController* c) { return c->m_InstanceId == instance; });
        if (found != g_Controllers->end())
        {
            current.push_back(*found);
            // Known controllers move from the old list to the new one, so what remains afterwards
            // is gone. With 5 and 7 in the old list and 7 and 9 connected, 7 moves over, 9 is
            // opened and 5 is deleted.
            g_Controllers->erase(found);
            continue;
        }
        // A device that fails to open is left out of the list, so the next Refresh tries it again.
        if (SDL_GameController* opened = g_Sdl->GameControllerOpen(i))
            current.push_back(new GCController(opened, instance));
    }
    for (GCController* gone : *g_Controllers)
        delete gone;
    g_Controllers->swap(current);
    // Handlers run inside this loop over the live list, so a handler must not call Refresh or
    // ShutdownFramework, which change it.
    for (GCController* controller : *g_Controllers)
    {
        const bool start = Button(controller->m_Controller, SDL_CONTROLLER_BUTTON_START);
        // Only the change from up to down counts: polls of up, down, down, up, down call the
        // handler twice.
        if (start && !controller->m_StartWasDown && controller->controllerPausedHandler)
            controller->controllerPausedHandler(*controller);
        controller->m_StartWasDown = start;
    }
}

// Takes over the opened handle, which the destructor closes. Both are private, so controllers are
// made and deleted only by the static methods.
GCController::GCController(_SDL_GameController* controller, int instanceId)
    : m_Controller(controller), m_InstanceId(instanceId)
{
}

GCController::~GCController()
{
    g_Sdl->GameControllerClose(m_Controller);
}

bool GCController::hasExtendedGamepad() const
{
    // Two axes stand for the whole profile: a mapping with a horizontal right stick axis and a
    // left trigger counts as extended.
    return g_Sdl->GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_RIGHTX) &&
           g_Sdl->GameControllerHasAxis(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
}

float GCController::leftThumbstickX() const
{
    return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_LEFTX);
}

float GCController::leftThumbstickY() const
{
    // SDL's y axis grows downwards, so the sign is turned to make up positive.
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
    // Opposite directions held together cancel out to 0.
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
    // The cases translate by name, so the numbering of GCButton need not follow SDL's.
    // kGCButtonCount and unknown values read as not pressed.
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
    // Triggers are axes in SDL, so they count as pressed above half way: a raw 16384 does, 16383
    // does not.
    case kGCButtonLeftTrigger: return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > 0.5f;
    case kGCButtonRightTrigger: return AxisValue(m_Controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > 0.5f;
    default: return false;
    }
}

std::string GCController::vendorName() const
{
    const char* name = g_Sdl->GameControllerName(m_Controller);
    return name != nullptr ? name : "";
}

bool GCController::isAttachedToDevice() const
{
    SDL_Joystick* joystick = g_Sdl->GameControllerGetJoystick(m_Controller);
    // The joystick belongs to the open controller and is not closed here. Any power level other
    // than wired, an unknown one included, gives false.
    return joystick != nullptr && g_Sdl->JoystickCurrentPowerLevel(joystick) == SDL_JOYSTICK_POWER_WIRED;
}

const char* ControllerConnectionWord(const std::string& vendorName, bool attached)
{
    // The name is checked first, so a forwarded controller is "unknown" even when it reports wired
    // power. The match is case-sensitive.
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
    // One object holds at most one device, so attaching again replaces the earlier one, even if
    // the new attach then fails.
    Detach();
    if (!StartNow(error))
        return false;
    SDL_VirtualJoystickDesc desc = {};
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
        // Must equal the number of bits in the mask above, and the same eleven buttons must be
        // marked present in SetButton, or its positions would no longer fit the device.
        desc.nbuttons = 11;
    }
    const int index = g_Sdl->JoystickAttachVirtualEx(&desc);
    if (index < 0)
    {
        error = g_Sdl->GetError();
        return false;
    }
    m_Joystick = g_Sdl->JoystickOpen(index);
    if (m_Joystick == nullptr)
    {
        // The text is taken before the next SDL call, which could replace it. The device is then
        // removed so that no unopened virtual pad stays in SDL's list.
        error = g_Sdl->GetError();
        g_Sdl->JoystickDetachVirtual(index);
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
    // The index from the attach may have shifted since, so the device is looked up again by its
    // instance ID, which has to be read while the joystick is still open.
    const SDL_JoystickID instance = g_Sdl->JoystickInstanceID(m_Joystick);
    g_Sdl->JoystickClose(m_Joystick);
    m_Joystick = nullptr;
    for (int i = 0; i < g_Sdl->NumJoysticks(); ++i)
        if (g_Sdl->JoystickGetDeviceInstanceID(i) == instance && g_Sdl->JoystickIsVirtual(i))
            g_Sdl->JoystickDetachVirtual(i);
}

bool VirtualGamepad::SetAxis(int axis, float value)
{
    // The basic form was made with no axes, so it refuses every one.
    if (m_Joystick == nullptr || axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX || !m_Extended)
        return false;
    const float clamped = std::clamp(value, -1.0f, 1.0f);
    // The cast drops the fraction: 0.5 becomes 16383. The value goes in with SDL's direction, so 1
    // on "lefty" means down and leftThumbstickY reads it as -1.
    const Sint16 raw = static_cast<Sint16>(clamped * 32767.0f);
    // SDL applies a virtual value at its next joystick update, so a controller shows it after the
    // following Refresh.
    return g_Sdl->JoystickSetVirtualAxis(m_Joystick, axis, raw) == 0;
}

bool VirtualGamepad::SetButton(int button, bool down)
{
    if (m_Joystick == nullptr || button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX)
        return false;
    // The virtual device numbers only the buttons it has, in SDL's order.
    int position = 0;
    // Counts the buttons present before the wanted one. Start is position 6 on an extended pad,
    // but 4 on a basic one, where back and guide are skipped.
    for (SDL_GameControllerButton b : kVirtualButtons)
    {
        const bool present = m_Extended || b == SDL_CONTROLLER_BUTTON_A || b == SDL_CONTROLLER_BUTTON_B ||
                             b == SDL_CONTROLLER_BUTTON_X || b == SDL_CONTROLLER_BUTTON_Y ||
                             b == SDL_CONTROLLER_BUTTON_START || b == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ||
                             b == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER || b == SDL_CONTROLLER_BUTTON_DPAD_UP ||
                             b == SDL_CONTROLLER_BUTTON_DPAD_DOWN || b == SDL_CONTROLLER_BUTTON_DPAD_LEFT ||
                             b == SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        // A button that the basic form lacks ends here with false, and nothing is sent to the
        // device.
        if (b == button)
            return present && g_Sdl->JoystickSetVirtualButton(m_Joystick, position, down ? 1 : 0) == 0;
        if (present)
            ++position;
    }
    // Buttons that SDL knows but the table does not list, such as the paddles and the touchpad,
    // end here.
    return false;
}

namespace
{
// SDL's names of the controller axes and buttons, in its order, so that input files are read
// without the library. SDL compares them ignoring case, and an axis may carry a sign.
const char* const kAxisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
const char* const kButtonNames[] = {"a",        "b",        "x",          "y",           "back",
                                    "guide",    "start",    "leftstick",  "rightstick",  "leftshoulder",
                                    "rightshoulder", "dpup", "dpdown",    "dpleft",      "dpright",
                                    "misc1",    "paddle1",  "paddle2",    "paddle3",     "paddle4",
                                    "touchpad"};
// A name's place in the table is the index returned, so the build stops if SDL's headers have a
// different number of axes or buttons.
static_assert(std::size(kAxisNames) == SDL_CONTROLLER_AXIS_MAX);
static_assert(std::size(kButtonNames) == SDL_CONTROLLER_BUTTON_MAX);

// The index of a small decimal number below limit, else of the name in names; -1 for neither.
template <size_t N>
int ControlIndex(const std::string& name, const char* const (&names)[N], bool signedName)
{
    // At most two digits are taken as a number, which keeps std::stoi within range. For the six
    // axes "5" and "05" give 5 and "7" gives -1; "123" is compared as a name and gives -1.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 3)
    {
        const int index = std::stoi(name);
        return index < static_cast<int>(N) ? index : -1;
    }
    const char* text = name.c_str();
    // The sign is skipped, not reported: "-leftx" and "leftx" both give 0. A signed number such as
    // "-3" matches no name and gives -1.
    if (signedName && (*text == '+' || *text == '-'))
        ++text;
    for (size_t i = 0; i < N; ++i)
        if (strcasecmp(text, names[i]) == 0)
            return static_cast<int>(i);
    return -1;
}
}

int VirtualGamepad::AxisFromName(const std::string& name)
{
    return ControlIndex(name, kAxisNames, true);
}

int VirtualGamepad::ButtonFromName(const std::string& name)
{
    return ControlIndex(name, kButtonNames, false);
}
