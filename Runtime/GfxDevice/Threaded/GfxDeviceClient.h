/*
 * Turns graphics device calls into immediate calls on a real device or into records in a stream,
 * and keeps enough state on the calling side to answer many queries itself. A call that is being
 * serialized takes its stream from Writer(), writes a command id with WriteCommand and then its
 * arguments with Write or WriteDataBlock. Submit and WaitForReply form the hand-over to the
 * worker, the second being for calls that need an answer. Two command buffers, each a stream with
 * a recorder, let display lists be recorded apart from the main stream, and m_CurrentStream and
 * m_CurrentRecording choose the place written to. Matrices, scissor, surfaces and similar state
 * are cached here, so those copies must be kept in step with what is sent.
 */
#pragma once
// GfxDeviceClient: a device that stands before a real device. Direct: calls pass through on
// the calling thread. Threaded: every call becomes a record in a ring that the worker thread
// "MovraGfxDeviceWorker" replays on the real device. Remote: records go to a stream of the
// client's own that nothing in this program reads. Any mode can record display lists.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedObjects.h"

// The values are separate bits, to be combined with | into the flags argument of
// CreateGfxDeviceClient: kGfxClientThreaded with kGfxClientNoThreadStart gives 1 + 16 = 17.
enum GfxClientCreateFlags
{
    kGfxClientThreaded = 1,
    kGfxClientDeviceFlag = 2,
    kGfxClientNoClient = 4,
    kGfxClientRemote = 8,
    kGfxClientNoThreadStart = 16,
};

// Creates the client for a renderer kind (or, with flag 4, the real device alone). A stream
// size of 0 gives an 8 MiB ring. With stream memory, a threaded client's stream lies in the
// streamSize bytes given there instead (the caller keeps them alive until the client is
// destroyed). Null when the memory is too small or the worker could not make the real device.
GfxDevice* CreateGfxDeviceClient(int renderer, uint32_t flags, uint32_t streamSize = 0, void* streamMemory = nullptr);
// Stream memory holds the two position headers and room for two streaming chunks, so that
// the writer fills one while the reader drains the other.
constexpr uint32_t kGfxMinStreamMemory = ThreadedStreamBuffer::kOverMemoryHeaderBytes + 2 * 4096;
// Installs the client factory of device creation (CreateClientGfxDevice).
void RegisterThreadedGfxDeviceClient();
// The record the client's statistics read-back fills: the fixed part of the real device's
// capabilities as the worker wrote it (DeviceCapabilitiesFixed), at most 288 bytes.
const uint8_t* GetSharedDeviceStats(uint32_t* outSize);
// Neither this nor GetSharedDeviceStats takes a device, so the record is one for the whole program
// and not one per client; storing from a second client replaces what the first one left.
void StoreSharedDeviceStats(const uint8_t* data, size_t size);

// Callers use it through the GfxDevice interface and need not know the mode. It holds its worker
// in a unique_ptr and pointers into its own buffers, so it cannot be copied and must stay at one
// address.
class GfxDeviceClient : public GfxDevice
{
public:
    // Takes no real device: m_RealDevice starts as null and is supplied through SetRealDevice, so
    // nothing that reaches the real device may run between the two.
    GfxDeviceClient(bool threaded, bool remote, uint32_t streamSize, void* streamMemory = nullptr);
    ~GfxDeviceClient() override;

    // The device is kept as a raw pointer, so its release is not automatic as the worker's is;
    // whoever changes the shutdown path has to keep track of who deletes it.
    void SetRealDevice(GfxDevice* device);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // Borrowed: ownership stays with the client, and the result is null whenever no worker is
    // held. Do not keep it beyond the client's life.
    GfxDeviceWorker* GetWorker() const { return m_Worker.get(); }
    void ReadbackStats();

    // Recording of display lists.
    bool OpenRecording();
    // Ends what OpenRecording began and hands the list back through the reference to a pointer. A
    // recording on which MarkNotReplayable was called carries that mark in its recorder.
    bool CloseRecording(ThreadedDisplayList*& outList);

    // --- GfxDevice ---
    void InvalidateState() override;
    // Empty in each mode: no record is written and the real device does not hear of it through
    // this call. The same holds for RecoverFromPluginEvent and ReloadResources.
    void PrepareForPluginEvent() override {}
    void RecoverFromPluginEvent() override {}
    void SetMaxBufferedFrames(int count) override;
    // An array parameter such as color[4] is only a pointer to the compiler, so the length is a
    // promise by the caller: four readable floats must stand behind it. This goes for the other
    // fixed-size float parameters of this class too.
    void Clear(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void SetInvertProjection(bool invert) override;
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // Takes a property reference and a sheet where SetBlendState takes the finished number. The
    // reference is what allows a recorded list to fetch the value again at each play instead of
    // freezing it.
    void RecordSetBlendState(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                             const Prismel::PropertySheet* sheet) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    // Answers from the client's copy without asking the worker. In threaded mode the result is
    // therefore what the caller last requested, which the real device may not have applied yet.
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserBackfaceMode(bool enable) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    // Not a plain copy like the getters after it: m_WorldView and m_DirtyBits are mutable so that
    // this const call can refresh the product when it is asked for, and matrix setters need not
    // multiply each time.
    void GetWorldViewMatrix(Matrix4x4f& out) const override;
    void GetWorldMatrix(Matrix4x4f& out) const override { out = m_World; }
    void GetViewMatrix(Matrix4x4f& out) const override { out = m_View; }
    void GetProjectionMatrix(Matrix4x4f& out) const override { out = m_Projection; }
    // Kept apart from m_Projection, so that a caller can read back either the matrix it gave or
    // the form meant for the device.
    void GetDeviceProjectionMatrix(Matrix4x4f& out) const override { out = m_DeviceProjection; }
    void SetInverseScaleFactor(float inverseScale) override;
    void SetWorldTransformKind(int scaleKind, bool mirrored) override;
    void SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial) override;
    void RecordSetMaterial(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                           const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                           const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet) override;
    void SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4], const float emissive[4],
                     float shininess) override;
    void RecordSetColor(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet) override;
    void SetColor(const float color[4]) override;
    void SetViewport(int x, int y, int width, int height) override;
    void GetViewport(int* outRect) const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    void DisableScissor() override;
    // Only the value 1 counts as enabled. The initial -1 therefore reads as disabled here, while
    // GetScissorState lets a caller tell it from other values.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    void GetScissorRect(int* outRect) const override;
    TextureCombinersHandle CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                  const Prismel::PropertySheet* sheet, bool hasVertexColor,
                                                  bool usesAddSpecular, const uint32_t* combinerWords = nullptr,
                                                  const Prismel::TextureStage* stages = nullptr) override;
    // The handle comes by reference, which lets the call clear the caller's variable; other copies
    // of the same handle are not reached and must not be used afterwards.
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet) override;
    void SetTexture(int programKind, int unit, int samplerUnit, TextureID texture, int dimension,
                    float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filter, int wrap, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override;
    void SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16]) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetMaterialProperties(const PropertyBlock& block) override;
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output) override;
    // The bracketed length is not checked by the compiler: the caller must pass an array with
    // kShaderKindCount entries, one per shader kind.
    void SetShadersMainThread(Prismel::SubProgram* const programs[kShaderKindCount],
                              const Prismel::PropertySheet* sheet) override;
    bool IsShaderActive(int programKind) const override;
    void DestroySubProgram(Prismel::SubProgram* subProgram) override;
    void SetConstantBufferInfo(int id, int size) override;
    // Works on a range, not on one light: with the eight slots of m_Lights, a startLight of 3
    // covers 3 to 7 and 0 covers the whole array.
    void DisableLights(int startLight) override;
    void SetLight(int light, const VertexLightData& data) override;
    void SetAmbient(const float ambient[4]) override;
    void RecordEnableFog(int fogMode, const ShaderPropertyRef& start, const ShaderPropertyRef& end,
                         const ShaderPropertyRef& density, const ShaderPropertyRef& color,
                         const Prismel::PropertySheet* sheet) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO& GetDynamicVBO() override;
    void BeginSkinning(int maxSkinCount) override;
    bool SkinMesh(SkinMeshInfo& skin, VBO* vbo) override;
    void EndSkinning() override;
    // The vertex buffer, matrix and transform type are given only to EndStaticBatching, so the
    // meshes added in between cannot be drawn completely until that call supplies them.
    void BeginStaticBatching(const ShaderChannelBindings& bindings, int topology) override;
    // The start is given in bytes but the length in indices. With 16-bit indices, a mesh that
    // begins at index 30 has firstIndexByte 60.
    void StaticBatchMesh(uint32_t firstVertex, uint32_t vertexCount, const IndexBufferData& indices,
                         uint32_t firstIndexByte, uint32_t indexCount) override;
    void EndStaticBatching(VBO& vbo, const Matrix4x4f& matrix, uint32_t transformType, uint32_t channelMask) override;
    // Here, unlike in static batching, each mesh brings its own matrix, and the vertex and index
    // limits are set at the start; the meshes added before EndDynamicBatching must stay within
    // them.
    void BeginDynamicBatching(const ShaderChannelBindings& bindings, uint32_t channelMask, uint32_t maxVertices,
                              uint32_t maxIndices, int topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                          uint32_t vertexCount, const IndexBufferData& indices, uint32_t firstIndexByte,
                          uint32_t indexCount) override;
    void EndDynamicBatching(uint32_t transformType) override;
    // The indices are 16 bits wide, so they can name vertices 0 to 65535 and no more within one
    // call.
    void DynamicBatchVertices(const Matrix4x4f& matrix, const void* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t packedColor) override;
    void AddBatchingStats(int triangles, int vertices, int drawCalls) override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool lastThisFrame) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* influences,
                              bool dirty) override;
    void UpdateSkinBonePoses(GPUSkinningInfo* info, int boneCount, const Matrix4x4f* poses) override;
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, uint32_t flags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 int dimension, int depthFormat, uint32_t flags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int face) override;
    void SetRenderTargetsWithFlags(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                                   int mipLevel, int face, uint32_t flags) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void RefreshSurfaceFlags(RenderSurfaceHandle& surface) override;
    void DiscardActiveRenderTargets() override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    // The handle wraps the client's own surface record, not a surface of the real device. With no
    // active depth record it is built from a null pointer.
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return RenderSurfaceHandle(m_ActiveDepth); }
    bool IsRenderTargetSizeSupported(int width, int height) const override;
    void SetSurfaceFlags(RenderSurfaceHandle surface, uint32_t flags, uint32_t keepFlags) override;
    intptr_t WrapNativeTexture(intptr_t nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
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
    uint64_t ReservedTextureQuery(TextureID texture, int a, int b, int c, int d, int e) override;
    void ReservedTextureUpdate(TextureID texture, int b, int c, int d, const void* data, int dataSize,
                               int last) override;
    bool PresentsAfterRendering() const override;
    void BeginFrame() override;
    void EndFrame() override;
    // Forwards a default-made handle, so both ways of presenting share one path and a change to
    // presenting belongs in PresentFrameOnSurface.
    void PresentFrame() override { PresentFrameOnSurface(RenderSurfaceHandle()); }
    void PresentFrameOnSurface(RenderSurfaceHandle surface) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    // Holds are counted in m_ContextHolds, so they can nest, and each AcquireContext needs its own
    // ReleaseContext before the worker's stream becomes current again.
    void AcquireContext() override;
    void ReleaseContext() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(int primitiveType) override;
    void ImmediateEnd() override;
    // The caller owns the destination and must make it large enough. At four bytes per pixel, a
    // 640 by 480 capture takes 640 * 480 * 4 = 1,228,800 bytes.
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
    void ReservedSyncCall(uint64_t argument) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    GfxDeviceStats& GetFrameStats() override;
    void RestoreFrameStats() override;
    void SynchronizeStats() override;
    void ReloadResources() override {}
    int GetDefaultRenderTextureFormat() const override;
    int GetDefaultHDRRenderTextureFormat() const override;
    void* GetNativeDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    uint32_t GetNativeTextureID(TextureID texture) override;
    void IssuePluginEvent(int eventID) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCounter(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void SetComputeTextureTarget(int index, TextureID texture) override;
    void SetComputeBufferTarget(int index, ComputeBufferID buffer) override;
    void ClearComputeTargets() override;
    intptr_t CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(intptr_t& program) override;
    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    // Writes count IDs to outBuffers, which must have that much room. The IDs are small numbers
    // that lead to handles through m_ConstantBuffers, not pointers cut to 32 bits.
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ComputeBufferID* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* buffers) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, uint32_t mask, size_t size,
                                      const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                      const int* bindings) override;
    // Four groups, each a count followed by the arrays it measures. With rwCount 2, rwBuffers,
    // rwCounters and rwUnits must each hold two entries, matched by index.
    void UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureUnits,
                                int samplerCount, const int* samplers, int bufferCount, const ComputeBufferID* buffers,
                                const int* bufferUnits, int rwCount, const ComputeBufferID* rwBuffers,
                                const ComputeBufferID* rwCounters, const int* rwUnits) override;
    void DispatchComputeProgram(intptr_t program, int x, int y, int z) override;
    void DrawWithoutVertexBuffer(int topology, int vertexCount, int instanceCount) override;
    // The vertex and instance counts lie in the buffer at the given offset, so the calling side
    // does not know them when it issues the draw.
    void DrawWithoutVertexBufferIndirect(int topology, ComputeBufferID buffer, uint32_t offset) override;
    void SetStereoTarget(int eye) override;
    int SetStereoCameraParam(int value) override;

    // --- used by the threaded objects ---
    bool IsSerializing() const { return m_Serializing; }
    bool IsThreadedClient() const { return m_Threaded; }
    bool IsRemote() const { return m_Remote; }
    int GetContextHolds() const { return m_ContextHolds; }
    // Returns the stream of buffer 0 even while a recording has made another stream current.
    ThreadedStreamBuffer& GetMainStream() { return m_Buffers[0].stream; }
    // Can be null, for example while the context is held, so check it before use.
    ThreadedStreamBuffer* GetCurrentStream() { return m_CurrentStream; }
    // Follows m_CurrentRecording as it is, and that pointer starts as null; call it only when a
    // recorder is current.
    DisplayListRecorder& GetCurrentRecording() { return *m_CurrentRecording; }
    // The stream records go to, or null when none can be written (a stopped worker).
    ThreadedStreamBuffer* Writer();
    // The id goes in front of the arguments, because it tells the reader which fields come next.
    // Order and types of the following writes must match the reading side exactly, or later
    // records are misread as well.
    void WriteCommand(GfxCommand id);
    template <class T>
    void Write(const T& value)
    {
        // The stream is asked for again with each value, and a null answer drops the value. Calls
        // made after the worker has stopped thus write nothing instead of filling a stream that
        // nobody drains.
        if (ThreadedStreamBuffer* s = Writer())
            s->WriteValueType(value);
    }
    void WriteRaw(const void* data, uint32_t size);
    // A data block after a record: streamed when larger than half the stream and not
    // recording, else copied in place at 4-byte alignment.
    void WriteDataBlock(const void* data, uint32_t size);
    // With an 8 MiB ring, WriteDataBlock chooses this for a 5 MiB block, while one of exactly 4
    // MiB is still copied in place. Sending in pieces lets a block pass that the ring could not
    // hold at once, but needs a reader draining it meanwhile, which a recording lacks.
    void WriteStreamed(const void* data, uint32_t size);
    // Records that are written but not submitted may still be unseen by the worker, so code that
    // depends on their effect must submit before it waits.
    void Submit();
    // Waits for the worker's reply; false when none will come (stopped worker, remote mode).
    bool WaitForReply();
    // Needs a current recorder. The mark is only set here, not cleared, so one unsuitable call is
    // enough to mark the whole recording.
    void MarkNotReplayable() { m_CurrentRecording->notReplayable = true; }
    // Restores the client's copies after a list played (fog and shader kinds).
    void RestoreAfterDisplayList(const ThreadedDisplayList& list);
    void PlayDisplayListNow(ThreadedDisplayList* list);
    uint32_t GetPresentCount() const { return m_PresentCount; }
    bool IsPresentPending() const { return m_PresentPending; }
    uint32_t GetTexGenPositionMask() const { return m_TexGenPosition; }
    uint32_t GetTexGenNormalMask() const { return m_TexGenNormal; }
    int GetScissorState() const { return m_ScissorState; }
    // m_FogParams is not declared in this class but comes from the base, so the mode returned is
    // the one held in the inherited copy.
    int GetFogModeCache() const { return m_FogParams.mode; }
    ClientRenderSurface* GetBackBufferColorRecord() const { return m_BackColor; }
    ClientRenderSurface* GetBackBufferDepthRecord() const { return m_BackDepth; }
    // Counts distinct descriptions, not create calls, because a map holds one entry per key. Three
    // blend, two depth, one stencil and one raster entry give 7.
    size_t GetStateRecordCount() const
    {
        return m_BlendMap.size() + m_DepthMap.size() + m_StencilMap.size() + m_RasterMap.size();
    }

private:
    // Holding the context leaves no stream current; the operations that test threaded rather
    // than serializing still reach the worker through the main stream then.
    class MainStreamWhileHeld
    {
    public:
        // Only the stream pointer is exchanged; m_Serializing and m_CurrentRecording keep their
        // values during the scope.
        explicit MainStreamWhileHeld(GfxDeviceClient& client) : m_Client(client), m_Saved(client.m_CurrentStream)
        {
            // A stream that is already current is left alone, so within a recording the writes
            // still go to the list and not to the main stream.
            if (m_Saved == nullptr)
                client.m_CurrentStream = &client.m_Buffers[0].stream;
        }
        // Puts the saved pointer back whatever happened in between, so a recording must not be
        // opened or closed across this scope. Scopes may nest: the inner one saves and restores
        // the main stream, the outer one restores null.
        ~MainStreamWhileHeld() { m_Client.m_CurrentStream = m_Saved; }
        // A copy would restore the pointer a second time, possibly after other code had changed
        // it.
        MainStreamWhileHeld(const MainStreamWhileHeld&) = delete;
        MainStreamWhileHeld& operator=(const MainStreamWhileHeld&) = delete;

    private:
        GfxDeviceClient& m_Client;
        ThreadedStreamBuffer* m_Saved;
    };
    // Keeps a stream together with the recorder for its patches and marks, so that switching to a
    // recording changes both current pointers to the same pair.
    struct CommandBuffer
    {
        ThreadedStreamBuffer stream;
        DisplayListRecorder recording;
    };
    void ResetCachedState();
    void UpdateTexGen(int unit, int texGen);
    void MarkActiveSurfaces(int mark, bool colors, bool depth);
    // Serves the calls with and without flags. withFlags is needed because a flags value of 0
    // passed on purpose could not otherwise be told from no flags at all.
    void SetRenderTargetsImpl(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                              int face, bool withFlags, uint32_t flags);
    // Callers hold the client's surface records, which mean nothing to the real device; they have
    // to be translated to its own handles before a call is passed on.
    RenderSurfaceHandle RealSurface(RenderSurfaceBase* surface, bool depth) const;
    bool StatsGathering() const { return m_Stats.IsMeasuring(); }
    // Makes a program's parameter set for a fog mode on the real device, waiting for the worker.
    void CreateShaderParameters(Prismel::SubProgram* program, int fogMode);
    // Stores count floats of a property reference in a slot of the stream, noting a patch
    // when the value is to be taken again at each play.
    void ResolveReference(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot, int count,
                          std::vector<DisplayListPatch>& patches, ThreadedStreamBuffer& stream);
    // Takes no patch list from its caller, unlike ResolveReference. The slot must have room for
    // one float and lie in the given stream.
    void ResolveFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                      ThreadedStreamBuffer& stream);
    void ResolveVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                       ThreadedStreamBuffer& stream);

    // Being const, it can only look an ID up in m_ConstantBuffers and cannot add an entry.
    ClientConstantBufferHandle* ConstantBufferHandle(ComputeBufferID buffer) const;

    GfxDevice* m_RealDevice = nullptr;
    // Members are destroyed in reverse order of declaration, so m_Buffers goes before this one.
    // The worker must have stopped reading the ring before the destructor's body ends.
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    bool m_Threaded = false;
    bool m_Remote = false;
    bool m_Serializing = false;
    int m_RecordingDepth = 0;
    CommandBuffer m_Buffers[2];
    // Points to a stream inside m_Buffers or is null; it owns nothing.
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    DisplayListRecorder* m_CurrentRecording = nullptr;
    std::unique_ptr<ThreadedDynamicVBO> m_DynamicVBO;
    // Constant-buffer handles by the IDs handed out for them: a handle's address does not fit
    // the 32-bit buffer ID the callers keep.
    std::map<ComputeBufferID, ClientConstantBufferHandle*> m_ConstantBuffers;
    // IDs are keys of the map above, so a number must not be handed out again while its entry is
    // still there.
    ComputeBufferID m_LastConstantBufferID = 0;
    // Descriptions that DescriptorOrder ranks as equal share one record. A field added to a
    // description must also take part in that order, or states that differ only there would be
    // merged.
    std::map<GfxBlendState, ClientBlendStateRecord*, DescriptorOrder<GfxBlendState>> m_BlendMap;
    std::map<GfxDepthState, ClientDepthStateRecord*, DescriptorOrder<GfxDepthState>> m_DepthMap;
    std::map<GfxStencilState, ClientStencilStateRecord*, DescriptorOrder<GfxStencilState>> m_StencilMap;
    std::map<GfxRasterState, ClientRasterStateRecord*, DescriptorOrder<GfxRasterState>> m_RasterMap;
    Matrix4x4f m_World, m_View, m_Projection, m_DeviceProjection, m_ViewProjection;
    mutable Matrix4x4f m_WorldView;
    // 7 is 1 + 2 + 4, so three flags start set and derived matrices count as stale before the
    // first use.
    mutable int m_DirtyBits = 7;
    int m_Viewport[4] = {};
    int m_Scissor[4] = {};
    int m_ScissorState = -1;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    // One bit per texture unit: a mask of 5 (binary 101) stands for units 0 and 2, and any nonzero
    // value answers the query across units.
    uint32_t m_TexGenPosition = 0;
    uint32_t m_TexGenNormal = 0;
    // Eight slots, so valid light indices run from 0 to 7.
    VertexLightData m_Lights[8];
    float m_Ambient[4] = {};
    // Borrowed pointers, null in slots without a target. A surface that is destroyed must not stay
    // listed here, since later calls use these records.
    ClientRenderSurface* m_ActiveColors[kMaxColorTargets] = {};
    ClientRenderSurface* m_ActiveDepth = nullptr;
    ClientRenderSurface* m_BackColor = nullptr;
    ClientRenderSurface* m_BackDepth = nullptr;
    int m_ContextHolds = 0;
    // Unsigned, so counting past 4,294,967,295 continues at 0.
    uint32_t m_FenceCounter = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    std::vector<uint8_t> m_Readback;
    // A vector keeps its capacity when it shrinks, so holding the buffer here avoids a new
    // allocation for each use. Its contents last only until the next use.
    std::vector<uint8_t> m_Scratch;
    // A starting mark and not a duration: the wait within the measured span is the later total
    // minus this, for example 14.0 - 12.5 = 1.5.
    double m_WriteWaitAtStatsBegin = 0.0;
    uint32_t m_SubmittedAt = 0;
};
