#pragma once
// The splash between launch and the first rendered frame: the launch image chosen by device,
// screen height, scale, system version and orientation (or the launch-screen nib), with its
// own controller that rotates as the information property list allows, and the activity
// indicator shown over it (its state is kept; nothing draws it here).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlistValue;
class UIWindow;
class UIView;

// The supported orientations and the splash's kind.
struct SplashFlags
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeRight = false;
    bool landscapeLeft = false;
    bool rotating = false;
    bool launchScreenNib = false;
    bool landscapeOnlyNib = false;
};

// The device facts the splash depends on.
struct SplashDevice
{
    bool phone = true;
    double screenWidth = 0.0;  // main screen bounds, points
    double screenHeight = 0.0;
    double scale = 1.0;
    int systemMajor = 9;
    std::string launchScreenName;  // the application's launch-screen name, maybe empty
};

// Reads "UISupportedInterfaceOrientations" and derives the splash's kind, with the
// adjustments made on creation (no landscape for a non-rotating splash that supports
// portrait; no landscape left for a nib that supports landscape right).
SplashFlags ComputeSplashFlags(const PlistValue& info, const SplashDevice& device);

// "-Portrait", "-Landscape" or "" for an engine orientation.
std::string SplashOrientationSuffix(const SplashFlags& flags, int orientation);
// The launch image's resource name (without ".png").
std::string LaunchImageName(const SplashDevice& device, const SplashFlags& flags, int orientation);

class SplashScreen
{
public:
    SplashScreen(const SplashDevice& device, const SplashFlags& flags);
    ~SplashScreen();
    static SplashScreen* Instance();

    // Picks and loads the launch image for the orientation (or marks the nib as loaded).
    void updateOrientation(int orientation);
    void unloadImage();
    void freeSubviews();

    const std::string& imageName() const { return m_ImageName; }
    bool hasImage() const { return !m_Pixels.empty(); }
    bool nibLoaded() const { return m_NibLoaded; }
    // RGBA, rows top-down.
    const std::vector<uint8_t>& pixels() const { return m_Pixels; }
    int imageWidth() const { return m_Width; }
    int imageHeight() const { return m_Height; }

private:
    SplashDevice m_Device;
    SplashFlags m_Flags;
    std::string m_ImageName;
    std::vector<uint8_t> m_Pixels;
    int m_Width = 0;
    int m_Height = 0;
    bool m_NibLoaded = false;
};

class SplashScreenController
{
public:
    SplashScreenController();
    ~SplashScreenController();
    static SplashScreenController* Instance();

    // Reads the flags, makes the splash and turns it to its starting orientation.
    void create(UIWindow* window, const SplashDevice& device, const PlistValue& info);
    int supportedInterfaceOrientations() const;
    bool shouldAutorotate() const { return true; }
    void willRotateToInterfaceOrientation(int interfaceOrientation);
    void didRotateFromInterfaceOrientation(int fromInterfaceOrientation);

    const SplashFlags& flags() const { return m_Flags; }
    // The orientation the splash was turned to (engine orientation).
    int transformOrientation() const { return m_TransformOrientation; }
    int interfaceOrientation() const { return m_InterfaceOrientation; }
    void setInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }

private:
    SplashFlags m_Flags;
    std::unique_ptr<SplashScreen> m_Splash;
    int m_TransformOrientation = 1;
    int m_InterfaceOrientation = 1;
};

// Shows the splash on a window (once per process the controller's class gets its methods)
// and destroys it.
void ShowSplashScreen(UIWindow* window, const SplashDevice& device, const PlistValue& info);
void HideSplashScreen();

class ActivityIndicator
{
public:
    static ActivityIndicator* Instance();
    // Nothing when one is shown already or the style is negative.
    static void Show(UIView* parent, int style);
    static void Hide();

    int style() const { return m_Style; }
    bool isAnimating() const { return m_Animating; }
    UIView* parent() const { return m_Parent; }

private:
    int m_Style = 0;
    bool m_Animating = false;
    UIView* m_Parent = nullptr;
};
