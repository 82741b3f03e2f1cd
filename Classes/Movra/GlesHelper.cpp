/*
 * Builds, presents and tears down the OpenGL ES buffers of a display surface, and connects them to
 * the engine's graphics device through tables of function pointers. The engine draws into a
 * multisample buffer, a target texture or the layer's own buffer. PreparePresentGLES resolves and
 * copies that picture to the system framebuffer, and PresentGLES then shows it. Creation goes in
 * order: system surface, rendering surface, depth buffer, engine records, because each step reads
 * handles or formats set by the earlier ones. Hooks for screenshots, readback and the blit are
 * plain globals, and a null hook is skipped.
 */
#include "Classes/Movra/GlesHelper.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <map>

#include "Classes/Movra/DisplayManager.h"
#include "Classes/NativeViewCompositor.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GLES/FrameRecordGLES.h"
#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Platform/ShellGlue.h"
#include "base/Logging.h"
#include "platform/gles/GlesPlatform.h"
#include "platform/uikit/EAGLContext.h"

#ifndef GL_READ_FRAMEBUFFER_APPLE
// Both names are defined together when the headers lack the read one; PreparePresentGLES needs
// them to resolve on contexts other than OpenGL ES 3.
#define GL_READ_FRAMEBUFFER_APPLE 0x8CA8
#define GL_DRAW_FRAMEBUFFER_APPLE 0x8CA9
#endif

namespace
{
GLESSurfaceDeviceFunctions g_DeviceFunctions[2];
// Tells a registered table from an empty one, so GetGLESSurfaceDeviceFunctions can answer null for
// an API that has no device.
bool g_DeviceFunctionsSet[2] = {false, false};
ScreenshotPendingQuery g_ScreenshotPending = nullptr;
ScreenshotCapture g_ScreenshotCapture = nullptr;
FrameReadbackHook g_FrameReadback = nullptr;
FrameResolvedNotification g_FrameResolved = nullptr;

int FunctionSlot(int api)
{
    // API 3 has slot 1 and every other value shares slot 0, so the index stays inside the
    // two-element arrays.
    return api == 3 ? 1 : 0;
}

// Extension entry points of OpenGL ES 2.0 contexts, looked up once.
typedef void (*RenderbufferStorageMultisampleFunc)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
typedef void (*ResolveMultisampleFunc)();
typedef void (*DiscardFramebufferFunc)(GLenum, GLsizei, const GLenum*);

struct ExtensionEntries
{
    RenderbufferStorageMultisampleFunc storageMultisampleApple = nullptr;
    ResolveMultisampleFunc resolveApple = nullptr;
    DiscardFramebufferFunc discardExt = nullptr;
    bool looked = false;
};

// Needs a current context on the first call, since entry points are looked up then and kept. A
// pointer may stay null, so callers test the one they need before using it.
ExtensionEntries& Entries()
{
    static ExtensionEntries entries;
    if (!entries.looked)
    {
        entries.looked = true;
        entries.storageMultisampleApple = reinterpret_cast<RenderbufferStorageMultisampleFunc>(
            gles::GetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
        entries.resolveApple =
            reinterpret_cast<ResolveMultisampleFunc>(gles::GetProcAddress("glResolveMultisampleFramebufferAPPLE"));
        entries.discardExt = reinterpret_cast<DiscardFramebufferFunc>(gles::GetProcAddress("glDiscardFramebufferEXT"));
    }
    return entries;
}

// Tells the driver that the named attachments need not be kept, which saves writing them back to
// memory. Without the extension entry nothing happens and the contents simply stay. Their pixels
// must not be relied on after this call.
void Discard(int api, GLenum target, GLsizei count, const GLenum* attachments)
{
    if (api == 3)
        GLESCHK(glInvalidateFramebuffer(target, count, attachments));
    else if (Entries().discardExt)
        GLESCHK(Entries().discardExt(target, count, attachments));
}

// Gives storage to the renderbuffer currently bound to GL_RENDERBUFFER, so the caller binds first.
// When an API other than 3 has no multisample entry, the storage is single-sampled and samples is
// ignored.
void RenderbufferStorageMultisample(int api, int samples, GLenum format, int width, int height)
{
    if (api == 3)
        GLESCHK(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height));
    else if (Entries().storageMultisampleApple)
        GLESCHK(Entries().storageMultisampleApple(GL_RENDERBUFFER, samples, format, width, height));
    else
        GLESCHK(glRenderbufferStorage(GL_RENDERBUFFER, format, width, height));
}

// Colour and depth creation and the resolve all ask this one question, so they agree on whether
// samples are in use. With msaaSamples 4 but no multisampling support the answer is false, as it
// is with msaaSamples 1.
bool Multisampled(const MovraDisplaySurfaceGLES* surface)
{
    return surface->msaaSamples > 1 && GetRenderingExtensions().multisampling;
}

// The blit program: one textured triangle pair over the bound framebuffer, made once in each
// context that blits (a context's serial is never reused, its address may be).
struct BlitProgram
{
    GLuint program = 0;
    GLint textureLocation = -1;
};
// Keyed by context serial. Map entries do not move when others are added, so the pointer
// EnsureBlitProgram returns stays good while further contexts get their programs.
std::map<uint64_t, BlitProgram> g_BlitPrograms;

// Returns 0 on failure, after logging and deleting the shader, so the caller needs only a zero
// test.
GLuint CompileShader(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        ErrorString("The target blit shader did not compile");
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Returns the program for the current context, building it on first use, or null without a context
// or when the build fails. The entry is filled in only after a successful link, so after a failure
// program is still 0 and the next call tries again.
const BlitProgram* EnsureBlitProgram()
{
    EAGLContext* context = EAGLContext::currentContext();
    if (context == nullptr)
        return nullptr;
    BlitProgram& blit = g_BlitPrograms[context->serial()];
    if (blit.program != 0)
        return &blit;
    // Maps clip positions to texture coordinates: -1 becomes -1 * 0.5 + 0.5 = 0 and 1 becomes 1,
    // so the quad's corners meet the texture's corners.
    static const char* kVertex =
        "attribute vec2 position;\n"
        "varying vec2 uv;\n"
        "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
    static const char* kFragment =
        "precision mediump float;\n"
        "varying vec2 uv;\n"
        "uniform sampler2D source;\n"
        "void main() { gl_FragColor = texture2D(source, uv); }\n";
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertex);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragment);
    if (!vertex || !fragment)
        return nullptr;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Must come before the link to take effect. The blit feeds its vertices through attribute 0
    // without asking for the location.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    // The linked program keeps what it needs: attached shaders are only marked here and go away
    // with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ErrorString("The target blit program did not link");
        glDeleteProgram(program);
        return nullptr;
    }
    blit.program = program;
    blit.textureLocation = glGetUniformLocation(program, "source");
    return &blit;
}
}

// Replaces the whole table of the API's slot. A table without createColor marks the slot as empty,
// which is how a device is unregistered.
void SetGLESSurfaceDeviceFunctions(int api, const GLESSurfaceDeviceFunctions& functions)
{
    g_DeviceFunctions[FunctionSlot(api)] = functions;
    g_DeviceFunctionsSet[FunctionSlot(api)] = functions.createColor != nullptr;
}

// The pointer refers to the global slot, so a later registration for the same API changes what it
// points to.
const GLESSurfaceDeviceFunctions* GetGLESSurfaceDeviceFunctions(int api)
{
    return g_DeviceFunctionsSet[FunctionSlot(api)] ? &g_DeviceFunctions[FunctionSlot(api)] : nullptr;
}

GLESSurfaceDeviceFunctions GLES2SurfaceDeviceFunctions()
{
    GLESSurfaceDeviceFunctions functions;
    functions.createColor = [](RenderSurfaceBase* record, unsigned texture, unsigned renderbuffer, int width,
                               int height, bool is32Bit, int samples, bool backBuffer) {
        return CreateRenderColorSurfaceGLES2(record, texture, renderbuffer, width, height, is32Bit, samples,
                                             backBuffer);
    };
    functions.createDepth = [](RenderSurfaceBase* record, unsigned texture, unsigned renderbuffer, int width,
                               int height, bool is24Bit, int samples, bool backBuffer) {
        return CreateRenderDepthSurfaceGLES2(record, texture, renderbuffer, width, height, is24Bit, samples,
                                             backBuffer);
    };
    functions.destroy = &DestroyRenderSurfaceGLES2;
    functions.setRenderTargets = [](RenderSurfaceBase* color, RenderSurfaceBase* depth, unsigned framebuffer) {
        SetRenderTargetsGLES2(color, depth, framebuffer);
    };
    functions.setBackBuffer = &SetBackBufferSurfacesGLES2;
    return functions;
}

void CheckGLESError(const char* file, int line)
{
    // glGetError hands out one recorded error and clears it, so one call reports at most one. An
    // invalid enum, for example, prints as 0x0500.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        ConsolePrintf("OpenGLES error 0x%04X in %s:%i\n", static_cast<unsigned>(error), SourceRelativeFileName(file), line);
}

EAGLContextSetCurrentAutoRestore::EAGLContextSetCurrentAutoRestore(EAGLContext* context)
    : m_Old(EAGLContext::currentContext()), m_New(context)
{
    // A null context leaves the current one alone, and a context that is already current is not
    // set again. Nested scopes on the same context therefore cost nothing.
    if (m_New != nullptr && m_New != m_Old)
        EAGLContext::setCurrentContext(m_New);
}

EAGLContextSetCurrentAutoRestore::~EAGLContextSetCurrentAutoRestore()
{
    // Repeats the constructor's test so that only a switch that took place is undone. If no
    // context was current before, none is current afterwards.
    if (m_New != nullptr && m_New != m_Old)
        EAGLContext::setCurrentContext(m_Old);
}

// Frees the layer-backed colour buffer and the system framebuffer. Each handle is tested and
// zeroed, so a second call finds nothing to delete.
void DestroySystemRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
    if (surface->systemColorRB)
    {
        // The colour buffer is detached before it is deleted, while the system framebuffer is
        // still bound.
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0));
        GLESCHK(glDeleteRenderbuffers(1, &surface->systemColorRB));
        surface->systemColorRB = 0;
    }
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    // Without a target the depth buffer hangs on the system framebuffer.
    if (surface->depthRB && !surface->targetFB && !surface->msaaFB)
    {
        // When a target or multisample framebuffer exists, the depth buffer is attached there
        // instead and is left to DestroySharedDepthbufferGLES.
        GLESCHK(glDeleteRenderbuffers(1, &surface->depthRB));
        surface->depthRB = 0;
    }
    if (surface->systemFB)
    {
        GLESCHK(glDeleteFramebuffers(1, &surface->systemFB));
        surface->systemFB = 0;
    }
}

// Frees the previous buffers first, so it can be called again after a size or format change.
// Without a layer or context it stops there, leaving systemFB at 0, the value EnsureDisplaySurface
// takes as not built.
void CreateSystemRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    DestroySystemRenderingSurfaceGLES(surface);
    if (surface->layer == nullptr || surface->context == nullptr)
        return;
    surface->layer->setOpaque(true);
    surface->layer->setDrawableProperties(false, surface->use32bitColor != 0);
    // CreateRenderingSurfaceGLES uses this format for the multisample colour buffer as well, so
    // the system surface has to be created first.
    surface->colorFormat = surface->use32bitColor ? GL_RGBA8_OES : GL_RGB565;

    GLESCHK(glGenRenderbuffers(1, &surface->systemColorRB));
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB));
    // The storage comes from the layer, not from glRenderbufferStorage, and goes to the
    // renderbuffer bound just above. A failure is logged and creation goes on.
    if (!surface->context->renderbufferStorage(GL_RENDERBUFFER, surface->layer))
        ConsolePrintf("OpenGLES error: the layer gave no storage to the system colour buffer (%ux%u)\n",
                      surface->systemW, surface->systemH);
    GLESCHK(glGenFramebuffers(1, &surface->systemFB));
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRB));
}

void DestroyRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    // A texture that belongs to a texture cache is not deleted here; its handle is only forgotten.
    // The test must run before cvTextureCache is cleared below.
    if (surface->targetColorRT && !surface->cvTextureCache)
        GLESCHK(glDeleteTextures(1, &surface->targetColorRT));
    surface->targetColorRT = 0;
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
    surface->cvTextureCache = nullptr;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, 0));
    if (surface->targetFB)
        GLESCHK(glDeleteFramebuffers(1, &surface->targetFB));
    surface->targetFB = 0;
    if (surface->msaaColorRB)
        GLESCHK(glDeleteRenderbuffers(1, &surface->msaaColorRB));
    surface->msaaColorRB = 0;
    if (surface->msaaFB)
        GLESCHK(glDeleteFramebuffers(1, &surface->msaaFB));
    surface->msaaFB = 0;
}

// Adds up to two layers over the system surface: a target texture and a multisample buffer. With
// neither, targetFB and msaaFB stay 0 and the engine draws straight into systemFB.
void CreateRenderingSurfaceGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    DestroyRenderingSurfaceGLES(surface);
    // A target is needed when the picture must be scaled: 960x640 rendered for a 1920x1280 screen
    // needs one, while equal sizes do not unless a cache surface is asked for.
    const bool needTarget =
        surface->targetW != surface->systemW || surface->targetH != surface->systemH || surface->useCVTextureCache;
    if (needTarget)
    {
        // There is no video texture cache here: a cache surface gets a plain target texture.
        GLESCHK(glGenTextures(1, &surface->targetColorRT));
        GLESCHK(glBindTexture(GL_TEXTURE_2D, surface->targetColorRT));
        if (surface->use32bitColor)
            GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, surface->targetW, surface->targetH, 0, GL_RGBA,
                                 GL_UNSIGNED_BYTE, nullptr));
        else
            GLESCHK(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, surface->targetW, surface->targetH, 0, GL_RGB,
                                 GL_UNSIGNED_SHORT_5_6_5, nullptr));
        // Linear filtering smooths the picture when the blit scales it. The texture has a single
        // level, so a mipmap filter would leave it incomplete.
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        // OpenGL ES 2.0 samples textures whose sides are not powers of two only with clamped
        // edges, and screen sizes rarely are powers of two.
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLESCHK(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLESCHK(glGenFramebuffers(1, &surface->targetFB));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFB));
        GLESCHK(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0));
    }
    if (Multisampled(surface))
    {
        GLESCHK(glGenRenderbuffers(1, &surface->msaaColorRB));
        GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRB));
        // Sized like the target, not the screen: the resolve copies pixel for pixel and any
        // scaling happens later in the blit.
        RenderbufferStorageMultisample(surface->api, surface->msaaSamples, surface->colorFormat, surface->targetW,
                                       surface->targetH);
        GLESCHK(glGenFramebuffers(1, &surface->msaaFB));
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->msaaFB));
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRB));
    }
}

void DestroySharedDepthbufferGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    if (surface->depthRB)
        GLESCHK(glDeleteRenderbuffers(1, &surface->depthRB));
    surface->depthRB = 0;
}

// Runs after the system and rendering surfaces exist, because it attaches the depth buffer to
// whichever framebuffer the engine draws into.
void CreateSharedDepthbufferGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    DestroySharedDepthbufferGLES(surface);
    // Stencil is available only in the packed format, so a 16-bit depth request or a device
    // without the extension gets depth alone.
    const bool packed = surface->use24bitDepth && GetRenderingExtensions().packedDepthStencil;
    surface->depthFormat = surface->use24bitDepth ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    if (packed)
        surface->depthFormat = GL_DEPTH24_STENCIL8_OES;

    GLESCHK(glGenRenderbuffers(1, &surface->depthRB));
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRB));
    // The depth buffer must have the same sample count as the colour buffer beside it, or the
    // framebuffer is incomplete.
    if (Multisampled(surface))
        RenderbufferStorageMultisample(surface->api, surface->msaaSamples, surface->depthFormat, surface->targetW,
                                       surface->targetH);
    else
        GLESCHK(glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, surface->targetW, surface->targetH));

    // The first existing one wins: multisample, then target, then system.
    // CreateMovraRenderBuffersGLES chooses in the same order, and the two must agree.
    const GLuint framebuffer = surface->msaaFB ? surface->msaaFB : surface->targetFB ? surface->targetFB : surface->systemFB;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB));
    // A packed buffer serves both attachment points, so the same renderbuffer is attached a second
    // time as stencil.
    if (packed)
        GLESCHK(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRB));
}

// Releases the engine's records of the buffers through the table of the surface's API. The fields
// become null even if no table is registered, so no caller sees an old record.
void DestroyMovraRenderBuffersGLES(MovraDisplaySurfaceGLES* surface)
{
    const GLESSurfaceDeviceFunctions* functions = GetGLESSurfaceDeviceFunctions(surface->api);
    RenderSurfaceBase** handles[] = {&surface->movraColorBuffer, &surface->movraDepthBuffer,
                                     &surface->systemColorBuffer, &surface->systemDepthBuffer};
    for (RenderSurfaceBase** handle : handles)
    {
        if (*handle && functions && functions->destroy)
            functions->destroy(*handle);
        *handle = nullptr;
    }
}

// Wraps the OpenGL ES handles in engine records, so it must run after every buffer has been
// created. Without a registered device the records stay null.
void CreateMovraRenderBuffersGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    DestroyMovraRenderBuffersGLES(surface);
    const GLESSurfaceDeviceFunctions* functions = GetGLESSurfaceDeviceFunctions(surface->api);
    if (functions == nullptr)
        return;
    const int width = static_cast<int>(surface->targetW), height = static_cast<int>(surface->targetH);
    const bool is32 = surface->use32bitColor != 0, is24 = surface->use24bitDepth != 0;
    // The record describes the buffer that is drawn into: with 4 samples and a target texture it
    // wraps msaaColorRB, and the texture receives its picture only at the resolve.
    if (surface->msaaFB)
        surface->movraColorBuffer =
            functions->createColor(nullptr, 0, surface->msaaColorRB, width, height, is32, surface->msaaSamples, true);
    else if (surface->targetColorRT)
        surface->movraColorBuffer =
            functions->createColor(nullptr, surface->targetColorRT, 0, width, height, is32, surface->msaaSamples, true);
    else
        surface->movraColorBuffer =
            functions->createColor(nullptr, 0, surface->systemColorRB, width, height, is32, surface->msaaSamples, true);
    surface->movraDepthBuffer =
        functions->createDepth(nullptr, 0, surface->depthRB, width, height, is24, surface->msaaSamples, true);
    const GLuint framebuffer =
        surface->msaaFB ? surface->msaaFB : surface->targetFB ? surface->targetFB : surface->systemFB;
    functions->setRenderTargets(surface->movraColorBuffer, surface->movraDepthBuffer, framebuffer);

    // A separate pair of records for the screen is needed only when the engine draws elsewhere.
    // Otherwise the pair above already describes the system framebuffer.
    if (surface->targetFB || surface->msaaFB)
    {
        const int systemW = static_cast<int>(surface->systemW), systemH = static_cast<int>(surface->systemH);
        surface->systemColorBuffer =
            functions->createColor(nullptr, 0, surface->systemColorRB, systemW, systemH, is32, 1, true);
        // Texture and renderbuffer are both 0: the system framebuffer gets no depth storage here,
        // and the blit draws without a depth test.
        surface->systemDepthBuffer = functions->createDepth(nullptr, 0, 0, systemW, systemH, is24, 1, true);
        functions->setRenderTargets(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFB);
    }
}

// Points the device's back buffer at the surface's drawing buffers. PreparePresentGLES may have
// switched it to the system pair, so this has to happen again for the next frame.
void BeginFrameRenderingGLES(MovraDisplaySurfaceGLES* surface)
{
    const GLESSurfaceDeviceFunctions* functions = GetGLESSurfaceDeviceFunctions(surface->api);
    if (functions && functions->setBackBuffer && surface->movraColorBuffer)
        functions->setBackBuffer(surface->movraColorBuffer, surface->movraDepthBuffer);
}

void StartFrameRenderingGLES(MovraDisplaySurfaceGLES*)
{
    // OpenGL ES has no drawable to take.
}

void EndFrameRenderingGLES(MovraDisplaySurfaceGLES*)
{
}

// Finishes a frame in a fixed order: resolve samples, draw native views, take the screenshot and
// readback, notify, blit to the screen, discard. The captures come after the views so that they
// include them, and before the discard, which gives up the target's pixels.
void PreparePresentGLES(MovraDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    const RenderingExtensions& extensions = GetRenderingExtensions();
    if (Multisampled(surface) && surface->msaaFB)
    {
        // Samples resolve into the target when there is one and the blit goes on from there;
        // otherwise they resolve directly into the system framebuffer.
        const GLuint destination = surface->targetFB ? surface->targetFB : surface->systemFB;
        const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->api == 3)
        {
            GLESCHK(glBindFramebuffer(GL_READ_FRAMEBUFFER, surface->msaaFB));
            GLESCHK(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, destination));
            // Only colour is resolved, so depth and stencil samples can be given up before the
            // copy.
            Discard(3, GL_READ_FRAMEBUFFER, 2, depthStencil);
            const GLint w = static_cast<GLint>(surface->targetW), h = static_cast<GLint>(surface->targetH);
            // Source and destination rectangles are equal because a multisample resolve cannot
            // scale.
            GLESCHK(glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
        }
        else
        {
            GLESCHK(glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, surface->msaaFB));
            GLESCHK(glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, destination));
            if (extensions.framebufferDiscard)
                Discard(2, GL_READ_FRAMEBUFFER_APPLE, 2, depthStencil);
            if (Entries().resolveApple)
                GLESCHK(Entries().resolveApple());
        }
    }

    // Native views over the game go into the frame before its picture is taken.
    if (NativeViewsVisible())
    {
        const bool target = surface->targetFB != 0;
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, target ? surface->targetFB : surface->systemFB));
        const unsigned w = target ? surface->targetW : surface->systemW;
        const unsigned h = target ? surface->targetH : surface->systemH;
        // Compositing issues OpenGL ES calls behind the device's back, so after a successful one
        // the device must forget its cached state.
        if (CompositeNativeViews(static_cast<int>(w), static_cast<int>(h)))
            if (GfxDevice* device = CurrentGfxDevice())
                device->InvalidateState();
    }

    if (surface->allowScreenshot && g_ScreenshotPending && g_ScreenshotPending() && g_ScreenshotCapture)
    {
        // Bound again because the steps above may have left another framebuffer in place. The
        // capture hook gets no arguments and depends on this binding.
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFB ? surface->targetFB : surface->systemFB));
        g_ScreenshotCapture();
    }

    // A screen recording reads the finished frame back, as the screenshot does.
    if (surface->allowScreenshot && g_FrameReadback != nullptr)
    {
        const bool target = surface->targetFB != 0;
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, target ? surface->targetFB : surface->systemFB));
        // The size passed belongs to the bound framebuffer: the target's when there is one, the
        // screen's otherwise.
        g_FrameReadback(static_cast<int>(target ? surface->targetW : surface->systemW),
                        static_cast<int>(target ? surface->targetH : surface->systemH));
    }

    if (g_FrameResolved)
        g_FrameResolved();

    if (surface->targetColorRT)
    {
        DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().mainDisplay() : nullptr;
        MovraDisplaySurfaceGLES* mainSurface = main ? main->surfaceGLES() : nullptr;
        // Switches to the main display's context for this block only, or keeps the surface's own
        // when there is no main surface. The outer scope's context is current again before the
        // discards below.
        EAGLContextSetCurrentAutoRestore mainContext(mainSurface ? mainSurface->context : surface->context);
        const GLESSurfaceDeviceFunctions* functions = GetGLESSurfaceDeviceFunctions(surface->api);
        if (functions != nullptr)
        {
            if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
                AssertString("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
            else
                functions->setBackBuffer(surface->systemColorBuffer, surface->systemDepthBuffer);
        }
        // The blit goes around the device: its state cache is reset first, and the blit
        // leaves depth test and writes off as the reset state says.
        if (GfxDevice* device = CurrentGfxDevice())
            device->InvalidateState();
        // Binds the system framebuffer explicitly, whatever the device calls above left bound; the
        // blit draws into the bound framebuffer and binds none itself.
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
        BlitTargetToScreenGLES(surface);
    }

    if (extensions.framebufferDiscard)
    {
        // Colour stands first so that the last discard can skip it: all + 1 with a count of 2
        // names depth and stencil only.
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFB)
        {
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->msaaFB));
            Discard(surface->api, GL_FRAMEBUFFER, 3, all);
        }
        if (surface->targetFB)
        {
            GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFB));
            Discard(surface->api, GL_FRAMEBUFFER, 3, all);
        }
        GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->systemFB));
        // The system colour buffer is kept, since PresentGLES still has to show it. Discarding it
        // here would lose the finished frame.
        Discard(surface->api, GL_FRAMEBUFFER, 2, all + 1);
    }
}

// Puts back the picture that lay under the native views, in the same framebuffer
// PreparePresentGLES composites into. False means nothing was restored, so the caller cannot count
// on the old frame.
bool RestoreFrameForNativeViewsGLES(MovraDisplaySurfaceGLES* surface)
{
    // A multisampled frame is resolved over whatever is restored: not kept.
    if (surface == nullptr || surface->context == nullptr || surface->msaaFB != 0)
        return false;
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    const bool target = surface->targetFB != 0;
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, target ? surface->targetFB : surface->systemFB));
    const unsigned w = target ? surface->targetW : surface->systemW;
    const unsigned h = target ? surface->targetH : surface->systemH;
    const bool restored = RestoreFrameUnderNativeViews(static_cast<int>(w), static_cast<int>(h));
    if (restored)
        if (GfxDevice* device = CurrentGfxDevice())
            device->InvalidateState();
    return restored;
}

// Clears the framebuffer that native views are composited into to opaque black. It refuses
// multisampled surfaces, as the restore above does, since their resolve would overwrite the
// result.
bool ClearFrameForNativeViewsGLES(MovraDisplaySurfaceGLES* surface)
{
    if (surface == nullptr || surface->context == nullptr || surface->msaaFB != 0)
        return false;
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    GLESCHK(glBindFramebuffer(GL_FRAMEBUFFER, surface->targetFB != 0 ? surface->targetFB : surface->systemFB));
    // glClear obeys the scissor rectangle and the colour mask, so both are opened first; otherwise
    // part of the old frame could remain.
    GLESCHK(glDisable(GL_SCISSOR_TEST));
    GLESCHK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GLESCHK(glClearColor(0.0f, 0.0f, 0.0f, 1.0f));
    GLESCHK(glClear(GL_COLOR_BUFFER_BIT));
    if (GfxDevice* device = CurrentGfxDevice())
        device->InvalidateState();
    return true;
}

// Shows the system colour buffer. Call it after PreparePresentGLES, which brings the picture
// there; a surface without a context or colour buffer is left alone.
void PresentGLES(MovraDisplaySurfaceGLES* surface)
{
    if (surface->context == nullptr || surface->systemColorRB == 0)
        return;
    EAGLContextSetCurrentAutoRestore autoRestore(surface->context);
    // presentRenderbuffer shows the renderbuffer bound at that moment, so the system buffer must
    // be bound first.
    GLESCHK(glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRB));
    surface->context->presentRenderbuffer(GL_RENDERBUFFER);
}

namespace
{
// An optional replacement for the built-in blit. Returning true means it has drawn the picture;
// null or false falls back to the program in this code.
TargetBlitFunction g_TargetBlit = nullptr;
}

void SetTargetBlitFunction(TargetBlitFunction function)
{
    g_TargetBlit = function;
}

TargetBlitFunction GetTargetBlitFunction() { return g_TargetBlit; }

namespace
{
// The blit covers the whole screen, whatever part of it the cameras drew into: the render
// manager's window rectangle is the screen's while it runs and the engine's again afterwards.
class ScreenWindowRectScope
{
public:
    // The old rectangle is saved in the initializer, before the body overwrites it.
    ScreenWindowRectScope(unsigned width, unsigned height) : m_Saved(GetRenderManager().GetWindowRect())
    {
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
    }
    ~ScreenWindowRectScope() { GetRenderManager().SetWindowRect(m_Saved); }
    // Not copyable: a second copy would restore the saved rectangle once more, at the wrong time.
    ScreenWindowRectScope(const ScreenWindowRectScope&) = delete;
    ScreenWindowRectScope& operator=(const ScreenWindowRectScope&) = delete;

private:
    Rectf m_Saved;
};
}

// Draws the target texture over the bound framebuffer at the screen's size, which is where a
// smaller or larger rendering size is scaled. The caller binds the system framebuffer and resets
// the device's state cache beforehand.
void BlitTargetToScreenGLES(MovraDisplaySurfaceGLES* surface)
{
    if (!surface->targetColorRT)
        return;
    // Stays in force until the function returns, so a replacement blit also sees the full screen
    // rectangle, and every return path restores the old one.
    ScreenWindowRectScope window(surface->systemW, surface->systemH);
    if (g_TargetBlit != nullptr &&
        g_TargetBlit(surface->targetColorRT, static_cast<int>(surface->targetW), static_cast<int>(surface->targetH),
                     static_cast<int>(surface->systemW), static_cast<int>(surface->systemH)))
        return;
    const BlitProgram* blit = EnsureBlitProgram();
    if (blit == nullptr)
        return;
    // The whole screen, cleared to transparent black, without depth test or writes.
    GLESCHK(glViewport(0, 0, static_cast<GLsizei>(surface->systemW), static_cast<GLsizei>(surface->systemH)));
    // Each of these states could cut away or alter the copy if a camera had left it on. Scissor
    // and colour mask would also limit the clear.
    GLESCHK(glDisable(GL_SCISSOR_TEST));
    GLESCHK(glDisable(GL_DEPTH_TEST));
    GLESCHK(glDepthMask(GL_FALSE));
    GLESCHK(glDisable(GL_BLEND));
    GLESCHK(glDisable(GL_CULL_FACE));
    GLESCHK(glDisable(GL_STENCIL_TEST));
    GLESCHK(glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE));
    GLESCHK(glClearColor(0.0f, 0.0f, 0.0f, 0.0f));
    GLESCHK(glClear(GL_COLOR_BUFFER_BIT));
    // Four corners in strip order, lower left, lower right, upper left, upper right, give the two
    // triangles that cover clip space.
    static const GLfloat kQuad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    GLESCHK(glUseProgram(blit->program));
    GLESCHK(glActiveTexture(GL_TEXTURE0));
    GLESCHK(glBindTexture(GL_TEXTURE_2D, surface->targetColorRT));
    // The sampler takes a texture unit number, not a texture name: 0 matches GL_TEXTURE0, made
    // active above.
    GLESCHK(glUniform1i(blit->textureLocation, 0));
    // With no buffer bound, the pointer below is read as client memory. With one bound, kQuad's
    // address would be taken as an offset into that buffer.
    GLESCHK(glBindBuffer(GL_ARRAY_BUFFER, 0));
    GLESCHK(glEnableVertexAttribArray(0));
    GLESCHK(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad));
    GLESCHK(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));
    GLESCHK(glDisableVertexAttribArray(0));
    GLESCHK(glUseProgram(0));
}

void SetFrameReadbackHook(FrameReadbackHook hook)
{
    g_FrameReadback = hook;
}

FrameReadbackHook GetFrameReadbackHook() { return g_FrameReadback; }

// The two hooks work as a pair: a capture during a frame needs both, so leaving either null turns
// it off.
void SetScreenshotCaptureHooks(ScreenshotPendingQuery pending, ScreenshotCapture capture)
{
    g_ScreenshotPending = pending;
    g_ScreenshotCapture = capture;
}

ScreenshotPendingQuery GetScreenshotPendingQuery() { return g_ScreenshotPending; }

ScreenshotCapture GetScreenshotCapture() { return g_ScreenshotCapture; }

void SetFrameResolvedNotification(FrameResolvedNotification notification)
{
    g_FrameResolved = notification;
}

FrameResolvedNotification GetFrameResolvedNotification() { return g_FrameResolved; }

// Applies the same conditions as PreparePresentGLES, for callers that handle the capture
// themselves. It accepts a null surface and answers false.
bool ShellScreenshotPending(const MovraDisplaySurfaceBase* surface)
{
    return surface != nullptr && surface->allowScreenshot && g_ScreenshotPending && g_ScreenshotPending() &&
           g_ScreenshotCapture;
}

// Checks neither whether a capture is pending nor whether the surface allows one;
// ShellScreenshotPending answers that beforehand.
void ShellCaptureScreenshot()
{
    if (g_ScreenshotCapture)
        g_ScreenshotCapture();
}

void ShellNotifyFrameResolved()
{
    if (g_FrameResolved)
        g_FrameResolved();
}

namespace
{
GLES3DeviceHooks g_GLES3Hooks;
// True only while the stored hooks are complete enough to use; code that needs an OpenGL ES 3
// device tests this and not the hooks themselves.
bool g_HasGLES3 = false;

// Gives null while there is no display manager, main display or suitable surface, so the services
// below can be called before the display is set up.
EAGLContext* MainContext()
{
    if (!DisplayManager::Exists())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == 4)
        return nullptr;
    return main->surfaceGLES()->context;
}

// Reports failure both when there is no main context and when it cannot be made current.
bool ShellSetUpContext()
{
    EAGLContext* context = MainContext();
    return context != nullptr && EAGLContext::setCurrentContext(context);
}

// Without a main context this leaves the current one as it is; only ShellReleaseCurrent clears it.
void ShellMakeCurrent()
{
    if (EAGLContext* context = MainContext())
        EAGLContext::setCurrentContext(context);
}

void ShellReleaseCurrent()
{
    EAGLContext::setCurrentContext(nullptr);
}

// Ignores the size and only reports the frame as presented; the surface's buffers are not touched
// here.
void ShellPresent(int, int)
{
    MovraFramePresented();
}

bool ShellContextRecreated(bool& recreated)
{
    // The context is never lost here.
    recreated = false;
    // The return value says that the check succeeded, while the output says whether a new context
    // was made.
    return true;
}

ShellContextServices MakeShellContextServices()
{
    ShellContextServices services;
    services.setUpContext = &ShellSetUpContext;
    services.makeCurrent = &ShellMakeCurrent;
    services.releaseCurrent = &ShellReleaseCurrent;
    services.present = &ShellPresent;
    services.contextRecreated = &ShellContextRecreated;
    return services;
}
}

// Built on the first call and shared from then on, so the reference stays valid for the rest of
// the run.
const ShellContextServices& GetShellContextServices()
{
    static const ShellContextServices services = MakeShellContextServices();
    return services;
}

// Stores the hooks even when they are incomplete, so HasGLES3Device must be asked before they are
// used. Complete hooks register their device at once and fill slot 1 of the surface functions.
void SetGLES3DeviceHooks(const GLES3DeviceHooks& hooks)
{
    g_GLES3Hooks = hooks;
    g_HasGLES3 = hooks.registerDevice != nullptr && hooks.surfaceFunctions.createColor != nullptr;
    if (!g_HasGLES3)
        return;
    hooks.registerDevice();
    SetGLESSurfaceDeviceFunctions(3, hooks.surfaceFunctions);
}

const GLES3DeviceHooks* GetGLES3DeviceHooks()
{
    return &g_GLES3Hooks;
}

bool HasGLES3Device()
{
    return g_HasGLES3;
}

// API 3 receives the services through its own hook, and without a usable device nothing is
// installed. Every other value goes to the OpenGL ES 2 table.
void InstallShellContextServices(int api)
{
    const ShellContextServices& services = GetShellContextServices();
    if (api == 3)
    {
        if (g_HasGLES3 && g_GLES3Hooks.installShellServices)
            g_GLES3Hooks.installShellServices(services);
        return;
    }
    InstallGLESDeviceShellServices(services);
}

// Copies the services one by one into the device's shared table. A new member of
// ShellContextServices must be added here too or that device will not receive it.
void InstallGLESDeviceShellServices(const ShellContextServices& services)
{
    ShellServicesGLES2& shared = GetShellServicesGLES2();
    shared.setUpContext = services.setUpContext;
    shared.makeCurrent = services.makeCurrent;
    shared.releaseCurrent = services.releaseCurrent;
    shared.present = services.present;
    shared.contextRecreated = services.contextRecreated;
    // These two do not depend on the context, so they come straight from the runtime and not from
    // the services passed in.
    shared.deviceGeneration = &GetDeviceGeneration;
    shared.systemVersionInRange = &IsSystemVersionInRange;
}

// Registers the device and then its surface functions. Until the second step,
// GetGLESSurfaceDeviceFunctions(2) gives null and CreateMovraRenderBuffersGLES makes no records.
void RegisterGLES2ShellDevice()
{
    RegisterGfxDeviceGLES20();
    SetGLESSurfaceDeviceFunctions(2, GLES2SurfaceDeviceFunctions());
}
