#pragma once
// Render-plugin delegates: native rendering plug-ins hear about the main display's surface,
// its rebuilds, rotations and the moment a frame is resolved. Every notification is optional:
// the shell sends it only when the delegate answers the selector. The array delegate fans
// every notification out to several delegates in order.
#include <vector>

struct MovraDisplaySurfaceBase;
struct RenderingSurfaceParams;

// Application lifecycle notifications a listener may answer.
enum LifeCycleSelector
{
    kSelDidFinishLaunching,
    kSelDidBecomeActive,
    kSelWillResignActive,
    kSelDidEnterBackground,
    kSelWillEnterForeground,
    kSelWillTerminate,
    kLifeCycleSelectorCount,
};

// The application notification each lifecycle selector observes.
const char* LifeCycleNotificationName(LifeCycleSelector selector);

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    virtual bool respondsToLifeCycleSelector(LifeCycleSelector) const { return false; }
    virtual void didFinishLaunching() {}
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
};

// Observes the application notification of every lifecycle selector the listener answers;
// unregistering removes them all.
void MovraRegisterLifeCycleListener(LifeCycleListener* listener);
void MovraUnregisterLifeCycleListener(LifeCycleListener* listener);

enum RenderDelegateSelector
{
    kSelMainDisplayInited,
    kSelOnBeforeMainDisplaySurfaceRecreate,
    kSelOnAfterMainDisplaySurfaceRecreate,
    kSelOnOrientationChange,
    kSelOnFrameResolved,
    kSelOnDidBecomeActive,
    kSelOnWillResignActive,
    kSelOnDidReceiveMemoryWarning,
    kSelOnWillTerminate,
    kRenderDelegateSelectorCount,
};

// The ready-made base: stores the surface and listens to the application's lifecycle.
class RenderPluginDelegate : public LifeCycleListener
{
public:
    ~RenderPluginDelegate() override;
    // Answers only what a subclass overrides; the base answers mainDisplayInited alone.
    virtual bool respondsToSelector(RenderDelegateSelector selector) const
    {
        return selector == kSelMainDisplayInited;
    }
    virtual void mainDisplayInited(MovraDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onOrientationChange(int) {}
    virtual void onFrameResolved() {}
    virtual void onDidBecomeActive() {}
    virtual void onWillResignActive() {}
    virtual void onDidReceiveMemoryWarning() {}
    virtual void onWillTerminate() {}

    MovraDisplaySurfaceBase* mainDisplaySurface = nullptr;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    bool respondsToSelector(RenderDelegateSelector selector) const override;
    void mainDisplayInited(MovraDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onOrientationChange(int orientation) override;
    void onFrameResolved() override;
    void onDidBecomeActive() override;
    void onWillResignActive() override;
    void onDidReceiveMemoryWarning() override;
    void onWillTerminate() override;

    // Sends the selector to every entry that answers it, in order; the argument is the
    // surface, the parameters or the orientation as the selector takes.
    void callSelectorOnArray(RenderDelegateSelector selector);
    void callSelectorOnArray(RenderDelegateSelector selector, void* argument);

    // Entries that are no render delegates are refused with an assertion when called.
    std::vector<LifeCycleListener*> delegateArray;
};

// The application's render delegate (none by default) and the optional notification.
void SetRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* GetRenderDelegate();
// Sends the selector when a delegate is installed and answers it.
void NotifyRenderDelegate(RenderDelegateSelector selector, void* argument = nullptr);
