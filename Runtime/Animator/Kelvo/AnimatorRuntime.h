#pragma once
// The per-Animator records of the evaluation: what persists between frames (avatar memory
// with its controller memory, state machine memories and the frozen poses of interrupted
// transitions), what the Animator feeds in (avatar input), the scratch of one evaluation
// (workspaces and per-slot clip buffers) and the results (avatar output). Everything is
// created when an avatar and controller are bound, through the allocator the caller hands
// in (the Animator's labelled allocator never returns null), so that a frame allocates
// nothing. The records that persist use offset pointers, so the memory can be copied as a
// block; scratch records hold plain pointers.
#include <cstdint>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorBindings.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"

namespace Kelvo
{
// Root motion of one clip, layer or evaluation.
struct alignas(16) MotionOutput
{
    xform m_DX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_PrevRootX;
    xform m_PrevLeftFootX;
    xform m_PrevRightFootX;
    xform m_TargetX;
    float m_GravityWeight;

    // Identity transforms, gravity weight 0.
    static MotionOutput* Reset(MotionOutput& motion);
    // Parts taken: the motion delta and gravity with root motion or a humanoid root bit, the
    // motion references with root motion, the previous root and feet with both legs of a
    // humanoid, the target with a humanoid root bit.
    static void CopyMasked(MotionOutput& target, const MotionOutput& source, bool rootMotion, bool humanoid,
                           const HumanPoseMask& bodyMask);
    static void BlendWeighted(MotionOutput& target, const MotionOutput* const* sources, const float* weights,
                              uint32_t count, bool rootMotion, bool humanoid, const HumanPoseMask& bodyMask);
    static void OverrideLayer(MotionOutput& target, const MotionOutput& source, bool rootMotion, bool humanoid,
                              const HumanPoseMask& bodyMask, float weight);
};

// The frozen pose of a layer's interrupted transition.
struct alignas(8) BlendingState
{
    OffsetPtr<ValueArray> m_DynamicValuesBlending;
    OffsetPtr<ValueArrayMask> m_DynamicValuesBlendingMask;
    OffsetPtr<MotionOutput> m_MotionBlending;
    OffsetPtr<HumanPose> m_HumanPoseBlending;
    float m_BlendFactor;
};

struct alignas(8) ControllerMemory
{
    uint32_t m_StateMachineCount;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount;
    OffsetPtr<BlendingState> m_InteruptedTransitionsBlendingStateArray;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;

    StateMachineMemory* StateMachine(uint32_t index) const { return m_StateMachineMemory.Get()[index].Get(); }
    BlendingState& Blending(uint32_t layer) const { return m_InteruptedTransitionsBlendingStateArray.Get()[layer]; }
};

struct alignas(16) AvatarMemory
{
    OffsetPtr<ControllerMemory> m_ControllerMemory;
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float4 m_Pivot;
    float m_PivotWeight;
    bool m_FirstEval;
    bool m_SkeletonPoseOutputReady;
};

struct alignas(8) AvatarInput
{
    GotoStateInfo* m_GotoStateInfos;
    float m_DeltaTime;
    int32_t m_TargetIndex;
    float m_TargetNormalizedTime;
    float m_FeetPivotActive;
    bool m_StabilizeFeet;
    bool m_SpareFlag;
    uint32_t m_SpareValue;
    bool m_LayersAffectRoot;
};

struct alignas(4) EvaluatedClipRecord
{
    int32_t m_ClipIndex;
    int32_t m_LayerIndex;
    float m_Weight;
    float m_PreviousTime;
    float m_Time;
    bool m_Reverse;
};

struct alignas(8) ClipBlendingBuffers
{
    ValueArray** m_Values;
    MotionOutput** m_Motions;
    HumanPose** m_HumanPoses;
    float* m_Weights;
    uint32_t m_SlotCount;
};

struct alignas(8) ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces;
    StateMachineOutput** m_StateMachineOutputs;
    uint32_t m_StateMachineCount;
    float* m_MotionSetWeights;
    ClipBlendingBuffers* m_ClipBuffers;
    OffsetPtr<ValueArray> m_LayerValues;
    OffsetPtr<MotionOutput> m_LayerMotion;
    OffsetPtr<HumanPose> m_LayerHumanPose;
    uint32_t m_EvaluatedClipCount;
    EvaluatedClipRecord* m_EvaluatedClips;
    ValueArray* m_ClipStartValues;
    ValueArray* m_ClipStopValues;
    ValueArrayMask* m_ClipWriteMask;
    ValueArrayMask* m_LayerWriteMask;
    ValueArrayMask* m_OutputWriteMask;
    bool* m_TriggerConsumed;
    bool m_IKStageRequest;
    bool m_WriteStageRequest;
};

struct alignas(16) AvatarWorkspace
{
    SkeletonPose* m_BodySkeletonPose;
    SkeletonPose* m_BodySkeletonPoseA;
    SkeletonPose* m_BodySkeletonPoseB;
    SkeletonPose* m_RootMotionSkeletonPoseA;
    SkeletonPose* m_RootMotionSkeletonPoseB;
    HumanPose* m_HumanPose;
    ControllerWorkspace* m_ControllerWorkspace;
    xform m_AvatarX;
    float m_LeftFootSpeedT;
    float m_LeftFootSpeedQ;
    float m_RightFootSpeedT;
    float m_RightFootSpeedQ;
    bool m_IKOnFeet;
};

struct alignas(8) AvatarOutput
{
    ValueArray* m_Values;
    SkeletonPose* m_SkeletonPose;
    MotionOutput* m_Motion;
    HumanPose* m_RootLayersPose;
    HumanPose* m_HumanPose;
};

// Humanoid: a human whose skeleton has nodes. Root motion: a root motion bone.
bool IsHumanoid(const AvatarConstant& avatar);
inline bool HasRootMotion(const AvatarConstant& avatar) { return avatar.m_RootMotionBoneIndex != -1; }

// Old avatar field names that still load.
void RegisterAvatarConstantRenames();

AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator);

AvatarInput* CreateAvatarInput(memory::Allocator& allocator);
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator);
// One zeroed goto request per controller layer, kept in the input.
void CreateGotoStateRequests(AvatarInput& input, uint32_t layerCount, memory::Allocator& allocator);

AvatarMemory* CreateAvatarMemory(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator);

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator);

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator);

LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator);
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             StateMachineConstant** stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ClipBindingSet& clipSet, const ValueArrayConstant& valueConstant,
                                         memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               const ClipBindingSet& clipSet,
                                               const ValueArrayConstant& valueConstant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

ClipBlendingBuffers* CreateClipBlendingBuffers(uint32_t slotCount, bool hasRootMotion, bool isHumanoid,
                                               memory::Allocator& allocator);
void DestroyClipBlendingBuffers(ClipBlendingBuffers* buffers, memory::Allocator& allocator);

void KelvoDeallocate(void* pointer, memory::Allocator& allocator);
} // namespace Kelvo
