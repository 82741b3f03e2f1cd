/*
 * Merges the bindings of a controller's clips into one ordered set of values and records, per
 * clip, which curve feeds which value. BuildFromClips collects the union in a sorted map, marks
 * transform values that are the same constant in the clips that hold them, numbers the values by
 * type, and fills the clip maps, layer masks and parameter map from that numbering. The resulting
 * record owns its lists and a ClipBindingSet, all released through Free with the allocator that
 * made them. CreateClipMemory later uses the set to size the evaluation buffers. The numbering is
 * shared by all these tables, so a change to the order in one step must be carried through the
 * others.
 */
#include "Runtime/Animator/AnimationSetBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Kelvo/ClipEvaluation.h"
#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Animator/Kelvo/ValueArray.h"
#include "Runtime/Animator/Kelvo/ValueNames.h"
#include "Runtime/Objects/PPtr.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace Kelvo
{
namespace
{
constexpr uint16_t kSetTransformClassId = 4;
constexpr uint16_t kSetAnimatorClassId = 95;
// An Animator float binding with this custom type takes up a curve but gets no entry in the value
// arrays.
constexpr uint8_t kSetMuscleCurveType = 8;

// An entry moves from new to constant to animated, or from new straight to animated. Animated is
// final: a later clip with a constant does not turn it back.
enum SetBindingEntryState
{
    kSetBindingNew,
    kSetBindingConstant,
    kSetBindingAnimated,
};

// What the union knows about one binding. m_Index counts within the entry's own value type, not
// over all values, and stays -1 for an entry of type ValueTypeNone. m_Constant has room for a
// rotation, the widest binding with four curves.
struct SetBindingEntry
{
    uint32_t m_Type = ValueTypeNone;
    int32_t m_Index = -1;
    int32_t m_Count = -1;
    SetBindingEntryState m_State = kSetBindingNew;
    float m_Constant[4] = {};
};

struct SetBindingLess
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return GenericBindingLess(a, b); }
};

using SetBindingEntryMap = std::map<GenericBinding, SetBindingEntry, SetBindingLess>;

// Returns raw storage without running constructors, so the caller must initialise the items. A
// null result can mean an empty list as well as a failed allocation; callers that care have to
// look at the count too.
template <class T>
T* SetAllocItems(memory::Allocator& allocator, uint64_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T)));
}

// Gives back the storage only and runs no destructors, so anything the items own must be released
// before.
template <class T>
void SetFreeItems(memory::Allocator& allocator, T* items)
{
    if (items != nullptr)
        allocator.Deallocate(const_cast<std::remove_const_t<T>*>(items));
}

// A clip numbers its curves in one sequence: streamed, then dense, then constant. With 10 streamed
// and 6 dense curves the constants begin at curve 16.
uint32_t SetConstantCurveStart(const ClipMuscleConstant& muscle)
{
    const Clip* clip = muscle.m_Clip.Get();
    return clip ? clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount : 0;
}

const float* SetConstantCurves(const ClipMuscleConstant& muscle, uint32_t& count)
{
    const Clip* clip = muscle.m_Clip.Get();
    count = clip ? clip->m_ConstantClip.data.size() : 0;
    return clip ? clip->m_ConstantClip.data.data() : nullptr;
}

// Walks layers, their state machines, states and blend trees for the largest number of leaves one
// tree can blend at once. Layers without a valid state machine and null entries are skipped, and a
// controller without blend trees gives 0.
uint32_t SetLargestBlendedLeaves(const ControllerConstant& constant)
{
    uint32_t largest = 0;
    for (uint32_t l = 0; l < constant.LayerCount(); ++l)
    {
        const LayerConstant* layer = constant.Layer(l);
        if (layer == nullptr || layer->m_StateMachineIndex == LayerConstant::kNoStateMachine ||
            layer->m_StateMachineIndex >= constant.StateMachineCount())
            continue;
        const StateMachineConstant* machine = constant.StateMachine(layer->m_StateMachineIndex);
        if (machine == nullptr)
            continue;
        for (uint32_t s = 0; s < machine->m_StateConstantArray.size(); ++s)
        {
            const StateConstant* state = machine->m_StateConstantArray[s].Get();
            if (state == nullptr)
                continue;
            for (uint32_t b = 0; b < state->m_BlendTreeConstantArray.size(); ++b)
                if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[b].Get())
                    largest = std::max(largest, BlendTreeMaxBlendedLeaves(*tree));
        }
    }
    return largest;
}

// Which typed array of a mask a value's flag lives in.
bool* SetMaskFlags(ValueArrayMask& mask, uint32_t type)
{
    switch (type)
    {
    case ValueTypeFloat: return mask.m_FloatValues.Get();
    case ValueTypeInt: return mask.m_IntValues.Get();
    case ValueTypePosition: return mask.m_PositionValues.Get();
    case ValueTypeQuaternion: return mask.m_QuaternionValues.Get();
    case ValueTypeScale: return mask.m_ScaleValues.Get();
    default: return nullptr;
    }
}

// Derives a layer's flags from its skeleton mask. No mask, or an empty one, enables everything.
// Otherwise float values are enabled without a lookup, and the other types need a mask entry with
// the same hash and a weight above zero.
void SetFillLayerMask(const LayerConstant* layer, const ValueArrayConstant& values, ValueArrayMask& mask)
{
    const SkeletonMask* skeletonMask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
    if (skeletonMask == nullptr || skeletonMask->m_Data.empty())
    {
        ValueArrayMask::Fill(mask, true);
        return;
    }
    for (const ValueConstant& entry : values.m_ValueArray)
    {
        bool* flags = SetMaskFlags(mask, entry.m_Type);
        if (flags == nullptr)
            continue;
        bool enabled = entry.m_Type == ValueTypeFloat;
        for (uint32_t i = 0; !enabled && i < skeletonMask->m_Data.size(); ++i)
            enabled = skeletonMask->m_Data[i].m_Weight > 0.0f && skeletonMask->m_Data[i].m_PathHash == entry.m_ID;
        // The flag is addressed by the index within the type, matching the typed array that
        // SetMaskFlags picked, and not by the position in m_ValueArray.
        flags[entry.m_Index] = enabled;
    }
}

// Where the union's walk over one clip finds each binding's first curve.
template <class Visit>
void SetWalkClipBindings(AnimationClip& clip, Visit&& visit)
{
    // Bindings do not store their curve number; it is the sum of the curve counts before them. A
    // position, a rotation and a float in that order start at curves 0, 3 and 7. Steps 2 and 6 of
    // BuildFromClips both use this walk, so they agree on the numbers.
    uint32_t curve = 0;
    for (const GenericBinding& binding : clip.GetGenericBindings())
    {
        visit(binding, curve);
        curve += GenericBindingCurveCount(binding);
    }
}

// Pairs a value type with the clip map that holds its curve starts. ValueTypeNone yields null,
// which is how entries without a value are passed over. Integer values are object references and
// use m_ReferenceMap.
int32_t* SetClipMapOf(ClipValueMap& map, uint32_t type)
{
    switch (type)
    {
    case ValueTypePosition: return map.m_PositionMap;
    case ValueTypeQuaternion: return map.m_RotationMap;
    case ValueTypeScale: return map.m_ScaleMap;
    case ValueTypeFloat: return map.m_FloatMap;
    case ValueTypeInt: return map.m_ReferenceMap;
    default: return nullptr;
    }
}

// Entries start at -1, meaning that the clip has no curve for that value. The result is null for a
// count of zero or a failed allocation.
int32_t* SetNewMap(memory::Allocator& allocator, uint32_t count)
{
    int32_t* map = SetAllocItems<int32_t>(allocator, count);
    for (uint32_t i = 0; map != nullptr && i < count; ++i)
        map[i] = -1;
    return map;
}
} // namespace

// Strict ordering for the union map; two bindings that compare equal share one entry. Transforms
// are compared by attribute and path alone, which groups them by kind of value, and the other
// fields decide only between other bindings.
bool GenericBindingLess(const GenericBinding& a, const GenericBinding& b)
{
    const bool aTransform = a.classID == kSetTransformClassId;
    const bool bTransform = b.classID == kSetTransformClassId;
    if (aTransform && bTransform)
    {
        if (a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    // The key -1 places transforms ahead of the other classes. It is needed when just one side is
    // a transform, since the pair was handled above.
    const int aKey = aTransform ? -1 : a.classID;
    const int bKey = bTransform ? -1 : b.classID;
    if (aKey != bKey)
        return aKey < bKey;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return a.attribute < b.attribute;
}

// Tells how many consecutive curves a binding takes up. Curve numbers are running sums of these
// counts, so a wrong count for one binding would shift the curves of the bindings after it in the
// clip.
uint32_t GenericBindingCurveCount(const GenericBinding& binding)
{
    if (binding.classID != kSetTransformClassId)
        return 1;
    switch (binding.attribute)
    {
    case kBindLocalPosition:
    case kBindLocalScale: return 3;
    case kBindLocalRotation: return 4;
    default: return 1;
    }
}

// Allocates the set with its tables in an empty state, so that it can be destroyed at any later
// step. Only a failed allocation of the set itself returns null; a table that could not be
// allocated stays null and is left for the caller to check.
ClipBindingSet* AnimationSetBindings::CreateClipBindings(const ControllerConstant& constant, uint32_t clipCount,
                                                          memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(ClipBindingSet), alignof(ClipBindingSet));
    if (storage == nullptr)
        return nullptr;
    ClipBindingSet* set = new (storage) ClipBindingSet();
    // Two slots per leaf of the largest blend, and at least two: 5 leaves give 10 slots, and a
    // controller without blend trees gives 2.
    set->m_BlendSlotCount = std::max<uint32_t>(2, 2 * SetLargestBlendedLeaves(constant));
    set->m_LayerCount = constant.LayerCount();
    set->m_ClipCount = clipCount;
    set->m_Clips = SetAllocItems<ClipValueMap>(allocator, clipCount);
    set->m_ClipList = SetAllocItems<AnimationSetClip>(allocator, clipCount);
    // The arrays are raw storage, so the items are constructed in place. This gives clips that
    // take no part a defined, empty map.
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        if (set->m_Clips)
            new (&set->m_Clips[i]) ClipValueMap();
        if (set->m_ClipList)
            new (&set->m_ClipList[i]) AnimationSetClip();
    }
    const ValueArrayConstant* parameters = constant.m_Values.Get();
    set->m_ParameterCount = parameters ? parameters->m_ValueArray.size() : 0;
    set->m_ParameterMap = SetNewMap(allocator, set->m_ParameterCount);
    set->m_LayerMasks = SetAllocItems<ValueArrayMask*>(allocator, set->m_LayerCount);
    set->m_LayerMaskAll = SetAllocItems<bool>(allocator, set->m_LayerCount);
    // DestroyClipBindings passes these entries on for release, so they must be null before a mask
    // exists.
    for (uint32_t i = 0; set->m_LayerMasks && i < set->m_LayerCount; ++i)
        set->m_LayerMasks[i] = nullptr;
    for (uint32_t i = 0; set->m_LayerMaskAll && i < set->m_LayerCount; ++i)
        set->m_LayerMaskAll[i] = false;
    // Stands for no gravity weight until step 10 of BuildFromClips finds one.
    set->m_GravityWeightIndex = -1;
    set->m_ReferenceStride = 4;
    return set;
}

// Accepts a set from any stage of the build, since tables that were not allocated are null. The
// items inside the tables go first, because their pointers are stored in the tables. The muscle
// clips and reference tables that the maps point to are borrowed and are not released.
void AnimationSetBindings::DestroyClipBindings(ClipBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; set->m_LayerMasks && i < set->m_LayerCount; ++i)
        ValueArrayMask::Destroy(set->m_LayerMasks[i], allocator);
    for (uint32_t i = 0; set->m_Clips && i < set->m_ClipCount; ++i)
    {
        ClipValueMap& map = set->m_Clips[i];
        SetFreeItems(allocator, map.m_PositionMap);
        SetFreeItems(allocator, map.m_RotationMap);
        SetFreeItems(allocator, map.m_ScaleMap);
        SetFreeItems(allocator, map.m_FloatMap);
        SetFreeItems(allocator, map.m_ReferenceMap);
    }
    SetFreeItems(allocator, set->m_Clips);
    SetFreeItems(allocator, set->m_ClipList);
    SetFreeItems(allocator, set->m_ParameterMap);
    SetFreeItems(allocator, set->m_LayerMasks);
    SetFreeItems(allocator, set->m_LayerMaskAll);
    ValueArrayConstant::Destroy(set->m_ValueConstant, allocator);
    allocator.Deallocate(set);
}

// Releases the lists, the clip set and then the record itself. The allocator must be the one the
// record was built with.
void AnimationSetBindings::Free(AnimationSetBindings* bindings, memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    SetFreeItems(allocator, bindings->m_FloatBindings);
    SetFreeItems(allocator, bindings->m_ReferenceBindings);
    SetFreeItems(allocator, bindings->m_TransformBindings);
    SetFreeItems(allocator, bindings->m_ConstantValues);
    DestroyClipBindings(bindings->m_ClipSet, allocator);
    allocator.Deallocate(bindings);
}

// Resolves the instance IDs to clips and hands them on. The list keeps its length and order, so a
// clip's index in the result is its index in the given list, also when other entries do not
// resolve.
AnimationSetBindings* AnimationSetBindings::Build(const ControllerConstant* constant, const std::vector<int>& clips,
                                                  memory::Allocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    std::vector<AnimationClip*> resolved(clips.size(), nullptr);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        PPtr<AnimationClip> clip;
        clip.SetInstanceID(clips[i]);
        resolved[i] = clip;
    }
    return BuildFromClips(constant, resolved.data(), static_cast<uint32_t>(resolved.size()), allocator);
}

// Builds the whole record, or returns null when the controller, the set, its clip tables or the
// record storage is missing. Failures of the smaller tables do not stop the build; their pointers
// stay null and the steps that need them are skipped.
AnimationSetBindings* AnimationSetBindings::BuildFromClips(const ControllerConstant* constant,
                                                           AnimationClip* const* clips, uint32_t clipCount,
                                                           memory::Allocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    ClipBindingSet* set = CreateClipBindings(*constant, clipCount, allocator);
    // With no clips both tables are null by design, so null counts as a failure only when there
    // are clips to store.
    if (set == nullptr || (clipCount != 0 && (set->m_Clips == nullptr || set->m_ClipList == nullptr)))
    {
        DestroyClipBindings(set, allocator);
        return nullptr;
    }

    // 1. Clips with a muscle clip take part.
    std::vector<AnimationClip*> muscleClips(clipCount, nullptr);
    // A clip that is null or has no muscle clip keeps its index with an empty map. Entries are not
    // moved together, so the indices still match the caller's list.
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = clips[i];
        const ClipMuscleConstant* muscle = clip ? clip->GetMuscleClip() : nullptr;
        if (muscle == nullptr)
            continue;
        muscleClips[i] = clip;
        ClipValueMap& map = set->m_Clips[i];
        map.m_Clip = muscle;
        map.m_ClipIndex = static_cast<int32_t>(i);
        // The table is borrowed from the clip, not copied, so it is usable only while the clip
        // keeps it.
        map.m_ReferenceTable = clip->GetPPtrCurveMapping().data();
        map.m_ReferenceTableCount = static_cast<uint32_t>(clip->GetPPtrCurveMapping().size());
        set->m_ClipList[i].m_Clip = muscle;
    }

    // 2. The union, with constant transform values detected.
    SetBindingEntryMap entries;
    for (AnimationClip* clip : muscleClips)
    {
        if (clip == nullptr)
            continue;
        const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
        const uint32_t constantStart = SetConstantCurveStart(muscle);
        uint32_t constantCount = 0;
        const float* constants = SetConstantCurves(muscle, constantCount);
        SetWalkClipBindings(*clip, [&](const GenericBinding& binding, uint32_t curve) {
            // Looking up the binding adds a new entry the first time, and later clips with an
            // equal binding reach the same one.
            SetBindingEntry& entry = entries[binding];
            const uint32_t count = GenericBindingCurveCount(binding);
            const bool transform = binding.classID == kSetTransformClassId;
            // A constant whose values lie outside the clip's constants cannot be compared: animated.
            const bool constantHere = transform && curve >= constantStart &&
                                      uint64_t(curve - constantStart) + count <= constantCount;
            // With constants starting at curve 16 and 7 of them, a position at curve 20 fits (4 +
            // 3 = 7) and is constant, while a rotation there would need 8 and counts as animated.
            // Bindings other than transforms also end up here, whatever curve they use.
            if (!constantHere)
            {
                entry.m_State = kSetBindingAnimated;
                return;
            }
            const float* values = constants + (curve - constantStart);
            // The first clip supplies the reference value, and later ones must match it bit for
            // bit, so 0.0 and -0.0 already make the value animated. Clips without the binding have
            // no say in this.
            if (entry.m_State == kSetBindingNew)
            {
                entry.m_State = kSetBindingConstant;
                memcpy(entry.m_Constant, values, sizeof(float) * count);
            }
            else if (entry.m_State == kSetBindingConstant && memcmp(entry.m_Constant, values, sizeof(float) * count) != 0)
                entry.m_State = kSetBindingAnimated;
        });
    }

    // 3. Value order: animated entries, then constant ones, each in map order.
    std::vector<SetBindingEntryMap::iterator> order;
    // Two passes put the animated entries first. Only transforms can be constant, so the second
    // pass adds transforms alone, and the transform list splits cleanly into an animated front and
    // a constant tail.
    order.reserve(entries.size());
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.m_State == kSetBindingAnimated)
            order.push_back(it);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.m_State != kSetBindingAnimated)
            order.push_back(it);

    // 4-5. Types, indices and the output lists.
    std::vector<TransformBinding> transforms;
    std::vector<uint32_t> transformTypes;
    std::vector<float> constantValues;
    std::vector<GenericBinding> floats;
    std::vector<GenericBinding> references;
    // One counter per value type, indexed by the type's number; ValueTypeNone is the highest index
    // used.
    uint32_t typeCounts[ValueTypeNone + 1] = {};
    uint64_t animatedTransforms = 0;
    for (SetBindingEntryMap::iterator it : order)
    {
        const GenericBinding& binding = it->first;
        SetBindingEntry& entry = it->second;
        if (binding.classID == kSetTransformClassId)
        {
            entry.m_Count = static_cast<int32_t>(GenericBindingCurveCount(binding));
            switch (binding.attribute)
            {
            case kBindLocalScale: entry.m_Type = ValueTypeScale; break;
            case kBindLocalRotation: entry.m_Type = ValueTypeQuaternion; break;
            case kBindLocalPosition: entry.m_Type = ValueTypePosition; break;
            default: entry.m_Type = ValueTypeNone; break; // one curve, no value
            }
            // Leaves without an index or a list entry. The curve still counts in the walk over the
            // clip, so the curves after it keep their numbers.
            if (entry.m_Type == ValueTypeNone)
                continue;
            transforms.push_back({binding.path, binding.attribute});
            transformTypes.push_back(entry.m_Type);
            // Holds the list length after the latest animated transform, which becomes the length
            // of the animated front. The constants of the tail are packed without gaps in the same
            // order: a position followed by a rotation adds 3 + 4 = 7 floats.
            if (entry.m_State == kSetBindingAnimated)
                animatedTransforms = transforms.size();
            else
                constantValues.insert(constantValues.end(), entry.m_Constant, entry.m_Constant + entry.m_Count);
        }
        else if (binding.isPPtrCurve == 0)
        {
            entry.m_Count = 1;
            if (binding.classID == kSetAnimatorClassId && binding.customType == kSetMuscleCurveType)
                entry.m_Type = ValueTypeNone; // muscles go through the human pose
            else
            {
                entry.m_Type = ValueTypeFloat;
                floats.push_back(binding);
            }
        }
        else
        {
            entry.m_Count = 1;
            entry.m_Type = ValueTypeInt;
            references.push_back(binding);
        }
        // Each type counts from zero, so two positions and a rotation get 0, 1 and 0. For floats
        // and references the index also equals the position in their list, because both grow
        // together; steps 7 and 9 depend on this.
        if (entry.m_Type != ValueTypeNone)
            entry.m_Index = static_cast<int32_t>(typeCounts[entry.m_Type]++);
    }

    // 6. Per clip: where each value's curves start, and how many curves need sampling.
    for (uint32_t i = 0; i < clipCount; ++i)
    {
        AnimationClip* clip = muscleClips[i];
        if (clip == nullptr)
            continue;
        ClipValueMap& map = set->m_Clips[i];
        // The maps are sized by the union, not by the clip, so one value index works for all
        // clips. Values this clip lacks keep -1.
        map.m_PositionMap = SetNewMap(allocator, typeCounts[ValueTypePosition]);
        map.m_RotationMap = SetNewMap(allocator, typeCounts[ValueTypeQuaternion]);
        map.m_ScaleMap = SetNewMap(allocator, typeCounts[ValueTypeScale]);
        map.m_FloatMap = SetNewMap(allocator, typeCounts[ValueTypeFloat]);
        map.m_ReferenceMap = SetNewMap(allocator, typeCounts[ValueTypeInt]);
        uint32_t lastAnimated = 0;
        SetWalkClipBindings(*clip, [&](const GenericBinding& binding, uint32_t curve) {
            // The lookup cannot miss, because step 2 walked the same bindings and added each of
            // them.
            const SetBindingEntry& entry = entries.find(binding)->second;
            if (int32_t* typed = SetClipMapOf(map, entry.m_Type))
                typed[entry.m_Index] = static_cast<int32_t>(curve);
            // Curve numbers rise during the walk, so the last assignment is the highest end. An
            // entry that is animated because of another clip counts here too, even if it is
            // constant in this one.
            if (entry.m_State == kSetBindingAnimated)
                lastAnimated = curve + GenericBindingCurveCount(binding);
        });
        int64_t needed = lastAnimated;
        // Curves named by the muscle clip's index array must be sampled as well, whether or not a
        // binding needed them: an index of 40 asks for 41 curves. The sum is formed in 64 bits and
        // limited to the int32 range afterwards.
        for (const int32_t index : map.m_Clip->m_IndexArray)
            needed = std::max<int64_t>(needed, int64_t(std::max(index, 0)) + 1);
        map.m_CurveCount = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
    }

    // 7. The value constant: floats, references, transforms.
    const uint32_t valueCount = static_cast<uint32_t>(floats.size() + references.size() + transforms.size());
    set->m_ValueConstant = ValueArrayConstant::Create(ValueTypeNone, valueCount, allocator);
    // Without the value array there is nothing to build masks from or to search for the gravity
    // weight, so steps 8 and 10 are skipped and their defaults remain.
    if (set->m_ValueConstant != nullptr && (valueCount == 0 || set->m_ValueConstant->m_ValueArray.data() != nullptr))
    {
        ValueConstant* values = set->m_ValueConstant->m_ValueArray.data();
        uint32_t v = 0;
        // Floats and references are identified by their attribute, transforms by their path, which
        // is what SetFillLayerMask compares with the skeleton mask. Several transform values can
        // therefore share an ID and differ in type.
        for (uint32_t k = 0; k < floats.size(); ++k, ++v)
            values[v] = {floats[k].attribute, 0, ValueTypeFloat, k};
        for (uint32_t k = 0; k < references.size(); ++k, ++v)
            values[v] = {references[k].attribute, 0, ValueTypeInt, k};
        // Counts the transforms per type again in list order, which gives the same indices as step
        // 5 and so the same slots as the clip maps.
        uint32_t typed[ValueTypeNone + 1] = {};
        for (uint32_t k = 0; k < transforms.size(); ++k, ++v)
            values[v] = {transforms[k].m_Path, 0, transformTypes[k], typed[transformTypes[k]]++};

        // 8. Layer masks.
        for (uint32_t l = 0; set->m_LayerMasks && l < set->m_LayerCount; ++l)
        {
            set->m_LayerMasks[l] = ValueArrayMask::Create(*set->m_ValueConstant, allocator);
            if (set->m_LayerMasks[l] != nullptr)
            {
                SetFillLayerMask(constant->Layer(l), *set->m_ValueConstant, *set->m_LayerMasks[l]);
                // Records whether the mask lets every value through. The flag stays false when the
                // mask could not be created.
                if (set->m_LayerMaskAll != nullptr)
                    set->m_LayerMaskAll[l] = ValueArrayMask::AllSet(*set->m_LayerMasks[l]);
            }
        }
        // 10. The gravity weight.
        const int32_t gravity =
            ValueArrayConstant::FindValueIndex(set->m_ValueConstant, KelvoGetBuiltinValueID(kBuiltinGravityWeight));
        // The search returns a position in the whole value array; what is stored is the index
        // among the values of that type.
        set->m_GravityWeightIndex = gravity >= 0 ? static_cast<int32_t>(values[gravity].m_Index) : -1;
    }

    // 9. Parameters animated by clips.
    for (uint32_t k = 0; set->m_ParameterMap && k < floats.size(); ++k)
    {
        // Only floats bound to the Animator can drive a controller parameter. Their attribute is
        // looked up among the parameter IDs, and the map then leads from the parameter to the
        // float's index. Parameters that no clip animates keep -1.
        if (floats[k].classID != kSetAnimatorClassId)
            continue;
        const int32_t parameter = ValueArrayConstant::FindValueIndex(constant->m_Values.Get(), floats[k].attribute);
        if (parameter >= 0 && uint32_t(parameter) < set->m_ParameterCount)
            set->m_ParameterMap[parameter] = static_cast<int32_t>(k);
    }

    // 11. The record with lists of its own.
    void* storage = allocator.Allocate(sizeof(AnimationSetBindings), alignof(AnimationSetBindings));
    // The record does not own the set yet, so the set has to be released here.
    if (storage == nullptr)
    {
        DestroyClipBindings(set, allocator);
        return nullptr;
    }
    AnimationSetBindings* bindings = new (storage) AnimationSetBindings();
    bindings->m_ClipSet = set;
    // Copies a local list into storage of the record. If that storage is null the count becomes 0,
    // so count and pointer agree for readers. The bytes are copied as they are, which requires
    // trivially copyable items.
    auto copyOut = [&](auto& list, auto*& items, uint64_t& count) {
        using Item = std::remove_reference_t<decltype(list[0])>;
        count = list.size();
        items = SetAllocItems<Item>(allocator, list.size());
        if (items != nullptr)
            memcpy(items, list.data(), sizeof(Item) * list.size());
        else
            count = 0;
    };
    copyOut(floats, bindings->m_FloatBindings, bindings->m_FloatCount);
    copyOut(references, bindings->m_ReferenceBindings, bindings->m_ReferenceCount);
    copyOut(transforms, bindings->m_TransformBindings, bindings->m_TransformCount);
    copyOut(constantValues, bindings->m_ConstantValues, bindings->m_ConstantValueCount);
    // The limit matters when the transform list could not be copied: its count is then 0, and the
    // animated part must not exceed it.
    bindings->m_AnimatedTransformCount = std::min<uint64_t>(animatedTransforms, bindings->m_TransformCount);
    return bindings;
}

// Creates an evaluation memory per clip and a single output buffer for them. With
// useStoredCurveCounts a clip is sampled only as far as step 6 found necessary, otherwise over all
// its curves.
AnimationSetClipMemory* AnimationSetBindings::CreateClipMemory(const ClipBindingSet& set, bool useStoredCurveCounts,
                                                               memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(AnimationSetClipMemory), alignof(AnimationSetClipMemory));
    if (storage == nullptr)
        return nullptr;
    AnimationSetClipMemory* memory = new (storage) AnimationSetClipMemory();
    memory->m_ClipCount = set.m_ClipCount;
    memory->m_Memories = SetAllocItems<ClipMemory*>(allocator, set.m_ClipCount);
    uint32_t largest = 0;
    for (uint32_t i = 0; memory->m_Memories && i < set.m_ClipCount; ++i)
    {
        // Set before the checks below, so that a skipped clip has a null entry and not an
        // undefined one.
        memory->m_Memories[i] = nullptr;
        const ClipValueMap& map = set.m_Clips[i];
        const Clip* clip = map.m_Clip ? map.m_Clip->m_Clip.Get() : nullptr;
        if (clip == nullptr)
            continue;
        const uint32_t all =
            clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.data.size();
        // For 10 streamed, 6 dense and 7 constant curves the full count is 23. If the last curve
        // needed ends at 19, the stored count is 19 and the remaining constants are left out.
        const uint32_t count = useStoredCurveCounts ? static_cast<uint32_t>(std::max(map.m_CurveCount, 0)) : all;
        memory->m_Memories[i] = ClipMemory::Create(*clip, count, allocator);
        if (memory->m_Memories[i] == nullptr)
        {
            // A count below the clip's encoded curves would let the evaluation overrun the output:
            // the clip is left out of the evaluation.
            if (count < static_cast<uint64_t>(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount)
                ErrorString(FormatString("Clip %u of the animation set needs %u curves but is given %u; it is not "
                                         "evaluated.",
                                         i, clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount, count));
            continue;
        }
        // The clips share one output, so it has to hold the largest of them. Clips without a
        // memory do not add to its size.
        largest = std::max(largest, count);
    }
    memory->m_Output = ClipOutput::Create(largest, allocator);
    memory->m_OutputCount = largest;
    return memory;
}

// Releases the clip memories before the array that holds their pointers, then the shared output
// and the record. The binding set it was created from is not touched.
void AnimationSetBindings::DestroyClipMemory(AnimationSetClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; memory->m_Memories && i < memory->m_ClipCount; ++i)
        ClipMemory::Destroy(memory->m_Memories[i], allocator);
    SetFreeItems(allocator, memory->m_Memories);
    ClipOutput::Destroy(memory->m_Output, allocator);
    allocator.Deallocate(memory);
}
} // namespace Kelvo
