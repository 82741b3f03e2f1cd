#pragma once
// The application object and its delegate. UIApplicationMain launches the
// delegate, makes the application active and turns the main run loop until
// the application is told to terminate or has run its frame limit; it then
// tells the delegate that the application will terminate.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/PropertyList.h"
#include "platform/uikit/ShellOptions.h"

class RunLoop;
class UIApplication;
class UIWindow;

// Interface orientations: 1 portrait, 2 portrait upside down, 3 landscape
// right, 4 landscape left.
enum UIInterfaceOrientation
{
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

enum UIApplicationState
{
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

// A home-screen quick action.
struct UIApplicationShortcutItem
{
    std::string type;
    std::string localizedTitle;
    std::string localizedSubtitle;
    std::string iconTemplateName;
    PlistValue::Dictionary userInfo;
};

// Every event has an empty default, so a delegate answers only those it needs.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;
    virtual bool didFinishLaunchingWithOptions(UIApplication& /*application*/, const PlistValue& /*options*/)
    {
        return true;
    }
    virtual void applicationDidBecomeActive(UIApplication& /*application*/) {}
    virtual void applicationWillResignActive(UIApplication& /*application*/) {}
    virtual void applicationDidEnterBackground(UIApplication& /*application*/) {}
    virtual void applicationWillEnterForeground(UIApplication& /*application*/) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication& /*application*/) {}
    virtual void applicationWillTerminate(UIApplication& /*application*/) {}
};

class UIApplication
{
public:
    // The first application made becomes the shared one until it is destroyed.
    UIApplication(UIApplicationDelegate& delegate, RunLoop& runLoop);
    ~UIApplication();
    UIApplication(const UIApplication&) = delete;
    UIApplication& operator=(const UIApplication&) = delete;

    static UIApplication* sharedApplication();

    UIApplicationDelegate& delegate() const { return m_Delegate; }
    RunLoop& GetRunLoop() const { return m_RunLoop; }
    UIApplicationState applicationState() const { return m_State; }
    // The key window (null when none) and every window, in the order they were made.
    UIWindow* keyWindow() const;
    const std::vector<UIWindow*>& windows() const;

    bool isIdleTimerDisabled() const { return m_IdleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled);
    // Told of every setting of the idle timer (a windowed shell holds the desktop's screen
    // saver off with it); null for none.
    void setIdleTimerObserver(std::function<void(bool disabled)> observer) { m_IdleTimerObserver = std::move(observer); }
    UIInterfaceOrientation statusBarOrientation() const { return m_StatusBarOrientation; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation) { m_StatusBarOrientation = orientation; }
    bool isStatusBarHidden() const { return m_StatusBarHidden; }
    const std::vector<UIApplicationShortcutItem>& shortcutItems() const { return m_ShortcutItems; }
    void setShortcutItems(std::vector<UIApplicationShortcutItem> items) { m_ShortcutItems = std::move(items); }
    void setStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }

    // Display-link frames after which Run ends; 0 for none.
    void SetFrameLimit(uint64_t frames) { m_FrameLimit = frames; }
    // Run prints "progress: frame F of LAST" ("progress: frame F" without a frame limit) to the
    // console each time another `frames` display-link frames have run; 0 prints nothing.
    void SetProgressInterval(uint64_t frames) { m_ProgressInterval = frames; }

    // The dictionary the delegate is launched with (empty unless set).
    void SetLaunchOptions(PlistValue options) { m_LaunchOptions = std::move(options); }

    // Launch, activation, the run loop, termination. Answers the exit status.
    int Run();
    // Ends Run after the current turn of the run loop; any thread.
    void Terminate();
    // Ends Run of every application after the current turn, as Terminate does (the
    // termination callbacks still run), and every later Run after its launch. Safe in a
    // signal handler: it only sets a flag.
    static void RequestStopFromSignal();

    // Activation changes of a windowed shell (focus lost and regained).
    void ResignActive();
    void BecomeActive();

private:
    UIApplicationDelegate& m_Delegate;
    RunLoop& m_RunLoop;
    UIApplicationState m_State;
    bool m_IdleTimerDisabled;
    std::function<void(bool)> m_IdleTimerObserver;
    UIInterfaceOrientation m_StatusBarOrientation;
    bool m_StatusBarHidden = true;
    std::vector<UIApplicationShortcutItem> m_ShortcutItems;
    uint64_t m_FrameLimit;
    uint64_t m_ProgressInterval = 0;
    PlistValue m_LaunchOptions = PlistValue::MakeDictionary();
};

// The process's application on the main run loop with the shell's options.
// The application object has no window of its own (the delegate's views open it): options
// asking it for one are refused with an error. Answers the exit status.
int UIApplicationMain(UIApplicationDelegate& delegate, const ShellOptions& options);
