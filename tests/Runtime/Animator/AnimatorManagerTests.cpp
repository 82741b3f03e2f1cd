// The Animator's listing in the manager (by update mode, removal swapping the last in, the
// lists and the manager on their memory labels), the Animator's empty frame recorder,
// the name hash, an unbindable controller tried once until a notice, and parameter and state
// access on an Animator that is not bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/AvatarPlayback.h"
#include "Runtime/Animator/Kelvo/AnimatorRuntime.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/Logging.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Each test gets one controller shared by its Animators and a list of the game objects it made.
// The controller is produced fresh and never filled from a stream, so Animators that use it are
// listed in the manager but cannot bind, which several tests below rely on.
class AnimatorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Controller = dynamic_cast<RuntimeAnimatorController*>(
            ProduceObject(AnimatorController::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(m_Controller, nullptr);
        ASSERT_NE(GetAnimatorManager(), nullptr);
    }
    void TearDown() override
    {
        // The game objects go before the controller, because their Animators still refer to it.
        for (GameObject* object : m_Objects)
            DestroyObjectImmediately(object);
        DestroyObjectImmediately(m_Controller);
        // Tests that capture the console leave their hook in place, so it is taken off here for
        // all of them.
        SetConsoleOutputHook(nullptr);
    }
    // Adds the Animator by class name to a new game object, which TearDown destroys; a test that
    // destroys the object itself must take it out of m_Objects first. On failure the error is
    // recorded and null returned, so callers check the result before using it.
    Animator* MakeAnimator(const char* name, bool withController = true)
    {
        GameObject* object = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(object);
        std::string error;
        auto* animator = dynamic_cast<Animator*>(AddComponentByClassName(*object, "Animator", &error));
        EXPECT_NE(animator, nullptr) << error;
        // Having a controller is what gets the Animator listed, so passing false makes one that
        // stays out of both lists.
        if (animator != nullptr && withController)
            animator->SetRuntimeAnimatorController(m_Controller);
        return animator;
    }
    RuntimeAnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST(AnimatorNameHash, IsTheStandardCrc32AndZeroForNoName)
{
    const struct
    {
        const char* name;
        uint32_t hash;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0u},
        {nullptr, 0u},
        {"a", 0xE8B7BE43u},
    };
    // Null gets a word of its own in the message, since a null character pointer must not be
    // streamed.
    for (const auto& c : cases)
        EXPECT_EQ(AnimatorNameHash(c.name), c.hash) << (c.name ? c.name : "null");
    // Building the table again gives the same hashes.
    KelvoBuildCRC32Table();
    EXPECT_EQ(AnimatorNameHash("123456789"), 0xCBF43926u);
    // The whole path is hashed, so a state's full name and its short name are different keys.
    EXPECT_NE(AnimatorNameHash("Base Layer.Locomotion"), AnimatorNameHash("Locomotion"));
}

TEST_F(AnimatorManagerTest, ListsByUpdateModeAndRemovingTheFirstOfThreeMovesTheLastIntoItsPlace)
{
    Animator* a = MakeAnimator("A");
    Animator* b = MakeAnimator("B");
    Animator* c = MakeAnimator("C");
    ASSERT_TRUE(a && b && c);
    // A reference to the live list, so the checks below see each change without asking the manager
    // again.
    const AnimatorList& normal = GetAnimatorManager()->GetNormalList();
    ASSERT_EQ(normal.size(), 3u);
    EXPECT_EQ(a->GetNormalListIndex(), 0);
    EXPECT_EQ(c->GetNormalListIndex(), 2);

    // Removing A from [A, B, C] moves C into slot 0 and gives [C, B]. C's stored index must change
    // with the move, or its own removal later would take out the wrong entry; B keeps 1, and A
    // gets -1 for not listed.
    a->SetEnabled(false);
    ASSERT_EQ(normal.size(), 2u);
    EXPECT_EQ(normal[0], c);
    EXPECT_EQ(c->GetNormalListIndex(), 0);
    EXPECT_EQ(b->GetNormalListIndex(), 1);
    EXPECT_EQ(a->GetNormalListIndex(), -1);

    // Animating physics moves it to the fixed list; unscaled time stays in the normal one.
    b->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    EXPECT_EQ(b->GetNormalListIndex(), -1);
    EXPECT_EQ(b->GetFixedListIndex(), 0);
    // The normal list is now [C] and the fixed list [B].
    ASSERT_EQ(GetAnimatorManager()->GetFixedList().size(), 1u);
    c->SetUpdateMode(Animator::kUpdateUnscaledTime);
    EXPECT_EQ(c->GetNormalListIndex(), 0);

    // A is appended after C and gets index 1; it does not return to its old slot 0.
    a->SetEnabled(true);
    EXPECT_EQ(a->GetNormalListIndex(), 1);
}

TEST_F(AnimatorManagerTest, WithoutAControllerItIsNeverListed)
{
    Animator* a = MakeAnimator("Bare", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetNormalListIndex(), -1);
    EXPECT_EQ(a->GetFixedListIndex(), -1);
    EXPECT_FALSE(a->IsBound());
    // Setting or clearing the controller lists or removes the Animator at once, with no need to
    // disable and enable it.
    a->SetRuntimeAnimatorController(m_Controller);
    EXPECT_EQ(a->GetNormalListIndex(), 0);
    a->SetRuntimeAnimatorController(nullptr);
    EXPECT_EQ(a->GetNormalListIndex(), -1);
}

// The label checks run in a child process: attaching the main thread to the memory manager,
// as the player does at start so that each label is served by its own allocator, would change
// how every later test of this process allocates. A failed check names itself and exits non-zero.
#define CHILD_CHECK(condition)                                                                                 \
    do                                                                                                         \
    {                                                                                                          \
        if (!(condition))                                                                                      \
        {                                                                                                      \
            std::fprintf(stderr, "failed: %s\n", #condition);                                                 \
            return __LINE__;                                                                                   \
        }                                                                                                      \
    } while (false)

namespace
{
// Runs in the child process and returns 0 when every check holds. The way to make Animators is
// passed in, because MakeAnimator belongs to the fixture and this is a free function.
int CheckManagerLabels(const std::function<Animator*(const char*)>& make)
{
    InitializeThreadMemory();
    MemoryManager& memory = MemoryManager::GetInstance();
    CHILD_CHECK(memory.IsActive());
    // Made again under the attached manager.
    AnimatorManager::CleanupClass();
    // SetUp already found a manager, made before the thread was attached. Without making it again,
    // its memory would not come from the allocator of its label.
    AnimatorManager::InitializeClass();
    BaseAllocator* heap = memory.AllocatorForLabel(MEMORY_LABEL_NEW_DELETE);
    BaseAllocator* animation = memory.AllocatorForLabel(18);
    BaseAllocator* arrays = memory.AllocatorForLabel(58);
    // The measure tells the labels from plain new only where another allocator serves them.
    CHILD_CHECK(animation != heap && arrays != heap);
    CHILD_CHECK(GetAnimatorManager() != nullptr);
    // Asks which allocator holds the address, which shows where the memory really came from.
    CHILD_CHECK(memory.FindAllocatorContaining(GetAnimatorManager()) == animation);

    Animator* a = make("A");
    Animator* b = make("B");
    CHILD_CHECK(a != nullptr && b != nullptr);
    // B moves to the fixed list, so both lists hold one entry and have storage whose allocator can
    // be looked up.
    b->SetUpdateMode(Animator::kUpdateAnimatePhysics);
    // Taken only after the manager was made again; references into the earlier one would point at
    // freed lists.
    const AnimatorList& normal = GetAnimatorManager()->GetNormalList();
    const AnimatorList& fixed = GetAnimatorManager()->GetFixedList();
    CHILD_CHECK(normal.size() == 1 && fixed.size() == 1);
    CHILD_CHECK(memory.FindAllocatorContaining(normal.data()) == arrays);
    CHILD_CHECK(memory.FindAllocatorContaining(fixed.data()) == arrays);
    // Growth doubles from one and stays on the label.
    CHILD_CHECK(make("C") != nullptr);
    // The normal list held A and B before B moved away, and C brings it back to two entries, so a
    // capacity of exactly 2 is expected.
    CHILD_CHECK(normal.capacity() == 2);
    CHILD_CHECK(memory.FindAllocatorContaining(normal.data()) == arrays);
    return 0;
}

// Takes raw storage of a snapshot's size from the playback's own allocator, because that is where
// the playback gives it back when it drops the frame. Nothing is constructed in it: the tests look
// only at where it lies and how much it takes.
Kelvo::AvatarMemory* Snapshot(AvatarPlayback& playback)
{
    void* block = playback.GetAllocator().Allocate(sizeof(Kelvo::AvatarMemory), alignof(Kelvo::AvatarMemory));
    return static_cast<Kelvo::AvatarMemory*>(block);
}

int CheckPlaybackLabel(MemoryLabel label)
{
    InitializeThreadMemory();
    MemoryManager& memory = MemoryManager::GetInstance();
    CHILD_CHECK(memory.IsActive());
    BaseAllocator* labelled = memory.AllocatorForLabel(label);
    // The frame list itself is plain heap: only the snapshots move the label's count.
    CHILD_CHECK(labelled != nullptr && labelled != memory.AllocatorForLabel(MEMORY_LABEL_NEW_DELETE));
    // The label's allocator may already serve other memory, so the checks below compare with this
    // count and not with zero.
    const size_t before = labelled->UsedBytes();
    {
        // The inner scope makes the playback's destructor run before the last check.
        AvatarPlayback playback(label);
        playback.GetFrames() = {{Snapshot(playback), 0.0f}, {nullptr, 0.5f}, {Snapshot(playback), 1.0f}};
        CHILD_CHECK(memory.FindAllocatorContaining(playback.GetFrames()[0].snapshot) == labelled);
        // Two of the three frames hold a snapshot. The check allows more than twice the size, as
        // an allocator may round up or add bookkeeping of its own.
        CHILD_CHECK(labelled->UsedBytes() - before >= 2 * sizeof(Kelvo::AvatarMemory));
        playback.Clear();
        // The count is back to exactly what it was: both snapshots were freed through the label,
        // and the null one did no harm.
        CHILD_CHECK(labelled->UsedBytes() == before);
        // Destroyed with a frame still held: its snapshot goes with it.
        playback.GetFrames().push_back({Snapshot(playback), 2.0f});
        CHILD_CHECK(labelled->UsedBytes() > before);
    }
    CHILD_CHECK(labelled->UsedBytes() == before);
    return 0;
}
} // namespace

TEST_F(AnimatorManagerTest, TheManagerAndItsListsAreChargedToTheAnimationAndDynamicArrayLabels)
{
    // In this style the child starts the test program afresh and runs just this test up to the
    // statement, instead of carrying on from a fork of the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child's exit code carries the result, 0 for all checks passed. The empty pattern accepts
    // whatever it prints, so the text of a failed check is there only for the reader.
    EXPECT_EXIT(std::exit(CheckManagerLabels([this](const char* name) { return MakeAnimator(name); })),
                ::testing::ExitedWithCode(0), "");
}

TEST_F(AnimatorManagerTest, AnAnimatorsPlaybackIsEmptyAndFreesEverySnapshotThroughTheAnimatorsLabel)
{
    Animator* a = MakeAnimator("Recorder");
    ASSERT_NE(a, nullptr);
    AvatarPlayback& own = a->GetPlayback();
    EXPECT_TRUE(own.GetFrames().empty());
    // Nothing is recorded yet, so the capacity and the start, stop and cursor indices are all -1.
    for (int32_t index : {own.GetFrameCapacity(), own.GetStartIndex(), own.GetStopIndex(), own.GetCursorIndex()})
        EXPECT_EQ(index, -1);
    // No pass records anything.
    a->Update(1.0f / 30.0f);
    EXPECT_TRUE(own.GetFrames().empty());

    // Cleared: the frames go (a null snapshot skipped), capacity and indices stay.
    AvatarPlayback playback(a->GetMemoryLabel());
    playback.GetFrames() = {{Snapshot(playback), 0.0f}, {nullptr, 0.5f}};
    playback.Clear();
    EXPECT_TRUE(playback.GetFrames().empty());
    for (int32_t index : {playback.GetFrameCapacity(), playback.GetStartIndex(), playback.GetStopIndex(),
                          playback.GetCursorIndex()})
        EXPECT_EQ(index, -1);

    // The counting needs the attached memory manager, so that part goes to a child, which makes
    // its own Animator before it reaches the statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(CheckPlaybackLabel(a->GetMemoryLabel())), ::testing::ExitedWithCode(0), "");
}

namespace
{
// Global because the callback is a plain function and is registered with no user data. Each test
// sets it to zero after its Animator is made, so that clearing during setup does not count.
int g_BindingsCleared = 0;
void CountBindingsCleared(void*, Object*, int event)
{
    // Event 3 is the one that arrives when bindings are cleared; the callback lets the other
    // events pass uncounted.
    if (event == 3)
        ++g_BindingsCleared;
}
} // namespace

TEST_F(AnimatorManagerTest, AControllerThatCannotBindIsTriedAgainAtEveryPassAndSaysNothing)
{
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);
    Animator* a = MakeAnimator("Unbindable");
    ASSERT_NE(a, nullptr);
    a->AddEvent(&CountBindingsCleared, nullptr);
    g_BindingsCleared = 0;
    // Each try drops the avatar part and builds it again; the Animator stays unbound.
    for (int frame = 0; frame < 3; ++frame)
    {
        // IsBound is more than a query: on an unbound Animator it tries to bind, and each try
        // clears first, so three turns give three events. GetBindings only looks and adds none.
        EXPECT_FALSE(a->IsBound());
        EXPECT_NE(a->GetBindings().avatarMemory, nullptr);
    }
    EXPECT_EQ(g_BindingsCleared, 3);
    Animator* list[] = {a};
    // One call runs two passes over the single Animator and each tries to bind, so the count goes
    // from 3 to 5.
    Animator::UpdateAnimators(list, 1, true, true, 1.0f / 30.0f, 0.0f);
    EXPECT_EQ(g_BindingsCleared, 5) << "both passes try";
    // Taken off before TearDown, so destroying the Animator no longer reaches the counter.
    a->RemoveEvent(&CountBindingsCleared, nullptr);
    // Five failed tries have left no text: a failure that can repeat at every frame would
    // otherwise fill the console.
    EXPECT_TRUE(TestConsoleText().empty()) << TestConsoleText();
}

TEST_F(AnimatorManagerTest, WithoutAControllerEachAskBuildsTheAvatarPartAndOnlyTheDeactivationClearsAtTheEnd)
{
    Animator* a = MakeAnimator("Bare", false);
    ASSERT_NE(a, nullptr);
    a->AddEvent(&CountBindingsCleared, nullptr);
    g_BindingsCleared = 0;
    // The first clearing, asked for directly. The try made by IsBound below clears again before it
    // builds, which makes two.
    a->ClearBindings();
    ASSERT_EQ(a->GetBindings().avatarMemory, nullptr);
    EXPECT_FALSE(a->IsBound());
    EXPECT_NE(a->GetBindings().avatarMemory, nullptr) << "an unbound Animator tries to bind";
    EXPECT_EQ(g_BindingsCleared, 2);
    // Destroying the object deactivates the Animator, which clears; its destructor does not again.
    GameObject* object = a->GetGameObject();
    // The object is destroyed here, so it has to leave the list that TearDown goes through. From
    // then on `a` is gone too, and only the global counter is read.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), object));
    DestroyObjectImmediately(object);
    // Two clearings before and one from the deactivation make 3; a second one from the destructor
    // would make 4.
    EXPECT_EQ(g_BindingsCleared, 3);
}

TEST_F(AnimatorManagerTest, AnUnboundAnimatorAnswersNotBoundAndZeroesWithoutMessages)
{
    TestConsoleText().clear();
    SetConsoleOutputHook(&CaptureTestConsole);
    Animator* a = MakeAnimator("Unbound");
    ASSERT_NE(a, nullptr);
    const uint32_t speed = AnimatorNameHash("Speed");
    EXPECT_EQ(a->SetFloatID(speed, 1.0f), kParameterNotBound);
    EXPECT_EQ(a->SetTriggerID(speed), kParameterNotBound);
    // Starts at a value other than zero, so the check shows that the getter wrote 0 although it
    // had no parameter to read. The flag below starts true for the same reason.
    int32_t integer = 7;
    EXPECT_EQ(a->GetIntegerID(speed, integer), kParameterNotBound);
    EXPECT_EQ(integer, 0);
    bool flag = true;
    EXPECT_EQ(a->GetBoolID(speed, flag), kParameterNotBound);
    EXPECT_FALSE(flag);
    // Not bound is the one result here that is reported without text; the three kinds at the end
    // of the test each have their message.
    a->ReportParameterResult(kParameterNotBound, "Speed");
    AnimatorStateRecord info;
    info.length = 5.0f;
    EXPECT_FALSE(a->GetCurrentStateInfo(0, info));
    // Unlike the parameter getters, a failed state query leaves the caller's record as it was.
    EXPECT_EQ(info.length, 5.0f);
    a->Play(-1, AnimatorNameHash("Wave"), -std::numeric_limits<float>::infinity());
    // Searches for the particular messages instead of asking for an empty console, so other text
    // does not fail the test.
    EXPECT_EQ(TestConsoleText().find("Parameter"), std::string::npos) << TestConsoleText();
    EXPECT_EQ(TestConsoleText().find("Invalid Layer Index"), std::string::npos) << TestConsoleText();

    // The messages of the failed kinds name the parameter the script passed.
    a->ReportParameterResult(kParameterTypeMismatch, "Count");
    a->ReportParameterResult(kParameterNotFound, "Missing");
    a->ReportParameterResult(kParameterCurveDriven, "Driven");
    EXPECT_NE(TestConsoleText().find("Parameter type 'Count' does not match."), std::string::npos);
    EXPECT_NE(TestConsoleText().find("Parameter 'Missing' does not exist."), std::string::npos);
    EXPECT_NE(TestConsoleText().find("Parameter 'Driven' is controlled by a curve."), std::string::npos);
}

TEST_F(AnimatorManagerTest, TheStoredFormRoundTripsItsSevenFields)
{
    Animator* a = MakeAnimator("Stored");
    ASSERT_NE(a, nullptr);
    a->SetCullingMode(Animator::kCullBasedOnRenderers);
    a->SetUpdateMode(Animator::kUpdateUnscaledTime);
    a->SetApplyRootMotion(false);
    a->SetHasTransformHierarchy(false);

    MemoryStreamBytes stream;
    MemoryCacheWriter sink(stream);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    a->VirtualWrite(write);
    write.GetWriter().Finish();
    const std::vector<uint8_t> bytes(stream.begin(), stream.end());
    // The game object reference, the enabled byte aligned, two references, two modes and three
    // flags, the first aligned to four.
    EXPECT_EQ(bytes.size(), 8u + 4u + 8u + 8u + 4u + 4u + 4u + 2u);

    // Made without a controller, so the controller found at the end can only have come through the
    // stored reference.
    Animator* b = MakeAnimator("Loaded", false);
    ASSERT_NE(b, nullptr);
    MemoryCacheReader source(bytes.data(), bytes.size(), "animator");
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    b->VirtualRead(read);
    EXPECT_FALSE(read.GetReader().IsOutOfRange());
    read.GetReader().End();
    EXPECT_EQ(b->GetCullingMode(), Animator::kCullBasedOnRenderers);
    EXPECT_EQ(b->GetUpdateMode(), Animator::kUpdateUnscaledTime);
    EXPECT_FALSE(b->GetApplyRootMotion());
    EXPECT_FALSE(b->GetHasTransformHierarchy());
    // The reference was stored as the controller's instance id, so it finds the same object as
    // long as that one is alive.
    EXPECT_EQ(b->GetRuntimeAnimatorController(), m_Controller);
}

// A stream laid out by fixtures/make_animator_fixture.py from the stored form's description.
TEST_F(AnimatorManagerTest, TheHandBuiltStreamReadsAndWritesBackTheSameBytes)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/Animator/fixtures/animator-v3.bin", std::ios::binary);
    // The extra parentheses keep this from being read as the declaration of a function. A file
    // that cannot be opened gives an empty vector, which the size check below turns into a
    // failure.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 42u);
    // Produced without a game object, so it is not in m_Objects and the test destroys it itself at
    // the end.
    auto* loose = dynamic_cast<Animator*>(ProduceObject(Animator::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(loose, nullptr);
    MemoryCacheReader source(bytes.data(), bytes.size(), "animator");
    BinaryReadTransfer read(0);
    read.GetReader().InitRead(source, 0, bytes.size());
    loose->VirtualRead(read);
    EXPECT_FALSE(read.GetReader().IsOutOfRange());
    read.GetReader().End();
    EXPECT_EQ(loose->GetCullingMode(), Animator::kCullBasedOnRenderers);
    EXPECT_EQ(loose->GetUpdateMode(), Animator::kUpdateUnscaledTime);
    EXPECT_FALSE(loose->GetApplyRootMotion());
    EXPECT_FALSE(loose->GetHasTransformHierarchy());
    EXPECT_EQ(loose->GetRuntimeAnimatorController(), nullptr);

    MemoryStreamBytes stream;
    MemoryCacheWriter sink(stream);
    BinaryWriteTransfer write(0);
    write.GetWriter().InitWrite(sink);
    loose->VirtualWrite(write);
    write.GetWriter().Finish();
    // A mistake made alike in reading and writing cancels out in a round trip of the program's own
    // bytes; against bytes made elsewhere it shows.
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.end()), bytes);
    DestroyObjectNoChecks(loose);
}
