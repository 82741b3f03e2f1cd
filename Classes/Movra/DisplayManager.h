#pragma once
// Displays and their rendering surfaces. Every screen is a display connection with a window,
// a view and, once rendering starts, a surface: the system buffers tied to the screen's layer
// at the screen's pixel size, and the engine's target at the rendering resolution (maybe
// multisampled). When the two differ the frame is rendered into the target and blitted to
// the system buffer before the present. The display manager keeps the connections,
// brackets every frame and presents all displays. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/uikit/UIView.h"

class CAEAGLLayer;
class EAGLContext;
class MovraRenderingView;
class UIScreen;
class UIWindow;
struct RenderSurfaceBase;
struct MetalRenderSurface;
namespace mtl
{
class CommandQueue;
class Device;
class Drawable;
class MetalLayer;
class Texture;
} // namespace mtl

// What a surface is (re)built with. A rendering size of 0 or less means the screen's size.
struct RenderingSurfaceParams
{
    int msaaSampleCount = 0;
    int renderW = -1;
    int renderH = -1;
    bool use32bitColor = true;
    bool use24bitDepth = true;
    bool useCVTextureCache = false;
};

// The part every interface shares.
struct MovraDisplaySurfaceBase
{
    virtual ~MovraDisplaySurfaceBase() = default;
    RenderSurfaceBase* movraColorBuffer = nullptr;
    RenderSurfaceBase* movraDepthBuffer = nullptr;
    // Only while a separate target exists.
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    void* cvPixelBuffer = nullptr;
    unsigned targetW = 0, targetH = 0;
    unsigned systemW = 0, systemH = 0;
    int msaaSamples = 0;
    int useCVTextureCache = 0;
    int use32bitColor = 0;
    int use24bitDepth = 0;
    int allowScreenshot = 0;
    int api = 0;
};

struct MovraDisplaySurfaceGLES : MovraDisplaySurfaceBase
{
    CAEAGLLayer* layer = nullptr;
    EAGLContext* context = nullptr;
    unsigned systemFB = 0;
    unsigned systemColorRB = 0;
    unsigned targetFB = 0;
    unsigned targetColorRT = 0;
    unsigned msaaFB = 0;
    unsigned msaaColorRB = 0;
    unsigned depthRB = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
};

// The Metal part is kept for the record's shape; no Metal device exists on this platform.
// The Metal objects are the shell's own; the engine's handles wrap the frame layer's surface
// records below (the system ones only while a separate target exists).
struct MovraDisplaySurfaceMTL : MovraDisplaySurfaceBase
{
    ~MovraDisplaySurfaceMTL() override;
    std::shared_ptr<mtl::MetalLayer> layer;
    std::shared_ptr<mtl::Device> device;
    std::shared_ptr<mtl::CommandQueue> commandQueue;
    std::shared_ptr<mtl::Drawable> drawable;
    std::shared_ptr<mtl::Texture> systemColorRB;
    std::shared_ptr<mtl::Texture> targetColorRT;
    std::shared_ptr<mtl::Texture> targetAAColorRT;
    std::shared_ptr<mtl::Texture> depthRB;
    std::shared_ptr<mtl::Texture> stencilRB;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
    MetalRenderSurface* movraColorRecord = nullptr;
    MetalRenderSurface* movraDepthRecord = nullptr;
    MetalRenderSurface* systemColorRecord = nullptr;
    MetalRenderSurface* systemDepthRecord = nullptr;
};

// The process-wide rendering extensions, probed once graphics is initialised.
struct RenderingExtensions
{
    bool framebufferDiscard = false;
    bool multisampling = false;
    bool packedDepthStencil = false;
};
RenderingExtensions& GetRenderingExtensions();

class DisplayConnection
{
public:
    explicit DisplayConnection(UIScreen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // Creates the window and view once; shown right away unless asked not to.
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);
    void updateScreenSize();
    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    void requestRenderingResolution(CGSize size);
    void present();

    UIScreen* screen() const { return m_Screen; }
    UIWindow* window() const { return m_Window.get(); }
    UIView* view() const { return m_View; }
    CGSize screenSize() const { return m_ScreenSize; }
    MovraDisplaySurfaceBase* surface() const { return m_Surface.get(); }
    MovraDisplaySurfaceGLES* surfaceGLES() const;
    MovraDisplaySurfaceMTL* surfaceMTL() const;
    bool needRecreateSurface() const { return m_NeedRecreateSurface; }
    CGSize requestedRenderingSize() const { return m_RequestedRenderingSize; }

    // What the last recreateSurface rebuilt: 1 system, 2 target, 4 depth, 8 engine handles.
    int lastRebuildMask() const { return m_LastRebuild; }

private:
    bool m_NeedRecreateSurface = false;
    CGSize m_RequestedRenderingSize{-1, -1};
    UIScreen* m_Screen;
    std::unique_ptr<UIWindow> m_Window;
    UIView* m_View = nullptr;
    std::unique_ptr<UIView> m_OwnedView;
    CGSize m_ScreenSize{};
    std::unique_ptr<MovraDisplaySurfaceBase> m_Surface;
    int m_LastRebuild = 0;
};

enum SurfaceRebuild
{
    kRebuildSystem = 1,
    kRebuildTarget = 2,
    kRebuildDepth = 4,
    kRebuildHandles = 8,
};

class DisplayManager
{
public:
    // Creates the instance; a second call while one exists is an assertion.
    static DisplayManager& Initialize();
    // The instance, made on first use.
    static DisplayManager& Instance();
    static bool Exists();
    // Frees the instance and every connection (shut-down and tests).
    static void Destroy();

    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    void registerScreen(UIScreen* screen);
    int displayCount() const { return static_cast<int>(m_Connections.size()); }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    bool displayAvailable(UIScreen* screen) const;
    DisplayConnection* display(UIScreen* screen) const;
    // Calls the block for each connection that has a surface, the main one first.
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const;

    void prepareFrameRendering();
    void startFrameRendering();
    void teardownRendering();
    void present();
    void updateDisplayListInMovra();
    void screenDidConnect(UIScreen* screen);
    void screenDidDisconnect(UIScreen* screen);

    // What the scripts receive as the display list (screens with a connection, in the
    // system's order); the engine installs the receiver.
    typedef void (*DisplayListReceiver)(void* const* screens, int count);
    static void SetDisplayListReceiver(DisplayListReceiver receiver);
    static DisplayListReceiver GetDisplayListReceiver();
    // Resets the target buffers of the cameras rendering into the given buffers: the cameras'
    // own reset (ResetCameraTargetBuffers) unless a test puts a recorder in its place; null
    // puts the cameras' own back.
    typedef void (*CameraTargetReset)(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    static void SetCameraTargetReset(CameraTargetReset reset);
    static CameraTargetReset GetCameraTargetReset();

private:
    DisplayManager();

    std::map<UIScreen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
    int m_ObserverToken = 0;
};

// The main screen's view comes from the application delegate; without a factory the
// connection makes a plain MovraView of its own.
typedef UIView* (*MainViewFactory)();
void SetMainViewFactory(MainViewFactory factory);
MainViewFactory GetMainViewFactory();
// The interface of surfaces made while no interface was chosen at launch (tests); 0 picks
// the newest OpenGL ES the settings allow.
void SetSurfaceFallbackAPI(int api);

// Entries for the engine: the rendering start-up of the main display (answers the rendering
// size), the resolution request of the main screen, the back buffer of the main display.
void MovraInitMainDisplayRendering(int& width, int& height);
void MovraRequestResolution(int width, int height);
void MovraSetBackBuffer();
// The screenshot capture's window rectangle (the main surface's rendering size) and frame
// read-back (the device's, or the bound framebuffer without one), and the capture at present.
void InstallDisplayScreenshotServices();
