#include "Classes/UI/MovraViewController.h"

#include "Classes/UI/MovraShellView.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/Keyboard.h"
#include "platform/uikit/NSBundle.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/PropertyList.h"

const char* const kMovraMainViewWillAppear = "kMovraMainViewWillAppear";
const char* const kMovraMainViewDidAppear = "kMovraMainViewDidAppear";
const char* const kMovraMainViewWillDisappear = "kMovraMainViewWillDisappear";
const char* const kMovraMainViewDidDisappear = "kMovraMainViewDidDisappear";
const char* const kMovraViewWillRotate = "kMovraViewWillRotate";
const char* const kMovraViewDidRotate = "kMovraViewDidRotate";

namespace
{
bool g_AnimationsEnabled = true;
}

int ConvertToMovraScreenOrientation(int interfaceOrientation, int* enabledBit)
{
    const int orientation = interfaceOrientation >= 1 && interfaceOrientation <= 4 ? interfaceOrientation : 1;
    if (enabledBit)
        *enabledBit = 1 << (orientation - 1);
    return orientation;
}

UIInterfaceOrientation ConvertToIosScreenOrientation(int orientation)
{
    return orientation >= 1 && orientation <= 4 ? static_cast<UIInterfaceOrientation>(orientation)
                                                : UIInterfaceOrientationPortrait;
}

int AutorotationSupportedOrientations(int requestedOrientation, int enabledBits)
{
    if (requestedOrientation == 5)
    {
        int mask = 0;
        if (enabledBits & 1)
            mask |= kInterfaceMaskPortrait;
        if (enabledBits & 2)
            mask |= kInterfaceMaskPortraitUpsideDown;
        if (enabledBits & 4)
            mask |= kInterfaceMaskLandscapeRight;
        if (enabledBits & 8)
            mask |= kInterfaceMaskLandscapeLeft;
        return mask;
    }
    const int fixed = FixedControllerOrientations(requestedOrientation);
    return fixed != 0 ? fixed : kInterfaceMaskPortrait;
}

int FixedControllerOrientations(int orientation)
{
    switch (orientation)
    {
    case 1: return kInterfaceMaskPortrait;
    case 2: return kInterfaceMaskPortraitUpsideDown;
    case 3: return kInterfaceMaskLandscapeRight;
    case 4: return kInterfaceMaskLandscapeLeft;
    default: return 0;
    }
}

bool StatusBarHiddenFromInfo(const PlistValue& info)
{
    const PlistValue::Dictionary* entries = info.AsDictionary();
    if (entries == nullptr)
        return true;
    auto found = entries->find("UIStatusBarHidden");
    if (found == entries->end())
        return true;
    if (const bool* value = found->second.AsBoolean())
        return *value;
    if (const int64_t* value = found->second.AsInteger())
        return *value != 0;
    return true;
}

int StatusBarStyleFromInfo(const PlistValue& info)
{
    const PlistValue::Dictionary* entries = info.AsDictionary();
    if (entries == nullptr)
        return 0;
    auto found = entries->find("UIStatusBarStyle");
    const std::string* style = found == entries->end() ? nullptr : found->second.AsString();
    if (style && (*style == "UIStatusBarStyleBlackOpaque" || *style == "UIStatusBarStyleBlackTranslucent"))
        return 1;
    return 0;
}

bool prefersStatusBarHidden()
{
    static const bool hidden = StatusBarHiddenFromInfo(NSBundle::mainBundle().infoDictionary());
    return hidden;
}

int preferredStatusBarStyle()
{
    static const int style = StatusBarStyleFromInfo(NSBundle::mainBundle().infoDictionary());
    return style;
}

MovraViewControllerBase::MovraViewControllerBase() = default;

void MovraViewControllerBase::assignMovraView(MovraShellView* view)
{
    _movraView = view;
    setView(view);
}

bool MovraViewControllerBase::prefersStatusBarHidden() const
{
    return ::prefersStatusBarHidden();
}

int MovraViewControllerBase::preferredStatusBarStyle() const
{
    return ::preferredStatusBarStyle();
}

bool MovraViewControllerBase::AreAnimationsEnabled()
{
    return g_AnimationsEnabled;
}

void MovraViewControllerBase::SetAnimationsEnabled(bool enabled)
{
    g_AnimationsEnabled = enabled;
}

void MovraViewControllerBase::willRotateToInterfaceOrientation(int interfaceOrientation, double)
{
    SetAnimationsEnabled(MovraUseOSAutorotation());
    if (_movraView)
        _movraView->willRotateTo(ConvertToMovraScreenOrientation(interfaceOrientation));
    KeyboardDelegate::StartReorientation();
    m_InterfaceOrientation = interfaceOrientation;
}

void MovraViewControllerBase::didRotateFromInterfaceOrientation(int)
{
    if (_movraView)
    {
        _movraView->layoutSubviews();
        _movraView->didRotate();
    }
    SetAnimationsEnabled(true);
    KeyboardDelegate::FinishReorientation();
}

void MovraViewControllerBase::viewWillAppear(bool)
{
    NSNotificationCenter::defaultCenter().postNotification(kMovraMainViewWillAppear, this);
}

void MovraViewControllerBase::viewDidAppear(bool)
{
    NSNotificationCenter::defaultCenter().postNotification(kMovraMainViewDidAppear, this);
}

void MovraViewControllerBase::viewWillDisappear(bool)
{
    NSNotificationCenter::defaultCenter().postNotification(kMovraMainViewWillDisappear, this);
}

void MovraViewControllerBase::viewDidDisappear(bool)
{
    NSNotificationCenter::defaultCenter().postNotification(kMovraMainViewDidDisappear, this);
}

int RotationForDeviceOrientation(int allowedMask, int current, int deviceOrientation)
{
    auto allowed = [allowedMask](int orientation) {
        return orientation >= 1 && orientation <= 4 && (allowedMask & (1 << orientation)) != 0;
    };
    int target = deviceOrientation;
    if (!allowed(target))
    {
        if (allowed(current))
            return 0;
        target = 0;
        for (int orientation = 1; orientation <= 4 && target == 0; ++orientation)
            if (allowed(orientation))
                target = orientation;
    }
    return target != current ? target : 0;
}

int MovraDefaultViewController::supportedInterfaceOrientations() const
{
    const int requested = MovraRequestedOrientation();
    int enabled = 0;
    if (ScreenManager* manager = GetScreenManagerPtr())
        enabled = manager->GetEnabledOrientations();
    return AutorotationSupportedOrientations(requested, enabled);
}
