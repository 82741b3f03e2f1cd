#pragma once
// The OpenGL ES surface operations of a display: the four build steps (system surface,
// rendering surface, shared depth buffer, engine buffer handles) with their destroy
// counterparts, the frame bracket, the preparation of a frame for presenting (multisample
// resolve, screenshot, plug-in notification, the blit of a smaller target to the screen,
// discards) and the present. A context of API 3 uses the core calls and the OpenGL ES 3.0
// device's handle functions; otherwise the extensions and the OpenGL ES 2.0 device's.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct MovraDisplaySurfaceGLES;
class EAGLContext;

// How a device makes the engine's handles for the shell's own GL objects.
struct GLESSurfaceDeviceFunctions
{
    RenderSurfaceBase* (*createColor)(RenderSurfaceBase* record, unsigned texture, unsigned renderbuffer, int width,
                                      int height, bool is32Bit, int samples, bool backBuffer) = nullptr;
    RenderSurfaceBase* (*createDepth)(RenderSurfaceBase* record, unsigned texture, unsigned renderbuffer, int width,
                                      int height, bool is24Bit, int samples, bool backBuffer) = nullptr;
    void (*destroy)(RenderSurfaceBase* record) = nullptr;
    // Tells the device which framebuffer holds that pair.
    void (*setRenderTargets)(RenderSurfaceBase* color, RenderSurfaceBase* depth, unsigned framebuffer) = nullptr;
    void (*setBackBuffer)(RenderSurfaceBase* color, RenderSurfaceBase* depth) = nullptr;
};
// Installs the functions used for contexts of that API (2 or 3). Without any, no engine
// handles are made (the surface's GL objects still are).
void SetGLESSurfaceDeviceFunctions(int api, const GLESSurfaceDeviceFunctions& functions);
const GLESSurfaceDeviceFunctions* GetGLESSurfaceDeviceFunctions(int api);
// The OpenGL ES 2.0 device's shell entries.
GLESSurfaceDeviceFunctions GLES2SurfaceDeviceFunctions();

// Prints "OpenGLES error 0x%04X in %s:%i\n" for a pending error and goes on.
void CheckGLESError(const char* file, int line);
#define GLESCHK(expr)                          \
    do                                         \
    {                                          \
        expr;                                  \
        CheckGLESError(__FILE__, __LINE__);    \
    } while (0)

// Makes a context current for a scope and restores the previous one.
class EAGLContextSetCurrentAutoRestore
{
public:
    explicit EAGLContextSetCurrentAutoRestore(EAGLContext* context);
    ~EAGLContextSetCurrentAutoRestore();
    EAGLContextSetCurrentAutoRestore(const EAGLContextSetCurrentAutoRestore&) = delete;
    EAGLContextSetCurrentAutoRestore& operator=(const EAGLContextSetCurrentAutoRestore&) = delete;

private:
    EAGLContext* m_Old;
    EAGLContext* m_New;
};

void CreateSystemRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface);
void DestroySystemRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface);
void CreateRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface);
void DestroyRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface);
void CreateSharedDepthbufferGLES(MovraDisplaySurfaceGLES* surface);
void DestroySharedDepthbufferGLES(MovraDisplaySurfaceGLES* surface);
void CreateMovraRenderBuffersGLES(MovraDisplaySurfaceGLES* surface);
void DestroyMovraRenderBuffersGLES(MovraDisplaySurfaceGLES* surface);

// Begin frame: the surface's engine buffers become the device's back buffer.
void BeginFrameRenderingGLES(MovraDisplaySurfaceGLES* surface);
void StartFrameRenderingGLES(MovraDisplaySurfaceGLES* surface);
void EndFrameRenderingGLES(MovraDisplaySurfaceGLES* surface);
void PreparePresentGLES(MovraDisplaySurfaceGLES* surface);
void PresentGLES(MovraDisplaySurfaceGLES* surface);

// Draws the target texture over the whole system framebuffer (bound by the caller): through
// the engine's blit when it is installed, else with the shell's own program.
void BlitTargetToScreenGLES(MovraDisplaySurfaceGLES* surface);
// The engine's blit of the target colour texture (a GL texture name of width x height) to the
// bound system framebuffer of screenWidth x screenHeight; false leaves it to the shell.
typedef bool (*TargetBlitFunction)(unsigned texture, int width, int height, int screenWidth, int screenHeight);
void SetTargetBlitFunction(TargetBlitFunction function);
TargetBlitFunction GetTargetBlitFunction();

// What prepare present calls when a screenshot is pending and allowed (the finished frame
// bound), and after the resolve; both may be null.
typedef bool (*ScreenshotPendingQuery)();
typedef void (*ScreenshotCapture)();
void SetScreenshotCaptureHooks(ScreenshotPendingQuery pending, ScreenshotCapture capture);
ScreenshotPendingQuery GetScreenshotPendingQuery();
ScreenshotCapture GetScreenshotCapture();
// Called with each presented main frame bound as the read framebuffer (a screen recording).
typedef void (*FrameReadbackHook)(int width, int height);
void SetFrameReadbackHook(FrameReadbackHook hook);
FrameReadbackHook GetFrameReadbackHook();
typedef void (*FrameResolvedNotification)();
void SetFrameResolvedNotification(FrameResolvedNotification notification);
FrameResolvedNotification GetFrameResolvedNotification();
// The same hooks for the other interfaces' surfaces: a screenshot pending and allowed on it,
// the capture, the notification.
bool ShellScreenshotPending(const struct MovraDisplaySurfaceBase* surface);
void ShellCaptureScreenshot();
void ShellNotifyFrameResolved();

// What the shell gives a device for its context: make-current, release, present (after the
// device's own present) and the recreation report. Same shape as the OpenGL ES 2.0 device's
// shell services.
struct ShellContextServices
{
    bool (*setUpContext)() = nullptr;
    void (*makeCurrent)() = nullptr;
    void (*releaseCurrent)() = nullptr;
    void (*present)(int width, int height) = nullptr;
    bool (*contextRecreated)(bool& recreated) = nullptr;
};
const ShellContextServices& GetShellContextServices();

// ---------------------------------------------------------------------------------------
// The OpenGL ES 3.0 device plugs in here. Until hooks are set, interface selection skips
// OpenGL ES 3 and the player runs the OpenGL ES 2.0 device. Once they are set (before
// launch), selection tries an API 3 context first; the device is created through the
// factory the registration installs, it receives the shell's context services, and the
// surfaces make its handles with the surface functions.
struct GLES3DeviceHooks
{
    void (*registerDevice)() = nullptr;                                   // e.g. RegisterGfxDeviceGLES30
    void (*installShellServices)(const ShellContextServices&) = nullptr;  // fills the device's services
    GLESSurfaceDeviceFunctions surfaceFunctions;                          // the device's shell entries
};
void SetGLES3DeviceHooks(const GLES3DeviceHooks& hooks);
const GLES3DeviceHooks* GetGLES3DeviceHooks();
bool HasGLES3Device();
// Installs the shell's context services in the device of the API (2 or 3).
void InstallShellContextServices(int api);
// Fills the shell services the OpenGL ES devices share (the 2.0 device's table, which the
// 3.0 device reads too).
void InstallGLESDeviceShellServices(const ShellContextServices& services);
// The OpenGL ES 2.0 device: registration and its surface functions.
void RegisterGLES2ShellDevice();

// A paused player renders no frame: the frame last seen under the native views goes back into
// the surface, so that presenting it shows the views over it again. False when none was kept.
bool RestoreFrameForNativeViewsGLES(MovraDisplaySurfaceGLES* surface);
// Clears the frame the native views go over to opaque black, where none was kept.
bool ClearFrameForNativeViewsGLES(MovraDisplaySurfaceGLES* surface);
