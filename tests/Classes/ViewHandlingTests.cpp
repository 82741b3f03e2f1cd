// Orientation, controllers, the status bar, the splash's launch images and the render
// delegates: the shell's answers as tables of cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MovraAppController+Rendering.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "Runtime/Core/Logging.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/PropertyList.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace view_handling_tests
{
PlistValue Info(std::vector<std::pair<std::string, PlistValue>> entries)
{
    PlistValue::Dictionary dictionary;
    for (auto& entry : entries)
        dictionary[entry.first] = entry.second;
    return PlistValue::MakeDictionary(dictionary);
}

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
    explicit RecordingDelegate(std::vector<std::string>& log, std::string name = "")
        : m_Log(log), m_Name(std::move(name))
    {
    }
    bool respondsToSelector(RenderDelegateSelector selector) const override
    {
        return selector != kSelOnDidReceiveMemoryWarning;
    }
    void mainDisplayInited(MovraDisplaySurfaceBase* surface) override
    {
        RenderPluginDelegate::mainDisplayInited(surface);
        Add("inited");
    }
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Add("before " + std::to_string(params ? params->renderW : -99));
    }
    void onAfterMainDisplaySurfaceRecreate() override { Add("after"); }
    void onOrientationChange(int orientation) override { Add("orientation " + std::to_string(orientation)); }
    void onFrameResolved() override { Add("resolved"); }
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
    ~SurfaceController() override { delete static_cast<EAGLContext*>(GetSelectionGLESContext()); }
    MovraShellView* view = nullptr;

protected:
    void* CreateGLESContext(int api) override
    {
        std::string error;
        return api == 2 ? EAGLContext::Create(2, nullptr, error) : nullptr;
    }
    void RecreateSurface() override { view->recreateGLESSurface(); }
    void NotifyRenderDelegateMainDisplayInited() override
    {
        NotifyRenderDelegate(kSelMainDisplayInited, DisplayManager::Instance().mainDisplay()->surface());
    }
};

std::vector<std::string> g_Asserts;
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
    const struct
    {
        int interfaceOrientation, engine, bit;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 4}, {4, 4, 8}, {0, 1, 1}, {5, 1, 1}, {-2, 1, 1}};
    for (const auto& c : cases)
    {
        int bit = 0;
        EXPECT_EQ(ConvertToMovraScreenOrientation(c.interfaceOrientation, &bit), c.engine) << c.interfaceOrientation;
        EXPECT_EQ(bit, c.bit) << c.interfaceOrientation;
    }
    EXPECT_EQ(ConvertToIosScreenOrientation(3), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(ConvertToIosScreenOrientation(7), UIInterfaceOrientationPortrait);
}

TEST(ViewHandling, AutorotationAndFixedControllerMasks)
{
    const struct
    {
        int requested, enabledBits, mask;
    } cases[] = {
        {5, 4 | 8, 24}, {5, 1, 2}, {5, 15, 30}, {5, 0, 0}, {1, 15, 2}, {2, 0, 4}, {3, 0, 8}, {4, 0, 16}, {0, 15, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutorotationSupportedOrientations(c.requested, c.enabledBits), c.mask)
            << c.requested << "/" << c.enabledBits;
    EXPECT_EQ(MovraPortraitOnlyViewController().supportedInterfaceOrientations(), 2);
    EXPECT_EQ(MovraPortraitUpsideDownOnlyViewController().supportedInterfaceOrientations(), 4);
    EXPECT_EQ(MovraLandscapeLeftOnlyViewController().supportedInterfaceOrientations(), 8);
    EXPECT_EQ(MovraLandscapeRightOnlyViewController().supportedInterfaceOrientations(), 16);
    EXPECT_TRUE(MovraDefaultViewController().shouldAutorotate());
}

TEST(ViewHandling, RotationToTheDeviceOrientationFollowsTheAllowedMask)
{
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
    SplashDevice nibPhone{true, 320, 568, 2.0, 9, "LaunchScreen"};
    ShowSplashScreen(nullptr, nibPhone, landscapeOnly);
    SplashScreenController* controller = SplashScreenController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->flags().launchScreenNib);
    EXPECT_TRUE(controller->flags().landscapeOnlyNib);
    // A landscape-only nib turns the splash to landscape right; landscape left is dropped.
    EXPECT_EQ(controller->transformOrientation(), 3);
    EXPECT_EQ(controller->supportedInterfaceOrientations(), 8);
    ASSERT_NE(SplashScreen::Instance(), nullptr);
    EXPECT_TRUE(SplashScreen::Instance()->nibLoaded());
    HideSplashScreen();
    EXPECT_EQ(SplashScreenController::Instance(), nullptr);
    EXPECT_EQ(SplashScreen::Instance(), nullptr);

    // A non-rotating phone that supports portrait drops both landscape flags.
    const PlistValue both = Info({{"UISupportedInterfaceOrientations",
                                   Orientations({"UIInterfaceOrientationPortrait",
                                                 "UIInterfaceOrientationLandscapeLeft"})}});
    const SplashFlags flags = ComputeSplashFlags(both, SplashDevice{true, 320, 480, 2.0, 9, ""});
    EXPECT_TRUE(flags.portrait);
    EXPECT_FALSE(flags.landscapeLeft);
    EXPECT_FALSE(flags.rotating);

    UIView parent;
    ActivityIndicator::Show(&parent, -1);
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
    ActivityIndicator::Show(&parent, 2);
    ActivityIndicator::Show(&parent, 0);  // one is shown already
    ASSERT_NE(ActivityIndicator::Instance(), nullptr);
    EXPECT_EQ(ActivityIndicator::Instance()->style(), 2);
    EXPECT_TRUE(ActivityIndicator::Instance()->isAnimating());
    EXPECT_EQ(ActivityIndicator::Instance()->parent(), &parent);
    ActivityIndicator::Hide();
    EXPECT_EQ(ActivityIndicator::Instance(), nullptr);
}

TEST(RenderPluginDelegate, NotificationsArriveInOrderAndOnlyWhenAnswered)
{
    RequireGlesDisplay();
    std::vector<std::string> log;
    view_handling_tests::RecordingDelegate delegate(log);
    SetRenderDelegate(&delegate);
    DisplayManager::Destroy();
    SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
    UIScreen::SetMainScreenSize(64, 32);
    static MovraShellView* s_View = nullptr;
    MovraShellView view(UIScreen::mainScreen().bounds());
    s_View = &view;
    SetMainViewFactory([]() -> UIView* { return s_View; });
    SetFrameResolvedNotification([] { NotifyRenderDelegate(kSelOnFrameResolved); });
    {
        RunLoop loop;
        view_handling_tests::SurfaceController controller(loop);
        controller.view = &view;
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
        NSNotificationCenter::defaultCenter().postNotification(LifeCycleNotificationName(kSelDidBecomeActive), nullptr);
        NotifyRenderDelegate(kSelOnDidReceiveMemoryWarning);  // not answered
        DisplayManager::Destroy();
        EAGLContext::setCurrentContext(nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"inited", "before 64", "after", "orientation 4", "resolved", "active"}));
    SetRenderDelegate(nullptr);
    SetMainViewFactory(nullptr);
    SetFrameResolvedNotification(nullptr);
    UIScreen::SetMainScreenSize(1136, 640);
}

TEST(RenderPluginDelegate, TheArrayDelegateFansOutAndRefusesOtherEntries)
{
    std::vector<std::string> log;
    view_handling_tests::RecordingDelegate first(log, "1:"), second(log, "2:");
    LifeCycleListener plain;
    RenderPluginArrayDelegate array;
    array.delegateArray = {&first, &second};
    array.onOrientationChange(3);
    array.onFrameResolved();
    array.onDidReceiveMemoryWarning();  // neither answers it
    RenderingSurfaceParams params;
    params.renderW = 7;
    array.onBeforeMainDisplaySurfaceRecreate(&params);
    EXPECT_EQ(log, (std::vector<std::string>{"1:orientation 3", "2:orientation 3", "1:resolved", "2:resolved",
                                             "1:before 7", "2:before 7"}));

    view_handling_tests::g_Asserts.clear();
    SetConsoleOutputHook(&view_handling_tests::CaptureAsserts);
    array.delegateArray = {&plain, &first};
    log.clear();
    array.onAfterMainDisplaySurfaceRecreate();
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"1:after"}));
    bool asserted = false;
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
        const unsigned systemFB = main->surfaceGLES()->systemFB;

        view.layoutSubviews();
        EXPECT_FALSE(view.recreateViewPending());
        view.recreateGLESSurfaceIfNeeded();
        EXPECT_EQ(main->surfaceGLES()->systemFB, systemFB);

        // Turned to portrait: the bounds change, the surface follows in didRotate.
        MovraDefaultViewController rotation;
        rotation.assignMovraView(&view);
        UIScreen::SetMainScreenSize(32, 64);
        view.setFrame(CGRectMake(0, 0, 32, 64));
        rotation.willRotateToInterfaceOrientation(UIInterfaceOrientationPortrait, 0.0);
        EXPECT_EQ(view.contentOrientation(), 1);
        EXPECT_EQ(main->surface()->systemW, 64u);
        rotation.didRotateFromInterfaceOrientation(UIInterfaceOrientationLandscapeRight);
        EXPECT_FALSE(view.recreateViewPending());
        EXPECT_EQ(main->surface()->systemW, 32u);
        EXPECT_EQ(main->surface()->systemH, 64u);
        DisplayManager::Destroy();
        EAGLContext::setCurrentContext(nullptr);
    }
    EXPECT_EQ(rotations, (std::vector<std::string>{kMovraViewWillRotate, kMovraViewDidRotate}));
    NSNotificationCenter::defaultCenter().removeObserver(&owner);
    SetMainViewFactory(nullptr);
    UIScreen::SetMainScreenSize(1136, 640);
}
