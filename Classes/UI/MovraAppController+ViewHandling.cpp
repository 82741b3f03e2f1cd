// The view-handling side of the application delegate: the window, the main view, the root
// view controllers and the orientation requests of the engine, and the shell's window.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/MovraAppController.h"
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Classes/UI/SplashScreen.h"
#include "base/Logging.h"
#include "Runtime/Input/ScreenManager.h"
#include "platform/gles/GlesPlatform.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/PropertyList.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/SDLWindow.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

namespace
{
// Gives 3 (landscape left) for a wide area and 1 (portrait) otherwise: 1334 x 750 gives 3, and a
// square counts as portrait.
int OrientationForAspect(double width, double height)
{
    return width > height ? 3 : 1;
}

// Takes the value as an integer or as text, so 2 and "2" mean the same. The fallback serves a
// missing key or another type; text without a leading number gives 0 through atoi.
int IntegerInfoValue(const char* key, int fallback)
{
    const PlistValue* value = NSBundle::mainBundle().objectForInfoDictionaryKey(key);
    if (value == nullptr)
        return fallback;
    if (const int64_t* integer = value->AsInteger())
        return static_cast<int>(*integer);
    if (const std::string* text = value->AsString())
        return atoi(text->c_str());
    return fallback;
}
}

// Gathers what the splash screen needs to choose its launch image; called while the view hierarchy
// is built.
SplashDevice ShellSplashDevice()
{
    const CGRect bounds = UIScreen::mainScreen().bounds();
    SplashDevice device;
    device.phone = UIDevice::currentDevice().userInterfaceIdiom() == 0;
    device.screenWidth = bounds.size.width;
    device.screenHeight = bounds.size.height;
    // The launch image is the device's: its scale is the record's, not the desktop screen's.
    device.scale = UIDevice::currentDevice().scale();
    // Tested from the newest down, so the first match is the highest: anything from 9.0 up counts
    // as 9, anything below 6.0 as 5.
    device.systemMajor = IsSystemVersionAtLeast(kSystemVersion9_0)   ? 9
                         : IsSystemVersionAtLeast(kSystemVersion8_0) ? 8
                         : IsSystemVersionAtLeast(kSystemVersion7_0) ? 7
                         : IsSystemVersionAtLeast(kSystemVersion6_0) ? 6
                                                                     : 5;
    // Without a launch storyboard the name keeps its default.
    if (const char* name = GetLaunchStoryboardName())
        device.launchScreenName = name;
    return device;
}

namespace MovraAppControllerUnit
{
// The query below has no window parameter, so it finds the window here. OpenWindow sets the
// pointer and releaseViewHierarchy clears it before the window is destroyed.
SDLWindow* g_ModesWindow = nullptr;

// Appends to the list without emptying it, and answers false when there is no window or the list
// is still empty.
bool WindowDisplayModes(std::vector<Resolution>& modes)
{
    if (g_ModesWindow == nullptr)
        return false;
    for (const SDLWindow::DisplayMode& mode : g_ModesWindow->displayModes())
        modes.push_back({mode.width, mode.height, mode.refreshRate});
    return !modes.empty();
}
} // namespace MovraAppControllerUnit

// The caller takes ownership of the new view; initMovraView puts it into _movraView.
MovraShellView* MovraAppController::initMovraViewImpl()
{
    return new MovraShellView(UIScreen::mainScreen().bounds(), UIScreen::mainScreen().nativeScale());
}

MovraShellView* MovraAppController::initMovraView()
{
    _movraView.reset(initMovraViewImpl());
    _movraView->setContentScaleFactor(UIScreen::mainScreen().nativeScale());
    // The main view is registered as a plain pointer, which releaseViewHierarchy withdraws before
    // the view goes.
    SetMainMovraView(_movraView.get());
    return _movraView.get();
}

// Makes the rendering view itself the root view. createViewHierarchy checks afterwards that both
// members were assigned.
void MovraAppController::createViewHierarchyImpl()
{
    _rootView = _movraView.get();
    _rootController.reset(createRootViewController());
}

// Needs the view from initMovraView. The assertions report a missing piece, and the later steps
// test the pointers again before using them.
void MovraAppController::createViewHierarchy()
{
    // The main display's window is taken when there is one; otherwise a window set earlier stands.
    if (DisplayManager::Exists() && DisplayManager::Instance().mainDisplay())
        _window = DisplayManager::Instance().mainDisplay()->window();
    if (!_movraView)
        AssertString("_movraView should be inited at this point");
    if (!_window)
        AssertString("_window should be inited at this point");
    createViewHierarchyImpl();
    if (!_rootView)
        AssertString("createViewHierarchyImpl must assign _rootView");
    if (!_rootController)
        AssertString("createViewHierarchyImpl must assign _rootController");
    if (_movraView)
        _movraView->setContentScaleFactor(UIScreen::mainScreen().nativeScale());
    if (_rootController)
        _rootController->assignMovraView(_movraView.get());
    if (_window)
        _window->makeKeyAndVisible();
    MovraViewControllerBase::SetAnimationsEnabled(false);

    // The view must already exist, since OpenWindow attaches it, and ShowSplashInWindow at the end
    // needs the window opened here.
    if (m_Windowed)
        OpenWindow();

    // The splash under a controller turned as the window is; the indicator over it.
    const CGRect bounds = UIScreen::mainScreen().bounds();
    ShowSplashScreen(_window, ShellSplashDevice(), NSBundle::mainBundle().infoDictionary(),
                     OrientationForAspect(bounds.size.width, bounds.size.height));
    // The fallback of -1 means no indicator; 0 is already a valid style and shows one.
    const int style = IntegerInfoValue("Movra_LoadingActivityIndicatorStyle", -1);
    if (style >= 0)
        ActivityIndicator::Show(_window, style);
    ShowSplashInWindow();
}

// Takes the hierarchy down so that whatever holds a raw pointer is cut off before its target is
// destroyed.
void MovraAppController::releaseViewHierarchy()
{
    HideSplashScreen();
    ActivityIndicator::Hide();
    // The controller was handed the view by pointer, so it goes while the view is still alive.
    _rootController.reset();
    _rootView = nullptr;
    // Another view may have become the main one since; that one is left in place.
    if (GetMainMovraView() == _movraView.get())
        SetMainMovraView(nullptr);
    if (_movraView)
        _movraView->removeFromSuperview();
    // The observer captured the bare window pointer and must be gone before the window is.
    if (UIApplication* application = UIApplication::sharedApplication())
        application->setIdleTimerObserver(nullptr);
    if (MovraAppControllerUnit::g_ModesWindow == m_SDLWindow.get())
    {
        SetDisplayModesQuery(nullptr);
        MovraAppControllerUnit::g_ModesWindow = nullptr;
    }
    m_SDLWindow.reset();
    _movraView.reset();
    _window = nullptr;
}

MovraViewControllerBase* MovraAppController::createAutorotatingMovraViewController()
{
    MovraViewControllerBase* controller = new MovraDefaultViewController();
    controller->assignMovraView(_movraView.get());
    return controller;
}

// Builds a controller locked to one orientation: 1 portrait, 2 upside down, 3 landscape left, 4
// landscape right. Any other number asserts and gets the portrait one. The caller owns the result.
MovraViewControllerBase* MovraAppController::createMovraViewControllerForOrientation(int orientation)
{
    MovraViewControllerBase* controller = nullptr;
    switch (orientation)
    {
    case 1: controller = new MovraPortraitOnlyViewController(); break;
    case 2: controller = new MovraPortraitUpsideDownOnlyViewController(); break;
    case 3: controller = new MovraLandscapeLeftOnlyViewController(); break;
    case 4: controller = new MovraLandscapeRightOnlyViewController(); break;
    default:
        AssertString("bad ScreenOrientation provided");
        controller = new MovraPortraitOnlyViewController();
        break;
    }
    controller->assignMovraView(_movraView.get());
    // The engine and the controllers number orientations differently, so the value is converted at
    // this border.
    controller->setInterfaceOrientation(ConvertToIosScreenOrientation(orientation));
    return controller;
}

// Chooses the controller from the engine's request, where 5 stands for autorotation; systems
// before 8.0 get the autorotating one whatever was asked.
MovraViewControllerBase* MovraAppController::createRootViewController()
{
    const int requested = MovraRequestedOrientation();
    if (!IsSystemVersionAtLeast(kSystemVersion8_0) || requested == 5)
        return createAutorotatingMovraViewController();
    // Before the engine has asked for anything the view's own orientation stands.
    if (requested < 1 || requested > 4)
        return createMovraViewControllerForOrientation(_movraView ? _movraView->contentOrientation() : 1);
    // Only 1 to 4 arrive here: a request of 4 gives the landscape-right controller even if the
    // view shows portrait.
    return createMovraViewControllerForOrientation(requested);
}

// Takes ownership of the controller and makes it the one that holds the view.
void MovraAppController::transitionToViewController(MovraViewControllerBase* controller)
{
    // Resetting the owner to the pointer it already holds would destroy the controller still in
    // use.
    if (_rootController.get() == controller)
        return;
    // The old controller lets go of the view first, because the reset below destroys it.
    if (_rootController)
        _rootController->assignMovraView(nullptr);
    controller->assignMovraView(_movraView.get());
    _rootController.reset(controller);
    if (_window)
        _window->setRootViewController(controller);
    if (_rootView)
        _movraView->layoutSubviews();
}

// Runs the change that starts at a controller: the number is converted to the engine's, the render
// delegate hears it, and only then is the view turned.
void MovraAppController::updateOrientationFromController(int interfaceOrientation)
{
    const int orientation = ConvertToMovraScreenOrientation(interfaceOrientation);
    NotifyRenderDelegate(kSelOnOrientationChange, reinterpret_cast<void*>(static_cast<intptr_t>(orientation)));
    orientMovra(orientation);
}

void MovraAppController::orientMovra(int orientation)
{
    // Rendering is finished before the view changes under it, but only once the application is
    // ready.
    if (m_ApplicationReady)
        MovraFinishRendering();
    // The keyboard is told before and after, so the view and the status bar both change between
    // the two calls.
    KeyboardDelegate::StartReorientation();
    onForcedOrientation(orientation);
    if (m_Application)
        m_Application->setStatusBarOrientation(ConvertToIosScreenOrientation(orientation));
    KeyboardDelegate::FinishReorientation();
}

// The orientation goes to the view, while the new controller follows the engine's request: with 5
// requested, a fresh autorotating controller is made whichever orientation is passed.
void MovraAppController::onForcedOrientation(int orientation)
{
    if (!_movraView)
        return;
    _movraView->willRotateTo(orientation);
    transitionToViewController(createRootViewController());
    _movraView->didRotate();
}

// Compares the engine's request with what is in place and acts only on a difference, so it can be
// called repeatedly.
void MovraAppController::checkOrientationRequest()
{
    if (!_movraView)
        return;
    const int requested = MovraRequestedOrientation();
    if (requested == 5)
    {
        // Without this flag each call with a standing request of 5 would build and install another
        // controller.
        if (!m_AutorotationControllerInPlace)
        {
            MovraViewControllerBase* controller = createRootViewController();
            // The new controller takes the view over in the orientation it shows.
            controller->setInterfaceOrientation(ConvertToIosScreenOrientation(_movraView->contentOrientation()));
            transitionToViewController(controller);
            // The new controller starts in the old orientation, so the device's present one is
            // applied right after the swap.
            attemptRotationToDeviceOrientation();
        }
        m_AutorotationControllerInPlace = true;
        return;
    }
    // A request equal to the view's orientation changes nothing, and one outside 1 to 4 is
    // ignored.
    if (requested >= 1 && requested <= 4 && requested != _movraView->contentOrientation())
        orientMovra(requested);
    // Once the request is no longer 5, the next 5 has to install an autorotating controller again.
    m_AutorotationControllerInPlace = false;
}

void MovraAppController::attemptRotationToDeviceOrientation()
{
    if (!_movraView || !_rootController)
        return;
    const CGRect bounds = _movraView->bounds();
    const int current = _rootController->interfaceOrientation();
    // The target is picked from what the controller supports, where it stands and the shape of the
    // view; 0 means there is nothing to turn.
    const int target = RotationForDeviceOrientation(_rootController->supportedInterfaceOrientations(), current,
                                                    OrientationForAspect(bounds.size.width, bounds.size.height));
    if (target == 0)
        return;
    _rootController->willRotateToInterfaceOrientation(target, 0.0);
    // Takes the orientation turned from, which is why current was read before the rotation began.
    _rootController->didRotateFromInterfaceOrientation(current);
}

// Passes a new size down from the screen to the window, the view, the engine's resolution and the
// display list, and ends with a rotation. Sizes of zero or less are ignored.
void MovraAppController::ResizeMainScreen(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // The screen and the window take the size even when there is no view yet.
    UIScreen::SetMainScreenSize(width, height);
    if (_window)
        _window->setFrame(CGRectMake(0, 0, width, height));
    if (!_movraView)
        return;
    _movraView->setFrame(CGRectMake(0, 0, width, height));
    // A window's new size is a new screen: the rendering resolution follows it.
    MovraRequestResolution(width, height);
    // The scripts hear of the new screen as of a changed display list.
    if (DisplayManager::Exists())
        DisplayManager::Instance().updateDisplayListInMovra();
    // The rotation brackets the layout; the surface is rebuilt in didRotate.
    const int orientation = OrientationForAspect(width, height);
    if (_rootController)
    {
        _rootController->willRotateToInterfaceOrientation(ConvertToIosScreenOrientation(orientation), 0.0);
        _rootController->didRotateFromInterfaceOrientation(_rootController->interfaceOrientation());
    }
    else
    {
        // With no controller to pass the rotation on, the view is laid out and finished directly.
        _movraView->layoutSubviews();
        _movraView->didRotate();
    }
}

// Opens the desktop window and ties the view, the idle timer and the window's events to it.
// Several handlers capture the bare window pointer, so they are valid only as long as m_SDLWindow
// lives.
void MovraAppController::OpenWindow()
{
    const CGSize size = UIScreen::mainScreen().currentModeSize();
    std::string error;
    m_SDLWindow = SDLWindow::Open("movra", static_cast<int>(size.width), static_cast<int>(size.height), error);
    // A windowed run cannot go on without its window: the reason is printed, the display
    // preparation is finished and the process ends with status 1.
    if (!m_SDLWindow)
    {
        ConsolePrintf("   %s\n", error.c_str());
        gles::FinishDisplayPreparation();
        std::exit(1);
    }
    // Scripts list the resolutions of the display the window is on.
    MovraAppControllerUnit::g_ModesWindow = m_SDLWindow.get();
    SetDisplayModesQuery(&MovraAppControllerUnit::WindowDisplayModes);
    // Starting SDL's video holds the screen saver off; the window follows the idle timer,
    // which the game's screen sleep requests set.
    if (UIApplication* application = UIApplication::sharedApplication())
    {
        SDLWindow* window = m_SDLWindow.get();
        // The present state is applied at once and the observer carries later changes; a disabled
        // idle timer means no screen saver, hence the negation.
        window->SetScreenSaverEnabled(!application->isIdleTimerDisabled());
        application->setIdleTimerObserver([window](bool disabled) { window->SetScreenSaverEnabled(!disabled); });
    }
    if (_movraView)
    {
        m_SDLWindow->AttachView(*_movraView);
        SDLWindow* window = m_SDLWindow.get();
        // Each presented frame is handed from the layer to the window in the layer's own pixel
        // size.
        _movraView->layer().setPresentHandler([window](const CAEAGLLayer& layer) {
            window->Show(layer.contents().data(), layer.contentsWidth(), layer.contentsHeight(), true);
        });
    }
    // The resize is passed to the run loop instead of being done within the window's callback, as
    // it replaces view sizes and turns the controller.
    m_SDLWindow->onResize = [this](int width, int height) {
        m_RunLoop.Dispatch([this, width, height] { ResizeMainScreen(width, height); });
    };
    m_SDLWindow->onFocus = [this](bool focused) {
        if (m_Application == nullptr)
            return;
        m_RunLoop.Dispatch([this, focused] {
            if (focused)
                m_Application->BecomeActive();
            else
                m_Application->ResignActive();
        });
    };
    // Unlike size and focus changes, closing acts at once and does not go through the run loop.
    m_SDLWindow->onClose = [this] {
        if (m_Application)
            m_Application->Terminate();
    };
}

void MovraAppController::ShowSplashInWindow()
{
    SplashScreen* splash = SplashScreen::Instance();
    // Headless runs have no window and some runs may have no splash; both leave quietly.
    if (!m_SDLWindow || splash == nullptr)
        return;
    const CGSize size = UIScreen::mainScreen().currentModeSize();
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // Composed at the size OpenWindow used, so the picture fits the window; an empty result leaves
    // the window as it is.
    const std::vector<uint8_t> picture = splash->Compose(width, height, UIScreen::mainScreen().scale());
    if (!picture.empty())
        m_SDLWindow->Show(picture.data(), width, height, false);
}
