/*
 * Connects skeletons, clips and transforms. Hierarchies are matched to a skeleton by extending a
 * path hash one name at a time and scoring each candidate root, while clip sampling offers the
 * clip to an Animator first and otherwise writes the curves straight to their targets. Bone
 * matrices come from the evaluated pose, or from a temporary default pose when there is none yet;
 * the job variant works from a prepared record instead. One shared module instance is registered
 * as the animation interface on creation and withdrawn before it is deleted.
 */
#include "Runtime/Animator/KelvoAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/VectorRoutines.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
// Owned by Create and Destroy; null before the first and after the second.
KelvoAnimation* g_KelvoAnimation = nullptr;

// Hashes the bare name, without any parent path. A null name is hashed with length 0, so strlen
// never sees it.
uint32_t NameCRC(const char* name)
{
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(name != nullptr ? strlen(name) : 0)));
}

const char* TransformName(const Transform& transform)
{
    GameObject* gameObject = const_cast<Transform&>(transform).GetGameObject();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

// Translation, normalised rotation and scale of a pose node as one matrix.
Matrix4x4f NodeMatrix(const Kelvo::xform& x)
{
    const Kelvo::float4 q = Kelvo::Normalize(x.q);
    Matrix4x4f m;
    m.SetTRS(Vector3f{x.t.x, x.t.y, x.t.z}, Quaternionf{q.x, q.y, q.z, q.w}, Vector3f{x.s.x, x.s.y, x.s.z});
    return m;
}

Matrix4x4f IdentityMatrix()
{
    Matrix4x4f m;
    m.SetIdentity();
    return m;
}

// Parents come before their children in the result. FindAvatarRootTransform relies on this order
// when scores tie.
void CollectDepthFirst(Transform& transform, std::vector<Transform*>& out)
{
    out.push_back(&transform);
    for (int i = 0; i < transform.GetChildCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectDepthFirst(*child, out);
}

// Skeleton nodes found below `node` in the hierarchy below `transform` (whose path hash from
// the candidate is `pathHash`). Matching children are looked for from the one after the last
// match, so ordered hierarchies match in one step each.
int CountMatches(const Kelvo::Skeleton& skeleton, int32_t node, Transform& transform, uint32_t pathHash)
{
    // The node's own name is not compared here: the caller has already paired it with the
    // transform. A skeleton node that finds no child adds nothing, and its subtree is not
    // searched.
    const Kelvo::Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    const int childCount = transform.GetChildCount();
    int matched = 0;
    int total = 0;
    for (uint32_t n = 0; n < skeleton.m_Count && childCount > 0; ++n)
    {
        if (nodes[n].m_ParentId != node)
            continue;
        for (int k = 0; k < childCount; ++k)
        {
            // The modulo wraps the search round so that children in a different order are still
            // found: with 3 children and 1 match so far, the tries are 1, 2, 0.
            Transform* child = transform.GetChild((matched + k) % childCount);
            if (child == nullptr)
                continue;
            // Path hashes are kept here as finished CRCs, while KelvoPathHash takes and returns
            // the inverted form, hence both inversions. The starting hash 0 becomes the initial
            // state, so first-level names get no leading slash.
            const uint32_t hash = ~KelvoPathHash(~pathHash, TransformName(*child));
            if (hash != ids[n])
                continue;
            ++matched;
            total += 1 + CountMatches(skeleton, static_cast<int32_t>(n), *child, hash);
            break;
        }
    }
    return total;
}

// Scores direct children alone, by bare name. An id that occurs twice in the list counts twice for
// a matching child.
int CountStrippedMatches(Transform& candidate, const uint32_t* nameIDs, uint32_t count)
{
    int total = 0;
    for (int i = 0; i < candidate.GetChildCount(); ++i)
        if (Transform* child = candidate.GetChild(i))
        {
            const uint32_t crc = NameCRC(TransformName(*child));
            for (uint32_t k = 0; k < count; ++k)
                total += nameIDs[k] == crc ? 1 : 0;
        }
    return total;
}

Animator* AsAnimator(Object& object) { return dynamic_cast<Animator*>(&object); }

// The legacy path: the clip's curves bound below the game object's transform, at time t.
void SampleLegacyCurves(Transform& root, AnimationClip& clip, float t)
{
    // Curves with fewer than two keys are skipped throughout, so their targets keep their present
    // values. An empty path means the root itself, and a path that finds no transform is passed
    // over.
    for (const QuaternionCurve& c : clip.GetRotationCurves())
    {
        if (c.curve.keys.size() < 2)
            continue;
        Transform* target = c.path.empty() ? &root : root.FindByPath(c.path.c_str());
        if (target == nullptr)
            continue;
        Quaternionf q = EvaluateRotationCurve(c.curve, t);
        // The test below is written as a negated >= because comparisons with NaN are false: a
        // plain "less than" would let a NaN length through to the division.
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A vanished or non-number rotation stores the identity, as the rotation setter does.
        q = !(length >= 0.00001f) ? Quaternionf{0.0f, 0.0f, 0.0f, 1.0f}
                              : Quaternionf{q.x / length, q.y / length, q.z / length, q.w / length};
        target->StoreLocalRotation(q);
        target->OnAfterLoad(0);
    }
    for (const Vector3Curve& c : clip.GetPositionCurves())
    {
        if (c.curve.keys.size() < 2)
            continue;
        if (Transform* target = c.path.empty() ? &root : root.FindByPath(c.path.c_str()))
        {
            target->StoreLocalPosition(EvaluateVector3Curve(c.curve, t));
            target->OnAfterLoad(0);
        }
    }
    for (const Vector3Curve& c : clip.GetScaleCurves())
    {
        if (c.curve.keys.size() < 2)
            continue;
        if (Transform* target = c.path.empty() ? &root : root.FindByPath(c.path.c_str()))
        {
            target->StoreLocalScale(EvaluateVector3Curve(c.curve, t));
            target->OnAfterLoad(0);
        }
    }
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    for (FloatCurve& c : clip.GetFloatCurves())
    {
        if (c.curve.GetKeyCount() < 2)
            continue;
        Transform* target = c.path.empty() ? &root : root.FindByPath(c.path.c_str());
        if (target == nullptr)
            continue;
        GenericBinding generic;
        generic.path = c.path.empty() ? 0 : AnimationAttributeHash(c.path);
        generic.script = c.script;
        generic.classID = static_cast<uint16_t>(c.classID);
        // Custom attributes fill the binding themselves; the plain name hash is used when the
        // registry does not recognise the attribute.
        if (!registry.ParseCustomAttribute(c.classID, c.attribute, false, generic))
            generic.attribute = AnimationAttributeHash(c.attribute);
        BoundCurve bound;
        if (c.classID == GameObject::kClassId && c.attribute == "m_IsActive")
        {
            // Named by text, the activity binds on the root too: nothing iterates bindings here.
            bound.targetType = kBindGameObjectActive;
            bound.targetObject = target->GetGameObject();
        }
        else if (registry.BindFloat(generic, *target, bound) == -1)
            continue;
        // The activity case above skips BindFloat and may have found no game object, so its target
        // is checked here before the value is set.
        if (bound.targetType == kUnbound || (bound.targetType == kBindGameObjectActive && bound.targetObject == nullptr))
            continue;
        bound.SetFloatValue(c.curve.Evaluate(t));
        // One sampling is not a stream of frames: a written field is announced, changed or not.
        if ((bound.targetType == kBindFieldFloat || bound.targetType == kBindFieldBool) && bound.targetObject != nullptr)
            BoundCurve::NotifyTarget(*bound.targetObject);
    }
}
} // namespace

// Extends a running path hash by one name. The state is the inverted CRC, and the all-ones state
// means an empty path, which takes no separator. Feeding "Hips" and then "Spine" from that state
// gives the inverted CRC of "Hips/Spine". A null name counts as empty.
uint32_t KelvoPathHash(uint32_t state, const char* name)
{
    const char* text = name != nullptr ? name : "";
    uLong crc = ~state;
    if (state != 0xFFFFFFFFu)
        crc = crc32(crc, reinterpret_cast<const Bytef*>("/"), 1);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(strlen(text)));
    return ~static_cast<uint32_t>(crc);
}

// Returns null when no candidate scores above 0. With a transform hierarchy the score counts
// skeleton nodes matched by path; without one it counts direct children whose names are in
// nameIDs.
Transform* FindAvatarRootTransform(const Kelvo::Skeleton& skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                                   Transform& start, bool hasTransformHierarchy)
{
    std::vector<Transform*> candidates;
    CollectDepthFirst(start, candidates);
    const uint32_t idCount = std::min(nameIDCount, skeleton.m_Count);
    Transform* best = nullptr;
    int bestScore = 0;
    // The scan may stop early: with 10 candidates and a best score of 7, it ends after index 2,
    // since 10 - 2 - 1 = 7 candidates remain.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const int score = hasTransformHierarchy ? (skeleton.m_Count > 0 ? CountMatches(skeleton, 0, *candidates[i], 0) : 0)
                                                : CountStrippedMatches(*candidates[i], nameIDs, idCount);
        // The strict comparison keeps the earlier candidate on a tie, so an ancestor wins over its
        // descendants.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // No later candidate can have more descendants to match than there are candidates left.
        if (bestScore > 0 && static_cast<size_t>(bestScore) >= candidates.size() - i - 1)
            break;
    }
    return best;
}

void SampleAnimationClip(GameObject& gameObject, AnimationClip& clip, int wrapMode, float time)
{
    // The wrapped time serves the direct curve path below, which is also taken when the Animator
    // declines the clip.
    const float t = WrapAnimationTime(clip.GetRange(), wrapMode, time);
    // An Animator takes its own clips (unwrapped: its state loops them as the clip says).
    if (auto* animator = dynamic_cast<Animator*>(gameObject.FindComponentDerived(Animator::kClassId)))
        if (animator->SampleClip(clip, time))
            return;
    if (auto* root = dynamic_cast<Transform*>(gameObject.GetTransform()))
        SampleLegacyCurves(*root, clip, t);
}

// The module interface.

const Kelvo::SkeletonPose* KelvoAnimation::GetGlobalSkeletonPose(Object& object)
{
    Animator* animator = AsAnimator(object);
    return animator != nullptr ? animator->GetSkeletonPose() : nullptr;
}

// When this answers false, nothing has been written to the output. Indices must lie within the
// evaluated pose, whose nodes are read directly.
bool KelvoAnimation::GetBoneMatrices(Object& object, const uint16_t* nodeIndices, int count, Matrix4x4f* out)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr)
        return false;
    if (const Kelvo::SkeletonPose* pose = GetGlobalSkeletonPose(object))
    {
        for (int i = 0; i < count; ++i)
            out[i] = NodeMatrix(pose->m_X.Get()[nodeIndices[i]]);
        return true;
    }
    // Not evaluated yet: the avatar's default pose under the Animator's transform.
    const Kelvo::AvatarConstant* avatar = animator->GetAvatarConstant();
    if (avatar == nullptr && animator->GetAvatar() != nullptr)
        avatar = animator->GetAvatar()->GetAvatarConstant();
    // A constant without a skeleton or default pose has nothing to pose: reading them would dereference null.
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull() || avatar->m_DefaultPose.IsNull())
        return false;
    const Kelvo::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    Kelvo::memory::KelvoAllocator allocator(Kelvo::memory::kAnimationLabel);
    Kelvo::SkeletonPose* pose = Kelvo::SkeletonPose::Create(skeleton, allocator);
    if (pose == nullptr)
        return false;
    // The root is overwritten and the pose converted in place below, so this works on a copy and
    // leaves the avatar's default pose as it was.
    Kelvo::SkeletonPose::Copy(*avatar->m_DefaultPose, *pose);
    if (Transform* root = animator->GetOwnTransform(); root != nullptr && pose->m_Count > 0)
    {
        // The Animator's world transform replaces the root node's default values instead of
        // combining with them. The conversion to global then carries it down to the other nodes.
        const Vector3f p = root->GetPosition();
        const Quaternionf q = root->GetRotation();
        const Vector3f s = root->GetWorldScaleLossy();
        pose->m_X.Get()[0] = Kelvo::xform{{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, q.w}, {s.x, s.y, s.z, 1.0f}};
    }
    Kelvo::SkeletonPose::LocalToGlobal(skeleton, *pose, *pose);
    // An index beyond the pose yields the identity matrix, so every output entry is written.
    for (int i = 0; i < count; ++i)
        out[i] = nodeIndices[i] < pose->m_Count ? NodeMatrix(pose->m_X.Get()[nodeIndices[i]]) : IdentityMatrix();
    // The pose goes back to the allocator that created it, once the matrices have been copied out.
    Kelvo::SkeletonPose::Destroy(pose, allocator);
    return true;
}

IAnimation::BoneMatrixJob KelvoAnimation::GetBoneMatrixJob() { return &ComputeBoneMatricesJob; }

// Translates bone hashes to node indices for an Animator without a transform hierarchy, and
// answers false for one that has it. The first unknown hash ends the loop with an error, leaving
// the entries before it already written.
bool KelvoAnimation::MapBoneHashes(Object& object, const uint32_t* hashes, int count, int16_t* nodeIndices)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const Kelvo::AvatarConstant* avatar = animator->GetAvatarConstant();
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return false;
    // An empty request succeeds, but not before the Animator and its skeleton have been checked.
    if (count == 0)
        return true;
    const Kelvo::Skeleton& skeleton = *avatar->m_AvatarSkeleton;
    for (int i = 0; i < count; ++i)
    {
        const int32_t node = Kelvo::Skeleton::FindNodeByID(skeleton, hashes[i]);
        if (node == -1)
        {
            Avatar* asset = animator->GetAvatar();
            const std::string text = FormatString(
                "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated "
                "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
                asset != nullptr ? asset->GetName() : "");
            ErrorStringObject(text, asset != nullptr ? asset->GetInstanceID() : 0);
            return false;
        }
        // Indices are narrowed to 16 bits, so a node index has to stay at or below 32767.
        nodeIndices[i] = static_cast<int16_t>(node);
    }
    return true;
}

// Repeated calls keep the existing instance and register it again.
void KelvoAnimation::Create()
{
    if (g_KelvoAnimation == nullptr)
        g_KelvoAnimation = new KelvoAnimation();
    SetAnimationInterface(g_KelvoAnimation);
}

void KelvoAnimation::Destroy()
{
    // The interface is cleared before the delete so that it does not point at a freed object, and
    // is left alone if another implementation has been registered since.
    if (GetAnimationInterface() == g_KelvoAnimation)
        SetAnimationInterface(nullptr);
    delete g_KelvoAnimation;
    g_KelvoAnimation = nullptr;
}

// The record and the arrays it points to must stay alive until the job has run, and the output
// needs room for count matrices.
void* ComputeBoneMatricesJob(void* data)
{
    const BoneMatrixJobRecord& record = *static_cast<const BoneMatrixJobRecord*>(data);
    for (int32_t i = 0; i < record.count; ++i)
        record.output[i] = NodeMatrix(record.globalPose->m_X.Get()[record.nodeIndices[i]]);
    // The output array doubles as working storage: it holds the node matrices from the loop, then
    // serves as both input and destination of the multiplication.
    MultiplyMatrices4x4(record.baseMatrix, record.output, record.bindPoses, record.output, record.count);
    return nullptr;
}
