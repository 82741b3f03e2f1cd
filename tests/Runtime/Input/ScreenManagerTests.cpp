/*
 * Drives the screen manager from both sides: UpdateScreenState plays the shell reporting a surface
 * size and orientation, while requests made through the manager are read back from the global
 * record behind GetIPhoneScreenState. The fixture resets that record before each test, since it
 * outlives them. Event tests replace global hooks with lambdas that write to one shared log, so
 * the order across different hooks can be compared, and they set the hooks back to null when done.
 */
#include <string>
#include <vector>

#include "tests/Runtime/Input/InputTestSupport.h"

using namespace InputTestSupport;

namespace
{
// The reset comes after the base SetUp and before the manager is used, so no size or pending
// request from an earlier test is left over. The manager pointer is borrowed and never deleted
// here.
class ScreenManagerTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        GetIPhoneScreenState() = IPhoneScreenState();
        screen = GetScreenManagerPtr();
    }
    ScreenManager* screen = nullptr;
};

std::vector<std::string>& Delivered()
{
    static std::vector<std::string> log;
    return log;
}
}

TEST_F(ScreenManagerTest, LandscapeRequestInPortraitFollowsTheRotation)
{
    UpdateScreenState(768, 1024, 1);
    screen->RequestOrientation(5);
    // The surface is still 768 x 1024, so the landscape request 1024 x 768 is recorded with its
    // sides swapped. The manager reports the landscape size only after the shell reports the
    // rotation.
    screen->RequestResolution(1024, 768, true, 60);
    EXPECT_EQ(GetIPhoneScreenState().requestedWidth, 768);
    EXPECT_EQ(GetIPhoneScreenState().requestedHeight, 1024);
    UpdateScreenState(1024, 768, 3);
    EXPECT_EQ(screen->GetWidth(), 1024);
    EXPECT_EQ(screen->GetHeight(), 768);
}

TEST_F(ScreenManagerTest, ReportedOrientationIsCorrectedToTheSurface)
{
    const struct
    {
        // The shape of the surface wins over the reported code: a tall one accepts 1 or 2, a wide
        // one 3 or 4. So 640 x 1136 reported as 3 becomes 2, and 1136 x 640 reported as 1 becomes
        // 3. The last row already agrees and stays as it is.
        int width, height, reported, expected;
    } cases[] = {{640, 1136, 3, 2}, {640, 1136, 4, 1}, {1136, 640, 1, 3}, {1136, 640, 2, 4}, {640, 1136, 1, 1}};
    for (const auto& c : cases)
    {
        UpdateScreenState(c.width, c.height, c.reported);
        EXPECT_EQ(screen->GetScreenOrientation(), c.expected) << c.reported;
        EXPECT_EQ(screen->GetWidth(), c.width);
        const Resolution resolution = screen->GetCurrentResolution();
        EXPECT_EQ(resolution.refreshRate, 60);
    }
}

TEST_F(ScreenManagerTest, TimeoutAndOrientationCall)
{
    screen->SetSleepTimeout(-1);
    EXPECT_EQ(screen->GetSleepTimeout(), -1);
    // -1 is kept as given, but -2 reads back as 15, so the getter need not return the number that
    // was set.
    screen->SetSleepTimeout(-2);
    EXPECT_EQ(screen->GetSleepTimeout(), 15);
    screen->SetScreenOrientation(3);
    EXPECT_NE(Captured().find("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"), std::string::npos);
    EXPECT_TRUE(screen->SetResolutionImmediate(1, 2, false, 30));
}

TEST_F(ScreenManagerTest, PendingEventsDeliveredInOrderOnce)
{
    // The log is a function-local static that lasts for the whole run, so entries of an earlier
    // run of this test must go first.
    Delivered().clear();
    SetScreenEventInvoker([](const char* klass, const char* method) {
        Delivered().push_back(std::string(klass) + "." + method);
    });
    SetCaptureAuthorizationFinished([] { Delivered().push_back("capture"); });
    for (int event : {5, 3, 1, 4, 2})
        MarkPendingPlatformEvent(event);
    // 0 and 6 lie just outside the accepted numbers 1 to 5. The expected list has no entry for
    // them, so marking them must have no effect.
    MarkPendingPlatformEvent(0);
    MarkPendingPlatformEvent(6);
    DispatchPendingScreenEvents();
    const std::vector<std::string> expected = {"Display.FireDisplaysUpdated", "ADBannerView.FireBannerWasClicked",
                                               "ADBannerView.FireBannerWasLoaded",
                                               "ADInterstitialAd.FireInterstitialWasLoaded", "capture"};
    EXPECT_EQ(Delivered(), expected);
    // Dispatching clears what it delivers, so a second call adds nothing and the log stays at
    // five.
    DispatchPendingScreenEvents();
    EXPECT_EQ(Delivered().size(), 5u);
    SetScreenEventInvoker(nullptr);
    SetCaptureAuthorizationFinished(nullptr);
}

// Start-up gives the screen manager the orientations the player settings allow, then their
// default orientation; nothing is allowed before.
TEST_F(ScreenManagerTest, StartUpTakesTheOrientationsOfThePlayerSettings)
{
    ScreenManagerIPhone fresh;
    EXPECT_EQ(fresh.GetEnabledOrientations(), 0);

    auto* settings = static_cast<PlayerSettings*>(ProduceObject(PlayerSettings::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(settings, nullptr);
    SetManagerInTable(kPlayerSettings, settings);
    settings->allowedAutorotateToPortrait = true;
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeRight = true;
    settings->allowedAutorotateToLandscapeLeft = false;
    struct Case
    {
        // The two numberings differ by more than an offset: 0, 1 and 4 go up by one, but 2 becomes
        // 4 and 3 stays 3.
        int defaultOrientation;
        int requested;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 4}, Case{3, 3}, Case{4, 5}})
    {
        settings->defaultScreenOrientation = c.defaultOrientation;
        // Clears the previous case's request, so a stale value cannot satisfy the check below.
        screen->RequestOrientation(0);
        ApplyPlayerSettingsOrientations();
        EXPECT_EQ(screen->GetEnabledOrientations(), 1 | 8) << "portrait and landscape right";
        EXPECT_EQ(GetIPhoneScreenState().requestedOrientation, c.requested) << c.defaultOrientation;
    }
    settings->allowedAutorotateToLandscapeLeft = true;
    settings->allowedAutorotateToLandscapeRight = false;
    ApplyPlayerSettingsOrientations();
    // The mask goes from 9 to 5: bit 8 is dropped, so applying the settings replaces the old mask
    // and does not add to it.
    EXPECT_EQ(screen->GetEnabledOrientations(), 1 | 4);
    // The table must let go of the settings before they are destroyed, or it would keep a dangling
    // pointer.
    SetManagerInTable(kPlayerSettings, nullptr);
    DestroyObjectImmediately(settings);
}

namespace screen_manager_test
{
// Reports success with two modes, so an empty resolution list cannot be blamed on a failed query.
bool TwoModes(std::vector<Resolution>& modes)
{
    modes.push_back({1920, 1080, 60});
    modes.push_back({1280, 720, 30});
    return true;
}
} // namespace screen_manager_test

// Scripts have no resolutions to choose from on this platform, with or without a screen and
// whatever modes the shell's display lists.
TEST_F(ScreenManagerTest, ThereAreNoResolutionsToChooseFrom)
{
    UpdateScreenState(640, 1136, 1);
    EXPECT_TRUE(screen->GetResolutions().empty());
    SetDisplayModesQuery(&screen_manager_test::TwoModes);
    EXPECT_TRUE(screen->GetResolutions().empty());
    SetDisplayModesQuery(nullptr);
    EXPECT_EQ(screen->GetCurrentResolution().width, 640);

    GetIPhoneScreenState() = IPhoneScreenState();
    EXPECT_TRUE(screen->GetResolutions().empty()) << "no screen yet";
    ScreenManager base;
    EXPECT_TRUE(base.GetResolutions().empty());
}

// Asking again with nothing pending hands the shell the screen's own size, so it rebuilds the
// surface (sample count, swap interval) without changing the size.
TEST_F(ScreenManagerTest, ReRequestWithNothingPendingAsksForTheCurrentSize)
{
    UpdateScreenState(640, 1136, 1);
    // -1 means that no request is pending. Without this the re-request could just repeat an older
    // size.
    ASSERT_EQ(GetIPhoneScreenState().requestedWidth, -1);
    screen->ReRequestResolution();
    EXPECT_EQ(GetIPhoneScreenState().requestedWidth, 640);
    EXPECT_EQ(GetIPhoneScreenState().requestedHeight, 1136);
}
