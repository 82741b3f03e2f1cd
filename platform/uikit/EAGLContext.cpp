/*
 * Presents OpenGL ES renderbuffers without a window surface. A context gives a renderbuffer
 * storage sized by a layer and remembers the pair by renderbuffer name; presenting looks the layer
 * up, reads the pixels back through a private framebuffer and hands them to the layer, which calls
 * its handler. Both storage and present act on the bound renderbuffer and need the context to be
 * current on the calling thread.
 */
#include "platform/uikit/EAGLContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "platform/gles/GlesPlatform.h"

namespace
{
// A per-thread note of the last context set here; currentContext() checks it against the EGL layer
// before trusting it.
thread_local EAGLContext* t_CurrentContext = nullptr;
uint64_t g_NextSerial = 1;
}

void CAEAGLLayer::setDrawableSize(int width, int height)
{
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
}

void CAEAGLLayer::setDrawableProperties(bool retainedBacking, bool rgba8)
{
    m_RetainedBacking = retainedBacking;
    m_RGBA8 = rgba8;
}

void CAEAGLLayer::Presented(std::vector<uint8_t>& pixels, int width, int height)
{
    // Swapping avoids a copy: the caller gets the previous frame's buffer back and can reuse its
    // memory for the next read.
    m_Contents.swap(pixels);
    m_ContentsWidth = width;
    m_ContentsHeight = height;
    ++m_PresentCount;
    if (m_PresentHandler)
        m_PresentHandler(*this);
}

EAGLContext* EAGLContext::Create(int api, EAGLContext* shareWith, std::string& error)
{
    if (api != 2 && api != 3)
    {
        error = "only OpenGL ES 2 and 3 contexts exist";
        return nullptr;
    }
    if (!gles::OpenDisplay(error))
        return nullptr;
    gles::Context* context =
        gles::CreateContext(api, 0, 0, error, shareWith != nullptr ? shareWith->m_Context : nullptr);
    if (context == nullptr)
        return nullptr;
    return new EAGLContext(api, context);
}

EAGLContext::EAGLContext(int api, gles::Context* context) : m_API(api), m_Context(context), m_Serial(g_NextSerial++)
{
}

EAGLContext::~EAGLContext()
{
    if (t_CurrentContext == this)
        t_CurrentContext = nullptr;
    // The framebuffer goes with the context.
    gles::DestroyContext(m_Context);
}

bool EAGLContext::setCurrentContext(EAGLContext* context)
{
    if (context == nullptr)
    {
        t_CurrentContext = nullptr;
        return gles::ReleaseCurrent();
    }
    // On failure the earlier note stays, and currentContext() drops it if it no longer matches.
    if (!gles::MakeCurrent(context->m_Context))
        return false;
    t_CurrentContext = context;
    return true;
}

EAGLContext* EAGLContext::currentContext()
{
    // Code that switched contexts through the EGL layer directly leaves no stale answer.
    if (t_CurrentContext != nullptr && gles::GetCurrentContext() != t_CurrentContext->m_Context)
        t_CurrentContext = nullptr;
    return t_CurrentContext;
}

bool EAGLContext::renderbufferStorage(unsigned target, CAEAGLLayer* layer)
{
    if (target != GL_RENDERBUFFER || currentContext() != this)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    const GLuint name = static_cast<GLuint>(bound);
    if (layer == nullptr)
    {
        // Storage of no size releases what the layer held.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 0, 0);
        m_Drawables.erase(name);
        return glGetError() == GL_NO_ERROR;
    }
    const GLenum format = layer->colorFormatRGBA8() ? GL_RGBA8_OES : GL_RGB565;
    glRenderbufferStorage(GL_RENDERBUFFER, format, layer->drawableWidth(), layer->drawableHeight());
    if (glGetError() != GL_NO_ERROR)
        return false;
    // Recorded only after the storage call succeeded. The map holds a bare pointer, so the layer
    // has to outlive its entry.
    m_Drawables[name] = layer;
    return true;
}

bool EAGLContext::presentRenderbuffer(unsigned target)
{
    if (target != GL_RENDERBUFFER || currentContext() != this)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    auto found = m_Drawables.find(static_cast<GLuint>(bound));
    // A renderbuffer that was never given a layer's storage has nowhere to present to.
    if (found == m_Drawables.end())
        return false;
    CAEAGLLayer* layer = found->second;
    GLint width = 0, height = 0;
    // The size comes from the renderbuffer, because the layer's drawable size may have changed
    // since the storage was made.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0)
        return false;

    // The renderbuffer is read through a framebuffer of this context's own.
    GLint previous = 0;
    // The caller's framebuffer binding is saved here and put back after the read, whether or not
    // the read succeeded.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    if (m_ReadFramebuffer == 0)
        glGenFramebuffers(1, &m_ReadFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_ReadFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, static_cast<GLuint>(bound));
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        // Four bytes a pixel: 320 by 480 needs 614,400 bytes.
        m_Scratch.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_Scratch.data());
        ok = glGetError() == GL_NO_ERROR;
    }
    // Detached so that the private framebuffer does not keep a renderbuffer alive after its owner
    // deletes it.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Handed over last, so the present handler runs with the caller's framebuffer bound again; a
    // failed read leaves the layer's previous frame in place.
    if (ok)
        layer->Presented(m_Scratch, width, height);
    return ok;
}
