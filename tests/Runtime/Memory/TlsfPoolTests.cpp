/*
 * Checks a TLSF allocator that works inside one region handed to it, from creation through
 * allocation, resizing and freeing to its own consistency check. The tests mostly build a Pool,
 * act on it through the tlsf_ calls, and then inspect it with tlsf_check, which answers 0 for a
 * sound pool, or with tlsf_walk, which hands the blocks to RecordBlock. Two numbers recur: 6552
 * bytes of a region are not usable, and the smallest block is 24 bytes, which together give the
 * 6576-byte minimum.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Memory/TlsfPool.h"

namespace
{
// Owns the region. The handle points into that memory, so freeing it ends the pool as well, and a
// copied Pool would free the same region twice.
struct Pool
{
    // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up to 16.
    // memory has to stay declared before tlsf: members are initialised in declaration order, and
    // tlsf_create reads it.
    explicit Pool(size_t bytes) : memory(static_cast<char*>(aligned_alloc(16, (bytes + 15) & ~size_t(15)))), tlsf(tlsf_create(memory, bytes)) {}
    ~Pool() { free(memory); }
    char* memory;
    tlsf_t tlsf;
};

struct WalkRecord
{
    std::vector<size_t> sizes;
    std::vector<int> used;
};

// The walker callback; user carries the WalkRecord, and equal indices in its two vectors describe
// the same block.
void RecordBlock(void*, size_t size, int used, void* user)
{
    WalkRecord* record = static_cast<WalkRecord*>(user);
    record->sizes.push_back(size);
    record->used.push_back(used);
}
}

TEST(TlsfPool, CreateRejectsTooSmallRegionWithMessage)
{
    std::vector<char> region(kTlsfMinimumPoolSize);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tlsf_create(region.data(), kTlsfMinimumPoolSize - 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tlsf_create: Pool size must be at least 6576 bytes.\n");
    EXPECT_NE(tlsf_create(region.data(), kTlsfMinimumPoolSize), nullptr);
}

TEST(TlsfPool, FreshPoolIsOneFreeBlockOfUsableSize)
{
    Pool pool(65536);
    ASSERT_EQ(pool.tlsf, static_cast<void*>(pool.memory));
    WalkRecord record;
    tlsf_walk(pool.tlsf, RecordBlock, &record);
    ASSERT_EQ(record.sizes.size(), 1u);
    EXPECT_EQ(record.sizes[0], 65536u - 6552u);
    EXPECT_EQ(record.used[0], 0);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TlsfPool, AllocationSizesAndEdges)
{
    Pool pool(65536);
    EXPECT_EQ(tlsf_malloc(pool.tlsf, 0), nullptr);
    EXPECT_EQ(tlsf_malloc(pool.tlsf, size_t(1) << 32), nullptr);

    void* small = tlsf_malloc(pool.tlsf, 1);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 8, 0u);
    EXPECT_EQ(tlsf_block_size(small), 24u);  // smallest block
    // The first block's data starts right after the control structure and its size word.
    EXPECT_EQ(static_cast<char*>(small), pool.memory + kTlsfControlSize + 8);

    void* odd = tlsf_malloc(pool.tlsf, 100);
    // Sizes round up to a multiple of 8, so 100 becomes 104.
    EXPECT_EQ(tlsf_block_size(odd), 104u);
    // Larger than what is left: null, the pool untouched.
    EXPECT_EQ(tlsf_malloc(pool.tlsf, 65536), nullptr);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TlsfPool, FreeMergesWithBothNeighbours)
{
    Pool pool(65536);
    void* a = tlsf_malloc(pool.tlsf, 1000);
    void* b = tlsf_malloc(pool.tlsf, 1000);
    void* c = tlsf_malloc(pool.tlsf, 1000);
    ASSERT_TRUE(a && b && c);
    tlsf_free(pool.tlsf, a);
    // c joins the free rest of the pool behind it, while b still keeps a apart. Freeing b then has
    // to join free space on both sides.
    tlsf_free(pool.tlsf, c);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    tlsf_free(pool.tlsf, b);
    tlsf_free(pool.tlsf, nullptr);
    WalkRecord record;
    tlsf_walk(pool.tlsf, RecordBlock, &record);
    ASSERT_EQ(record.sizes.size(), 1u);
    EXPECT_EQ(record.sizes[0], 65536u - 6552u);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TlsfPool, ReallocateGrowsInPlaceShrinksAndMoves)
{
    Pool pool(65536);
    char* a = static_cast<char*>(tlsf_malloc(pool.tlsf, 64));
    memset(a, 0x5A, 64);
    // The rest of the pool follows a: growing happens in place.
    char* grown = static_cast<char*>(tlsf_realloc(pool.tlsf, a, 4000));
    EXPECT_EQ(grown, a);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);

    char* b = static_cast<char*>(tlsf_malloc(pool.tlsf, 64));
    ASSERT_NE(b, nullptr);
    // Shrinking splits the tail off in place.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, grown, 128), grown);
    // With b in the way and the freed tail too small, growing moves the block.
    char* moved = static_cast<char*>(tlsf_realloc(pool.tlsf, grown, 8000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    // These 64 bytes were part of the block at every size it had, so they must survive the growth,
    // the shrinking and the move.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x5A);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);

    // Too large: null, the old block stays.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, moved, 1 << 20), nullptr);
    EXPECT_EQ(moved[0], 0x5A);
    // Size 0 frees.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, moved, 0), nullptr);
    EXPECT_NE(tlsf_realloc(pool.tlsf, nullptr, 32), nullptr);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(TlsfPool, WalkPrintsEveryBlockWithoutWalker)
{
    Pool pool(8192);
    void* a = tlsf_malloc(pool.tlsf, 40);
    testing::internal::CaptureStdout();
    tlsf_walk(pool.tlsf, nullptr, nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    // The size is printed in hexadecimal, 40 as 28, and the address in brackets lies 16 bytes
    // before the data. a is the pool's first block, so its line must open the output.
    snprintf(expected, sizeof(expected), "\t%p used size: 28 (%p)\n", a, static_cast<void*>(static_cast<char*>(a) - 16));
    EXPECT_EQ(out.find(expected), 0u) << out;
    EXPECT_NE(out.find(" free size: "), std::string::npos);
}

TEST(TlsfPool, RandomisedOperationsStayConsistent)
{
    Pool pool(1 << 20);
    std::mt19937 random(1234);
    struct Live
    {
        unsigned char* block;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 20000; ++step)
    {
        int op = random() % 3;
        if (op == 0 || live.empty())
        {
            // About one request in eight may reach 20000 bytes; the others stay within 300.
            size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 300);
            unsigned char* block = static_cast<unsigned char*>(tlsf_malloc(pool.tlsf, size));
            if (block == nullptr)
                continue;
            unsigned char fill = static_cast<unsigned char>(step);
            memset(block, fill, size);
            live.push_back({block, size, fill});
        }
        else
        {
            size_t index = random() % live.size();
            Live& entry = live[index];
            // A block that overlapped another would have been overwritten by that one's fill, so
            // the contents are compared before each resize or free.
            for (size_t i = 0; i < entry.size; ++i)
                ASSERT_EQ(entry.block[i], entry.fill);
            if (op == 1)
            {
                size_t size = 1 + random() % 5000;
                unsigned char* block = static_cast<unsigned char*>(tlsf_realloc(pool.tlsf, entry.block, size));
                // A failed resize leaves the old block valid, so the entry stays as it is.
                if (block == nullptr)
                    continue;
                memset(block, entry.fill, size);
                entry.block = block;
                entry.size = size;
            }
            else
            {
                tlsf_free(pool.tlsf, entry.block);
                // The last entry takes the freed one's place; entry must not be used after this.
                live[index] = live.back();
                live.pop_back();
            }
        }
        if (step % 1000 == 0)
        {
            ASSERT_EQ(tlsf_check(pool.tlsf), 0) << "step " << step;
        }
    }
    for (Live& entry : live)
        tlsf_free(pool.tlsf, entry.block);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    WalkRecord record;
    tlsf_walk(pool.tlsf, RecordBlock, &record);
    EXPECT_EQ(record.sizes.size(), 1u);
}

TEST(TlsfPool, CheckFindsDamagedControlStructure)
{
    Pool pool(65536);
    void* a = tlsf_malloc(pool.tlsf, 100);
    // This second block keeps a from merging with the rest of the pool when a is freed, so two
    // separate free blocks remain.
    tlsf_malloc(pool.tlsf, 100);
    tlsf_free(pool.tlsf, a);
    ASSERT_EQ(tlsf_check(pool.tlsf), 0);
    // Clear the first-level bitmap while lists still hold free blocks.
    uint32_t* flBitmap = reinterpret_cast<uint32_t*>(pool.memory + 32);
    *flBitmap = 0;
    EXPECT_LT(tlsf_check(pool.tlsf), 0);
}
