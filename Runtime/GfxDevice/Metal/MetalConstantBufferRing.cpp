/*
 * Lays out and allocates the chunk that a draw's shader constants are written to. The order is
 * BeginFrame, then BeginLayout, ReserveRegion for the kinds in use and AllocateChunk; after that
 * RegionAddress and Bind agree on where a region lies. FinishChunk moves on after a draw and
 * carries the bytes along, so the same layout serves the next one.
 */
#include "Runtime/GfxDevice/Metal/MetalConstantBufferRing.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalContext.h"

int MetalConstantBufferRing::CurrentLength() const
{
    const mtl::BufferRef& buffer = m_Buffers[m_BufferIndex];
    return buffer ? static_cast<int>(buffer->length()) : 0;
}

void MetalConstantBufferRing::NextBuffer(int needed)
{
    m_BufferIndex = (m_BufferIndex + 1) % kBufferCount;
    mtl::BufferRef& slot = m_Buffers[m_BufferIndex];
    // Frames are compared by difference: a buffer last used in frame 7 with frame 5 completed
    // gives 2 and is still in flight, while completed frame 7 gives 0 and allows reuse.
    const bool inFlight = slot && m_BufferFrames[m_BufferIndex] - GetCompletedFrame() > 0;
    if (!slot || inFlight || static_cast<int>(slot->length()) < needed)
    {
        const int length = needed > kBufferSize ? needed : kBufferSize;
        mtl::Device* device = GetMetalSystemDevice();
        mtl::BufferRef fresh = device ? device->newBufferWithLength(static_cast<uint64_t>(length), 0) : nullptr;
        if (fresh)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", m_Frame);
            fresh->setLabel(label);
            // The GPU keeps its own reference to the old buffer until it is done with it.
            slot = fresh;
        }
        // Without a new buffer the old one is reused (or there is none and nothing is written).
        if (slot && static_cast<int>(slot->length()) < needed)
            slot.reset();
    }
    m_BufferFrames[m_BufferIndex] = m_Frame;
    // A null pointer here makes RegionAddress answer null, which is how writers learn to skip.
    m_Contents = slot ? static_cast<uint8_t*>(slot->contents()) : nullptr;
    m_ChunkOffset = 0;
}

void MetalConstantBufferRing::BeginFrame(int frame)
{
    m_Frame = frame;
    NextBuffer(0);
    m_ChunkSize = 0;
    std::memset(m_RegionOffsets, 0, sizeof(m_RegionOffsets));
}

void MetalConstantBufferRing::BeginLayout()
{
    // Moves past the previous chunk before its size is forgotten, so the new layout does not
    // overwrite it.
    m_ChunkOffset += m_ChunkSize;
    m_ChunkSize = 0;
    std::memset(m_RegionOffsets, 0, sizeof(m_RegionOffsets));
}

void MetalConstantBufferRing::ReserveRegion(int kind, int size)
{
    if (kind < 0 || kind >= kProgramKinds || size < 0)
        return;
    // Regions are packed in call order: sizes 100 and 60 get offsets 0 and 100.
    m_RegionOffsets[kind] = m_ChunkSize;
    m_ChunkSize += size;
}

void MetalConstantBufferRing::AllocateChunk()
{
    // Rounds up to a multiple of 64, which keeps later chunk offsets aligned: 160 becomes 192.
    m_ChunkSize = (m_ChunkSize + 63) & ~63;
    if (m_ChunkOffset + m_ChunkSize > CurrentLength())
        NextBuffer(m_ChunkSize);
}

void MetalConstantBufferRing::Bind(int kind, mtl::RenderCommandEncoder& encoder) const
{
    const mtl::BufferRef& buffer = m_Buffers[m_BufferIndex];
    // Any kind other than 1 binds region 2 to the fragment stage.
    if (kind == 1)
        encoder.setVertexBuffer(buffer, static_cast<uint64_t>(m_ChunkOffset + m_RegionOffsets[1]), 0);
    else
        encoder.setFragmentBuffer(buffer, static_cast<uint64_t>(m_ChunkOffset + m_RegionOffsets[2]), 0);
}

void MetalConstantBufferRing::FinishChunk()
{
    if (m_ChunkSize <= 0 || m_Contents == nullptr)
        return;
    const int oldOffset = m_ChunkOffset;
    m_ChunkOffset += m_ChunkSize;
    if (m_ChunkOffset + m_ChunkSize > CurrentLength())
    {
        // Taken before NextBuffer changes the index, since the old contents are still to be
        // copied.
        const mtl::BufferRef held = m_Buffers[m_BufferIndex];
        NextBuffer(m_ChunkSize);
        if (m_Contents && held)
            std::memcpy(m_Contents, static_cast<const uint8_t*>(held->contents()) + oldOffset,
                        static_cast<size_t>(m_ChunkSize));
        return;
    }
    std::memcpy(m_Contents + m_ChunkOffset, m_Contents + oldOffset, static_cast<size_t>(m_ChunkSize));
}

void MetalConstantBufferRing::Release()
{
    for (int i = 0; i < kBufferCount; ++i)
    {
        m_Buffers[i].reset();
        m_BufferFrames[i] = 0;
    }
    m_BufferIndex = 0;
    m_Contents = nullptr;
    m_ChunkOffset = 0;
    m_ChunkSize = 0;
    std::memset(m_RegionOffsets, 0, sizeof(m_RegionOffsets));
}

uint8_t* MetalConstantBufferRing::RegionAddress(int kind) const
{
    if (m_Contents == nullptr || kind < 0 || kind >= kProgramKinds)
        return nullptr;
    return m_Contents + m_ChunkOffset + m_RegionOffsets[kind];
}
