#pragma once
// The objects the threaded client hands out at once while the worker makes (or uses) the
// real ones: client state records, combiner records, render surfaces, vertex buffers, the
// dynamic vertex buffer and recorded display lists with their property patches.
#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/BufferedVBO.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/TexEnv.h"

class GfxDeviceClient;

struct ClientBlendStateRecord : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDepthStateRecord : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientStencilStateRecord : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientRasterStateRecord : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

// Copies of a pass's texture environments and the real combiners made from them.
struct ClientCombinerRecord
{
    TextureCombinersHandle real;
    std::vector<Prismel::TexEnv> environments;
    std::vector<const Prismel::TexEnv*> environmentPointers;
    // The pass's stages: each draw takes their textures and colours from the sheet it is given.
    std::vector<Prismel::TextureStage> stages;
    // The stages' colour and alpha combiner words, in pairs; empty when none were given.
    std::vector<uint32_t> combinerWords;
    int32_t count = 0;
};

enum SurfaceUsageMark
{
    kSurfaceUsageNone = 0,
    kSurfaceUsageCleared = 1,
    kSurfaceUsageDrawn = 2,
    kSurfaceUsageLeftWithContents = 3,
};

struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle real;
    int32_t depthFormat = 0;
    // The colour format the record was made with (-1 for depth and back-buffer records): the
    // client answers format queries from it, never from the real surface the worker fills.
    int32_t colorFormat = -1;
    int32_t usageMark = kSurfaceUsageNone;
    bool colorBackBuffer = false;
};

// Handle cells of the compute family: the real object lives with the worker.
struct ClientComputeProgramHandle
{
    intptr_t real = 0;
};
struct ClientConstantBufferHandle
{
    ComputeBufferID real = 0;
    uint32_t size = 0;
};

// The client's wrapper of a real skinning info: the destination buffer is the client's, the
// other settings are the real info's, and skinning itself goes through device records.
class ClientGPUSkinningInfo : public GPUSkinningInfo
{
public:
    explicit ClientGPUSkinningInfo(GPUSkinningInfo* real) : m_Real(real) {}
    int GetVertexCount() const override { return m_Real->GetVertexCount(); }
    uint32_t GetChannelMask() const override { return m_Real->GetChannelMask(); }
    int GetStride() const override { return m_Real->GetStride(); }
    VBO* GetDestVBO() const override { return m_Dest; }
    int GetBonesPerVertex() const override { return m_Real->GetBonesPerVertex(); }
    void SetVertexCount(int count) override { m_Real->SetVertexCount(count); }
    void SetChannelMask(uint32_t mask) override { m_Real->SetChannelMask(mask); }
    void SetStride(int stride) override { m_Real->SetStride(stride); }
    void SetDestVBO(VBO* vbo) override { m_Dest = vbo; }
    void SetBonesPerVertex(int bones) override { m_Real->SetBonesPerVertex(bones); }
    void UpdateSourceData(const void*, const void*, bool) override {}
    void UpdateSourceBones(int, const Matrix4x4f*) override {}
    void SkinToDestVBO(bool) override {}

    GPUSkinningInfo* GetReal() const { return m_Real; }

private:
    GPUSkinningInfo* m_Real;
    VBO* m_Dest = nullptr;
};

// A mesh buffer of the client: records in threaded mode, the real buffer otherwise. The
// real buffer is named by a heap cell that the worker fills and frees. In threaded mode it
// keeps a copy of its dynamic streams only (modes 1 and 2): those are the ones a caller maps,
// and their bytes go to the worker on unmapping.
class ThreadedVBO : public BufferedVBO
{
public:
    explicit ThreadedVBO(GfxDeviceClient& client);
    ~ThreadedVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t ignored, uint32_t vertexCount) override;
    void DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int topology, uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount) override;
    void RebuildAfterContextLoss() override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    bool VertexBufferNeedsRefill() const override;
    bool IndexBufferNeedsRefill() const override;
    void SetStreamUsage(int stream, int mode) override;
    void SetIndexUsageDynamic(bool dynamic) override;
    int BufferObjectBytes() const override;
    // The device lost its buffers: both must be filled again before the next draw.
    void ForgetBufferObjects() override { MarkBuffersLost(); }
    void PrepareAsSkinTarget() override;
    void SetDropCopyAfterUpload(bool drop) override { m_DiscardSourceData = drop; }

    VBO** GetCell() const { return m_Cell; }
    VBO* GetDirect() const { return m_Direct; }
    void MarkBuffersLost() { m_VertexLost = m_IndexLost = true; }
    // Streams rewritten every frame (mode 2) must be filled again; the others survive.
    void MarkDynamicStreamsLost();

private:
    GfxDeviceClient& m_Client;
    VBO** m_Cell = nullptr;
    VBO* m_Direct = nullptr;
    bool m_Threaded = false;
    uint32_t m_VertexDataSize = 0;
    uint32_t m_IndexDataSize = 0;
    bool m_DiscardSourceData = false;
    bool m_VertexLost = false;
    bool m_IndexLost = false;
};

// The client's dynamic vertex buffer in threaded mode: chunks are staged on the calling
// thread and shipped with their release.
class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ShaderChannelBindings& bindings) override;

    uint32_t GetStride() const { return m_Stride; }

private:
    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_Stride = 0;
    bool m_WantsIndices = false;
    bool m_ChunkValid = false;
};

// One value of a recorded list that is looked up again at each play.
struct DisplayListPatch
{
    int32_t nameID = -1;
    const float* storage = nullptr; // null: looked up by name in the global sheet at each play
                                    // (a 64-bit value's patch points at its 8 bytes)
    uint64_t offset = 0;
};

// One texture binding of a recorded list that is computed again at each play.
struct DisplayListTexturePatch
{
    enum
    {
        kPatchBinding = 1, // the texture, mip bias and flags (the identity bit stays as recorded)
        kPatchMatrix = 2,  // the 64-byte texture matrix
    };
    int32_t nameID = -1;
    int32_t dimension = 0;
    // A texture-matrix property read again at each play (-1: the environment's own matrix),
    // and the unit the binding is for.
    int32_t matrixName = -1;
    int32_t unit = 0;
    // The device's built-in environment; null: found again by name in the global sheet, whose
    // environments move as it grows.
    const Prismel::TexEnv* env = nullptr;
    uint64_t offset = 0;
    int32_t flags = 0;
};

// The recording side of a command buffer: the patches, flags and fog mark of one level.
class DisplayListRecorder
{
public:
    void Reset();

    std::vector<DisplayListPatch> floatPatches;
    std::vector<DisplayListPatch> vectorPatches;
    std::vector<DisplayListPatch> matrixPatches;
    std::vector<DisplayListTexturePatch> texturePatches;
    std::vector<DisplayListPatch> bufferPatches;
    // Lists called while recording; the recorded list keeps a reference to each.
    std::vector<class ThreadedDisplayList*> children;
    bool notReplayable = false;
    bool shadersSet = false;
    bool shaderActive[kShaderKindCount] = {};
    int32_t fogMark = -1;
};

// A recorded sequence of records, played any number of times with fresh property values.
// Reference counted between the main thread and the worker.
class ThreadedDisplayList
{
public:
    ThreadedDisplayList(const uint8_t* bytes, uint32_t size, const DisplayListRecorder& recorder);

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Plays the list on the client it was recorded with.
    void Call(GfxDeviceClient& client);

    // Current values of the patches in stream order (floats, vectors, matrices, texture
    // bindings, 8-byte).
    uint32_t GetPatchValueBytes() const;
    void WritePatchValues(class ThreadedStreamBuffer& stream) const;
    // The reader's side: takes the patch values from the stream into the bytes.
    bool ApplyFromStream(class ThreadedStreamBuffer& stream);
    void ApplyDirect();

    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }
    uint8_t* GetMutableBytes() { return m_Bytes.data(); }
    const DisplayListRecorder& GetRecorder() const { return m_Patches; }
    int32_t GetFogState() const { return m_FogState; }
    const GfxFogParams& GetFogCopy() const { return m_FogCopy; }

private:
    ~ThreadedDisplayList();
    void PatchFogCopy();

    std::atomic<int> m_RefCount{1};
    std::vector<uint8_t> m_Bytes;
    DisplayListRecorder m_Patches;
    int32_t m_FogState = -1;
    GfxFogParams m_FogCopy;
};
