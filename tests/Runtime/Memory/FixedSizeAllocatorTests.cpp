/*
 * Exercises a pool that cuts chunks into equal blocks, and a list that hands out and takes back
 * indices. The pool draws chunks from the allocator of its label when no free block is left, and
 * returns them on Reset or destruction. Both reuse the most recently released entry first. Refused
 * requests are checked through the text that Output() collects.
 */
#include <gtest/gtest.h>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

TEST_F(MemoryTest, FixedSizeSmallBlocksBecomeEightBytes)
{
    // Block sizes of 4 and even -3 are raised to 8, so a request for 8 bytes succeeds while 9
    // returns null with a message.
    FixedSizeAllocator pool("EventManager", 4, 4096, 62);
    EXPECT_EQ(pool.GetBlockSize(), 8);
    EXPECT_NE(pool.Allocate(8), nullptr);
    EXPECT_EQ(pool.Allocate(9), nullptr);
    EXPECT_NE(Output().find("requested larger amount than block size! requested: 9, blocksize: 8"), std::string::npos);
    FixedSizeAllocator negative("mempoolalloc", -3, 4096, 62);
    EXPECT_EQ(negative.GetBlockSize(), 8);
}

TEST_F(MemoryTest, FixedSizeHandsOutChunkInAddressOrder)
{
    FixedSizeAllocator pool("MeshIntermediateRenderer", 16, 64, 62);
    EXPECT_EQ(pool.GetChunkCount(), 0);
    char* blocks[5];
    // A 64-byte chunk holds four 16-byte blocks, so the fifth block opens a second chunk.
    for (char*& block : blocks)
        block = static_cast<char*>(pool.AllocateBlock());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[0]) % 16, 0u);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(blocks[i] - blocks[i - 1], 16);
    EXPECT_EQ(pool.GetChunkCount(), 2);
    // The second chunk may lie on either side of the first, so only its being outside the first is
    // checked.
    EXPECT_TRUE(blocks[4] < blocks[0] || blocks[4] >= blocks[3] + 16);
}

TEST_F(MemoryTest, FixedSizeReusesLastFreedFirst)
{
    FixedSizeAllocator pool("QuadTreeNodeRenderer", 24, 4096, 62);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    pool.Deallocate(a);
    pool.Deallocate(b);
    // Freeing null must not enter the free list, or the next AllocateBlock would not return b.
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.AllocateBlock(), b);
    EXPECT_EQ(pool.AllocateBlock(), a);
}

TEST_F(MemoryTest, FixedSizeChunksAreChargedToTheLabelUntilReset)
{
    BaseAllocator* gameObjects = MemoryManager::GetInstance().AllocatorForLabel(40);
    size_t before = gameObjects->UsedBytes();
    {
        FixedSizeAllocator pool("mempoolalloc", 32, 32768, 40);
        // 32768 / 32 gives 1024 blocks per chunk, so 2000 blocks need two chunks.
        for (int i = 0; i < 2000; ++i)
            ASSERT_NE(pool.AllocateBlock(), nullptr);
        EXPECT_EQ(pool.GetChunkCount(), 2);
        // Each chunk is charged as its own size plus one pointer.
        EXPECT_EQ(gameObjects->UsedBytes(), before + 2 * 32768 + 2 * sizeof(void*));
        // Reset drops the chunks even though their blocks were never freed, so those blocks are
        // invalid from here on.
        pool.Reset();
        EXPECT_EQ(pool.GetChunkCount(), 0);
        EXPECT_NE(pool.AllocateBlock(), nullptr);
    }
    EXPECT_EQ(gameObjects->UsedBytes(), before);
}

TEST_F(MemoryTest, FixedSizeChunkSmallerThanBlockStillHoldsOne)
{
    FixedSizeAllocator pool("mempoolalloc", 64, 16, 62);
    // 16 / 64 would give no blocks at all; the count is held at one, so each block gets its own
    // chunk.
    EXPECT_EQ(pool.GetBlocksPerChunk(), 1);
    void* a = pool.AllocateBlock();
    void* b = pool.AllocateBlock();
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(a, b);
}

TEST_F(MemoryTest, FixedSizeRegisteredPoolsAreDestroyedByTheList)
{
    InitializeFixedSizeAllocatorList();
    int before = GetRegisteredFixedSizeAllocatorCount();
    FixedSizeAllocator* pool = NewWithLabel<FixedSizeAllocator>(62, __FILE__, __LINE__, "EventManager", 48, 4096, 62);
    ASSERT_NE(pool->AllocateBlock(), nullptr);
    // From here the list destroys the pool, so the test must not delete it itself.
    RegisterFixedSizeAllocator(pool);
    EXPECT_EQ(GetRegisteredFixedSizeAllocatorCount(), before + 1);
    BaseAllocator* owner = MemoryManager::GetInstance().AllocatorForLabel(62);
    size_t used = owner->UsedBytes();
    CleanupFixedSizeAllocatorList();
    EXPECT_LT(owner->UsedBytes(), used);
    EXPECT_EQ(GetRegisteredFixedSizeAllocatorCount(), 0);
    // The cleanup emptied the whole list, not just this pool, so it is set up again before the
    // test ends.
    InitializeFixedSizeAllocatorList();
}

TEST_F(MemoryTest, IndexFreeListReusesReleasedIndicesLastInFirstOut)
{
    IndexFreeList list;
    EXPECT_EQ(list.Acquire(), 1u);
    EXPECT_EQ(list.Acquire(), 2u);
    EXPECT_EQ(list.Acquire(), 3u);
    // Index 1 is released last and so comes back first, then 2; with none left to reuse, counting
    // goes on at 4.
    list.Release(2);
    list.Release(1);
    EXPECT_EQ(list.Acquire(), 1u);
    EXPECT_EQ(list.Acquire(), 2u);
    EXPECT_EQ(list.Acquire(), 4u);
    for (uint32_t expected = 5; expected < 100; ++expected)
        ASSERT_EQ(list.Acquire(), expected);
}

TEST_F(MemoryTest, IndexFreeListRefusesIndicesNeverHandedOut)
{
    IndexFreeList list;
    EXPECT_EQ(list.Acquire(), 1u);
    list.Release(0);
    list.Release(50);
    EXPECT_NE(Output().find("IndexFreeList: cannot release index 0"), std::string::npos);
    EXPECT_NE(Output().find("IndexFreeList: cannot release index 50"), std::string::npos);
    // Neither refused index entered the list, so the next one is still the fresh 2.
    EXPECT_EQ(list.Acquire(), 2u);
}
