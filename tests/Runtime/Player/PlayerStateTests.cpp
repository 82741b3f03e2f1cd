/*
 * Checks the state the player keeps while running: pause, background running, target frame rate,
 * the keep list, quitting, a streamed level and the final shutdown. The fixture swaps engine
 * module hooks for recorders that write to the globals below, and puts the saved hooks back after
 * each test, so tests can compare exact call lists. Pause state and world belong to the process,
 * so tests restore what they change or mark the world as changed. Shutdown with cleanup runs in a
 * child process, because nothing could use the engine afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "PlayerTestSupport.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Serialize/PersistentManager.h"

using namespace PlayerTestSupport;

namespace
{
// The hook lambdas capture nothing, so they reach the test's state through these globals.
std::vector<std::string> g_Calls;
bool g_QuitFlag = false;
// Plays the part of a script that refuses to quit: while it is true, a request to set the quit
// flag leaves the flag false.
bool g_ScriptCancelsQuit = false;

class PlayerStateTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // A copy of the whole hook table, taken before the assignments below. Those go through a
        // reference and change the live table.
        m_Saved = GetEngineModuleHooks();
        g_Calls.clear();
        g_QuitFlag = false;
        g_ScriptCancelsQuit = false;
        EngineModuleHooks& hooks = GetEngineModuleHooks();
        hooks.audioSetPause = [](bool paused) { g_Calls.push_back(paused ? "audio paused" : "audio resumed"); };
        hooks.screenSetAllowCursorLock = [](bool allowed) { g_Calls.push_back(allowed ? "lock" : "no lock"); };
        hooks.inputSetQuitFlag = [](bool quit) { g_QuitFlag = quit && !g_ScriptCancelsQuit; };
        hooks.inputGetQuitFlag = [] { return g_QuitFlag; };
        hooks.targetFrameRateChanged = [](int rate) { g_Calls.push_back("rate " + std::to_string(rate)); };
    }
    void TearDown() override
    {
        GetEngineModuleHooks() = m_Saved;
        PlayerTest::TearDown();
    }
    EngineModuleHooks m_Saved;
};

int ConsoleToStderrInPlayerState(int, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return 0;
}
}

TEST_F(PlayerStateTest, PauseFollowsItsStateRules)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    // The pause state outlasts a test, so the expected call list below is valid only from state 0.
    ASSERT_EQ(GetPlayerPauseState(), 0);
    SetPlayerPause(2);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    // Quiet pause does not replace the notified one.
    SetPlayerPause(1);
    EXPECT_EQ(GetPlayerPauseState(), 2);
    // Repeating the current state adds nothing to the recorded calls.
    SetPlayerPause(2);
    SetPlayerPause(0);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    SetPlayerPause(1);
    EXPECT_EQ(GetPlayerPauseState(), 1);
    SetPlayerPause(0);
    EXPECT_EQ(GetPlayerPauseState(), 0);
    // The first change to 2 gives "audio paused" and "no lock", the first return to 0 gives "audio
    // resumed", and the quiet 1 and its return give the last two. The ignored 1 and the repeated 2
    // leave no entry, and the quiet pause does not touch the cursor lock.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"audio paused", "no lock", "audio resumed", "audio paused",
                                                 "audio resumed"}));
}

TEST_F(PlayerStateTest, PauseReachesOnlyGameObjectsActiveWhenTheBroadcastStarts)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    ASSERT_EQ(GetPlayerPauseState(), 0);
    // Marked before the objects are created, so the mark stands even when an ASSERT below leaves
    // the test early.
    DemoWorldChanged() = true;
    // Runtime instance IDs count down: the later one is visited first.
    GameObject* sleeper = CreateGameObject("Sleeper", "Transform", "PlayerMessageProbe", nullptr);
    GameObject* waker = CreateGameObject("Waker", "Transform", "PlayerMessageProbe", nullptr);
    ASSERT_NE(waker, nullptr) << Output();
    ASSERT_NE(sleeper, nullptr) << Output();
    // The test depends on this order: if the sleeper were visited first, its turn would be over
    // before the waker could activate it, and the check would prove nothing.
    ASSERT_LT(waker->GetInstanceID(), sleeper->GetInstanceID());
    sleeper->Deactivate(0);
    WokenByProbe() = sleeper;
    PauseHeardBy().clear();

    // The waker activates the sleeper during the broadcast; the sleeper was not active when it began.
    SetPlayerPause(2);
    EXPECT_EQ(PauseHeardBy(), std::vector<std::string>{"Waker"});
    EXPECT_TRUE(sleeper->IsActive());

    PauseHeardBy().clear();
    // Cleared before the sleeper is destroyed below, so the probe is not left with a pointer to
    // it.
    WokenByProbe() = nullptr;
    SetPlayerPause(0);
    // Both are active when this broadcast starts, so both hear it, the lower instance ID first.
    EXPECT_EQ(PauseHeardBy(), (std::vector<std::string>{"Waker", "Sleeper"}));
    DestroyObjectImmediately(waker);
    DestroyObjectImmediately(sleeper);
}

TEST_F(PlayerStateTest, RunInBackgroundResumesThePlayer)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    EXPECT_FALSE(ApplicationImpl::get_runInBackground());
    SetPlayerPause(2);
    // Turning background running on while paused must bring the state from 2 back to 0 without a
    // separate SetPlayerPause call.
    ApplicationImpl::set_runInBackground(true);
    EXPECT_TRUE(ApplicationImpl::get_runInBackground());
    EXPECT_EQ(GetPlayerPauseState(), 0);
    ApplicationImpl::set_runInBackground(false);
    EXPECT_FALSE(ApplicationImpl::get_runInBackground());
}

TEST_F(PlayerStateTest, TargetFrameRateIsKeptAndAnnounced)
{
    EXPECT_EQ(ApplicationImpl::get_targetFrameRate(), -1);
    ApplicationImpl::set_targetFrameRate(30);
    EXPECT_EQ(ApplicationImpl::get_targetFrameRate(), 30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"rate 30"});
    // The rate belongs to the process, so the initial -1 is put back. This comes after the
    // comparison, because it is announced as well.
    ApplicationImpl::set_targetFrameRate(-1);
}

TEST_F(PlayerStateTest, KeepListTakesNullAndRepeats)
{
    const size_t before = GetLevelState().keepList.size();
    Object* object = ProduceObject(ClassNameToId("Texture2D"), 0, 40, kCreateObjectDefault);
    ObjectImpl::DontDestroyOnLoad(nullptr);
    ObjectImpl::DontDestroyOnLoad(object);
    ObjectImpl::DontDestroyOnLoad(object);
    std::vector<int32_t>& keep = GetLevelState().keepList;
    // The list stores instance IDs without filtering: null is entered as 0 and a repeated object
    // gets a second entry, which makes three new entries for three calls.
    ASSERT_EQ(keep.size(), before + 3);
    EXPECT_EQ(keep[before], 0);
    EXPECT_EQ(keep[before + 1], object->GetInstanceID());
    EXPECT_EQ(keep[before + 2], object->GetInstanceID());
    // Drops the three test entries before the object is destroyed, so the list does not keep the
    // ID of an object that is gone.
    keep.resize(before);
    DestroyObjectNoChecks(object);
}

TEST_F(PlayerStateTest, ScriptMayCancelAQuitThatIsNotForced)
{
    ASSERT_TRUE(StartDemoPlayer()) << Output();
    g_ScriptCancelsQuit = true;
    // A refused quit must leave the player usable: it is still unpaused and the preload manager
    // still exists.
    EXPECT_FALSE(ShutdownPlayer(false, false));
    EXPECT_EQ(GetPlayerPauseState(), 0);
    EXPECT_TRUE(IsPreloadManagerCreated());
    // A forced quit goes through whatever scripts do.
    EXPECT_TRUE(RunQuitSequence(true));
    DestroyPreloadManager();
}

TEST_F(PlayerStateTest, StreamedLevelLoadsByItsName)
{
    // Loading a level replaces the current scene, so this test needs an unchanged world and marks
    // it as changed.
    REQUIRE_FRESH_DEMO_WORLD();
    std::ifstream in(DemoDataFolder() + "/level0", std::ios::binary);
    // Static, because the stream stays registered after the test returns and its memory has to
    // outlive the function.
    static std::vector<uint8_t> bytes;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The file is handed over as one whole block, filled up with zeros. It must fit in that block,
    // since resize would cut off a longer file. The block pointer is taken afterwards, because
    // resize may move the bytes.
    bytes.resize(kSerializedFileMemoryBlockSize);
    static uint8_t* blocks[1] = {bytes.data()};
    ASSERT_TRUE(GetPersistentManager().AddSerializedFileFromMemory("BuildPlayer-Bonus", blocks, 0, bytes.size()));

    EXPECT_TRUE(ApplicationImpl::CanStreamedLevelBeLoadedByName("Bonus"));
    std::string level;
    std::string shared;
    int index = 0;
    // The index starts at 0, so the -1 checked below must have been written by the call. It marks
    // a level found by name and not by its place in the build settings.
    ASSERT_TRUE(ResolveLevelFiles("Bonus", -1, level, shared, index));
    EXPECT_EQ(level, "BuildPlayer-Bonus");
    EXPECT_EQ(shared, "BuildPlayer-Bonus.sharedAssets");
    EXPECT_EQ(index, -1);

    AsyncOperation* operation = ApplicationImpl::LoadLevelAsyncByName("Bonus", -1, false, true);
    ASSERT_NE(operation, nullptr);
    // A single pass of the loop has to complete the asynchronous load; the test does not poll.
    PlayerLoop(true, false, nullptr);
    ASSERT_TRUE(operation->IsDone());
    operation->Release();
    EXPECT_EQ(ApplicationImpl::get_loadedLevel(), -1);
    EXPECT_EQ(ApplicationImpl::get_loadedLevelName(), "Bonus");
    // A registered stream stays open after integration.
    EXPECT_TRUE(GetPersistentManager().IsFileLoaded("BuildPlayer-Bonus"));
}

TEST(PlayerShutdownTest, ShutdownWithCleanupLeavesNothingBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each step runs only if the ones before it succeeded, and the verdict is printed either way.
    // Live objects are counted before the shutdown too, so the later zero shows that they were
    // destroyed and not that none existed.
    EXPECT_EXIT(
        {
            SetConsoleOutputHook(ConsoleToStderrInPlayerState);
            bool ok = StartDemoPlayer();
            ok = ok && GetLiveObjectCount() > 0;
            ok = ok && ShutdownPlayer(true, true);
            ok = ok && GetLiveObjectCount() == 0 && GetPersistentManagerIfExists() == nullptr &&
                 !IsPreloadManagerCreated() && GetManagerFromTable(0) == nullptr;
            fprintf(stderr, ok ? "clean shutdown\n" : "left state behind\n");
            fflush(stderr);
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "clean shutdown");
}
