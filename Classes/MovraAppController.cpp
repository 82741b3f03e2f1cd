#include "Classes/MovraAppController.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/Movra/MetalHelper.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "base/Logging.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/ScreenManager.h"
#include "Classes/MoviePlayerContext.h"
#include "Runtime/Player/Screenshot.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/SDLWindow.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWebView.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/services/PushService.h"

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

MovraAppController::OpenURLAdapters& OpenURLAdaptersSlot()
{
    static MovraAppController::OpenURLAdapters adapters;
    return adapters;
}

std::function<void(const char*)>& QuickActionSlot()
{
    static std::function<void(const char*)> handler;
    return handler;
}

// A JSON value as the property list the notification carries; null becomes an empty string.
PlistValue JsonToPlist(const nlohmann::json& value)
{
    switch (value.type())
    {
    case nlohmann::json::value_t::object:
    {
        PlistValue::Dictionary entries;
        for (auto it = value.begin(); it != value.end(); ++it)
            entries.emplace(it.key(), JsonToPlist(it.value()));
        return PlistValue::MakeDictionary(std::move(entries));
    }
    case nlohmann::json::value_t::array:
    {
        PlistValue::Array items;
        for (const nlohmann::json& item : value)
            items.push_back(JsonToPlist(item));
        return PlistValue::MakeArray(std::move(items));
    }
    case nlohmann::json::value_t::string:
        return PlistValue::String(value.get<std::string>());
    case nlohmann::json::value_t::boolean:
        return PlistValue::Boolean(value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return PlistValue::Integer(value.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return value.get<uint64_t>() <= uint64_t(INT64_MAX) ? PlistValue::Integer(int64_t(value.get<uint64_t>()))
                                                            : PlistValue::Real(value.get<double>());
    case nlohmann::json::value_t::number_float:
        return PlistValue::Real(value.get<double>());
    default:
        return PlistValue();
    }
}

// A property-list value as the JSON of a remote notification; dates and data become texts.
nlohmann::json PlistToJson(const PlistValue& value)
{
    if (const PlistValue::Dictionary* entries = value.AsDictionary())
    {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, entry] : *entries)
            object[key] = PlistToJson(entry);
        return object;
    }
    if (const PlistValue::Array* items = value.AsArray())
    {
        nlohmann::json array = nlohmann::json::array();
        for (const PlistValue& item : *items)
            array.push_back(PlistToJson(item));
        return array;
    }
    if (const std::string* text = value.AsString())
        return *text;
    if (const int64_t* number = value.AsInteger())
        return *number;
    if (const double* real = value.AsReal())
        return *real;
    if (const bool* flag = value.AsBoolean())
        return *flag;
    if (const std::vector<uint8_t>* bytes = value.AsData())
        return std::string(bytes->begin(), bytes->end());
    return nullptr;
}

// A local notification of the launch options, in the form the delegate posts one: "fireDate",
// "alertBody", "applicationIconBadgeNumber", "alertAction" and "userInfo" (texts kept).
std::optional<Platform::PushServiceInbox::LocalNotification> LocalNotificationFromPlist(const PlistValue& value)
{
    const PlistValue::Dictionary* entries = value.AsDictionary();
    if (entries == nullptr)
        return std::nullopt;
    Platform::PushServiceInbox::LocalNotification notification;
    const auto entry = [entries](const char* key) -> const PlistValue* {
        auto it = entries->find(key);
        return it != entries->end() ? &it->second : nullptr;
    };
    if (const PlistValue* date = entry("fireDate"); date != nullptr && date->AsInteger() != nullptr)
        notification.fireDate = *date->AsInteger();
    if (const PlistValue* body = entry("alertBody"); body != nullptr && body->Is(PlistValue::kString))
        notification.alertBody = *body->AsString();
    if (const PlistValue* badge = entry("applicationIconBadgeNumber");
        badge != nullptr && badge->AsInteger() != nullptr)
        notification.applicationIconBadgeNumber = int32_t(*badge->AsInteger());
    if (const PlistValue* action = entry("alertAction"); action != nullptr && action->Is(PlistValue::kString))
        notification.alertAction = *action->AsString();
    if (const PlistValue* info = entry("userInfo"); info != nullptr && info->AsDictionary() != nullptr)
        for (const auto& [key, item] : *info->AsDictionary())
            if (item.Is(PlistValue::kString))
                notification.userInfo.emplace(key, *item.AsString());
    return notification;
}

const PlistValue* LaunchOption(const PlistValue& options, const char* key)
{
    const PlistValue::Dictionary* entries = options.AsDictionary();
    if (entries == nullptr)
        return nullptr;
    auto it = entries->find(key);
    return it != entries->end() ? &it->second : nullptr;
}

// The screen manager's enabled orientations changed: the device's orientation is looked at again.
void EnabledOrientationsChanged()
{
    if (auto* controller = dynamic_cast<MovraAppController*>(MovraAppControllerRendering::Current()))
        controller->attemptRotationToDeviceOrientation();
}

void FramerateChanged(int framesPerSecond)
{
    if (MovraAppControllerRendering* controller = MovraAppControllerRendering::Current())
        controller->callbackFramerateChange(framesPerSecond);
}
}

void SetupSystemVersionFlags()
{
    static const char* const kVersions[kShellSystemVersionCount] = {"6.0", "7.0", "8.0", "8.1", "8.2", "9.0"};
    const std::string version = UIDevice::currentDevice().systemVersion();
    for (int i = 0; i < kShellSystemVersionCount; ++i)
        g_SystemVersionFlags[i] = SystemVersionAtLeast(version, kVersions[i]);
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
    SetEnabledOrientationsChangedHook(&EnabledOrientationsChanged);
}

MovraAppController::~MovraAppController()
{
    SetEnabledOrientationsChangedHook(nullptr);
    WaitForScreenshotWriter();
    SetScreenshotCaptureHooks(nullptr, nullptr);
    SetFrameResolvedNotification(nullptr);
    // The motion manager and its sample queue end with the delegate, before its views.
    MovraStopMotionSensors();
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

bool MovraAppController::didFinishLaunchingWithOptions(UIApplication& application, const PlistValue& options)
{
    m_Application = &application;
    m_FirstFireCount = m_RunLoop.GetDisplayLinkFireCount();
    ConsolePrintf("-> applicationDidFinishLaunching()\n");
    createShortcutItems();

    // A launch from a notification hands it straight to the inbox: the engine is not running
    // yet, so there is nobody to post it to.
    if (const PlistValue* local = LaunchOption(options, kLaunchOptionsLocalNotificationKey))
    {
        if (auto notification = LocalNotificationFromPlist(*local))
            Platform::PushServiceInbox::AddLocalNotification(*notification);
    }
    if (const PlistValue* remote = LaunchOption(options, kLaunchOptionsRemoteNotificationKey))
        Platform::PushServiceInbox::AddRemoteNotification(PlistToJson(*remote));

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
        DisplayManager::Instance().mainDisplay()->createView(true, false);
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
        _window->setRootViewController(_rootController.get());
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
    // Stopped before the pause: a movie's end resumes the player, which must stay paused.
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
        UIWebView::SettleShownPages();
        RequestScreenshotToPath(m_ExitScreenshotPath, 0);
        RepaintFrame(true);
    }
    WaitForScreenshotWriter();
}

bool MovraAppController::CheckForceTouchCapability()
{
    if (!IsSystemVersionAtLeast(kSystemVersion9_0))
        return false;
    return UIScreen::mainScreen().forceTouchCapability() == 2;
}

void MovraAppController::createShortcutItems()
{
    if (!CheckForceTouchCapability())
    {
        ConsolePrintf("do not support touch.\n");
        return;
    }
    UIApplication* application = m_Application != nullptr ? m_Application : UIApplication::sharedApplication();
    if (application == nullptr)
        return;
    // The first title is a localisation key; the bundle has no table for it, so the key is
    // its own text.
    const struct
    {
        const char* title;
        const char* icon;
        const char* scene;
    } items[] = {{"火爆战争", "war", "nation"}, {"精彩活动", "activity", "activity"}, {"丰厚福利", "reward", "reward"}};
    std::vector<UIApplicationShortcutItem> shortcuts;
    for (const auto& item : items)
        shortcuts.push_back(
            UIApplicationShortcutItem{"one", item.title, "", item.icon, {{"scene", PlistValue::String(item.scene)}}});
    application->setShortcutItems(std::move(shortcuts));
}

bool MovraAppController::handleShortCutItem(const UIApplicationShortcutItem& item)
{
    auto scene = item.userInfo.find("scene");
    if (scene == item.userInfo.end() || scene->second.AsString() == nullptr)
        return false;
    if (QuickActionSlot())
        QuickActionSlot()(scene->second.AsString()->c_str());
    return true;
}

void MovraAppController::performActionForShortcutItem(UIApplication& /*application*/,
                                                      const UIApplicationShortcutItem& item,
                                                      const std::function<void(bool)>& completionHandler)
{
    const bool handled = handleShortCutItem(item);
    if (completionHandler)
        completionHandler(handled);
}

void MovraAppController::didReceiveLocalNotification(const Platform::PushServiceInbox::LocalNotification& notification)
{
    PlistValue::Dictionary userInfo;
    for (const auto& [key, value] : notification.userInfo)
        userInfo.emplace(key, PlistValue::String(value));
    const PlistValue info = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Integer(notification.fireDate)},
        {"alertBody", PlistValue::String(notification.alertBody)},
        {"applicationIconBadgeNumber", PlistValue::Integer(notification.applicationIconBadgeNumber)},
        {"alertAction", PlistValue::String(notification.alertAction)},
        {"userInfo", PlistValue::MakeDictionary(std::move(userInfo))},
    });
    NSNotificationCenter::defaultCenter().postNotification(kMovraDidReceiveLocalNotification, this, &info);
    Platform::PushServiceInbox::AddLocalNotification(notification);
}

void MovraAppController::didReceiveRemoteNotification(const nlohmann::json& notification)
{
    const PlistValue info = JsonToPlist(notification);
    NSNotificationCenter::defaultCenter().postNotification(kMovraDidReceiveRemoteNotification, this, &info);
    Platform::PushServiceInbox::AddRemoteNotification(notification);
}

void MovraAppController::didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token)
{
    Platform::PushService::RegisterDeviceToken(token);
    const PlistValue info = PlistValue::Data(token);
    NSNotificationCenter::defaultCenter().postNotification(kMovraDidRegisterForRemoteNotificationsWithDeviceToken,
                                                           this, &info);
    Platform::PushServiceInbox::SetDeviceToken(token);
}

void MovraAppController::didFailToRegisterForRemoteNotificationsWithError(
    const std::optional<std::string>& description)
{
    const PlistValue info = PlistValue::String(description.value_or(std::string()));
    NSNotificationCenter::defaultCenter().postNotification(kMovraDidFailToRegisterForRemoteNotificationsWithError,
                                                           this, &info);
    Platform::PushServiceInbox::SetRegistrationError(description);
}

bool MovraAppController::openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                                 const std::optional<std::string>& annotation, bool* adaptersHandled)
{
    PlistValue::Dictionary entries;
    entries.emplace("url", PlistValue::String(url));
    if (sourceApplication)
        entries.emplace("sourceApplication", PlistValue::String(*sourceApplication));
    if (annotation)
        entries.emplace("annotation", PlistValue::String(*annotation));
    const PlistValue info = PlistValue::MakeDictionary(std::move(entries));
    NSNotificationCenter::defaultCenter().postNotification(kMovraOnOpenURL, this, &info);
    const bool handled = OpenURLAdaptersSlot() && OpenURLAdaptersSlot()("movra", url, sourceApplication.value_or(""),
                                                                         annotation.value_or(""));
    if (adaptersHandled)
        *adaptersHandled = handled;
    return true;
}

void MovraAppController::SetOpenURLAdapters(OpenURLAdapters adapters)
{
    OpenURLAdaptersSlot() = std::move(adapters);
}

void MovraAppController::SetQuickActionHandler(std::function<void(const char*)> handler)
{
    QuickActionSlot() = std::move(handler);
}

bool MovraAppController::HasOpenURLAdapters() { return static_cast<bool>(OpenURLAdaptersSlot()); }

bool MovraAppController::HasQuickActionHandler() { return static_cast<bool>(QuickActionSlot()); }

MovraAppController* MovraAppController::Current()
{
    UIApplication* application = UIApplication::sharedApplication();
    return application != nullptr ? dynamic_cast<MovraAppController*>(&application->delegate()) : nullptr;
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
        UIWebView::SettleShownPages();
        RequestScreenshotToPath(m_ExitScreenshotPath, 0);
    }
    const uint64_t frame = m_RunLoop.GetDisplayLinkFireCount() - m_FirstFireCount;
    for (auto shot = m_FrameScreenshots.begin(); shot != m_FrameScreenshots.end(); ++shot)
        if (shot->first == frame)
        {
            // The pages of the web views shown are in the picture, whatever their engine's pace.
            UIWebView::SettleShownPages();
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
