/*
 * Gives each screen a connection that owns its window and surface, and runs all connections
 * through the frame. A connection first makes its view, whose layer and size the surface depends
 * on, then the surface object, and then the buffers in recreateSurface. A frame goes through
 * prepare, start, teardown and present, and a requested resolution takes effect only after a
 * present. The manager holds the connections in a map keyed by screen and follows screens as they
 * come and go. The instance, the extension flags and the installed callbacks are process-wide
 * state without locks, which relies on use from one thread.
 */
#include "Classes/Movra/DisplayManager.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "Classes/Movra/GlesHelper.h"
#include "Classes/Movra/MetalHelper.h"
#include "Classes/MovraAppController+Rendering.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Rendering/SuperSizeScreenshot.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Screenshot.h"
#include "base/Logging.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/ShellGlue.h"
#include "platform/uikit/EAGLContext.h"
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIScreen.h"

namespace
{
DisplayManager* g_Instance = nullptr;
// While the multisampling flag is false, recreateSurface stores a sample count of 0 whatever the
// caller asks for, so the extensions must be probed before a multisampled surface is built.
RenderingExtensions g_Extensions;
DisplayManager::DisplayListReceiver g_DisplayListReceiver = nullptr;
DisplayManager::CameraTargetReset g_CameraTargetReset = &ResetCameraTargetBuffers;
MainViewFactory g_MainViewFactory = nullptr;
int g_FallbackAPI = 0;

// The interface of new surfaces: the one chosen at launch, else the newest OpenGL ES the
// settings allow.
int SurfaceAPI()
{
    // The first answer wins: the launch choice, then the fallback set by SetSurfaceFallbackAPI,
    // then OpenGL ES 3 if the settings allow it and OpenGL ES 2 if not.
    const int selected = MovraSelectedRenderingAPI();
    if (selected != apiNone)
        return selected;
    if (g_FallbackAPI != 0)
        return g_FallbackAPI;
    return MovraMinimumApiLevelMet(apiOpenGLES3) ? apiOpenGLES3 : apiOpenGLES2;
}

bool SurfaceIsMetal(const MovraDisplaySurfaceBase* surface)
{
    return surface != nullptr && surface->api == apiMetal;
}

// A surface rebuilt at a requested rendering size keeps its other settings.
RenderingSurfaceParams RecreateParamsFor(const MovraDisplaySurfaceBase* surface, CGSize requested)
{
    RenderingSurfaceParams params;
    params.msaaSampleCount = surface->msaaSamples;
    // The cast drops any fraction, and a size of 0 or less is passed on unchanged, which
    // recreateSurface reads as the screen's own size.
    params.renderW = static_cast<int>(requested.width);
    params.renderH = static_cast<int>(requested.height);
    params.use32bitColor = surface->use32bitColor != 0;
    params.use24bitDepth = surface->use24bitDepth != 0;
    params.useCVTextureCache = surface->useCVTextureCache != 0;
    return params;
}
}

RenderingExtensions& GetRenderingExtensions()
{
    return g_Extensions;
}

void SetMainViewFactory(MainViewFactory factory)
{
    g_MainViewFactory = factory;
}

MainViewFactory GetMainViewFactory()
{
    return g_MainViewFactory;
}

void SetSurfaceFallbackAPI(int api)
{
    g_FallbackAPI = api;
}

// DisplayConnection

DisplayConnection::DisplayConnection(UIScreen* screen) : m_Screen(screen)
{
    // The screen's preferred mode is its only mode here; overscan is compensated by scaling.
    m_Screen->setOverscanCompensation(2);
    // No view exists yet, so the size comes from the screen mode; createView replaces it with one
    // based on the view's bounds.
    m_ScreenSize = m_Screen->currentModeSize();
}

DisplayConnection::~DisplayConnection()
{
    // OpenGL ES objects need explicit teardown here, in order: the buffers go while their context
    // still exists, and the context goes last. The layer belongs to the view, so the pointer to it
    // is only cleared. A Metal surface holds its objects through shared pointers and is left to
    // its own destructor.
    if (m_Surface && !SurfaceIsMetal(m_Surface.get()))
    {
        MovraDisplaySurfaceGLES* surface = static_cast<MovraDisplaySurfaceGLES*>(m_Surface.get());
        DestroySystemRenderingSurfaceGLES(surface);
        DestroyRenderingSurfaceGLES(surface);
        DestroySharedDepthbufferGLES(surface);
        DestroyMovraRenderBuffersGLES(surface);
        surface->layer = nullptr;
        // A context that is current must be unset before it is deleted, or later OpenGL ES calls
        // on this thread would run against a freed object.
        if (EAGLContext::currentContext() == surface->context)
            EAGLContext::setCurrentContext(nullptr);
        delete surface->context;
        surface->context = nullptr;
    }
    m_Surface.reset();
    // The view may come from the main view factory and outlive this connection, so it is taken out
    // of the window before the window is destroyed.
    if (m_View)
        m_View->removeFromSuperview();
    m_OwnedView.reset();
    m_Window.reset();
}

MovraDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    // Before initRendering there is no surface, which does not count as Metal: this accessor then
    // returns null without an assertion, while surfaceMTL asserts in the same state.
    if (SurfaceIsMetal(m_Surface.get()))
        AssertString("_surface->api != apiMetal");
    return static_cast<MovraDisplaySurfaceGLES*>(m_Surface.get());
}

MovraDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (!SurfaceIsMetal(m_Surface.get()))
        AssertString("_surface->api == apiMetal");
    return static_cast<MovraDisplaySurfaceMTL*>(m_Surface.get());
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    if (m_View)
        return;
    m_Window = std::make_unique<UIWindow>(m_Screen->bounds(), m_Screen);
    if (m_Screen == &UIScreen::mainScreen())
    {
        // The factory's view is borrowed and never stored in m_OwnedView; only a view made here is
        // owned by the connection. m_View points at whichever is in use.
        UIView* view = g_MainViewFactory ? g_MainViewFactory() : nullptr;
        if (view == nullptr)
        {
            m_OwnedView = std::make_unique<MovraView>(m_Screen->bounds());
            view = m_OwnedView.get();
        }
        if (dynamic_cast<MovraView*>(view) == nullptr)
            AssertString("You MUST use MovraView subclass as movra view");
        m_View = view;
    }
    else
    {
        if (useForRendering)
            m_OwnedView = std::make_unique<MovraRenderingView>(m_Screen->bounds());
        else
            m_OwnedView = std::make_unique<UIView>(m_Screen->bounds());
        m_View = m_OwnedView.get();
    }
    if (MovraRenderingView* rendering = dynamic_cast<MovraRenderingView*>(m_View))
        rendering->setContentScaleFactor(m_Screen->nativeScale());
    // Runs after the view is set so that the screen size and the layer's drawable size come from
    // the view. MovraInitMainDisplayRendering reads that size right after this call.
    updateScreenSize();
    if (showRightAway)
    {
        m_Window->addSubview(m_View);
        m_Window->makeKeyAndVisible();
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (!m_Window)
        return;
    // Hiding also detaches the window from its screen, and showing attaches it again. Before
    // createView there is no window and the call does nothing.
    m_Window->setHidden(!show);
    m_Window->setScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::updateScreenSize()
{
    if (m_View == nullptr)
    {
        m_ScreenSize = m_Screen->currentModeSize();
        return;
    }
    const CGRect bounds = m_View->bounds();
    const double scale = m_Screen->nativeScale();
    // View bounds are in points and surfaces in pixels: bounds of 375 by 667 at a native scale of
    // 2 give 750 by 1334. The layer gets the same size, so the system buffers and the layer agree.
    m_ScreenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    if (MovraRenderingView* rendering = dynamic_cast<MovraRenderingView*>(m_View))
        rendering->layer().setDrawableSize(static_cast<int>(m_ScreenSize.width), static_cast<int>(m_ScreenSize.height));
}

void DisplayConnection::initRendering()
{
    // An existing surface is kept, which lets recreateSurface call this each time. Only the
    // surface object and its context or Metal objects are made here; the sizes stay 0 until
    // recreateSurface runs.
    if (m_Surface)
        return;
    const int api = SurfaceAPI();
    if (api == apiMetal)
    {
        auto surface = std::make_unique<MovraDisplaySurfaceMTL>();
        surface->api = api;
        surface->device = GetShellMetalDevice();
        surface->commandQueue = GetShellMetalCommandQueue();
        surface->layer = std::make_shared<mtl::MetalLayer>();
        m_Surface = std::move(surface);
        return;
    }
    auto surface = std::make_unique<MovraDisplaySurfaceGLES>();
    MovraRenderingView* rendering = dynamic_cast<MovraRenderingView*>(m_View);
    surface->layer = rendering ? &rendering->layer() : nullptr;
    EAGLContext* share = static_cast<EAGLContext*>(MovraSelectionGLESContext());
    // A shared context dictates the version, since the new one joins its share group. Only without
    // a share is a failed OpenGL ES 3 context retried as version 2, and the surface records the
    // version that was finally asked for.
    int contextAPI = share ? share->API() : api;
    std::string error;
    surface->context = EAGLContext::Create(contextAPI, share, error);
    if (surface->context == nullptr && share == nullptr && contextAPI == apiOpenGLES3)
    {
        contextAPI = apiOpenGLES2;
        surface->context = EAGLContext::Create(contextAPI, nullptr, error);
    }
    if (surface->context == nullptr)
        ErrorStringMsg("Cannot create the display's OpenGL ES context: %s", error.c_str());
    surface->api = contextAPI;
    m_Surface = std::move(surface);
}

// Compares the surface with the wanted settings and runs only the build steps that the differences
// call for. A first build runs all four, giving a mask of 15. Moving a 1920 by 1080 screen's
// target to 1280 by 720 keeps the system buffers and runs target, depth and handles: 2 + 4 + 8 =
// 14. A changed depth format alone gives 4.
void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    initRendering();
    updateScreenSize();
    m_LastRebuild = 0;
    MovraDisplaySurfaceBase* surface = m_Surface.get();
    const bool msaaSupported = GetRenderingExtensions().multisampling;
    const unsigned screenW = static_cast<unsigned>(m_ScreenSize.width);
    const unsigned screenH = static_cast<unsigned>(m_ScreenSize.height);

    // All the differences must be worked out before the fields below are overwritten, because the
    // surface still holds the previous values here.
    const bool systemSizeChanged = surface->systemW != screenW || surface->systemH != screenH;
    const bool msaaChanged = msaaSupported && surface->msaaSamples != params.msaaSampleCount;
    // Without a requested size the target follows the screen. A 1280 wide target on a 1920 wide
    // screen therefore counts as changed when the request is dropped, even though the screen
    // itself did not change.
    const bool targetWChanged = params.renderW > 0 ? static_cast<unsigned>(params.renderW) != surface->targetW
                                                   : surface->systemW != surface->targetW || systemSizeChanged;
    const bool targetHChanged = params.renderH > 0 ? static_cast<unsigned>(params.renderH) != surface->targetH
                                                   : surface->systemH != surface->targetH || systemSizeChanged;
    const bool targetSizeChanged = targetWChanged || targetHChanged;
    const bool cvCacheChanged = (surface->useCVTextureCache != 0) != params.useCVTextureCache;
    const bool depthChanged = (surface->use24bitDepth != 0) != params.use24bitDepth;
    const bool colorChanged = (surface->use32bitColor != 0) != params.use32bitColor;

    surface->use32bitColor = params.use32bitColor;
    surface->use24bitDepth = params.use24bitDepth;
    surface->useCVTextureCache = params.useCVTextureCache;
    surface->systemW = screenW;
    surface->systemH = screenH;
    surface->targetW = params.renderW > 0 ? static_cast<unsigned>(params.renderW) : screenW;
    surface->targetH = params.renderH > 0 ? static_cast<unsigned>(params.renderH) : screenH;
    surface->msaaSamples = msaaSupported ? params.msaaSampleCount : 0;

    // The four build steps of the surface's interface and whether it lacks a system surface or
    // engine handles.
    struct Steps
    {
        std::function<void()> system, target, depth, handles;
        bool systemMissing = false;
        bool handlesMissing = false;
    } steps;
    // Both interfaces are reduced to the same four callable steps, so the rebuild rules below are
    // written once. The two missing flags are read now, before any step runs, and force the first
    // build even when no setting differs.
    if (SurfaceIsMetal(surface))
    {
        MovraDisplaySurfaceMTL* metal = surfaceMTL();
        steps = Steps{[metal] { CreateSystemRenderingSurfaceMTL(metal); }, [metal] { CreateRenderingSurfaceMTL(metal); },
                      [metal] { CreateSharedDepthbufferMTL(metal); }, [metal] { CreateMovraRenderBuffersMTL(metal); },
                      metal->colorFormat == 0, metal->movraColorRecord == nullptr};
    }
    else
    {
        MovraDisplaySurfaceGLES* gles = static_cast<MovraDisplaySurfaceGLES*>(surface);
        steps = Steps{[gles] { CreateSystemRenderingSurfaceGLES(gles); }, [gles] { CreateRenderingSurfaceGLES(gles); },
                      [gles] { CreateSharedDepthbufferGLES(gles); }, [gles] { CreateMovraRenderBuffersGLES(gles); },
                      gles->systemFB == 0, gles->movraColorBuffer == nullptr};
    }
    bool systemCreated = false;
    // A changed colour format needs new system storage too: the layer's format follows it.
    if (systemSizeChanged || colorChanged || steps.systemMissing)
    {
        steps.system();
        systemCreated = true;
        m_LastRebuild |= kRebuildSystem;
    }
    if (cvCacheChanged || msaaChanged || systemSizeChanged || targetSizeChanged || colorChanged || systemCreated)
    {
        steps.target();
        m_LastRebuild |= kRebuildTarget;
    }
    // The depth step is what attaches depth to the framebuffer: a rebuilt system or target
    // framebuffer would otherwise render without one.
    if (msaaChanged || systemSizeChanged || targetSizeChanged || depthChanged || systemCreated ||
        (m_LastRebuild & kRebuildTarget))
    {
        steps.depth();
        m_LastRebuild |= kRebuildDepth;
    }
    // A rebuild of depth alone keeps the existing engine handles; any other rebuild makes them
    // again, as does a surface that has none yet.
    const bool onlyDepth = depthChanged && !msaaChanged && !systemSizeChanged && !targetSizeChanged &&
                           !cvCacheChanged && !colorChanged;
    if ((m_LastRebuild != 0 && !onlyDepth) || systemCreated || steps.handlesMissing)
    {
        steps.handles();
        m_LastRebuild |= kRebuildHandles;
    }
}

void DisplayConnection::requestRenderingResolution(CGSize size)
{
    // Only records the wish. Several requests before the next present collapse into the last one,
    // and the surface stays as it is until then.
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (!m_Surface)
        return;
    if (SurfaceIsMetal(m_Surface.get()))
    {
        PreparePresentMTL(surfaceMTL());
        PresentMTL(surfaceMTL());
        // The rebuild waits until the frame has been presented, so the buffers just drawn are not
        // replaced before they are shown. Afterwards the request is set to the size actually
        // built, so a request of -1 by -1 ends up as the screen's pixel size.
        if (m_NeedRecreateSurface)
        {
            MovraDisplaySurfaceMTL* metal = surfaceMTL();
            recreateSurface(RecreateParamsFor(metal, m_RequestedRenderingSize));
            m_NeedRecreateSurface = false;
            m_RequestedRenderingSize =
                CGSize{static_cast<double>(metal->targetW), static_cast<double>(metal->targetH)};
        }
        return;
    }
    MovraDisplaySurfaceGLES* surface = surfaceGLES();
    PreparePresentGLES(surface);
    PresentGLES(surface);
    if (m_NeedRecreateSurface)
    {
        recreateSurface(RecreateParamsFor(surface, m_RequestedRenderingSize));
        m_NeedRecreateSurface = false;
        m_RequestedRenderingSize = CGSize{static_cast<double>(surface->targetW), static_cast<double>(surface->targetH)};
    }
}

// DisplayManager

DisplayManager& DisplayManager::Initialize()
{
    if (g_Instance != nullptr)
    {
        AssertString("[DisplayManager Initialize] called after creating handler");
        return *g_Instance;
    }
    g_Instance = new DisplayManager();
    return *g_Instance;
}

DisplayManager& DisplayManager::Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new DisplayManager();
    return *g_Instance;
}

bool DisplayManager::Exists()
{
    return g_Instance != nullptr;
}

void DisplayManager::Destroy()
{
    delete g_Instance;
    g_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    // The callback captures this object, so its token is kept and the destructor removes the
    // observer before anything else is torn down.
    m_ObserverToken = UIScreen::AddObserver([this](UIScreen& screen, bool connected) {
        if (connected)
            screenDidConnect(&screen);
        else
            screenDidDisconnect(&screen);
    });
    for (UIScreen* screen : UIScreen::screens())
        registerScreen(screen);
    if (m_Connections.empty())
        registerScreen(&UIScreen::mainScreen());
    // A borrowed pointer into the map. It is looked up once, after the screens are registered, and
    // the destructor uses it to tell the main connection from the others.
    m_MainDisplay = display(&UIScreen::mainScreen());
}

DisplayManager::~DisplayManager()
{
    UIScreen::RemoveObserver(m_ObserverToken);
    // External displays first: the main display's context is the share group's anchor.
    for (auto it = m_Connections.begin(); it != m_Connections.end();)
    {
        // Erasing returns the next valid iterator, so the loop advances by itself only when it
        // keeps the main connection.
        if (it->second.get() != m_MainDisplay)
            it = m_Connections.erase(it);
        else
            ++it;
    }
    m_Connections.clear();
}

void DisplayManager::registerScreen(UIScreen* screen)
{
    m_Connections[screen] = std::make_unique<DisplayConnection>(screen);
}

bool DisplayManager::displayAvailable(UIScreen* screen) const
{
    return display(screen) != nullptr;
}

DisplayConnection* DisplayManager::display(UIScreen* screen) const
{
    auto found = m_Connections.find(screen);
    return found == m_Connections.end() ? nullptr : found->second.get();
}

void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const
{
    // Walks the system's screen list instead of the map, whose order depends on pointer values.
    // Connections without a surface are skipped, so the frame calls never see a null surface.
    for (UIScreen* screen : UIScreen::screens())
    {
        DisplayConnection* connection = display(screen);
        if (connection && connection->surface())
            block(*connection);
    }
}

void DisplayManager::prepareFrameRendering()
{
    // Only the main display is prepared here; startFrameRendering is what reaches the other
    // displays.
    if (m_MainDisplay && m_MainDisplay->surface())
    {
        if (SurfaceIsMetal(m_MainDisplay->surface()))
            BeginFrameRenderingMTL(m_MainDisplay->surfaceMTL());
        else
            BeginFrameRenderingGLES(m_MainDisplay->surfaceGLES());
    }
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection& connection) {
        if (SurfaceIsMetal(connection.surface()))
            StartFrameRenderingMTL(connection.surfaceMTL());
        else
            StartFrameRenderingGLES(connection.surfaceGLES());
    });
}

void DisplayManager::teardownRendering()
{
    bool metal = false;
    enumerateDisplaysWithBlock([&metal](DisplayConnection& connection) {
        if (SurfaceIsMetal(connection.surface()))
        {
            EndFrameRenderingMTL(connection.surfaceMTL());
            metal = true;
        }
        else
        {
            EndFrameRenderingGLES(connection.surfaceGLES());
        }
    });
    // The Metal commit comes once, after every display has ended its frame, however many Metal
    // surfaces there are.
    if (metal)
        CommitFrameMTL();
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection& connection) { connection.present(); });
}

void DisplayManager::updateDisplayListInMovra()
{
    MarkPendingPlatformEvent(kDisplaysUpdated);
    std::vector<void*> screens;
    for (UIScreen* screen : UIScreen::screens())
        if (display(screen))
            screens.push_back(screen);
    // The list is handed over at once, while the event marked above is only pending. Screens
    // without a connection are left out, and with no receiver installed only the event remains.
    if (g_DisplayListReceiver)
        g_DisplayListReceiver(screens.data(), static_cast<int>(screens.size()));
}

void DisplayManager::screenDidConnect(UIScreen* screen)
{
    registerScreen(screen);
    updateDisplayListInMovra();
}

void DisplayManager::screenDidDisconnect(UIScreen* screen)
{
    DisplayConnection* connection = display(screen);
    if (connection == nullptr)
        return;
    if (MovraDisplaySurfaceBase* surface = connection->surface())
    {
        // Rendering is finished and the cameras are moved off this surface's buffers before the
        // connection is erased, because erasing destroys the surface they point to.
        MovraFinishRendering();
        if (g_CameraTargetReset)
            g_CameraTargetReset(surface->movraColorBuffer, surface->movraDepthBuffer);
    }
    m_Connections.erase(screen);
    updateDisplayListInMovra();
}

void DisplayManager::SetDisplayListReceiver(DisplayListReceiver receiver)
{
    g_DisplayListReceiver = receiver;
}

DisplayManager::DisplayListReceiver DisplayManager::GetDisplayListReceiver()
{
    return g_DisplayListReceiver;
}

DisplayManager::CameraTargetReset DisplayManager::GetCameraTargetReset()
{
    return g_CameraTargetReset;
}

void DisplayManager::SetCameraTargetReset(CameraTargetReset reset)
{
    // Null selects the cameras' own reset, so the stored pointer is never null.
    g_CameraTargetReset = reset != nullptr ? reset : &ResetCameraTargetBuffers;
}

// Engine entries

void MovraRequestResolution(int width, int height)
{
    ConsolePrintf("Requesting Resolution: %ux%u\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (ScreenManager* manager = GetScreenManagerPtr())
        manager->RequestResolution(width, height, true, -1);
}

void MovraInitMainDisplayRendering(int& width, int& height)
{
    // The order matters: the view gives the screen size, the size gives the target resolution, and
    // only then is the surface object made. Its buffers are not built here. An OpenGL ES context
    // is made current at the end so that graphics start-up can issue calls on it.
    DisplayManager& manager = DisplayManager::Instance();
    DisplayConnection* main = manager.mainDisplay();
    main->createView(true, true);
    // The player settings' target resolution: a fixed size or the screen's scaled by the device.
    const CGSize size = main->screenSize();
    uint32_t targetWidth = 0, targetHeight = 0;
    MovraQueryTargetResolution(MovraTargetResolution(), static_cast<float>(size.width),
                               static_cast<float>(size.height), &targetWidth, &targetHeight);
    width = static_cast<int>(targetWidth);
    height = static_cast<int>(targetHeight);
    MovraRequestResolution(width, height);
    main->initRendering();
    if (!SurfaceIsMetal(main->surface()))
        EAGLContext::setCurrentContext(main->surfaceGLES()->context);
}

void MovraSetBackBuffer()
{
    // Checks for the instance first, since Instance() would create a manager just to find that it
    // has no surface to prepare.
    if (DisplayManager::Exists())
        DisplayManager::Instance().prepareFrameRendering();
}

namespace
{
void MainWindowRect(float rect[4])
{
    rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
    if (!DisplayManager::Exists())
        return;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main && main->surface())
    {
        // The rectangle starts at the origin and uses the target size, not the screen's: a 1280 by
        // 720 target on a 1920 by 1080 screen gives 0, 0, 1280, 720. It stays all zero until a
        // main surface exists.
        rect[2] = static_cast<float>(main->surface()->targetW);
        rect[3] = static_cast<float>(main->surface()->targetH);
    }
}

bool ReadFramePixels(int x, int y, int width, int height, uint8_t* rgba)
{
    if (GfxDevice* device = CurrentGfxDevice())
        return device->CaptureScreenshot(x, y, width, height, rgba);
    // Without a device the pixels come from whatever framebuffer is bound. glReadPixels returns
    // nothing, so the OpenGL error flag decides the result. The caller's buffer needs width *
    // height * 4 bytes.
    GLESCHK(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return glGetError() == GL_NO_ERROR;
}
}

void InstallDisplayScreenshotServices()
{
    ScreenshotServices services;
    services.getWindowRect = &MainWindowRect;
    services.readPixels = &ReadFramePixels;
    // The super-size part is added to the same record before it is installed, so the screenshot
    // code receives all the services in one call.
    FillSuperSizeScreenshotServices(services);
    SetScreenshotServices(services);
    SetScreenshotCaptureHooks(&IsScreenshotPending, &CaptureScreenshotNow);
}
