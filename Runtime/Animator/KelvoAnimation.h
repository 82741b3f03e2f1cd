#pragma once
// What other modules reach of the animator without a component's own update: sampling a clip
// onto a game object once, the running path hash of every transform binding, the search for
// the transform an avatar belongs to, and the animation module interface through which skinned
// meshes take their bones from an Animator whose transform hierarchy was stripped.
#include <cstdint>

#include "Runtime/Core/ModuleInterfaces.h"

class AnimationClip;
class Animator;
namespace Movra
{
class GameObject;
}
using Movra::GameObject;
class Transform;
namespace Kelvo
{
struct Skeleton;
}

// Poses a game object with a clip at a time: through its Animator when it has one that takes
// the clip, else through the clip's curves below its transform.
void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, int wrapMode, float time);

// The running path hash: 0xFFFFFFFF is the state before any name; a later name is joined
// with "/". The path hash of a transform is the inverse of its final state (the root's is 0).
uint32_t KelvoPathHash(uint32_t state, const char* name);

// The transform below (or at) `start` whose hierarchy matches the avatar skeleton best, or
// null when none matches at all. `nameIDs`/`nameIDCount` are the avatar's skeleton name ids,
// used when the hierarchy was stripped.
Transform* FindAvatarRootTransform(const Kelvo::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                                   Transform& start, bool hasTransformHierarchy);

// The module interface; one instance exists from the Animator class start-up to its clean-up.
class KelvoAnimation final : public IAnimation
{
public:
    const Kelvo::SkeletonPose* GetGlobalSkeletonPose(Object& animator) override;
    bool GetBoneMatrices(Object& animator, const uint16_t* nodeIndices, int count, Matrix4x4f* out) override;
    BoneMatrixJob GetBoneMatrixJob() override;
    bool MapBoneHashes(Object& animator, const uint32_t* hashes, int count, int16_t* nodeIndices) override;

    static void Create();
    static void Destroy();
};

// The bone-matrix job: `record` is a BoneMatrixJobRecord; answers null.
void* ComputeBoneMatricesJob(void* record);
