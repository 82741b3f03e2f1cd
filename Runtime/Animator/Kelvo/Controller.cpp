/*
 * Loads, checks, writes and describes a controller constant. Reading streams the records into the
 * caller's allocator and then walks them from ValidateControllerConstant down through machines,
 * states, transitions and blend trees. Each check returns an empty string when it finds no
 * problem, and its caller puts the location in front of a message on its way up; the first problem
 * ends the walk. Writing and type-tree building run the same Transfer description as reading,
 * which keeps field names and order in step.
 */
#include "Runtime/Animator/Kelvo/Controller.h"

#include <algorithm>

#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"

namespace Kelvo
{
namespace
{
std::string CheckControllerTree(const BlendTreeConstant& tree, uint32_t clipCount)
{
    const uint32_t nodes = tree.NodeCount();
    for (uint32_t k = 0; k < nodes; ++k)
    {
        const BlendTreeNodeConstant* node = tree.Node(k);
        if (!node)
            return FormatString("node %u is missing", k);
        if (node->IsLeaf())
        {
            if (node->m_ClipID >= clipCount)
                return FormatString("node %u plays clip %u of %u", k, node->m_ClipID, clipCount);
            continue;
        }
        // Children come after their node: no node is weighted twice and no loop forms.
        for (uint32_t l = 0; l < node->m_ChildIndices.size(); ++l)
        {
            const uint32_t child = node->m_ChildIndices[l];
            // Both ends are tested. In a tree of 5 nodes, node 2 may name children 3 and 4; child
            // 2 fails because it does not come after its parent, child 5 because it is past the
            // end.
            if (child <= k || child >= nodes)
                return FormatString("node %u has child %u of %u nodes", k, child, nodes);
        }
    }
    return {};
}

std::string CheckControllerTransition(const TransitionConstant* transition, uint32_t stateCount)
{
    if (!transition)
        return "a transition is missing";
    // With a state count of 0 every destination fails, so a machine without states passes only
    // when it has no any-state transitions either.
    if (transition->m_DestinationState >= stateCount)
        return FormatString("a transition leads to state %u of %u", transition->m_DestinationState, stateCount);
    for (uint32_t c = 0; c < transition->m_ConditionConstantArray.size(); ++c)
        if (!transition->m_ConditionConstantArray[c].Get())
            return "a condition is missing";
    return {};
}

std::string CheckControllerMachine(const StateMachineConstant& machine, uint32_t clipCount)
{
    const uint32_t states = machine.StateCount();
    // A machine without states is accepted, and its default state is then not looked at.
    if (states != 0 && machine.m_DefaultState >= states)
        return FormatString("default state %u of %u", machine.m_DefaultState, states);
    if (machine.m_MotionSetCount > 1024)
        return FormatString("%u motion sets", machine.m_MotionSetCount);
    for (uint32_t t = 0; t < machine.m_AnyStateTransitionConstantArray.size(); ++t)
    {
        std::string problem = CheckControllerTransition(machine.m_AnyStateTransitionConstantArray[t].Get(), states);
        if (!problem.empty())
            return "any state: " + problem;
    }
    for (uint32_t s = 0; s < states; ++s)
    {
        const StateConstant* state = machine.State(s);
        if (!state)
            return FormatString("state %u is missing", s);
        const std::string where = FormatString("state %u: ", s);
        // Layers have their motion set checked against the machine's count only, so this equality
        // is what makes the same set index valid in each of its states.
        if (state->m_MotionSetCount != machine.m_MotionSetCount)
            return where + FormatString("%u motion sets in a machine of %u", state->m_MotionSetCount,
                                        machine.m_MotionSetCount);
        if (state->m_MotionSetCount != 0 && (state->m_BlendTreeConstantIndexArray.IsNull() || state->m_LeafInfoArray.IsNull()))
            return where + "its motion sets have no data";
        // Keeps three number ranges apart: state transitions stay below kAnyStateTransitionBase,
        // and any-state transitions fit between that base and kGotoTransitionId.
        if (state->m_TransitionConstantArray.size() >= kAnyStateTransitionBase ||
            machine.m_AnyStateTransitionConstantArray.size() >= kGotoTransitionId - kAnyStateTransitionBase)
            return where + "too many transitions";
        for (uint32_t t = 0; t < state->m_TransitionConstantArray.size(); ++t)
        {
            std::string problem = CheckControllerTransition(state->m_TransitionConstantArray[t].Get(), states);
            if (!problem.empty())
                return where + problem;
        }
        for (uint32_t tree = 0; tree < state->m_BlendTreeConstantArray.size(); ++tree)
        {
            const BlendTreeConstant* constant = state->m_BlendTreeConstantArray[tree].Get();
            if (!constant)
                return where + FormatString("blend tree %u is missing", tree);
            std::string problem = CheckControllerTree(*constant, clipCount);
            if (!problem.empty())
                return where + FormatString("blend tree %u: ", tree) + problem;
        }
        for (uint32_t set = 0; set < state->m_MotionSetCount; ++set)
        {
            const int32_t index = state->m_BlendTreeConstantIndexArray.Get()[set];
            // An index of -1 passes, as a motion set without a tree. The cast to unsigned is
            // reached only for indices of 0 and up, so it cannot turn a negative index into a
            // large valid-looking one.
            if (index < -1 || (index >= 0 && static_cast<uint32_t>(index) >= state->m_BlendTreeConstantArray.size()))
                return where + FormatString("motion set %u names blend tree %d of %u", set, index,
                                            state->m_BlendTreeConstantArray.size());
            const LeafInfoConstant& leaves = state->m_LeafInfoArray.Get()[set];
            // The sum is taken in 64 bits because a 32-bit one would wrap and pass. Offset
            // 0xFFFFFFFF with one leaf gives 0x100000000 and is refused; offset 0xFFFFFFFE with
            // one leaf just fits.
            if (static_cast<uint64_t>(leaves.m_IndexOffset) + leaves.m_IDArray.size() > 0xFFFFFFFFull)
                return where + FormatString("motion set %u: leaf offset %u overflows", set, leaves.m_IndexOffset);
        }
    }
    return {};
}
} // namespace

void RegisterControllerConstantRenames()
{
    RegisterRenamedField("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterRenamedField("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
}

// Machines are checked before layers, so the layer loop can dereference the machine it looks up
// without a null test of its own.
std::string ValidateControllerConstant(const ControllerConstant& constant, uint32_t clipCount)
{
    const uint32_t machines = constant.StateMachineCount();
    for (uint32_t m = 0; m < machines; ++m)
    {
        const StateMachineConstant* machine = constant.StateMachine(m);
        if (!machine)
            return FormatString("state machine %u is missing", m);
        std::string problem = CheckControllerMachine(*machine, clipCount);
        if (!problem.empty())
            return FormatString("state machine %u, ", m) + problem;
    }
    for (uint32_t l = 0; l < constant.LayerCount(); ++l)
    {
        const LayerConstant* layer = constant.Layer(l);
        if (!layer)
            return FormatString("layer %u is missing", l);
        if (layer->m_StateMachineIndex == LayerConstant::kNoStateMachine)
            continue;
        if (layer->m_StateMachineIndex >= machines)
            return FormatString("layer %u runs state machine %u of %u", l, layer->m_StateMachineIndex, machines);
        const StateMachineConstant* machine = constant.StateMachine(layer->m_StateMachineIndex);
        // The lower bound of 1 lets a layer name set 0 even when its machine has no motion sets;
        // with 3 sets, indices 0 to 2 pass.
        if (layer->m_StateMachineMotionSetIndex >= std::max(1u, machine->m_MotionSetCount))
            return FormatString("layer %u plays motion set %u of %u", l, layer->m_StateMachineMotionSetIndex,
                                machine->m_MotionSetCount);
    }
    if (constant.m_Values.IsNull() || constant.m_DefaultValues.IsNull())
        return "its parameters are missing";
    return {};
}

// The result lives in the allocator's memory, so callers must keep the allocator as long as the
// constant and must not delete the pointer. An allocator that already holds blocks is used as it
// is, without a new reservation.
ControllerConstant* ReadControllerConstant(const uint8_t* bytes, size_t size, size_t reserve, uint32_t clipCount,
                                           memory::ChainedAllocator& allocator, const std::string& name,
                                           std::string* error, size_t* consumed)
{
    // Records take a few times their stream bytes; a stored size beyond that is not trusted.
    if (allocator.GetBlockCount() == 0)
        allocator.Reserve(std::max<size_t>(1, std::min(reserve, size * 8 + 256)));
    void* storage = allocator.Allocate(sizeof(ControllerConstant), alignof(ControllerConstant));
    memset(storage, 0, sizeof(ControllerConstant));
    ControllerConstant* constant = new (storage) ControllerConstant();
    memory::CheckedReadAllocator checked(allocator);
    std::string problem;
    {
        MemoryCacheReader source(bytes, size, name);
        BinaryReadTransfer transfer(0);
        transfer.GetReader().InitRead(source, 0, size);
        // Cast to the base class before it is stored, the same pointer type
        // WriteControllerConstant stores, so code that takes the allocator from m_UserData can
        // treat both transfers alike.
        transfer.m_UserData = static_cast<memory::Allocator*>(&checked);
        transfer.Transfer(*constant, "m_Controller");
        const bool damaged = transfer.GetReader().IsOutOfRange();
        // Taken before End and reported for a damaged stream too, so the caller learns how far
        // reading got even when null is returned.
        if (consumed)
            *consumed = transfer.GetReader().GetPosition();
        transfer.GetReader().End();
        // Ordered from cause to consequence: a truncated stream can also produce mismatched counts
        // and bad indices, so damage is reported first and validation runs only on a stream that
        // was read whole.
        if (damaged)
            problem = "its stream is truncated or holds a count that does not fit in its bytes";
        else if (checked.m_CountMismatches != 0)
            problem = "a state stores two different motion-set counts";
        else
            problem = ValidateControllerConstant(*constant, clipCount);
    }
    if (problem.empty())
        return constant;
    if (error)
        *error = "controller '" + name + "' has no constant: " + problem;
    return nullptr;
}

// The constant is passed as non-const because one Transfer template serves reading and writing.
// Finish has to run before the bytes are copied out, which the inner scope ensures.
std::vector<uint8_t> WriteControllerConstant(ControllerConstant& constant, memory::ChainedAllocator& allocator)
{
    MemoryStreamBytes bytes;
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        transfer.m_UserData = static_cast<memory::Allocator*>(&allocator);
        transfer.Transfer(constant, "m_Controller");
        transfer.GetWriter().Finish();
    }
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void BuildControllerConstantTypeTree(TypeTreeNode& root)
{
    // A default-constructed constant is enough, since the tree describes fields and not their
    // values.
    ControllerConstant temporary;
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    transfer.Transfer(temporary, "m_Controller");
}
} // namespace Kelvo
