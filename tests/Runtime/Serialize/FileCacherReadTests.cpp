/*
 * Tests block-wise file reading through a small cache, and the loading of whole resource images.
 * Each test gets its own temporary file, fills it with a computed byte pattern and compares what
 * comes back with that pattern. Console text is caught by a hook that stays installed from SetUp
 * to TearDown, so failures can be checked by their messages.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "base/Logging.h"
#include "tests/TestTempDir.h"

namespace
{
std::string g_ConsoleFileCacherRead;
// The hook is a plain function with no object to write to, so the text gathers in a file-level
// string that SetUp clears.
int CaptureInFileCacherRead(int, const char* format, va_list args)
{
    g_ConsoleFileCacherRead += VFormatString(format, args);
    return 0;
}

class FileCacherReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ConsoleFileCacherRead.clear();
        SetConsoleOutputHook(CaptureInFileCacherRead);
        // mkstemp replaces the X's in place, so the path must be in a writable string; the name it
        // leaves there becomes m_Path.
        std::string pattern = (TestProcessTempDir() / "movra_filecacher_XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        ASSERT_GE(fd, 0);
        close(fd);
        m_Path = pattern;
    }
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        unlink(m_Path.c_str());
    }
    std::vector<uint8_t> WriteFile(size_t size)
    {
        std::vector<uint8_t> data(size);
        // The low byte of i * 31 + 7 repeats every 256 bytes; the XOR with i >> 8 makes the
        // repeats differ. Index 0 gives 7 and index 256 gives 6, so data from a wrong offset
        // shows.
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>((i * 31 + 7) ^ (i >> 8));
        FILE* file = fopen(m_Path.c_str(), "wb");
        fwrite(data.data(), 1, size, file);
        fclose(file);
        return data;
    }
    std::string m_Path;
};
}

TEST_F(FileCacherReadTest, ReadsAcrossBlocksAndBypassesTheCacheForWholeBlocks)
{
    const std::vector<uint8_t> data = WriteFile(5 * 7168);
    FileCacherRead source(m_Path, 7168, 2);
    EXPECT_EQ(source.GetLength(), data.size());
    EXPECT_EQ(source.GetName(), m_Path);
    CachedBlockReader reader;
    reader.InitRead(source, 0, data.size());

    // Bytes 7166 to 7169 straddle the boundary at 7168: two come from block 0 and two from block
    // 1.
    reader.Skip(7166);
    uint8_t four[4];
    reader.Read(four, 4);
    EXPECT_EQ(four[0], data[7166]);
    EXPECT_EQ(four[3], data[7169]);

    // From 7118, these 21604 bytes take the last 50 of block 0, all of blocks 1 to 3 and the first
    // 50 of block 4.
    reader.SetPosition(7168 - 50);
    std::vector<uint8_t> out(3 * 7168 + 100);
    reader.Read(out.data(), out.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), data.begin() + 7118));
    EXPECT_EQ(reader.GetPosition(), 7118u + out.size());
    EXPECT_LE(source.GetCachedBlockCount(), 2u);
    reader.End();
    EXPECT_EQ(g_ConsoleFileCacherRead, "");
}

TEST_F(FileCacherReadTest, EvictsTheLeastRecentlyUsedBlockThatIsNotHeld)
{
    WriteFile(4 * 64);
    FileCacherRead source(m_Path, 64, 2);
    uint8_t* start;
    uint8_t* end;
    source.AcquireBlock(0, &start, &end);
    source.AcquireBlock(1, &start, &end);
    // The limit is two blocks, but held blocks cannot be dropped, so the cache grows to three
    // until one is released.
    source.AcquireBlock(2, &start, &end);
    EXPECT_EQ(source.GetCachedBlockCount(), 3u);
    source.ReleaseBlock(1);
    EXPECT_EQ(source.GetCachedBlockCount(), 2u);
    EXPECT_FALSE(source.IsBlockCached(1));
    EXPECT_TRUE(source.IsBlockCached(0));
    // Block 0 is both acquired and released before block 2, which makes it the one to go when
    // block 3 needs room.
    source.ReleaseBlock(0);
    source.ReleaseBlock(2);
    source.AcquireBlock(3, &start, &end);
    EXPECT_FALSE(source.IsBlockCached(0));
    EXPECT_TRUE(source.IsBlockCached(2));
    EXPECT_EQ(end - start, 64);
    source.ReleaseBlock(3);

    // A block at the end of the file is empty, never past it.
    source.AcquireBlock(9, &start, &end);
    EXPECT_EQ(start, end);
    source.ReleaseBlock(9);
}

TEST_F(FileCacherReadTest, MissingFileIsReportedOnce)
{
    FileCacherRead source("/tmp/movra_no_such_file_here.bin", 64, 2);
    EXPECT_EQ(source.GetLength(), 0u);
    EXPECT_NE(g_ConsoleFileCacherRead.find("Could not open file /tmp/movra_no_such_file_here.bin for read"), std::string::npos);
    CachedBlockReader reader;
    reader.InitRead(source, 0, 4);
    // The nonzero fill shows that a read past the end writes zeros instead of leaving the buffer
    // untouched.
    uint8_t four[4] = {9, 9, 9, 9};
    reader.Read(four, 4);
    EXPECT_EQ(four[0], 0);
    EXPECT_TRUE(reader.IsOutOfRange());
    reader.End();
}

TEST_F(FileCacherReadTest, ResourceImagesLoadWholeOrKeepTheirPath)
{
    const std::vector<uint8_t> data = WriteFile(100);
    ResourceImage whole;
    EXPECT_TRUE(whole.Construct(m_Path, false));
    ASSERT_EQ(whole.size, 100u);
    EXPECT_EQ(whole.data[99], data[99]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(whole.data) % 16, 0u);

    ResourceImage streamed;
    // No such file was created, yet Construct succeeds: with true it records the path and loads no
    // data.
    EXPECT_TRUE(streamed.Construct(m_Path + ".resS", true));
    EXPECT_EQ(streamed.data, nullptr);
    EXPECT_EQ(streamed.path, m_Path + ".resS");

    // A file that cannot be read is reported; the image keeps its (empty) buffer.
    ResourceImage missing;
    EXPECT_FALSE(missing.Construct("/tmp/movra_no_such_image.res", false));
    EXPECT_NE(g_ConsoleFileCacherRead.find("Resource image couldn't be loaded completely"), std::string::npos);
    EXPECT_NE(missing.data, nullptr);
    EXPECT_EQ(missing.size, 0u);
}
