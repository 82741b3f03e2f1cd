#include "Classes/MovraAppController.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"

namespace
{
bool g_SystemVersionFlags[kShellSystemVersionCount] = {};
bool g_GyroscopeFeature = false;

void GfxInited()
{
    if (MovraAppControllerRendering* controller = MovraAppControllerRendering::Current())
        controller->callbackGfxInited();
}

void FramePresented(const MovraFrameStats& stats)
{
    if (MovraAppControllerRendering* controller = MovraAppControllerRendering::Current())
        controller->callbackPresent(&stats);
}

void FramerateChanged(int framesPerSecond)
{
    if (MovraAppControllerRendering* controller = MovraAppControllerRendering::Current())
        controller->callbackFramerateChange(framesPerSecond);
}
}

void SetupSystemVersionFlags()
{
    for (bool& flag : g_SystemVersionFlags)
        flag = true;
}

bool IsSystemVersionAtLeast(ShellSystemVersion version)
{
    return version >= 0 && version < kShellSystemVersionCount && g_SystemVersionFlags[version];
}

void EnableGyroscopeFeature()
{
    g_GyroscopeFeature = true;
}

bool IsGyroscopeFeatureEnabled()
{
    return g_GyroscopeFeature;
}

MovraAppController::MovraAppController(RunLoop& runLoop, const std::string& bundlePath, bool headless)
    : MovraAppControllerRendering(runLoop), m_RunLoop(runLoop), m_BundlePath(bundlePath), m_Headless(headless),
      m_ApplicationReady(false), m_DidResignActive(false), m_StartScheduled(false)
{
    MovraDelegateCallbacks callbacks;
    callbacks.gfxInited = &GfxInited;
    callbacks.present = &FramePresented;
    callbacks.framerateChange = &FramerateChanged;
    callbacks.renderingAPI = &MovraSelectedRenderingAPI;
    MovraSetDelegateCallbacks(callbacks);
}

MovraAppController::~MovraAppController() = default;

bool MovraAppController::didFinishLaunchingWithOptions(UIApplication& /*application*/, const PlistValue& /*options*/)
{
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    createShortcutItems();

    UIDevice& device = UIDevice::currentDevice();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();

    InitApplicationNoGraphics(m_BundlePath.c_str());
    selectRenderingAPI();
    preStartMovra();
    return true;
}

void MovraAppController::applicationDidBecomeActive(UIApplication& application)
{
    ConsolePrintf("-> applicationDidBecomeActive()\n");
    if (m_ApplicationReady)
    {
        if (m_DidResignActive)
            Pause(false);
        SetFocus(true);
    }
    else if (!m_StartScheduled)
    {
        // Started on the next turn of the run loop, after this callback has returned.
        m_StartScheduled = true;
        m_RunLoop.Dispatch([this, &application] { startMovra(application); });
    }
    m_DidResignActive = false;
}

void MovraAppController::startMovra(UIApplication& /*application*/)
{
    if (m_ApplicationReady)
    {
        AssertString("[MovraAppController startMovra:] called after Movra has been initialized");
        return;
    }
    InitApplicationGraphics(m_Headless);
    LoadApplication();
    showGameUI();
    createDisplayLink();
    SetFocus(true);
}

void MovraAppController::showGameUI()
{
    m_ApplicationReady = true;
    SetPresentSuppressed(true);
    if (!IsPlayerPaused())
        RepaintFrame(false);
    SetPresentSuppressed(false);
    repaint();
}

void MovraAppController::applicationWillResignActive(UIApplication& /*application*/)
{
    ConsolePrintf("-> applicationWillResignActive()\n");
    if (m_ApplicationReady)
    {
        SetFocus(false);
        Pause(true);
        // One more frame with the player loop run although the player is paused.
        RepaintFrame(true);
    }
    m_DidResignActive = true;
}

void MovraAppController::applicationDidEnterBackground(UIApplication& /*application*/)
{
    ConsolePrintf("-> applicationDidEnterBackground()\n");
}

void MovraAppController::applicationWillEnterForeground(UIApplication& /*application*/)
{
    ConsolePrintf("-> applicationWillEnterForeground()\n");
    if (m_ApplicationReady)
        RecreateSurfaceIfNeeded();
}

void MovraAppController::applicationDidReceiveMemoryWarning(UIApplication& /*application*/)
{
    ConsolePrintf("WARNING -> applicationDidReceiveMemoryWarning()\n");
}

void MovraAppController::applicationWillTerminate(UIApplication& /*application*/)
{
    ConsolePrintf("-> applicationWillTerminate()\n");
}

bool MovraAppController::CheckForceTouchCapability()
{
    // No screen of this platform reports force touch, whatever the system version.
    return false;
}

void MovraAppController::createShortcutItems()
{
    if (!CheckForceTouchCapability())
        ConsolePrintf("do not support touch.\n");
}

bool MovraAppController::paused()
{
    return IsPlayerPaused();
}

void MovraAppController::setPaused(bool paused)
{
    Pause(paused);
}

void MovraAppController::InitApplicationNoGraphics(const char* bundlePath)
{
    MovraInitApplicationNoGraphics(bundlePath);
}

void MovraAppController::InitApplicationGraphics(bool headless)
{
    MovraInitApplicationGraphics(headless);
}

void MovraAppController::LoadApplication()
{
    MovraLoadApplication();
}

void MovraAppController::SetFocus(bool focused)
{
    MovraSetFocus(focused);
}

void MovraAppController::Pause(bool paused)
{
    MovraPause(paused);
}

int MovraAppController::TargetFrameRate()
{
    return MovraTargetFrameRate();
}

bool MovraAppController::MinimumApiLevelMet(int api)
{
    return MovraMinimumApiLevelMet(api);
}

bool MovraAppController::IsPlayerPaused()
{
    return MovraIsPaused();
}

void MovraAppController::InputStep()
{
    MovraInputStep();
}

void MovraAppController::PlayerLoopTick()
{
    MovraPlayerLoopTick();
}

void MovraAppController::PlayerLoopForced()
{
    MovraPlayerLoopForced();
}

bool MovraAppController::IsSystemVersion8OrLater()
{
    return IsSystemVersionAtLeast(kSystemVersion8_0);
}
