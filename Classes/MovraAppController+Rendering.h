#pragma once
// The frame driver: the rendering side of the application delegate. It picks
// the rendering interface at launch, finishes the graphics start-up once the
// engine has its device, owns the display link that paces the game and runs
// one engine frame per tick on the main queue.
//
// MovraAppController derives from this class and overrides the hooks below
// with the engine glue, the views and the display manager; every hook has a
// neutral default so that the driver also runs on its own.
#include <memory>

class CADisplayLink;
class RunLoop;

// Rendering interface codes; 0 until chosen, and when nothing could be made.
enum RenderingAPI
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

class MovraAppControllerRendering
{
public:
    // Frames are queued on, and the display link added to, this loop (the
    // main run loop in the player). The last one made is the one the plain
    // functions below reach.
    explicit MovraAppControllerRendering(RunLoop& runLoop);
    virtual ~MovraAppControllerRendering();
    MovraAppControllerRendering(const MovraAppControllerRendering&) = delete;
    MovraAppControllerRendering& operator=(const MovraAppControllerRendering&) = delete;

    // The controller the plain functions reach, or null.
    static MovraAppControllerRendering* Current();

    void selectRenderingAPI();
    int renderingAPI() const;

    void createDisplayLink();
    void repaintDisplayLink();
    void repaint();
    void callbackGfxInited();
    void callbackPresent(const void* frameStats);
    void callbackFramerateChange(int framesPerSecond);

    // One shell frame: input step, frame bracket, player loop (forced or not).
    void RepaintFrame(bool forced);
    // While paused: the last frame again with the native views over it.
    void PresentPausedFrameWithNativeViews();

    CADisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    // Steady seconds of the last display-link repaint (0 before the first).
    double m_LastRepaint = 0.0;
    void* GetSelectionGLESContext() const { return m_SelectionContext; }
    void* GetMetalDevice() const { return m_MetalDevice; }

    bool IsGfxInited() const { return m_GfxInited; }
    bool SupportsFramebufferDiscard() const { return m_SupportsDiscard; }
    bool SupportsMultisampling() const { return m_SupportsMSAA; }
    bool SupportsPackedDepthStencil() const { return m_SupportsPackedDepthStencil; }

    // Set by the views around the frames they render themselves.
    void SetPresentSuppressed(bool suppressed) { m_PresentSuppressed = suppressed; }
    bool IsPresentSuppressed() const { return m_PresentSuppressed; }

    // Display-link frame interval for a target rate at start-up (below 1
    // means 30 per second) and for a rate set while running (0 or below means
    // every refresh).
    static int FrameIntervalForStartupRate(int framesPerSecond);
    static int FrameIntervalForRuntimeRate(int framesPerSecond);

protected:
    // Empty hooks of the delegate.
    virtual void shouldAttachRenderDelegate() {}

    // The engine glue.
    virtual int TargetFrameRate() { return 30; }
    virtual bool MinimumApiLevelMet(int /*api*/) { return true; }
    virtual bool IsPlayerPaused() { return false; }
    virtual void InputStep() {}
    virtual void PlayerLoopTick() {}
    virtual void PlayerLoopForced() {}

    // The delegate's state: system 8.0 or later; did resign active.
    virtual bool IsSystemVersion8OrLater() { return true; }
    virtual bool DidResignActive() { return false; }

    // The window's events (none without a window).
    virtual void PumpWindowEvents() {}

    // Views: orientation requests and the main view's surface.
    virtual void CheckOrientationRequest() {}
    virtual void RecreateSurfaceIfNeeded() {}
    virtual void RecreateSurface() {}

    // The display manager and the main display's surface.
    virtual void PrepareFrameRendering() {}
    // The screenshots asked for the current display-link frame (also of paused frames).
    virtual void RequestDueScreenshots() {}
    virtual void TeardownRendering() {}
    virtual void PresentDisplays() {}
    virtual bool MainSurfaceIsMetal() { return false; }
    virtual void* MainSurfaceGLESContext() { return nullptr; }
    virtual void AllowScreenshotsOnMainSurface() {}
    virtual void NotifyRenderDelegateMainDisplayInited() {}

    // Rendering interfaces: creation (null when it cannot be made), the
    // current context, extensions.
    virtual void* CreateMetalDevice() { return nullptr; }
    virtual void* CreateGLESContext(int /*api*/) { return nullptr; }
    virtual void* CurrentGLESContext() { return nullptr; }
    virtual void MakeGLESContextCurrent(void* /*context*/) {}
    virtual bool QueryGLExtension(const char* /*name*/) { return false; }

private:
    RunLoop& m_RunLoop;
    std::unique_ptr<CADisplayLink> m_DisplayLink;
    int m_RenderingAPI;
    bool m_APISelected;
    void* m_SelectionContext;
    void* m_MetalDevice;
    bool m_GfxInited;
    bool m_SupportsDiscard;
    bool m_SupportsMSAA;
    bool m_SupportsPackedDepthStencil;
    bool m_PresentSuppressed;
};

// Plain entries for the engine and the other shell parts.
void MovraRepaint(bool forced);
int MovraSelectedRenderingAPI();
void* MovraSelectionGLESContext();
void* GetMetalDevice();
