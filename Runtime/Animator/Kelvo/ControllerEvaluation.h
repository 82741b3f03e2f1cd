#pragma once
// One frame of a controller on an avatar: the state machines stepped with the weights and
// goto requests of the layers that drive them, every layer's clips sampled into slots and
// blended with the transition weights, the layers laid over one another by weight, mode and
// mask, root motion measured and corrected by the planted foot, and the frame's motion
// added to the avatar's root. Works on the records of AnimatorRuntime.h; allocates nothing.
#include <cstdint>

#include "Runtime/Animator/Kelvo/ClipSampling.h"

namespace Kelvo
{
void EvaluateStateMachines(const AnimatorBindingConstant& binding, const AvatarInput& input, AvatarMemory& memory,
                           AvatarWorkspace& workspace);

// Evaluates layer `layerIndex` into the workspace's layer values, motion and human pose;
// returns the number of blended slots. `outputValues` is the output's values for layer 0
// (its first clip is sampled straight into them) and null otherwise; `directOut` tells
// whether the layer's single full-weight clip is already there.
uint32_t EvaluateLayer(const AnimatorBindingConstant& binding, const AvatarInput& input, uint32_t layerIndex,
                       AvatarMemory& memory, AvatarWorkspace& workspace, ValueArray* outputValues,
                       AnimationSetClipMemory& clipMemories, bool& directOut);

// Samples one state's leaves into slots from `slotCount` on. The leaf in slot 0 starts the
// layer write mask, later ones add to it; the caller clears the mask when no leaf takes slot 0.
void EvaluateStateLeaves(const AnimatorBindingConstant& binding, const AvatarInput& input, uint32_t layerIndex, bool additive,
                         bool isCurrentState, uint32_t& slotCount, AvatarWorkspace& workspace, float stateWeight,
                         ValueArray* outputValues, AnimationSetClipMemory& clipMemories);

void ClipValuesToValueArray(const ValueArray& defaultValues, const float* curveValues, const ClipValueMap& clip,
                            int32_t referenceStride, ValueArray& target, ValueArrayMask& clipWriteMask);
void CopyClipStartStopValues(const ClipMuscleConstant& clip, const ClipValueMap& map,
                             const ValueArrayMask& clipWriteMask, ValueArray& startValues, ValueArray& stopValues);
bool BlendValueArrays(const ValueArray& defaultValues, const ValueArrayMask& layerWriteMask,
                      ValueArray* const* slotValues, const float* weights, uint32_t count, ValueArray& target,
                      ValueArray* blendingValues, ValueArrayMask* blendingMask, ValueArray* outputValues,
                      bool additive);
void BlendMotionOutputs(MotionOutput* const* slotMotions, const float* weights, uint32_t count, MotionOutput& target,
                        MotionOutput* blendingMotion, bool hasRootMotion, bool isHumanoid,
                        const HumanPoseMask& bodyMask);
void BlendHumanPoses(HumanPose* const* slotPoses, const float* weights, uint32_t count, HumanPose& target,
                     HumanPose* blendingPose);
// Moves the root motion into the root node so that the root motion bone keeps its place.
void EvaluateGenericRootMotion(const AnimatorBindingConstant& binding, const MotionOutput& motion, ValueArray& values,
                               const ValueArray& startValues, const ValueArray& stopValues,
                               AvatarWorkspace& workspace);

// Every output value that drives a controller parameter of the same type goes into it.
void KelvoCopyAnimatedParameters(const ValueArrayConstant& valueConstant, const ValueArray& output,
                                 const ValueArrayConstant& parameterConstant, ValueArray& parameters,
                                 const int32_t* parameterMap, uint32_t parameterCount);

void EvaluateController(const AnimatorBindingConstant& binding, const AvatarInput& input, AvatarOutput& output,
                        AvatarMemory& memory, AvatarWorkspace& workspace, AnimationSetClipMemory& clipMemories);
void BlendMotionOutputLayer(const MotionOutput& source, uint32_t layerIndex, bool additive, MotionOutput& target,
                            bool layerRootFlag, bool isHumanoid, const HumanPoseMask& bodyMask, float weight);
void BlendHumanPoseLayer(const Human& human, const HumanPose& source, const HumanPoseMask& bodyMask,
                         uint32_t layerIndex, bool additive, HumanPose& humanPose, HumanPose& rootLayersPose,
                         float weight);
void ApplyRootMotion(const AvatarConstant& avatar, const AvatarInput& input, const AvatarOutput& output,
                     AvatarMemory& memory, AvatarWorkspace& workspace);
} // namespace Kelvo
