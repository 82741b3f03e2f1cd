/*
 * Drives BlobWriter by hand and checks the exact bytes it appends to a vector. A block is pushed,
 * filled and popped, and a reference field holds the distance from itself to its target block.
 * WriteRoot supplies the common layout for the wide, narrow and byte-swapped targets, while the
 * last test covers sharing of equal blocks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/BlobWriter.h"

namespace
{
// Copies the bytes out, since a vector position need not be suitably aligned for a direct 64-bit
// read.
int64_t Offset64(const std::vector<uint8_t>& out, size_t at)
{
    int64_t value = 0;
    memcpy(&value, out.data() + at, 8);
    return value;
}

int32_t Offset32(const std::vector<uint8_t>& out, size_t at)
{
    int32_t value = 0;
    memcpy(&value, out.data() + at, 4);
    return value;
}

// A root {int32 a; reference to {int32 b}} written the way structure writers drive the blob writer.
void WriteRoot(BlobWriter& writer, bool withTarget)
{
    // With wide offsets this is 4 + 16 + 4 = 24 bytes, where the last 4 make room for the gap
    // before the field. Narrow targets take 4 + 4 + 4 = 12.
    writer.PushAlignedBlock(4 + writer.ReferenceFieldSize() + 4, nullptr, 16);
    writer.Write<int32_t>(0x01020304);
    writer.AlignCursor(writer.HasWideOffsets() ? 8 : 4);
    BlobWriter::Placement placement;
    writer.BeginAlignedStruct(withTarget, &placement, 16);
    if (withTarget)
    {
        ASSERT_TRUE(writer.NeedsNewBlock());
        writer.PushAlignedBlock(4, nullptr, 16);
        writer.Write<int32_t>(77);
        writer.PopBlock();
        // Runs after the target block is popped, when its bytes are complete and can be compared
        // with earlier data.
        writer.ReuseIdenticalData(placement, 16);
    }
    else
    {
        EXPECT_EQ(placement.target, BlobWriter::kNoPlacement);
    }
    writer.PopBlock();
}

TEST(BlobWriterTest, RunningPlatformReferencesAreSixteenBytes)
{
    std::vector<uint8_t> out;
    BlobWriter writer(out, 0, -2);
    EXPECT_TRUE(writer.TargetsRunningPlatform());
    EXPECT_EQ(writer.ReferenceFieldSize(), 16u);
    EXPECT_EQ(writer.ReferenceStructSize(), 16u);
    WriteRoot(writer, true);
    // The field sits at 8 (after a and alignment); the target block at 32 (24 rounded to 16).
    EXPECT_EQ(Offset64(out, 8), 32 - 8);
    EXPECT_EQ(Offset64(out, 16), 0);
    EXPECT_EQ(Offset32(out, 32), 77);
    EXPECT_EQ(out.size(), 36u);
}

TEST(BlobWriterTest, NarrowTargetsUseFourByteOffsetsAndNullReferencesOpenNoBlock)
{
    std::vector<uint8_t> out;
    BlobWriter writer(out, 0, 9);
    EXPECT_FALSE(BlobWriter::UsesWideOffsets(9));
    EXPECT_TRUE(BlobWriter::UsesWideOffsets(19));
    EXPECT_EQ(writer.ReferenceFieldSize(), 4u);
    WriteRoot(writer, true);
    // The 12-byte root is rounded up to 16 for the target, and the field sits at 4, so 12 is
    // stored.
    EXPECT_EQ(Offset32(out, 4), 16 - 4);

    std::vector<uint8_t> empty;
    BlobWriter nulls(empty, 0, 9);
    WriteRoot(nulls, false);
    EXPECT_EQ(Offset32(empty, 4), 0);
    EXPECT_EQ(empty.size(), 12u);
}

TEST(BlobWriterTest, SwappedOutputAndZeroedGaps)
{
    std::vector<uint8_t> out;
    BlobWriter writer(out, kTransferSwapEndianess, 9);
    WriteRoot(writer, true);
    EXPECT_EQ(out[0], 0x01);
    EXPECT_EQ(out[3], 0x04);
    EXPECT_EQ(out[7], 12); // the offset 12, big-endian
    // The target starts at 16, so the low byte of a big-endian 77 is at 19.
    EXPECT_EQ(out[19], 77);

    std::vector<uint8_t> gaps(20, 0xAA);
    BlobWriter aligned(gaps, 0, -2);
    aligned.PushAlignedBlock(4, nullptr, 16);
    aligned.PopBlock();
    aligned.PushAlignedBlock(4, nullptr, 16);
    // The first block starts at 32 (20 rounded up) and ends at 36, so the second starts at 48. The
    // old 0xAA bytes must not show in the gaps.
    EXPECT_EQ(aligned.GetBlockPosition(), 48);
    for (size_t i = 20; i < gaps.size(); ++i)
        EXPECT_EQ(gaps[i], 0) << i;
}

TEST(BlobWriterTest, ReuseOfIdenticalDataPointsAtTheFirstCopy)
{
    std::vector<uint8_t> out;
    BlobWriter writer(out, 0, -2);
    writer.SetReuseIdenticalData(true);
    writer.PushAlignedBlock(2 * writer.ReferenceFieldSize(), nullptr, 16);
    size_t afterFirst = 0;
    for (int copy = 0; copy < 2; ++copy)
    {
        BlobWriter::Placement placement;
        writer.BeginAlignedStruct(true, &placement, 16);
        writer.PushAlignedBlock(64, nullptr, 16);
        for (int i = 0; i < 16; ++i)
            writer.Write<int32_t>(i * 3);
        writer.PopBlock();
        writer.ReuseIdenticalData(placement, 16);
        if (copy == 0)
            afterFirst = out.size();
    }
    writer.PopBlock();
    // The second copy's block is taken back once it proves identical, so the output does not grow.
    EXPECT_EQ(out.size(), afterFirst);
    // Offsets count from their own fields, at 0 and 16, so adding the field position to each must
    // give the same target.
    EXPECT_EQ(Offset64(out, 0) + 0, Offset64(out, 16) + 16);
}
}
