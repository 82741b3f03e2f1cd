#pragma once
// Vertex buffer interfaces of every device: VBO, the buffer of one mesh with four vertex
// streams and an index buffer, linked into its device's list of live buffers; DynamicVBO,
// the device's single per-frame buffer handed out in chunks.
#include <cstddef>
#include <cstdint>

struct ShaderChannelBindings;

enum { kMaxVertexStreams = 4 };

struct VertexStreamMapping
{
    uint32_t channelMask = 0;
    int stride = 0;
    int vertexCount = 0;
    void* pointer = nullptr;
};

struct VertexChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

struct VertexStreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

// What a mesh hands to VBO::UpdateVertexData.
struct VertexBufferData
{
    VertexChannelInfo channels[6];
    VertexStreamInfo streams[kMaxVertexStreams];
    int vertexCount = 0;
    // Bytes of the block at buffer; it fills the gap before the pointer, so the description
    // keeps its 88 bytes in the command stream.
    uint32_t dataSize = 0;
    uint8_t* buffer = nullptr;
};

struct IndexBufferData
{
    const uint16_t* indices = nullptr;
    int count = 0;
    // Bit t set for each topology t the indices are drawn with.
    uint32_t topologyMask = 0;
};

class VBO
{
public:
    VBO();
    virtual ~VBO();

    virtual void UpdateVertexData(const VertexBufferData& data) = 0;
    virtual void UpdateIndexData(const IndexBufferData& data) = 0;
    virtual void DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                         int topology, uint32_t ignored, uint32_t vertexCount) = 0;
    // Draws the given 16-bit indices over vertices firstVertex to endVertex - 1.
    virtual void DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices,
                                   uint32_t indexCount, int topology, uint32_t firstVertex, uint32_t endVertex,
                                   uint32_t vertexCount) = 0;
    virtual void RebuildAfterContextLoss() {}
    virtual bool MapVertexStream(VertexStreamMapping& out, int stream) = 0;
    virtual void UnmapVertexStream(int stream) = 0;
    virtual bool StreamIsMapped(int stream) const { return m_StreamMapped[stream] != 0; }
    virtual bool VertexBufferNeedsRefill() const = 0;
    virtual bool IndexBufferNeedsRefill() const { return false; }
    virtual bool KeepsVerticesInClientMemory() const { return false; }
    virtual bool KeepsIndicesInClientMemory() const { return false; }
    virtual void DropVertexCopy() {}
    virtual void SetDropCopyAfterUpload(bool) {}
    virtual void SetStreamUsage(int stream, int mode) { m_StreamMode[stream] = static_cast<uint8_t>(mode); }
    virtual void SetIndexUsageDynamic(bool dynamic) { m_IndicesDynamic = dynamic ? 1 : 0; }
    virtual int BufferObjectBytes() const = 0;
    virtual void ForgetBufferObjects() {}
    virtual void PrepareAsSkinTarget() {}
    // Bytes the buffer keeps in CPU memory for its own copy of the vertices.
    virtual uint64_t GetRuntimeMemorySize() const = 0;

    int GetStreamMode(int stream) const { return m_StreamMode[stream]; }
    // Whether one of the four streams has exactly this channel mask and a non-zero stride.
    bool HasStreamForChannels(uint32_t channelMask) const;
    // Copies vertex count x stride bytes of the stream from the buffer's CPU copy; nothing
    // when the buffer keeps none. Answers the bytes copied.
    size_t CopyChannelData(void* destination, int stream) const;
    // Copied from the mesh right after creation; its meaning is the device's.
    void SetBufferFlag(bool flag) { m_BufferFlag = flag ? 1 : 0; }
    bool GetBufferFlag() const { return m_BufferFlag != 0; }

    // Links of the owning device's circular list of live buffers (LinkVBO, UnlinkVBO).
    VBO* m_ListPrev = nullptr;
    VBO* m_ListNext = nullptr;

protected:
    uint8_t m_StreamMode[kMaxVertexStreams] = {};
    uint8_t m_StreamMapped[kMaxVertexStreams] = {};
    uint8_t m_IndicesDynamic = 0;
    uint8_t m_BufferFlag = 0;
    // Stream layout and the CPU copy of the vertices, kept by the buffers that have one.
    VertexStreamInfo m_Streams[kMaxVertexStreams];
    int m_VertexCount = 0;
    const uint8_t* m_ClientVertexData = nullptr;
};

enum DynamicChunkKind
{
    kDrawIndexedTriangles = 0,
    kDrawTriangleStrip = 1,
    kDrawQuads = 2,
    kDrawIndexedTriangleStrip = 3,
    kDrawIndexedLines = 4,
    kDrawIndexedPoints = 5,
    kDrawIndexedQuads = 6,
};

class DynamicVBO
{
public:
    DynamicVBO() = default;
    virtual ~DynamicVBO() = default;
    // Reserves room for at most that many vertices of the mask's layout and indices; false
    // when it cannot, and then nothing may be written or committed.
    virtual bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind,
                          void** outVertices, void** outIndices) = 0;
    virtual void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) = 0;
    virtual void DrawChunk(const ShaderChannelBindings& bindings) = 0;
    virtual void Recreate() {}

protected:
    uint32_t m_LastChunkChannelMask = 0;
    uint32_t m_LastChunkVertices = 0;
    uint32_t m_LastChunkIndices = 0;
    int m_LastChunkKind = 0;
    bool m_LendsChunk = false;
};
