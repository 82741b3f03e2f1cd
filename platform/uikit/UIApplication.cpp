#include "platform/uikit/UIApplication.h"

#include "Runtime/Core/Logging.h"
#include "platform/uikit/NSNotificationCenter.h"
#include "platform/uikit/RunLoop.h"

namespace
{
UIApplication* g_SharedApplication = nullptr;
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
    if (g_SharedApplication == this)
        g_SharedApplication = nullptr;
}

UIApplication* UIApplication::sharedApplication()
{
    return g_SharedApplication;
}

int UIApplication::Run()
{
    m_Delegate.didFinishLaunchingWithOptions(*this, PlistValue::MakeDictionary());
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationDidFinishLaunchingNotification", this);
    BecomeActive();

    const uint64_t firstFrame = m_RunLoop.GetDisplayLinkFireCount();
    while (!m_RunLoop.IsStopped())
    {
        m_RunLoop.RunOnce();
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

void UIApplication::ResignActive()
{
    if (m_State != UIApplicationStateActive)
        return;
    m_Delegate.applicationWillResignActive(*this);
    NSNotificationCenter::defaultCenter().postNotification("UIApplicationWillResignActiveNotification", this);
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
    if (!options.headless)
    {
        ErrorString("This build has no window support; run without --window");
        return 1;
    }
    UIApplication application(delegate, RunLoop::Main());
    application.SetFrameLimit(options.frameLimit);
    return application.Run();
}
