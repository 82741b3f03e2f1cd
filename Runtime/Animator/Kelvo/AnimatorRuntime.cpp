/*
 * Allocates and frees the blocks an Animator is evaluated with: constants, inputs, memories,
 * workspaces and outputs for avatar and controller. The Create functions take their sizes from the
 * constants passed in, and whether the avatar is humanoid or has root motion decides which pose
 * and motion buffers exist; the others stay null. Counts stored in a record steer its release, so
 * they must not change while it lives. A Destroy function frees what the record owns before the
 * record itself and needs the allocator that the record came from.
 */
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Serialize/TypeTree.h"

namespace Kelvo
{
namespace
{
// A zeroed record of its own alignment.
template <class Record>
Record* RuntimeNewRecord(memory::Allocator& allocator)
{
    // Eight bytes is the least alignment: a record aligned to 4 is given 8, one aligned to 16
    // keeps 16.
    void* storage = allocator.Allocate(sizeof(Record), alignof(Record) < 8 ? 8 : alignof(Record));
    if (!storage)
        return nullptr;
    // The bytes are zeroed and no constructor runs, so initial values in a record's declaration do
    // not apply. Callers set whatever must not start as zero.
    memset(storage, 0, sizeof(Record));
    return static_cast<Record*>(storage);
}

// A count of 0 gives null without asking the allocator, so an empty array is a null pointer, which
// KelvoDeallocate skips later.
template <class T>
T* RuntimeNewZeroed(memory::Allocator& allocator, size_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* storage = allocator.Allocate(sizeof(T) * count, alignment);
    memset(storage, 0, sizeof(T) * count);
    return static_cast<T*>(storage);
}

// Zeroing is followed by MotionOutput::Reset, so a new motion starts out like a reset one.
MotionOutput* RuntimeNewMotion(memory::Allocator& allocator)
{
    MotionOutput* motion = RuntimeNewRecord<MotionOutput>(allocator);
    return motion ? MotionOutput::Reset(*motion) : nullptr;
}

HumanPose* RuntimeNewHumanPose(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(HumanPose), 16);
    return storage ? new (storage) HumanPose() : nullptr;
}

// Index of the first node of `skeleton` with `id`, -1 when none or without a skeleton.
int32_t RuntimeFindNode(const Skeleton* skeleton, uint32_t id)
{
    return skeleton ? Skeleton::FindNodeByID(*skeleton, id) : -1;
}

// Count and pointer are cleared along with the storage, so the array reads as empty until the
// record around it is freed.
void RuntimeFreeIndexArray(OffsetPtrArray<int32_t>& array, memory::Allocator& allocator)
{
    KelvoDeallocate(array.data(), allocator);
    array.m_Count = 0;
    array.m_Data.Set(nullptr);
}
} // namespace

void KelvoDeallocate(void* pointer, memory::Allocator& allocator)
{
    if (pointer)
        allocator.Deallocate(pointer);
}

// The same test as Avatar::IsHuman, made on the constant; the two have to stay alike. A human
// whose skeleton has no nodes does not count.
bool IsHumanoid(const AvatarConstant& avatar)
{
    return !avatar.m_Human.IsNull() && !avatar.m_Human->m_Skeleton.IsNull() && avatar.m_Human->m_Skeleton->m_Count > 0;
}

// Ties the field names m_Skeleton and m_SkeletonPose to the fields that AvatarConstant transfers
// as m_AvatarSkeleton and m_AvatarSkeletonPose.
void RegisterAvatarConstantRenames()
{
    RegisterRenamedField("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterRenamedField("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// Links the given skeletons, poses and human without copying them, so they have to outlive the
// constant, and derives the index maps by matching node ids. The human decides which maps are
// made: with one, the human maps; otherwise the root-motion map, provided there is a root-motion
// bone and its skeleton has nodes.
AvatarConstant* CreateAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                     Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                     const xform& rootMotionBoneX, memory::Allocator& allocator)
{
    AvatarConstant* avatar = AvatarConstant::Create(allocator);
    if (!avatar)
        return nullptr;
    avatar->m_AvatarSkeleton.Set(skeleton);
    avatar->m_AvatarSkeletonPose.Set(skeletonPose);
    avatar->m_DefaultPose.Set(defaultPose);
    avatar->m_Human.Set(human);
    avatar->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    avatar->m_RootMotionBoneIndex = rootMotionBoneIndex;
    avatar->m_RootMotionBoneX = rootMotionBoneX;
    if (human)
    {
        const uint32_t humanCount = human->m_Skeleton.IsNull() ? 0 : human->m_Skeleton->m_Count;
        if (humanCount)
        {
            int32_t* map = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * humanCount, 4));
            // Human ids 7, 9 against avatar ids 5, 9, 7 give the map 2, 1. A human node whose id
            // the avatar lacks gets -1.
            for (uint32_t i = 0; i < humanCount; ++i)
                map[i] = RuntimeFindNode(skeleton, human->m_Skeleton->m_ID.Get()[i]);
            avatar->m_HumanSkeletonIndexArray.m_Count = humanCount;
            avatar->m_HumanSkeletonIndexArray.m_Data.Set(map);
        }
        const uint32_t avatarCount = skeleton ? skeleton->m_Count : 0;
        if (avatarCount)
        {
            int32_t* reverse = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * avatarCount, 4));
            // The reverse map for that example is -1, 1, 0. It starts out as -1 because the loop
            // does not reach avatar nodes without a human counterpart; with no human nodes it
            // stays that way throughout.
            std::fill(reverse, reverse + avatarCount, -1);
            for (uint32_t i = 0; i < humanCount; ++i)
            {
                const int32_t node = avatar->m_HumanSkeletonIndexArray[i];
                // A -1 would write in front of the array. Should two human nodes lead to the same
                // avatar node, the later one is kept.
                if (node != -1)
                    reverse[node] = static_cast<int32_t>(i);
            }
            avatar->m_HumanSkeletonReverseIndexArray.m_Count = avatarCount;
            avatar->m_HumanSkeletonReverseIndexArray.m_Data.Set(reverse);
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton && rootMotionSkeleton->m_Count)
    {
        const uint32_t count = rootMotionSkeleton->m_Count;
        int32_t* map = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, 4));
        for (uint32_t i = 0; i < count; ++i)
            map[i] = RuntimeFindNode(skeleton, rootMotionSkeleton->m_ID.Get()[i]);
        avatar->m_RootMotionSkeletonIndexArray.m_Count = count;
        avatar->m_RootMotionSkeletonIndexArray.m_Data.Set(map);
    }
    return avatar;
}

// Frees what CreateAvatarConstant allocated, the maps and the record; skeletons, poses and human
// remain with whoever made them.
void DestroyAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    RuntimeFreeIndexArray(constant->m_HumanSkeletonIndexArray, allocator);
    RuntimeFreeIndexArray(constant->m_HumanSkeletonReverseIndexArray, allocator);
    RuntimeFreeIndexArray(constant->m_RootMotionSkeletonIndexArray, allocator);
    allocator.Deallocate(constant);
}

AvatarInput* CreateAvatarInput(memory::Allocator& allocator)
{
    AvatarInput* input = RuntimeNewRecord<AvatarInput>(allocator);
    if (!input)
        return nullptr;
    // These three do not start at zero; the rest of the input does, including m_GotoStateInfos,
    // which stays null until CreateGotoStateRequests.
    input->m_TargetIndex = -1;
    input->m_TargetNormalizedTime = 1.0f;
    input->m_FeetPivotActive = 1.0f;
    return input;
}

// Gives the input one zeroed request per layer. An array already there is not freed, so call this
// once per input; DestroyAvatarInput releases it.
void CreateGotoStateRequests(AvatarInput& input, uint32_t layerCount, memory::Allocator& allocator)
{
    input.m_GotoStateInfos = RuntimeNewZeroed<GotoStateInfo>(allocator, layerCount, 4);
}

void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (!input)
        return;
    KelvoDeallocate(input->m_GotoStateInfos, allocator);
    allocator.Deallocate(input);
}

AvatarMemory* CreateAvatarMemory(const AvatarConstant&, memory::Allocator& allocator)
{
    AvatarMemory* memory = RuntimeNewRecord<AvatarMemory>(allocator);
    if (!memory)
        return nullptr;
    // Zeroed bytes do not make an identity transform, so the three transforms are set by hand.
    memory->m_AvatarX = memory->m_LeftFootX = memory->m_RightFootX = xform::Identity();
    memory->m_Pivot = {0, 0, 0, 0};
    memory->m_PivotWeight = 0.5f;
    memory->m_FirstEval = true;
    return memory;
}

void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator)
{
    KelvoDeallocate(memory, allocator);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant& avatar, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace = RuntimeNewRecord<AvatarWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    workspace->m_AvatarX = xform::Identity();
    if (IsHumanoid(avatar))
    {
        // A humanoid avatar without an avatar skeleton gets no poses at all; it does not fall back
        // to the root-motion poses below, even if it has root motion.
        if (avatar.m_AvatarSkeleton.IsNull())
            return workspace;
        const Skeleton& body = *avatar.m_Human->m_Skeleton;
        workspace->m_BodySkeletonPose = SkeletonPose::Create(body, allocator);
        workspace->m_BodySkeletonPoseA = SkeletonPose::Create(body, allocator);
        workspace->m_BodySkeletonPoseB = SkeletonPose::Create(body, allocator);
        workspace->m_HumanPose = RuntimeNewHumanPose(allocator);
    }
    else if (HasRootMotion(avatar) && !avatar.m_RootMotionSkeleton.IsNull())
    {
        workspace->m_RootMotionSkeletonPoseA = SkeletonPose::Create(*avatar.m_RootMotionSkeleton, allocator);
        workspace->m_RootMotionSkeletonPoseB = SkeletonPose::Create(*avatar.m_RootMotionSkeleton, allocator);
    }
    return workspace;
}

// Which poses exist depends on the avatar, and the missing ones are null, so SkeletonPose::Destroy
// has to accept null.
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    SkeletonPose::Destroy(workspace->m_BodySkeletonPoseB, allocator);
    SkeletonPose::Destroy(workspace->m_BodySkeletonPoseA, allocator);
    SkeletonPose::Destroy(workspace->m_BodySkeletonPose, allocator);
    SkeletonPose::Destroy(workspace->m_RootMotionSkeletonPoseB, allocator);
    SkeletonPose::Destroy(workspace->m_RootMotionSkeletonPoseA, allocator);
    KelvoDeallocate(workspace->m_HumanPose, allocator);
    allocator.Deallocate(workspace);
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator)
{
    AvatarOutput* output = RuntimeNewRecord<AvatarOutput>(allocator);
    if (!output)
        return nullptr;
    // Wider than IsHumanoid: a human with an empty skeleton counts here as well.
    const bool hasHuman = !avatar.m_Human.IsNull();
    // With a transform hierarchy a generic avatar gets no skeleton pose; without one, or with a
    // human, a pose is made if the avatar skeleton has nodes.
    if ((!hasTransformHierarchy || hasHuman) && !avatar.m_AvatarSkeleton.IsNull() && avatar.m_AvatarSkeleton->m_Count)
        output->m_SkeletonPose = SkeletonPose::Create(*avatar.m_AvatarSkeleton, allocator);
    if (!HasRootMotion(avatar) && !hasHuman)
        return output;
    output->m_Motion = RuntimeNewMotion(allocator);
    if (hasHuman)
    {
        output->m_RootLayersPose = RuntimeNewHumanPose(allocator);
        output->m_HumanPose = RuntimeNewHumanPose(allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    // CreateAvatarOutput leaves m_Values null. Whoever sets it hands it over to the output and
    // must take it from this allocator.
    ValueArray::Destroy(output->m_Values, allocator);
    SkeletonPose::Destroy(output->m_SkeletonPose, allocator);
    KelvoDeallocate(output->m_Motion, allocator);
    KelvoDeallocate(output->m_HumanPose, allocator);
    KelvoDeallocate(output->m_RootLayersPose, allocator);
    allocator.Deallocate(output);
}

LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(LayerConstant), 8);
    if (!storage)
        return nullptr;
    LayerConstant* layer = new (storage) LayerConstant();
    layer->m_StateMachineIndex = stateMachineIndex;
    layer->m_StateMachineMotionSetIndex = motionSetIndex;
    return layer;
}

// Layers and machines are linked one by one, so the two pointer arrays passed in can go after the
// call, but what they point to must live as long as the controller, as must both value blocks.
ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             StateMachineConstant** stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(ControllerConstant), 8);
    if (!storage)
        return nullptr;
    ControllerConstant* controller = new (storage) ControllerConstant();
    controller->m_LayerArray.m_Count = layerCount;
    controller->m_LayerArray.m_Data.Set(RuntimeNewZeroed<OffsetPtr<LayerConstant>>(allocator, layerCount, 8));
    for (uint32_t i = 0; i < layerCount; ++i)
        controller->m_LayerArray[i].Set(layers[i]);
    controller->m_StateMachineArray.m_Count = stateMachineCount;
    controller->m_StateMachineArray.m_Data.Set(
        RuntimeNewZeroed<OffsetPtr<StateMachineConstant>>(allocator, stateMachineCount, 8));
    for (uint32_t i = 0; i < stateMachineCount; ++i)
        controller->m_StateMachineArray[i].Set(stateMachines[i]);
    controller->m_Values.Set(values);
    controller->m_DefaultValues.Set(defaultValues);

    // Each (layer, state) pair gets its own range of the controller-wide clip list.
    uint32_t offset = 0;
    // Offsets run on through the layers and, inside each, through the states. If layer 0 has
    // states with 2 clips and 1 clip, they get offsets 0 and 2, and the first state of layer 1
    // gets 3. The controller's clip list has to follow the same order.
    for (uint32_t i = 0; i < layerCount; ++i)
    {
        const LayerConstant& layer = *layers[i];
        // kNoStateMachine has to be caught before the index is used on the machine array; such a
        // layer takes no clips.
        if (layer.m_StateMachineIndex == LayerConstant::kNoStateMachine)
            continue;
        const StateMachineConstant& machine = *stateMachines[layer.m_StateMachineIndex];
        for (uint32_t s = 0; s < machine.StateCount(); ++s)
        {
            StateConstant* state = machine.m_StateConstantArray[s].Get();
            if (!state || state->m_LeafInfoArray.IsNull() || layer.m_StateMachineMotionSetIndex >= state->m_MotionSetCount)
                continue;
            // The offset is stored in the state's own leaf record, one per motion set, so layers
            // that share a state machine need different motion sets to keep their ranges apart.
            LeafInfoConstant& leaves = state->m_LeafInfoArray.Get()[layer.m_StateMachineMotionSetIndex];
            leaves.m_IndexOffset = offset;
            offset += leaves.m_IDArray.size();
        }
    }
    return controller;
}

// Two value layouts are in play: the controller's own m_Values, which must exist, shapes the
// parameter values, and valueConstant shapes the values that each layer blends. The clip binding
// set is not used.
ControllerMemory* CreateControllerMemory(const ControllerConstant& controller, const AvatarConstant& avatar,
                                         const ClipBindingSet&, const ValueArrayConstant& valueConstant,
                                         memory::Allocator& allocator)
{
    ControllerMemory* memory = RuntimeNewRecord<ControllerMemory>(allocator);
    if (!memory)
        return nullptr;
    const uint32_t machines = controller.StateMachineCount();
    const uint32_t layers = controller.LayerCount();
    // DestroyControllerMemory loops over these stored counts, as it is not given the controller.
    memory->m_StateMachineCount = machines;
    memory->m_LayerCount = layers;
    memory->m_StateMachineMemory.Set(RuntimeNewZeroed<OffsetPtr<StateMachineMemory>>(allocator, machines, 8));
    memory->m_InteruptedTransitionsBlendingStateArray.Set(RuntimeNewZeroed<BlendingState>(allocator, layers, 8));
    memory->m_LayerWeights.Set(RuntimeNewZeroed<float>(allocator, layers, 4));

    // Defaults come in two steps: those of the value layout, then over them the controller's
    // stored ones, if there are any.
    ValueArray* values = ValueArray::CreateDefault(*controller.m_Values, allocator);
    if (values && !controller.m_DefaultValues.IsNull())
        ValueArray::Copy(*controller.m_DefaultValues, *values);
    memory->m_Values.Set(values);

    const bool humanoid = IsHumanoid(avatar);
    for (uint32_t i = 0; i < layers; ++i)
    {
        memory->m_LayerWeights.Get()[i] = controller.Layer(i)->m_DefaultWeight;
        BlendingState& blending = memory->Blending(i);
        blending.m_DynamicValuesBlending.Set(ValueArray::CreateDefault(valueConstant, allocator));
        blending.m_DynamicValuesBlendingMask.Set(ValueArrayMask::Create(valueConstant, allocator));
        // A humanoid gets a motion even without root motion, while human poses are for humanoids
        // alone. CreateControllerWorkspace fills its slots by the same conditions, and the two
        // should stay alike.
        if (humanoid || HasRootMotion(avatar))
            blending.m_MotionBlending.Set(RuntimeNewMotion(allocator));
        if (humanoid)
            blending.m_HumanPoseBlending.Set(RuntimeNewHumanPose(allocator));
    }
    for (uint32_t i = 0; i < machines; ++i)
        memory->m_StateMachineMemory.Get()[i].Set(StateMachineMemory::Create(*controller.StateMachine(i), allocator));
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    // Blending(i) and StateMachine(i) read from arrays that belong to this record, so what the
    // entries point to is freed before the arrays are.
    for (uint32_t i = 0; i < memory->m_LayerCount; ++i)
    {
        BlendingState& blending = memory->Blending(i);
        ValueArray::Destroy(blending.m_DynamicValuesBlending.Get(), allocator);
        ValueArrayMask::Destroy(blending.m_DynamicValuesBlendingMask.Get(), allocator);
        KelvoDeallocate(blending.m_MotionBlending.Get(), allocator);
        KelvoDeallocate(blending.m_HumanPoseBlending.Get(), allocator);
    }
    for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
        StateMachineMemory::Destroy(memory->StateMachine(i), allocator);
    ValueArray::Destroy(memory->m_Values.Get(), allocator);
    KelvoDeallocate(memory->m_LayerWeights.Get(), allocator);
    KelvoDeallocate(memory->m_InteruptedTransitionsBlendingStateArray.Get(), allocator);
    KelvoDeallocate(memory->m_StateMachineMemory.Get(), allocator);
    allocator.Deallocate(memory);
}

// Makes the pointer arrays, one entry per slot, and leaves the entries null;
// CreateControllerWorkspace fills them. A humanoid has the motion array with or without root
// motion. With 0 slots no array is made.
ClipBlendingBuffers* CreateClipBlendingBuffers(uint32_t slotCount, bool hasRootMotion, bool isHumanoid,
                                               memory::Allocator& allocator)
{
    ClipBlendingBuffers* buffers = RuntimeNewRecord<ClipBlendingBuffers>(allocator);
    if (!buffers)
        return nullptr;
    if (slotCount)
    {
        buffers->m_Values = RuntimeNewZeroed<ValueArray*>(allocator, slotCount, 8);
        buffers->m_Weights = RuntimeNewZeroed<float>(allocator, slotCount, 4);
        if (hasRootMotion || isHumanoid)
            buffers->m_Motions = RuntimeNewZeroed<MotionOutput*>(allocator, slotCount, 8);
        if (isHumanoid)
            buffers->m_HumanPoses = RuntimeNewZeroed<HumanPose*>(allocator, slotCount, 8);
    }
    buffers->m_SlotCount = slotCount;
    return buffers;
}

void DestroyClipBlendingBuffers(ClipBlendingBuffers* buffers, memory::Allocator& allocator)
{
    if (!buffers)
        return;
    for (uint32_t slot = 0; slot < buffers->m_SlotCount; ++slot)
    {
        // Arrays left out for a generic avatar are null and must not be indexed.
        if (buffers->m_Values)
            ValueArray::Destroy(buffers->m_Values[slot], allocator);
        if (buffers->m_Motions)
            KelvoDeallocate(buffers->m_Motions[slot], allocator);
        if (buffers->m_HumanPoses)
            KelvoDeallocate(buffers->m_HumanPoses[slot], allocator);
    }
    KelvoDeallocate(buffers->m_Values, allocator);
    KelvoDeallocate(buffers->m_Motions, allocator);
    KelvoDeallocate(buffers->m_HumanPoses, allocator);
    KelvoDeallocate(buffers->m_Weights, allocator);
    allocator.Deallocate(buffers);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& controller, const AvatarConstant& avatar,
                                               const ClipBindingSet& clipSet,
                                               const ValueArrayConstant& valueConstant, memory::Allocator& allocator)
{
    ControllerWorkspace* workspace = RuntimeNewRecord<ControllerWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    const uint32_t machines = controller.StateMachineCount();
    const uint32_t slots = clipSet.m_BlendSlotCount;
    if (machines)
    {
        workspace->m_StateMachineOutputs = RuntimeNewZeroed<StateMachineOutput*>(allocator, machines, 8);
        workspace->m_StateMachineWorkspaces = RuntimeNewZeroed<StateMachineWorkspace*>(allocator, machines, 8);
        workspace->m_StateMachineCount = machines;
        // The machines share one weight array, so it is sized for the largest: motion set counts
        // of 1 and 3 give 3 floats.
        uint32_t sets = 0;
        for (uint32_t i = 0; i < machines; ++i)
            sets = std::max(sets, controller.StateMachine(i)->m_MotionSetCount);
        workspace->m_MotionSetWeights = RuntimeNewZeroed<float>(allocator, sets, 4);
    }
    for (uint32_t i = 0; i < machines; ++i)
    {
        workspace->m_StateMachineOutputs[i] = StateMachineOutput::Create(*controller.StateMachine(i), slots, allocator);
        workspace->m_StateMachineWorkspaces[i] =
            StateMachineWorkspace::Create(*controller.StateMachine(i), slots, allocator);
    }
    const bool humanoid = IsHumanoid(avatar);
    const bool rootMotion = HasRootMotion(avatar);
    ClipBlendingBuffers* buffers = CreateClipBlendingBuffers(slots, rootMotion, humanoid, allocator);
    workspace->m_ClipBuffers = buffers;
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        buffers->m_Values[slot] = ValueArray::CreateDefault(valueConstant, allocator);
        if (humanoid || rootMotion)
            buffers->m_Motions[slot] = RuntimeNewMotion(allocator);
        if (humanoid)
            buffers->m_HumanPoses[slot] = RuntimeNewHumanPose(allocator);
    }
    workspace->m_LayerValues.Set(ValueArray::CreateDefault(valueConstant, allocator));
    if (humanoid || rootMotion)
        workspace->m_LayerMotion.Set(RuntimeNewMotion(allocator));
    if (humanoid)
        workspace->m_LayerHumanPose.Set(RuntimeNewHumanPose(allocator));
    workspace->m_ClipStartValues = ValueArray::CreateDefault(valueConstant, allocator);
    workspace->m_ClipStopValues = ValueArray::CreateDefault(valueConstant, allocator);
    // One record per layer and slot: 2 layers with 8 slots give 16. The cast comes before the
    // multiplication so that the product is formed in size_t.
    const size_t records = static_cast<size_t>(controller.LayerCount()) * slots;
    workspace->m_EvaluatedClips = RuntimeNewZeroed<EvaluatedClipRecord>(allocator, records, 4);
    // Zero would name clip 0 of layer 0, so unused records carry -1 in both indices.
    for (size_t i = 0; i < records; ++i)
        workspace->m_EvaluatedClips[i].m_ClipIndex = workspace->m_EvaluatedClips[i].m_LayerIndex = -1;
    workspace->m_ClipWriteMask = ValueArrayMask::Create(valueConstant, allocator);
    workspace->m_LayerWriteMask = ValueArrayMask::Create(valueConstant, allocator);
    workspace->m_OutputWriteMask = ValueArrayMask::Create(valueConstant, allocator);
    // One flag per bool or trigger parameter: a float, a bool and a trigger give 2. The count is
    // taken from the controller's parameters, not from valueConstant.
    uint32_t flags = 0;
    const ValueArrayConstant& parameters = *controller.m_Values;
    for (uint32_t i = 0; i < parameters.m_ValueArray.size(); ++i)
        if (parameters.m_ValueArray[i].m_Type == ValueTypeBool || parameters.m_ValueArray[i].m_Type == ValueTypeTrigger)
            ++flags;
    workspace->m_TriggerConsumed = RuntimeNewZeroed<bool>(allocator, flags, 1);
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // With no machines the stored count is 0 and both arrays are null, so the loop does not touch
    // them. Otherwise the entries go before the arrays that hold them.
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        StateMachineOutput::Destroy(workspace->m_StateMachineOutputs[i], allocator);
        StateMachineWorkspace::Destroy(workspace->m_StateMachineWorkspaces[i], allocator);
    }
    DestroyClipBlendingBuffers(workspace->m_ClipBuffers, allocator);
    ValueArray::Destroy(workspace->m_LayerValues.Get(), allocator);
    KelvoDeallocate(workspace->m_LayerMotion.Get(), allocator);
    KelvoDeallocate(workspace->m_LayerHumanPose.Get(), allocator);
    KelvoDeallocate(workspace->m_EvaluatedClips, allocator);
    KelvoDeallocate(workspace->m_MotionSetWeights, allocator);
    KelvoDeallocate(workspace->m_StateMachineOutputs, allocator);
    KelvoDeallocate(workspace->m_StateMachineWorkspaces, allocator);
    ValueArray::Destroy(workspace->m_ClipStartValues, allocator);
    ValueArray::Destroy(workspace->m_ClipStopValues, allocator);
    ValueArrayMask::Destroy(workspace->m_ClipWriteMask, allocator);
    ValueArrayMask::Destroy(workspace->m_LayerWriteMask, allocator);
    ValueArrayMask::Destroy(workspace->m_OutputWriteMask, allocator);
    KelvoDeallocate(workspace->m_TriggerConsumed, allocator);
    allocator.Deallocate(workspace);
}

} // namespace Kelvo
