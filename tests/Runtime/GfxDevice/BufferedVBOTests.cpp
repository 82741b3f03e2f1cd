/*
 * Checks how BufferedVBO copies vertex streams into one memory block of its own and what it
 * reports about that block. TwoStreams supplies a small source with known sizes, BufferData lays
 * it out, and the getters and mapping calls are compared with offsets and sizes worked out by
 * hand. State carries over from call to call: modes set by SetStreamUsage steer the next
 * BufferData, and mapping succeeds only after a BufferData and before the data is freed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/BufferedVBO.h"

namespace
{
// The device operations are not what these tests look at.
class TestBufferedVBO : public BufferedVBO
{
public:
    // The one override that does work: it lets a call through a VBO pointer reach BufferData. The
    // result is dropped here, so tests that need it call BufferData themselves.
    void UpdateVertexData(const VertexBufferData& data) override { BufferData(data); }
    void UpdateIndexData(const IndexBufferData&) override {}
    void DrawVBO(const ShaderChannelBindings&, uint32_t, uint32_t, int, uint32_t, uint32_t) override {}
    void DrawCustomIndexed(const ShaderChannelBindings&, const uint16_t*, uint32_t, int, uint32_t, uint32_t,
                           uint32_t) override
    {
    }
    bool VertexBufferNeedsRefill() const override { return false; }
    int BufferObjectBytes() const override { return 0; }
};

// Two streams: positions (stride 12) at 0 and UVs (stride 8) right after, 10 vertices.
struct TwoStreams
{
    // data.buffer points into this vector, so the vector must not be resized, nor the struct
    // copied, while data is in use.
    std::vector<uint8_t> block;
    VertexBufferData data;

    TwoStreams()
    {
        const int vertices = 10;
        block.resize(12 * vertices + 8 * vertices);
        // 7 is odd, so i * 7 + 1 cut to a byte repeats only after 256 steps. With 200 bytes no two
        // are equal, and a stream copied from the wrong place shows up.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<uint8_t>(i * 7 + 1);
        data.vertexCount = vertices;
        data.buffer = block.data();
        data.dataSize = static_cast<uint32_t>(block.size());
        data.channels[0] = {0, 0, 0, 3};
        data.channels[3] = {1, 0, 0, 2};
        // A stream is given as channel mask, byte offset and stride. Ten positions of 12 bytes
        // fill bytes 0 to 119, so the UVs start at 120.
        data.streams[0] = {1u << 0, 0, 12};
        data.streams[1] = {1u << 3, 120, 8};
    }
};
} // namespace

TEST(BufferedVBOTests, LaysOutStreamsOnSixteenByteBoundariesWithSlack)
{
    TwoStreams source;
    TestBufferedVBO vbo;
    ASSERT_TRUE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetBufferedStream(0).offset, 0u);
    // Stream 0 ends at 120, which rounds up to 128; stream 1 adds 8 * 10 = 80 bytes, giving 208.
    // The allocation is 16 bytes larger, which leaves room to move the start up to an aligned
    // address.
    EXPECT_EQ(vbo.GetBufferedStream(1).offset, 128u);
    EXPECT_EQ(vbo.GetBufferedStream(1).stride, 8u);
    EXPECT_EQ(vbo.GetBufferedStream(1).channelMask, 1u << 3);
    EXPECT_EQ(vbo.GetDataSize(), 208u);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 224u);
    EXPECT_EQ(vbo.GetBufferedVertexCount(), 10u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(vbo.GetData()) % BufferedVBO::kAlignment, 0u);

    // The bytes of each stream land at its new offset.
    EXPECT_EQ(std::vector<uint8_t>(vbo.GetStreamData(0), vbo.GetStreamData(0) + 120),
              std::vector<uint8_t>(source.block.begin(), source.block.begin() + 120));
    EXPECT_EQ(std::vector<uint8_t>(vbo.GetStreamData(1), vbo.GetStreamData(1) + 80),
              std::vector<uint8_t>(source.block.begin() + 120, source.block.end()));

    uint32_t stride = 0;
    EXPECT_EQ(vbo.GetChannelDataAndStride(3, stride), vbo.GetData() + 128);
    EXPECT_EQ(stride, 8u);
    // No stream carries channel 1, so the pointer is null and the stride goes back to 0 from the 8
    // left by the call before.
    EXPECT_EQ(vbo.GetChannelDataAndStride(1, stride), nullptr);
    EXPECT_EQ(stride, 0u);

    uint32_t offsets[6] = {};
    uint32_t strides[6] = {};
    vbo.GetChannelOffsetsAndStrides(offsets, strides);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(strides[0], 12u);
    EXPECT_EQ(offsets[3], 128u);
    EXPECT_EQ(strides[3], 8u);
}

TEST(BufferedVBOTests, StreamWithEmptyChannelMaskIsNotBuffered)
{
    TwoStreams source;
    source.data.streams[1].channelMask = 0;
    TestBufferedVBO vbo;
    ASSERT_TRUE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetBufferedStream(1).channelMask, 0u);
    EXPECT_EQ(vbo.GetBufferedStream(1).offset, 0u);
    EXPECT_EQ(vbo.GetBufferedStream(1).stride, 0u);
    // Only the 120 position bytes remain, yet the size is 128: the end of a stream is rounded up
    // to 16 even when nothing follows it.
    EXPECT_EQ(vbo.GetDataSize(), 128u);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 144u);
}

TEST(BufferedVBOTests, DynamicModesOnlySkipStaticStreams)
{
    TwoStreams source;
    TestBufferedVBO vbo;
    // Both streams still have their initial mode, so nothing is selected. That counts as success
    // and still allocates the 16 bytes of slack.
    ASSERT_TRUE(vbo.BufferData(source.data, BufferedVBO::kBufferDynamicModes));
    EXPECT_EQ(vbo.GetDataSize(), 0u);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 16u);

    vbo.SetStreamUsage(1, 2);
    ASSERT_TRUE(vbo.BufferData(source.data, BufferedVBO::kBufferDynamicModes));
    EXPECT_EQ(vbo.GetBufferedStream(0).stride, 0u);
    // The skipped stream takes no room, so stream 1 moves to the front of the block although it
    // starts at 120 in the source.
    EXPECT_EQ(vbo.GetBufferedStream(1).offset, 0u);
    EXPECT_EQ(vbo.GetDataSize(), 80u);
    EXPECT_EQ(vbo.GetStreamData(1)[0], source.block[120]);

    // A mode outside 0 to 2 is never selected.
    vbo.SetStreamUsage(1, 7);
    ASSERT_TRUE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetBufferedStream(1).stride, 0u);
    EXPECT_EQ(vbo.GetDataSize(), 128u);
}

TEST(BufferedVBOTests, MappingHonoursModeAndCopy)
{
    TwoStreams source;
    TestBufferedVBO vbo;
    VertexStreamMapping mapping;
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 1)); // nothing buffered yet

    vbo.SetStreamUsage(1, 1);
    // The default selection takes in mode 1 as well as mode 0, so stream 1 lands at 128 again.
    ASSERT_TRUE(vbo.BufferData(source.data));

    // A mode-0 stream is refused and nothing changes.
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 0));
    EXPECT_EQ(mapping.pointer, nullptr);
    EXPECT_FALSE(vbo.StreamIsMapped(0));

    ASSERT_TRUE(vbo.MapVertexStream(mapping, 1));
    EXPECT_EQ(mapping.pointer, vbo.GetData() + 128);
    EXPECT_EQ(mapping.channelMask, 1u << 3);
    EXPECT_EQ(mapping.stride, 8);
    EXPECT_EQ(mapping.vertexCount, 10);
    EXPECT_TRUE(vbo.StreamIsMapped(1));
    vbo.UnmapVertexStream(1);
    EXPECT_FALSE(vbo.StreamIsMapped(1));
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 4));
    EXPECT_FALSE(vbo.MapVertexStream(mapping, -1));

    // After this a non-zero data size no longer means that there is memory to read; the data
    // pointer has to be asked for.
    vbo.FreeData();
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 1));
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 0u);
    // Records survive the free.
    EXPECT_EQ(vbo.GetDataSize(), 208u);
    EXPECT_EQ(vbo.GetBufferedStream(1).offset, 128u);
    uint32_t stride = 1;
    EXPECT_EQ(vbo.GetChannelDataAndStride(0, stride), nullptr);
}

TEST(BufferedVBOTests, SameLayoutReusesTheBlockAndNewSizeReallocates)
{
    TwoStreams source;
    TestBufferedVBO vbo;
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 0u);
    ASSERT_TRUE(vbo.BufferData(source.data));
    const uint8_t* first = vbo.GetData();
    source.block[0] = 0xEE;
    ASSERT_TRUE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetData(), first);
    EXPECT_EQ(vbo.GetData()[0], 0xEE);

    source.data.vertexCount = 4;
    ASSERT_TRUE(vbo.BufferData(source.data));
    // Stream 0 now ends at 4 * 12 = 48, already a multiple of 16, so stream 1 follows without a
    // gap.
    EXPECT_EQ(vbo.GetDataSize(), 48u + 32u);
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 96u);

    vbo.DropVertexCopy();
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 0u);
    EXPECT_EQ(vbo.GetData(), nullptr);
}

TEST(BufferedVBOTests, NoSourceBlockAllocatesWithoutCopying)
{
    TwoStreams source;
    source.data.buffer = nullptr;
    TestBufferedVBO vbo;
    ASSERT_TRUE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 224u);
}

TEST(BufferedVBOTests, LayoutPastThirtyTwoBitsIsRefused)
{
    TwoStreams source;
    source.data.buffer = nullptr;
    // 0x40000000 * 10 needs 34 bits; cut to 32 it would become 0x80000000 and pass for a real
    // size.
    source.data.streams[0].stride = 0x40000000u;
    TestBufferedVBO vbo;
    EXPECT_FALSE(vbo.BufferData(source.data));
    EXPECT_EQ(vbo.GetRuntimeMemorySize(), 0u);
    EXPECT_EQ(vbo.GetDataSize(), 0u);
    VertexStreamMapping mapping;
    EXPECT_FALSE(vbo.MapVertexStream(mapping, 0));
}

TEST(BufferedVBOTests, TheCopysSizeIsTheBuffersRuntimeMemorySize)
{
    TwoStreams source;
    TestBufferedVBO buffered;
    VBO* vbo = &buffered;
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 0u);
    vbo->UpdateVertexData(source.data);
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 224u);
    vbo->DropVertexCopy();
    EXPECT_EQ(vbo->GetRuntimeMemorySize(), 0u);
}
