#pragma once
// GfxDeviceGLES30: the OpenGL ES 3.0 device. It is the OpenGL ES 2.0 device's twin over the
// same state block and shares its matrices, fixed-function state, programs and state
// objects; it differs where OpenGL ES 3.0 offers more: every target is a cached framebuffer
// object bound when the targets are set, multisampled surfaces resolve by blits, textures
// take sized, sRGB and 3D formats, programs may keep values in uniform blocks, buffers come
// from a pool, and skinned meshes can be deformed on the GPU by transform feedback.
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GLES30/ApiGLES30.h"
#include "Runtime/GfxDevice/GLES30/RenderSurfacesGLES30.h"
#include "Runtime/GfxDevice/GLES30/UniformBufferSetGLES.h"

class DataBufferGLES30;
class DynamicGLES3VBO;
struct PropertyBlock;

// Immediate-mode vertex of this device: position, normal, RGBA8 colour, 32 coordinate sets.
struct ImmediateVertexGLES30
{
    float position[3];
    float normal[3];
    uint32_t color;
    float texCoords[32][3];
};
static_assert(sizeof(ImmediateVertexGLES30) == 412, "the immediate vertex record is 412 bytes");

// Makes the device (the shell's context current); never null.
GfxDevice* CreateGfxDeviceGLES30();
// Same as CreateGfxDeviceGLES30, the name the shell calls before falling back to 2.0.
GfxDevice* CreateGLES30GfxDevice();
// Registers the factory of renderer kind 11 and the GLSL program creator.
void RegisterGfxDeviceGLES30();

class GfxDeviceGLES30 : public GfxDeviceGLES20
{
public:
    GfxDeviceGLES30();
    ~GfxDeviceGLES30() override;

    // Differing state operations.
    void InvalidateState() override;
    // A plug-in finds the scissor test as the device last set it.
    void PrepareForPluginEvent() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override;
    void SetConstantBufferInfo(int id, int size) override;
    void PrepareForDraw() override;

    // Buffers and skinning.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;

    // Surfaces, targets, readback.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void RefreshSurfaceFlags(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    // Textures.
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    int GetDefaultRenderTextureFormat() const override { return GfxDevice::GetDefaultRenderTextureFormat(); }
    int GetDefaultHDRRenderTextureFormat() const override { return GfxDevice::GetDefaultHDRRenderTextureFormat(); }

    // Frames, immediate mode, context loss.
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void ReloadResources() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;

    // Render targets of the device.
    FramebufferCacheGLES30& GetFramebufferCache();
    bool HasFramebufferCache() const { return m_FramebufferCache != nullptr; }
    FramebufferGLES30* GetActiveFramebuffer() const { return m_ActiveFramebuffer; }
    FramebufferGLES30* GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    void SetDefaultFramebuffer(FramebufferGLES30* framebuffer) { m_DefaultFramebuffer = framebuffer; }
    void BindDefaultFramebuffer();
    // Whether a framebuffer object is active and draws into no colour attachment.
    bool ActiveFramebufferLacksColor() const;
    DummyRenderSurfaceGLES30& GetColorPlaceholder() { return *m_ColorPlaceholder; }
    DummyRenderSurfaceGLES30& GetDepthPlaceholder() { return *m_DepthPlaceholder; }
    void ForgetSurface(const RenderSurfaceGLES30* surface);

    UniformBufferSetGLES& GetUniformBuffers() { return m_UniformBuffers; }
    DynamicGLES3VBO& GetDynamicGLES3VBO();
    DataBufferGLES30* GetImmediateQuadBuffer() const { return m_QuadIndexBuffer; }
    size_t GetImmediateVertexCount() const { return m_Immediate.size(); }
    bool LastImmediateUsedBuffer() const { return m_LastImmediateUsedBuffer; }
    // The vertex-colour input of the next draw (read by the fixed-function key).
    void SetVertexColorPresent(bool present) { m_State.vertexColorPresent = present ? 1 : 0; }
    void UseProgram(GLuint program);
    GLuint GetTextureNameGLES30(TextureID texture, bool create) { return GetTextureName(texture, create); }

protected:
    void ApplyPendingTargets() override {}
    int FixedFunctionGLSLVersion() const override { return 300; }
    void UploadBuiltinMatrix(const BuiltinParamEntry& entry, const Matrix4x4f& matrix) override;
    void UploadBuiltinVector(const BuiltinParamEntry& entry, const float vector[4]) override;

private:
    // The parameters of the program that draws next (a GLSL program or a generated one).
    GpuProgramParameters* CurrentProgramParameters();
    // The uniform buffer of the current program's block at the bind point, or -1.
    int BuiltinUniformBuffer(int bindPoint);
    void ReleaseImmediateQuadBuffer();
    void WriteConstantBufferValues();
    void SourceOfRead(GLenum& format, bool& multisampled, GLenum& attachment, int& width, int& height, int x, int y,
                      int w, int h);
    void UploadLevels(GLenum target, int format, int colorSpace, int width, int height, int levelCount,
                      const uint8_t* data, size_t available, size_t* consumed, size_t* uploaded);

    UniformBufferSetGLES m_UniformBuffers;
    std::unique_ptr<DynamicGLES3VBO> m_DynamicVBO3;
    std::unique_ptr<FramebufferCacheGLES30> m_FramebufferCache;
    FramebufferGLES30* m_ActiveFramebuffer = nullptr;
    FramebufferGLES30* m_DefaultFramebuffer = nullptr;
    std::unique_ptr<DummyRenderSurfaceGLES30> m_ColorPlaceholder;
    std::unique_ptr<DummyRenderSurfaceGLES30> m_DepthPlaceholder;
    int m_UnitsInUse = 0;

    std::vector<ImmediateVertexGLES30> m_Immediate;
    ImmediateVertexGLES30 m_CurrentVertex{};
    int m_ImmediateMode = kPrimitiveTriangles;
    DataBufferGLES30* m_QuadIndexBuffer = nullptr;
    bool m_LastImmediateUsedBuffer = false;
};

GfxDeviceGLES30* GetGLES30Device();
