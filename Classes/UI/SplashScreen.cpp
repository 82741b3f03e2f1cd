#include "Classes/UI/SplashScreen.h"

#include <algorithm>

#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/PropertyList.h"

namespace
{
SplashScreen* g_Splash = nullptr;
SplashScreenController* g_Controller = nullptr;
std::unique_ptr<SplashScreenController> g_OwnedController;
std::unique_ptr<ActivityIndicator> g_Indicator;

bool HasOrientation(const PlistValue& info, const char* name)
{
    const PlistValue::Dictionary* entries = info.AsDictionary();
    if (entries == nullptr)
        return false;
    auto found = entries->find("UISupportedInterfaceOrientations");
    const PlistValue::Array* list = found == entries->end() ? nullptr : found->second.AsArray();
    if (list == nullptr)
        return false;
    for (const PlistValue& item : *list)
        if (const std::string* text = item.AsString(); text && *text == name)
            return true;
    return false;
}
}

SplashFlags ComputeSplashFlags(const PlistValue& info, const SplashDevice& device)
{
    SplashFlags flags;
    flags.portrait = HasOrientation(info, "UIInterfaceOrientationPortrait");
    flags.portraitUpsideDown = HasOrientation(info, "UIInterfaceOrientationPortraitUpsideDown");
    flags.landscapeRight = HasOrientation(info, "UIInterfaceOrientationLandscapeRight");
    flags.landscapeLeft = HasOrientation(info, "UIInterfaceOrientationLandscapeLeft");
    flags.rotating = !device.phone || device.screenWidth == 736.0 || device.screenHeight == 736.0;
    flags.launchScreenNib = device.launchScreenName == "LaunchScreen" && device.systemMajor >= 8 && device.phone;
    flags.landscapeOnlyNib = flags.launchScreenNib && !flags.portrait && !flags.portraitUpsideDown;
    if (!flags.rotating && (flags.portrait || flags.portraitUpsideDown))
        flags.landscapeRight = flags.landscapeLeft = false;
    if (flags.launchScreenNib && flags.landscapeRight)
        flags.landscapeLeft = false;
    return flags;
}

std::string SplashOrientationSuffix(const SplashFlags& flags, int orientation)
{
    if (!flags.rotating)
        return "";
    const bool portraitFlag = flags.portrait || flags.portraitUpsideDown;
    const bool landscapeFlag = flags.landscapeRight || flags.landscapeLeft;
    if ((orientation == 1 || orientation == 2) && portraitFlag)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscapeFlag)
        return "-Landscape";
    return portraitFlag ? "-Portrait" : "-Landscape";
}

std::string LaunchImageName(const SplashDevice& device, const SplashFlags& flags, int orientation)
{
    const std::string orientationSuffix = SplashOrientationSuffix(flags, orientation);
    std::string version = device.systemMajor >= 7 ? "-700" : "";
    if (!device.phone)
    {
        const double scale = std::min(device.scale, 2.0);
        return "LaunchImage" + version + orientationSuffix + (scale > 1.0 ? "@2x" : "") + "~ipad";
    }
    const double scale = std::min(device.scale, 3.0);
    std::string scaleSuffix = scale > 2.0 ? "@3x" : scale > 1.0 ? "@2x" : "";
    std::string heightSuffix;
    auto is = [&](double points) { return device.screenWidth == points || device.screenHeight == points; };
    if (is(568.0))
    {
        heightSuffix = "-568h";
    }
    else if (is(667.0))
    {
        heightSuffix = "-667h";
        version = "-800";
        // A zoomed larger phone reports the smaller phone's points at scale 3.
        if (device.scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (is(736.0))
    {
        heightSuffix = "-736h";
        version = "-800";
    }
    return "LaunchImage" + version + orientationSuffix + heightSuffix + scaleSuffix;
}

SplashScreen::SplashScreen(const SplashDevice& device, const SplashFlags& flags) : m_Device(device), m_Flags(flags)
{
    g_Splash = this;
}

SplashScreen::~SplashScreen()
{
    freeSubviews();
    if (g_Splash == this)
        g_Splash = nullptr;
}

SplashScreen* SplashScreen::Instance()
{
    return g_Splash;
}

void SplashScreen::updateOrientation(int orientation)
{
    if (m_Flags.launchScreenNib)
    {
        // The nib is loaded once; nothing draws it on this platform.
        m_NibLoaded = true;
        return;
    }
    m_ImageName = LaunchImageName(m_Device, m_Flags, orientation);
    unloadImage();
    const std::string path = NSBundle::mainBundle().pathForResource(m_ImageName, "png");
    if (path.empty())
        return;
    std::string error;
    if (!ReadPNGFile(path, m_Pixels, m_Width, m_Height, error))
    {
        WarningStringMsg("Launch image %s not shown: %s", m_ImageName.c_str(), error.c_str());
        m_Pixels.clear();
    }
}

void SplashScreen::unloadImage()
{
    m_Pixels.clear();
    m_Pixels.shrink_to_fit();
    m_Width = m_Height = 0;
}

void SplashScreen::freeSubviews()
{
    unloadImage();
    m_NibLoaded = false;
}

SplashScreenController::SplashScreenController()
{
    g_Controller = this;
}

SplashScreenController::~SplashScreenController()
{
    if (g_Controller == this)
        g_Controller = nullptr;
}

SplashScreenController* SplashScreenController::Instance()
{
    return g_Controller;
}

void SplashScreenController::create(UIWindow*, const SplashDevice& device, const PlistValue& info)
{
    m_Flags = ComputeSplashFlags(info, device);
    m_Splash = std::make_unique<SplashScreen>(device, m_Flags);
    const int current = m_InterfaceOrientation >= 1 && m_InterfaceOrientation <= 4 ? m_InterfaceOrientation : 1;
    m_Splash->updateOrientation(current);
    if (m_Flags.rotating)
        m_TransformOrientation = current;
    else
        m_TransformOrientation = m_Flags.landscapeOnlyNib ? 3 : 1;
}

int SplashScreenController::supportedInterfaceOrientations() const
{
    int mask = 0;
    if (m_Flags.portrait)
        mask |= 2;
    if (m_Flags.portraitUpsideDown)
        mask |= 4;
    if (m_Flags.landscapeRight)
        mask |= 8;
    if (m_Flags.landscapeLeft)
        mask |= 16;
    return mask;
}

void SplashScreenController::willRotateToInterfaceOrientation(int interfaceOrientation)
{
    if (m_Flags.rotating && m_Splash)
        m_Splash->updateOrientation(interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : 1);
    m_InterfaceOrientation = interfaceOrientation;
}

void SplashScreenController::didRotateFromInterfaceOrientation(int)
{
    if (!m_Flags.rotating)
        m_TransformOrientation = m_Flags.landscapeOnlyNib ? 3 : 1;
    else
        m_TransformOrientation = m_InterfaceOrientation;
}

void ShowSplashScreen(UIWindow* window, const SplashDevice& device, const PlistValue& info)
{
    HideSplashScreen();
    g_OwnedController = std::make_unique<SplashScreenController>();
    g_OwnedController->create(window, device, info);
}

void HideSplashScreen()
{
    g_OwnedController.reset();
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return g_Indicator.get();
}

void ActivityIndicator::Show(UIView* parent, int style)
{
    if (g_Indicator || style < 0)
        return;
    g_Indicator.reset(new ActivityIndicator());
    g_Indicator->m_Style = style;
    g_Indicator->m_Parent = parent;
    g_Indicator->m_Animating = true;
}

void ActivityIndicator::Hide()
{
    g_Indicator.reset();
}
