#pragma once
// Screens and windows. The main screen's size (points, scale 1) is set by the shell from its
// options; further screens are simulated: a test or the shell connects and disconnects them,
// and observers hear of it as the connect and disconnect notifications. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"

class UIScreen
{
public:
    UIScreen(double widthPoints, double heightPoints, double scale);
    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    static UIScreen& mainScreen();
    // The connected screens, the main one first.
    static std::vector<UIScreen*> screens();

    CGRect bounds() const { return CGRectMake(0.0, 0.0, m_Width, m_Height); }
    double scale() const { return m_Scale; }
    double nativeScale() const { return m_Scale; }
    // The pixel size of the screen's current mode.
    CGSize currentModeSize() const { return CGSize{m_Width * m_Scale, m_Height * m_Scale}; }
    int overscanCompensation() const { return m_Overscan; }
    void setOverscanCompensation(int value) { m_Overscan = value; }
    void setBounds(double widthPoints, double heightPoints);
    // The trait collection's force-touch capability: 0 unknown, 1 unavailable, 2 available.
    // A screen reports it unavailable unless the shell says otherwise.
    int forceTouchCapability() const { return m_ForceTouch; }
    void setForceTouchCapability(int capability) { m_ForceTouch = capability; }

    // The main screen's size in points.
    static void SetMainScreenSize(double widthPoints, double heightPoints);

    // Simulated external screens: connecting answers the new screen; disconnecting frees it
    // after the observers have run.
    static UIScreen* ConnectScreen(double widthPoints, double heightPoints, double scale);
    static void DisconnectScreen(UIScreen* screen);

    typedef std::function<void(UIScreen& screen, bool connected)> Observer;
    // Answers a token for RemoveObserver.
    static int AddObserver(Observer observer);
    static void RemoveObserver(int token);

private:
    double m_Width;
    double m_Height;
    double m_Scale;
    int m_Overscan = 0;
    int m_ForceTouch = 1;
};

class UIViewController;

// Window levels: windows of a higher level lie over those of a lower one.
using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0.0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000.0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000.0;

class UIWindow : public UIView
{
public:
    explicit UIWindow(const CGRect& frame, UIScreen* screen = nullptr);
    ~UIWindow() override;
    UIScreen* screen() const { return m_Screen; }
    void setScreen(UIScreen* screen) { m_Screen = screen; }
    void makeKeyAndVisible();
    bool isKeyWindow() const { return m_KeyWindow; }
    UIWindowLevel windowLevel() const { return m_Level; }
    void setWindowLevel(UIWindowLevel level) { m_Level = level; }
    // The controller of the window's content (not owned; a controller that goes leaves null).
    // Setting it does not move views: the owner adds the controller's view.
    UIViewController* rootViewController() const { return m_RootViewController; }
    void setRootViewController(UIViewController* controller) { m_RootViewController = controller; }
    const char* className() const override { return "UIWindow"; }
    // The window made key last (the native views are laid over it); null when none.
    static UIWindow* keyWindow() { return KeyWindowSlot(); }
    // The application's windows, in the order they were made.
    static const std::vector<UIWindow*>& windows();

private:
    static UIWindow*& KeyWindowSlot()
    {
        static UIWindow* s_key = nullptr;
        return s_key;
    }
    UIScreen* m_Screen;
    bool m_KeyWindow = false;
    UIWindowLevel m_Level = UIWindowLevelNormal;
    UIViewController* m_RootViewController = nullptr;
};
