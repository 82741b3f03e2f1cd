/*
 * Runs an animation state machine for one step: it builds the state, memory, workspace and output
 * records, evaluates the blend trees of the current state, picks and advances transitions, and
 * reports leaf clips and weights. Evaluate drives it all: it plays the current state, tests
 * conditions over the time just covered, then plays the destination while a transition runs. What
 * lasts between calls sits in StateMachineMemory; the workspace's trees are shared by both states,
 * so these are evaluated one after the other. State times are normalized, one unit per loop, and a
 * start position is handed to the next EvaluateState call through GotoStateInfo with state id 0.
 */
#include "Runtime/Animator/Kelvo/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Serialize/TypeTree.h"

namespace Kelvo
{
namespace
{
// Returns zeroed storage, or null both for a count of zero and for a failed allocation, so a
// caller that needs to tell them apart has to look at its count as well. No constructor runs:
// element types with default values are constructed in place by the caller.
template <class T>
T* StateMachineAllocArray(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    void* storage = allocator.Allocate(sizeof(T) * count, alignment);
    if (storage)
        memset(storage, 0, sizeof(T) * count);
    return static_cast<T*>(storage);
}

// Zeroes the storage and then constructs in it, so a default member value wins over the zeros.
// Null means the allocator had no memory.
template <class T>
T* StateMachineNewRecord(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(T), alignof(T));
    if (!storage)
        return nullptr;
    memset(storage, 0, sizeof(T));
    return new (storage) T();
}

// Fills an array of offset pointers that refer to the caller's items; the items themselves are not
// copied and must outlive the record. When the pointer array cannot be allocated the target is
// left as it was, so its count does not promise entries that are not there.
template <class T>
void StateMachinePointTo(OffsetPtrArray<OffsetPtr<T>>& array, T* const* items, uint32_t count,
                         memory::Allocator& allocator)
{
    OffsetPtr<T>* pointers = count ? OffsetPtr<T>::NewArray(allocator, count, 8) : nullptr;
    if (!pointers)
        return;
    for (uint32_t i = 0; i < count; ++i)
        pointers[i].Set(items[i]);
    array.m_Count = count;
    array.m_Data.Set(pointers);
}

void StateMachineFree(memory::Allocator& allocator, void* pointer)
{
    if (pointer)
        allocator.Deallocate(pointer);
}

// Tells whether the step from previous to time crossed the exit time, and by how much. The
// interval excludes its start and includes its end, so two steps that meet exactly on the exit
// time do not both report it.
bool ExitTimePassed(float exitTime, float previous, float time, float& overshoot)
{
    // An exit time above 1 counts whole loops and is compared with the unwrapped times, so it is
    // met once: 2.5 is passed by a step from 2.4 to 2.6, with an overshoot of 0.1.
    if (exitTime > 1.0f)
    {
        if (previous < exitTime && time >= exitTime)
        {
            overshoot = time - exitTime;
            return true;
        }
        return false;
    }
    // Up to 1 the exit time recurs in every loop, so only the fractions matter. fmod keeps the
    // sign: a previous time of -0.05 stays below zero, which lets a step from there to 0 meet an
    // exit time of 0.
    const float a = std::fmod(previous, 1.0f);
    const float b = std::fmod(time, 1.0f);
    if (a <= b)
    {
        if (a < exitTime && exitTime <= b)
        {
            overshoot = b - exitTime;
            return true;
        }
        return false;
    }
    // Here the step wrapped past the end of a loop, and the exit time may lie on either side of
    // the seam. From 0.9 to 1.1 the fractions are 0.9 and 0.1; an exit time of 0.05 falls in
    // (-0.1, 0.1], with an overshoot of 0.05.
    if (a - 1.0f < exitTime && exitTime <= b)
    {
        overshoot = b - exitTime;
        return true;
    }
    // The other side of the seam, seen from the old loop: with the same fractions an exit time of
    // 0.95 lies in (0.9, 1.1] and the overshoot is 0.15. An exit time of exactly 1 is found here
    // too, since the fraction b never reaches 1.
    if (a < exitTime && exitTime <= b + 1.0f)
    {
        overshoot = b + 1.0f - exitTime;
        return true;
    }
    return false;
}

// Guards against an output without leaf lists; the caller keeps the set index within the list
// count.
bool StateHasLeaves(const StateOutput& output, uint32_t set)
{
    return output.m_Leaves && output.m_Leaves[set].m_Count != 0;
}
} // namespace

// All conditions must hold, and the first that fails ends the loop. A transition without
// conditions is never satisfied. The overshoot is stored when an exit time holds and stays in the
// result even if a later condition fails, so it is meaningful only together with m_Satisfied.
void TransitionConstant::EvaluateConditions(const TransitionConstant& transition, const ConditionInput& input,
                                            ConditionResult& result, const ValueArrayConstant* valuesConstant)
{
    const uint32_t count = transition.m_ConditionConstantArray.size();
    result.m_Satisfied = count != 0;
    result.m_ExitOvershoot = 0.0f;
    const ValueArray* values = input.m_Values;
    for (uint32_t i = 0; i < count && result.m_Satisfied; ++i)
    {
        // Each condition starts as failed, so every early continue or break below counts as a
        // failure and stops the loop through its own test.
        result.m_Satisfied = false;
        const ConditionConstant* condition = transition.m_ConditionConstantArray[i].Get();
        if (!condition)
            break;
        const uint32_t mode = condition->m_ConditionMode;
        if (mode == ConditionModeExitTime)
        {
            float overshoot = 0.0f;
            if (ExitTimePassed(condition->m_ExitTime, input.m_PreviousTime, input.m_Time, overshoot))
            {
                result.m_Satisfied = true;
                result.m_ExitOvershoot = overshoot;
            }
            continue;
        }
        // Exit times were handled above and need no values; any other mode fails when there are no
        // values or the mode is outside the known range.
        if (mode == 0 || mode > ConditionModeNotEqual || !values)
            continue;
        const int32_t index = ValueArrayConstant::FindValueIndex(valuesConstant, condition->m_EventID);
        if (index < 0)
            continue;
        const ValueConstant& entry = valuesConstant->m_ValueArray[static_cast<uint32_t>(index)];
        // The entry's index is a slot in the array of its kind of value, not a position in the
        // list of value constants, which is why it is checked against that array's count below.
        const uint32_t slot = entry.m_Index;
        switch (mode)
        {
            case ConditionModeIf:
            case ConditionModeIfNot:
                // The entry's type is not looked at, so a trigger is also read from the bool
                // values, by its slot.
                if (slot < values->m_BoolCount)
                    result.m_Satisfied = values->m_BoolValues.Get()[slot] == (mode == ConditionModeIf);
                break;
            case ConditionModeEquals:
            case ConditionModeNotEqual:
                if (slot < values->m_IntCount)
                {
                    // The threshold is a float, so the integer is compared as one; beyond 2^24
                    // neighbouring integers can become equal, as 16777217 reads as 16777216.
                    const bool equal = static_cast<float>(values->m_IntValues.Get()[slot]) == condition->m_EventThreshold;
                    result.m_Satisfied = mode == ConditionModeEquals ? equal : !equal;
                }
                break;
            case ConditionModeGreater:
            case ConditionModeLess:
            {
                // The two ordering modes take integers and floats and pick the array by the
                // entry's type. Any other type or a slot out of range leaves the switch with the
                // condition failed. Both compares are strict: a value equal to the threshold meets
                // neither.
                float value;
                if (entry.m_Type == ValueTypeInt && slot < values->m_IntCount)
                    value = static_cast<float>(values->m_IntValues.Get()[slot]);
                else if (entry.m_Type == ValueTypeFloat && slot < values->m_FloatCount)
                    value = values->m_FloatValues.Get()[slot];
                else
                    break;
                result.m_Satisfied = mode == ConditionModeGreater ? value > condition->m_EventThreshold
                                                                  : value < condition->m_EventThreshold;
                break;
            }
            default:
                break;
        }
    }
}

// Goes from motion set to tree in two steps, since the tree array holds no gaps: the index array
// gives the place in it, or -1 for a set without a tree. Null covers a missing index array, a set
// past the count and an index outside the tree array, so callers can loop over more sets than the
// state has.
const BlendTreeConstant* StateConstant::BlendTree(uint32_t set) const
{
    const int32_t* indices = m_BlendTreeConstantIndexArray.Get();
    if (!indices || set >= m_MotionSetCount)
        return nullptr;
    const int32_t index = indices[set];
    if (index < 0 || static_cast<uint32_t>(index) >= m_BlendTreeConstantArray.size())
        return nullptr;
    return m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

// The requested alignment can only raise that of the type, never lower it.
StateConstant* StateConstant::Allocate(memory::Allocator& allocator, size_t alignment)
{
    void* storage = allocator.Allocate(sizeof(StateConstant), std::max(alignment, alignof(StateConstant)));
    if (!storage)
        return nullptr;
    memset(storage, 0, sizeof(StateConstant));
    return new (storage) StateConstant();
}

// Builds a state that points to the given transitions and trees, and allocates its own index, leaf
// and pointer arrays. blendTrees has one entry per motion set, and null entries are allowed. Null
// is returned only when the record itself cannot be allocated; later failures give a state with
// the arrays involved left empty.
StateConstant* StateConstant::Create(TransitionConstant* const* transitions, uint32_t transitionCount, bool ikOnFeet,
                                     bool mirror, BlendTreeConstant* const* blendTrees, uint32_t blendTreeCount,
                                     uint32_t nameID, uint32_t pathID, float speed, float cycleOffset, uint32_t tagID,
                                     bool loop, memory::Allocator& allocator)
{
    StateConstant* state = Allocate(allocator, 8);
    if (!state)
        return nullptr;
    state->m_Speed = speed;
    state->m_IKOnFeet = ikOnFeet;
    state->m_Mirror = mirror;
    state->m_CycleOffset = cycleOffset;
    state->m_PathID = pathID;
    state->m_NameID = nameID;
    state->m_TagID = tagID;
    state->m_Loop = loop;
    StateMachinePointTo(state->m_TransitionConstantArray, transitions, transitionCount, allocator);
    int32_t* indices = StateMachineAllocArray<int32_t>(allocator, blendTreeCount, 4);
    LeafInfoConstant* leafInfos = StateMachineAllocArray<LeafInfoConstant>(allocator, blendTreeCount, 8);
    // The motion set count is stored only after both per-set arrays exist, because BlendTree and
    // the evaluation index them up to that count. For a count of zero both pointers are null
    // without anything having failed.
    if (blendTreeCount != 0 && (!indices || !leafInfos))
        return state;
    state->m_MotionSetCount = blendTreeCount;
    state->m_BlendTreeConstantIndexArray.Set(indices);
    state->m_LeafInfoArray.Set(leafInfos);
    uint32_t present = 0;
    for (uint32_t i = 0; i < blendTreeCount; ++i)
    {
        new (&leafInfos[i]) LeafInfoConstant();
        const BlendTreeConstant* tree = blendTrees[i];
        if (!tree)
        {
            indices[i] = -1;
            continue;
        }
        // Present trees are numbered in order without gaps: for the trees A, null, B the indices
        // become 0, -1, 1 and the tree array filled below holds A, B.
        indices[i] = static_cast<int32_t>(present++);
        const uint32_t leaves = BlendTreeLeafCount(*tree);
        uint32_t* ids = StateMachineAllocArray<uint32_t>(allocator, leaves, 4);
        if (ids)
        {
            // The clip ids are kept in the order the tree lists them; EvaluateStateBlendTrees
            // relies on that order when it matches leaves to ids.
            BlendTreeLeafClipIDs(*tree, ids);
            leafInfos[i].m_IDArray.m_Count = leaves;
            leafInfos[i].m_IDArray.m_Data.Set(ids);
        }
    }
    // This second pass skips the same null entries as the first, so the places agree with the
    // indices written there. If the array cannot be allocated its size stays as it was, and
    // BlendTree's range check then turns the indices into null.
    OffsetPtr<BlendTreeConstant>* trees = present ? OffsetPtr<BlendTreeConstant>::NewArray(allocator, present, 8) : nullptr;
    if (trees)
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < blendTreeCount; ++i)
            if (blendTrees[i])
                trees[n++].Set(blendTrees[i]);
        state->m_BlendTreeConstantArray.m_Count = present;
        state->m_BlendTreeConstantArray.m_Data.Set(trees);
    }
    return state;
}

// The machine refers to the given states and transitions without copying them. The default state's
// index is stored unchecked; Evaluate tests the current index against the state count before using
// it.
StateMachineConstant* StateMachineConstant::Create(StateConstant* const* states, uint32_t stateCount,
                                                   uint32_t defaultState,
                                                   TransitionConstant* const* anyStateTransitions,
                                                   uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                                   memory::Allocator& allocator)
{
    StateMachineConstant* machine = StateMachineNewRecord<StateMachineConstant>(allocator);
    if (!machine)
        return nullptr;
    StateMachinePointTo(machine->m_StateConstantArray, states, stateCount, allocator);
    StateMachinePointTo(machine->m_AnyStateTransitionConstantArray, anyStateTransitions, anyStateTransitionCount,
                        allocator);
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    return machine;
}

// Starts the machine in its default state. The set count is taken over only when the weight array
// exists, so loops bounded by it cannot run into a null array; a machine without motion sets gets
// a null array and a count of zero.
StateMachineMemory* StateMachineMemory::Create(const StateMachineConstant& constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = StateMachineNewRecord<StateMachineMemory>(allocator);
    if (!memory)
        return nullptr;
    memory->m_CurrentStateIndex = constant.m_DefaultState;
    memory->m_MotionSetAutoWeightArray.Set(StateMachineAllocArray<float>(allocator, constant.m_MotionSetCount, 4));
    memory->m_MotionSetCount = memory->m_MotionSetAutoWeightArray.IsNull() ? 0 : constant.m_MotionSetCount;
    return memory;
}

void StateMachineMemory::Destroy(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (!memory)
        return;
    StateMachineFree(allocator, memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

// Allocates one set of blend tree input, output and scratch space per motion set, to be reused by
// whichever state is evaluated. maxLeafCount must cover the largest tree, as leaves beyond an
// output's capacity are not read.
StateMachineWorkspace* StateMachineWorkspace::Create(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                                     memory::Allocator& allocator)
{
    uint32_t maxNodes = 0;
    const uint32_t sets = constant.m_MotionSetCount;
    // The scratch space is sized for the largest tree of any state in any set, because every state
    // shares it.
    for (uint32_t s = 0; s < constant.StateCount(); ++s)
        if (const StateConstant* state = constant.State(s))
            for (uint32_t set = 0; set < sets; ++set)
                if (const BlendTreeConstant* tree = state->BlendTree(set))
                    maxNodes = std::max(maxNodes, tree->NodeCount());
    StateMachineWorkspace* workspace = StateMachineNewRecord<StateMachineWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    BlendTreeWorkspaceSet* set = StateMachineNewRecord<BlendTreeWorkspaceSet>(allocator);
    workspace->m_BlendTrees = set;
    if (!set || sets == 0)
        return workspace;
    set->m_Inputs = StateMachineAllocArray<BlendTreeInput*>(allocator, sets, 8);
    set->m_Outputs = StateMachineAllocArray<BlendTreeOutput*>(allocator, sets, 8);
    set->m_Workspaces = StateMachineAllocArray<BlendTreeWorkspace*>(allocator, sets, 8);
    if (!set->m_Inputs || !set->m_Outputs || !set->m_Workspaces)
        return workspace;
    // The count is set only after all three pointer arrays exist. On an earlier return it is zero,
    // so Destroy skips the entries but still frees the arrays that were made.
    set->m_Count = sets;
    for (uint32_t i = 0; i < sets; ++i)
    {
        set->m_Inputs[i] = BlendTreeInput::Create(allocator);
        set->m_Outputs[i] = BlendTreeOutput::Create(maxLeafCount, allocator);
        set->m_Workspaces[i] = BlendTreeWorkspace::Create(maxNodes, allocator);
    }
    return workspace;
}

void StateMachineWorkspace::Destroy(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (!workspace)
        return;
    // The entries go first, while the arrays that hold them are still readable, then the arrays,
    // then the set.
    if (BlendTreeWorkspaceSet* set = workspace->m_BlendTrees)
    {
        for (uint32_t i = 0; i < set->m_Count; ++i)
        {
            BlendTreeInput::Destroy(set->m_Inputs[i], allocator);
            BlendTreeOutput::Destroy(set->m_Outputs[i], allocator);
            BlendTreeWorkspace::Destroy(set->m_Workspaces[i], allocator);
        }
        StateMachineFree(allocator, set->m_Inputs);
        StateMachineFree(allocator, set->m_Outputs);
        StateMachineFree(allocator, set->m_Workspaces);
        allocator.Deallocate(set);
    }
    allocator.Deallocate(workspace);
}

namespace
{
// Makes one leaf list per motion set, each stored as five parallel arrays of maxLeafCount items
// that share an index.
MotionLeafList* CreateLeafLists(uint32_t sets, uint32_t maxLeafCount, memory::Allocator& allocator)
{
    MotionLeafList* lists = StateMachineAllocArray<MotionLeafList>(allocator, sets, 8);
    if (!lists)
        return nullptr;
    for (uint32_t i = 0; i < sets; ++i)
    {
        MotionLeafList& list = lists[i];
        new (&list) MotionLeafList();
        if (maxLeafCount == 0)
            continue;
        list.m_ClipIndex = StateMachineAllocArray<int32_t>(allocator, maxLeafCount, 4);
        list.m_Weight = StateMachineAllocArray<float>(allocator, maxLeafCount, 4);
        list.m_Reverse = StateMachineAllocArray<bool>(allocator, maxLeafCount, 1);
        list.m_Mirror = StateMachineAllocArray<bool>(allocator, maxLeafCount, 1);
        list.m_CycleOffset = StateMachineAllocArray<float>(allocator, maxLeafCount, 4);
        const bool complete = list.m_ClipIndex && list.m_Weight && list.m_Reverse && list.m_Mirror && list.m_CycleOffset;
        // A list lacking any of its arrays gets capacity zero, so the evaluation writes nothing to
        // it; the arrays that were allocated stay referenced for DestroyLeafLists to free.
        list.m_Capacity = complete ? maxLeafCount : 0;
    }
    return lists;
}

void DestroyLeafLists(MotionLeafList* lists, uint32_t sets, memory::Allocator& allocator)
{
    if (!lists)
        return;
    for (uint32_t i = 0; i < sets; ++i)
    {
        StateMachineFree(allocator, lists[i].m_ClipIndex);
        StateMachineFree(allocator, lists[i].m_Weight);
        StateMachineFree(allocator, lists[i].m_Reverse);
        StateMachineFree(allocator, lists[i].m_Mirror);
        StateMachineFree(allocator, lists[i].m_CycleOffset);
    }
    allocator.Deallocate(lists);
}
} // namespace

// Current and next state each get their own leaf lists, since both are filled in one step during a
// transition. The set count is nonzero only when both exist, so code bounded by it may index
// either.
StateMachineOutput* StateMachineOutput::Create(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                               memory::Allocator& allocator)
{
    StateMachineOutput* output = StateMachineNewRecord<StateMachineOutput>(allocator);
    if (!output)
        return nullptr;
    const uint32_t sets = constant.m_MotionSetCount;
    output->m_Current.m_Leaves = CreateLeafLists(sets, maxLeafCount, allocator);
    output->m_Next.m_Leaves = CreateLeafLists(sets, maxLeafCount, allocator);
    output->m_MotionSetCount = output->m_Current.m_Leaves && output->m_Next.m_Leaves ? sets : 0;
    return output;
}

void StateMachineOutput::Destroy(StateMachineOutput* output, memory::Allocator& allocator)
{
    if (!output)
        return;
    const uint32_t sets = output->m_MotionSetCount;
    DestroyLeafLists(output->m_Next.m_Leaves, sets, allocator);
    DestroyLeafLists(output->m_Current.m_Leaves, sets, allocator);
    allocator.Deallocate(output);
}

namespace StateMachine
{
// An id matches either the path id or the name id; the first matching state in array order wins,
// so an id shared by several states finds the lowest index. Returns -1 when nothing matches or
// there is no machine.
int32_t FindState(const StateMachineConstant* constant, uint32_t id)
{
    if (!constant)
        return -1;
    for (uint32_t i = 0; i < constant->StateCount(); ++i)
    {
        const StateConstant* state = constant->State(i);
        if (state && (state->m_PathID == id || state->m_NameID == id))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// A transition id encodes its list by range: ids below kAnyStateTransitionBase index the state's
// own transitions, those from there up to kGotoTransitionId index the any-state list, and the goto
// id has no constant. The ranges are tested from the top down, and an index past its list gives
// null.
const TransitionConstant* GetTransition(const StateMachineConstant& constant, const StateConstant& state,
                                        uint32_t transitionId)
{
    if (transitionId >= kGotoTransitionId)
        return nullptr;
    if (transitionId >= kAnyStateTransitionBase)
    {
        const uint32_t index = transitionId - kAnyStateTransitionBase;
        return index < constant.m_AnyStateTransitionConstantArray.size()
                   ? constant.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    }
    return transitionId < state.m_TransitionConstantArray.size() ? state.m_TransitionConstantArray[transitionId].Get()
                                                                 : nullptr;
}

// Evaluates the state's tree for each motion set, appends the leaves to the target's lists and
// returns the state's duration at speed 1, blended over the sets. It appends to the lists, so
// EvaluateState empties them first.
float EvaluateStateBlendTrees(const StateConstant& state, StateResult& stateResult, BlendTreeWorkspaceSet& blendTrees,
                              const ValueArrayConstant* valuesConstant, const StateMachineInput& input,
                              float weightScale, const AnimationSetClipList& clips)
{
    float sum = 0.0f;
    StateOutput& target = *stateResult.m_Target;
    const uint32_t sets = std::min(state.m_MotionSetCount, blendTrees.m_Count);
    for (uint32_t k = 0; k < sets; ++k)
    {
        const BlendTreeConstant* tree = state.BlendTree(k);
        if (!tree || !blendTrees.m_Inputs[k] || !blendTrees.m_Outputs[k] || !blendTrees.m_Workspaces[k])
            continue;
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray.Get()[k];
        BlendTreeInput& treeInput = *blendTrees.m_Inputs[k];
        BlendTreeOutput& treeOutput = *blendTrees.m_Outputs[k];
        treeInput.m_ValuesConstant = valuesConstant;
        treeInput.m_Values = input.m_Values;
        const uint32_t produced = EvaluateFixedBlendTree(*tree, treeInput, treeOutput, *blendTrees.m_Workspaces[k],
                                                         clips.m_Clips, clips.m_Count, leafInfo.m_IndexOffset);
        MotionLeafList& list = target.m_Leaves[k];
        // The leaves come in node order, as the identifiers do: each is looked for after the
        // previous one's place, so a clip used twice keeps both of its places.
        uint32_t searchFrom = 0;
        // The unused clip id marks the end of the produced leaves, and a full list ends them
        // early.
        for (uint32_t l = 0; l < produced && l < treeOutput.m_Capacity; ++l)
        {
            const BlendTreeLeafOutput& leaf = treeOutput.m_Leaves[l];
            if (leaf.m_ClipID == kNoClip)
                break;
            if (list.m_Count >= list.m_Capacity)
                break;
            const uint32_t n = list.m_Count;
            // The slot at n is written before the clip is known to be found; it becomes part of
            // the list only when m_Count is raised below, so a leaf without a match leaves nothing
            // visible.
            list.m_Weight[n] = leaf.m_Weight * weightScale;
            // Two reversals cancel out: a reversed leaf in a state with negative speed plays
            // forwards. Mirroring on the next line combines in the same way.
            list.m_Reverse[n] = leaf.m_Reverse ? state.m_Speed >= 0.0f : state.m_Speed < 0.0f;
            list.m_Mirror[n] = leaf.m_Mirror ? !state.m_Mirror : state.m_Mirror;
            list.m_CycleOffset[n] = leaf.m_CycleOffset + state.m_CycleOffset;
            const uint32_t ids = leafInfo.m_IDArray.size();
            // With the ids 7, 9, 7 and leaves 7, 9, 7 the search finds places 0, 1 and 2; starting
            // from 0 each time would give the third leaf place 0 again. The place plus
            // m_IndexOffset is the stored clip index.
            uint32_t j = searchFrom;
            while (j < ids && leafInfo.m_IDArray[j] != leaf.m_ClipID)
                ++j;
            if (j < ids)
            {
                list.m_ClipIndex[n] = static_cast<int32_t>(leafInfo.m_IndexOffset + j);
                ++list.m_Count;
                searchFrom = j + 1;
            }
            else
                searchFrom = ids; // later leaves of this tree are not found either
        }
        // Later sets lie over earlier ones, so set k keeps the share that each later set with a
        // tree leaves over. With weights 1, 0.5, 0.25 the shares are 0.375, 0.375 and 0.25;
        // durations of 2, 1 and 4 then give 0.75 + 0.375 + 1 = 2.125.
        float f = 1.0f;
        for (uint32_t m = sets; m-- > k + 1;)
            if (state.BlendTree(m))
                f -= f * input.m_MotionSetWeights[m];
        sum += f * (treeOutput.m_Duration * input.m_MotionSetWeights[k]);
    }
    return sum;
}

// Plays one state for this step: fills its output, works out its duration and moves its normalized
// time on. isCurrent selects which pair of time and duration in the memory is read and written, so
// the two states of a transition keep separate clocks.
void EvaluateState(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                   const StateMachineInput& input, StateMachineMemory& memory, StateResult& stateResult,
                   BlendTreeWorkspaceSet& blendTrees, bool isCurrent, const AnimationSetClipList& clips)
{
    StateOutput& target = *stateResult.m_Target;
    const uint32_t sets = std::min(state.m_MotionSetCount, blendTrees.m_Count);
    for (uint32_t k = 0; k < sets; ++k)
        target.m_Leaves[k].m_Count = 0;
    target.m_IKOnFeet = state.m_IKOnFeet;
    // Only the size of the speed sets the duration; its sign reaches the leaves as their reverse
    // flag, so normalized time moves forwards for a negative speed too. A tree of 2 seconds at
    // speed -2 lasts 1 second.
    const float speed = std::fabs(state.m_Speed);
    const float treeDuration = EvaluateStateBlendTrees(state, stateResult, blendTrees, valuesConstant, input, 1.0f, clips);
    // A standing state (speed 0) lasts forever and does not step; 0/0 would store a NaN duration.
    const float duration = speed != 0.0f ? treeDuration / speed
                                         : (treeDuration != 0.0f ? std::numeric_limits<float>::infinity() : 0.0f);
    stateResult.m_Duration = duration;
    // A zero duration is replaced by 1, so the time of such a state counts seconds. With a
    // duration of 2 and a delta of 0.1 the step is 0.05.
    const float d = duration != 0.0f ? duration : 1.0f;
    const float step = speed != 0.0f ? input.m_DeltaTime / d : 0.0f;
    float time;
    GotoStateInfo* gotoInfo = input.m_GotoInfo;
    // State id 0 asks for a start position in whichever state is evaluated next, not for a
    // transition. Pending time is in seconds because the two states of a transition may differ in
    // duration: 0.2 seconds puts a destination of 0.5 seconds 0.4 ahead. The flag and the pending
    // time are cleared so that the request takes effect once.
    if (memory.m_ActiveGotoState && gotoInfo && gotoInfo->m_StateID == 0)
    {
        time = gotoInfo->m_NormalizedTime + gotoInfo->m_PendingSeconds / d;
        target.m_Time = time;
        target.m_PreviousTime = time - step;
        memory.m_ActiveGotoState = false;
        gotoInfo->m_PendingSeconds = 0.0f;
    }
    else
    {
        const float previous = isCurrent ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
        time = previous + step;
        target.m_Time = time;
        target.m_PreviousTime = previous;
    }
    if (isCurrent)
    {
        memory.m_CurrentStatePreviousTime = time;
        memory.m_CurrentStateDuration = duration;
    }
    else
    {
        memory.m_NextStatePreviousTime = time;
        memory.m_NextStateDuration = duration;
    }
}

// Order matters here: the current state is played first, as the conditions test the interval it
// has just covered; then a jump or transition may start; then the destination is played, and last
// a finished transition is committed to memory.
void Evaluate(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
              StateMachineMemory& memory, StateMachineWorkspace& workspace, const AnimationSetClipList& clips)
{
    output.m_TransitionWeight = 0.0f;
    // Any of the three records may have a count of zero after a failed allocation, so the weights
    // are written only for sets that all of them hold.
    const uint32_t sets = std::min({constant.m_MotionSetCount, output.m_MotionSetCount, memory.m_MotionSetCount});
    for (uint32_t k = 0; k < output.m_MotionSetCount; ++k)
    {
        output.m_Current.m_Leaves[k].m_Count = 0;
        output.m_Next.m_Leaves[k].m_Count = 0;
    }
    const uint32_t stateCount = constant.StateCount();
    BlendTreeWorkspaceSet* blendTrees = workspace.m_BlendTrees;
    const StateConstant* current =
        memory.m_CurrentStateIndex < stateCount ? constant.State(memory.m_CurrentStateIndex) : nullptr;
    // Without a state to play the leaf lists stay empty as cleared above, and all automatic
    // weights are zeroed so that none from the previous step remains.
    if (stateCount == 0 || !current || !blendTrees)
    {
        for (uint32_t k = 0; k < memory.m_MotionSetCount; ++k)
            memory.m_MotionSetAutoWeightArray.Get()[k] = 0.0f;
        return;
    }
    const ValueArrayConstant* valuesConstant = workspace.m_ValuesConstant;
    StateResult currentResult{0.0f, &output.m_Current};
    EvaluateState(valuesConstant, *current, input, memory, currentResult, *blendTrees, true, clips);
    const float currentDuration = currentResult.m_Duration;

    GotoStateInfo* gotoInfo = input.m_GotoInfo;
    // A state that no transition leaves (none of its own, none from any state), outside a
    // transition and with no jump asked for, only plays on: nothing below could start, run
    // or end a transition.
    if (!memory.m_InTransition && !(memory.m_ActiveGotoState && gotoInfo) &&
        constant.m_AnyStateTransitionConstantArray.size() == 0 && current->m_TransitionConstantArray.size() == 0)
    {
        for (uint32_t k = 0; k < sets; ++k)
            memory.m_MotionSetAutoWeightArray.Get()[k] = StateHasLeaves(output.m_Current, k) ? 1.0f : 0.0f;
        return;
    }

    ConditionInput conditionInput;
    conditionInput.m_Values = input.m_Values;
    conditionInput.m_Time = output.m_Current.m_Time;
    conditionInput.m_PreviousTime = output.m_Current.m_PreviousTime;
    conditionInput.m_StateDuration = memory.m_CurrentStateDuration;
    conditionInput.m_StateTime = memory.m_CurrentStatePreviousTime;
    ConditionResult result;
    // Read before anything below can start a transition, so it tells whether a new one interrupts
    // another.
    const bool wasInTransition = memory.m_InTransition;
    const TransitionConstant* running =
        wasInTransition ? GetTransition(constant, *current, memory.m_TransitionId) : nullptr;

    for (uint32_t k = 0; k < sets; ++k)
        memory.m_MotionSetAutoWeightArray.Get()[k] = StateHasLeaves(output.m_Current, k) ? 1.0f : 0.0f;

    bool started = false;
    float startedOvershoot = 0.0f;
    bool gotoStarted = false;
    // A request with id 0 was already used up when the current state was evaluated, so the id
    // looked up here is not 0. An id that no state has leaves the request active, and ordinary
    // transitions are tried instead.
    if (memory.m_ActiveGotoState && gotoInfo)
    {
        const int32_t s = FindState(&constant, gotoInfo->m_StateID);
        if (s != -1)
        {
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = static_cast<uint32_t>(s);
            memory.m_TransitionId = kGotoTransitionId;
            memory.m_TransitionDuration = gotoInfo->m_TransitionDuration;
            memory.m_TransitionOffset = gotoInfo->m_NormalizedTime;
            memory.m_TransitionTime = gotoInfo->m_TransitionTime;
            // The destination's clock is set directly, since the cleared flag makes EvaluateState
            // continue from this value rather than read the start position from the goto record.
            memory.m_NextStatePreviousTime = gotoInfo->m_TransitionTime + gotoInfo->m_NormalizedTime;
            memory.m_InInterruptedTransition = wasInTransition;
            gotoStarted = true;
        }
    }

    // A jump, whether just started or still running, is not interrupted by ordinary transitions.
    if (!gotoStarted && !(memory.m_InTransition && memory.m_TransitionId == kGotoTransitionId))
    {
        const uint32_t anyCount = constant.m_AnyStateTransitionConstantArray.size();
        const uint32_t stateTransitions = current->m_TransitionConstantArray.size();
        // The limits let a running transition be interrupted only by one of higher priority. While
        // the state's own transition 3 runs, all any-state transitions and its own 0 to 2 are
        // tried; while any-state transition 2 runs, only any-state 0 and 1 are. An atomic
        // transition lets none through.
        uint32_t anyLimit = anyCount;
        uint32_t stateLimit = stateTransitions;
        if (memory.m_InTransition)
        {
            const uint32_t id = memory.m_TransitionId;
            if (running && running->m_Atomic)
                anyLimit = stateLimit = 0;
            else if (id < kAnyStateTransitionBase)
                stateLimit = std::min(stateLimit, id);
            else
            {
                anyLimit = std::min(anyLimit, id - kAnyStateTransitionBase);
                stateLimit = 0;
            }
        }
        // Starts the candidate if its conditions hold and it does not lead back to the current
        // state without permission. On an interruption the fade restarts from zero, with the same
        // current state as source and the candidate's destination as the new target.
        auto tryStart = [&](const TransitionConstant* candidate, uint32_t id) {
            if (!candidate)
                return false;
            TransitionConstant::EvaluateConditions(*candidate, conditionInput, result, valuesConstant);
            if (!result.m_Satisfied ||
                (!candidate->m_CanTransitionToSelf && candidate->m_DestinationState == memory.m_CurrentStateIndex))
                return false;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = candidate->m_DestinationState;
            memory.m_TransitionId = id;
            memory.m_TransitionDuration = candidate->m_TransitionDuration;
            memory.m_TransitionOffset = candidate->m_TransitionOffset;
            memory.m_TransitionTime = 0.0f;
            memory.m_InInterruptedTransition = wasInTransition;
            // The destination starts at its offset plus the time already run past the exit time.
            if (gotoInfo)
            {
                // Passes the start position to the EvaluateState call for the destination further
                // down, using state id 0.
                memory.m_ActiveGotoState = true;
                gotoInfo->m_StateID = 0;
                gotoInfo->m_NormalizedTime = memory.m_TransitionOffset;
                // No overshoot means no pending time, also for a standing state's infinite duration (0 × inf is NaN).
                gotoInfo->m_PendingSeconds =
                    result.m_ExitOvershoot != 0.0f ? result.m_ExitOvershoot * memory.m_CurrentStateDuration : 0.0f;
            }
            startedOvershoot = result.m_ExitOvershoot;
            return true;
        };
        // Any-state transitions come before the state's own, and within a list the lower index
        // wins, because both loops stop at the first start.
        for (uint32_t i = 0; i < anyLimit && !started; ++i)
            started = tryStart(constant.m_AnyStateTransitionConstantArray[i].Get(), kAnyStateTransitionBase + i);
        for (uint32_t i = 0; i < stateLimit && !started; ++i)
            started = tryStart(current->m_TransitionConstantArray[i].Get(), i);
    }

    if (!memory.m_InTransition)
        return;
    // A destination outside the machine ends the transition rather than read past the states.
    const StateConstant* next = memory.m_NextStateIndex < stateCount ? constant.State(memory.m_NextStateIndex) : nullptr;
    if (!next)
    {
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionId = 0;
        // Without this a start position meant for the missing destination would be applied to the
        // current state in the next call.
        memory.m_ActiveGotoState = false;
        return;
    }
    // A standing source's infinite duration would hold the cross-fade forever; it fades by seconds as a zero duration does.
    const float fadeDuration = currentDuration != 0.0f && std::isfinite(currentDuration) ? currentDuration : 1.0f;
    // A transition that starts in this step has not run for the whole delta, so only the part past
    // its exit time counts, through startedOvershoot.
    const float step = started ? 0.0f : input.m_DeltaTime / fadeDuration;
    // Only the overshoot of a transition that started here counts, not that of a candidate
    // whose exit time held while a later condition failed.
    const float increment =
        memory.m_TransitionDuration == 0.0f ? 1.0f : (step + startedOvershoot) / memory.m_TransitionDuration;
    memory.m_TransitionTime += increment;
    output.m_TransitionWeight = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    StateResult nextResult{0.0f, &output.m_Next};
    EvaluateState(valuesConstant, *next, input, memory, nextResult, *blendTrees, false, clips);
    // A set with leaves on one side only fades out or in with the transition. With leaves on both
    // sides it keeps the weight 1 given above, and with none it keeps 0.
    for (uint32_t k = 0; k < sets; ++k)
    {
        const bool currentLeaves = StateHasLeaves(output.m_Current, k);
        const bool nextLeaves = StateHasLeaves(output.m_Next, k);
        if (currentLeaves && !nextLeaves)
            memory.m_MotionSetAutoWeightArray.Get()[k] = 1.0f - output.m_TransitionWeight;
        else if (!currentLeaves && nextLeaves)
            memory.m_MotionSetAutoWeightArray.Get()[k] = output.m_TransitionWeight;
    }
    if (memory.m_TransitionTime < 1.0f)
        return;
    // Triggers are marked for reset when the transition completes, not when it starts, so one that
    // is interrupted marks none. This has to precede the clearing of m_TransitionId, which the
    // lookup needs; a jump has no constant and marks nothing.
    if (const TransitionConstant* done = GetTransition(constant, *current, memory.m_TransitionId))
    {
        for (uint32_t i = 0; i < done->m_ConditionConstantArray.size(); ++i)
        {
            const ConditionConstant* condition = done->m_ConditionConstantArray[i].Get();
            if (!condition || condition->m_ConditionMode != ConditionModeIf)
                continue;
            const int32_t index = ValueArrayConstant::FindValueIndex(valuesConstant, condition->m_EventID);
            if (index < 0)
                continue;
            const ValueConstant& entry = valuesConstant->m_ValueArray[static_cast<uint32_t>(index)];
            if (entry.m_Type == ValueTypeTrigger && workspace.m_TriggerResetFlags &&
                entry.m_Index < workspace.m_TriggerResetCount)
                workspace.m_TriggerResetFlags[entry.m_Index] = true;
        }
    }
    // The destination becomes the current state and takes its clock along, so it plays on without
    // a break. The output still holds the old state as current and the new one as next, which is
    // why its weight stays 1 for this step; the next call starts again from 0.
    memory.m_InTransition = false;
    memory.m_TransitionTime = 0.0f;
    memory.m_TransitionId = 0;
    memory.m_TransitionDuration = 0.0f;
    memory.m_TransitionOffset = 0.0f;
    memory.m_CurrentStateIndex = memory.m_NextStateIndex;
    memory.m_InInterruptedTransition = false;
    memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
    memory.m_CurrentStateDuration = memory.m_NextStateDuration;
    output.m_TransitionWeight = 1.0f;
}
} // namespace StateMachine

// Pairs the field names m_ID and m_PathID of StateConstant in the type tree's rename table;
// m_PathID is the name the code above uses. It has to be called for the pair to be registered.
void RegisterStateConstantRenames()
{
    RegisterRenamedField("StateConstant", "m_ID", "m_PathID");
}
} // namespace Kelvo
