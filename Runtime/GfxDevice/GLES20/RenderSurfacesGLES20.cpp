// Render surfaces of the OpenGL ES 2.0 device: each combination of surfaces becomes one
// framebuffer object in a cache, bound lazily before the next clear, draw or readback.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"

// Keeps the records, storage and framebuffers behind render targets, and moves pixels out of them.
// SetRenderTargets only notes a pending set; ApplyPendingTargets makes it the applied set, binds
// it and runs the one-shot clear and mipmap work. FramebufferFor finds or builds the GL object for
// a set, keyed by record addresses, so a record's entries must be dropped before it is freed.
// Readback and grabs apply the pending set first, then go through a single-sample copy when the
// target cannot be read directly. The free functions at the end let the shell describe its own
// surfaces to the device.
bool RenderTargetSetGLES2::operator<(const RenderTargetSetGLES2& o) const
{
    return std::tie(colors[0], colors[1], colors[2], colors[3], depth, colorCount, mipLevel, face) <
           std::tie(o.colors[0], o.colors[1], o.colors[2], o.colors[3], o.depth, o.colorCount, o.mipLevel, o.face);
}

bool RenderTargetSetGLES2::operator==(const RenderTargetSetGLES2& o) const
{
    // Equality comes from the ordering, so it agrees with what the framebuffer map treats as one
    // key. Surfaces compare by address: two records with identical contents are still different
    // targets.
    return !(*this < o) && !(o < *this);
}

// Looks at the depth slot and the whole colour array, whatever colorCount says. A null argument
// matches a set that has a null slot, so callers pass a real record.
bool RenderTargetSetGLES2::Holds(const RenderSurfaceGLES2* surface) const
{
    if (depth == surface)
        return true;
    for (const RenderSurfaceGLES2* color : colors)
        if (color == surface)
            return true;
    return false;
}

namespace
{
// Yields the format and type pair for glTexImage2D. The same glFormat serves as internal format
// and as pixel format, because ES 2.0 requires the two to match. For example, format 13 gives
// GL_RG_EXT with the half-float type, and format 4 gives GL_RGB with 5_6_5.
void ColorFormatAndType(int format, uint32_t flags, GLenum& glFormat, GLenum& type)
{
    // Only format 0 has an sRGB variant here; with any other format flag 4 is ignored and the
    // switches below decide.
    if ((flags & 4) && format == 0)
    {
        glFormat = GL_SRGB_ALPHA_EXT;
        type = GL_UNSIGNED_BYTE;
        return;
    }
    switch (format)
    {
    case 4: glFormat = GL_RGB; break;
    case 12:
    case 13: glFormat = GL_RG_EXT; break;
    case 14:
    case 15:
    case 16: glFormat = GL_RED_EXT; break;
    default: glFormat = GL_RGBA; break;
    }
    // Channels and component type are chosen separately, since formats sharing one differ in the
    // other: 12 and 13 are both RG, but float and half float.
    switch (format)
    {
    case 2:
    case 13:
    // The half-float enum is taken from the capabilities because the OES extension and ES 3.0 give
    // it different values.
    case 15: type = static_cast<GLenum>(GetGLESCaps().halfFloatTypeEnum); break;
    case 4: type = GL_UNSIGNED_SHORT_5_6_5; break;
    case 5: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case 6: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case 11:
    case 12:
    case 14: type = GL_FLOAT; break;
    default: type = GL_UNSIGNED_BYTE; break;
    }
}

GLint BoundFramebuffer()
{
    GLint framebuffer = 0;
    GLES_CALL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer));
    return framebuffer;
}

GLint IntegerState(GLenum name)
{
    GLint value = 0;
    GLES_CALL(glGetIntegerv(name, &value));
    return value;
}
}

// Maps channel bits to the format numbers that ColorFormatAndType understands. 5, 6, 5, 0 gives 4
// and 4, 4, 4, 4 gives 5. A combination without an exact match, such as 8, 8, 8, 8 or 5, 6, 5, 8,
// falls back to 0.
int BackBufferColorFormatGLES2(int red, int green, int blue, int alpha)
{
    if (red == 4 && green == 4 && blue == 4 && alpha == 4)
        return 5;
    if (red == 5 && green == 5 && blue == 5 && alpha == 1)
        return 6;
    if (red == 5 && green == 6 && blue == 5 && alpha == 0)
        return 4;
    return 0;
}

// 0 bits gives 0, 16 gives 1 and any other count gives 2, so both 24 and 32 bits become 2.
int BackBufferDepthFormatGLES2(int depthBits)
{
    return depthBits == 0 ? 0 : depthBits == 16 ? 1 : 2;
}

// Must first run while the system's framebuffer is still bound, because the name and the bit
// depths are both read from the current binding. Later calls return at once.
void GfxDeviceGLES20::EnsureBackBufferKnown()
{
    if (m_BackBufferKnown)
        return;
    m_BackBufferKnown = true;
    // No shell installed the back buffer: it is what is bound now.
    RenderTargetSetGLES2 back;
    back.colors[0] = &m_BackColor;
    back.depth = &m_BackDepth;
    const GLint bound = BoundFramebuffer();
    // The lookup inserts 0 for a missing key, and a nonzero name already stored is kept. A bound
    // name of 0 is a valid result too: it is the default framebuffer.
    GLuint& entry = m_Framebuffers[back];
    if (entry == 0)
        entry = static_cast<GLuint>(bound);
    m_BackColor.format = BackBufferColorFormatGLES2(IntegerState(GL_RED_BITS), IntegerState(GL_GREEN_BITS),
                                                    IntegerState(GL_BLUE_BITS), IntegerState(GL_ALPHA_BITS));
    m_BackDepth.format = BackBufferDepthFormatGLES2(IntegerState(GL_DEPTH_BITS));
    m_FramebufferDepthFormat = m_BackDepth.format;
    // The format is published atomically, after the record is filled in. Release order makes the
    // earlier writes visible to a thread that loads this value with acquire.
    m_BackColorFormat.store(m_BackColor.format, std::memory_order_release);
}

// Call this once m_BackColor and m_BackDepth are filled in, as it publishes their formats. Setting
// the flag stops EnsureBackBufferKnown from replacing them with values queried from whatever is
// bound.
void GfxDeviceGLES20::SetBackBufferDescribed()
{
    m_BackBufferKnown = true;
    m_FramebufferDepthFormat = m_BackDepth.format;
    m_BackColorFormat.store(m_BackColor.format, std::memory_order_release);
}

// A 4-sample surface with a renderbuffer and no texture qualifies if the driver has Apple's
// resolve call. The same surface with a texture, or with 1 sample, does not, and null gives false.
bool GfxDeviceGLES20::IsResolvedBeforeReading(const RenderSurfaceGLES2* surface) const
{
    // Multisampled renderbuffers cannot be read or copied from; a texture target is resolved
    // by the driver itself.
    return surface && surface->isColor && surface->samples > 1 && surface->renderbuffer && !surface->textureID &&
           GetGLESCaps().appleMultisample && GetGLESEntryPoints().resolveMultisampleFramebuffer;
}

// Copies the applied multisampled colour target into a new single-sample texture and leaves that
// bound for reading. Returns null if no copy is needed or none could be made, and the binding is
// then unchanged. The caller owns the result and must hand it to EndTemporaryResolve with
// previousFramebuffer.
RenderSurfaceGLES2* GfxDeviceGLES20::BeginTemporaryResolve(GLint& previousFramebuffer)
{
    RenderSurfaceGLES2* current = m_Applied.colors[0];
    if (!IsResolvedBeforeReading(current))
        return nullptr;
    previousFramebuffer = BoundFramebuffer();
    const TextureID texture = CreateTextureID();
    RenderSurfaceHandle temporary =
        CreateRenderColorSurface(texture, current->width, current->height, 1, 0, kTexDim2D, current->format, 0);
    RenderSurfaceGLES2* surface = static_cast<RenderSurfaceGLES2*>(temporary.object);
    if (!surface)
    {
        // The creation refuses formats the device cannot render to, and no record then owns the
        // new texture ID, so it is released here.
        FreeTextureID(texture);
        return nullptr;
    }
    // Relies on the multisampled target still being bound, because the resolve reads from the
    // current framebuffer and not from the handle.
    ResolveColorSurface(RenderSurfaceHandle(current), temporary);
    // The same key that ResolveColorSurface built for its destination, so the lookup finds that
    // framebuffer instead of making a second one.
    RenderTargetSetGLES2 key;
    key.colors[0] = surface;
    key.depth = &m_NullDepth;
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, FramebufferFor(key)));
    return surface;
}

// Undoes BeginTemporaryResolve; null means there is nothing to undo, and previousFramebuffer is
// then not used.
void GfxDeviceGLES20::EndTemporaryResolve(RenderSurfaceGLES2* temporary, GLint previousFramebuffer)
{
    if (!temporary)
        return;
    // Rebinding comes first because DropFramebuffersHolding puts back whatever binding it finds.
    // The drop in turn must precede the delete, since the cache key contains this record's
    // address.
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer)));
    DropFramebuffersHolding(temporary);
    if (temporary->textureID)
        DeleteTexture(temporary->textureID);
    if (temporary->renderbuffer)
        GLES_CALL(glDeleteRenderbuffers(1, &temporary->renderbuffer));
    delete temporary;
}

// Returns an empty handle for a format out of range or not renderable. Otherwise the caller gets a
// heap record backed by the given texture, or by a new renderbuffer if texture is 0. The unnamed
// parameter is ignored.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, uint32_t flags)
{
    if (format < 0 || format >= 20 || !GetGLESCaps().renderTextureFormats[format])
        return RenderSurfaceHandle();
    RenderSurfaceGLES2* surface = new RenderSurfaceGLES2;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    // The record keeps the effective count, not the requested one. With a limit of 4, a request
    // for 8 gives 4 and a request for 0 gives 1; without multisample support the result is 1.
    surface->samples = std::max(1, GetGLESCaps().multisampleBuffers ? std::min(samples, GetGLESCaps().sampleCountLimit) : 1);
    surface->flags = flags;
    surface->isColor = true;
    surface->format = format;
    surface->dimension = dimension;
    // A colour surface in a depth format gets no GL storage of its own. FramebufferFor then finds
    // no renderbuffer to attach and leaves that draw buffer at GL_NONE.
    if (IsDepthRenderTextureFormat(format))
        return RenderSurfaceHandle(surface);
    GLenum glFormat = GL_RGBA, type = GL_UNSIGNED_BYTE;
    ColorFormatAndType(format, flags, glFormat, type);
    if (texture == 0)
    {
        GLES_CALL(glGenRenderbuffers(1, &surface->renderbuffer));
        GLES_CALL(glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer));
        // Renderbuffers come in two layouts: format 4 gets 565 and all other formats get RGBA8.
        const GLenum storage = format == 4 ? GL_RGB565 : GL_RGBA8_OES;
        const GLESEntryPointTable& table = GetGLESEntryPoints();
        if (surface->samples > 1 && GetGLESCaps().multisampleBuffers && table.renderbufferStorageMultisample)
        {
            GLES_CALL(table.renderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples, storage, width, height));
            if (gles_record::g_Active)
                gles_record::RecordRenderbufferStorage(storage, width, height, surface->samples);
        }
        else
            GLES_CALL(glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height));
        return RenderSurfaceHandle(surface);
    }
    GetTextureName(texture, true);
    // The glTexParameteri and glTexImage2D calls below act on the bound texture, so it has to be
    // bound first.
    SetTexture(kShaderFragment, 0, 0, texture, dimension, 0.0f);
    if (dimension == kTexDimCube)
    {
        // All six faces need storage of the same size and format, or the cube map is incomplete.
        // The face enums are consecutive, so adding the index selects the face.
        for (int face = 0; face < 6; ++face)
            GLES_CALL(glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face), 0,
                                   static_cast<GLint>(glFormat), width, height, 0, glFormat, type, nullptr));
    }
    else
    {
        // ES 2.0 treats a texture whose size is not a power of two as incomplete unless it clamps
        // and uses a filter without mipmaps. The default filter also expects mip levels, and only
        // level 0 is allocated here.
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CALL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(glFormat), width, height, 0, glFormat, type, nullptr));
    }
    // Only level 0 has storage so far; generating the chain now allocates the smaller levels as
    // well.
    if (flags & 2)
        GLES_CALL(glGenerateMipmap(dimension == kTexDimCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D));
    return RenderSurfaceHandle(surface);
}

// Selects a sized format for a renderbuffer and a matching format and type pair for a texture,
// then uses whichever applies. Format 2 takes packed depth-stencil if available, then 24-bit
// depth, and otherwise stays at 16 bits.
RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int, int depthFormat, uint32_t flags)
{
    const GLESCapabilities& gl = GetGLESCaps();
    RenderSurfaceGLES2* surface = new RenderSurfaceGLES2;
    surface->textureID = texture;
    surface->width = width;
    surface->height = height;
    surface->samples = std::max(1, gl.multisampleBuffers ? std::min(samples, gl.sampleCountLimit) : 1);
    surface->flags = flags;
    surface->isColor = false;
    surface->format = depthFormat;
    GLenum storage = gl.nonlinearDepth ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    GLenum texFormat = GL_DEPTH_COMPONENT, texType = GL_UNSIGNED_SHORT;
    if (depthFormat == 2 && gl.packedDepthStencil)
    {
        // FramebufferFor reads this flag to decide whether the surface is attached as stencil too.
        surface->hasStencil = true;
        storage = GL_DEPTH24_STENCIL8_OES;
        texFormat = GL_DEPTH_STENCIL_OES;
        texType = GL_UNSIGNED_INT_24_8_OES;
    }
    else if (depthFormat == 2 && gl.depth24)
    {
        storage = GL_DEPTH_COMPONENT24_OES;
        texType = GL_UNSIGNED_INT;
    }
    // A texture ID without a GL name gives 0 here and takes the renderbuffer path below.
    const GLuint name = texture ? GetTextureName(texture, true) : 0;
    if (name)
    {
        GLES_CALL(glBindTexture(GL_TEXTURE_2D, name));
        GLES_CALL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(texFormat), width, height, 0, texFormat, texType,
                               nullptr));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        // With flag 8, sampling returns the result of a less-or-equal comparison against a
        // reference depth, as shadow lookups need, instead of the stored depth.
        if (flags & 8)
        {
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_EXT, GL_COMPARE_REF_TO_TEXTURE_EXT));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_EXT, GL_LEQUAL));
        }
        GLES_CALL(glBindTexture(GL_TEXTURE_2D, 0));
        // The binds above bypass the state cache, so its entry for unit 0 is made invalid.
        // Otherwise a later SetTexture could take a stale entry for the real binding.
        m_State.units[0].texture = -1;
    }
    else if (depthFormat == 1 || depthFormat == 2)
    {
        GLES_CALL(glGenRenderbuffers(1, &surface->renderbuffer));
        GLES_CALL(glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer));
        const GLESEntryPointTable& table = GetGLESEntryPoints();
        if (surface->samples > 1 && table.renderbufferStorageMultisample)
        {
            GLES_CALL(table.renderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples, storage, width, height));
            if (gles_record::g_Active)
                gles_record::RecordRenderbufferStorage(storage, width, height, surface->samples);
        }
        else
            GLES_CALL(glRenderbufferStorage(GL_RENDERBUFFER, storage, width, height));
    }
    return RenderSurfaceHandle(surface);
}

// Deletes the cached framebuffers that use this surface and otherwise keeps the current binding.
// It has to run before a record is freed: keys hold addresses, and a new record at the same
// address would match an old entry.
void GfxDeviceGLES20::DropFramebuffersHolding(const RenderSurfaceGLES2* surface)
{
    const GLint previous = BoundFramebuffer();
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        // Name 0 is the default framebuffer and cannot be deleted. The back buffer's entry is kept
        // as well, because its framebuffer was adopted from outside and not generated by
        // FramebufferFor.
        if (!it->first.Holds(surface) || it->second == 0 || (it->first.colors[0] == &m_BackColor && it->first.depth == &m_BackDepth))
        {
            ++it;
            continue;
        }
        GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, it->second));
        for (int i = 0; i < GetGLESCaps().colorTargetLimit; ++i)
            GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i), GL_RENDERBUFFER, 0));
        GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0));
        GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0));
        // If the bound framebuffer is the one being deleted, 0 is bound in its place.
        GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous) == it->second ? 0 : static_cast<GLuint>(previous)));
        GLES_CALL(glDeleteFramebuffers(1, &it->second));
        // Erasing invalidates the iterator, so the loop continues from the one that erase returns.
        it = m_Framebuffers.erase(it);
    }
}

// Asks about the set chosen last, which may not be bound in GL yet.
bool GfxDeviceGLES20::IsPendingTarget(const RenderSurfaceGLES2* surface) const
{
    return m_Pending.Holds(surface);
}

// Releases the GL objects and moves the device off the surface, but leaves the record itself for
// the caller to delete.
void GfxDeviceGLES20::DeleteSurfaceResources(RenderSurfaceGLES2* surface)
{
    if (surface->textureID)
        DeleteTexture(surface->textureID);
    DropFramebuffersHolding(surface);
    RenderTargetSetGLES2 back;
    back.colors[0] = &m_BackColor;
    back.depth = &m_BackDepth;
    if (m_Pending.Holds(surface))
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        m_Pending = back;
        // ApplyPendingTargets returns early while this flag is set, so it must be cleared for the
        // switch to the back buffer to happen now.
        m_TargetsApplied = false;
        ApplyPendingTargets();
    }
    else if (m_Applied.Holds(surface))
    {
        // The surface is still bound although another set is already pending. Only the applied
        // side moves to the back buffer; the pending set stays and is bound at its usual time.
        m_Applied = back;
        BindTargetSet(back);
    }
    if (surface->renderbuffer)
        GLES_CALL(glDeleteRenderbuffers(1, &surface->renderbuffer));
}

// Back buffer records are not freed here, as the device's own are members and not heap objects.
// The handle is emptied and the cached state invalidated in every case, even for an empty handle.
void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES2* surface = static_cast<RenderSurfaceGLES2*>(handle.object);
    if (surface && !surface->backBuffer)
    {
        DeleteSurfaceResources(surface);
        delete surface;
    }
    handle.object = nullptr;
    InvalidateState();
}

// On a hit the binding is untouched; on a miss the new framebuffer is left bound. Callers
// therefore bind the result themselves, and read the old binding beforehand if they need to
// restore it.
GLuint GfxDeviceGLES20::FramebufferFor(const RenderTargetSetGLES2& key)
{
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second;
    const GLESCapabilities& gl = GetGLESCaps();
    GLuint framebuffer = 0;
    GLES_CALL(glGenFramebuffers(1, &framebuffer));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    // Set when the colour target is multisampled. Attachments must agree in sample count, and a
    // depth texture attached the ordinary way has one sample.
    bool depthAsRenderbuffer = false;
    GLenum drawBuffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    for (int i = 0; i < key.colorCount && i < 4; ++i)
    {
        const RenderSurfaceGLES2* color = key.colors[i];
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (!color || color == &m_NullColor)
            continue;
        const GLuint texture = color->textureID ? GetTextureName(color->textureID, false) : 0;
        if (!texture || IsDepthRenderTextureFormat(color->format))
        {
            if (color->renderbuffer)
            {
                GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, color->renderbuffer));
                drawBuffers[i] = attachment;
                if (color->samples > 1 && !gl.multisampleToTexture)
                    depthAsRenderbuffer = true;
            }
            continue;
        }
        drawBuffers[i] = attachment;
        if (color->dimension == kTexDimCube)
        {
            // A face of -1, meaning none was chosen, becomes 0 and selects the positive X face; a
            // value above 5 becomes 5.
            const int face = std::clamp(key.face, 0, 5);
            GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(face),
                                             texture, key.mipLevel));
        }
        else if (color->samples > 1 && gl.multisampleToTexture && GetGLESEntryPoints().framebufferTexture2DMultisample)
        {
            // The driver keeps the samples itself and resolves them into the texture, so no
            // explicit resolve is needed later.
            GLES_CALL(GetGLESEntryPoints().framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture,
                                                                           key.mipLevel, color->samples));
            depthAsRenderbuffer = true;
        }
        else
        {
            GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, key.mipLevel));
        }
    }
    // Entry i may only be GL_NONE or attachment i, so gaps stay in place: three targets with an
    // empty middle one give attachment 0, GL_NONE, attachment 2. The list is part of the
    // framebuffer's state, so setting it once at creation is enough.
    if (gl.multipleDrawBuffers && GetGLESEntryPoints().drawBuffers)
        GLES_CALL(GetGLESEntryPoints().drawBuffers(std::max(key.colorCount, 1), drawBuffers));
    const RenderSurfaceGLES2* depth = key.depth;
    if (depth && depth != &m_NullDepth)
    {
        const GLuint texture = depth->textureID ? GetTextureName(depth->textureID, false) : 0;
        if (!texture || depthAsRenderbuffer)
        {
            GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer));
            // ES 2.0 has no combined attachment point, so a packed renderbuffer is attached twice,
            // as depth and as stencil. Without stencil, name 0 leaves that point empty.
            GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                depth->hasStencil && gl.packedDepthStencil ? depth->renderbuffer : 0));
        }
        else
        {
            GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0));
            if (depth->hasStencil && gl.stencilInDepthTexture)
                GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, texture, 0));
        }
    }
    GLES_CALL(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    m_Framebuffers[key] = framebuffer;
    return framebuffer;
}

// Only records the choice; the bind happens in ApplyPendingTargets. The back buffer must be
// identified first, while its framebuffer can still be read from the binding.
void GfxDeviceGLES20::MakeBackBufferPending()
{
    EnsureBackBufferKnown();
    m_Pending = RenderTargetSetGLES2();
    m_Pending.colors[0] = &m_BackColor;
    m_Pending.depth = &m_BackDepth;
    m_TargetsApplied = false;
    m_ActiveRenderColorSurfaces[0] = RenderSurfaceHandle(&m_BackColor);
    m_ActiveRenderColorSurfaceCount = 1;
}

// Sends the device's stored viewport and scissor again after the bind, so GL agrees with them for
// the new target.
void GfxDeviceGLES20::BindTargetSet(const RenderTargetSetGLES2& set)
{
    const GLuint framebuffer = FramebufferFor(set);
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer));
    GLES_CALL(glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]));
    GLES_CALL(glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]));
}

// Does nothing if the pending set is already in place, so every path that touches pixels can call
// it freely.
void GfxDeviceGLES20::ApplyPendingTargets()
{
    if (m_TargetsApplied)
        return;
    // Set before the work, so that a nested call, such as one made from within Clear, returns at
    // once instead of recursing.
    m_TargetsApplied = true;
    RenderSurfaceGLES2* previousColor = m_Applied.colors[0];
    m_Applied = m_Pending;
    BindTargetSet(m_Applied);
    RenderSurfaceGLES2* color = m_Applied.colors[0];
    RenderSurfaceGLES2* depth = m_Applied.depth;
    const bool clearColor = color && color->clearOnBind;
    const bool clearDepth = depth && depth->clearOnBind;
    if ((clearColor || clearDepth) && GetGLESCaps().clearOnFrameStart)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // The mask is 1 for colour and 6 for the depth surface, so clearing both passes 7.
        Clear((clearColor ? 1u : 0u) | (clearDepth ? 6u : 0u), black, 1.0f, 0);
    }
    // Dropped even when no clear was done, so one request from RefreshSurfaceFlags affects at most
    // one bind.
    if (color)
        color->clearOnBind = false;
    if (depth)
        depth->clearOnBind = false;
    // Mipmaps are rebuilt when a target is left, since its top level is finished by then. Both
    // bits of 0x82 are required: flags 0x86 qualify, 0x80 alone do not.
    if (previousColor && previousColor != color && (previousColor->flags & 0x82) == 0x82 && previousColor->textureID)
    {
        const GLuint texture = GetTextureName(previousColor->textureID, false);
        if (texture)
        {
            GLES_CALL(glBindTexture(GL_TEXTURE_2D, texture));
            GLES_CALL(glGenerateMipmap(GL_TEXTURE_2D));
            // The texture was bound behind the state cache, so both the unit's entry and the
            // active unit are forgotten.
            m_State.units[0].texture = -1;
            m_State.activeTextureUnit = -1;
        }
    }
}

// Tells the driver that marked contents need not be kept, which saves writing them back on tiled
// GPUs. It acts on the bound framebuffer, so it belongs before the switch to another set. Each
// mark is used up here, even if the driver has no discard call.
void GfxDeviceGLES20::DiscardAppliedContents(bool color, bool depth)
{
    const GLESCapabilities& gl = GetGLESCaps();
    RenderSurfaceGLES2* colorSurface = m_Applied.colors[0];
    RenderSurfaceGLES2* depthSurface = m_Applied.depth;
    std::vector<GLenum> attachments;
    // The default framebuffer names its buffers GL_COLOR_EXT, GL_DEPTH_EXT and GL_STENCIL_EXT,
    // while framebuffer objects use attachment points.
    const bool system = FramebufferFor(m_Applied) == 0;
    if (color && colorSurface && colorSurface->discardOnLeave)
    {
        attachments.push_back(system ? GL_COLOR_EXT : GL_COLOR_ATTACHMENT0);
        colorSurface->discardOnLeave = false;
    }
    if (depth && depthSurface && depthSurface->discardOnLeave)
    {
        attachments.push_back(system ? GL_DEPTH_EXT : GL_DEPTH_ATTACHMENT);
        attachments.push_back(system ? GL_STENCIL_EXT : GL_STENCIL_ATTACHMENT);
        depthSurface->discardOnLeave = false;
    }
    if (!attachments.empty() && gl.framebufferDiscard && GetGLESEntryPoints().discardFramebuffer)
        GLES_CALL(GetGLESEntryPoints().discardFramebuffer(GL_FRAMEBUFFER, static_cast<GLsizei>(attachments.size()),
                                                          attachments.data()));
}

// Builds a key from the request and makes it pending, without binding it. Missing surfaces are
// replaced by the null records, so a count of 0 gives one slot holding m_NullColor.
void GfxDeviceGLES20::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                       int mipLevel, int face)
{
    RenderTargetSetGLES2 key;
    key.colorCount = std::clamp(count, 1, 4);
    for (int i = 0; i < key.colorCount; ++i)
    {
        RenderSurfaceGLES2* surface = colors && i < count ? static_cast<RenderSurfaceGLES2*>(colors[i].object) : nullptr;
        key.colors[i] = surface ? surface : &m_NullColor;
    }
    RenderSurfaceGLES2* depthSurface = static_cast<RenderSurfaceGLES2*>(depth.object);
    key.depth = depthSurface ? depthSurface : &m_NullDepth;
    key.mipLevel = mipLevel;
    key.face = face;
    // Requesting the set that is already pending costs nothing: no discard, no counted change and
    // no new bind.
    if (key == m_Pending)
        return;
    ++m_RenderTargetChanges;
    EnsureBackBufferKnown();
    // Runs while m_Applied still describes the set being left.
    DiscardAppliedContents(true, true);
    m_Pending = key;
    m_TargetsApplied = false;
    m_CurrentBlend = nullptr;
    // Slots beyond the new count are emptied, so handles from an earlier, larger set do not
    // linger.
    for (int i = 0; i < kMaxColorTargets; ++i)
        m_ActiveRenderColorSurfaces[i] = RenderSurfaceHandle(i < key.colorCount ? key.colors[i] : nullptr);
    m_ActiveRenderColorSurfaceCount = key.colorCount;
}

// Reads from the framebuffer bound on entry, so source must be attached to it; the handle itself
// is only checked. On success the draw and read bindings are left split, and the caller has to
// bind a framebuffer again.
void GfxDeviceGLES20::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    if (!GetGLESCaps().appleMultisample || !table.resolveMultisampleFramebuffer)
        return;
    RenderSurfaceGLES2* from = static_cast<RenderSurfaceGLES2*>(source.object);
    RenderSurfaceGLES2* to = static_cast<RenderSurfaceGLES2*>(destination.object);
    if (!from || !to || !from->isColor || !to->isColor)
    {
        ErrorString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (!from->renderbuffer || !to->textureID)
    {
        ErrorString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Only depth is given up at this point, because the colour samples are about to be read.
    DiscardAppliedContents(false, true);
    // Read before FramebufferFor, which changes the binding when it has to build the destination.
    const GLint previous = BoundFramebuffer();
    RenderTargetSetGLES2 key;
    key.colors[0] = to;
    key.depth = &m_NullDepth;
    const GLuint destinationFramebuffer = FramebufferFor(key);
    // Apple's resolve call takes no arguments: it copies from the read framebuffer to the draw
    // framebuffer.
    GLES_CALL(glBindFramebuffer(0x8CA9 /* draw framebuffer */, destinationFramebuffer));
    GLES_CALL(glBindFramebuffer(0x8CA8 /* read framebuffer */, static_cast<GLuint>(previous)));
    GLES_CALL(table.resolveMultisampleFramebuffer());
    if (GetGLESCaps().framebufferDiscard && table.discardFramebuffer)
    {
        const GLenum colorAttachment = GL_COLOR_ATTACHMENT0;
        GLES_CALL(table.discardFramebuffer(0x8CA8 /* read framebuffer */, 1, &colorAttachment));
    }
    // The colour contents have had their turn here, so DiscardAppliedContents must not discard
    // them again when the target is left.
    if (m_Applied.colors[0])
        m_Applied.colors[0]->discardOnLeave = false;
}

// Arms the one-shot flags again. Discarding is armed only for the surface currently pending, in
// colour slot 0 or as depth, while clearing is armed for any surface if the device clears at frame
// start.
void GfxDeviceGLES20::RefreshSurfaceFlags(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES2* surface = static_cast<RenderSurfaceGLES2*>(handle.object);
    if (!surface)
        return;
    const bool current = surface->isColor ? m_Pending.colors[0] == surface : m_Pending.depth == surface;
    surface->discardOnLeave = current && GetGLESCaps().framebufferDiscard;
    surface->clearOnBind = GetGLESCaps().clearOnFrameStart;
}

// Answers from the pending set, so the result is right immediately after SetRenderTargets, before
// anything is bound. The index is ignored and slot 0 is returned.
RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int) const
{
    return RenderSurfaceHandle(m_Pending.colors[0]);
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(m_Pending.depth);
}

int GfxDeviceGLES20::GetCurrentTargetWidth() const
{
    return m_Pending.colors[0] ? m_Pending.colors[0]->width : 0;
}

int GfxDeviceGLES20::GetCurrentTargetHeight() const
{
    return m_Pending.colors[0] ? m_Pending.colors[0]->height : 0;
}

// The buffer must hold width * height * 4 bytes, with rows running from the bottom up: 16 by 16
// pixels need 1024 bytes. Bad arguments are refused before GL is touched.
bool GfxDeviceGLES20::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!rgba32 || width <= 0 || height <= 0)
        return false;
    ApplyPendingTargets();
    GLES_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32));
    return true;
}

// Returns false, without reading, for an image format outside the five listed, an empty rectangle
// or an image without data.
bool GfxDeviceGLES20::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    const int format = image.GetFormat();
    if (format != 1 && format != 3 && format != 4 && format != 5 && format != 7)
        return false;
    if (width <= 0 || height <= 0 || !image.GetImageData())
        return false;
    // Has to come before BeginTemporaryResolve, which examines the applied set and not the pending
    // one.
    ApplyPendingTargets();
    GLint previous = 0;
    RenderSurfaceGLES2* resolved = BeginTemporaryResolve(previous);
    GLES_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    // Read into scratch RGBA and blit: the blit clips to the image, so nothing is written
    // outside it whatever the rectangle and destination position.
    std::vector<uint8_t> scratch(static_cast<size_t>(width) * height * 4);
    GLES_CALL(glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, scratch.data()));
    // The pixels are in scratch by now, so the temporary surface can go before the blit.
    EndTemporaryResolve(resolved, previous);
    ImageReference source(width, height, width * 4, kTexFormatRGBA32, scratch.data());
    return BlitImageAt(image, destX, destY, source);
}

// Copies a rectangle of the current target to the origin of the texture's level 0. The depth
// handle is ignored, and a surface that is empty, a back buffer or without a texture is skipped
// silently.
void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                                            int height)
{
    RenderSurfaceGLES2* surface = static_cast<RenderSurfaceGLES2*>(color.object);
    if (!surface || surface->backBuffer || !surface->textureID)
        return;
    ApplyPendingTargets();
    const GLuint texture = GetTextureName(surface->textureID, false);
    if (!texture)
        return;
    RenderSurfaceGLES2* current = m_Applied.colors[0];
    GLint previous = 0;
    RenderSurfaceGLES2* resolved = nullptr;
    if (IsResolvedBeforeReading(current))
    {
        // The whole target resolves straight into the surface.
        if (x == 0 && y == 0 && width == current->width && height == current->height)
        {
            previous = BoundFramebuffer();
            ResolveColorSurface(RenderSurfaceHandle(current), color);
            // ResolveColorSurface leaves separate draw and read bindings; this joins them again on
            // the original target.
            GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
            return;
        }
        // A resolve cannot pick out a rectangle, so the whole target goes to a temporary surface
        // and the copy below takes the part it needs.
        resolved = BeginTemporaryResolve(previous);
    }
    // Comes after the temporary surface is made, because creating that binds its own texture to
    // the same unit.
    SetTexture(kShaderFragment, 0, 0, surface->textureID, kTexDim2D, 0.0f);
    GLES_CALL(glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height));
    EndTemporaryResolve(resolved, previous);
}

// Shell entry points.

RenderSurfaceBase* CreateRenderColorSurfaceGLES2(RenderSurfaceBase* record, GLuint texture, GLuint renderbuffer,
                                                 int width, int height, bool is32Bit, int samples, bool backBuffer)
{
    // A record passed in is refilled in place and keeps its address; otherwise a new one is
    // allocated.
    RenderSurfaceGLES2* surface = record ? static_cast<RenderSurfaceGLES2*>(record) : new RenderSurfaceGLES2;
    GfxDeviceGLES20* device = GetGLES20Device();
    surface->textureID = 0;
    // The shell's GL texture gets an engine ID of its own, so the code above can look it up like
    // any other. Without a device the ID stays 0 and the surface counts as having no texture.
    if (texture && device)
    {
        surface->textureID = device->CreateTextureID();
        device->RegisterNativeTexture(surface->textureID, static_cast<intptr_t>(texture));
    }
    surface->renderbuffer = renderbuffer;
    surface->width = width;
    surface->height = height;
    surface->samples = std::max(samples, 1);
    surface->isColor = true;
    surface->backBuffer = backBuffer;
    surface->dimension = 2;
    // The same numbers that ColorFormatAndType uses: 0 for 8 bits per channel, 4 for 565.
    surface->format = is32Bit ? 0 : 4;
    surface->flags = 0;
    return surface;
}

// Depth counterpart of the colour version, with the same handling of record and texture. The
// format is 2 for 24 bits and 1 otherwise, as in CreateRenderDepthSurface.
RenderSurfaceBase* CreateRenderDepthSurfaceGLES2(RenderSurfaceBase* record, GLuint texture, GLuint renderbuffer,
                                                 int width, int height, bool is24Bit, int samples, bool backBuffer)
{
    RenderSurfaceGLES2* surface = record ? static_cast<RenderSurfaceGLES2*>(record) : new RenderSurfaceGLES2;
    GfxDeviceGLES20* device = GetGLES20Device();
    surface->textureID = 0;
    if (texture && device)
    {
        surface->textureID = device->CreateTextureID();
        device->RegisterNativeTexture(surface->textureID, static_cast<intptr_t>(texture));
    }
    surface->renderbuffer = renderbuffer;
    surface->width = width;
    surface->height = height;
    surface->samples = std::max(samples, 1);
    surface->isColor = false;
    surface->backBuffer = backBuffer;
    surface->format = is24Bit ? 2 : 1;
    // A 24-bit surface is taken to have stencil only where packed depth-stencil exists, since
    // FramebufferFor attaches one renderbuffer to both points.
    surface->hasStencil = is24Bit && GetGLESCaps().packedDepthStencil;
    surface->flags = 0;
    return surface;
}

// Frees only the record and the framebuffers cached for it. The texture and renderbuffer are not
// deleted, as they were handed in by the shell.
void DestroyRenderSurfaceGLES2(RenderSurfaceBase* record)
{
    if (!record)
        return;
    RenderSurfaceGLES2* surface = static_cast<RenderSurfaceGLES2*>(record);
    // A cached framebuffer keyed by this record would match a later record at the same address.
    if (GfxDeviceGLES20* device = GetGLES20Device())
        device->DropFramebuffersHolding(surface);
    delete surface;
}

void SetRenderTargetsGLES2(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer)
{
    GfxDeviceGLES20* device = GetGLES20Device();
    if (!device)
        return;
    RenderTargetSetGLES2 key;
    // Null surfaces become the device's null records, as in SetRenderTargets, so both routes
    // describe a missing surface in the same way.
    key.colors[0] = color ? static_cast<RenderSurfaceGLES2*>(color) : device->GetNullColorRecord();
    key.depth = depth ? static_cast<RenderSurfaceGLES2*>(depth) : device->GetNullDepthRecord();
    key.colorCount = 1;
    key.mipLevel = 0;
    key.face = -1;
    device->EnterFramebuffer(key, framebuffer);
}

void SetBackBufferSurfacesGLES2(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES20* device = GetGLES20Device();
    if (!device)
        return;
    RenderSurfaceGLES2* backColor = device->GetBackBufferColorRecord();
    RenderSurfaceGLES2* backDepth = device->GetBackBufferDepthRecord();
    // This key uses the shell's own record addresses, because its framebuffer is cached under
    // those and not under the device's back buffer records.
    RenderTargetSetGLES2 shellKey;
    shellKey.colors[0] = color ? static_cast<RenderSurfaceGLES2*>(color) : device->GetNullColorRecord();
    shellKey.depth = depth ? static_cast<RenderSurfaceGLES2*>(depth) : device->GetNullDepthRecord();
    // Copied by value, so the device's records keep their addresses, which the back buffer key
    // depends on. A null argument leaves the earlier description in place.
    if (color)
        *backColor = *static_cast<RenderSurfaceGLES2*>(color);
    if (depth)
        *backDepth = *static_cast<RenderSurfaceGLES2*>(depth);
    // The copy overwrote these fields with the shell's values, so they are set again afterwards.
    backColor->backBuffer = backDepth->backBuffer = true;
    backColor->isColor = true;
    backDepth->isColor = false;
    RenderTargetSetGLES2 back;
    back.colors[0] = backColor;
    back.depth = backDepth;
    // The shell's framebuffer is now entered under the back buffer key as well, so later switches
    // to the back buffer bind it.
    device->EnterFramebuffer(back, device->FramebufferFor(shellKey));
    // Follows the copies because it publishes the formats they brought in, and precedes
    // MakeBackBufferPending so that the back buffer is not queried from GL.
    device->SetBackBufferDescribed();
    // Asks for a clear the next time the back buffer is applied; ApplyPendingTargets carries it
    // out only if the device clears at frame start.
    backColor->clearOnBind = backDepth->clearOnBind = true;
    device->MakeBackBufferPending();
}
