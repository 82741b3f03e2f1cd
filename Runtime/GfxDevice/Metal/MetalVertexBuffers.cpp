#include "Runtime/GfxDevice/Metal/MetalVertexBuffers.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/MetalFog.h"
#include "base/Logging.h"

uint32_t MetalVertexFormat(int format, int dimension)
{
    switch (format)
    {
        case kChannelFormatFloat:
            return dimension >= 1 && dimension <= 4 ? static_cast<uint32_t>(27 + dimension) : 0;
        case kChannelFormatFloat16:
            return dimension >= 2 && dimension <= 4 ? static_cast<uint32_t>(23 + dimension) : 0;
        case kChannelFormatColor:
            return 9;
        case kChannelFormatByte:
            return dimension >= 2 && dimension <= 4 ? static_cast<uint32_t>(dimension - 1) : 0;
        default:
            return 0;
    }
}

int MetalPrimitiveCount(int topology, uint32_t n)
{
    const int count = static_cast<int>(n);
    switch (topology)
    {
        case 0: return count / 3;
        case 1: return std::max(count - 2, 0);
        case 2: return (count / 4) * 2;
        case 3: return count / 2;
        case 4: return std::max(count - 1, 0);
        case 5: return count;
        default: return 0;
    }
}

// ---- Declarations -----------------------------------------------------------------------
const MetalVertexDeclaration* MetalVertexDeclarationCache::Get(const ShaderChannelBindings& bindings,
                                                               const VertexChannelInfo channels[6],
                                                               uint32_t packedStrides, uint32_t positionMask,
                                                               uint32_t normalMask)
{
    std::string key(4 + sizeof(bindings.channels) + 6 * 4 + 8, '\0');
    std::memcpy(key.data(), &packedStrides, 4);
    std::memcpy(key.data() + 4, bindings.channels, sizeof(bindings.channels));
    for (int c = 0; c < 6; ++c)
    {
        char* at = key.data() + 4 + sizeof(bindings.channels) + 4 * c;
        at[0] = static_cast<char>(channels[c].stream), at[1] = static_cast<char>(channels[c].offset),
        at[2] = static_cast<char>(channels[c].format), at[3] = static_cast<char>(channels[c].dimension);
    }
    std::memcpy(key.data() + key.size() - 8, &positionMask, 4);
    std::memcpy(key.data() + key.size() - 4, &normalMask, 4);
    auto found = m_Declarations.find(key);
    if (found != m_Declarations.end())
        return found->second.get();

    auto declaration = std::make_unique<MetalVertexDeclaration>();
    declaration->descriptor = std::make_shared<mtl::VertexDescriptor>();
    mtl::VertexDescriptor& d = *declaration->descriptor;
    bool streamUsed[4] = {};
    // Programs read inputs 1..12 (attributes numbered in input order), or else 13..28.
    bool lowScheme = false;
    for (int input = 1; input <= 12; ++input)
        lowScheme = lowScheme || bindings.channels[input] < 6;
    const int first = lowScheme ? 1 : 13;
    const int last = lowScheme ? 12 : kVertexCompTargetCount - 1;
    int attribute = 0;
    for (int input = first; input <= last; ++input)
    {
        int channel = bindings.GetSourceForTarget(input);
        if (lowScheme && input >= 5)
        {
            const int unit = input - 5;
            if (unit < 32 && ((positionMask >> unit) & 1u))
                channel = kShaderChannelVertex;
            else if (unit < 32 && ((normalMask >> unit) & 1u))
                channel = kShaderChannelNormal;
        }
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const int index = lowScheme ? attribute++ : input - 13;
        VertexChannelInfo info = channels[channel];
        uint64_t bufferIndex = static_cast<uint64_t>(info.stream) + 1;
        if (info.dimension == 0)
        {
            // Absent from the buffer: the default (1, 1, 1, 1) at buffer index 5.
            info = VertexChannelInfo{4, 0, kChannelFormatFloat, 4};
            bufferIndex = 5;
            declaration->readsDefaultBuffer = true;
        }
        else if (info.stream < 4)
            streamUsed[info.stream] = true;
        mtl::VertexAttribute& a = d.attributes[index];
        a.used = true;
        a.format = MetalVertexFormat(info.format, info.dimension);
        a.offset = info.offset;
        a.bufferIndex = bufferIndex;
    }
    for (int stream = 0; stream < 4; ++stream)
    {
        const uint32_t stride = (packedStrides >> (8 * stream)) & 0xFFu;
        if (streamUsed[stream] && stride != 0)
            d.layouts[stream + 1] = mtl::VertexBufferLayout{true, stride, 1, 1};
    }
    if (declaration->readsDefaultBuffer)
        d.layouts[5] = mtl::VertexBufferLayout{true, 16, 0, 0};
    const MetalVertexDeclaration* result = declaration.get();
    m_Declarations[key] = std::move(declaration);
    return result;
}

const MetalVertexDeclaration* MetalVertexDeclarationCache::GetDynamic(const ShaderChannelBindings& bindings,
                                                                      uint32_t channelMask, uint32_t positionMask,
                                                                      uint32_t normalMask)
{
    VertexChannelInfo channels[6];
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!(channelMask & (1u << c)))
            continue;
        channels[c] = VertexChannelInfo{0, static_cast<uint8_t>(offset), static_cast<uint8_t>(VertexChannelFormat(c)),
                                        static_cast<uint8_t>(VertexChannelDimension(c))};
        offset += static_cast<uint32_t>(VertexChannelByteSize(c));
    }
    return Get(bindings, channels, offset & 0xFFu, positionMask, normalMask);
}

const MetalVertexDeclaration* MetalVertexDeclarationCache::GetImmediate(int unitCount, uint32_t sourceMask,
                                                                        uint32_t positionMask, uint32_t normalMask)
{
    const std::vector<int32_t> key{unitCount, static_cast<int32_t>(sourceMask), static_cast<int32_t>(positionMask),
                                   static_cast<int32_t>(normalMask)};
    auto found = m_Immediate.find(key);
    if (found != m_Immediate.end())
        return found->second.get();
    auto declaration = std::make_unique<MetalVertexDeclaration>();
    declaration->descriptor = std::make_shared<mtl::VertexDescriptor>();
    mtl::VertexDescriptor& d = *declaration->descriptor;
    int attribute = 0;
    const auto add = [&](uint32_t format, uint64_t offset, uint64_t buffer) {
        d.attributes[attribute++] = mtl::VertexAttribute{true, format, offset, buffer};
    };
    if (sourceMask & kShaderChannelMaskVertex)
        add(30, 0, 1);
    if (sourceMask & kShaderChannelMaskNormal)
        add(30, 12, 1);
    if (sourceMask & kShaderChannelMaskColor)
        add(9, 24, 1);
    const auto unitOffset = [&](int unit) -> uint64_t {
        if ((positionMask >> unit) & 1u)
            return 0;
        if ((normalMask >> unit) & 1u)
            return 12;
        return 28 + 12 * static_cast<uint64_t>(unit);
    };
    if (unitCount < 1)
    {
        const uint32_t uvMasks[2] = {kShaderChannelMaskTexCoord0, kShaderChannelMaskTexCoord1};
        for (int unit = 0; unit < 2; ++unit)
            if ((sourceMask & uvMasks[unit]) || (((positionMask | normalMask) >> unit) & 1u))
                add(30, unitOffset(unit), 1);
    }
    else
        for (int unit = 0; unit < unitCount && unit < 4; ++unit)
            add(30, unitOffset(unit), 1);
    if (sourceMask & kShaderChannelMaskTangent)
    {
        add(31, 0, 5);
        declaration->readsDefaultBuffer = true;
        d.layouts[5] = mtl::VertexBufferLayout{true, 16, 0, 0};
    }
    d.layouts[1] = mtl::VertexBufferLayout{true, sizeof(MetalImmediateVertex), 1, 1};
    const MetalVertexDeclaration* result = declaration.get();
    m_Immediate[key] = std::move(declaration);
    return result;
}

// ---- Transient indices ------------------------------------------------------------------
uint16_t* MetalAllocTransientIndices(uint32_t count, uint64_t* outBytes)
{
    MetalTransientIndexRing* ring = GetMetalFrameState().currentRing;
    const uint64_t bytes = std::min<uint64_t>(static_cast<uint64_t>(count) * 2, 2 * kMetalMaxTransientIndices);
    if (outBytes)
        *outBytes = bytes;
    if (ring == nullptr)
        return nullptr;
    if (!ring->buffer)
    {
        ring->buffer = MetalNewBuffer(nullptr, std::max<uint64_t>(bytes, 131072));
        ring->capacity = ring->buffer ? ring->buffer->length() : 0;
        ring->used = 0;
    }
    MetalReserveTransientIndices(*ring, bytes);
    return reinterpret_cast<uint16_t*>(MetalBufferContents(ring->buffer, ring->used));
}

// ---- Mesh buffers -----------------------------------------------------------------------
MetalVBO::MetalVBO(MetalFrameDevice& device, MetalVertexDeclarationCache& declarations)
    : m_Device(device), m_Declarations(declarations)
{
}

MetalVBO::~MetalVBO() = default;

bool MetalVBO::HasDynamicStream() const
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_StreamMode[s] == 2 && m_Streams[s].channelMask != 0)
            return true;
    return false;
}

void MetalVBO::UpdateVertexData(const VertexBufferData& data)
{
    m_PackedStrides = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_Streams[s] = data.streams[s];
    m_Sets = HasDynamicStream() ? 3 : 1;
    const uint32_t vertices = static_cast<uint32_t>(std::max(data.vertexCount, 0));
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const uint64_t length = static_cast<uint64_t>(vertices) * data.streams[s].stride;
        if (length != 0 && data.buffer)
        {
            for (int set = 0; set < m_Sets; ++set)
                MetalUpdateBuffer(m_Vertex[set][s], false, data.buffer + data.streams[s].offset, length);
            m_PackedStrides |= (data.streams[s].stride & 0xFFu) << (8 * s);
        }
        else
            for (auto& set : m_Vertex)
                set[s].reset();
        for (int set = m_Sets; set < 3; ++set)
            m_Vertex[set][s].reset();
    }
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    m_Vertices = vertices;
    m_VertexCount = data.vertexCount;
}

void MetalVBO::UpdateIndexData(const IndexBufferData& data)
{
    if (data.indices && data.count > 0)
    {
        MetalUpdateBuffer(m_Index, false, data.indices, static_cast<uint64_t>(data.count) * 2);
        m_IndexBytes = static_cast<uint32_t>(data.count) * 2;
    }
    else
        m_Index.reset();
}

bool MetalVBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    if (stream < 0 || stream >= kMaxVertexStreams)
        return false;
    m_CurrentSet = HasDynamicStream() ? (m_CurrentSet + 1) % 3 : 0;
    const mtl::BufferRef& buffer = m_Vertex[m_CurrentSet][stream];
    if (!buffer)
    {
        ConsolePrintf("metal: attempt to map null vertex buffer\n");
        return false;
    }
    out.pointer = buffer->contents();
    out.channelMask = m_Streams[stream].channelMask;
    out.stride = static_cast<int>(m_Streams[stream].stride);
    out.vertexCount = static_cast<int>(m_Vertices);
    return true;
}

int MetalVBO::BufferObjectBytes() const
{
    uint32_t strides = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        strides += (m_PackedStrides >> (8 * s)) & 0xFFu;
    return static_cast<int>(m_IndexBytes + m_Vertices * strides);
}

bool MetalVBO::PrepareDraw(const ShaderChannelBindings& bindings)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (m_Vertex[m_CurrentSet][s])
            m_Device.BindVertexBuffer(m_Vertex[m_CurrentSet][s], 0, s);
    const MetalVertexDeclaration* declaration = m_Declarations.Get(bindings, m_Channels, m_PackedStrides);
    if (declaration->readsDefaultBuffer)
        m_Device.BindDefaultColorBuffer();
    return m_Device.setupDraw ? m_Device.setupDraw(declaration) : false;
}

void MetalVBO::DrawVBO(const ShaderChannelBindings& bindings, uint32_t firstIndexByte, uint32_t indexCount,
                       int topology, uint32_t, uint32_t vertexCount)
{
    // A buffer never given indices draws nothing; one whose indices were released says so.
    if (m_IndexBytes == 0 || indexCount == 0)
        return;
    if (!m_Vertex[m_CurrentSet][0] || !m_Index)
    {
        ConsolePrintf("metal: VB or IB is null\n");
        return;
    }
    if (!PrepareDraw(bindings))
        return;
    mtl::RenderCommandEncoder* encoder = GetMetalFrameState().encoder.get();
    if (!encoder)
        return;
    if (topology == 2)
    {
        const uint32_t quads = indexCount / 4;
        uint64_t room = 0;
        uint16_t* triangles = MetalAllocTransientIndices(quads * 6, &room);
        MetalTransientIndexRing* ring = GetMetalFrameState().currentRing;
        if (!triangles || !ring || firstIndexByte + static_cast<uint64_t>(quads) * 8 > m_IndexBytes)
            return;
        const uint16_t* source =
            reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(m_Index->contents()) + firstIndexByte);
        const uint16_t* end = QuadIndicesToTriangles(triangles, room, source, quads);
        const uint64_t written = static_cast<uint64_t>(end - triangles);
        const uint64_t offset = ring->used;
        ring->used += MetalAlignTransientLength(written * 2);
        encoder->drawIndexedPrimitives(MetalPrimitiveType(0), written, 0, ring->buffer, offset);
    }
    else
    {
        if (firstIndexByte + static_cast<uint64_t>(indexCount) * 2 > m_IndexBytes)
            return;
        encoder->drawIndexedPrimitives(MetalPrimitiveType(topology), indexCount, 0, m_Index, firstIndexByte);
    }
    m_Device.CountDraw(MetalPrimitiveCount(topology, indexCount), static_cast<int>(vertexCount));
}

void MetalVBO::DrawCustomIndexed(const ShaderChannelBindings& bindings, const uint16_t* indices, uint32_t indexCount,
                                 int topology, uint32_t, uint32_t, uint32_t vertexCount)
{
    if (!m_Vertex[m_CurrentSet][0])
    {
        ConsolePrintf("metal: VB is null\n");
        return;
    }
    if (indices == nullptr || indexCount == 0 || !PrepareDraw(bindings))
        return;
    // A list past the transient room is drawn in pieces rather than cut short, which would lose
    // part of the mesh. Whole primitives per draw; strips carry their last indices into the
    // next draw (an even step keeps the triangle strip's winding).
    uint32_t step = kMetalMaxTransientIndices, overlap = 0;
    switch (topology)
    {
        case 0: step = 63999; break;
        case 1: overlap = 2; break;
        case 3: step = 64000; break;
        case 4: overlap = 1; break;
        default: break;
    }
    for (uint32_t start = 0; start < indexCount;)
    {
        const uint32_t count = std::min<uint32_t>(step, indexCount - start);
        uint64_t bytes = 0;
        uint16_t* room = MetalAllocTransientIndices(count, &bytes);
        MetalTransientIndexRing* ring = GetMetalFrameState().currentRing;
        mtl::RenderCommandEncoder* encoder = GetMetalFrameState().encoder.get();
        if (!room || !ring || !encoder)
            return;
        std::memcpy(room, indices + start, static_cast<size_t>(count) * 2);
        encoder->drawIndexedPrimitives(MetalPrimitiveType(topology), count, 0, ring->buffer, ring->used);
        ring->used += MetalAlignTransientLength(static_cast<uint64_t>(count) * 2);
        m_Device.CountDraw(MetalPrimitiveCount(topology, count), static_cast<int>(vertexCount));
        if (start + count >= indexCount)
            break;
        start += count - overlap;
    }
}

// ---- The dynamic buffer -----------------------------------------------------------------
DynamicMetalVBO::DynamicMetalVBO(MetalFrameDevice& device, MetalVertexDeclarationCache& declarations)
    : m_Device(device), m_Declarations(declarations), m_VertexRing(&m_VertexRings[0]), m_IndexRing(&m_IndexRings[0])
{
    for (int i = 0; i < 3; ++i)
    {
        m_VertexRings[i].buffer = MetalNewBuffer(nullptr, kVertexRingBytes);
        m_VertexRings[i].capacity = m_VertexRings[i].buffer ? kVertexRingBytes : 0;
        m_IndexRings[i].buffer = MetalNewBuffer(nullptr, kIndexRingBytes);
        m_IndexRings[i].capacity = m_IndexRings[i].buffer ? kIndexRingBytes : 0;
    }
}

void DynamicMetalVBO::StartFrame(int frame, int completedFrame)
{
    for (MetalTransientIndexRing* rings : {m_VertexRings, m_IndexRings})
    {
        MetalTransientIndexRing& ring = rings[((frame % 3) + 3) % 3];
        if (completedFrame < ring.frame)
            ring.capacity = 0;
        ring.frame = frame;
        ring.used = 0;
        (rings == m_VertexRings ? m_VertexRing : m_IndexRing) = &ring;
    }
}

bool DynamicMetalVBO::GetChunk(uint32_t channelMask, uint32_t maxVertices, uint32_t maxIndices, int kind,
                               void** outVertices, void** outIndices)
{
    m_LendsChunk = true;
    m_LastChunkChannelMask = channelMask;
    m_LastChunkKind = kind;
    m_Stride = static_cast<uint32_t>(VertexStrideForChannelMask(channelMask));
    const uint64_t vertexBytes = static_cast<uint64_t>(m_Stride) * (maxVertices == 0 ? 8 : maxVertices);
    MetalReserveTransientIndices(*m_VertexRing, vertexBytes);
    m_VertexOffset = m_VertexRing->used;
    if (outVertices)
        *outVertices = MetalBufferContents(m_VertexRing->buffer, m_VertexOffset);
    if (outIndices)
        *outIndices = nullptr;
    if (maxIndices > 0 && kind != kDrawTriangleStrip && kind != kDrawQuads)
    {
        MetalReserveTransientIndices(*m_IndexRing, static_cast<uint64_t>(maxIndices) * 2);
        m_IndexOffset = m_IndexRing->used;
        if (outIndices)
            *outIndices = MetalBufferContents(m_IndexRing->buffer, m_IndexOffset);
    }
    return outVertices == nullptr || *outVertices != nullptr;
}

void DynamicMetalVBO::ReleaseChunk(uint32_t vertexCount, uint32_t indexCount)
{
    m_LendsChunk = false;
    m_LastChunkVertices = vertexCount;
    m_LastChunkIndices = indexCount;
    const bool unindexed = m_LastChunkKind == kDrawTriangleStrip || m_LastChunkKind == kDrawQuads;
    if (vertexCount > 0 && (unindexed || indexCount > 0))
    {
        m_VertexRing->used += MetalAlignTransientLength(static_cast<uint64_t>(vertexCount) * m_Stride);
        m_IndexRing->used += indexCount ? MetalAlignTransientLength(static_cast<uint64_t>(indexCount) * 2) : 0;
    }
    else
        m_LastChunkChannelMask = 0;
}

void DynamicMetalVBO::DrawChunk(const ShaderChannelBindings& bindings)
{
    if (m_LastChunkChannelMask == 0)
        return;
    m_Device.BindVertexBuffer(m_VertexRing->buffer, m_VertexOffset, 0);
    const MetalVertexDeclaration* declaration = m_Declarations.GetDynamic(bindings, m_LastChunkChannelMask);
    if (declaration->readsDefaultBuffer)
        m_Device.BindDefaultColorBuffer();
    if (!m_Device.setupDraw || !m_Device.setupDraw(declaration))
        return;
    mtl::RenderCommandEncoder* encoder = GetMetalFrameState().encoder.get();
    if (!encoder)
        return;
    const uint32_t vertices = m_LastChunkVertices, indices = m_LastChunkIndices;
    int primitives = 0;
    switch (m_LastChunkKind)
    {
        case kDrawTriangleStrip:
            encoder->drawPrimitives(MetalPrimitiveType(1), 0, vertices);
            primitives = std::max(static_cast<int>(vertices) - 2, 0);
            break;
        case kDrawQuads:
        {
            QuadIndices();
            const uint32_t count = std::min<uint32_t>((vertices / 4) * 6, kMetalQuadIndexCount);
            encoder->drawIndexedPrimitives(MetalPrimitiveType(0), count, 0, m_QuadIndices, 0);
            primitives = static_cast<int>(vertices / 2);
            break;
        }
        case kDrawIndexedTriangleStrip:
            encoder->drawIndexedPrimitives(MetalPrimitiveType(1), indices, 0, m_IndexRing->buffer, m_IndexOffset);
            primitives = std::max(static_cast<int>(indices) - 2, 0);
            break;
        case kDrawIndexedLines:
            encoder->drawIndexedPrimitives(MetalPrimitiveType(3), indices, 0, m_IndexRing->buffer, m_IndexOffset);
            primitives = static_cast<int>(indices / 2);
            break;
        case kDrawIndexedPoints:
            encoder->drawIndexedPrimitives(MetalPrimitiveType(5), indices, 0, m_IndexRing->buffer, m_IndexOffset);
            primitives = static_cast<int>(indices);
            break;
        default:
            encoder->drawIndexedPrimitives(MetalPrimitiveType(0), indices, 0, m_IndexRing->buffer, m_IndexOffset);
            primitives = m_LastChunkKind <= kDrawIndexedQuads ? static_cast<int>(indices / 3) : 0;
            break;
    }
    m_Device.CountDraw(primitives, static_cast<int>(vertices));
}

const mtl::BufferRef& DynamicMetalVBO::QuadIndices()
{
    if (!m_QuadIndices)
    {
        std::vector<uint16_t> quads(kMetalQuadIndexCount);
        for (uint32_t q = 0; q < kMetalQuadIndexCount / 6; ++q)
        {
            const uint16_t a = static_cast<uint16_t>(4 * q);
            const uint16_t six[6] = {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), a,
                                     static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), a};
            std::memcpy(&quads[6 * q], six, sizeof(six));
        }
        MetalUpdateBuffer(m_QuadIndices, false, quads.data(), quads.size() * 2);
    }
    return m_QuadIndices;
}

void DynamicMetalVBO::DrawImmediate(int mode, int unitCount, const ShaderChannelBindings& bindings, uint32_t count,
                                    const MetalImmediateVertex* vertices, uint32_t positionMask, uint32_t normalMask)
{
    if (count == 0 || vertices == nullptr)
        return;
    const uint64_t bytes = static_cast<uint64_t>(count) * sizeof(MetalImmediateVertex);
    MetalReserveTransientIndices(*m_VertexRing, bytes);
    uint8_t* room = MetalBufferContents(m_VertexRing->buffer, m_VertexRing->used);
    if (room == nullptr)
        return;
    std::memcpy(room, vertices, bytes);
    m_VertexOffset = m_VertexRing->used;
    m_VertexRing->used += MetalAlignTransientLength(bytes);
    m_Device.BindVertexBuffer(m_VertexRing->buffer, m_VertexOffset, 0);
    const MetalVertexDeclaration* declaration =
        m_Declarations.GetImmediate(unitCount, bindings.sourceMap, positionMask, normalMask);
    if (declaration->readsDefaultBuffer)
        m_Device.BindDefaultColorBuffer();
    if (!m_Device.setupDraw || !m_Device.setupDraw(declaration))
        return;
    mtl::RenderCommandEncoder* encoder = GetMetalFrameState().encoder.get();
    if (!encoder)
        return;
    int primitives = 0;
    switch (mode)
    {
        case 0:
            encoder->drawPrimitives(MetalPrimitiveType(0), 0, count);
            primitives = static_cast<int>(count / 3);
            break;
        case 1:
            encoder->drawPrimitives(MetalPrimitiveType(1), 0, count);
            primitives = std::max(static_cast<int>(count) - 2, 0);
            break;
        case 2:
            encoder->drawIndexedPrimitives(MetalPrimitiveType(0),
                                           std::min<uint32_t>((count / 4) * 6, kMetalQuadIndexCount), 0,
                                           QuadIndices(), 0);
            primitives = static_cast<int>(count / 2);
            break;
        case 3:
            encoder->drawPrimitives(MetalPrimitiveType(3), 0, count);
            primitives = static_cast<int>(count / 2);
            break;
        default:
            break; // unknown modes draw nothing
    }
    m_Device.CountDraw(primitives, static_cast<int>(count));
}
