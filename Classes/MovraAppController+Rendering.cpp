#include "Classes/MovraAppController+Rendering.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/Movra/DisplayQueries.h"
#include "Classes/Movra/GlesHelper.h"
#include "Classes/MoviePlayerContext.h"
#include "Classes/NativeViewCompositor.h"
#include "Runtime/Input/InputModule.h"
#include "base/Logging.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/CADisplayLink.h"
#include "platform/uikit/RunLoop.h"

namespace
{
MovraAppControllerRendering* g_Current = nullptr;

// With MOVRA_FIRST_PRESENT_CLOCK set, the monotonic time at the end of the first present
// goes to standard error once, for start-up measurements ("first present: SECONDS").
void ReportFirstPresent()
{
    static bool s_Reported = false;
    if (s_Reported)
        return;
    s_Reported = true;
    const char* wanted = std::getenv("MOVRA_FIRST_PRESENT_CLOCK");
    if (wanted == nullptr || *wanted == '\0')
        return;
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    fprintf(stderr, "first present: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
}

double MonotonicSeconds()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int ClampTargetFrameRate(int framesPerSecond)
{
    if (framesPerSecond < 1)
        return 30;
    return std::min(framesPerSecond, 60);
}
}

MovraAppControllerRendering::MovraAppControllerRendering(RunLoop& runLoop)
    : m_RunLoop(runLoop), m_RenderingAPI(apiNone), m_APISelected(false), m_SelectionContext(nullptr),
      m_MetalDevice(nullptr), m_GfxInited(false), m_SupportsDiscard(false), m_SupportsMSAA(false),
      m_SupportsPackedDepthStencil(false), m_PresentSuppressed(false)
{
    g_Current = this;
}

MovraAppControllerRendering::~MovraAppControllerRendering()
{
    if (g_Current == this)
        g_Current = nullptr;
}

MovraAppControllerRendering* MovraAppControllerRendering::Current()
{
    return g_Current;
}

void MovraAppControllerRendering::selectRenderingAPI()
{
    if (m_APISelected)
    {
        AssertString("[MovraAppController selectRenderingApi] called twice");
        return;
    }
    m_APISelected = true;
    m_RenderingAPI = apiNone;

    const bool newerSystem = IsSystemVersion8OrLater();
    for (int api : {apiMetal, apiOpenGLES3, apiOpenGLES2})
    {
        if (api != apiOpenGLES2 && !newerSystem)
            continue;
        if (!MinimumApiLevelMet(api))
            continue;
        if (api == apiMetal)
        {
            m_MetalDevice = CreateMetalDevice();
            if (!m_MetalDevice)
                continue;
        }
        else
        {
            m_SelectionContext = CreateGLESContext(api);
            if (!m_SelectionContext)
                continue;
        }
        m_RenderingAPI = api;
        return;
    }
}

int MovraAppControllerRendering::renderingAPI() const
{
    if (!m_APISelected)
        AssertString("[MovraAppController renderingAPI] called before [MovraAppController selectRenderingApi]");
    return m_RenderingAPI;
}

int MovraAppControllerRendering::FrameIntervalForStartupRate(int framesPerSecond)
{
    const int rate = ClampTargetFrameRate(framesPerSecond);
    return (int)(60.0f / (float)rate);
}

int MovraAppControllerRendering::FrameIntervalForRuntimeRate(int framesPerSecond)
{
    if (framesPerSecond <= 0)
        return 1;
    return std::max((int)(60.0f / (float)framesPerSecond), 1);
}

void MovraAppControllerRendering::createDisplayLink()
{
    int interval = FrameIntervalForStartupRate(TargetFrameRate());
    if (interval < 1)
    {
        AssertString("animationFrameInterval >= 1");
        interval = 1;
    }
    m_DisplayLink = std::make_unique<CADisplayLink>([this](CADisplayLink&) { repaintDisplayLink(); });
    m_DisplayLink->SetFrameInterval(interval);
    m_DisplayLink->AddToRunLoop(m_RunLoop);
}

void MovraAppControllerRendering::callbackFramerateChange(int framesPerSecond)
{
    if (m_DisplayLink)
        m_DisplayLink->SetFrameInterval(FrameIntervalForRuntimeRate(framesPerSecond));
}

void MovraAppControllerRendering::repaintDisplayLink()
{
    // The link stays paused until the frame has run, so at most one frame is
    // ever queued and a slow frame delays the next tick instead of piling up.
    m_DisplayLink->SetPaused(true);
    m_RunLoop.Dispatch([this] {
        // Window events arrive also while the application is inactive (focus comes back).
        PumpWindowEvents();
        if (!DidResignActive())
            repaint();
        if (m_DisplayLink)
            m_DisplayLink->SetPaused(false);
    });
}

void MovraAppControllerRendering::repaint()
{
    CheckOrientationRequest();
    RecreateSurfaceIfNeeded();
    // A full-screen movie runs on the display link whatever the player does.
    const double now = MonotonicSeconds();
    MoviePlayerContext::Tick(m_LastRepaint > 0.0 ? now - m_LastRepaint : 0.0);
    m_LastRepaint = now;
    // The native views' timers and animations run paused or not.
    AdvanceNativeViews();
    if (!IsPlayerPaused())
        RepaintFrame(false);
    else if (NativeViewsVisible())
    {
        // Views over a paused player (a movie, a modal page) still take the input file's lines
        // (a movie's cancelling touch, a Close tap) and the screenshots asked for their frames.
        ShellInputScriptStep();
        RequestDueScreenshots();
        PresentPausedFrameWithNativeViews();
    }
    TraceNativeViews();
}

void MovraAppControllerRendering::PresentPausedFrameWithNativeViews()
{
    // Native views (a browser, an ad) stay on screen over the last frame while the player
    // is paused (a movie, an ad's action).
    if (MainSurfaceIsMetal() || !DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr)
        return;
    // No frame was kept under views (none showed before the pause): a movie covers the
    // screen whole, over black.
    if (!RestoreFrameForNativeViewsGLES(main->surfaceGLES()) &&
        (MoviePlayerContext::currentPlayingContext() == nullptr || !ClearFrameForNativeViewsGLES(main->surfaceGLES())))
        return;
    PresentDisplays();
}

void MovraAppControllerRendering::RepaintFrame(bool forced)
{
    // The context is switched only when it differs from the current one.
    void* previousContext = nullptr;
    void* surfaceContext = nullptr;
    if (!MainSurfaceIsMetal())
    {
        previousContext = CurrentGLESContext();
        surfaceContext = MainSurfaceGLESContext();
        if (surfaceContext && surfaceContext != previousContext)
            MakeGLESContextCurrent(surfaceContext);
    }

    InputStep();
    PrepareFrameRendering();
    if (forced)
        PlayerLoopForced();
    else
        PlayerLoopTick();
    TeardownRendering();

    if (surfaceContext && surfaceContext != previousContext)
        MakeGLESContextCurrent(previousContext);
}

void MovraAppControllerRendering::callbackPresent(const void* /*frameStats*/)
{
    if (m_PresentSuppressed || DidResignActive())
        return;
    PresentDisplays();
    ReportFirstPresent();
}

void MovraAppControllerRendering::callbackGfxInited()
{
    const int api = renderingAPI();
    if (api == apiMetal)
    {
        m_SupportsMSAA = true;
        // The device starts each frame by taking every display's next drawable, and its present
        // presents the displays.
        if (MetalFrameDevice* frame = GetMetalFrameDevice())
        {
            frame->frameRenderingStarts = [](int) { MovraStartFrameRendering(); };
            frame->presentStatistics = [](int) { MovraFramePresented(); };
        }
    }
    else if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        AssertString("api == apiOpenGLES2 || api == apiOpenGLES3");
    }
    else if (api == apiOpenGLES2)
    {
        m_SupportsDiscard = QueryGLExtension("GL_EXT_discard_framebuffer");
        m_SupportsMSAA = QueryGLExtension("GL_APPLE_framebuffer_multisample");
        m_SupportsPackedDepthStencil = QueryGLExtension("GL_OES_packed_depth_stencil");
    }
    else
    {
        m_SupportsDiscard = true;
        m_SupportsMSAA = true;
        m_SupportsPackedDepthStencil = true;
    }

    RenderingExtensions& extensions = GetRenderingExtensions();
    extensions.framebufferDiscard = m_SupportsDiscard;
    extensions.multisampling = m_SupportsMSAA;
    extensions.packedDepthStencil = m_SupportsPackedDepthStencil;

    m_GfxInited = true;
    shouldAttachRenderDelegate();
    NotifyRenderDelegateMainDisplayInited();
    RecreateSurface();
    AllowScreenshotsOnMainSurface();
}

void MovraRepaint(bool forced)
{
    if (MovraAppControllerRendering* controller = MovraAppControllerRendering::Current())
        controller->RepaintFrame(forced);
}

int MovraSelectedRenderingAPI()
{
    MovraAppControllerRendering* controller = MovraAppControllerRendering::Current();
    return controller ? controller->renderingAPI() : apiNone;
}

void* MovraSelectionGLESContext()
{
    MovraAppControllerRendering* controller = MovraAppControllerRendering::Current();
    return controller ? controller->GetSelectionGLESContext() : nullptr;
}

void* GetMetalDevice()
{
    MovraAppControllerRendering* controller = MovraAppControllerRendering::Current();
    return controller ? controller->GetMetalDevice() : nullptr;
}
