#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Animator/Kelvo/KelvoMemory.h"

using Kelvo::memory::ChainedAllocator;
using Kelvo::memory::InPlaceAllocator;
using Kelvo::memory::KelvoAllocator;

TEST(KelvoChainedAllocator, OpensBlocksOfTheBlockSizeOrOfTheRequest)
{
    ChainedAllocator allocator;
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    void* first = allocator.Allocate(1712, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetBlockCapacity(0), 4096u);
    // Fits in what is left of the first block.
    void* second = allocator.Allocate(100, 4);
    EXPECT_GE(static_cast<uint8_t*>(second), static_cast<uint8_t*>(first) + 1712);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    void* large = allocator.Allocate(5000, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetBlockCapacity(1), 5000u);
    allocator.Reset();
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    EXPECT_EQ(allocator.GetBlockSize(), 4096u);
}

TEST(KelvoChainedAllocator, ReservationsMakeOneExactBlockForAFreshOwner)
{
    ChainedAllocator allocator;
    allocator.Reserve(0);
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    allocator.Reserve(3000);
    ASSERT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_EQ(allocator.GetBlockCapacity(0), 3000u);
    // A blob of the reserved size lands in the one block.
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(2000, 16));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(984, 16));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_GE(b, a + 2000);
    // What no longer fits opens a block of at least the block size.
    allocator.Allocate(100, 4);
    ASSERT_EQ(allocator.GetBlockCount(), 2u);
    EXPECT_EQ(allocator.GetBlockCapacity(1), 4096u);
    // A reservation behind existing blocks takes at least the block size too.
    allocator.Reserve(10);
    EXPECT_EQ(allocator.GetBlockCapacity(2), 4096u);
}

TEST(KelvoInPlaceAllocator, FillsTheBufferExactlyAndThenRefuses)
{
    alignas(16) uint8_t buffer[64];
    {
        InPlaceAllocator allocator(buffer, sizeof(buffer));
        EXPECT_EQ(allocator.Allocate(3, 1), buffer);
        // Aligned to 16 from offset 3: 16..63 is the rest of the buffer, exactly.
        EXPECT_EQ(allocator.Allocate(48, 16), buffer + 16);
        EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    }
    {
        InPlaceAllocator allocator(buffer, sizeof(buffer));
        EXPECT_EQ(allocator.Allocate(16, 1), buffer);
        EXPECT_EQ(allocator.Allocate(49, 16), nullptr);
        // The refusal left the cursor where it was.
        EXPECT_EQ(allocator.Allocate(48, 16), buffer + 16);
    }
}

TEST(KelvoAllocator, AllocatesAlignedLabelledBlocksAndFreesThem)
{
    KelvoAllocator allocator(Kelvo::memory::kAnimationLabel);
    void* block = allocator.Allocate(80, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
}

TEST(KelvoAllocators, RefuseAlignmentsThatAreNoPowerOfTwo)
{
    ChainedAllocator chained;
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator inPlace(buffer, sizeof(buffer));
    KelvoAllocator labelled(Kelvo::memory::kAnimationLabel);
    Kelvo::memory::Allocator* allocators[] = {&chained, &inPlace, &labelled};
    for (Kelvo::memory::Allocator* allocator : allocators)
        for (size_t alignment : {size_t(0), size_t(3), size_t(12), size_t(24)})
            EXPECT_EQ(allocator->Allocate(8, alignment), nullptr) << "alignment " << alignment;
    // A refusal opens no block and moves no cursor.
    EXPECT_EQ(chained.GetBlockCount(), 0u);
    EXPECT_EQ(inPlace.Allocate(64, 1), buffer);
}

TEST(KelvoChainedAllocator, AnswersNullWhenTheHeapCannotGiveABlock)
{
    // Sizes no heap gives: each block is checked before its header is written.
    const size_t huge = size_t(1) << 62;
    ChainedAllocator allocator;
    EXPECT_FALSE(allocator.Reserve(huge));
    EXPECT_FALSE(allocator.Reserve(SIZE_MAX - 8));
    EXPECT_EQ(allocator.GetBlockCount(), 0u);
    // The first block (of the block size) opens; the one the request needs does not.
    EXPECT_EQ(allocator.Allocate(huge, 16), nullptr);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    EXPECT_FALSE(allocator.Reserve(huge));
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
    // The chain still serves what fits.
    EXPECT_NE(allocator.Allocate(32, 16), nullptr);
    EXPECT_EQ(allocator.GetBlockCount(), 1u);
}
