// Curves and gradients of particle systems: the four modes of each, the fast forms, extremes,
// the integer gradient arithmetic and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"

namespace MinMaxCurveTests
{
// Finish has to come before the bytes are returned, as the writer may still hold output until
// then. The data is taken by non-const reference because the same Transfer call also serves
// reading.
template <class T>
MemoryStreamBytes WriteBytes(T& data)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.Transfer(data, "Base");
    transfer.GetWriter().Finish();
    return bytes;
}

// Returns false when the reader ran past the end of the bytes. The question is put before End
// closes the reader. On failure the data may be partly filled.
template <class T>
bool ReadBytes(T& data, const MemoryStreamBytes& bytes)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.Transfer(data, "Base");
    const bool ok = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return ok;
}

// Replaces all the keys, then resets the curve's cache so that evaluation cannot answer from the
// old ones. It does not rebuild the fast form; in these tests that happens on reading.
void SetKeys(AnimationCurve& curve, std::initializer_list<Keyframe> keys)
{
    curve.GetKeys().clear();
    std::vector<Keyframe> list(keys);
    curve.GetKeys().InsertRange(curve.GetKeys().end(), list.data(), list.data() + list.size());
    curve.ResetCache();
}

// Walks the child list from its start and does not check the index, so the tests assert the number
// of children first.
const TypeTreeNode& Child(const TypeTreeNode& node, int index)
{
    return *std::next(node.m_Children.begin(), index);
}

// Zero slopes on both sides keep a curve between two such keys from overshooting, so its extremes
// lie at the keys.
Keyframe Flat(float time, float value)
{
    Keyframe key(time, value);
    key.inSlope = key.outSlope = 0.0f;
    return key;
}
} // namespace MinMaxCurveTests

using namespace MinMaxCurveTests;

TEST(MinMaxCurveTest, TheDefaultCurveInEachMode)
{
    MinMaxCurve curve;
    EXPECT_FALSE(curve.isOptimized) << "a new curve is optimised only once read";
    const float r = 0.25f;
    curve.minMaxState = kMMCScalar;
    EXPECT_EQ(curve.EvaluateStart(0.5f, r), 1.0f);
    EXPECT_EQ(curve.EvaluateLifetime(0.5f, r), 1.0f);
    curve.minMaxState = kMMCCurve;
    EXPECT_EQ(curve.EvaluateLifetime(0.5f, r), 1.0f);
    curve.minMaxState = kMMCTwoCurves;
    // The default upper curve is 1 and the lower 0, so blending them with r = 0.25 gives 0.25
    // itself.
    EXPECT_FLOAT_EQ(curve.EvaluateLifetime(0.5f, r), r);
    curve.minMaxState = kMMCTwoConstants;
    EXPECT_FLOAT_EQ(curve.EvaluateStart(0.5f, r), r) << "start values blend the first keys";
    EXPECT_EQ(curve.EvaluateLifetime(0.5f, r), 1.0f) << "unread, the lifetime rule gives the upper curve alone";

    // Once read, mode 2 with r = 0 is exactly the lower curve.
    curve.minMaxState = kMMCTwoCurves;
    curve.scalar = 2.0f;
    SetKeys(curve.minCurve, {Flat(0, 0.5f), Flat(1, 1.5f)});
    MinMaxCurve read;
    // Writing and reading back is what builds the fast form. With r = 0 the lower curve alone
    // counts: 1.5 × 2 = 3 at the end and 0.5 × 2 = 1 at the start. The stored scalar stays 2 all
    // the same.
    ASSERT_TRUE(ReadBytes(read, WriteBytes(curve)));
    EXPECT_TRUE(read.isOptimized);
    EXPECT_FLOAT_EQ(read.EvaluateLifetime(1.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(read.EvaluateStart(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(read.scalar, 2.0f);
    EXPECT_EQ(read.minMaxState, kMMCTwoCurves);
}

TEST(MinMaxCurveTest, CurvesThatDoNotFitTakeTheSlowPath)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCTwoConstants;
    // Four keys make three pieces, more than the two segments of the fast form. At 0.45 the curve
    // lies between two flat keys of value 4, so the result is exactly 4.
    SetKeys(curve.maxCurve, {Flat(0, 2), Flat(0.3f, 4), Flat(0.6f, 4), Flat(1, 2)});
    MinMaxCurve read;
    ASSERT_TRUE(ReadBytes(read, WriteBytes(curve)));
    EXPECT_FALSE(read.isOptimized);
    EXPECT_FLOAT_EQ(read.EvaluateLifetime(0.45f, 0.0f), 4.0f) << "mode 3 on the slow path is the upper curve";

    // A one-key curve is always optimised: both pieces hold the key value × scalar.
    MinMaxCurve one;
    one.minMaxState = kMMCCurve;
    one.scalar = 3.0f;
    SetKeys(one.maxCurve, {Flat(0.7f, 2)});
    MinMaxCurve oneRead;
    ASSERT_TRUE(ReadBytes(oneRead, WriteBytes(one)));
    EXPECT_TRUE(oneRead.isOptimized);
    // The key value 2 × scalar 3 gives 6. Both segments carry it, so times before and after the
    // single key at 0.7 agree.
    EXPECT_EQ(oneRead.upper.segments[0][3], 6.0f);
    EXPECT_EQ(oneRead.upper.segments[1][3], 6.0f);
}

TEST(MinMaxCurveTest, ExtremesOfValuesAndIntegrals)
{
    MinMaxCurve curve;
    curve.minMaxState = kMMCTwoCurves;
    SetKeys(curve.maxCurve, {Flat(0, 1), Flat(0.5f, 3), Flat(1, 2)});
    SetKeys(curve.minCurve, {Flat(0, -1), Flat(1, 0)});
    float lo, hi;
    // The range spans both curves: -1 comes from the lower one and 3 from the middle key of the
    // upper one.
    curve.FindMinMax(lo, hi);
    EXPECT_FLOAT_EQ(lo, -1.0f);
    EXPECT_FLOAT_EQ(hi, 3.0f);
    curve.scalar = -1.0f;
    curve.FindMinMax(lo, hi);
    // Each bound is multiplied as it stands: -1 becomes 1 and 3 becomes -3, so callers with a
    // negative scalar get lo above hi.
    EXPECT_GT(lo, hi) << "a negative scalar is not reordered";

    MinMaxCurve empty;
    empty.minMaxState = kMMCCurve;
    empty.scalar = 2.0f;
    empty.maxCurve.GetKeys().clear();
    empty.FindMinMax(lo, hi);
    // With no keys the search never leaves its starting values, so lo above hi also marks an empty
    // range.
    EXPECT_EQ(lo, std::numeric_limits<float>::infinity());
    EXPECT_EQ(hi, -std::numeric_limits<float>::infinity());

    MinMaxCurve constant;
    SetKeys(constant.maxCurve, {Flat(0, -1), Flat(1, -1)});
    constant.minMaxState = kMMCCurve;
    MinMaxCurve read;
    // Two keys fit the fast form, which reading builds. The integral of -1 falls from 0 to -1 over
    // the life, so its highest value is the 0 at birth. Integrated again it is -t²/2, which ends
    // at -0.5.
    ASSERT_TRUE(ReadBytes(read, WriteBytes(constant)));
    read.FindMinMaxIntegrated(lo, hi);
    EXPECT_FLOAT_EQ(lo, -1.0f);
    EXPECT_EQ(hi, 0.0f);
    read.FindMinMaxDoubleIntegrated(lo, hi);
    EXPECT_NEAR(lo, -0.5f, 1e-5f);
}

TEST(MinMaxGradientTest, IntegerBlendsOfColoursAndGradients)
{
    // Two-lane blends: w = 0 is the first colour, 256 the second, 128 half way (rounded down).
    const ColorRGBA32 a(10, 200, 0, 255), b(250, 0, 100, 55);
    EXPECT_EQ(BlendColorLanes(a, b, 0), a);
    EXPECT_EQ(BlendColorLanes(a, b, 256), b);
    EXPECT_EQ(BlendColorLanes(a, b, 128), ColorRGBA32(130, 100, 50, 155));

    struct Case
    {
        float t;
        uint32_t u;
    };
    // Times outside 0 to 1 are clamped first. 0.5 × 65535 = 32767.5, which rounds up to 32768.
    for (const Case& c : {Case{-0.5f, 0}, Case{1.2f, 65535}, Case{1.0f, 65535}, Case{0.5f, 32768}})
        EXPECT_EQ(QuantizeGradientTime(c.t), c.u) << c.t;

    MinMaxGradient gradient;
    gradient.minMaxState = 1;
    Gradient& g = gradient.maxGradient;
    g.m_Keys[0] = {255, 0, 0, 255};
    g.m_Keys[1] = {0, 0, 255, 0};
    g.m_ColorTimes[0] = 0;
    g.m_ColorTimes[1] = 65535;
    g.m_AlphaTimes[0] = 0;
    g.m_AlphaTimes[1] = 65535;
    EXPECT_EQ(gradient.Evaluate(0.0f, 0), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(gradient.Evaluate(1.0f, 0), ColorRGBA32(0, 0, 255, 0));
    const ColorRGBA32 middle = gradient.Evaluate(0.5f, 0);
    EXPECT_NEAR(middle.r, 127, 1);
    EXPECT_NEAR(middle.a, 127, 1);
    MinMaxGradientCaches caches;
    gradient.BuildEvaluationCaches(caches);
    EXPECT_EQ(gradient.EvaluateCached(caches, 0.0f, 0), gradient.Evaluate(0.0f, 0));
    EXPECT_EQ(gradient.EvaluateCached(caches, 1.0f, 0), gradient.Evaluate(1.0f, 0));
    const ColorRGBA32 cached = gradient.EvaluateCached(caches, 0.5f, 0);
    EXPECT_NEAR(cached.r, middle.r, 1);

    // A single alpha key leaves the colour keys' alpha; random colours blend by the byte.
    g.m_NumAlphaKeys = 1;
    // The caches were built before the alpha key count changed and do not follow it, so the checks
    // from here on use the direct form.
    EXPECT_EQ(gradient.Evaluate(0.0f, 0).a, 255);
    gradient.minMaxState = 2;
    gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    EXPECT_EQ(gradient.Evaluate(0.3f, 0), gradient.minColor);
    // 255 × 128 / 256 = 127.5, rounded down to 127. The time of 0.3 plays no part in this mode.
    EXPECT_EQ(gradient.Evaluate(0.3f, 128).r, 127);
}

TEST(MinMaxGradientTest, CachedWeightsUseTheLengthOfTheirOwnSegment)
{
    // Segments of 4096, 24576 and 36863: each cached weight must come from its own length.
    MinMaxGradient gradient;
    gradient.minMaxState = 1;
    Gradient& g = gradient.maxGradient;
    g.m_NumColorKeys = 4;
    g.m_NumAlphaKeys = 2;
    const uint16_t times[4] = {0, 4096, 28672, 65535};
    const Gradient::ColorRGBA32 keys[4] = {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 0}, {255, 255, 255, 255}};
    for (int i = 0; i < 4; ++i)
    {
        g.m_Keys[i] = keys[i];
        g.m_ColorTimes[i] = times[i];
    }
    g.m_AlphaTimes[0] = 0;
    g.m_AlphaTimes[1] = 65535;
    MinMaxGradientCaches caches;
    gradient.BuildEvaluationCaches(caches);
    // The alpha times 0 and 65535 fall on colour times, so the merged table needs four entries and
    // not six.
    ASSERT_EQ(caches.max.count, 4);

    // Half way along the third segment the weight is 128: red and green half way to white.
    const uint32_t u = 28672 + 36863 / 2;
    // 16777216 / 36863 is 455, plus 1 is 456; 456 × 18431 >> 16 = 128. With the length of the
    // second segment, 24576, the same sum would give 192, so a borrowed length cannot pass.
    const uint32_t w = static_cast<uint32_t>((uint64_t(16777216u / 36863 + 1) * (u - 28672)) >> 16);
    EXPECT_EQ(w, 128u);
    const ColorRGBA32 middle = EvaluateGradientCache(caches.max, u);
    // Red goes from 0 to 255, and 255 × 128 / 256 rounds down to 127. Blue is 255 at both ends and
    // must not move.
    EXPECT_EQ(middle.r, 127);
    EXPECT_EQ(middle.b, 255);

    // Everywhere else the cached form follows the direct one up to rounding.
    for (uint32_t at = 0; at <= 65535; at += 1021)
    {
        SCOPED_TRACE(at);
        const float t = static_cast<float>(at) / 65535.0f;
        const ColorRGBA32 cached = gradient.EvaluateCached(caches, t, 0);
        const ColorRGBA32 direct = gradient.Evaluate(t, 0);
        EXPECT_NEAR(cached.r, direct.r, 2);
        EXPECT_NEAR(cached.g, direct.g, 2);
        EXPECT_NEAR(cached.b, direct.b, 2);
        EXPECT_NEAR(cached.a, direct.a, 2);
    }
}

TEST(MinMaxGradientTest, AFullBatchBetweenTwoGradientsFillsExactlyItsOwnColours)
{
    // The render modules evaluate 256 particles at a time into arrays of that size on the
    // stack; the arrays here are as tight, so a write or read past the batch is a stack
    // overflow that the sanitizer build reports.
    constexpr size_t kBatch = 256;
    MinMaxGradient gradient;
    gradient.minMaxState = 3;
    Gradient& low = gradient.minGradient;
    Gradient& high = gradient.maxGradient;
    low.m_Keys[0] = {255, 0, 0, 255};
    low.m_Keys[1] = {0, 0, 255, 64};
    high.m_Keys[0] = {0, 255, 0, 0};
    high.m_Keys[1] = {255, 255, 255, 255};
    for (Gradient* g : {&low, &high})
    {
        g->m_ColorTimes[0] = g->m_AlphaTimes[0] = 0;
        g->m_ColorTimes[1] = g->m_AlphaTimes[1] = 65535;
    }
    MinMaxGradientCaches caches;
    gradient.BuildEvaluationCaches(caches);

    float t[kBatch];
    uint8_t b[kBatch];
    ColorRGBA32 out[kBatch];
    for (size_t i = 0; i < kBatch; ++i)
    {
        t[i] = static_cast<float>(i) / static_cast<float>(kBatch - 1);
        b[i] = static_cast<uint8_t>(i);
    }
    // The last particle has time 1. Giving it byte 0 as well makes it show the lower gradient's
    // last key, which the final check names outright.
    b[kBatch - 1] = 0;
    gradient.EvaluateMany(caches, t, b, out, kBatch);
    // The batch must agree exactly with the single-particle form, with no rounding allowance.
    // ASSERT stops at the first difference, so one error does not print 256 times.
    for (size_t i = 0; i < kBatch; ++i)
        ASSERT_EQ(out[i], gradient.EvaluateCached(caches, t[i], b[i])) << "particle " << i;
    // Byte 0 gives the lower gradient: its first and its last key.
    EXPECT_EQ(out[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(out[kBatch - 1], ColorRGBA32(0, 0, 255, 64));
}

TEST(MinMaxGradientTest, StoredFormRoundTripsAndDescribesItself)
{
    MinMaxGradient gradient;
    gradient.minMaxState = 3;
    gradient.minColor = ColorRGBA32(1, 2, 3, 4);
    gradient.maxGradient.m_Keys[1] = {9, 8, 7, 6};
    MinMaxGradient read;
    ASSERT_TRUE(ReadBytes(read, WriteBytes(gradient)));
    EXPECT_EQ(read.minMaxState, 3);
    EXPECT_EQ(read.minColor, ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(read.maxGradient.m_Keys[1].g, 8);
    // Comparing the whole byte streams also covers the fields not checked one by one above.
    EXPECT_EQ(WriteBytes(read), WriteBytes(gradient));

    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, &gradient, sizeof(gradient));
    // The type tree comes from the same Transfer walk as the stored bytes, so the order of the
    // children is the order of the fields in the stream.
    transfer.Transfer(gradient, "startColor");
    ASSERT_EQ(root.m_Children.size(), 5u);
    EXPECT_EQ(root.m_Type, "MinMaxGradient");
    EXPECT_EQ(Child(root, 0).m_Name, "maxGradient");
    EXPECT_EQ(Child(root, 2).m_Type, "ColorRGBA");
    EXPECT_EQ(Child(root, 4).m_Name, "minMaxState");

    MinMaxCurve curve;
    TypeTreeNode curveRoot;
    TypeTreeBuildTransfer curveTransfer(0, curveRoot, &curve, sizeof(curve));
    curveTransfer.Transfer(curve, "rate");
    ASSERT_EQ(curveRoot.m_Children.size(), 4u);
    EXPECT_EQ(Child(curveRoot, 1).m_Type, "AnimationCurve");
    EXPECT_EQ(Child(Child(curveRoot, 1), 0).m_Name, "m_Curve");
    EXPECT_EQ(Child(curveRoot, 3).m_Type, "SInt16");
}

TEST(MinMaxCurveTest, DamagedStoredKeysAreRefusedOrPutInOrder)
{
    MinMaxCurve curve;
    SetKeys(curve.maxCurve, {Flat(0, 1), Flat(0.5f, 2), Flat(1, 3)});
    MemoryStreamBytes bytes = WriteBytes(curve);
    // The key count of the upper curve (right after the scalar) claims far more than is there.
    const int32_t huge = 0x10000000;
    // 0x10000000 keys of 16 bytes make exactly 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
    // A size check has to survive that, and the failed read must leave the curve empty.
    std::memcpy(bytes.data() + 4, &huge, 4);
    MinMaxCurve read;
    EXPECT_FALSE(ReadBytes(read, bytes));
    EXPECT_EQ(read.maxCurve.GetKeyCount(), 0);

    // Keys out of order and a NaN time are sorted and dropped rather than trusted.
    MemoryStreamBytes ordered = WriteBytes(curve);
    const float late = 0.9f, nan = std::numeric_limits<float>::quiet_NaN();
    // The keys start at byte 8, after the 4-byte scalar and the 4-byte count, and take 16 bytes
    // each, so the second key's time is at 24.
    std::memcpy(ordered.data() + 8, &late, 4);   // first key's time
    std::memcpy(ordered.data() + 24, &nan, 4);   // second key's time
    MinMaxCurve repaired;
    EXPECT_TRUE(ReadBytes(repaired, ordered));
    // The times are now 0.9, NaN and 1. Dropping the NaN leaves two keys; kept, it would compare
    // false with everything and leave the order undefined. The stream length is unchanged, so the
    // read itself succeeds.
    ASSERT_EQ(repaired.maxCurve.GetKeyCount(), 2);
    EXPECT_LT(repaired.maxCurve.GetKey(0).time, repaired.maxCurve.GetKey(1).time);
}
