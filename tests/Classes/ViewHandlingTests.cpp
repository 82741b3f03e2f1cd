// Orientation, controllers, the status bar, the splash's launch images and the render
// delegates: the shell's answers as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MovraAppController+Rendering.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"
#include "base/SystemFolders.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/PropertyList.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "tests/TestTempDir.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace view_handling_tests
{
// Builds the plist a case reads its settings from. Pairs are stored by key in list order, so a
// repeated key keeps its last value, and an empty list gives an empty dictionary, which stands for
// an application that sets nothing.
PlistValue Info(std::vector<std::pair<std::string, PlistValue>> entries)
{
    PlistValue::Dictionary dictionary;
    for (auto& entry : entries)
        dictionary[entry.first] = entry.second;
    return PlistValue::MakeDictionary(dictionary);
}

// Keeps the names in the order given, as a plist array of strings, the form in which
// UISupportedInterfaceOrientations is stored.
PlistValue Orientations(std::vector<std::string> names)
{
    PlistValue::Array items;
    for (const std::string& name : names)
        items.push_back(PlistValue::String(name));
    return PlistValue::MakeArray(items);
}

// Records every notification it answers, in order.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    // The log is held by reference, so it must outlive the delegate. Several delegates may share
    // one log; the name is put in front of each entry to tell them apart, as in "1:after" and
    // "2:after".
    explicit RecordingDelegate(std::vector<std::string>& log, std::string name = "")
        : m_Log(log), m_Name(std::move(name))
    {
    }
    // Refuses a single selector, so a test can send that notification and see that a delegate
    // which doesn't answer it is passed over.
    bool respondsToSelector(RenderDelegateSelector selector) const override
    {
        return selector != kSelOnDidReceiveMemoryWarning;
    }
    // The base version runs first, so recording adds to its work instead of replacing it.
    void mainDisplayInited(MovraDisplaySurfaceBase* surface) override
    {
        RenderPluginDelegate::mainDisplayInited(surface);
        Add("inited");
    }
    // A null params is logged as "before -99" instead of being dereferenced; a real one logs its
    // render width, e.g. "before 64".
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Add("before " + std::to_string(params ? params->renderW : -99));
    }
    void onAfterMainDisplaySurfaceRecreate() override { Add("after"); }
    void onOrientationChange(int orientation) override { Add("orientation " + std::to_string(orientation)); }
    void onFrameResolved() override { Add("resolved"); }
    // Life-cycle notifications are asked about through a separate query from the render ones.
    // Becoming active is the one answered here.
    bool respondsToLifeCycleSelector(LifeCycleSelector selector) const override
    {
        return selector == kSelDidBecomeActive;
    }
    void didBecomeActive() override { Add("active"); }

private:
    void Add(const std::string& what) { m_Log.push_back(m_Name + what); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
};

// A frame driver with an OpenGL ES 2 context and the shell view's surface rebuild.
class SurfaceController : public MovraAppControllerRendering
{
public:
    explicit SurfaceController(RunLoop& loop) : MovraAppControllerRendering(loop) {}
    // The context was made by EAGLContext::Create but is handed around as void*, so it must be
    // cast back before delete for its destructor to run. The tests destroy the display and clear
    // the current context before the controller goes out of scope.
    ~SurfaceController() override { delete static_cast<EAGLContext*>(GetSelectionGLESContext()); }
    // Not owned, and dereferenced unchecked by RecreateSurface, so a test sets it right after
    // constructing the controller and before any rendering call.
    MovraShellView* view = nullptr;

protected:
    // Refuses every API but 2 with null, which leaves OpenGL ES 2 as the one selectRenderingAPI
    // can settle on. The error text is dropped; a failed creation shows up as null as well.
    void* CreateGLESContext(int api) override
    {
        std::string error;
        return api == 2 ? EAGLContext::Create(2, nullptr, error) : nullptr;
    }
    void RecreateSurface() override { view->recreateGLESSurface(); }
    // Passes the main display's surface along with the notification, so the display must exist by
    // the time this is called.
    void NotifyRenderDelegateMainDisplayInited() override
    {
        NotifyRenderDelegate(kSelMainDisplayInited, DisplayManager::Instance().mainDisplay()->surface());
    }
};

// Global because the console hook is a plain function pointer and can't carry a destination of its
// own. It keeps its content between tests, so a user clears it first.
std::vector<std::string> g_Asserts;
// Stores each console line formatted, not just assertion messages, so readers must search the
// list. Text beyond 511 characters is cut off, and vsnprintf still ends it with a zero.
int CaptureAsserts(int, const char* format, va_list args)
{
    char text[512];
    vsnprintf(text, sizeof(text), format, args);
    g_Asserts.push_back(text);
    return 0;
}
}

using view_handling_tests::Info;
using view_handling_tests::Orientations;

TEST(ViewHandling, OrientationConversions)
{
    // For orientations 1 to 4 the bit is 1 << (orientation - 1): 3 gives 4 and 4 gives 8. Values
    // outside that range, below or above, count as portrait with bit 1.
    const struct
    {
        int interfaceOrientation, engine, bit;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {0, 1, 1}, {5, 1, 1}, {-2, 1, 1}};
    for (const auto& c : cases)
    {
        // Reset for every case, so a conversion that failed to write the bit would be seen as 0
        // and not as the previous case's value.
        int bit = 0;
        EXPECT_EQ(ConvertToMovraScreenOrientation(c.interfaceOrientation, &bit), c.engine) << c.interfaceOrientation;
        EXPECT_EQ(bit, c.bit) << c.interfaceOrientation;
    }
    // The way back has the same fallback: 7 is no orientation and becomes portrait.
    EXPECT_EQ(ConvertToIosScreenOrientation(3), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(ConvertToIosScreenOrientation(7), UIInterfaceOrientationPortrait);
}

TEST(ViewHandling, AutorotationAndFixedControllerMasks)
{
    // A request of 5 is autorotation: the enabled bits count from portrait at bit 0, the mask from
    // portrait at bit 1, so the result is the bits shifted left by one, 4 | 8 = 12 giving 24. With
    // nothing enabled the mask is empty. Requests 1 to 4 ignore the enabled bits and give 1 <<
    // requested, and 0 falls back to portrait, 2.
    const struct
    {
        int requested, enabledBits, mask;
    } cases[] = {
        {5, 4 | 8, 24}, {5, 1, 2}, {5, 15, 30}, {5, 0, 0}, {1, 15, 2}, {2, 0, 4}, {3, 0, 8}, {4, 0, 16}, {0, 15, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutorotationSupportedOrientations(c.requested, c.enabledBits), c.mask)
            << c.requested << "/" << c.enabledBits;
    // Each fixed controller allows exactly one bit, 1 << orientation. The landscape names cross
    // over: the shell's landscape left is 3, which UIKit calls landscape right, so the left
    // controller answers 8 and the right one 16.
    EXPECT_EQ(MovraPortraitOnlyViewController().supportedInterfaceOrientations(), 2);
    EXPECT_EQ(MovraPortraitUpsideDownOnlyViewController().supportedInterfaceOrientations(), 4);
    EXPECT_EQ(MovraLandscapeLeftOnlyViewController().supportedInterfaceOrientations(), 8);
    EXPECT_EQ(MovraLandscapeRightOnlyViewController().supportedInterfaceOrientations(), 16);
    EXPECT_TRUE(MovraDefaultViewController().shouldAutorotate());
}

TEST(ViewHandling, RotationToTheDeviceOrientationFollowsTheAllowedMask)
{
    // The mask holds 1 << orientation for each allowed one, and a target of 0 means no turn. The
    // device's orientation wins if allowed; otherwise the current one stays if allowed; otherwise
    // the lowest allowed is taken. For {8, 1, 7, 3}: 7 is no orientation, the current 1 needs bit
    // 2, which 8 lacks, so the result is 3, whose bit is 8.
    const struct
    {
        int allowedMask, current, device, target;
    } cases[] = {
        {30, 1, 3, 3},  // allowed: turned to the device
        {30, 3, 3, 0},  // already there
        {2, 3, 3, 1},   // landscape no longer allowed: to the first allowed
        {24, 1, 1, 3},  // portrait no longer allowed, device portrait: first landscape
        {6, 2, 3, 0},   // device's not allowed, current still is: stays
        {16, 1, 3, 4},
        {0, 1, 3, 0},   // nothing allowed: stays
        {30, 1, 0, 0},  // unknown device orientation, current allowed
        {8, 1, 7, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RotationForDeviceOrientation(c.allowedMask, c.current, c.device), c.target)
            << c.allowedMask << "/" << c.current << "/" << c.device;
}

TEST(ViewHandling, StatusBarAnswersFromTheInformationDictionary)
{
    // The bar is hidden unless the dictionary says otherwise, which is why the style rows, having
    // no hidden key, expect true. Both black styles give 1, and the default style or no key gives
    // 0. A value that isn't a dictionary is answered like an empty one.
    const struct
    {
        const char* name;
        PlistValue info;
        bool hidden;
        int style;
    } cases[] = {
        {"empty", Info({}), true, 0},
        {"shown", Info({{"UIStatusBarHidden", PlistValue::Boolean(false)}}), false, 0},
        {"hidden", Info({{"UIStatusBarHidden", PlistValue::Boolean(true)}}), true, 0},
        {"translucent", Info({{"UIStatusBarStyle", PlistValue::String("UIStatusBarStyleBlackTranslucent")}}), true, 1},
        {"opaque", Info({{"UIStatusBarStyle", PlistValue::String("UIStatusBarStyleBlackOpaque")}}), true, 1},
        {"default", Info({{"UIStatusBarStyle", PlistValue::String("UIStatusBarStyleDefault")}}), true, 0},
        {"not a dictionary", PlistValue::String("x"), true, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(StatusBarHiddenFromInfo(c.info), c.hidden) << c.name;
        EXPECT_EQ(StatusBarStyleFromInfo(c.info), c.style) << c.name;
    }
}

TEST(SplashScreen, LaunchImageNames)
{
    const PlistValue portraitOnly = Info({{"UISupportedInterfaceOrientations",
                                           Orientations({"UIInterfaceOrientationPortrait"})}});
    const PlistValue landscape = Info({{"UISupportedInterfaceOrientations",
                                        Orientations({"UIInterfaceOrientationLandscapeLeft",
                                                      "UIInterfaceOrientationLandscapeRight"})}});
    // The device is given as phone or not, width and height in points, scale, system version and
    // launch screen name. The expected names show how the parts combine: system 6 adds no number,
    // the 667 and 736 phones on system 9 get 800, and the others here 700. An orientation is named
    // where the splash rotates, a height for phones taller than 480, and ~ipad for the tablet. The
    // 667 phone gets @2x although its scale is 3.
    const struct
    {
        const char* name;
        SplashDevice device;
        const PlistValue& info;
        int orientation;
        bool rotating;
        const char* image;
    } cases[] = {
        {"zoomed 667 phone", {true, 375, 667, 3.0, 9, ""}, portraitOnly, 1, false, "LaunchImage-800-667h@2x"},
        {"736 phone in portrait", {true, 414, 736, 3.0, 9, ""}, portraitOnly, 1, true, "LaunchImage-800-Portrait-736h@3x"},
        {"iPad in landscape", {false, 1024, 768, 2.0, 7, ""}, landscape, 3, true, "LaunchImage-700-Landscape@2x~ipad"},
        {"480 phone", {true, 320, 480, 2.0, 7, ""}, portraitOnly, 1, false, "LaunchImage-700@2x"},
        {"568 phone on system 6", {true, 320, 568, 2.0, 6, ""}, portraitOnly, 1, false, "LaunchImage-568h@2x"},
    };
    for (const auto& c : cases)
    {
        // The flags come first because the name depends on them. Rotation is decided by the device
        // as well as the dictionary: the same portrait-only dictionary gives false on the 667
        // phone and true on the 736 one.
        const SplashFlags flags = ComputeSplashFlags(c.info, c.device);
        EXPECT_EQ(flags.rotating, c.rotating) << c.name;
        EXPECT_EQ(LaunchImageName(c.device, flags, c.orientation), c.image) << c.name;
    }
}

TEST(SplashScreen, ControllerFlagsNibAndIndicator)
{
    const PlistValue landscapeOnly = Info({{"UISupportedInterfaceOrientations",
                                            Orientations({"UIInterfaceOrientationLandscapeLeft",
                                                          "UIInterfaceOrientationLandscapeRight"})}});
    // The non-empty last field names a launch screen, which makes this a nib splash instead of an
    // image one.
    SplashDevice nibPhone{true, 320, 568, 2.0, 9, "LaunchScreen"};
    ShowSplashScreen(nullptr, nibPhone, landscapeOnly);
    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->flags().launchScreenNib);
    EXPECT_TRUE(controller->flags().landscapeOnlyNib);
    // A landscape-only nib turns the splash to landscape right; landscape left is dropped.
    EXPECT_EQ(controller->transformOrientation(), 3);
    // 8 is 1 << 3, landscape right alone, although the dictionary lists both landscapes.
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 8);
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(SplashScreen::Instance()->nibLoaded());
    // Hiding takes down the controller and the splash together, so pointers fetched before this
    // call must not be used after it.
    HideSplashScreen();
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);

    // A non-rotating phone that supports portrait drops both landscape flags.
    const PlistValue both = Info({{"UISupportedInterfaceOrientations",
                                   Orientations({"UIInterfaceOrientationPortrait",
                                                 "UIInterfaceOrientationLandscapeLeft"})}});
    // Flags can be computed without showing a splash, so this part needs no cleanup.
    const SplashFlags flags = ComputeSplashFlags(both, SplashDevice{true, 320, 480, 2.0, 9, ""});
    EXPECT_TRUE(flags.portrait);
    EXPECT_FALSE(flags.landscapeLeft);
    EXPECT_FALSE(flags.rotating);

    // Before 6.0 the controller answers per orientation from the flags as adjusted; the status
    // bar is the game controllers'.
    ShowSplashScreen(nullptr, SplashDevice{true, 320, 480, 2.0, 5, ""}, both);
    // Fetched again, because the controller this pointer named before went away with
    // HideSplashScreen.
    controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->respondsToShouldAutorotateToInterfaceOrientation());
    // Indexed by interface orientation. Only 1, portrait, is accepted: landscape left, 4, is in
    // the dictionary but was dropped from the flags, and 0 and 5 lie outside the valid range.
    const bool expected[] = {false, true, false, false, false, false};
    for (int orientation = 0; orientation <= 5; ++orientation)
        EXPECT_EQ(controller->shouldAutorotateToInterfaceOrientation(orientation), expected[orientation])
            << orientation;
    // Compared with the free functions instead of fixed values, so the check holds whatever the
    // bundle's dictionary says about the status bar.
    EXPECT_EQ(controller->prefersStatusBarHidden(), prefersStatusBarHidden());
    EXPECT_EQ(controller->preferredStatusBarStyle(), preferredStatusBarStyle());
    // Shown without hiding the previous splash first. The instance is read anew and must answer
    // for the new device, on system 6, where the per-orientation question is no longer answered.
    ShowSplashScreen(nullptr, SplashDevice{true, 320, 480, 2.0, 6, ""}, both);
    EXPECT_FALSE(SplashScreenController::Instance()->respondsToShouldAutorotateToInterfaceOrientation());
    HideSplashScreen();

    UIView parent;
    // A negative style means no indicator, so nothing is created.
    ActivityIndicator::Show(&parent, -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    ActivityIndicator::Show(&parent, 2);
    ActivityIndicator::Show(&parent, 0);  // one is shown already
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    // Still 2: the second Show neither replaced the indicator nor changed its style.
    EXPECT_EQ(ActivityIndicator::Instance()->style(), 2);
    EXPECT_TRUE(ActivityIndicator::Instance()->isAnimating());
    EXPECT_EQ(ActivityIndicator::Instance()->parent(), &parent);
    // The indicator keeps the parent's address, so it is hidden while the parent is still in
    // scope.
    ActivityIndicator::Hide();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

namespace view_handling_tests
{
// The channels are int and not uint8_t so that a failed comparison prints numbers instead of
// characters. Alpha is left out, as the composed screen is judged by its colours.
struct Pixel
{
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

// Has to be in the same namespace as Pixel, where argument-dependent lookup finds it when gtest
// prints a mismatch.
std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << "," << p.g << "," << p.b << ")";
}

// Expects four bytes a pixel with row 0 at the top. At(screen, 4, 0, 1) reads from byte (1 * 4 +
// 0) * 4 = 16. The coordinates aren't checked, so they must lie inside the picture.
Pixel At(const std::vector<uint8_t>& picture, int width, int x, int y)
{
    const uint8_t* p = &picture[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2]};
}

// A bundle folder holding one launch image, its rows (top-down) given as RGBA.
struct LaunchImageBundle
{
    // The name is the file's name without extension and must be the one the splash derives for the
    // device under test. The previous application folder is read before the body switches to the
    // new one, so the destructor can put it back.
    LaunchImageBundle(const std::string& name, int width, int height, const std::vector<uint8_t>& topDown)
        : previous(GetApplicationFolder())
    {
        // Engine images keep their rows bottom-up.
        std::vector<uint8_t> bottomUp(topDown.size());
        // Row y goes to height - 1 - y: with four rows, row 0 is copied to row 3. Without the
        // flip, the picture would be stored upside down.
        const size_t row = static_cast<size_t>(width) * 4;
        for (int y = 0; y < height; ++y)
            std::copy_n(&topDown[y * row], row, &bottomUp[(height - 1 - y) * row]);
        std::string error;
        // EXPECT and not ASSERT, because gtest's fatal assertions return from the function and
        // can't be used in a constructor.
        EXPECT_TRUE(WritePNGFile(ImageReference(width, height, width * 4, 4, bottomUp.data()),
                                 folder.String() + "/" + name + ".png", error))
            << error;
        SetApplicationFolder(folder.String());
    }
    // Runs before the members are destroyed, so the application folder is switched back while the
    // temporary one still exists.
    ~LaunchImageBundle() { SetApplicationFolder(previous); }
    TestTempDir folder{"movra-splash-bundle"};
    std::string previous;
};
}

TEST(SplashScreen, TheTransformUndoesTheControllersTurnAndTurnsTheBoundsWithIt)
{
    using view_handling_tests::Info;
    using view_handling_tests::Orientations;
    // With no orientations listed the phone splash is treated as portrait, which is what the turns
    // in the table start from.
    const PlistValue none = Info({});
    const PlistValue landscapeOnly = Info({{"UISupportedInterfaceOrientations",
                                            Orientations({"UIInterfaceOrientationLandscapeRight"})}});
    // Listing all four orientations is what lets the tablet's splash rotate, so that it follows
    // its controller and needs no transform.
    const PlistValue any = Info({{"UISupportedInterfaceOrientations",
                                  Orientations({"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                                "UIInterfaceOrientationLandscapeLeft",
                                                "UIInterfaceOrientationLandscapeRight"})}});
    // A quarter turn swaps the bounds: a 568 x 320 screen gives the splash 320 x 568. Half turns
    // and the identity keep the screen's width and height, so the last two columns check that
    // transform and bounds stay in step.
    const struct
    {
        const char* name;
        SplashDevice device;
        const PlistValue& info;
        int controllerOrientation;
        SplashTransform transform;
        double width, height;
    } cases[] = {
        // A portrait phone splash under a landscape window is turned back a quarter.
        {"phone under landscape", {true, 568, 320, 2.0, 9, ""}, none, 3, {0, -1, 1, 0}, 320, 568},
        {"phone under landscape left", {true, 568, 320, 2.0, 9, ""}, none, 4, {0, 1, -1, 0}, 320, 568},
        {"phone upright", {true, 320, 568, 2.0, 9, ""}, none, 1, {1, 0, 0, 1}, 320, 568},
        {"phone upside down", {true, 320, 568, 2.0, 9, ""}, none, 2, {-1, 0, 0, -1}, 320, 568},
        // Before system 8 the wanted orientation's rotation stands alone.
        {"system 7 under landscape", {true, 568, 320, 2.0, 7, ""}, none, 3, {1, 0, 0, 1}, 568, 320},
        // A landscape-only nib turns to landscape right, from a portrait controller.
        {"landscape nib", {true, 320, 568, 2.0, 9, "LaunchScreen"}, landscapeOnly, 1, {0, 1, -1, 0}, 568, 320},
        {"landscape nib on system 7", {true, 320, 568, 2.0, 7, "LaunchScreen"}, landscapeOnly, 1, {1, 0, 0, 1}, 320, 568},
        // A rotating splash shows in the controller's own orientation: nothing to undo.
        {"tablet in landscape", {false, 1024, 768, 2.0, 9, ""}, any, 3, {1, 0, 0, 1}, 1024, 768},
        {"outside 1..4 counts as portrait", {true, 320, 568, 2.0, 9, ""}, none, 0, {1, 0, 0, 1}, 320, 568},
    };
    for (const auto& c : cases)
    {
        ShowSplashScreen(nullptr, c.device, c.info, c.controllerOrientation);
        SplashScreen* splash = SplashScreen::Instance();
        ASSERT_NE(splash, nullptr) << c.name;
        EXPECT_EQ(splash->transform(), c.transform) << c.name;
        EXPECT_EQ(splash->boundsWidth(), c.width) << c.name;
        // The bounds must follow from the transform and not be swapped at every application;
        // otherwise the second one would turn 320 x 568 back into 568 x 320.
        EXPECT_EQ(splash->boundsHeight(), c.height) << c.name;
        // Re-applied after a rotation, the same transform leaves the bounds as they are.
        SplashScreenController::Instance()->didRotateFromInterfaceOrientation(c.controllerOrientation);
        EXPECT_EQ(splash->boundsWidth(), c.width) << c.name;
        EXPECT_EQ(splash->boundsHeight(), c.height) << c.name;
        HideSplashScreen();
    }
    EXPECT_EQ(SplashTransformFor(2, 3, 9), (SplashTransform{0, -1, 1, 0}));
}

TEST(SplashScreen, TheComposedScreenShowsTheTurnedImageAndTheIndicatorOverIt)
{
    // A 2 x 4 portrait image: red top-left, green top-right, the rest blue, the bottom row half
    // transparent.
    std::vector<uint8_t> image;
    // Rows are built top-down, the order LaunchImageBundle takes; it does the flipping itself.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
        {
            const bool top = y == 0;
            const uint8_t alpha = y == 3 ? 128 : 255;
            const std::vector<uint8_t> p = top ? (x == 0 ? std::vector<uint8_t>{255, 0, 0, alpha}
                                                         : std::vector<uint8_t>{0, 255, 0, alpha})
                                               : std::vector<uint8_t>{0, 0, 255, alpha};
            image.insert(image.end(), p.begin(), p.end());
        }
    // Declared before any splash is shown, since it points the application folder at the image,
    // and kept to the end of the test. The name is the one derived for a small phone at scale 1 on
    // system 9.
    view_handling_tests::LaunchImageBundle bundle("LaunchImage-700", 2, 4, image);
    using view_handling_tests::At;
    using view_handling_tests::Pixel;

    // Upright on a 2 x 4 screen the image fills it as it is.
    ShowSplashScreen(nullptr, SplashDevice{true, 2, 4, 1.0, 9, ""}, view_handling_tests::Info({}), 1);
    ASSERT_TRUE(SplashScreen::Instance()->hasImage());
    std::vector<uint8_t> screen = SplashScreen::Instance()->Compose(2, 4);
    EXPECT_EQ(At(screen, 2, 0, 0), (Pixel{255, 0, 0}));
    EXPECT_EQ(At(screen, 2, 1, 0), (Pixel{0, 255, 0}));
    // The bottom row has alpha 128, so its blue is 255 * 128 / 255 = 128 over the black
    // background.
    EXPECT_EQ(At(screen, 2, 1, 3), (Pixel{0, 0, 128})) << "over black";
    // Scaled to fill: twice the points at 2 pixels a point.
    screen = SplashScreen::Instance()->Compose(4, 8, 2.0);
    // Each image pixel now covers a 2 x 2 block, so (1, 1) is still in the red block and (2, 1) is
    // the first green column. Exact colours at the blocks' edges also mean that neighbours aren't
    // blended.
    EXPECT_EQ(At(screen, 4, 1, 1), (Pixel{255, 0, 0}));
    EXPECT_EQ(At(screen, 4, 2, 1), (Pixel{0, 255, 0}));

    // Under a landscape controller (4 x 2 screen) it is turned back a quarter: its top-left
    // corner lands bottom-left, its top-right top-left.
    ShowSplashScreen(nullptr, SplashDevice{true, 4, 2, 1.0, 9, ""}, view_handling_tests::Info({}), 3);
    // Measured from the centre with y pointing down, the transform {0, -1, 1, 0} sends (x, y) to
    // (y, -x). The red top-left (-, -) lands at (-, +), bottom-left, and the half-transparent
    // bottom-right (+, +) at (+, -), top-right, which is the last pixel checked.
    screen = SplashScreen::Instance()->Compose(4, 2);
    EXPECT_EQ(At(screen, 4, 0, 1), (Pixel{255, 0, 0}));
    EXPECT_EQ(At(screen, 4, 0, 0), (Pixel{0, 255, 0}));
    EXPECT_EQ(At(screen, 4, 3, 0), (Pixel{0, 0, 128}));

    // The indicator over the image: its leading spoke straight up from the parent's centre,
    // the one behind it (counter-clockwise) fainter; the centre itself stays clear.
    UIView parent(CGRectMake(0, 0, 100, 60));
    ShowSplashScreen(nullptr, SplashDevice{true, 100, 60, 1.0, 9, ""}, view_handling_tests::Info({}), 3);
    ActivityIndicator::Show(&parent, 0);
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->centerX(), 50.0);
    EXPECT_EQ(ActivityIndicator::Instance()->centerY(), 30.0);
    EXPECT_EQ(ActivityIndicator::Instance()->diameter(), 37.0);
    // The turned image's four rows become vertical bands 25 pixels wide. The indicator reaches
    // 18.5 pixels from x = 50, from about 31 to 69, inside the two opaque blue bands at 25 to 74,
    // so what lies under the spokes is plain blue.
    screen = SplashScreen::Instance()->Compose(100, 60);
    const Pixel leading = At(screen, 100, 50, 30 - 14);
    // The offset (-12, -7) is about 14 pixels from the centre, the same distance as the leading
    // sample, but about 60 degrees counter-clockwise from it.
    const Pixel trailing = At(screen, 100, 50 - 12, 30 - 7);
    const Pixel centre = At(screen, 100, 50, 30);
    EXPECT_EQ(leading, (Pixel{255, 255, 255}));
    // The image has no red here, so any red comes from the white spoke: above 0 a spoke is drawn,
    // below 255 it is partly transparent.
    EXPECT_GT(trailing.r, 0);
    EXPECT_LT(trailing.r, 255);
    EXPECT_EQ(centre, (Pixel{0, 0, 255})) << "the image shows inside the spokes";
    // Needed before the next Show, which would be ignored while an indicator exists.
    ActivityIndicator::Hide();
    // The grey style, smaller.
    ActivityIndicator::Show(&parent, 2);
    EXPECT_EQ(ActivityIndicator::Instance()->diameter(), 20.0);
    screen = SplashScreen::Instance()->Compose(100, 60);
    // Sampled 8 pixels up instead of 14, since the radius is now 10. The 14 used for the large
    // indicator lies outside this one and must show the image.
    EXPECT_EQ(At(screen, 100, 50, 30 - 8), (Pixel{128, 128, 128}));
    EXPECT_EQ(At(screen, 100, 50, 30 - 14), (Pixel{0, 0, 255})) << "beyond the small indicator's rim";
    ActivityIndicator::Hide();
    HideSplashScreen();
    EXPECT_TRUE(SplashScreenController::Instance() == nullptr);
}

TEST(SplashScreen, TheShellsDeviceIsTheRecordsWithTheLaunchScreenName)
{
    UIDevice& device = UIDevice::currentDevice();
    // The device and the screen size are shared by the whole process, so the record is kept to be
    // put back at the end. The checks in between are EXPECTs, which let a failing test still reach
    // that point.
    const DeviceRecord saved = device.record();
    DeviceRecord record = saved;
    record.scale = 2.0;
    device.SetRecord(record);
    UIScreen::SetMainScreenSize(1136, 640);
    const SplashDevice splash = ShellSplashDevice();
    EXPECT_TRUE(splash.phone);
    EXPECT_EQ(splash.screenWidth, 1136.0);
    EXPECT_EQ(splash.screenHeight, 640.0);
    EXPECT_EQ(splash.scale, 2.0);
    // May be null when no launch screen is named. The splash then carries an empty string, and the
    // comparison below covers both cases without building a string from null.
    const char* name = GetLaunchStoryboardName();
    EXPECT_EQ(splash.launchScreenName, name != nullptr ? name : "");
    // A tablet idiom makes the splash a tablet's.
    device.SetUserInterfaceIdiom(1);
    EXPECT_FALSE(ShellSplashDevice().phone);
    device.SetUserInterfaceIdiom(0);
    device.SetRecord(saved);
}

TEST(SplashScreen, TheDemoBundleShowsItsLaunchImageUprightUnderTheLandscapeWindowWithTheIndicator)
{
    // The launch image lies beside the demo data folder, in its parent, which plays the part of
    // the bundle.
    const std::string bundle = std::filesystem::path(MOVRA_DEMO_DATA_FOLDER).parent_path().string();
    ASSERT_TRUE(std::filesystem::exists(bundle + "/LaunchImage-700.png")) << "build the demo data (demo_launch_data)";
    const std::string previous = GetApplicationFolder();
    // Switched before the splash is shown, because the launch image is looked up in the
    // application folder.
    SetApplicationFolder(bundle);
    const PlistValue& info = NSBundle::mainBundle().infoDictionary();
    const PlistValue* style = info.Find("Movra_LoadingActivityIndicatorStyle");
    // Fatal checks, because the style is dereferenced further down when the indicator is shown.
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->AsInteger(), nullptr);
    // The player's screen: 1136 x 640 points, scale 1, system 9 and later.
    ShowSplashScreen(nullptr, SplashDevice{true, 1136, 640, 1.0, 9, ""}, info, 3);
    SplashScreen* splash = SplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->imageName(), "LaunchImage-700");
    ASSERT_TRUE(splash->hasImage());
    // The image is portrait, 640 x 1136, for a 1136 x 640 window, so it fits after a quarter turn
    // without being stretched.
    EXPECT_EQ(splash->imageWidth(), 640);
    EXPECT_EQ(splash->imageHeight(), 1136);
    UIView window(CGRectMake(0, 0, 1136, 640));
    ActivityIndicator::Show(&window, static_cast<int>(*style->AsInteger()));
    const std::vector<uint8_t> screen = splash->Compose(1136, 640);
    using view_handling_tests::At;
    using view_handling_tests::Pixel;
    // The gold ring's top and bottom above the centre, the pale bars below it: the picture
    // reads upright in the window.
    EXPECT_EQ(At(screen, 1136, 568, 115), (Pixel{236, 184, 72}));
    EXPECT_EQ(At(screen, 1136, 568, 285), (Pixel{236, 184, 72}));
    EXPECT_EQ(At(screen, 1136, 500, 468), (Pixel{200, 214, 236}));
    EXPECT_EQ(At(screen, 1136, 568, 320 - 14), (Pixel{255, 255, 255})) << "the indicator's leading spoke";
    ActivityIndicator::Hide();
    HideSplashScreen();
    SetApplicationFolder(previous);
}

TEST(RenderPluginDelegate, NotificationsArriveInOrderAndOnlyWhenAnswered)
{
    RequireGlesDisplay();
    std::vector<std::string> log;
    view_handling_tests::RecordingDelegate delegate(log);
    SetRenderDelegate(&delegate);
    // Starts from a new display manager, so no display or surface from an earlier test is carried
    // into this one.
    DisplayManager::Destroy();
    SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
    UIScreen::SetMainScreenSize(64, 32);
    // Static because the factory is a lambda without captures, which can name a static local but
    // not an automatic one. It points at a view on the stack, so the factory is cleared before the
    // test ends.
    static MovraShellView* s_View = nullptr;
    MovraShellView view(UIScreen::mainScreen().bounds());
    s_View = &view;
    SetMainViewFactory([]() -> UIView* { return s_View; });
    // Links the frame-resolved callback to the delegate. The present() below is what brings
    // "resolved" into the log.
    SetFrameResolvedNotification([] { NotifyRenderDelegate(kSelOnFrameResolved); });
    {
        // The inner scope ends the controller and the run loop while the view and the delegate
        // still exist.
        RunLoop loop;
        view_handling_tests::SurfaceController controller(loop);
        controller.view = &view;
        // Comes before the display's view and surface, which need a chosen API and its context.
        controller.selectRenderingAPI();
        ASSERT_EQ(controller.renderingAPI(), apiOpenGLES2);
        DisplayManager::Instance().mainDisplay()->createView(true, true);
        int width = 0, height = 0;
        MovraInitMainDisplayRendering(width, height);
        EXPECT_EQ(width, 64);
        controller.callbackGfxInited();
        ASSERT_NE(DisplayManager::Instance().mainDisplay()->surface(), nullptr);
        EXPECT_EQ(DisplayManager::Instance().mainDisplay()->surface()->systemW, 64u);
        view.willRotateTo(4);
        EXPECT_EQ(view.contentOrientation(), 4);
        DisplayManager::Instance().present();
        // Posted to the notification centre and not to the delegate, so "active" in the log shows
        // that setting the render delegate also connected it to life-cycle notifications.
        NSNotificationCenter::defaultCenter().postNotification(LifeCycleNotificationName(kSelDidBecomeActive), nullptr);
        NotifyRenderDelegate(kSelOnDidReceiveMemoryWarning);  // not answered
        // The display goes first, while its context still exists; then the context is made
        // non-current, because the controller's destructor deletes it at the end of this scope.
        DisplayManager::Destroy();
        EAGLContext::setCurrentContext(nullptr);
    }
    // The whole sequence is compared, so an extra, missing or reordered call fails. "before 64"
    // carries the render width, equal to the screen's, and the memory warning leaves no entry
    // because the delegate refuses its selector.
    EXPECT_EQ(log, (std::vector<std::string>{"inited", "before 64", "after", "orientation 4", "resolved", "active"}));
    // The delegate, the factory's view and the log are locals, so the global hooks that lead to
    // them are cleared before the function returns.
    SetRenderDelegate(nullptr);
    SetMainViewFactory(nullptr);
    SetFrameResolvedNotification(nullptr);
    // Puts back the screen size the other tests leave behind, as it is shared by the process.
    UIScreen::SetMainScreenSize(1136, 640);
}

// The rendering size at start-up follows the player settings' target resolution: the screen's
// own, a device-scaled share of it, or a fixed size.
TEST(ViewHandling, TheMainDisplayRendersAtTheTargetResolution)
{
    RequireGlesDisplay();
    ASSERT_EQ(MovraDeviceGeneration(), 0) << "the scaled rows below are those of an unknown device";
    PlayerSettings settings(static_cast<MemoryLabel>(40), 0);
    // The table holds a pointer to a local, so the entry is set to null again before the settings
    // go out of scope.
    SetManagerInTable(kPlayerSettings, &settings);
    // Target 3 gives three quarters of the 64 x 32 screen, 48 x 24. Targets 5 to 7 are fixed sizes
    // that depend on neither the screen's size nor its landscape shape. 0, 4 and the unlisted 9
    // give the screen's own size.
    const struct
    {
        int target;
        int width, height;
    } cases[] = {{0, 64, 32}, {3, 48, 24}, {4, 64, 32}, {5, 320, 480}, {6, 640, 960}, {7, 768, 1024}, {9, 64, 32}};
    for (const auto& c : cases)
    {
        // Set before the display is created, since the size is worked out while rendering is
        // initialised.
        settings.targetResolution = c.target;
        DisplayManager::Destroy();
        SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
        UIScreen::SetMainScreenSize(64, 32);
        // Shared by all passes of the loop, so it is assigned again each time: every pass has a
        // new view.
        static MovraShellView* s_View = nullptr;
        MovraShellView view(UIScreen::mainScreen().bounds());
        s_View = &view;
        SetMainViewFactory([]() -> UIView* { return s_View; });
        {
            RunLoop loop;
            view_handling_tests::SurfaceController controller(loop);
            controller.view = &view;
            controller.selectRenderingAPI();
            int width = 0, height = 0;
            MovraInitMainDisplayRendering(width, height);
            EXPECT_EQ(width, c.width) << c.target;
            EXPECT_EQ(height, c.height) << c.target;
            // Same order as in the notification test: display, current context, then the
            // controller with the context it deletes.
            DisplayManager::Destroy();
            EAGLContext::setCurrentContext(nullptr);
        }
        // Done in every pass, because the view the factory returns ends with the pass.
        SetMainViewFactory(nullptr);
    }
    SetManagerInTable(kPlayerSettings, nullptr);
    UIScreen::SetMainScreenSize(1136, 640);
}

TEST(RenderPluginDelegate, TheArrayDelegateFansOutAndRefusesOtherEntries)
{
    std::vector<std::string> log;
    view_handling_tests::RecordingDelegate first(log, "1:"), second(log, "2:");
    // A life-cycle listener that isn't a render delegate: it can be put into the array but can't
    // take render notifications.
    LifeCycleListener plain;
    RenderPluginArrayDelegate array;
    // The order here is the order of delivery, which the shared log makes visible: "1:" comes
    // before "2:" for every notification.
    array.delegateArray = {&first, &second};
    array.onOrientationChange(3);
    array.onFrameResolved();
    array.onDidReceiveMemoryWarning();  // neither answers it
    RenderingSurfaceParams params;
    params.renderW = 7;
    // Both members must see the same params, so the width 7 appears twice.
    array.onBeforeMainDisplaySurfaceRecreate(&params);
    EXPECT_EQ(log, (std::vector<std::string>{"1:orientation 3", "2:orientation 3", "1:resolved", "2:resolved",
                                             "1:before 7", "2:before 7"}));

    view_handling_tests::g_Asserts.clear();
    // Installed before the array is filled, so the message is caught whether it comes from the
    // assignment or from the call.
    SetConsoleOutputHook(&view_handling_tests::CaptureAsserts);
    // The foreign entry stands first, so "1:after" in the log shows that refusing it doesn't stop
    // delivery to those behind it.
    array.delegateArray = {&plain, &first};
    log.clear();
    array.onAfterMainDisplaySurfaceRecreate();
    // Taken off before the checks, so that later console output is no longer collected.
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"1:after"}));
    bool asserted = false;
    // The message is looked for inside each line, as the hook gets all console output and a line
    // may hold more than this text.
    for (const std::string& line : view_handling_tests::g_Asserts)
        asserted = asserted || line.find("only render delegates can be added to RenderPluginArrayDelegate") !=
                                   std::string::npos;
    EXPECT_TRUE(asserted);
}

TEST(ViewHandling, ALayoutOfTheSameSizeKeepsTheSurfaceAndARotationRebuildsItInDidRotate)
{
    RequireGlesDisplay();
    DisplayManager::Destroy();
    SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
    UIScreen::SetMainScreenSize(64, 32);
    static MovraShellView* s_RotatingView = nullptr;
    MovraShellView view(UIScreen::mainScreen().bounds());
    s_RotatingView = &view;
    EXPECT_EQ(view.contentOrientation(), 3);  // a landscape view starts in landscape
    SetMainViewFactory([]() -> UIView* { return s_RotatingView; });
    std::vector<std::string> rotations;
    // Its value is never read: the variable's address identifies the observer, so that one
    // removeObserver call drops both registrations.
    int owner = 0;
    NSNotificationCenter::defaultCenter().addObserver(&owner, kMovraViewWillRotate,
                                                      [&](const std::string& name, void*) { rotations.push_back(name); });
    NSNotificationCenter::defaultCenter().addObserver(&owner, kMovraViewDidRotate,
                                                      [&](const std::string& name, void*) { rotations.push_back(name); });
    {
        RunLoop loop;
        view_handling_tests::SurfaceController controller(loop);
        controller.view = &view;
        controller.selectRenderingAPI();
        DisplayManager::Instance().mainDisplay()->createView(true, true);
        int width = 0, height = 0;
        MovraInitMainDisplayRendering(width, height);
        controller.callbackGfxInited();
        DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        ASSERT_NE(main->surface(), nullptr);
        // Noted as the mark of the current surface: the same name after the layout means the
        // surface was kept.
        const unsigned systemFB = main->surfaceGLES()->systemFB;

        // The view already has the screen's size, so the layout must not mark a rebuild as
        // pending, and the call that rebuilds if needed then has nothing to do.
        view.layoutSubviews();
        EXPECT_FALSE(view.recreateViewPending());
        view.recreateGLESSurfaceIfNeeded();
        EXPECT_EQ(main->surfaceGLES()->systemFB, systemFB);

        // Turned to portrait: the bounds change, the surface follows in didRotate.
        MovraDefaultViewController rotation;
        rotation.assignMovraView(&view);
        // The screen and the frame take the new size before the controller is told, so the rebuild
        // in didRotate finds 32 x 64 in place.
        UIScreen::SetMainScreenSize(32, 64);
        view.setFrame(CGRectMake(0, 0, 32, 64));
        rotation.willRotateToInterfaceOrientation(UIInterfaceOrientationPortrait, 0.0);
        EXPECT_EQ(view.contentOrientation(), 1);
        // The content orientation has changed already, but the surface keeps its old width until
        // the rotation has finished.
        EXPECT_EQ(main->surface()->systemW, 64u);
        // The argument is the orientation being left, not the new one.
        rotation.didRotateFromInterfaceOrientation(UIInterfaceOrientationLandscapeRight);
        EXPECT_FALSE(view.recreateViewPending());
        EXPECT_EQ(main->surface()->systemW, 32u);
        EXPECT_EQ(main->surface()->systemH, 64u);
        DisplayManager::Destroy();
        EAGLContext::setCurrentContext(nullptr);
    }
    // One of each, in this order: neither the layout nor the rebuild posts a further rotation
    // notification.
    EXPECT_EQ(rotations, (std::vector<std::string>{kMovraViewWillRotate, kMovraViewDidRotate}));
    // The observers hold the vector by reference, so they are removed before it goes out of scope.
    NSNotificationCenter::defaultCenter().removeObserver(&owner);
    SetMainViewFactory(nullptr);
    UIScreen::SetMainScreenSize(1136, 640);
}
