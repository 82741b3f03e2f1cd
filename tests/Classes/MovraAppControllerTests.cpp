/*
 * Drives the application delegate through launch, activation, frames, rotation, notifications,
 * opened URLs and shutdown. The delegate under test is a subclass whose engine hooks write short
 * strings into a list, so a test checks behaviour by comparing the order of those strings. Launch
 * only prepares the engine and the first activation schedules the start, which runs on a later
 * turn of the run loop, so a test that needs a ready engine has to go through all three steps.
 * Console text, the screen manager, the device record, the notification center and the push inbox
 * are shared by the whole process, so the tests reset or restore what they change in them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/MovraAppController.h"
#include "Classes/Movra/DisplayManager.h"
#include "Classes/UI/MovraShellView.h"
#include "Classes/UI/MovraViewController.h"
#include "Runtime/Input/DeviceSensors.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Platform/ShellGlue.h"
#include "Runtime/Player/Player.h"
#include "base/Logging.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/gles/GlesTestDisplay.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// Console text gathered since the last clear. It lives at file level because the hook is a free
// function that gets no fixture to write into.
std::string g_ControllerConsole;

// Appends instead of replacing, so a test can look for a line anywhere in the output of several
// calls, or check that a line came only once.
int CaptureControllerConsole(int, const char* format, va_list args)
{
    g_ControllerConsole += VFormatString(format, args);
    return 0;
}

// Compares whole strings: counting "graphics" does not count "graphics headless".
int Count(const std::vector<std::string>& calls, const std::string& call)
{
    return (int)std::count(calls.begin(), calls.end(), call);
}

// The delegate with the engine glue replaced by a record of the calls it makes.
class RecordingController : public MovraAppController
{
public:
    // The fixed "/bundle" comes back in the recorded "noGraphics /bundle", which shows that the
    // path given at construction reaches the engine. Headless is the default, so most cases need
    // no display.
    RecordingController(RunLoop& loop, bool headless = true) : MovraAppController(loop, "/bundle", headless) {}

    // The hooks' calls in the order they came. Start() empties it, so a test that uses Start()
    // sees only what follows the launch.
    std::vector<std::string> calls;
    // Stands in for the engine's own pause state: Pause writes it and IsPlayerPaused hands it
    // back, so the controller sees the effect of its own request.
    bool playerPaused = false;
    // Counted apart from calls, so that presenting does not show up in the exact call lists the
    // tests compare.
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
    // Goes with the frame interval of 1 that the launch test expects; a script's rate of 20 then
    // gives 60 / 20 = 3.
    int TargetFrameRate() override { return 60; }
    bool IsPlayerPaused() override { return playerPaused; }
    // Left out of the record on purpose of the lists: a normal frame adds "tick" and nothing else.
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
    // The hook is process-wide, so it is taken out again before other tests write to the console.
    void TearDown() override { SetConsoleOutputHook(nullptr); }

    // Launch, first activation and the turn that runs the start.
    void Start()
    {
        controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
        application.BecomeActive();
        loop.RunOnce();
        ASSERT_TRUE(controller.IsApplicationReady());
        // Drops the launch calls ("noGraphics /bundle" up to "focus"), so that tests can compare
        // the list with only their own calls.
        controller.calls.clear();
    }
    // One display-link tick and the frame it queues.
    void RunFrame()
    {
        // The tick and the frame are separate steps: the first loop turns until the display link
        // has fired once more, the second drains the blocks that tick queued. The limit of ten
        // turns ends the helper even when the link never fires or blocks keep queueing new ones.
        // While the player is paused the link still fires, so the helper returns normally with no
        // "tick" recorded.
        const uint64_t fired = loop.GetDisplayLinkFireCount();
        for (int turn = 0; turn < 10 && loop.GetDisplayLinkFireCount() == fired; ++turn)
            loop.RunOnce();
        for (int turn = 0; turn < 10 && loop.HasPendingBlocks(); ++turn)
            loop.RunOnce();
    }

    // The order of these four members matters: the loop takes the clock, the controller takes the
    // loop, and the application takes both controller and loop. They are built in this order and
    // destroyed in reverse, so none is gone while a later one still refers to it.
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
    // Equal first and last positions mean the line was written at most once. Both would also be
    // npos if it were never written, which is why the next check is needed.
    EXPECT_EQ(g_ControllerConsole.find("do not support touch.\n"), g_ControllerConsole.rfind("do not support touch.\n"));
    EXPECT_NE(g_ControllerConsole.find("do not support touch.\n"), std::string::npos);

    application.BecomeActive();
    EXPECT_TRUE(controller.IsStartScheduled());
    EXPECT_FALSE(controller.IsApplicationReady());
    // Still only "noGraphics /bundle": the activation has queued the start but run none of it.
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
    // The recorded tick does not present by itself. The count rises through MovraFramePresented,
    // which this test does not call.
    EXPECT_EQ(controller.presents, 0);
    ASSERT_NE(controller.GetDisplayLink(), nullptr);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 1);

    RunFrame();
    RunFrame();
    EXPECT_EQ(Count(controller.calls, "load"), 1);
    // Two ticks from the start and one from each RunFrame: 2 + 2 = 4.
    EXPECT_EQ(Count(controller.calls, "tick"), 4);
}

TEST_F(MovraAppControllerTest, TheKeyWindowsRootControllerIsTheGameControllerOverTheMainView)
{
    // This case builds its controller with headless false and so goes through the real view setup,
    // which needs a GLES display.
    RequireGlesDisplay();
    RecordingController shell(loop, false);
    shell.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
    // Called directly, the start does its work at once: no activation and no loop turn is needed
    // before IsApplicationReady holds.
    shell.startMovra(application);
    ASSERT_TRUE(shell.IsApplicationReady());
    UIWindow* window = UIWindow::keyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, shell.window());
    ASSERT_NE(shell.rootViewController(), nullptr);
    EXPECT_EQ(window->rootViewController(), shell.rootViewController());
    MovraShellView* view = shell.rootViewController()->movraView();
    ASSERT_NE(view, nullptr);
    // The main view is the controller's root view: its next responder is the controller.
    EXPECT_EQ(shell.rootViewController()->view(), view);
    EXPECT_EQ(view->nextResponder(), shell.rootViewController());
    EXPECT_EQ(view->superview(), window);
    // A new root controller from an orientation request takes the window and the view over.
    shell.onForcedOrientation(shell.rootViewController()->interfaceOrientation() == 1 ? 3 : 1);
    // The controller is read again from the shell, because the request puts a new one in place.
    // The request above picks 3 when the orientation is 1 and otherwise 1, so it is a real change
    // from either side.
    EXPECT_EQ(window->rootViewController(), shell.rootViewController());
    EXPECT_EQ(view->nextResponder(), shell.rootViewController());
    // The player's order: the display connections go before the views they hold.
    DisplayManager::Destroy();
    shell.releaseViewHierarchy();
}

TEST_F(MovraAppControllerTest, AControllerThatWantsGraphicsAsksTheGlueForThem)
{
    RecordingController windowed(loop, false);
    windowed.startMovra(application);
    // "graphics" can be the first entry because didFinishLaunchingWithOptions was not called on
    // this controller, so no "noGraphics" precedes it.
    EXPECT_EQ(windowed.calls.front(), "graphics");
}

TEST_F(MovraAppControllerTest, DeactivationBeforeTheEngineIsReadyNeitherPausesNorResumes)
{
    // The loop is not turned anywhere in this test, so the start never runs and the engine stays
    // unready throughout.
    controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
    controller.applicationWillResignActive(application);
    EXPECT_TRUE(controller.HasResignedActive());
    controller.applicationDidBecomeActive(application);
    EXPECT_FALSE(controller.HasResignedActive());
    // Counted by name instead of expecting an empty list, because the launch has already recorded
    // its "noGraphics" call.
    for (const char* call : {"pause", "resume", "focus", "unfocus", "forced"})
        EXPECT_EQ(Count(controller.calls, call), 0) << call;
    EXPECT_NE(g_ControllerConsole.find("-> applicationWillResignActive()\n"), std::string::npos);
    EXPECT_NE(g_ControllerConsole.find("-> applicationDidBecomeActive()\n"), std::string::npos);
}

TEST_F(MovraAppControllerTest, DeactivationTakesFocusBeforeItPausesAndReactivationResumesBeforeItGivesFocus)
{
    Start();
    application.ResignActive();
    // Focus goes first, then the pause, and one forced frame runs after the pause. The exact list
    // also rules out an ordinary tick in between.
    EXPECT_EQ(controller.calls, std::vector<std::string>({"unfocus", "pause", "forced"}));
    EXPECT_TRUE(controller.paused());

    // While inactive the display link still ticks but no frame runs and nothing is presented.
    controller.calls.clear();
    RunFrame();
    RunFrame();
    EXPECT_TRUE(controller.calls.empty());
    // The free function reaches the current controller, which does not pass the present on while
    // it is inactive.
    MovraFramePresented();
    EXPECT_EQ(controller.presents, 0);

    application.BecomeActive();
    EXPECT_EQ(controller.calls, std::vector<std::string>({"resume", "focus"}));
    EXPECT_FALSE(controller.paused());
    RunFrame();
    EXPECT_EQ(Count(controller.calls, "tick"), 1);
    // The same call as in the inactive part now counts, which shows that the zero there came from
    // the inactive state and not from a call that reaches nobody.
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
    // The frame run while paused left no entry. Unlike a deactivation, setPaused touches neither
    // the focus nor the forced frame, so "unfocus", "focus" and "forced" are absent.
    EXPECT_EQ(controller.calls, std::vector<std::string>({"pause", "resume", "tick"}));
}

TEST_F(MovraAppControllerTest, ASecondStartIsRefused)
{
    Start();
    controller.startMovra(application);
    EXPECT_NE(g_ControllerConsole.find("[MovraAppController startMovra:] called after Movra has been initialized"),
              std::string::npos);
    // The refusal comes before any engine call: a second "graphics" or "load" would show up here.
    EXPECT_TRUE(controller.calls.empty());
}

TEST_F(MovraAppControllerTest, TheScriptsFrameRateReachesTheDisplayLink)
{
    Start();
    ApplicationImpl::set_targetFrameRate(20);
    // Every third refresh: 60 / 20 = 3.
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 3);
    // At run time 0 means every refresh.
    ApplicationImpl::set_targetFrameRate(0);
    EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), 1);
    // The rate is set outside the fixture's objects, so the test does not leave its 0 behind for
    // later ones.
    ApplicationImpl::set_targetFrameRate(-1);
}

TEST_F(MovraAppControllerTest, TheApplicationRunsToItsFrameLimitAndIsToldItWillTerminate)
{
    // Run() does the launch and the activation itself, so Start() is not used here.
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
    // 30 is 2 + 4 + 8 + 16, UIKit's mask for all four interface orientations.
    EXPECT_EQ(controller.supportedInterfaceOrientationsForWindow(), 30);
}

// Taking up automatic rotation, the shell turns to the window's orientation only when the
// enabled orientations allow it, else to the first one they allow.
TEST_F(MovraAppControllerTest, AutomaticRotationTurnsOnlyToAnEnabledOrientation)
{
    // A copy of the state, put back at the end; the manager pointer is restored in each round.
    // Both are shared by the process and would otherwise carry this test's values into later ones.
    const IPhoneScreenState saved = GetIPhoneScreenState();
    ScreenManager* const previous = GetScreenManagerPtr();
    const struct
    {
        const char* name;
        // Bit n - 1 enables orientation n. The window starts at 3, which is bit 4: 15 contains it,
        // so the view stays. 2 | 8 = 10 does not, so the lowest enabled bit, 2, gives orientation
        // 2.
        int enabledBits;
        // Expected both for the view's content and for the root controller, which have to agree
        // after the turn.
        int orientation;
    } cases[] = {
        {"every orientation enabled: the landscape window stays", 15, 3},
        {"portrait only: the view turns to portrait", 1, 1},
        {"upside down and landscape right: the first of them", 2 | 8, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScreenManagerIPhone manager;
        manager.SetAllowedOrientation(c.enabledBits, true);
        SetScreenManager(&manager);
        GetIPhoneScreenState().requestedOrientation = 5;
        RecordingController shell(loop);
        MovraShellView* view = shell.initMovraView();
        ASSERT_NE(view, nullptr);
        // The starting point has to be landscape at orientation 3. Otherwise the first row would
        // not show that the view stays, nor the other two that it turns.
        ASSERT_GT(view->bounds().size.width, view->bounds().size.height);
        ASSERT_EQ(view->contentOrientation(), 3);
        shell.checkOrientationRequest();
        EXPECT_EQ(view->contentOrientation(), c.orientation);
        ASSERT_NE(shell.rootViewController(), nullptr);
        EXPECT_EQ(shell.rootViewController()->interfaceOrientation(), c.orientation);
        shell.releaseViewHierarchy();
        // The manager lives in this loop body, so the shared pointer must stop naming it before
        // the round ends.
        SetScreenManager(previous);
    }
    GetIPhoneScreenState() = saved;
}

namespace
{
// Every notification the delegate posts, with its object and user information.
struct PostedNotification
{
    std::string name;
    // Used only to compare identity with the posting controller.
    void* object;
    PlistValue userInfo;
    // Kept apart because a post without user information is stored with a default PlistValue,
    // which alone would not tell that none was given.
    bool hadUserInfo;
};

class DelegateNotificationsTest : public MovraAppControllerTest
{
protected:
    void SetUp() override
    {
        MovraAppControllerTest::SetUp();
        // The inbox is global; it is emptied before and after each test so that the size checks
        // count only the test's own entries.
        Platform::PushServiceInbox::ResetForTests();
        for (const char* name :
             {kMovraDidReceiveLocalNotification, kMovraDidReceiveRemoteNotification,
              kMovraDidRegisterForRemoteNotificationsWithDeviceToken,
              kMovraDidFailToRegisterForRemoteNotificationsWithError, kMovraOnOpenURL})
            NSNotificationCenter::defaultCenter().addObserverWithUserInfo(
                this, name, [this](const std::string& n, void* object, const PlistValue* info) {
                    // Takes a copy of the user information, so the record stays usable after the
                    // post has returned.
                    posted.push_back(PostedNotification{n, object, info ? *info : PlistValue(), info != nullptr});
                });
    }
    void TearDown() override
    {
        // The observers capture this fixture, and the center outlives it. Without the removal a
        // later post would call into a destroyed object.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        // The adapters and the quick action handler are static, and the tests install lambdas that
        // capture local variables by reference, so they must not remain set after the test.
        MovraAppController::SetOpenURLAdapters(nullptr);
        MovraAppController::SetQuickActionHandler(nullptr);
        UIScreen::mainScreen().setForceTouchCapability(1);
        Platform::PushServiceInbox::ResetForTests();
        MovraAppControllerTest::TearDown();
    }
    // Returns null both when the value is not a dictionary and when the key is absent. The pointer
    // leads into the dictionary passed in, so it is valid only while that value lives and is
    // unchanged.
    const PlistValue* Entry(const PlistValue& dictionary, const std::string& key)
    {
        const PlistValue::Dictionary* entries = dictionary.AsDictionary();
        if (entries == nullptr)
            return nullptr;
        auto it = entries->find(key);
        return it != entries->end() ? &it->second : nullptr;
    }
    std::vector<PostedNotification> posted;
};
}

TEST_F(DelegateNotificationsTest, NotificationsArePostedBeforeTheyAreHandedOn)
{
    Platform::PushServiceInbox::LocalNotification local;
    local.fireDate = 1700000000;
    local.alertBody = "body";
    local.userInfo = {{"k", "v"}};
    controller.didReceiveLocalNotification(local);
    controller.didReceiveRemoteNotification(nlohmann::json::parse(R"({"aps":{"alert":"hi","badge":3},"x":[1,"y"]})"));
    controller.didRegisterForRemoteNotificationsWithDeviceToken({1, 2, 3});
    controller.didFailToRegisterForRemoteNotificationsWithError(std::string("no network"));

    // One post for each of the four calls, in the same order, so the indexes below match the calls
    // above.
    ASSERT_EQ(posted.size(), 4u);
    for (const PostedNotification& p : posted)
    {
        EXPECT_EQ(p.object, &controller) << p.name;
        EXPECT_TRUE(p.hadUserInfo) << p.name;
    }
    EXPECT_EQ(posted[0].name, kMovraDidReceiveLocalNotification);
    ASSERT_NE(Entry(posted[0].userInfo, "alertBody"), nullptr);
    EXPECT_EQ(*Entry(posted[0].userInfo, "alertBody")->AsString(), "body");
    ASSERT_NE(Entry(posted[0].userInfo, "fireDate"), nullptr);
    EXPECT_EQ(*Entry(posted[0].userInfo, "fireDate")->AsInteger(), 1700000000);
    ASSERT_NE(Entry(posted[0].userInfo, "userInfo"), nullptr);
    EXPECT_EQ(*Entry(*Entry(posted[0].userInfo, "userInfo"), "k")->AsString(), "v");

    EXPECT_EQ(posted[1].name, kMovraDidReceiveRemoteNotification);
    const PlistValue* aps = Entry(posted[1].userInfo, "aps");
    ASSERT_NE(aps, nullptr);
    EXPECT_EQ(*Entry(*aps, "alert")->AsString(), "hi");
    EXPECT_EQ(*Entry(*aps, "badge")->AsInteger(), 3);
    ASSERT_NE(Entry(posted[1].userInfo, "x"), nullptr);
    // A mixed JSON array, a number and a string, comes through as an array with both elements.
    EXPECT_EQ(Entry(posted[1].userInfo, "x")->AsArray()->size(), 2u);

    EXPECT_EQ(posted[2].name, kMovraDidRegisterForRemoteNotificationsWithDeviceToken);
    // The token is the user information itself, raw data and not a dictionary entry. The
    // registration error below is passed the same way, as a bare string.
    ASSERT_NE(posted[2].userInfo.AsData(), nullptr);
    EXPECT_EQ(*posted[2].userInfo.AsData(), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(posted[3].name, kMovraDidFailToRegisterForRemoteNotificationsWithError);
    EXPECT_EQ(*posted[3].userInfo.AsString(), "no network");

    // Then handed to the engine's inbox.
    ASSERT_EQ(Platform::PushServiceInbox::LocalNotifications().size(), 1u);
    EXPECT_EQ(Platform::PushServiceInbox::LocalNotifications()[0], local);
    ASSERT_EQ(Platform::PushServiceInbox::RemoteNotifications().size(), 1u);
    // The inbox lifts the alert text out of "aps" into a field of its own, while the posted
    // notification keeps the nested form.
    EXPECT_EQ(Platform::PushServiceInbox::RemoteNotifications()[0].alertBody, "hi");
    EXPECT_EQ(Platform::PushServiceInbox::DeviceToken(), std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(Platform::PushServiceInbox::RegistrationError(), "no network");
}

TEST_F(DelegateNotificationsTest, ALaunchFromANotificationHandsItToTheInboxWithoutPostingIt)
{
    const PlistValue local = PlistValue::MakeDictionary({
        {"fireDate", PlistValue::Integer(1700000000)},
        {"alertBody", PlistValue::String("come back")},
        {"applicationIconBadgeNumber", PlistValue::Integer(2)},
        {"userInfo", PlistValue::MakeDictionary({{"quest", PlistValue::String("7")}})},
    });
    const PlistValue remote = PlistValue::MakeDictionary({
        {"aps", PlistValue::MakeDictionary({{"alert", PlistValue::String("war")}, {"badge", PlistValue::Integer(4)}})},
        {"scene", PlistValue::String("nation")},
    });
    application.SetLaunchOptions(PlistValue::MakeDictionary({
        {kLaunchOptionsLocalNotificationKey, local},
        {kLaunchOptionsRemoteNotificationKey, remote},
    }));
    // One frame is enough: the options are handled during the launch that Run() performs.
    application.SetFrameLimit(1);
    application.Run();

    EXPECT_TRUE(posted.empty());
    ASSERT_EQ(Platform::PushServiceInbox::LocalNotifications().size(), 1u);
    const Platform::PushServiceInbox::LocalNotification kept = Platform::PushServiceInbox::LocalNotifications()[0];
    EXPECT_EQ(kept.fireDate, 1700000000);
    EXPECT_EQ(kept.alertBody, "come back");
    EXPECT_EQ(kept.applicationIconBadgeNumber, 2);
    EXPECT_EQ(kept.userInfo, (std::map<std::string, std::string>{{"quest", "7"}}));
    ASSERT_EQ(Platform::PushServiceInbox::RemoteNotifications().size(), 1u);
    const Platform::PushServiceInbox::RemoteNotificationRecord record =
        Platform::PushServiceInbox::RemoteNotifications()[0];
    EXPECT_EQ(record.alertBody, "war");
    EXPECT_EQ(record.applicationIconBadgeNumber, 4);
    // The "aps" part has been turned into the fields checked above and is left out here, so only
    // the sender's own key remains.
    EXPECT_EQ(record.userInfo, nlohmann::json::parse(R"({"scene":"nation"})"));
}

TEST_F(DelegateNotificationsTest, ALaunchWithoutNotificationsOrWithMalformedOnesKeepsTheInboxEmpty)
{
    // The second set has the right key but a string where a dictionary belongs. It has to be
    // dropped without an entry and without stopping the launch.
    for (const PlistValue& options :
         {PlistValue::MakeDictionary(), PlistValue::MakeDictionary({{kLaunchOptionsLocalNotificationKey,
                                                                    PlistValue::String("not a notification")}})})
    {
        RecordingController launched{loop};
        launched.didFinishLaunchingWithOptions(application, options);
    }
    EXPECT_TRUE(Platform::PushServiceInbox::LocalNotifications().empty());
    EXPECT_TRUE(Platform::PushServiceInbox::RemoteNotifications().empty());
}

TEST_F(DelegateNotificationsTest, OpenedURLsCarryOnlyTheirGivenPartsAndAreAlwaysAccepted)
{
    std::vector<std::string> seen;
    MovraAppController::SetOpenURLAdapters(
        [&](const std::string& app, const std::string& url, const std::string& source, const std::string& note) {
            seen.push_back(app + "|" + url + "|" + source + "|" + note);
            // rfind with position 0 can match only at the start, so this accepts a URL by its
            // prefix.
            return url.rfind("tencent", 0) == 0;
        });
    // Starts as true so that the false expected after the first call must have been written by
    // openURL. The return value stays true in both calls; only this flag carries the adapters'
    // answer.
    bool handled = true;
    EXPECT_TRUE(controller.openURL("other://x", std::nullopt, std::nullopt, &handled));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(controller.openURL("tencent1://y", std::string("com.src"), std::string("note"), &handled));
    EXPECT_TRUE(handled);

    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, kMovraOnOpenURL);
    ASSERT_NE(posted[0].userInfo.AsDictionary(), nullptr);
    // Parts given as nullopt leave no key at all: one entry here, three for the second URL.
    EXPECT_EQ(posted[0].userInfo.AsDictionary()->size(), 1u);
    EXPECT_EQ(*Entry(posted[0].userInfo, "url")->AsString(), "other://x");
    EXPECT_EQ(posted[1].userInfo.AsDictionary()->size(), 3u);
    EXPECT_EQ(*Entry(posted[1].userInfo, "sourceApplication")->AsString(), "com.src");
    EXPECT_EQ(*Entry(posted[1].userInfo, "annotation")->AsString(), "note");
    // The adapters get empty strings for the missing parts, hence the "||" at the end of the first
    // entry, where the notification leaves the keys out.
    EXPECT_EQ(seen, std::vector<std::string>({"movra|other://x||", "movra|tencent1://y|com.src|note"}));
}

TEST_F(DelegateNotificationsTest, ShortcutItemsNeedForceTouchAndTheirSceneGoesToTheQuickActionHandler)
{
    SetupSystemVersionFlags();
    UIScreen::mainScreen().setForceTouchCapability(1);
    EXPECT_FALSE(controller.CheckForceTouchCapability());
    controller.createShortcutItems();
    EXPECT_TRUE(application.shortcutItems().empty());
    EXPECT_NE(g_ControllerConsole.find("do not support touch.\n"), std::string::npos);

    // Cleared so that the absence check below speaks only of the launch that follows, not of the
    // refusal just tested.
    g_ControllerConsole.clear();
    UIScreen::mainScreen().setForceTouchCapability(2);
    EXPECT_TRUE(controller.CheckForceTouchCapability());
    // The launch creates the items by itself; createShortcutItems is not called a second time
    // here.
    controller.didFinishLaunchingWithOptions(application, PlistValue::MakeDictionary());
    EXPECT_EQ(g_ControllerConsole.find("do not support touch."), std::string::npos);
    const std::vector<UIApplicationShortcutItem>& items = application.shortcutItems();
    ASSERT_EQ(items.size(), 3u);
    // The three arrays run in parallel with the items, so the order of the items is checked too.
    const char* titles[] = {"火爆战争", "精彩活动", "丰厚福利"};
    const char* icons[] = {"war", "activity", "reward"};
    const char* scenes[] = {"nation", "activity", "reward"};
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ(items[i].type, "one");
        EXPECT_EQ(items[i].localizedTitle, titles[i]);
        EXPECT_EQ(items[i].localizedSubtitle, "");
        EXPECT_EQ(items[i].iconTemplateName, icons[i]);
        ASSERT_EQ(items[i].userInfo.count("scene"), 1u);
        EXPECT_EQ(*items[i].userInfo.at("scene").AsString(), scenes[i]);
    }

    std::vector<std::string> scenesHandled;
    MovraAppController::SetQuickActionHandler([&](const char* scene) { scenesHandled.push_back(scene); });
    std::vector<bool> answers;
    controller.performActionForShortcutItem(application, items[1], [&](bool ok) { answers.push_back(ok); });
    // Has user information but no "scene" key: the completion gets false and the handler is not
    // called, so scenesHandled keeps its single entry.
    UIApplicationShortcutItem noScene{"one", "t", "", "", {{"other", PlistValue::String("x")}}};
    controller.performActionForShortcutItem(application, noScene, [&](bool ok) { answers.push_back(ok); });
    EXPECT_EQ(answers, std::vector<bool>({true, false}));
    EXPECT_EQ(scenesHandled, std::vector<std::string>({"activity"}));
}

TEST(ShellVersionFlags, TheFlagsFollowTheDeviceRecordsSystemVersion)
{
    UIDevice& device = UIDevice::currentDevice();
    const DeviceRecord saved = device.record();
    const struct
    {
        const char* version;
        // The flags are in ascending order, so the count splits them: "8.1.3" reaches 6.0, 7.0,
        // 8.0 and 8.1, making flags 0 to 3 true and 4 and 5 false. "6" counts as 6.0. "10" has to
        // reach all six, which a comparison as text would miss, since "10" sorts before "6.0".
        int atLeast;  // how many of 6.0, 7.0, 8.0, 8.1, 8.2, 9.0 it reaches
    } kCases[] = {{"5.1.1", 0}, {"6", 1},    {"7.1", 2},  {"8.0", 3}, {"8.1.3", 4},
                  {"8.2", 5},   {"9.0", 6}, {"12.0", 6}, {"10", 6}};
    for (const auto& c : kCases)
    {
        DeviceRecord record = saved;
        record.systemVersion = c.version;
        device.SetRecord(record);
        // The flags are computed from the record and do not follow it by themselves, so this call
        // is needed after each SetRecord, the restoring one included.
        SetupSystemVersionFlags();
        for (int v = 0; v < kShellSystemVersionCount; ++v)
            EXPECT_EQ(IsSystemVersionAtLeast(ShellSystemVersion(v)), v < c.atLeast) << c.version << " flag " << v;
    }
    device.SetRecord(saved);
    SetupSystemVersionFlags();
}

// The delegate's end stops the motion sensors and lets their manager go.
TEST(MovraAppControllerEnd, TheDelegatesEndStopsTheMotionSensors)
{
    FakeClock clock;
    RunLoop loop{&clock};
    {
        // The inner block ends the controller while the loop and clock it was built on are still
        // alive.
        RecordingController controller{loop};
        MovraStartMotionSensors(true, 0);
        // Without this check the one after the block would also pass if the sensors had never
        // started.
        ASSERT_TRUE(MovraGyroAvailable());
    }
    EXPECT_FALSE(MovraGyroAvailable());
}
