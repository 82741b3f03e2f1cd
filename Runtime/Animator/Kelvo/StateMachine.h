/*
 * Describes a state machine as a tree of stored constants and declares the functions that advance
 * it by a time step. The machine leads to its states, a state to its transitions and blend trees,
 * and a transition to its conditions, and the Transfer methods walk that tree field by field.
 * Evaluate reads constants, input and clip list and writes to the output, memory and workspace
 * passed to it. Those three are created from a machine constant, so they have to belong to the
 * machine being evaluated. Between calls the memory carries the current and next state, their
 * times and the transition in progress.
 */
#pragma once
// State machines of an animator layer: the constant records (states with blend trees per
// motion set, transitions with their conditions), the memory kept between frames, the
// scratch workspace and the output that the layer code samples. Evaluation works on
// records created beforehand and allocates nothing.
#include <cstdint>

#include "Runtime/Animator/Kelvo/BlendTree.h"

namespace Kelvo
{
// The numbers are written out because ConditionConstant streams its mode as a plain uint32_t:
// renumbering an entry would change the meaning of stored conditions. Transfer does no range
// check, so code that switches on a mode can meet a number not listed here.
enum ConditionMode : uint32_t
{
    ConditionModeIf = 1,
    ConditionModeIfNot = 2,
    ConditionModeGreater = 3,
    ConditionModeLess = 4,
    ConditionModeExitTime = 5,
    ConditionModeEquals = 6,
    ConditionModeNotEqual = 7,
};

// Transition identifiers held by the memory: below 20000 an index into the current state's
// transitions, from 20000 one into the any-state transitions, 30000 a goto request.
constexpr uint32_t kAnyStateTransitionBase = 20000;
// This value also lies above kAnyStateTransitionBase, so it has to be tested before the any-state
// range. For example, 7 is the state's transition 7 and 20007 the any-state transition 7, while
// 30000 taken as an any-state id would wrongly give index 10000.
constexpr uint32_t kGotoTransitionId = 30000;

struct ConditionConstant
{
    uint32_t m_ConditionMode = ConditionModeIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    // Four fields of 4 bytes each; a field added to Transfer has to be counted here as well.
    static constexpr size_t kStreamSize = 16;
    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the order of the fields in the stream, so it can't be
        // changed without regard to data already written.
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// Holds a borrowed pointer to the values, which must outlive the check. The value layout is not
// part of it and is passed to EvaluateConditions separately.
struct ConditionInput
{
    const ValueArray* m_Values = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_StateDuration = 0.0f;
    float m_StateTime = 0.0f;
};

// Starts as not satisfied with no overshoot; EvaluateConditions reports through a reference to
// this struct instead of a return value.
struct ConditionResult
{
    bool m_Satisfied = false;
    float m_ExitOvershoot = 0.0f;
};

struct alignas(8) TransitionConstant
{
    OffsetPtrArray<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_Atomic = true;
    bool m_CanTransitionToSelf = false;

    // The fixed part of the record: 4 bytes for the array's count, five 4-byte fields, and two
    // bools padded to 4 bytes, so 4 + 20 + 4 = 28. Array contents come on top.
    static constexpr size_t kStreamSize = 28;
    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionConstantArray, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_Atomic, "m_Atomic");
        // Alignment is requested after the second bool, not the first, so that both flags share
        // one 4-byte slot.
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf", kMetaFlagAlignBytes);
        transfer.Align();
    }

    // The layout comes as its own argument because a ValueArray holds bare typed arrays; ids and
    // the index of each value within its array are found in the ValueArrayConstant.
    static void EvaluateConditions(const TransitionConstant& transition, const ConditionInput& input,
                                   ConditionResult& result, const ValueArrayConstant* valuesConstant);
};

struct alignas(8) LeafInfoConstant
{
    OffsetPtrArray<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static constexpr size_t kStreamSize = 8;
    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_IDArray, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

struct alignas(8) StateConstant
{
    OffsetPtrArray<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // One count serves both m_BlendTreeConstantIndexArray and m_LeafInfoArray, which are bare
    // pointers without a length. The two arrays must therefore have the same number of elements,
    // while m_BlendTreeConstantArray carries its own count.
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    OffsetPtrArray<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_TagID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    // Four array counts (16), five 4-byte fields (20) and three bools padded to 4 bytes give 40.
    static constexpr size_t kStreamSize = 40;
    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_TransitionConstantArray, "m_TransitionConstantArray");
        TransferCountedArray(transfer, m_MotionSetCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        // When reading, the next call overwrites m_MotionSetCount with the count stored for the
        // second array, so the first is kept here for comparison. Stored counts of 2 and 3 leave
        // firstCount at 2 and the member at 3, which is recorded as a mismatch.
        const uint32_t firstCount = m_MotionSetCount;
        TransferCountedArray(transfer, m_MotionSetCount, m_LeafInfoArray, "m_LeafInfoArray");
        // Differing stored counts would leave one array shorter than the one count both share:
        // such a constant is refused rather than read past an array.
        if constexpr (TransferFunction::kIsReading)
            if (firstCount != m_MotionSetCount)
                if (auto* checked = dynamic_cast<memory::CheckedReadAllocator*>(TransferAllocator(transfer)))
                    ++checked->m_CountMismatches;
        transfer.Transfer(m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        transfer.Transfer(m_NameID, "m_NameID");
        // Data that stores this field under the name m_ID reaches it through
        // RegisterStateConstantRenames, so the name given here matters for loading.
        transfer.Transfer(m_PathID, "m_PathID");
        transfer.Transfer(m_TagID, "m_TagID");
        transfer.Transfer(m_Speed, "m_Speed");
        transfer.Transfer(m_CycleOffset, "m_CycleOffset");
        transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Mirror, "m_Mirror", kMetaFlagAlignBytes);
        transfer.Align();
    }

    // The tree of motion set `set`, or null.
    const BlendTreeConstant* BlendTree(uint32_t set) const;

    static StateConstant* Allocate(memory::Allocator& allocator, size_t alignment);
    static StateConstant* Create(TransitionConstant* const* transitions, uint32_t transitionCount, bool ikOnFeet,
                                 bool mirror, BlendTreeConstant* const* blendTrees, uint32_t blendTreeCount,
                                 uint32_t nameID, uint32_t pathID, float speed, float cycleOffset, uint32_t tagID,
                                 bool loop, memory::Allocator& allocator);
};

struct alignas(8) StateMachineConstant
{
    OffsetPtrArray<OffsetPtr<StateConstant>> m_StateConstantArray;
    OffsetPtrArray<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;

    static constexpr size_t kStreamSize = 16;
    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateConstantArray, "m_StateConstantArray");
        transfer.Transfer(m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }

    uint32_t StateCount() const { return m_StateConstantArray.size(); }
    // Adds no bounds check of its own: keep the index below StateCount().
    const StateConstant* State(uint32_t index) const { return m_StateConstantArray[index].Get(); }

    static StateMachineConstant* Create(StateConstant* const* states, uint32_t stateCount, uint32_t defaultState,
                                        TransitionConstant* const* anyStateTransitions,
                                        uint32_t anyStateTransitionCount, uint32_t motionSetCount,
                                        memory::Allocator& allocator);
};

// State kept for one running machine. It has no Transfer, and its weight array is a separate
// allocation, so copying the struct bytewise doesn't duplicate the weights.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray; // m_MotionSetCount weights
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    // Zero is a valid id, the first transition of the current state, so this field alone can't
    // tell that no transition is running; m_InTransition carries that.
    uint32_t m_TransitionId = 0;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_ActiveGotoState = false;

    static StateMachineMemory* Create(const StateMachineConstant& constant, memory::Allocator& allocator);
    static void Destroy(StateMachineMemory* memory, memory::Allocator& allocator);
};

struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_PendingSeconds = 0.0f;
};

struct StateMachineInput
{
    float m_DeltaTime = 0.0f;
    const ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr; // one per motion set of the machine
    // Not const, unlike the values and weights: the goto request can be updated through this
    // pointer even where the input itself is passed as const.
    GotoStateInfo* m_GotoInfo = nullptr;
};

// Parallel arrays: one leaf is the same index in all five, so an entry has to be written, moved or
// removed in each of them together.
struct MotionLeafList
{
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    int32_t* m_ClipIndex = nullptr;
    float* m_Weight = nullptr;
    bool* m_Reverse = nullptr;
    bool* m_Mirror = nullptr;
    float* m_CycleOffset = nullptr;
};

struct StateOutput
{
    MotionLeafList* m_Leaves = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    bool m_IKOnFeet = false;
};

// The current and next outputs are embedded, but their leaf lists sit behind pointers, so the
// record is released with Destroy and not by freeing its own block alone.
struct StateMachineOutput
{
    float m_TransitionWeight = 0.0f;
    StateOutput m_Current;
    StateOutput m_Next;
    uint32_t m_MotionSetCount = 0;

    static StateMachineOutput* Create(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                      memory::Allocator& allocator);
    static void Destroy(StateMachineOutput* output, memory::Allocator& allocator);
};

// The three pointer arrays share m_Count; one index picks the input, output and workspace that
// belong together.
struct BlendTreeWorkspaceSet
{
    BlendTreeInput** m_Inputs = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
    uint32_t m_Count = 0;
};

struct StateMachineWorkspace
{
    BlendTreeWorkspaceSet* m_BlendTrees = nullptr;
    const ValueArrayConstant* m_ValuesConstant = nullptr;
    // Triggers are stored in the bool array along with plain bools, so a flag's position is an
    // index into that array and not a count of triggers.
    bool* m_TriggerResetFlags = nullptr; // one per bool value
    uint32_t m_TriggerResetCount = 0;

    static StateMachineWorkspace* Create(const StateMachineConstant& constant, uint32_t maxLeafCount,
                                         memory::Allocator& allocator);
    static void Destroy(StateMachineWorkspace* workspace, memory::Allocator& allocator);
};

// The animation set's clip list as the state machine passes it on to its blend trees.
struct AnimationSetClipList
{
    // A view only: the clips belong to someone else and must stay alive during evaluation.
    const AnimationSetClip* m_Clips = nullptr;
    uint32_t m_Count = 0;
};

// The target is a pointer so that the same evaluation code can fill either the current or the next
// StateOutput.
struct StateResult
{
    float m_Duration = 0.0f;
    StateOutput* m_Target = nullptr;
};

namespace StateMachine
{
// The result is signed while StateMachineConstant::State takes an unsigned index, so check for a
// negative value before passing it on.
int32_t FindState(const StateMachineConstant* constant, uint32_t id);
// Needs both the machine and the state because the id's range decides whose array it indexes: 5
// refers to the state's own transitions, 20005 to entry 5 of the machine's any-state transitions.
const TransitionConstant* GetTransition(const StateMachineConstant& constant, const StateConstant& state,
                                        uint32_t transitionId);

float EvaluateStateBlendTrees(const StateConstant& state, StateResult& stateResult, BlendTreeWorkspaceSet& blendTrees,
                              const ValueArrayConstant* valuesConstant, const StateMachineInput& input,
                              float weightScale, const AnimationSetClipList& clips);
// The memory keeps separate previous times and durations for the current and next state; isCurrent
// says which side this call is for, and has to match the target set in stateResult.
void EvaluateState(const ValueArrayConstant* valuesConstant, const StateConstant& state,
                   const StateMachineInput& input, StateMachineMemory& memory, StateResult& stateResult,
                   BlendTreeWorkspaceSet& blendTrees, bool isCurrent, const AnimationSetClipList& clips);
void Evaluate(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
              StateMachineMemory& memory, StateMachineWorkspace& workspace, const AnimationSetClipList& clips);
} // namespace StateMachine

// "m_ID" of a stored state loads into m_PathID.
void RegisterStateConstantRenames();
} // namespace Kelvo
