/*
 * Checks that ReturnFreeMemoryToSystem lowers the process's resident memory when freed blocks lie
 * between live ones, by comparing the page count from /proc/self/statm before and after the call.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/FreeMemory.h"

namespace
{
size_t ResidentBytes()
{
    FILE* file = fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (file == nullptr || fscanf(file, "%ld %ld", &size, &resident) != 2)
        resident = 0;
    // An unreadable file gives 0 bytes, and then the comparison below fails rather than passing by
    // accident.
    if (file != nullptr)
        fclose(file);
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
}

TEST(FreeMemory, FreedMemoryBetweenLiveBlocksIsGivenBack)
{
    // Every other block stays, so the freed ones cannot merge into the heap's end, where the
    // heap would shrink by itself.
    constexpr size_t kBlock = 32 * 1024;
    constexpr int kBlocks = 2048;
    std::vector<char*> blocks;
    for (int i = 0; i < kBlocks; ++i)
    {
        char* block = static_cast<char*>(malloc(kBlock));
        ASSERT_NE(block, nullptr);
        // Writing the block makes its pages resident; untouched pages would not count in the
        // measurement.
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    for (int i = 0; i < kBlocks; i += 2)
        free(blocks[static_cast<size_t>(i)]);
    const size_t before = ResidentBytes();
    ReturnFreeMemoryToSystem();
    const size_t after = ResidentBytes();
    const size_t freed = kBlock * kBlocks / 2;
    // 32 KiB * 2048 / 2 is 32 MiB freed, and more than 16 MiB must go. Adding on the left avoids
    // an unsigned wrap if memory grew.
    EXPECT_LT(after + freed / 2, before) << "resident before " << before << " after " << after;
    // The live blocks keep their contents.
    for (int i = 1; i < kBlocks; i += 2)
    {
        EXPECT_EQ(blocks[static_cast<size_t>(i)][0], 1);
        EXPECT_EQ(blocks[static_cast<size_t>(i)][kBlock - 1], 1);
        free(blocks[static_cast<size_t>(i)]);
    }
}
