/*
 * Steps small hand-made state machines through StateMachine::Evaluate and checks the times,
 * leaves, weights and transitions that come out, along with condition checks and the binary form
 * of a state. The fixture's State and Build make the records, and Step runs one frame. What
 * carries over between frames lives in memory, the goto request and the parameter values, while
 * output holds the result of the latest step. Parameters have to be in place before Build, which
 * sizes the trigger reset flags from the values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/StateMachine.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"
#include "tests/Runtime/Animator/Kelvo/PoseTestSupport.h"

using namespace Kelvo;
using namespace KelvoControllerTests;

namespace
{
// Arbitrary but distinct ids, since conditions name a parameter by its id. 999 is kept out of this
// list because tests use it as an id that no parameter has.
constexpr uint32_t kFlagA = 11;
constexpr uint32_t kFlagB = 12;
constexpr uint32_t kFlagC = 13;
constexpr uint32_t kCount = 14;
constexpr uint32_t kBlend = 15;
constexpr uint32_t kWave = 16;

// A machine whose states each play one clip of a second; the fixture steps it.
class StateMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        b.Parameters({{kFlagA, ValueTypeBool}, {kFlagB, ValueTypeBool}, {kFlagC, ValueTypeBool}, {kCount, ValueTypeInt},
                      {kBlend, ValueTypeFloat}, {kWave, ValueTypeTrigger}});
        b.Clips({1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f});
    }
    // The path id is the name id plus 1000, so a state made with name 60 is also found under 1060.
    StateConstant* State(uint32_t clip, std::vector<TransitionConstant*> transitions, uint32_t nameID, float speed = 1.0f)
    {
        BlendTreeConstant* tree = CreateSingleClipBlendTree(clip, b.arena);
        StateConstant* state = StateConstant::Create(transitions.data(), static_cast<uint32_t>(transitions.size()), true,
                                                     false, &tree, 1, nameID, nameID + 1000, speed, 0.0f, 0, true, b.arena);
        // The tree's single leaf sits at place 0, and the clip index that Evaluate reports is that
        // place plus this offset. Left at 0, State(1, ...) would report clip 0.
        state->m_LeafInfoArray.Get()[0].m_IndexOffset = clip;
        return state;
    }
    // State 0 is the default state and there is one motion set. A second call replaces the records
    // and clears the reset flags but leaves parameter values and gotoInfo alone, so tests that
    // build twice must reset those themselves.
    void Build(std::vector<StateConstant*> states, std::vector<TransitionConstant*> any = {})
    {
        machine = StateMachineConstant::Create(states.data(), static_cast<uint32_t>(states.size()), 0, any.data(),
                                               static_cast<uint32_t>(any.size()), 1, b.arena);
        memory = StateMachineMemory::Create(*machine, b.arena);
        workspace = StateMachineWorkspace::Create(*machine, 4, b.arena);
        output = StateMachineOutput::Create(*machine, 4, b.arena);
        workspace->m_ValuesConstant = b.valuesConstant;
        // Bytes, because vector<bool> packs its bits and cannot give a bool pointer. The workspace
        // keeps the address, so a later change of length could move the buffer and leave that
        // pointer dangling.
        resetFlags.assign(b.values->m_BoolCount, 0);
        workspace->m_TriggerResetFlags = reinterpret_cast<bool*>(resetFlags.data());
        workspace->m_TriggerResetCount = b.values->m_BoolCount;
    }
    void Step(float deltaTime)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = b.values;
        input.m_MotionSetWeights = &weight;
        // Passed by address because a request can outlive a step: an unknown target stays pending
        // until a later step resolves it.
        input.m_GotoInfo = &gotoInfo;
        StateMachine::Evaluate(*machine, input, *output, *memory, *workspace,
                               {b.clips.data(), static_cast<uint32_t>(b.clips.size())});
    }

    ControllerBuilder b;
    StateMachineConstant* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    std::vector<uint8_t> resetFlags;
    GotoStateInfo gotoInfo;
    float weight = 1.0f;
};

// Evaluates one transition's conditions on their own, without a machine. previous and time are
// positions in cycles, so 1.05 lies just inside the second pass; exit times read them, while
// parameter conditions read b.values.
ConditionResult CheckConditions(const TransitionConstant& transition, const ControllerBuilder& b, float previous, float time)
{
    ConditionInput input;
    input.m_Values = b.values;
    input.m_PreviousTime = previous;
    input.m_Time = time;
    ConditionResult result;
    TransitionConstant::EvaluateConditions(transition, input, result, b.valuesConstant);
    return result;
}
} // namespace

// Trees are given per motion set and may be null. The real ones are packed into
// m_BlendTreeConstantArray, and the index array maps a set to its place there or to -1: sets 0 to
// 3 give -1, 0, -1, 1.
TEST_F(StateMachineTest, StateRecordsFromBlendTrees)
{
    BlendTreeConstant* t = b.Tree({b.Leaf(7), b.Node1D(kBlend, {}, {}), b.Leaf(9)});
    BlendTreeConstant* u = CreateSingleClipBlendTree(3, b.arena);
    BlendTreeConstant* trees[] = {nullptr, t, nullptr, u};
    StateConstant* state = StateConstant::Create(nullptr, 0, false, true, trees, 4, 5, 6, -2.0f, 0.25f, 7, true, b.arena);
    ASSERT_EQ(state->m_MotionSetCount, 4u);
    const int32_t* indices = state->m_BlendTreeConstantIndexArray.Get();
    EXPECT_EQ(std::vector<int32_t>(indices, indices + 4), (std::vector<int32_t>{-1, 0, -1, 1}));
    EXPECT_EQ(state->m_BlendTreeConstantArray.size(), 2u);
    const LeafInfoConstant* leaves = state->m_LeafInfoArray.Get();
    EXPECT_TRUE(leaves[0].m_IDArray.empty());
    EXPECT_TRUE(leaves[2].m_IDArray.empty());
    ASSERT_EQ(leaves[1].m_IDArray.size(), 2u);
    EXPECT_EQ(leaves[1].m_IDArray[0], 7u);
    EXPECT_EQ(leaves[1].m_IDArray[1], 9u);
    EXPECT_EQ(leaves[1].m_IndexOffset, 0u);
    // Lookup goes by motion set, not by packed place: set 3 maps to 1, which is u.
    EXPECT_EQ(state->BlendTree(3), u);
    EXPECT_EQ(state->m_NameID, 5u);
    EXPECT_EQ(state->m_PathID, 6u);
    EXPECT_EQ(state->m_TagID, 7u);
    EXPECT_FALSE(state->m_IKOnFeet);
    EXPECT_TRUE(state->m_Mirror);

    // The stream tests read into a record like this one, so these are the values a field holds
    // until the read sets it.
    StateConstant* fresh = StateConstant::Allocate(b.arena, 8);
    EXPECT_FLOAT_EQ(fresh->m_Speed, 1.0f);
    EXPECT_TRUE(fresh->m_IKOnFeet);
    EXPECT_FALSE(fresh->m_Loop);
}

// The default state is index 3, so a start at 0 would be noticed. The tested records use their own
// counting allocator while the constants stay in the arena, which lets Live() reach 0 once they
// are destroyed.
TEST_F(StateMachineTest, FreshMemoryStartsInTheDefaultState)
{
    std::vector<StateConstant*> states{State(0, {}, 1), State(1, {}, 2), State(2, {}, 3), State(3, {}, 4)};
    StateMachineConstant* constant = StateMachineConstant::Create(states.data(), 4, 3, nullptr, 0, 2, b.arena);
    KelvoPoseTests::CountingAllocator allocator;
    StateMachineMemory* fresh = StateMachineMemory::Create(*constant, allocator);
    EXPECT_EQ(fresh->m_CurrentStateIndex, 3u);
    EXPECT_EQ(fresh->m_MotionSetCount, 2u);
    EXPECT_FALSE(fresh->m_InTransition);
    EXPECT_EQ(fresh->m_CurrentStatePreviousTime, 0.0f);
    EXPECT_EQ(fresh->m_TransitionTime, 0.0f);
    StateMachineMemory::Destroy(fresh, allocator);
    StateMachineWorkspace::Destroy(StateMachineWorkspace::Create(*constant, 3, allocator), allocator);
    StateMachineOutput::Destroy(StateMachineOutput::Create(*constant, 3, allocator), allocator);
    StateMachineOutput::Destroy(StateMachineOutput::Create(*constant, 0, allocator), allocator);
    StateMachineMemory::Destroy(nullptr, allocator);
    EXPECT_EQ(allocator.Live(), 0u);
}

TEST_F(StateMachineTest, ParameterConditions)
{
    b.SetInt(kCount, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two rows show that values are not converted to fit. 3 equals 3.5 fails, so the threshold is
    // not cut to 3, and a false bool greater than -1 fails although 0 > -1 holds for numbers.
    struct Case
    {
        uint32_t mode, id;
        float threshold;
        int32_t count;
        bool expected;
        const char* what;
    } cases[] = {
        {ConditionModeGreater, kCount, 2.0f, 2, false, "greater: equal is false"},
        {ConditionModeGreater, kCount, 2.0f, 3, true, "greater on an integer"},
        {ConditionModeGreater, kFlagA, -1.0f, 3, false, "greater on a bool"},
        {ConditionModeLess, kBlend, 0.5f, 3, true, "less on a float"},
        {ConditionModeEquals, kCount, 3.0f, 3, true, "equals"},
        {ConditionModeEquals, kCount, 3.5f, 3, false, "equals a fraction"},
        {ConditionModeNotEqual, kCount, 3.5f, 3, true, "not equal"},
        {ConditionModeNotEqual, kCount, nan, 3, true, "not equal to NaN"},
        {ConditionModeIf, kFlagA, 0.0f, 3, false, "if on a false bool"},
        {ConditionModeIfNot, kFlagA, 0.0f, 3, true, "if not on a false bool"},
        {ConditionModeIf, 999, 0.0f, 3, false, "unknown parameter"},
        {0, kCount, 0.0f, 3, false, "mode 0"},
        {8, kCount, 0.0f, 3, false, "mode 8"},
    };
    for (const Case& c : cases)
    {
        // kFlagA and kBlend are not set in this loop; their rows rely on a false flag and a value
        // below 0.5.
        b.SetInt(kCount, c.count);
        TransitionConstant* transition = b.Transition(1, 0.0f, {b.Condition(c.mode, c.id, c.threshold)});
        EXPECT_EQ(CheckConditions(*transition, b, 0.0f, 0.1f).m_Satisfied, c.expected) << c.what;
    }
    // An empty list does not count as "all conditions met".
    EXPECT_FALSE(CheckConditions(*b.Transition(1, 0, {}), b, 0.0f, 0.5f).m_Satisfied) << "no conditions never fire";
    // Every condition must hold.
    b.SetBool(kFlagA, true);
    TransitionConstant* both = b.Transition(1, 0, {b.Condition(ConditionModeIf, kFlagA, 0), b.Condition(ConditionModeIf, kFlagB, 0)});
    EXPECT_FALSE(CheckConditions(*both, b, 0, 0.1f).m_Satisfied);
    b.SetBool(kFlagB, true);
    EXPECT_TRUE(CheckConditions(*both, b, 0, 0.1f).m_Satisfied);
}

// The exit is also looked for one cycle later, so a frame that crosses the end of the clip finds
// it. For 0.1 with times 0.95 to 1.12 the exit amounts to 1.1, and the overshoot is 1.12 - 1.1 =
// 0.02.
TEST_F(StateMachineTest, ExitTimesAcrossTheWrap)
{
    struct Case
    {
        float exit, previous, time;
        // The window leaves out its start and includes its end, so an exit at 0.6 fires in the
        // frame that ends there and not again in the frame that begins there.
        bool holds;
        // How far time has run past the exit, in cycles. A transition starts its destination that
        // much further on.
        float overshoot;
        const char* what;
    } cases[] = {
        {0.9f, 0.8f, 1.05f, true, 0.15f, "wrapped, second test"},
        {0.1f, 0.95f, 1.12f, true, 0.02f, "wrapped, first test"},
        {0.75f, 0.7f, 0.8f, true, 0.05f, "within a cycle"},
        {0.5f, 0.5f, 0.6f, false, 0.0f, "the lower bound is exclusive"},
        {0.6f, 0.5f, 0.6f, true, 0.0f, "the upper bound is inclusive"},
        {2.5f, 2.4f, 2.6f, true, 0.1f, "beyond one cycle: crossed"},
        {2.5f, 2.6f, 2.7f, false, 0.0f, "beyond one cycle: already past"},
    };
    for (const Case& c : cases)
    {
        TransitionConstant* transition = b.Transition(1, 0, {b.Condition(ConditionModeExitTime, 0, 0, c.exit)});
        const ConditionResult result = CheckConditions(*transition, b, c.previous, c.time);
        EXPECT_EQ(result.m_Satisfied, c.holds) << c.what;
        EXPECT_NEAR(result.m_ExitOvershoot, c.overshoot, 1e-5f) << c.what;
    }
    // A later condition that fails keeps the overshoot.
    TransitionConstant* mixed = b.Transition(1, 0, {b.Condition(ConditionModeExitTime, 0, 0, 0.75f), b.Condition(ConditionModeIf, kFlagC, 0)});
    // The exit is passed by 0.05 while kFlagC is false, so an overshoot above 0 must not be read
    // as a sign that the transition fires.
    const ConditionResult result = CheckConditions(*mixed, b, 0.7f, 0.8f);
    EXPECT_FALSE(result.m_Satisfied);
    EXPECT_NEAR(result.m_ExitOvershoot, 0.05f, 1e-5f);
}

// A state answers to its name id and its path id, and both are tried before the search moves to
// the next state. A transition id is an index into the state's own list, while 20000 is the first
// of the any-state list.
TEST_F(StateMachineTest, StateLookupAndTransitionIds)
{
    TransitionConstant* own = b.Transition(1, 0, {});
    TransitionConstant* any = b.Transition(0, 0, {});
    StateConstant* first = State(0, {own}, 50);
    StateConstant* second = State(1, {}, 60);
    first->m_PathID = 60; // the earlier state's path id wins over the later one's name id
    Build({first, second}, {any});
    EXPECT_EQ(StateMachine::FindState(machine, 60), 0);
    EXPECT_EQ(StateMachine::FindState(machine, 50), 0);
    EXPECT_EQ(StateMachine::FindState(machine, 1060), 1);
    EXPECT_EQ(StateMachine::FindState(machine, 7), -1);
    EXPECT_EQ(StateMachine::FindState(nullptr, 7), -1);
    EXPECT_EQ(StateMachine::GetTransition(*machine, *first, 0), own);
    EXPECT_EQ(StateMachine::GetTransition(*machine, *first, 20000), any);
    // Ids that match no list entry give null, not a read past the end.
    EXPECT_EQ(StateMachine::GetTransition(*machine, *first, 30000), nullptr);
    EXPECT_EQ(StateMachine::GetTransition(*machine, *first, 5), nullptr);
}

TEST_F(StateMachineTest, EmptyMachineZeroesTheAutoWeights)
{
    Build({});
    // Seeded, so that the 0 below is known to be written by the step and not left from creation.
    memory->m_MotionSetAutoWeightArray.Get()[0] = 0.7f;
    Step(0.1f);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray.Get()[0], 0.0f);
    EXPECT_EQ(output->m_Current.m_Leaves[0].m_Count, 0u);
    EXPECT_EQ(output->m_TransitionWeight, 0.0f);
}

// Hands out consecutive pieces of one buffer, so a record and its arrays form one block.
class BlockAllocator final : public memory::Allocator
{
public:
    // Takes no ownership. The caller must align the buffer, since Allocate rounds the offset and
    // not the address, and make it large enough for what is placed in it.
    explicit BlockAllocator(unsigned char* base) : m_Base(base) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // Rounds up to the next multiple: 20 bytes used with alignment 16 gives 35 / 16 * 16 = 32.
        m_Used = (m_Used + alignment - 1) / alignment * alignment;
        void* piece = m_Base + m_Used;
        m_Used += size;
        return piece;
    }
    void Deallocate(void*) override {}

private:
    unsigned char* m_Base;
    size_t m_Used = 0;
};

// The record must find its array relative to itself, so that a block moved with memcpy reads its
// own weights. The copy is taken at 0.5 and the original changed to 0.9 afterwards; a stored
// absolute address would lead back to the original and read 0.9.
TEST_F(StateMachineTest, MemoryCopiedAsABlockKeepsItsOwnAutoWeights)
{
    Build({State(0, {}, 1)});
    alignas(16) unsigned char original[256] = {};
    alignas(16) unsigned char copy[256] = {};
    BlockAllocator allocator(original);
    StateMachineMemory* made = StateMachineMemory::Create(*machine, allocator);
    ASSERT_EQ(made->m_MotionSetCount, 1u);
    made->m_MotionSetAutoWeightArray.Get()[0] = 0.5f;
    memcpy(copy, original, sizeof(original));
    made->m_MotionSetAutoWeightArray.Get()[0] = 0.9f;
    const StateMachineMemory* copied = reinterpret_cast<const StateMachineMemory*>(copy);
    EXPECT_EQ(copied->m_MotionSetAutoWeightArray.Get()[0], 0.5f);
}

// Half a second of a two second clip gives 0.25: time still runs forward and the duration stays
// positive, while the direction is told by m_Reverse on the leaf.
TEST_F(StateMachineTest, NegativeSpeedReversesWithTheSameDuration)
{
    b.Clips({2.0f});
    Build({State(0, {}, 1, -1.0f)});
    Step(0.5f);
    EXPECT_FLOAT_EQ(memory->m_CurrentStateDuration, 2.0f);
    EXPECT_FLOAT_EQ(output->m_Current.m_Time, 0.25f);
    ASSERT_EQ(output->m_Current.m_Leaves[0].m_Count, 1u);
    EXPECT_TRUE(output->m_Current.m_Leaves[0].m_Reverse[0]);
    EXPECT_EQ(output->m_Current.m_Leaves[0].m_ClipIndex[0], 0);
    EXPECT_EQ(memory->m_MotionSetAutoWeightArray.Get()[0], 1.0f);
}

// Speed 0 makes the duration infinite, so a step advances the state by 0.1 / infinity = 0. The
// fade of 0.25 s does not depend on that duration and goes on while the source stands still.
TEST_F(StateMachineTest, StandingStateKeepsItsTimeAndStillFadesOut)
{
    b.Clips({2.0f, 1.0f});
    TransitionConstant* leave = b.Transition(1, 0.25f, {b.Condition(ConditionModeIf, kFlagA, 0)});
    Build({State(0, {leave}, 1, 0.0f), State(1, {}, 2)});
    memory->m_CurrentStatePreviousTime = 0.3f;
    for (int frame = 0; frame < 2; ++frame)
    {
        Step(0.1f);
        EXPECT_FLOAT_EQ(output->m_Current.m_Time, 0.3f) << "speed 0 stands still";
        EXPECT_FLOAT_EQ(output->m_Current.m_PreviousTime, 0.3f);
        EXPECT_FLOAT_EQ(memory->m_CurrentStatePreviousTime, 0.3f);
        EXPECT_TRUE(std::isinf(memory->m_CurrentStateDuration)) << memory->m_CurrentStateDuration;
    }
    b.SetBool(kFlagA, true);
    Step(0.1f);
    ASSERT_TRUE(memory->m_InTransition);
    // Zero overshoot times the infinite duration would be NaN, which fails this comparison.
    EXPECT_EQ(gotoInfo.m_PendingSeconds, 0.0f) << "no overshoot, no pending time";
    EXPECT_EQ(output->m_Next.m_Time, 0.0f);
    Step(0.1f);
    EXPECT_NEAR(output->m_TransitionWeight, 0.4f, 1e-5f) << "the fade runs in seconds";
    EXPECT_FLOAT_EQ(output->m_Current.m_Time, 0.3f);
    EXPECT_NEAR(output->m_Next.m_Time, 0.1f, 1e-5f);
    // The fade goes from 0.4 to 0.8 and then past 1, which ends it. The destination has meanwhile
    // advanced three times by 0.1, and that 0.3 becomes the current state's time instead of
    // starting over.
    Step(0.1f);
    Step(0.1f);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_FLOAT_EQ(memory->m_CurrentStateDuration, 1.0f);
    EXPECT_NEAR(memory->m_CurrentStatePreviousTime, 0.3f, 1e-5f);
}

TEST_F(StateMachineTest, ABlendTreeLeafTakesItsOwnPlaceInTheClipListEvenWhenItsClipRepeats)
{
    // Leaves 7, 9, 7 in node order; at 1.5 only the last two carry weight, and the second 7 is
    // the third leaf: its clip index is the third place, not the first 7's.
    BlendTreeConstant* tree =
        b.Tree({b.Node1D(kBlend, {0.0f, 1.0f, 2.0f}, {1, 2, 3}), b.Leaf(7), b.Leaf(9), b.Leaf(7)});
    // Built directly because State makes single-clip trees. The index offset stays 0, so a leaf's
    // place in the tree is also its clip index.
    StateConstant* state = StateConstant::Create(nullptr, 0, true, false, &tree, 1, 1, 1001, 1.0f, 0.0f, 0, true, b.arena);
    Build({state});
    // The leaf at threshold 0 gets no weight and is left out of the list, so m_Count is 2 although
    // the indices still count through three leaves.
    b.SetFloat(kBlend, 1.5f);
    Step(0.1f);
    const MotionLeafList& leaves = output->m_Current.m_Leaves[0];
    ASSERT_EQ(leaves.m_Count, 2u);
    EXPECT_EQ(leaves.m_ClipIndex[0], 1);
    EXPECT_EQ(leaves.m_ClipIndex[1], 2);
}

// With a fade of zero length the transition starts and completes within one Evaluate. Memory has
// then moved on to state 1, while output still shows a finished fade: weight 1 with the
// destination in m_Next. The following step reports the destination as m_Current.
TEST_F(StateMachineTest, ExitTimeWithZeroDurationCompletesInOneStep)
{
    TransitionConstant* exit = b.Transition(1, 0.0f, {b.Condition(ConditionModeExitTime, 0, 0, 0.75f)}, false, 0.25f);
    Build({State(0, {exit}, 1), State(1, {}, 2)});
    memory->m_CurrentStatePreviousTime = 0.6f;
    Step(0.1f); // 0.7
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 0u);
    Step(0.1f); // 0.8: passes 0.75 by 0.05
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_FLOAT_EQ(output->m_TransitionWeight, 1.0f);
    EXPECT_NEAR(output->m_Next.m_Time, 0.25f + 0.05f, 1e-5f) << "offset plus the time run past the exit";
    EXPECT_FALSE(memory->m_ActiveGotoState);
    Step(0.1f);
    EXPECT_NEAR(output->m_Current.m_Time, 0.4f, 1e-5f) << "the destination is now current";
    EXPECT_EQ(output->m_Current.m_Leaves[0].m_ClipIndex[0], 1);
    EXPECT_EQ(output->m_TransitionWeight, 0.0f);
}

// A transition's place in the list is its priority and its id: toC is 1, toD 2 and toE 3. While
// toD runs, an earlier one may take over and a later one may not; an atomic transition lets
// neither in.
TEST_F(StateMachineTest, InterruptionByHigherPriorityOnly)
{
    for (const bool atomic : {false, true})
    {
        // Parameter 999 does not exist, so this cannot fire. It fills index 0, which gives the
        // interrupting transition an index other than 0.
        TransitionConstant* never = b.Transition(1, 1.0f, {b.Condition(ConditionModeIf, 999, 0)}, atomic);
        TransitionConstant* toC = b.Transition(2, 1.0f, {b.Condition(ConditionModeIf, kFlagA, 0)}, atomic);
        TransitionConstant* toD = b.Transition(3, 5.0f, {b.Condition(ConditionModeIf, kFlagB, 0)}, atomic);
        TransitionConstant* toE = b.Transition(4, 1.0f, {b.Condition(ConditionModeIf, kFlagC, 0)}, atomic);
        Build({State(0, {never, toC, toD, toE}, 1), State(1, {}, 2), State(2, {}, 3), State(3, {}, 4), State(4, {}, 5)});
        // The first pass leaves these two set, and toC would then be taken before toD in the
        // second.
        b.SetBool(kFlagA, false);
        b.SetBool(kFlagC, false);
        b.SetBool(kFlagB, true);
        Step(0.1f);
        ASSERT_TRUE(memory->m_InTransition);
        EXPECT_EQ(memory->m_TransitionId, 2u);
        // A running transition no longer needs its condition, so clearing the flag leaves toD in
        // place.
        b.SetBool(kFlagB, false);
        b.SetBool(kFlagC, true);
        Step(0.1f);
        EXPECT_EQ(memory->m_TransitionId, 2u) << "index 3 does not interrupt";
        b.SetBool(kFlagA, true);
        Step(0.1f);
        if (atomic)
        {
            EXPECT_EQ(memory->m_TransitionId, 2u) << "an atomic transition runs to its end";
            continue;
        }
        EXPECT_EQ(memory->m_TransitionId, 1u) << "index 1 interrupts";
        EXPECT_EQ(memory->m_NextStateIndex, 2u);
        // State 0 is still the source because toD had not arrived; the new fade counts its time
        // from 0 again.
        EXPECT_EQ(memory->m_CurrentStateIndex, 0u);
        EXPECT_TRUE(memory->m_InInterruptedTransition);
        EXPECT_EQ(memory->m_TransitionTime, 0.0f);
    }
}

// With steps of 0.1 s and a fade of 0.25 s the weight goes 0, 0.4, 0.8, and the fourth step ends
// it. At that point Evaluate marks the trigger in the reset flags and leaves its value alone.
TEST_F(StateMachineTest, TriggerIsConsumedWhenItsTransitionCompletes)
{
    TransitionConstant* wave = b.Transition(1, 0.25f, {b.Condition(ConditionModeIf, kWave, 0)});
    Build({State(0, {wave}, 1), State(1, {}, 2)});
    // The reset flags are indexed by the trigger's bool slot, not by its id.
    const uint32_t slot = b.Entry(kWave).m_Index;
    b.SetBool(kWave, true);
    Step(0.1f);
    ASSERT_TRUE(memory->m_InTransition);
    EXPECT_FLOAT_EQ(output->m_TransitionWeight, 0.0f) << "a transition that starts has not advanced";
    Step(0.1f);
    EXPECT_NEAR(output->m_TransitionWeight, 0.4f, 1e-5f);
    EXPECT_FALSE(resetFlags[slot]) << "the trigger stays set while its transition runs";
    Step(0.1f);
    EXPECT_NEAR(output->m_TransitionWeight, 0.8f, 1e-5f);
    // The state weights follow the cross-fade; the next state's leaves are listed too.
    EXPECT_EQ(output->m_Next.m_Leaves[0].m_Count, 1u);
    Step(0.1f);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    EXPECT_TRUE(resetFlags[slot]);
    EXPECT_TRUE(b.GetBool(kWave)) << "the caller clears it after the evaluation";
}

// A request is raised through m_ActiveGotoState, with its details in gotoInfo. If no state has the
// id, the flag stays set and no transition starts, so correcting the id is enough for the next
// step to carry it out.
TEST_F(StateMachineTest, GotoRequests)
{
    Build({State(0, {}, 1), State(1, {}, 2)});
    memory->m_ActiveGotoState = true;
    gotoInfo = {777, 0.0f, 0.5f, 0.0f, 0.0f};
    Step(0.1f);
    EXPECT_TRUE(memory->m_ActiveGotoState) << "an unknown id stays pending";
    EXPECT_FALSE(memory->m_InTransition);
    gotoInfo.m_StateID = 2;
    Step(0.1f);
    EXPECT_FALSE(memory->m_ActiveGotoState);
    EXPECT_TRUE(memory->m_InTransition);
    EXPECT_EQ(memory->m_TransitionId, kGotoTransitionId);
    EXPECT_EQ(memory->m_NextStateIndex, 1u);
}

// Id 0 means the current state, whose own ids are 1 and 1001. The jump lands on 0.5 in the same
// step, and the previous time is put one step behind it, 0.5 - 0.1 = 0.4, so the frame covers a
// normal step of the clip and not the distance jumped.
TEST_F(StateMachineTest, PlayRequestForTheCurrentState)
{
    Build({State(0, {}, 1)});
    memory->m_ActiveGotoState = true;
    gotoInfo = {0, 0.5f, 0.0f, 0.0f, 0.0f};
    Step(0.1f);
    EXPECT_FLOAT_EQ(output->m_Current.m_Time, 0.5f);
    EXPECT_NEAR(output->m_Current.m_PreviousTime, 0.4f, 1e-6f);
    EXPECT_FALSE(memory->m_InTransition);
    EXPECT_FALSE(memory->m_ActiveGotoState);
}

namespace
{
// The state is not const because writing can complete it by filling in null conditions, and the
// allocator in m_UserData serves that. Finish comes before the bytes are copied out, so that the
// writer is done with them.
std::vector<uint8_t> WriteRecord(StateConstant& state, memory::ChainedAllocator& allocator)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
    transfer.Transfer(state, "state");
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Returns whether the read stayed inside the bytes; after false the state may be filled in part.
// The range is asked for before End closes the read.
bool ReadRecord(StateConstant& state, const std::vector<uint8_t>& bytes, memory::ChainedAllocator& allocator)
{
    MemoryCacheReader source(bytes.data(), bytes.size());
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
    transfer.Transfer(state, "state");
    const bool sound = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return sound;
}

// Lowest byte first, so 0x40000000 becomes 0, 0, 0, 0x40 whatever the machine's own byte order.
void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}
} // namespace

// Compares the start of the stream word by word and reads the record back for the rest. The motion
// set count appears twice because it is the length of two arrays, the tree indices and the leaf
// infos.
TEST_F(StateMachineTest, StateStreamWritesTheMotionSetCountTwiceAndCompletesNullConditions)
{
    BlendTreeConstant* trees[] = {CreateSingleClipBlendTree(5, b.arena), nullptr};
    TransitionConstant* transition = b.Transition(0, 0.5f, {nullptr});
    StateConstant* state = StateConstant::Create(&transition, 1, true, false, trees, 2, 9, 10, 1.0f, 0.0f, 0, false, b.arena);
    const std::vector<uint8_t> bytes = WriteRecord(*state, b.arena);
    ASSERT_NE(transition->m_ConditionConstantArray[0].Get(), nullptr) << "writing completes the record";
    EXPECT_EQ(transition->m_ConditionConstantArray[0]->m_ConditionMode, 1u);
    std::vector<uint8_t> expected;
    PutWord(expected, 1); // transitions
    PutWord(expected, 1); // conditions
    for (uint32_t word : {1u, 0u, 0u, 0u})
        PutWord(expected, word);
    PutWord(expected, 0); // destination
    PutWord(expected, 0); // id
    PutWord(expected, 0); // user id
    // Floats are compared by their bits, and memcpy fetches these without breaking the aliasing
    // rules: 0.5 gives 0x3F000000.
    float half = 0.5f, zero = 0.0f;
    uint32_t bits;
    memcpy(&bits, &half, 4);
    PutWord(expected, bits);
    memcpy(&bits, &zero, 4);
    PutWord(expected, bits);
    for (uint8_t flag : {0, 0, 0, 0}) // atomic false, to self false, pad
        expected.push_back(flag);
    PutWord(expected, 2); // motion sets
    PutWord(expected, 0);
    PutWord(expected, 0xFFFFFFFFu);
    PutWord(expected, 2); // motion sets again
    // Leaf info of set 0: one clip id, the id 5, then index offset 0.
    PutWord(expected, 1);
    PutWord(expected, 5);
    PutWord(expected, 0);
    PutWord(expected, 0); // empty leaf info
    PutWord(expected, 0);
    // Checked first, because the range below would run past the end of a shorter stream.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(bytes.size() % 4, 0u);

    StateConstant* copy = StateConstant::Allocate(b.arena, 8);
    ASSERT_TRUE(ReadRecord(*copy, bytes, b.arena));
    EXPECT_EQ(copy->m_MotionSetCount, 2u);
    EXPECT_EQ(copy->m_BlendTreeConstantIndexArray.Get()[1], -1);
    ASSERT_NE(copy->BlendTree(0), nullptr);
    EXPECT_EQ(copy->BlendTree(0)->Node(0)->m_ClipID, 5u);
    EXPECT_EQ(copy->m_NameID, 9u);
    EXPECT_EQ(copy->m_PathID, 10u);
    EXPECT_FALSE(copy->m_TransitionConstantArray[0]->m_Atomic) << "a stored 0 reads as false";
    EXPECT_TRUE(copy->m_IKOnFeet);
}

// The lengths disagree on purpose, one tree index but two leaf infos, and the later one decides
// m_MotionSetCount.
TEST_F(StateMachineTest, StateStreamWithDifferingCountsKeepsTheSecond)
{
    std::vector<uint8_t> bytes;
    PutWord(bytes, 0); // no transitions
    PutWord(bytes, 1);
    PutWord(bytes, 0);
    PutWord(bytes, 2); // two leaf infos
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 0);
    PutWord(bytes, 0); // no trees
    for (int i = 0; i < 5; ++i)
        PutWord(bytes, 0);
    for (uint8_t flag : {0, 0, 0, 0})
        bytes.push_back(flag);
    StateConstant* state = StateConstant::Allocate(b.arena, 8);
    ASSERT_TRUE(ReadRecord(*state, bytes, b.arena));
    EXPECT_EQ(state->m_MotionSetCount, 2u);
    // Allocate sets this to true, so false shows that the stored 0 was read.
    EXPECT_FALSE(state->m_IKOnFeet);
    // A count the stream cannot hold is refused.
    std::vector<uint8_t> cut;
    // Claims 1,073,741,824 transitions in a stream that ends after these four bytes.
    PutWord(cut, 0x40000000u);
    StateConstant* damaged = StateConstant::Allocate(b.arena, 8);
    EXPECT_FALSE(ReadRecord(*damaged, cut, b.arena));
    EXPECT_TRUE(damaged->m_TransitionConstantArray.empty());
}

TEST(StateConstantRenames, FormerPathFieldNameStillLoads)
{
    // Registration comes first, as the lookup reports what it has entered.
    RegisterStateConstantRenames();
    const std::set<std::string>* former = FindRenamedFieldFormerNames("StateConstant", "m_PathID");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(former->count("m_ID"), 1u);
}

// A state that no transition leaves skips the transition checks: stepped beside the same state
// with a transition that never fires (so checked in full), it gives the same times, leaves and
// weights, also through a jump to itself; the transition, once its condition holds, still runs.
TEST_F(StateMachineTest, AStateNoTransitionLeavesPlaysAsTheFullChecksWould)
{
    // Keeps the records of one Build so that two machines can be stepped side by side. Each has
    // its own goto request, since a step may change it; parameter values, clips and weight are
    // shared.
    struct Machine
    {
        StateMachineConstant* machine;
        StateMachineMemory* memory;
        StateMachineWorkspace* workspace;
        StateMachineOutput* output;
        GotoStateInfo gotoInfo;
    };
    // Must be called before the next Build replaces the fixture's pointers. Both workspaces share
    // resetFlags: the second Build assigns the same number of flags, so the buffer does not move.
    auto take = [this] { return Machine{machine, memory, workspace, output, {}}; };
    Build({State(2, {}, 1, 1.5f)});
    Machine lone = take();
    TransitionConstant* guarded = b.Transition(0, 0.25f, {b.Condition(ConditionModeIf, kFlagA, 0)});
    // Source and destination are both state 0, so the transition needs this to fire at the end of
    // the test.
    guarded->m_CanTransitionToSelf = true;
    Build({State(2, {guarded}, 1, 1.5f)});
    Machine checked = take();
    auto step = [this](Machine& m, float deltaTime) {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Values = b.values;
        input.m_MotionSetWeights = &weight;
        input.m_GotoInfo = &m.gotoInfo;
        StateMachine::Evaluate(*m.machine, input, *m.output, *m.memory, *m.workspace,
                               {b.clips.data(), static_cast<uint32_t>(b.clips.size())});
    };
    for (int frame = 0; frame < 60; ++frame)
    {
        if (frame == 20)
            for (Machine* m : {&lone, &checked})
            {
                m->memory->m_ActiveGotoState = true;
                m->gotoInfo = {0, 0.75f, 0.0f, 0.0f, 0.0f};
            }
        if (frame == 30)
            for (Machine* m : {&lone, &checked})
            {
                m->memory->m_ActiveGotoState = true;
                m->gotoInfo = {1, 0.1f, 0.2f, 0.0f, 0.0f};
            }
        // Frames 3, 10, 17 and so on take a step of 0, the others 0.05, 0.06 or 0.07. At speed 1.5
        // this passes the end of the one second clip before the jump at frame 20.
        const float deltaTime = frame % 7 == 3 ? 0.0f : 0.05f + 0.01f * static_cast<float>(frame % 3);
        step(lone, deltaTime);
        step(checked, deltaTime);
        const StateOutput &a = lone.output->m_Current, &e = checked.output->m_Current;
        // Compared exactly, because the shortcut has to give the same floats as the full checks.
        ASSERT_EQ(a.m_Time, e.m_Time) << "frame " << frame;
        EXPECT_EQ(a.m_PreviousTime, e.m_PreviousTime) << "frame " << frame;
        EXPECT_EQ(a.m_IKOnFeet, e.m_IKOnFeet) << "frame " << frame;
        ASSERT_EQ(a.m_Leaves[0].m_Count, e.m_Leaves[0].m_Count) << "frame " << frame;
        EXPECT_EQ(a.m_Leaves[0].m_ClipIndex[0], e.m_Leaves[0].m_ClipIndex[0]) << "frame " << frame;
        EXPECT_EQ(a.m_Leaves[0].m_Weight[0], e.m_Leaves[0].m_Weight[0]) << "frame " << frame;
        EXPECT_EQ(lone.output->m_Next.m_Leaves[0].m_Count, checked.output->m_Next.m_Leaves[0].m_Count) << "frame " << frame;
        EXPECT_EQ(lone.output->m_TransitionWeight, checked.output->m_TransitionWeight) << "frame " << frame;
        EXPECT_EQ(lone.memory->m_InTransition, checked.memory->m_InTransition) << "frame " << frame;
        EXPECT_EQ(lone.memory->m_ActiveGotoState, checked.memory->m_ActiveGotoState) << "frame " << frame;
        EXPECT_EQ(lone.memory->m_CurrentStatePreviousTime, checked.memory->m_CurrentStatePreviousTime) << "frame " << frame;
        EXPECT_EQ(lone.memory->m_CurrentStateDuration, checked.memory->m_CurrentStateDuration) << "frame " << frame;
        EXPECT_EQ(lone.memory->m_MotionSetAutoWeightArray.Get()[0], checked.memory->m_MotionSetAutoWeightArray.Get()[0])
            << "frame " << frame;
    }
    // The jump of frame 30 is over by now, so a transition seen after the flag is set comes from
    // guarded.
    EXPECT_FALSE(checked.memory->m_InTransition);
    b.SetBool(kFlagA, true);
    step(checked, 0.05f);
    EXPECT_TRUE(checked.memory->m_InTransition) << "a state with a transition still checks it";
}
