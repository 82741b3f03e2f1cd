#pragma once
// Advertising views. No ad network on this platform: the ad views stand in with a house
// image from the data folder that "loads" after a number of frames, or fails, as the
// environment variable MOVRA_ADS asks ("load", the default, or "fail").
// MovraADBanner keeps a banner or medium rectangle at a position code inside its parent,
// below the parent's bottom edge until shown; MovraInterstitialAd covers the game and
// pauses it while shown. Pausing, script events and orientation go through AdKitHost.
#include <functional>
#include <string>

#include "platform/uikit/UIView.h"

// What the ads need of the player; unset members do nothing.
struct AdKitHost
{
    std::function<void(bool paused)> pause;
    // 2 banner action finished, 3 banner loaded, 4 interstitial loaded.
    std::function<void(int event)> raiseEvent;
    std::function<void()> adoptRootOrientation;
    // Ad views take touches in the main view's coordinates (mode 1); 0 clears it.
    std::function<void(const UIView* view, int mode)> setTouchMode;
};
void AdKitSetHost(const AdKitHost& host);
const AdKitHost& AdKitGetHost();

// The house image shown by every loaded ad ("" for none) and the frames a load takes.
void AdKitSetHouseImage(const std::string& name);
void AdKitSetLoadFrames(int frames);
// Advances every ad view by one frame: due loads finish or fail.
void AdKitTick();

class ADBannerView;
class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() = default;
    virtual bool bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication) = 0;
    virtual void bannerViewActionDidFinish(ADBannerView&) = 0;
    virtual void bannerViewDidLoadAd(ADBannerView&) = 0;
    virtual void bannerViewDidFailToReceiveAd(ADBannerView&, const std::string& error) = 0;
};

// Type 0 a 320 x 50 banner, type 1 a 300 x 250 medium rectangle.
class ADBannerView : public UIImageView
{
public:
    explicit ADBannerView(int adType);
    ~ADBannerView() override;
    const char* className() const override { return "ADBannerView"; }
    int adType() const { return m_Type; }
    void setDelegate(ADBannerViewDelegate* delegate) { m_Delegate = delegate; }
    bool isBannerLoaded() const { return m_Loaded; }
    CGSize sizeThatFits(const CGSize& parent) const;
    double contentScale = 1.0;
    int autoresizingMask = 0;
    // A tap on a loaded ad starts its action inside the application.
    void touchUpInside() override;
    // Ends a running action (the stand-in's action ends on the next tap or at once here).
    void finishAction();
    bool actionRunning() const { return m_Action; }
    void Tick();

private:
    int m_Type;
    ADBannerViewDelegate* m_Delegate = nullptr;
    int m_Frames = 0;
    bool m_Loaded = false;
    bool m_Failed = false;
    bool m_Action = false;
};

class MovraADBanner : public ADBannerViewDelegate
{
public:
    MovraADBanner(UIView* parent, int layout, int adType = 0);
    ~MovraADBanner() override;
    MovraADBanner(const MovraADBanner&) = delete;
    MovraADBanner& operator=(const MovraADBanner&) = delete;

    void layoutBanner(int layout);
    void positionForUserLayout(const CGPoint& centre);
    void showBanner(bool show);
    ADBannerView& view() { return *m_View; }
    bool adVisible() const { return m_ShowingBanner; }
    // The centre the banner is placed at (in the parent).
    CGPoint center() const;

    void orientationWillChange();
    void orientationDidChange(int contentOrientation);
    int orientation() const { return m_Orientation; }

    bool bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(ADBannerView&) override;
    void bannerViewDidLoadAd(ADBannerView&) override;
    void bannerViewDidFailToReceiveAd(ADBannerView&, const std::string& error) override;

private:
    double layoutX(const UIView& parent, double w) const;
    double layoutY(const UIView& parent, double h) const;
    void layoutBannerImpl();

    ADBannerView* m_View;
    CGPoint m_UserLayoutCenter;
    int m_BannerLayout;
    bool m_ShowingBanner = false;
    int m_Orientation = 1;
};

// Pure placement of an ad of size (w, h) in a parent of size (W, H).
CGPoint AdBannerCenter(int layout, int adType, bool showing, const CGPoint& manual, double W, double H, double w,
                       double h);

class ADInterstitialAd;
class MovraInterstitialAd
{
public:
    // controller: the view the ad covers (not owned).
    MovraInterstitialAd(UIView* controller, bool autoReload);
    ~MovraInterstitialAd();
    MovraInterstitialAd(const MovraInterstitialAd&) = delete;
    MovraInterstitialAd& operator=(const MovraInterstitialAd&) = delete;

    void show();
    void unloadAD();
    void reloadAD();
    ADInterstitialAd* view() { return m_View; }
    // Main-view notifications.
    void viewDidDisappear();
    void viewWillAppear();
    // The ad's delegate side.
    bool interstitialAdActionShouldBegin(bool) { return true; }
    void interstitialAdDidFail(const std::string& error);
    void interstitialAdDidUnload();
    void interstitialAdActionDidFinish();
    void interstitialAdDidLoad();

    // 0 idle, 1 presenting, 2 the main view has disappeared behind the ad.
    static int State();

private:
    ADInterstitialAd* m_View = nullptr;
    UIView* m_PresentController;
    bool m_AutoReload;
};

// The full-screen ad: a view over its controller while presented; closing it tells the owner.
class ADInterstitialAd : public UIImageView
{
public:
    explicit ADInterstitialAd(MovraInterstitialAd* owner);
    ~ADInterstitialAd() override;
    const char* className() const override { return "ADInterstitialAd"; }
    void clearDelegate() { m_Owner = nullptr; }
    bool isLoaded() const { return m_Loaded; }
    void presentFromViewController(UIView* controller);
    // The user closes the ad.
    void dismiss();
    void touchUpInside() override { dismiss(); }
    void Tick();

private:
    MovraInterstitialAd* m_Owner;
    int m_Frames = 0;
    bool m_Loaded = false;
    bool m_Failed = false;
};
