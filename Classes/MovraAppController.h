#pragma once
// The application delegate: it receives the application's events, starts the
// engine in two halves (without graphics at launch, the rest once the application
// first becomes active) and turns activation and deactivation into focus, pause and
// resume of the player. Its rendering side, the frame driver, is the base class.
#include <string>

#include "Classes/MovraAppController+Rendering.h"
#include "platform/uikit/UIApplication.h"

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

// Process-wide shell flags, set once by the process entry. Every version test
// passes here: the kernel's version says nothing about the features they stand for.
void SetupSystemVersionFlags();
bool IsSystemVersionAtLeast(ShellSystemVersion version);
// Lets the motion code start gyroscope and device-motion updates.
void EnableGyroscopeFeature();
bool IsGyroscopeFeatureEnabled();

// Every interface orientation: portrait, upside down and both landscapes.
inline constexpr int kAllInterfaceOrientationsMask = 30;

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

    bool paused();
    void setPaused(bool paused);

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

private:
    RunLoop& m_RunLoop;
    std::string m_BundlePath;
    bool m_Headless;
    bool m_ApplicationReady;
    bool m_DidResignActive;
    bool m_StartScheduled;
};
