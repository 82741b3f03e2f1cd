// The stored form of float curves as clips and every other owner read it: wrap codes carried
// as stored, and keys taken from a resource image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
MemoryStreamBytes Words(std::initializer_list<uint32_t> words)
{
    MemoryStreamBytes bytes(words.size() * 4);
    memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}

uint32_t Bits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

bool ReadCurve(AnimationCurve& curve, const MemoryStreamBytes& bytes, const ResourceImage* image = nullptr)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    if (image != nullptr)
    {
        transfer.GetReader().SetActiveResourceImage(image);
        transfer.RequestResourceImage();
    }
    const bool intact = TransferAnimationCurve(curve, transfer);
    transfer.GetReader().End();
    return intact;
}

MemoryStreamBytes WriteCurve(AnimationCurve& curve)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    TransferAnimationCurve(curve, transfer);
    transfer.GetWriter().Finish();
    return bytes;
}
} // namespace

TEST(AnimationCurveStored, WrapCodesAreCarriedAsStored)
{
    const struct
    {
        uint32_t pre, post;
    } cases[] = {{0, 1}, {2, 2}, {3, 2}, {0, 7}, {0xFFFFFFFFu, 0x80000000u}, {5, 1000}};
    for (const auto& c : cases)
    {
        // Two keys: 1 at time 0 and 3 at time 1.
        const MemoryStreamBytes stored =
            Words({2, 0, Bits(1.0f), 0, 0, Bits(1.0f), Bits(3.0f), 0, 0, c.pre, c.post});
        AnimationCurve curve;
        ASSERT_TRUE(ReadCurve(curve, stored));
        EXPECT_EQ(static_cast<uint32_t>(curve.GetPreInfinityCode()), c.pre);
        EXPECT_EQ(static_cast<uint32_t>(curve.GetPostInfinityCode()), c.post);
        // Read and written back, the bytes are the stored ones.
        EXPECT_EQ(WriteCurve(curve), stored) << c.pre << " " << c.post;
        // A code without a meaning of its own is told as clamp and the cached evaluation clamps
        // with it; wrapping the time (the evaluation without the cache) repeats.
        if (c.post > 2)
        {
            EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapModeClamp);
            EXPECT_EQ(curve.Evaluate(1.75f), 3.0f);
            EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(1.75f), curve.EvaluateWithoutCache(0.75f));
        }
        if (c.pre > 2)
        {
            EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapModeClamp);
            EXPECT_EQ(curve.Evaluate(-0.25f), 1.0f);
            EXPECT_FLOAT_EQ(curve.EvaluateWithoutCache(-0.25f), curve.EvaluateWithoutCache(0.75f));
        }
    }
}

TEST(AnimationCurveStored, NoKeysFromAnImageFreeTheOwnedOnesAndBorrowTheImage)
{
    alignas(16) uint8_t image[32] = {};
    ResourceImage resource;
    resource.data = image;
    resource.size = sizeof(image);
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 2.0f));
    ASSERT_FALSE(curve.GetKeys().IsBorrowed());
    ASSERT_GT(curve.GetKeys().capacity(), 0);
    // Count 0 at offset 16, then the wrap codes.
    ASSERT_TRUE(ReadCurve(curve, Words({0, 16, 1, 0}), &resource));
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_TRUE(curve.GetKeys().IsBorrowed());
    EXPECT_EQ(curve.GetKeys().capacity(), 0);
    // A key added later goes into memory of the curve's own; the image stays as it was.
    EXPECT_EQ(curve.AddKey(Keyframe(0.5f, 4.0f)), 0);
    EXPECT_FALSE(curve.GetKeys().IsBorrowed());
    for (uint8_t byte : image)
        EXPECT_EQ(byte, 0);
}
