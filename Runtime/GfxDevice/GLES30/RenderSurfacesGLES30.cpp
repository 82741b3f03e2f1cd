// Render surfaces, the framebuffer cache and render-target binding of the OpenGL ES 3.0
// device, and the shell's entry points for its back buffer.
#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/FormatsGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "base/Logging.h"

namespace
{
// Wraps GL textures and renderbuffers as render surfaces, groups surfaces into framebuffer
// objects, and binds, resolves and discards them for the device. A set of colour surfaces, a depth
// surface and a cube face form a key, and the cache returns the framebuffer built for that key or
// creates it on first use. Keys hold raw surface pointers, so a surface must leave the cache
// before it is deleted. The shell registers its own surfaces and framebuffer name through the free
// functions at the end, which set this non-owning pointer and the device's default framebuffer.
// Binding the default framebuffer later goes through those two.
FramebufferGLES30* g_BackBufferFramebuffer = nullptr;

// The six face targets are consecutive enums, so the face index is simply added: face 5 gives
// GL_TEXTURE_CUBE_MAP_NEGATIVE_Z. Clamping turns an out-of-range face, such as -1, into face 0.
GLenum CubeFaceTarget(int face)
{
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(std::clamp(face, 0, 5));
}

GfxDeviceGLES30* Device()
{
    return GetGLES30Device();
}

// Creates the GL texture of an ID (entering it in the texture map) and binds it on unit 0.
GLuint PrepareTexture(TextureID texture, int dimension)
{
    // Without a device the result is 0, which the surface constructors take as a sign to skip all
    // storage calls.
    GfxDeviceGLES30* device = Device();
    if (!device)
        return 0;
    const GLuint name = device->GetTextureNameGLES30(texture, true);
    device->SetTexture(kShaderFragment, 0, 0, texture, dimension, 0.0f);
    return name;
}

// A render texture has one level: without these it would be incomplete for sampling until
// the render-texture code sets its own filtering.
void SingleLevelSampling(GLenum target)
{
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GLES_CALL(glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
}

// Allocates level 0 with undefined contents on whatever texture is bound to the target, so the
// caller must have bound it first.
void TextureStorage(GLenum target, GLenum internalFormat, int width, int height)
{
    // The transfer format sits in the low 32 bits and the transfer type in the high 32. A value of
    // 0x0000140100001908 would split into format 0x1908 (GL_RGBA) and type 0x1401
    // (GL_UNSIGNED_BYTE).
    const uint64_t transfer = TransferFormatGLES30(internalFormat);
    GLES_CALL(glTexImage2D(target, 0, static_cast<GLint>(internalFormat), width, height, 0,
                           static_cast<GLenum>(transfer & 0xFFFFFFFFu), static_cast<GLenum>(transfer >> 32), nullptr));
}

// Works on the currently bound framebuffer. The stencil point gets the same image only when the
// format carries stencil bits, because a depth-only image attached as stencil would make the
// framebuffer incomplete.
void AttachTextureDepth(GLenum target, GLuint name, GLenum internalFormat)
{
    GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, name, 0));
    if (InternalFormatHasStencilGLES30(internalFormat))
        GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target, name, 0));
}
}

// --- Surfaces ---------------------------------------------------------------------------

RenderTexture2DGLES30::RenderTexture2DGLES30(TextureID texture, int w, int h, int sampleCount, GLenum format,
                                             bool color, bool noStorage)
{
    // The fields are filled in before either early return, so the record is usable for attachment
    // and size queries even when no storage is created here.
    kind = kSurfaceTexture2DGLES30;
    textureID = texture;
    width = w;
    height = h;
    samples = sampleCount;
    internalFormat = format;
    isColor = color;
    // With noStorage the texture already has its image, as with one handed in by the shell, and
    // neither its storage nor its sampling state is touched.
    if (noStorage)
        return;
    if (!PrepareTexture(texture, kTexDim2D))
        return;
    SingleLevelSampling(GL_TEXTURE_2D);
    // The storage itself is single-sampled even when samples is above 1; the sample count takes
    // effect at attachment time in AttachColor.
    TextureStorage(GL_TEXTURE_2D, format, w, h);
}

RenderTexture2DGLES30::~RenderTexture2DGLES30()
{
    if (GfxDeviceGLES30* device = Device())
        device->DeleteTexture(textureID);
}

// The name is looked up by ID on each call rather than stored, so the surface follows whatever
// native texture the map currently holds for that ID.
GLuint RenderTexture2DGLES30::GetName() const
{
    return static_cast<GLuint>(QueryNativeTexture(textureID));
}

// The second argument is the cube face, which means nothing for a 2D texture.
void RenderTexture2DGLES30::AttachColor(int index, int)
{
    const GLenum attachment = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index);
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    // Multisampled rendering into a plain texture needs both the capability and the loaded entry
    // point. The driver then keeps the samples itself and resolves into the single-sampled
    // texture, so no explicit blit is required. In other cases the texture is attached as an
    // ordinary single-sampled image.
    if (samples > 1 && GetGLESCaps().multisampleToTexture && table.framebufferTexture2DMultisample)
    {
        GLES_CALL(table.framebufferTexture2DMultisample(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, GetName(), 0,
                                                        samples));
        if (gles_record::g_Active)
            gles_record::RecordAttachmentsChanged(GL_FRAMEBUFFER);
    }
    else
        GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, GetName(), 0));
}

void RenderTexture2DGLES30::AttachDepth(int)
{
    AttachTextureDepth(GL_TEXTURE_2D, GetName(), internalFormat);
}

RenderTextureCubeGLES30::RenderTextureCubeGLES30(TextureID texture, int size, GLenum format, bool color)
{
    kind = kSurfaceTextureCubeGLES30;
    textureID = texture;
    width = height = size;
    samples = 1;
    internalFormat = format;
    isColor = color;
    if (!PrepareTexture(texture, kTexDimCube))
        return;
    SingleLevelSampling(GL_TEXTURE_CUBE_MAP);
    // All six faces need storage of the same size and format, or the cube texture would be
    // incomplete.
    for (int face = 0; face < 6; ++face)
        TextureStorage(CubeFaceTarget(face), format, size, size);
}

void RenderTextureCubeGLES30::AttachColor(int index, int face)
{
    GLES_CALL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
                                     CubeFaceTarget(face), static_cast<GLuint>(QueryNativeTexture(textureID)), 0));
}

void RenderTextureCubeGLES30::AttachDepth(int face)
{
    AttachTextureDepth(CubeFaceTarget(face), static_cast<GLuint>(QueryNativeTexture(textureID)), internalFormat);
}

// Either adopts an existing renderbuffer or, when adopted is 0, generates one and allocates its
// storage. An adopted name is taken as it is: the size, format and sample count passed in are
// recorded but not checked against it.
RenderBufferGLES30::RenderBufferGLES30(int w, int h, int sampleCount, GLenum format, bool color, GLuint adopted)
{
    kind = kSurfaceRenderBufferGLES30;
    textureID = 0;
    width = w;
    height = h;
    samples = sampleCount;
    internalFormat = format;
    isColor = color;
    renderbuffer = adopted;
    if (renderbuffer != 0)
        return;
    GLES_CALL(glGenRenderbuffers(1, &renderbuffer));
    GLES_CALL(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
    const GLESEntryPointTable& table = GetGLESEntryPoints();
    // Counts of 0 and 1 both mean plain storage. From 2 up, the extension call is preferred when
    // the device can multisample into textures, under the same capability that
    // RenderTexture2DGLES30::AttachColor tests, so colour textures and depth renderbuffers drawn
    // together take the same multisampling path.
    if (samples < 2)
        GLES_CALL(glRenderbufferStorage(GL_RENDERBUFFER, format, w, h));
    else if (GetGLESCaps().multisampleToTexture && table.renderbufferStorageMultisample)
    {
        GLES_CALL(table.renderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h));
        if (gles_record::g_Active)
            gles_record::RecordRenderbufferStorage(format, w, h, samples);
    }
    else
        GLES_CALL(glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h));
}

// The object owns its renderbuffer however it got it, so a nonzero adopted name is deleted here
// too. FramebufferCacheGLES30::Forget sets the name to 0 to suppress the GL call.
RenderBufferGLES30::~RenderBufferGLES30()
{
    if (renderbuffer != 0)
        GLES_CALL(glDeleteRenderbuffers(1, &renderbuffer));
}

void RenderBufferGLES30::AttachColor(int index, int)
{
    GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(index),
                                        GL_RENDERBUFFER, renderbuffer));
}

void RenderBufferGLES30::AttachDepth(int)
{
    GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer));
    if (InternalFormatHasStencilGLES30(internalFormat))
        GLES_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer));
}

// GL has no cube renderbuffer, so six separate 2D ones stand in for the faces, and the face is
// chosen when attaching. Such a surface can be rendered to and blitted from but not sampled.
RenderBufferCubeGLES30::RenderBufferCubeGLES30(int size, int sampleCount, GLenum format, bool color)
{
    kind = kSurfaceRenderBufferCubeGLES30;
    width = height = size;
    samples = sampleCount;
    internalFormat = format;
    isColor = color;
    for (auto& face : faces)
        face = std::make_unique<RenderBufferGLES30>(size, size, sampleCount, format, color, 0);
}

void RenderBufferCubeGLES30::AttachColor(int index, int face)
{
    // The inner renderbuffer ignores its face argument, so -1 is just a filler.
    faces[std::clamp(face, 0, 5)]->AttachColor(index, -1);
}

void RenderBufferCubeGLES30::AttachDepth(int face)
{
    faces[std::clamp(face, 0, 5)]->AttachDepth(-1);
}

// Carries a size and a colour flag but creates no GL object. The framebuffer code tests for this
// kind, so a dummy colour surface takes up a slot in the key without being attached.
DummyRenderSurfaceGLES30::DummyRenderSurfaceGLES30(int w, int h, bool color)
{
    kind = kSurfaceDummyGLES30;
    width = w;
    height = h;
    samples = 1;
    isColor = color;
}

// --- Framebuffers -----------------------------------------------------------------------

bool FramebufferKeyGLES30::operator<(const FramebufferKeyGLES30& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    // All four slots are compared, including those past colorCount, so an unused slot must hold
    // the same value in keys that are meant to match. std::less is used because the built-in < on
    // unrelated pointers has no guaranteed order.
    for (int i = 0; i < 4; ++i)
        if (colors[i] != other.colors[i])
            return std::less<const void*>()(colors[i], other.colors[i]);
    if (depth != other.depth)
        return std::less<const void*>()(depth, other.depth);
    return face < other.face;
}

// A null surface is never held, even though the key may have empty slots or no depth; without that
// test, null would match every key lacking depth.
bool FramebufferKeyGLES30::Holds(const RenderSurfaceGLES30* surface) const
{
    if (!surface)
        return false;
    for (int i = 0; i < colorCount && i < 4; ++i)
        if (colors[i] == surface)
            return true;
    return depth == surface;
}

const char* FramebufferStatusTextGLES30(GLenum status)
{
    // Status codes are switched on as offsets from GL_FRAMEBUFFER_COMPLETE (0x8CD5).
    // GL_FRAMEBUFFER_UNSUPPORTED is 0x8CDD, for example, which gives offset 8.
    switch (static_cast<int>(status) - 0x8CD5)
    {
    case 0: return "COMPLETE";
    case 1: return "INCOMPLETE_ATTACHMENT";
    case 2: return "INCOMPLETE_MISSING_ATTACHMENT";
    case 4: return "INCOMPLETE_DIMENSIONS";
    case 8: return "UNSUPPORTED";
    default: return "unknown error";
    }
}

FramebufferGLES30::FramebufferGLES30(const FramebufferKeyGLES30& key, int64_t adoptedName) : m_Key(key)
{
    // Only -1 asks for a new framebuffer object. Zero is a real name, the API's own framebuffer,
    // which is why the parameter is a signed 64-bit value that can hold every GLuint as well as
    // -1.
    if (adoptedName != -1)
    {
        m_Name = static_cast<GLuint>(adoptedName);
        return;
    }
    // Building needs the new framebuffer bound, so the current binding is saved here and put back
    // at the end. Binding GL_FRAMEBUFFER sets the read and draw targets together, so afterwards
    // both point at what was the draw framebuffer.
    GLint previous = 0;
    GLES_CALL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
    GLES_CALL(glGenFramebuffers(1, &m_Name));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, m_Name));
    for (int i = 0; i < m_Key.colorCount && i < 4; ++i)
        if (RenderSurfaceGLES30* surface = m_Key.colors[i])
            if (surface->kind != kSurfaceDummyGLES30)
                surface->AttachColor(i, m_Key.face);
    if (m_Key.depth)
        m_Key.depth->AttachDepth(m_Key.face);
    const GLenum status = GLES_CALL(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    // An incomplete framebuffer is only logged. The object is still constructed and cached, so the
    // message appears once per key and not on every bind.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        ErrorStringMsg("Framebuffer is not complete: %s", FramebufferStatusTextGLES30(status));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
}

// Name 0 belongs to the API and is skipped. Any other name is deleted, including one that was
// adopted.
FramebufferGLES30::~FramebufferGLES30()
{
    if (m_Name != 0)
        GLES_CALL(glDeleteFramebuffers(1, &m_Name));
}

// Makes this the draw and read framebuffer, selects its draw buffers and carries out discards that
// RefreshSurfaceFlags postponed while the surfaces were not attached to the active framebuffer.
void FramebufferGLES30::Bind()
{
    GLenum drawBuffers[4];
    GLsizei drawCount = 0;
    // Room for the worst case: four colour entries plus one for depth and one for stencil.
    GLenum discards[6];
    GLsizei discardCount = 0;
    for (int i = 0; i < m_Key.colorCount && i < 4; ++i)
    {
        RenderSurfaceGLES30* surface = m_Key.colors[i];
        if (!surface)
            continue;
        drawBuffers[drawCount++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (surface->pendingDiscard & 1u)
        {
            // Invalidation names the buffers of framebuffer 0 GL_COLOR, GL_DEPTH and GL_STENCIL,
            // while framebuffer objects use attachment points. Clearing the flag makes the discard
            // happen once, so what is drawn after this bind survives the next one.
            discards[discardCount++] = m_Name == 0 ? GL_COLOR : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
            surface->pendingDiscard &= ~1u;
        }
    }
    RenderSurfaceGLES30* depth = m_Key.depth;
    if (depth && depth->kind != kSurfaceDummyGLES30 && (depth->pendingDiscard & 1u))
    {
        discards[discardCount++] = m_Name == 0 ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
        discards[discardCount++] = m_Name == 0 ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
        depth->pendingDiscard &= ~1u;
    }
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, m_Name));
    GLES_CALL(glDrawBuffers(drawCount, drawBuffers));
    // This must follow the bind, since it acts on the bound framebuffer, and must come before any
    // drawing, whose results it would otherwise throw away.
    if (discardCount > 0)
        GLES_CALL(glInvalidateFramebuffer(GL_FRAMEBUFFER, discardCount, discards));
}

// Returns -1 when no colour slot is filled, as with a depth-only target.
int FramebufferGLES30::FirstColorSlot() const
{
    for (int i = 0; i < m_Key.colorCount && i < 4; ++i)
        if (m_Key.colors[i])
            return i;
    return -1;
}

// Returns -1 for a surface that is not a colour attachment and also for null, so an empty slot is
// not mistaken for a match.
int FramebufferGLES30::SlotOf(const RenderSurfaceGLES30* surface) const
{
    for (int i = 0; i < m_Key.colorCount && i < 4; ++i)
        if (surface && m_Key.colors[i] == surface)
            return i;
    return -1;
}

// adoptedName matters only on a miss. If the key is already cached, the existing framebuffer comes
// back with the name it has. The cache keeps ownership, and the returned pointer is valid until
// the entry is erased or the cache cleared.
FramebufferGLES30* FramebufferCacheGLES30::GetFramebuffer(const FramebufferKeyGLES30& key, int64_t adoptedName)
{
    auto found = m_Framebuffers.find(key);
    if (found != m_Framebuffers.end())
        return found->second.get();
    auto framebuffer = std::make_unique<FramebufferGLES30>(key, adoptedName);
    FramebufferGLES30* result = framebuffer.get();
    m_Framebuffers.emplace(key, std::move(framebuffer));
    return result;
}

// Returns a shared single-sampled renderbuffer for this exact format and size, created on first
// request. Callers asking for the same triple get the same object, so its contents last only until
// another user draws to it. The cache owns it; callers must not delete it.
RenderBufferGLES30* FramebufferCacheGLES30::GetScratchRenderBuffer(GLenum format, int width, int height)
{
    const auto key = std::make_tuple(format, width, height);
    auto& entry = m_Scratch[key];
    if (!entry)
    {
        // The colour flag is derived from the format: these four count as depth and everything
        // else as colour.
        const bool depth = format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH_COMPONENT16 ||
                           format == GL_DEPTH_COMPONENT24 || format == GL_DEPTH32F_STENCIL8;
        entry = std::make_unique<RenderBufferGLES30>(width, height, 1, format, !depth, 0);
    }
    return entry.get();
}

FramebufferGLES30* FramebufferCacheGLES30::GetScratchFramebuffer(GLenum colorFormat, GLenum depthFormat, int width,
                                                                int height)
{
    // A format of 0 leaves that attachment out. Because scratch renderbuffers are shared by format
    // and size, repeated calls build an equal key and get the same framebuffer back.
    FramebufferKeyGLES30 key;
    if (colorFormat)
    {
        key.colorCount = 1;
        key.colors[0] = GetScratchRenderBuffer(colorFormat, width, height);
    }
    if (depthFormat)
        key.depth = GetScratchRenderBuffer(depthFormat, width, height);
    return GetFramebuffer(key);
}

// Drops every framebuffer that uses the surface. One surface can appear in several keys, for
// instance one per cube face, so the scan does not stop at the first match.
void FramebufferCacheGLES30::RemoveSurface(const RenderSurfaceGLES30* surface)
{
    for (auto it = m_Framebuffers.begin(); it != m_Framebuffers.end();)
    {
        if (it->first.Holds(surface))
        {
            // Both outside pointers to the framebuffer are cleared before the erase. ForgetSurface
            // reads the keys of the device's active and default framebuffers, which would be
            // destroyed objects if the entry went first.
            if (g_BackBufferFramebuffer == it->second.get())
                g_BackBufferFramebuffer = nullptr;
            if (GfxDeviceGLES30* device = Device())
                device->ForgetSurface(surface);
            it = m_Framebuffers.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Destroys the framebuffers before the scratch renderbuffers that their keys point to.
void FramebufferCacheGLES30::Clear()
{
    for (auto& entry : m_Framebuffers)
        if (g_BackBufferFramebuffer == entry.second.get())
            g_BackBufferFramebuffer = nullptr;
    m_Framebuffers.clear();
    m_Scratch.clear();
}

void FramebufferCacheGLES30::Forget()
{
    for (auto& entry : m_Framebuffers)
        entry.second->ForgetName();
    // With the name at 0 the renderbuffer's destructor makes no GL call. These loops have to run
    // before Clear, which destroys the objects.
    for (auto& entry : m_Scratch)
        entry.second->renderbuffer = 0;
    Clear();
}

FramebufferGLES30* GetBackBufferFramebufferGLES30()
{
    return g_BackBufferFramebuffer;
}

// Binds directly rather than through FramebufferGLES30::Bind, so postponed discards stay pending.
// Without a recorded back buffer it binds name 0. The device's active pointer is not touched here;
// BindDefaultFramebuffer sets it itself.
void BindBackBufferFramebufferGLES30()
{
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, g_BackBufferFramebuffer ? g_BackBufferFramebuffer->GetName() : 0));
    const GLenum back = GL_COLOR_ATTACHMENT0;
    // The API's own framebuffer (name 0) names its colour buffer GL_BACK: GL_COLOR_ATTACHMENT0
    // there is an invalid operation that would leave the draw buffers unset.
    const GLenum single = g_BackBufferFramebuffer && g_BackBufferFramebuffer->GetName() != 0 ? back : GL_BACK;
    GLES_CALL(glDrawBuffers(1, &single));
}

// --- Device operations ------------------------------------------------------------------

FramebufferCacheGLES30& GfxDeviceGLES30::GetFramebufferCache()
{
    if (!m_FramebufferCache)
        m_FramebufferCache = std::make_unique<FramebufferCacheGLES30>();
    return *m_FramebufferCache;
}

void GfxDeviceGLES30::BindDefaultFramebuffer()
{
    if (m_DefaultFramebuffer)
        m_DefaultFramebuffer->Bind();
    else
        BindBackBufferFramebufferGLES30();
    // When there is no default framebuffer this becomes null, which the resolve methods treat as
    // framebuffer name 0.
    m_ActiveFramebuffer = m_DefaultFramebuffer;
}

void GfxDeviceGLES30::ForgetSurface(const RenderSurfaceGLES30* surface)
{
    // A cached framebuffer is being dropped: the device must not keep pointing at it.
    if (m_ActiveFramebuffer && m_ActiveFramebuffer->GetKey().Holds(surface))
        m_ActiveFramebuffer = nullptr;
    if (m_DefaultFramebuffer && m_DefaultFramebuffer->GetKey().Holds(surface))
        m_DefaultFramebuffer = nullptr;
}

// Picks the surface type from the flags, texture, sample count and dimension. The caller owns the
// object in the handle until DestroyRenderSurface; a dimension other than 2D or cube gives an
// empty handle.
RenderSurfaceHandle GfxDeviceGLES30::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                              int, int dimension, int format, uint32_t flags)
{
    if (flags & 0x40)
        return RenderSurfaceHandle(new DummyRenderSurfaceGLES30(width, height, true));
    // Flag 4 selects sRGB storage and overrides the requested format.
    const GLenum internalFormat = (flags & 4) ? GL_SRGB8_ALPHA8 : RenderTextureInternalFormatGLES30(format);
    const GLESCapabilities& gl = GetGLESCaps();
    // A renderbuffer is used when there is no texture to render into, or when multisampling is
    // wanted but the device cannot do it directly into a texture. In the second case the samples
    // have to be resolved into a texture separately.
    if (texture == 0 || (samples > 1 && !gl.multisampleToTexture))
    {
        // The inner max keeps the upper bound at 1 or more, since std::clamp needs low <= high.
        // With a limit of 4, a request for 8 becomes 4 and a request for 0 becomes 1; with a limit
        // of 0, the result is 1.
        const int clamped = std::clamp(samples, 1, std::max(gl.sampleCountLimit, 1));
        if (dimension == kTexDim2D)
            return RenderSurfaceHandle(new RenderBufferGLES30(width, height, clamped, internalFormat, true, 0));
        if (dimension == kTexDimCube)
            return RenderSurfaceHandle(new RenderBufferCubeGLES30(width, clamped, internalFormat, true));
        return RenderSurfaceHandle();
    }
    if (dimension == kTexDim2D)
        return RenderSurfaceHandle(
            new RenderTexture2DGLES30(texture, width, height, samples, internalFormat, true, false));
    // Cube surfaces are square: width is the edge length and height is ignored. A cube texture is
    // created single-sampled, whatever sample count was asked for.
    if (dimension == kTexDimCube)
        return RenderSurfaceHandle(new RenderTextureCubeGLES30(texture, width, internalFormat, true));
    return RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceGLES30::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t flags)
{
    if (depthFormat == 0 || (flags & 0x40))
        return RenderSurfaceHandle(new DummyRenderSurfaceGLES30(width, height, false));
    // Flag 8 marks depth that will be sampled as a shadow map. It picks the internal format
    // through the depth mapping instead of the stencil one and turns on comparison sampling below.
    const bool shadowMap = (flags & 8) != 0;
    const GLenum internalFormat =
        shadowMap ? DepthInternalFormatGLES30(depthFormat) : StencilInternalFormatGLES30(depthFormat);
    // Depth goes into a texture only when single-sampled. From 2 samples up a renderbuffer is used
    // even if a texture ID was given, unlike colour, which can multisample into a texture.
    if (texture != 0 && samples < 2)
    {
        if (dimension == kTexDimCube)
        {
            auto* surface = new RenderTextureCubeGLES30(texture, width, internalFormat, false);
            if (shadowMap)
            {
                // Relies on the constructor having left the new texture bound. With comparison on,
                // a shadow sampler returns the test result instead of the depth: a reference of
                // 0.4 against a stored 0.5 passes GL_LEQUAL and gives 1.
                GLES_CALL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
                GLES_CALL(glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
            }
            return RenderSurfaceHandle(surface);
        }
        if (dimension == kTexDim2D)
        {
            auto* surface = new RenderTexture2DGLES30(texture, width, height, 1, internalFormat, false, false);
            if (shadowMap)
            {
                GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE));
                GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL));
            }
            return RenderSurfaceHandle(surface);
        }
        return RenderSurfaceHandle();
    }
    const int clamped = std::clamp(samples, 1, std::max(GetGLESCaps().sampleCountLimit, 1));
    if (dimension == kTexDim2D)
        return RenderSurfaceHandle(new RenderBufferGLES30(width, height, clamped, internalFormat, false, 0));
    if (dimension == kTexDimCube)
        return RenderSurfaceHandle(new RenderBufferCubeGLES30(width, clamped, internalFormat, false));
    return RenderSurfaceHandle();
}

// Order matters: leave the framebuffer if it is active, drop every cached framebuffer using the
// surface, then delete. Deleting first would leave keys pointing at freed memory. The handle is
// emptied, so a second call with it does nothing.
void GfxDeviceGLES30::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = static_cast<RenderSurfaceGLES30*>(handle.object);
    if (!surface)
        return;
    // The back buffer's placeholders belong to the device and stay until it goes.
    if (surface == m_ColorPlaceholder.get() || surface == m_DepthPlaceholder.get())
    {
        handle.object = nullptr;
        return;
    }
    if (m_ActiveFramebuffer && m_ActiveFramebuffer->GetKey().Holds(surface))
        BindDefaultFramebuffer();
    if (m_FramebufferCache)
        m_FramebufferCache->RemoveSurface(surface);
    delete surface;
    handle.object = nullptr;
}

// Colour surfaces past the fourth are ignored. The change counter goes up only on a real switch,
// not when the requested target is already active.
void GfxDeviceGLES30::SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int,
                                       int face)
{
    RenderSurfaceBase* first = count > 0 && colors ? colors[0].object : nullptr;
    if (first == GetBackBufferColorSurface().object && depth.object == GetBackBufferDepthSurface().object)
    {
        // The first test is needed because both pointers are null before anything has been set up,
        // and equality alone would then skip the bind.
        if (m_ActiveFramebuffer && m_ActiveFramebuffer == m_DefaultFramebuffer)
            return;
        BindDefaultFramebuffer();
        ++m_RenderTargetChanges;
        return;
    }
    FramebufferKeyGLES30 key;
    key.colorCount = std::clamp(count, 0, 4);
    // The array must hold at least as many handles as the clamped count. Null handles are allowed
    // and leave their slot empty.
    for (int i = 0; i < key.colorCount; ++i)
        key.colors[i] = static_cast<RenderSurfaceGLES30*>(colors[i].object);
    key.depth = static_cast<RenderSurfaceGLES30*>(depth.object);
    key.face = face;
    FramebufferGLES30* framebuffer = GetFramebufferCache().GetFramebuffer(key);
    if (framebuffer == m_ActiveFramebuffer)
        return;
    framebuffer->Bind();
    m_ActiveFramebuffer = framebuffer;
    ++m_RenderTargetChanges;
}

// Copies colour from the active framebuffer into the destination, so the source is expected to be
// attached there. The active framebuffer and its read buffer are restored afterwards.
void GfxDeviceGLES30::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    // Blits are clipped by the scissor test.
    ApplyPendingScissor();
    RenderSurfaceGLES30* from = static_cast<RenderSurfaceGLES30*>(source.object);
    RenderSurfaceGLES30* to = static_cast<RenderSurfaceGLES30*>(destination.object);
    if (!from || !to)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = to;
    // Fetched before the read and draw targets are set below, since creating a framebuffer on a
    // cache miss rebinds both.
    FramebufferGLES30* target = GetFramebufferCache().GetFramebuffer(key);
    GLint readBuffer = GL_COLOR_ATTACHMENT0;
    GLES_CALL(glGetIntegerv(GL_READ_BUFFER, &readBuffer));
    // SlotOf gives -1 for a surface that is not attached, and the max turns that into slot 0.
    const int slot = m_ActiveFramebuffer ? std::max(m_ActiveFramebuffer->SlotOf(from), 0) : 0;
    const GLuint active = m_ActiveFramebuffer ? m_ActiveFramebuffer->GetName() : 0;
    GLES_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, active));
    GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target->GetName()));
    // The API's own framebuffer reads from GL_BACK: an attachment name there is an invalid
    // operation and the blit would read from whatever buffer was selected before.
    GLES_CALL(glReadBuffer(active == 0 ? GL_BACK : GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot)));
    // Source and destination rectangles are both the destination's size, so nothing is scaled. A
    // multisample resolve demands this: GL rejects such a blit when the rectangles differ.
    GLES_CALL(glBlitFramebuffer(0, 0, to->width, to->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT,
                                GL_NEAREST));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, active));
    GLES_CALL(glReadBuffer(static_cast<GLenum>(readBuffer)));
}

// Copies depth, without stencil, from the active framebuffer into the given depth surface. The
// colour surface merely completes the destination framebuffer; the blit mask leaves its contents
// alone.
void GfxDeviceGLES30::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // Blits are clipped by the scissor test.
    ApplyPendingScissor();
    RenderSurfaceGLES30* target = static_cast<RenderSurfaceGLES30*>(depth.object);
    if (!target)
        return;
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = static_cast<RenderSurfaceGLES30*>(color.object);
    key.depth = target;
    FramebufferGLES30* pair = GetFramebufferCache().GetFramebuffer(key);
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, pair->GetName()));
    // The read buffer is state of the framebuffer object, so this changes the bound pair and not
    // the active framebuffer bound for reading next.
    GLES_CALL(glReadBuffer(GL_NONE));
    const GLuint active = m_ActiveFramebuffer ? m_ActiveFramebuffer->GetName() : 0;
    GLES_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, active));
    GLES_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, pair->GetName()));
    // GL_NEAREST is mandatory here: GL rejects depth blits with linear filtering.
    GLES_CALL(glBlitFramebuffer(0, 0, target->width, target->height, 0, 0, target->width, target->height,
                                GL_DEPTH_BUFFER_BIT, GL_NEAREST));
    GLES_CALL(glBindFramebuffer(GL_FRAMEBUFFER, active));
}

// Tells the driver that the surface's contents are no longer needed. If it is attached to the
// active framebuffer this happens at once; otherwise a flag is set, and the next Bind of a
// framebuffer using the surface does it.
void GfxDeviceGLES30::RefreshSurfaceFlags(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES30* surface = static_cast<RenderSurfaceGLES30*>(handle.object);
    if (!surface)
        return;
    // Four colour slots plus one entry for depth, where the combined attachment point covers depth
    // and stencil together.
    GLenum attachments[5];
    GLsizei count = 0;
    if (m_ActiveFramebuffer)
    {
        const FramebufferKeyGLES30& key = m_ActiveFramebuffer->GetKey();
        for (int i = 0; i < key.colorCount && i < 4; ++i)
            if (key.colors[i] == surface)
                attachments[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        if (key.depth == surface)
            attachments[count++] = GL_DEPTH_STENCIL_ATTACHMENT;
    }
    if (count > 0)
    {
        GLES_CALL(glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments));
        return;
    }
    surface->pendingDiscard |= 1u;
}

// Returns an empty handle for an index outside 0 to 3, for one at or past the bound colour count,
// and when no framebuffer is recorded as active.
RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderColorSurface(int index) const
{
    if (!m_ActiveFramebuffer || index < 0 || index >= 4)
        return RenderSurfaceHandle();
    const FramebufferKeyGLES30& key = m_ActiveFramebuffer->GetKey();
    return index < key.colorCount ? RenderSurfaceHandle(key.colors[index]) : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceGLES30::GetActiveRenderDepthSurface() const
{
    return m_ActiveFramebuffer ? RenderSurfaceHandle(m_ActiveFramebuffer->GetKey().depth) : RenderSurfaceHandle();
}

// Measured on colour slot 0, so a depth-only target or no active framebuffer reports 0.
int GfxDeviceGLES30::GetCurrentTargetWidth() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() ? color.object->width : 0;
}

int GfxDeviceGLES30::GetCurrentTargetHeight() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.IsValid() ? color.object->height : 0;
}

// --- Shell entry points -----------------------------------------------------------------

namespace
{
// Wraps a texture or renderbuffer supplied by the shell. From an existing surface only the texture
// ID is reused, so the native texture can change while the ID stays the same; the old object is
// neither changed nor deleted and remains the caller's to destroy.
RenderSurfaceBase* CreateShellSurface(RenderSurfaceBase* existing, GLuint texture, GLuint renderbuffer, int width,
                                      int height, GLenum internalFormat, bool color, int samples, bool backBuffer)
{
    GfxDeviceGLES30* device = Device();
    TextureID id = existing ? existing->textureID : 0;
    if (!existing && device)
        id = device->CreateTextureID();
    // The map entry is what lets GetName find the shell's texture when the surface is attached.
    if (id != 0 && texture != 0 && device)
        device->RegisterNativeTexture(id, static_cast<intptr_t>(texture));
    RenderSurfaceGLES30* surface = nullptr;
    // A texture takes precedence over a renderbuffer and is wrapped with noStorage set, keeping
    // its image. If both names are 0, the renderbuffer constructor allocates its own storage.
    if (texture != 0)
        surface = new RenderTexture2DGLES30(id, width, height, std::max(samples, 1), internalFormat, color, true);
    else
        surface = new RenderBufferGLES30(width, height, std::max(samples, 1), internalFormat, color, renderbuffer);
    surface->backBuffer = backBuffer;
    return surface;
}

// Builds the same key shape for registering and for selecting the back buffer, so both calls with
// the same pair of surfaces reach the same cache entry.
FramebufferKeyGLES30 ShellKey(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    FramebufferKeyGLES30 key;
    key.colorCount = 1;
    key.colors[0] = static_cast<RenderSurfaceGLES30*>(color);
    key.depth = static_cast<RenderSurfaceGLES30*>(depth);
    return key;
}

void DestroyShellSurface(RenderSurfaceBase* base)
{
    RenderSurfaceGLES30* surface = static_cast<RenderSurfaceGLES30*>(base);
    if (!surface)
        return;
    // A cached framebuffer keyed by this surface would match a later surface at the same address.
    if (GfxDeviceGLES30* device = Device())
        if (device->HasFramebufferCache())
            device->GetFramebufferCache().RemoveSurface(surface);
    // The shell's texture stays with the shell: only the record and its map entry go.
    if (surface->kind == kSurfaceTexture2DGLES30)
    {
        RemoveNativeTexture(surface->textureID);
        // The destructor passes textureID to DeleteTexture, so it is zeroed before the delete to
        // keep the shell's texture ID out of that call.
        surface->textureID = 0;
    }
    delete surface;
}
}

RenderSurfaceBase* CreateRenderColorSurfaceGLES30(RenderSurfaceBase* existing, GLuint texture, GLuint renderbuffer,
                                                  int width, int height, bool is32Bit, int samples, bool backBuffer)
{
    return CreateShellSurface(existing, texture, renderbuffer, width, height,
                              RenderTextureInternalFormatGLES30(is32Bit ? 0 : 4), true, samples, backBuffer);
}

RenderSurfaceBase* CreateRenderDepthSurfaceGLES30(RenderSurfaceBase* existing, GLuint texture, GLuint renderbuffer,
                                                  int width, int height, bool is24Bit, int samples, bool backBuffer)
{
    return CreateShellSurface(existing, texture, renderbuffer, width, height,
                              StencilInternalFormatGLES30(is24Bit ? 2 : 1), false, samples, backBuffer);
}

void DestroyRenderSurfaceGLES30(RenderSurfaceBase* surface)
{
    DestroyShellSurface(surface);
}

void DestroyRenderDepthSurfaceGLES30(RenderSurfaceBase* surface)
{
    DestroyShellSurface(surface);
}

// Ties the shell's framebuffer name to a surface pair. It has to run before SetRenderTargetsGLES30
// sees that pair, which would otherwise cache a newly generated framebuffer under the same key.
// Name 0 is adopted like any other, and the widening cast keeps 0xFFFFFFFF as 4294967295, distinct
// from the -1 that means none.
FramebufferGLES30* ResolveRenderSurfaceGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
        return nullptr;
    return device->GetFramebufferCache().GetFramebuffer(ShellKey(color, depth), static_cast<int64_t>(framebuffer));
}

// Records the pair as the back buffer for both the shell functions and the device, without binding
// anything.
void SetRenderTargetsGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES30* device = Device();
    if (!device)
        return;
    g_BackBufferFramebuffer = device->GetFramebufferCache().GetFramebuffer(ShellKey(color, depth));
    device->SetDefaultFramebuffer(g_BackBufferFramebuffer);
    if (color)
    {
        // The device's placeholders stand for the back buffer in surface handles, so they take on
        // the real surface's size here. A null colour or depth leaves the matching placeholder as
        // it was.
        device->GetColorPlaceholder().width = color->width;
        device->GetColorPlaceholder().height = color->height;
        device->GetColorPlaceholder().samples = color->samples;
    }
    if (depth)
    {
        device->GetDepthPlaceholder().width = depth->width;
        device->GetDepthPlaceholder().height = depth->height;
    }
}

// Records first and binds second, because the bind reads the pointer that the first call sets.
void SetBackBufferSurfacesGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    SetRenderTargetsGLES30(color, depth);
    BindBackBufferFramebufferGLES30();
}
