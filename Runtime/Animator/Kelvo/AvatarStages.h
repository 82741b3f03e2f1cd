#pragma once
// The stages after a controller evaluation that turn its result into a pose of the avatar's
// skeleton: the human pose into the human skeleton with planted, spaced feet; the IK pass
// and the human skeleton written into the avatar skeleton; the non-human nodes from their
// animated values. Each stage works on one Animator's records and allocates nothing.
#include <cstdint>

#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"

namespace Kelvo
{
void EvaluateHumanSkeleton(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                           AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
void StabilizeFootGoal(bool isLeft, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                       AvatarWorkspace& workspace, AvatarOutput& output);
void EvaluateHumanIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                     AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
void WriteHumanSkeletonToAvatar(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                                AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
// Nodes from `firstNode` on that are not human nodes (no reverse map: all of them) take
// their animated values, each part falling back to the default pose.
void WriteNonHumanNodes(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                        const NodeBindingIndices* nodeValueIndices, SkeletonPose& targetPose, const int32_t* reverseMap,
                        uint32_t firstNode);
// The inverse: every node's transform into its values (-1 skips).
void SetSkeletonPoseValues(const SkeletonPose& pose, const NodeBindingIndices* nodeValueIndices, ValueArray& values);
} // namespace Kelvo
