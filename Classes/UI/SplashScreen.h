#pragma once
// The splash between launch and the first rendered frame: the launch image chosen by device,
// screen height, scale, system version and orientation (or the launch-screen nib), with its
// own controller that rotates as the information property list allows, and the activity
// indicator shown over it. Both are composed into one picture of the screen, which a window
// shows until the first frame.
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

// The splash's device on this shell: the main screen's bounds, the device record's scale and
// system version, the device's idiom (a phone or not), and the application's launch-screen name.
SplashDevice ShellSplashDevice();

// A view transform as its 2x2 part (a, b, c, d), points as row vectors: x' = a x + c y,
// y' = b x + d y. The splash only ever turns by quarter turns, which are kept exact.
struct SplashTransform
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    bool operator==(const SplashTransform&) const = default;
};
// Identity for 1, a half turn for 2, a quarter turn for 3 (pi/2) and back for 4 (-pi/2),
// identity for anything else.
SplashTransform SplashRotation(int orientation);
// The transform that shows the splash in the wanted orientation under a controller in its
// interface orientation (portrait when outside 1..4): from system 8 on the controller's
// rotation is undone first, before that the wanted rotation stands alone.
SplashTransform SplashTransformFor(int controllerOrientation, int wantedOrientation, int systemMajor);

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
    // Sets the transform and turns the bounds with it: the new bounds are the old ones under
    // the change from the current transform to the new one.
    void setTransform(const SplashTransform& transform);
    const SplashTransform& transform() const { return m_Transform; }
    // The bounds' size in points (the main screen's until a transform turns them).
    double boundsWidth() const { return m_BoundsWidth; }
    double boundsHeight() const { return m_BoundsHeight; }
    // The screen as it shows the splash, RGBA rows top-down, pixelsPerPoint pixels to a point:
    // black, the launch image filling the splash's bounds turned by its transform about the
    // screen's centre, and the activity indicator, when one is shown, over it. The nib draws
    // nothing of its own.
    std::vector<uint8_t> Compose(int width, int height, double pixelsPerPoint = 1.0) const;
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
    SplashTransform m_Transform;
    double m_BoundsWidth = 0.0;
    double m_BoundsHeight = 0.0;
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
    // The splash's transform for the orientation under this controller.
    void applySplashTransform(int orientation);
    int supportedInterfaceOrientations() const;
    bool shouldAutorotate() const { return true; }
    // The status bar as the game's controllers show it.
    bool prefersStatusBarHidden() const;
    int preferredStatusBarStyle() const;
    // Systems before 6.0 ask per orientation (1..4) instead of for the mask; later ones do not
    // have the method.
    bool respondsToShouldAutorotateToInterfaceOrientation() const { return m_SystemMajor < 6; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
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
    int m_SystemMajor = 9;
    int m_TransformOrientation = 1;
    int m_InterfaceOrientation = 1;
};

// Shows the splash on a window under a controller in the given interface orientation (once per
// process the controller's class gets its methods) and destroys it.
void ShowSplashScreen(UIWindow* window, const SplashDevice& device, const PlistValue& info,
                      int interfaceOrientation = 1);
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
    double contentScale() const { return m_ContentScale; }
    // The centre: half the parent's bounds width and height.
    double centerX() const;
    double centerY() const;
    // The indicator's diameter in points: 37 for the large style (0), 20 for the others.
    double diameter() const;
    // Draws the indicator's twelve spokes into an RGBA picture, the leading one opaque and the
    // others fading behind it, centred at its centre: white for styles 0 and 1, grey for the
    // others.
    void Draw(uint8_t* rgba, int width, int height, double pixelsPerPoint = 1.0) const;

private:
    int m_Style = 0;
    double m_ContentScale = 1.0;
    bool m_Animating = false;
    UIView* m_Parent = nullptr;
};
