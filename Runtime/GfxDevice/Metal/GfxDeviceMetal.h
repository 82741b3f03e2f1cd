/*
 * Declares the Metal rendering device: setters leave matrices, material, lights, texture units and
 * the current state descriptors in members, and SetupDraw is the gate through which vertex-buffer
 * and immediate draws pass before they are encoded. State objects are created first and selected
 * later, so the maps that own them have to outlive the raw pointers to the current ones. Frame and
 * target questions are forwarded to the frame object, while pipeline, depth-stencil, sampler and
 * vertex declaration objects come from separate caches. Several interface hooks have empty bodies
 * or fixed answers, so a caller must not expect an effect from them.
 */
#pragma once
// GfxDeviceMetal: the device of renderer kind 16. It emulates the fixed-function pipeline
// (matrices, lights, material, fog, eight texture units) with generated programs, interns
// state descriptors, caches pipeline and depth-stencil states, and turns every draw into
// encoder commands: programs, pipeline state, constants in the ring, depth-stencil and raster
// state, fog records, then the draw. Frames, vertex buffers, textures and surfaces are the
// other files of this directory; the device wires them together.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/GfxDevice/Metal/MetalFixedFunction.h"
#include "Runtime/GfxDevice/Metal/MetalFog.h"
#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "Runtime/GfxDevice/Metal/MetalPipelines.h"
#include "Runtime/GfxDevice/Metal/MetalTextures.h"
#include "Runtime/GfxDevice/Metal/MetalVertexBuffers.h"

// Null without a system Metal device (the shell's, or the recording layer's when enabled).
GfxDevice* CreateGfxDeviceMetal();
// Registers the factory of renderer kind 16 and the creator of Metal programs.
void RegisterGfxDeviceMetal();
// Fills the capability record with the device's fixed values.
void InitMetalCaps(DeviceCapabilities& caps, const char* rendererName);
// The engine's handle of a frame-layer surface record the shell owns (its display buffers),
// kept up to date with the record; forgotten before the record goes.
RenderSurfaceBase* GetMetalEngineSurfaceHandle(MetalRenderSurface* surface);
void ForgetMetalEngineSurfaceHandle(const MetalRenderSurface* surface);

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal();
    ~GfxDeviceMetal() override;

    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjection(bool invert) override;

    // Each Create call looks up a map keyed by the whole descriptor, so equal descriptors share
    // one object and creating the same state twice adds nothing. The device keeps ownership
    // through the maps; callers hold the result as a plain pointer and must not delete it.
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // The alpha reference travels beside the state instead of inside it, so materials that differ
    // only in this number can share one blend object.
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    // The reference is separate from the descriptor, as it is in Metal, where it is set on the
    // encoder. Two draws with equal stencil descriptors and references 1 and 2 therefore use one
    // state object and differ only in m_StencilRef.
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;

    // The requested value is dropped and the getter answers false even after a call with true, so
    // this pair cannot be used to save and restore a setting.
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // Derived from other matrices, hence not a plain copy like the world and projection getters.
    // It is const, which is why the cached product and its dirty bits are mutable.
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    void GetWorldMatrix(Matrix4x4f& out) const override { out = m_World; }
    void GetViewMatrix(Matrix4x4f& out) const override;
    void GetProjectionMatrix(Matrix4x4f& out) const override { out = m_Projection; }
    // Kept apart from the projection returned above. Use this one for maths that must agree with
    // what the device renders, and the other to read back what the engine set.
    void GetDeviceProjectionMatrix(Matrix4x4f& out) const override { out = m_DeviceProjection; }
    // A mirrored world matrix reverses the winding of triangles on screen, so this flag has to be
    // kept in step with the matrix or culling would drop the wrong faces.
    void SetWorldTransformKind(int scaleKind, bool mirrored) override;

    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void SetColor(const float color[4]) override;

    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* outRect) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    // A constant answer that does not depend on SetScissorRect or DisableScissor.
    bool IsScissorEnabled() const override { return false; }
    void GetScissorRect(int* outRect) const override;

    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                  const Prismel::PropertySheet* sheet, bool hasVertexColor,
                                                  bool usesAddSpecular, const uint32_t* combinerWords,
                                                  const Prismel::TextureStage* stages = nullptr) override;
    // The handle comes by reference, so only the caller's own variable can be reset here. Other
    // copies of it keep their old value and must not be used afterwards.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet) override;
    // Takes texture bindings and colours that are already resolved, so unlike the call above it
    // needs no property sheet at this point.
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TextureUnitBinding* bindings,
                                       const float (*texColors)[4]) override;
    void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;

    // The three arrays run in parallel, indexed by program kind, and need kShaderKindCount
    // elements each: entry i of params describes the bytes in entry i of values. The array sizes
    // in the signature are not enforced by the language, so a shorter array would be read past its
    // end.
    void SetShadersThreadable(const ShaderChannelBindings* bindings, GpuProgram* const programs[kShaderKindCount],
                              const GpuProgramParameters* const params[kShaderKindCount],
                              const uint8_t* const values[kShaderKindCount]) override;
    void CreateShaderParameters(Prismel::SubProgram*, int) override {}
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(Prismel::SubProgram* subProgram) override;
    void SetConstantBufferInfo(int, int) override {}

    void DisableLights(int startLight) override;
    void SetLight(int light, const VertexLightData& data) override;
    void SetAmbient(const float ambient[4]) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;

    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;

    // No skinning object is ever handed out, and the four hooks that follow ignore their
    // arguments, so they accept the null returned here.
    GPUSkinningInfo* CreateGPUSkinningInfo() override { return nullptr; }
    void DeleteGPUSkinningInfo(GPUSkinningInfo*) override {}
    void SkinOnGPU(GPUSkinningInfo*, bool) override {}
    void UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool) override {}
    void UpdateSkinBonePoses(GPUSkinningInfo*, int, const Matrix4x4f*) override {}

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, uint32_t flags) override;
    // Resets at most the variable passed in; any other copy of the handle is stale after the call.
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void RefreshSurfaceFlags(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    void SetSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t) override {}

    // A record of the pool holding the texture (retained), entered under no ID; registering it
    // hands it over. A record given again is returned as it is.
    intptr_t WrapNativeTexture(intptr_t nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    // Takes a texture of this layer or a record made by WrapNativeTexture.
    int RegisterNativeTextureThreadable(TextureID texture, intptr_t nativeTexture) override;
    bool UnregisterNativeTexture(TextureID texture);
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
    void* GetNativeTexturePointer(TextureID texture) override;

    bool PresentsAfterRendering() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    // Never reports a lost device, so callers that poll this do not enter a recovery path.
    bool IsValidState() override { return true; }
    // Returns at once without waiting for the GPU, so it is no synchronisation point.
    void FinishRendering() override {}

    // Emits a vertex, while the normal, colour and texture coordinate calls only change the
    // current attributes. Attributes therefore have to be set before the vertex they belong to,
    // and stay in force for later ones.
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;

    // There is no size or stride parameter, so the caller must provide the room: at four bytes a
    // pixel, a 64 by 32 capture takes 8192 bytes.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;

    void PrepareForDraw() override;
    bool IsPositionRequiredForTexGen(int unit) const override;
    bool IsNormalRequiredForTexGen(int unit) const override;
    bool IsPositionRequiredForAnyTexGen() const override;
    bool IsNormalRequiredForAnyTexGen() const override;

    int GetCurrentTargetWidth() const override { return m_Frame.GetCurrentTargetWidth(); }
    int GetCurrentTargetHeight() const override { return m_Frame.GetCurrentTargetHeight(); }
    void ReloadResources() override {}
    // Asks the Metal context on each call instead of returning a stored pointer.
    void* GetNativeDevice() override { return GetMetalSystemDevice(); }
    int ReservedQuery() override { return 0; }
    int SetStereoCameraParam(int) override { return 0; }
    // True for any combiner word, so a caller never rejects a combiner set-up on account of this
    // device.
    bool IsCombinerSupported(uint32_t) const override { return true; }

    // The draw set-up of every vertex-buffer and immediate draw; false skips the draw.
    bool SetupDraw(const MetalVertexDeclaration* declaration);

    // For the shell, the check tool and tests.
    MetalFrameDevice& GetFrameDevice() { return m_Frame; }
    // Refers to the live member, which later draws may overwrite; copy the key to compare it
    // across draws.
    const FixedFunctionStateKey& GetLastFixedFunctionKey() const { return m_LastKey; }
    const MetalFogConstantBuffer& GetFogBuffer() const { return m_Fog; }
    int GetFixedFunctionUnitCount() const { return m_UnitCount; }
    // An index out of range is clamped, not refused: 9 gives unit 7 and -1 gives unit 0. The
    // bounds must change together with the size of m_Units.
    const MetalTextureUnitState& GetTextureUnitState(int unit) const { return m_Units[std::clamp(unit, 0, 7)]; }
    int GetLightCount() const { return m_LightCount; }
    const float* GetMaterialAmbient() const { return m_MatAmbient; }
    float GetMaterialShininess() const { return m_MatShininess; }
    size_t ImmediateVertexCount() const { return m_Immediate.size(); }
    // References the live buffer. Adding vertices can move its storage, so do not keep element
    // pointers or iterators across immediate calls.
    const std::vector<MetalImmediateVertex>& ImmediateVertices() const { return m_Immediate; }
    size_t PipelineStateCount() const { return m_Pipelines.Size(); }
    // This and the next three getters return null as long as no state of that kind has been
    // selected.
    const GfxBlendState* GetCurrentBlend() const { return m_Blend; }
    const GfxDepthState* GetCurrentDepth() const { return m_Depth; }
    const GfxStencilState* GetCurrentStencil() const { return m_Stencil; }
    const GfxRasterState* GetCurrentRaster() const { return m_Raster; }

protected:
    int GetCombinerStageCount(TextureCombinersHandle combiners) const override;
    // Must equal the length of m_Units, since unit numbers below this count are used as indexes
    // into it.
    int GetTextureUnitCount() const override { return 8; }
    void SetTextureEnvColor(int unit, const float color[4]) override;
    void ClearTexGenFrom(int firstUnit) override;

private:
    // The entry types add nothing to their bases. They give the maps a concrete type to own, so
    // each unique_ptr deletes an object through its exact type.
    struct BlendEntry : DeviceBlendState
    {
    };
    struct DepthEntry : DeviceDepthState
    {
    };
    struct StencilEntry : DeviceStencilState
    {
    };
    struct RasterEntry : DeviceRasterState
    {
    };

    // Const so that the const matrix getters can call it; it writes only the mutable cache.
    void UpdateWorldView() const;
    void SelectFixedFunctionPrograms();
    void WriteObjectValues(int kind);
    void ApplyPropertyBlock(int kind);
    Matrix4x4f TextureMatrix(int unit) const;
    void ResetTextureUnit(int unit);

    // Declared first, so it is constructed before the other members and destroyed after them. The
    // caches and the dynamic vertex buffer can thus rely on it during their own destruction; keep
    // it at the top.
    MetalFrameDevice m_Frame;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
    Matrix4x4f m_DeviceProjection;
    mutable Matrix4x4f m_WorldView;
    // Starts with its three low bits set, so a new device does not take the cached world-view
    // matrix for current.
    mutable uint32_t m_MatrixDirty = 7;

    // The programs a draw really uses. They can differ from m_CallerPrograms, because the
    // fixed-function path puts generated programs in place of what the caller supplied.
    GpuProgramMetal* m_DrawPrograms[kShaderKindCount] = {};
    // Borrowed pointers: the parameter layouts must stay alive until the draws that use them are
    // done or other ones are set.
    const GpuProgramParameters* m_Params[kShaderKindCount] = {};
    GpuProgram* m_CallerPrograms[kShaderKindCount] = {};

    MetalPipelineCache m_Pipelines;
    MetalDepthStencilCache m_DepthStencils;
    MetalSamplerCache m_Samplers;
    MetalVertexDeclarationCache m_Declarations;
    std::unique_ptr<DynamicMetalVBO> m_DynamicVBO;
    MetalFogConstantBuffer m_Fog;

    // Borrowed from the descriptor objects and null until a state is selected, so code that reads
    // these four has to allow for null.
    const GfxBlendState* m_Blend = nullptr;
    const GfxRasterState* m_Raster = nullptr;
    const GfxDepthState* m_Depth = nullptr;
    const GfxStencilState* m_Stencil = nullptr;
    int32_t m_StencilRef = -1;
    bool m_RasterDirty = true;
    // One flag covers both depth and stencil, because Metal combines them in a single state
    // object: a change to either calls for a new lookup of the pair.
    bool m_DepthStencilDirty = true;
    // Remembered to avoid setting the same pipeline twice. A new Metal encoder inherits no state
    // from the previous one, so this must be forgotten whenever the encoder changes, or a draw
    // would run without a pipeline.
    const mtl::RenderPipelineState* m_LastPipeline = nullptr;
    // Thirty-two slots for each program kind. It has no initialiser here, unlike its neighbours,
    // so it must be filled before the first comparison with it.
    int64_t m_BoundTextures[kShaderKindCount][32];

    // DescriptorOrder decides what counts as equal: a field it left out would merge two different
    // states into one. Entries live on the heap, so pointers handed out stay valid while further
    // states are added.
    std::map<GfxBlendState, std::unique_ptr<BlendEntry>, DescriptorOrder<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, std::unique_ptr<DepthEntry>, DescriptorOrder<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, std::unique_ptr<StencilEntry>, DescriptorOrder<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, std::unique_ptr<RasterEntry>, DescriptorOrder<GfxRasterState>> m_RasterStates;

    std::vector<MetalImmediateVertex> m_Immediate;
    MetalImmediateVertex m_CurrentVertex{};
    int m_ImmediateMode = 0;
    // Held by value, unlike m_Params, so it does not depend on the life of the object it was
    // copied from.
    ShaderChannelBindings m_Bindings;

    int m_TransformKind = -1;
    bool m_Mirrored = false;
    bool m_UserBackface = false;
    bool m_Wireframe = false;

    MetalTextureUnitState m_Units[8];
    int m_UnitCount = 0;
    uint32_t m_TexGenPositionMask = 0;
    uint32_t m_TexGenNormalMask = 0;

    float m_MatAmbient[4] = {1, 1, 1, 1};
    float m_MatDiffuse[4] = {1, 1, 1, 1};
    float m_MatSpecular[4] = {1, 1, 1, 1};
    // Black with full alpha, so a material that was never set gives off no light, while the other
    // three colours start white.
    float m_MatEmission[4] = {0, 0, 0, 1};
    float m_MatShininess = 0;
    // Eight entries, so a light index has to stay within 0 to 7.
    int32_t m_LightTypes[8] = {};
    int m_LightCount = 0;
    int m_ColorMaterial = 0;
    bool m_Lighting = false;
    bool m_SeparateSpecular = false;
    bool m_VertexColorBound = false;
    FixedFunctionStateKey m_LastKey{};
};

// Returns the concrete type, for code that needs members such as SetupDraw or GetFrameDevice that
// are declared here without override.
GfxDeviceMetal* GetMetalGfxDevice();
