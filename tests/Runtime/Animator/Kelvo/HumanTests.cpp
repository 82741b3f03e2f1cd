// The human body: defaults and masks, pose arithmetic, retargeting onto a rig, limb goals
// and look-at, twist spreading, and the names of the humanoid clip slots.
#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/Human.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

using namespace Kelvo;

namespace
{
// A tolerance of 0 asks for equal components. Unlike HuExpectSameRotation, this tells q from -q.
void HuExpectNear4(const float4& a, const float4& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// Equal rotations, q and -q alike.
void HuExpectSameRotation(const float4& a, const float4& b, float tolerance, const char* what)
{
    // For unit quaternions the dot product is the cosine of half the angle between them, which is
    // flat near 1: a tolerance of 1e-5 still admits a turn of about 0.009 rad.
    EXPECT_NEAR(std::fabs(Dot(a, b)), 1.0f, tolerance) << what;
}

float HuDistance(const float4& a, const float4& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The axis must have unit length, as (0.6, 0, 0.8) has, or the result is no unit quaternion. The
// angle is in radians.
float4 HuAxisAngle(float x, float y, float z, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {x * s, y * s, z * s, std::cos(angle * 0.5f)};
}

// Gives nearly every slot its own value, so that a swapped, skipped or misplaced one shows up in a
// comparison. Body muscle i holds 0.01 * i - 0.2 (muscle 36 holds 0.16), left fingers are positive
// and right fingers negative.
HumanPose HuSamplePose()
{
    HumanPose pose;
    for (size_t i = 0; i < HumanPose::kBodyDoFCount; ++i)
        pose.m_DoFArray[i] = 0.01f * static_cast<float>(i) - 0.2f;
    for (size_t i = 0; i < HandPose::kFingerDoFCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = 0.03f * static_cast<float>(i);
        pose.m_RightHandPose.m_DoFArray[i] = -0.02f * static_cast<float>(i);
    }
    pose.m_RootX = {{0.1f, 0.9f, -0.2f, 0}, HuAxisAngle(0, 1, 0, 0.4f), {1, 1, 1, 1}};
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        // Counts from 1 so that goal 0 also gets a non-zero position, turn and weights; goal 3
        // ends at a position weight of 1.
        const float k = static_cast<float>(g + 1);
        pose.m_GoalArray[g].m_X = {{0.1f * k, -0.2f * k, 0.3f, 0}, HuAxisAngle(0.6f, 0.0f, 0.8f, 0.3f * k), {1, 1, 1, 1}};
        pose.m_GoalArray[g].m_WeightT = 0.25f * k;
        pose.m_GoalArray[g].m_WeightR = 0.1f * k;
    }
    return pose;
}

// The rig posed: retargeted from `pose` (root at the bind pose's centre of mass) and made global.
struct HuPosed
{
    // Supplies the skeleton and the allocator for the poses below, so Build has to run before they
    // are created.
    HumanTestRig::Rig rig;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    SkeletonPose* work = nullptr;
    HumanPose out;

    explicit HuPosed(const std::vector<std::string>& leaveOut = {"LeftShoulder"})
    {
        HumanTestRig::Build(rig, leaveOut);
        local = SkeletonPose::Create(*rig.skeleton, rig.allocator);
        global = SkeletonPose::Create(*rig.skeleton, rig.allocator);
        work = SkeletonPose::Create(*rig.skeleton, rig.allocator);
    }
    // Overwrites `global` with the bind pose's globals. A caller that needs the posed globals
    // afterwards must run LocalToGlobal on `local` again.
    float4 BindCenter()
    {
        SkeletonPose::LocalToGlobal(*rig.skeleton, *rig.bind, *global);
        return Human::CenterOfMass(rig.human, *global);
    }
    // Takes the pose by value because its root position is replaced by the bind pose's centre of
    // mass; a pose with zero muscles then stands where the bind pose stands. Goals and weights for
    // SolveIK must be put into `out` after this call, since it overwrites `out`.
    void Retarget(HumanPose pose)
    {
        const float4 c = BindCenter();
        pose.m_RootX.t = c;
        // Starts `out` as the input, so whatever RetargetPose might leave unwritten holds this
        // pose's values and not those of an earlier frame.
        out = pose;
        Human::RetargetPose(rig.human, pose, nullptr, xform::Identity(), out, *local, *global);
        // Brings the globals in line with the new locals; SolveIK and the accessors below work
        // from them.
        SkeletonPose::LocalToGlobal(*rig.skeleton, *local, *global);
    }
    // Returns a reference into the pose, so a value to compare with later must be copied out. The
    // name must be a bone the rig kept: Node gives -1 for others, which is no valid index.
    const xform& Global(const char* name) { return global->m_X.Get()[rig.Node(name)]; }
    const xform& Local(const char* name) { return local->m_X.Get()[rig.Node(name)]; }
};
} // namespace

TEST(HumanConstant, DefaultsMassesAndTables)
{
    // Init is not called here: the constructor alone has to supply these defaults.
    Human human;
    float sum = 0.0f;
    for (float m : human.m_HumanBoneMass)
        sum += m;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // Masses are stored as fractions of a total of 82.5, which is why they add up to 1.
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[HumanBoneHips], 12.0f / 82.5f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[HumanBoneChest], 24.0f / 82.5f);
    // A mass of exactly 0 keeps the eyes and jaw from shifting the centre of mass.
    for (int bone : {HumanBoneLeftEye, HumanBoneRightEye, HumanBoneJaw})
        EXPECT_EQ(human.m_HumanBoneMass[static_cast<size_t>(bone)], 0.0f);
    for (int i = 0; i < kHumanBoneCount; ++i)
    {
        EXPECT_EQ(human.m_HumanBoneIndex[static_cast<size_t>(i)], -1);
        EXPECT_EQ(human.m_ColliderIndex[static_cast<size_t>(i)], -1);
    }
    EXPECT_EQ(human.m_Scale, 1.0f);
    EXPECT_EQ(human.m_ArmTwist, 0.5f);
    EXPECT_EQ(human.m_LegTwist, 0.5f);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
    EXPECT_FALSE(human.m_HasLeftHand);
    EXPECT_TRUE(human.m_Skeleton.IsNull());

    // The bone-to-muscle columns agree with the two masks.
    uint32_t twist = 0, second = 0;
    // Each bone has a row of muscle indices in which a negative entry means no muscle. A bone with
    // an entry in column 2 sets its bit in the twist mask, one with an entry in column 1 its bit
    // in the second mask, so a table edited without its mask fails here.
    for (int bone = 0; bone < kHumanBoneCount; ++bone)
    {
        twist |= HumanBoneMuscles(static_cast<unsigned>(bone))[2] >= 0 ? 1u << bone : 0u;
        second |= HumanBoneMuscles(static_cast<unsigned>(bone))[1] >= 0 ? 1u << bone : 0u;
    }
    EXPECT_EQ(twist, kHumanTwistBoneMask);
    EXPECT_EQ(second, kHumanSecondBoneMask);
    // Compared exactly. The stored constant differs from the square root of one half in the
    // seventh decimal, so a recomputed value would not pass.
    EXPECT_EQ(GoalRotation(2).x, 0.70710701f);
    // Goals run left foot, right foot, left hand, right hand; entry 2 of goal 3's chain is the
    // middle bone of the right arm.
    EXPECT_EQ(HumanGoalChain(3)[2], HumanBoneRightLowerArm);
}

TEST(HumanPoseMask, FullMaskAndLegs)
{
    const HumanPoseMask full = HumanPoseMask::FromBits(HumanPoseMask::Full());
    // The 59 bits are the root, 52 body muscles, 4 goals and 2 hands: 32 of them fill the first
    // word and 27 are left for the second.
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0x07FFFFFFu);
    EXPECT_EQ(std::bitset<64>(HumanPoseMask::Full()).count(), 59u);
    // Muscle 36 is bit 37 (bit 5 of the second word); goal 2 is bit 55 (bit 23).
    HumanPoseMask mask;
    mask.Set(HumanPoseMask::kFirstMuscleBit + 36, true);
    mask.Set(HumanPoseMask::kFirstGoalBit + 2, true);
    EXPECT_EQ(mask.word1, (1u << 5) | (1u << 23));

    EXPECT_TRUE(HumanPoseMask::HasLegs(full));
    // Bits 19 to 34 are muscles 18 to 33, eight for each leg, because muscle 0 sits at bit 1. Each
    // pass clears one bit of a new full mask, so every single leg muscle is shown to be required.
    for (int bit = 19; bit <= 34; ++bit)
    {
        HumanPoseMask without = full;
        without.Set(bit, false);
        EXPECT_FALSE(HumanPoseMask::HasLegs(without)) << bit;
    }
    // The converse: the sixteen leg bits are enough, without the foot goals or the root.
    HumanPoseMask legsOnly;
    for (int bit = 19; bit <= 34; ++bit)
        legsOnly.Set(bit, true);
    EXPECT_TRUE(HumanPoseMask::HasLegs(legsOnly));
}

TEST(HumanPoseArithmetic, ResetKeepsWeightsLookAtAndGrab)
{
    HumanPose pose = HuSamplePose();
    // Everything Reset has to keep is given a non-default value first; otherwise keeping and
    // clearing would look the same.
    pose.m_LookAtPosition = {1, 2, 3, 0};
    pose.m_LookAtWeight = {0.5f, 0.5f, 0.5f, 0.5f};
    pose.m_LeftHandPose.m_Grab = 0.7f;
    pose.m_LeftHandPose.m_GrabX.t = {1, 0, 0, 0};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 1.0f;
    pose.Reset();
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
        HuExpectNear4(goal.m_X.q, {0, 0, 0, 1}, 0, "goal rotation");
        HuExpectNear4(goal.m_X.t, {0, 0, 0, 0}, 0, "goal position");
    }
    EXPECT_EQ(pose.m_LookAtWeight.y, 0.5f);
    EXPECT_EQ(pose.m_LookAtPosition.z, 3.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.7f);
    EXPECT_EQ(pose.m_LeftHandPose.m_GrabX.t.x, 1.0f);
    // These two slots held -0.1 in the sample, so 0 proves that body and finger muscles are
    // cleared.
    EXPECT_EQ(pose.m_DoFArray[10], 0.0f);
    EXPECT_EQ(pose.m_RightHandPose.m_DoFArray[5], 0.0f);

    // Init leaves the weights at 0, which Reset cannot be relied on for, as it keeps the weights
    // it finds.
    HumanPose fresh;
    HumanPose::Init(fresh);
    EXPECT_EQ(fresh.m_GoalArray[0].m_WeightT, 0.0f);
    EXPECT_EQ(fresh.m_LookAtWeight.x, 0.0f);
}

TEST(HumanPoseArithmetic, CopiesAddSubtractAndWeight)
{
    const HumanPose a = HuSamplePose();
    HumanPose dst;
    dst.m_LookAtWeight = {1, 1, 1, 1};
    dst.m_GoalArray[1].m_WeightT = 0.9f;
    // An empty mask brings nothing over from the source, while the look-at and goal weights
    // already on the destination survive.
    HumanPose::CopyMasked(dst, a, HumanPoseMask());
    for (float v : dst.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    HuExpectNear4(dst.m_RootX.q, {0, 0, 0, 1}, 0, "root");
    HuExpectNear4(dst.m_GoalArray[3].m_X.t, {0, 0, 0, 0}, 0, "goal");
    EXPECT_EQ(dst.m_LookAtWeight.z, 1.0f);
    EXPECT_EQ(dst.m_GoalArray[1].m_WeightT, 0.9f);

    // Selects one muscle, one goal and one hand. Their neighbours in the source are non-zero
    // (muscle 8 is -0.12, left finger muscle 3 is 0.09), so the zeros expected there show that
    // unselected parts stay out.
    HumanPoseMask some;
    some.Set(HumanPoseMask::kFirstMuscleBit + 7, true);
    some.Set(HumanPoseMask::kFirstGoalBit + 1, true);
    some.Set(HumanPoseMask::kRightHandBit, true);
    HumanPose::CopyMasked(dst, a, some);
    EXPECT_EQ(dst.m_DoFArray[7], a.m_DoFArray[7]);
    EXPECT_EQ(dst.m_DoFArray[8], 0.0f);
    EXPECT_EQ(dst.m_RightHandPose.m_DoFArray[3], a.m_RightHandPose.m_DoFArray[3]);
    EXPECT_EQ(dst.m_LeftHandPose.m_DoFArray[3], 0.0f);
    HuExpectNear4(dst.m_GoalArray[1].m_X.t, a.m_GoalArray[1].m_X.t, 0, "masked goal");
    HuExpectNear4(dst.m_RootX.t, {0, 0, 0, 0}, 0, "unmasked root");

    HumanPose full;
    HumanPose::CopyMasked(full, a, HumanPoseMask::FromBits(HumanPoseMask::Full()));
    EXPECT_EQ(full.m_DoFArray[51], a.m_DoFArray[51]);
    EXPECT_EQ(full.m_GoalArray[2].m_WeightT, 0.0f); // weights are not copied

    HumanPose muscles = a;
    HumanPose other;
    // With the last argument true the muscles are copied but the root is not, although the
    // source's root stands at (0.1, 0.9, -0.2).
    HumanPose::Copy(other, muscles, true);
    HuExpectNear4(other.m_RootX.t, {0, 0, 0, 0}, 0, "muscles only keeps the root");
    EXPECT_EQ(other.m_DoFArray[3], a.m_DoFArray[3]);

    HumanPose difference;
    // Muscles cancel exactly because x - x is 0. Rotations are multiplied with their inverse,
    // which rounds, so they get a tolerance.
    HumanPose::Subtract(difference, a, a);
    for (float v : difference.m_DoFArray)
        EXPECT_EQ(v, 0.0f);
    HuExpectNear4(difference.m_RootX.t, {0, 0, 0, 0}, 1e-6f, "self difference");
    HuExpectSameRotation(difference.m_GoalArray[2].m_X.q, {0, 0, 0, 1}, 1e-6f, "self difference");

    // Adding the difference of a and b back onto b gives a.
    HumanPose b = HuSamplePose();
    // Mirroring makes b differ from a in muscles, root and goals, so the difference below is not
    // trivially empty.
    HumanPose::Mirror(b);
    HumanPose delta, sum;
    HumanPose::Subtract(delta, a, b);
    // The base comes first and the difference second; rotations do not commute, so the order
    // matters.
    HumanPose::Add(sum, b, delta);
    HuExpectNear4(sum.m_RootX.t, a.m_RootX.t, 1e-5f, "b + (a - b)");
    HuExpectSameRotation(sum.m_GoalArray[1].m_X.q, a.m_GoalArray[1].m_X.q, 1e-5f, "b + (a - b)");
    EXPECT_NEAR(sum.m_DoFArray[20], a.m_DoFArray[20], 1e-6f);

    HumanPose half;
    HumanPose::Weight(half, a, 0.5f);
    EXPECT_FLOAT_EQ(half.m_DoFArray[40], 0.5f * a.m_DoFArray[40]);
    EXPECT_FLOAT_EQ(half.m_RootX.t.y, 0.45f);
    // Weight leaves the scale at 1 and does not halve it, in contrast to Blend, whose scale at
    // half weight is 0.5.
    HuExpectNear4(half.m_RootX.s, {1, 1, 1, 1}, 0, "weighted scale");
}

TEST(HumanPoseArithmetic, BlendsAndLayers)
{
    const HumanPose a = HuSamplePose();
    // One pose at half weight: values halve, rotations go halfway to the identity.
    const HumanPose* one[] = {&a};
    // The weights add up to 0.5 and are not brought up to 1. The missing half counts as zero for
    // muscles (0.1 becomes 0.05), positions and scale, and as the identity for rotations.
    const float halfWeight[] = {0.5f};
    HumanPose blended;
    HumanPose::Blend(blended, one, halfWeight, 1);
    EXPECT_FLOAT_EQ(blended.m_DoFArray[30], 0.5f * a.m_DoFArray[30]);
    EXPECT_FLOAT_EQ(blended.m_RootX.t.x, 0.05f);
    EXPECT_FLOAT_EQ(blended.m_RootX.s.y, 0.5f);
    // This turn is 0.3 rad, so its w is positive and the identity's share of 0.5 is added to w
    // without a sign change.
    const float4 q = a.m_GoalArray[0].m_X.q;
    HuExpectNear4(blended.m_GoalArray[0].m_X.q,
                Normalize({0.5f * q.x, 0.5f * q.y, 0.5f * q.z, 0.5f * q.w + 0.5f}), 1e-6f, "half rotation");

    // q and -q do not cancel.
    HumanPose flipped = a;
    // -q is the same rotation as q, but a plain weighted sum 0.5 * q + 0.5 * (-q) is zero and has
    // no direction to normalise. Blend has to bring the signs together before summing.
    for (HumanGoal& goal : flipped.m_GoalArray)
        goal.m_X.q = {-goal.m_X.q.x, -goal.m_X.q.y, -goal.m_X.q.z, -goal.m_X.q.w};
    const HumanPose* two[] = {&a, &flipped};
    const float halves[] = {0.5f, 0.5f};
    HumanPose::Blend(blended, two, halves, 2);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        HuExpectSameRotation(blended.m_GoalArray[g].m_X.q, a.m_GoalArray[g].m_X.q, 1e-6f, "q with -q");

    HumanPoseMask mask;
    mask.Set(HumanPoseMask::kRootBit, true);
    mask.Set(HumanPoseMask::kFirstMuscleBit + 2, true);
    mask.Set(HumanPoseMask::kLeftHandBit, true);
    HumanPose base;
    HumanPose layered = base;
    // The layer's muscle 2 is -0.18, so staying at 0 shows that a weight of 0 applies nothing.
    HumanPose::BlendLayer(layered, a, mask, 0.0f);
    EXPECT_EQ(layered.m_DoFArray[2], 0.0f);
    // A weight that is not a number must act like 0. Such a value fails every ordered comparison,
    // so how the weight test is phrased decides whether it gets through.
    HumanPose::BlendLayer(layered, a, mask, std::nanf(""));
    EXPECT_EQ(layered.m_DoFArray[2], 0.0f);
    // At full weight the layer replaces the base exactly, with no rounding left over from
    // interpolation. Muscle 3 is outside the mask and stays at the base's 0.
    HumanPose::BlendLayer(layered, a, mask, 1.0f);
    EXPECT_EQ(layered.m_DoFArray[2], a.m_DoFArray[2]);
    EXPECT_EQ(layered.m_DoFArray[3], 0.0f);
    EXPECT_EQ(layered.m_LeftHandPose.m_DoFArray[9], a.m_LeftHandPose.m_DoFArray[9]);
    HuExpectNear4(layered.m_RootX.t, a.m_RootX.t, 0, "full layer");
    // Starts over from the base because the full layer has just been written into `layered`.
    layered = base;
    HumanPose::BlendLayer(layered, a, mask, 0.25f);
    EXPECT_FLOAT_EQ(layered.m_DoFArray[2], 0.25f * a.m_DoFArray[2]);

    HumanPose added = a;
    // Adds the weighted layer on top of the pose and does not move towards it: -0.18 + 0.5 * -0.18
    // = -0.27, which is 1.5 times the start. Muscle 4 is not in the mask.
    HumanPose::AddLayer(added, a, mask, 0.5f);
    EXPECT_FLOAT_EQ(added.m_DoFArray[2], 1.5f * a.m_DoFArray[2]);
    EXPECT_EQ(added.m_DoFArray[4], a.m_DoFArray[4]);
}

TEST(HumanPoseArithmetic, MirrorSwapsSidesAndTwiceRestores)
{
    const HumanPose a = HuSamplePose();
    HumanPose m = a;
    HumanPose::Mirror(m);
    EXPECT_EQ(m.m_DoFArray[0], a.m_DoFArray[0]);   // front-back keeps its sign
    EXPECT_EQ(m.m_DoFArray[1], -a.m_DoFArray[1]);  // left-right flips
    EXPECT_EQ(m.m_DoFArray[12], a.m_DoFArray[12]); // eyes stay with their eye
    EXPECT_EQ(m.m_DoFArray[13], -a.m_DoFArray[13]);
    // The left arm takes the right arm's value, nine slots further on: 0.25 replaces 0.16. Legs
    // lie eight slots apart, hence 26 and 18 below.
    EXPECT_EQ(m.m_DoFArray[36], a.m_DoFArray[45]);
    EXPECT_EQ(m.m_DoFArray[26], a.m_DoFArray[18]);
    EXPECT_EQ(m.m_LeftHandPose.m_DoFArray[4], a.m_RightHandPose.m_DoFArray[4]);
    // The feet's goals change places and x changes sign: goal 1 has x = 0.2, so goal 0 gets -0.2.
    // Its weight stays 0.25 and does not become goal 1's 0.5.
    EXPECT_EQ(m.m_GoalArray[0].m_X.t.x, -a.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(m.m_GoalArray[0].m_WeightT, a.m_GoalArray[0].m_WeightT); // weights stay put
    EXPECT_EQ(m.m_RootX.t.x, -a.m_RootX.t.x);

    // Swaps and sign changes lose nothing, so two mirrorings must restore muscles, positions and
    // the root exactly. Goal rotations alone are allowed a rounding error, and even they must come
    // back with the same sign.
    HumanPose::Mirror(m);
    for (size_t i = 0; i < HumanPose::kBodyDoFCount; ++i)
        EXPECT_EQ(m.m_DoFArray[i], a.m_DoFArray[i]);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        HuExpectNear4(m.m_GoalArray[g].m_X.t, a.m_GoalArray[g].m_X.t, 0, "goal position");
        HuExpectNear4(m.m_GoalArray[g].m_X.q, a.m_GoalArray[g].m_X.q, 1e-6f, "goal rotation");
    }
    HuExpectNear4(m.m_RootX.q, a.m_RootX.q, 0, "root rotation");
}

TEST(HumanRetarget, ZeroMusclesGiveTheBindPose)
{
    // The rig gives each axes equal pre and post rotations, so zero values mean pre * conj(post) =
    // identity, which is the local rotation of every bind bone.
    HuPosed posed;
    posed.Retarget(HumanPose());
    for (uint32_t i = 0; i < posed.rig.skeleton->m_Count; ++i)
    {
        const xform& bindLocal = posed.rig.bind->m_X.Get()[i];
        // Nodes 0 and 1 are left out because their local positions absorb the body's placement:
        // node 0 moves from the origin to the centre of mass, and the hips' offset changes to make
        // up for it.
        if (i > 1)
            HuExpectNear4(posed.local->m_X.Get()[i].t, bindLocal.t, 0, posed.rig.names[i].c_str());
    }
    // Kept in a pose of its own because `posed.global` is overwritten by BindCenter below.
    SkeletonPose* bindGlobal = SkeletonPose::Create(*posed.rig.skeleton, posed.rig.allocator);
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.rig.bind, *bindGlobal);
    // Node 0 is the body root, placed at the centre of mass; every bone sits as bound.
    const float4 center = posed.BindCenter();
    // BindCenter has just put the bind pose into `posed.global`. Without this line the comparison
    // below would check the bind pose against itself.
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.local, *posed.global);
    HuExpectNear4(posed.global->m_X.Get()[0].t, center, 0, "body root");
    for (uint32_t i = 1; i < posed.rig.skeleton->m_Count; ++i)
        EXPECT_LT(HuDistance(posed.global->m_X.Get()[i].t, bindGlobal->m_X.Get()[i].t), 1e-5f) << posed.rig.names[i];
}

TEST(HumanRetarget, MusclesTurnBonesAndTheCentreOfMassHoldsTheBody)
{
    HuPosed posed;
    HumanPose pose;
    pose.m_DoFArray[36] = 1.0f; // left arm down-up to its limit
    posed.Retarget(pose);
    // In the bind pose the forearm starts 0.28 along +x from the upper arm, an angle of 0. At the
    // limit the arm has risen 1.6 rad, a little past vertical.
    const float4 upper = posed.Global("LeftUpperArm").t, lower = posed.Global("LeftLowerArm").t;
    // The bend about z reaches the limit of 1.6 radians.
    EXPECT_NEAR(std::atan2(lower.y - upper.y, lower.x - upper.x), 1.6f, 1e-4f);
    EXPECT_NEAR(HuDistance(upper, lower), 0.28f, 1e-5f);
    // The body root sits at the centre of mass of the posed skeleton.
    const float4 c = Human::CenterOfMass(posed.rig.human, *posed.global);
    // `c` had to be computed in a statement of its own: BindCenter overwrites the globals it is
    // measured from, and the order in which arguments are evaluated is not fixed.
    HuExpectNear4(c, posed.BindCenter(), 1e-5f, "centre of mass");
}

TEST(HumanRetarget, MissingBonesFoldTheirMuscles)
{
    HuPosed noNeck({"LeftShoulder", "Neck"});
    HumanPose pose;
    pose.m_DoFArray[6] = 0.3f;
    pose.m_DoFArray[9] = 0.2f;
    pose.m_DoFArray[34] = 1.0f;
    pose.m_DoFArray[35] = 1.0f;
    HumanPose::Copy(noNeck.out, pose, false);
    // Called directly, without retargeting, so the folded muscles can be read from `out`. The
    // missing neck's value is added one to one to the head's (0.3 + 0.2 = 0.5). The missing
    // shoulder's reach the arm scaled, 1.0 becoming 0.15 and 0.28125. The sources go to 0, so
    // nothing counts twice.
    Human::FoldMissingBoneMuscles(noNeck.rig.human, noNeck.out);
    EXPECT_FLOAT_EQ(noNeck.out.m_DoFArray[9], 0.5f);
    EXPECT_EQ(noNeck.out.m_DoFArray[6], 0.0f);
    EXPECT_FLOAT_EQ(noNeck.out.m_DoFArray[36], 0.15f);
    EXPECT_FLOAT_EQ(noNeck.out.m_DoFArray[37], 0.28125f);
    EXPECT_EQ(noNeck.out.m_DoFArray[34], 0.0f);
    // The right shoulder is missing too in this rig; the chest is there.
    EXPECT_EQ(noNeck.out.m_DoFArray[3], 0.0f);

    // An empty list has to be passed to get the left shoulder, since the default argument leaves
    // it out. With shoulder and neck present, their muscles must stay where they are.
    HuPosed withShoulder(std::vector<std::string>{});
    HumanPose::Copy(withShoulder.out, pose, false);
    Human::FoldMissingBoneMuscles(withShoulder.rig.human, withShoulder.out);
    EXPECT_EQ(withShoulder.out.m_DoFArray[34], 1.0f);
    EXPECT_EQ(withShoulder.out.m_DoFArray[36], 0.0f);
    EXPECT_EQ(withShoulder.out.m_DoFArray[6], 0.3f);
}

TEST(HumanRetarget, LowerArmMassPointAndOverridePose)
{
    HuPosed posed;
    posed.Retarget(HumanPose());
    const float4 p = Human::BoneMassPoint(posed.rig.human, *posed.global, HumanBoneLeftLowerArm);
    const float4 upper = posed.Global("LeftUpperArm").t, hand = posed.Global("LeftHand").t;
    // The point lies halfway between upper arm and hand, not halfway along the forearm: here x is
    // (0.18 + 0.71) / 2 = 0.445, where elbow and hand would give 0.585.
    HuExpectNear4(p, {(upper.x + hand.x) * 0.5f, (upper.y + hand.y) * 0.5f, (upper.z + hand.z) * 0.5f, 0}, 1e-6f,
                "lower arm mass point");

    HumanPose pose, override;
    // RetargetPose is called without the helper here, so the root has to be placed by hand.
    pose.m_RootX.t = posed.BindCenter();
    // The override supplies muscles and goals, and its values come out unblended. Its root is
    // still at the origin, so the last check shows that the root is taken from `pose`.
    override.m_DoFArray[45] = 0.5f;
    override.m_GoalArray[2].m_X.t = {0.3f, 1.0f, 0.2f, 0};
    HumanPose out;
    Human::RetargetPose(posed.rig.human, pose, &override, xform::Identity(), out, *posed.local, *posed.global);
    EXPECT_EQ(out.m_DoFArray[45], 0.5f);
    HuExpectNear4(out.m_GoalArray[2].m_X.t, {0.3f, 1.0f, 0.2f, 0}, 1e-6f, "goal from the override");
    HuExpectNear4(out.m_RootX.t, pose.m_RootX.t, 1e-6f, "root from the pose");
}

TEST(HumanRetarget, NoBodyFrameKeepsTheBindFrame)
{
    HuPosed posed;
    // Hips and shoulders on one point: no up direction.
    for (const char* name : {"LeftUpperLeg", "RightUpperLeg", "Spine", "Chest", "LeftUpperArm", "RightUpperArm"})
        posed.rig.bind->m_X.Get()[posed.rig.Node(name)].t = {0, 0, 0, 0};
    // With the six local offsets at zero, both leg and both arm roots fall onto the hips at (0,
    // 0.95, 0), and the line from hips to shoulders has no length.
    float4 frame;
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.rig.bind, *posed.global);
    // A false result means no frame was found; `frame` has no initial value and is not read
    // afterwards.
    EXPECT_FALSE(Human::BodyOrientation(posed.rig.human, *posed.global, frame));
    posed.out = HumanPose();
    Human::RetargetPose(posed.rig.human, HumanPose(), nullptr, xform::Identity(), posed.out, *posed.local,
                        *posed.global);
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.local, *posed.global);
    for (uint32_t i = 0; i < posed.rig.skeleton->m_Count; ++i)
    {
        // A zero-length direction that got normalised would appear here as a non-number, handed
        // down from the root to every child.
        const xform& x = posed.global->m_X.Get()[i];
        EXPECT_TRUE(std::isfinite(x.t.x) && std::isfinite(x.t.y) && std::isfinite(x.q.w)) << posed.rig.names[i];
    }

    // No mass at all: the centre is the origin, not a non-number.
    // (Humans hold self-relative pointers: they are changed in place, never copied.)
    for (float& m : posed.rig.human.m_HumanBoneMass)
        m = 0.0f;
    // Dividing by a total mass of 0 would give 0 / 0, so this case needs an answer of its own.
    HuExpectNear4(Human::CenterOfMass(posed.rig.human, *posed.global), {0, 0, 0, 0}, 0, "massless centre");
}

TEST(HumanIK, NoWeightsChangeNothingAndGoalsReach)
{
    HuPosed posed;
    posed.Retarget(HumanPose());
    // Copies the transforms, because SolveIK writes its result into the same local pose.
    std::vector<xform> before(posed.local->m_X.Get(), posed.local->m_X.Get() + posed.local->m_Count);
    // All weights are 0 here. The exact comparison below means an idle solve may not even rewrite
    // a rotation with rounding.
    Human::SolveIK(posed.rig.human, posed.out, *posed.local, *posed.global, *posed.work);
    for (uint32_t i = 0; i < posed.local->m_Count; ++i)
        HuExpectNear4(posed.local->m_X.Get()[i].q, before[i].q, 0, posed.rig.names[i].c_str());

    // A weight of 2 acts as 1: the ankle reaches a goal within its reach exactly.
    HuPosed heavy, unit;
    for (HuPosed* p : {&heavy, &unit})
    {
        p->Retarget(HumanPose());
        // Set after Retarget, which overwrites `out`. The left leg starts at (0.1, 0.9, 0), so
        // this goal is about 0.84 away, within the leg's 0.45 + 0.44 = 0.89.
        p->out.m_GoalArray[0].m_X.t = {0.15f, 0.1f, 0.25f, 0};
        p->out.m_GoalArray[0].m_WeightT = p == &heavy ? 2.0f : 1.0f;
        Human::SolveIK(p->rig.human, p->out, *p->local, *p->global, *p->work);
        // SolveIK's result is read from the locals, so the globals are rebuilt before any position
        // is compared.
        SkeletonPose::LocalToGlobal(*p->rig.skeleton, *p->local, *p->global);
    }
    EXPECT_LT(HuDistance(unit.Global("LeftFoot").t, {0.15f, 0.1f, 0.25f, 0}), 1e-4f);
    for (uint32_t i = 0; i < unit.local->m_Count; ++i)
        HuExpectNear4(heavy.global->m_X.Get()[i].t, unit.global->m_X.Get()[i].t, 0, unit.rig.names[i].c_str());

    // A straight leg (the bind pose) pulled straight down past its reach stays finite.
    HuPosed straight;
    straight.Retarget(HumanPose());
    // The goal is 2.9 below the right hip and the leg reaches 0.89. Hip, knee and ankle are also
    // in one line with it, so their cross product is zero and gives no bending plane.
    straight.out.m_GoalArray[1].m_X.t = {-0.1f, -2.0f, 0, 0};
    straight.out.m_GoalArray[1].m_WeightT = 1.0f;
    Human::SolveIK(straight.rig.human, straight.out, *straight.local, *straight.global, *straight.work);
    SkeletonPose::LocalToGlobal(*straight.rig.skeleton, *straight.local, *straight.global);
    for (uint32_t i = 0; i < straight.local->m_Count; ++i)
        EXPECT_TRUE(std::isfinite(straight.global->m_X.Get()[i].t.y)) << straight.rig.names[i];
}

TEST(HumanIK, HandRotationGoalTurnsTheForearmOnlyAboutItsAxis)
{
    HuPosed posed;
    posed.Retarget(HumanPose());
    const int hand = posed.rig.Node("LeftHand"), forearm = posed.rig.Node("LeftLowerArm");
    // Stored by value: Local returns a reference into the pose that SolveIK is about to change.
    const float4 forearmBefore = posed.Local("LeftLowerArm").q;
    // The goal turns the hand's bone frame a third of a turn about the forearm's axis and a little about y.
    const float4 frame = Human::BoneFrameRotation(posed.rig.human, hand, posed.Global("LeftHand").q);
    // Both turns are applied from the left, that is about the global axes, of which x is the
    // direction of the left forearm in this pose. 2.0 rad is about 0.32 of a full turn.
    const float4 goal = Normalize(QuatMul(QuatMul(HuAxisAngle(1, 0, 0, 2.0f), HuAxisAngle(0, 1, 0, 0.3f)), frame));
    posed.out.m_GoalArray[2].m_X.q = goal;
    // Only the rotation is weighted; the goal's position weight stays 0, so the arm is not pulled
    // to the goal's position.
    posed.out.m_GoalArray[2].m_WeightR = 1.0f;
    Human::SolveIK(posed.rig.human, posed.out, *posed.local, *posed.global, *posed.work);
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.local, *posed.global);
    // The goal was built from a bone frame, so the result must pass through BoneFrameRotation too
    // and not be compared as a plain node rotation.
    HuExpectSameRotation(Human::BoneFrameRotation(posed.rig.human, hand, posed.Global("LeftHand").q), goal, 1e-5f,
                       "hand on its goal rotation");
    // The forearm changed only by a turn about its own bone axis (x of the post frame).
    const float4 change = QuatMul(QuatConj(forearmBefore), posed.Local("LeftLowerArm").q);
    // The bone axis in the forearm's own frame, the same frame in which `change` is expressed.
    const float4 axis = QuatRotate(posed.rig.skeleton->m_AxesArray.Get()[posed.rig.skeleton->m_Node.Get()[forearm].m_AxesId].m_PostQ,
                                   {1, 0, 0, 0});
    const float4 v = {change.x, change.y, change.z, 0};
    // The vector part of a quaternion is its axis times the sine of half the angle. It has the
    // same length as its projection exactly when the turn is purely about `axis`, so the
    // difference below measures any swing.
    const float along = Dot(v, axis);
    EXPECT_NEAR(Length(v) - std::fabs(along), 0.0f, 1e-4f);
    // Without this a forearm that did not move would pass as well. A sine above 0.1 means a turn
    // of more than 0.2 rad.
    EXPECT_GT(std::fabs(along), 0.1f);
}

TEST(HumanIK, LookAtTurnsTheHeadAndClampWeightsHoldItBack)
{
    // Builds a new body for each call so that no turn carries over, and returns the angle in
    // radians by which the head's global rotation changed. The clamp weight goes into x and the
    // head weight into z.
    auto headTurn = [](float clamp, float head, const float4& target) {
        HuPosed posed;
        posed.Retarget(HumanPose());
        const float4 before = posed.Global("Head").q;
        posed.out.m_LookAtPosition = target;
        posed.out.m_LookAtWeight = {clamp, 0.0f, head, 0.0f};
        Human::SolveIK(posed.rig.human, posed.out, *posed.local, *posed.global, *posed.work);
        SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.local, *posed.global);
        const float4 after = posed.Global("Head").q;
        // Rounding can push the dot product just above 1, where acos gives a non-number, hence the
        // fmin. The absolute value treats q and -q as the same rotation.
        return 2.0f * std::acos(std::fmin(1.0f, std::fabs(Dot(before, after))));
    };
    // Level with the head, whose height is 0.95 + 0.1 + 0.15 + 0.2 + 0.1 = 1.5, so the head has to
    // turn sideways and not nod.
    const float4 side = {1.0f, 1.5f, -1.0f, 0};
    const float free = headTurn(0.0f, 1.0f, side);
    // The unclamped, full-weight turn is the yardstick: it must be clearly there before a smaller
    // turn means anything.
    EXPECT_GT(free, 0.2f);
    EXPECT_LT(headTurn(1.0f, 1.0f, side), free);
    EXPECT_LT(headTurn(0.0f, 0.5f, side), free);
    EXPECT_EQ(headTurn(0.0f, 0.0f, side), 0.0f);

    // A target at the head itself skips the head's steps (no non-numbers).
    HuPosed posed;
    posed.Retarget(HumanPose());
    // The direction from the head to this target has zero length and cannot be normalised.
    posed.out.m_LookAtPosition = posed.Global("Head").t;
    posed.out.m_LookAtWeight = {0.0f, 1.0f, 1.0f, 1.0f};
    Human::SolveIK(posed.rig.human, posed.out, *posed.local, *posed.global, *posed.work);
    for (uint32_t i = 0; i < posed.local->m_Count; ++i)
        EXPECT_TRUE(std::isfinite(posed.local->m_X.Get()[i].q.w)) << posed.rig.names[i];
}

TEST(HumanTwist, FactorsOneKeepAndZeroMoveTheTwist)
{
    HuPosed posed;
    HumanPose pose;
    pose.m_DoFArray[40] = 0.7f; // left forearm twist
    pose.m_DoFArray[20] = -0.4f;
    posed.Retarget(pose);
    // Both snapshots precede any twist step: the locals are for the factor-one check, the globals
    // for the transfer after it.
    std::vector<xform> before(posed.local->m_X.Get(), posed.local->m_X.Get() + posed.local->m_Count);
    std::vector<xform> globalBefore(posed.global->m_X.Get(), posed.global->m_X.Get() + posed.global->m_Count);

    Human& human = posed.rig.human; // self-relative pointers: changed in place, never copied
    // A factor is the share of twist a bone keeps, so at 1 nothing moves on. The rotations are
    // still allowed a small tolerance, while the positions must be untouched.
    human.m_ArmTwist = human.m_ForeArmTwist = human.m_UpperLegTwist = human.m_LegTwist = 1.0f;
    Human::DistributeTwist(human, *posed.local, *posed.work);
    for (uint32_t i = 0; i < posed.local->m_Count; ++i)
    {
        HuExpectSameRotation(posed.local->m_X.Get()[i].q, before[i].q, 1e-5f, posed.rig.names[i].c_str());
        HuExpectNear4(posed.local->m_X.Get()[i].t, before[i].t, 0, posed.rig.names[i].c_str());
    }

    // A factor of 0 moves the forearm's whole twist into the hand's local rotation.
    Human::TransferTwist(human, *posed.local, *posed.work, HumanBoneLeftLowerArm, HumanBoneLeftHand, {0, 0, 0, 0});
    const int forearm = posed.rig.Node("LeftLowerArm");
    // The x component of the axes values is the twist, so this shows that the forearm has none
    // left.
    EXPECT_NEAR(Skeleton::GetNodeAxesValues(*posed.rig.skeleton, *posed.local, forearm).x, 0.0f, 1e-5f);
    SkeletonPose::LocalToGlobal(*posed.rig.skeleton, *posed.local, *posed.global);
    HuExpectSameRotation(posed.Global("LeftHand").q, globalBefore[static_cast<size_t>(posed.rig.Node("LeftHand"))].q, 1e-5f,
                       "the hand keeps its orientation");
    // The hand lies on the axis the forearm twists about, so no joint may move in space either.
    for (uint32_t i = 0; i < posed.global->m_Count; ++i)
        EXPECT_LT(HuDistance(posed.global->m_X.Get()[i].t, globalBefore[i].t), 1e-5f) << posed.rig.names[i];
}

namespace
{
// The twist steps with every global of the chain recomputed after the turn, the end node's
// included although its kept global replaces it.
void HuTwistFullChain(const Human& human, SkeletonPose& local, SkeletonPose& work, int bone, int childBone,
                      const float* factor)
{
    // With a factor the bone keeps that share of its own twist. With null it takes on the twist
    // that the child's local rotation has about the bone's axis. Either way the child's global
    // rotation is restored at the end, so just the split between the two changes. Both bones must
    // be mapped and the bone needs a parent, as their indices are used unchecked.
    const Skeleton& skeleton = *human.m_Skeleton;
    const Node* nodes = skeleton.m_Node.Get();
    const int32_t n = human.m_HumanBoneIndex[static_cast<size_t>(bone)];
    const int32_t c = human.m_HumanBoneIndex[static_cast<size_t>(childBone)];
    // The child's axes are read in the null case alone, so a child without axes is accepted when
    // there is a factor.
    if (nodes[n].m_AxesId < 0 || (!factor && nodes[c].m_AxesId < 0))
        return;
    xform* l = local.m_X.Get();
    xform* w = work.m_X.Get();
    // Measures the chain relative to the bone's parent. This changes `work`, and because the tests
    // compare `work` too, the functions under test must leave the same value there.
    w[nodes[n].m_ParentId].q = {0, 0, 0, 1};
    SkeletonPose::LocalToGlobalRotationChain(skeleton, local, work, c, n);
    // The child's rotation before the turn, put back after it.
    const float4 kept = w[c].q;
    // Saved before either branch changes it; AlignBoneAxis needs the rotation from before and
    // after the turn.
    const float4 previous = l[n].q;
    if (factor)
    {
        float4 values = Skeleton::GetNodeAxesValues(skeleton, local, n);
        values.x *= *factor;
        Skeleton::SetNodeAxesValues(skeleton, local, values, n);
    }
    else
    {
        const Axes& middle = skeleton.m_AxesArray.Get()[nodes[n].m_AxesId];
        const Axes& end = skeleton.m_AxesArray.Get()[nodes[c].m_AxesId];
        // The x axis of the post frame is the axis the bone twists about, seen in the bone's own
        // frame.
        const float4 x = QuatRotate(middle.m_PostQ, {1, 0, 0, 0});
        // The arithmetic is written out term by term because the result is compared by bytes;
        // regrouping a sum can change its last bit.
        const float length = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
        const float4 a = {x.x / length, x.y / length, x.z / length, 0.0f};
        // The child's local rotation when all its axes values are 0. Dividing it out leaves in D
        // just the turn away from that rest position.
        const float4 zero = Normalize(QuatMul(end.m_PreQ, QuatConj(end.m_PostQ)));
        const float4 D = QuatMul(l[c].q, QuatConj(zero));
        // Half the twist angle of D about `a`, whatever swing D also has. For a pure twist of 0.8
        // rad the dot product is sin(0.4) and w is cos(0.4), which gives 0.4.
        const float half = std::atan2(a.x * D.x + a.y * D.y + a.z * D.z, D.w);
        const float sine = std::sin(half);
        // Multiplying on the right turns the bone about its own axis, not its parent's.
        l[n].q = Normalize(QuatMul(l[n].q, {a.x * sine, a.y * sine, a.z * sine, std::cos(half)}));
    }
    Skeleton::AlignBoneAxis(skeleton, previous, l[n].q, n);
    SkeletonPose::LocalToGlobalRotationChain(skeleton, local, work, c, n);
    // Replaces the child's recomputed global, and the next line derives its local from it, so the
    // child takes up the opposite of what the bone turned.
    w[c].q = kept;
    SkeletonPose::GlobalToLocalRotationChain(skeleton, work, local, c, c);
}

bool HuSamePoseBits(const SkeletonPose& a, const SkeletonPose& b)
{
    // The counts are compared first so that memcmp cannot run past the shorter pose. Comparing
    // bytes is stricter than comparing values: 0 and -0 differ.
    return a.m_Count == b.m_Count && std::memcmp(a.m_X.Get(), b.m_X.Get(), sizeof(xform) * a.m_Count) == 0;
}
} // namespace

TEST(HumanTwist, StepsMatchTheFullChainBitForBit)
{
    HuPosed posed;
    Human& human = posed.rig.human;
    // Four different factors, so a limb that used another one's factor would fail.
    human.m_ArmTwist = 0.3f;
    human.m_ForeArmTwist = 0.6f;
    human.m_UpperLegTwist = 0.45f;
    human.m_LegTwist = 0.8f;
    const Skeleton& skeleton = *posed.rig.skeleton;
    SkeletonPose* local = SkeletonPose::Create(skeleton, posed.rig.allocator);
    SkeletonPose* work = SkeletonPose::Create(skeleton, posed.rig.allocator);
    // Each row lists a limb's upper, middle and end bone.
    const int limbs[4][3] = {{HumanBoneLeftUpperArm, HumanBoneLeftLowerArm, HumanBoneLeftHand},
                             {HumanBoneRightUpperArm, HumanBoneRightLowerArm, HumanBoneRightHand},
                             {HumanBoneLeftUpperLeg, HumanBoneLeftLowerLeg, HumanBoneLeftFoot},
                             {HumanBoneRightUpperLeg, HumanBoneRightLowerLeg, HumanBoneRightFoot}};
    for (int frame = 0; frame < 12; ++frame)
    {
        HumanPose pose;
        // Spreads the muscles over positive and negative values within -0.9 to 0.9, with a
        // different mix in each frame.
        for (size_t i = 0; i < HumanPose::kBodyDoFCount; ++i)
            pose.m_DoFArray[i] = 0.9f * std::sin(0.37f * static_cast<float>(frame) + 0.61f * static_cast<float>(i));
        posed.Retarget(pose);
        // The reference pair must be taken before DistributeTwist changes the originals; both
        // sides then start from the same bits.
        SkeletonPose::Copy(*posed.local, *local);
        SkeletonPose::Copy(*posed.global, *posed.work);
        SkeletonPose::Copy(*posed.global, *work);

        Human::DistributeTwist(human, *posed.local, *posed.work);
        // Factors in the order of the rows in `limbs`: both arms, then both legs.
        const float upper[4] = {human.m_ArmTwist, human.m_ArmTwist, human.m_UpperLegTwist, human.m_UpperLegTwist};
        const float lower[4] = {human.m_ForeArmTwist, human.m_ForeArmTwist, human.m_LegTwist, human.m_LegTwist};
        for (int limb : {0, 1, 2, 3})
        {
            // The lower bone goes first. The upper step pushes twist into the lower bone's local
            // rotation, and in the opposite order the lower factor would scale that twist a second
            // time.
            HuTwistFullChain(human, *local, *work, limbs[limb][1], limbs[limb][2], &lower[limb]);
            HuTwistFullChain(human, *local, *work, limbs[limb][0], limbs[limb][1], &upper[limb]);
        }
        EXPECT_TRUE(HuSamePoseBits(*posed.local, *local)) << "twist spread, frame " << frame;
        EXPECT_TRUE(HuSamePoseBits(*posed.work, *work)) << "twist spread, frame " << frame;

        // The end twist handed back to the middle bone after a goal turned the end.
        for (const auto& limb : limbs)
        {
            const int32_t end = human.m_HumanBoneIndex[static_cast<size_t>(limb[2])];
            // Grows from 0.2 rad in the first frame to 2.4 in the last. The same turn is applied
            // to both poses, so any difference afterwards comes from the twist step.
            const float4 turn = HuAxisAngle(0.6f, 0.0f, 0.8f, 0.2f * static_cast<float>(frame + 1));
            posed.local->m_X.Get()[end].q = Normalize(QuatMul(posed.local->m_X.Get()[end].q, turn));
            local->m_X.Get()[end].q = Normalize(QuatMul(local->m_X.Get()[end].q, turn));
            Human::FixEndTwist(human, *posed.local, *posed.work, limb[1], limb[2]);
            // Null selects the branch that hands the end's twist back, the counterpart of
            // FixEndTwist.
            HuTwistFullChain(human, *local, *work, limb[1], limb[2], nullptr);
        }
        EXPECT_TRUE(HuSamePoseBits(*posed.local, *local)) << "end twist, frame " << frame;
        EXPECT_TRUE(HuSamePoseBits(*posed.work, *work)) << "end twist, frame " << frame;
    }
}

// The limbs' transfers side by side give what they give one limb after another, and a limb
// whose child does not hang straight under its bone takes them one after another.
TEST(HumanTwist, DistributingMatchesTheTransfersLimbByLimbBitForBit)
{
    for (const bool handUnderUpperArm : {false, true})
    {
        HuPosed posed;
        Human& human = posed.rig.human;
        human.m_ArmTwist = 0.3f;
        human.m_ForeArmTwist = 0.6f;
        human.m_UpperLegTwist = 0.45f;
        human.m_LegTwist = 0.8f;
        Skeleton& skeleton = *posed.rig.skeleton;
        // Takes the forearm out of the hand's parent chain, so walking up from the hand no longer
        // meets it. The new parent still comes before the hand in node order.
        if (handUnderUpperArm)
            skeleton.m_Node.Get()[posed.rig.Node("LeftHand")].m_ParentId = posed.rig.Node("LeftUpperArm");
        SkeletonPose* local = SkeletonPose::Create(skeleton, posed.rig.allocator);
        SkeletonPose* work = SkeletonPose::Create(skeleton, posed.rig.allocator);
        const int limbs[4][3] = {{HumanBoneLeftUpperArm, HumanBoneLeftLowerArm, HumanBoneLeftHand},
                                 {HumanBoneRightUpperArm, HumanBoneRightLowerArm, HumanBoneRightHand},
                                 {HumanBoneLeftUpperLeg, HumanBoneLeftLowerLeg, HumanBoneLeftFoot},
                                 {HumanBoneRightUpperLeg, HumanBoneRightLowerLeg, HumanBoneRightFoot}};
        const float upper[4] = {human.m_ArmTwist, human.m_ArmTwist, human.m_UpperLegTwist, human.m_UpperLegTwist};
        const float lower[4] = {human.m_ForeArmTwist, human.m_ForeArmTwist, human.m_LegTwist, human.m_LegTwist};
        for (int frame = 0; frame < 6; ++frame)
        {
            HumanPose pose;
            for (size_t i = 0; i < HumanPose::kBodyDoFCount; ++i)
                pose.m_DoFArray[i] = 0.9f * std::sin(0.53f * static_cast<float>(frame) + 0.71f * static_cast<float>(i));
            posed.Retarget(pose);
            SkeletonPose::Copy(*posed.local, *local);
            SkeletonPose::Copy(*posed.global, *posed.work);
            SkeletonPose::Copy(*posed.global, *work);
            // One call handles all four limbs on the original poses; the loop below does the same
            // work on the copies, one transfer at a time.
            Human::DistributeTwist(human, *posed.local, *posed.work);
            for (int limb = 0; limb < 4; ++limb)
            {
                // TransferTwist takes its factor as a float4, so the limb's single number is
                // repeated in all components.
                const float4 l = {lower[limb], lower[limb], lower[limb], lower[limb]};
                const float4 u = {upper[limb], upper[limb], upper[limb], upper[limb]};
                // Lower bone before upper, as in the previous test; the other order would give
                // different bits.
                Human::TransferTwist(human, *local, *work, limbs[limb][1], limbs[limb][2], l);
                Human::TransferTwist(human, *local, *work, limbs[limb][0], limbs[limb][1], u);
            }
            EXPECT_TRUE(HuSamePoseBits(*posed.local, *local)) << "hand under the upper arm " << handUnderUpperArm
                                                               << ", frame " << frame;
            EXPECT_TRUE(HuSamePoseBits(*posed.work, *work)) << "hand under the upper arm " << handUnderUpperArm
                                                             << ", frame " << frame;
        }
    }
}

TEST(HumanNames, ClipValueNamesAndNameTables)
{
    // Fills the clip slot names, so it comes before the lookups.
    InitHumanClipValueNames();
    // These slots sit mostly at the edges of the groups: 0 to 13 are motion and root with seven
    // values each, 14 to 41 four goals of seven, 42 to 93 the 52 body muscles, then 20 finger
    // muscles for each hand, ending at 133. A group that changed size would shift the names after
    // it.
    const struct
    {
        int slot;
        const char* name;
    } kSlots[] = {{0, "MotionT.x"},
                  {13, "RootQ.w"},
                  {14, "LeftFootT.x"},
                  {41, "RightHandQ.w"},
                  {42, "Spine Front-Back"},
                  {93, "Right Hand In-Out"},
                  {94, "LeftHand.Thumb.1 Stretched"},
                  {95, "LeftHand.Thumb.Spread"},
                  {114, "RightHand.Thumb.1 Stretched"},
                  {133, "RightHand.Little.3 Stretched"}};
    for (const auto& entry : kSlots)
        EXPECT_STREQ(HumanClipValueName(entry.slot), entry.name) << entry.slot;

    InitializeHumanNames();
    // ASSERT and not EXPECT: the pointer is dereferenced and the lists are indexed below, so the
    // test must stop here if they are absent or short.
    ASSERT_NE(GetHumanMuscleNames(), nullptr);
    // 52 body muscles plus 2 * 20 finger muscles make 92; 24 body bones plus 2 * 15 finger bones
    // make 54.
    ASSERT_EQ(GetHumanMuscleNames()->size(), 92u);
    ASSERT_EQ(GetHumanBoneNames()->size(), 54u);
    // Slot 52 is the first finger muscle after the body's. These names use spaces, unlike the
    // dotted clip slot name "LeftHand.Thumb.1 Stretched" for the same muscle.
    EXPECT_EQ((*GetHumanMuscleNames())[52], "Left Thumb 1 Stretched");
    EXPECT_EQ((*GetHumanMuscleNames())[36], "Left Arm Down-Up");
    EXPECT_EQ((*GetHumanMuscleNames())[91], "Right Little 3 Stretched");
    EXPECT_EQ((*GetHumanBoneNames())[53], "Right Little Distal");
    EXPECT_EQ((*GetHumanBoneNames())[24], "Left Thumb Proximal");
    EXPECT_EQ((*GetHumanBoneNames())[23], "Jaw");
    // Valid finger bones are 0 to 14 and finger muscles 0 to 19. One past the end gives just the
    // side's prefix.
    EXPECT_EQ(FingerBoneName(15, true), "Left ");
    EXPECT_EQ(FingerMuscleName(20, false), "Right ");
    // Muscle 4 is finger 1 * 4 + 0, the first stretch of the index finger.
    EXPECT_EQ(FingerMuscleName(4, true), "Left Index 1 Stretched");
}
