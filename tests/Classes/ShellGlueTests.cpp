// The shell-to-player glue on the real player, started once per process on a copy
// of the demo data. (Kept with the shell's tests: the platform tests link the
// platform utilities, whose clock and processor count the player's own modules
// define as well.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "Classes/GameShutdown.h"
#include "Runtime/Input/InputModule.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Input/TouchInput.h"
#include "game/app/services/MainThreadDispatcher.h"
#include "platform/uikit/UIDevice.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/NSUserDefaults.h"
#include "tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// Started once; the copy and the preferences live in a folder removed at exit.
bool StartPlayerOnDemoData()
{
    static ShellTempDir root;
    static int started = -1;
    // Three states are kept in `started`: -1 before the first call, 0 after a failed attempt, 1
    // once the player runs. A later call returns the remembered outcome, so neither the copy nor
    // the start-up is repeated.
    if (started >= 0)
        return started == 1;
    // Set to failure before anything can go wrong, so every early return below leaves 0 behind and
    // later tests fail at once instead of trying again on a half-made folder.
    started = 0;
    std::error_code error;
    if (root.Path().empty() || !std::filesystem::is_directory(MOVRA_DEMO_DATA_FOLDER, error))
        return false;
    const std::string app = root / "app";
    // The recursive copy creates `Data` itself but not the folder above it, so `app` has to exist
    // first.
    std::filesystem::create_directories(app, error);
    std::filesystem::copy(MOVRA_DEMO_DATA_FOLDER, app + "/Data", std::filesystem::copy_options::recursive, error);
    if (error)
        return false;
    // The variable is set before the defaults are reset and before the player starts, so that the
    // preferences are looked up under the temporary folder and not in the user's own
    // configuration.
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    NSUserDefaults::resetStandardUserDefaults();

    RecordMainThreadAndArgs();
    // Each step ends the process on failure.
    MovraInitApplicationNoGraphics(app.c_str());
    MovraInitApplicationGraphics(true);
    MovraLoadApplication();
    // Reached only when all three start-up steps have returned, so 1 means a fully loaded player.
    started = 1;
    return true;
}

// All tests of this fixture in one process share a single player. A test that changes a setting, a
// hook or a callback has to put it back, or the change carries over into the next one; only the
// pause state is reset here.
class ShellGlueOnDemoData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use
        // `settings` without a null check.
        ASSERT_TRUE(StartPlayerOnDemoData()) << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
        settings = GetPlayerSettings();
        ASSERT_NE(settings, nullptr);
        SetPlayerPause(kPlayerRunning);
    }
    void TearDown() override { SetPlayerPause(kPlayerRunning); }

    PlayerSettings* settings = nullptr;
};

bool QuitOnce()
{
    // True on the first call and false on each later one in the same process. The flag is never
    // reset, so a second test in the same process would see no request.
    static bool asked = false;
    const bool quit = !asked;
    asked = true;
    return quit;
}

void ReportShutdown()
{
    // The text goes to stderr because that is the stream a death test matches its pattern against.
    fprintf(stderr, "player shut down\n");
}
}

TEST(ShellGlue, TheTargetFrameRateIsClampedForTheDisplayLink)
{
    // Zero and negative rates fall back to 30, and rates above 60 are cut to 60: 75 gives 60,
    // while 1 and 45 pass unchanged.
    const struct
    {
        int rate;
        int expected;
    } cases[] = {{-1, 30}, {0, 30}, {1, 1}, {45, 45}, {60, 60}, {75, 60}};
    for (const auto& c : cases)
    {
        ApplicationImpl::set_targetFrameRate(c.rate);
        EXPECT_EQ(MovraTargetFrameRate(), c.expected) << c.rate;
    }
    ApplicationImpl::set_targetFrameRate(-1);
}

TEST(ShellGlue, TheDefaultScreenOrientationSelectsTheInitialRequest)
{
    // The index is the setting's value. The results are not simply value + 1: 2 gives 4 and 3
    // gives 3. Values outside 0 to 4 give 0, as the two checks after the loop show.
    const int expected[] = {1, 2, 4, 3, 5};
    for (int value = 0; value < 5; ++value)
        EXPECT_EQ(MovraInitialOrientationRequest(value), expected[value]) << value;
    EXPECT_EQ(MovraInitialOrientationRequest(5), 0);
    EXPECT_EQ(MovraInitialOrientationRequest(-1), 0);
}

TEST_F(ShellGlueOnDemoData, TheHighestAllowedInterfaceLimitsTheRenderingInterfaces)
{
    const int saved = settings->targetIOSGraphics;
    // A level is met when it is not above the target: with target 3, level 4 fails while 3 and 2
    // pass. Target -1 sets no limit and behaves like 4.
    const struct
    {
        int target;
        bool metal, gles3, gles2;
    } cases[] = {{-1, true, true, true}, {4, true, true, true}, {3, false, true, true}, {2, false, false, true}};
    for (const auto& c : cases)
    {
        settings->targetIOSGraphics = c.target;
        EXPECT_EQ(MovraMinimumApiLevelMet(4), c.metal) << c.target;
        EXPECT_EQ(MovraMinimumApiLevelMet(3), c.gles3) << c.target;
        EXPECT_EQ(MovraMinimumApiLevelMet(2), c.gles2) << c.target;
    }
    // The checks in the loop are EXPECT, which do not leave the function, so the shared setting is
    // restored even after a failed case.
    settings->targetIOSGraphics = saved;
}

TEST_F(ShellGlueOnDemoData, TheSampleCountOfTheQualityLevelIsAtMostFour)
{
    QualitySettings* quality = GetQualitySettings();
    ASSERT_NE(quality, nullptr);
    ASSERT_GT(quality->GetLevelCount(), 0);
    // A reference, not a copy: the writes below must reach the quality level that
    // MovraMsaaSampleCount reads, and the last line restores it through the same reference.
    int& antiAliasing = quality->GetCurrentForChange().antiAliasing;
    const int saved = antiAliasing;
    const int cases[][2] = {{0, 0}, {2, 2}, {4, 4}, {8, 4}, {-1, 0}};
    for (const auto& c : cases)
    {
        antiAliasing = c[0];
        EXPECT_EQ(MovraMsaaSampleCount(), c[1]) << c[0];
    }
    antiAliasing = saved;
}

TEST_F(ShellGlueOnDemoData, TheAllowedAutorotationsBecomeEnabledOrientationBits)
{
    // The pointers stand in the same order as the `allowed` columns of the cases, so index i means
    // the same orientation in both. The bits do not follow that order: the columns stand for 1, 2,
    // 8 and 4, and the first case gives 1 + 8 = 9.
    bool* const allowed[] = {&settings->allowedAutorotateToPortrait, &settings->allowedAutorotateToPortraitUpsideDown,
                             &settings->allowedAutorotateToLandscapeRight, &settings->allowedAutorotateToLandscapeLeft};
    bool saved[4];
    for (int i = 0; i < 4; ++i)
        saved[i] = *allowed[i];
    // Portrait, upside down, landscape right, landscape left: landscape right is bit 8, left bit 4.
    const struct
    {
        bool allowed[4];
        int bits;
    } cases[] = {{{true, false, true, false}, 1 | 8},
                 {{false, true, false, true}, 2 | 4},
                 {{false, false, false, false}, 0},
                 {{true, true, true, true}, 15}};
    for (const auto& c : cases)
    {
        for (int i = 0; i < 4; ++i)
            *allowed[i] = c.allowed[i];
        EXPECT_EQ(MovraAutorotationOrientationBits(*settings), c.bits);
    }
    for (int i = 0; i < 4; ++i)
        *allowed[i] = saved[i];
}

TEST_F(ShellGlueOnDemoData, APausedPlayerRunsOnlyForcedFrames)
{
    uint32_t frames = GetGlobalFrameCount();
    MovraInputStep();
    MovraPlayerLoopTick();
    EXPECT_EQ(GetGlobalFrameCount(), frames + 1);

    // Both pause states stop the tick; only the one with notification counts as paused.
    for (int state : {kPlayerPaused, kPlayerPausedWithNotification})
    {
        // Each pause state is entered from running, so the second round does not depend on the
        // state the first one left.
        SetPlayerPause(kPlayerRunning);
        SetPlayerPause(state);
        EXPECT_EQ(MovraIsPaused(), state == kPlayerPausedWithNotification) << state;
        frames = GetGlobalFrameCount();
        MovraInputStep();
        MovraPlayerLoopTick();
        EXPECT_EQ(GetGlobalFrameCount(), frames) << state;
        // The count is not read again between the tick and the forced frame, so frames + 1 means
        // that the forced frame alone advanced it.
        MovraPlayerLoopForced();
        EXPECT_EQ(GetGlobalFrameCount(), frames + 1) << state;
    }
}

TEST_F(ShellGlueOnDemoData, PauseAndResumeGoThroughThePlayersPauseState)
{
    MovraPause(true);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerPausedWithNotification);
    EXPECT_TRUE(MovraIsPaused());
    MovraPause(false);
    EXPECT_EQ(GetPlayerPauseState(), kPlayerRunning);
    EXPECT_FALSE(MovraIsPaused());
    // The state alone would not show that the loop runs again; a tick that adds a frame does.
    const uint32_t frames = GetGlobalFrameCount();
    MovraPlayerLoopTick();
    EXPECT_EQ(GetGlobalFrameCount(), frames + 1);
}

TEST_F(ShellGlueOnDemoData, AQuitRequestAfterAFrameShutsThePlayerDownAndEndsTheProcessWithStatusZero)
{
    // In this style the child runs the test binary anew, fixture included, instead of going on
    // from a fork of a process that may have threads. The hooks changed in the block stay in the
    // child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            EngineModuleHooks& hooks = GetEngineModuleHooks();
            // The request is read once after the frame; the quit sequence then sees it
            // withdrawn, as when a script cancels: the process ends all the same.
            hooks.inputGetQuitFlag = &QuitOnce;
            hooks.platformShutdown = &ReportShutdown;
            MovraPlayerLoopTick();
            fprintf(stderr, "still running\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "player shut down");
}

TEST_F(ShellGlueOnDemoData, TheForcedFrameDoesNotLookForAQuitRequest)
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.inputGetQuitFlag = [] { return true; };
    const uint32_t frames = GetGlobalFrameCount();
    MovraPlayerLoopForced();
    // This test runs in the shared process, where the hook would make the next ordinary tick end
    // the whole run, so it is cleared before the check.
    hooks.inputGetQuitFlag = nullptr;
    EXPECT_EQ(GetGlobalFrameCount(), frames + 1);
}

TEST_F(ShellGlueOnDemoData, APresentedFrameReachesTheDelegateWithTheFrameCount)
{
    // Static, so that the lambda can write to it without a capture. It starts at 0, while the tick
    // has raised the frame count, so a callback that never runs fails the comparison.
    static uint32_t s_Presented = 0;
    MovraDelegateCallbacks callbacks;
    callbacks.present = [](const MovraFrameStats& stats) { s_Presented = stats.frameCount; };
    MovraSetDelegateCallbacks(callbacks);
    MovraPlayerLoopTick();
    MovraFramePresented();
    EXPECT_EQ(s_Presented, GetGlobalFrameCount());
    MovraSetDelegateCallbacks(MovraDelegateCallbacks());
}

TEST_F(ShellGlueOnDemoData, TheLoadingThreadsHooksAttachItToTheRunTimeAndCollectTheManagedHeap)
{
    const EngineModuleHooks& hooks = GetEngineModuleHooks();
    ASSERT_NE(hooks.scriptingRootDomain, nullptr);
    ASSERT_NE(hooks.attachThreadToDomain, nullptr);
    ASSERT_NE(hooks.detachThreadFromDomain, nullptr);
    ASSERT_NE(hooks.collectManagedGarbage, nullptr);
    void* domain = hooks.scriptingRootDomain();
    EXPECT_EQ(domain, ScriptApi::GetDomain());

    // Each flag starts opposite to the value expected of it, so a step the worker does not carry
    // out shows up as a failure.
    bool before = true, attached = false, allocated = false, after = true;
    std::thread worker([&] {
        before = ScriptApi::CurrentThreadIsAttached();
        hooks.attachThreadToDomain(domain);
        attached = ScriptApi::CurrentThreadIsAttached();
        allocated = ScriptApi::NewString("loaded") != nullptr;
        hooks.detachThreadFromDomain();
        after = ScriptApi::CurrentThreadIsAttached();
    });
    // The join comes before the flags are read; without it the two threads would race on them.
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(attached);
    EXPECT_TRUE(allocated);
    EXPECT_FALSE(after);
    hooks.collectManagedGarbage();
}

// Loading the first scene starts the device's frame statistics (in a child process: the
// device made for it stays there).
TEST_F(ShellGlueOnDemoData, LoadingTheFirstSceneStartsTheDevicesFrameStatistics)
{
    // The fixture has already loaded the application once in the child; the second load meets the
    // recording device. Status 4 means the device was measuring before the load, 3 that the load
    // did not start it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* device = new RecordingGfxDevice();
            if (device->Stats().IsMeasuring())
                std::_Exit(4);
            SetGfxDevice(device);
            MovraLoadApplication();
            fprintf(stderr, device->Stats().IsMeasuring() ? "frame statistics started\n" : "no frame statistics\n");
            std::_Exit(device->Stats().IsMeasuring() ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "frame statistics started");
}

TEST_F(ShellGlueOnDemoData, TheGraphicsStartUpStartsTheMotionSensorsSoTheGyroscopeIsAvailable)
{
    // The simulated device has a gyroscope; the scripts' Input.isGyroAvailable and
    // SystemInfo.supportsGyroscope answer this.
    EXPECT_TRUE(IsGyroAvailable());
}

// Not a fixture test, because SetUp would start the player before the input module could be
// installed.
TEST(ShellGlueStartUp, ThePlayersShutdownShutsTheTouchInputDown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The input module as movra-player installs it: before the engine loads its
            // managers, so that the input manager is read as its own class.
            InstallInputModule();
            if (!StartPlayerOnDemoData())
            {
                fprintf(stderr, "no demo data at %s\n", MOVRA_DEMO_DATA_FOLDER);
                std::exit(2);
            }
            AddAccelerationSample(0.0f, 0.0f, -1.0f, 1.0);
            InputImpl::get_deviceOrientation();
            UIDevice& device = UIDevice::currentDevice();
            if (GetAccelerationEventCount() != 1 || !device.isGeneratingDeviceOrientationNotifications())
            {
                // Without this check the test could pass for nothing: zero samples after the
                // shutdown prove something only if one was there before.
                fprintf(stderr, "no sample or no orientation notifications before the shutdown\n");
                std::exit(2);
            }
            ShutdownPlayer(true, true);
            fprintf(stderr, "after shutdown: %d samples, orientation notifications %s\n", GetAccelerationEventCount(),
                    device.isGeneratingDeviceOrientationNotifications() ? "on" : "off");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "after shutdown: 0 samples, orientation notifications off");
}

TEST_F(ShellGlueOnDemoData, ThePlayersExitReleasesAWorkerWaitingOnTheMainThreadDispatcher)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The loop waits until the worker's action is queued, so the shutdown meets a worker that is
    // really waiting. If it were not released, the join would hang and the child would never
    // report.
    EXPECT_EXIT(
        {
            // As movra-player installs it; GameMain creates the dispatcher.
            InstallGameShutdown();
            Game::MainThreadDispatcher::Create();
            // No frame runs any more: only the shut-down can let the worker go.
            std::thread worker([] { Game::MainThreadDispatcher::RunActionAndWait([] {}); });
            while (Game::MainThreadDispatcher::QueuedCount() == 0)
                std::this_thread::yield();
            ShutdownPlayer(true, true);
            PlayerExitHandler();
            worker.join();
            fprintf(stderr, "worker released\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "worker released");
}

TEST(ShellGlue, AnOrientationIsEnabledWhenAnyOfTheAskedBitsIsEnabledInTheScreenManager)
{
    // Whether a screen manager exists depends on which tests ran before in this process. One is
    // created only if missing, and only that one is cleaned up at the end.
    const bool had = GetScreenManagerPtr() != nullptr;
    if (!had)
        CreateScreenManager();
    ScreenManager& screen = *GetScreenManagerPtr();
    const int saved = screen.GetEnabledOrientations();
    for (int bit : {1, 2, 4, 8})
        screen.SetAllowedOrientation(bit, bit == 2 || bit == 8);
    // Bits 2 and 8 are enabled, a mask of 10. Asking for 1 | 4 = 5 shares no bit with it and gives
    // false; 1 | 8 = 9 shares 8 and gives true. Asking for no bits is never enabled.
    const struct
    {
        int bits;
        bool enabled;
    } cases[] = {{1, false}, {2, true}, {4, false}, {8, true}, {1 | 4, false}, {1 | 8, true}, {15, true}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(MovraIsOrientationEnabled(c.bits), c.enabled) << c.bits;
    for (int bit : {1, 2, 4, 8})
        screen.SetAllowedOrientation(bit, (saved & bit) != 0);
    if (!had)
    {
        CleanupScreenManager();
        EXPECT_FALSE(MovraIsOrientationEnabled(15)) << "without a screen manager";
    }
}
