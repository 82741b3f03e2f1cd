/*
 * Runs a generated walk clip through the per-frame stages of a humanoid avatar and checks what
 * each stage leaves behind for the next. The stages share one input, output, memory and workspace:
 * the state machines run first, the controller blends pose and root motion, the skeleton stage
 * adjusts the goals, root motion is applied, and the IK pass comes last. Some tests take whole
 * frames through the rig's helper; others call the stages one by one so they can plant values or
 * copy results in between. Memory carries pivot, feet and the first-evaluation flag from one frame
 * to the next, so the number of frames run beforehand matters. The last test needs no humanoid and
 * checks how animated values are written to plain skeleton nodes and read back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "tests/Runtime/Animator/Kelvo/EvaluationTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/HumanTestRig.h"

using namespace Kelvo;
using namespace KelvoEvaluationTests;

namespace
{
// One full sine cycle per clip, so the foot curves end where they began and the loop has no jump.
constexpr float kTwoPi = 6.2831853f;

// A looping humanoid walk of one second, 20 frames a second: the root advances `forward`
// along z, each foot swings along z by its amplitude, in opposition. Curves 0-6 root,
// 7-13 left foot goal, 14-20 right foot goal.
ClipMuscleConstant* WalkClip(memory::Allocator& arena, float forward, float leftSwing, float rightSwing)
{
    // Only z depends on u; height and rotation stay fixed, so all root travel comes from
    // `forward`.
    auto root = [forward](float u) { return xform{{0, 0.9f, forward * u, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}}; };
    // At u = 0.25 a phase of 0 puts the foot at +swing and a phase of pi puts it at -swing, which
    // makes the feet oppose each other.
    auto foot = [](float u, float side, float swing, float phase) {
        return xform{{side, -0.85f, swing * std::sin(kTwoPi * u + phase), 0}, {0, 0, 0, 1}, {1, 1, 1, 1}};
    };
    std::vector<std::vector<float>> frames;
    // The end frame is included: 21 samples make 20 intervals, which at 20 frames a second last
    // one second.
    for (int f = 0; f <= 20; ++f)
    {
        const float u = static_cast<float>(f) / 20.0f;
        std::vector<float> row;
        // The push order fixes the curve numbers: three transforms of seven floats, translation
        // before rotation, give 21 columns. Scale is not stored.
        for (const xform& x : {root(u), foot(u, 0.1f, leftSwing, 0.0f), foot(u, -0.1f, rightSwing, 3.1415927f)})
            for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
                row.push_back(v);
        frames.push_back(row);
    }
    ClipMuscleConstant* clip = DenseMuscleClip(arena, 21, frames, 20.0f, true);
    // Slots 7 to 27 of the index array take curves 0 to 20, so slot 7 reads the root's x and slot
    // 14 the left foot's x. Slots 0 to 6 stay as the clip builder left them.
    for (int k = 0; k < 21; ++k)
        clip->m_IndexArray[static_cast<size_t>(7 + k)] = k;
    // The start and delta transforms come from the same lambdas as the curves, so they agree with
    // the sampled frames. With `forward` 0, root(1) equals root(0) and the clip has no travel.
    clip->m_StartX = root(0);
    clip->m_DeltaPose.m_RootX = XformMul(MotionInverse(root(1)), root(0));
    clip->m_LeftFootStartX = foot(0, 0.1f, leftSwing, 0.0f);
    clip->m_RightFootStartX = foot(0, -0.1f, rightSwing, 3.1415927f);
    return clip;
}

// The dancer-like rig as a humanoid avatar whose skeleton is the human skeleton.
struct HumanoidRig
{
    // Declared before `rig`, so it is built first and destroyed last. The avatar is created from
    // its skeleton and the address of its human, and the spacing test changes that human after
    // construction and expects the stage to notice.
    HumanTestRig::Rig body;
    EvaluationRig rig;

    // The order matters: the body must be built before the avatar takes its skeleton and bind
    // pose, and the clip and state must be added before Bind.
    HumanoidRig(float forward, float leftSwing, float rightSwing, bool ikOnFeet = true)
    {
        HumanTestRig::Build(body);
        rig.AddMuscleClip(WalkClip(rig.b.arena, forward, leftSwing, rightSwing));
        StateConstant* state = rig.AddState(0);
        state->m_IKOnFeet = ikOnFeet;
        AvatarConstant* avatar =
            CreateAvatarConstant(body.skeleton, body.bind, body.bind, &body.human, nullptr, -1, xform::Identity(), rig.b.arena);
        rig.Bind(avatar);
    }
    // Evaluation, root motion and the skeleton stage of one frame.
    void Frame(float dt)
    {
        rig.input->m_DeltaTime = dt;
        // Must come first, since later stages read what it puts in the workspace, such as whether
        // the active state wants IK on the feet.
        EvaluateStateMachines(rig.binding, *rig.input, *rig.memory, *rig.workspace);
        EvaluateController(rig.binding, *rig.input, *rig.output, *rig.memory, *rig.workspace, *rig.clipMemory);
        EvaluateHumanSkeleton(*rig.avatar, *rig.input, *rig.output, *rig.memory, *rig.workspace, rig.controller);
        ApplyRootMotion(*rig.avatar, *rig.input, *rig.output, *rig.memory, *rig.workspace);
        // Runs after the skeleton stage because it works on the body skeleton pose and goals
        // prepared there, then stores the feet for the next frame and clears the goal weights.
        EvaluateHumanIK(*rig.avatar, *rig.input, *rig.output, *rig.memory, *rig.workspace, rig.controller);
        // A step of zero length does not use up the first evaluation. Tests that call the stages
        // directly leave the flag set unless they ran a Frame before.
        if (dt != 0.0f)
            rig.memory->m_FirstEval = false;
    }
    // The stages edit this pose in place, so what it holds depends on the last stage run. Copy it
    // to compare before and after.
    HumanPose& Pose() const { return *rig.output->m_HumanPose; }
};

TEST(AvatarStageTest, EqualFeetPivotHalfwayAndNeverVertical)
{
    // In place, the feet swinging against each other: equally fast.
    HumanoidRig h(0.0f, 0.2f, 0.2f);
    // The first frame counts as the first evaluation, which skips the pivot correction; the second
    // has a past to work from.
    h.Frame(0.05f);
    h.Frame(0.05f);
    const AvatarWorkspace& w = *h.rig.workspace;
    // The feet share one amplitude and are half a cycle apart, so their speeds match in size
    // though not in direction.
    EXPECT_NEAR(w.m_LeftFootSpeedT, w.m_RightFootSpeedT, 1e-3f);
    EXPECT_NEAR(h.rig.memory->m_PivotWeight, 0.5f, 1e-3f);

    // The correction moves the root motion horizontally only.
    h.rig.input->m_DeltaTime = 0.05f;
    EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
    // A pivot far from both feet forces a large correction. All three components are 5, so a
    // vertical shift would show up in y as clearly as the expected one does in x.
    h.rig.memory->m_Pivot = {5, 5, 5, 0};
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    // The layer motion is the delta before the pivot correction and serves as the baseline. Both
    // names are references, so the checks after the second EvaluateController call read its new
    // results.
    const MotionOutput& layer = *h.rig.Workspace().m_LayerMotion;
    const MotionOutput& out = *h.rig.output->m_Motion;
    EXPECT_FLOAT_EQ(out.m_DX.t.y, layer.m_DX.t.y);
    EXPECT_GT(std::fabs(out.m_DX.t.x - layer.m_DX.t.x), 1.0f);
    // The new pivot lies between the feet goals by the new weight.
    const float k = h.rig.memory->m_PivotWeight;
    // Goal 0 is the left foot and goal 1 the right: weight 0 would put the pivot on the left foot,
    // weight 1 on the right.
    const float4 a = h.Pose().m_GoalArray[0].m_X.t, b = h.Pose().m_GoalArray[1].m_X.t;
    EXPECT_NEAR(h.rig.memory->m_Pivot.z, a.z + (b.z - a.z) * k, 1e-5f);
    EXPECT_NEAR(h.rig.memory->m_Pivot.x, a.x + (b.x - a.x) * k, 1e-5f);
    // With the pivot switched off the delta stays as blended.
    h.rig.input->m_FeetPivotActive = 0.0f;
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    EXPECT_FLOAT_EQ(out.m_DX.t.x, layer.m_DX.t.x);
}

TEST(AvatarStageTest, PivotFollowsThePlantedFoot)
{
    // Only the left foot swings: the pivot weight leans to the right foot.
    HumanoidRig h(0.0f, 0.4f, 0.0f);
    h.Frame(0.05f);
    h.Frame(0.05f);
    const float l = h.rig.workspace->m_LeftFootSpeedT;
    // Between u = 0.05 and 0.1 the clip moves this foot by 0.4 * (sin 0.628 - sin 0.314), about
    // 0.11, in 0.05 seconds: roughly 2.2 units a second.
    EXPECT_GT(l, 2.0f);
    EXPECT_NEAR(h.rig.workspace->m_RightFootSpeedT, 0.0f, 1e-4f);
    // With the right foot still, the weight depends on the left speed alone: at l = 0 it is 0.5,
    // at l = 2 it is 4.5 * 0.5 / 2.5 = 0.9, and it nears 1 as l grows. A speed above 2 therefore
    // clears the 0.85 bound below.
    EXPECT_NEAR(h.rig.memory->m_PivotWeight, (2 * l + 0.5f) * 0.5f / (l + 0.5f), 1e-4f);
    EXPECT_GT(h.rig.memory->m_PivotWeight, 0.85f);
}

TEST(AvatarStageTest, FirstEvaluationSkipsPivotAndStabilisation)
{
    HumanoidRig h(1.0f, 0.2f, 0.2f);
    h.rig.input->m_StabilizeFeet = true;
    // No Frame has run, so the first-evaluation flag is still set. The planted 3s and 7s are far
    // from anything the clip produces and would show in the goal or the delta if stale memory were
    // used.
    h.rig.memory->m_LeftFootX.t = {3, 3, 3, 0};
    h.rig.memory->m_Pivot = {7, 0, 7, 0};
    h.rig.input->m_DeltaTime = 0.05f;
    EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    EXPECT_FLOAT_EQ(h.rig.output->m_Motion->m_DX.t.x, h.rig.Workspace().m_LayerMotion->m_DX.t.x);
    EvaluateHumanSkeleton(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
    EXPECT_GT(std::fabs(h.Pose().m_GoalArray[0].m_X.t.x - 3.0f), 1.0f);
    EXPECT_NE(h.Pose().m_GoalArray[0].m_X.t.y, 3.0f);
    // The feet still get full goal weight on the first evaluation; only the use of remembered data
    // is skipped.
    EXPECT_EQ(h.Pose().m_GoalArray[0].m_WeightT, 1.0f);
    EXPECT_EQ(h.Pose().m_GoalArray[1].m_WeightR, 1.0f);
}

TEST(AvatarStageTest, SlowFeetKeepTheirRememberedPlace)
{
    // Standing (no root travel, feet still): the remembered foot wins over the clip's.
    HumanoidRig h(0.0f, 0.0f, 0.0f);
    h.rig.input->m_StabilizeFeet = true;
    // Ends the first evaluation, without which the remembered foot would be ignored. The transform
    // has to be planted after it, because the IK pass inside Frame stores the feet itself.
    h.Frame(0.05f);
    // The rotation is about 0.2 radians around y, since sin 0.1 is 0.0998 and cos 0.1 is 0.995.
    // These are rounded, so the quaternion is normalised below before its dot product is compared
    // with 1.
    const xform remembered = {{0.5f, 0.1f, 0.25f, 0}, {0, 0.0998f, 0, 0.995f}, {1, 1, 1, 1}};
    h.rig.memory->m_LeftFootX = remembered;
    h.rig.memory->m_LeftFootX.q = Normalize(remembered.q);
    h.rig.input->m_DeltaTime = 0.05f;
    EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    EvaluateHumanSkeleton(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
    const xform& left = h.Pose().m_GoalArray[0].m_X;
    EXPECT_NEAR(left.t.x, 0.5f, 1e-5f);
    EXPECT_NEAR(left.t.z, 0.25f, 1e-5f);
    // The absolute value accepts q and -q, which describe the same rotation.
    EXPECT_NEAR(std::fabs(Dot(left.q, h.rig.memory->m_LeftFootX.q)), 1.0f, 1e-5f);
    EXPECT_NEAR(h.rig.memory->m_LeftFootX.t.y, 0.1f, 1e-5f);
}

TEST(AvatarStageTest, WithoutStabilisationFeetKeepTheClipsPlaceAndGetSpaced)
{
    HumanoidRig h(1.0f, 0.2f, 0.2f);
    h.Frame(0.05f);
    h.rig.input->m_DeltaTime = 0.05f;
    EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    // Copied here because the skeleton stage rewrites the pose in place; this is the input for the
    // reference retarget below.
    HumanPose blended = h.Pose();
    // The spacing is on only while the stage runs. It is back at 0 before the direct RetargetPose
    // call, so the reference goals hold the retarget alone and the 0.1 is added by hand in the
    // checks.
    h.body.human.m_FeetSpacing = 0.1f;
    EvaluateHumanSkeleton(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
    h.body.human.m_FeetSpacing = 0.0f;
    // The goals go through the retarget (into the avatar's space) and are then spaced by
    // 0.1 along their z axes, left towards -z.
    HumanPose reference;
    HumanPose unspaced = blended;
    SkeletonPose* local = SkeletonPose::Create(*h.body.skeleton, h.rig.b.arena);
    SkeletonPose* global = SkeletonPose::Create(*h.body.skeleton, h.rig.b.arena);
    Human::RetargetPose(h.body.human, unspaced, nullptr, h.rig.memory->m_AvatarX, reference, *local, *global);
    EXPECT_NEAR(h.Pose().m_GoalArray[0].m_X.t.z, reference.m_GoalArray[0].m_X.t.z - 0.1f, 1e-4f);
    EXPECT_NEAR(h.Pose().m_GoalArray[1].m_X.t.z, reference.m_GoalArray[1].m_X.t.z + 0.1f, 1e-4f);
    EXPECT_NEAR(h.Pose().m_GoalArray[0].m_X.t.y, reference.m_GoalArray[0].m_X.t.y, 1e-5f);
    EXPECT_EQ(h.Pose().m_GoalArray[0].m_WeightT, 1.0f);
}

TEST(AvatarStageTest, IKPassRemembersFeetAndClearsWeights)
{
    for (bool ikOnFeet : {false, true})
    {
        HumanoidRig h(1.0f, 0.2f, 0.2f, ikOnFeet);
        h.rig.input->m_DeltaTime = 0.05f;
        EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
        EXPECT_EQ(h.rig.workspace->m_IKOnFeet, ikOnFeet);
        EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
        EvaluateHumanSkeleton(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
        const uint32_t count = h.body.skeleton->m_Count;
        // A copy, not a pointer, since the IK pass changes this pose in place and the old
        // rotations would be lost.
        std::vector<xform> before(h.rig.workspace->m_BodySkeletonPose->m_X.Get(),
                                  h.rig.workspace->m_BodySkeletonPose->m_X.Get() + count);
        const xform leftGoal = h.Pose().m_GoalArray[0].m_X;
        EvaluateHumanIK(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
        const xform* after = h.rig.workspace->m_BodySkeletonPose->m_X.Get();
        bool legMoved = false;
        // Node 0 is left out, so only nodes below the root count. A dot product under 0.999999
        // means a turn of more than about 0.003 radians, which keeps rounding noise from counting
        // as movement.
        for (uint32_t i = 1; i < count; ++i)
            legMoved = legMoved || std::fabs(Dot(after[i].q, before[i].q)) < 0.999999f;
        // No weight: the solver leaves the limbs as they were.
        if (!ikOnFeet)
        {
            EXPECT_FALSE(legMoved);
        }
        // Exact equality holds because the goal is stored, not recomputed; it is what the next
        // frame's stabilisation compares with.
        EXPECT_EQ(h.rig.memory->m_LeftFootX.t.z, leftGoal.t.z);
        EXPECT_EQ(h.Pose().m_GoalArray[0].m_WeightT, 0.0f);
        // Goal 3 is not a foot, so this shows that clearing goes beyond the two feet, as does the
        // look-at weight.
        EXPECT_EQ(h.Pose().m_GoalArray[3].m_WeightR, 0.0f);
        EXPECT_EQ(h.Pose().m_LookAtWeight.x, 0.0f);
    }
}

TEST(AvatarStageTest, LayersAffectRootCopiesTheWholePose)
{
    HumanoidRig h(1.0f, 0.2f, 0.2f);
    h.rig.input->m_LayersAffectRoot = true;
    h.rig.input->m_DeltaTime = 0.05f;
    EvaluateStateMachines(h.rig.binding, *h.rig.input, *h.rig.memory, *h.rig.workspace);
    EvaluateController(h.rig.binding, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, *h.rig.clipMemory);
    // Planted after the controller and before the skeleton stage, so finding them in the root
    // layers pose proves that this stage makes the copy. One value from the root and one from the
    // DoF array stand for the whole pose.
    h.Pose().m_RootX.t.x = 0.375f;
    h.Pose().m_DoFArray[3] = 0.5f;
    EvaluateHumanSkeleton(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace, h.rig.controller);
    EXPECT_EQ(h.rig.output->m_RootLayersPose->m_RootX.t.x, 0.375f);
    EXPECT_EQ(h.rig.output->m_RootLayersPose->m_DoFArray[3], 0.5f);
}

TEST(AvatarStageTest, HumanSkeletonLandsInTheAvatarSkeleton)
{
    HumanoidRig h(1.0f, 0.2f, 0.2f);
    h.Frame(0.05f);
    h.Frame(0.05f);
    WriteHumanSkeletonToAvatar(*h.rig.avatar, *h.rig.input, *h.rig.output, *h.rig.memory, *h.rig.workspace,
                               h.rig.controller);
    // The avatar's hips and head stand where the human skeleton put them.
    const Skeleton& skeleton = *h.body.skeleton;
    // Both poses hold local transforms, so they are turned into global ones before node positions
    // are compared.
    SkeletonPose* avatarGlobal = SkeletonPose::Create(skeleton, h.rig.b.arena);
    SkeletonPose* bodyGlobal = SkeletonPose::Create(skeleton, h.rig.b.arena);
    SkeletonPose::LocalToGlobal(skeleton, *h.rig.output->m_SkeletonPose, *avatarGlobal);
    SkeletonPose::LocalToGlobal(skeleton, *h.rig.workspace->m_BodySkeletonPose, *bodyGlobal);
    for (const char* name : {"Hips", "Spine", "Head"})
    {
        const int node = h.body.Node(name);
        EXPECT_NEAR(avatarGlobal->m_X.Get()[node].t.y, bodyGlobal->m_X.Get()[node].t.y, 1e-4f) << name;
        EXPECT_NEAR(avatarGlobal->m_X.Get()[node].t.z, bodyGlobal->m_X.Get()[node].t.z, 1e-4f) << name;
    }
    // The root node carries the avatar's own position, so the walk's travel reaches the written
    // skeleton.
    EXPECT_EQ(h.rig.output->m_SkeletonPose->m_X.Get()[0].t.z, h.rig.memory->m_AvatarX.t.z);
}

TEST(AvatarStageTest, NonHumanNodesTakeTheirValues)
{
    ControllerBuilder b;
    Skeleton* skeleton = Skeleton::Create(3, 0, b.arena);
    SkeletonPose* defaults = SkeletonPose::Create(*skeleton, b.arena);
    defaults->m_X.Get()[2].t = {1, 2, 3, 0};
    defaults->m_X.Get()[1].t = {4, 4, 4, 0};
    const uint32_t types[] = {ValueTypePosition, ValueTypeQuaternion};
    ValueArrayConstant* constant = ValueArrayConstant::CreateFromTypes(types, 2, b.arena);
    ValueArray* values = ValueArray::CreateDefault(*constant, b.arena);
    values->m_PositionValues.Get()[0] = {7, 8, 9, 0};
    values->m_QuaternionValues.Get()[0] = {0, 1, 0, 0};
    // The first column indexes position values and the second quaternion values, with -1 for none.
    // Nodes 0 and 1 share position 0, and nodes 0 and 2 share quaternion 0, which matters for the
    // write-back below.
    const NodeBindingIndices map[3] = {{0, 0, -1}, {0, -1, -1}, {-1, 0, -1}};
    SkeletonPose* target = SkeletonPose::Create(*skeleton, b.arena);
    target->m_X.Get()[0].t = {-1, -1, -1, 0};
    const int32_t reverse[3] = {-1, 0, -1}; // node 1 is a human node
    // Starting at node 1 with node 1 marked human leaves node 2 as the one node written: its
    // position comes from the defaults, {1, 2, 3}, and its rotation from the value array.
    WriteNonHumanNodes(*skeleton, *defaults, *values, map, *target, reverse, 1);
    EXPECT_EQ(target->m_X.Get()[0].t.x, -1.0f); // before the first node
    EXPECT_EQ(target->m_X.Get()[1].t.x, 0.0f);  // a human node, left as it was
    EXPECT_EQ(target->m_X.Get()[2].t.y, 2.0f);  // no position value: the default's
    EXPECT_EQ(target->m_X.Get()[2].q.y, 1.0f);

    // The inverse seeds the values from a pose.
    target->m_X.Get()[2].q = {0, 0, 1, 0};
    target->m_X.Get()[0].t = {5, 6, 7, 0};
    // Where nodes share a value the later node wins: position 0 ends with node 1's x rather than
    // node 0's 5, and quaternion 0 with node 2's rotation. Human nodes are not filtered out here.
    SetSkeletonPoseValues(*target, map, *values);
    EXPECT_EQ(values->m_QuaternionValues.Get()[0].z, 1.0f);
    EXPECT_EQ(values->m_PositionValues.Get()[0].x, target->m_X.Get()[1].t.x);
}
} // namespace
