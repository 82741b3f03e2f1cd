#pragma once
// The value layout of a controller's clips: the union of every clip's bindings laid out once
// as one value array (which values exist, of which type and at which index, which transform
// values never change), and per clip where in its sampled curves each value comes from. Built
// when a controller loads or an animator binds, immutable afterwards, read every frame.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Kelvo/BlendTree.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"
#include "Runtime/Animator/Kelvo/StateMachine.h"

class AnimationClip;

namespace Kelvo
{
struct ControllerConstant;
struct ClipMemory;
struct ClipOutput;
struct ValueArrayConstant;
struct ValueArrayMask;

// A transform value: the path hash of its transform and what it animates (1 position,
// 2 rotation, 3 scale).
struct TransformBinding
{
    uint32_t m_Path = 0;
    uint32_t m_Attribute = 0;
};

// Where one clip's sampled curves go. Maps hold, per value of their type, the index of the
// value's first curve in the clip, or -1. Indices are 32-bit so that no clip size wraps them.
struct ClipValueMap
{
    const ClipMuscleConstant* m_Clip = nullptr; // null when the clip is missing or has no muscle clip
    int32_t m_ClipIndex = -1;
    int32_t m_CurveCount = 0;
    int32_t* m_PositionMap = nullptr;
    int32_t* m_RotationMap = nullptr;
    int32_t* m_ScaleMap = nullptr;
    int32_t* m_FloatMap = nullptr;
    int32_t* m_ReferenceMap = nullptr;
    // The clip's object-reference table: a reference curve's sampled value indexes it.
    const int32_t* m_ReferenceTable = nullptr;
    uint32_t m_ReferenceTableCount = 0;
};

struct ClipBindingSet
{
    uint32_t m_BlendSlotCount = 2;
    uint32_t m_LayerCount = 0;
    uint32_t m_ClipCount = 0;
    ClipValueMap* m_Clips = nullptr;
    // The same clips as the state machines hand them to their blend trees.
    AnimationSetClip* m_ClipList = nullptr;
    uint32_t m_ParameterCount = 0;
    int32_t* m_ParameterMap = nullptr; // per controller parameter, the float value animating it, else -1
    ValueArrayConstant* m_ValueConstant = nullptr;
    ValueArrayMask** m_LayerMasks = nullptr; // per layer, the values it may write
    bool* m_LayerMaskAll = nullptr;          // per layer, its mask lets every value through
    int32_t m_GravityWeightIndex = -1;
    int32_t m_ReferenceStride = 4;

    AnimationSetClipList ClipList() const { return {m_ClipList, m_ClipCount}; }
};

// Per-clip sampling memory and the one output they share.
struct AnimationSetClipMemory
{
    uint32_t m_ClipCount = 0;
    ClipMemory** m_Memories = nullptr;
    ClipOutput* m_Output = nullptr;
    uint32_t m_OutputCount = 0;
};

struct AnimationSetBindings
{
    uint64_t m_FloatCount = 0;
    GenericBinding* m_FloatBindings = nullptr; // float value k is binding k
    uint64_t m_ReferenceCount = 0;
    GenericBinding* m_ReferenceBindings = nullptr;
    uint64_t m_AnimatedTransformCount = 0; // the animated transform bindings come first
    uint64_t m_TransformCount = 0;
    TransformBinding* m_TransformBindings = nullptr;
    uint64_t m_ConstantValueCount = 0;
    // The constant transform bindings' values in transform order: 3 floats a position or
    // scale, 4 a rotation.
    float* m_ConstantValues = nullptr;
    ClipBindingSet* m_ClipSet = nullptr;

    // Null for a null constant. Clips are instance IDs, resolved (and loaded) here; one that
    // does not resolve keeps its place with an empty map.
    static AnimationSetBindings* Build(const ControllerConstant* constant, const std::vector<int>& clips,
                                       memory::Allocator& allocator);
    // The same from clips already at hand (null entries contribute nothing).
    static AnimationSetBindings* BuildFromClips(const ControllerConstant* constant, AnimationClip* const* clips,
                                                uint32_t clipCount, memory::Allocator& allocator);
    static ClipBindingSet* CreateClipBindings(const ControllerConstant& constant, uint32_t clipCount,
                                              memory::Allocator& allocator);
    static void DestroyClipBindings(ClipBindingSet* set, memory::Allocator& allocator);
    static void Free(AnimationSetBindings* bindings, memory::Allocator& allocator);

    // Sampling memory per clip with a muscle clip: for its stored curve count, or for all its
    // curves when `useStoredCurveCounts` is false.
    static AnimationSetClipMemory* CreateClipMemory(const ClipBindingSet& set, bool useStoredCurveCounts,
                                                    memory::Allocator& allocator);
    static void DestroyClipMemory(AnimationSetClipMemory* memory, memory::Allocator& allocator);
};

// The strict order of the union; two bindings are one value when neither comes first.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b);
// Curves a binding takes in its clip: 3 for a transform position or scale, 4 for a rotation,
// else 1.
uint32_t GenericBindingCurveCount(const GenericBinding& binding);
} // namespace Kelvo
