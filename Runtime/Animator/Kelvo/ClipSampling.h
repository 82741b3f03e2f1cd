#pragma once
// Sampling one muscle clip for the controller evaluation: state time to clip time, the
// clip's built-in motion, root and goal transforms at any time, human poses from sampled
// curves, and the clip's root motion (humanoid: split from the body root into a motion on
// the ground and a remainder in the pose; generic: from the root motion bone's curves).
// Stateless; the clip memory's cursor is the only thing that moves.
#include <cstdint>

#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"

namespace Kelvo
{
// Which moment of a clip to sample.
struct ClipInput
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    int32_t m_TargetIndex = 0;
    float m_TargetTime = 1.0f;
    bool m_Reverse = false;
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;
};

enum MotionTarget : int32_t
{
    MotionTargetRoot = 0,
    MotionTargetBody = 1,
    MotionTargetLeftFoot = 2,
    MotionTargetRightFoot = 3,
    MotionTargetLeftHand = 4,
    MotionTargetRightHand = 5,
};

// Transform arithmetic of the root motion. Inverse: scale reciprocals clamped finite.
xform MotionInverse(const xform& x);
// The rotation about Y contained in q.
float4 MotionYaw(const float4& q);
xform MotionMirror(const xform& x);

// Clip time of a state time; writes the normalised time within the cycle and the cycle.
float ClipTimeFromStateTime(bool loop, bool reverse, float& normalizedTime, float& cycle, float stateTime,
                            float startTime, float stopTime, float cycleOffset);

xform EvaluateClipMotionX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform EvaluateClipRootX(const ClipMuscleConstant& clip, ClipMemory& memory, float time);
xform EvaluateClipGoalX(const ClipMuscleConstant& clip, ClipMemory& memory, int goal, float time);
bool HasMotionCurves(const ClipMuscleConstant& clip);
uint32_t GetClipCurveCount(const ClipMuscleConstant& clip);

// Root, goals and muscles from the sampled curve values (or the clip's start values).
void HumanPoseFromValues(const ClipMuscleConstant& clip, const float* values, HumanPose& pose);
void HumanPoseFromValueDeltas(const ClipMuscleConstant& clip, const ValueDelta* deltas, HumanPose& pose);

// Root and feet at the previous time, feet relative to the root.
void EvaluateHumanPreviousRoot(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion,
                               ClipMemory& memory);
// The clip's pose and root motion from the curve values at the current time; the previous
// references were filled by EvaluateHumanPreviousRoot.
void EvaluateHumanClip(const ClipMuscleConstant& clip, const ClipInput& input, const float* values,
                       MotionOutput& motion, HumanPose& pose, ClipMemory& memory);
// The root motion of a clip on a generic avatar with a root motion bone.
void EvaluateGenericClipMotion(const ClipMuscleConstant& clip, const ClipInput& input, MotionOutput& motion,
                               ClipMemory& memory);
} // namespace Kelvo
