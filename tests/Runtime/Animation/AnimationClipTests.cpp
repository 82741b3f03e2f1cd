#include <cmath>
#include <limits>

#include "tests/Runtime/Animation/AnimationTestSupport.h"

using namespace AnimationTests;

namespace
{
QuaternionCurve MakeRotationCurve(const char* path, std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    QuaternionCurve curve;
    curve.path = path;
    for (const auto& k : keys)
    {
        QuaternionKeyframe key;
        key.time = k.first;
        key.value = k.second;
        curve.curve.keys.push_back(key);
    }
    return curve;
}

Quaternionf AboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half));
}
} // namespace

TEST_F(AnimationTest, SetCurveAddsReplacesAndRemovesFloatCurves)
{
    AnimationClip* clip = MakeClip("Pulse");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f)); // no keys
    AnimationCurve line = MakeLine(0.5f, 0.0f, 2.0f, 1.0f);
    clip->SetCurve("Arm", 114, 7, "floatValue1", &line);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 2.0f));
    AnimationCurve longer = MakeLine(0.0f, 0.0f, 3.0f, 1.0f);
    clip->SetCurve("Arm", 114, 7, "floatValue1", &longer); // same four identifiers: replaced
    ASSERT_EQ(clip->GetFloatCurves().size(), 1u);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 3.0f));
    clip->SetCurve("Arm", 114, 8, "floatValue1", &line); // another script: a second curve
    EXPECT_EQ(clip->GetFloatCurves().size(), 2u);
    clip->SetCurve("Arm", 114, 8, "floatValue1", nullptr);
    clip->SetCurve("Leg", 114, 8, "floatValue1", nullptr); // nothing to remove
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);

    const uint32_t version = clip->GetVersion();
    clip->SetCurve("Arm", -1, 0, "x", &line);
    EXPECT_TRUE(Logged("Can't assign curve because the type does not inherit from Component."));
    clip->SetAnimationType(2);
    clip->SetCurve("Arm", 114, 7, "floatValue2", &line);
    EXPECT_TRUE(Logged("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips"));
    EXPECT_EQ(clip->GetVersion(), version);
    EXPECT_EQ(clip->GetFloatCurves().size(), 1u);
}

TEST_F(AnimationTest, RotationComponentsMergeIntoOneCurvePerPath)
{
    AnimationClip* clip = MakeClip("Bend");
    const Quaternionf half = AboutZ(60.0f);
    AnimationCurve z = MakeCurve({{0.0f, 0.0f}, {2.0f, half.z}});
    AnimationCurve w = MakeCurve({{0.0f, 1.0f}, {2.0f, half.w}});
    clip->SetCurve("Bone", 4, 0, "localRotation.z", &z);
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.w", &w);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    const QuaternionAnimationCurve& curve = clip->GetRotationCurves()[0].curve;
    ASSERT_EQ(curve.keys.size(), 2u);
    EXPECT_FLOAT_EQ(curve.keys[1].value.z, half.z);
    EXPECT_FLOAT_EQ(curve.keys[1].value.w, half.w);
    const Quaternionf end = EvaluateRotationCurve(curve, 5.0f);
    EXPECT_NEAR(end.z, half.z, 1e-6f);

    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.q", &z);
    EXPECT_TRUE(Logged("Can't assign curve because m_LocalRotation.q is not a valid Transform property."));
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation.z", nullptr);
    EXPECT_TRUE(Logged("Can't remove individual animation rotation curve m_LocalRotation.z you must remove the "
                       "entire animation curve with m_LocalRotation."));
    EXPECT_EQ(clip->GetRotationCurves().size(), 1u);
    clip->SetCurve("Bone", 4, 0, "m_LocalRotation", nullptr);
    EXPECT_TRUE(clip->GetRotationCurves().empty());
}

TEST_F(AnimationTest, ComponentCurvesTakeTheFloatCurvesWrapCodes)
{
    // The float curve's wrap modes go over as the codes the other curves store (0, 1, 2).
    struct Case
    {
        int pre, post;
        int preCode, postCode;
    } cases[] = {{kCurveWrapModeClamp, kCurveWrapModeRepeat, kCurveWrapClamp, kCurveWrapRepeat},
                 {kCurveWrapModePingPong, kCurveWrapModeClamp, kCurveWrapPingPong, kCurveWrapClamp}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pre);
        AnimationClip* clip = MakeClip("Wrapped");
        AnimationCurve x = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
        x.SetPreInfinity(c.pre);
        x.SetPostInfinity(c.post);
        clip->SetCurve("Arm", 4, 0, "m_LocalRotation.x", &x);
        clip->SetCurve("Arm", 4, 0, "m_LocalPosition.x", &x);
        clip->SetCurve("Arm", 4, 0, "m_LocalScale.x", &x);
        ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
        ASSERT_EQ(clip->GetPositionCurves().size(), 1u);
        ASSERT_EQ(clip->GetScaleCurves().size(), 1u);
        const int pre[3] = {clip->GetRotationCurves()[0].curve.preInfinity, clip->GetPositionCurves()[0].curve.preInfinity,
                            clip->GetScaleCurves()[0].curve.preInfinity};
        const int post[3] = {clip->GetRotationCurves()[0].curve.postInfinity,
                             clip->GetPositionCurves()[0].curve.postInfinity, clip->GetScaleCurves()[0].curve.postInfinity};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(pre[i], c.preCode) << i;
            EXPECT_EQ(post[i], c.postCode) << i;
        }
    }
}

TEST_F(AnimationTest, PositionAndScaleCurvesGoWholeByEitherOfTheirNames)
{
    AnimationClip* clip = MakeClip("Slide");
    AnimationCurve x = MakeCurve({{0.0f, 0.0f}, {1.0f, 2.0f}});
    // A name of neither spelling is a float property: it removes nothing and says nothing.
    struct Case
    {
        const char* removal;
        bool removes;
        bool reported;
    } cases[] = {{"m_LocalPosition", true, false}, {"localPosition", true, false}, {"localPosition.x", false, true},
                 {"LocalPosition", false, false},  {"m_LocalScale", true, false},  {"localScale", true, false},
                 {"m_LocalScale.y", false, true},  {"LocalScale", false, false}};
    for (const Case& c : cases)
    {
        const bool scale = std::string(c.removal).find("Scale") != std::string::npos;
        clip->SetCurve("Arm", 4, 0, scale ? "m_LocalScale.x" : "m_LocalPosition.x", &x);
        const std::vector<Vector3Curve>& curves = scale ? clip->GetScaleCurves() : clip->GetPositionCurves();
        ASSERT_EQ(curves.size(), 1u) << c.removal;
        TestConsoleText().clear();
        clip->SetCurve("Arm", 4, 0, c.removal, nullptr);
        EXPECT_EQ(curves.empty(), c.removes) << c.removal;
        EXPECT_EQ(Logged("you must remove the entire animation curve with"), c.reported) << c.removal;
        if (!c.removes)
            clip->SetCurve("Arm", 4, 0, scale ? "m_LocalScale" : "m_LocalPosition", nullptr);
    }
}

TEST_F(AnimationTest, RotationCurvesStayCompressedUntilLoadedAndKeepTheirTiming)
{
    AnimationClip* clip = MakeClip("Swing");
    clip->AddRotationCurve(MakeRotationCurve("A", {{0.0f, AboutZ(0.0f)}, {0.5f, AboutZ(30.0f)}, {1.0f, AboutZ(60.0f)}}));
    // Starts before 0: compressing would shift its times, so it stays plain.
    clip->AddRotationCurve(MakeRotationCurve("B", {{-0.25f, AboutZ(0.0f)}, {1.0f, AboutZ(90.0f)}}));
    clip->CompressRotationCurves();
    ASSERT_EQ(clip->GetCompressedRotationCurves().size(), 1u);
    ASSERT_EQ(clip->GetRotationCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves()[0].path, "B");
    EXPECT_EQ(clip->GetRotationCurves()[0].curve.keys.front().time, -0.25f);

    clip->OnAfterLoad(0);
    ASSERT_EQ(clip->GetRotationCurves().size(), 2u);
    EXPECT_TRUE(clip->GetCompressedRotationCurves().empty());
    const QuaternionCurve& restored = clip->GetRotationCurves()[1];
    EXPECT_EQ(restored.path, "A");
    ASSERT_EQ(restored.curve.keys.size(), 3u);
    EXPECT_NEAR(restored.curve.keys[1].time, 0.5f, 0.005f);
    const Quaternionf mid = restored.curve.keys[1].value;
    EXPECT_NEAR(std::fabs(Dot(mid, AboutZ(30.0f))), 1.0f, 1e-3f);
    EXPECT_EQ(clip->GetRange(), std::make_pair(-0.25f, 1.0f));

    // A damaged stream is reported and kept as stored.
    CompressedAnimationCurve damaged = CompressedAnimationCurve();
    damaged.m_Path = "C";
    damaged.m_Times.m_NumItems = 4;
    damaged.m_Times.m_BitSize = 8;
    clip->GetCompressedRotationCurves().push_back(damaged);
    clip->OnAfterLoad(0);
    EXPECT_TRUE(Logged("damaged compressed rotation curve 'C'"));
    EXPECT_EQ(clip->GetCompressedRotationCurves().size(), 1u);
    EXPECT_EQ(clip->GetRotationCurves().size(), 2u);
}
