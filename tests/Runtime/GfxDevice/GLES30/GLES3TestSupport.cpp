/*
 * Sets up one OpenGL ES 3.0 device on first demand and lets the tests share it, along with helpers
 * that clear, draw, read back and capture log output. The file-level globals hold the context, the
 * device, the setup error and the active log capture. Device() has to succeed before the drawing
 * helpers run, since they use its result unchecked. The OpenGL ES 2.0 detour swaps in a second
 * context and device and then puts the shared ones back.
 */
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "base/Logging.h"
#include "platform/gles/GlesPlatform.h"
#include "tests/TestTempDir.h"

namespace gles3_test
{
namespace
{
LogLines* g_Lines = nullptr;
gles::Context* g_Context = nullptr;
GfxDeviceGLES30* g_Device = nullptr;
bool g_Tried = false;
std::string g_Error;

// A null message is kept as an empty line, so the number of lines still matches the number of
// reports.
void Handler(const char* message, const char*, int)
{
    if (g_Lines)
        g_Lines->lines.push_back(message ? message : "");
}

int Console(int, const char* format, va_list args)
{
    if (g_Lines)
    {
        char buffer[4096];
        // Text past 4095 characters is cut off, so a search in the captured line sees just the
        // part before that.
        vsnprintf(buffer, sizeof(buffer), format, args);
        g_Lines->console.push_back(buffer);
    }
    return 1;
}

bool SetUpContext()
{
    return g_Context && gles::MakeCurrent(g_Context);
}
}

GfxDeviceGLES30* Device()
{
    if (!g_Tried)
    {
        // Set before the attempt, so a failed setup is not repeated: later calls go straight to
        // the null check at the end, which fails the calling test with the error text kept in
        // g_Error.
        g_Tried = true;
        if (!gles::OpenDisplay(g_Error) || !(g_Context = gles::CreateContext(3, 0, 0, g_Error)) ||
            !gles::MakeCurrent(g_Context))
        {
            ADD_FAILURE() << "Mesa's EGL display with an OpenGL ES 3 context is needed for these tests: " << g_Error;
            return nullptr;
        }
        GetShellServicesGLES2().setUpContext = &SetUpContext;
        // Program binaries of the tests stay out of the user's cache folder.
        static const TestTempDir cache("movra-gles3-tests");
        SetProgramBinaryCacheFolder(cache.String() + "/");
        RegisterGfxDeviceGLES30();
        // g_Device has to be assigned before InstallBackBuffer runs, which returns false while it
        // is null.
        g_Device = static_cast<GfxDeviceGLES30*>(CreateRealGfxDevice(kGfxRendererOpenGLES30, false));
        SetGfxDevice(g_Device);
        SetRenderThreadGfxDevice(g_Device);
        if (!InstallBackBuffer(kBackBufferSize, kBackBufferSize, 1))
            ADD_FAILURE() << "the off-screen back buffer is incomplete";
    }
    if (!g_Device)
        ADD_FAILURE() << "Mesa's EGL display with an OpenGL ES 3 context is needed for these tests: " << g_Error;
    return g_Device;
}

bool InstallBackBuffer(int width, int height, int samples)
{
    if (!g_Device)
        return false;
    const bool complete = offscreen_gles3::InstallBackBuffer(width, height, samples);
    // Bound even when the new buffer is incomplete, so the device stops using the framebuffer of
    // the previous size.
    g_Device->BindDefaultFramebuffer();
    return complete;
}

bool WithGLES2Device(int size, const std::function<void(GfxDevice&)>& run)
{
    // Makes sure the shared context and device exist, because the end of this function returns to
    // them.
    if (!Device())
        return false;
    std::string error;
    gles::Context* context = gles::CreateContext(2, 0, 0, error);
    if (!context || !gles::MakeCurrent(context))
    {
        ADD_FAILURE() << "an OpenGL ES 2 context is needed: " << error;
        return false;
    }
    // The hook makes the OpenGL ES 3.0 context current; left in place, a call to it would pull the
    // new device off its own context.
    GetShellServicesGLES2().setUpContext = nullptr;
    GfxDeviceGLES20* device = static_cast<GfxDeviceGLES20*>(CreateGfxDeviceGLES20());
    SetGfxDevice(device);
    SetRenderThreadGfxDevice(device);
    GLuint framebuffer = 0, renderbuffers[2] = {};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size, size);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size, size);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    // One packed renderbuffer serves both attachment points, as core OpenGL ES 2.0 has no combined
    // depth-stencil attachment.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    RenderSurfaceBase* color =
        CreateRenderColorSurfaceGLES2(nullptr, 0, renderbuffers[0], size, size, true, 1, true);
    RenderSurfaceBase* depth =
        CreateRenderDepthSurfaceGLES2(nullptr, 0, renderbuffers[1], size, size, true, 1, true);
    SetRenderTargetsGLES2(color, depth, framebuffer);
    SetBackBufferSurfacesGLES2(color, depth);
    run(*device);
    // Surfaces, GL names and the device go while their context is still current; the context
    // itself is destroyed last.
    DestroyRenderSurfaceGLES2(color);
    DestroyRenderSurfaceGLES2(depth);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(2, renderbuffers);
    delete device;
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
    // Back to the OpenGL ES 3.0 context: its capabilities, entry points and state block.
    gles::MakeCurrent(g_Context);
    GetShellServicesGLES2().setUpContext = &SetUpContext;
    DetectCapsGLES30(GetDeviceCapabilities());
    // The shared device object lived through the detour, so it is not created again; its state is
    // set up anew and invalidated, because GL calls were made meanwhile that it did not see.
    g_Device->GetState().Construct();
    g_Device->InvalidateState();
    SetGfxDevice(g_Device);
    SetRenderThreadGfxDevice(g_Device);
    g_Device->BindDefaultFramebuffer();
    return true;
}

// One object captures at a time: a second one takes over g_Lines, and the destructor of either
// ends the capture.
LogLines::LogLines()
{
    g_Lines = this;
    SetScriptLogHandler(&Handler, true);
    SetConsoleOutputHook(&Console);
}

LogLines::~LogLines()
{
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
    g_Lines = nullptr;
}

namespace
{
// Counts lines, not occurrences: a line holding the text twice adds one, and an empty text matches
// every line.
int CountIn(const std::vector<std::string>& list, const std::string& text)
{
    return static_cast<int>(std::count_if(list.begin(), list.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}
}

int LogLines::Count(const std::string& text) const
{
    return CountIn(lines, text);
}

int LogLines::ConsoleCount(const std::string& text) const
{
    return CountIn(console, text);
}

// Reads from the framebuffer bound for reading, with y counted from the bottom row. The bytes stay
// zero if GL rejects the read.
std::vector<uint8_t> Pixel(int x, int y)
{
    std::vector<uint8_t> rgba(4, 0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

GLint IntegerState(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void BeginPlainPass(float r, float g, float b)
{
    GfxDeviceGLES30* device = Device();
    RenderSurfaceHandle back = device->GetBackBufferColorSurface();
    device->SetRenderTargets(1, &back, device->GetBackBufferDepthSurface(), 0, 0);
    device->SetViewport(0, 0, kBackBufferSize, kBackBufferSize);
    // Comes before the clear, which a scissor rectangle would otherwise limit to part of the
    // target.
    device->DisableScissor();
    const float color[4] = {r, g, b, 1.0f};
    device->Clear(7, color, 1.0f, 0);
    GfxDepthState depth;
    // Set after the clear, as GL applies the depth write mask to clears too. With no depth test
    // and no culling, later draws land whatever their order or winding.
    depth.depthWrite = 0;
    depth.depthFunc = kFuncDisabled;
    device->SetDepthState(device->CreateDepthState(depth));
    GfxRasterState raster;
    raster.cullMode = kCullOff;
    device->SetRasterState(device->CreateRasterState(raster));
    device->SetBlendState(device->CreateBlendState(GfxBlendState()), 0.0f);
    Matrix4x4f ortho;
    ortho.SetOrthoLike(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
    device->SetProjectionMatrix(ortho);
    device->SetViewMatrix(Matrix4x4f());
    device->SetWorldMatrix(Matrix4x4f());
    device->SetFixedFunctionLighting(false, false, 0);
    TextureCombinersHandle none = device->CreateTextureCombiners(0, nullptr, nullptr, true, false);
    device->SetTextureCombiners(none, nullptr);
    device->DeleteTextureCombiners(none);
}

// Binds each channel whose bit is set to its default target; a mask of 5 binds channels 0 and 2.
ShaderChannelBindings BindingsFor(uint32_t channelMask)
{
    ShaderChannelBindings bindings;
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (channelMask & (1u << c))
            bindings.Bind(c, ShaderChannelBindings::DefaultTarget(c));
    return bindings;
}

// Under the camera of BeginPlainPass the edge from (3, -1) to (-1, 3) runs through (1, 1), so the
// triangle covers the whole viewport and has no inner seam.
void DrawTriangle(float r, float g, float b)
{
    GfxDeviceGLES30* device = Device();
    device->ImmediateBegin(kPrimitiveTriangles);
    device->ImmediateColor(r, g, b, 1.0f);
    device->ImmediateVertex(-1.0f, -1.0f, 0.0f);
    device->ImmediateVertex(3.0f, -1.0f, 0.0f);
    device->ImmediateVertex(-1.0f, 3.0f, 0.0f);
    device->ImmediateEnd();
}
}
