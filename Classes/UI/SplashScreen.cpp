#include "Classes/UI/SplashScreen.h"

#include <algorithm>
#include <cmath>

#include "Classes/UI/MovraViewController.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "base/Logging.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/PropertyList.h"
#include "platform/uikit/UIScreen.h"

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

SplashTransform SplashRotation(int orientation)
{
    switch (orientation)
    {
    case 2:
        return {-1.0, 0.0, 0.0, -1.0};
    case 3:
        return {0.0, 1.0, -1.0, 0.0};
    case 4:
        return {0.0, -1.0, 1.0, 0.0};
    default:
        return {};
    }
}

namespace
{
// First a, then b.
SplashTransform Concat(const SplashTransform& a, const SplashTransform& b)
{
    return {a.a * b.a + a.b * b.c, a.a * b.b + a.b * b.d, a.c * b.a + a.d * b.c, a.c * b.b + a.d * b.d};
}

SplashTransform Invert(const SplashTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0.0)
        return {};
    return {t.d / determinant, -t.b / determinant, -t.c / determinant, t.a / determinant};
}
}

SplashTransform SplashTransformFor(int controllerOrientation, int wantedOrientation, int systemMajor)
{
    const SplashTransform wanted = SplashRotation(wantedOrientation);
    if (systemMajor < 8)
        return wanted;
    const int current = controllerOrientation >= 1 && controllerOrientation <= 4 ? controllerOrientation : 1;
    return Concat(Invert(SplashRotation(current)), wanted);
}

SplashScreen::SplashScreen(const SplashDevice& device, const SplashFlags& flags)
    : m_Device(device), m_Flags(flags), m_BoundsWidth(device.screenWidth), m_BoundsHeight(device.screenHeight)
{
    g_Splash = this;
}

void SplashScreen::setTransform(const SplashTransform& transform)
{
    const SplashTransform change = Concat(Invert(m_Transform), transform);
    const double w = m_BoundsWidth, h = m_BoundsHeight;
    m_Transform = transform;
    m_BoundsWidth = std::fabs(w * change.a + h * change.c);
    m_BoundsHeight = std::fabs(w * change.b + h * change.d);
}

std::vector<uint8_t> SplashScreen::Compose(int width, int height, double pixelsPerPoint) const
{
    if (width <= 0 || height <= 0)
        return {};
    std::vector<uint8_t> picture(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t i = 3; i < picture.size(); i += 4)
        picture[i] = 255;
    const double scale = pixelsPerPoint > 0.0 ? pixelsPerPoint : 1.0;
    const double boundsWidth = m_BoundsWidth * scale, boundsHeight = m_BoundsHeight * scale;
    if (hasImage() && boundsWidth > 0.0 && boundsHeight > 0.0)
    {
        // Each screen pixel back into the splash's own space (the inverse of a rotation is its
        // transpose), then into the image, which is scaled to fill the bounds.
        const SplashTransform& t = m_Transform;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const double px = x + 0.5 - width * 0.5, py = y + 0.5 - height * 0.5;
                const double lx = px * t.a + py * t.b + boundsWidth * 0.5;
                const double ly = px * t.c + py * t.d + boundsHeight * 0.5;
                if (lx < 0.0 || ly < 0.0 || lx >= boundsWidth || ly >= boundsHeight)
                    continue;
                const int u = std::min(m_Width - 1, static_cast<int>(lx / boundsWidth * m_Width));
                const int v = std::min(m_Height - 1, static_cast<int>(ly / boundsHeight * m_Height));
                const uint8_t* from = &m_Pixels[(static_cast<size_t>(v) * m_Width + u) * 4];
                uint8_t* to = &picture[(static_cast<size_t>(y) * width + x) * 4];
                // Over black: the image's alpha darkens it.
                for (int c = 0; c < 3; ++c)
                    to[c] = static_cast<uint8_t>(from[c] * from[3] / 255);
            }
        }
    }
    if (const ActivityIndicator* indicator = ActivityIndicator::Instance())
        indicator->Draw(picture.data(), width, height, scale);
    return picture;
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
        // The shell loads no nibs: a launch-screen nib takes the launch image's place, and
        // the splash stays empty until the first frame.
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
    m_SystemMajor = device.systemMajor;
    m_Splash = std::make_unique<SplashScreen>(device, m_Flags);
    const int current = m_InterfaceOrientation >= 1 && m_InterfaceOrientation <= 4 ? m_InterfaceOrientation : 1;
    m_Splash->updateOrientation(current);
    applySplashTransform(m_Flags.rotating ? current : m_Flags.landscapeOnlyNib ? 3 : 1);
}

void SplashScreenController::applySplashTransform(int orientation)
{
    m_TransformOrientation = orientation;
    if (m_Splash)
        m_Splash->setTransform(SplashTransformFor(m_InterfaceOrientation, orientation, m_SystemMajor));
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

bool SplashScreenController::prefersStatusBarHidden() const
{
    return ::prefersStatusBarHidden();
}

int SplashScreenController::preferredStatusBarStyle() const
{
    return ::preferredStatusBarStyle();
}

bool SplashScreenController::shouldAutorotateToInterfaceOrientation(int orientation) const
{
    switch (orientation)
    {
    case 1:
        return m_Flags.portrait;
    case 2:
        return m_Flags.portraitUpsideDown;
    case 3:
        return m_Flags.landscapeRight;
    case 4:
        return m_Flags.landscapeLeft;
    default:
        return false;
    }
}

void SplashScreenController::willRotateToInterfaceOrientation(int interfaceOrientation)
{
    if (m_Flags.rotating && m_Splash)
        m_Splash->updateOrientation(interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : 1);
    m_InterfaceOrientation = interfaceOrientation;
}

void SplashScreenController::didRotateFromInterfaceOrientation(int)
{
    // A rotating splash turns with its controller; the others are turned back.
    if (!m_Flags.rotating)
        applySplashTransform(m_Flags.landscapeOnlyNib ? 3 : 1);
    else
        m_TransformOrientation = m_InterfaceOrientation;
}

void ShowSplashScreen(UIWindow* window, const SplashDevice& device, const PlistValue& info, int interfaceOrientation)
{
    HideSplashScreen();
    g_OwnedController = std::make_unique<SplashScreenController>();
    g_OwnedController->setInterfaceOrientation(interfaceOrientation);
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
    g_Indicator->m_ContentScale = UIScreen::mainScreen().scale();
    g_Indicator->m_Parent = parent;
    g_Indicator->m_Animating = true;
}

double ActivityIndicator::centerX() const
{
    return m_Parent != nullptr ? m_Parent->bounds().size.width * 0.5 : 0.0;
}

double ActivityIndicator::centerY() const
{
    return m_Parent != nullptr ? m_Parent->bounds().size.height * 0.5 : 0.0;
}

double ActivityIndicator::diameter() const
{
    return m_Style == 0 ? 37.0 : 20.0;
}

void ActivityIndicator::Draw(uint8_t* rgba, int width, int height, double pixelsPerPoint) const
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return;
    const double scale = pixelsPerPoint > 0.0 ? pixelsPerPoint : 1.0;
    const double cx = centerX() * scale, cy = centerY() * scale;
    const double radius = diameter() * 0.5 * scale;
    // Spokes from 45% of the radius out to the rim, a tenth of the diameter wide.
    const double inner = radius * 0.45, halfWidth = radius * 0.1;
    const double grey = m_Style == 0 || m_Style == 1 ? 255.0 : 128.0;
    const double step = 2.0 * M_PI / 12.0;
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius)));
    const int x1 = std::min(width, static_cast<int>(std::ceil(cx + radius)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius)));
    const int y1 = std::min(height, static_cast<int>(std::ceil(cy + radius)));
    for (int y = y0; y < y1; ++y)
    {
        for (int x = x0; x < x1; ++x)
        {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance < inner || distance > radius)
                continue;
            // The nearest spoke, counted clockwise from twelve o'clock. The leading spoke is 0;
            // the indicator turns clockwise, so the fading ones trail counter-clockwise.
            double angle = std::atan2(dx, -dy);
            if (angle < 0.0)
                angle += 2.0 * M_PI;
            const int spoke = static_cast<int>(std::lround(angle / step)) % 12;
            const double off = angle - spoke * step;
            if (std::fabs(distance * std::sin(off)) > halfWidth)
                continue;
            const double alpha = 1.0 - ((12 - spoke) % 12) / 12.0 * 0.85;
            uint8_t* to = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>(std::lround(to[c] * (1.0 - alpha) + grey * alpha));
            to[3] = 255;
        }
    }
}

void ActivityIndicator::Hide()
{
    g_Indicator.reset();
}
