// The avatar asset: its stored form, the table of strings, the node map built at load, the
// checks that refuse damaged constants, and the notices its users get.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// The object writes itself through VirtualWrite, so the bytes are exactly its stored form, with
// transfer flags 0. Finish has to run before the copy, so that the stream is complete when the
// vector is built from it.
std::vector<uint8_t> AvatarWriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads the stream into the avatar; true when the reader stayed inside it.
bool AvatarReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size(), "avatar");
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    // The range flag is taken before End closes the read. It speaks only for the reader, so tests
    // that care whether the constant was accepted ask GetAvatarConstant as well.
    const bool inside = !transfer.GetReader().IsOutOfRange();
    transfer.GetReader().End();
    return inside;
}

// Gives null when production yields nothing or something that is not an Avatar. The caller owns
// the result: Make hands it to the fixture, and a test that calls this directly must destroy the
// avatar itself.
Avatar* AvatarNew(const char* name)
{
    Avatar* avatar = dynamic_cast<Avatar*>(ProduceObject(Avatar::kClassId, 0, 40, kCreateObjectDefault));
    if (avatar)
        avatar->SetName(name);
    return avatar;
}

// AvatarWords of a stream, read in order.
struct AvatarWords
{
    // Held by reference, so the vector must outlive the reader. The reads check no bounds; a test
    // has to keep the position inside the stream itself.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    uint32_t U32()
    {
        uint32_t v = 0;
        memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32()
    {
        float v = 0;
        memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    }
    // An identity transform is stored as twelve floats: four zeros, then the rotation 0, 0, 0, 1,
    // then four ones for the scale.
    void Xform(const char* what)
    {
        const float identity[12] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
        for (float expected : identity)
            EXPECT_EQ(F32(), expected) << what;
    }
    // An empty skeleton is three zero words, because its arrays are each stored as a count
    // followed by the elements. The first count is for the nodes, the second for the ids.
    void EmptySkeleton(const char* what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(U32(), 0u) << what;
    }
    // Rounds the position up to the next multiple of four: after a length word and five letters it
    // is 9 and becomes 12, while 12 stays 12.
    void Align() { at = (at + 3) & ~size_t(3); }
};

// A small avatar: a two-node avatar skeleton and a three-node human skeleton sharing two ids.
Kelvo::AvatarConstant* AvatarSmallConstant(Avatar& avatar)
{
    // Everything below comes from the avatar's own allocator, so the constant lives with the
    // avatar and the tests free none of it by hand.
    Kelvo::memory::ChainedAllocator& allocator = avatar.GetAllocator();
    Kelvo::AvatarConstant* constant = Kelvo::AvatarConstant::Create(allocator);
    Kelvo::Skeleton* avatarSkeleton = Kelvo::Skeleton::Create(2, 0, allocator);
    Kelvo::Skeleton* humanSkeleton = Kelvo::Skeleton::Create(3, 1, allocator);
    avatarSkeleton->m_Node.Get()[1].m_ParentId = 0;
    // The ids, not the positions, join the two skeletons. Avatar ids 10, 30 against human ids 10,
    // 20, 30 give the map 0, -1, 1: human node 1 has no counterpart, and human node 2 is avatar
    // node 1.
    avatarSkeleton->m_ID.Get()[0] = 10;
    avatarSkeleton->m_ID.Get()[1] = 30;
    humanSkeleton->m_Node.Get()[1].m_ParentId = 0;
    humanSkeleton->m_Node.Get()[2].m_ParentId = 1;
    // The human skeleton was created with one axes entry, so 0 is the only index in range here.
    humanSkeleton->m_Node.Get()[2].m_AxesId = 0;
    humanSkeleton->m_ID.Get()[0] = 10;
    humanSkeleton->m_ID.Get()[1] = 20;
    humanSkeleton->m_ID.Get()[2] = 30;
    // The allocator returns raw storage, so the Human is constructed in place with 16-byte
    // alignment before its fields are set.
    void* storage = allocator.Allocate(sizeof(Kelvo::Human), 16);
    Kelvo::Human* human = new (storage) Kelvo::Human();
    human->m_Skeleton.Set(humanSkeleton);
    human->m_SkeletonPose.Set(Kelvo::SkeletonPose::Create(*humanSkeleton, allocator));
    human->m_HumanBoneIndex[Kelvo::HumanBoneHips] = 1;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(Kelvo::SkeletonPose::Create(*avatarSkeleton, allocator));
    constant->m_Human.Set(human);
    avatar.SetAvatarConstant(constant, 0);
    return constant;
}

// Fixture that captures the console text and owns the avatars made through Make. A test must not
// destroy one of those itself, or TearDown would destroy it a second time.
class AvatarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
    }
    void TearDown() override
    {
        // The avatars go while the hook is still installed, so anything they log on the way out is
        // captured too.
        for (Avatar* avatar : m_Made)
            DestroyObjectNoChecks(avatar);
        SetConsoleOutputHook(nullptr);
    }
    Avatar* Make(const char* name)
    {
        Avatar* avatar = AvatarNew(name);
        m_Made.push_back(avatar);
        return avatar;
    }
    static bool Logged(const std::string& text) { return TestConsoleText().find(text) != std::string::npos; }
    std::vector<Avatar*> m_Made;
};
} // namespace

// Walks the whole stored form of an untouched avatar word by word. A field added, dropped or moved
// shifts every later read, and the final position check catches whatever is left over.
TEST_F(AvatarTest, RegisteredAndNewAvatarsWriteAnEmptyConstant)
{
    Avatar* avatar = Make("Fresh");
    ASSERT_NE(avatar, nullptr);
    EXPECT_STREQ(avatar->GetClassNameOfInstance(), "Avatar");
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(avatar->IsHuman());

    const std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
    AvatarWords w{bytes};
    const uint32_t nameLength = w.U32();
    EXPECT_EQ(nameLength, 5u);
    // The length word and the five letters of "Fresh" end at 9; alignment moves on to 12, where
    // m_AvatarSize stands.
    w.at += nameLength;
    w.Align();
    EXPECT_EQ(w.U32(), 0u); // m_AvatarSize
    w.EmptySkeleton("avatar skeleton");
    EXPECT_EQ(w.U32(), 0u); // avatar pose
    EXPECT_EQ(w.U32(), 0u); // default pose
    EXPECT_EQ(w.U32(), 0u); // name ids
    w.Xform("human root");
    w.EmptySkeleton("human skeleton");
    EXPECT_EQ(w.U32(), 0u); // human pose
    // No hand was set on this avatar, yet both are written in full: a count of 15 and then fifteen
    // times -1, the value for no bone.
    for (const char* hand : {"left hand", "right hand"})
    {
        EXPECT_EQ(w.I32(), 15) << hand;
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(w.I32(), -1) << hand;
    }
    EXPECT_EQ(w.U32(), 0u); // handles
    EXPECT_EQ(w.U32(), 0u); // colliders
    EXPECT_EQ(w.I32(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(w.I32(), -1) << "bone index " << i;
    EXPECT_EQ(w.I32(), 24);
    EXPECT_FLOAT_EQ(w.F32(), 12.0f / 82.5f);
    // Just the first of the 24 values is compared; the step passes the other 23 at four bytes
    // each. The next array of 24 is passed whole.
    w.at += 23 * 4;
    EXPECT_EQ(w.I32(), 24);
    w.at += 24 * 4;
    const float scalars[8] = {1, 0.5f, 0.5f, 0.5f, 0.5f, 0.05f, 0.05f, 0};
    for (float expected : scalars)
        EXPECT_FLOAT_EQ(w.F32(), expected);
    // The two flags take one byte each, so the position is no longer a multiple of four and the
    // array count after them needs the alignment.
    EXPECT_EQ(bytes[w.at], 0);
    EXPECT_EQ(bytes[w.at + 1], 0);
    w.at += 2;
    w.Align();
    EXPECT_EQ(w.U32(), 0u); // human index array
    EXPECT_EQ(w.U32(), 0u); // reverse index array
    EXPECT_EQ(w.I32(), -1); // root-motion bone
    w.Xform("root-motion bone");
    w.EmptySkeleton("root-motion skeleton");
    EXPECT_EQ(w.U32(), 0u);
    EXPECT_EQ(w.U32(), 0u);
    EXPECT_EQ(w.U32(), 0u); // m_TOS
    EXPECT_EQ(w.at, bytes.size());

    // Writing gave the avatar a default constant; it is still not humanoid.
    EXPECT_NE(avatar->GetAvatarConstant(), nullptr);
    EXPECT_FALSE(avatar->IsHuman());
    // And the stream reads back into the same bytes.
    Avatar* again = Make("Fresh");
    // A second avatar is used because the first already holds the default constant. Equal bytes
    // after a read and a write show that nothing is lost or normalised on the way.
    ASSERT_TRUE(AvatarReadObject(*again, bytes));
    EXPECT_EQ(AvatarWriteObject(*again), bytes);
}

namespace
{
// A file that cannot be opened gives an empty vector instead of an error, which is why the callers
// assert that the result is not empty before comparing.
std::vector<uint8_t> AvatarFixture(const char* name)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Animator/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

// Streams laid out by make_avatar_fixtures.py from the stored form's description.
TEST_F(AvatarTest, StreamsMatchTheHandBuiltFixtures)
{
    const std::vector<uint8_t> fresh = AvatarFixture("new-avatar.bin");
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(AvatarWriteObject(*Make("Fresh")), fresh);

    const std::vector<uint8_t> repeated = AvatarFixture("repeated-strings.bin");
    ASSERT_FALSE(repeated.empty());
    Avatar* read = Make("Strings");
    ASSERT_TRUE(AvatarReadObject(*read, repeated));
    ASSERT_EQ(read->GetTOS().size(), 2u);
    EXPECT_EQ(read->GetTOS().at(5), "first");
    const std::vector<uint8_t> written = AvatarWriteObject(*read);
    // Same body; the table comes out as 5 "first", 7 "seven".
    const size_t body = repeated.size() - (4 + 3 * 16);
    ASSERT_EQ(written.size(), body + 4 + 2 * 16);
    EXPECT_TRUE(std::equal(written.begin(), written.begin() + static_cast<long>(body), repeated.begin()));
    // The count comes first, then for each entry the id, the length and two words of padded text,
    // nine words together. The numbers assume a little-endian machine.
    const uint32_t expected[] = {2, 5, 5, 0x73726966, 0x74, 7, 5, 0x65766573, 0x6e};
    EXPECT_EQ(memcmp(written.data() + body, expected, sizeof(expected)), 0);
}

// Builds the table by hand with ids 7, 5, 5, so that one stream tests both the order and the
// repeated id.
TEST_F(AvatarTest, TableOfStringsKeepsTheFirstOfARepeatedIdAndWritesIdsAscending)
{
    Avatar* avatar = Make("Strings");
    std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
    // A fresh avatar ends in the zero count of its empty m_TOS. Cutting those four bytes lets the
    // hand-built table take that place.
    bytes.resize(bytes.size() - 4);
    auto put = [&bytes](uint32_t v) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    };
    auto putText = [&](const std::string& text) {
        put(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        // Padding follows the size of the whole stream, which works because the stream is already
        // aligned when a text begins.
        while (bytes.size() % 4)
            bytes.push_back(0);
    };
    put(3);
    put(7);
    putText("seven");
    put(5);
    putText("first");
    put(5);
    putText("second");

    Avatar* read = Make("Strings");
    ASSERT_TRUE(AvatarReadObject(*read, bytes));
    ASSERT_EQ(read->GetTOS().size(), 2u);
    EXPECT_EQ(read->GetTOS().at(5), "first");
    EXPECT_EQ(read->GetTOS().at(7), "seven");
    const std::vector<uint8_t> written = AvatarWriteObject(*read);
    // Starts nine words before the end, at the table's count: one word, plus four for each of the
    // two entries.
    AvatarWords w{written, written.size() - 4 * 9};
    EXPECT_EQ(w.U32(), 2u);
    EXPECT_EQ(w.U32(), 5u);
    EXPECT_EQ(w.U32(), 5u);
    // Passes the text "first", which fills two words with its padding.
    w.at += 8;
    EXPECT_EQ(w.U32(), 7u);
    EXPECT_EQ(w.U32(), 5u);

    // A count the bytes left cannot hold is refused.
    std::vector<uint8_t> huge = AvatarWriteObject(*avatar);
    // Sets the three low bytes of the final zero count, which makes it 0x00FFFFFF, about 16.7
    // million entries, with no bytes behind it. The constant in front is intact, yet the avatar
    // must end up without one.
    memset(huge.data() + huge.size() - 4, 0xFF, 3);
    Avatar* damaged = Make("Huge");
    EXPECT_FALSE(AvatarReadObject(*damaged, huge));
    EXPECT_EQ(damaged->GetAvatarConstant(), nullptr);
}

// The count in the stream may exceed the fixed room for fifteen. The surplus has to be read and
// dropped, since leaving it would shift every field after the hand.
TEST_F(AvatarTest, AHandKeepsFifteenOfSeventeenStoredIndices)
{
    std::vector<int32_t> words = {17};
    for (int i = 0; i < 17; ++i)
        words.push_back(100 + i);
    // A marker behind the indices. It reads back as -7 only if 115 and 116 were consumed although
    // they were not kept.
    words.push_back(-7);
    const std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(words.data()),
                                     reinterpret_cast<const uint8_t*>(words.data() + words.size()));
    MemoryCacheReader source(bytes.data(), bytes.size(), "hand");
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    Kelvo::Hand hand;
    Kelvo::Hand::Init(hand);
    hand.Transfer(transfer);
    int32_t next = 0;
    transfer.TransferBasicData(next);
    EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
    transfer.GetReader().End();
    EXPECT_EQ(hand.m_HandBoneIndex[0], 100);
    EXPECT_EQ(hand.m_HandBoneIndex[14], 114);
    EXPECT_EQ(next, -7);
}

// The map is built from the ids of the two skeletons by CheckConsistency; a constant put together
// by hand has none until then.
TEST_F(AvatarTest, ConsistencyBuildsTheHumanNodeMapOnce)
{
    Avatar* avatar = Make("Small");
    Kelvo::AvatarConstant* constant = AvatarSmallConstant(*avatar);
    EXPECT_TRUE(avatar->IsHuman());
    // An empty text is the answer for a sound constant.
    EXPECT_EQ(Kelvo::CheckAvatarConstant(*constant), "");
    avatar->CheckConsistency();
    ASSERT_EQ(constant->m_HumanSkeletonIndexArray.size(), 3u);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[0], 0);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[1], -1);
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray[2], 1);
    // The same storage address after the second call shows that an existing map is left alone, not
    // rebuilt with equal contents.
    const int32_t* storage = constant->m_HumanSkeletonIndexArray.data();
    avatar->CheckConsistency();
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray.data(), storage);

    // Written and read back, the constant and its map survive.
    const std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
    Avatar* read = Make("Small");
    ASSERT_TRUE(AvatarReadObject(*read, bytes));
    ASSERT_NE(read->GetAvatarConstant(), nullptr);
    EXPECT_TRUE(read->IsHuman());
    EXPECT_EQ(read->GetAvatarConstant()->m_Human->m_Skeleton->m_ID.Get()[1], 20u);
    EXPECT_EQ(read->GetAvatarConstant()->m_HumanSkeletonIndexArray[2], 1);
    EXPECT_EQ(AvatarWriteObject(*read), bytes);
}

// Each case starts from the sound small constant and breaks one rule, so a refusal can be put down
// to that rule. Writing does not refuse damage; the check comes with the read.
TEST_F(AvatarTest, DamagedConstantsLoadWithoutConstant)
{
    // The name is shown when the case fails. The function is a plain pointer, so the lambdas below
    // cannot capture anything.
    struct Damage
    {
        const char* what;
        void (*apply)(Kelvo::AvatarConstant&);
    };
    // The limits follow from the small constant. A parent must come before its node, so 2 is wrong
    // for node 1, and a skeleton has one root. With one axes entry, index 1 is outside; with three
    // human nodes, so is 3; with two avatar nodes, so is root-motion bone 2.
    const Damage kDamages[] = {
        {"parent after its node", [](Kelvo::AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node.Get()[1].m_ParentId = 2; }},
        {"second root", [](Kelvo::AvatarConstant& c) { c.m_AvatarSkeleton->m_Node.Get()[1].m_ParentId = -1; }},
        {"axes outside", [](Kelvo::AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node.Get()[2].m_AxesId = 1; }},
        {"human bone outside", [](Kelvo::AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[Kelvo::HumanBoneHead] = 3; }},
        {"finger outside",
         [](Kelvo::AvatarConstant& c) {
             Kelvo::Human::EnsureHand(c.m_Human->m_LeftHand, nullptr);
             c.m_Human->m_HumanBoneIndex[Kelvo::HumanBoneJaw] = -2;
         }},
        {"root-motion bone outside", [](Kelvo::AvatarConstant& c) { c.m_RootMotionBoneIndex = 2; }},
    };
    for (const Damage& damage : kDamages)
    {
        // Cleared for every case, otherwise the message of an earlier one would satisfy the check
        // below.
        TestConsoleText().clear();
        Avatar* avatar = Make("Broken");
        Kelvo::AvatarConstant* constant = AvatarSmallConstant(*avatar);
        damage.apply(*constant);
        const std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
        Avatar* read = Make("Broken");
        AvatarReadObject(*read, bytes);
        EXPECT_EQ(read->GetAvatarConstant(), nullptr) << damage.what;
        EXPECT_FALSE(read->IsHuman()) << damage.what;
        EXPECT_TRUE(Logged("Avatar 'Broken' could not be loaded")) << damage.what << ": " << TestConsoleText();
    }

    // Index arrays pointing outside their skeletons, and node and id counts that differ.
    Avatar* avatar = Make("Counts");
    AvatarSmallConstant(*avatar);
    avatar->CheckConsistency();
    std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
    AvatarWords w{bytes};
    // The length word and "Counts" padded to 8 end at 12. The size word follows, then the node
    // count at 16, and two nodes of 8 bytes put the id count at 36.
    w.at = 4 + 8; // name "Counts" and its padding
    w.at += 4;    // m_AvatarSize
    ASSERT_EQ(w.U32(), 2u); // avatar skeleton nodes
    w.at += 2 * 8;
    const size_t idCount = w.at;
    ASSERT_EQ(w.U32(), 2u);
    std::vector<uint8_t> unequal = bytes;
    const uint32_t one = 1;
    // Changing the count alone also makes the reader take the second id for the start of the next
    // field. The read may therefore run out of range or be refused by the checks; either is
    // accepted, as long as no constant remains.
    memcpy(unequal.data() + idCount, &one, 4);
    Avatar* read = Make("Counts");
    EXPECT_FALSE(AvatarReadObject(*read, unequal) && read->GetAvatarConstant() != nullptr);
    EXPECT_EQ(read->GetAvatarConstant(), nullptr);

    // Every truncation is refused without a crash.
    for (size_t size = 0; size < bytes.size(); size += 13)
    {
        Avatar* cut = Make("Cut");
        AvatarReadObject(*cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
        EXPECT_EQ(cut->GetAvatarConstant(), nullptr) << size;
    }
}

namespace
{
// A message handler is a plain function without test state, so its records are kept here. The two
// lists grow together, one entry per notice, and the test clears both before each event.
std::vector<int32_t> g_AvatarNotified;
std::vector<bool> g_ConstantAlive;
Avatar* g_Watched = nullptr;

void AvatarNoticeHandler(void* receiver, int, MessageData&)
{
    g_AvatarNotified.push_back(static_cast<Object*>(receiver)->GetInstanceID());
    // Sampled during the notice itself, since afterwards it could not be told whether the constant
    // was still there when the users heard of it.
    g_ConstantAlive.push_back(g_Watched != nullptr && g_Watched->GetAvatarConstant() != nullptr);
}
} // namespace

// Installed with the classes at start-up (a later rebuild of the dispatch tables would keep
// only the handlers registered since, and the other suites' messages would stop arriving).
void RegisterAvatarNoticeRecorder()
{
    // Registered on the base class; the AnimatorController objects of the test receive the notice
    // through it.
    RegisterMessageHandler(RuntimeAnimatorController::kClassId, kDidModifyAvatar, AvatarNoticeHandler, 0);
}

// Users are linked first, second and must hear second, first, both after a load and at
// destruction.
TEST_F(AvatarTest, LoadAndDestructionNotifyEveryUserLastLinkedFirst)
{
    auto* first = static_cast<RuntimeAnimatorController*>(
        ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
    auto* second = static_cast<RuntimeAnimatorController*>(
        ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
    UserListNode firstNode(first), secondNode(second);

    // Made without the fixture, because this test destroys the avatar itself.
    Avatar* avatar = AvatarNew("Shared");
    AvatarSmallConstant(*avatar);
    avatar->GetUsers().AddUser(firstNode);
    avatar->GetUsers().AddUser(secondNode);
    g_Watched = avatar;
    g_AvatarNotified.clear();
    g_ConstantAlive.clear();
    avatar->OnAfterLoad(0);
    EXPECT_EQ(g_AvatarNotified, (std::vector<int32_t>{second->GetInstanceID(), first->GetInstanceID()}));

    g_AvatarNotified.clear();
    g_ConstantAlive.clear();
    // The notices must go out before the constant is released, so both users still find it.
    // Destruction then unlinks the nodes, which leaves them with index -1.
    DestroyObjectNoChecks(avatar);
    // The pointer dangles from here on, and the handler would follow it at the next notice.
    g_Watched = nullptr;
    EXPECT_EQ(g_AvatarNotified, (std::vector<int32_t>{second->GetInstanceID(), first->GetInstanceID()}));
    EXPECT_EQ(g_ConstantAlive, (std::vector<bool>{true, true}));
    EXPECT_FALSE(firstNode.IsInList());
    EXPECT_FALSE(secondNode.IsInList());
    EXPECT_EQ(firstNode.GetIndex(), -1);
    DestroyObjectNoChecks(first);
    DestroyObjectNoChecks(second);
}

TEST_F(AvatarTest, TypeTreeDescribesTheStoredForm)
{
    Avatar* avatar = Make("Tree");
    TypeTreeNode root;
    // The tree is built from a fresh avatar that has no constant, and building must not give it
    // one, unlike writing.
    TypeTreeBuildTransfer transfer(0, root, avatar, sizeof(Avatar));
    avatar->VirtualBuildTypeTree(transfer);
    EXPECT_EQ(avatar->GetAvatarConstant(), nullptr); // built on temporaries
    std::string text;
    std::vector<const TypeTreeNode*> stack = {&root};
    while (!stack.empty())
    {
        const TypeTreeNode* node = stack.back();
        stack.pop_back();
        text += node->m_Name + ":" + node->m_Type + " ";
        // Children are pushed last to first, so that they are popped in their stored order and the
        // text lists the tree depth first.
        for (auto it = node->m_Children.rbegin(); it != node->m_Children.rend(); ++it)
            stack.push_back(&*it);
    }
    // Each entry is looked up anywhere in the text, so this fixes names and types but neither
    // order nor nesting.
    for (const char* expected : {"m_AvatarSize:unsigned int", "m_Avatar:AvatarConstant", "m_AvatarSkeleton:OffsetPtr",
                                 "data:Skeleton", "m_Node:vector", "m_ParentId:int", "m_Limit:Limit",
                                 "m_Human:OffsetPtr", "data:Human", "m_LeftHand:OffsetPtr", "data:Hand",
                                 "m_HandBoneIndex:staticvector", "m_Handles:vector", "m_MaxLimitZ:float",
                                 "m_HasRightHand:bool", "m_TOS:map", "data:pair", "first:unsigned int", "second:string"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(AvatarTest, ARefusedConstantKeepsNoStoredSizeForTheNextWrite)
{
    Avatar* avatar = Make("Counts");
    AvatarSmallConstant(*avatar);
    std::vector<uint8_t> bytes = AvatarWriteObject(*avatar);
    // Behind the name "Counts": a size near 2 GB, and the stream cut inside the constant.
    const uint32_t huge = 0x7FFFFFF0u;
    // Offset 12 is the m_AvatarSize word, behind the length word and the padded name.
    memcpy(bytes.data() + 12, &huge, 4);
    bytes.resize(bytes.size() / 2);
    Avatar* read = Make("Counts");
    AvatarReadObject(*read, bytes);
    ASSERT_EQ(read->GetAvatarConstant(), nullptr);
    // Writing it reserves what it has, not what the damaged record claimed.
    EXPECT_EQ(read->GetAvatarSize(), 0u);
}
