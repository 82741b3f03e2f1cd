#pragma once
// GfxDevice: the one interface through which the engine draws. The base keeps the state
// every device shares (built-in shader values, fog, statistics, back-buffer surfaces, the
// live vertex buffers) and implements batching, CPU skinning, immediate shapes and the
// statistics; each device supplies the pure operations. GfxThreadableDevice is the base
// of devices that can be driven from the graphics worker thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"

class ImageReference;
class GPUSkinningInfo;
class ThreadedDisplayList;
struct SkinMeshInfo;
struct PropertyBlock;
struct ShaderPropertyRef;
namespace Prismel
{
class PropertySheet;
class SubProgram;
struct TexEnv;
struct TextureStage;
}
struct TextureCombinersHandle
{
    void* object = nullptr;
};

// A reference to a value of a property sheet used by the recording operations: the value
// itself, or a property name looked up again when the recording is replayed.
struct ShaderPropertyRef
{
    int32_t nameID = -1;
    float value[4] = {};
};

class GfxDevice
{
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Lifetime, plug-in hooks and buffering.
    virtual void InvalidateState() = 0;
    virtual void PrepareForPluginEvent() { InvalidateState(); }
    virtual void RecoverFromPluginEvent() { InvalidateState(); }
    virtual void SetMaxBufferedFrames(int count) { m_MaxBufferedFrames = count; }
    virtual void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjection(bool invert);

    // Render-state objects.
    virtual DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void RecordSetBlendState(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                                     const Prismel::PropertySheet* sheet);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;

    // Miscellaneous render state.
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;

    // Matrices.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldViewMatrix(Matrix4x4f& out) const = 0;
    virtual void GetWorldMatrix(Matrix4x4f& out) const = 0;
    virtual void GetViewMatrix(Matrix4x4f& out) const = 0;
    virtual void GetProjectionMatrix(Matrix4x4f& out) const = 0;
    virtual void GetDeviceProjectionMatrix(Matrix4x4f& out) const = 0;
    virtual void SetInverseScaleFactor(float inverseScale);
    virtual void SetWorldTransformKind(int scaleKind, bool mirrored) = 0;

    // Fixed-function material, lighting and colour.
    virtual void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) = 0;
    virtual void RecordSetMaterial(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                                   const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                                   const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet);
    virtual void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                             const float emissive[4], float shininess) = 0;
    virtual void RecordSetColor(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet);
    virtual void SetColor(const float color[4]) = 0;

    // Viewport and scissor (y counted from the bottom).
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual void GetViewport(int* outRect) const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void GetScissorRect(int* outRect) const = 0;

    // Texture units, combiners and textures. combinerWords: the colour and the alpha combiner
    // word of each stage, in pairs; null combines each texture with the previous stage.
    // stages: the pass's stages (texture and matrix property, constant colour), for a device
    // that resolves them against the sheet each draw is given; null: none.
    virtual TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                          const Prismel::PropertySheet* sheet, bool hasVertexColor,
                                                          bool usesAddSpecular,
                                                          const uint32_t* combinerWords = nullptr,
                                                          const Prismel::TextureStage* stages = nullptr) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet) = 0;
    virtual void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                            float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel,
                                  bool hasMipMaps, int colorSpace) = 0;
    virtual void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) = 0;
    virtual void SetTextureName(TextureID texture, const char* name) = 0;

    // Materials and programs.
    virtual void SetMaterialProperties(const PropertyBlock& block);
    virtual GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(Prismel::SubProgram* const programs[kShaderKindCount],
                                      const Prismel::PropertySheet* sheet) = 0;
    virtual bool IsShaderActive(int programKind) const = 0;
    virtual void DestroySubProgram(Prismel::SubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void SetConstantBufferInfo(int /*id*/, int /*size*/) {}

    // Lights, ambient and fog.
    virtual void DisableLights(int startLight) = 0;
    virtual void SetLight(int light, const VertexLightData& data) = 0;
    virtual void SetAmbient(const float ambient[4]) = 0;
    virtual void RecordEnableFog(int fogMode, const ShaderPropertyRef& start, const ShaderPropertyRef& end,
                                 const ShaderPropertyRef& density, const ShaderPropertyRef& color,
                                 const Prismel::PropertySheet* sheet);
    virtual void EnableFog(const GfxFogParams& fog) = 0;
    virtual void DisableFog() = 0;

    // Vertex buffers.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    virtual DynamicVBO& GetDynamicVBO() = 0;

    // CPU skinning and batching (implemented here for every device).
    virtual void BeginSkinning(int maxSkinCount);
    virtual bool SkinMesh(SkinMeshInfo& skin, VBO* vbo);
    virtual void EndSkinning();
    virtual void BeginStaticBatching(const ShaderChannelBindings& bindings, int topology);
    virtual void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                                 uint32_t firstIndexByte, uint32_t indexCount);
    virtual void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, uint32_t transformType, uint32_t channelMask);
    virtual void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                      uint32_t maxVertices, uint32_t maxIndices, int topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                                  uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                                  uint32_t indexCount);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void DynamicBatchVertices(const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                                      const uint16_t* indices, uint32_t indexCount, uint32_t packedColor);
    virtual void AddBatchingStats(int triangles, int vertices, int drawCalls);

    // GPU skinning.
    virtual GPUSkinningInfo* CreateGPUSkinningInfo() = 0;
    virtual void DeleteGPUSkinningInfo(GPUSkinningInfo* info) = 0;
    virtual void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) = 0;
    virtual void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                                      bool dirty) = 0;
    virtual void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) = 0;

    // Render surfaces and targets.
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                         int depth, int dimension, int format, uint32_t flags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, uint32_t flags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                  int mipLevel, int face) = 0;
    virtual void SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                           int mipLevel, int face, uint32_t flags);
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void RefreshSurfaceFlags(RenderSurfaceHandle& surface) = 0;
    virtual void DiscardActiveRenderTargets() {}
    virtual void DiscardContents(RenderSurfaceHandle& /*surface*/) {}
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle /*color*/, RenderSurfaceHandle /*depth*/) {}
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual RenderSurfaceHandle GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurfaceHandle GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle surface) { m_BackBufferColor = surface; }
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle surface) { m_BackBufferDepth = surface; }
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) = 0;

    // Texture IDs and texture data.
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual intptr_t WrapNativeTexture(intptr_t nativeTexture) { return nativeTexture; }
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                 int height, int format, int mipCount, uint32_t uploadFlags, int skipMipLevels,
                                 int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                        int y, int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                 int depth, int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual uint64_t ReservedTextureQuery(TextureID texture, int a, int b, int c, int d, int e);
    virtual void ReservedTextureUpdate(TextureID, int, int, int, const void*, int, int) {}

    // Frame.
    virtual bool PresentsAfterRendering() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameOnSurface(RenderSurfaceHandle) { PresentFrame(); }
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    virtual void ReservedRenderThreadHook() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t) {}
    virtual void AcquireContext() {}
    virtual void ReleaseContext() {}

    // Immediate mode.
    virtual void ImmediateShape(int shape, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(int primitiveType) = 0;
    virtual void ImmediateEnd() = 0;

    // Read-back.
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                               int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                       int width, int height) = 0;

    // Draw preparation and texture-coordinate generation queries.
    virtual void PrepareForDraw() = 0;
    virtual void ReservedDrawHook() {}
    virtual bool IsPositionRequiredForTexGen(int unit) const = 0;
    virtual bool IsNormalRequiredForTexGen(int unit) const = 0;
    virtual bool IsPositionRequiredForAnyTexGen() const = 0;
    virtual bool IsNormalRequiredForAnyTexGen() const = 0;
    virtual void ReservedSyncCall(uint64_t) {}

    // Statistics.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual GfxDeviceStats& GetFrameStats();
    virtual void RestoreFrameStats();
    virtual void SynchronizeStats() {}

    // Queries and plug-ins.
    virtual int GetCurrentTargetWidth() const { return 0; }
    virtual int GetCurrentTargetHeight() const { return 0; }
    virtual void ReservedHookA() {}
    virtual void ReservedHookB() {}
    virtual void ReloadResources() = 0;
    virtual int GetDefaultRenderTextureFormat() const { return 0; }
    virtual int GetDefaultHDRRenderTextureFormat() const { return 2; }
    // The default format when a surface made with colorFormat is colour target 0 (a negative
    // format: the back buffer). A threaded client asks it on its own thread, so a device answers
    // from its capabilities and its back buffer's format only, never from its current targets.
    virtual int DefaultRenderTextureFormatFor(int colorFormat) const
    {
        (void)colorFormat;
        return 0;
    }
    virtual void* GetNativeDevice() { return nullptr; }
    virtual void* GetNativeTexturePointer(TextureID) { return nullptr; }
    virtual uint32_t GetNativeTextureID(TextureID texture);
    virtual void IssuePluginEvent(int eventID);

    // Compute: no device of this system runs it; the base does nothing.
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t) {}
    virtual void CopyComputeBufferCounter(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetComputeTextureTarget(int, TextureID) {}
    virtual void SetComputeBufferTarget(int, ComputeBufferID) {}
    virtual void ClearComputeTargets() {}
    virtual intptr_t CreateComputeProgram(const uint8_t*, size_t) { return 0; }
    virtual void DestroyComputeProgram(intptr_t&) {}
    virtual void CreateComputeConstantBuffers(int, const uint32_t*, ComputeBufferID*) {}
    // Non-const: the caller's IDs are cleared once the buffers are gone.
    virtual void DestroyComputeConstantBuffers(int, ComputeBufferID*) {}
    virtual void CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
    virtual void DestroyComputeBuffer(ComputeBufferID) {}
    virtual void UpdateComputeConstantBuffers(int, const ComputeBufferID*, uint32_t, size_t, const uint8_t*,
                                              const uint32_t*, const uint32_t*, const int*) {}
    // Four groups, each a count and its arrays: textures with units, samplers, buffers with units, and
    // read-write buffers with their counter buffers and units.
    virtual void UpdateComputeResources(int, const TextureID*, const int*, int, const int*, int, const ComputeBufferID*,
                                        const int*, int, const ComputeBufferID*, const ComputeBufferID*, const int*)
    {
    }
    virtual void DispatchComputeProgram(intptr_t, int, int, int) {}
    virtual void DrawWithoutVertexBuffer(int, int, int) {}
    virtual void DrawWithoutVertexBufferIndirect(int, ComputeBufferID, uint32_t) {}

    // Stereo.
    virtual void SetStereoTarget(int) {}
    virtual int ReservedQuery() { return 0; }
    virtual int SetStereoCameraParam(int) { return 0; }

    // Base services for the back ends and the engine.
    bool GetInvertProjection() const { return m_InvertProjection; }
    int GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    int GetFramebufferDepthFormat() const { return m_FramebufferDepthFormat; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsRecording() const { return m_IsRecording; }
    bool IsThreadable() const { return m_IsThreadable; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    const BuiltinObjectParamTable* GetBuiltinParamIndices(int programKind) const
    {
        return m_BuiltinParamIndices[programKind];
    }
    void SetBuiltinParamIndices(int programKind, const BuiltinObjectParamTable* table)
    {
        m_BuiltinParamIndices[programKind] = table ? table : &m_NullParamIndices;
    }
    const PropertyBlock& GetPendingMaterialProperties() const;
    GfxDeviceStats& GetCurrentStats() { return m_Stats; }
    // The render-thread end of a measurement adds to the render time.
    void EndRenderThreadFrameStats();
    // Head of the circular list of live vertex buffers.
    VBO& GetVBOListHead() { return m_VBOListHead; }
    RenderSurfaceHandle GetActiveColorTarget(int index) const { return m_ActiveRenderColorSurfaces[index]; }

protected:
    // Clears the counters, flags, targets and the buffer list; makes the texture-ID map.
    void ResetBase();

    BuiltinShaderParamValues m_BuiltinParamValues;
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    RenderSurfaceHandle m_ActiveRenderColorSurfaces[kMaxColorTargets];
    int m_ActiveRenderColorSurfaceCount = 0;
    const BuiltinObjectParamTable* m_BuiltinParamIndices[kShaderKindCount];
    BuiltinObjectParamTable m_NullParamIndices;
    PropertyBlock* m_PendingProperties;
    bool m_InvertProjection = false;
    int m_Renderer = kGfxRendererNull;
    bool m_UsesOpenGLTextureCoords = true;
    bool m_UsesHalfTexelOffset = false;
    int m_MaxBufferedFrames = 1;
    int m_FramebufferDepthFormat = 0;
    RenderSurfaceHandle m_BackBufferColor;
    RenderSurfaceHandle m_BackBufferDepth;

private:
    class VBOListHead final : public VBO
    {
    public:
        void UpdateVertexData(const VertexBufferData&) override {}
        void UpdateIndexData(const IndexBufferData&) override {}
        void DrawVBO(const ShaderChannelBindings&, uint32_t, uint32_t, int, uint32_t, uint32_t) override {}
        void DrawCustomIndexed(const ShaderChannelBindings&, const uint16_t*, uint32_t, int, uint32_t, uint32_t,
                               uint32_t) override {}
        bool MapVertexStream(VertexStreamMapping&, int) override { return false; }
        void UnmapVertexStream(int) override {}
        bool VertexBufferNeedsRefill() const override { return false; }
        int BufferObjectBytes() const override { return 0; }
        uint64_t GetRuntimeMemorySize() const override { return 0; }
    };
    VBOListHead m_VBOListHead;
};

class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice() { m_IsThreadable = true; }
    // Threadable devices are driven through GraphicsHelper from the main thread.
    void SetShadersMainThread(Prismel::SubProgram* const programs[kShaderKindCount],
                              const Prismel::PropertySheet* sheet) override;

    virtual void OnDeviceThreadChanged(bool /*onWorkerThread*/) {}
    virtual bool IsCombinerSupported(uint32_t /*combinerWord*/) const { return true; }
    // Applies combiner stages with values the caller already resolved.
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TextureUnitBinding* bindings,
                                               const float (*texColors)[4]);
    virtual void SetShadersThreadable(const ShaderChannelBindings* bindings,
                                      GpuProgram* const programs[kShaderKindCount],
                                      const GpuProgramParameters* const params[kShaderKindCount],
                                      const uint8_t* const values[kShaderKindCount]) = 0;
    // Builds a program's parameters for a fog mode (the OpenGL ES devices patch the source).
    virtual void CreateShaderParameters(Prismel::SubProgram* subProgram, int fogMode) = 0;
    virtual int RegisterNativeTextureThreadable(TextureID /*texture*/, intptr_t /*nativeTexture*/) { return 0; }

protected:
    // Stages in a combiners handle; the back ends own the handle's record.
    virtual int GetCombinerStageCount(TextureCombinersHandle combiners) const = 0;
    // The device's texture-unit limit.
    virtual int GetTextureUnitCount() const = 0;
    virtual void SetTextureEnvColor(int unit, const float color[4]) = 0;
    // Clears the coordinate-generation flags of the units from `firstUnit` on.
    virtual void ClearTexGenFrom(int firstUnit) = 0;
};

// Fills the four built-in vectors of vertex light `index` from the record.
void SetupVertexLightParams(GfxDevice& device, int index, const VertexLightData& data);
// Adjusts a projection for a device without OpenGL clip-space conventions.
void ConvertProjectionToDevice(Matrix4x4f& matrix, bool usesOpenGLConventions, bool invertY);
void LinkVBO(GfxDevice& device, VBO* vbo);
void UnlinkVBO(VBO* vbo);
void ForEachVBORecreate(GfxDevice& device);
void ForEachVBOReload(GfxDevice& device);
// After a context loss: flag 4 textures, 2 shaders, 1 render textures, in that order.
enum
{
    kReloadRenderTextures = 1,
    kReloadShaders = 2,
    kReloadTextures = 4,
};
void ReloadEngineResources(int flags);
// The engine's reloaders, installed by the texture and shader modules.
struct EngineResourceReloaders
{
    void (*reloadTextures)() = nullptr;
    void (*reloadShaders)() = nullptr;
    void (*releaseRenderTextures)() = nullptr;
};
EngineResourceReloaders& GetEngineResourceReloaders();
// Native rendering callbacks run by GfxDevice::IssuePluginEvent; the rendering module hands
// them to the render plugins (InstallRenderingPlayerHooks).
typedef void (*PluginRenderCallback)(int eventID);
void SetPluginRenderCallback(PluginRenderCallback callback);
PluginRenderCallback GetPluginRenderCallback();

// Process-wide texture-ID map shared by all devices: texture ID to the device's native value.
class TextureIdMap;
intptr_t QueryNativeTexture(TextureID texture);
// Enters the value under the ID, replacing an earlier one.
void StoreNativeTexture(TextureID texture, intptr_t nativeTexture);
// Every entry, in no particular order.
std::vector<std::pair<TextureID, intptr_t>> ListNativeTextures();
bool RemoveNativeTexture(TextureID texture);
size_t GetTextureIdMapBucketCount();

// Memory records of device textures (by texture ID) and GL buffer objects (by name with the
// two top bits set) for the memory profiler; a new record replaces the earlier one.
const void* TextureMemoryKey(TextureID texture);
const void* BufferNameMemoryKey(uint32_t name);
void RecordDeviceMemory(const void* key, size_t bytes, const char* file, int line);
void ForgetDeviceMemory(const void* key);

// Quads a, b, c, d to the triangles a b c, a c d; answers the end of the written indices.
uint16_t* QuadIndicesToTriangles(uint16_t* destination, size_t destinationBytes, const uint16_t* quads,
                                 size_t quadCount);
uint32_t GetStaticBatchIndexLimit();
// Frees the static batch's index buffer; the device's destruction does it.
void FreeStaticBatchIndexBuffer();
// Transforms 20-byte sprite vertices (position, coordinates) into the dynamic layout of the
// mask and copies the indices with the base vertex added.
void TransformAndAppendBatchVertices(uint8_t* destVertices, uint16_t* destIndices, uint32_t channelMask,
                                     const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount, uint32_t packedColor,
                                     uint32_t baseVertex);
