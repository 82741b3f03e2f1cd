/*
 * Plugs an off-screen EGL context into the OpenGL ES 2.0 device by filling the device's table of
 * service callbacks for context and presentation. Start comes first, then the creation of the
 * device, then InstallBackBuffer, which needs both. Stop takes things down in the order surfaces,
 * GL names, callbacks, context. The callbacks and the entry points share the globals below, so
 * there is one shell at a time.
 */
#include "Classes/OffscreenShellGLES2.h"

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "platform/gles/GlesPlatform.h"

namespace offscreen_shell
{
namespace
{
gles::Context* g_Context = nullptr;
int g_Width = 0;
int g_Height = 0;
GLuint g_Framebuffer = 0;
GLuint g_Renderbuffers[2] = {};
RenderSurfaceBase* g_Color = nullptr;
RenderSurfaceBase* g_Depth = nullptr;
bool g_RecreationPending = false;
int g_Presents = 0;

bool SetUpContext()
{
    return g_Context && gles::MakeCurrent(g_Context);
}

void MakeCurrent()
{
    // Without a context, before Start or after Stop, the request is simply dropped.
    if (g_Context)
        gles::MakeCurrent(g_Context);
}

void ReleaseCurrent()
{
    gles::ReleaseCurrent();
}

void Present(int, int)
{
    // Nothing is on screen: the frame stays in the back buffer for readback.
    ++g_Presents;
}

bool ContextRecreated(bool& recreated)
{
    // Reading the flag clears it, so one query reports the recreation and the next answers false;
    // two requests made before a query count as one.
    recreated = g_RecreationPending;
    g_RecreationPending = false;
    return true;
}
}

bool Start(int width, int height, std::string& error)
{
    if (!gles::OpenDisplay(error))
        return false;
    g_Context = gles::CreateContext(2, 0, 0, error);
    if (!g_Context)
        return false;
    if (!gles::MakeCurrent(g_Context))
    {
        error = "cannot make the OpenGL ES context current";
        return false;
    }
    g_Width = width;
    g_Height = height;
    ShellServicesGLES2& services = GetShellServicesGLES2();
    services.setUpContext = &SetUpContext;
    services.makeCurrent = &MakeCurrent;
    services.releaseCurrent = &ReleaseCurrent;
    services.present = &Present;
    services.contextRecreated = &ContextRecreated;
    return true;
}

bool InstallBackBuffer()
{
    // The GL calls below need the context from Start, and the surfaces are made and installed
    // through the device.
    if (!g_Context || !GetGLES20Device())
        return false;
    glGenFramebuffers(1, &g_Framebuffer);
    glGenRenderbuffers(2, g_Renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, g_Renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, g_Width, g_Height);
    glBindRenderbuffer(GL_RENDERBUFFER, g_Renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, g_Width, g_Height);
    glBindFramebuffer(GL_FRAMEBUFFER, g_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_Renderbuffers[0]);
    // One packed depth-stencil renderbuffer goes to both attachment points, as ES 2.0 has no
    // combined one.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g_Renderbuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_Renderbuffers[1]);
    // Asked while the framebuffer is still bound, since the check looks at the current binding,
    // which the device calls below may change.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    g_Color = CreateRenderColorSurfaceGLES2(nullptr, 0, g_Renderbuffers[0], g_Width, g_Height, true, 1, true);
    g_Depth = CreateRenderDepthSurfaceGLES2(nullptr, 0, g_Renderbuffers[1], g_Width, g_Height, true, 1, true);
    SetRenderTargetsGLES2(g_Color, g_Depth, g_Framebuffer);
    SetBackBufferSurfacesGLES2(g_Color, g_Depth);
    return complete;
}

void SimulateContextRecreation()
{
    g_RecreationPending = true;
}

int PresentCount()
{
    return g_Presents;
}

void Stop()
{
    // The surfaces were made around the renderbuffer names, so they go before the names are
    // deleted.
    if (g_Color)
        DestroyRenderSurfaceGLES2(g_Color);
    if (g_Depth)
        DestroyRenderSurfaceGLES2(g_Depth);
    g_Color = g_Depth = nullptr;
    // GL names can be deleted only with their context current; zero names in the renderbuffer pair
    // are ignored by GL.
    if (g_Context && gles::MakeCurrent(g_Context))
    {
        if (g_Framebuffer)
            glDeleteFramebuffers(1, &g_Framebuffer);
        glDeleteRenderbuffers(2, g_Renderbuffers);
    }
    g_Framebuffer = 0;
    g_Renderbuffers[0] = g_Renderbuffers[1] = 0;
    ShellServicesGLES2& services = GetShellServicesGLES2();
    // A default-made table replaces the pointers to this file's callbacks before the context they
    // use is destroyed.
    services = ShellServicesGLES2();
    if (g_Context)
    {
        gles::ReleaseCurrent();
        gles::DestroyContext(g_Context);
        g_Context = nullptr;
    }
}
}
