#pragma once
// Vertex buffers of the Metal device: a mesh's streams and indices (three copies of dynamic
// streams, rotated per map), the per-frame dynamic buffer handed out in chunks, the cache
// that turns a channel layout and the program's bindings into a vertex descriptor, and
// transient indices for quads and caller-supplied indices. Draws go through the device's
// set-up (MetalFrameDevice::setupDraw) on the open encoder.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/Metal/MetalFrame.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/GfxDevice/VBO.h"
#include "platform/metal/Metal.h"

struct MetalVertexDeclaration
{
    mtl::VertexDescriptorRef descriptor;
    bool readsDefaultBuffer = false;
};

// The vertex format of a channel format and dimension (0 when there is none).
uint32_t MetalVertexFormat(int format, int dimension);

class MetalVertexDeclarationCache
{
public:
    // positionMask and normalMask: the units whose texture coordinates the fixed-function
    // texgen takes from the position or the normal.
    const MetalVertexDeclaration* Get(const ShaderChannelBindings& bindings, const VertexChannelInfo channels[6],
                                      uint32_t packedStrides, uint32_t positionMask = 0, uint32_t normalMask = 0);
    // The channels of the mask laid out one after another in stream 0.
    const MetalVertexDeclaration* GetDynamic(const ShaderChannelBindings& bindings, uint32_t channelMask,
                                             uint32_t positionMask = 0, uint32_t normalMask = 0);
    // The layout of MetalImmediateVertex in buffer index 1.
    const MetalVertexDeclaration* GetImmediate(int unitCount, uint32_t sourceMask, uint32_t positionMask,
                                               uint32_t normalMask);
    size_t Size() const { return m_Declarations.size() + m_Immediate.size(); }

private:
    // Keyed by the channel bytes as a string: GCC 12 at -O3 warns falsely on the byte vectors'
    // three-way comparison.
    std::map<std::string, std::unique_ptr<MetalVertexDeclaration>> m_Declarations;
    std::map<std::vector<int32_t>, std::unique_ptr<MetalVertexDeclaration>> m_Immediate;
};

// One immediate-mode vertex: position, normal, colour (R, G, B, A bytes), four coordinates.
struct MetalImmediateVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float texCoords[4][3];
};
static_assert(sizeof(MetalImmediateVertex) == 76, "the immediate layout reads 76-byte vertices");

enum
{
    kMetalMaxTransientIndices = 64000,
    kMetalQuadIndexCount = 98280, // 16,380 quads
};
// Room for 16-bit indices in the current transient ring (at most 64,000); the caller advances
// the ring's used count. Null when no ring or buffer is available.
uint16_t* MetalAllocTransientIndices(uint32_t count, uint64_t* outBytes);
// Primitives drawn by n indices of an engine topology.
int MetalPrimitiveCount(int topology, uint32_t indexCount);

class MetalVBO : public VBO
{
public:
    MetalVBO(MetalFrameDevice& device, MetalVertexDeclarationCache& declarations);
    ~MetalVBO() override;

    void UpdateVertexData(const VertexBufferData& data) override;
    void UpdateIndexData(const IndexBufferData& data) override;
    void DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount, int topology,
                 uint32_t ignored, uint32_t vertexCount) override;
    // Indices past the transient limit are drawn in further draws, split at primitive
    // boundaries (strips overlap so that no primitive is lost).
    void DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                           int topology, uint32_t firstVertex, uint32_t endVertex, uint32_t vertexCount) override;
    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int) override {}
    bool VertexBufferNeedsRefill() const override { return false; }
    int BufferObjectBytes() const override;
    // The vertices live in shared buffers only; no CPU copy is kept.
    uint64_t GetRuntimeMemorySize() const override { return 0; }

    int GetCurrentSet() const { return m_CurrentSet; }
    const mtl::BufferRef& GetBuffer(int set, int stream) const { return m_Vertex[set][stream]; }
    uint32_t GetPackedStrides() const { return m_PackedStrides; }

private:
    bool PrepareDraw(const ShaderChannelBindings& bindings);
    bool HasDynamicStream() const;

    MetalFrameDevice& m_Device;
    MetalVertexDeclarationCache& m_Declarations;
    mtl::BufferRef m_Vertex[3][kMaxVertexStreams];
    mtl::BufferRef m_Index;
    uint32_t m_IndexBytes = 0;
    VertexChannelInfo m_Channels[6];
    uint32_t m_Vertices = 0;
    uint32_t m_PackedStrides = 0;
    int m_CurrentSet = 0;
    int m_Sets = 1;
};

class DynamicMetalVBO : public DynamicVBO
{
public:
    enum
    {
        kVertexRingBytes = 1048576,
        kIndexRingBytes = 65536,
    };
    DynamicMetalVBO(MetalFrameDevice& device, MetalVertexDeclarationCache& declarations);
    bool GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind, void** outVertices,
                  void** outIndices) override;
    void ReleaseChunk(uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const ShaderChannelBindings& bindings) override;
    void StartFrame(int frame, int completedFrame);

    const MetalTransientIndexRing& CurrentVertexRing() const { return *m_VertexRing; }
    // Immediate-mode vertices: mode 0 triangles, 1 triangle strip, 2 quads, 3 lines; other
    // modes draw nothing.
    void DrawImmediate(int mode, int unitCount, const ShaderChannelBindings& bindings, uint32_t count,
                       const MetalImmediateVertex* vertices, uint32_t positionMask = 0, uint32_t normalMask = 0);

private:
    MetalFrameDevice& m_Device;
    MetalVertexDeclarationCache& m_Declarations;
    MetalTransientIndexRing m_VertexRings[3];
    MetalTransientIndexRing m_IndexRings[3];
    MetalTransientIndexRing* m_VertexRing;
    MetalTransientIndexRing* m_IndexRing;
    uint64_t m_VertexOffset = 0;
    uint64_t m_IndexOffset = 0;
    uint32_t m_Stride = 0;
    mtl::BufferRef m_QuadIndices;
    const mtl::BufferRef& QuadIndices();
};
