/*
 * Checks how a node's rotation is read as axes values and written back, and how TanHalf behaves
 * inside and beyond its useful range. The reference tests run a Python script once per suite, keep
 * its output lines in static state and pick their cases by the word that starts a line. For each
 * case they build a fresh AxesRig, fill in its single Axes entry and compare the result with the
 * script's numbers within a tolerance. The other tests need no Python and compare with closed-form
 * values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "tests/Runtime/Animator/Kelvo/KelvoTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoPoseTests;

namespace
{
// One root and one node (1) whose axes the test sets; node 2 has none.
struct AxesRig
{
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;

    // Node 1 has parent 0 and axes entry 0; node 2 has parent 1 and axes id -1, which means none.
    // The skeleton comes first because the pose is created from it.
    AxesRig()
    {
        skeleton = Skeleton::Create(3, 1, allocator);
        skeleton->m_Node.Get()[1] = {0, 0};
        skeleton->m_Node.Get()[2] = {1, -1};
        pose = SkeletonPose::Create(*skeleton, allocator);
    }
    ~AxesRig()
    {
        SkeletonPose::Destroy(pose, allocator);
        Skeleton::Destroy(skeleton, allocator);
    }
    Axes& axes() { return skeleton->m_AxesArray.Get()[0]; }
    float4& rotation(int node) { return pose->m_X.Get()[node].q; }
};

float4 F4(const double* n, float w) { return {float(n[0]), float(n[1]), float(n[2]), w}; }
float4 Q(const double* n) { return {float(n[0]), float(n[1]), float(n[2]), float(n[3])}; }

class AxesReference : public ::testing::Test
{
protected:
    // An early return leaves s_Ready false. The failure is then reported by SetUp, for each test
    // that needs the reference.
    static void SetUpTestSuite()
    {
        if (!KelvoTests::PythonHas("numpy, scipy"))
            return;
        const KelvoTests::PythonResult result = KelvoTests::RunPython(
            "exec(open(\"" + std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Animator/Kelvo/fixtures/axes_cases.py\").read())");
        s_Ready = result.status == 0;
        s_Lines = KelvoTests::Lines(result.output);
    }
    // A missing interpreter or package fails the test instead of skipping it. A fatal failure here
    // also keeps the test body from running on absent data.
    void SetUp() override
    {
        ASSERT_TRUE(KelvoTests::PythonHas("numpy, scipy"));
        ASSERT_TRUE(s_Ready) << "the scipy reference did not run";
    }
    static std::vector<std::vector<double>> Cases(const std::string& kind)
    {
        std::vector<std::vector<double>> cases;
        // The space after kind makes the match cover the whole first word, so "set" would not pick
        // up "set3" lines.
        for (const std::string& line : s_Lines)
            if (line.rfind(kind + " ", 0) == 0)
                cases.push_back(KelvoTests::ParseNumbers(line.substr(kind.size() + 1)));
        // Without this check a loop over no cases would pass having compared nothing.
        EXPECT_FALSE(cases.empty()) << kind;
        return cases;
    }
    static inline std::vector<std::string> s_Lines;
    static inline bool s_Ready = false;
};
} // namespace

TEST_F(AxesReference, RotationsReadAsTheirLimitedAnglesAndBack)
{
    int index = 0;
    for (const std::vector<double>& n : Cases("get"))
    {
        // A row holds 26 numbers: type at 0, pre-rotation at 1, post-rotation at 5, signs at 9,
        // lower limits at 12, upper limits at 15, the rotation at 18, the expected values at 22
        // and a write-back flag at 25.
        ASSERT_EQ(n.size(), 1u + 4 + 4 + 3 + 3 + 3 + 4 + 3 + 1u);
        AxesRig rig;
        Axes& axes = rig.axes();
        axes.m_Type = static_cast<uint32_t>(n[0]);
        axes.m_PreQ = Q(&n[1]);
        axes.m_PostQ = Q(&n[5]);
        axes.m_Sgn = F4(&n[9], 1.0f);
        axes.m_Limit.m_Min = F4(&n[12], 0.0f);
        axes.m_Limit.m_Max = F4(&n[15], 0.0f);
        const float4 q = Q(&n[18]);
        const float4 expected = F4(&n[22], 0.0f);
        const std::string what = "case " + std::to_string(index++) + " type " + std::to_string(axes.m_Type);
        rig.rotation(1) = q;
        const float4 values = Skeleton::GetNodeAxesValues(*rig.skeleton, *rig.pose, 1);
        ExpectFloat4Near(values, expected, 2e-5f, what + " values");
        if (n[25] != 0)
        {
            // The rotation is reset so that a setter that did nothing could not pass on the q left
            // from the read.
            rig.rotation(1) = {0, 0, 0, 1};
            rig.pose->m_X.Get()[1].t = {1, 2, 3, 4};
            Skeleton::SetNodeAxesValues(*rig.skeleton, *rig.pose, values, 1);
            ExpectSameRotation(rig.rotation(1), q, 2e-5f, what + " set back");
            EXPECT_TRUE(Float4Equal(rig.pose->m_X.Get()[1].t, {1, 2, 3, 4})) << "t is untouched";
        }
    }
}

TEST_F(AxesReference, EulerValuesSetAsAnglesWhateverTheLimits)
{
    for (const std::vector<double>& n : Cases("set3"))
    {
        ASSERT_EQ(n.size(), 4u + 4 + 3 + 4);
        AxesRig rig;
        Axes& axes = rig.axes();
        axes.m_Type = AxesTypeEuler;
        axes.m_PreQ = Q(&n[0]);
        axes.m_PostQ = Q(&n[4]);
        // Signs and limits are not in the row, so they must agree with what the script assumes.
        // One sign has magnitude 2.
        axes.m_Sgn = {-1, -2, -1, 1};
        axes.m_Limit.m_Min = {-0.5f, -0.5f, -0.5f, 0};
        axes.m_Limit.m_Max = {2, 2, 2, 0};
        Skeleton::SetNodeAxesValues(*rig.skeleton, *rig.pose, F4(&n[8], 7.0f), 1);
        ExpectSameRotation(rig.rotation(1), Q(&n[11]), 2e-5f, "Euler set");
    }
}

TEST(SkeletonAxes, NodesWithoutAxesUseHalfAngleTangents)
{
    AxesRig rig;
    EXPECT_TRUE(Float4Equal(Skeleton::GetNodeAxesValues(*rig.skeleton, *rig.pose, 2), {0, 0, 0, 0}));
    const float theta = 0.8f;
    rig.rotation(2) = {std::sin(theta / 2), 0, 0, std::cos(theta / 2)};
    ExpectFloat4Near(Skeleton::GetNodeAxesValues(*rig.skeleton, *rig.pose, 2), {std::tan(theta / 2), 0, 0, 0}, 1e-6f,
                     "a turn about x");
    // The plain ratio x / w would divide by zero here.
    rig.rotation(2) = {0.5f, 0, 0, 0};
    EXPECT_TRUE(Finite(Skeleton::GetNodeAxesValues(*rig.skeleton, *rig.pose, 2))) << "w = 0 reads large but finite";
    // For each w the result is (0.3, -0.2, 0.5, 1) divided by its length, about 1.175.
    for (float w : {0.0f, 1.0f, -9.0f})
    {
        Skeleton::SetNodeAxesValues(*rig.skeleton, *rig.pose, {0.3f, -0.2f, 0.5f, w}, 2);
        ExpectFloat4Near(rig.rotation(2), Normalize({0.3f, -0.2f, 0.5f, 1.0f}), 1e-6f, "w is ignored");
    }
    // The node with axes is not read through a node without them.
    EXPECT_EQ(rig.skeleton->m_Node.Get()[2].m_AxesId, -1);
}

TEST(SkeletonAxes, TanHalfFollowsTheTangentAndStaysBounded)
{
    for (float a : {0.0f, 0.1f, -0.7f, 1.0f, 1.6f})
        EXPECT_NEAR(TanHalf(a), std::tan(a / 2), 3e-7f + 1e-6f * std::fabs(std::tan(a / 2))) << a;
    // tan(1.4) is about 5.8, so the error is judged as a ratio here, with a looser bound than for
    // the smaller angles.
    EXPECT_NEAR(TanHalf(2.8f) / std::tan(1.4f), 1.0f, 5e-4f);
    EXPECT_EQ(TanHalf(-1.2f), -TanHalf(1.2f));
    // The true tangent has a pole at half of pi, yet the result must stay between 3000 and 4000 in
    // magnitude, even for angles far outside one turn.
    for (float a : {3.1415927f, 10.0f, -1e30f})
    {
        EXPECT_TRUE(std::isfinite(TanHalf(a))) << a;
        EXPECT_LT(std::fabs(TanHalf(a)), 4000.0f) << a;
        EXPECT_GT(std::fabs(TanHalf(a)), 3000.0f) << a;
    }
    // A NaN angle lands on the lower bound, as a huge negative one does.
    EXPECT_EQ(TanHalf(std::nanf("")), TanHalf(-1e30f));
}
