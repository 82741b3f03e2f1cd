/*
 * Runs an application from launch to termination on a run loop it is given. UIApplicationMain
 * builds the object, passes on the frame limit and progress interval, then calls Run, which
 * launches the delegate, activates it and turns the loop until a stop or the limit. Lifecycle
 * changes reach the delegate first and the notification centre second. Two process-wide values are
 * shared: the current application pointer and the stop flag, which nothing here clears.
 */
#include "platform/uikit/UIApplication.h"

#include <atomic>

#include "base/Logging.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/UIScreen.h"

namespace
{
UIApplication* g_SharedApplication = nullptr;
// Set from a signal handler: a lock-free flag is all such a handler may touch.
std::atomic<bool> g_StopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}

UIApplication::UIApplication(UIApplicationDelegate& delegate, RunLoop& runLoop)
    : m_Delegate(delegate), m_RunLoop(runLoop), m_State(UIApplicationStateInactive), m_IdleTimerDisabled(false),
      m_StatusBarOrientation(UIInterfaceOrientationPortrait), m_FrameLimit(0)
{
    if (!g_SharedApplication)
        g_SharedApplication = this;
}

UIApplication::~UIApplication()
{
    // A later application never took the pointer, so destroying it must leave the first one
    // registered.
    if (g_SharedApplication == this)
        g_SharedApplication = nullptr;
}

UIApplication* UIApplication::sharedApplication()
{
    return g_SharedApplication;
}

UIWindow* UIApplication::keyWindow() const
{
    return UIWindow::keyWindow();
}

const std::vector<UIWindow*>& UIApplication::windows() const
{
    return UIWindow::windows();
}

void UIApplication::setIdleTimerDisabled(bool disabled)
{
    m_IdleTimerDisabled = disabled;
    if (m_IdleTimerObserver)
        m_IdleTimerObserver(disabled);
}

int UIApplication::Run()
{
    m_Delegate.didFinishLaunchingWithOptions(*this, m_LaunchOptions);
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidFinishLaunchingNotification", this);
    BecomeActive();

    // The display link may have fired before this point, so frames are counted from here: a count
    // of 5 now and 8 later means frame 3.
    const uint64_t firstFrame = m_RunLoop.GetDisplayLinkFireCount();
    uint64_t nextProgress = m_ProgressInterval;
    // The loop turns at least once per display-link frame, so a requested stop is seen
    // within a frame.
    while (!m_RunLoop.IsStopped() && !g_StopRequested.load())
    {
        m_RunLoop.RunOnce();
        // A frame has run once the block its tick queued has.
        const uint64_t frame = m_RunLoop.GetDisplayLinkFireCount() - firstFrame;
        // With an interval of 0 nextProgress stays 0, which also keeps the division below from
        // running.
        if (nextProgress > 0 && frame >= nextProgress && !m_RunLoop.HasPendingBlocks())
        {
            if (m_FrameLimit > 0)
                ConsolePrintf("progress: frame %llu of %llu\n", static_cast<unsigned long long>(frame),
                              static_cast<unsigned long long>(m_FrameLimit));
            else
                ConsolePrintf("progress: frame %llu\n", static_cast<unsigned long long>(frame));
            // Moves to the next multiple above the current frame, so marks passed in one turn give
            // a single line: interval 10 at frame 23 gives 30.
            nextProgress = (frame / m_ProgressInterval + 1) * m_ProgressInterval;
        }
        // The last frame ends when the block its tick queued has run.
        if (m_FrameLimit > 0 && m_RunLoop.GetDisplayLinkFireCount() - firstFrame >= m_FrameLimit &&
            !m_RunLoop.HasPendingBlocks())
            break;
    }
    m_Delegate.applicationWillTerminate(*this);
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationWillTerminateNotification", this);
    return 0;
}

void UIApplication::Terminate()
{
    m_RunLoop.Stop();
}

void UIApplication::RequestStopFromSignal()
{
    g_StopRequested.store(true);
}

void UIApplication::ResignActive()
{
    if (m_State != UIApplicationStateActive)
        return;
    m_Delegate.applicationWillResignActive(*this);
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationWillResignActiveNotification", this);
    // Changed last, so the delegate and observers still read the active state during both calls;
    // BecomeActive sets it first, so they read active there too.
    m_State = UIApplicationStateInactive;
}

void UIApplication::BecomeActive()
{
    if (m_State == UIApplicationStateActive)
        return;
    m_State = UIApplicationStateActive;
    m_Delegate.applicationDidBecomeActive(*this);
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidBecomeActiveNotification", this);
}

int UIApplicationMain(UIApplicationDelegate& delegate, const ShellOptions& options)
{
    // Refused before an application exists, so the delegate gets no callbacks.
    if (!options.headless)
    {
        ErrorString("This build has no window support; run without --window");
        return 1;
    }
    // Lives only for this call: sharedApplication() stops answering it on return.
    UIApplication application(delegate, RunLoop::Main());
    application.SetFrameLimit(options.frameLimit);
    application.SetProgressInterval(options.progressInterval);
    return application.Run();
}
