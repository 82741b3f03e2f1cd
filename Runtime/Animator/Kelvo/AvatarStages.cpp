/*
 * Turns an evaluated human pose into node transforms, with limits on how fast the feet may move.
 * EvaluateHumanSkeleton retargets the pose into the workspace's body skeleton pose and may adjust
 * the foot goals, EvaluateHumanIK solves on that same body pose, and WriteHumanSkeletonToAvatar
 * maps it onto the avatar's own skeleton, so the three build on each other in this order. Avatar
 * memory carries the avatar transform and both feet from one evaluation to the next. The last two
 * functions move transforms between a skeleton pose and a value array through per-node binding
 * indices.
 */
#include "Runtime/Animator/Kelvo/AvatarStages.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
namespace
{
// Takes 2 * atan(component / w) per axis, so q and -q give the same vector. For a turn about one
// axis it is the angle in radians: x = 0.5, w = 0.866 gives about 1.047. StageTanHalf undoes it
// per component, up to the common factor that Normalize removes.
float4 StageRotationVector(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    const float r = std::clamp(1.0f / w, -FLT_MAX, FLT_MAX);
    return {2.0f * std::atan(q.x * r), 2.0f * std::atan(q.y * r), 2.0f * std::atan(q.z * r), 0};
}

// tan(v / 2) per component, the half angle clamped just inside a quarter turn.
float StageTanHalf(float v)
{
    const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
    float x = sign * ((std::fabs(v) * 0.5f + 1.5707964f) - 1.5707964f);
    x = std::clamp(x, -1.5707954f, 1.5707973f);
    const float x2 = x * x;
    return x * (1.0f - 0.0957823f * x2) / (1.0f + x2 * (0.009709937f * x2 - 0.4291162f));
}

// One positive look-at or goal weight is enough. When all are zero or less, EvaluateHumanIK skips
// the solve.
bool StageNeedsIK(const HumanPose& pose)
{
    const float4& look = pose.m_LookAtWeight;
    if (look.x > 0 || look.y > 0 || look.z > 0 || look.w > 0)
        return true;
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        if (pose.m_GoalArray[g].m_WeightT > 0 || pose.m_GoalArray[g].m_WeightR > 0)
            return true;
    return false;
}
} // namespace

void EvaluateHumanSkeleton(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                           AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (!controller || !IsHumanoid(avatar) || !output.m_HumanPose || !output.m_RootLayersPose ||
        !workspace.m_BodySkeletonPose || !workspace.m_HumanPose)
        return;
    HumanPose& p = *output.m_HumanPose;
    HumanPose& r = *output.m_RootLayersPose;
    // Stays null when the layers affect the root or the controller has a single layer;
    // RetargetPose then works from the root layers' pose alone.
    const HumanPose* all = nullptr;
    if (input.m_LayersAffectRoot)
        HumanPose::Copy(r, p, false);
    else if (controller->LayerCount() >= 2)
    {
        // p is passed to the same RetargetPose call as a separate argument, so the all-layers pose
        // is a scratch copy, with the goals assigned explicitly.
        HumanPose::Copy(*workspace.m_HumanPose, p, false);
        for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
            workspace.m_HumanPose->m_GoalArray[g] = p.m_GoalArray[g];
        all = workspace.m_HumanPose;
    }
    // The body placement follows the root layers; with a second pose its goals, muscles and
    // fingers (all layers) drive the limbs.
    Human::RetargetPose(*avatar.m_Human, r, all, memory.m_AvatarX, p, *workspace.m_BodySkeletonPose,
                        *workspace.m_BodySkeletonPoseA);
    if (workspace.m_IKOnFeet)
    {
        StabilizeFootGoal(true, avatar, input, memory, workspace, output);
        StabilizeFootGoal(false, avatar, input, memory, workspace, output);
    }
}

// Limits how far a foot goal may travel from the remembered foot in one step, then shifts it
// sideways by the feet spacing. Both weights are set to 1 first, which makes EvaluateHumanIK solve
// even if the clips asked for nothing.
void StabilizeFootGoal(bool isLeft, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output)
{
    HumanGoal& goal = output.m_HumanPose->m_GoalArray[isLeft ? 0 : 1];
    goal.m_WeightT = goal.m_WeightR = 1.0f;
    const float dt = input.m_DeltaTime;
    // On a first evaluation there is no earlier foot to hold on to, and the speeds below divide by
    // dt.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt > 0.0f)
    {
        const xform& oldX = memory.m_AvatarX;
        const xform& newX = workspace.m_AvatarX;
        // Distance the avatar itself moved this step; b is the matching turn. Both widen the
        // limit, so a foot can keep up with a moving body.
        const float a = Length(QuatRotate(QuatConj(oldX.q), {newX.t.x - oldX.t.x, newX.t.y - oldX.t.y,
                                                            newX.t.z - oldX.t.z, 0}));
        const float b = Length(StageRotationVector(Normalize(QuatMul(QuatConj(oldX.q), newX.q))));
        xform& foot = isLeft ? memory.m_LeftFootX : memory.m_RightFootX;
        const float sT = isLeft ? workspace.m_LeftFootSpeedT : workspace.m_RightFootSpeedT;
        const float sQ = isLeft ? workspace.m_LeftFootSpeedQ : workspace.m_RightFootSpeedQ;

        float4 h = QuatRotate(QuatConj(foot.q), {goal.m_X.t.x - foot.t.x, goal.m_X.t.y - foot.t.y,
                                                 goal.m_X.t.z - foot.t.z, 0});
        // In the foot's own frame with its scale taken out, as the placement below scales it
        // back: a goal within the allowed speed stays exactly where the clips put it.
        h = {h.x / foot.s.x, h.y / foot.s.y, h.z / foot.s.z, 0};
        const float hl = Length(h);
        if (hl > 0.0f)
        {
            // Below the threshold the foot is pinned; above 1 the limit doubles so that it catches
            // up. With dt = 0.02, a = 0.01 and sT = 0.1, allowed is 0.6; an offset of 0.03 means
            // speed 1.5, so f = 0.4 and the foot moves 0.012.
            float allowed = a / dt + sT;
            allowed = allowed > 0.1f ? allowed : 0.0f;
            if (allowed > 1.0f)
                allowed *= 2.0f;
            const float speed = hl / dt;
            const float f = std::min(speed, allowed) / speed;
            h = {h.x * f, h.y * f, h.z * f, 0};
        }
        float4 r = Normalize(QuatMul(QuatConj(foot.q), goal.m_X.q));
        float4 v = StageRotationVector(r);
        const float vl = Length(v);
        if (vl > 0.0f)
        {
            // Same scheme for rotation, in radians per second: allowed 1 against a speed of 2
            // keeps half of the turn.
            float allowed = b / dt + sQ;
            allowed = allowed > 0.17453292f ? allowed : 0.0f;
            if (allowed > 1.7453293f)
                allowed *= 2.0f;
            const float speed = vl / dt;
            const float f = std::min(speed, allowed) / speed;
            v = {v.x * f, v.y * f, v.z * f, 0};
            // Tangents of the half angles with w = 1 are the quaternion before normalisation, so
            // an unshortened v gives the same rotation back.
            r = Normalize({StageTanHalf(v.x), StageTanHalf(v.y), StageTanHalf(v.z), 1.0f});
        }
        const float4 offset = QuatRotate(foot.q, {h.x * foot.s.x, h.y * foot.s.y, h.z * foot.s.z, 0});
        xform placed;
        placed.t = {foot.t.x + offset.x, foot.t.y + offset.y, foot.t.z + offset.z, 0};
        placed.q = Normalize(QuatMul(foot.q, r));
        placed.s = foot.s;
        goal.m_X = placed;
        foot = placed;
    }
    const Human& human = *avatar.m_Human;
    // The shift runs along the goal's local z axis, negative for the left foot and positive for
    // the right. It applies even when stabilization was skipped, and leaves the height alone.
    const float e = (isLeft ? -1.0f : 1.0f) * human.m_Scale * human.m_FeetSpacing;
    const float4 side = QuatRotate(goal.m_X.q, {0, 0, e, 0});
    const float4& s = memory.m_AvatarX.s;
    goal.m_X.t = {goal.m_X.t.x + s.x * side.x, goal.m_X.t.y, goal.m_X.t.z + s.z * side.z, goal.m_X.t.w};
}

void EvaluateHumanIK(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output, AvatarMemory& memory,
                     AvatarWorkspace& workspace, const ControllerConstant* controller)
{
    if (!controller || !IsHumanoid(avatar) || !output.m_HumanPose || !workspace.m_BodySkeletonPose)
        return;
    HumanPose& p = *output.m_HumanPose;
    const Human& human = *avatar.m_Human;
    // The root must be in place before LocalToGlobal, since the global transforms handed to the
    // solver derive from it.
    workspace.m_BodySkeletonPose->m_X.Get()[0] = p.m_RootX;
    if (StageNeedsIK(p))
    {
        SkeletonPose::LocalToGlobal(*human.m_Skeleton, *workspace.m_BodySkeletonPose, *workspace.m_BodySkeletonPoseA);
        Human::SolveIK(human, p, *workspace.m_BodySkeletonPose, *workspace.m_BodySkeletonPoseA,
                       *workspace.m_BodySkeletonPoseB);
    }
    // Recorded whether or not a solve ran, as the starting point for the next StabilizeFootGoal.
    memory.m_LeftFootX = p.m_GoalArray[0].m_X;
    memory.m_RightFootX = p.m_GoalArray[1].m_X;
    // Weights are used up here, so IK runs again only after something sets them anew.
    p.m_LookAtWeight = {0, 0, 0, 0};
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        p.m_GoalArray[g].m_WeightT = p.m_GoalArray[g].m_WeightR = 0.0f;
}

void WriteHumanSkeletonToAvatar(const AvatarConstant& avatar, const AvatarInput&, AvatarOutput& output,
                                AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant*)
{
    if (!IsHumanoid(avatar) || !output.m_SkeletonPose || !workspace.m_BodySkeletonPose ||
        avatar.m_HumanSkeletonIndexArray.empty() || avatar.m_AvatarSkeleton.IsNull())
        return;
    const Human& human = *avatar.m_Human;
    const Skeleton& body = *human.m_Skeleton;
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose& a = *workspace.m_BodySkeletonPoseA;
    SkeletonPose& s = *output.m_SkeletonPose;
    // Twist and re-rooting work on this copy, leaving the workspace's body pose as it was.
    SkeletonPose::Copy(*workspace.m_BodySkeletonPose, a);
    Human::DistributeTwist(human, a, *workspace.m_BodySkeletonPoseB);
    // Avatar nodes without a body bone keep this default local transform.
    SkeletonPose::Copy(*avatar.m_AvatarSkeletonPose, s);
    s.m_X.Get()[0] = memory.m_AvatarX;
    const int32_t d = avatar.m_HumanSkeletonIndexArray[0];
    if (d < 0)
        return;
    // Body node 0 takes over the global transform of its avatar node d, and body node 1 is made
    // local again under that new parent. Its global placement therefore survives even where the
    // two skeletons have different nodes above it.
    SkeletonPose::LocalToGlobalChain(skeleton, s, s, d, 0);
    if (body.m_Count > 1)
        SkeletonPose::LocalToGlobalChain(body, a, a, 1, 0);
    a.m_X.Get()[0] = s.m_X.Get()[d];
    if (body.m_Count > 1)
        SkeletonPose::GlobalToLocalChain(body, a, a, 1, 0);
    SkeletonPose::GlobalToLocalChain(skeleton, s, s, d, 0);
    // Back in local space, node d's own value goes into body node 0, so the loop below writes it
    // back unchanged.
    a.m_X.Get()[0] = s.m_X.Get()[d];
    const xform* from = a.m_X.Get();
    xform* to = s.m_X.Get();
    for (uint32_t i = 0; i < body.m_Count && i < avatar.m_HumanSkeletonIndexArray.size(); ++i)
    {
        const int32_t node = avatar.m_HumanSkeletonIndexArray[i];
        // -1 marks a body bone the avatar has no node for; its transform is dropped.
        if (node != -1)
            to[node] = from[i];
    }
}

// Fills the nodes from firstNode on that the human body doesn't drive. A null reverseMap means no
// node is skipped. The default pose and the binding indices are read by node index, so they must
// cover the range written.
void WriteNonHumanNodes(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                        const NodeBindingIndices* nodeValueIndices, SkeletonPose& targetPose, const int32_t* reverseMap,
                        uint32_t firstNode)
{
    const uint32_t count = std::min(skeleton.m_Count, targetPose.m_Count);
    const xform* defaults = defaultPose.m_X.Get();
    xform* target = targetPose.m_X.Get();
    for (uint32_t a = firstNode; a < count; ++a)
    {
        if (reverseMap && reverseMap[a] != -1)
            continue;
        const NodeBindingIndices& indices = nodeValueIndices[a];
        // Each channel chooses by itself: with position index 3 and rotation index -1, the node
        // takes position value 3 and its default rotation.
        target[a].t = indices.m_Position != -1 ? values.m_PositionValues.Get()[indices.m_Position] : defaults[a].t;
        target[a].q = indices.m_Rotation != -1 ? values.m_QuaternionValues.Get()[indices.m_Rotation] : defaults[a].q;
        target[a].s = indices.m_Scale != -1 ? values.m_ScaleValues.Get()[indices.m_Scale] : defaults[a].s;
    }
}

// Works in the opposite direction to WriteNonHumanNodes: pose channels go into their bound value
// slots. Channels with index -1 are left out, and slots no node is bound to keep their contents.
void SetSkeletonPoseValues(const SkeletonPose& pose, const NodeBindingIndices* nodeValueIndices, ValueArray& values)
{
    const xform* x = pose.m_X.Get();
    for (uint32_t i = 0; i < pose.m_Count; ++i)
    {
        const NodeBindingIndices& indices = nodeValueIndices[i];
        if (indices.m_Position != -1)
            values.m_PositionValues.Get()[indices.m_Position] = x[i].t;
        if (indices.m_Rotation != -1)
            values.m_QuaternionValues.Get()[indices.m_Rotation] = x[i].q;
        if (indices.m_Scale != -1)
            values.m_ScaleValues.Get()[indices.m_Scale] = x[i].s;
    }
}
} // namespace Kelvo
