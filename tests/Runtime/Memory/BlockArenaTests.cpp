/*
 * Checks where a block arena places allocations: it moves forward through the current block, pads
 * for alignment, opens another block when a request does not fit, and gives memory back through
 * Purge. Every test builds its own arena, so block counts start at zero. The order of the Allocate
 * calls matters, because each expected address follows from the requests before it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Memory/BlockArena.h"
#include "Runtime/Memory/MemoryManager.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

namespace
{
const MemoryLabel kArenaTestLabel = 79;

const char* Bytes(const void* p)
{
    return static_cast<const char*>(p);
}
}

using BlockArenaTest = MemoryTest;

TEST_F(BlockArenaTest, FirstAllocationOpensABlockAndNextFollowsIt)
{
    BlockArena arena(1024, kArenaTestLabel);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    void* first = arena.Allocate(4, 4);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetCurrentBlockCapacity(), 1024u);
    EXPECT_EQ(first, arena.GetCurrentBlockStart());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(Bytes(arena.Allocate(4, 4)), Bytes(first) + 4);
}

TEST_F(BlockArenaTest, AlignmentLeavesAGap)
{
    BlockArena arena(1024, kArenaTestLabel);
    const char* a = Bytes(arena.Allocate(1, 1));
    // The offsets run 0, then 1 rounded up to 4, 8 with no gap, 9 rounded up to 16, and 24 rounded
    // up to 32.
    EXPECT_EQ(Bytes(arena.Allocate(4, 4)), a + 4);
    EXPECT_EQ(Bytes(arena.Allocate(1, 1)), a + 8);
    EXPECT_EQ(Bytes(arena.Allocate(8, 8)), a + 16);
    EXPECT_EQ(Bytes(arena.Allocate(2, 16)), a + 32);
}

TEST_F(BlockArenaTest, LargeRequestGetsItsOwnSizeAndFullBlocksAreNotRevisited)
{
    BlockArena arena(1024, kArenaTestLabel);
    arena.Allocate(16, 4);
    void* big = arena.Allocate(2000, 4);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetCurrentBlockCapacity(), 2000u);
    EXPECT_EQ(big, arena.GetCurrentBlockStart());
    // The 2000-byte block is full; the first block still has room but is never used again.
    void* small = arena.Allocate(4, 4);
    EXPECT_EQ(arena.GetBlockCount(), 3u);
    EXPECT_EQ(arena.GetCurrentBlockCapacity(), 1024u);
    EXPECT_EQ(small, arena.GetCurrentBlockStart());
}

TEST_F(BlockArenaTest, RequestThatDoesNotFitStartsANewBlock)
{
    BlockArena arena(64, kArenaTestLabel);
    // 60 + 4 bytes fill the 64-byte block exactly, so even one more byte needs a second block.
    const char* a = Bytes(arena.Allocate(60, 4));
    const char* b = Bytes(arena.Allocate(4, 4));
    EXPECT_EQ(b, a + 60);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    const char* c = Bytes(arena.Allocate(1, 1));
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(c, arena.GetCurrentBlockStart());
}

TEST_F(BlockArenaTest, AlignmentBeyondBlockAlignmentStaysInsideTheBlock)
{
    BlockArena arena(32, kArenaTestLabel);
    arena.Allocate(1, 1);
    // From a 16-byte boundary, reaching a 64-byte one can take 48 bytes of padding, which the
    // block must hold besides the 32 requested.
    char* p = static_cast<char*>(arena.Allocate(32, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    const char* start = Bytes(arena.GetCurrentBlockStart());
    EXPECT_LE(p + 32, start + arena.GetCurrentBlockCapacity());
    std::memset(p, 0xab, 32);
}

TEST_F(BlockArenaTest, PurgeKeepsFirstBlockOrFreesAll)
{
    BlockArena arena(128, kArenaTestLabel);
    // Two 100-byte requests cannot share 128 bytes, so each of the three opens a block.
    const void* first = arena.Allocate(100, 4);
    arena.Allocate(100, 4);
    arena.Allocate(100, 4);
    EXPECT_EQ(arena.GetBlockCount(), 3u);

    arena.Purge(false);
    EXPECT_EQ(arena.GetBlockCount(), 1u);
    EXPECT_EQ(arena.GetCurrentBlockStart(), first);
    // The kept block is also rewound: its start is handed out again, so pointers from before the
    // purge are no longer valid.
    EXPECT_EQ(arena.Allocate(8, 4), first);

    arena.Purge(true);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    // Purging an empty arena in either mode changes nothing, and the arena can still allocate
    // afterwards.
    arena.Purge(true);
    arena.Purge(false);
    EXPECT_EQ(arena.GetBlockCount(), 0u);
    EXPECT_NE(arena.Allocate(8, 4), nullptr);
}
