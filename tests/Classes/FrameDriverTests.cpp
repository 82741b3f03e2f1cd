/*
 * Runs the controller's frame, present and interface-selection code on a run loop whose clock is
 * fake, so pacing can be checked in exact nanoseconds. The controller's overridable hooks are
 * replaced by ones that append a name to one list or answer from plain fields. A test sets those
 * fields, turns the loop or calls an entry point, then compares the list with the expected order.
 * Console output is captured alongside, because misuse shows up as messages. Selection must come
 * before graphics start-up, and a display link must exist before the loop can deliver ticks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Classes/MovraAppController+Rendering.h"
#include "base/Logging.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

// Just the addresses matter. The first doubles as the main surface's context and as whatever
// CreateGLESContext makes; the second is the Metal device, so the two results can't be confused.
int g_ContextA = 0;
int g_ContextB = 0;

// Records every hook the driver calls, in order; the player loop can take time on the fake clock.
class FakeController : public MovraAppControllerRendering
{
public:
    // Loop and clock are held by reference, so both must outlive the controller.
    FakeController(RunLoop& loop, FakeClock& clock) : MovraAppControllerRendering(loop), clock(clock), loop(loop) {}

    std::vector<std::string> calls;
    // Start time of each normal tick, taken before frameCost is added, so differences run from
    // start to start.
    std::vector<int64_t> tickTimes;
    FakeClock& clock;
    RunLoop& loop;
    // This flag and the next are OR-ed in on each tick: one bad frame leaves them true for the
    // rest of the test.
    bool queuedDuringFrame = false;
    bool linkRunningDuringFrame = false;
    int targetRate = 30;
    // Otherwise levels up to this value pass: 2 admits OpenGL ES 2 and refuses 3.
    int highestApi = -1;  // -1: any
    bool paused = false;
    bool resigned = false;
    bool newerSystem = true;
    bool metalSurface = false;
    // Nanoseconds the fake clock moves forward inside a tick, which makes the frame look slow to
    // the driver.
    int64_t frameCost = 0;
    // Metal is left out, so a controller with default settings ends up with OpenGL ES 3.
    std::set<int> creatable = {apiOpenGLES2, apiOpenGLES3};
    std::set<std::string> extensions;
    void* currentContext = nullptr;

protected:
    void shouldAttachRenderDelegate() override { calls.push_back("shouldAttach"); }
    int TargetFrameRate() override { return targetRate; }
    bool MinimumApiLevelMet(int api) override { return highestApi == -1 || highestApi >= api; }
    bool IsPlayerPaused() override { return paused; }
    void InputStep() override { calls.push_back("input"); }
    void PlayerLoopTick() override
    {
        calls.push_back("tick");
        tickTimes.push_back(clock.NowNanoseconds());
        queuedDuringFrame |= loop.HasPendingBlocks();
        linkRunningDuringFrame |= GetDisplayLink() && !GetDisplayLink()->IsPaused();
        clock.Advance(frameCost);
    }
    void PlayerLoopForced() override { calls.push_back("forced"); }
    bool IsSystemVersion8OrLater() override { return newerSystem; }
    bool DidResignActive() override { return resigned; }
    void CheckOrientationRequest() override { calls.push_back("orientation"); }
    void RecreateSurfaceIfNeeded() override { calls.push_back("recreateIfNeeded"); }
    void RecreateSurface() override { calls.push_back("recreate"); }
    void PrepareFrameRendering() override { calls.push_back("prepare"); }
    void TeardownRendering() override { calls.push_back("teardown"); }
    void PresentDisplays() override { calls.push_back("present"); }
    bool MainSurfaceIsMetal() override { return metalSurface; }
    void* MainSurfaceGLESContext() override { return &g_ContextA; }
    void AllowScreenshotsOnMainSurface() override { calls.push_back("screenshots"); }
    void NotifyRenderDelegateMainDisplayInited() override { calls.push_back("renderDelegate"); }
    void* CreateMetalDevice() override
    {
        calls.push_back("create4");
        return creatable.count(apiMetal) ? &g_ContextB : nullptr;
    }
    void* CreateGLESContext(int api) override
    {
        calls.push_back("create" + std::to_string(api));
        return creatable.count(api) ? &g_ContextA : nullptr;
    }
    void* CurrentGLESContext() override { return currentContext; }
    // Any pointer but the surface's context is logged as "other", null included. Storing it lets
    // CurrentGLESContext report the switch back to the driver.
    void MakeGLESContextCurrent(void* context) override
    {
        calls.push_back(context == &g_ContextA ? "makeCurrent:surface" : "makeCurrent:other");
        currentContext = context;
    }
    bool QueryGLExtension(const char* name) override { return extensions.count(name) > 0; }
};

class FrameDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        SetConsoleOutputHook(CaptureConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // Turns the loop until the player loop has ticked the given number of times.
    void RunTicks(size_t count)
    {
        // The count is a total since the controller was built, not an addition: RunTicks(3) and
        // then RunTicks(6) gives three more ticks. The turn limit makes a driver that stops
        // ticking fail the test instead of hanging it.
        for (int turn = 0; turn < 10000 && controller.tickTimes.size() < count; ++turn)
            loop.RunOnce();
        // A fatal failure here leaves this helper but not the calling test, which carries on with
        // its next line.
        ASSERT_EQ(controller.tickTimes.size(), count);
    }

    // Declaration order matters: the loop takes the clock's address and the controller refers to
    // both, so they are built first and destroyed last.
    FakeClock clock;
    RunLoop loop{&clock};
    FakeController controller{loop, clock};
};

const int64_t kSecond = 1000000000;
}

TEST(FrameDriverIntervals, StartupAndRuntimeRatesGiveTheirIntervals)
{
    // An interval is a whole number of refreshes at 60 per second, and at least one. A rate of 25
    // gives 60 / 25 = 2.4, hence 2; 75 gives 0.8, hence 1. Zero and negative rates fall back to 2,
    // the pace of 30 frames per second.
    const std::map<int, int> startup = {{60, 1}, {30, 2}, {0, 2}, {-5, 2}, {45, 1}, {20, 3}, {25, 2}, {75, 1}, {1, 60}};
    for (const auto& [rate, interval] : startup)
        EXPECT_EQ(MovraAppControllerRendering::FrameIntervalForStartupRate(rate), interval) << rate;
    // At run time zero or a negative rate means every refresh, unlike at start-up, where it means
    // every second one.
    const std::map<int, int> runtime = {{0, 1}, {-1, 1}, {60, 1}, {30, 2}, {20, 3}, {120, 1}, {1000, 1}};
    for (const auto& [rate, interval] : runtime)
        EXPECT_EQ(MovraAppControllerRendering::FrameIntervalForRuntimeRate(rate), interval) << rate;
}

TEST_F(FrameDriverTest, FramesArePacedByTheTargetRate)
{
    controller.targetRate = 30;
    controller.createDisplayLink();
    ASSERT_NE(controller.GetDisplayLink(), nullptr);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 2);
    RunTicks(30);
    // Two refreshes apart: 30 frames per second.
    for (size_t i = 1; i < controller.tickTimes.size(); ++i)
        EXPECT_LE(std::llabs(controller.tickTimes[i] - controller.tickTimes[i - 1] - kSecond / 30), 1) << i;
    // The first tick falls on refresh 1 and the 29 after it are two refreshes apart, so the
    // thirtieth falls on refresh 1 + 58 = 59. Checking both ends shows that the 1 ns slack allowed
    // per gap doesn't add up to drift.
    const CADisplayLink& link = *controller.GetDisplayLink();
    EXPECT_EQ(controller.tickTimes.front(), link.RefreshTime(1));
    EXPECT_EQ(controller.tickTimes.back(), link.RefreshTime(1 + 29 * 2));
}

TEST_F(FrameDriverTest, OneFrameRunsInOrderInsideTheFrameBracket)
{
    controller.createDisplayLink();
    RunTicks(1);
    // No context was current, so the frame switches to the surface's and switches away again at
    // the end. The orientation and surface checks belong to the display link's tick; the direct
    // repaints below don't log them.
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"orientation", "recreateIfNeeded", "makeCurrent:surface",
                                                          "input", "prepare", "tick", "teardown",
                                                          "makeCurrent:other"}));
    // The context is switched only when another one is current; a Metal surface has none.
    controller.calls.clear();
    controller.currentContext = &g_ContextA;
    MovraRepaint(false);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"input", "prepare", "tick", "teardown"}));
    controller.calls.clear();
    // With nothing current, an OpenGL ES surface would cause a switch, so its absence here is down
    // to the Metal flag alone.
    controller.currentContext = nullptr;
    controller.metalSurface = true;
    MovraRepaint(false);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"input", "prepare", "tick", "teardown"}));
}

TEST_F(FrameDriverTest, ASlowFrameDelaysTheNextTickInsteadOfPilingUp)
{
    controller.targetRate = 60;
    controller.frameCost = 50 * 1000000;  // three refreshes' worth
    controller.createDisplayLink();
    RunTicks(10);
    for (size_t i = 1; i < controller.tickTimes.size(); ++i)
    {
        // The lower bound is the 50 ms the frame takes. The upper one adds a single refresh, about
        // 16.7 ms, since the next tick must come at the first refresh after the frame ends.
        const int64_t gap = controller.tickTimes[i] - controller.tickTimes[i - 1];
        EXPECT_GE(gap, controller.frameCost) << i;
        EXPECT_LT(gap, controller.frameCost + kSecond / 60 + 1) << i;
    }
    // Every tick produced one frame (the last tick's frame may still be queued)
    // and no frame was ever queued while another ran.
    EXPECT_LE(loop.GetDisplayLinkFireCount(), 11u);
    EXPECT_FALSE(controller.queuedDuringFrame);
    EXPECT_FALSE(controller.linkRunningDuringFrame);
}

TEST_F(FrameDriverTest, WhileInactiveTicksArriveButNoFrameRuns)
{
    controller.createDisplayLink();
    controller.resigned = true;
    for (int turn = 0; turn < 40; ++turn)
        loop.RunOnce();
    EXPECT_GE(loop.GetDisplayLinkFireCount(), 5u);
    // Not even the orientation check runs while inactive, whereas a paused player still makes it.
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_FALSE(controller.GetDisplayLink()->IsPaused());  // resumed after every tick

    controller.resigned = false;
    RunTicks(1);  // the first tick after reactivation renders normally
}

TEST_F(FrameDriverTest, APausedPlayerStillFollowsOrientationAndSurfaceButRunsNoLoop)
{
    controller.paused = true;
    controller.createDisplayLink();
    for (int turn = 0; turn < 6; ++turn)
        loop.RunOnce();
    // Without this an empty list would pass the loop below unchecked.
    ASSERT_FALSE(controller.calls.empty());
    for (size_t i = 0; i < controller.calls.size(); ++i)
        EXPECT_EQ(controller.calls[i], i % 2 == 0 ? "orientation" : "recreateIfNeeded");

    // The forced repaint of a deactivation runs the loop whatever the pause state.
    controller.calls.clear();
    // Making the surface's context current beforehand keeps context switches out of the expected
    // list.
    controller.currentContext = &g_ContextA;
    MovraRepaint(true);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"input", "prepare", "forced", "teardown"}));
}

TEST_F(FrameDriverTest, ARateSetWhileRunningChangesThePace)
{
    controller.targetRate = 60;
    controller.createDisplayLink();
    RunTicks(3);
    controller.callbackFramerateChange(20);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 3);
    RunTicks(6);
    // Both ticks come well after the change, so the gap shows the settled pace. Three refreshes
    // are exactly 50,000,000 ns, which is why no rounding slack is needed.
    EXPECT_EQ(controller.tickTimes[5] - controller.tickTimes[4], kSecond / 20);
    controller.callbackFramerateChange(0);  // every refresh
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 1);
}

TEST_F(FrameDriverTest, PresentIsSkippedWhileSuppressedOrInactive)
{
    controller.callbackPresent(nullptr);
    controller.SetPresentSuppressed(true);
    controller.callbackPresent(nullptr);
    // Suppression is lifted before the controller goes inactive, so each condition is shown to
    // block a present by itself.
    controller.SetPresentSuppressed(false);
    controller.resigned = true;
    controller.callbackPresent(nullptr);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"present"}));
}

TEST_F(FrameDriverTest, SelectionTakesTheFirstAllowedInterfaceThatCanBeMade)
{
    struct Case
    {
        bool newerSystem;
        int highestApi;
        std::set<int> creatable;
        int expected;
        std::vector<std::string> tried;
    };
    // An interface refused by level or by system age is never attempted and leaves no "create"
    // entry; one that can't be made leaves its entry and selection moves on to the next.
    const Case cases[] = {
        {true, -1, {apiMetal, apiOpenGLES3, apiOpenGLES2}, apiMetal, {"create4"}},
        {true, -1, {apiOpenGLES3, apiOpenGLES2}, apiOpenGLES3, {"create4", "create3"}},
        {true, 3, {apiMetal, apiOpenGLES3, apiOpenGLES2}, apiOpenGLES3, {"create3"}},
        {true, 2, {apiMetal, apiOpenGLES3, apiOpenGLES2}, apiOpenGLES2, {"create2"}},
        {false, -1, {apiMetal, apiOpenGLES3, apiOpenGLES2}, apiOpenGLES2, {"create2"}},
        {true, -1, {}, apiNone, {"create4", "create3", "create2"}},
    };
    for (const Case& c : cases)
    {
        // A second selection on the same controller is refused, so each case needs its own.
        FakeController fresh(loop, clock);
        fresh.newerSystem = c.newerSystem;
        fresh.highestApi = c.highestApi;
        fresh.creatable = c.creatable;
        fresh.selectRenderingAPI();
        EXPECT_EQ(fresh.renderingAPI(), c.expected);
        EXPECT_EQ(MovraSelectedRenderingAPI(), c.expected);
        EXPECT_EQ(fresh.calls, c.tried);
        // The free functions must answer for the latest selection: the second case expects no
        // Metal device straight after the first case obtained one.
        EXPECT_EQ(GetMetalDevice() != nullptr, c.expected == apiMetal);
        EXPECT_EQ(MovraSelectionGLESContext() != nullptr, c.expected == apiOpenGLES2 || c.expected == apiOpenGLES3);
    }
    // Finding no interface at all is not reported, and reading apiNone after a selection is silent
    // too.
    EXPECT_TRUE(g_Console.empty());
}

TEST_F(FrameDriverTest, SelectionMisuseIsReportedAndChangesNothing)
{
    EXPECT_EQ(controller.renderingAPI(), apiNone);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_NE(g_Console[0].find("[MovraAppController renderingAPI] called before [MovraAppController selectRenderingApi]"),
              std::string::npos);

    controller.selectRenderingAPI();
    // Were the second selection to take effect, the result could no longer be OpenGL ES 3, so the
    // unchanged value proves it was ignored.
    controller.creatable = {apiMetal};
    controller.selectRenderingAPI();
    EXPECT_EQ(controller.renderingAPI(), apiOpenGLES3);
    ASSERT_EQ(g_Console.size(), 2u);
    EXPECT_NE(g_Console[1].find("[MovraAppController selectRenderingApi] called twice"), std::string::npos);
}

TEST_F(FrameDriverTest, GraphicsStartUpSetsTheExtensionFlagsThenBuildsTheSurface)
{
    struct Case
    {
        std::set<int> creatable;
        std::set<std::string> extensions;
        bool discard, msaa, packed;
    };
    // Metal and OpenGL ES 3 get fixed answers: the discard extension offered to Metal is ignored,
    // and OpenGL ES 3 has all three features with no extension listed. With OpenGL ES 2 each flag
    // depends on its extension name.
    const Case cases[] = {
        {{apiMetal}, {"GL_EXT_discard_framebuffer"}, false, true, false},
        {{apiOpenGLES3}, {}, true, true, true},
        {{apiOpenGLES2}, {"GL_EXT_discard_framebuffer", "GL_OES_packed_depth_stencil"}, true, false, true},
        {{apiOpenGLES2}, {"GL_APPLE_framebuffer_multisample"}, false, true, false},
    };
    for (const Case& c : cases)
    {
        FakeController fresh(loop, clock);
        fresh.creatable = c.creatable;
        fresh.extensions = c.extensions;
        fresh.selectRenderingAPI();
        // Drops the "create" entries of the selection, leaving just the start-up steps to compare.
        fresh.calls.clear();
        EXPECT_FALSE(fresh.IsGfxInited());
        fresh.callbackGfxInited();
        EXPECT_TRUE(fresh.IsGfxInited());
        EXPECT_EQ(fresh.SupportsFramebufferDiscard(), c.discard);
        EXPECT_EQ(fresh.SupportsMultisampling(), c.msaa);
        EXPECT_EQ(fresh.SupportsPackedDepthStencil(), c.packed);
        EXPECT_EQ(fresh.calls,
                  (std::vector<std::string>{"shouldAttach", "renderDelegate", "recreate", "screenshots"}));
    }

    // Start-up after a selection that found nothing reports the failed condition on the console,
    // and the test looks for its text in the last message.
    FakeController none(loop, clock);
    none.creatable = {};
    none.selectRenderingAPI();
    none.callbackGfxInited();
    ASSERT_FALSE(g_Console.empty());
    EXPECT_NE(g_Console.back().find("api == apiOpenGLES2 || api == apiOpenGLES3"), std::string::npos);
}
