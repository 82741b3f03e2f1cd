#pragma once
// Render surfaces of the OpenGL ES 3.0 device (2D and cube textures, renderbuffers, six
// renderbuffers for a cube, placeholders without storage) and the framebuffer cache: one
// framebuffer object per distinct combination of attachments, built on first use and kept
// until one of its surfaces is destroyed.
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum RenderSurfaceKindGLES30
{
    kSurfaceTexture2DGLES30 = 0,
    kSurfaceTextureCubeGLES30 = 1,
    kSurfaceRenderBufferGLES30 = 2,
    kSurfaceRenderBufferCubeGLES30 = 3,
    kSurfaceDummyGLES30 = 4,
};

struct RenderSurfaceGLES30 : public RenderSurfaceBase
{
    int kind = kSurfaceDummyGLES30;
    GLenum internalFormat = 0;
    // Bit 0: the contents may be thrown away at the next bind of a framebuffer holding it.
    uint32_t pendingDiscard = 0;
    bool isColor = true;

    virtual ~RenderSurfaceGLES30() = default;
    // Attach to the bound GL_FRAMEBUFFER; face -1 for none (clamped to 0..5 for cubes).
    virtual void AttachColor(int index, int face) = 0;
    virtual void AttachDepth(int face) = 0;
};

struct RenderTexture2DGLES30 : public RenderSurfaceGLES30
{
    RenderTexture2DGLES30(TextureID texture, int w, int h, int sampleCount, GLenum format, bool color,
                          bool noStorage);
    ~RenderTexture2DGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    GLuint GetName() const;
};

struct RenderTextureCubeGLES30 : public RenderSurfaceGLES30
{
    RenderTextureCubeGLES30(TextureID texture, int size, GLenum format, bool color);
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
};

struct RenderBufferGLES30 : public RenderSurfaceGLES30
{
    // Adopts a renderbuffer name, or makes one with storage when the name is 0.
    RenderBufferGLES30(int w, int h, int sampleCount, GLenum format, bool color, GLuint adopted);
    ~RenderBufferGLES30() override;
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    GLuint renderbuffer = 0;
};

struct RenderBufferCubeGLES30 : public RenderSurfaceGLES30
{
    RenderBufferCubeGLES30(int size, int sampleCount, GLenum format, bool color);
    void AttachColor(int index, int face) override;
    void AttachDepth(int face) override;
    std::unique_ptr<RenderBufferGLES30> faces[6];
};

struct DummyRenderSurfaceGLES30 : public RenderSurfaceGLES30
{
    DummyRenderSurfaceGLES30(int w, int h, bool color);
    void AttachColor(int, int) override {}
    void AttachDepth(int) override {}
};

struct FramebufferKeyGLES30
{
    int colorCount = 0;
    RenderSurfaceGLES30* colors[4] = {};
    RenderSurfaceGLES30* depth = nullptr;
    int face = -1;
    bool operator<(const FramebufferKeyGLES30& other) const;
    bool Holds(const RenderSurfaceGLES30* surface) const;
};

class FramebufferGLES30
{
public:
    // Builds a framebuffer for the key, or adopts a name (no attachment, no check) when it is
    // not -1.
    FramebufferGLES30(const FramebufferKeyGLES30& key, int64_t adoptedName);
    ~FramebufferGLES30();
    FramebufferGLES30(const FramebufferGLES30&) = delete;
    FramebufferGLES30& operator=(const FramebufferGLES30&) = delete;

    // Binds with its draw buffers and throws away the attachments marked for discard.
    void Bind();
    GLuint GetName() const { return m_Name; }
    void ForgetName() { m_Name = 0; }
    const FramebufferKeyGLES30& GetKey() const { return m_Key; }
    // The lowest used colour slot holding a surface, or -1.
    int FirstColorSlot() const;
    // The used colour slot holding the surface, or -1.
    int SlotOf(const RenderSurfaceGLES30* surface) const;

private:
    GLuint m_Name = 0;
    FramebufferKeyGLES30 m_Key;
};

class FramebufferCacheGLES30
{
public:
    FramebufferCacheGLES30() = default;
    ~FramebufferCacheGLES30() { Clear(); }
    FramebufferCacheGLES30(const FramebufferCacheGLES30&) = delete;
    FramebufferCacheGLES30& operator=(const FramebufferCacheGLES30&) = delete;

    FramebufferGLES30* GetFramebuffer(const FramebufferKeyGLES30& key, int64_t adoptedName = -1);
    RenderBufferGLES30* GetScratchRenderBuffer(GLenum format, int width, int height);
    FramebufferGLES30* GetScratchFramebuffer(GLenum colorFormat, GLenum depthFormat, int width, int height);
    // Drops (and deletes) every cached framebuffer that holds the surface.
    void RemoveSurface(const RenderSurfaceGLES30* surface);
    void Clear();
    // After a context loss: forget the names, then clear without API calls.
    void Forget();
    size_t GetFramebufferCount() const { return m_Framebuffers.size(); }
    size_t GetScratchCount() const { return m_Scratch.size(); }
    bool HasScratch(GLenum format, int width, int height) const
    {
        return m_Scratch.count(std::make_tuple(format, width, height)) != 0;
    }

private:
    std::map<FramebufferKeyGLES30, std::unique_ptr<FramebufferGLES30>> m_Framebuffers;
    std::map<std::tuple<GLenum, int, int>, std::unique_ptr<RenderBufferGLES30>> m_Scratch;
};

// The status name of "Framebuffer is not complete: %s".
const char* FramebufferStatusTextGLES30(GLenum status);
// The back-buffer framebuffer that SetRenderTargetsGLES30 installed (process-wide).
FramebufferGLES30* GetBackBufferFramebufferGLES30();
void BindBackBufferFramebufferGLES30();

// Shell entry points for the back buffer under OpenGL ES 3.0.
RenderSurfaceBase* CreateRenderColorSurfaceGLES30(RenderSurfaceBase* existing, GLuint texture, GLuint renderbuffer,
                                                  int width, int height, bool is32Bit, int samples, bool backBuffer);
RenderSurfaceBase* CreateRenderDepthSurfaceGLES30(RenderSurfaceBase* existing, GLuint texture, GLuint renderbuffer,
                                                  int width, int height, bool is24Bit, int samples, bool backBuffer);
// Destroy a shell surface; cached framebuffers holding it are dropped too, so a later
// surface at the same address never matches a stale framebuffer.
void DestroyRenderSurfaceGLES30(RenderSurfaceBase* surface);
void DestroyRenderDepthSurfaceGLES30(RenderSurfaceBase* surface);
FramebufferGLES30* ResolveRenderSurfaceGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer);
void SetRenderTargetsGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth);
void SetBackBufferSurfacesGLES30(RenderSurfaceBase* color, RenderSurfaceBase* depth);
