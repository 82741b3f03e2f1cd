#pragma once
// GfxDeviceGLES20: the OpenGL ES 2.0 device. Engine state reaches the driver only when it
// changes (the state block caches every API value), fixed-function passes draw with
// generated GLSL programs (one per state key), and render targets are bound lazily through
// a cache of framebuffer objects.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GLES/FixedFunctionGLES.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"

struct DeviceCapabilities;
struct PropertyBlock;
class DynamicGLES2VBO;

// Keys of the generated-shader caches: the key's fields in order, zero-filled.
typedef std::array<uint8_t, sizeof(FixedFunctionKeyGLES)> ShaderCacheKeyGLES;

// One colour or depth buffer the device renders into.
struct RenderSurfaceGLES2 : public RenderSurfaceBase
{
    bool isColor = true;
    bool discardOnLeave = false;
    bool clearOnBind = false;
    GLuint renderbuffer = 0;
    int format = 0;
    int dimension = 2;
    bool hasStencil = false;
};

// The render targets of a framebuffer: the key of the framebuffer cache.
struct RenderTargetSetGLES2
{
    RenderSurfaceGLES2* colors[4] = {};
    RenderSurfaceGLES2* depth = nullptr;
    int colorCount = 1;
    int mipLevel = 0;
    int face = -1;
    bool operator<(const RenderTargetSetGLES2& o) const;
    bool operator==(const RenderTargetSetGLES2& o) const;
    bool Holds(const RenderSurfaceGLES2* surface) const;
};

struct DeviceBlendStateGLES2 : DeviceBlendState
{
};
struct DeviceDepthStateGLES2 : DeviceDepthState
{
    GLenum glFunc = GL_ALWAYS;
};
struct DeviceStencilStateGLES2 : DeviceStencilState
{
    GLenum glValues[8] = {};
};
struct DeviceRasterStateGLES2 : DeviceRasterState
{
};

// Fills the capability record for the OpenGL ES 2.0 device (the context must be current).
void DetectCapsGLES20(DeviceCapabilities& caps);
// Whether the current context completes a framebuffer with an 8 x 8 colour texture of that
// format and type.
bool ProbeRenderTextureFormat(GLenum format, GLenum type);
GfxDevice* CreateGfxDeviceGLES20();
// Registers the factory of renderer kind 8 and the GLSL program creator.
void RegisterGfxDeviceGLES20();

// Shell entry points for its own framebuffers and the back buffer.
RenderSurfaceBase* CreateRenderColorSurfaceGLES2(RenderSurfaceBase* record, GLuint texture, GLuint renderbuffer,
                                                 int width, int height, bool is32Bit, int samples, bool backBuffer);
RenderSurfaceBase* CreateRenderDepthSurfaceGLES2(RenderSurfaceBase* record, GLuint texture, GLuint renderbuffer,
                                                 int width, int height, bool is24Bit, int samples, bool backBuffer);
void DestroyRenderSurfaceGLES2(RenderSurfaceBase* record);
void SetRenderTargetsGLES2(RenderSurfaceBase* color, RenderSurfaceBase* depth, GLuint framebuffer);
void SetBackBufferSurfacesGLES2(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The back buffer's render texture format from its channel bits, and its depth format (0 none,
// 1 16-bit, 2 more) from its depth bits.
int BackBufferColorFormatGLES2(int red, int green, int blue, int alpha);
int BackBufferDepthFormatGLES2(int depthBits);

// The shell services the device calls (context make-current, present, recreation report);
// the off-screen shell installs them.
struct ShellServicesGLES2
{
    bool (*setUpContext)() = nullptr;
    void (*makeCurrent)() = nullptr;
    void (*releaseCurrent)() = nullptr;
    void (*present)(int width, int height) = nullptr;
    // Answers true; sets the flag when the context had to be recreated.
    bool (*contextRecreated)(bool& recreated) = nullptr;
    // The device generation of the shell's model table and its system version check (the
    // colour-mask workaround of one generation reads them; without them it stays off).
    int (*deviceGeneration)() = nullptr;
    bool (*systemVersionInRange)(const char* min, const char* max) = nullptr;
};
ShellServicesGLES2& GetShellServicesGLES2();

class GfxDeviceGLES20 : public GfxThreadableDevice
{
public:
    GfxDeviceGLES20() : GfxDeviceGLES20(true) {}
    ~GfxDeviceGLES20() override;

    // State.
    void InvalidateState() override;
    void PrepareForPluginEvent() override;
    void RecoverFromPluginEvent() override { InvalidateState(); }
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjection(bool) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* outRect) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    void GetScissorRect(int* outRect) const override;
    void SetTextureName(TextureID, const char*) override {}
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}
    bool IsCombinerSupported(uint32_t) const override { return true; }

    // Matrices, fixed function, programs, per-draw preparation.
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    void GetWorldMatrix(Matrix4x4f& out) const override { out = m_World; }
    void GetViewMatrix(Matrix4x4f& out) const override { out = m_View; }
    void GetProjectionMatrix(Matrix4x4f& out) const override { out = m_Projection; }
    void GetDeviceProjectionMatrix(Matrix4x4f& out) const override { out = m_Projection; }
    void SetWorldTransformKind(int scaleKind, bool mirrored) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                  const Prismel::PropertySheet* sheet, bool hasVertexColor,
                                                  bool usesAddSpecular, const uint32_t* combinerWords = nullptr,
                                                  const Prismel::TextureStage* stages = nullptr) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TextureUnitBinding* bindings,
                                       const float (*texColors)[4]) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(Prismel::SubProgram* subProgram) override;
    void DisableLights(int startLight) override;
    void SetLight(int light, const VertexLightData& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    void PrepareForDraw() override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForAnyTexGen() const override;
    bool IsNormalRequiredForAnyTexGen() const override;
    void SetShadersThreadable(const ShaderChannelBindings* bindings, GpuProgram* const programs[kShaderKindCount],
                              const GpuProgramParameters* const params[kShaderKindCount],
                              const uint8_t* const values[kShaderKindCount]) override;
    void CreateShaderParameters(Prismel::SubProgram* subProgram, int fogMode) override;

    // Textures.
    void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int skipMipLevels, int usageMode,
                         int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                           int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override;
    void DeleteTexture(TextureID texture) override;
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    int DefaultRenderTextureFormatFor(int colorFormat) const override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Render surfaces.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void RefreshSurfaceFlags(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;

    // Vertex buffers, static and dynamic.
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    DynamicGLES2VBO& GetDynamicGLES2VBO();

    // Immediate mode, frames, context.
    bool PresentsAfterRendering() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void AcquireContext() override;
    void ReleaseContext() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    void ReloadResources() override;

    // Used by the buffers, surfaces and tests.
    GLESDeviceState& GetState() { return m_State; }
    // Binds the pending render targets; the OpenGL ES 3.0 device binds at SetRenderTargets.
    virtual void ApplyPendingTargets();
    bool TargetTakesColor() const;
    // Enables the attribute arrays in `wanted` and disables the others.
    void SetupAttributeArray(int array, bool wanted, GLint components, GLenum type, GLboolean normalized,
                             GLsizei stride, const void* pointer);
    void DisableAllAttributeArrays();
    void FinishAttributeSetup(uint32_t wantedMask);
    // Binds the fixed-function coordinate-generation inputs after the attribute set-up.
    void BindTexGenInputs(const void* position, GLsizei positionStride, const void* normal, GLsizei normalStride);
    int GetCombinerUnitCount() const { return m_CombinerUnits; }
    size_t GetGeneratedProgramCount() const { return m_Programs.size(); }
    size_t GetFramebufferCacheSize() const { return m_Framebuffers.size(); }
    GLuint GetTextureName(TextureID texture, bool create);
    GLuint QuadIndexBuffer(int quadCount);
    RenderSurfaceGLES2* GetBackBufferColorRecord() { return &m_BackColor; }
    RenderSurfaceGLES2* GetBackBufferDepthRecord() { return &m_BackDepth; }
    RenderSurfaceGLES2* GetNullColorRecord() { return &m_NullColor; }
    RenderSurfaceGLES2* GetNullDepthRecord() { return &m_NullDepth; }
    void EnterFramebuffer(const RenderTargetSetGLES2& key, GLuint framebuffer) { m_Framebuffers[key] = framebuffer; }
    // The back buffer becomes the pending target; it is bound before the next use.
    void MakeBackBufferPending();
    GLuint FramebufferFor(const RenderTargetSetGLES2& key);
    void DropFramebuffersHolding(const RenderSurfaceGLES2* surface);
    bool IsPendingTarget(const RenderSurfaceGLES2* surface) const;
    int GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }
    // The shell installed the back buffer: its records describe it.
    void SetBackBufferDescribed();

protected:
    // A device built on this one (the OpenGL ES 3.0 device) announces itself.
    explicit GfxDeviceGLES20(bool announce);
    int GetCombinerStageCount(TextureCombinersHandle combiners) const override;
    int GetTextureUnitCount() const override;
    void SetTextureEnvColor(int unit, const float color[4]) override;
    void ClearTexGenFrom(int firstUnit) override;

    // GLSL version of the generated fixed-function programs.
    virtual int FixedFunctionGLSLVersion() const { return 200; }
    // Writes one built-in matrix of the current program (a 3 x 3 entry takes the upper left).
    virtual void UploadBuiltinMatrix(const BuiltinParamEntry& entry, const Matrix4x4f& matrix);
    // Writes the instance vector of the current program with the size it was declared with.
    virtual void UploadBuiltinVector(const BuiltinParamEntry& entry, const float vector[4]);

    void ApplyFrontFace();
    void BindTargetSet(const RenderTargetSetGLES2& set);
    void DiscardAppliedContents(bool color, bool depth);
    // One glFinish per frame before re-uploading into a texture, where the driver needs it.
    void FinishBeforeUpload(TextureID texture);
    void UploadTextureLevels(GLenum target, const uint8_t* data, int dataSize, int width, int height, int format,
                             int mipCount, int skipLevels, int colorSpace, bool limitSize, int* lastLevel,
                             size_t* walked = nullptr, bool warn = true);
    void DeleteSurfaceResources(RenderSurfaceGLES2* surface);
    void ImmediateFlush(bool carryStrip);
    // Everything of a draw's preparation but the property block.
    void PrepareProgramForDraw();
    // Turns the scissor test off in GL when a disable is still owed: called before anything
    // the test affects (draws, clears, blits) and before GL is handed to other code.
    void ApplyPendingScissor()
    {
        if (m_ScissorOffPending)
            DisableScissorNow();
    }
    void DisableScissorNow();
    void UploadBuiltinMatrices(const BuiltinObjectParamTable& table);

    GLESDeviceState m_State;
    std::map<GfxBlendState, std::unique_ptr<DeviceBlendStateGLES2>, DescriptorOrder<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DeviceDepthStateGLES2>, DescriptorOrder<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<DeviceStencilStateGLES2>, DescriptorOrder<GfxStencilState>>
        m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<DeviceRasterStateGLES2>, DescriptorOrder<GfxRasterState>> m_RasterStates;
    const DeviceBlendStateGLES2* m_CurrentBlend = nullptr;
    const DeviceDepthStateGLES2* m_CurrentDepth = nullptr;
    const DeviceStencilStateGLES2* m_CurrentStencil = nullptr;
    const DeviceRasterStateGLES2* m_CurrentRaster = nullptr;
    int m_CurrentStencilRef = -1;
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    // DisableScissor leaves the test on in GL until something it affects comes: a light's
    // scissored pass followed by the next one's SetScissorRect then costs no enable/disable pair.
    bool m_ScissorOffPending = false;

    // Matrices.
    Matrix4x4f m_World, m_View, m_Projection, m_ModelView;
    mutable Matrix4x4f m_CachedModelView;
    uint32_t m_MatrixDirty = 7;
    int m_TransformKind = 0;
    float m_Ambient[4] = {};
    float m_MaterialAmbient[4] = {1, 1, 1, 1};
    float m_MaterialDiffuse[4] = {1, 1, 1, 1};
    float m_MaterialSpecular[4] = {1, 1, 1, 1};
    float m_MaterialEmissive[4] = {0, 0, 0, 1};
    float m_MaterialShininess = 1.0f;
    float m_Color[4] = {1, 1, 1, 1};
    int m_CombinerUnits = 0;

    // Programs.
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramParameters* m_ProgramParams = nullptr;
    std::vector<uint8_t> m_ProgramValues;
    std::map<ShaderCacheKeyGLES, GLuint> m_VertexShaders;
    std::map<ShaderCacheKeyGLES, GLuint> m_FragmentShaders;
    std::map<ShaderCacheKeyGLES, std::unique_ptr<GeneratedProgramGLES>> m_Programs;
    GeneratedProgramGLES* m_LastProgram = nullptr;

    // Textures.
    bool m_FinishedThisFrame = false;
    int m_UnitsBound = 0;

    // Render targets.
    // Describes the bound framebuffer as the back buffer unless that is known already.
    void EnsureBackBufferKnown();
    // Whether reads of the surface go through a resolve first.
    bool IsResolvedBeforeReading(const RenderSurfaceGLES2* surface) const;
    // Resolves the applied multisampled target into a temporary surface and binds it; null
    // (nothing done) when the target needs no resolve. The end rebinds and destroys it.
    RenderSurfaceGLES2* BeginTemporaryResolve(GLint& previousFramebuffer);
    void EndTemporaryResolve(RenderSurfaceGLES2* temporary, GLint previousFramebuffer);
    RenderSurfaceGLES2 m_BackColor, m_BackDepth, m_NullColor, m_NullDepth;
    // The back buffer colour format, readable by a client on another thread than the one
    // that learns it.
    std::atomic<int> m_BackColorFormat{0};
    RenderTargetSetGLES2 m_Pending, m_Applied;
    bool m_TargetsApplied = false;
    bool m_BackBufferKnown = false;
    int m_RenderTargetChanges = 0;
    std::map<RenderTargetSetGLES2, GLuint> m_Framebuffers;
    GLuint m_HelperFramebuffers[2] = {};

    // Buffers.
    std::unique_ptr<DynamicGLES2VBO> m_DynamicVBO;
    GLuint m_ImmediateQuadBuffer = 0;
};

GfxDeviceGLES20* GetGLES20Device();

// Writes the entries of a pending material property block into the current program's
// uniforms and texture units, then empties the block (it applies to one draw only).
void ApplyMaterialPropertiesGLES(PropertyBlock& block, GpuProgramParameters* params, GfxDevice& device,
                                 UniformValueCache* cache);
