#include "Classes/MovraAppController.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/Movra/MetalHelper.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/Core/Logging.h"
#include "Classes/MoviePlayerContext.h"
#include "Runtime/Player/Screenshot.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/SDLWindow.h"
#include "platform/uikit/UIScreen.h"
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

MovraAppController::~MovraAppController()
{
    WaitForScreenshotWriter();
    SetScreenshotCaptureHooks(nullptr, nullptr);
    SetFrameResolvedNotification(nullptr);
    // The surfaces go before the views they render into.
    if (DisplayManager::Exists())
        DisplayManager::Destroy();
    releaseViewHierarchy();
    EAGLContext::setCurrentContext(nullptr);
    delete static_cast<EAGLContext*>(GetSelectionGLESContext());
}

uint64_t MovraAppController::CurrentFrame() const
{
    return m_RunLoop.GetDisplayLinkFireCount() - m_FirstFireCount;
}

bool MovraAppController::didFinishLaunchingWithOptions(UIApplication& application, const PlistValue& /*options*/)
{
    m_Application = &application;
    m_FirstFireCount = m_RunLoop.GetDisplayLinkFireCount();
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    createShortcutItems();

    UIDevice& device = UIDevice::currentDevice();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();

    InitApplicationNoGraphics(m_BundlePath.c_str());
    selectRenderingAPI();
    if (!m_Headless && renderingAPI() != apiNone)
    {
        // The display manager, the main view (through the main display) and the hierarchy.
        DisplayManager::Initialize();
        SetMainViewFactory([]() -> UIView* {
            MovraAppController* controller = dynamic_cast<MovraAppController*>(MovraAppControllerRendering::Current());
            return controller ? controller->initMovraView() : nullptr;
        });
        DisplayManager::Instance().mainDisplay()->createView(true, true);
        createViewHierarchy();
    }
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
    if (DisplayManager::Exists())
        DisplayManager::Instance().updateDisplayListInMovra();
    if (SplashScreenController* splash = SplashScreenController::Instance())
        updateOrientationFromController(splash->interfaceOrientation());
    LoadApplication();
    showGameUI();
    createDisplayLink();
    SetFocus(true);
}

void MovraAppController::showGameUI()
{
    ActivityIndicator::Hide();
    HideSplashScreen();
    if (_rootController)
        updateOrientationFromController(_rootController->interfaceOrientation());
    if (_movraView)
        _movraView->recreateGLESSurface();
    if (_window && _rootView)
    {
        _rootView->removeFromSuperview();
        _window->addSubview(_rootView);
    }
    m_ApplicationReady = true;
    SetPresentSuppressed(true);
    if (!IsPlayerPaused())
        RepaintFrame(false);
    SetPresentSuppressed(false);
    repaint();
    MovraViewControllerBase::SetAnimationsEnabled(true);
}

void MovraAppController::applicationWillResignActive(UIApplication& /*application*/)
{
    ConsolePrintf("-> applicationWillResignActive()\n");
    MovraStopCurrentMovie();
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
    if (!m_ExitScreenshotPath.empty() && !m_ExitScreenshotRequested && m_ApplicationReady && DisplayManager::Exists())
    {
        // No frame limit: one more frame is rendered for the picture.
        m_ExitScreenshotRequested = true;
        RequestScreenshotToPath(m_ExitScreenshotPath, 0);
        RepaintFrame(true);
    }
    WaitForScreenshotWriter();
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
    if (!headless && renderingAPI() != apiNone)
    {
        // The main display's surface and context exist before the device is made on it.
        int width = 0, height = 0;
        MovraInitMainDisplayRendering(width, height);
        InstallShellContextServices(renderingAPI());
        InstallDisplayScreenshotServices();
        SetFrameResolvedNotification([] { NotifyRenderDelegate(kSelOnFrameResolved); });
    }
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

// The display manager, the views and the window.

void MovraAppController::PumpWindowEvents()
{
    if (m_SDLWindow)
        m_SDLWindow->PumpEvents();
}

void MovraAppController::CheckOrientationRequest()
{
    checkOrientationRequest();
}

void MovraAppController::RecreateSurfaceIfNeeded()
{
    if (_movraView)
        _movraView->recreateGLESSurfaceIfNeeded();
}

void MovraAppController::RecreateSurface()
{
    if (_movraView)
        _movraView->recreateGLESSurface();
}

void MovraAppController::PrepareFrameRendering()
{
    if (!DisplayManager::Exists())
        return;
    RequestDueScreenshots();
    DisplayManager::Instance().prepareFrameRendering();
}

void MovraAppController::RequestDueScreenshots()
{
    if (!DisplayManager::Exists())
        return;
    // The frame of the last display-link tick is the one the shell's screenshot shows.
    if (!m_ExitScreenshotPath.empty() && !m_ExitScreenshotRequested && m_FrameLimit > 0 &&
        m_RunLoop.GetDisplayLinkFireCount() - m_FirstFireCount >= m_FrameLimit)
    {
        m_ExitScreenshotRequested = true;
        RequestScreenshotToPath(m_ExitScreenshotPath, 0);
    }
    const uint64_t frame = m_RunLoop.GetDisplayLinkFireCount() - m_FirstFireCount;
    for (auto shot = m_FrameScreenshots.begin(); shot != m_FrameScreenshots.end(); ++shot)
        if (shot->first == frame)
        {
            RequestScreenshotToPath(shot->second, 0);
            m_FrameScreenshots.erase(shot);
            break;
        }
}

void MovraAppController::TeardownRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().teardownRendering();
}

void MovraAppController::PresentDisplays()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().present();
}

bool MovraAppController::MainSurfaceIsMetal()
{
    if (!DisplayManager::Exists())
        return false;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    return main && main->surface() && main->surface()->api == apiMetal;
}

void* MovraAppController::MainSurfaceGLESContext()
{
    if (!DisplayManager::Exists())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == apiMetal)
        return nullptr;
    return main->surfaceGLES()->context;
}

void MovraAppController::AllowScreenshotsOnMainSurface()
{
    if (!DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main && main->surface())
        main->surface()->allowScreenshot = 1;
}

void MovraAppController::NotifyRenderDelegateMainDisplayInited()
{
    if (!DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    NotifyRenderDelegate(kSelMainDisplayInited, main ? main->surface() : nullptr);
}

void* MovraAppController::CreateMetalDevice()
{
    // Only over the recording layer, when the player was asked for a Metal record.
    return CreateShellMetalDevice();
}

void* MovraAppController::CreateGLESContext(int api)
{
    // OpenGL ES 3 only once its device has been plugged in.
    if (api == apiOpenGLES3 && !HasGLES3Device())
        return nullptr;
    std::string error;
    EAGLContext* context = EAGLContext::Create(api, nullptr, error);
    if (context == nullptr)
        ConsolePrintf("OpenGL ES %d context: %s\n", api, error.c_str());
    return context;
}

void* MovraAppController::CurrentGLESContext()
{
    return EAGLContext::currentContext();
}

void MovraAppController::MakeGLESContextCurrent(void* context)
{
    EAGLContext::setCurrentContext(static_cast<EAGLContext*>(context));
}

bool MovraAppController::QueryGLExtension(const char* name)
{
    if (EAGLContext::currentContext() == nullptr || name == nullptr)
        return false;
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = strstr(list, name); p != nullptr; p = strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == '\0' || p[length] == ' '))
            return true;
    return false;
}
