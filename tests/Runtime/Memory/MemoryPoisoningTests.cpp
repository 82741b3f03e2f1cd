// Blocks of the allocators that carve memory of their own: under AddressSanitizer a write one
// byte past a block, or a read of a block after its free, is reported; in other builds the
// same bytes are the allocator's slack, which nothing checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryPoisoning.h"
#include "Runtime/Memory/MovraDefaultAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

namespace
{
typedef MovraDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> DynamicHeap;

// One allocator under test: hands out a block of `size` bytes, frees it, and tells whether an
// address lies in memory the allocator itself holds.
struct PoolCase
{
    std::string name;
    std::function<char*(size_t size)> allocate;
    std::function<void(char* block)> free;
    std::function<bool(const char* address)> owns;
};

void WriteByte(char* address)
{
    *static_cast<volatile char*>(address) = 1;
}

char ReadByte(const char* address)
{
    return *static_cast<const volatile char*>(address);
}

// The allocators live as long as the test body; each case makes its own.
struct Pools
{
    DynamicHeap heap{65536, 0, false, "TEST_HEAP"};
    StackAllocator stack{4096, "TEST_STACK"};
    FixedSizeAllocator fixed{"TEST_FIXED", 64, 1024, 62};
    DefaultAllocator defaults{"TEST_DEFAULT"};

    std::vector<PoolCase> Cases()
    {
        return {
            {"pool of the dynamic heap", [this](size_t n) { return static_cast<char*>(heap.Allocate(n, 16)); },
             [this](char* b) { heap.Deallocate(b); }, [this](const char* a) { return heap.Contains(a); }},
            {"stack block", [this](size_t n) { return static_cast<char*>(stack.Allocate(n, 16)); },
             [this](char* b) { stack.Deallocate(b); }, [this](const char* a) { return stack.InBlock(a); }},
            // Blocks of 64 bytes: the 13 asked for and 51 of slack.
            {"fixed-size chunk", [this](size_t n) { return static_cast<char*>(fixed.Allocate(n)); },
             [this](char* b) { fixed.Deallocate(b); },
             [this](const char*) { return fixed.GetChunkCount() == 1; }},
            // The system heap's block holds the header, the alignment gap and a tail.
            {"slack of a default block", [this](size_t n) { return static_cast<char*>(defaults.Allocate(n, 16)); },
             [this](char* b) { defaults.Deallocate(b); },
             [](const char*) { return AllocationHeader::RawSize(13, 16) > 16 + 13; }},
        };
    }
};
}

TEST_F(MemoryTest, BytesPastAPoolBlockAreTheAllocatorsAndPoisonedUnderTheSanitizer)
{
    Pools pools;
    for (PoolCase& pool : pools.Cases())
    {
        SCOPED_TRACE(pool.name);
        char* block = pool.allocate(13);
        ASSERT_NE(block, nullptr);
        // Every byte handed out is usable; the one after it is the allocator's own.
        for (size_t i = 0; i < 13; ++i)
            WriteByte(block + i);
        EXPECT_TRUE(pool.owns(block + 13));
        EXPECT_FALSE(MemoryPoisoning::IsPoisoned(block + 12));
        EXPECT_EQ(MemoryPoisoning::IsPoisoned(block + 13), MemoryPoisoning::kEnabled);
        EXPECT_EQ(MemoryPoisoning::IsPoisoned(block - 1), MemoryPoisoning::kEnabled);
        pool.free(block);
    }
}

TEST_F(MemoryTest, FreedPoolMemoryIsPoisonedUnderTheSanitizerAndHandedOutAgainWhole)
{
    Pools pools;
    for (PoolCase& pool : pools.Cases())
    {
        SCOPED_TRACE(pool.name);
        char* block = pool.allocate(40);
        ASSERT_NE(block, nullptr);
        pool.free(block);
        // The default allocator's memory goes back to the system heap, which marks it itself.
        if (pool.name != "slack of a default block")
        {
            EXPECT_EQ(MemoryPoisoning::IsPoisoned(block), MemoryPoisoning::kEnabled);
        }
        // A block of the same size comes back fully usable.
        char* again = pool.allocate(40);
        ASSERT_NE(again, nullptr);
        for (size_t i = 0; i < 40; ++i)
            WriteByte(again + i);
        EXPECT_EQ(MemoryPoisoning::IsPoisoned(again + 40), MemoryPoisoning::kEnabled);
        pool.free(again);
    }
}

TEST_F(MemoryTest, ResizedPoolBlocksExposeExactlyTheirNewSize)
{
    DynamicHeap heap(65536, 0, false, "TEST_HEAP");
    char* block = static_cast<char*>(heap.Allocate(20, 16));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < 20; ++i)
        block[i] = static_cast<char>(i);
    // Grown in the pool (in place or moved), the contents stay and the new bytes are usable.
    char* grown = static_cast<char*>(heap.Reallocate(block, 300, 16));
    ASSERT_NE(grown, nullptr);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(grown[i], static_cast<char>(i));
    WriteByte(grown + 299);
    EXPECT_EQ(MemoryPoisoning::IsPoisoned(grown + 300), MemoryPoisoning::kEnabled);
    char* shrunk = static_cast<char*>(heap.Reallocate(grown, 8, 16));
    ASSERT_NE(shrunk, nullptr);
    EXPECT_EQ(shrunk[7], 7);
    EXPECT_EQ(MemoryPoisoning::IsPoisoned(shrunk + 8), MemoryPoisoning::kEnabled);
    heap.Deallocate(shrunk);

    StackAllocator stack(4096, "TEST_STACK");
    char* top = static_cast<char*>(stack.Allocate(16, 16));
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(stack.Reallocate(top, 100, 16), top);
    WriteByte(top + 99);
    EXPECT_EQ(MemoryPoisoning::IsPoisoned(top + 100), MemoryPoisoning::kEnabled);
    ASSERT_EQ(stack.Reallocate(top, 10, 16), top);
    EXPECT_EQ(MemoryPoisoning::IsPoisoned(top + 10), MemoryPoisoning::kEnabled);
    stack.Deallocate(top);
}

// The sanitizer stops the process at the first bad access to a pool block: an overflow by one
// byte, and a read after the free. Without the sanitizer the byte past the block is the
// allocator's slack: the overflow goes unnoticed and the allocator carries on.
TEST_F(MemoryTest, OverflowAndUseAfterFreeOfAPoolBlockStopTheSanitizedProcess)
{
    Pools pools;
    if constexpr (!MemoryPoisoning::kEnabled)
    {
        for (PoolCase& pool : pools.Cases())
        {
            SCOPED_TRACE(pool.name);
            char* block = pool.allocate(13);
            ASSERT_NE(block, nullptr);
            ASSERT_TRUE(pool.owns(block + 13));
            WriteByte(block + 13);
            pool.free(block);
        }
        EXPECT_EQ(pools.heap.CheckPools(), 0);
        EXPECT_TRUE(pools.stack.IsEmpty());
        EXPECT_EQ(Output(), "");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (PoolCase& pool : pools.Cases())
    {
        SCOPED_TRACE(pool.name);
        EXPECT_DEATH(
            {
                char* block = pool.allocate(13);
                WriteByte(block + 13);
            },
            // A byte in the last, partly handed-out granule is named after the granule behind it:
            // the pool's poison, or the system heap's redzone behind a default block.
            "AddressSanitizer: (use-after-poison|heap-buffer-overflow)");
        EXPECT_DEATH(
            {
                char* block = pool.allocate(24);
                pool.free(block);
                ReadByte(block);
            },
            "AddressSanitizer");
    }
}
