/*
 * Ties the values a controller's clips animate to the transforms, float properties and object
 * references of a scene hierarchy, and writes evaluated values back to them. Creation flattens the
 * hierarchy into a list keyed by path hash, looks the bindings up in it, numbers the transform
 * values separately per value type and reads starting values from the scene or the avatar's pose.
 * The writers depend on that same numbering, so the two sides have to change together. Records
 * register themselves on their targets for destruction events, and their Destroy functions take
 * those registrations back before the memory goes. One creation routine serves both a full
 * hierarchy and a stripped one, where the avatar's skeleton stands in for the missing transforms.
 */
#include "Runtime/Animator/AnimatorBindings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <zlib.h>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/KelvoMath.h"
#include "Runtime/Animator/Kelvo/Skeleton.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/Transform.h"

namespace Kelvo
{
namespace
{
constexpr int kBindRectTransformClassId = 224;
constexpr int kBindSkinnedMeshClassId = 137;
// A constant curve component counts as equal to the current value when they differ by less than
// this: 1.0 against 1.000001 is equal, 1.0 against 1.0001 is a change.
constexpr float kBindConstantTolerance = 0.00001f;

// Returns null for a count of zero as well as for a failed allocation, so callers set their stored
// count to 0 whenever they get null. Items are value-initialised, and the alignment is raised to
// at least 8 bytes.
template <class T>
T* BindAllocItems(memory::Allocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    T* items = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T)));
    for (uint64_t i = 0; items != nullptr && i < count; ++i)
        new (&items[i]) T();
    return items;
}

// Releases the storage without running destructors, so it suits only item types that own nothing
// themselves.
template <class T>
void BindFreeItems(memory::Allocator& allocator, T* items)
{
    if (items != nullptr)
        allocator.Deallocate(items);
}

// Null when the allocator fails. The record starts with its members at their defaults, which is
// what lets BindCreateGeneric hand a half-filled record to Destroy.
template <class T>
T* BindNewRecord(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    return storage ? new (storage) T() : nullptr;
}

const Skeleton* BindAvatarSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// Linear search of the avatar's name id array; the first match wins and -1 means no such node.
// BindTransformPath passes path hashes here and CreateWithRenderers passes a mesh's root bone
// hash.
int32_t BindNameIdIndex(const AvatarConstant* avatar, uint32_t hash)
{
    if (avatar == nullptr)
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDArray.size(); ++i)
        if (avatar->m_SkeletonNameIDArray[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// The first match wins. Two siblings with the same name produce the same path hash, so the one
// listed earlier, which is the earlier child, receives the binding and the other stays untouched.
int32_t BindFindPath(const std::vector<BoundTransform>& list, uint32_t path)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].m_PathHash == path)
            return static_cast<int32_t>(i);
    return -1;
}

float4 BindNormalizedRotation(const float4& q)
{
    return lanes::Store(lanes::QuatNormalize(lanes::Load(q)));
}

Vector3f BindVector(const float4& v) { return Vector3f(v.x, v.y, v.z); }
// Normalises on the way out, since an evaluated rotation that was mixed from several values need
// not have unit length when it reaches a transform.
Quaternionf BindQuaternion(const float4& q)
{
    const float4 n = BindNormalizedRotation(q);
    return Quaternionf(n.x, n.y, n.z, n.w);
}

bool BindIsRectTransform(const Transform& transform)
{
    return transform.GetClassIdOfInstance() == kBindRectTransformClassId;
}

// The comparing setters: a value that moved past the transform's tolerance is stored with its
// change bit raised; nothing is sent from here (the writers may run on worker threads).
void BindSetPositionIfChanged(Transform& transform, const Vector3f& v) { transform.SetLocalPositionDeferred(v); }
void BindSetRotationIfChanged(Transform& transform, const Quaternionf& q) { transform.SetLocalRotationDeferred(q); }
void BindSetScaleIfChanged(Transform& transform, const Vector3f& v) { transform.SetLocalScaleDeferred(v); }

// Stores one transform value in the style the bindings ask for; direct stores always raise the
// transform's pending change bits, sent later by one notification per root.
void BindWriteTransformValue(Transform& transform, int kind, const float4& value, bool useSetters)
{
    // A kind that is none of the three transform attributes is ignored without an error.
    switch (kind)
    {
    case kBindLocalPosition:
        if (useSetters)
            BindSetPositionIfChanged(transform, BindVector(value));
        else
            transform.StoreLocalPositionDeferred(BindVector(value));
        break;
    case kBindLocalRotation:
        if (useSetters)
            BindSetRotationIfChanged(transform, BindQuaternion(value));
        else
            transform.StoreLocalRotationDeferred(BindQuaternion(value));
        break;
    case kBindLocalScale:
        if (useSetters)
            BindSetScaleIfChanged(transform, BindVector(value));
        else
            transform.StoreLocalScaleDeferred(BindVector(value));
        break;
    default: break;
    }
}

// Picks the typed array a kind lives in. The count is set on every path, to 0 for an unknown kind,
// so a caller can bound its index by it; the pointer can still be null and needs its own test.
const float4* BindValuesOfKind(const ValueArray& values, int kind, uint32_t& count)
{
    switch (kind)
    {
    case kBindLocalPosition: count = values.m_PositionCount; return values.m_PositionValues.Get();
    case kBindLocalRotation: count = values.m_QuaternionCount; return values.m_QuaternionValues.Get();
    case kBindLocalScale: count = values.m_ScaleCount; return values.m_ScaleValues.Get();
    default: count = 0; return nullptr;
    }
}

// Casting const away is legitimate here because the array itself came in as non-const.
float4* BindMutableValuesOfKind(ValueArray& values, int kind, uint32_t& count)
{
    return const_cast<float4*>(BindValuesOfKind(values, kind, count));
}

// Resets the whole curve, type included. Float and reference curves share their position with
// their value, so a cleared entry shifts none of its neighbours.
void BindClearCurvesOf(BoundCurve* curves, uint64_t count, const Object* object)
{
    for (uint64_t i = 0; i < count; ++i)
        if (curves[i].targetObject == object)
            curves[i] = BoundCurve();
}

// Called by an object this record watches. The user data is the raw address of the record, so the
// record must stay in place and alive until UnregisterTargets has run.
void OnGenericBindingTargetEvent(void* userData, Object* object, int eventNumber)
{
    if (eventNumber != kObjectEventWillDestroy)
        return;
    AnimatorGenericBindings& bindings = *static_cast<AnimatorGenericBindings*>(userData);
    // A transform curve keeps its kind, so that the curves after it keep their value indices.
    for (uint64_t i = 0; i < bindings.m_TransformCount; ++i)
        if (bindings.m_TransformCurves[i].targetObject == object)
            bindings.m_TransformCurves[i].targetObject = nullptr;
    BindClearCurvesOf(bindings.m_FloatCurves, bindings.m_FloatCount, object);
    BindClearCurvesOf(bindings.m_ReferenceCurves, bindings.m_ReferenceCount, object);
}

void OnAvatarBindingTargetEvent(void* userData, Object* object, int eventNumber)
{
    if (eventNumber != kObjectEventWillDestroy)
        return;
    // Entries are set to null and not removed: m_NodeTransforms is indexed by skeleton node, and
    // the pose writers pass over null entries.
    AvatarBindings& bindings = *static_cast<AvatarBindings*>(userData);
    for (uint32_t i = 0; i < bindings.m_NodeCount; ++i)
        if (bindings.m_NodeTransforms[i] == object)
            bindings.m_NodeTransforms[i] = nullptr;
    for (uint64_t i = 0; i < bindings.m_TargetCount; ++i)
        if (bindings.m_Targets[i].m_Transform == object)
            bindings.m_Targets[i].m_Transform = nullptr;
}

// Several curves can share one target, such as position and rotation of the same transform. The
// FindEvent test keeps this to one registration per object and record.
void BindWatch(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object != nullptr && !object->FindEvent(callback, userData))
        object->AddEvent(callback, userData);
}

// Called once per curve, so an object registered once may come through here several times.
// BindCreateGeneric's failure path also gets here before anything was registered. RemoveEvent
// therefore has to accept a pair that is not there.
void BindUnwatch(Object* object, ObjectEventCallback callback, void* userData)
{
    if (object != nullptr)
        object->RemoveEvent(callback, userData);
}

void BindWatchCurves(BoundCurve* curves, uint64_t count, AnimatorGenericBindings& bindings)
{
    for (uint64_t i = 0; i < count; ++i)
        BindWatch(curves[i].targetObject, &OnGenericBindingTargetEvent, &bindings);
}

void BindUnwatchCurves(BoundCurve* curves, uint64_t count, AnimatorGenericBindings& bindings)
{
    for (uint64_t i = 0; i < count; ++i)
        BindUnwatch(curves[i].targetObject, &OnGenericBindingTargetEvent, &bindings);
}

// The local transform of a node in the avatar's own skeleton pose (the scene of a stripped
// hierarchy); false without one.
bool BindAvatarNodeX(const AvatarConstant* avatar, int32_t node, xform& x)
{
    // The node index is checked against the pose's own count, since the index comes from the
    // skeleton, which is a separate record.
    const SkeletonPose* pose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    if (pose == nullptr || node < 0 || uint32_t(node) >= pose->m_Count)
        return false;
    x = pose->m_X.Get()[node];
    return true;
}

// Lays a scene value out as the value arrays hold it: w is 1 for a scale and 0 for a position.
// BindPoseValue uses the same layout, so defaults look alike whichever source they came from.
float4 BindSceneValue(const Transform& transform, uint32_t attribute)
{
    switch (attribute)
    {
    case kBindLocalRotation:
    {
        const Quaternionf& q = transform.GetLocalRotation();
        return {q.x, q.y, q.z, q.w};
    }
    case kBindLocalScale:
    {
        const Vector3f& s = transform.GetLocalScale();
        return {s.x, s.y, s.z, 1.0f};
    }
    default:
    {
        const Vector3f& p = transform.GetLocalPosition();
        return {p.x, p.y, p.z, 0.0f};
    }
    }
}

float4 BindPoseValue(const xform& x, uint32_t attribute)
{
    switch (attribute)
    {
    case kBindLocalRotation: return x.q;
    case kBindLocalScale: return {x.s.x, x.s.y, x.s.z, 1.0f};
    default: return {x.t.x, x.t.y, x.t.z, 0.0f};
    }
}

// The mesh of a skinned mesh renderer, read through its stored "m_Mesh" reference so that the
// animation module needs nothing of the renderer's class.
const Mesh* BindSkinnedMeshOf(Component& renderer)
{
    TypeTreeNode root;
    GenerateTypeTree(renderer, root, 0);
    const TypeTreeNode* field = root.FindChildByPath("m_Mesh");
    // The declared type is compared before the bytes are read: the copy below takes the first four
    // bytes of the field as an instance id, which would be meaningless for a field of another
    // type.
    if (field == nullptr || field->m_DirectPtr == nullptr || field->m_Type != "PPtr<Mesh>")
        return nullptr;
    int32_t instanceID = 0;
    memcpy(&instanceID, field->m_DirectPtr, sizeof(instanceID));
    return PPtr<Mesh>(instanceID).Get();
}

// The slot is the attribute value minus one. WriteTransformValues and WriteRootValues convert
// between the two with that arithmetic, so the order position, rotation, scale has to be the same
// in all three places.
int BindTypeSlot(uint32_t attribute)
{
    return attribute == kBindLocalPosition ? 0 : attribute == kBindLocalRotation ? 1 : 2;
}

// Shared by both shapes of the generic bindings.
AnimatorGenericBindings* BindCreateGeneric(const AnimationSetBindings& set, Transform& root,
                                           const AvatarConstant* avatar, const ControllerConstant* controller,
                                           bool allowOptimization, bool skeletonShape, memory::Allocator& allocator)
{
    // Without a clip set and its value constant there is nothing to number the values by, so
    // creation ends with null before anything is allocated.
    const ClipBindingSet* clipSet = set.m_ClipSet;
    if (clipSet == nullptr || clipSet->m_ValueConstant == nullptr)
        return nullptr;
    AnimatorGenericBindings* bindings = BindNewRecord<AnimatorGenericBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;

    // 1. The hierarchy, and each transform binding's first list entry.
    std::vector<BoundTransform> list;
    GenericBindings::BindTransformPath(root, 0, list, avatar, !skeletonShape);
    const Skeleton* skeleton = BindAvatarSkeleton(avatar);
    // Runs parallel to the set's transform bindings and holds the list index of each, or -1 where
    // the hierarchy has no such path.
    std::vector<int32_t> found(set.m_TransformCount, -1);
    for (uint64_t i = 0; i < set.m_TransformCount; ++i)
        found[i] = BindFindPath(list, set.m_TransformBindings[i].m_Path);

    // 2. How many transform bindings are written.
    uint64_t written = set.m_TransformCount;
    // The set lists animated transforms first and constant ones after them, and what gets written
    // is a prefix of that list. With 10 bindings of which 7 are animated, and binding 8 the last
    // constant that differs from the scene, written becomes 9 and only binding 9 is dropped.
    if (allowOptimization)
        written = GenericBindings::CountChangedConstants(set, list, found, avatar, !skeletonShape);
    // Also true for a set that has no constant transforms, as long as the optimisation was
    // allowed.
    bindings->m_AllConstantsDropped = allowOptimization && written == set.m_AnimatedTransformCount;

    // 3. Transform curves (full hierarchy only) with their value indices.
    std::vector<int32_t> valueIndex(written, -1);
    // One counter per value type, because positions, rotations and scales sit in separate arrays.
    // Bindings in the order position, rotation, position, scale get the indices 0, 0, 1, 0.
    int32_t running[3] = {0, 0, 0};
    if (!skeletonShape)
    {
        bindings->m_TransformCount = written;
        bindings->m_TransformCurves = BindAllocItems<BoundCurve>(allocator, written);
        if (written != 0 && bindings->m_TransformCurves == nullptr)
            bindings->m_TransformCount = 0;
    }
    for (uint64_t i = 0; i < written; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        const int slot = BindTypeSlot(binding.m_Attribute);
        // The index is taken before the skeleton shape leaves the loop body, because step 6 and
        // the defaults need it in both shapes.
        valueIndex[i] = running[slot]++;
        if (skeletonShape || bindings->m_TransformCurves == nullptr)
            continue;
        BoundCurve& curve = bindings->m_TransformCurves[i];
        // The type is stored even when no target is found: WriteTransformValues counts curves by
        // type, and a curve without one would shift the value index of later curves of that type.
        curve.targetType = static_cast<int>(binding.m_Attribute);
        Transform* target = found[i] >= 0 ? list[found[i]].m_Transform : nullptr;
        curve.targetObject = target;
        if (target == nullptr)
            continue;
        // A single rect transform switches all transform curves of this record to the comparing
        // setters, not just its own.
        if (BindIsRectTransform(*target))
            bindings->m_UsesSetters = true;
        // NotifyTransformsChanged only tests these flags for being non-zero. The value for a
        // scale, 11, contains both bits of 3 and adds 8, so accumulating them with OR loses
        // nothing.
        bindings->m_TransformChangeFlags |= binding.m_Attribute == kBindLocalScale ? 11 : 3;
        // Remembers where the root's own values are, so that WriteRootValues can write them apart
        // from the rest while WriteTransformValues is told to skip the root.
        if (target == &root)
        {
            if (slot == 0)
                bindings->m_RootPositionIndex = valueIndex[i];
            else if (slot == 1)
                bindings->m_RootRotationIndex = valueIndex[i];
            else
                bindings->m_RootScaleIndex = valueIndex[i];
        }
    }

    // 4. Float and object-reference curves through the binding registry.
    AnimationBindingRegistry& registry = AnimationBindingRegistry::Get();
    // Finds the transform whose game object carries a float or reference binding. Null leaves that
    // curve in its default state.
    auto targetFor = [&](uint32_t path) -> Transform* {
        if (!skeletonShape)
        {
            const int32_t entry = BindFindPath(list, path);
            return entry >= 0 ? list[entry].m_Transform : nullptr;
        }
        // Stripped: the first listed transform of the path's skeleton node (a path that is no
        // node takes the first transform that is none either).
        const int32_t node = skeleton ? Skeleton::FindNodeByID(*skeleton, path) : -1;
        for (const BoundTransform& entry : list)
            if (entry.m_NodeIndex == node)
                return entry.m_Transform;
        return nullptr;
    };
    // The curves correspond one to one with the set's float bindings, and to the float values by
    // the same index. Bindings that find no target keep their place in the array for that reason.
    bindings->m_FloatCount = set.m_FloatCount;
    bindings->m_FloatCurves = BindAllocItems<BoundCurve>(allocator, set.m_FloatCount);
    if (bindings->m_FloatCurves == nullptr)
        bindings->m_FloatCount = 0;
    for (uint64_t i = 0; i < bindings->m_FloatCount; ++i)
        if (Transform* target = targetFor(set.m_FloatBindings[i].path))
            registry.BindFloat(set.m_FloatBindings[i], *target, bindings->m_FloatCurves[i]);
    bindings->m_ReferenceCount = set.m_ReferenceCount;
    bindings->m_ReferenceCurves = BindAllocItems<BoundCurve>(allocator, set.m_ReferenceCount);
    if (bindings->m_ReferenceCurves == nullptr)
        bindings->m_ReferenceCount = 0;
    for (uint64_t i = 0; i < bindings->m_ReferenceCount; ++i)
        if (Transform* target = targetFor(set.m_ReferenceBindings[i].path))
            registry.BindPPtr(set.m_ReferenceBindings[i], *target, bindings->m_ReferenceCurves[i]);

    // 5. The binding constant: the set's values without the dropped constant transforms.
    AnimatorBindingConstant* constant = BindNewRecord<AnimatorBindingConstant>(allocator);
    // Stored before the null test so that Destroy sees a consistent record on the failure path and
    // releases the curve arrays allocated so far.
    bindings->m_BindingConstant = constant;
    if (constant == nullptr)
    {
        AnimatorGenericBindings::Destroy(bindings, allocator);
        return nullptr;
    }
    const uint32_t allValues = clipSet->m_ValueConstant->m_ValueArray.size();
    // Only transform bindings are ever dropped. If the set has 12 of them and 9 are written, 3 are
    // dropped, and a value constant of 40 entries is cloned with a count of 37. This takes the
    // dropped constants to be the last entries of the value constant.
    const uint32_t dropped = static_cast<uint32_t>(set.m_TransformCount - written);
    constant->m_ValueConstant = ValueArrayConstant::Clone(*clipSet->m_ValueConstant, allValues - dropped, allocator);
    constant->m_DefaultValues =
        constant->m_ValueConstant ? ValueArray::CreateDefault(*constant->m_ValueConstant, allocator) : nullptr;
    // These three are borrowed. AnimatorBindingConstant::Destroy leaves them alone, so the avatar,
    // the controller and the clip set have to outlive the bindings.
    constant->m_Avatar = avatar;
    constant->m_Controller = controller;
    constant->m_ClipSet = clipSet;
    if (skeleton != nullptr)
    {
        constant->m_NodeCount = skeleton->m_Count;
        // One entry per skeleton node, telling which position, rotation and scale value drives it.
        // If the allocation fails, the node count drops to 0 and step 6 is skipped.
        constant->m_NodeValueMap = BindAllocItems<NodeBindingIndices>(allocator, skeleton->m_Count);
        if (constant->m_NodeValueMap == nullptr)
            constant->m_NodeCount = 0;
    }
    if (controller != nullptr)
    {
        constant->m_LayerCount = controller->LayerCount();
        constant->m_LayerRootFlags = BindAllocItems<bool>(allocator, constant->m_LayerCount);
        if (constant->m_LayerRootFlags == nullptr)
            constant->m_LayerCount = 0;
        // Stays 0 when the avatar names no usable root motion bone. 0 is also the path hash of the
        // hierarchy root, so the layers are then tested for a mask entry of the root itself.
        uint32_t rootHash = 0;
        if (avatar != nullptr && skeleton != nullptr && avatar->m_RootMotionBoneIndex >= 0 &&
            uint32_t(avatar->m_RootMotionBoneIndex) < skeleton->m_Count)
            rootHash = skeleton->m_ID.Get()[avatar->m_RootMotionBoneIndex];
        for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
        {
            const LayerConstant* layer = controller->Layer(l);
            const SkeletonMask* mask = layer ? layer->m_SkeletonMask.Get() : nullptr;
            // True when the layer's skeleton mask lists the root hash with a weight above 0. A
            // layer without a skeleton mask ends up with false.
            bool flag = false;
            for (uint32_t e = 0; mask != nullptr && !flag && e < mask->m_Data.size(); ++e)
                flag = mask->m_Data[e].m_Weight > 0.0f && mask->m_Data[e].m_PathHash == rootHash;
            constant->m_LayerRootFlags[l] = flag;
        }
    }

    // 6. Which values drive which skeleton nodes.
    for (uint64_t i = 0; constant->m_NodeValueMap != nullptr && i < written; ++i)
    {
        // The loop only runs with a node map, and that map is only allocated when there is a
        // skeleton, so the skeleton can be dereferenced here without a test.
        int32_t node = -1;
        if (skeletonShape)
            node = Skeleton::FindNodeByID(*skeleton, set.m_TransformBindings[i].m_Path);
        else if (found[i] >= 0)
            node = list[found[i]].m_NodeIndex;
        if (node < 0 || uint32_t(node) >= constant->m_NodeCount)
            continue;
        // If two bindings drive the same attribute of one node, the later one overwrites the index
        // of the earlier.
        NodeBindingIndices& slots = constant->m_NodeValueMap[node];
        const int slot = BindTypeSlot(set.m_TransformBindings[i].m_Attribute);
        (slot == 0 ? slots.m_Position : slot == 1 ? slots.m_Rotation : slots.m_Scale) = valueIndex[i];
    }

    // 7. Destroyed targets clear their curves.
    BindWatchCurves(bindings->m_TransformCurves, bindings->m_TransformCount, *bindings);
    BindWatchCurves(bindings->m_FloatCurves, bindings->m_FloatCount, *bindings);
    BindWatchCurves(bindings->m_ReferenceCurves, bindings->m_ReferenceCount, *bindings);

    // 8. Defaults from the scene.
    ValueArray* defaults = constant->m_DefaultValues;
    // Bindings without default values are still returned; just the filling in below is left out.
    if (defaults == nullptr)
        return bindings;
    for (uint64_t i = 0; i < written; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        uint32_t count = 0;
        float4* values = BindMutableValuesOfKind(*defaults, static_cast<int>(binding.m_Attribute), count);
        // Guards against a value array that holds fewer entries of this type than the bindings
        // were numbered for.
        if (values == nullptr || valueIndex[i] < 0 || uint32_t(valueIndex[i]) >= count)
            continue;
        if (!skeletonShape)
        {
            // A binding whose path is missing from the hierarchy keeps the value that
            // CreateDefault gave it.
            if (found[i] >= 0)
                values[valueIndex[i]] = BindSceneValue(*list[found[i]].m_Transform, binding.m_Attribute);
        }
        else
        {
            xform x;
            // A stripped hierarchy has no transform to read, so the node's local transform in the
            // avatar's skeleton pose serves as the default.
            const int32_t node = skeleton ? Skeleton::FindNodeByID(*skeleton, binding.m_Path) : -1;
            if (BindAvatarNodeX(avatar, node, x))
                values[valueIndex[i]] = BindPoseValue(x, binding.m_Attribute);
        }
    }
    // Reads the current value back from each bound target. Curve i and float value i belong
    // together, hence the limit by both counts. The references below follow the same pattern, with
    // their values held in the integer array.
    for (uint64_t i = 0; i < bindings->m_FloatCount && i < defaults->m_FloatCount; ++i)
        if (bindings->m_FloatCurves[i].targetType != kUnbound)
            defaults->m_FloatValues.Get()[i] = bindings->m_FloatCurves[i].GetFloatValue();
    for (uint64_t i = 0; i < bindings->m_ReferenceCount && i < defaults->m_IntCount; ++i)
        if (bindings->m_ReferenceCurves[i].targetType != kUnbound)
            defaults->m_IntValues.Get()[i] = bindings->m_ReferenceCurves[i].GetPPtrValue();
    // Floats that animate parameters start at the parameters' defaults.
    if (controller != nullptr && controller->m_Values.Get() != nullptr && controller->m_DefaultValues.Get() != nullptr &&
        clipSet->m_ParameterMap != nullptr)
    {
        // Runs after the scene was read, so a parameter's default replaces whatever was stored for
        // that float. If parameter 2 maps to float 5 and its own entry has index 1, default float
        // 5 takes the controller's default float 1.
        const ValueArrayConstant& parameters = *controller->m_Values.Get();
        const ValueArray& parameterDefaults = *controller->m_DefaultValues.Get();
        for (uint32_t p = 0; p < clipSet->m_ParameterCount && p < parameters.m_ValueArray.size(); ++p)
        {
            const int32_t k = clipSet->m_ParameterMap[p];
            const ValueConstant& entry = parameters.m_ValueArray[p];
            // A negative map entry means that no curve drives the parameter. Parameters of other
            // types are passed over, since their index refers to a different array.
            if (k < 0 || uint32_t(k) >= defaults->m_FloatCount || entry.m_Type != ValueTypeFloat ||
                entry.m_Index >= parameterDefaults.m_FloatCount)
                continue;
            defaults->m_FloatValues.Get()[k] = parameterDefaults.m_FloatValues.Get()[entry.m_Index];
        }
    }
    return bindings;
}
} // namespace

// ---- the transform list ----

uint32_t GenericBindings::ChildPathHash(uint32_t parentHash, const char* name)
{
    // Extends the parent's CRC over "/" and the name, which gives the CRC of the whole path
    // without building the string: the hash of "Hips" extended by "Spine" equals that of
    // "Hips/Spine". A parent hash of 0 stands for the root, so a direct child hashes as "Hips" and
    // not as "/Hips".
    const size_t length = name ? strlen(name) : 0;
    uLong crc = parentHash;
    if (parentHash != 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>("/"), 1);
    // An empty string takes the place of a null name because zlib's crc32 returns its initial
    // value for a null buffer, which would throw away the parent's hash.
    return static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(name ? name : ""), static_cast<uInt>(length)));
}

// Appends the transform and then its descendants, depth first with parents ahead of their
// children. The outermost call passes hash 0, so the first entry is the root. The node index comes
// from the skeleton's ids or from the avatar's name ids, as the flag asks, and is -1 where the
// avatar does not know the path.
void GenericBindings::BindTransformPath(Transform& transform, uint32_t pathHash, std::vector<BoundTransform>& list,
                                        const AvatarConstant* avatar, bool useSkeletonIds)
{
    BoundTransform entry;
    entry.m_PathHash = pathHash;
    entry.m_Transform = &transform;
    if (useSkeletonIds)
    {
        const Skeleton* skeleton = BindAvatarSkeleton(avatar);
        entry.m_NodeIndex = skeleton ? Skeleton::FindNodeByID(*skeleton, pathHash) : -1;
    }
    else
        entry.m_NodeIndex = BindNameIdIndex(avatar, pathHash);
    list.push_back(entry);
    for (int i = 0; i < transform.GetChildCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        GameObject* gameObject = child ? child->GetGameObject() : nullptr;
        // A child without a game object has no name to hash, so it is left out together with
        // everything below it.
        if (gameObject == nullptr)
            continue;
        BindTransformPath(*child, ChildPathHash(pathHash, gameObject->GetName()), list, avatar, useSkeletonIds);
    }
}

// Returns how many leading transform bindings have to be written: the animated ones plus the
// constants up to the last one that differs from its current value. A constant that matches but
// stands before a differing one is still counted, since only the tail can be cut off.
uint64_t GenericBindings::CountChangedConstants(const AnimationSetBindings& set, const std::vector<BoundTransform>& list,
                                                const std::vector<int32_t>& found, const AvatarConstant* avatar,
                                                bool useSkeletonIds)
{
    uint64_t count = set.m_AnimatedTransformCount;
    uint64_t offset = 0;
    const Skeleton* skeleton = BindAvatarSkeleton(avatar);
    for (uint64_t i = set.m_AnimatedTransformCount; i < set.m_TransformCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        // Constants are packed without padding, four floats for a rotation and three otherwise. A
        // rotation, a position and a scale start at offsets 0, 4 and 7.
        const uint32_t components = binding.m_Attribute == kBindLocalRotation ? 4 : 3;
        // Ends the scan when the packed values run out, so nothing is read past the end of the
        // constant array.
        if (offset + components > set.m_ConstantValueCount)
            break;
        const float* constant = set.m_ConstantValues + offset;
        // Advanced ahead of the early exits below; a constant that is skipped must still use up
        // its floats, or the later ones would be compared with the wrong values.
        offset += components;
        float4 current;
        if (useSkeletonIds)
        {
            // A constant with no transform to write to never raises the count on its own account.
            if (i >= found.size() || found[i] < 0)
                continue;
            current = BindSceneValue(*list[found[i]].m_Transform, binding.m_Attribute);
        }
        else
        {
            xform x;
            const int32_t node = skeleton ? Skeleton::FindNodeByID(*skeleton, binding.m_Path) : -1;
            if (!BindAvatarNodeX(avatar, node, x))
                continue;
            current = BindPoseValue(x, binding.m_Attribute);
        }
        // The comparison is by component. A quaternion and its negation are the same rotation but
        // compare as different, which merely keeps the constant among the written ones.
        const float lanes4[4] = {current.x, current.y, current.z, current.w};
        for (uint32_t c = 0; c < components; ++c)
            // Not below the tolerance: a NaN on either side counts as a difference.
            if (!(std::fabs(constant[c] - lanes4[c]) < kBindConstantTolerance))
            {
                // Jumps to this binding's position instead of adding one, so matching constants
                // ahead of it are included. The break leaves only the component loop; later
                // constants are still examined.
                count = i + 1;
                break;
            }
    }
    return count;
}

// ---- generic bindings ----

AnimatorGenericBindings* AnimatorGenericBindings::Create(const AnimationSetBindings& set, Transform& root,
                                                         const AvatarConstant* avatar,
                                                         const ControllerConstant* controller,
                                                         bool allowConstantOptimization, memory::Allocator& allocator)
{
    return BindCreateGeneric(set, root, avatar, controller, allowConstantOptimization, false, allocator);
}

AnimatorGenericBindings* AnimatorGenericBindings::CreateForSkeleton(const AnimationSetBindings& set, Transform& root,
                                                                    const AvatarConstant* avatar,
                                                                    const ControllerConstant* controller,
                                                                    bool allowConstantOptimization,
                                                                    memory::Allocator& allocator)
{
    // In this shape no transform curves are made. Transform values reach skeleton nodes through
    // the node value map, and scene objects are bound for floats and references alone.
    return BindCreateGeneric(set, root, avatar, controller, allowConstantOptimization, true, allocator);
}

// Targets destroyed earlier have already been set to null by their event, so the pointers still
// held here belong to living objects.
void AnimatorGenericBindings::UnregisterTargets(AnimatorGenericBindings& bindings)
{
    BindUnwatchCurves(bindings.m_TransformCurves, bindings.m_TransformCount, bindings);
    BindUnwatchCurves(bindings.m_FloatCurves, bindings.m_FloatCount, bindings);
    BindUnwatchCurves(bindings.m_ReferenceCurves, bindings.m_ReferenceCount, bindings);
}

void AnimatorBindingConstant::Destroy(AnimatorBindingConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    ValueArray::Destroy(constant->m_DefaultValues, allocator);
    ValueArrayConstant::Destroy(constant->m_ValueConstant, allocator);
    BindFreeItems(allocator, constant->m_NodeValueMap);
    BindFreeItems(allocator, constant->m_LayerRootFlags);
    allocator.Deallocate(constant);
}

void AnimatorGenericBindings::Destroy(AnimatorGenericBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // Comes first because it walks the curve arrays freed below, and because a target destroyed
    // later would otherwise call back into released memory.
    UnregisterTargets(*bindings);
    AnimatorBindingConstant::Destroy(bindings->m_BindingConstant, allocator);
    BindFreeItems(allocator, bindings->m_TransformCurves);
    BindFreeItems(allocator, bindings->m_FloatCurves);
    BindFreeItems(allocator, bindings->m_ReferenceCurves);
    allocator.Deallocate(bindings);
}

// ---- avatar bindings ----

AvatarBindings* AvatarBindings::CreateSkeletonTransforms(Transform& root, const AvatarConstant* avatar,
                                                         memory::Allocator& allocator)
{
    // Null is returned only when the record itself cannot be allocated. With no skeleton, or no
    // memory for the node array, the caller gets an empty record that the writers handle as having
    // no nodes.
    AvatarBindings* bindings = BindNewRecord<AvatarBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    const Skeleton* skeleton = BindAvatarSkeleton(avatar);
    if (skeleton == nullptr || skeleton->m_Count == 0)
        return bindings;
    std::vector<BoundTransform> list;
    // Asks for skeleton ids, so that an entry's node index can be used directly on the arrays
    // sized by the skeleton's node count.
    GenericBindings::BindTransformPath(root, 0, list, avatar, true);
    bindings->m_NodeTransforms = BindAllocItems<Transform*>(allocator, skeleton->m_Count);
    if (bindings->m_NodeTransforms == nullptr)
        return bindings;
    bindings->m_NodeCount = skeleton->m_Count;

    // The human's bones and every ancestor of its first bone are needed.
    std::vector<uint8_t> needed(skeleton->m_Count, 0);
    const OffsetPtrArray<int32_t>& human = avatar->m_HumanSkeletonIndexArray;
    if (!human.empty())
    {
        // Walks from the first human bone up to the top. If bone 5 has parent 2, whose parent is
        // 0, whose parent is -1, then nodes 5, 2 and 0 are marked. The other bones are marked
        // below without their ancestors.
        for (int32_t node = human[0]; node >= 0 && uint32_t(node) < skeleton->m_Count;
             node = skeleton->m_Node.Get()[node].m_ParentId)
        {
            if (needed[node])
                break; // a parent chain that loops ends here
            needed[node] = 1;
        }
        for (uint32_t i = 0; i < human.size(); ++i)
            if (human[i] >= 0 && uint32_t(human[i]) < skeleton->m_Count)
                needed[human[i]] = 1;
    }
    for (const BoundTransform& entry : list)
    {
        if (entry.m_NodeIndex < 0 || !needed[entry.m_NodeIndex])
            continue;
        // With duplicate paths the transform listed last is kept, the opposite of BindFindPath,
        // where the first one wins.
        bindings->m_NodeTransforms[entry.m_NodeIndex] = entry.m_Transform;
        // Set as soon as one transform is matched; NotifyTransformsChanged sends for these
        // bindings only when the flags are not 0.
        bindings->m_Flags = 3;
    }
    for (uint32_t i = 0; i < bindings->m_NodeCount; ++i)
        BindWatch(bindings->m_NodeTransforms[i], &OnAvatarBindingTargetEvent, bindings);
    return bindings;
}

// Collects the direct children of the root that follow a node of the avatar's pose, for a
// hierarchy whose bones are not present as transforms. WritePose later places them.
AvatarBindings* AvatarBindings::CreateWithRenderers(Transform& root, const AvatarConstant* avatar,
                                                    memory::Allocator& allocator)
{
    AvatarBindings* bindings = BindNewRecord<AvatarBindings>(allocator);
    if (bindings == nullptr)
        return nullptr;
    std::vector<BoundTransform> list;
    GenericBindings::BindTransformPath(root, 0, list, avatar, false);
    std::vector<AvatarBindingTarget> targets;
    for (const BoundTransform& entry : list)
    {
        // The list covers the whole hierarchy because it is built recursively; deeper descendants
        // are filtered out here.
        if (entry.m_Transform->GetParent() != &root)
            continue;
        // Both indices start as the child's own node. A skinned mesh with a known root bone
        // replaces only the second, so the renderer follows that bone while the first still says
        // which node the child itself is.
        AvatarBindingTarget target{entry.m_Transform, entry.m_NodeIndex, entry.m_NodeIndex};
        GameObject* gameObject = entry.m_Transform->GetGameObject();
        Component* renderer = gameObject ? gameObject->FindComponentDerived(kBindSkinnedMeshClassId) : nullptr;
        const Mesh* mesh = renderer ? BindSkinnedMeshOf(*renderer) : nullptr;
        if (mesh != nullptr && mesh->m_RootBoneNameHash != 0)
        {
            const int32_t node = BindNameIdIndex(avatar, mesh->m_RootBoneNameHash);
            if (node >= 0)
                target.m_PoseNodeIndex = node;
        }
        // Leaves out children that neither match an avatar node nor carry a mesh whose root bone
        // the avatar knows, as no pose would apply to them.
        if (target.m_PoseNodeIndex >= 0)
            targets.push_back(target);
    }
    // With no targets this is null and the target count stays at its default, so the watch loop
    // below has nothing to visit.
    bindings->m_Targets = BindAllocItems<AvatarBindingTarget>(allocator, targets.size());
    if (bindings->m_Targets != nullptr)
    {
        bindings->m_TargetCount = targets.size();
        std::copy(targets.begin(), targets.end(), bindings->m_Targets);
    }
    for (uint64_t i = 0; i < bindings->m_TargetCount; ++i)
        BindWatch(bindings->m_Targets[i].m_Transform, &OnAvatarBindingTargetEvent, bindings);
    return bindings;
}

void AvatarBindings::UnregisterTransforms(AvatarBindings& bindings)
{
    for (uint32_t i = 0; i < bindings.m_NodeCount; ++i)
        BindUnwatch(bindings.m_NodeTransforms[i], &OnAvatarBindingTargetEvent, &bindings);
    for (uint64_t i = 0; i < bindings.m_TargetCount; ++i)
        BindUnwatch(bindings.m_Targets[i].m_Transform, &OnAvatarBindingTargetEvent, &bindings);
}

void AvatarBindings::Destroy(AvatarBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The callbacks hold the address of this record, so they are withdrawn while the record and
    // its arrays still exist.
    UnregisterTransforms(*bindings);
    BindFreeItems(allocator, bindings->m_NodeTransforms);
    BindFreeItems(allocator, bindings->m_Targets);
    allocator.Deallocate(bindings);
}

// ---- writers ----

void GenericBindings::WriteTransformValues(const AnimatorGenericBindings& bindings, const ValueArray& values,
                                           const Transform* skip)
{
    // Repeats the numbering of step 3 in BindCreateGeneric by counting curves per type, which is
    // why the curves store no index. Changing the order or the skipping in one place breaks the
    // other.
    int32_t running[3] = {0, 0, 0};
    for (uint64_t i = 0; i < bindings.m_TransformCount; ++i)
    {
        const BoundCurve& curve = bindings.m_TransformCurves[i];
        // Curves without a target still take their value index.
        const int kind = curve.targetType;
        if (kind < kBindLocalPosition || kind > kBindLocalScale)
            continue;
        // Counted before the target is looked at. For positions on A, a destroyed target and B, B
        // must read value 2; counting only living targets would give it value 1.
        const int32_t index = running[kind - 1]++;
        Transform* target = static_cast<Transform*>(curve.targetObject);
        if (target == nullptr || target == skip)
            continue;
        uint32_t count = 0;
        const float4* typed = BindValuesOfKind(values, kind, count);
        // A value array shorter than the bindings leaves the remaining transforms as they are.
        if (typed == nullptr || uint32_t(index) >= count)
            continue;
        BindWriteTransformValue(*target, kind, typed[index], bindings.m_UsesSetters);
    }
}

bool GenericBindings::HasRootValues(const AnimatorGenericBindings& bindings)
{
    return bindings.m_RootPositionIndex != -1 || bindings.m_RootRotationIndex != -1 || bindings.m_RootScaleIndex != -1;
}

// Writes the values WriteTransformValues leaves out when it is given the root to skip. The pending
// changes are sent at the end whether or not a value was written.
void GenericBindings::WriteRootValues(const AnimatorGenericBindings& bindings, const ValueArray& values,
                                      Transform& root)
{
    const int32_t indices[3] = {bindings.m_RootPositionIndex, bindings.m_RootRotationIndex, bindings.m_RootScaleIndex};
    for (int slot = 0; slot < 3; ++slot)
    {
        // A negative index means that the clips do not animate this attribute of the root, or that
        // its constant was dropped.
        if (indices[slot] < 0)
            continue;
        uint32_t count = 0;
        const float4* typed = BindValuesOfKind(values, slot + 1, count);
        if (typed != nullptr && uint32_t(indices[slot]) < count)
            BindWriteTransformValue(root, slot + 1, typed[indices[slot]], bindings.m_UsesSetters);
    }
    root.SendPendingChanges();
}

void GenericBindings::WriteFloatValues(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    // The last target whose value changed but which has not been notified. Consecutive changed
    // curves of one target share a notification: targets A, A, B, A, all changed, give three, for
    // A, B and A again.
    Object* pending = nullptr;
    const uint64_t count = std::min<uint64_t>(bindings.m_FloatCount, values.m_FloatCount);
    for (uint64_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = bindings.m_FloatCurves[i];
        if (curve.targetType == kUnbound)
            continue;
        // The value is set first and the target compared second; swapping the two operands would
        // skip the write for a target that is already pending.
        if (curve.SetFloatValue(values.m_FloatValues.Get()[i]) && curve.targetObject != pending)
        {
            if (pending != nullptr)
                BoundCurve::NotifyTarget(*pending);
            pending = curve.targetObject;
        }
    }
    if (pending != nullptr)
        BoundCurve::NotifyTarget(*pending);
}

// Groups its notifications as WriteFloatValues does, with the references passed as integers from
// the integer value array.
void GenericBindings::WritePPtrValues(const AnimatorGenericBindings& bindings, const ValueArray& values)
{
    Object* pending = nullptr;
    const uint64_t count = std::min<uint64_t>(bindings.m_ReferenceCount, values.m_IntCount);
    for (uint64_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = bindings.m_ReferenceCurves[i];
        if (curve.targetType == kUnbound)
            continue;
        if (curve.SetPPtrValue(values.m_IntValues.Get()[i]) && curve.targetObject != pending)
        {
            if (pending != nullptr)
                BoundCurve::NotifyTarget(*pending);
            pending = curve.targetObject;
        }
    }
    // The loop notifies a target only when the next one turns up, so the last changed target is
    // still waiting here.
    if (pending != nullptr)
        BoundCurve::NotifyTarget(*pending);
}

void GenericBindings::NotifyTransformsChanged(Transform& root, const AnimatorGenericBindings& bindings,
                                              const AvatarBindings* avatarBindings)
{
    // One send from the root covers the deferred stores of both the curves and the skeleton
    // writer, and is skipped when neither has anything bound that could have changed.
    if (bindings.m_TransformChangeFlags != 0 || (avatarBindings != nullptr && avatarBindings->m_Flags != 0))
        root.SendPendingChanges();
}

void SkeletonBindings::WritePositions(const AvatarBindings& bindings, const SkeletonPose& localPose)
{
    const uint32_t count = std::min(bindings.m_NodeCount, localPose.m_Count);
    // Starts at 1, so the transform of skeleton node 0 is not written here. Nodes the human does
    // not need have a null transform and are passed over.
    for (uint32_t i = 1; i < count; ++i)
    {
        Transform* transform = bindings.m_NodeTransforms[i];
        if (transform == nullptr)
            continue;
        const xform& x = localPose.m_X.Get()[i];
        // Only position and rotation are stored; the scale in the pose is not applied. The stores
        // just mark the transform as changed, so NotifyTransformsChanged has to follow.
        transform->StoreLocalPositionDeferred(BindVector(x.t));
        transform->StoreLocalRotationDeferred(BindQuaternion(x.q));
    }
}

// Takes the global pose, not the local one that WritePositions uses, and places each target at its
// pose node through SetPositionAndRotation instead of the deferred stores.
void SkeletonBindings::WritePose(const AvatarBindings& bindings, const SkeletonPose& globalPose)
{
    for (uint64_t i = 0; i < bindings.m_TargetCount; ++i)
    {
        const AvatarBindingTarget& target = bindings.m_Targets[i];
        // Passes over targets destroyed since binding and nodes beyond the end of the given pose.
        if (target.m_Transform == nullptr || target.m_PoseNodeIndex < 0 ||
            uint32_t(target.m_PoseNodeIndex) >= globalPose.m_Count)
            continue;
        const xform& x = globalPose.m_X.Get()[target.m_PoseNodeIndex];
        target.m_Transform->SetPositionAndRotation(BindVector(x.t), BindQuaternion(x.q));
    }
}
} // namespace Kelvo
