// The screen manager's base: requests applied at the end of the frame, the full-screen
// shortcut, default orientations, the screen size rounding and the cursor-lock switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Input/ScreenManager.h"

namespace
{
class RecordingScreen : public ScreenManager
{
public:
    bool SetResolutionImmediate(int width, int height, bool fullScreen, int refreshRate) override
    {
        calls.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullScreen ? " full " : " window ") +
                        std::to_string(refreshRate));
        m_FullScreen = fullScreen;
        return true;
    }
    void SetLockCursor(bool lock) override { lockCalls.push_back(lock); }
    std::vector<std::string> calls;
    std::vector<bool> lockCalls;
};
} // namespace

TEST(ScreenManagerBase, RequestCases)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedChanges());

    // A resolution and a full-screen request in one frame: applied together, both consumed.
    screen.RequestResolution(800, 600, false, 30);
    screen.SetFullScreen(true);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    EXPECT_EQ(screen.calls, std::vector<std::string>({"800x600 full 30"}));
    EXPECT_FALSE(screen.ApplyRequestedChanges());

    // A lone full-screen request equal to the state does nothing; a change applies.
    screen.SetScreenSize(99.4f, 100.6f);
    EXPECT_EQ(screen.GetWidth(), 99);
    EXPECT_EQ(screen.GetHeight(), 101);
    screen.SetFullScreen(true);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    EXPECT_EQ(screen.calls.size(), 1u);
    screen.SetFullScreen(false);
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    EXPECT_EQ(screen.calls.back(), "99x101 window 0");
}

TEST(ScreenManagerBase, DefaultOrientationsAndCursorLock)
{
    RecordingScreen screen;
    const int requests[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}};
    for (const auto& row : requests)
    {
        screen.RequestDefaultOrientation(row[0]);
        EXPECT_EQ(screen.GetRequestedOrientationBase(), row[1]) << row[0];
    }
    screen.RequestDefaultOrientation(4);
    EXPECT_EQ(screen.GetRequestedOrientationBase(), 3);

    EXPECT_TRUE(screen.GetAllowCursorLock());
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.lockCalls.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_EQ(screen.lockCalls, std::vector<bool>({false}));

    // Without the texture module nothing makes the blit texture.
    EXPECT_EQ(screen.GetLowerResBlitTexture(), nullptr);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 0);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
}

namespace
{
int g_OrientationChanges = 0;
}

TEST(ScreenManagerBase, SettingAnAllowedOrientationAsksForRotationEveryTime)
{
    RecordingScreen screen;
    g_OrientationChanges = 0;
    // Nothing is allowed until the player settings are applied.
    EXPECT_EQ(screen.GetEnabledOrientations(), 0);
    for (int bit : {1, 2, 4, 8})
        screen.SetAllowedOrientation(bit, true);
    SetEnabledOrientationsChangedHook([] { ++g_OrientationChanges; });
    screen.SetAllowedOrientation(1, true); // already enabled
    EXPECT_EQ(g_OrientationChanges, 1);
    screen.SetAllowedOrientation(4, false);
    EXPECT_EQ(screen.GetEnabledOrientations(), 11);
    EXPECT_EQ(g_OrientationChanges, 2);
    screen.SetAllowedOrientation(4, false);
    EXPECT_EQ(g_OrientationChanges, 3);
    screen.SetAllowedOrientation(4, true);
    EXPECT_EQ(screen.GetEnabledOrientations(), 15);
    EXPECT_EQ(g_OrientationChanges, 4);
    SetEnabledOrientationsChangedHook(nullptr);
    screen.SetAllowedOrientation(8, false);
    EXPECT_EQ(g_OrientationChanges, 4);
}

// A quality change asks for the resolution again: each value comes from the request still
// pending, else from the screen as it is.
TEST(ScreenManagerBase, ReRequestTakesThePendingRequestElseTheCurrentScreen)
{
    RecordingScreen screen;
    screen.SetScreenSize(640.0f, 480.0f);
    screen.SetIsFullScreenImmediate(true);
    screen.calls.clear();
    screen.ReRequestResolution();
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls.back(), "640x480 full 0");

    screen.RequestResolution(800, 600, false, 30);
    screen.ReRequestResolution();
    EXPECT_TRUE(screen.ApplyRequestedChanges());
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_EQ(screen.calls.back(), "800x600 window 30");
}
