/*
 * Drives banners and full-screen ads through loading, taps, failure and removal, and checks what
 * they ask of the game around them. Ads reach the game only through the callbacks of an AdKitHost,
 * which the fixture fills with functions that write to a log. Time passes by AdKitTick alone, so
 * loading or failing needs the configured number of ticks. MOVRA_ADS chooses whether an ad fails,
 * and touching a view stands for the player's tap.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/services/AdKit.h"
#include "platform/uikit/NSNotificationCenter.h"

namespace
{
struct Recorded
{
    std::vector<bool> pauses;
    std::vector<int> events;
    std::vector<int> touchModes;
    int orientations = 0;
};

// The host's effects recorded; MOVRA_ADS as the test asks.
class AdKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("MOVRA_ADS");
        // With 3 set here, an ad finishes loading or fails within three ticks, which is why the
        // tests call Frames(3).
        AdKitSetLoadFrames(3);
        AdKitHost host;
        host.pause = [this](bool paused) { log.pauses.push_back(paused); };
        host.raiseEvent = [this](int event) { log.events.push_back(event); };
        host.adoptRootOrientation = [this] { ++log.orientations; };
        host.setTouchMode = [this](const UIView*, int mode) { log.touchModes.push_back(mode); };
        AdKitSetHost(host);
    }
    void TearDown() override
    {
        // The callbacks hold the fixture's address, so an empty host replaces them before the
        // fixture is destroyed.
        AdKitSetHost(AdKitHost());
        unsetenv("MOVRA_ADS");
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            AdKitTick();
    }
    Recorded log;
    UIView parent{CGRectMake(0, 0, 480, 320)};
};
}

TEST(AdBannerLayout, PositionCodes)
{
    const CGPoint manual{100, 60};
    // Positions are centres. A shown banner at the bottom has y = 320 - 50 / 2 = 295; a hidden one
    // sits a full height below the parent, at 320 + 50 = 370. Rectangle code 5 is the bottom right
    // corner: 480 - 150 = 330 and 320 - 125 = 195. Codes 15 and -1 take the manual point for a
    // rectangle, but a banner with -1 takes only its y and stays centred at x 240. Hiding replaces
    // y alone, so the last row keeps x 100 and gets y 320 + 250 = 570.
    struct Case
    {
        int layout, type;
        bool showing;
        double x, y;
    };
    // Parent 480 x 320; banner 320 x 50, rectangle 300 x 250.
    const Case cases[] = {
        {1, 0, true, 240, 295},  {1, 0, false, 240, 370}, {0, 0, true, 240, 25},
        {2, 0, true, 240, 25},   // only bit 0 counts for a banner
        {10, 1, true, 240, 160}, {5, 1, true, 330, 195}, {0, 1, true, 150, 125},
        {15, 1, true, 100, 60},  {-1, 1, true, 100, 60}, {-1, 0, true, 240, 60},
        {-1, 1, false, 100, 570},
    };
    for (const Case& c : cases)
    {
        const double w = c.type == 1 ? 300 : 320;
        const double h = c.type == 1 ? 250 : 50;
        const CGPoint p = AdBannerCenter(c.layout, c.type, c.showing, manual, 480, 320, w, h);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.layout << " type " << c.type;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.layout << " type " << c.type;
    }
}

TEST_F(AdKitTest, BannerShowsLoadsActsAndRotates)
{
    {
        MovraADBanner banner(&parent, 1);
        ASSERT_EQ(banner.view().superview(), &parent);
        EXPECT_EQ(log.touchModes, std::vector<int>{1});
        // A new banner waits below the parent until it is shown.
        EXPECT_DOUBLE_EQ(banner.center().y, 320 + 50);
        banner.showBanner(true);
        EXPECT_DOUBLE_EQ(banner.center().x, 240);
        EXPECT_DOUBLE_EQ(banner.center().y, 295);
        Frames(3);
        EXPECT_TRUE(banner.view().isBannerLoaded());
        EXPECT_EQ(log.events, std::vector<int>{3});
        // A tap starts the action (the game pauses); the next ends it.
        banner.view().touchUpInside();
        // The same touch has the opposite effect the second time, because the action is now
        // running. Event 2 and the request to adopt the orientation have each arrived once when it
        // ends.
        banner.view().touchUpInside();
        EXPECT_EQ(log.pauses, (std::vector<bool>{true, false}));
        EXPECT_EQ(log.events, (std::vector<int>{3, 2}));
        EXPECT_EQ(log.orientations, 1);

        NSNotificationCenter::defaultCenter().postNotification("kMovraViewWillRotate", nullptr);
        EXPECT_TRUE(banner.view().isHidden());
        NSNotificationCenter::defaultCenter().postNotification("kMovraViewDidRotate", nullptr);
        EXPECT_FALSE(banner.view().isHidden());
        // An orientation of 9 is not accepted, and the old value stays.
        banner.orientationDidChange(9);
        EXPECT_EQ(banner.orientation(), 1);
    }
    // Leaving the scope destroyed the banner, which took its view out of the parent, set the touch
    // mode back to 0 and stopped observing rotations.
    EXPECT_TRUE(parent.subviews().empty());
    EXPECT_EQ(log.touchModes, (std::vector<int>{1, 0}));
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount("kMovraViewWillRotate"), 0);
}

TEST_F(AdKitTest, FailedBannerMovesBelowTheScreen)
{
    setenv("MOVRA_ADS", "fail", 1);
    MovraADBanner banner(&parent, 10, 1);
    banner.showBanner(true);
    // Code 10 centres the rectangle, at 320 / 2 = 160, before any ad has loaded.
    EXPECT_DOUBLE_EQ(banner.center().y, 160);
    testing::internal::CaptureStdout();
    Frames(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: No ad is available.\n");
    EXPECT_FALSE(banner.adVisible());
    // Failure gives the same place as hiding, one banner height below the parent, and raises no
    // loaded event.
    EXPECT_DOUBLE_EQ(banner.center().y, 320 + 250);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(AdKitTest, InterstitialPausesWhileItCoversTheGame)
{
    MovraInterstitialAd ad(&parent, true);
    Frames(3);
    EXPECT_EQ(log.events, std::vector<int>{4});
    ad.show();
    // The state is static, so it is shared by all interstitials: 2 while one covers the game and 0
    // after it is dismissed.
    EXPECT_EQ(MovraInterstitialAd::State(), 2);
    EXPECT_EQ(log.pauses, std::vector<bool>{true});
    ASSERT_EQ(parent.subviews().size(), 1u);
    parent.subviews()[0]->touchUpInside();
    EXPECT_EQ(MovraInterstitialAd::State(), 0);
    EXPECT_EQ(log.pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(parent.subviews().empty());
    // Reloaded: a new ad that loads again.
    ASSERT_NE(ad.view(), nullptr);
    EXPECT_FALSE(ad.view()->isLoaded());
    Frames(3);
    EXPECT_EQ(log.events, (std::vector<int>{4, 4}));
    EXPECT_EQ(log.orientations, 1);

    // Without reloading the dismissed ad is gone; a failure reloads.
    MovraInterstitialAd once(&parent, false);
    // No tick has passed since this ad was made, yet showing it has to add a view, since the next
    // line touches the parent's first one.
    once.show();
    parent.subviews()[0]->touchUpInside();
    EXPECT_EQ(once.view(), nullptr);
    // With no ad left, showing does nothing and the state stays 0.
    once.show();
    EXPECT_EQ(MovraInterstitialAd::State(), 0);
    setenv("MOVRA_ADS", "fail", 1);
    testing::internal::CaptureStdout();
    once.reloadAD();
    Frames(3);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ADInterstitialAd error: No ad is available."),
              std::string::npos);
    // A failed ad is replaced even though this object was told not to reload after a dismissal.
    EXPECT_NE(once.view(), nullptr);
}
