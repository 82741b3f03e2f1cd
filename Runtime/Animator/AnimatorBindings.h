#pragma once
// An animation set tied to an animator's hierarchy: each transform value gets its Transform,
// each float or object-reference value its bound property, each avatar skeleton node its
// Transform, and defaults are read from the scene. A full hierarchy binds transforms by path;
// a stripped one binds the avatar skeleton and poses its few exposed transforms. The writers
// put an evaluated value array back into the scene every frame.
#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animator/Kelvo/KelvoMemory.h"

class Transform;

namespace Kelvo
{
struct AnimationSetBindings;
struct AvatarConstant;
struct ClipBindingSet;
struct ControllerConstant;
struct SkeletonPose;
struct ValueArray;
struct ValueArrayConstant;

// One transform of the hierarchy as a binding pass lists it.
struct BoundTransform
{
    uint32_t m_PathHash = 0; // 0 the root, else the "/"-joined names' running CRC-32
    Transform* m_Transform = nullptr;
    int32_t m_NodeIndex = -1; // the avatar skeleton node of the path, -1 when none
};

// The value indices that drive one skeleton node, -1 for a kind that none drives.
struct NodeBindingIndices
{
    int32_t m_Position = -1;
    int32_t m_Rotation = -1;
    int32_t m_Scale = -1;
};

// The value layout actually evaluated for one animator.
struct AnimatorBindingConstant
{
    ValueArrayConstant* m_ValueConstant = nullptr; // the set's, cut after the dropped constants
    ValueArray* m_DefaultValues = nullptr;
    uint32_t m_NodeCount = 0;
    NodeBindingIndices* m_NodeValueMap = nullptr; // null without an avatar skeleton
    uint32_t m_LayerCount = 0;
    // Per layer: its skeleton mask names the avatar's root-motion node with a positive weight.
    bool* m_LayerRootFlags = nullptr;
    const AvatarConstant* m_Avatar = nullptr;
    const ControllerConstant* m_Controller = nullptr;
    const ClipBindingSet* m_ClipSet = nullptr;

    static void Destroy(AnimatorBindingConstant* constant, memory::Allocator& allocator);
};

struct AnimatorGenericBindings
{
    uint64_t m_TransformCount = 0; // the transform values written
    BoundCurve* m_TransformCurves = nullptr; // kind 1-3; target object the Transform or null
    uint64_t m_FloatCount = 0;
    BoundCurve* m_FloatCurves = nullptr;
    uint64_t m_ReferenceCount = 0;
    BoundCurve* m_ReferenceCurves = nullptr;
    int32_t m_TransformChangeFlags = 0; // 0, 3, or 11 with a scale bound
    bool m_UsesSetters = false; // a RectTransform is bound: all transforms go through comparing setters
    AnimatorBindingConstant* m_BindingConstant = nullptr;
    bool m_AllConstantsDropped = false;
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;

    // Binds by path on a full hierarchy (the animator keeps its transforms).
    static AnimatorGenericBindings* Create(const AnimationSetBindings& set, Transform& root,
                                           const AvatarConstant* avatar, const ControllerConstant* controller,
                                           bool allowConstantOptimization, memory::Allocator& allocator);
    // Binds through the avatar skeleton on a stripped hierarchy: transform values drive
    // skeleton nodes, no transform curves exist.
    static AnimatorGenericBindings* CreateForSkeleton(const AnimationSetBindings& set, Transform& root,
                                                      const AvatarConstant* avatar,
                                                      const ControllerConstant* controller,
                                                      bool allowConstantOptimization, memory::Allocator& allocator);
    static void Destroy(AnimatorGenericBindings* bindings, memory::Allocator& allocator);
    // Removes the destroyed-object callbacks from every bound target.
    static void UnregisterTargets(AnimatorGenericBindings& bindings);
};

struct AvatarBindingTarget
{
    Transform* m_Transform = nullptr;
    int32_t m_NodeIndex = -1;
    int32_t m_PoseNodeIndex = -1; // the skeleton node whose global pose it copies
};

struct AvatarBindings
{
    uint32_t m_NodeCount = 0; // 0 in the stripped shape
    Transform** m_NodeTransforms = nullptr;
    int32_t m_Flags = 0; // 3 when a node transform is bound
    uint64_t m_TargetCount = 0; // stripped shape only
    AvatarBindingTarget* m_Targets = nullptr;

    static AvatarBindings* CreateSkeletonTransforms(Transform& root, const AvatarConstant* avatar,
                                                    memory::Allocator& allocator);
    static AvatarBindings* CreateWithRenderers(Transform& root, const AvatarConstant* avatar,
                                               memory::Allocator& allocator);
    static void Destroy(AvatarBindings* bindings, memory::Allocator& allocator);
    static void UnregisterTransforms(AvatarBindings& bindings);
};

namespace GenericBindings
{
// Lists transform and, depth first in child order, every descendant. The node of a path is
// the avatar skeleton node with that id (skeleton-id mode) or its position among the avatar's
// skeleton name ids.
void BindTransformPath(Transform& transform, uint32_t pathHash, std::vector<BoundTransform>& list,
                       const AvatarConstant* avatar, bool useSkeletonIds);
// The hash of a child below a parent of the given path hash (0 the root).
uint32_t ChildPathHash(uint32_t parentHash, const char* name);
// The smallest count of transform bindings after which every constant value equals the scene.
uint64_t CountChangedConstants(const AnimationSetBindings& set, const std::vector<BoundTransform>& list,
                               const std::vector<int32_t>& found, const AvatarConstant* avatar, bool useSkeletonIds);

// Writers. Rotations are normalised before they are written; no notification is sent by the
// transform writer (NotifyTransformsChanged sends one per root).
void WriteTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values, const Transform* skip);
bool HasRootValues(const AnimatorGenericBindings& bindings);
void WriteRootValues(const AnimatorGenericBindings& bindings, const ValueArray& values, Transform& root);
void WriteFloatValues(const AnimatorGenericBindings& bindings, const ValueArray& values);
void WritePPtrValues(const AnimatorGenericBindings& bindings, const ValueArray& values);
void NotifyTransformsChanged(Transform& root, const AnimatorGenericBindings& bindings,
                             const AvatarBindings* avatarBindings);
} // namespace GenericBindings

namespace SkeletonBindings
{
// Local translation and rotation of nodes 1.. into their transforms (node 0 is never written).
void WritePositions(const AvatarBindings& bindings, const SkeletonPose& localPose);
// World position and rotation of each exposed target from the global skeleton pose.
void WritePose(const AvatarBindings& bindings, const SkeletonPose& globalPose);
} // namespace SkeletonBindings
} // namespace Kelvo
