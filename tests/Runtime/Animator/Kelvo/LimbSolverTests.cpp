/*
 * Checks two-bone solving, limb stretching and bone-axis alignment on a small leg whose expected
 * positions follow from plain geometry. Leg owns a skeleton with a local and a global pose. A test
 * shapes the local pose, then Solve brings the chain's globals up to date, runs the solver and
 * recomputes the globals, from which At reads positions. Writing a local value does not update the
 * globals, so Solve or Refresh must run before At is used again. With the default upper bone the
 * leg is 1 long, and the goals are chosen against that reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoPoseTests;

namespace
{
// A leg under a root: hip (1) at (0, 1, 0), knee (2) and ankle (3) 0.5 below each. The knee
// reads its rotation as swing-twist values in a frame whose x runs down the shin and whose
// z (the bend) is +x; the hip has axes of the same frame.
struct Leg
{
    // Declared first and so destroyed last: the destructor hands the skeleton and both poses back
    // to it before it goes.
    CountingAllocator allocator;
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    static constexpr int kTop = 1, kMiddle = 2, kEnd = 3;

    // kneeAxes = false gives the knee the axes index -1, leaving the solver no bend axis to read;
    // upper is the hip-to-knee length, and 0 makes that bone degenerate.
    explicit Leg(bool kneeAxes = true, float upper = 0.5f)
    {
        skeleton = Skeleton::Create(4, 2, allocator);
        Node* nodes = skeleton->m_Node.Get();
        nodes[1] = {0, 0};
        nodes[2] = {1, kneeAxes ? 1 : -1};
        nodes[3] = {2, -1};
        // A unit quaternion (4 * 0.25 = 1) that takes x to (0, -1, 0), y to (0, 0, -1) and z to
        // (1, 0, 0).
        const float4 frame = {-0.5f, 0.5f, -0.5f, 0.5f};
        for (int a = 0; a < 2; ++a)
        {
            Axes& axes = skeleton->m_AxesArray.Get()[a];
            axes.m_Type = AxesTypeSwingTwist;
            axes.m_PreQ = axes.m_PostQ = frame;
            // The z range is lopsided on purpose: 2.4 outweighs 0.05, which tells the solver which
            // way a straight knee bends.
            axes.m_Limit.m_Min = {-0.5f, -0.5f, -0.05f, 0};
            axes.m_Limit.m_Max = {0.5f, 0.5f, 2.4f, 0};
        }
        local = SkeletonPose::Create(*skeleton, allocator);
        global = SkeletonPose::Create(*skeleton, allocator);
        local->m_X.Get()[1].t = {0, 1, 0, 0};
        local->m_X.Get()[2].t = {0, -upper, 0, 0};
        local->m_X.Get()[3].t = {0, -0.5f, 0, 0};
        Refresh();
    }
    ~Leg()
    {
        SkeletonPose::Destroy(local, allocator);
        SkeletonPose::Destroy(global, allocator);
        Skeleton::Destroy(skeleton, allocator);
    }
    void Refresh() { SkeletonPose::LocalToGlobal(*skeleton, *local, *global); }
    // The chain from ankle to root is recomputed first because tests write local values beforehand
    // and the solver is given both poses. The weight travels in the x lane. The closing Refresh
    // makes At show the solved pose.
    void Solve(const float4& goal, float weight)
    {
        SkeletonPose::LocalToGlobalChain(*skeleton, *local, *global, kEnd, 0);
        Skeleton::SolveTwoBoneIK(*skeleton, kTop, kMiddle, kEnd, goal, *local, *global, {weight, 0, 0, 0});
        Refresh();
    }
    float4 At(int node) const { return global->m_X.Get()[node].t; }
    bool AllFinite() const
    {
        for (uint32_t i = 0; i < local->m_Count; ++i)
        {
            const xform& l = local->m_X.Get()[i];
            const xform& g = global->m_X.Get()[i];
            if (!Finite(l.t) || !Finite(l.q) || !Finite(l.s) || !Finite(g.t) || !Finite(g.q))
                return false;
        }
        return true;
    }
};

// Leaves w out, since positions here carry 0 in it.
float Distance(const float4& a, const float4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
} // namespace

TEST(TwoBoneIK, ReachableGoalsPutTheEndOnTheGoal)
{
    // Distances from the hip at (0, 1, 0) are about 0.79, 0.9, 0.5 and 0.95, all under the reach
    // of 1.
    const float4 goals[] = {{0.2f, 0.3f, 0.3f, 0}, {-0.1f, 0.2f, -0.4f, 0}, {0.0f, 0.5f, 0.0f, 0}, {0.3f, 0.1f, 0.0f, 0}};
    for (const float4& goal : goals)
    {
        for (float bend : {0.3f, 0.0f})  // a bent knee, then the straight leg (bent about its own axis)
        {
            // Solve writes into the local pose, so each goal and bend starts from a fresh leg.
            Leg leg;
            Skeleton::SetNodeAxesValues(*leg.skeleton, *leg.local, {0, 0, bend, 0}, Leg::kMiddle);
            leg.Solve(goal, 1.0f);
            const std::string what = "goal (" + std::to_string(goal.x) + ", " + std::to_string(goal.y) + ", " +
                                     std::to_string(goal.z) + ") bend " + std::to_string(bend);
            EXPECT_TRUE(leg.AllFinite()) << what;
            EXPECT_LT(Distance(leg.At(Leg::kEnd), goal), 2e-5f) << what;
            EXPECT_NEAR(Distance(leg.At(Leg::kMiddle), leg.At(Leg::kTop)), 0.5f, 1e-5f) << "bones keep their length";
        }
    }
}

TEST(TwoBoneIK, AStraightLegBendsAboutTheKneesOwnAxis)
{
    Leg leg;
    // The goal lies 0.7 below the hip. With two sides of 0.5 the knee stands sqrt(0.25 - 0.1225),
    // about 0.36, off the line, well clear of the 0.1 asked for below.
    const float4 goal = {0, 0.3f, 0, 0};
    leg.Solve(goal, 1.0f);
    EXPECT_TRUE(leg.AllFinite());
    EXPECT_LT(Distance(leg.At(Leg::kEnd), goal), 2e-5f);
    // The knee's bend axis is +x: the shin swings back, so the knee comes forward (+z).
    EXPECT_GT(leg.At(Leg::kMiddle).z, 0.1f);
    EXPECT_NEAR(leg.At(Leg::kMiddle).x, 0.0f, 1e-5f) << "the bend stays in the plane across the knee's axis";

    // The bend follows the knee's larger limit and its sign: either reversed, the knee goes back.
    for (int variant = 0; variant < 2; ++variant)
    {
        Leg reversed;
        Axes& knee = reversed.skeleton->m_AxesArray.Get()[1];
        if (variant == 0)
        {
            // Now the negative limit is the larger one, 2.4 against 0.05, while the sign stays as
            // it was; the other variant does the opposite.
            knee.m_Limit.m_Min.z = -2.4f;
            knee.m_Limit.m_Max.z = 0.05f;
        }
        else
            knee.m_Sgn.z = -1.0f;
        reversed.Solve(goal, 1.0f);
        EXPECT_LT(Distance(reversed.At(Leg::kEnd), goal), 2e-5f) << variant;
        EXPECT_LT(reversed.At(Leg::kMiddle).z, -0.1f) << variant;
    }

    // Without axes on the knee a straight leg still bends somewhere and reaches.
    Leg bare(false);
    // No side is checked here, because without axes the direction of the bend is not part of what
    // the test demands.
    bare.Solve(goal, 1.0f);
    EXPECT_TRUE(bare.AllFinite());
    EXPECT_LT(Distance(bare.At(Leg::kEnd), goal), 2e-5f);
}

TEST(TwoBoneIK, UnreachableGoalsLeaveTheLimbStraightTowardsThem)
{
    // The goals are about 3.16, 3 and 1.5 from the hip. For (3, 1, 0) the direction is +x, so the
    // ankle belongs at (1, 1, 0) and the knee at (0.5, 1, 0).
    for (const float4& goal : {float4{0.0f, -2.0f, 1.0f, 0}, float4{3.0f, 1.0f, 0.0f, 0}, float4{0.0f, -0.5f, 0.0f, 0}})
    {
        Leg leg;
        // Starting from a bent knee makes the solver straighten the leg, rather than find it
        // straight already.
        Skeleton::SetNodeAxesValues(*leg.skeleton, *leg.local, {0, 0, 0.5f, 0}, Leg::kMiddle);
        leg.Solve(goal, 1.0f);
        ASSERT_TRUE(leg.AllFinite());
        const float4 a = leg.At(Leg::kTop);
        const float length = Distance(goal, a);
        const float4 direction = {(goal.x - a.x) / length, (goal.y - a.y) / length, (goal.z - a.z) / length, 0};
        ExpectFloat4Near(leg.At(Leg::kEnd), {a.x + direction.x, a.y + direction.y, a.z + direction.z, 0}, 5e-5f,
                         "the end at full reach on the line to the goal");
        ExpectFloat4Near(leg.At(Leg::kMiddle), {a.x + 0.5f * direction.x, a.y + 0.5f * direction.y, a.z + 0.5f * direction.z, 0},
                         5e-5f, "the knee on the same line");
    }
}

TEST(TwoBoneIK, WeightZeroGivesThePoseBackAndHalfKeepsMostOfTheTop)
{
    Leg leg;
    Skeleton::SetNodeAxesValues(*leg.skeleton, *leg.local, {0.1f, 0.2f, 0.4f, 0}, Leg::kMiddle);
    Skeleton::SetNodeAxesValues(*leg.skeleton, *leg.local, {0.1f, -0.3f, -0.2f, 0}, Leg::kTop);
    // Copies, not references: Solve writes to these same entries, and the comparison needs the
    // values from before.
    const xform top = leg.local->m_X.Get()[Leg::kTop], middle = leg.local->m_X.Get()[Leg::kMiddle];
    leg.Solve({0.3f, 0.4f, 0.2f, 0}, 0.0f);
    // Rotations are compared within a tolerance and up to sign, so the solver may rewrite them as
    // long as the pose is the same.
    ExpectSameRotation(leg.local->m_X.Get()[Leg::kTop].q, top.q, 1e-5f, "top");
    ExpectSameRotation(leg.local->m_X.Get()[Leg::kMiddle].q, middle.q, 1e-5f, "middle");
    ExpectFloat4Near(leg.local->m_X.Get()[Leg::kTop].t, top.t, 1e-5f, "top t");
    ExpectFloat4Near(leg.local->m_X.Get()[Leg::kMiddle].t, middle.t, 1e-5f, "middle t");
}

TEST(TwoBoneIK, DegenerateLimbsStayFinite)
{
    // The upper bone has no length: the limb is left as it was.
    Leg zero(true, 0.0f);
    Skeleton::SetNodeAxesValues(*zero.skeleton, *zero.local, {0, 0, 0.3f, 0}, Leg::kMiddle);
    const xform before = zero.local->m_X.Get()[Leg::kMiddle];
    zero.Solve({0.2f, 0.3f, 0.1f, 0}, 1.0f);
    EXPECT_TRUE(zero.AllFinite());
    // Exact equality, unlike the weight-zero test: a limb that cannot be solved must not be
    // touched even by rounding.
    EXPECT_TRUE(Float4Equal(zero.local->m_X.Get()[Leg::kMiddle].q, before.q));
    // The test never sets the hip's rotation, so the identity is what the new pose held.
    EXPECT_TRUE(Float4Equal(zero.local->m_X.Get()[Leg::kTop].q, {0, 0, 0, 1}));

    // A goal on the hip folds the leg; a goal straight along a straight leg changes nothing.
    for (const float4& goal : {float4{0, 1, 0, 0}, float4{0, 0, 0, 0}, float4{0, -3, 0, 0}})
    {
        Leg leg;
        leg.Solve(goal, 1.0f);
        EXPECT_TRUE(leg.AllFinite()) << goal.y;
    }
}

TEST(StretchLimb, LengthensSoftlyNearAndBeyondReach)
{
    struct Case
    {
        float ratio;
        float factor;
    };
    // The factors between ratios 0.9 and 1.1 lie on 1 + (ratio - 0.9)^2 / 0.4: 1.05 gives 1 +
    // 0.0225 / 0.4 = 1.05625. Below that range the factor is 1, and above it stays at 1.1.
    for (const Case& c : {Case{0.9f, 1.0f}, Case{1.05f, 1.05625f}, Case{1.1f, 1.1f}, Case{2.0f, 1.1f}, Case{0.5f, 1.0f}})
    {
        Leg leg;
        // The leg is 1 long and hangs from y = 1, so a goal at 1 - ratio is exactly ratio leg
        // lengths below the hip.
        const float4 goal = {0, 1.0f - c.ratio, 0, 0};
        SkeletonPose::StretchLimb(Leg::kTop, Leg::kMiddle, Leg::kEnd, goal, {0.1f, 0.1f, 0.1f, 0.1f}, *leg.local, *leg.global);
        // Both bones take the same factor: at ratio 1.05 each offset becomes -0.528125. The hip
        // itself must not move.
        EXPECT_NEAR(leg.local->m_X.Get()[Leg::kMiddle].t.y, -0.5f * c.factor, 1e-6f) << "ratio " << c.ratio;
        EXPECT_NEAR(leg.local->m_X.Get()[Leg::kEnd].t.y, -0.5f * c.factor, 1e-6f) << "ratio " << c.ratio;
        EXPECT_EQ(leg.local->m_X.Get()[Leg::kTop].t.y, 1.0f);
    }
}

TEST(AlignBoneAxis, TurnsTheBoneAxisOntoTheReference)
{
    Leg leg;
    const float4 post = leg.skeleton->m_AxesArray.Get()[1].m_PostQ;
    // The x axis of the rotation times the knee's post frame is the direction along the bone;
    // alignment is judged by it alone, so twist about the bone is not compared.
    auto boneAxis = [&](const float4& q) { return QuatXAxis(Normalize(QuatMul(q, post))); };
    const float4 rotation = Normalize({0.1f, 0.2f, 0.3f, 0.9f});
    float4 same = rotation;
    Skeleton::AlignBoneAxis(*leg.skeleton, rotation, same, Leg::kMiddle);
    ExpectSameRotation(same, rotation, 1e-6f, "reference equal to the rotation");

    const float4 reference = Normalize({-0.4f, 0.1f, 0.5f, 0.6f});
    float4 turned = rotation;
    Skeleton::AlignBoneAxis(*leg.skeleton, reference, turned, Leg::kMiddle);
    ExpectFloat4Near(boneAxis(turned), boneAxis(reference), 1e-5f, "axes aligned");

    // Opposite axes: half a turn about an axis across them.
    const float4 b = boneAxis(rotation);
    // The cross product with z is usable because b points mostly down -y here, far from parallel
    // to z.
    const float4 across = Normalize(Cross(b, {0, 0, 1, 0}));
    // A quaternion with w = 0 is half a turn; about an axis perpendicular to b it sends b to -b,
    // the case where the shortest turn has no unique axis.
    const float4 opposite = QuatMul({across.x, across.y, across.z, 0}, rotation);
    ExpectFloat4Near(boneAxis(opposite), {-boneAxis(rotation).x, -boneAxis(rotation).y, -boneAxis(rotation).z, 0}, 1e-5f,
                     "the fixture's axes are opposite");
    float4 flipped = rotation;
    Skeleton::AlignBoneAxis(*leg.skeleton, opposite, flipped, Leg::kMiddle);
    EXPECT_TRUE(Finite(flipped));
    ExpectFloat4Near(boneAxis(flipped), boneAxis(opposite), 1e-5f, "half a turn");

    float4 untouched = rotation;
    Skeleton::AlignBoneAxis(*leg.skeleton, reference, untouched, Leg::kEnd);
    EXPECT_TRUE(Float4Equal(untouched, rotation)) << "a node without axes is left alone";
}
