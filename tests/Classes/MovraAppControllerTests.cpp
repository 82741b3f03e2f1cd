#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/MovraAppController.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Player/Player.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
std::string g_ControllerConsole;

int CaptureControllerConsole(int, const char* format, va_list args)
{
    g_ControllerConsole += VFormatString(format, args);
    return 0;
}

int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return (int)std::count(calls.begin(), calls.end(), call);
}

// The delegate with the engine glue replaced by a record of the calls it makes.
class RecordingController : public MovraAppController
{
public:
    RecordingController(RunLoop& loop, bool headless = true) : MovraAppController(loop, "/bundle", headless) {}

    std::vector<std::string> calls;
    bool playerPaused = false;
    int presents = 0;

protected:
    void InitApplicationNoGraphics(const char* bundlePath) override
    {
        calls.push_back(std::string("noGraphics ") + bundlePath);
    }
    void InitApplicationGraphics(bool headless) override
    {
        calls.push_back(headless ? "graphics headless" : "graphics");
    }
    void LoadApplication() override { calls.push_back("load"); }
    void SetFocus(bool focused) override { calls.push_back(focused ? "focus" : "unfocus"); }
    void Pause(bool paused) override
    {
        playerPaused = paused;
        calls.push_back(paused ? "pause" : "resume");
    }
    int TargetFrameRate() override { return 60; }
    bool IsPlayerPaused() override { return playerPaused; }
    void InputStep() override {}
    void PlayerLoopTick() override { calls.push_back("tick"); }
    void PlayerLoopForced() override { calls.push_back("forced"); }
    void PresentDisplays() override { ++presents; }
};

class MovraAppControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ControllerConsole.clear();
        SetConsoleOutputHook(CaptureControllerConsole);
    }
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // Launch, first activation and the turn that runs the start.
    void Start()
    {
        controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
        application.BecomeActive();
        loop.RunOnce();
        ASSERT_TRUE(controller.IsApplicationReady());
        controller.calls.clear();
    }
    // One display-link tick and the frame it queues.
    void RunFrame()
    {
        const uint64_t fired = loop.GetDisplayLinkFireCount();
        for (int turn = 0; turn < 10 && loop.GetDisplayLinkFireCount() == fired; ++turn)
            loop.RunOnce();
        for (int turn = 0; turn < 10 && loop.HasPendingBlocks(); ++turn)
            loop.RunOnce();
    }

    FakeClock clock;
    RunLoop loop{&clock};
    RecordingController controller{loop};
    UIApplication application{controller, loop};
};
}

TEST_F(MovraAppControllerTest, LaunchStartsTheEngineWithoutGraphicsAndTheFirstActivationStartsTheRestOnTheNextTurn)
{
    EXPECT_TRUE(controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary()));
    EXPECT_EQ(controller.calls, std::vector<std::string>({"noGraphics /bundle"}));
    // The selection ran: OpenGL ES 2 (OpenGL ES 3 waits for its device to be plugged in).
    EXPECT_EQ(controller.renderingAPI(), apiOpenGLES2);
    EXPECT_NE(g_ControllerConsole.find("-> applicationDidFinishLaunching()\n"), std::string::npos);
    EXPECT_EQ(g_ControllerConsole.find("do not support touch.\n"), g_ControllerConsole.rfind("do not support touch.\n"));
    EXPECT_NE(g_ControllerConsole.find("do not support touch.\n"), std::string::npos);

    application.BecomeActive();
    EXPECT_TRUE(controller.IsStartScheduled());
    EXPECT_FALSE(controller.IsApplicationReady());
    EXPECT_EQ(controller.calls.size(), 1u);

    // A second activation before the start has run schedules nothing more.
    application.ResignActive();
    application.BecomeActive();
    loop.RunOnce();
    EXPECT_TRUE(controller.IsApplicationReady());
    // The first frame is rendered twice by the game view's start (once with the
    // present held back), then the display link takes over.
    EXPECT_EQ(controller.calls, std::vector<std::string>({"noGraphics /bundle", "graphics headless", "load", "tick",
                                                          "tick", "focus"}));
    EXPECT_EQ(controller.presents, 0);
    ASSERT_NE(controller.GetDisplayLink(), nullptr);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 1);

    RunFrame();
    RunFrame();
    EXPECT_EQ(Count(controller.calls, "load"), 1);
    EXPECT_EQ(Count(controller.calls, "tick"), 4);
}

TEST_F(MovraAppControllerTest, AControllerThatWantsGraphicsAsksTheGlueForThem)
{
    RecordingController windowed(loop, false);
    windowed.startMovra(application);
    EXPECT_EQ(windowed.calls.front(), "graphics");
}

TEST_F(MovraAppControllerTest, DeactivationBeforeTheEngineIsReadyNeitherPausesNorResumes)
{
    controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
    controller.applicationWillResignActive(application);
    EXPECT_TRUE(controller.HasResignedActive());
    controller.applicationDidBecomeActive(application);
    EXPECT_FALSE(controller.HasResignedActive());
    for (const char* call : {"pause", "resume", "focus", "unfocus", "forced"})
        EXPECT_EQ(Count(controller.calls, call), 0) << call;
    EXPECT_NE(g_ControllerConsole.find("-> applicationWillResignActive()\n"), std::string::npos);
    EXPECT_NE(g_ControllerConsole.find("-> applicationDidBecomeActive()\n"), std::string::npos);
}

TEST_F(MovraAppControllerTest, DeactivationTakesFocusBeforeItPausesAndReactivationResumesBeforeItGivesFocus)
{
    Start();
    application.ResignActive();
    EXPECT_EQ(controller.calls, std::vector<std::string>({"unfocus", "pause", "forced"}));
    EXPECT_TRUE(controller.paused());

    // While inactive the display link still ticks but no frame runs and nothing is presented.
    controller.calls.clear();
    RunFrame();
    RunFrame();
    EXPECT_TRUE(controller.calls.empty());
    MovraFramePresented();
    EXPECT_EQ(controller.presents, 0);

    application.BecomeActive();
    EXPECT_EQ(controller.calls, std::vector<std::string>({"resume", "focus"}));
    EXPECT_FALSE(controller.paused());
    RunFrame();
    EXPECT_EQ(Count(controller.calls, "tick"), 1);
    MovraFramePresented();
    EXPECT_EQ(controller.presents, 1);
}

TEST_F(MovraAppControllerTest, ThePausedPropertyGoesThroughTheGlue)
{
    Start();
    controller.setPaused(true);
    EXPECT_TRUE(controller.paused());
    RunFrame();
    EXPECT_EQ(Count(controller.calls, "tick"), 0);
    controller.setPaused(false);
    RunFrame();
    EXPECT_EQ(controller.calls, std::vector<std::string>({"pause", "resume", "tick"}));
}

TEST_F(MovraAppControllerTest, ASecondStartIsRefused)
{
    Start();
    controller.startMovra(application);
    EXPECT_NE(g_ControllerConsole.find("[MovraAppController startMovra:] called after Movra has been initialized"),
              std::string::npos);
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(MovraAppControllerTest, TheScriptsFrameRateReachesTheDisplayLink)
{
    Start();
    ApplicationImpl::set_targetFrameRate(20);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 3);
    // At run time 0 means every refresh.
    ApplicationImpl::set_targetFrameRate(0);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 1);
    ApplicationImpl::set_targetFrameRate(-1);
}

TEST_F(MovraAppControllerTest, TheApplicationRunsToItsFrameLimitAndIsToldItWillTerminate)
{
    application.SetFrameLimit(5);
    EXPECT_EQ(application.Run(), 0);
    // Five display-link frames after the two of the start.
    EXPECT_EQ(Count(controller.calls, "tick"), 7);
    EXPECT_NE(g_ControllerConsole.find("-> applicationWillTerminate()\n"), std::string::npos);
}

TEST_F(MovraAppControllerTest, TheOtherLifecycleEventsOnlyReport)
{
    Start();
    controller.applicationDidEnterBackground(application);
    controller.applicationWillEnterForeground(application);
    controller.applicationDidReceiveMemoryWarning(application);
    EXPECT_TRUE(controller.calls.empty());
    EXPECT_NE(g_ControllerConsole.find("-> applicationDidEnterBackground()\n"), std::string::npos);
    EXPECT_NE(g_ControllerConsole.find("-> applicationWillEnterForeground()\n"), std::string::npos);
    EXPECT_NE(g_ControllerConsole.find("WARNING -> applicationDidReceiveMemoryWarning()\n"), std::string::npos);
    EXPECT_EQ(controller.supportedInterfaceOrientationsForWindow(), 30);
}
