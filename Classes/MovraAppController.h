#pragma once
// The application delegate: it receives the application's events, starts the
// engine in two halves (without graphics at launch, the rest once the application
// first becomes active) and turns activation and deactivation into focus, pause and
// resume of the player. Its rendering side, the frame driver, is the base class.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Classes/MovraAppController+Rendering.h"
#include "platform/services/PushServiceInbox.h"
#include "platform/uikit/UIApplication.h"

class MovraShellView;
class MovraViewControllerBase;
class SDLWindow;
class UIView;
class UIWindow;

// System versions the shell tests for.
enum ShellSystemVersion
{
    kSystemVersion6_0,
    kSystemVersion7_0,
    kSystemVersion8_0,
    kSystemVersion8_1,
    kSystemVersion8_2,
    kSystemVersion9_0,
    kShellSystemVersionCount,
};

// Process-wide shell flags, set once by the process entry from the device record's system
// version (never the kernel's, which says nothing about the features they stand for).
void SetupSystemVersionFlags();
bool IsSystemVersionAtLeast(ShellSystemVersion version);
// Lets the motion code start gyroscope and device-motion updates.
void EnableGyroscopeFeature();
bool IsGyroscopeFeatureEnabled();

// Every interface orientation: portrait, upside down and both landscapes.
inline constexpr int kAllInterfaceOrientationsMask = 30;

// Posted on the default notification centre by the delegate (the object is the delegate),
// before it hands the event on.
inline constexpr const char* kMovraDidReceiveLocalNotification = "kMovraDidReceiveLocalNotification";
inline constexpr const char* kMovraDidReceiveRemoteNotification = "kMovraDidReceiveRemoteNotification";
inline constexpr const char* kMovraDidRegisterForRemoteNotificationsWithDeviceToken =
    "kMovraDidRegisterForRemoteNotificationsWithDeviceToken";
inline constexpr const char* kMovraDidFailToRegisterForRemoteNotificationsWithError =
    "kMovraDidFailToRegisterForRemoteNotificationsWithError";
inline constexpr const char* kMovraOnOpenURL = "kMovraOnOpenURL";

// Keys of the launch options that carry the notification the application was launched from:
// a local one (its posted form) and a remote one (its dictionary).
inline constexpr const char* kLaunchOptionsLocalNotificationKey = "UIApplicationLaunchOptionsLocalNotificationKey";
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "UIApplicationLaunchOptionsRemoteNotificationKey";

class MovraAppController : public UIApplicationDelegate, public MovraAppControllerRendering
{
public:
    // The bundle holds the "Data" folder. A headless controller starts the engine
    // without a graphics device; otherwise the graphics start needs one.
    MovraAppController(RunLoop& runLoop, const std::string& bundlePath, bool headless);
    ~MovraAppController() override;

    bool didFinishLaunchingWithOptions(UIApplication& application, const PlistValue& options) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationDidReceiveMemoryWarning(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;

    // The second start-up half; scheduled once by the first activation.
    void startMovra(UIApplication& application);
    // Marks the application ready and renders the first frame.
    void showGameUI();

    int supportedInterfaceOrientationsForWindow() const { return kAllInterfaceOrientationsMask; }
    bool CheckForceTouchCapability();
    void createShortcutItems();
    // False when the item names no "scene"; else the scene goes to the quick-action handler.
    bool handleShortCutItem(const UIApplicationShortcutItem& item);
    void performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& item,
                                      const std::function<void(bool succeeded)>& completionHandler);

    // Notifications and opened URLs: each is posted, then handed on.
    void didReceiveLocalNotification(const Platform::PushServiceInbox::LocalNotification& notification);
    void didReceiveRemoteNotification(const nlohmann::json& notification);
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token);
    void didFailToRegisterForRemoteNotificationsWithError(const std::optional<std::string>& description);
    // Always true; *adaptersHandled (when given) holds the social-login adapters' answer.
    bool openURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                 const std::optional<std::string>& annotation, bool* adaptersHandled = nullptr);

    // Where opened URLs and quick actions go: the social-login adapters (application, url,
    // source application, annotation) and the scripts' quick-action handler. Unset, a URL
    // is not handled and a quick action goes nowhere.
    typedef std::function<bool(const std::string& application, const std::string& url,
                               const std::string& sourceApplication, const std::string& annotation)>
        OpenURLAdapters;
    static void SetOpenURLAdapters(OpenURLAdapters adapters);
    static void SetQuickActionHandler(std::function<void(const char* scene)> handler);
    static bool HasOpenURLAdapters();
    static bool HasQuickActionHandler();
    // The delegate of the shared application, when it is this class.
    static MovraAppController* Current();

    bool paused();
    void setPaused(bool paused);

    // View handling: the window, the main view, the root view controller and orientation.
    void createViewHierarchy();
    void createViewHierarchyImpl();
    void releaseViewHierarchy();
    MovraShellView* initMovraView();
    MovraShellView* initMovraViewImpl();
    MovraViewControllerBase* createRootViewController();
    MovraViewControllerBase* createAutorotatingMovraViewController();
    MovraViewControllerBase* createMovraViewControllerForOrientation(int orientation);
    void transitionToViewController(MovraViewControllerBase* controller);
    void updateOrientationFromController(int interfaceOrientation);
    void orientMovra(int orientation);
    void onForcedOrientation(int orientation);
    void checkOrientationRequest();
    // Rotates the root controller to the device's orientation when the controller allows it,
    // or to the first orientation it allows when its current one is no longer allowed. The
    // device's orientation is the window's aspect.
    void attemptRotationToDeviceOrientation();

    MovraShellView* movraView() const { return _movraView.get(); }
    UIWindow* window() const { return _window; }
    MovraViewControllerBase* rootViewController() const { return _rootController.get(); }
    // Resizes the main screen and its view as a window resize does: the view is laid out,
    // rotated to the orientation of its new aspect and its surface rebuilt.
    void ResizeMainScreen(int width, int height);

    // A window (SDL) instead of the off-screen layer alone; set before launch.
    void SetWindowed(bool windowed) { m_Windowed = windowed; }
    bool IsWindowed() const { return m_Windowed; }
    SDLWindow* GetSDLWindow() const { return m_SDLWindow.get(); }
    // The shell's own screenshot of the last frame, written when the application ends.
    // Captured from the frame of the last display-link tick when a frame limit is known, else
    // from one more frame when the application ends.
    void SetExitScreenshot(const std::string& path, uint64_t frameLimit)
    {
        m_ExitScreenshotPath = path;
        m_FrameLimit = frameLimit;
    }

    // A picture of display-link frame `frame` (counted as the frame limit counts) at `path`.
    void AddFrameScreenshot(uint64_t frame, const std::string& path) { m_FrameScreenshots.emplace_back(frame, path); }
    // The frame being run, counted as the frame limit counts: display-link frames from 1; the
    // frames the start-up renders before the display link runs are frame 0.
    uint64_t CurrentFrame() const;

    bool IsApplicationReady() const { return m_ApplicationReady; }
    bool IsStartScheduled() const { return m_StartScheduled; }
    bool HasResignedActive() const { return m_DidResignActive; }

protected:
    virtual void preStartMovra() {}

    // The engine glue.
    virtual void InitApplicationNoGraphics(const char* bundlePath);
    virtual void InitApplicationGraphics(bool headless);
    virtual void LoadApplication();
    virtual void SetFocus(bool focused);
    virtual void Pause(bool paused);

    int TargetFrameRate() override;
    bool MinimumApiLevelMet(int api) override;
    bool IsPlayerPaused() override;
    void InputStep() override;
    void PlayerLoopTick() override;
    void PlayerLoopForced() override;

    bool IsSystemVersion8OrLater() override;
    bool DidResignActive() override { return m_DidResignActive; }

    // The display manager, the views and the window.
    void PumpWindowEvents() override;
    void CheckOrientationRequest() override;
    void RecreateSurfaceIfNeeded() override;
    void RecreateSurface() override;
    void PrepareFrameRendering() override;
    void RequestDueScreenshots() override;
    void TeardownRendering() override;
    void PresentDisplays() override;
    bool MainSurfaceIsMetal() override;
    void* MainSurfaceGLESContext() override;
    void AllowScreenshotsOnMainSurface() override;
    void NotifyRenderDelegateMainDisplayInited() override;
    void* CreateMetalDevice() override;
    void* CreateGLESContext(int api) override;
    void* CurrentGLESContext() override;
    void MakeGLESContextCurrent(void* context) override;
    bool QueryGLExtension(const char* name) override;

private:
    void OpenWindow();
    void ShowSplashInWindow();

    UIWindow* _window = nullptr;
    std::unique_ptr<MovraShellView> _movraView;
    UIView* _rootView = nullptr;
    std::unique_ptr<MovraViewControllerBase> _rootController;
    bool m_AutorotationControllerInPlace = false;
    std::unique_ptr<SDLWindow> m_SDLWindow;
    bool m_Windowed = false;
    std::string m_ExitScreenshotPath;
    bool m_ExitScreenshotRequested = false;
    uint64_t m_FrameLimit = 0;
    std::vector<std::pair<uint64_t, std::string>> m_FrameScreenshots;
    uint64_t m_FirstFireCount = 0;
    UIApplication* m_Application = nullptr;

    RunLoop& m_RunLoop;
    std::string m_BundlePath;
    bool m_Headless;
    bool m_ApplicationReady;
    bool m_DidResignActive;
    bool m_StartScheduled;
};
