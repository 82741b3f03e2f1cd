/*
 * Carries display and lifecycle events to native rendering plug-ins by two separate routes.
 * Display events enter through NotifyRenderDelegate, which asks the one installed delegate and
 * lets Perform turn the selector into a method call; an array delegate repeats that for each of
 * its entries. Lifecycle events come from the notification centre, where a delegate registers
 * itself once mainDisplayInited reaches it. Delegates are held by raw pointer on both routes, and
 * their destructors take them off again.
 */
#include "Classes/PluginBase/RenderPluginDelegate.h"

#include <cstdint>

#include "base/Logging.h"
#include "platform/uikit/NSNotificationCenter.h"

namespace
{
RenderPluginDelegate* g_RenderDelegate = nullptr;

// Indexed by LifeCycleSelector, so the order must follow the enum; a selector added there without
// a name here would leave a null entry.
const char* const kLifeCycleNotifications[kLifeCycleSelectorCount] = {
    "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
    "UIApplicationWillResignActiveNotification",   "UIApplicationDidEnterBackgroundNotification",
    "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification",
};

// The selector alone decides how the untyped argument is read, so a caller must pass the type that
// belongs to it. Selectors without a case are ignored.
void Perform(RenderPluginDelegate& delegate, RenderDelegateSelector selector, void* argument)
{
    switch (selector)
    {
    case kSelMainDisplayInited: delegate.mainDisplayInited(static_cast<MovraDisplaySurfaceBase*>(argument)); break;
    case kSelOnBeforeMainDisplaySurfaceRecreate:
        delegate.onBeforeMainDisplaySurfaceRecreate(static_cast<RenderingSurfaceParams*>(argument));
        break;
    case kSelOnAfterMainDisplaySurfaceRecreate: delegate.onAfterMainDisplaySurfaceRecreate(); break;
    // The orientation travels as the argument word.
    case kSelOnOrientationChange:
        // The pointer is never followed: orientation 3 arrives as the pointer value 3 and is
        // turned back into the int 3.
        delegate.onOrientationChange(static_cast<int>(reinterpret_cast<intptr_t>(argument)));
        break;
    case kSelOnFrameResolved: delegate.onFrameResolved(); break;
    case kSelOnDidBecomeActive: delegate.onDidBecomeActive(); break;
    case kSelOnWillResignActive: delegate.onWillResignActive(); break;
    case kSelOnDidReceiveMemoryWarning: delegate.onDidReceiveMemoryWarning(); break;
    case kSelOnWillTerminate: delegate.onWillTerminate(); break;
    default: break;
    }
}
}

const char* LifeCycleNotificationName(LifeCycleSelector selector)
{
    // The count value itself is out of range too and gives the empty string.
    return selector >= 0 && selector < kLifeCycleSelectorCount ? kLifeCycleNotifications[selector] : "";
}

LifeCycleListener::~LifeCycleListener()
{
    // The observers hold a raw pointer to the listener, so they must be gone before it is.
    MovraUnregisterLifeCycleListener(this);
}

void MovraRegisterLifeCycleListener(LifeCycleListener* listener)
{
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    for (int i = 0; i < kLifeCycleSelectorCount; ++i)
    {
        const LifeCycleSelector selector = static_cast<LifeCycleSelector>(i);
        // Asked once, at registration: a listener that changes its answers later has to be
        // registered anew.
        if (!listener->respondsToLifeCycleSelector(selector))
            continue;
        // The selector is captured by value, so each observer keeps its own after the loop moves
        // on.
        center.addObserver(listener, kLifeCycleNotifications[i], [listener, selector](const std::string&, void*) {
            switch (selector)
            {
            case kSelDidFinishLaunching: listener->didFinishLaunching(); break;
            case kSelDidBecomeActive: listener->didBecomeActive(); break;
            case kSelWillResignActive: listener->willResignActive(); break;
            case kSelDidEnterBackground: listener->didEnterBackground(); break;
            case kSelWillEnterForeground: listener->willEnterForeground(); break;
            case kSelWillTerminate: listener->willTerminate(); break;
            default: break;
            }
        });
    }
}

void MovraUnregisterLifeCycleListener(LifeCycleListener* listener)
{
    NSNotificationCenter::defaultCenter().removeObserver(listener);
}

RenderPluginDelegate::~RenderPluginDelegate()
{
    // A delegate that has already been replaced must not clear its successor.
    if (g_RenderDelegate == this)
        g_RenderDelegate = nullptr;
}

void RenderPluginDelegate::mainDisplayInited(MovraDisplaySurfaceBase* surface)
{
    // A subclass that overrides this has to call it, or it gets neither the stored surface nor its
    // lifecycle notifications.
    mainDisplaySurface = surface;
    MovraRegisterLifeCycleListener(this);
}

bool RenderPluginArrayDelegate::respondsToSelector(RenderDelegateSelector) const
{
    // Answers everything so that the notifier filters nothing out; callSelectorOnArray then asks
    // each entry for itself.
    return true;
}

void RenderPluginArrayDelegate::callSelectorOnArray(RenderDelegateSelector selector)
{
    callSelectorOnArray(selector, nullptr);
}

void RenderPluginArrayDelegate::callSelectorOnArray(RenderDelegateSelector selector, void* argument)
{
    for (LifeCycleListener* entry : delegateArray)
    {
        // The list is typed by the listener base class, so the cast finds out which entries can
        // take display events.
        RenderPluginDelegate* delegate = dynamic_cast<RenderPluginDelegate*>(entry);
        if (delegate == nullptr)
        {
            AssertString("only render delegates can be added to RenderPluginArrayDelegate");
            continue;
        }
        if (delegate->respondsToSelector(selector))
            Perform(*delegate, selector, argument);
    }
}

void RenderPluginArrayDelegate::mainDisplayInited(MovraDisplaySurfaceBase* surface)
{
    // The array keeps the surface and registers itself first, then each answering entry does the
    // same through its own mainDisplayInited.
    RenderPluginDelegate::mainDisplayInited(surface);
    callSelectorOnArray(kSelMainDisplayInited, surface);
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    callSelectorOnArray(kSelOnBeforeMainDisplaySurfaceRecreate, params);
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    callSelectorOnArray(kSelOnAfterMainDisplaySurfaceRecreate);
}

void RenderPluginArrayDelegate::onOrientationChange(int orientation)
{
    // Packed into the pointer's value, as Perform expects for this selector.
    callSelectorOnArray(kSelOnOrientationChange, reinterpret_cast<void*>(static_cast<intptr_t>(orientation)));
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    callSelectorOnArray(kSelOnFrameResolved);
}

void RenderPluginArrayDelegate::onDidBecomeActive()
{
    callSelectorOnArray(kSelOnDidBecomeActive);
}

void RenderPluginArrayDelegate::onWillResignActive()
{
    callSelectorOnArray(kSelOnWillResignActive);
}

void RenderPluginArrayDelegate::onDidReceiveMemoryWarning()
{
    callSelectorOnArray(kSelOnDidReceiveMemoryWarning);
}

void RenderPluginArrayDelegate::onWillTerminate()
{
    callSelectorOnArray(kSelOnWillTerminate);
}

void SetRenderDelegate(RenderPluginDelegate* delegate)
{
    // Ownership stays with the caller; null removes the delegate.
    g_RenderDelegate = delegate;
}

RenderPluginDelegate* GetRenderDelegate()
{
    return g_RenderDelegate;
}

void NotifyRenderDelegate(RenderDelegateSelector selector, void* argument)
{
    // mainDisplayInited is sent without asking.
    if (g_RenderDelegate && (selector == kSelMainDisplayInited || g_RenderDelegate->respondsToSelector(selector)))
        Perform(*g_RenderDelegate, selector, argument);
}
