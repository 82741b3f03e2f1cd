/*
 * Controller constants are built in memory, written to bytes and read back, with checks on both
 * the records that return and the messages for streams that must be refused. SampleController
 * supplies a small sound controller, which tests damage either as records before writing or as
 * words afterwards. Writing lets inconsistent indices through, and reading is where they are
 * caught. The remaining tests fix the padded layout of bool values and the names and types in the
 * type tree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animator/Kelvo/Controller.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"

using namespace Kelvo;
using namespace KelvoControllerTests;

namespace
{
// Bytes after the last whole word are dropped, so streams are viewed this way only for their
// four-byte fields.
std::vector<uint32_t> AsWords(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// A two-layer controller: a base machine of two states (a 1D blend, a single clip) and a
// layer without a machine.
struct SampleController
{
    // Its arena holds every record that `constant` points to, so the constant must not be used
    // after the sample is gone.
    ControllerBuilder b;
    ControllerConstant* constant = nullptr;

    SampleController()
    {
        b.Parameters({{1, ValueTypeFloat}, {2, ValueTypeTrigger}, {3, ValueTypeBool}});
        // Node 0 blends on parameter 1 with thresholds 0 and 1, and its children are nodes 1 and
        // 2. Children come after their parent in the list, a rule the reader enforces.
        BlendTreeConstant* walk = b.Tree({b.Node1D(1, {0, 1}, {1, 2}), b.Leaf(0), b.Leaf(1)});
        // Plays clip 2. Together with the walk leaves on clips 0 and 1, the controller needs a
        // list of at least three clips.
        BlendTreeConstant* wave = CreateSingleClipBlendTree(2, b.arena);
        // The two transitions lead to each other's state, one on trigger 2 and the other on an
        // exit time of 0.9, so both kinds of condition pass through the stream.
        TransitionConstant* toWave = b.Transition(1, 0.25f, {b.Condition(ConditionModeIf, 2, 0)});
        TransitionConstant* back = b.Transition(0, 0.25f, {b.Condition(ConditionModeExitTime, 0, 0, 0.9f)});
        StateConstant* states[] = {
            StateConstant::Create(&toWave, 1, true, false, &walk, 1, 10, 11, 1.0f, 0.0f, 0, true, b.arena),
            StateConstant::Create(&back, 1, true, false, &wave, 1, 20, 21, 1.0f, 0.0f, 0, false, b.arena)};
        StateMachineConstant* machine = StateMachineConstant::Create(states, 2, 0, nullptr, 0, 1, b.arena);
        constant = b.New<ControllerConstant>();
        LayerConstant* base = b.New<LayerConstant>();
        base->m_DefaultWeight = 1.0f;
        // Set apart from the base layer in each field given here, so a round trip that fell back
        // on defaults or mixed up the layers would show.
        LayerConstant* empty = b.New<LayerConstant>();
        empty->m_StateMachineIndex = LayerConstant::kNoStateMachine;
        empty->m_LayerBlendingMode = LayerBlendAdditive;
        empty->m_IKPass = false;
        b.Point(constant->m_LayerArray, {base, empty});
        b.Point(constant->m_StateMachineArray, {machine});
        // The records for the parameters declared at the top: the first describes them, the second
        // holds their default values.
        constant->m_Values.Set(b.valuesConstant);
        constant->m_DefaultValues.Set(b.values);
    }
    // Gives mutable access, which the damaging test cases use to alter the machine in place.
    StateMachineConstant& Machine() { return *constant->m_StateMachineArray[0]; }
};
} // namespace

TEST(ControllerConstant, EmptyConstantIsWrittenComplete)
{
    memory::ChainedAllocator allocator;
    ControllerConstant constant;
    const std::vector<uint8_t> bytes = WriteControllerConstant(constant, allocator);
    // Layers, machines, the value constant, then six empty value arrays.
    EXPECT_EQ(AsWords(bytes), std::vector<uint32_t>(9, 0u));
    EXPECT_FALSE(constant.m_Values.IsNull()) << "writing completes the constant";
    std::string error;
    // Reading into another allocator keeps the result separate from the records of the constant
    // that was written.
    memory::ChainedAllocator readInto;
    // The clip count of 0 is enough here because no state exists that could play a clip.
    ControllerConstant* read = ReadControllerConstant(bytes.data(), bytes.size(), bytes.size(), 0, readInto, "Empty", &error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(read->LayerCount(), 0u);
}

TEST(ControllerConstant, ValueArrayStoresBoolsPadded)
{
    ControllerBuilder b;
    // Bools and triggers share one array, so these four parameters give three bools and one int.
    b.Parameters({{1, ValueTypeBool}, {2, ValueTypeTrigger}, {3, ValueTypeBool}, {4, ValueTypeInt}});
    b.SetBool(1, true);
    b.SetInt(4, -2);
    MemoryStreamBytes stream;
    {
        MemoryCacheWriter sink(stream);
        BinaryWriteTransfer transfer(0);
        transfer.GetWriter().InitWrite(sink);
        transfer.Transfer(*b.values, "m_DefaultValues");
        transfer.GetWriter().Finish();
    }
    const std::vector<uint8_t> bytes(stream.begin(), stream.end());
    // The count 3 is followed by the bools 1, 0, 0 and one padding byte, which puts the next count
    // at byte 8 instead of 7. Then come one int, -2 as FE FF FF FF, and the zero counts of the
    // four arrays left empty.
    const std::vector<uint8_t> expected = {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
}

TEST(ControllerConstant, RoundTripKeepsEveryRecord)
{
    SampleController sample;
    const std::vector<uint8_t> bytes = WriteControllerConstant(*sample.constant, sample.b.arena);
    memory::ChainedAllocator allocator;
    std::string error;
    // The third argument reserves 1 MiB, more than the constant needs, so the single block counted
    // below shows that no allocation fell outside the reservation.
    ControllerConstant* read = ReadControllerConstant(bytes.data(), bytes.size(), 1u << 20, 3, allocator, "Sample", &error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(allocator.GetBlockCount(), 1u) << "the reservation holds the whole constant";
    ASSERT_EQ(read->LayerCount(), 2u);
    EXPECT_FALSE(read->Layer(1)->m_IKPass) << "a stored 0 reads as false";
    EXPECT_TRUE(read->Layer(1)->IsAdditive());
    EXPECT_EQ(read->Layer(1)->m_StateMachineIndex, LayerConstant::kNoStateMachine);
    EXPECT_TRUE(read->Layer(0)->m_IKPass);
    const StateMachineConstant& machine = *read->StateMachine(0);
    ASSERT_EQ(machine.StateCount(), 2u);
    EXPECT_EQ(machine.State(1)->m_NameID, 20u);
    EXPECT_EQ(machine.State(0)->BlendTree(0)->NodeCount(), 3u);
    EXPECT_FLOAT_EQ(machine.State(0)->BlendTree(0)->Node(0)->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    // The blend state lists the clips of its two leaves; the inner node adds none.
    EXPECT_EQ(machine.State(0)->m_LeafInfoArray.Get()[0].m_IDArray.size(), 2u);
    EXPECT_FLOAT_EQ(machine.State(1)->m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ExitTime, 0.9f);
    EXPECT_EQ(read->m_Values->m_ValueArray.size(), 3u);
    // The trigger counts as a bool, so two of the three parameters are stored there.
    EXPECT_EQ(read->m_DefaultValues->m_BoolCount, 2u);
    // Catches fields that the checks above do not name, since a value lost in reading would change
    // the second stream.
    EXPECT_EQ(WriteControllerConstant(*read, allocator), bytes) << "written again byte for byte";
}

TEST(ControllerConstant, BadIndicesAreRefusedAtLoad)
{
    struct Case
    {
        const char* what;
        // Changes a fresh sample before it is written, so that each row carries one defect and no
        // row affects the next.
        std::function<void(SampleController&)> damage;
        uint32_t clips;
        const char* message;
    } cases[] = {
        {"sound", [](SampleController&) {}, 3, ""},
        {"clip past the list", [](SampleController&) {}, 2, "plays clip 2 of 2"},
        {"default state", [](SampleController& s) { s.Machine().m_DefaultState = 2; }, 3, "default state 2 of 2"},
        {"destination", [](SampleController& s) { s.Machine().m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState = 5; },
         3, "leads to state 5 of 2"},
        {"layer machine", [](SampleController& s) { s.constant->m_LayerArray[0]->m_StateMachineIndex = 1; }, 3,
         "runs state machine 1 of 1"},
        {"motion set of a layer", [](SampleController& s) { s.constant->m_LayerArray[0]->m_StateMachineMotionSetIndex = 3; },
         3, "plays motion set 3"},
        {"child index", [](SampleController& s) { s.Machine().m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[1] = 9; },
         3, "has child 9 of 3 nodes"},
        {"child before its node", [](SampleController& s) { s.Machine().m_StateConstantArray[0]->m_BlendTreeConstantArray[0]->m_NodeArray[0]->m_ChildIndices[0] = 0; },
         3, "has child 0"},
        {"machine motion sets", [](SampleController& s) { s.Machine().m_MotionSetCount = 2; }, 3, "1 motion sets in a machine of 2"},
        {"blend tree index", [](SampleController& s) { s.Machine().m_StateConstantArray[1]->m_BlendTreeConstantIndexArray.Get()[0] = 4; },
         3, "names blend tree 4 of 1"},
    };
    // The first two rows write the same constant and differ only in the clip count, so clip 2 is
    // accepted with three clips and refused with two. The row with child index 0 stays inside the
    // node list, yet it makes node 0 its own child, which a range check alone would let through.
    for (const Case& c : cases)
    {
        SampleController sample;
        c.damage(sample);
        const std::vector<uint8_t> bytes = WriteControllerConstant(*sample.constant, sample.b.arena);
        memory::ChainedAllocator allocator;
        std::string error;
        ControllerConstant* read = ReadControllerConstant(bytes.data(), bytes.size(), bytes.size(), c.clips, allocator, "Dancer", &error);
        if (std::string(c.message).empty())
        {
            // The sound row shows that the checks accept an intact controller; without it, a
            // reader that refused everything would pass the other rows.
            EXPECT_NE(read, nullptr) << c.what << ": " << error;
            continue;
        }
        EXPECT_EQ(read, nullptr) << c.what;
        // The message has to give both the controller's name and the rule that was broken.
        EXPECT_NE(error.find("controller 'Dancer' has no constant"), std::string::npos) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(ControllerConstant, DamagedStreamsAreRefused)
{
    SampleController sample;
    const std::vector<uint8_t> bytes = WriteControllerConstant(*sample.constant, sample.b.arena);
    // Cut anywhere, the stream is refused and nothing is read past its end.
    for (size_t cut : {size_t(0), size_t(3), size_t(4), bytes.size() / 2, bytes.size() - 1})
    {
        memory::ChainedAllocator allocator;
        std::string error;
        EXPECT_EQ(ReadControllerConstant(bytes.data(), cut, cut, 3, allocator, "Cut", &error), nullptr) << cut;
        EXPECT_NE(error.find("truncated"), std::string::npos) << error;
    }
    // A layer count far beyond the bytes left allocates nothing for it.
    std::vector<uint8_t> huge = bytes;
    const uint32_t count = 0x10000000u;
    // The first word of the stream is the layer count, so this claims 0x10000000 layers and leaves
    // the rest as it was.
    memcpy(huge.data(), &count, 4);
    memory::ChainedAllocator allocator;
    std::string error;
    EXPECT_EQ(ReadControllerConstant(huge.data(), huge.size(), 64, 3, allocator, "Huge", &error), nullptr);
}

TEST(ControllerConstant, DifferingMotionSetCountsReadButAreRefused)
{
    SampleController sample;
    std::vector<uint8_t> bytes = WriteControllerConstant(*sample.constant, sample.b.arena);
    // Find the first state's two motion-set counts (1, index 0, 1, leaf ids 2 ...) and raise the second.
    std::vector<uint32_t> words = AsWords(bytes);
    size_t at = 0;
    // The pattern is the first count, the blend tree index, the second count and the number of
    // leaf ids. The search stops at the first match, which is the first state's.
    for (size_t i = 0; i + 3 < words.size(); ++i)
        if (words[i] == 1 && words[i + 1] == 0 && words[i + 2] == 1 && words[i + 3] == 2)
        {
            at = i + 2;
            break;
        }
    // A match sets `at` to 2 or more, so 0 can only mean that the pattern was not found.
    ASSERT_NE(at, 0u);
    words[at] = 2;
    // `at` + 4 lies behind the second count, the number of ids and the two ids. The added words
    // make the stream really hold the two leaf infos it now claims; otherwise later fields would
    // be read out of step and the refusal could come from something else.
    words.insert(words.begin() + static_cast<long>(at) + 4, {0u, 0u}); // an empty second leaf info
    bytes.assign(reinterpret_cast<const uint8_t*>(words.data()), reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    memory::ChainedAllocator allocator;
    std::string error;
    EXPECT_EQ(ReadControllerConstant(bytes.data(), bytes.size(), bytes.size(), 3, allocator, "Mixed", &error), nullptr);
    // The stream is well formed, so the refusal has to name the disagreement between the counts 1
    // and 2, not a truncation.
    EXPECT_NE(error.find("two different motion-set counts"), std::string::npos) << error;
}

TEST(ControllerConstant, TypeTreeNamesMatchStoredData)
{
    TypeTreeNode root;
    BuildControllerConstantTypeTree(root);
    const TypeTreeNode* controller = &root;
    EXPECT_EQ(controller->m_Name, "m_Controller");
    EXPECT_EQ(controller->m_Type, "ControllerConstant");
    // The first \"data\" is the array's element, which is a pointer, and the second is the record
    // it points to.
    const TypeTreeNode* layer = controller->FindChildByPath("m_LayerArray.Array.data.data");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->m_Type, "LayerConstant");
    // The cast is part of the stored name and must be matched letter for letter.
    const TypeTreeNode* mode = layer->FindChildByPath("(int&)m_LayerBlendingMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->m_Type, "int");
    EXPECT_EQ(layer->FindChildByPath("m_BodyMask")->m_Type, "HumanPoseMask");
    const TypeTreeNode* node = controller->FindChildByPath(
        "m_StateMachineArray.Array.data.data.m_StateConstantArray.Array.data.data.m_BlendTreeConstantArray.Array.data.data."
        "m_NodeArray.Array.data.data");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Version, 2);
    const TypeTreeNode* oneD = node->FindChildByPath("m_Blend1dData.data");
    ASSERT_NE(oneD, nullptr);
    // The record for one-dimensional blends carries this type name too. Its single child and the
    // field it hangs from tell it apart.
    EXPECT_EQ(oneD->m_Type, "Blend2dDataConstant");
    EXPECT_EQ(oneD->m_Children.size(), 1u);
    const TypeTreeNode* position = node->FindChildByPath("m_Blend2dData.data.m_ChildPositionArray.Array.data");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->m_Type, "Vector2f");
    EXPECT_NE(position->m_MetaFlag & 0x200000u, 0u);
    const TypeTreeNode* values = controller->FindChildByPath("m_Values.data.m_ValueArray.Array.data");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->m_Type, "ValueConstant");
    const TypeTreeNode* bools = controller->FindChildByPath("m_DefaultValues.data.m_BoolValues");
    ASSERT_NE(bools, nullptr);
    // The flag corresponds to the padding byte that follows the bools in the written value array,
    // so a reader guided by the tree has to skip it as well.
    EXPECT_NE(bools->m_MetaFlag & kMetaFlagAlignBytes, 0u);
}
