/*
 * Turns the curves of an animation clip into a pose, the motion since the previous evaluation and
 * a target transform, then copies or blends such motion results. State time becomes clip time, the
 * index array leads from fixed slots to curves, and the sampled transforms are projected to motion
 * references against which pose, previous feet and target are expressed. For a humanoid clip,
 * EvaluateHumanPreviousRoot must run before each EvaluateHumanClip, which reads the previous root
 * and feet from the same MotionOutput and overwrites the feet. The masked copy, blend and layer
 * methods share one selection of fields, so they agree on what a mask covers.
 */
#include "Runtime/Animator/Kelvo/ClipSampling.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"

namespace Kelvo
{
namespace
{
// Positions in m_IndexArray. A transform takes seven consecutive slots, position x, y, z and then
// rotation x, y, z, w, so goal 1 covers slots 21 to 27. The gap from 14 to 42 holds four goals,
// and a changed count has to shift every later constant.
constexpr int kMotionSlot = 0;
constexpr int kRootSlot = 7;
constexpr int kGoalSlot = 14;
constexpr int kBodyMuscleSlot = 42;
constexpr int kLeftFingerSlot = 94;
constexpr int kRightFingerSlot = 114;

const xform kIdentityX = xform::Identity();

xform SampleMul(const xform& a, const xform& b) { return XformMul(a, b); }

xform SampleUnitScale(xform x)
{
    x.s = {1, 1, 1, 1};
    return x;
}

// Seven built-in slots from `first` sampled at `time`: position, then rotation.
xform SampleSlots(const ClipMuscleConstant& clip, ClipMemory& memory, int first, float time)
{
    // Defaults for slots without a curve: zero position and the identity rotation, whose scalar is
    // the last entry.
    float v[7] = {0, 0, 0, 0, 0, 0, 1};
    const Clip& source = *clip.m_Clip;
    const uint32_t streamed = source.m_StreamedClip.curveCount;
    const DenseClip& dense = source.m_DenseClip;
    // The dense slots share one frame lookup.
    DenseClipOps::Frames frames{};
    bool found = false;
    for (int k = 0; k < 7; ++k)
    {
        const int32_t curve = clip.m_IndexArray[static_cast<size_t>(first + k)];
        if (curve == -1)
            continue;
        const uint32_t index = static_cast<uint32_t>(curve);
        // Curve indices run through the streamed curves first and the dense ones next. With 10
        // streamed and 4 dense curves, index 12 reads dense curve 2, while 9 and 14 go to the
        // general evaluator.
        if (index >= streamed && index - streamed < dense.m_CurveCount)
        {
            if (!found)
            {
                frames = DenseClipOps::FrameLookup(dense, time);
                found = true;
            }
            v[k] = DenseClipOps::EvaluateCurveAt(dense, frames, index - streamed);
        }
        else
            v[k] = KelvoEvaluateClipCurve(source, time, memory, index);
    }
    xform x;
    x.t = {v[0], v[1], v[2], 0};
    // Curves are interpolated one by one, so the four rotation values need not form a unit
    // quaternion until normalised.
    x.q = Normalize({v[3], v[4], v[5], v[6]});
    x.s = {1, 1, 1, 1};
    return x;
}

// A pose from one value per slot, through `read` (slot -> value, or the default).
template <class Read>
void SamplePoseFromSlots(const ClipMuscleConstant& clip, const Read& read, HumanPose& pose)
{
    // The slot picks the curve index and `read` receives that index, so the caller's array is laid
    // out by curve and not by slot.
    auto value = [&](int slot, float fallback) {
        const int32_t index = clip.m_IndexArray[static_cast<size_t>(slot)];
        return index == -1 ? fallback : read(index);
    };
    auto transformAt = [&](int first) {
        xform x;
        x.t = {value(first, 0), value(first + 1, 0), value(first + 2, 0), 0};
        // Only the scalar falls back to 1, so a transform with no rotation curves becomes the
        // identity and never normalises a zero quaternion for want of curves.
        x.q = Normalize({value(first + 3, 0), value(first + 4, 0), value(first + 5, 0), value(first + 6, 1)});
        x.s = {1, 1, 1, 1};
        return x;
    };
    pose.m_RootX = transformAt(kRootSlot);
    for (int g = 0; g < kHumanGoalCount; ++g)
    {
        const xform x = transformAt(kGoalSlot + 7 * g);
        // Position and rotation are set separately because the goal keeps whatever scale the pose
        // came in with.
        pose.m_GoalArray[static_cast<size_t>(g)].m_X.t = x.t;
        pose.m_GoalArray[static_cast<size_t>(g)].m_X.q = x.q;
    }
    for (int j = 0; j < kHumanMuscleCount; ++j)
        pose.m_DoFArray[static_cast<size_t>(j)] = value(kBodyMuscleSlot + j, 0);
    for (int i = 0; i < static_cast<int>(HandPose::kFingerDoFCount); ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[static_cast<size_t>(i)] = value(kLeftFingerSlot + i, 0);
        pose.m_RightHandPose.m_DoFArray[static_cast<size_t>(i)] = value(kRightFingerSlot + i, 0);
    }
}

// The rotation by the clip's orientation offset about Y, with the exact tangent: the
// offset reaches the half turn, where the muscle solver's approximation drifts.
float4 SampleOffsetRotation(float degrees)
{
    // Degrees to radians. An offset of 90 gives a half angle of about 0.785 and a tangent of 1,
    // which normalises to (0, 0.707, 0, 0.707), a quarter turn about Y.
    const float a = degrees * 0.017453292f;
    const float s = a > 0.0f ? 1.0f : (a < 0.0f ? -1.0f : 0.0f);
    // Adding and taking away pi/2 rounds the half angle to the float spacing near pi/2.
    float h = s * ((std::fabs(a) * 0.5f + 1.5707964f) - 1.5707964f);
    // Compares rather than std::clamp so a NaN offset lands on the lower bound.
    h = h > -1.5707954f ? h : -1.5707954f;
    // Both bounds lie just inside pi/2, where the tangent is still finite and has the sign of the
    // angle. An offset of 180 is therefore held a hair short of the half turn, and larger offsets
    // stop there too.
    h = h < 1.5707954f ? h : 1.5707954f;
    return Normalize({0, std::tan(h), 0, 1});
}

// Rotation vector part of q over its scalar, a scalar of exactly 0 taken as 1e-6.
float4 SampleHalfTangent(const float4& q)
{
    const float w = q.w == 0.0f ? 0.000001f : q.w;
    // The reciprocal of a tiny scalar can overflow to infinity, and infinity times a zero
    // component would be NaN, hence the clamp. Dividing by the scalar also gives q and -q the same
    // result.
    const float r = std::clamp(1.0f / w, -FLT_MAX, FLT_MAX);
    return {q.x * r, q.y * r, q.z * r, 0};
}

// A sampled root with its feet in the same space as the root. The foot positions mean something
// only while `feet` is set.
struct MotionReference
{
    xform root;
    float4 leftFoot;
    float4 rightFoot;
    bool feet;
};

// Projection of references onto the ground with the clip's root-transform settings.
struct MotionProjection
{
    // Held by reference, so the clip has to outlive the projection.
    const ClipMuscleConstant& clip;
    bool heightFromFeet;
    float4 start;   // the start reference's position after the offset
    float4 offset;  // added to every position
    float4 factor;  // rotation factor
    float4 startQ;  // the start reference's projected rotation

    // Position used for projection, with y lowered to the lowest of root and feet when the clip
    // asks for it. A root at 1.0 with feet at 0.1 and 0.05 yields 0.05; x and z still come from
    // the root.
    float4 Height(const MotionReference& r) const
    {
        float4 p = r.root.t;
        if (heightFromFeet && r.feet)
            p.y = std::min(p.y, std::min(r.leftFoot.y, r.rightFoot.y));
        return p;
    }

    // Derives everything from the start reference once, so that all references projected
    // afterwards share one offset and one rotation factor and stay comparable.
    MotionProjection(const ClipMuscleConstant& c, const MotionReference& startReference, bool useFeet)
        : clip(c), heightFromFeet(useFeet && c.m_HeightFromFeet)
    {
        const float4 p = Height(startReference);
        // By default the level is added to the sampled height. With the Y flag set the start lands
        // exactly on the level: for a start at 0.9 and a level of 0.2 the offset is -0.7, against
        // 0.2 without the flag.
        offset = {0, clip.m_Level, 0, 0};
        if (clip.m_KeepOriginalPositionY)
            offset.y = clip.m_Level - p.y;
        if (clip.m_KeepOriginalPositionXZ)
        {
            offset.x = -p.x;
            offset.z = -p.z;
        }
        start = {p.x + offset.x, p.y + offset.y, p.z + offset.z, 0};
        factor = SampleOffsetRotation(clip.m_OrientationOffsetY);
        // Taking out the start's own yaw makes the projected start rotation equal to the
        // orientation offset alone, whichever way the clip faced at its start.
        if (clip.m_KeepOriginalOrientation)
            factor = QuatMul(QuatConj(MotionYaw(startReference.root.q)), factor);
        startQ = Normalize(QuatMul(MotionYaw(startReference.root.q), factor));
    }

    // Reduces a reference to position, yaw and its own scale. A locked axis takes the start's
    // value at any time, so the motion carries nothing along it and the movement stays in the
    // pose.
    xform Project(const MotionReference& r) const
    {
        float4 p = Height(r);
        p = {p.x + offset.x, p.y + offset.y, p.z + offset.z, 0};
        if (clip.m_LoopBlendPositionY)
            p.y = start.y;
        if (clip.m_LoopBlendPositionXZ)
        {
            p.x = start.x;
            p.z = start.z;
        }
        xform m;
        m.t = p;
        m.q = clip.m_LoopBlendOrientation ? startQ : Normalize(QuatMul(MotionYaw(r.root.q), factor));
        m.s = r.root.s;
        return m;
    }
};

MotionReference SampleReference(const xform& root)
{
    return {root, {0, 0, 0, 0}, {0, 0, 0, 0}, false};
}

MotionReference SampleReference(const xform& root, const xform& leftFoot, const xform& rightFoot)
{
    // Feet are stored relative to the root, so they are composed with it before their heights can
    // be compared with the root's.
    return {root, SampleMul(root, leftFoot).t, SampleMul(root, rightFoot).t, true};
}

// The motion since the previous evaluation, across a loop seam when one was crossed.
xform SampleMotionDelta(bool loop, float previousTime, float time, float uP, float uC, const xform& mp,
                        const xform& mc, const xform& ms, const xform& me)
{
    xform dx = kIdentityX;
    const xform inverseMP = MotionInverse(mp);
    if (!loop)
    {
        // Raw state times are compared here, since a clip without looping has no seam to cross.
        // Equal times leave the delta at identity.
        if (previousTime != time)
            dx = SampleMul(inverseMP, mc);
    }
    else if (std::fabs(uC - uP) > 0.5f)
    {
        // A jump of more than half a cycle counts as a seam crossing. From 0.9 to 0.1 the delta
        // runs from the previous point to the stop, then from the start to the current point; the
        // next branch does the reverse for 0.1 to 0.9.
        if (uC < uP)
            dx = SampleMul(inverseMP, SampleMul(me, SampleMul(MotionInverse(SampleUnitScale(ms)), mc)));
        else if (uC > uP)
            dx = SampleMul(inverseMP, SampleMul(ms, SampleMul(MotionInverse(SampleUnitScale(me)), mc)));
    }
    else if (uC != uP)
        dx = SampleMul(inverseMP, mc);
    dx.s = {1, 1, 1, 1};
    return dx;
}

// Brings the delta's rotation onto w >= 0 and applies the loop-blend locks.
void SampleCleanDelta(const ClipMuscleConstant& clip, bool hasMotionCurves, xform& dx)
{
    // Working on the vector over the scalar and rebuilding with a scalar of 1 is what makes the
    // final w non-negative, without changing the rotation.
    float4 r = SampleHalfTangent(dx.q);
    if (!hasMotionCurves)
    {
        // Without motion curves the references turn about Y alone, so any x or z part left in the
        // delta is dropped. Authored motion curves keep their full rotation and ignore the locks.
        r.x = r.z = 0.0f;
        if (clip.m_LoopBlendPositionY)
            dx.t.y = 0.0f;
        if (clip.m_LoopBlendPositionXZ)
            dx.t.x = dx.t.z = 0.0f;
        if (clip.m_LoopBlendOrientation)
            r = {0, 0, 0, 0};
    }
    dx.q = Normalize({r.x, r.y, r.z, 1});
}

// Mirror of a foot or hand transform that also turns the end frame over.
xform SampleMirrorEnd(const xform& x, const float4& flip)
{
    xform m = MotionMirror(x);
    // The flip is multiplied on the right, so it turns the end about its own axis: (0, 1, 0, 0) is
    // a half turn about local Y and (0, 0, 1, 0) one about local Z.
    m.q = Normalize(QuatMul(m.q, flip));
    return m;
}
} // namespace

// Inverts rotation by conjugation, so the rotation must be a unit quaternion. The translation is
// turned back first and scaled afterwards: position (2, 0, 0) with scale 2 and no rotation gives
// position (-1, 0, 0) and scale 0.5.
xform MotionInverse(const xform& x)
{
    xform r;
    float4 inverseScale = Reciprocal(x.s);
    // A zero scale has an infinite reciprocal; clamping keeps it finite, so a zero position
    // component does not turn into NaN when multiplied below.
    inverseScale = {std::clamp(inverseScale.x, -FLT_MAX, FLT_MAX), std::clamp(inverseScale.y, -FLT_MAX, FLT_MAX),
                    std::clamp(inverseScale.z, -FLT_MAX, FLT_MAX), std::clamp(inverseScale.w, -FLT_MAX, FLT_MAX)};
    r.s = inverseScale;
    r.q = QuatConj(x.q);
    const float4 back = QuatRotate(r.q, {-x.t.x, -x.t.y, -x.t.z, 0});
    r.t = {back.x * inverseScale.x, back.y * inverseScale.y, back.z * inverseScale.z, 0};
    return r;
}

float4 MotionYaw(const float4& q)
{
    // Turn the rotated up vector back onto Y; what remains turns about Y alone.
    const float4 up = {0, 1, 0, 0};
    const float4 heading = QuatMul(QuatFromTo(QuatRotate(q, up), up), q);
    // Dropping x and z and normalising removes the rounding residue and leaves a unit rotation
    // purely about Y.
    return Normalize({0, heading.y, 0, heading.w});
}

// Reflects across the plane x = 0. Rotations about X survive and those about Y and Z reverse;
// applying it twice restores the input.
xform MotionMirror(const xform& x)
{
    xform m = x;
    m.t.x = -m.t.x;
    m.q.y = -m.q.y;
    m.q.z = -m.q.z;
    return m;
}

float ClipTimeFromStateTime(bool loop, bool reverse, float& normalizedTime, float& cycle, float stateTime,
                            float startTime, float stopTime, float cycleOffset)
{
    const float x = stateTime + cycleOffset;
    const float whole = std::trunc(x);
    float u = loop ? x - whole : std::clamp(stateTime, 0.0f, 1.0f);
    if (reverse)
        u = 1.0f - u;
    normalizedTime = u;
    cycle = whole;
    return startTime + (stopTime - startTime) * u;
}

xform EvaluateClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampleSlots(clip, memory, kMotionSlot, time);
}

xform EvaluateClipRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time)
{
    return SampleSlots(clip, memory, kRootSlot, time);
}

xform EvaluateClipGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int goal, float time)
{
    return SampleSlots(clip, memory, kGoalSlot + 7 * goal, time);
}

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    // One bound slot is enough, since the others fall back to identity values when sampled.
    for (int k = 0; k < 7; ++k)
        if (clip.m_IndexArray[static_cast<size_t>(kMotionSlot + k)] != -1)
            return true;
    return false;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& clip)
{
    return clip.m_Clip.IsNull() ? 0 : clip.m_Clip->CurveCount();
}

void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose)
{
    // The array must have an entry for every curve index the slots refer to.
    SamplePoseFromSlots(clip, [values](int32_t index) { return values[index]; }, pose);
}

void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, const ValueDelta* deltas, HumanPose& pose)
{
    SamplePoseFromSlots(clip, [deltas](int32_t index) { return deltas[index].m_Start; }, pose);
}

// Samples root and feet at the previous time, using the same offset and direction as
// EvaluateHumanClip, which needs these raw values. Since that call replaces the feet with
// motion-space ones, they must be sampled afresh before it runs again.
void EvaluateHumanPreviousRoot(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion,
                               ClipMemory& memory)
{
    float u = 0.0f, cycle = 0.0f;
    const float time = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, u, cycle, input.m_PreviousTime,
                                             clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + input.m_CycleOffset);
    motion.m_PrevRootX = EvaluateClipRootX(clip, memory, time);
    motion.m_PrevLeftFootX = EvaluateClipGoalX(clip, memory, 0, time);
    motion.m_PrevRightFootX = EvaluateClipGoalX(clip, memory, 1, time);
}

// Builds the pose from `values`, which must hold the clip's curves at the current time, because
// the root they give is set against a motion reference for that time. The work is done unmirrored
// up to the last step.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const float* values,
                       MotionOutput& motion, HumanPose& pose, ClipMemory& memory)
{
    const float offset = clip.m_CycleOffset + input.m_CycleOffset;
    float uP = 0, uC = 0, uT = 1, cycleP = 0, cycleC = 0, cycleT = 0;
    const float timeP = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, uP, cycleP, input.m_PreviousTime,
                                              clip.m_StartTime, clip.m_StopTime, offset);
    const float timeC = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, uC, cycleC, input.m_Time,
                                              clip.m_StartTime, clip.m_StopTime, offset);
    const bool hasMotion = HasMotionCurves(clip);
    // Two mirror requests cancel out, so mirroring an already mirrored clip plays it as sampled.
    const bool mirror = clip.m_Mirror != input.m_Mirror;

    HumanPoseFromValues(clip, values, pose);
    // Copied before the loop blend adds its delta to the pose; the root gets a separate correction
    // further down.
    const xform sampledRoot = pose.m_RootX;
    const xform& deltaRoot = clip.m_DeltaPose.m_RootX;
    // The delta pose leads from stop to start, so undoing it from the start recovers the stop. The
    // stop feet are recovered the same way.
    const xform stopRoot = SampleMul(clip.m_StartX, MotionInverse(deltaRoot));

    // The target reference.
    const bool targetAtStop = input.m_TargetTime == 1.0f;
    float targetTime = clip.m_StopTime;
    xform targetRoot = SampleUnitScale(stopRoot);
    if (!targetAtStop)
    {
        targetTime = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, uT, cycleT, input.m_TargetTime,
                                           clip.m_StartTime, clip.m_StopTime, offset);
        targetRoot = EvaluateClipRootX(clip, memory, targetTime);
    }
    int goalTarget = -1;
    xform targetGoal = kIdentityX;
    if (input.m_TargetIndex >= MotionTargetLeftFoot)
    {
        goalTarget = input.m_TargetIndex - MotionTargetLeftFoot;
        // Sampling is unmirrored, so the opposite goal is read: 0 swaps with 1 and 2 with 3. The
        // mirror at the end then brings it to the requested side.
        if (mirror)
            goalTarget ^= 1;
        targetGoal = EvaluateClipGoalX(clip, memory, goalTarget, targetTime);
    }

    // Motion references.
    xform ms, me, mp, mc, mt;
    if (hasMotion)
    {
        // Authored motion curves serve as references directly; the projection settings do not
        // touch them.
        mc = EvaluateClipMotionX(clip, memory, timeC);
        mp = EvaluateClipMotionX(clip, memory, timeP);
        ms = clip.m_MotionStartX;
        me = clip.m_MotionStopX;
        mt = targetAtStop ? me : EvaluateClipMotionX(clip, memory, targetTime);
    }
    else
    {
        const MotionReference start = SampleReference(clip.m_StartX, clip.m_LeftFootStartX, clip.m_RightFootStartX);
        const MotionReference stop = SampleReference(
            stopRoot, SampleMul(clip.m_LeftFootStartX, MotionInverse(clip.m_DeltaPose.m_GoalArray[0].m_X)),
            SampleMul(clip.m_RightFootStartX, MotionInverse(clip.m_DeltaPose.m_GoalArray[1].m_X)));
        const MotionProjection projection(clip, start, true);
        ms = projection.Project(start);
        me = projection.Project(stop);
        mp = projection.Project(SampleReference(motion.m_PrevRootX, motion.m_PrevLeftFootX, motion.m_PrevRightFootX));
        mc = projection.Project(SampleReference(sampledRoot, pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X));
        if (targetAtStop)
            mt = me;
        else
            mt = projection.Project(SampleReference(targetRoot, EvaluateClipGoalX(clip, memory, 0, targetTime),
                                                    EvaluateClipGoalX(clip, memory, 1, targetTime)));
    }

    xform currentRoot = sampledRoot;
    xform previousRoot = motion.m_PrevRootX;
    xform previousLeft = motion.m_PrevLeftFootX;
    xform previousRight = motion.m_PrevRightFootX;
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        HumanPose delta;
        // The correction grows with the cycle fraction: nothing at 0, half the stop-to-start
        // difference at 0.5 and all of it at 1, so the last frame meets the first.
        HumanPose::Weight(delta, clip.m_DeltaPose, uC);
        HumanPose::Add(pose, pose, delta);

        xform loop;
        // On locked axes the motion carries no travel, so the root itself has to close the gap
        // between stop and start. On the other axes the motion carries the travel and the root is
        // left alone.
        const float kxz = clip.m_LoopBlendPositionXZ ? 1.0f : 0.0f;
        const float ky = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
        const float4 travel = {kxz * (clip.m_StartX.t.x - stopRoot.t.x), ky * (clip.m_StartX.t.y - stopRoot.t.y),
                               kxz * (clip.m_StartX.t.z - stopRoot.t.z), 0};
        loop.t = QuatRotate(QuatConj(stopRoot.q), travel);
        loop.t.w = 0.0f;
        // Besides closing the gap to the start rotation, this keeps the turn from ms to me, which
        // belongs to the motion. When both references face the same way, the root ends on the
        // start rotation.
        loop.q = Normalize(QuatMul(QuatMul(QuatMul(QuatConj(stopRoot.q), QuatConj(ms.q)), me.q), clip.m_StartX.q));
        loop.s = {1, 1, 1, 1};
        auto weighted = [](const xform& x, float u) { return XformWeight(x, {u, u, u, u}); };
        currentRoot = SampleMul(sampledRoot, weighted(loop, uC));
        // Previous, current and target samples are each weighted by their own fraction, so every
        // one is corrected as it would be when evaluated at its own time.
        previousRoot = SampleMul(motion.m_PrevRootX, weighted(loop, uP));
        targetRoot = SampleMul(targetRoot, weighted(loop, uT));
        previousLeft = SampleMul(motion.m_PrevLeftFootX, weighted(clip.m_DeltaPose.m_GoalArray[0].m_X, uP));
        previousRight = SampleMul(motion.m_PrevRightFootX, weighted(clip.m_DeltaPose.m_GoalArray[1].m_X, uP));
        if (goalTarget >= 0)
            targetGoal = SampleMul(targetGoal, weighted(clip.m_DeltaPose.m_GoalArray[static_cast<size_t>(goalTarget)].m_X, uT));

        // A target whole loops ahead: each loop carries it as the cycle's start-to-stop
        // motion carries the character, turned, raised and moved by one loop's travel. The
        // stop reference already lies at the end of the current cycle.
        const int loopsAhead = targetAtStop ? 0 : static_cast<int>(cycleT - cycleC);
        if (loopsAhead >= 1)
        {
            // Takes the start reference onto the stop reference. With the current time at 2.3 and
            // the target at 3.6 it is applied once. The goal is relative to the root and needs no
            // step of its own.
            const xform perLoop = SampleMul(SampleUnitScale(me), MotionInverse(SampleUnitScale(ms)));
            for (int n = 0; n < loopsAhead; ++n)
            {
                targetRoot = SampleMul(perLoop, targetRoot);
                mt = SampleMul(perLoop, mt);
            }
        }
    }

    // Pose into motion space.
    const xform inverseMC = MotionInverse(mc);
    pose.m_RootX = SampleMul(inverseMC, currentRoot);
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        // Goals arrive relative to the root; composing them with the new root puts them in motion
        // space, so the root has to be replaced first.
        const xform goal = SampleMul(pose.m_RootX, pose.m_GoalArray[g].m_X);
        pose.m_GoalArray[g].m_X.t = goal.t;
        pose.m_GoalArray[g].m_X.q = goal.q;
        pose.m_GoalArray[g].m_X.s = goal.s;
    }
    const xform inverseMP = MotionInverse(mp);
    // The previous feet are expressed against the previous reference, not the current one.
    const xform previousBody = SampleMul(inverseMP, previousRoot);
    motion.m_PrevLeftFootX = SampleMul(previousBody, previousLeft);
    motion.m_PrevRightFootX = SampleMul(previousBody, previousRight);
    motion.m_MotionX = mc;

    motion.m_DX = SampleMotionDelta(clip.m_LoopTime, input.m_PreviousTime, input.m_Time, uP, uC, mp, mc, ms, me);
    // Must precede the mirroring, since the locks and the zeroed axes refer to the clip's own
    // sampled motion.
    SampleCleanDelta(clip, hasMotion, motion.m_DX);

    switch (input.m_TargetIndex)
    {
    case MotionTargetRoot: motion.m_TargetX = SampleMul(inverseMC, mt); break;
    case MotionTargetBody: motion.m_TargetX = SampleMul(inverseMC, targetRoot); break;
    default: motion.m_TargetX = SampleMul(SampleMul(inverseMC, targetRoot), targetGoal); break;
    }

    if (mirror)
    {
        HumanPose::Mirror(pose);
        motion.m_DX = MotionMirror(motion.m_DX);
        // The left foot is saved because the swap overwrites it before the right foot needs it.
        const xform oldLeft = motion.m_PrevLeftFootX;
        const float4 footFlip = {0, 1, 0, 0};
        motion.m_PrevLeftFootX = SampleMirrorEnd(motion.m_PrevRightFootX, footFlip);
        motion.m_PrevRightFootX = SampleMirrorEnd(oldLeft, footFlip);
        if (input.m_TargetIndex >= MotionTargetLeftFoot)
        {
            // Feet turn over about Y, the goals after them about Z.
            const float4 flip = input.m_TargetIndex <= MotionTargetRightFoot ? float4{0, 1, 0, 0} : float4{0, 0, 1, 0};
            motion.m_TargetX = SampleMirrorEnd(motion.m_TargetX, flip);
        }
        else
            motion.m_TargetX = MotionMirror(motion.m_TargetX);
    }
}

void EvaluateGenericClipMotion(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion,
                               ClipMemory& memory)
{
    motion.m_DX = kIdentityX;
    motion.m_MotionX = kIdentityX;
    // The first motion slot alone decides whether there is motion here. Without it the delta and
    // the current reference are identity, and the start and stop references keep their old values.
    if (clip.m_IndexArray[kMotionSlot] == -1)
        return;
    const float offset = clip.m_CycleOffset + input.m_CycleOffset;
    float uP = 0, uC = 0, cycleP = 0, cycleC = 0;
    const float timeP = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, uP, cycleP, input.m_PreviousTime,
                                              clip.m_StartTime, clip.m_StopTime, offset);
    const float timeC = ClipTimeFromStateTime(clip.m_LoopTime, input.m_Reverse, uC, cycleC, input.m_Time,
                                              clip.m_StartTime, clip.m_StopTime, offset);
    const xform mpCurve = EvaluateClipMotionX(clip, memory, timeP);
    const xform mcCurve = EvaluateClipMotionX(clip, memory, timeC);

    const MotionReference start = SampleReference(clip.m_MotionStartX);
    // A generic clip has no feet, so the height comes from the motion transform itself.
    const MotionProjection projection(clip, start, false);
    const xform mp = projection.Project(SampleReference(mpCurve));
    const xform mc = projection.Project(SampleReference(mcCurve));
    const xform ms = projection.Project(start);
    const xform me = projection.Project(SampleReference(clip.m_MotionStopX));
    motion.m_MotionX = mc;
    motion.m_MotionStartX = ms;
    motion.m_MotionStopX = me;
    motion.m_DX = SampleMotionDelta(clip.m_LoopTime, input.m_PreviousTime, input.m_Time, uP, uC, mp, mc, ms, me);
    SampleCleanDelta(clip, false, motion.m_DX);
}

namespace
{
struct MotionParts
{
    bool delta;   // m_DX and the gravity weight
    bool motion;  // the motion references
    bool previous; // the previous root and feet
    bool target;
};

// A humanoid whose mask has root and legs but no root motion gets the delta, the previous feet and
// the target, but not the motion references.
MotionParts SelectMotionParts(bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = humanoid && mask.Test(HumanPoseMask::kRootBit);
    return {rootMotion || root, rootMotion, humanoid && HumanPoseMask::HasLegs(mask), root};
}

// Calls `apply` on each selected pair of transforms. The gravity weight is not a transform, so
// callers handle it themselves under `delta`.
template <class Apply>
void ForMotionParts(const MotionParts& parts, MotionOutput& target, const MotionOutput& source, const Apply& apply)
{
    if (parts.delta)
        apply(target.m_DX, source.m_DX);
    if (parts.motion)
    {
        apply(target.m_MotionX, source.m_MotionX);
        apply(target.m_MotionStartX, source.m_MotionStartX);
        apply(target.m_MotionStopX, source.m_MotionStopX);
    }
    if (parts.previous)
    {
        apply(target.m_PrevRootX, source.m_PrevRootX);
        apply(target.m_PrevLeftFootX, source.m_PrevLeftFootX);
        apply(target.m_PrevRightFootX, source.m_PrevRightFootX);
    }
    if (parts.target)
        apply(target.m_TargetX, source.m_TargetX);
}
} // namespace

MotionOutput* MotionOutput::Reset(MotionOutput& motion)
{
    motion.m_DX = motion.m_MotionX = motion.m_MotionStartX = motion.m_MotionStopX = kIdentityX;
    motion.m_PrevRootX = motion.m_PrevLeftFootX = motion.m_PrevRightFootX = motion.m_TargetX = kIdentityX;
    motion.m_GravityWeight = 0.0f;
    return &motion;
}

void MotionOutput::CopyMasked(MotionOutput& target, const MotionOutput& source, bool rootMotion, bool humanoid,
                              const HumanPoseMask& bodyMask)
{
    if (!rootMotion && !humanoid)
        return;
    const MotionParts parts = SelectMotionParts(rootMotion, humanoid, bodyMask);
    ForMotionParts(parts, target, source, [](xform& t, const xform& s) { t = s; });
    if (parts.delta)
        target.m_GravityWeight = source.m_GravityWeight;
}

// Weighted sum of the sources into the target, which must not be one of them because it is cleared
// before they are read. Scales are not blended and come out as 1.
void MotionOutput::BlendWeighted(MotionOutput& target, const MotionOutput* const* sources, const float* weights,
                                 uint32_t count, bool rootMotion, bool humanoid, const HumanPoseMask& bodyMask)
{
    // Without this return the gravity weight would still be cleared below.
    if (!rootMotion && !humanoid)
        return;
    const MotionParts parts = SelectMotionParts(rootMotion, humanoid, bodyMask);
    const xform zero = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}};
    // Only the blended parts start from zero: a part left out would keep a zero rotation,
    // which is no rotation at all, since only blended rotations are normalised below.
    ForMotionParts(parts, target, target, [&zero](xform& t, const xform&) { t = zero; });
    target.m_GravityWeight = 0.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float w = weights[i];
        sum += w;
        ForMotionParts(parts, target, *sources[i], [w](xform& t, const xform& s) {
            t.t = {t.t.x + w * s.t.x, t.t.y + w * s.t.y, t.t.z + w * s.t.z, t.t.w + w * s.t.w};
            // q and -q are the same rotation, so a source on the far side is negated to keep the
            // two from cancelling. The first source meets a zero rotation, whose dot product is 0,
            // and keeps its sign.
            const float wq = Dot(t.q, s.q) < 0.0f ? -w : w;
            t.q = {t.q.x + wq * s.q.x, t.q.y + wq * s.q.y, t.q.z + wq * s.q.z, t.q.w + wq * s.q.w};
        });
        if (parts.delta)
            target.m_GravityWeight += w * sources[i]->m_GravityWeight;
    }
    // Missing weight goes to the identity rotation: weights 0.25 and 0.5 leave 0.25 for it, and
    // with no sources the result is identity. Positions fade towards zero by the same share, while
    // a sum above 1 is not scaled back for them.
    const float rest = std::clamp(1.0f - sum, 0.0f, 1.0f);
    ForMotionParts(parts, target, target, [rest](xform& t, const xform&) {
        t.q.w += rest;
        t.q = Normalize(t.q);
    });
    // Unlike positions, gravity is a true average: values 1 and 0 at weight 0.25 each give 0.5. A
    // zero sum leaves it at 0.
    if (sum > 0.0f)
        target.m_GravityWeight /= sum;
}

void MotionOutput::OverrideLayer(MotionOutput& target, const MotionOutput& source, bool rootMotion, bool humanoid,
                                 const HumanPoseMask& bodyMask, float weight)
{
    // Full weight or more copies exactly, so the blend never extrapolates past the source.
    if (weight >= 1.0f)
    {
        CopyMasked(target, source, rootMotion, humanoid, bodyMask);
        return;
    }
    if (!rootMotion && !humanoid)
        return;
    const MotionParts parts = SelectMotionParts(rootMotion, humanoid, bodyMask);
    const float4 w = {weight, weight, weight, weight};
    ForMotionParts(parts, target, source, [&w](xform& t, const xform& s) { t = XformBlend(t, s, w); });
    // Linear step towards the source: from 0.2 towards 1.0 at weight 0.5 gives 0.6.
    if (parts.delta)
        target.m_GravityWeight += (source.m_GravityWeight - target.m_GravityWeight) * weight;
}
} // namespace Kelvo
