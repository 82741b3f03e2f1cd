/*
 * Builds an offscreen framebuffer from two renderbuffers with plain GL calls, wraps the
 * renderbuffers in surface records and hands those to the device as its back buffer. The
 * file-level variables hold one set of GL names and records, so at most one such back buffer
 * exists, and installing removes the previous one first. Removal goes through the device while it
 * exists and straight to GL otherwise.
 */
#include "Runtime/GfxDevice/GLES30/OffscreenBackBufferGLES30.h"

#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"

namespace offscreen_gles3
{
namespace
{
GLuint g_Framebuffer = 0;
GLuint g_Renderbuffers[2] = {};
RenderSurfaceBase* g_Color = nullptr;
RenderSurfaceBase* g_Depth = nullptr;

void Storage(GLuint renderbuffer, GLenum format, int width, int height, int samples)
{
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Zero or one sample gives plain storage. Both renderbuffers must get the same sample count,
    // or the framebuffer is incomplete.
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}
}

bool InstallBackBuffer(int width, int height, int samples)
{
    if (!GetGLES30Device())
        return false;
    // Without this a second install would overwrite the names and records of the first and leak
    // them.
    RemoveBackBuffer();
    glGenFramebuffers(1, &g_Framebuffer);
    glGenRenderbuffers(2, g_Renderbuffers);
    Storage(g_Renderbuffers[0], GL_RGBA8, width, height, samples);
    Storage(g_Renderbuffers[1], GL_DEPTH24_STENCIL8, width, height, samples);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, g_Framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_Renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g_Renderbuffers[1]);
    // The status describes the framebuffer bound at this moment, so it is taken straight after the
    // attachments are made.
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The records adopt the renderbuffers; the shell keeps owning them (see RemoveBackBuffer).
    g_Color = CreateRenderColorSurfaceGLES30(nullptr, 0, g_Renderbuffers[0], width, height, true, samples, true);
    g_Depth = CreateRenderDepthSurfaceGLES30(nullptr, 0, g_Renderbuffers[1], width, height, true, samples, true);
    ResolveRenderSurfaceGLES30(g_Color, g_Depth, g_Framebuffer);
    SetBackBufferSurfacesGLES30(g_Color, g_Depth);
    return complete;
}

void RemoveBackBuffer()
{
    // Destroying the records deletes the adopted renderbuffers and drops the cached
    // framebuffer (which adopted the shell's name and deletes it).
    if (GetGLES30Device())
    {
        if (g_Color)
            DestroyRenderSurfaceGLES30(g_Color);
        if (g_Depth)
            DestroyRenderDepthSurfaceGLES30(g_Depth);
    }
    else if (g_Framebuffer)
    {
        // With no device there are no records to go through, so the names are deleted directly.
        glDeleteFramebuffers(1, &g_Framebuffer);
        glDeleteRenderbuffers(2, g_Renderbuffers);
    }
    // Clearing everything makes a repeated call harmless: neither branch then finds anything to
    // delete.
    g_Color = g_Depth = nullptr;
    g_Framebuffer = 0;
    g_Renderbuffers[0] = g_Renderbuffers[1] = 0;
}

unsigned GetFramebufferName()
{
    return g_Framebuffer;
}
}
