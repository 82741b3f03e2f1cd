/*
 * Lays the vertex streams picked by BufferData one after another in a single aligned block and
 * answers every later question from that layout. BufferData records the channels and the rebased
 * stream offsets, sizes the block and fills it. The map call and the channel getters then only add
 * offsets to the block's start, so pointers they gave out die when the block is freed or
 * reallocated.
 */
#include "Runtime/GfxDevice/BufferedVBO.h"

#include <cstring>
#include <new>

namespace BufferedVBOUnit
{
// The block comes from the aligned form of new[], so it must go back through delete[] with the
// same alignment.
void FreeAligned(uint8_t* block)
{
    ::operator delete[](block, std::align_val_t(BufferedVBO::kAlignment));
}

// Adding 15 and clearing the low four bits gives 0 for 0, 16 for 1 to 16 and 32 for 17.
uint64_t RoundUp16(uint64_t value)
{
    return (value + 15u) & ~uint64_t(15u);
}
} // namespace BufferedVBOUnit

BufferedVBO::~BufferedVBO()
{
    FreeData();
}

void BufferedVBO::FreeData()
{
    if (m_Data != nullptr)
        BufferedVBOUnit::FreeAligned(m_Data);
    m_Data = nullptr;
    // Zero differs from every total BufferData can ask for (at least kSlackBytes), so the next
    // call allocates again.
    m_AllocatedSize = 0;
}

bool BufferedVBO::BufferData(const VertexBufferData& data, unsigned modeFlags)
{
    using namespace BufferedVBOUnit;
    std::memcpy(m_Channels, data.channels, sizeof(m_Channels));
    const uint64_t vertexCount = data.vertexCount > 0 ? static_cast<uint64_t>(data.vertexCount) : 0;

    uint64_t size = 0;
    bool buffered[kMaxVertexStreams] = {};
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        // Modes are 0 to 2; anything else selects no flag.
        const unsigned modeFlag = m_StreamMode[i] <= 2 ? 1u << m_StreamMode[i] : 0u;
        buffered[i] = (modeFlags & modeFlag) != 0 && data.streams[i].channelMask != 0;
        if (!buffered[i])
        {
            m_BufferedStreams[i] = VertexStreamInfo();
            continue;
        }
        m_BufferedStreams[i] = data.streams[i];
        m_BufferedStreams[i].offset = static_cast<uint32_t>(size);
        // The product is taken in 64 bits so that it cannot wrap before the limit check. With 5
        // vertices and strides 12 and 20, the first stream takes 60 bytes, the second starts at 64
        // and ends at 164, size becomes 176 and the block 192.
        size = RoundUp16(size + uint64_t(data.streams[i].stride) * vertexCount);
        // Offsets are 32-bit: a layout past that cannot be described, so keep no copy.
        if (size > UINT32_MAX - kSlackBytes)
        {
            FreeData();
            for (VertexStreamInfo& stream : m_BufferedStreams)
                stream = VertexStreamInfo();
            m_DataSize = 0;
            m_BufferedVertexCount = 0;
            return false;
        }
    }

    const uint64_t total = size + kSlackBytes;
    if (total != m_AllocatedSize)
    {
        FreeData();
        m_Data = static_cast<uint8_t*>(::operator new[](total, std::align_val_t(kAlignment), std::nothrow));
        if (m_Data == nullptr)
        {
            m_DataSize = 0;
            m_BufferedVertexCount = 0;
            return false;
        }
        m_AllocatedSize = total;
    }
    m_DataSize = static_cast<uint32_t>(size);
    m_BufferedVertexCount = static_cast<uint32_t>(vertexCount);

    // Without source bytes the layout and the block are still set up; the block's contents are
    // left as they are.
    if (data.buffer == nullptr)
        return true;
    for (int i = 0; i < kMaxVertexStreams; ++i)
    {
        if (!buffered[i])
            continue;
        // The source offset belongs to the caller's layout, the destination offset to the packed
        // one.
        std::memcpy(m_Data + m_BufferedStreams[i].offset, data.buffer + data.streams[i].offset,
                    size_t(data.streams[i].stride) * vertexCount);
    }
    return true;
}

bool BufferedVBO::MapVertexStream(VertexStreamMapping& out, int stream)
{
    // Streams of mode 0 are never mapped, even when the block holds them.
    if (stream < 0 || stream >= kMaxVertexStreams || m_StreamMode[stream] == 0 || m_Data == nullptr)
        return false;
    const VertexStreamInfo& info = m_BufferedStreams[stream];
    out.pointer = m_Data + info.offset;
    out.channelMask = info.channelMask;
    out.stride = static_cast<int>(info.stride);
    out.vertexCount = static_cast<int>(m_BufferedVertexCount);
    m_StreamMapped[stream] = 1;
    return true;
}

// The mapped pointer led straight into the block, so there is nothing to copy back.
void BufferedVBO::UnmapVertexStream(int stream)
{
    if (stream >= 0 && stream < kMaxVertexStreams)
        m_StreamMapped[stream] = 0;
}

uint8_t* BufferedVBO::GetChannelDataAndStride(int channel, uint32_t& outStride) const
{
    const VertexChannelInfo& info = m_Channels[channel];
    if (info.dimension == 0 || m_Data == nullptr || info.stream >= kMaxVertexStreams)
    {
        outStride = 0;
        return nullptr;
    }
    const VertexStreamInfo& stream = m_BufferedStreams[info.stream];
    outStride = stream.stride;
    return m_Data + stream.offset + info.offset;
}

void BufferedVBO::GetChannelDataAndStrides(uint8_t* outData[6], uint32_t outStrides[6]) const
{
    for (int i = 0; i < 6; ++i)
        outData[i] = GetChannelDataAndStride(i, outStrides[i]);
}

void BufferedVBO::GetChannelOffsetsAndStrides(uint32_t outOffsets[6], uint32_t outStrides[6]) const
{
    for (int i = 0; i < 6; ++i)
    {
        // A stream index out of range falls back to stream 0 to stay inside the array. The
        // dimension is not looked at, so an absent channel gets numbers too.
        const int streamIndex = m_Channels[i].stream < kMaxVertexStreams ? m_Channels[i].stream : 0;
        const VertexStreamInfo& stream = m_BufferedStreams[streamIndex];
        outOffsets[i] = stream.offset + m_Channels[i].offset;
        outStrides[i] = stream.stride;
    }
}
