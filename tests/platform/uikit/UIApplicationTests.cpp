/*
 * Drives a UIApplication on a RunLoop whose FakeClock jumps straight to each deadline, so
 * display-link frames run without real waiting. RecordingDelegate logs the lifecycle calls, starts
 * the link at the first activation and counts frames; the tests compare that log and count after
 * Run or after direct calls. The progress tests also swap the process-wide console hook for one
 * that stamps each line with the delegate's frame count, so the two globals have to be set before
 * the hook goes in, and the earlier hook is put back after the run.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Logging.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "tests/platform/uikit/ShellTestSupport.h"

namespace
{
// Starts a display link when it becomes active; each tick queues the frame as
// a block, the way the frame driver does.
class RecordingDelegate : public UIApplicationDelegate
{
public:
    bool didFinishLaunchingWithOptions(UIApplication& application, const PlistValue&) override
    {
        events.push_back("launch");
        EXPECT_EQ(UIApplication::sharedApplication(), &application);
        return true;
    }
    // Activation can come more than once in a delegate's life. The event is logged each time, but
    // the link is made only the first time, since a second one would add its own ticks and spoil
    // the frame count.
    void applicationDidBecomeActive(UIApplication& application) override
    {
        events.push_back("active");
        if (link)
            return;
        // The tick pauses the link before it queues the frame, and the frame unpauses it at its
        // end, so a tick can't queue a second frame while one is waiting. The queued block refers
        // to the link, the delegate and the application, and all three have to be alive when the
        // loop runs it.
        link = std::make_unique<CADisplayLink>([this, &application](CADisplayLink& l) {
            l.SetPaused(true);
            application.GetRunLoop().Dispatch([this, &l] {
                ++frames;
                if (onFrame)
                    onFrame();
                l.SetPaused(false);
            });
        });
        link->AddToRunLoop(application.GetRunLoop());
    }
    void applicationWillResignActive(UIApplication&) override { events.push_back("resign"); }
    void applicationWillTerminate(UIApplication&) override { events.push_back("terminate"); }

    std::vector<std::string> events;
    std::unique_ptr<CADisplayLink> link;
    int frames = 0;
    std::function<void()> onFrame;  // after each frame's count
};
}

TEST(UIApplication, RunsTheFrameLimitThenTerminates)
{
    FakeClock clock;
    RunLoop loop(&clock);
    RecordingDelegate delegate;
    {
        // The inner block destroys the application before the checks below, the last of which
        // expects sharedApplication to be null again, while the delegate lives on to be read.
        UIApplication application(delegate, loop);
        application.SetFrameLimit(5);
        EXPECT_EQ(application.Run(), 0);
        EXPECT_EQ(application.applicationState(), UIApplicationStateActive);
    }
    EXPECT_EQ(delegate.frames, 5);  // the fifth tick's frame ran before the loop ended
    // Reaching the limit leads from active straight to terminate, with no resign between them; the
    // state read after Run is still active for the same reason.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"launch", "active", "terminate"}));
    EXPECT_EQ(UIApplication::sharedApplication(), nullptr);
}

TEST(UIApplication, TerminateEndsTheRunLoopAfterTheCurrentTurn)
{
    FakeClock clock;
    RunLoop loop(&clock);
    RecordingDelegate delegate;
    UIApplication application(delegate, loop);
    // The outer block runs inside the loop and queues the inner one from there, so Terminate is
    // called while Run is under way and not before it. No frame limit is set here.
    loop.Dispatch([&] {
        loop.Dispatch([&] { application.Terminate(); });
    });
    EXPECT_EQ(application.Run(), 0);
    EXPECT_EQ(delegate.events.back(), "terminate");
}

TEST(UIApplication, ActivationChangesReachTheDelegateOnce)
{
    FakeClock clock;
    RunLoop loop(&clock);
    RecordingDelegate delegate;
    UIApplication application(delegate, loop);
    application.BecomeActive();
    application.BecomeActive();
    application.ResignActive();
    application.ResignActive();
    EXPECT_EQ(application.applicationState(), UIApplicationStateInactive);
    application.BecomeActive();
    // Five calls give three events: the second BecomeActive and the second ResignActive find the
    // state already reached and tell the delegate nothing. Run is not called, so there is no
    // launch event.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"active", "resign", "active"}));
}

TEST(UIApplication, KeepsIdleTimerAndStatusBarOrientation)
{
    FakeClock clock;
    RunLoop loop(&clock);
    UIApplicationDelegate delegate;
    UIApplication application(delegate, loop);
    EXPECT_FALSE(application.isIdleTimerDisabled());
    application.setIdleTimerDisabled(true);
    EXPECT_TRUE(application.isIdleTimerDisabled());
    EXPECT_EQ(application.statusBarOrientation(), UIInterfaceOrientationPortrait);
    application.setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
    EXPECT_EQ(application.statusBarOrientation(), UIInterfaceOrientationLandscapeLeft);
}

TEST(UIApplication, AnswersItsKeyWindowAndItsWindows)
{
    FakeClock clock;
    RunLoop loop(&clock);
    UIApplicationDelegate delegate;
    UIApplication application(delegate, loop);
    EXPECT_EQ(application.keyWindow(), nullptr);
    UIWindow first(CGRectMake(0, 0, 10, 10));
    UIWindow second(CGRectMake(0, 0, 10, 10));
    second.makeKeyAndVisible();
    EXPECT_EQ(application.keyWindow(), &second);
    // The whole list is compared, in order of creation and not of key status, so a window left
    // over from another test would fail this.
    EXPECT_EQ(application.windows(), (std::vector<UIWindow*>{&first, &second}));
}

// The observer hears every setting, the value the idle timer has at that moment, and nothing
// once it is removed.
TEST(UIApplication, TellsTheIdleTimerObserverOfEverySetting)
{
    FakeClock clock;
    RunLoop loop(&clock);
    UIApplicationDelegate delegate;
    UIApplication application(delegate, loop);
    std::vector<bool> heard;
    application.setIdleTimerObserver([&heard, &application](bool disabled) {
        // Reading the property back inside the call holds the setter to an order: store the value
        // first, then tell the observer.
        EXPECT_EQ(application.isIdleTimerDisabled(), disabled);
        heard.push_back(disabled);
    });
    application.setIdleTimerDisabled(true);
    application.setIdleTimerDisabled(true);
    application.setIdleTimerDisabled(false);
    application.setIdleTimerObserver(nullptr);
    application.setIdleTimerDisabled(true);
    // The repeated true is heard twice, as settings are reported even without a change. The fourth
    // setting comes after the observer is removed, so it changes the value but adds nothing here.
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(application.isIdleTimerDisabled());
}

TEST(UIApplication, MainRefusesAWindowUntilWindowsExist)
{
    UIApplicationDelegate delegate;
    ShellOptions options;
    options.headless = false;
    EXPECT_EQ(UIApplicationMain(delegate, options), 1);
}

namespace
{
// The console lines of the run, each with the count of frames that had run when it was printed.
std::vector<std::string> g_ProgressLines;
// RecordProgressLine reads this without a null check, so it is set before the hook is installed.
const RecordingDelegate* g_ProgressDelegate = nullptr;

// Puts the frame count in front of the formatted line: with three frames run, "progress: frame 3
// of 7" is stored as "3: progress: frame 3 of 7". Text beyond 255 characters would be cut off by
// the buffer.
int RecordProgressLine(int, const char* format, va_list args)
{
    char line[256];
    vsnprintf(line, sizeof line, format, args);
    g_ProgressLines.push_back(std::to_string(g_ProgressDelegate->frames) + ": " + line);
    return 0;
}
}

TEST(UIApplication, PrintsAProgressLineOnceEveryIntervalOfFramesHasRun)
{
    // The prefix must equal the frame named in the line, which shows that the line is printed
    // after that frame has run and not when its tick arrives. With limit 7 and interval 3, frames
    // 3 and 6 print and the last one doesn't; with 4 and 2 the last frame prints too; interval 0
    // prints nothing.
    const struct
    {
        uint64_t limit, every;
        std::vector<std::string> lines;
    } cases[] = {
        {7, 3, {"3: progress: frame 3 of 7\n", "6: progress: frame 6 of 7\n"}},
        {4, 2, {"2: progress: frame 2 of 4\n", "4: progress: frame 4 of 4\n"}},
        {5, 0, {}},
    };
    for (const auto& c : cases)
    {
        FakeClock clock;
        RunLoop loop(&clock);
        RecordingDelegate delegate;
        g_ProgressLines.clear();
        g_ProgressDelegate = &delegate;
        const ConsoleOutputHook previous = GetConsoleOutputHook();
        SetConsoleOutputHook(&RecordProgressLine);
        {
            UIApplication application(delegate, loop);
            application.SetFrameLimit(c.limit);
            application.SetProgressInterval(c.every);
            EXPECT_EQ(application.Run(), 0);
        }
        // Restored only after the application is gone, so lines printed while it is destroyed
        // would be recorded as well.
        SetConsoleOutputHook(previous);
        EXPECT_EQ(g_ProgressLines, c.lines) << c.limit << " frames, every " << c.every;
    }
}

TEST(UIApplication, AProgressLineWithoutAFrameLimitNamesTheFrameAlone)
{
    FakeClock clock;
    RunLoop loop(&clock);
    RecordingDelegate delegate;
    g_ProgressLines.clear();
    g_ProgressDelegate = &delegate;
    const ConsoleOutputHook previous = GetConsoleOutputHook();
    SetConsoleOutputHook(&RecordProgressLine);
    {
        UIApplication application(delegate, loop);
        application.SetProgressInterval(2);
        // The frame after the second line's ends the run.
        delegate.onFrame = [&application, &delegate] {
            // The delegate counts a frame before it calls onFrame, so this is true during the
            // fifth frame itself.
            if (delegate.frames == 5)
                application.Terminate();
        };
        EXPECT_EQ(application.Run(), 0);
    }
    SetConsoleOutputHook(previous);
    EXPECT_EQ(g_ProgressLines, (std::vector<std::string>{"2: progress: frame 2\n", "4: progress: frame 4\n"}));
}
