// Limb solvers: the two-bone reach, the soft stretch of a limb near its reach, and the
// alignment of a bone's axis with a reference rotation.
//
// Degenerate limbs stay finite: a straight limb (no bend plane of its own) bends about the
// middle joint's own bend axis, and a limb with a bone of zero length is left as it was.
#include <algorithm>
#include <cmath>

#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"

namespace Kelvo
{
namespace
{
// Bones shorter than this cannot be turned towards anything.
constexpr float kLimbShortestBone = 1e-6f;
// Below this sine of the bend the two bones count as one straight line.
constexpr float kLimbStraightSine = 1e-4f;

float4 LimbSub(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float4 LimbScale(const float4& v, float k) { return {v.x * k, v.y * k, v.z * k, v.w * k}; }

// A unit vector perpendicular to `bone`, or null when `candidate` has no part across it.
bool LimbAcross(const float4& candidate, const float4& bone, float4& axis)
{
    const float bb = Dot(bone, bone);
    const float4 across = LimbSub(candidate, LimbScale(bone, Dot(candidate, bone) / bb));
    const float length = Length(across);
    if (!(length > 1e-6f))
        return false;
    axis = LimbScale(across, 1.0f / length);
    return true;
}

// The axis a straight limb bends about: the middle joint's bend axis (its first swing axis,
// in the parent-side frame, turned the way its limits allow the larger bend), else any axis
// across the lower bone.
float4 LimbStraightBendAxis(const Skeleton& skeleton, const xform& topGlobal, int32_t middle, const float4& lower)
{
    float4 axis;
    const int32_t a = skeleton.m_Node.Get()[middle].m_AxesId;
    if (a != -1)
    {
        const Axes& axes = skeleton.m_AxesArray.Get()[a];
        const float positive = axes.m_Limit.m_Max.z > 0.0f ? axes.m_Limit.m_Max.z : 0.0f;
        const float negative = axes.m_Limit.m_Min.z < 0.0f ? -axes.m_Limit.m_Min.z : 0.0f;
        // Euler axes set their angles without the sign factors.
        const bool flipped = axes.m_Type != AxesTypeEuler && std::signbit(axes.m_Sgn.z);
        const float side = (flipped ? -1.0f : 1.0f) * (negative > positive ? -1.0f : 1.0f);
        const float4 frame = Normalize(QuatMul(topGlobal.q, axes.m_PreQ));
        const float4 bend = QuatRotate(frame, {0, 0, side, 0});
        if (LimbAcross(bend, lower, axis))
            return axis;
    }
    if (LimbAcross({1, 0, 0, 0}, lower, axis) || LimbAcross({0, 1, 0, 0}, lower, axis))
        return axis;
    return {0, 0, 1, 0};
}

float LimbClampedAngle(float cosine) { return std::acos(std::min(std::max(cosine, -1.0f), 1.0f)); }
} // namespace

void Skeleton::SolveTwoBoneIK(const Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal,
                              SkeletonPose& local, SkeletonPose& global, const float4& weight)
{
    xform* l = local.m_X.Get();
    xform* g = global.m_X.Get();
    // Bone lengths do not change with the rotations below: a bone of no length has no
    // direction to turn, so the limb stays as it is.
    if (!(Length(LimbSub(g[middle].t, g[top].t)) > kLimbShortestBone) ||
        !(Length(LimbSub(g[end].t, g[middle].t)) > kLimbShortestBone))
        return;

    const float4 qTop = l[top].q;
    const float4 qMid = l[middle].q;
    float4 values = GetNodeAxesValues(skeleton, local, middle);
    values = {values.x, 0.0f, values.z * 0.9f, 0.0f};
    SetNodeAxesValues(skeleton, local, values, middle);
    SkeletonPose::LocalToGlobalChain(skeleton, local, global, end, middle);

    const float4 A = g[top].t, M = g[middle].t, E = g[end].t;
    const float4 G = {goal.x, goal.y, goal.z, 0.0f};
    const float4 upper = LimbSub(M, A), lower = LimbSub(E, M);
    const float lab = Length(upper), lbc = Length(lower), lag = Length(LimbSub(G, A));
    const float4 inverse = Reciprocal({lab * lbc, 2.0f, 1.0f, 1.0f});
    // The present angle from the bones themselves: the law of cosines loses half the digits
    // of a nearly straight limb (acos near -1), which would leave the end off the goal.
    const float4 bendPlane = Cross(upper, lower);
    const float thetaNow = std::atan2(Length(bendPlane), -Dot(upper, lower));
    const float thetaGoal = LimbClampedAngle((lab * lab + lbc * lbc - lag * lag) * inverse.x * inverse.y);

    const float4 n = Length(bendPlane) > kLimbStraightSine * lab * lbc
                         ? Normalize(bendPlane)
                         : LimbStraightBendAxis(skeleton, g[top], middle, lower);
    const float delta = (thetaNow - thetaGoal) * 0.5f;
    const float sine = std::sin(delta);
    const float4 r = {n.x * sine, n.y * sine, n.z * sine, std::cos(delta)};
    g[middle].q = Normalize(QuatMul(r, g[middle].q));

    SkeletonPose::GlobalToLocalChain(skeleton, global, local, middle, middle);
    const float4 w = {weight.x, weight.x, weight.x, weight.x};
    l[middle].q = QuatLerpShortest(qMid, l[middle].q, w);
    SkeletonPose::LocalToGlobalChain(skeleton, local, global, end, middle);

    const float4 s = QuatFromTo(LimbSub(g[end].t, A), LimbSub(G, A));
    g[top].q = Normalize(QuatMul(s, g[top].q));
    SkeletonPose::GlobalToLocalChain(skeleton, global, local, top, top);
    const float back = (1.0f - weight.x) * (1.0f - weight.x) * (1.0f - weight.x) * (1.0f - weight.x);
    l[top].q = QuatLerpShortest(l[top].q, qTop, {back, back, back, back});
}

void SkeletonPose::StretchLimb(int32_t top, int32_t middle, int32_t end, const float4& goal, const float4& h,
                               SkeletonPose& local, const SkeletonPose& global)
{
    const xform* g = global.m_X.Get();
    const float4 A = g[top].t, M = g[middle].t, E = g[end].t;
    const float reach = Length(LimbSub(M, A)) + Length(LimbSub(E, M));
    const float ratio = Length(LimbSub(goal, A)) * Reciprocal({reach, 0, 0, 0}).x;
    const float onset = 1.0f - h.x;
    if (!(ratio > onset))
        return;
    const float k = std::min(std::max((ratio - onset) * Reciprocal({2.0f * h.x, 0, 0, 0}).x, 0.0f), 1.0f);
    const float factor = 1.0f + h.x * k * k;
    xform* l = local.m_X.Get();
    l[middle].t = LimbScale(l[middle].t, factor);
    l[end].t = LimbScale(l[end].t, factor);
}

void Skeleton::AlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const int32_t a = skeleton.m_Node.Get()[node].m_AxesId;
    if (a == -1)
        return;
    const float4 post = skeleton.m_AxesArray.Get()[a].m_PostQ;
    const float4 u = QuatXAxis(Normalize(QuatMul(rotation, post)));
    const float4 v = QuatXAxis(Normalize(QuatMul(reference, post)));
    rotation = Normalize(QuatMul(QuatFromTo(u, v), rotation));
}
} // namespace Kelvo
