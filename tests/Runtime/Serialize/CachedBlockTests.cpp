/*
 * Tests buffered reading and writing over block sources, with byte positions worked out by hand.
 * CountingSource tracks how blocks are acquired, released or bypassed, and the fixture routes
 * console output into a string so that error reports can be checked. A reader is used in a fixed
 * order: InitRead with a range, then moves and reads, then End, which gives back the block it
 * holds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "base/Logging.h"

namespace
{
// Collects the text of the console hook. It is shared by the whole file, so SetUp empties it, and
// tests that loop over cases empty it again for each case.
std::string g_Console;
int Capture(int, const char* format, va_list args)
{
    g_Console += VFormatString(format, args);
    return 0;
}

// A block source over a vector that counts acquisitions and direct reads.
class CountingSource : public CacheReaderBase
{
public:
    // Neighbouring bytes differ by 7 modulo 256, so a read that lands at a wrong nearby position
    // shows up as a wrong value.
    CountingSource(size_t length, size_t blockSize) : m_Data(length), m_BlockSize(blockSize)
    {
        for (size_t i = 0; i < length; ++i)
            m_Data[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    void ReadDirect(void* destination, size_t position, size_t size) override
    {
        directBytes += size;
        memcpy(destination, m_Data.data() + position, size);
    }
    // The last block ends where the data ends: with 456 bytes and blocks of 64, block 7 starts at
    // 448 and holds 8 bytes.
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override
    {
        ++acquired;
        ++live;
        const size_t offset = block * m_BlockSize;
        *start = m_Data.data() + offset;
        *end = *start + std::min(m_BlockSize, m_Data.size() - offset);
    }
    // live is acquisitions minus releases, so a value other than 0 after End means a block was
    // leaked or released twice.
    void ReleaseBlock(size_t) override { --live; }
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetName() const override { return "blocks.bin"; }
    size_t GetLength() const override { return m_Data.size(); }

    std::vector<uint8_t> m_Data;
    size_t m_BlockSize;
    int acquired = 0;
    int live = 0;
    size_t directBytes = 0;
};

class CachedBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        SetConsoleOutputHook(Capture);
    }
    // The hook is process-wide, so it is removed before another test can write into g_Console.
    void TearDown() override { SetConsoleOutputHook(nullptr); }
};
}

// Three bytes and one zero of padding reach position 4, and 597 more reach 601. The source bytes
// wrap at 256, so the last one is 599 modulo 256, which is 87.
TEST_F(CachedBlockTest, WriterCrossesBlocksAndFinishesWithTheExactSize)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    CachedBlockWriter writer;
    writer.InitWrite(sink);
    std::vector<uint8_t> data(600);
    std::iota(data.begin(), data.end(), 0);
    writer.Write(data.data(), 3);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 4u);
    writer.Write(data.data() + 3, 597);
    EXPECT_EQ(writer.GetPosition(), 601u);
    EXPECT_TRUE(writer.Finish());
    ASSERT_EQ(bytes.size(), 601u);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(bytes[4], 3);
    EXPECT_EQ(bytes[600], static_cast<uint8_t>(599));
    EXPECT_EQ(sink.GetName(), "MemoryStream");
}

TEST_F(CachedBlockTest, ReaderFastAndSlowPathsLandBytesInOrder)
{
    CountingSource source(1000, 16);
    CachedBlockReader reader;
    reader.InitRead(source, 0, 1000);
    uint8_t four[4];
    reader.Skip(12);
    reader.Read(four, 4); // ends exactly at the block end
    EXPECT_EQ(four[0], source.m_Data[12]);
    // Position 16 is the end of the first block, and reading up to it must not acquire the next
    // one.
    EXPECT_EQ(source.acquired, 1);
    reader.Skip(14);
    reader.Read(four, 4); // 30..33 crosses into the third block
    EXPECT_EQ(four[1], source.m_Data[31]);
    EXPECT_EQ(four[3], source.m_Data[33]);
    // The read across the boundary has released the block it left, so a single block is held.
    EXPECT_EQ(source.live, 1);
    EXPECT_EQ(reader.End(), 34u);
    EXPECT_EQ(source.live, 0);
}

// The read of 292 bytes takes 50 from the cached block up to 64, then 192 directly as three whole
// blocks, and the last 50 through the cache again.
TEST_F(CachedBlockTest, LargeReadsBypassTheCacheForWholeBlocks)
{
    CountingSource source(4 * 64 + 200, 64);
    CachedBlockReader reader;
    reader.InitRead(source, 0, source.GetLength());
    reader.Skip(14); // 50 bytes before the boundary at 64
    std::vector<uint8_t> out(3 * 64 + 100);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(source.directBytes, 3u * 64);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], source.m_Data[14 + i]) << i;
    EXPECT_FALSE(reader.IsOutOfRange());
    reader.End();
}

// Reading 8 bytes from 36 would end at 44, past the range end of 40. The whole destination is
// zeroed, including the part for the four bytes that were still in range.
TEST_F(CachedBlockTest, ReadsPastTheRangeAreReportedOnceAndZeroFilled)
{
    // The range ends inside the first block, whose end is clamped to it.
    CountingSource source(64, 64);
    CachedBlockReader reader;
    reader.InitRead(source, 0, 40);
    reader.Skip(36);
    uint8_t eight[8];
    memset(eight, 0xAB, sizeof(eight));
    reader.Read(eight, 8);
    for (uint8_t b : eight)
        EXPECT_EQ(b, 0);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_NE(g_Console.find("The file 'blocks.bin' is corrupted! Remove it and launch movra again!"), std::string::npos);
    EXPECT_NE(g_Console.find("[Position out of bounds! 44 > 40]"), std::string::npos);
    const std::string once = g_Console;
    reader.Read(eight, 8);
    // A reader that is already out of range adds no further report, so one bad file doesn't flood
    // the console.
    EXPECT_EQ(g_Console, once);
    EXPECT_EQ(reader.BytesLeft(), 0u);
    reader.End();
}

// Two limits are tested separately: the source length of 64 and the range. For start 16 and size 8
// the range ends at 24, so moving to 70 breaks both. With size 60 it ends at 76, and 70 breaks the
// source limit alone.
TEST_F(CachedBlockTest, EveryFailedRangeTestReports)
{
    // A 64-byte source; each case sets a range, then moves or reads out of it.
    struct Case
    {
        const char* name;
        size_t start, size;
        size_t moveTo;    // SetPosition when read is 0
        size_t read;      // bytes read from the range start
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"past the source and the range", 16, 8, 70, 0, {"70 > 64", "70 > 24"}},
        {"read past both", 16, 8, 0, 60, {"76 > 64", "76 > 24"}},
        {"past the source only", 16, 60, 70, 0, {"70 > 64"}},
        {"before the range only", 16, 8, 4, 0, {"4 < 16"}},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        CountingSource source(64, 64);
        CachedBlockReader reader;
        reader.InitRead(source, c.start, c.size);
        if (c.read > 0)
        {
            std::vector<uint8_t> out(c.read);
            reader.Read(out.data(), out.size());
        }
        else
            reader.SetPosition(c.moveTo);
        EXPECT_TRUE(reader.IsOutOfRange()) << c.name;
        std::vector<std::string> reports;
        const std::string marker = "[Position out of bounds! ";
        // Cuts the text between the marker and the closing bracket out of each report, in the
        // order printed, so the order of the two limits is checked too.
        for (size_t at = g_Console.find(marker); at != std::string::npos; at = g_Console.find(marker, at + 1))
        {
            const size_t from = at + marker.size();
            reports.push_back(g_Console.substr(from, g_Console.find(']', from) - from));
        }
        EXPECT_EQ(reports, c.reports) << c.name;
        reader.End();
    }
}

TEST_F(CachedBlockTest, AlignAtACutEndStaysInsideTheData)
{
    // Records cut short of their padding: the range (or the source itself) ends at a length that is
    // not a multiple of 4, and the aligned position lies past it. Nothing beyond the data is copied.
    struct Case
    {
        size_t sourceLength;
        size_t rangeLength;
        size_t readBefore;
    };
    const Case cases[] = {{64, 9, 9}, {64, 10, 9}, {64, 50, 49}, {210, 210, 209}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rangeLength);
        g_Console.clear();
        // One block of 256 covers every source used here, so the cut lies inside the block and no
        // block change can hide an over-read.
        CountingSource source(c.sourceLength, 256);
        CachedBlockReader reader;
        reader.InitRead(source, 0, c.rangeLength);
        reader.Skip(c.readBefore);
        reader.Align();
        // Align moves no further than the range end although the report names the position asked
        // for. For the first case 9 rounds up to 12, and the report reads 12 > 9.
        EXPECT_LE(reader.GetPosition(), c.rangeLength);
        uint8_t out[16];
        memset(out, 0xAB, sizeof(out));
        reader.Read(out, sizeof(out));
        for (uint8_t b : out)
            EXPECT_EQ(b, 0);
        EXPECT_TRUE(reader.IsOutOfRange());
        EXPECT_NE(g_Console.find("Position out of bounds! " + std::to_string((c.readBefore + 3) & ~size_t(3)) + " > " +
                                 std::to_string(c.rangeLength)),
                  std::string::npos)
            << g_Console;
        EXPECT_LE(reader.End(), c.rangeLength);
    }
}

TEST_F(CachedBlockTest, AlignAtTheEndOfAMemoryStreamReadsNoFurther)
{
    // The stream's own allocation ends at the cut, so an over-read would leave the buffer.
    MemoryStreamBytes bytes(9, 0x5A);
    MemoryCacheReader source(bytes);
    CachedBlockReader reader;
    reader.InitRead(source, 0, bytes.size());
    uint8_t nine[9];
    reader.Read(nine, 9);
    reader.Align();
    uint32_t value = 0xFFFFFFFFu;
    reader.Read(&value, sizeof(value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(reader.IsOutOfRange());
    EXPECT_EQ(reader.End(), 9u);
}

// Eleven bytes lie in two blocks of 8, the second partly used. A range from 6 starts inside the
// first block, so three bytes give 7, 8 and 9 across the boundary, and 2 of the 5 are left.
TEST_F(CachedBlockTest, MemorySourcesHandOutTheirBlocks)
{
    uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t b[8] = {9, 10, 11, 0, 0, 0, 0, 0};
    uint8_t* blocks[2] = {a, b};
    MemoryCacherReadBlocks source(blocks, 11, 8);
    uint8_t out[11];
    source.ReadDirect(out, 0, 11);
    EXPECT_EQ(out[7], 8);
    EXPECT_EQ(out[10], 11);
    EXPECT_EQ(source.GetName(), "none");
    EXPECT_EQ(source.GetAddressOfMemory(), a);

    CachedBlockReader reader;
    reader.InitRead(source, 6, 5);
    uint8_t three[3];
    reader.Read(three, 3);
    EXPECT_EQ(three[0], 7);
    EXPECT_EQ(three[2], 9);
    EXPECT_EQ(reader.BytesLeft(), 2u);
    reader.End();
}

TEST_F(CachedBlockTest, FetchRangeWithoutImageReportsThePath)
{
    CountingSource source(16, 16);
    CachedBlockReader reader;
    reader.InitRead(source, 0, 16);
    EXPECT_EQ(reader.FetchRange(0, 4), nullptr);
    EXPECT_NE(g_Console.find("Resource image for 'blocks.bin' couldn't be loaded!"), std::string::npos);
    const uint8_t data[4] = {1, 2, 3, 4};
    ResourceImage image;
    image.data = data;
    image.size = 4;
    reader.SetActiveResourceImage(&image);
    // The result points into the image's own data with no copy made, so the image must stay alive
    // while such a pointer is in use.
    EXPECT_EQ(reader.FetchRange(2, 2), data + 2);
    reader.End();
}

TEST_F(CachedBlockTest, WriterBaseRefusesAddressOfMemory)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    // The unsupported call reports to the console and returns null, so a caller has to test the
    // pointer.
    EXPECT_EQ(sink.GetAddressOfMemory(), nullptr);
    EXPECT_NE(g_Console.find("GetAddressOfMemory called on CacheWriterBase which does not support it"), std::string::npos);
}
