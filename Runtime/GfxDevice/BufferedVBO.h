#pragma once
// BufferedVBO: a device vertex buffer that keeps a CPU copy of its vertex streams in one
// block. The copy is what a device without mappable GPU memory hands out when a stream is
// mapped, and what it uploads or draws from with client-side arrays.
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/VBO.h"

class BufferedVBO : public VBO
{
public:
    // Flags selecting which stream modes BufferData keeps.
    enum
    {
        kBufferMode0 = 1 << 0,
        kBufferMode1 = 1 << 1,
        kBufferMode2 = 1 << 2,
        kBufferAllModes = kBufferMode0 | kBufferMode1 | kBufferMode2,
        kBufferDynamicModes = kBufferMode1 | kBufferMode2,
    };
    // Bytes past the last stream, so readers of whole vectors never run off the block.
    static constexpr uint32_t kSlackBytes = 16;
    static constexpr size_t kAlignment = 32;

    BufferedVBO() = default;
    ~BufferedVBO() override;
    BufferedVBO(const BufferedVBO&) = delete;
    BufferedVBO& operator=(const BufferedVBO&) = delete;

    // Copies the streams whose mode is selected by modeFlags and whose channel mask is not
    // empty; each starts on a 16-byte boundary. The block is reallocated only when its total
    // size changes. False when the layout is unusable (a stream larger than 4 GiB) or the
    // block cannot be allocated; the buffer then holds no copy.
    bool BufferData(const VertexBufferData& data, unsigned modeFlags = kBufferAllModes);
    // Frees the block; the channel and stream records, data size and vertex count stay.
    void FreeData();

    bool MapVertexStream(VertexStreamMapping& out, int stream) override;
    void UnmapVertexStream(int stream) override;
    void DropVertexCopy() override { FreeData(); }
    // Bytes allocated for the copy, 0 when there is none.
    uint64_t GetRuntimeMemorySize() const override { return m_AllocatedSize; }

    uint8_t* GetStreamData(int stream) const { return m_Data + m_BufferedStreams[stream].offset; }
    // Channel pointer and its stream's stride; null and 0 for a channel of dimension 0 or
    // when there is no copy.
    uint8_t* GetChannelDataAndStride(int channel, uint32_t& outStride) const;
    void GetChannelDataAndStrides(uint8_t* outData[6], uint32_t outStrides[6]) const;
    // Offsets from the start of the copy, for drawing from a GPU buffer with the same layout.
    void GetChannelOffsetsAndStrides(uint32_t outOffsets[6], uint32_t outStrides[6]) const;

    const VertexChannelInfo& GetBufferedChannel(int channel) const { return m_Channels[channel]; }
    const VertexStreamInfo& GetBufferedStream(int stream) const { return m_BufferedStreams[stream]; }
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint32_t GetBufferedVertexCount() const { return m_BufferedVertexCount; }

private:
    VertexChannelInfo m_Channels[6];
    VertexStreamInfo m_BufferedStreams[kMaxVertexStreams];
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    uint32_t m_BufferedVertexCount = 0;
    uint64_t m_AllocatedSize = 0;
};
