/*
 * Two small tables describe the block: one gives each channel's stream, byte offset, format and
 * component count, the other gives each stream's start and stride. A value's address needs both:
 * block + stream offset + channel offset + index * stride, which is the sum the typed iterators
 * make. A channel with dimension 0 is absent, and asking for its iterator gives a null one, so
 * callers test the iterator before reading through it. The layout structs carry only channel
 * masks, formats and dimensions, while offsets and strides live in the channel and stream tables.
 */
#pragma once
// VertexData: the vertices of one mesh as up to six channels packed into up to four streams
// of one owned, 32-byte aligned block; the channel and stream layouts meshes choose between,
// resizing with data kept, widening conversions and strided channel access.
#include <cstddef>
#include <cstdint>

#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Vector2.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Maths/Vector4.h"
#include "Runtime/Memory/MemoryLabel.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class TypeTreeBuildTransfer;
class PPtrRemapTransfer;

enum VertexChannel
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal = 1,
    kVertexChannelColor = 2,
    kVertexChannelTexCoord0 = 3,
    kVertexChannelTexCoord1 = 4,
    kVertexChannelTangent = 5,
    kVertexChannelCount = 6,
};

enum VertexChannelMask : uint32_t
{
    // Bit n stands for channel n, so TexCoord0, channel 3, is 1u << 3 = 8. kVertexMaskAll is
    // written out as the low six bits and has to change together with kVertexChannelCount.
    kVertexMaskVertex = 1u << kVertexChannelVertex,
    kVertexMaskNormal = 1u << kVertexChannelNormal,
    kVertexMaskColor = 1u << kVertexChannelColor,
    kVertexMaskTexCoord0 = 1u << kVertexChannelTexCoord0,
    kVertexMaskTexCoord1 = 1u << kVertexChannelTexCoord1,
    kVertexMaskTangent = 1u << kVertexChannelTangent,
    kVertexMaskAll = 0x3Fu,
};

enum VertexFormat
{
    kVertexFormatFloat = 0,
    kVertexFormatHalf = 1,
    kVertexFormatColor = 2,
    kVertexFormatByte = 3,
};

enum { kVertexStreamCount = 4 };

int GetVertexFormatSize(int format);

struct ChannelInfo
{
    // Indexes m_Streams without a check in the iterators, so a present channel must keep it below
    // kVertexStreamCount.
    uint8_t stream = 0;
    // Counted in bytes from the start of one vertex within its stream; eight bits limit it to 255.
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    // Presence is judged by dimension, because format 0 is a real format (kVertexFormatFloat) and
    // stream 0 and offset 0 are ordinary values too.
    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream", 1);
        transfer.Transfer(offset, "offset", 1);
        transfer.Transfer(format, "format", 1);
        transfer.Transfer(dimension, "dimension", 1);
    }
};

struct StreamInfo
{
    uint32_t channelMask = 0;
    // Counted in bytes from the start of the whole block, unlike a channel's offset, which counts
    // from the start of a vertex.
    uint32_t offset = 0;
    uint16_t frequency = 0;
    // Eight bits, so the channels sharing a stream can take at most 255 bytes per vertex.
    uint8_t stride = 0;
    uint8_t dividerOp = 0;

    bool operator==(const StreamInfo& o) const
    {
        return channelMask == o.channelMask && offset == o.offset && frequency == o.frequency && stride == o.stride &&
               dividerOp == o.dividerOp;
    }
    static const char* GetTypeString() { return "StreamInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The calls do not follow the field order: frequency is declared before stride but passed
        // last. A transfer that works in sequence depends on the order here, not on that of the
        // fields.
        transfer.Transfer(channelMask, "channelMask", 1);
        transfer.Transfer(offset, "offset", 1);
        transfer.Transfer(stride, "stride", 1);
        transfer.Transfer(dividerOp, "dividerOp", 1);
        transfer.Transfer(frequency, "frequency", 1);
    }
};

// The channels each stream may hold.
struct VertexStreamLayout
{
    uint32_t channelMasks[kVertexStreamCount] = {};
};

// (format, dimension) per channel.
struct VertexChannelLayout
{
    struct Channel
    {
        // The defaults describe an absent channel, as a dimension of 0 does in ChannelInfo.
        uint8_t format = 0;
        uint8_t dimension = 0;
    };
    Channel channels[kVertexChannelCount];
};

enum ChannelLayoutKind
{
    // These values index VertexChannelLayouts, so they must stay within 0 to 2 unless that array
    // grows.
    kFloatChannelLayout = 0,
    kHalfChannelLayout = 1,
    kCompactChannelLayout = 2,
};

extern const VertexStreamLayout SingleStreamLayout;
extern const VertexStreamLayout SkinnedStreamLayout;
// Indexed by ChannelLayoutKind; filled by InitVertexChannelLayouts (also run on first use).
extern VertexChannelLayout VertexChannelLayouts[3];
void InitVertexChannelLayouts();
const VertexChannelLayout& GetVertexChannelLayout(int kind);

// Exact IEEE 754 half to single conversion (zero, subnormal, infinity and NaN kept).
float HalfToFloat(uint16_t half);
// A signed normalised byte as OpenGL ES 3 reads it: max(b / 127, -1).
float SignedByteToFloat(int8_t value);

// Walks one channel of one stream: a value address and the stream's stride.
template <class T>
class StrideIterator
{
public:
    StrideIterator() = default;
    StrideIterator(void* data, size_t stride) : m_Data(static_cast<uint8_t*>(data)), m_Stride(stride) {}
    // Nothing checks T against the channel's stored format and dimension; the caller must pick a
    // type that matches both and must not dereference a null iterator.
    T& operator*() const { return *reinterpret_cast<T*>(m_Data); }
    T* operator->() const { return reinterpret_cast<T*>(m_Data); }
    // Counts from the current position, not from the start of the channel: after two increments,
    // it[1] is vertex 3.
    T& operator[](size_t i) const { return *reinterpret_cast<T*>(m_Data + i * m_Stride); }
    StrideIterator& operator++()
    {
        m_Data += m_Stride;
        return *this;
    }
    // Compares addresses only and ignores the stride, so both iterators must come from the same
    // channel of the same data.
    bool operator!=(const StrideIterator& o) const { return m_Data != o.m_Data; }
    bool operator==(const StrideIterator& o) const { return m_Data == o.m_Data; }
    void* GetPointer() const { return m_Data; }
    size_t GetStride() const { return m_Stride; }
    explicit operator bool() const { return m_Data != nullptr; }

private:
    uint8_t* m_Data = nullptr;
    size_t m_Stride = 0;
};

class VertexData
{
public:
    static const char* GetTypeString() { return "VertexData"; }

    VertexData() = default;
    ~VertexData();
    // The block is held through a raw pointer; a memberwise copy would leave two objects owning
    // the same memory.
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    void ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamLayout& streams,
                       const VertexChannelLayout& channels);
    void Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& streams,
                const VertexChannelLayout& channels);
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams,
                             const ChannelInfo* srcChannels, const uint8_t* srcData, const StreamInfo* dstStreams,
                             const ChannelInfo* dstChannels, uint8_t* dstData);
    void Swap(VertexData& other);
    void FreeData();

    VertexStreamLayout GetStreamLayout() const;
    VertexChannelLayout GetChannelLayout() const;
    bool ConformsToStreamLayout(const VertexStreamLayout& layout) const;
    bool ConformsToChannelLayout(const VertexChannelLayout& layout) const;

    template <class T>
    StrideIterator<T> GetChannelIterator(int channel) const
    {
        if (!HasChannel(channel) || m_Data == nullptr)
            return StrideIterator<T>();
        const ChannelInfo& info = m_Channels[channel];
        const StreamInfo& stream = m_Streams[info.stream];
        // With a stream offset of 0, a channel offset of 12 and a stride of 24, vertex 2 lies at
        // byte 0 + 12 + 2 * 24 = 60.
        return StrideIterator<T>(m_Data + stream.offset + info.offset, stream.stride);
    }
    template <class T>
    StrideIterator<T> GetChannelEnd(int channel) const
    {
        if (!HasChannel(channel) || m_Data == nullptr)
            return StrideIterator<T>();
        const ChannelInfo& info = m_Channels[channel];
        const StreamInfo& stream = m_Streams[info.stream];
        // The count is widened before multiplying, since 200,000,000 vertices of 32 bytes would
        // overflow 32 bits. The result is one stride past the last vertex, exactly where stepping
        // from GetChannelIterator arrives; with no vertices both are equal and a loop runs zero
        // times.
        return StrideIterator<T>(m_Data + stream.offset + info.offset + size_t(m_VertexCount) * stream.stride,
                                 stream.stride);
    }

    // The range tests come first so that a bad channel number is answered with false instead of
    // reading outside the array. GetChannel and GetStream make no such test.
    bool HasChannel(int channel) const { return channel >= 0 && channel < kVertexChannelCount && m_Channels[channel].dimension != 0; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const ChannelInfo* GetChannels() const { return m_Channels; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const StreamInfo* GetStreams() const { return m_Streams; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }

    // The layout this record's channels and streams give, recomputed from them; false when
    // it does not fit the data size (a damaged record).
    bool LayoutFitsData() const;

    // The stored record; reading lays the channels out anew from the stored stream masks
    // and formats, never from stored offsets.
    void Transfer(BinaryWriteTransfer& transfer);
    void Transfer(BinaryReadTransfer& transfer);
    void Transfer(TypeTreeBuildTransfer& transfer);
    // Empty because the record holds numbers and vertex bytes, with no object references to remap.
    void Transfer(PPtrRemapTransfer&) {}

private:
    void AllocateBlock();

    ChannelInfo m_Channels[kVertexChannelCount];
    StreamInfo m_Streams[kVertexStreamCount];
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    // GetChannelMask reports this mask, whereas HasChannel looks at the dimensions in m_Channels;
    // code that changes one must keep the other in step.
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
};

void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);

// Block allocation of vertex data: size + 16 bytes of tail room, 32-byte aligned, zeroed.
uint8_t* AllocateVertexDataBlock(uint32_t dataSize);
void FreeVertexDataBlock(uint8_t* block);
