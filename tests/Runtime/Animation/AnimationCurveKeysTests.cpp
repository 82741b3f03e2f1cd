// Key editing of clip curves (splits against scipy's Hermite spline, range extraction, loop
// frames), the segment cache of transform curves, the material attribute rule and the curve
// key hash (against pyelftools' ELF hash).
#include <cmath>
#include <limits>

#include "Runtime/Animation/AnimationCurveKeys.h"
#include "tests/Runtime/Animation/AnimationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"

using namespace AnimationTests;

namespace
{
Keyframe Key(float time, float value, float in, float out)
{
    Keyframe key(time, value);
    key.inSlope = in;
    key.outSlope = out;
    return key;
}

AnimationCurve CurveOf(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

Vector3AnimationCurve BobCurve()
{
    Vector3AnimationCurve curve;
    const float times[] = {0.0f, 0.5f, 1.0f, 2.0f};
    const float values[] = {0.0f, 1.0f, -0.5f, 2.0f};
    for (int i = 0; i < 4; ++i)
    {
        Vector3Keyframe key;
        key.time = times[i];
        key.value = Vector3f{values[i], 2.0f * values[i], 1.0f};
        key.inSlope = key.outSlope = Vector3f{1.5f - i, 0.5f * i, 0.0f};
        curve.keys.push_back(key);
    }
    return curve;
}
} // namespace

TEST(AnimationCurveKeys, SplitKeyAgreesWithScipyHermiteSplines)
{
    ASSERT_TRUE(KelvoTests::PythonHas("scipy"));
    struct Case
    {
        Keyframe a, b;
        float t;
    } cases[] = {
        {Key(0.0f, 0.0f, 0.0f, 2.0f), Key(1.0f, 1.0f, -1.0f, 0.0f), 0.3f},
        {Key(0.5f, 3.0f, 0.0f, -4.0f), Key(2.5f, -1.0f, 6.0f, 0.0f), 1.75f},
        {Key(-1.0f, 0.25f, 0.0f, 0.5f), Key(0.0f, 0.75f, 0.5f, 0.0f), -0.1f},
    };
    for (const Case& c : cases)
    {
        const Keyframe split = SplitKey(c.a, c.b, c.t);
        const std::string script =
            "from scipy.interpolate import CubicHermiteSpline as H\n"
            "import sys\n"
            "v = [float(x) for x in sys.argv[1:]]\n"
            "s = H([v[0], v[3]], [v[1], v[4]], [v[2], v[5]])\n"
            "print(repr(float(s(v[6]))), repr(float(s(v[6], 1))))\n";
        const KelvoTests::PythonResult reference =
            KelvoTests::RunPython(script, {std::to_string(c.a.time), std::to_string(c.a.value), std::to_string(c.a.outSlope),
                                           std::to_string(c.b.time), std::to_string(c.b.value), std::to_string(c.b.inSlope),
                                           std::to_string(c.t)});
        ASSERT_EQ(reference.status, 0) << reference.output;
        const std::vector<double> expected = KelvoTests::ParseNumbers(reference.output);
        ASSERT_EQ(expected.size(), 2u) << reference.output;
        EXPECT_NEAR(split.value, expected[0], 1e-5) << c.t;
        EXPECT_NEAR(split.inSlope, expected[1], 1e-4) << c.t;
        EXPECT_EQ(split.inSlope, split.outSlope);
        EXPECT_EQ(split.time, c.t);
    }
    // Outside the segment the nearer end's value with flat slopes; a stepped segment holds.
    const Keyframe before = SplitKey(Key(0, 1, 0, 1), Key(1, 5, 1, 0), -0.5f);
    EXPECT_EQ(before.value, 1.0f);
    EXPECT_EQ(before.outSlope, 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const Keyframe stepped = SplitKey(Key(0, 1, 0, inf), Key(1, 5, 0, 0), 0.5f);
    EXPECT_EQ(stepped.value, 1.0f);
    EXPECT_EQ(stepped.outSlope, inf);
}

// Two keys at one time (a jump) and a stepped segment marked by either infinity: the key is
// finite where the segment gives one, never 0/0.
TEST(AnimationCurveKeys, SplitKeyOfAJumpOrANegativeStep)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Keyframe a, b;
        float t, value, slope;
    } cases[] = {
        {Key(1, 2, 0, 3), Key(1, 7, 4, 0), 0.5f, 2.0f, 0.0f},
        {Key(1, 2, 0, 3), Key(1, 7, 4, 0), 1.5f, 7.0f, 0.0f},
        {Key(1, 2, 0, 3), Key(1, 7, 4, 0), 1.0f, 2.0f, 5729578.0f},
        {Key(0, 1, 0, -inf), Key(1, 5, 0, 0), 0.5f, 1.0f, inf},
        {Key(0, 1, 0, 0), Key(1, 5, -inf, 0), 0.5f, 1.0f, inf},
    };
    for (const Case& c : cases)
    {
        const Keyframe split = SplitKey(c.a, c.b, c.t);
        EXPECT_EQ(split.time, c.t);
        EXPECT_EQ(split.value, c.value) << c.t;
        EXPECT_EQ(split.inSlope, c.slope) << c.t;
        EXPECT_EQ(split.outSlope, c.slope) << c.t;
    }
}

TEST(AnimationCurveKeys, ExtractCurveRangeSplitsAtTheEndsAndShiftsToTheStart)
{
    const AnimationCurve source = CurveOf({Key(0, 0, 1, 1), Key(1, 1, 1, 1), Key(2, 2, 1, 1)});
    AnimationCurve cut;
    ASSERT_TRUE(ExtractCurveRange(source, cut, 0.5f, 1.5f));
    ASSERT_EQ(cut.GetKeyCount(), 3);
    const float times[] = {0.0f, 0.5f, 1.0f};
    const float values[] = {0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(cut.GetKey(i).time, times[i], 1e-6f) << i;
        EXPECT_NEAR(cut.GetKey(i).value, values[i], 1e-5f) << i;
    }
    // A range that starts before the first key keeps that offset: [-1, 1] starts at time 1.
    AnimationCurve early;
    ASSERT_TRUE(ExtractCurveRange(source, early, -1.0f, 1.0f));
    ASSERT_EQ(early.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(early.GetKey(0).time, 1.0f);
    EXPECT_FLOAT_EQ(early.GetKey(1).time, 2.0f);
    // Too few keys or too short a range yield nothing and leave the target alone.
    AnimationCurve untouched = CurveOf({Key(0, 7, 0, 0)});
    EXPECT_FALSE(ExtractCurveRange(CurveOf({Key(0, 1, 0, 0)}), untouched, 0.0f, 1.0f));
    EXPECT_FALSE(ExtractCurveRange(source, untouched, 3.0f, 4.0f));
    EXPECT_FALSE(ExtractCurveRange(source, untouched, 0.5f, 0.5005f));
    EXPECT_EQ(untouched.GetKeyCount(), 1);

    // Vector and quaternion curves take the same rule.
    Vector3AnimationCurve bob = BobCurve();
    Vector3AnimationCurve bobCut;
    ASSERT_TRUE(ExtractCurveRange(bob, bobCut, 0.25f, 1.0f));
    ASSERT_EQ(bobCut.keys.size(), 3u);
    EXPECT_NEAR(bobCut.keys[0].value.x, EvaluateVector3Curve(bob, 0.25f).x, 1e-5f);
    EXPECT_FLOAT_EQ(bobCut.keys[2].time, 0.75f);
}

TEST(AnimationCurveKeys, NearestKeysAndLoopFrames)
{
    const AnimationCurve curve = CurveOf({Key(0, 0, 0, 0), Key(1, 1, 0, 0), Key(2, 0, 0, 0)});
    struct Case
    {
        float t;
        int expected;
    } cases[] = {{-1.0f, 0}, {0.4f, 0}, {0.5f, 0}, {0.6f, 1}, {1.0f, 1}, {5.0f, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(FindNearestKey(curve, c.t), c.expected) << c.t;

    // A loop frame copies the first value and smooths both ends across the loop: the closing
    // key continues into key 1 and the first key comes from the one before the closing key.
    AnimationCurve loop = CurveOf({Key(0, 0, 0, 0), Key(1, 2, 0, 0)});
    AddLoopFrame(loop, 2.0f);
    ASSERT_EQ(loop.GetKeyCount(), 3);
    EXPECT_EQ(loop.GetKey(2).value, 0.0f);
    EXPECT_NEAR(loop.GetKey(0).outSlope, 0.5f * (0.0f - 2.0f) / 1.0f + 0.5f * (2.0f - 0.0f) / 1.0f, 1e-6f);
    EXPECT_NEAR(loop.GetKey(2).inSlope, loop.GetKey(0).outSlope, 1e-6f);
    // Already closed at that time: no key is added, the end slopes are recomputed all the same.
    AnimationCurve closed = CurveOf({Key(0, 0, 9, 9), Key(1, 2, 0, 0), Key(2, 0, 9, 9)});
    AddLoopFrame(closed, 2.0f);
    EXPECT_EQ(closed.GetKeyCount(), 3);
    EXPECT_NEAR(closed.GetKey(0).outSlope, 0.0f, 1e-6f);

    // The closing rotation key takes the hemisphere of the key before it.
    QuaternionAnimationCurve turn;
    QuaternionKeyframe a, b;
    b.time = 1.0f;
    b.value = Quaternionf(0.0f, 0.0f, 0.0f, -1.0f);
    turn.keys = {a, b};
    FixLastQuaternionKey(turn);
    EXPECT_EQ(turn.keys[1].value.w, 1.0f);
}

TEST(AnimationCurveKeys, TheSegmentCacheHoldsTheEndsAndMatchesPlainEvaluation)
{
    const Vector3AnimationCurve bob = BobCurve();
    for (float t = -0.25f; t <= 2.25f; t += 0.0625f)
    {
        const Vector3f cached = EvaluateCachedSegment(bob, t);
        const Vector3f plain = EvaluateVector3Curve(bob, t);
        EXPECT_NEAR(cached.x, plain.x, 1e-5f) << t;
        EXPECT_NEAR(cached.y, plain.y, 1e-5f) << t;
    }
    // Exactly at the last key: its segment, so the last value; later the last value too.
    EXPECT_NEAR(EvaluateCachedSegment(bob, 2.0f).x, 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(EvaluateCachedSegment(bob, 50.0f).x, 2.0f);
    EXPECT_TRUE(std::isinf(bob.segment.end));
    // 1500 before the first key caches [t - 1000, first key); 600 before lies inside it.
    EXPECT_FLOAT_EQ(EvaluateCachedSegment(bob, -1500.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(bob.segment.start, -2500.0f);
    EXPECT_FLOAT_EQ(bob.segment.end, 0.0f);
    EXPECT_FLOAT_EQ(EvaluateCachedSegment(bob, -600.0f).x, 0.0f);
    EXPECT_FLOAT_EQ(bob.segment.start, -2500.0f);

    // Rotations share the rule and come out normalised.
    QuaternionAnimationCurve turn;
    QuaternionKeyframe a, b;
    b.time = 2.0f;
    b.value = Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    turn.keys = {a, b};
    const Quaternionf half = EvaluateCachedSegment(turn, 1.0f);
    EXPECT_NEAR(half.x * half.x + half.y * half.y + half.z * half.z + half.w * half.w, 1.0f, 1e-5f);
    const Quaternionf plain = EvaluateRotationCurve(turn, 1.0f);
    EXPECT_NEAR(half.y, plain.y, 1e-5f);

    // The float kind: the clamp cache of AnimationCurve follows the same rule.
    AnimationCurve line = CurveOf({Key(0, 1, 0, 0), Key(1, 3, 0, 0)});
    EXPECT_FLOAT_EQ(line.EvaluateClamp(-1500.0f), 1.0f);
    EXPECT_FLOAT_EQ(line.GetClampCache().time, -2500.0f);
    EXPECT_FLOAT_EQ(line.EvaluateClamp(-600.0f), 1.0f);
    EXPECT_FLOAT_EQ(line.GetClampCache().time, -2500.0f);
}

TEST(AnimationCurveKeys, MaterialAttributesNameSlotsPropertiesAndComponents)
{
    struct Case
    {
        const char* attribute;
        bool bound;
        int slot, kind, component;
        const char* property;
    } cases[] = {
        {"[2]._Color.a", true, 2, 12, 3, "_Color"},  {"_MainTex_ST.offset.x", true, 0, 13, 2, "_MainTex_ST"},
        {"_MainTex_ST.scale.y", true, 0, 13, 1, "_MainTex_ST"}, {"_Glow", true, 0, 11, 0, "_Glow"},
        {"_Color.r", true, 0, 12, 0, "_Color"},      {"_Color.g", true, 0, 12, 1, "_Color"},
        {"_Color.rgb", false, 0, 0, 0, ""},          {"[1]", false, 0, 0, 0, ""},
        {"_Color.q", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        int slot = -1, kind = -1, component = -1;
        std::string property;
        EXPECT_EQ(ParseLegacyMaterialAttribute(c.attribute, slot, property, kind, component), c.bound) << c.attribute;
        if (!c.bound)
            continue;
        EXPECT_EQ(slot, c.slot) << c.attribute;
        EXPECT_EQ(kind, c.kind) << c.attribute;
        EXPECT_EQ(component, c.component) << c.attribute;
        EXPECT_EQ(property, c.property) << c.attribute;
    }
}

TEST(AnimationCurveKeys, CurveKeyHashesAreTheElfHashOfPathAndAttribute)
{
    ASSERT_TRUE(KelvoTests::PythonHas("elftools"));
    const char* const pairs[][2] = {
        {"", "m_LocalRotation"}, {"Arm/Hand", "m_LocalPosition"}, {"Spine/Chest/Neck/Head", "_Color.r"},
        {"Beacon", "[1]._MainTex_ST.offset.y"},
    };
    for (const auto& pair : pairs)
    {
        const KelvoTests::PythonResult reference = KelvoTests::RunPython(
            "import sys\nfrom elftools.elf.hash import ELFHashSection as E\n"
            "h = E.elf_hash(sys.argv[1]) ^ 4 ^ E.elf_hash(sys.argv[2])\nprint(max(h, 2))\n",
            {pair[0], pair[1]});
        ASSERT_EQ(reference.status, 0) << reference.output;
        EXPECT_EQ(LegacyCurveKeyHash(pair[0], pair[1]), std::stoul(reference.output)) << pair[0] << " " << pair[1];
    }
    // Bytes above 0x7f are taken sign-extended (the standard hash differs there): "é" in UTF-8
    // hashes to 268431913, worked by hand from the rule.
    EXPECT_EQ(LegacyCurveKeyHash("\xC3\xA9", ""), 268431913u ^ 4u);
}

namespace
{
class ClipTimeRangeCopy : public AnimationTest
{
};

Vector3Curve GrowCurve(const char* path, std::initializer_list<std::pair<float, float>> keys)
{
    Vector3Curve grow;
    grow.path = path;
    for (const auto& [time, value] : keys)
    {
        Vector3Keyframe key;
        key.time = time;
        key.value = Vector3f{value, 2.0f * value, 1.0f};
        key.inSlope = key.outSlope = Vector3f{0.5f, 0.0f, 0.0f};
        grow.curve.keys.push_back(key);
    }
    return grow;
}
} // namespace

TEST_F(ClipTimeRangeCopy, EveryKindOfTransformCurveIsCutToTheRangeInItsOrder)
{
    AnimationClip* source = MakeClip("Source");
    source->SetSampleRate(10.0f);
    Vector3Curve bob;
    bob.path = "Body";
    bob.curve = BobCurve();
    source->AddPositionCurve(bob);
    const Vector3Curve grow = GrowCurve("Body/Grow", {{0.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 1.5f}});
    source->AddScaleCurve(grow);
    // One key: nothing to cut, dropped from the copy.
    source->AddScaleCurve(GrowCurve("Body/Still", {{0.0f, 1.0f}}));
    source->AddScaleCurve(GrowCurve("Body/Shrink", {{0.0f, 3.0f}, {2.0f, 1.0f}}));

    for (bool loop : {false, true})
    {
        SCOPED_TRACE(loop ? "with a loop frame" : "without a loop frame");
        AnimationClip* target = MakeClip("Target");
        CopyClipTimeRange(*source, *target, loop, 1.5f, 0.5f);
        ASSERT_EQ(target->GetPositionCurves().size(), 1u);
        const std::vector<Vector3Curve>& scales = target->GetScaleCurves();
        ASSERT_EQ(scales.size(), 2u);
        EXPECT_EQ(scales[0].path, "Body/Grow");
        EXPECT_EQ(scales[1].path, "Body/Shrink");
        const Vector3AnimationCurve& cut = scales[0].curve;
        ASSERT_EQ(cut.keys.size(), loop ? 4u : 3u);
        const float times[] = {0.0f, 0.5f, 1.0f};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(cut.keys[i].time, times[i], 1e-6f) << i;
            const Vector3f expected = EvaluateVector3Curve(grow.curve, 0.5f + times[i]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(cut.keys[i].value[c], expected[c], 1e-5f) << i << " " << c;
        }
        EXPECT_EQ(cut.preInfinity, kCurveWrapClamp);
        EXPECT_EQ(cut.postInfinity, kCurveWrapClamp);
        if (loop)
        {
            // The loop frame one sample past the range repeats the first key's value.
            EXPECT_FLOAT_EQ(cut.keys[3].time, 1.1f);
            EXPECT_EQ(cut.keys[3].value.x, cut.keys[0].value.x);
        }
        // Split at both ends, with no source key between them.
        EXPECT_EQ(scales[1].curve.keys.size(), loop ? 3u : 2u);
    }
}
