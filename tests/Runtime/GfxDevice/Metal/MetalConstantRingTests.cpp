// The constant-buffer ring: layout of a chunk, the copy forward, buffers that move on when a
// chunk does not fit, replacement of buffers the GPU may still read, oversized chunks.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalConstantBufferRing.h"
#include "tests/Runtime/GfxDevice/Metal/MetalTestSupport.h"

using MetalConstantRing = MetalRecordingTest;

TEST_F(MetalConstantRing, LaysOutChunksAndCarriesValuesForward)
{
    MetalConstantBufferRing ring;
    ring.BeginFrame(1);
    ASSERT_NE(ring.GetCurrentBuffer(), nullptr);
    EXPECT_EQ(ring.GetCurrentBuffer()->length(), 524288u);
    EXPECT_EQ(ring.GetCurrentBuffer()->label, "ConstBuffer_1");
    EXPECT_EQ(ring.GetBufferIndex(), 1);

    ring.BeginLayout();
    ring.ReserveRegion(1, 100);
    ring.ReserveRegion(2, 20);
    ring.AllocateChunk();
    EXPECT_EQ(ring.GetChunkSize(), 128); // 120 rounded to 64
    EXPECT_EQ(ring.GetRegionOffset(1), 0);
    EXPECT_EQ(ring.GetRegionOffset(2), 100);
    std::memcpy(ring.RegionAddress(2), "fragment", 8);
    ring.FinishChunk();
    // The next chunk starts behind and holds an exact copy, at the same region offsets.
    EXPECT_EQ(ring.GetChunkOffset(), 128);
    EXPECT_EQ(std::memcmp(ring.RegionAddress(2), "fragment", 8), 0);
    EXPECT_EQ(ring.RegionAddress(2) - ring.RegionAddress(1), 100);

    ring.BeginLayout();
    EXPECT_EQ(ring.GetChunkOffset(), 256);
    EXPECT_EQ(ring.GetChunkSize(), 0);
    EXPECT_EQ(ring.GetRegionOffset(2), 0);
    ring.ReserveRegion(1, 64);
    ring.AllocateChunk();
    EXPECT_EQ(ring.GetChunkSize(), 64); // a multiple already stays

    mtl::RenderCommandEncoder encoder(nullptr);
    ring.Bind(1, encoder);
    ring.Bind(2, encoder);
    const std::string buffer = ring.GetCurrentBuffer()->Name();
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setVertexBuffer " + buffer + " 256 0"), 1u);
    EXPECT_EQ(Rec().Count(encoder.Name() + ".setFragmentBuffer " + buffer + " 256 0"), 1u);
    ring.Release();
    EXPECT_EQ(ring.GetCurrentBuffer(), nullptr);
    EXPECT_EQ(ring.GetFrame(), 1);
}

TEST_F(MetalConstantRing, MovesOnAndReplacesBuffersTheGpuMayRead)
{
    MetalConstantBufferRing ring;
    ring.BeginFrame(1);
    const mtl::Buffer* first = ring.GetCurrentBuffer().get();
    // Fill the buffer so that the next chunk does not fit.
    ring.BeginLayout();
    ring.ReserveRegion(1, 524288 - 64);
    ring.AllocateChunk();
    std::memcpy(ring.RegionAddress(1), "carried", 7);
    ring.FinishChunk();
    // The copy forward moved to the next buffer and took the bytes along.
    EXPECT_EQ(ring.GetBufferIndex(), 2);
    EXPECT_EQ(ring.GetChunkOffset(), 0);
    EXPECT_EQ(std::memcmp(ring.RegionAddress(1), "carried", 7), 0);
    EXPECT_NE(ring.GetCurrentBuffer().get(), first);

    // Frames 2 and 3 take slots 3 and 0; frame 4 comes back to slot 1, last taken by frame 1.
    ring.BeginFrame(2);
    ring.BeginFrame(3);
    ring.SetCompletedFrame(0);
    ring.BeginFrame(4);
    EXPECT_EQ(ring.GetBufferIndex(), 1);
    EXPECT_NE(ring.GetCurrentBuffer().get(), first); // frame 1 not complete: replaced
    EXPECT_EQ(ring.GetCurrentBuffer()->label, "ConstBuffer_4");

    const mtl::Buffer* fourth = ring.GetCurrentBuffer().get();
    for (int frame = 5; frame <= 7; ++frame)
        ring.BeginFrame(frame);
    ring.SetCompletedFrame(4);
    ring.BeginFrame(8);
    EXPECT_EQ(ring.GetBufferIndex(), 1);
    EXPECT_EQ(ring.GetCurrentBuffer().get(), fourth); // complete: reused
    EXPECT_EQ(ring.GetBufferFrame(1), 8);
}

TEST_F(MetalConstantRing, OversizedChunkGetsABufferOfItsOwn)
{
    MetalConstantBufferRing ring;
    ring.BeginFrame(1);
    ring.BeginLayout();
    ring.ReserveRegion(1, 600000);
    ring.AllocateChunk();
    ASSERT_NE(ring.GetCurrentBuffer(), nullptr);
    EXPECT_GE(ring.GetCurrentBuffer()->length(), 600000u);
    EXPECT_EQ(ring.GetChunkOffset(), 0);
    // The whole chunk is writable.
    std::memset(ring.RegionAddress(1), 0x5A, 600000);
    ring.FinishChunk();
    EXPECT_EQ(ring.GetChunkOffset(), 0);
    EXPECT_EQ(ring.RegionAddress(1)[599999], 0x5A);
    // A normal chunk afterwards fits as before.
    ring.BeginLayout();
    ring.ReserveRegion(2, 16);
    ring.AllocateChunk();
    EXPECT_NE(ring.RegionAddress(2), nullptr);
}

TEST(MetalConstantRingWithoutDevice, WritesNothingWithoutABuffer)
{
    MetalConstantBufferRing ring;
    ring.BeginFrame(1);
    ring.BeginLayout();
    ring.ReserveRegion(1, 64);
    ring.AllocateChunk();
    EXPECT_EQ(ring.RegionAddress(1), nullptr);
    ring.FinishChunk(); // no buffer: nothing to copy, no crash
}
