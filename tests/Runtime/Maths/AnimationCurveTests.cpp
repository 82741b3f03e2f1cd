/*
 * Checks curve evaluation on three paths, Evaluate and EvaluateClamp with a cache each and
 * EvaluateWithoutCache with none, which should agree wherever their rules overlap. Expected values
 * come from a separate Hermite formula or from hand-worked numbers. Further tests cover wrapping
 * outside the key range, stepped segments, key insertion, the segment searches that all evaluation
 * depends on, and the array that stores the keys. Caches are inspected directly, because any
 * change to a curve has to reset them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Maths/AnimationCurve.h"
#include "base/Logging.h"
#include "tests/Runtime/Maths/GlmReference.h"

namespace
{
// Has two meanings in these tests: as a slope it marks a stepped segment, and as a cache's start
// time it marks an empty cache.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Keyframe Key(float time, float value, float inSlope = 0.0f, float outSlope = 0.0f)
{
    Keyframe k(time, value);
    k.inSlope = inSlope;
    k.outSlope = outSlope;
    return k;
}

// Keys go through AddKey, so they end up sorted whatever the order of the list. A duplicate or NaN
// time would return -1 and fail the check.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys, int pre = kCurveWrapModeClamp,
                         int post = kCurveWrapModeClamp)
{
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        EXPECT_GE(curve.AddKey(k), 0);
    curve.SetPreInfinity(pre);
    curve.SetPostInfinity(post);
    return curve;
}

// Independent Hermite value of the segment around t (keys sorted, t inside).
float ReferenceValue(const std::vector<Keyframe>& keys, float t)
{
    // Stops at the last segment, so i + 1 is always a valid key. A time equal to an inner key
    // belongs to the segment that starts there.
    size_t i = 0;
    while (i + 2 < keys.size() && t >= keys[i + 1].time)
        ++i;
    const Keyframe& l = keys[i];
    const Keyframe& r = keys[i + 1];
    float dx = r.time - l.time;
    float s = (t - l.time) / dx;
    // The formula works on s from 0 to 1, so slopes per unit of time are multiplied by the
    // segment's length dx.
    return glm::hermite(glm::vec1(l.value), glm::vec1(l.outSlope * dx), glm::vec1(r.value), glm::vec1(r.inSlope * dx), s).x;
}

std::vector<std::string> g_Errors;
int CaptureConsole(int, const char* format, va_list args)
{
    // The text is formatted at once because the argument list is only valid during the call.
    g_Errors.push_back(VFormatString(format, args));
    return 1;
}

TEST(AnimationCurveTest, LayoutOfKeysAndCaches)
{
    EXPECT_EQ(sizeof(Keyframe), 16u);
    EXPECT_EQ(sizeof(AnimationCurve::Cache), 28u);
    AnimationCurve curve;
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapModeClamp);
    EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapModeClamp);
    EXPECT_EQ(curve.GetEvaluationCache().index, 0);
    // With a start of +infinity no finite time lies inside the cache, so the first evaluation has
    // to fill it.
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.GetKeys().GetMemoryLabel(), 58);
}

TEST(AnimationCurveTest, EmptyAndSingleKeyCurves)
{
    AnimationCurve empty;
    // Without keys the answer is 0 even for NaN, whereas a curve with several keys passes NaN
    // through.
    for (float t : {-1.0f, 0.0f, 3.0f, kNaN})
    {
        EXPECT_EQ(empty.Evaluate(t), 0.0f);
        EXPECT_EQ(empty.EvaluateWithoutCache(t), 0.0f);
        EXPECT_EQ(empty.EvaluateClamp(t), 0.0f);
    }
    // The empty range is inverted, so its start is greater than its end. Code that subtracts the
    // two must check for keys first.
    EXPECT_EQ(empty.GetRange().first, kInf);
    EXPECT_EQ(empty.GetRange().second, -kInf);
    EXPECT_EQ(empty.FindSegmentIndex(0.0f), -1);
    EXPECT_EQ(empty.FindSegmentIndex(0.0f, 0), -1);
    EXPECT_EQ(empty.WrapTime(5.0f), 5.0f);

    AnimationCurveQuat emptyRotation;
    // All four components are zero, which is not the identity rotation. A caller must not use it
    // as a rotation without checking.
    EXPECT_EQ(emptyRotation.EvaluateClamp(1.0f), Quaternionf(0, 0, 0, 0));

    for (int mode : {kCurveWrapModeClamp, kCurveWrapModeRepeat, kCurveWrapModePingPong})
    {
        // One key gives a range of length zero, which repeat and ping-pong cannot divide by. The
        // key's value is returned for every time, its slopes are ignored, and any time wraps to
        // the key's own.
        AnimationCurve single = MakeCurve({Key(2.0f, 7.0f, 1.0f, 1.0f)}, mode, mode);
        for (float t : {-100.0f, 1.0f, 2.0f, 2.5f, 1e30f})
        {
            EXPECT_EQ(single.Evaluate(t), 7.0f) << mode << " " << t;
            EXPECT_EQ(single.EvaluateWithoutCache(t), 7.0f);
            EXPECT_EQ(single.EvaluateClamp(t), 7.0f);
        }
        EXPECT_EQ(single.WrapTime(10.0f), 2.0f);
        EXPECT_EQ(single.GetRange().first, 2.0f);
        EXPECT_EQ(single.GetRange().second, 2.0f);
    }
}

TEST(AnimationCurveTest, HermiteSegmentsMatchReference)
{
    // Segments of length 0.5, 1.5 and 0.25 with differing slopes, so a slope not scaled by its
    // segment's length would show.
    std::vector<Keyframe> keys = {Key(0.0f, 1.0f, 0.0f, 2.0f), Key(0.5f, -1.0f, -3.0f, 1.0f),
                                  Key(2.0f, 4.0f, 0.5f, -0.5f), Key(2.25f, 4.5f, 8.0f, 0.0f)};
    AnimationCurve curve;
    for (const Keyframe& k : keys)
        curve.AddKey(k);
    // Copied before any evaluation, so the uncached path runs on a curve whose cache was never
    // filled.
    AnimationCurve uncached = curve;

    // Forward, backward and jumping, so the neighbour probes and the binary search all run.
    const float times[] = {0.0f, 0.1f, 0.4f, 0.6f, 1.9f, 2.1f, 2.2f, 0.05f, 1.0f, 0.3f, 2.24f, 0.7f};
    for (float t : times)
    {
        float expected = ReferenceValue(keys, t);
        EXPECT_NEAR(curve.Evaluate(t), expected, 1e-4f) << t;
        EXPECT_NEAR(curve.EvaluateClamp(t), expected, 1e-4f) << t;
        EXPECT_NEAR(uncached.EvaluateWithoutCache(t), expected, 1e-4f) << t;
    }
    // The last key's time is inside the range and gives the last value.
    EXPECT_NEAR(curve.EvaluateClamp(2.25f), 4.5f, 1e-5f);
    EXPECT_EQ(curve.Evaluate(2.25f), 4.5f);
}

TEST(AnimationCurveTest, RepeatWrap)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)}, kCurveWrapModeRepeat, kCurveWrapModeRepeat);
    const float inRange = curve.Evaluate(0.25f);
    EXPECT_NEAR(curve.Evaluate(1.25f), inRange, 1e-6f);
    // Under repeat the end of the range belongs to the next copy: 1.0 wraps to 0.0 and gives the
    // first value, not 1.
    EXPECT_EQ(curve.Evaluate(1.0f), 0.0f);
    // Wrapping rounds down, not towards zero: -0.75 becomes 0.25.
    EXPECT_NEAR(curve.Evaluate(-0.75f), inRange, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(7.25f), inRange, 1e-5f);
    EXPECT_NEAR(curve.EvaluateWithoutCache(3.25f), inRange, 1e-5f);

    // The cache covers the repeated copy of the segment that holds t.
    curve.Evaluate(5.5f);
    // 5.5 lies in the sixth copy, so the segment from 0 to 1 is cached as 5 to 6. Later times in
    // that span need no wrapping.
    EXPECT_FLOAT_EQ(curve.GetEvaluationCache().time, 5.0f);
    EXPECT_FLOAT_EQ(curve.GetEvaluationCache().timeEnd, 6.0f);

    AnimationCurve keysAtZeroAndTwo = MakeCurve({Key(0, 0), Key(2, 2)}, kCurveWrapModeRepeat, kCurveWrapModeRepeat);
    EXPECT_EQ(keysAtZeroAndTwo.WrapTime(5.0f), 1.0f);
    // Infinity has no place within a period, so the result is NaN.
    EXPECT_TRUE(std::isnan(keysAtZeroAndTwo.Evaluate(kInf)));

    // Wrapping a time, a stored code other than clamp (2) and ping-pong (0) repeats.
    AnimationCurve storedCodes = MakeCurve({Key(0, 0), Key(2, 2)});
    storedCodes.SetInfinityCodes(5, 7);
    EXPECT_EQ(storedCodes.WrapTime(5.0f), 1.0f);
    // A negative time takes the code for before the first key, so both codes are covered: -0.5 + 2
    // = 1.5.
    EXPECT_EQ(storedCodes.WrapTime(-0.5f), 1.5f);
}

TEST(AnimationCurveTest, PingPongWrap)
{
    AnimationCurve curve =
        MakeCurve({Key(0, 0, 1, 1), Key(2, 3, -1, -1)}, kCurveWrapModePingPong, kCurveWrapModePingPong);
    // The range is 2 long, so a full there-and-back takes 4. The time 3 mirrors to 4 - 3 = 1, 5 is
    // one period past 1, and -1 mirrors to 1. The time 4 is back at the start.
    float atOne = curve.Evaluate(1.0f);
    EXPECT_NEAR(curve.Evaluate(3.0f), atOne, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(5.0f), atOne, 1e-6f);
    EXPECT_NEAR(curve.Evaluate(4.0f), curve.Evaluate(0.0f), 1e-6f);
    EXPECT_NEAR(curve.Evaluate(-1.0f), atOne, 1e-6f);
    EXPECT_EQ(curve.WrapTime(3.0f), 1.0f);
    // Mirrored to 0.5, where repeat would give 1.5 for the same range.
    EXPECT_EQ(curve.WrapTime(-0.5f), 0.5f);
}

TEST(AnimationCurveTest, ClampWrapFillsTheCache)
{
    AnimationCurve curve = MakeCurve({Key(0, 10), Key(1, 20)});
    EXPECT_EQ(curve.Evaluate(-5.0f), 10.0f);
    // Before the first key the cache starts 1000 earlier than the time asked for, -5 - 1000 =
    // -1005, and ends at that key.
    EXPECT_EQ(curve.GetEvaluationCache().time, -1005.0f);
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, 0.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), 20.0f);
    EXPECT_EQ(curve.Evaluate(50.0f), 20.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, 1.0f);
    // From the last key on, the value never changes, so the cache is open-ended.
    EXPECT_EQ(curve.GetEvaluationCache().timeEnd, kInf);
    EXPECT_EQ(curve.WrapTime(-1.0f), 0.0f);

    // Clamped evaluation: 1500 before the first key, then 600 before it, answered from the cache.
    EXPECT_EQ(curve.EvaluateClamp(-1500.0f), 10.0f);
    EXPECT_EQ(curve.GetClampCache().time, -2500.0f);
    EXPECT_EQ(curve.EvaluateClamp(-600.0f), 10.0f);
    // The start is still -1500 - 1000 = -2500. Had the cache been refilled for -600, it would read
    // -1600.
    EXPECT_EQ(curve.GetClampCache().time, -2500.0f);
    // The two caches are separate.
    EXPECT_EQ(curve.GetEvaluationCache().time, 1.0f);
}

TEST(AnimationCurveTest, CloseKeysUseTheMinimumSpanInTheCacheOnly)
{
    // The keys are 0.00005 apart, half the minimum span. With the raised span s is 0.4, and 3 *
    // 0.16 - 2 * 0.064 = 0.352; the true distance would give s = 0.8 and 0.896. For the uncached
    // case s = 0.2 gives 3 * 0.04 - 2 * 0.008 = 0.104.
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(0.00005f, 1)}, kCurveWrapModePingPong, kCurveWrapModeClamp);
    // Cached: dx raised to 0.0001, u = 0.00004: -2 u^3 / dx^3 + 3 u^2 / dx^2.
    EXPECT_NEAR(curve.Evaluate(0.00004f), 0.352f, 1e-3f);
    // Uncached ping-pong: -0.00001 wraps to 0.00001, s = 0.2 of the true distance.
    EXPECT_NEAR(curve.Evaluate(-0.00001f), 0.104f, 1e-3f);
}

TEST(AnimationCurveTest, SteppedSegments)
{
    AnimationCurve stepped = MakeCurve({Key(0, 1, 0, kInf), Key(1, 5), Key(2, 9, kInf, 0)});
    // A stepped segment holds the left key's value right up to the next key, so even 0.999 gives
    // exactly 1.
    for (float t : {0.0f, 0.5f, 0.999f})
    {
        EXPECT_EQ(stepped.Evaluate(t), 1.0f);
        EXPECT_EQ(stepped.EvaluateWithoutCache(t), 1.0f);
        EXPECT_EQ(stepped.EvaluateClamp(t), 1.0f);
    }
    EXPECT_EQ(stepped.Evaluate(1.5f), 5.0f); // the right key's in slope steps too
    EXPECT_EQ(stepped.Evaluate(2.0f), 9.0f);

    KeyframeTpl<Vector3f> v0(0.0f, Vector3f(0, 0, 0)), v1(1.0f, Vector3f(1, 1, 1));
    v0.outSlope = Vector3f(0, kInf, 0);
    AnimationCurveVec3 vectors;
    vectors.AddKey(v0);
    vectors.AddKey(v1);
    Vector3f mid = vectors.EvaluateClamp(0.5f);
    // Flat slopes at both ends make the halfway value exactly the mean of the two keys.
    EXPECT_NEAR(mid.x, 0.5f, 1e-6f);
    EXPECT_EQ(mid.y, 0.0f); // only that component steps
    EXPECT_NEAR(mid.z, 0.5f, 1e-6f);

    KeyframeTpl<Quaternionf> q0(0.0f, Quaternionf(0, 0, 0, 1)), q1(1.0f, Quaternionf(0, 1, 0, 0));
    // Only w is infinite, yet the whole rotation must hold. Stepping one component while blending
    // the others would mix two rotations.
    q0.outSlope = Quaternionf(0, 0, 0, kInf);
    AnimationCurveQuat rotations;
    rotations.AddKey(q0);
    rotations.AddKey(q1);
    EXPECT_EQ(rotations.EvaluateClamp(0.5f), Quaternionf(0, 0, 0, 1)); // all four components step
    EXPECT_EQ(rotations.EvaluateClamp(1.5f), Quaternionf(0, 1, 0, 0));

    // The helpers of the curve tools.
    float value = 3.0f;
    HandleSteppedCurve(Key(0, 1, 0, kInf), Key(1, 2), value);
    EXPECT_EQ(value, 1.0f);
    value = 3.0f;
    HandleSteppedCurve(Key(0, 1, 0, -kInf), Key(1, 2), value);
    EXPECT_EQ(value, 3.0f); // only +infinity marks a step
    Quaternionf qv(0.5f, 0.5f, 0.5f, 0.5f);
    HandleSteppedCurve(q0, q1, qv);
    EXPECT_EQ(qv, q0.value);
    // Unlike the value helper above, this one changes only w, the component whose slope is
    // infinite; 1, 2 and 3 stay.
    Quaternionf tangent(1, 2, 3, 4);
    HandleSteppedTangent(q0, q1, tangent);
    EXPECT_EQ(tangent, Quaternionf(1, 2, 3, kInf)); // per component, quaternions included
    Vector3f vt(1, 2, 3);
    HandleSteppedTangent(v0, v1, vt);
    EXPECT_EQ(vt, Vector3f(1, kInf, 3));
}

TEST(AnimationCurveTest, AddKeyKeepsKeysSortedAndUnique)
{
    AnimationCurve curve;
    struct Step
    {
        float time;
        int index;
    };
    // The index is where the key lands at that moment: 2 goes between 1 and 3 at index 1, and the
    // second 2 is refused with -1. By then the times are 0, 1, 2 and 3, so 5 lands at 4, and 4
    // then takes that place and pushes 5 on.
    const Step steps[] = {{1.0f, 0}, {3.0f, 1}, {2.0f, 1}, {0.0f, 0}, {2.0f, -1}, {5.0f, 4}, {4.0f, 4}};
    for (const Step& s : steps)
        EXPECT_EQ(curve.AddKey(Key(s.time, s.time * 10)), s.index) << s.time;
    ASSERT_EQ(curve.GetKeyCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(curve.GetKey(i).time, static_cast<float>(i));

    // A refused key still resets the caches.
    curve.Evaluate(2.5f);
    // Makes sure that the cache was really filled, or the reset checked below would prove nothing.
    ASSERT_NE(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.AddKey(Key(2.0f, 99)), -1);
    // The refused key does not overwrite the existing one: the value is still 20, not 99.
    EXPECT_EQ(curve.GetKey(2).value, 20.0f);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_EQ(curve.GetClampCache().time, kInf);

    g_Errors.clear();
    SetConsoleOutputHook(CaptureConsole);
    // NaN compares false with every time, so it has no place in a sorted array. The key is refused
    // with one console error, unlike a duplicate, which is refused through the return value alone.
    EXPECT_EQ(curve.AddKey(Key(kNaN, 1)), -1);
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(curve.GetKeyCount(), 6);
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_NE(g_Errors[0].find("not a number"), std::string::npos);
}

TEST(AnimationCurveTest, WrapModeCodes)
{
    struct Case
    {
        int set;
        int get;
    };
    // 2, 4 and 8 come back unchanged; the other numbers tried, 0 and a negative one among them,
    // read back as 8.
    const Case cases[] = {{2, 2}, {4, 4}, {8, 8}, {0, 8}, {1, 8}, {-3, 8}, {99, 8}};
    for (const Case& c : cases)
    {
        AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1)});
        curve.Evaluate(0.5f);
        curve.SetPreInfinity(c.set);
        EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
        // Fills the cache again, so the second setter's reset is seen on its own and not inherited
        // from the first.
        curve.Evaluate(0.5f);
        curve.SetPostInfinity(c.set);
        EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
        EXPECT_EQ(curve.GetPreInfinity(), c.get) << c.set;
        EXPECT_EQ(curve.GetPostInfinity(), c.get) << c.set;
    }
}

TEST(AnimationCurveTest, ScaleTime)
{
    AnimationCurve curve = MakeCurve({Key(0, 0, 0, 2), Key(1, 1, -1, 0), Key(3, 0, 0.5f, 0)});
    float before = curve.Evaluate(0.4f);
    // Times are doubled and slopes halved, which keeps the shape: the value at 0.4 is found at 0.8
    // afterwards. The cache has to be dropped, as it holds a segment in the old times.
    curve.ScaleTime(2.0f);
    EXPECT_EQ(curve.GetKey(2).time, 6.0f);
    EXPECT_EQ(curve.GetKey(0).outSlope, 1.0f);
    EXPECT_EQ(curve.GetKey(1).inSlope, -0.5f);
    EXPECT_EQ(curve.GetEvaluationCache().time, kInf);
    EXPECT_NEAR(curve.Evaluate(0.8f), before, 1e-6f);
}

TEST(AnimationCurveTest, SegmentSearchTables)
{
    AnimationCurve curve;
    for (int i = 0; i < 8; ++i)
        curve.AddKey(Key(static_cast<float>(i), 0));

    struct Plain
    {
        float t;
        int index;
    };
    // Without a hint a time must lie strictly inside the range: 0, 7 and beyond give -1. A time on
    // an inner key counts to the segment ending there, so 1 gives 0.
    const Plain plain[] = {{-1, -1}, {0, -1}, {0.5f, 0}, {1, 0}, {1.5f, 1}, {6.99f, 6}, {7, -1}, {9, -1}};
    for (const Plain& c : plain)
        EXPECT_EQ(curve.FindSegmentIndex(c.t), c.index) << c.t;

    // With a hint, a time outside the range is clamped to the first or last segment, 0 or 6 for
    // eight keys, and never yields -1. The hint only chooses where the search starts and must not
    // change the result.
    struct Hinted
    {
        float t;
        int hint;
        int index;
    };
    const Hinted hinted[] = {
        {3.5f, 2, 3}, // forward probe
        {2.5f, 2, 2},
        {4.5f, 2, 4},
        {1.5f, 4, 1}, // backward probe: first of hint-1..hint-3 below t
        {3.5f, 4, 3},
        {0.5f, 4, 0}, // beyond the probes: binary search
        {6.5f, 5, 6}, // hint + 3 is not below the count: binary search
        {-5.0f, 3, 0}, // clamped, never -1
        {50.0f, 3, 6},
        {2.5f, -1, 2},
        {2.5f, 100, 2}, // a hint outside the keys is not used
    };
    for (const Hinted& c : hinted)
        EXPECT_EQ(curve.FindSegmentIndex(c.t, c.hint), c.index) << c.t << " hint " << c.hint;

    struct Sampling
    {
        float t;
        int hint;
        // The pair of keys around t. Here a time on a key starts its segment, so 2.0 gives 2 and
        // 3, while the plain search would give segment 1. At the last key there is no right
        // neighbour and both are 7.
        int left, right;
    };
    const Sampling sampling[] = {
        {2.5f, 2, 2, 3}, {4.5f, 2, 4, 5}, {5.5f, 2, 5, 6}, {6.5f, 2, 6, 7}, {2.0f, 2, 2, 3},
        {0.5f, 2, 0, 1}, {1.5f, 6, 1, 2}, {7.0f, 6, 7, 7}, {7.0f, 0, 7, 7}, {3.5f, 42, 3, 4},
    };
    for (const Sampling& c : sampling)
    {
        // A copy of the cache carries the hint, so the curve's own cache is not disturbed between
        // cases.
        AnimationCurve::Cache cache = curve.GetEvaluationCache();
        cache.index = c.hint;
        // -9 is no valid index, so an output that was never written would fail the checks.
        int left = -9, right = -9;
        curve.FindIndexForSampling(cache, c.t, left, right);
        EXPECT_EQ(left, c.left) << c.t << " hint " << c.hint;
        EXPECT_EQ(right, c.right) << c.t << " hint " << c.hint;
    }
}

TEST(AnimationCurveTest, BadTimesAndBadKeysNeverCrash)
{
    AnimationCurve curve = MakeCurve({Key(0, 0), Key(1, 1), Key(2, 0)});
    EXPECT_TRUE(std::isnan(curve.Evaluate(kNaN)));
    EXPECT_TRUE(std::isnan(curve.EvaluateClamp(kNaN)));
    // Under clamp an infinite time is simply outside the range and takes the value of the end key,
    // 0 on both sides.
    EXPECT_EQ(curve.Evaluate(-kInf), 0.0f);
    EXPECT_EQ(curve.Evaluate(kInf), 0.0f);
    // NaN fails every comparison, yet the search must end and return a segment that exists.
    EXPECT_EQ(curve.FindSegmentIndex(kNaN, 1), 0);

    // Keys set directly (as a loader does) may share times or be out of order.
    AnimationCurve loaded;
    Keyframe keys[] = {Key(1, 5), Key(1, 6), Key(1, 7)};
    loaded.GetKeys().InsertRange(loaded.GetKeys().end(), keys, keys + 3);
    // Writing to the key array directly bypasses AddKey, so nothing resets the caches and the
    // loader has to do it itself.
    loaded.ResetCache();
    loaded.SetPostInfinity(kCurveWrapModeRepeat);
    for (float t : {0.0f, 1.0f, 2.0f, kNaN})
    {
        // The results are not checked, because the point is that these calls return at all. Three
        // keys at time 1 make a range of length zero, which repeat would otherwise divide by.
        loaded.Evaluate(t);
        loaded.EvaluateClamp(t);
        loaded.EvaluateWithoutCache(t);
    }
    // When several keys share the time, the first of them supplies the value.
    EXPECT_EQ(loaded.EvaluateWithoutCache(1.0f), 5.0f);

    // With unordered times and a NaN the searches lose the order they rely on. They must still
    // finish and keep their indices inside the array.
    Keyframe unsorted[] = {Key(3, 1), Key(-2, 2), Key(kNaN, 3), Key(0, 4)};
    loaded.GetKeys().clear();
    loaded.GetKeys().InsertRange(loaded.GetKeys().end(), unsorted, unsorted + 4);
    loaded.ResetCache();
    for (int mode : {kCurveWrapModeRepeat, kCurveWrapModePingPong, kCurveWrapModeClamp})
    {
        loaded.SetPreInfinity(mode);
        loaded.SetPostInfinity(mode);
        for (float t : {-5.0f, -1.0f, 0.5f, 2.0f, 10.0f, kNaN, kInf})
        {
            loaded.Evaluate(t);
            loaded.EvaluateClamp(t);
            loaded.FindSegmentIndex(t);
            loaded.FindSegmentIndex(t, 2);
        }
    }
}

TEST(KeyframeArrayTest, InsertRangeGrowsAndMovesTheTail)
{
    KeyframeArray<float> array;
    Keyframe a[] = {Key(0, 0), Key(1, 1), Key(2, 2)};
    // The result points to the first inserted key in the current storage. Growing can move the
    // storage, so earlier pointers and iterators into the array must not be used after an insert.
    Keyframe* first = array.InsertRange(array.end(), a, a + 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, array.begin());
    EXPECT_EQ(array.capacity(), 3); // twice 0 is less than the new size

    Keyframe b[] = {Key(10, 10)};
    first = array.InsertRange(array.begin() + 1, b, b + 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, array.begin() + 1);
    // Four keys no longer fit in 3, and twice the old capacity is more than the new size, so it
    // becomes 6.
    EXPECT_EQ(array.capacity(), 6);
    const float expected[] = {0, 10, 1, 2};
    ASSERT_EQ(array.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(array[i].time, expected[i]);

    // Inserting part of the array into itself, with a move of the storage.
    array.InsertRange(array.begin(), array.begin() + 1, array.begin() + 4);
    // 4 + 3 = 7 exceeds the capacity of 6, so the storage moves while the source range still
    // points into the old block. The keys 10, 1 and 2 have to be copied before that block is
    // released.
    const float doubled[] = {10, 1, 2, 0, 10, 1, 2};
    ASSERT_EQ(array.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(array[i].time, doubled[i]);

    KeyframeArray<float> copy = array;
    EXPECT_EQ(copy.size(), 7);
    // A copy has storage of its own, so changing one array leaves the other as it was.
    EXPECT_NE(copy.data(), array.data());

    g_Errors.clear();
    SetConsoleOutputHook(CaptureConsole);
    // A position past the end and a range whose end comes before its start are both refused: null
    // is returned, one error is written for each, and the seven keys stay.
    EXPECT_EQ(array.InsertRange(array.end() + 1, b, b + 1), nullptr);
    EXPECT_EQ(array.InsertRange(array.end(), b + 1, b), nullptr);
    SetConsoleOutputHook(nullptr);
    EXPECT_EQ(g_Errors.size(), 2u);
    EXPECT_EQ(array.size(), 7);
}
}
