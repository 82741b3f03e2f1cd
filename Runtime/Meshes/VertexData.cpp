/*
 * Holds a mesh's vertices in one memory block, divided into streams that each interleave some of
 * the channels. ComputeLayout turns channel masks and formats into offsets, strides and a total
 * size without touching the block; AllocateBlock, Resize and the reading Transfer then supply
 * memory to match. CopyChannels moves data between two layouts and converts packed formats to
 * floats, both for Resize and for copies between objects. A channel with dimension 0 is absent,
 * and m_Data may be null while the layout still describes vertices, so code that touches the bytes
 * has to check both.
 */
#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace
{
// Vertex blocks are charged to the "VertexData" label served by the graphics allocator.
const MemoryLabel kVertexDataLabel = 8;
// Extra zeroed bytes behind the vertex data. They are part of each allocation but not of
// m_DataSize.
const uint32_t kVertexBlockTail = 16;

// Rounds up to a multiple of 16: 120 becomes 128 and 128 stays. A result beyond 32 bits saturates
// instead of wrapping to a small offset.
uint32_t AlignStreamOffset(uint64_t offset)
{
    const uint64_t aligned = (offset + 15u) & ~uint64_t(15u);
    return aligned > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(aligned);
}

void CopyHalfsToFloats(const uint8_t* src, size_t srcStride, int srcDim, uint8_t* dst, size_t dstStride, int dstDim,
                       uint32_t count)
{
    // Components found on both sides are converted, surplus source ones are dropped and missing
    // ones become 0. Four halfs into three floats lose the fourth.
    const int common = std::min(srcDim, dstDim);
    for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
    {
        float* out = reinterpret_cast<float*>(dst);
        for (int c = 0; c < dstDim; ++c)
        {
            uint16_t half = 0;
            // Copied through memcpy, so the source address needs no alignment.
            if (c < common)
                memcpy(&half, src + 2 * c, 2);
            out[c] = c < common ? HalfToFloat(half) : 0.0f;
        }
    }
}

void CopyBytesToFloats(const uint8_t* src, size_t srcStride, int srcDim, uint8_t* dst, size_t dstStride, int dstDim,
                       uint32_t count)
{
    const int common = std::min(srcDim, dstDim);
    for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
    {
        float* out = reinterpret_cast<float*>(dst);
        for (int c = 0; c < dstDim; ++c)
            out[c] = c < common ? SignedByteToFloat(static_cast<int8_t>(src[c])) : 0.0f;
    }
}

// Copies vertex by vertex, since the strides may differ and other channels lie in between. The
// common sizes have a constant length, which lets memcpy become plain moves.
void CopySameFormat(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride, size_t bytes, uint32_t count)
{
    switch (bytes)
    {
    case 4:
        for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
            memcpy(dst, src, 4);
        break;
    case 8:
        for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
            memcpy(dst, src, 8);
        break;
    case 12:
        for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
            memcpy(dst, src, 12);
        break;
    default:
        for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
            memcpy(dst, src, bytes);
        break;
    }
}
} // namespace

const VertexStreamLayout SingleStreamLayout = {{kVertexMaskAll, 0, 0, 0}};
// Bit c stands for channel c: 0x23 puts channels 0, 1 and 5 in stream 0, and 0x1C puts 2, 3 and 4
// in stream 1. With the float formats the strides are 40 and 20 bytes.
const VertexStreamLayout SkinnedStreamLayout = {{0x23u, 0x1Cu, 0, 0}};
VertexChannelLayout VertexChannelLayouts[3];

// Bytes for one component, to be multiplied by the dimension. A colour counts as a single
// component of 4 bytes, and an unknown format gives 0.
int GetVertexFormatSize(int format)
{
    switch (format)
    {
    case kVertexFormatFloat: return 4;
    case kVertexFormatHalf: return 2;
    case kVertexFormatColor: return 4;
    case kVertexFormatByte: return 1;
    default: return 0;
    }
}

void InitVertexChannelLayouts()
{
    struct Entry
    {
        uint8_t format;
        uint8_t dimension;
    };
    // One row per layout kind, one entry per channel. Each entry fills a multiple of 4 bytes,
    // which is why packed three-part values use four components. A vertex with all channels takes
    // 60, 40 or 32 bytes.
    static const Entry kTable[3][kVertexChannelCount] = {
        {{kVertexFormatFloat, 3}, {kVertexFormatFloat, 3}, {kVertexFormatColor, 1}, {kVertexFormatFloat, 2},
         {kVertexFormatFloat, 2}, {kVertexFormatFloat, 4}},
        {{kVertexFormatFloat, 3}, {kVertexFormatHalf, 4}, {kVertexFormatColor, 1}, {kVertexFormatHalf, 2},
         {kVertexFormatHalf, 2}, {kVertexFormatHalf, 4}},
        {{kVertexFormatFloat, 3}, {kVertexFormatByte, 4}, {kVertexFormatColor, 1}, {kVertexFormatHalf, 2},
         {kVertexFormatHalf, 2}, {kVertexFormatByte, 4}},
    };
    for (int layout = 0; layout < 3; ++layout)
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            VertexChannelLayouts[layout].channels[c].format = kTable[layout][c].format;
            VertexChannelLayouts[layout].channels[c].dimension = kTable[layout][c].dimension;
        }
}

const VertexChannelLayout& GetVertexChannelLayout(int kind)
{
    // A filled table has dimension 3 here, so 0 means it has not been set up yet.
    if (VertexChannelLayouts[0].channels[0].dimension == 0)
        InitVertexChannelLayouts();
    // An unknown kind falls back to the float layout, so the index stays within the table.
    if (kind < 0 || kind > 2)
        kind = kFloatChannelLayout;
    return VertexChannelLayouts[kind];
}

// Rebuilds the number as the bits of a single: the sign moves from bit 15 to 31, the exponent
// changes bias from 15 to 127 and the mantissa moves up 13 bits. 0x3C00 has exponent 15, which
// becomes 127 and gives 1.0. Infinities and NaNs take the branch for exponent 31 and keep their
// mantissa.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0)
    {
        if (mantissa == 0)
            bits = sign;
        else
        {
            // Subnormal: normalise into a single's exponent range.
            int shift = 0;
            // Ends because the mantissa is not 0 here. For 0x0001 it takes 10 shifts, and the
            // exponent field becomes 127 - 15 + 1 - 10 = 103, which is 2 to the power -24.
            while ((mantissa & 0x400u) == 0)
            {
                mantissa <<= 1;
                ++shift;
            }
            // The leading 1 is implicit in a normal single, so its bit has to go.
            mantissa &= 0x3FFu;
            bits = sign | (uint32_t(127 - 15 + 1 - shift) << 23) | (mantissa << 13);
        }
    }
    else if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    float result;
    memcpy(&result, &bits, 4);
    return result;
}

float SignedByteToFloat(int8_t value)
{
    // 127 maps to 1 and -127 to -1; -128 would fall just below -1 and is clamped.
    return std::max(static_cast<float>(value) / 127.0f, -1.0f);
}

// Returns a zeroed block, so channels that nobody fills read as 0, or null if the allocation
// fails. The sum is made in size_t, and a size of 0 still asks for the tail. Blocks go back
// through FreeVertexDataBlock, which uses the same label.
uint8_t* AllocateVertexDataBlock(uint32_t dataSize)
{
    const size_t size = size_t(dataSize) + kVertexBlockTail;
    void* block = AllocateWithLabel(size, 32, kVertexDataLabel, 0, __FILE__, __LINE__);
    if (block != nullptr)
        memset(block, 0, size);
    return static_cast<uint8_t*>(block);
}

void FreeVertexDataBlock(uint8_t* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kVertexDataLabel);
}

VertexData::~VertexData()
{
    FreeData();
}

void VertexData::FreeData()
{
    FreeVertexDataBlock(m_Data);
    // Cleared so that a second call or the destructor does not free the block again. The layout
    // and m_DataSize stay as they were.
    m_Data = nullptr;
}

// Needs m_DataSize from an earlier ComputeLayout. The old contents are lost; Resize is the way to
// keep them.
void VertexData::AllocateBlock()
{
    FreeData();
    m_Data = AllocateVertexDataBlock(m_DataSize);
}

// Three vertices in the skinned layout with float formats: stream 0 has stride 40 and takes bytes
// 0 to 119, stream 1 starts at the next multiple of 16, 128, and adds 3 * 20. m_DataSize is then
// 188 and m_VertexSize 60. m_Data is left alone, so the caller must bring the block into line.
void VertexData::ComputeLayout(uint32_t channelMask, uint32_t vertexCount, const VertexStreamLayout& streams,
                               const VertexChannelLayout& channels)
{
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    uint64_t total = 0;
    for (int i = 0; i < kVertexStreamCount; ++i)
    {
        StreamInfo& stream = m_Streams[i];
        stream = StreamInfo();
        // A channel goes to the first stream that names it; removing the assigned ones keeps it
        // from being stored twice.
        const uint32_t mask = streams.channelMasks[i] & channelMask & kVertexMaskAll & ~m_CurrentChannels;
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        stream.channelMask = mask;
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask & (1u << c)) == 0)
                continue;
            ChannelInfo& info = m_Channels[c];
            info.stream = static_cast<uint8_t>(i);
            // The stride so far is the channel's offset, so channels lie in index order without
            // gaps.
            info.offset = stream.stride;
            info.format = channels.channels[c].format;
            info.dimension = channels.channels[c].dimension;
            stream.stride = static_cast<uint8_t>(stream.stride + GetVertexFormatSize(info.format) * info.dimension);
        }
        // Aligned before a stream and not after it, so the last stream adds no padding to the
        // total.
        total = AlignStreamOffset(total);
        stream.offset = static_cast<uint32_t>(total);
        total += uint64_t(vertexCount) * stream.stride;
        m_VertexSize += stream.stride;
    }
    // Leftovers of an earlier layout must go, because a dimension other than 0 marks a channel as
    // present.
    for (int c = 0; c < kVertexChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo();
    // A layout past 4 GB cannot be stored; the saturated size never matches real data.
    m_DataSize = total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
}

// Changes the vertex count or layout and keeps the vertices and channels that both versions have.
// The old layout is saved first, because ComputeLayout overwrites the members needed to read the
// old block.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelMask, const VertexStreamLayout& streams,
                        const VertexChannelLayout& channels)
{
    ChannelInfo oldChannels[kVertexChannelCount];
    StreamInfo oldStreams[kVertexStreamCount];
    memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;

    ComputeLayout(channelMask, vertexCount, streams, channels);

    // The block can stay in form only if every channel and stream offset is unchanged. Going from
    // 3 to 4 vertices leaves a single stream at offset 0, but moves the second skinned stream from
    // 128 to 160 and so needs the copy below.
    if (oldData != nullptr && memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        void* grown = ReallocateWithLabel(oldData, size_t(m_DataSize) + kVertexBlockTail, 32, kVertexDataLabel, 0,
                                          __FILE__, __LINE__);
        if (grown != nullptr)
        {
            m_Data = static_cast<uint8_t*>(grown);
            // Clears from the old end onwards, which covers the new vertices and the new tail.
            if (m_DataSize > oldSize)
                memset(m_Data + oldSize, 0, size_t(m_DataSize - oldSize) + kVertexBlockTail);
            return;
        }
    }

    // Also reached when reallocation gave null; the old block is then still there to copy from.
    m_Data = AllocateVertexDataBlock(m_DataSize);
    if (oldData != nullptr)
    {
        if (m_Data != nullptr)
            CopyChannels(std::min(vertexCount, oldCount), oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                         m_Streams, m_Channels, m_Data);
        // Freed even if the new block could not be allocated: the old contents are then gone and
        // m_Data is null.
        FreeVertexDataBlock(oldData);
    }
}

// Copies channel by channel between two described blocks, which must not overlap. Halfs and signed
// bytes can become floats; any other change of format logs an error and leaves that channel's
// destination bytes untouched, while the remaining channels are still copied.
void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams,
                              const ChannelInfo* srcChannels, const uint8_t* srcData, const StreamInfo* dstStreams,
                              const ChannelInfo* dstChannels, uint8_t* dstData)
{
    for (int c = 0; c < kVertexChannelCount && (channelMask >> c) != 0; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& s = srcChannels[c];
        const ChannelInfo& d = dstChannels[c];
        // The mask may name channels that one side lacks; they are passed over.
        if (s.dimension == 0 || d.dimension == 0)
            continue;
        const StreamInfo& ss = srcStreams[s.stream & 3];
        const StreamInfo& ds = dstStreams[d.stream & 3];
        const uint8_t* src = srcData + ss.offset + s.offset;
        uint8_t* dst = dstData + ds.offset + d.offset;
        if (s.format == d.format)
        {
            // Never more than the destination channel holds.
            const size_t bytes = size_t(GetVertexFormatSize(s.format)) * std::min(s.dimension, d.dimension);
            // If the destination has more components, the extra ones keep their old values,
            // whereas the converting copies set them to 0.
            CopySameFormat(src, ss.stride, dst, ds.stride, bytes, vertexCount);
        }
        else if (s.format == kVertexFormatHalf && d.format == kVertexFormatFloat)
            CopyHalfsToFloats(src, ss.stride, s.dimension, dst, ds.stride, d.dimension, vertexCount);
        else if (s.format == kVertexFormatByte && d.format == kVertexFormatFloat)
            CopyBytesToFloats(src, ss.stride, s.dimension, dst, ds.stride, d.dimension, vertexCount);
        else
            ErrorString("Unsupported conversion of vertex formats");
    }
}

void CopyVertexDataChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    if (source.GetDataPtr() == nullptr || destination.GetDataPtr() == nullptr)
        return;
    // Limited by both objects, so a count that is too large cannot run past either set of
    // vertices.
    vertexCount = std::min({vertexCount, source.GetVertexCount(), destination.GetVertexCount()});
    VertexData::CopyChannels(vertexCount, channelMask, source.GetStreams(), source.GetChannels(), source.GetDataPtr(),
                             destination.GetStreams(), destination.GetChannels(), destination.GetDataPtr());
}

// Exchanges the pointers and the layout and copies no vertices. All the fields must move together,
// or a block would be read with the wrong layout.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

// Recovers the masks in the form ComputeLayout takes, so that a layout can be computed again from
// the current one.
VertexStreamLayout VertexData::GetStreamLayout() const
{
    VertexStreamLayout layout;
    for (int i = 0; i < kVertexStreamCount; ++i)
        layout.channelMasks[i] = m_Streams[i].channelMask;
    return layout;
}

VertexChannelLayout VertexData::GetChannelLayout() const
{
    VertexChannelLayout layout;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        layout.channels[c].format = m_Channels[c].format;
        layout.channels[c].dimension = m_Channels[c].dimension;
    }
    return layout;
}

// A subset test: each stream may hold fewer channels than the layout allows, but none that it
// places elsewhere. An object without channels conforms.
bool VertexData::ConformsToStreamLayout(const VertexStreamLayout& layout) const
{
    for (int i = 0; i < kVertexStreamCount; ++i)
        if ((m_Streams[i].channelMask & ~layout.channelMasks[i]) != 0)
            return false;
    return true;
}

bool VertexData::ConformsToChannelLayout(const VertexChannelLayout& layout) const
{
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        // Absent channels are ignored; those present must match in both format and dimension.
        if (m_Channels[c].dimension == 0)
            continue;
        if (m_Channels[c].format != layout.channels[c].format || m_Channels[c].dimension != layout.channels[c].dimension)
            return false;
    }
    return true;
}

// Checks that the streams end within m_DataSize and that each channel lies inside its stream. The
// 188-byte example needs 128 + 3 * 20 = 188 bytes, so a size of 187 fails. The sums are made in 64
// bits, because a large vertex count times the stride could wrap in 32.
bool VertexData::LayoutFitsData() const
{
    uint64_t end = 0;
    for (int i = 0; i < kVertexStreamCount; ++i)
    {
        const StreamInfo& stream = m_Streams[i];
        if (stream.channelMask == 0)
            continue;
        end = std::max<uint64_t>(end, uint64_t(stream.offset) + uint64_t(m_VertexCount) * stream.stride);
    }
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const ChannelInfo& info = m_Channels[c];
        if (info.dimension == 0)
            continue;
        // Known formats of at most four components, inside their stream's stride.
        if (info.format > kVertexFormatByte || info.dimension > 4 || info.stream >= kVertexStreamCount)
            return false;
        const StreamInfo& stream = m_Streams[info.stream];
        if ((stream.channelMask & (1u << c)) == 0 ||
            info.offset + GetVertexFormatSize(info.format) * info.dimension > stream.stride)
            return false;
    }
    // Without data a null block is allowed; with data there must be one.
    return end <= m_DataSize && (m_DataSize == 0 || m_Data != nullptr);
}

// The order of the fields is the stored format, so the reading and type tree versions have to
// follow it. The vertex bytes come last, behind their size as a 32-bit number.
void VertexData::Transfer(BinaryWriteTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    std::vector<ChannelInfo> channels(m_Channels, m_Channels + kVertexChannelCount);
    std::vector<StreamInfo> streams(m_Streams, m_Streams + kVertexStreamCount);
    transfer.Transfer(channels, "m_Channels", 1);
    transfer.Transfer(streams, "m_Streams", 1);
    transfer.WriteInt32(static_cast<int32_t>(m_DataSize));
    if (m_DataSize == 0)
        transfer.Align();
    else if (m_Data != nullptr)
        transfer.WriteRawAligned(m_DataSize, m_Data);
    else
    {
        // The CPU copy went to the GPU: the layout still describes vertices, written as zeros.
        std::vector<uint8_t> zeros(m_DataSize);
        transfer.WriteRawAligned(zeros.size(), zeros.data());
    }
}

void VertexData::Transfer(BinaryReadTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    std::vector<ChannelInfo> channels;
    std::vector<StreamInfo> streams;
    transfer.Transfer(channels, "m_Channels", 1);
    // An array of another length is not copied, since it would not fit the fixed member.
    if (channels.size() == kVertexChannelCount)
        std::copy(channels.begin(), channels.end(), m_Channels);
    transfer.Transfer(streams, "m_Streams", 1);
    if (streams.size() == kVertexStreamCount)
        std::copy(streams.begin(), streams.end(), m_Streams);
    else
        std::fill(m_Streams, m_Streams + kVertexStreamCount, StreamInfo());

    VertexStreamLayout streamLayout = GetStreamLayout();
    uint32_t streamChannels = 0;
    for (uint32_t mask : streamLayout.channelMasks)
        streamChannels |= mask;
    // Offsets and strides are computed afresh from masks, formats and dimensions, not taken from
    // the stored values. Data without any stream mask is laid out as a single float stream from
    // m_CurrentChannels.
    if (streamChannels != 0)
        ComputeLayout(streamChannels, m_VertexCount, streamLayout, GetChannelLayout());
    else
        ComputeLayout(m_CurrentChannels, m_VertexCount, SingleStreamLayout, GetVertexChannelLayout(kFloatChannelLayout));

    int32_t stored = 0;
    transfer.ReadInt32(&stored);
    FreeData();
    if (!transfer.CheckStoredCount(stored, 1))
    {
        // Damaged: no block, which the mesh's load check reports.
        m_DataSize = 0;
        return;
    }
    // The stored size replaces the computed one, so the two can differ; LayoutFitsData tells
    // whether the streams fit into it.
    m_DataSize = static_cast<uint32_t>(stored);
    m_Data = AllocateVertexDataBlock(m_DataSize);
    transfer.ReadRawAligned(m_DataSize, m_Data);
}

void VertexData::Transfer(TypeTreeBuildTransfer& transfer)
{
    transfer.Transfer(m_CurrentChannels, "m_CurrentChannels", 1);
    transfer.Transfer(m_VertexCount, "m_VertexCount", 1);
    // Sized like the members, so the tree describes the same arrays that the writing version
    // stores.
    std::vector<ChannelInfo> channels(kVertexChannelCount);
    std::vector<StreamInfo> streams(kVertexStreamCount);
    transfer.Transfer(channels, "m_Channels", 1);
    transfer.Transfer(streams, "m_Streams", 1);
    transfer.TransferTypelessData("m_DataSize", 1);
}
