// Controllers and their animation sets: the override controller's effective and watched clip
// lists, chains of bases and a chain that loops, the set built once and dropped by notices,
// a base that goes away, its stored form against hand-built fixtures; the controller asset's
// set dropped when a clip changes, and its table of strings with CRC-32 ids.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Animator/AnimationSetBindings.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorOverrideController.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "tests/Runtime/Animator/AnimatorBindingTestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

using namespace AnimatorBindingTests;

namespace
{
// The instance IDs of the objects on the other side of a list's links, in list order.
std::vector<int> LinkedIds(const UserList& list)
{
    std::vector<int> ids;
    // GetEntryOwner gives the object at the far end of entry i, so the same helper reads a
    // controller's clip list and a clip's user list.
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetEntryOwner(i)->GetInstanceID());
    return ids;
}

// Gives the object's stored bytes through its own VirtualWrite. The bytes are copied out only
// after Finish has ended the writer's work, so the tests can compare them with a fixture byte for
// byte.
std::vector<uint8_t> OverrideWriteObject(Object& object)
{
    MemoryStreamBytes bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer(0);
    transfer.GetWriter().InitWrite(sink);
    object.VirtualWrite(transfer);
    transfer.GetWriter().Finish();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads into an object that already exists, so what it held before takes part in the result: the
// storage test fills the clip list first and then looks at the capacity the read leaves.
void OverrideReadObject(Object& object, const std::vector<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes.data(), bytes.size(), "override");
    BinaryReadTransfer transfer(0);
    transfer.GetReader().InitRead(source, 0, bytes.size());
    object.VirtualRead(transfer);
    transfer.GetReader().End();
}

// A file that cannot be opened gives an empty vector and no failure here, so a test that depends
// on the contents has to check for that itself.
std::vector<uint8_t> ControllerFixture(const char* name)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Animator/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test five clips known by one letter, P to T, and builds controllers over them. Base
// and Override enter what they make in m_Made, which TearDown destroys.
class OverrideControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The captured text is shared by the tests, and some of them search it for a message, so
        // an earlier test's output must not remain.
        TestConsoleText().clear();
        SetConsoleOutputHook(CaptureTestConsole);
        // The five clips bind the same single transform property, so they differ by identity and
        // not by what they animate.
        const GenericBinding position = TransformBindingOf(1, 1);
        for (const char* name : {"P", "Q", "R", "S", "T"})
            m_ClipIds[name[0]] = m_Clips.Make(name, {position}, 3)->GetInstanceID();
    }
    void TearDown() override
    {
        // Goes backwards so that an override made over a base is destroyed before that base. A
        // test that destroys one of these objects itself must first take it out of m_Made.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (*it != nullptr)
                DestroyObjectNoChecks(*it);
        SetConsoleOutputHook(nullptr);
    }
    // A controller with an empty constant playing the named clips.
    AnimatorController* Base(const std::string& clips)
    {
        auto* controller = dynamic_cast<AnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        // The fixture supplies the constant and the string table. Its stored clip IDs are replaced
        // by the named clips just below.
        OverrideReadObject(*controller, ControllerFixture("controller-strings.bin"));
        EXPECT_NE(controller->GetControllerConstant(), nullptr) << TestConsoleText();
        controller->SetAnimationClips(Ids(clips));
        m_Made.push_back(controller);
        return controller;
    }
    // Each item is an original clip's ID followed by its override's ID, appended in the given
    // order, which matters when two items name the same original. A null base is stored as ID 0.
    AnimatorOverrideController* Override(Object* base, const std::vector<std::pair<int, int>>& items)
    {
        auto* controller = dynamic_cast<AnimatorOverrideController*>(
            ProduceObject(AnimatorOverrideController::kClassId, 0, 40, kCreateObjectDefault));
        controller->SetName("Override");
        controller->SetController(base != nullptr ? base->GetInstanceID() : 0);
        for (const auto& item : items)
            controller->GetClips().push_back({item.first, item.second});
        m_Made.push_back(controller);
        return controller;
    }
    // Turns letters into instance IDs, one per letter and in order: "P0R" gives P's ID, 0 and R's
    // ID. '0' stands for no clip and '?' for an ID that loads nothing. Other letters must be among
    // P to T, because the map's operator[] would enter 0 for an unknown one.
    std::vector<int> Ids(const std::string& names)
    {
        std::vector<int> ids;
        for (char name : names)
            ids.push_back(name == '0' ? 0 : name == '?' ? 987654 : m_ClipIds[name]);
        return ids;
    }
    int Id(char name) { return Ids(std::string(1, name))[0]; }

    ClipMaker m_Clips;
    std::map<char, int> m_ClipIds;
    // Controllers to destroy in TearDown, in the order they were made.
    std::vector<Object*> m_Made;
};
} // namespace

TEST_F(OverrideControllerTest, EffectiveAndWatchedListsFollowTheFirstItemOfEachClip)
{
    AnimatorController* base = Base("PQR");
    struct Case
    {
        std::vector<std::pair<char, char>> items;
        std::string effective;
        std::string watched;
    };
    // The effective list keeps the base's length and order, since an override replaces a clip at
    // its index: with base PQR and Q to S, index 1 becomes S. The lists part only where the
    // override gives no clip: the effective one falls back to Q, while the watched one keeps the
    // override's own ID.
    const Case cases[] = {
        {{{'Q', 'S'}}, "PSR", "PSR"},
        {{{'Q', '0'}}, "PQR", "P0R"},               // empty override: Q stays but is not watched
        {{{'Q', '?'}}, "PQR", "P?R"},               // an override that does not load
        {{{'Q', 'S'}, {'Q', 'T'}}, "PSR", "PSR"},   // only the first item for Q counts
        {{{'T', 'S'}}, "PQR", "PQR"},               // T is not in the base
        {{}, "PQR", "PQR"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::pair<int, int>> items;
        for (const auto& item : c.items)
            items.emplace_back(Id(item.first), Id(item.second));
        // Each case gets its own override over the one base, so no items carry over from the case
        // before.
        AnimatorOverrideController* controller = Override(base, items);
        EXPECT_EQ(controller->GetAnimationClips(), Ids(c.effective)) << c.effective;
        EXPECT_EQ(controller->GetClipsToRegister(), Ids(c.watched)) << c.watched;
        // The override has no constant of its own: it hands out the base's pointer, and the string
        // lookup below is answered from the base's table too.
        EXPECT_EQ(controller->GetControllerConstant(), base->GetControllerConstant());
        EXPECT_EQ(controller->StringFromID(AnimationAttributeHash("Speed")), "Speed");
    }
}

TEST_F(OverrideControllerTest, AnOverrideOfAnOverrideAppliesItsItemsToTheBasesList)
{
    AnimatorController* base = Base("PQR");
    AnimatorOverrideController* first = Override(base, {{Id('Q'), Id('S')}});
    // Items are matched against the list the base gives after its own overrides. PQR becomes PSR
    // in the first controller, so the second must name S, not Q, to reach index 1; with P to R as
    // well, the result is RTR.
    AnimatorOverrideController* second = Override(first, {{Id('S'), Id('T')}, {Id('P'), Id('R')}});
    EXPECT_EQ(second->GetAnimationClips(), Ids("RTR"));
    const AnimationSetBindings* set = second->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    AnimationClip* t = PPtr<AnimationClip>(Id('T'));
    // Index 1 is Q's place in the innermost base. The set holds the clip's own muscle clip
    // pointer, not a copy, which is why it must be dropped when a clip changes.
    EXPECT_EQ(set->m_ClipSet->m_Clips[1].m_Clip, t->GetMuscleClip());
}

TEST_F(OverrideControllerTest, AChainOfBasesThatLoopsIsRefusedOnce)
{
    AnimatorOverrideController* a = Override(nullptr, {});
    AnimatorOverrideController* b = Override(a, {});
    // The loop can be closed only now, because b needed a's ID when it was made and a needs b's.
    // Each query below has to end with an empty answer instead of following the bases forever.
    a->SetController(b->GetInstanceID());
    EXPECT_EQ(a->GetControllerConstant(), nullptr);
    EXPECT_TRUE(a->GetAnimationClips().empty());
    EXPECT_EQ(a->StringFromID(1), "");
    EXPECT_EQ(a->GetAnimationSetBindings(), nullptr);
    // Taken before the self-referring controller is made: that one is also named 'Override', so
    // its messages would spoil the search for a second refusal.
    const std::string log = TestConsoleText();
    const std::string refusal = "AnimatorOverrideController 'Override' is refused";
    const size_t first = log.find(refusal);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(refusal, first + refusal.size()), std::string::npos) << "reported once";
    // Pointing at itself is the shortest loop.
    AnimatorOverrideController* self = Override(nullptr, {});
    self->SetController(self->GetInstanceID());
    EXPECT_TRUE(self->GetAnimationClips().empty());
}

TEST_F(OverrideControllerTest, TheSetIsBuiltOnceAndDroppedByNoticesAndAMissingBaseKeepsTheItems)
{
    AnimatorController* base = Base("PQR");
    AnimatorOverrideController* controller = Override(base, {{Id('Q'), Id('S')}});
    const AnimationSetBindings* set = controller->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), set) << "a second request returns the same set";
    // The watched clips were linked: a change of S drops the set.
    AnimationClip* s = PPtr<AnimationClip>(Id('S'));
    // One user is expected, the override itself: S is not in the base's list, so the link can only
    // come from building the override's set.
    ASSERT_EQ(s->GetUsers().GetCount(), 1);
    s->NotifyObjectUsers(kDidModifyMotion);
    const AnimationSetBindings* rebuilt = controller->GetAnimationSetBindings();
    // Only null is checked, since a new set may be given the old one's address and comparing the
    // two pointers would prove nothing.
    ASSERT_NE(rebuilt, nullptr);

    // The base goes away: the override hears it, drops its set, and finds no base after.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), base));
    // The base has left m_Made by now; otherwise TearDown would destroy it a second time.
    DestroyObjectNoChecks(base);
    EXPECT_EQ(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(controller->GetAnimationClips().empty());
    ASSERT_EQ(controller->GetClips().size(), 1u) << "the user's overrides stay for a base that returns";
}

TEST_F(OverrideControllerTest, StoredFormMatchesTheHandBuiltFixtureAndKeepsItsStorage)
{
    const std::vector<uint8_t> fixture = ControllerFixture("override-controller.bin");
    ASSERT_FALSE(fixture.empty());
    AnimatorOverrideController* controller = Override(nullptr, {});
    for (int i = 0; i < 5; ++i)
        controller->GetClips().push_back({i, i});
    // Trims the storage to the five items, as push_back may have reserved more. The capacity check
    // after the read rests on this.
    controller->GetClips().shrink_to_fit();
    OverrideReadObject(*controller, fixture);
    EXPECT_EQ(std::string(controller->GetName()), "DancerOverride");
    EXPECT_EQ(controller->GetControllerID(), 21);
    ASSERT_EQ(controller->GetClips().size(), 2u);
    EXPECT_EQ(controller->GetClips().capacity(), 5u) << "two read into five keep the storage of five";
    EXPECT_EQ(controller->GetClips()[0].m_OriginalClip, 11);
    EXPECT_EQ(controller->GetClips()[0].m_OverrideClip, 31);
    EXPECT_EQ(controller->GetClips()[1].m_OverrideClip, 0);
    // Writing back what was read must give the same bytes, which also covers fields not checked
    // one by one above.
    EXPECT_EQ(OverrideWriteObject(*controller), fixture);

    // Five into an object that held two grows to exactly five.
    std::vector<uint8_t> five(fixture.begin(), fixture.begin() + 32);
    // The 32 bytes kept from the fixture end with the item count, four bytes from offset 28 with
    // the lowest first, so this one byte turns two items into five.
    five[28] = 5;
    // An item is four words of four bytes. Words 0 and 2 hold i + 1 and the others 0, so i = 2
    // gives 3, 0, 3, 0. Five items add 80 bytes to the 32.
    for (int i = 0; i < 5; ++i)
        for (int word = 0; word < 4; ++word)
            for (int b = 0; b < 4; ++b)
                five.push_back(b == 0 && word % 2 == 0 ? static_cast<uint8_t>(i + 1) : 0);
    AnimatorOverrideController* small = Override(nullptr, {{1, 2}, {3, 4}});
    small->GetClips().shrink_to_fit();
    OverrideReadObject(*small, five);
    EXPECT_EQ(small->GetClips().size(), 5u);
    EXPECT_EQ(small->GetClips().capacity(), 5u);

    // A count the bytes cannot hold is refused with an error and reads no items.
    std::vector<uint8_t> cut = fixture;
    // Leaves 8 bytes after the count, which still says two items, and those need 32.
    cut.resize(40);
    AnimatorOverrideController* damaged = Override(nullptr, {});
    OverrideReadObject(*damaged, cut);
    EXPECT_TRUE(damaged->GetClips().empty());
    EXPECT_NE(TestConsoleText().find("holds counts it cannot hold"), std::string::npos) << TestConsoleText();
}

TEST_F(OverrideControllerTest, TypeTreeNamesTheStoredFields)
{
    AnimatorOverrideController* controller = Override(nullptr, {});
    TypeTreeNode root;
    GenerateTypeTree(*controller, root, 0);
    EXPECT_EQ(root.m_Type, "AnimatorOverrideController");
    EXPECT_EQ(root.m_Version, 1);
    const TypeTreeNode* base = root.FindChildByPath("m_Controller");
    ASSERT_NE(base, nullptr);
    // The pointer is typed by the common base class, so either kind of controller can be stored
    // there.
    EXPECT_EQ(base->m_Type, "PPtr<RuntimeAnimatorController>");
    // This controller has no items, yet the tree describes an element, so the layout does not
    // depend on how long the list is.
    const TypeTreeNode* item = root.FindChildByPath("m_Clips.Array.data");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_Type, "AnimationClipOverride");
    const TypeTreeNode* original = root.FindChildByPath("m_Clips.Array.data.m_OverrideClip.m_PathID");
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->m_Type, "int");
}

TEST_F(OverrideControllerTest, ControllerDropsItsSetWhenAClipChangesAndReadsCrcNamedStrings)
{
    AnimatorController* base = Base("PQ");
    for (const char* name : {"Speed", "Wave", "Base Layer.Wave", "Base Layer.Locomotion"})
        EXPECT_EQ(base->StringFromID(AnimationAttributeHash(name)), name);
    // 11 and 12 are the clip IDs stored in the fixture. Base replaced them, so they are put back
    // for the written bytes to match, and the real clips are restored afterwards.
    base->SetAnimationClips({11, 12});
    EXPECT_EQ(OverrideWriteObject(*base), ControllerFixture("controller-strings.bin"));
    base->SetAnimationClips(Ids("PQ"));
    base->OnAfterLoad(0);
    const AnimationSetBindings* set = base->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_ClipSet->m_ClipCount, 2u);
    // The clip's notice drops the set (it points into the clip) and a new one is built.
    AnimationClip* q = PPtr<AnimationClip>(Id('Q'));
    q->NotifyObjectUsers(kDidModifyMotion);
    const AnimationSetBindings* rebuilt = base->GetAnimationSetBindings();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->m_ClipSet->m_Clips[1].m_Clip, q->GetMuscleClip());
}

TEST_F(OverrideControllerTest, AClipLinkGoesWithWhicheverSideIsDestroyedFirst)
{
    // A clip of the test's own, which it destroys.
    auto* own = dynamic_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(own, nullptr);
    AnimatorController* base = Base("P");
    base->SetAnimationClips({Id('P'), own->GetInstanceID()});
    // Called directly because this test asks for no set, and building one would link the clips as
    // well. Each link is seen from both ends: the controller's dependencies and the clip's users.
    base->RegisterClipDependencies();
    EXPECT_EQ(LinkedIds(base->GetClipDependencies()), (std::vector<int>{Id('P'), own->GetInstanceID()}));
    EXPECT_EQ(LinkedIds(own->GetUsers()), (std::vector<int>{base->GetInstanceID()}));

    // This clip was produced by the test and is not in m_Made, so nothing else has to forget it.
    DestroyObjectNoChecks(own);
    EXPECT_EQ(LinkedIds(base->GetClipDependencies()), Ids("P")) << "the destroyed clip left the controller";

    AnimationClip* p = PPtr<AnimationClip>(Id('P'));
    ASSERT_EQ(p->GetUsers().GetCount(), 1);
    // The base is the only controller made here, so the last entry is the one about to be
    // destroyed.
    m_Made.pop_back();
    DestroyObjectNoChecks(base);
    EXPECT_EQ(p->GetUsers().GetCount(), 0) << "the destroyed controller left the clip";
}

TEST_F(OverrideControllerTest, ASetBuiltOnRequestStillHearsItsClipsDropTheirMuscleClips)
{
    AnimatorController* base = Base("PQ");
    // Nothing has registered the clips before this call, so the links checked below come from
    // building the set.
    const AnimationSetBindings* set = base->GetAnimationSetBindings();
    ASSERT_NE(set, nullptr);
    AnimationClip* q = PPtr<AnimationClip>(Id('Q'));
    ASSERT_EQ(set->m_ClipSet->m_Clips[1].m_Clip, q->GetMuscleClip());
    EXPECT_EQ(LinkedIds(base->GetClipDependencies()), Ids("PQ"));
    ASSERT_EQ(LinkedIds(q->GetUsers()), (std::vector<int>{base->GetInstanceID()})) << "the set's clips know the controller";
    // The clip frees its muscle clip: the set that pointed into it goes with it.
    q->ClipWasModified(true);
    const AnimationSetBindings* rebuilt = base->GetAnimationSetBindings();
    ASSERT_NE(rebuilt, nullptr);
    // Q has no muscle clip now, but its slot remains with a null pointer, so P stays at index 0
    // and clip indices keep their meaning.
    EXPECT_EQ(rebuilt->m_ClipSet->m_Clips[1].m_Clip, nullptr);
    EXPECT_NE(rebuilt->m_ClipSet->m_Clips[0].m_Clip, nullptr);
}
