#include "platform/services/AdKit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace
{
const char* const kWillRotate = "kMovraViewWillRotate";
const char* const kDidRotate = "kMovraViewDidRotate";
const char* const kMainViewWillAppear = "kMovraMainViewWillAppear";
const char* const kMainViewDidDisappear = "kMovraMainViewDidDisappear";

AdKitHost& Host()
{
    static AdKitHost s_host;
    return s_host;
}

std::string& HouseImage()
{
    static std::string s_image = "house_ad.png";
    return s_image;
}

int& LoadFrames()
{
    static int s_frames = 30;
    return s_frames;
}

// One state for all interstitials: show sets 1, viewDidDisappear moves 1 to 2 and pauses,
// viewWillAppear moves 2 to 0 and resumes. Where several objects observe the same notification,
// the first changes the state and the rest return, so the host is paused or resumed once.
int g_InterstitialState = 0;

std::vector<ADBannerView*>& Banners()
{
    static std::vector<ADBannerView*> s_list;
    return s_list;
}

std::vector<ADInterstitialAd*>& Interstitials()
{
    static std::vector<ADInterstitialAd*> s_list;
    return s_list;
}

// The variable is read when a load falls due, not at startup. Unset or any value other than "fail"
// means the load succeeds.
bool AdsFail()
{
    const char* mode = std::getenv("MOVRA_ADS");
    return mode != nullptr && std::strcmp(mode, "fail") == 0;
}

void Pause(bool paused)
{
    if (Host().pause)
        Host().pause(paused);
}

void Raise(int event)
{
    if (Host().raiseEvent)
        Host().raiseEvent(event);
}

void AdoptOrientation()
{
    if (Host().adoptRootOrientation)
        Host().adoptRootOrientation();
}

// The lists hold plain pointers they do not own, so each destructor must call this or AdKitTick
// would reach a deleted view.
template <typename T>
void Forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}

void AdKitSetHost(const AdKitHost& host)
{
    Host() = host;
}

const AdKitHost& AdKitGetHost()
{
    return Host();
}

void AdKitSetHouseImage(const std::string& name)
{
    HouseImage() = name;
}

void AdKitSetLoadFrames(int frames)
{
    // A negative count becomes 0. Both 0 and 1 finish the load on an ad's first tick, since the
    // frame counter is raised before it is compared.
    LoadFrames() = std::max(frames, 0);
}

void AdKitTick()
{
    // A delegate may destroy ads while they tick: walk copies, skipping the departed.
    const std::vector<ADBannerView*> banners = Banners();
    for (ADBannerView* banner : banners)
        if (std::find(Banners().begin(), Banners().end(), banner) != Banners().end())
            banner->Tick();
    // Copied after the banners have ticked, so interstitials created or destroyed by a banner's
    // delegate are taken into account. One created during the loop below starts counting on the
    // next frame.
    const std::vector<ADInterstitialAd*> ads = Interstitials();
    for (ADInterstitialAd* ad : ads)
        if (std::find(Interstitials().begin(), Interstitials().end(), ad) != Interstitials().end())
            ad->Tick();
}

ADBannerView::ADBannerView(int adType) : m_Type(adType)
{
    setFrame(adType == 1 ? CGRectMake(0, 0, 300, 250) : CGRectMake(0, 0, 320, 50));
    setBackgroundColor(UIColor{0.2f, 0.2f, 0.2f, 1.0f});
    Banners().push_back(this);
}

ADBannerView::~ADBannerView()
{
    Forget(Banners(), this);
}

CGSize ADBannerView::sizeThatFits(const CGSize& parent) const
{
    CGSize size = m_Type == 1 ? CGSize{300, 250} : CGSize{320, 50};
    // Each side is clipped on its own, without keeping proportions: a 300 x 250 rectangle in a
    // parent 280 wide and 480 high becomes 280 x 250.
    size.width = std::min(size.width, parent.width);
    size.height = std::min(size.height, parent.height);
    return size;
}

void ADBannerView::Tick()
{
    // With the default of 30 frames the first 29 ticks return here and the 30th goes on. Loaded
    // and failed are both final, so the delegate hears of one outcome once.
    if (m_Loaded || m_Failed || ++m_Frames < LoadFrames())
        return;
    if (AdsFail())
    {
        m_Failed = true;
        if (m_Delegate)
            m_Delegate->bannerViewDidFailToReceiveAd(*this, "No ad is available.");
        return;
    }
    m_Loaded = true;
    // The name is taken at load time; a later AdKitSetHouseImage affects only ads that load after
    // it.
    setImageName(HouseImage());
    if (m_Delegate)
        m_Delegate->bannerViewDidLoadAd(*this);
}

void ADBannerView::touchUpInside()
{
    if (!m_Loaded || m_Delegate == nullptr)
        return;
    // Taps alternate: one starts the action if the delegate agrees, the next ends it.
    if (m_Action)
    {
        finishAction();
        return;
    }
    m_Action = m_Delegate->bannerViewActionShouldBegin(*this, false);
}

void ADBannerView::finishAction()
{
    if (!m_Action)
        return;
    // Cleared before the delegate is told, so a nested finishAction call returns early.
    m_Action = false;
    if (m_Delegate)
        m_Delegate->bannerViewActionDidFinish(*this);
}

// Returns the ad's centre, not its corner. For a rectangle, bits 0-1 of the layout choose the
// vertical place and bits 2-3 the horizontal one; a banner uses bit 0 alone and is always centred
// across. Layout 6 for a 300 x 250 rectangle in 1024 x 768 gives (6 >> 2) & 3 = 1, so x = 1024 -
// 150 = 874, and 6 & 3 = 2, so y = 384.
CGPoint AdBannerCenter(int layout, int adType, bool showing, const CGPoint& manual, double W, double H, double w,
                       double h)
{
    CGPoint centre;
    const bool rectangle = adType == 1;
    if (!rectangle)
        centre.x = W / 2.0;
    else if (layout == -1)
        centre.x = manual.x;
    else
    {
        switch ((layout >> 2) & 3)
        {
        case 0: centre.x = w / 2.0; break;
        case 1: centre.x = W - w / 2.0; break;
        case 2: centre.x = W / 2.0; break;
        default: centre.x = manual.x; break;
        }
    }
    if (!showing)
        centre.y = H + h;
    else if (layout == -1)
        centre.y = manual.y;
    else
    {
        // The -1 test has to come first: -1 & 1 is 1, which would put a manually placed banner at
        // the bottom.
        switch (layout & (rectangle ? 3 : 1))
        {
        case 0: centre.y = h / 2.0; break;
        case 1: centre.y = H - h / 2.0; break;
        case 2: centre.y = H / 2.0; break;
        default: centre.y = manual.y; break;
        }
    }
    return centre;
}

MovraADBanner::MovraADBanner(UIView* parent, int layout, int adType)
    : m_View(new ADBannerView(adType)), m_BannerLayout(layout)
{
    m_View->contentScale = UIScreen::mainScreen().scale();
    if (parent)
        m_View->setFrame(parent->bounds());
    m_View->autoresizingMask = 18;
    m_View->setDelegate(this);
    if (parent)
        parent->addSubview(m_View);
    // Needs the superview set by addSubview above. It replaces the parent-sized frame with the
    // fitted one, below the bottom edge because m_ShowingBanner starts false.
    layoutBannerImpl();
    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    centre.addObserver(this, kWillRotate, [this](const std::string&, void*) { orientationWillChange(); });
    centre.addObserver(this, kDidRotate, [this](const std::string&, void*) {
        UIApplication* application = UIApplication::sharedApplication();
        orientationDidChange(application ? static_cast<int>(application->statusBarOrientation()) : 1);
    });
    if (AdKitGetHost().setTouchMode)
        AdKitGetHost().setTouchMode(m_View, 1);
}

MovraADBanner::~MovraADBanner()
{
    // The observers capture this, so they go first. The touch mode is cleared while the view still
    // exists.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (AdKitGetHost().setTouchMode)
        AdKitGetHost().setTouchMode(m_View, 0);
    m_View->setDelegate(nullptr);
    m_View->removeFromSuperview();
    delete m_View;
}

CGPoint MovraADBanner::center() const
{
    const CGRect f = m_View->frame();
    return CGPoint{f.origin.x + f.size.width / 2.0, f.origin.y + f.size.height / 2.0};
}

void MovraADBanner::layoutBannerImpl()
{
    UIView* parent = m_View->superview();
    if (parent == nullptr)
        return;
    const CGSize size = m_View->sizeThatFits(parent->frame().size);
    const CGPoint c = AdBannerCenter(m_BannerLayout, m_View->adType(), m_ShowingBanner, m_UserLayoutCenter,
                                     parent->frame().size.width, parent->frame().size.height, size.width, size.height);
    // Turns the centre into a top-left origin: a 320 x 50 banner centred at (512, 25) gets the
    // origin (352, 0).
    m_View->setFrame(CGRectMake(c.x - size.width / 2.0, c.y - size.height / 2.0, size.width, size.height));
}

void MovraADBanner::layoutBanner(int layout)
{
    m_BannerLayout = layout;
    layoutBannerImpl();
}

void MovraADBanner::positionForUserLayout(const CGPoint& centre)
{
    m_UserLayoutCenter = centre;
    layoutBannerImpl();
}

void MovraADBanner::showBanner(bool show)
{
    // Unhidden even when show is false: a banner is put away by moving it below the parent, while
    // hiding is used only during rotation.
    m_View->setHidden(false);
    m_ShowingBanner = show;
    layoutBannerImpl();
}

void MovraADBanner::orientationWillChange()
{
    m_View->setHidden(true);
}

void MovraADBanner::orientationDidChange(int contentOrientation)
{
    // m_ShowingBanner outlives the rotation, so only a banner that was showing reappears. One that
    // was not stays hidden until showBanner is called.
    if (m_ShowingBanner)
        m_View->setHidden(false);
    m_Orientation = contentOrientation >= 1 && contentOrientation <= 4 ? contentOrientation : 1;
    layoutBannerImpl();
}

bool MovraADBanner::bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        Pause(true);
    return true;
}

void MovraADBanner::bannerViewActionDidFinish(ADBannerView&)
{
    // The root orientation is adopted before the game resumes, and the script event follows last.
    AdoptOrientation();
    Pause(false);
    Raise(2);
}

void MovraADBanner::bannerViewDidLoadAd(ADBannerView&)
{
    Raise(3);
}

void MovraADBanner::bannerViewDidFailToReceiveAd(ADBannerView&, const std::string& error)
{
    std::printf("ADBannerView error: %s\n", error.c_str());
    // Moves the banner off the parent's visible area, so a failed load leaves no empty box on
    // screen.
    m_ShowingBanner = false;
    layoutBannerImpl();
}

int MovraInterstitialAd::State()
{
    return g_InterstitialState;
}

MovraInterstitialAd::MovraInterstitialAd(UIView* controller, bool autoReload)
    : m_PresentController(controller), m_AutoReload(autoReload)
{
    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    centre.addObserver(this, kMainViewDidDisappear, [this](const std::string&, void*) { viewDidDisappear(); });
    centre.addObserver(this, kMainViewWillAppear, [this](const std::string&, void*) { viewWillAppear(); });
    m_View = new ADInterstitialAd(this);
}

MovraInterstitialAd::~MovraInterstitialAd()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    unloadAD();
}

void MovraInterstitialAd::show()
{
    // An unloaded ad presents nothing: its state stays, so no later disappearance of a view
    // pauses the game.
    if (m_View == nullptr)
        return;
    // Set before presenting, because viewDidDisappear, which answers the notification posted
    // there, acts only in state 1.
    g_InterstitialState = 1;
    m_View->presentFromViewController(m_PresentController);
}

void MovraInterstitialAd::viewDidDisappear()
{
    if (g_InterstitialState != 1)
        return;
    Pause(true);
    g_InterstitialState = 2;
}

void MovraInterstitialAd::viewWillAppear()
{
    if (g_InterstitialState != 2)
        return;
    Pause(false);
    g_InterstitialState = 0;
}

// Deleting the ad also takes it off its parent and out of the tick list. Afterwards m_View is null
// and show does nothing until reloadAD.
void MovraInterstitialAd::unloadAD()
{
    if (m_View == nullptr)
        return;
    m_View->clearDelegate();
    delete m_View;
    m_View = nullptr;
}

void MovraInterstitialAd::reloadAD()
{
    unloadAD();
    m_View = new ADInterstitialAd(this);
}

void MovraInterstitialAd::interstitialAdDidFail(const std::string& error)
{
    std::printf("ADInterstitialAd error: %s\n", error.c_str());
    // Deletes the ad whose Tick made this call, so that Tick returns without touching its members.
    // While loads keep failing, each replacement fails in turn after its own full count of frames.
    reloadAD();
}

void MovraInterstitialAd::interstitialAdDidUnload()
{
    AdoptOrientation();
    if (m_AutoReload)
        reloadAD();
    else
        unloadAD();
}

void MovraInterstitialAd::interstitialAdActionDidFinish()
{
    interstitialAdDidUnload();
}

void MovraInterstitialAd::interstitialAdDidLoad()
{
    Raise(4);
}

ADInterstitialAd::ADInterstitialAd(MovraInterstitialAd* owner) : m_Owner(owner)
{
    setBackgroundColor(UIColor{0.0f, 0.0f, 0.0f, 1.0f});
    Interstitials().push_back(this);
}

ADInterstitialAd::~ADInterstitialAd()
{
    Forget(Interstitials(), this);
    removeFromSuperview();
}

void ADInterstitialAd::Tick()
{
    if (m_Loaded || m_Failed || ++m_Frames < LoadFrames())
        return;
    if (AdsFail())
    {
        m_Failed = true;
        if (m_Owner)
            m_Owner->interstitialAdDidFail("No ad is available.");
        return;
    }
    m_Loaded = true;
    setImageName(HouseImage());
    if (m_Owner)
        m_Owner->interstitialAdDidLoad();
}

void ADInterstitialAd::presentFromViewController(UIView* controller)
{
    if (controller == nullptr)
        return;
    setFrame(controller->bounds());
    controller->addSubview(this);
    // The main view goes behind the ad, as the system tells it.
    NSNotificationCenter::defaultCenter().postNotification(kMainViewDidDisappear, controller);
}

void ADInterstitialAd::dismiss()
{
    UIView* controller = superview();
    if (controller == nullptr)
        return;
    removeFromSuperview();
    // Held in a local so that the last step does not read this ad after the observers have run.
    // They resume the game before the owner replaces or unloads the ad.
    MovraInterstitialAd* owner = m_Owner;
    NSNotificationCenter::defaultCenter().postNotification(kMainViewWillAppear, controller);
    // The owner may replace this ad: nothing of it is touched afterwards.
    if (owner)
        owner->interstitialAdActionDidFinish();
}
