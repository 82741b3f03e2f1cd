// The controller asset: its stored form with the constant, the table of strings and the clip
// list, the refusal of damaged constants, clip notices passed on to its users, and destruction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animator/AnimatorController.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scene/DestroyObject.h"
#include "tests/Runtime/Animator/Kelvo/ControllerTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Goes through the virtual write, so the stored form is that of the object's own class and not of
// Object. The bytes are copied out only after Finish has closed the writer, into a plain vector
// that tests can compare with ==.
std::vector<uint8_t> ControllerWriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads over an object that already exists. It neither reports a failure nor calls OnAfterLoad:
// tests look at the constant and the console text afterwards, and one that needs the clip links
// calls OnAfterLoad itself.
void ControllerReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size(), "controller");
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

// Least significant byte first whatever the host's order: 4096, which is 0x1000, becomes 00 10 00
// 00.
void PutControllerWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

// A length word, the characters without a terminator, then zeros up to a multiple of four. The
// padding counts from the start of the whole vector, so the vector must begin where the stream
// begins. "Fresh" at the start takes 4 + 5 + 3 = 12 bytes; an empty string is just its zero length
// word.
void PutControllerString(std::vector<uint8_t>& bytes, const std::string& text)
{
    PutControllerWord(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    while (bytes.size() % 4)
        bytes.push_back(0);
}

// A one-state controller playing clip `clip` of the list.
std::vector<uint8_t> ControllerConstantBytes(uint32_t clip)
{
    // Everything made below lives in the builder's arena and goes with it; only the written bytes
    // leave the function.
    KelvoControllerTests::ControllerBuilder b;
    b.Parameters({{1, Kelvo::ValueTypeFloat}});
    // The clip index is not checked here, so a caller can ask for one beyond its clip list to get
    // a constant that is refused.
    Kelvo::BlendTreeConstant* tree = Kelvo::CreateSingleClipBlendTree(clip, b.arena);
    Kelvo::StateConstant* state = Kelvo::StateConstant::Create(nullptr, 0, true, false, &tree, 1, 7, 8, 1.0f, 0.0f, 0,
                                                               true, b.arena);
    Kelvo::StateMachineConstant* machine = Kelvo::StateMachineConstant::Create(&state, 1, 0, nullptr, 0, 1, b.arena);
    Kelvo::ControllerConstant* constant = b.New<Kelvo::ControllerConstant>();
    Kelvo::LayerConstant* layer = b.New<Kelvo::LayerConstant>();
    b.Point(constant->m_LayerArray, {layer});
    b.Point(constant->m_StateMachineArray, {machine});
    // The layout of the values and their defaults come from the same builder, so they describe the
    // same single float parameter.
    constant->m_Values.Set(b.valuesConstant);
    constant->m_DefaultValues.Set(b.values);
    return Kelvo::WriteControllerConstant(*constant, b.arena);
}

// Lays the fields out in stored order: name, size, constant, table of strings, clip references.
// The table is written just as given, so a test can pass entries unsorted or with repeated ids.
// For a controller that loads, `clip` must be below the number of `clipIds`.
std::vector<uint8_t> ControllerStream(const std::string& name, uint32_t clip, const std::vector<std::pair<uint32_t, std::string>>& tos,
                                      const std::vector<int32_t>& clipIds)
{
    std::vector<uint8_t> bytes;
    PutControllerString(bytes, name);
    // A fixed size that is not derived from the constant's length; the round trip expects to find
    // 4096 again.
    PutControllerWord(bytes, 4096);
    const std::vector<uint8_t> constant = ControllerConstantBytes(clip);
    bytes.insert(bytes.end(), constant.begin(), constant.end());
    PutControllerWord(bytes, static_cast<uint32_t>(tos.size()));
    for (const auto& entry : tos)
    {
        PutControllerWord(bytes, entry.first);
        PutControllerString(bytes, entry.second);
    }
    PutControllerWord(bytes, static_cast<uint32_t>(clipIds.size()));
    // Without instance-id remapping a reference stores its id in the file-id word.
    for (int32_t id : clipIds)
    {
        PutControllerWord(bytes, static_cast<uint32_t>(id));
        // The second word of the reference stays zero, so each clip takes eight bytes.
        PutControllerWord(bytes, 0);
    }
    return bytes;
}

class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text left by an earlier test would otherwise satisfy a search for a message in this one.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        for (Object* object : m_Made)
            DestroyObjectNoChecks(object);
        // The hook comes off last, so whatever destruction logs still goes to the capture.
        SetConsoleOutputHook(nullptr);
    }
    // The controller is destroyed by TearDown. A test that destroys one itself must take it out of
    // m_Made first, or it would be destroyed twice.
    AnimatorController* Make(const char* name)
    {
        auto* controller = dynamic_cast<AnimatorController*>(ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        controller->SetName(name);
        m_Made.push_back(controller);
        return controller;
    }
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(AnimatorControllerTest, TheControllerInterfaceIsAbstractAndMakesNoObject)
{
    const ClassRecord* record = FindClassRecord(RuntimeAnimatorController::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isAbstract);
    // The class is registered, yet producing it gives null because its record is abstract.
    EXPECT_EQ(ProduceObject(RuntimeAnimatorController::kClassId, 0, 40, kCreateObjectDefault), nullptr);
    const ClassRecord* concrete = FindClassRecord(AnimatorController::kClassId);
    ASSERT_NE(concrete, nullptr);
    EXPECT_FALSE(concrete->isAbstract);
}

TEST_F(AnimatorControllerTest, FreshControllerWritesAnEmptyConstant)
{
    AnimatorController* controller = Make("Fresh");
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    const std::vector<uint8_t> bytes = ControllerWriteObject(*controller);
    // Laid out by hand, as ControllerStream puts a layer in its constant. The name takes 12 bytes,
    // the size 4, the empty constant 36 and the two empty lists 4 each, 60 in all.
    std::vector<uint8_t> expected;
    PutControllerString(expected, "Fresh");
    PutControllerWord(expected, 0); // m_ControllerSize
    for (int i = 0; i < 9; ++i)     // no layers, no machines, no parameters, six empty value arrays
        PutControllerWord(expected, 0);
    PutControllerWord(expected, 0); // m_TOS
    PutControllerWord(expected, 0); // m_AnimationClips
    EXPECT_EQ(bytes, expected);
    EXPECT_NE(controller->GetControllerConstant(), nullptr) << "writing completes the constant";
    EXPECT_EQ(controller->GetClassIdOfInstance(), 91);
    // An unknown id gives an empty string, also while the table is empty.
    EXPECT_EQ(controller->StringFromID(5), "");
}

TEST_F(AnimatorControllerTest, StoredControllerReadsAndWritesBackByteForByte)
{
    const std::vector<uint8_t> bytes =
        ControllerStream("Dancer", 1, {{7, "Base.Idle"}, {0x80000001u, "High"}}, {11, 12});
    AnimatorController* controller = Make("");
    ControllerReadObject(*controller, bytes);
    ASSERT_NE(controller->GetControllerConstant(), nullptr) << TestConsoleText();
    // The single layer shows that the constant was really taken from the stream and not replaced
    // by an empty one.
    EXPECT_EQ(controller->GetControllerConstant()->LayerCount(), 1u);
    EXPECT_EQ(controller->StringFromID(7), "Base.Idle");
    EXPECT_EQ(controller->StringFromID(0x80000001u), "High");
    EXPECT_EQ(controller->StringFromID(8), "");
    EXPECT_EQ(controller->GetAnimationClips().size(), 2u);
    EXPECT_EQ(controller->GetControllerSize(), 4096u);
    const std::vector<uint8_t> again = ControllerWriteObject(*controller);
    EXPECT_EQ(again.size(), bytes.size());
    // Only the first difference is reported, which points at the field that went wrong. The
    // smaller size bounds the loop because the check above does not stop the test when the sizes
    // differ.
    for (size_t i = 0; i < std::min(again.size(), bytes.size()); ++i)
        if (again[i] != bytes[i])
        {
            ADD_FAILURE() << "first difference at byte " << i << " of " << bytes.size();
            break;
        }
}

TEST_F(AnimatorControllerTest, TableOfStringsKeepsTheFirstOfEqualIdsAndWritesInUnsignedOrder)
{
    AnimatorController* controller = Make("");
    // Id 3 comes twice, and 0x80000000 stands first although it is the larger unsigned number.
    // Compared as signed it would be the smallest and stay in front.
    ControllerReadObject(*controller, ControllerStream("T", 0, {{0x80000000u, "top"}, {3, "first"}, {3, "second"}}, {5}));
    EXPECT_EQ(controller->StringFromID(3), "first");
    const std::vector<uint8_t> written = ControllerWriteObject(*controller);
    // Three entries went in and two come out: "second" is dropped for good at the read, not just
    // hidden from lookups.
    EXPECT_EQ(written, ControllerStream("T", 0, {{3, "first"}, {0x80000000u, "top"}}, {5}));
}

TEST_F(AnimatorControllerTest, BadConstantLeavesNoConstantWithAnErrorNamingIt)
{
    AnimatorController* controller = Make("");
    // The state plays clip 2 of a list of one.
    ControllerReadObject(*controller, ControllerStream("Broken", 2, {}, {5}));
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_NE(TestConsoleText().find("AnimatorController 'Broken' has no constant"), std::string::npos)
        << TestConsoleText();
    // The clip list lies behind the constant in the stream, so finding its one entry shows that
    // the refusal did not cut the read short.
    EXPECT_EQ(controller->GetAnimationClips().size(), 1u) << "the clip list keeps its entries";
    // Cut short, it has no constant either, and nothing is read past the end.
    std::vector<uint8_t> cut = ControllerStream("Cut", 0, {}, {5});
    // Only 16 bytes follow the constant here (an empty table, a count and one reference), so half
    // of the stream ends inside the constant.
    cut.resize(cut.size() / 2);
    AnimatorController* truncated = Make("");
    ControllerReadObject(*truncated, cut);
    EXPECT_EQ(truncated->GetControllerConstant(), nullptr);
}

namespace
{
// Global because the handler is a plain function with no state of its own. It keeps instance ids
// and not pointers, so an entry can still be compared once its receiver is gone. Clear it before
// each step that is measured.
std::vector<int> g_ControllerNotices;
void ControllerNoticeHandler(void* receiver, int, MessageData&)
{
    g_ControllerNotices.push_back(static_cast<Object*>(receiver)->GetInstanceID());
}
} // namespace

// Installed with the classes at start-up, as rebuilding the dispatch tables later would drop
// every other suite's handlers.
void RegisterControllerNoticeRecorder()
{
    // Registered for the abstract interface class, while the receiver in the test below is an
    // AnimatorController: the notice has to reach derived classes through it.
    RegisterMessageHandler(RuntimeAnimatorController::kClassId, kDidModifyAnimatorController, ControllerNoticeHandler, 0);
}

TEST_F(AnimatorControllerTest, ClipNoticesReachTheUsersAndDestructionTellsThemFirst)
{
    // An animation clip (class 74); its header stays out of this batch of suites.
    Object* clip = ProduceObject(74, 0, 40, kCreateObjectDefault);
    ASSERT_NE(clip, nullptr);
    // A second controller plays the user. It is kept out of m_Made because it must outlive the
    // controller it watches, and it is destroyed by hand at the end.
    auto* user = dynamic_cast<RuntimeAnimatorController*>(
        ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
    UserListNode node(user);

    AnimatorController* controller = Make("Dancer");
    // The null reference only gives the list the one entry that clip index 0 needs; the real ids
    // are set below.
    ControllerReadObject(*controller, ControllerStream("Dancer", 0, {}, {0}));
    ASSERT_NE(controller->GetControllerConstant(), nullptr) << TestConsoleText();
    controller->SetAnimationClips({clip->GetInstanceID(), 999999});
    controller->OnAfterLoad(0);
    // Two ids are listed, but only the first belongs to a live object, so one dependency is
    // linked.
    ASSERT_EQ(controller->GetClipDependencies().GetCount(), 1);
    EXPECT_EQ(controller->GetClipDependencies().GetEntryOwner(0), clip)
        << "a clip that does not resolve stays listed but unlinked";
    EXPECT_EQ(controller->GetAnimationClips().size(), 2u);
    controller->GetUsers().AddUser(node);

    // Drops any notices sent while the controller was set up, so that the next check sees only the
    // one caused here.
    g_ControllerNotices.clear();
    MessageData data;
    SendMessageToObject(controller, kDidModifyMotion, data);
    // Exactly one entry: the motion notice is passed on to the user as a controller notice, and
    // the controller does not record one for itself.
    EXPECT_EQ(g_ControllerNotices, (std::vector<int>{user->GetInstanceID()}));
    EXPECT_NE(controller->GetControllerConstant(), nullptr) << "the constant stays";

    g_ControllerNotices.clear();
    // The controller is the only entry, and it is destroyed here; left in the list, TearDown would
    // destroy it again.
    m_Made.clear();
    DestroyObjectNoChecks(controller);
    EXPECT_FALSE(g_ControllerNotices.empty());
    // Only the first notice is pinned to the user; further ones may follow it.
    EXPECT_EQ(g_ControllerNotices.front(), user->GetInstanceID());
    // The destroyed controller left the clip: the clip's own notice on destruction reaches
    // no freed user.
    DestroyObjectNoChecks(clip);
    DestroyObjectNoChecks(user);
}

TEST_F(AnimatorControllerTest, TypeTreeDescribesTheStoredForm)
{
    AnimatorController* controller = Make("T");
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    controller->VirtualBuildTypeTree(transfer);
    EXPECT_EQ(root.m_Type, "AnimatorController");
    EXPECT_EQ(root.m_Version, 2);
    // The table of strings is described as an array of pairs, hence the path through Array, data
    // and first.
    for (const char* path : {"m_Name", "m_ControllerSize", "m_Controller", "m_TOS.Array.data.first", "m_AnimationClips.Array.data"})
        EXPECT_NE(root.FindChildByPath(path), nullptr) << path;
    EXPECT_EQ(root.FindChildByPath("m_AnimationClips.Array.data")->m_Type, "PPtr<AnimationClip>");
    EXPECT_EQ(root.FindChildByPath("m_Controller")->m_Type, "ControllerConstant");
}

TEST_F(AnimatorControllerTest, ARefusedConstantKeepsNoStoredSizeForTheNextWrite)
{
    // A constant that is refused, with a stored size near 2 GB behind the name "Broken".
    std::vector<uint8_t> bytes = ControllerStream("Broken", 2, {}, {5});
    const uint32_t huge = 0x7FFFFFF0u;
    // The size word follows the name: 4 bytes of length, 6 of "Broken" and 2 of padding put it at
    // byte 12. A name of another padded length would move it.
    memcpy(bytes.data() + 12, &huge, 4);
    AnimatorController* controller = Make("");
    ControllerReadObject(*controller, bytes);
    // The size check below says something only about a constant that was refused, so the test
    // stops here if it was accepted.
    ASSERT_EQ(controller->GetControllerConstant(), nullptr);
    // Writing it reserves what it has, not what the damaged record claimed.
    EXPECT_EQ(controller->GetControllerSize(), 0u);
}
