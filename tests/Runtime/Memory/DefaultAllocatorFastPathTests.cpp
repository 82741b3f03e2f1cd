// The default allocator answers ownership and keeps its figures without a lock. These
// cases are where that path could disagree with the ownership checks and the label
// statistics: foreign pointers, frees from other threads, races on one block, many
// threads at once, and blocks that move between labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MovraDefaultAllocator.h"
#include "tests/Runtime/Memory/MemoryTestSupport.h"

namespace DefaultAllocatorFastPathTests
{
typedef MovraDefaultAllocator<LowLevelAllocator> Allocator;

const size_t kBlockOverhead = 19;

// Figures of an allocator, compared as a whole so a failure shows all of them.
struct Figures
{
    size_t used;
    size_t reserved;
    uint32_t blocks;
    bool operator==(const Figures& other) const
    {
        return used == other.used && reserved == other.reserved && blocks == other.blocks;
    }
};

std::ostream& operator<<(std::ostream& out, const Figures& f)
{
    return out << "{used " << f.used << ", reserved " << f.reserved << ", blocks " << f.blocks << "}";
}

Figures Of(BaseAllocator& allocator)
{
    return Figures{allocator.UsedBytes(), allocator.ReservedBytes(), allocator.LiveBlockCount()};
}

Figures Expected(size_t used, uint32_t blocks)
{
    return Figures{used, used + blocks * kBlockOverhead, blocks};
}

size_t SizeFor(int thread, int i)
{
    return 16 + static_cast<size_t>((thread * 131 + i * 37) % 1009);
}

using MemoryTestSupport::MemoryTest;

TEST(DefaultAllocatorFastPath, ForeignPointersAreRefusedWhereTheTableHasNodes)
{
    Allocator mine("TEST_MINE");
    Allocator other("TEST_OTHER");
    void* kept = mine.Allocate(64, 16);
    ASSERT_NE(kept, nullptr);
    // Blocks of another allocator, and plain system memory, lie in the same address ranges
    // as ours: the table has nodes there, only the bits tell them apart.
    std::vector<void*> theirs;
    std::vector<void*> system;
    for (int i = 0; i < 64; ++i)
    {
        theirs.push_back(other.Allocate(static_cast<size_t>(16 + i * 8), 16));
        system.push_back(malloc(48));
    }
    Figures before = Of(mine);
    for (void* block : theirs)
    {
        EXPECT_FALSE(mine.Contains(block));
        EXPECT_FALSE(mine.TryDeallocate(block));
        EXPECT_TRUE(other.Contains(block));
    }
    for (void* block : system)
    {
        EXPECT_FALSE(mine.Contains(block));
        EXPECT_FALSE(mine.TryDeallocate(block));
        EXPECT_FALSE(mine.TryDeallocate(static_cast<char*>(block) + 16));
    }
    EXPECT_FALSE(mine.TryDeallocate(nullptr));
    EXPECT_FALSE(mine.TryDeallocate(static_cast<char*>(kept) + 16)) << "an interior address is no block";
    EXPECT_EQ(Of(mine), before);
    EXPECT_TRUE(mine.Contains(kept));

    for (void* block : theirs)
        other.Deallocate(block);
    for (void* block : system)
        free(block);
    EXPECT_EQ(Of(other), Expected(0, 0));
    EXPECT_TRUE(mine.TryDeallocate(kept));
    EXPECT_FALSE(mine.TryDeallocate(kept)) << "a block is freed once";
    EXPECT_EQ(Of(mine), Expected(0, 0));
}

TEST_F(MemoryTest, DefaultAllocatorRefusesToFreeWhatItDoesNotOwn)
{
    Allocator allocator("TEST_DEFAULT");
    void* block = allocator.Allocate(100, 16);
    allocator.Deallocate(block);
    // A second free is reported and leaves the system heap alone.
    allocator.Deallocate(block);
    EXPECT_NE(Output().find("TEST_DEFAULT: could not free"), std::string::npos) << Output();
    EXPECT_EQ(Of(allocator), Expected(0, 0));
    int onStack = 0;
    EXPECT_EQ(allocator.Reallocate(&onStack, 10, 16), nullptr);
    EXPECT_EQ(Of(allocator), Expected(0, 0));
}

TEST(DefaultAllocatorFastPath, EmptyLeavesLeaveTheOverheadAndComeBack)
{
    Allocator allocator("TEST_DEFAULT");
    void* first = allocator.Allocate(8, 16);
    // The upper levels stay; the leaf and the block's own overhead go with the block.
    size_t upper = allocator.OverheadBytes() - kBlockOverhead - 136;
    allocator.Deallocate(first);
    EXPECT_EQ(allocator.OverheadBytes(), upper);
    // Blocks in the same ranges take leaves up again and count them again.
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(allocator.Allocate(8, 16));
    size_t leafBytes = allocator.OverheadBytes() - 8 * kBlockOverhead;
    EXPECT_GE(leafBytes, upper + 136);
    for (void* block : blocks)
        allocator.Deallocate(block);
    size_t upperNow = allocator.OverheadBytes();
    EXPECT_EQ((leafBytes - upperNow) % 136, 0u) << "only whole leaves come and go";
    EXPECT_GE(upperNow, upper);
    EXPECT_EQ(allocator.UsedBytesWithOverhead(), upperNow);
}

TEST(DefaultAllocatorFastPath, FiguresAreExactAfterManyThreadsAndCrossThreadFrees)
{
    Allocator allocator("TEST_DEFAULT");
    // More threads than counter stripes: the late ones share one.
    const int threads = kCounterStripes + 8;
    const int perThread = 200;
    std::vector<std::vector<void*>> made(threads);
    std::barrier<> allocated(threads + 1);
    std::barrier<> checked(threads + 1);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
            {
                void* block = allocator.Allocate(SizeFor(t, i), i % 3 == 0 ? 64 : 16);
                ASSERT_NE(block, nullptr);
                memset(block, t, SizeFor(t, i));
                made[t].push_back(block);
            }
            allocated.arrive_and_wait();
            checked.arrive_and_wait();
            // Each thread frees the even blocks of its neighbour: frees land on other stripes.
            std::vector<void*>& neighbour = made[(t + 1) % threads];
            for (size_t i = 0; i < neighbour.size(); i += 2)
                allocator.Deallocate(neighbour[i]);
        });
    }
    allocated.arrive_and_wait();
    size_t total = 0;
    for (int t = 0; t < threads; ++t)
    {
        for (int i = 0; i < perThread; ++i)
            total += SizeFor(t, i);
    }
    // Everything is held at once here: the figures and the peak show it.
    EXPECT_EQ(Of(allocator), Expected(total, threads * perThread));
    EXPECT_GE(allocator.PeakBytes(), total);
    checked.arrive_and_wait();
    for (std::thread& worker : workers)
        worker.join();

    size_t left = 0;
    uint32_t leftBlocks = 0;
    for (int t = 0; t < threads; ++t)
    {
        for (size_t i = 1; i < made[t].size(); i += 2)
        {
            left += SizeFor(t, static_cast<int>(i));
            leftBlocks++;
            ASSERT_TRUE(allocator.Contains(made[t][i]));
            ASSERT_FALSE(allocator.Contains(made[t][i - 1]));
        }
    }
    EXPECT_EQ(Of(allocator), Expected(left, leftBlocks));
    EXPECT_EQ(allocator.UsedBytesWithOverhead(), left + allocator.OverheadBytes());
    // The total read above stays the peak after the frees.
    EXPECT_GE(allocator.PeakBytes(), total);
    for (int t = 0; t < threads; ++t)
    {
        for (size_t i = 1; i < made[t].size(); i += 2)
            allocator.Deallocate(made[t][i]);
    }
    EXPECT_EQ(Of(allocator), Expected(0, 0));
}

TEST(DefaultAllocatorFastPath, PeakFollowsOneThreadAtATime)
{
    Allocator allocator("TEST_DEFAULT");
    void* a = allocator.Allocate(1000, 16);
    std::thread([&] {
        void* b = allocator.Allocate(500, 16);
        EXPECT_EQ(allocator.PeakBytes(), 1500u);
        allocator.Deallocate(b);
    }).join();
    void* c = allocator.Allocate(200, 16);
    EXPECT_EQ(allocator.PeakBytes(), 1500u);
    allocator.Deallocate(a);
    allocator.Deallocate(c);
    EXPECT_EQ(allocator.PeakBytes(), 1500u);
    EXPECT_EQ(allocator.UsedBytes(), 0u);
}

TEST(DefaultAllocatorFastPath, RacingFreesOfOneBlockFreeItOnce)
{
    Allocator allocator("TEST_DEFAULT");
    const int rounds = 200;
    std::atomic<int> freed{0};
    for (int round = 0; round < rounds; ++round)
    {
        void* block = allocator.Allocate(32, 16);
        std::barrier<> start(2);
        std::thread other([&] {
            start.arrive_and_wait();
            if (allocator.TryDeallocate(block))
                freed++;
        });
        start.arrive_and_wait();
        if (allocator.TryDeallocate(block))
            freed++;
        other.join();
        ASSERT_EQ(freed.load(), round + 1);
    }
    EXPECT_EQ(Of(allocator), Expected(0, 0));
}

TEST(DefaultAllocatorFastPath, OwnershipQuestionsWhileOtherThreadsChurn)
{
    Allocator allocator("TEST_DEFAULT");
    std::atomic<bool> stop{false};
    std::vector<std::thread> churn;
    for (int t = 0; t < 3; ++t)
    {
        churn.emplace_back([&, t] {
            std::vector<void*> blocks;
            for (int i = 0; !stop.load(std::memory_order_relaxed) || i < 2000; ++i)
            {
                blocks.push_back(allocator.Allocate(SizeFor(t, i) % 300 + 1, 16));
                if (blocks.size() > 40)
                {
                    void* old = blocks[static_cast<size_t>(i) % blocks.size()];
                    blocks[static_cast<size_t>(i) % blocks.size()] = blocks.back();
                    blocks.pop_back();
                    allocator.Deallocate(old);
                }
            }
            for (void* block : blocks)
                allocator.Deallocate(block);
        });
    }
    // Meanwhile: our own blocks are always found, system memory in the same ranges never.
    for (int i = 0; i < 3000; ++i)
    {
        void* ours = allocator.Allocate(48, 16);
        void* foreign = malloc(48);
        ASSERT_TRUE(allocator.Contains(ours));
        ASSERT_FALSE(allocator.Contains(foreign));
        ASSERT_FALSE(allocator.TryDeallocate(foreign));
        allocator.Deallocate(ours);
        free(foreign);
    }
    stop = true;
    for (std::thread& thread : churn)
        thread.join();
    EXPECT_EQ(Of(allocator), Expected(0, 0));
}

TEST_F(MemoryTest, LabelFastPathKeepsOwnershipAndStatistics)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    BaseAllocator* defaults = manager.AllocatorForLabel(0);
    BaseAllocator* gameObjects = manager.AllocatorForLabel(40);
    Figures defaultsBefore = Of(*defaults);
    Figures gameObjectsBefore = Of(*gameObjects);

    // A block of one default allocator freed under a label of another is freed by its owner.
    void* block = AllocateWithLabel(300, 16, 40, 0, __FILE__, __LINE__);
    EXPECT_EQ(Of(*gameObjects).used, gameObjectsBefore.used + 300);
    FreeWithLabel(block, 0);
    EXPECT_EQ(Of(*gameObjects), gameObjectsBefore);
    EXPECT_EQ(Of(*defaults), defaultsBefore);
    EXPECT_EQ(Output(), "");

    // Memory no allocator gave out is refused with a message, and left alone.
    void* foreign = malloc(64);
    FreeWithLabel(foreign, 0);
    FreeWithLabel(foreign, 40);
    EXPECT_NE(Output().find("Could not free memory: no allocator owns"), std::string::npos);
    free(foreign);
    EXPECT_EQ(Of(*defaults), defaultsBefore);
    EXPECT_EQ(Of(*gameObjects), gameObjectsBefore);
}

TEST_F(MemoryTest, ReallocateAcrossLabelsMovesFiguresWithTheBlock)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    BaseAllocator* defaults = manager.AllocatorForLabel(0);
    BaseAllocator* gameObjects = manager.AllocatorForLabel(40);
    BaseAllocator* gfx = manager.AllocatorForLabel(13);
    Figures defaultsBefore = Of(*defaults);
    Figures gameObjectsBefore = Of(*gameObjects);
    Figures gfxBefore = Of(*gfx);

    char* block = static_cast<char*>(AllocateWithLabel(100, 16, 40, 0, __FILE__, __LINE__));
    for (int i = 0; i < 100; ++i)
        block[i] = static_cast<char>(i);
    // Same label: resized where it is owned.
    block = static_cast<char*>(ReallocateWithLabel(block, 2000, 16, 40, 0, __FILE__, __LINE__));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Of(*gameObjects).used, gameObjectsBefore.used + 2000);
    EXPECT_EQ(Of(*gameObjects).blocks, gameObjectsBefore.blocks + 1);
    // Another label: moved to that label's allocator, contents kept, figures follow.
    char* moved = static_cast<char*>(ReallocateWithLabel(block, 500, 64, 13, 0, __FILE__, __LINE__));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(moved) % 64, 0u);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], static_cast<char>(i));
    EXPECT_TRUE(gfx->Contains(moved));
    EXPECT_EQ(manager.FindAllocatorContaining(moved), gfx);
    EXPECT_EQ(Of(*gameObjects), gameObjectsBefore);
    EXPECT_EQ(Of(*gfx).used, gfxBefore.used + 500);
    EXPECT_EQ(Of(*gfx).blocks, gfxBefore.blocks + 1);
    // And back under the default label, then freed under a wrong one.
    void* back = ReallocateWithLabel(moved, 50, 16, 0, 0, __FILE__, __LINE__);
    EXPECT_EQ(Of(*gfx), gfxBefore);
    EXPECT_EQ(Of(*defaults).used, defaultsBefore.used + 50);
    FreeWithLabel(back, 13);
    EXPECT_EQ(Of(*defaults), defaultsBefore);
    EXPECT_EQ(Output(), "");
}

TEST_F(MemoryTest, LabelStatisticsAreExactAfterThreadsAllocateAndFreeThroughLabels)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    const MemoryLabel labels[] = {0, 40, 13, 48};
    std::vector<Figures> before;
    for (MemoryLabel label : labels)
        before.push_back(Of(*manager.AllocatorForLabel(label)));

    const int threads = 6;
    std::vector<std::vector<void*>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            InitializeThreadMemory();
            std::vector<void*> blocks;
            for (int i = 0; i < 3000; ++i)
            {
                MemoryLabel label = labels[(t + i) % 4];
                blocks.push_back(AllocateWithLabel(SizeFor(t, i), 16, label, 0, __FILE__, __LINE__));
                if (i % 3 == 2)
                {
                    // Freed under label 0 whatever it was made under: by owner.
                    FreeWithLabel(blocks[blocks.size() - 2], 0);
                    blocks.erase(blocks.end() - 2);
                }
            }
            kept[t] = blocks;
            CleanupThreadMemory();
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    // What each thread kept is still owned, by the allocator of the label it was made under.
    size_t keptBytes = 0;
    size_t keptBlocks = 0;
    for (std::vector<void*>& blocks : kept)
    {
        for (void* block : blocks)
        {
            ASSERT_NE(manager.FindAllocatorContaining(block), nullptr);
            keptBytes += manager.FindAllocatorContaining(block)->BlockSize(block);
            keptBlocks++;
        }
    }
    size_t usedNow = 0;
    size_t blocksNow = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        Figures now = Of(*manager.AllocatorForLabel(labels[i]));
        usedNow += now.used - before[i].used;
        blocksNow += now.blocks - before[i].blocks;
        EXPECT_EQ(now.reserved - before[i].reserved, (now.used - before[i].used) + (now.blocks - before[i].blocks) * kBlockOverhead);
    }
    EXPECT_EQ(usedNow, keptBytes);
    EXPECT_EQ(blocksNow, keptBlocks);

    for (std::vector<void*>& blocks : kept)
    {
        for (void* block : blocks)
            FreeWithLabel(block, 48);
    }
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Of(*manager.AllocatorForLabel(labels[i])), before[i]) << labels[i];
    EXPECT_EQ(Output(), "");
}

TEST_F(MemoryTest, LabelFiguresReadWhileThreadsAllocateStayWithinWhatIsHeld)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    BaseAllocator& defaults = *manager.AllocatorForLabel(0);
    const Figures before = Of(defaults);
    const size_t beforePeak = defaults.PeakBytes();

    // Each worker holds at most kHeld blocks of at most SizeFor's largest size, half of them
    // freed by the next worker: the reader's figures can never pass what is held at most.
    const int threads = 4;
    const size_t kHeld = 32;
    const size_t largest = 16 + 1008;
    std::vector<std::vector<void*>> handed(threads);
    std::vector<std::thread> workers;
    std::atomic<int> running{threads};
    std::barrier<> halfway(threads);
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            InitializeThreadMemory();
            std::vector<void*> blocks;
            for (int i = 0; i < 4000; ++i)
            {
                blocks.push_back(AllocateWithLabel(SizeFor(t, i), 16, 0, 0, __FILE__, __LINE__));
                if (blocks.size() == kHeld / 2)
                {
                    for (void* block : blocks)
                        FreeWithLabel(block, 0);
                    blocks.clear();
                }
            }
            // A second batch is freed by the next thread: its frees count on another thread.
            for (size_t i = 0; i < kHeld / 2; ++i)
                blocks.push_back(AllocateWithLabel(SizeFor(t, static_cast<int>(i)), 16, 0, 0, __FILE__, __LINE__));
            handed[t] = blocks;
            halfway.arrive_and_wait();
            for (void* block : handed[(t + 1) % threads])
                FreeWithLabel(block, 0);
            CleanupThreadMemory();
            running--;
        });
    }
    size_t lastPeak = 0;
    int reads = 0;
    while (running.load() > 0 || reads < 100)
    {
        Figures now = Of(defaults);
        size_t peak = defaults.PeakBytes();
        ASSERT_LE(now.used, before.used + threads * kHeld * largest);
        ASSERT_LE(now.blocks, before.blocks + threads * kHeld);
        ASSERT_GE(peak, lastPeak);
        lastPeak = peak;
        reads++;
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(Of(defaults), before);
    EXPECT_GE(defaults.PeakBytes(), std::max(lastPeak, beforePeak));
    EXPECT_EQ(Output(), "");
}

// Freed memory is kept per thread and size class and handed out again: every later block
// of the class, at any alignment and after a resize, must fit in it, and memory a thread
// kept when it ends is given back, not lost to the figures.
TEST(DefaultAllocatorFastPath, KeptMemoryFitsEveryLaterBlockOfItsClass)
{
    Allocator allocator("TEST_REUSE");
    const int alignments[] = {4, 16, 32, 64};
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::pair<unsigned char*, size_t>> blocks;
        for (size_t size = 1 + static_cast<size_t>(round) * 5; size < 1200; size += 13)
        {
            int alignment = alignments[(size / 13) % 4];
            auto* block = static_cast<unsigned char*>(allocator.Allocate(size, alignment));
            ASSERT_NE(block, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(alignment < 16 ? 16 : alignment), 0u);
            std::memset(block, static_cast<int>(size & 0xFF), size);
            blocks.emplace_back(block, size);
        }
        // Every second block grows or shrinks in place of its kept memory.
        for (size_t i = 0; i < blocks.size(); i += 2)
        {
            size_t size = blocks[i].second;
            size_t resized = i % 4 == 0 ? size + 40 : size / 2 + 1;
            auto* block = static_cast<unsigned char*>(allocator.Reallocate(blocks[i].first, resized, 16));
            ASSERT_NE(block, nullptr);
            for (size_t k = 0; k < std::min(size, resized); ++k)
                ASSERT_EQ(block[k], static_cast<unsigned char>(size & 0xFF)) << size << " at " << k;
            std::memset(block, static_cast<int>(resized & 0xFF), resized);
            blocks[i] = {block, resized};
        }
        for (const auto& [block, size] : blocks)
        {
            for (size_t k = 0; k < size; ++k)
                ASSERT_EQ(block[k], static_cast<unsigned char>(size & 0xFF)) << size << " at " << k;
        }
        // Half freed here, half by a thread that then ends with what it kept.
        std::vector<void*> theirs;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            if (i % 2 == 0)
                allocator.Deallocate(blocks[i].first);
            else
                theirs.push_back(blocks[i].first);
        }
        std::thread([&] {
            for (void* block : theirs)
                EXPECT_TRUE(allocator.TryDeallocate(block));
        }).join();
        EXPECT_EQ(Of(allocator), Expected(0, 0)) << "round " << round;
    }
}
}
