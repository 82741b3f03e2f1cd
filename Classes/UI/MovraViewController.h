#pragma once
// Orientation and the root view controllers: conversion between interface and engine
// orientations, the masks the automatic-rotation and fixed controllers allow, the status
// bar's answers from the information property list, and the controllers that forward
// rotations and appearance to the main view.
#include <string>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

class MovraShellView;
class PlistValue;

// UIKit's interface-orientation masks.
enum
{
    kInterfaceMaskPortrait = 2,
    kInterfaceMaskPortraitUpsideDown = 4,
    kInterfaceMaskLandscapeRight = 8,
    kInterfaceMaskLandscapeLeft = 16,
};

// Interface orientation to engine orientation (identity for 1..4, else portrait); the
// enabled-orientation bit of the result (1, 2, 4, 8; 1 for anything else) when asked.
int ConvertToMovraScreenOrientation(int interfaceOrientation, int* enabledBit = nullptr);
// Engine orientation to interface orientation (identity for 1..4, else portrait).
UIInterfaceOrientation ConvertToIosScreenOrientation(int orientation);

// The automatic-rotation controller's mask for a requested orientation and the screen
// manager's enabled bits: under request 5 the union of the enabled ones, for 1..4 the single
// mask, otherwise portrait.
int AutorotationSupportedOrientations(int requestedOrientation, int enabledBits);
// Where a controller allowing `allowedMask` and showing interface orientation `current`
// turns when the device is in `deviceOrientation` (1..4): there when allowed; else nowhere
// while `current` is allowed, or to the first allowed of 1..4. 0 when it stays.
int RotationForDeviceOrientation(int allowedMask, int current, int deviceOrientation);
// The fixed controller's mask for an engine orientation 1..4 (0 for others).
int FixedControllerOrientations(int orientation);

// The status bar's answers from an information dictionary: hidden unless "UIStatusBarHidden"
// says false; style 1 (light content) for the two black styles, else 0.
bool StatusBarHiddenFromInfo(const PlistValue& info);
int StatusBarStyleFromInfo(const PlistValue& info);
// The main bundle's answers, read once and kept.
bool prefersStatusBarHidden();
int preferredStatusBarStyle();

// Main-view notifications.
extern const char* const kMovraMainViewWillAppear;
extern const char* const kMovraMainViewDidAppear;
extern const char* const kMovraMainViewWillDisappear;
extern const char* const kMovraMainViewDidDisappear;
extern const char* const kMovraViewWillRotate;
extern const char* const kMovraViewDidRotate;

class MovraViewControllerBase : public UIViewController
{
public:
    MovraViewControllerBase();
    virtual ~MovraViewControllerBase() = default;
    MovraViewControllerBase(const MovraViewControllerBase&) = delete;
    MovraViewControllerBase& operator=(const MovraViewControllerBase&) = delete;

    // The main view becomes the controller's root view too (null lets it go).
    void assignMovraView(MovraShellView* view);
    MovraShellView* movraView() const { return _movraView; }

    virtual int supportedInterfaceOrientations() const { return kInterfaceMaskPortrait; }
    virtual bool shouldAutorotate() const { return true; }
    bool prefersStatusBarHidden() const;
    int preferredStatusBarStyle() const;

    void willRotateToInterfaceOrientation(int interfaceOrientation, double duration);
    void didRotateFromInterfaceOrientation(int fromInterfaceOrientation);
    void viewWillAppear(bool animated);
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated);
    void viewDidDisappear(bool animated) override;

    // The interface orientation the controller is in.
    int interfaceOrientation() const { return m_InterfaceOrientation; }
    void setInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }
    // UIView animations as the rotation leaves them.
    static bool AreAnimationsEnabled();
    static void SetAnimationsEnabled(bool enabled);

private:
    MovraShellView* _movraView = nullptr;
    int m_InterfaceOrientation = UIInterfaceOrientationPortrait;
};

// The automatic-rotation controller; its answers follow the engine's request.
class MovraDefaultViewController : public MovraViewControllerBase
{
public:
    int supportedInterfaceOrientations() const override;
};

template <int Mask>
class MovraFixedViewController : public MovraViewControllerBase
{
public:
    int supportedInterfaceOrientations() const override { return Mask; }
};
typedef MovraFixedViewController<kInterfaceMaskPortrait> MovraPortraitOnlyViewController;
typedef MovraFixedViewController<kInterfaceMaskPortraitUpsideDown> MovraPortraitUpsideDownOnlyViewController;
typedef MovraFixedViewController<kInterfaceMaskLandscapeRight> MovraLandscapeLeftOnlyViewController;
typedef MovraFixedViewController<kInterfaceMaskLandscapeLeft> MovraLandscapeRightOnlyViewController;
