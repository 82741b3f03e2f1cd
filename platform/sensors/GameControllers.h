#pragma once
// Hardware game controllers read through SDL: each connected controller with a known
// mapping is one controller, in SDL's device order. A controller with a right stick
// and triggers has the extended profile, others the basic one; the start button is
// the pause button. Main thread only.
#include <functional>
#include <string>
#include <vector>

struct _SDL_GameController;

enum GCButton
{
    kGCButtonDpadUp = 0,
    kGCButtonDpadRight,
    kGCButtonDpadDown,
    kGCButtonDpadLeft,
    kGCButtonA,
    kGCButtonB,
    kGCButtonX,
    kGCButtonY,
    kGCButtonLeftShoulder,
    kGCButtonRightShoulder,
    kGCButtonLeftTrigger,
    kGCButtonRightTrigger,
    kGCButtonCount
};

class GCController
{
public:
    typedef std::function<void(GCController&)> PausedHandler;

    // Turns the framework on; false when SDL's controller subsystem cannot start. The subsystem
    // starts at once when SDL is in the process already, else on the first Refresh after a
    // window brought the library in, or on a virtual pad's attach: a run with neither never
    // loads SDL.
    static bool LoadFramework();
    static bool IsFrameworkLoaded();
    // Reads the controllers' state, opens new controllers, drops removed ones and runs the
    // paused handlers of controllers whose start button went down.
    static void Refresh();
    static const std::vector<GCController*>& controllers();
    static void ShutdownFramework();

    bool hasExtendedGamepad() const;
    // Stick and pad values in -1..1, y up.
    float leftThumbstickX() const;
    float leftThumbstickY() const;
    float rightThumbstickX() const;
    float rightThumbstickY() const;
    float dpadX() const;
    float dpadY() const;
    bool isPressed(GCButton button) const;
    std::string vendorName() const;
    bool isAttachedToDevice() const;

    PausedHandler controllerPausedHandler;

private:
    explicit GCController(_SDL_GameController* controller, int instanceId);
    ~GCController();

    _SDL_GameController* m_Controller;
    int m_InstanceId;
    bool m_StartWasDown = false;
};

// "wired" when SDL reports wired power, else "wireless"; "unknown" for a forwarded controller.
const char* ControllerConnectionWord(const std::string& vendorName, bool attached);

// A controller made in software through SDL's virtual joysticks, with the standard
// layout of a game controller (sticks, triggers, face and pad buttons, start); the
// basic form has only the directional pad and face buttons. For input files and tests.
class VirtualGamepad
{
public:
    // False when SDL cannot make the device or cannot be loaded; the reason in the error text.
    // Loads SDL and starts the framework's controller subsystem when needed.
    bool Attach(bool extended, const char* name, std::string& error);
    void Detach();
    ~VirtualGamepad() { Detach(); }

    // Axis and button by SDL's controller names ("leftx", "righttrigger", "a", "dpup",
    // "start") or indices; false for an unknown one.
    bool SetAxis(int axis, float value);
    bool SetButton(int button, bool down);
    // -1 for an unknown name; reading names needs no SDL.
    static int AxisFromName(const std::string& name);
    static int ButtonFromName(const std::string& name);
    bool IsAttached() const { return m_Joystick != nullptr; }

private:
    struct _SDL_Joystick* m_Joystick = nullptr;
    int m_DeviceIndex = -1;
    bool m_Extended = true;
};
