/*
 * Exercises the memory allocators and the two address records they use to tell their own blocks
 * from foreign ones. The tests allocate, resize and free blocks, then compare counters, header
 * words and ownership answers with exact expected numbers. Much of the expected arithmetic depends
 * on header layout and rounding, so a layout change alters these figures too. Tests built on the
 * MemoryTest fixture also use its captured output or the MemoryManager singleton; the others
 * create their own allocator or table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/IphoneNewLabelAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryPoisoning.h"
#include "Runtime/Memory/MovraDefaultAllocator.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Memory/TLSAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

using MemoryTestSupport::MemoryTest;

namespace
{
typedef MovraDefaultAllocator<LowLevelAllocator> DefaultAllocator;
typedef DynamicHeapAllocator<LowLevelAllocator> DynamicHeap;

// Headers lie in memory the allocators poison under AddressSanitizer.
uint32_t WordBefore(const void* block, int offset)
{
    // The offset counts bytes back from the block: 4 gives the word directly in front of it.
    return MemoryPoisoning::LoadUnchecked<uint32_t>(static_cast<const char*>(block) - offset);
}
}

// The requested size is stored as a 64-bit value 16 bytes before the block. Reallocation has to
// rewrite it, here from 100 to 5000, and freeing null is accepted.
TEST(LowLevelAllocator, RecordsRequestedSizeInHeader)
{
    void* block = LowLevelAllocator::LowLevelMalloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    uint64_t size;
    memcpy(&size, static_cast<char*>(block) - 16, sizeof(size));
    EXPECT_EQ(size, 100u);
    block = LowLevelAllocator::LowLevelRealloc(block, 5000);
    memcpy(&size, static_cast<char*>(block) - 16, sizeof(size));
    EXPECT_EQ(size, 5000u);
    LowLevelAllocator::FreeAligned16(block);
    LowLevelAllocator::FreeAligned16(nullptr);

    unsigned char* cleared = static_cast<unsigned char*>(LowLevelAllocator::LowLevelCalloc(10, 7));
    // The header holds count times size, 10 * 7 = 70. Reading 32 bits yields the low half of the
    // 64-bit size on a little-endian machine.
    EXPECT_EQ(WordBefore(cleared, 16), 70u);
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(cleared[i], 0);
    LowLevelAllocator::FreeAligned16(cleared);
}

// Follows one block through header, counters and ownership, then adds a second with a wider
// alignment. The peak must outlive both blocks, while the used and reserved counts return to zero.
TEST(DefaultAllocator, HeaderCountersAndOwnership)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    EXPECT_GT(allocator.GetAllocatorIdentifier(), 16);
    void* block = allocator.Allocate(100, 16);
    ASSERT_NE(block, nullptr);
    // Size 100 with the gap bit set, then the 12-byte gap of 16-aligned raw memory.
    EXPECT_EQ(WordBefore(block, 4), 201u);
    // The size is stored shifted left by one with the gap flag in bit 0: 100 * 2 + 1 = 201. The 12
    // gap bytes and the 4-byte size word make 16, which keeps the block 16-aligned.
    EXPECT_EQ(WordBefore(block, 8), 12u);
    EXPECT_EQ(allocator.UsedBytes(), 100u);
    // The reserved count includes 19 bytes of overhead for the block: 100 + 19 = 119.
    EXPECT_EQ(allocator.ReservedBytes(), 119u);
    EXPECT_EQ(allocator.BlockSize(block), 100u);
    EXPECT_EQ(allocator.OwnsBlock(block), block);
    EXPECT_TRUE(allocator.Contains(block));

    // Foreign and interior addresses are answered from the table, never by reading them.
    int onStack = 0;
    EXPECT_FALSE(allocator.Contains(&onStack));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(block) + 16));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(block) + 1));
    EXPECT_FALSE(allocator.Contains(nullptr));

    void* aligned = allocator.Allocate(10, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_EQ(allocator.LiveBlockCount(), 2u);
    allocator.Deallocate(aligned);
    allocator.Deallocate(block);
    allocator.Deallocate(nullptr);
    EXPECT_FALSE(allocator.Contains(block));
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.ReservedBytes(), 0u);
    // Both blocks were live together, 100 + 10 bytes. The peak counts requested bytes without
    // overhead.
    EXPECT_EQ(allocator.PeakBytes(), 110u);
}

// Grows a block while raising its alignment from 16 to 64. The 40 original bytes must arrive at
// the new aligned address, even if the gap in front of the block changes.
TEST(DefaultAllocator, ReallocateKeepsContentsAcrossAlignments)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    char* block = static_cast<char*>(allocator.Allocate(40, 16));
    for (int i = 0; i < 40; ++i)
        block[i] = static_cast<char>(i);
    char* grown = static_cast<char*>(allocator.Reallocate(block, 100000, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 64, 0u);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(grown[i], static_cast<char>(i));
    EXPECT_TRUE(allocator.Contains(grown));
    // The block may stay where it is, so the old address has to be unknown only if it really
    // changed.
    if (grown != block)
    {
        EXPECT_FALSE(allocator.Contains(block));
    }
    EXPECT_EQ(allocator.UsedBytes(), 100000u);
    // A size of 2^31 would not fit beside the gap flag in the 32-bit header word, since 2^31 * 2 =
    // 2^32. The refusal returns null and leaves the old block live, so it still has to be freed.
    EXPECT_EQ(allocator.Reallocate(grown, size_t(1) << 31, 16), nullptr);
    EXPECT_TRUE(allocator.Contains(grown));
    allocator.Deallocate(grown);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    EXPECT_EQ(allocator.LiveBlockCount(), 0u);
}

TEST(DefaultAllocator, AddressTableNodesCountAsOverheadAndLeafNodesGo)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    void* block = allocator.Allocate(8, 16);
    // Header overhead plus one node of each level.
    EXPECT_EQ(allocator.OverheadBytes(), 19u + 1032u + 1032u + 264u + 136u);
    allocator.Deallocate(block);
    // Freeing the last block drops its 19 bytes and the 136-byte leaf node. The three upper nodes
    // stay, so 2328 of the 2483 bytes remain as overhead.
    EXPECT_EQ(allocator.OverheadBytes(), 1032u + 1032u + 264u);
}

// Uses made-up addresses, which the table records without reading. The first five 4 GiB windows
// fill the regular regions; later ones open extra regions, and lookups must work the same in both.
TEST(AllocationAddressTable, TakesBlocksFromAnyWindow)
{
    AllocationAddressTable table;
    // The window number forms the address bits from 32 up. Window 3 with offset 0xFFFFFFF0 gives
    // 0x3FFFFFFF0.
    auto address = [](uint64_t window, uint64_t offset) {
        return reinterpret_cast<const void*>(static_cast<uintptr_t>((window << 32) | offset));
    };
    // Starts as true, so the first Register call has to clear it and cannot pass by leaving it
    // alone.
    bool extra = true;
    for (uint64_t window = 0; window < 5; ++window)
    {
        ASSERT_TRUE(table.Register(address(window, 0x1230), &extra));
        EXPECT_FALSE(extra) << window;
    }
    EXPECT_TRUE(table.AllRegionsTaken());
    EXPECT_EQ(table.ExtraRegionCount(), 0u);
    // Windows beyond the five (out of order, as a sanitizer's heap hands them out) are kept too.
    const uint64_t more[] = {0x6020, 7, 0x7fff, 9, 0x6010, 8};
    for (uint64_t window : more)
    {
        ASSERT_TRUE(table.Register(address(window, 0x40), &extra)) << window;
        EXPECT_TRUE(extra) << window;
    }
    // The flag is still true from the loop above. It tells whether this call opened an extra
    // region, not whether the address lies in one.
    ASSERT_TRUE(table.Register(address(0x6020, 0x50), &extra));
    EXPECT_FALSE(extra) << "a known extra window opens nothing new";
    EXPECT_EQ(table.ExtraRegionCount(), 6u);
    for (uint64_t window : more)
    {
        EXPECT_TRUE(table.Contains(address(window, 0x40))) << window;
        EXPECT_FALSE(table.Contains(address(window, 0x60))) << window;
    }
    EXPECT_FALSE(table.Contains(address(6, 0x40)));
    table.Unregister(address(7, 0x40));
    table.Unregister(address(6, 0x40)); // never recorded: nothing happens
    EXPECT_FALSE(table.Contains(address(7, 0x40)));
    EXPECT_TRUE(table.Contains(address(0x6020, 0x50)));
    // Tries the last 16-byte step of a window, and also shows that the flag argument may be left
    // out.
    EXPECT_TRUE(table.Register(address(3, 0xFFFFFFF0)));
    EXPECT_TRUE(table.Contains(address(3, 0xFFFFFFF0)));
    EXPECT_FALSE(table.Contains(address(3, 0xFFFFFFE0)));
    // This address is 8 bytes past the recorded 0x1230. It must not be rounded down to the block
    // start.
    EXPECT_FALSE(table.Contains(address(3, 0x1238)));
    for (uint64_t window = 0; window < 5; ++window)
        EXPECT_TRUE(table.Contains(address(window, 0x1230)));
}

// The heap reserves a pool of 65536 bytes for the first small block and gives it back with the
// last one. The reserved count covers the whole pool, not just the part in use.
TEST(DynamicHeap, PoolsComeAndGoWithTheirBlocks)
{
    DynamicHeap heap(65536, 0, false, "TEST_HEAP");
    void* block = heap.Allocate(100, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.ReservedBytes(), 65536u);
    EXPECT_EQ(heap.BlockSize(block), 100u);
    // The size is again shifted left by one. Bit 0 is masked off, so this check holds whether or
    // not the flag is set.
    EXPECT_EQ(WordBefore(block, 4) & ~1u, 200u);
    EXPECT_TRUE(heap.Contains(block));
    EXPECT_EQ(heap.CheckPools(), 0);
    heap.Deallocate(block);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
    EXPECT_EQ(heap.UsedBytes(), 0u);
}

// The limit is a quarter of the pool size, 65536 / 4 = 16384, and a request of exactly that size
// already counts as large. No pool is created for it, and the reserved count is the block's own
// size.
TEST(DynamicHeap, QuarterOfPoolSizeBecomesLargeBlock)
{
    DynamicHeap heap(65536, 0, true, "TEST_HEAP");
    void* large = heap.Allocate(16384, 16);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.ReservedBytes(), 16384u);
    EXPECT_TRUE(heap.Contains(large));
    EXPECT_FALSE(heap.Contains(static_cast<char*>(large) + 16));
    heap.Deallocate(large);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.ReservedBytes(), 0u);
}

// The quarter limit does not apply when a pool block grows in place. The block goes from 64 to
// 1000 to 40000 bytes inside the pool, and leaves it at 70000, which exceeds the pool's 65536.
TEST(DynamicHeap, ReallocateMovesBetweenPoolAndLargeBlocks)
{
    DynamicHeap heap(65536, 0, true, "TEST_HEAP");
    char* block = static_cast<char*>(heap.Allocate(64, 32));
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
    memset(block, 7, 64);
    char* grown = static_cast<char*>(heap.Reallocate(block, 1000, 32));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[63], 7);
    // The pool still has room: it grows the block itself, large as it is.
    char* inPool = static_cast<char*>(heap.Reallocate(grown, 40000, 16));
    ASSERT_NE(inPool, nullptr);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    // Beyond the pool: a large block, and the emptied pool goes.
    char* large = static_cast<char*>(heap.Reallocate(inPool, 70000, 16));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large[0], 7);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.UsedBytes(), 70000u);
    EXPECT_EQ(heap.ReservedBytes(), 70000u);
    heap.Deallocate(large);
    EXPECT_EQ(heap.UsedBytes(), 0u);
    EXPECT_EQ(heap.LiveBlockCount(), 0u);
}

TEST(DynamicHeap, CountsBlocksBySize)
{
    DynamicHeap heap(65536, 0, false, "TEST_HEAP");
    void* a = heap.Allocate(100, 16);
    void* b = heap.Allocate(1000, 16);
    uint32_t counts[20];
    heap.CountFreeBlocksBySize(counts, 20);
    uint32_t freeTotal = 0;
    for (uint32_t c : counts)
        freeTotal += c;
    // Two live blocks leave the rest of the pool as one free piece, so the counters add up to 1
    // whichever slot it falls in.
    EXPECT_EQ(freeTotal, 1u);
    memset(counts, 0, sizeof(counts));
    // Just eight counters are offered this time. The expected slots fit powers of two: 120 lies
    // between 64 and 127, slot 6, while 1024 would be slot 10 and goes into the last one, 7.
    heap.CountUsedBlocksBySize(counts, 8);
    EXPECT_EQ(counts[6], 1u);  // 100 bytes take a 120-byte pool block
    EXPECT_EQ(counts[7], 1u);  // 1,024 bytes land in the last counter
    EXPECT_TRUE(heap.CheckIntegrity());
    heap.Deallocate(a);
    heap.Deallocate(b);
}

// Freeing a block through the wrong heap must log a message and change nothing: the block stays
// with its owner, which can still free it. The text is matched word for word, so it has to stay as
// the allocator prints it.
TEST_F(MemoryTest, DynamicHeapReportsForeignBlock)
{
    DynamicHeap heap(65536, 0, true, "TEST_HEAP");
    DynamicHeap other(65536, 0, true, "OTHER_HEAP");
    void* block = other.Allocate(32, 16);
    heap.Deallocate(block);
    EXPECT_NE(Output().find("Could not find reallocpointer in LargeAllocationlist"), std::string::npos);
    EXPECT_EQ(heap.LiveBlockCount(), 0u);
    EXPECT_TRUE(other.Contains(block));
    other.Deallocate(block);
}

TEST_F(MemoryTest, StackFreesOutOfOrderAndPops)
{
    StackAllocator stack(4096, "ALLOC_TEMP_STRINGS");
    void* a = stack.Allocate(100, 16);
    void* b = stack.Allocate(100, 16);
    ASSERT_TRUE(stack.InBlock(a) && stack.InBlock(b));
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 128);  // 100 raised to 16, plus 16 header
    // Freeing a block below the top lowers the used count at once but leaves the free position
    // where it is. Once the topmost block goes, the space of both is given back.
    const char* freePosition = stack.GetFreePosition();
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetFreePosition(), freePosition);
    EXPECT_EQ(stack.UsedBytes(), 100u);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.UsedBytes(), 0u);
    EXPECT_EQ(stack.UsedBytesWithOverhead(), 0u);
    EXPECT_EQ(stack.ReservedBytes(), 4096u);

    void* wide = stack.Allocate(8, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
    stack.Deallocate(wide);
}

// A request that does not fit the block goes to the allocator of label 45. The stack still owns
// it: Contains says yes although InBlock says no, and Reallocate and Deallocate on the stack reach
// it there.
TEST_F(MemoryTest, StackOverflowGoesToTempOverflowLabel)
{
    StackAllocator stack(1024, "ALLOC_TEMP_STRINGS");
    BaseAllocator* overflow = MemoryManager::GetInstance().AllocatorForLabel(45);
    ASSERT_STREQ(overflow->GetName(), "ALLOC_DEFAULT");
    void* big = stack.Allocate(2000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_FALSE(stack.InBlock(big));
    EXPECT_TRUE(overflow->Contains(big));
    EXPECT_TRUE(stack.Contains(big));
    EXPECT_EQ(stack.GetOverflowBytes(), 2000u);
    void* bigger = stack.Reallocate(big, 3000, 16);
    EXPECT_EQ(stack.GetOverflowBytes(), 3000u);
    stack.Deallocate(bigger);
    EXPECT_FALSE(overflow->Contains(bigger));
    EXPECT_EQ(stack.GetOverflowBytes(), 0u);
    // The peak keeps the largest overflow after everything is freed, because the frame hook needs
    // it to choose the new block size.
    EXPECT_EQ(stack.GetOverflowPeak(), 3000u);

    // Once empty again, the frame hook grows the block to hold what overflowed.
    stack.OnFrame(false);
    // The new block of 4096 bytes covers the 3000 that overflowed, and the peak starts again from
    // zero.
    EXPECT_EQ(stack.GetBlockSize(), 4096u);
    EXPECT_EQ(stack.GetOverflowPeak(), 0u);
}

TEST_F(MemoryTest, StackReallocateGrowsTopmostInPlaceOnly)
{
    StackAllocator stack(4096, "ALLOC_TEMP_STRINGS");
    char* a = static_cast<char*>(stack.Allocate(100, 16));
    memset(a, 3, 100);
    char* b = static_cast<char*>(stack.Allocate(100, 16));
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.BlockSize(b), 1000u);
    // Shrinking any allocation stays in place; growing one below the top moves it.
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a);
    char* moved = static_cast<char*>(stack.Reallocate(a, 200, 16));
    EXPECT_NE(moved, a);
    // Index 49 is the last byte that must survive, since the block had been shrunk to 50 bytes
    // before it moved.
    EXPECT_EQ(moved[49], 3);
    // Adds up the requested sizes of the live blocks: 1000 for b and 200 for the moved one. The
    // space a left below b is not counted.
    EXPECT_EQ(stack.UsedBytes(), 1200u);
    // Growing the topmost past the block's end moves it to the overflow label.
    char* top = static_cast<char*>(stack.Reallocate(moved, 8000, 16));
    EXPECT_FALSE(stack.InBlock(top));
    EXPECT_EQ(top[0], 3);
    stack.Deallocate(top);
    stack.Deallocate(b);
    EXPECT_TRUE(stack.IsEmpty());

    // In place only while the new size stays below the old one plus the space after the
    // top: on a full stack a smaller size stays and the same size moves.
    char* whole = static_cast<char*>(stack.Allocate(4096 - 16, 16));
    ASSERT_TRUE(stack.InBlock(whole));
    EXPECT_EQ(stack.Reallocate(whole, 4000, 16), whole);
    // 80 bytes follow the top: below 4080 it grows in place, and then no space is left.
    EXPECT_EQ(stack.Reallocate(whole, 4079, 16), whole);
    // Size 4079 rounded up to 4080 plus the header fills the block, so nothing follows the top.
    // The test 4079 < 4079 + 0 fails, and the block moves to the overflow label although its size
    // does not change.
    char* again = static_cast<char*>(stack.Reallocate(whole, 4079, 16));
    EXPECT_FALSE(stack.InBlock(again));
    stack.Deallocate(again);
    EXPECT_TRUE(stack.IsEmpty());
}

// The thread allocator answers for the calling thread's stack. A thread without one gets no for
// ownership and activity and null for an allocation, even when asked about a block that is live on
// another thread.
TEST_F(MemoryTest, ThreadAllocatorOnThreadWithoutStack)
{
    TLSAllocator<StackAllocator>* threads = MemoryManager::GetInstance().GetThreadAllocator();
    ASSERT_NE(threads, nullptr);
    void* mine = threads->Allocate(64, 16);
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(threads->Contains(mine));
    // The three results start with values opposite to the expected ones, so they pass only if the
    // thread really wrote them. They are read after join, which orders the writes before the
    // reads.
    bool containsThere = true;
    bool activeThere = true;
    void* allocatedThere = reinterpret_cast<void*>(1);
    std::thread([&] {
        containsThere = threads->Contains(mine);
        activeThere = threads->IsActive();
        allocatedThere = threads->Allocate(16, 16);
    }).join();
    EXPECT_FALSE(containsThere);
    EXPECT_FALSE(activeThere);
    EXPECT_EQ(allocatedThere, nullptr);
    EXPECT_TRUE(threads->TryDeallocate(mine));
    int onStack;
    // TryDeallocate returns false for an address that is not its own, so a caller can go on to
    // another allocator.
    EXPECT_FALSE(threads->TryDeallocate(&onStack));
}

TEST_F(MemoryTest, SecondThreadAllocatorIsReported)
{
    TLSAllocator<StackAllocator> second("SECOND");
    EXPECT_NE(Output().find("Only one instance of the TLS allocator is allowed because of TLS implementation"),
              std::string::npos);
}

// Ownership is decided by recorded addresses, so a foreign or unmapped address can be asked about
// without touching its memory. The exact requested size is kept apart from the system's block
// size, which may be larger.
TEST(IphoneNewLabelAllocator, OwnershipIsSafeForAnyAddress)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    char* block = static_cast<char*>(allocator.Allocate(100, 8));
    char* aligned = static_cast<char*>(allocator.Allocate(100, 64));
    ASSERT_TRUE(block && aligned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    EXPECT_TRUE(allocator.Contains(block));
    EXPECT_GE(allocator.SystemBlockSize(block), 100u);
    EXPECT_EQ(allocator.BlockSize(block), 100u);

    // Interior, stack, foreign-heap and wild addresses: all answered no, none read.
    void* foreign = malloc(32);
    int onStack = 0;
    // The address 0x10 is not expected to be mapped, so an answer that read a header in front of
    // it would crash the test.
    const void* addresses[] = {block + 8, &onStack, foreign, reinterpret_cast<const void*>(uintptr_t(0x10)), nullptr};
    for (const void* address : addresses)
    {
        EXPECT_FALSE(allocator.Contains(address));
        EXPECT_EQ(allocator.SystemBlockSize(address), 0u);
    }
    // A block it did not give is never handed to the system heap.
    allocator.Deallocate(foreign);
    // A refused reallocation returns null and leaves the foreign block alone. The free call below
    // relies on this: had either call released the block, it would be freed twice.
    EXPECT_EQ(allocator.Reallocate(foreign, 10, 8), nullptr);
    free(foreign);

    memset(block, 9, 100);
    char* moved = static_cast<char*>(allocator.Reallocate(block, 5000, 8));
    ASSERT_NE(moved, nullptr);
    // Index 99 is the last byte of the old contents, so the whole 100 bytes must have been copied.
    EXPECT_EQ(moved[99], 9);
    allocator.Deallocate(moved);
    allocator.Deallocate(aligned);
    EXPECT_FALSE(allocator.Contains(aligned));
    EXPECT_EQ(allocator.UsedBytes(), 0u);
    // This allocator reports a peak of 0 even though 5100 bytes were live a moment ago.
    EXPECT_EQ(allocator.PeakBytes(), 0u);
}

// The set never reads the addresses it holds, so made-up ones test its layout: blocks packed
// in one span, blocks at the same offset of many spans (page-aligned ones), blocks one 16-byte
// step away from each other's neighbours, and addresses all over the space. Each pattern goes
// through growth, erasing every other block, putting them back with new sizes and emptying,
// checked against a plain map.
TEST(AllocationAddressSet, AgreesWithAMapForPackedAlignedAndScatteredAddresses)
{
    // Address i is base + step * i. A step of 0 selects generated addresses instead, and base is
    // then unused.
    struct Pattern
    {
        const char* name;
        uintptr_t base;
        uintptr_t step;
        int count;
    };
    // In the span-edge pattern, block 5 starts at 0x5600000ffff0 and, being 48 bytes long, reaches
    // past 0x560000100000.
    const Pattern patterns[] = {
        {"packed 16-byte blocks", 0x7f0000001000, 16, 20000},
        {"page-aligned blocks", 0x7f0000000000, 4096, 6000},
        {"same offset of 64 KiB apart", 0x560000000010, 65536, 3000},
        {"48-byte blocks over a span edge", 0x5600000fff00, 48, 9000},
        {"scattered", 0, 0, 8000},
    };
    for (const Pattern& pattern : patterns)
    {
        SCOPED_TRACE(pattern.name);
        AllocationAddressSet set;
        std::map<uintptr_t, size_t> expected;
        // The fixed start value gives the same scattered addresses on each run, so a failure can
        // be repeated.
        uint64_t random = 0x243F6A8885A308D3ull;
        for (int i = 0; i < pattern.count; ++i)
        {
            uintptr_t address = pattern.base + pattern.step * static_cast<uintptr_t>(i);
            if (pattern.step == 0)
            {
                random = random * 6364136223846793005ull + 1442695040888963407ull;
                // The shift leaves 47 bits and the mask makes the address a multiple of 16, like
                // the other patterns. Zero and repeated addresses are skipped, so this pattern may
                // hold fewer than 8000 entries.
                address = static_cast<uintptr_t>(random >> 17) & ~uintptr_t(15);
                if (address < 16 || expected.count(address))
                    continue;
            }
            ASSERT_TRUE(set.Insert(reinterpret_cast<const void*>(address), 1 + i % 300));
            expected[address] = 1 + i % 300;
        }
        // Compares the count, each size and the byte total with the map. Recorded addresses are
        // multiples of 16, so address + 8 can never be another entry and must not be found.
        const auto check = [&] {
            ASSERT_EQ(set.Count(), expected.size());
            size_t bytes = 0;
            for (const auto& [address, size] : expected)
            {
                bytes += size;
                size_t found = 0;
                ASSERT_TRUE(set.Find(reinterpret_cast<const void*>(address), &found)) << std::hex << address;
                ASSERT_EQ(found, size);
                // An interior address is never taken for the block.
                ASSERT_FALSE(set.Find(reinterpret_cast<const void*>(address + 8), nullptr));
            }
            ASSERT_EQ(set.LiveBytes(), bytes);
        };
        check();

        std::vector<uintptr_t> erased;
        bool odd = false;
        // The flag turns true on the first pass, so entries 1, 3, 5 and so on are erased in
        // address order. The iterator comes from expected.erase, as the old one is invalid after
        // the removal.
        for (auto it = expected.begin(); it != expected.end();)
        {
            odd = !odd;
            if (!odd)
            {
                ++it;
                continue;
            }
            ASSERT_TRUE(set.Erase(reinterpret_cast<const void*>(it->first)));
            // A second erase must report false and leave the count alone, which the check after
            // the loop would notice.
            ASSERT_FALSE(set.Erase(reinterpret_cast<const void*>(it->first)));
            ASSERT_FALSE(set.Find(reinterpret_cast<const void*>(it->first), nullptr));
            erased.push_back(it->first);
            it = expected.erase(it);
        }
        check();

        // Back with new sizes; a second insert of a live address only changes its size.
        for (uintptr_t address : erased)
        {
            ASSERT_TRUE(set.Insert(reinterpret_cast<const void*>(address), 7));
            expected[address] = 7;
        }
        // Inserting a live address again returns true and replaces its size. The following check
        // expects 9 bytes for each of these entries, not 7 + 9, and an unchanged count.
        for (uintptr_t address : erased)
        {
            ASSERT_TRUE(set.Insert(reinterpret_cast<const void*>(address), 9));
            expected[address] = 9;
        }
        check();

        // The map is cleared after the loop, not during it, so the range stays valid. The last
        // check then expects a count and a byte total of zero.
        for (const auto& entry : expected)
            ASSERT_TRUE(set.Erase(reinterpret_cast<const void*>(entry.first)));
        expected.clear();
        check();
    }
}

// Four threads share one allocator, and each looks up its own blocks while others may be adding or
// removing theirs. A lookup disturbed by another thread's change counts as a failure.
TEST(IphoneNewLabelAllocator, ManyBlocksFromManyThreads)
{
    IphoneNewLabelAllocator allocator("IOS new_delete");
    std::vector<std::thread> threads;
    // Threads add to an atomic counter, and the single expectation runs on the main thread after
    // the joins.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            std::vector<void*> blocks;
            for (int i = 0; i < 5000; ++i)
                blocks.push_back(allocator.Allocate(16 + i % 64, 8));
            for (void* block : blocks)
                failures += allocator.Contains(block) ? 0 : 1;
            for (void* block : blocks)
                allocator.Deallocate(block);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
