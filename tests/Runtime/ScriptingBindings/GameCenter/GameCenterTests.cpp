// The Game Center layer and the managed social platform over the GameKit stand-in: queued
// answers one per frame in order, authentication with and without GameKit, progress with its
// cache, scores and leaderboards, the sign-in screen presented on the current view controller, friends, leaderboard records and their disposal, and the
// managed record conversions. Textures (photos, placeholders) live on Mesa's ES 3 device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/GameCenter/GameCenterBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/services/GameKit.h"
#include "platform/tressel/Class.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/SocialPlatforms/SocialPlatforms.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

using namespace MovraEngine::SocialPlatforms;
using namespace MovraEngine::SocialPlatforms::GameCenter;

namespace gamecentertest
{
// Starts graphics, classes, managed registrations and bindings once for all tests of the program,
// and loads the engine assembly last, when everything that it may ask for is registered.
class GameCenterEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // A failed ASSERT returns from SetUp, so the steps that depend on a device are not run
        // without one.
        ASSERT_NE(gles3_test::Device(), nullptr);
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterTextureClasses();
        });
        // Comes after both the device and the texture classes, and before anything that makes a
        // texture.
        StartTexturesAfterGraphics();
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::RegisterMovraEngineSocialPlatforms();
        RegisterRenderingBindings();
        RegisterGameCenterBindings();
        // Debug.Log's body: the platform's fixed messages go through it.
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new GameCenterEnvironment);

// What the callbacks were given, in order.
struct Answers : tressel::Object
{
    // Static because the delegates are made without a target object. All tests share it, so the
    // fixture's SetUp and some tests clear it before they compare.
    static inline std::vector<std::string> s_Log;
    static void OnBool(bool value) { s_Log.push_back(value ? "true" : "false"); }
    static void OnScores(tressel::ArrayOf<SocialScore*>* scores)
    {
        // Null and empty both read "scores 0" here, whereas OnProfiles tells the two apart.
        s_Log.push_back("scores " + std::to_string(scores != nullptr ? scores->length : 0));
    }
    static void OnProfiles(tressel::ArrayOf<SocialUserProfile*>* profiles)
    {
        s_Log.push_back(profiles != nullptr ? "profiles " + std::to_string(profiles->length) : "profiles null");
    }
};
// Registers the recorder as a managed class, so its methods can be found by name. A method missing
// from this list can't be used with Callback, even though it exists in C++.
tressel::ClassDef<Answers> s_Answers("Game.dll", "Game", "GameCenterAnswers", [](tressel::ClassBuilder<Answers>& c) {
    c.Method<&Answers::OnBool>("OnBool");
    c.Method<&Answers::OnScores>("OnScores");
    c.Method<&Answers::OnProfiles>("OnProfiles");
});

// Builds a managed delegate of type D for one of the recorder's static methods. The lookup takes
// the name and a count of one parameter only, so the caller must choose a D whose parameter type
// fits the method.
template <class D>
D* Callback(const char* method)
{
    tressel::MethodHandle handle = tressel::FindMethod(tressel::ClassOf<Answers>(), method, 1);
    // The null target marks a static method.
    return static_cast<D*>(tressel::CreateDelegate(tressel::ClassOf<D>(), nullptr, handle.method));
}
BoolCallback* OnBool() { return Callback<BoolCallback>("OnBool"); }

// The tests depend on these values. The scores 2000 and 900 leave room for the local player's 1234
// in second place, the empty friend list drives the path without photos, and the two players are
// the ones loaded by id.
const char* const kWorld = R"({
  "local": {"id": "G:1", "alias": "Demo Player", "signedIn": true},
  "players": [{"id": "G:2", "alias": "Ada"}, {"id": "G:3", "alias": "Bo"}],
  "friends": [],
  "achievements": [{"id": "a.one", "title": "One", "points": 10}],
  "leaderboards": [{"category": "board", "title": "High Scores",
                    "scores": [{"player": "G:2", "value": 2000}, {"player": "G:3", "value": 900}]}]
})";

// Lets GameKit's worker finish and carries its answers to the main thread, without delivering
// a queued answer.
void Settle()
{
    // Repeats until a pass finds no main-thread work, because handling one answer can start
    // another request. A first progress report, for example, loads the achievements and only then
    // sends the progress.
    do
        GameKit::WaitIdle();
    while (GameCenterBindings::RunMainThreadWork());
}

// One frame's delivery.
void Frame()
{
    // Settling first makes sure that an answer still on its way is queued; Dispatch then delivers
    // a single one, even if more are waiting.
    Settle();
    GameCenterCallbackQueue::Dispatch();
}

class GameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bindings and the platform keep static state between tests, so both are reset before
        // the world is loaded and a new platform object is made.
        GameCenterBindings::ResetForTesting();
        GameCenterPlatform::ResetState();
        Answers::s_Log.clear();
        std::string error;
        ASSERT_TRUE(GameKit::LoadWorldText(kWorld, std::string(), error)) << error;
        m_Platform = GameCenterPlatform::New();
    }
    void TearDown() override
    {
        // GameKit goes first, so it has no world left to answer from when the bindings are reset.
        GameKit::Unload();
        GameCenterBindings::ResetForTesting();
    }

    // Signs the player in for tests that need one and empties the log, so their own answers start
    // at index 0. The check compares the whole log, so it must be empty when this is called. A
    // failed ASSERT here leaves only this helper; the test itself goes on.
    void Authenticate()
    {
        m_Platform->Authenticate(m_Platform->GetLocalUser(), OnBool());
        Frame();
        ASSERT_EQ(Answers::s_Log, std::vector<std::string>{"true"});
        Answers::s_Log.clear();
    }

    GameCenterPlatform* m_Platform = nullptr;
};
} // namespace gamecentertest

using gamecentertest::Answers;
using gamecentertest::Frame;
using gamecentertest::GameCenterTest;
using gamecentertest::OnBool;
using gamecentertest::Settle;

TEST_F(GameCenterTest, WithoutGameKitTheAnswerIsFalseAtTheNextFrame)
{
    // Undoes the world that the fixture loaded, then resets the bindings so that they start again
    // without GameKit.
    GameKit::Unload();
    GameCenterBindings::ResetForTesting();
    SocialLocalUser* user = m_Platform->GetLocalUser();
    m_Platform->Authenticate(user, OnBool());
    // The refusal is known at once but still goes through the queue, so the callback does not run
    // inside Authenticate.
    EXPECT_TRUE(Answers::s_Log.empty());
    EXPECT_EQ(GameCenterCallbackQueue::Size(), 1u);
    // Dispatch alone is enough, as no worker is involved and the answer is already queued.
    GameCenterCallbackQueue::Dispatch();
    EXPECT_EQ(Answers::s_Log, std::vector<std::string>{"false"});
    EXPECT_EQ(GameCenterCallbackQueue::Size(), 0u);
    EXPECT_FALSE(user->get_authenticated());
    // Requests that need the player answer at once; a missing callback raises.
    m_Platform->ReportScore(5, tressel::NewString("board"), OnBool());
    EXPECT_EQ(Answers::s_Log.back(), "false");
    // The immediate answer calls the callback, so a null one raises inside ReportScore itself.
    EXPECT_THROW(m_Platform->ReportScore(5, tressel::NewString("board"), nullptr), tressel::ManagedException);
    // A leaderboard that was never loaded is simply not loading; asking about it does not raise.
    EXPECT_FALSE(m_Platform->IsBoardLoading(m_Platform->CreateLeaderboard()));
    // Neither of the two reports got as far as GameKit: they were turned down before a request was
    // made.
    EXPECT_EQ(GameKit::RequestCount("reportScore"), 0);
}

TEST_F(GameCenterTest, TheSignInScreenIsPresentedOnTheCurrentViewController)
{
    // A player who is not signed in, in a world that asks for the sign-in screen, so
    // authentication has to show it before it can answer.
    const char* const kUnsigned = R"({"local": {"id": "G:1", "alias": "Demo Player", "signedIn": false,
                                               "signInScreen": true}})";
    const struct
    {
        const char* name;
        bool window;
    } kCases[] = {{"with a key window", true}, {"without a window", false}};
    for (const auto& row : kCases)
    {
        std::string error;
        // Each case repeats the fixture's setup with this world, so the second case sees nothing
        // of the first.
        ASSERT_TRUE(GameKit::LoadWorldText(kUnsigned, std::string(), error)) << error;
        GameCenterBindings::ResetForTesting();
        GameCenterPlatform::ResetState();
        Answers::s_Log.clear();
        TestConsoleText().clear();
        SetConsoleOutputHook(&CaptureTestConsole);
        // Declared before the window, which is given its address, so the window is destroyed first
        // on every way out of the loop body.
        UIViewController root;
        std::unique_ptr<UIWindow> window;
        if (row.window)
        {
            window = std::make_unique<UIWindow>(CGRectMake(0, 0, 1136, 640));
            window->setRootViewController(&root);
            window->makeKeyAndVisible();
        }
        GameCenterPlatform* platform = GameCenterPlatform::New();
        platform->Authenticate(platform->GetLocalUser(), OnBool());
        // Settle, not Frame: the screen is presented as main-thread work and does not wait for a
        // queued answer to be delivered.
        Settle();
        // Taken off before the checks, so the captured text holds only what authentication logged.
        SetConsoleOutputHook(nullptr);
        if (!row.window)
        {
            EXPECT_NE(TestConsoleText().find("Game Center sign-in screen not shown"), std::string::npos)
                << TestConsoleText();
            EXPECT_EQ(UIAlertView::Topmost(), nullptr) << row.name;
            // With nowhere to show the screen there is no alert to answer, so nothing is delivered
            // to the callback even when the queue is dispatched.
            GameCenterCallbackQueue::Dispatch();
            EXPECT_TRUE(Answers::s_Log.empty()) << row.name;
            continue;
        }
        ASSERT_NE(root.presentedViewController(), nullptr) << row.name;
        // The presented view is placed directly in the key window, not inside the root
        // controller's view.
        EXPECT_EQ(root.presentedViewController()->view()->superview(), window.get());
        ASSERT_NE(UIAlertView::Topmost(), nullptr);
        EXPECT_EQ(UIAlertView::Topmost()->title(), "Game Center");
        // Button 1 is the one that signs in, as the "true" below shows.
        UIAlertView::Topmost()->dismissWithClickedButtonIndex(1);
        EXPECT_EQ(root.presentedViewController(), nullptr) << "the answer closes the screen";
        // Dismissing only hands the choice to GameKit; a frame is needed to carry the answer back
        // and deliver it.
        Frame();
        EXPECT_EQ(Answers::s_Log, std::vector<std::string>{"true"});
        window.reset();
    }
}

TEST_F(GameCenterTest, QueuedAnswersArriveOnePerFrameInOrder)
{
    Authenticate();
    SocialLocalUser* user = m_Platform->GetLocalUser();
    EXPECT_TRUE(user->get_authenticated());
    EXPECT_EQ(tressel::StringToUtf8(user->get_userName()), "Demo Player");
    EXPECT_EQ(tressel::StringToUtf8(user->get_id()), "G:1");
    EXPECT_NE(user->get_image(), nullptr);
    // An authenticated player's answer is queued too, for the next frame.
    m_Platform->Authenticate(user, OnBool());
    EXPECT_TRUE(Answers::s_Log.empty());
    // Queued without a Settle, so a repeated authentication does not wait for GameKit's worker.
    ASSERT_EQ(GameCenterCallbackQueue::Size(), 1u);
    GameCenterCallbackQueue::Dispatch();
    EXPECT_EQ(Answers::s_Log, std::vector<std::string>{"true"});
    Answers::s_Log.clear();
    m_Platform->ReportScore(1234, tressel::NewString("board"), OnBool());
    // Settling after each request puts its answer in the queue before the next request is made,
    // which fixes the order of the three entries.
    Settle();
    m_Platform->ResetAllAchievements(OnBool());
    Settle();
    // Pushed by method name, with no request behind it, to add an entry whose callback was never
    // set.
    GameCenterCallbackQueue::PushNoArgument("TriggerUsersCallbackWrapper");
    ASSERT_EQ(GameCenterCallbackQueue::Size(), 3u);
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        GameCenterCallbackQueue::Dispatch();
        // Each dispatch removes exactly one entry, so the size goes 2, 1, 0.
        EXPECT_EQ(GameCenterCallbackQueue::Size(), 3u - frame);
    }
    // The users callback was never stored: its answer changes nothing.
    EXPECT_EQ(Answers::s_Log, (std::vector<std::string>{"true", "true"}));
}

TEST_F(GameCenterTest, ProgressWithTheCacheScoresAndLeaderboards)
{
    Authenticate();
    // First report: the achievements load into the cache, then 60 is sent.
    m_Platform->ReportProgress(tressel::NewString("a.one"), 60.0, OnBool());
    Frame();
    EXPECT_EQ(GameKit::RequestCount("reportAchievement"), 1);
    // 50 below a cached 60 sends nothing; 70 sends; each call one answer.
    m_Platform->ReportProgress(tressel::NewString("a.one"), 50.0, OnBool());
    Frame();
    EXPECT_EQ(GameKit::RequestCount("reportAchievement"), 1);
    m_Platform->ReportProgress(tressel::NewString("a.one"), 70.0, OnBool());
    Frame();
    EXPECT_EQ(GameKit::RequestCount("reportAchievement"), 2);
    // The refused 50 still gets its answer, "false", in its place between the two reports that
    // were sent.
    EXPECT_EQ(Answers::s_Log, (std::vector<std::string>{"true", "false", "true"}));
    Answers::s_Log.clear();

    // Adds the local player's score to the two in the world, so the board loaded below has three
    // entries, with 1234 between 2000 and 900.
    m_Platform->ReportScore(1234, tressel::NewString("board"), OnBool());
    Frame();
    SocialLeaderboard* board = m_Platform->CreateLeaderboard();
    // A new leaderboard asks for ten scores from rank 1 unless told otherwise.
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    // The id names the board to load, so it is set before the request.
    board->set_id(tressel::NewString("board"));
    m_Platform->LoadBoardScores(board, OnBool());
    Frame();
    EXPECT_EQ(Answers::s_Log, (std::vector<std::string>{"true", "true"}));
    // ASSERT, because the entries are indexed below.
    ASSERT_EQ(board->get_scores()->length, 3u);
    EXPECT_EQ(board->get_scores()->Items()[0]->get_value(), 2000);
    EXPECT_EQ(board->get_scores()->Items()[1]->get_value(), 1234);
    // Ranks count from 1, so the entry at index 1 has rank 2.
    EXPECT_EQ(board->get_scores()->Items()[1]->get_rank(), 2);
    EXPECT_EQ(tressel::StringToUtf8(board->get_title()), "High Scores");
    EXPECT_EQ(board->get_maxRange(), 3u);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 1234);
    EXPECT_FALSE(m_Platform->IsBoardLoading(board));
    // A user filter asks for those players only.
    SocialLeaderboard* filtered = m_Platform->CreateLeaderboard();
    filtered->set_id(tressel::NewString("board"));
    auto* ids = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), 1);
    ids->Items()[0] = tressel::NewString("G:3");
    filtered->SetUserFilter(ids);
    m_Platform->LoadBoardScores(filtered, OnBool());
    Frame();
    // The same board as before, but only the filtered player's entry comes back out of three.
    ASSERT_EQ(filtered->get_scores()->length, 1u);
    EXPECT_EQ(tressel::StringToUtf8(filtered->get_scores()->Items()[0]->get_userID()), "G:3");
    // The platform-level load answers directly with one score.
    m_Platform->LoadScores(tressel::NewString("board"), gamecentertest::Callback<ScoresCallback>("OnScores"));
    // No dispatch follows: this answer does not pass through the callback queue, so settling is
    // enough to see it.
    Settle();
    EXPECT_EQ(Answers::s_Log.back(), "scores 1");
}

TEST_F(GameCenterTest, FriendsUsersAndLeaderboardRecords)
{
    Authenticate();
    // An empty friend list clears the friends and answers without a photo load.
    m_Platform->LoadFriends(m_Platform->GetLocalUser(), OnBool());
    Frame();
    EXPECT_EQ(Answers::s_Log, std::vector<std::string>{"true"});
    // With no friends there is nobody to fetch a picture for.
    EXPECT_EQ(GameKit::RequestCount("photo"), 0);
    auto* ids = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), 2);
    ids->Items()[0] = tressel::NewString("G:2");
    ids->Items()[1] = tressel::NewString("G:3");
    m_Platform->LoadUsers(ids, gamecentertest::Callback<ProfilesCallback>("OnProfiles"));
    Frame();
    EXPECT_EQ(Answers::s_Log.back(), "profiles 2");
    // One photo request for each loaded user.
    EXPECT_EQ(GameKit::RequestCount("photo"), 2);
    // Records: Loading without one is false, a second load frees the first, Dispose twice is harmless.
    GcLeaderboard* gc = GcLeaderboard::New(m_Platform->CreateLeaderboard());
    EXPECT_FALSE(gc->Loading());
    gc->Internal_LoadScores(tressel::NewString("board"), 1, 10, 0, 2);
    // The record keeps its native leaderboard as an integer handle, where 0 means that there is
    // none.
    const intptr_t first = gc->m_InternalLeaderboard;
    EXPECT_NE(first, 0);
    // Loads again on the same record while it still holds a handle; the record must end up with a
    // valid one.
    gc->Internal_LoadScoresWithUsers(tressel::NewString("board"), 2, ids);
    EXPECT_NE(gc->m_InternalLeaderboard, 0);
    // Lets both loads finish before the record is disposed.
    Frame();
    // The users' load asks for the range 1 to 10 whatever the leaderboard says.
    gc->Dispose();
    // Back to 0, the state of a new record, for which Loading answers false as it did at the
    // start.
    EXPECT_EQ(gc->m_InternalLeaderboard, 0);
    gc->Dispose();
    EXPECT_FALSE(gc->Loading());
}

TEST_F(GameCenterTest, RecordConversionsAndProfileArrays)
{
    const struct
    {
        // The 64-bit score is joined from two halves as high * 4294967296 plus the low half read
        // as unsigned. So (0, -1) gives 4294967295; extending the sign of the low half would have
        // given -1, which is right only for (-1, -1).
        int32_t high, low;
        int64_t value;
    } kScores[] = {{1, 0, 4294967296LL}, {0, -1, 4294967295LL}, {-1, -1, -1}, {0, 5, 5}};
    for (const auto& row : kScores)
    {
        // The record takes the low half before the high one, the reverse of the rows above.
        GcScoreData data{tressel::NewString("b"), row.low, row.high, 86400, tressel::NewString(""),
                         tressel::NewString("G:2"), 1};
        SocialScore* score = ToScore(data);
        EXPECT_EQ(score->get_value(), row.value) << row.high << " " << row.low;
        // One day after the Unix epoch, so the date is carried in seconds.
        EXPECT_EQ(score->get_date().ToUnixSeconds(), 86400);
    }
    GcAchievementData achievement{tressel::NewString("a"), 50.0, 2, 0, 0};
    // Any non-zero flag will not do everywhere: 2 reads as completed here, but in the profiles
    // below it does not make a friend, while 1 does.
    EXPECT_TRUE(ToAchievement(achievement)->get_completed());
    // A time of 0 becomes the Unix epoch itself, not an empty date.
    EXPECT_EQ(ToAchievement(achievement)->get_lastReportedDate().ticks, DateTime::kUnixEpochTicks);
    GcUserProfileData friendTwo{tressel::NewString("Ada"), tressel::NewString("G:2"), 2, nullptr};
    EXPECT_FALSE(ToProfile(friendTwo)->get_isFriend());
    GcUserProfileData friendOne{tressel::NewString("Ada"), tressel::NewString("G:2"), 1, nullptr};
    EXPECT_TRUE(ToProfile(friendOne)->get_isFriend());
    EXPECT_EQ(ToProfile(friendOne)->get_state(), 3);
    // A clear of the same size keeps the profiles; another size empties the array.
    GameCenterPlatform::ClearFriends(2);
    GameCenterPlatform::SetFriends(friendOne, 0);
    GameCenterPlatform::SetFriends(friendOne, 5); // outside: logged and ignored
    GameCenterPlatform::ClearFriends(2);
    // Still filled after the second clear, because the size stayed at 2.
    ASSERT_NE(GameCenterPlatform::s_friends->Items()[0], nullptr);
    // An index below the array is ignored, like the 5 above, and raises nothing.
    GameCenterPlatform::SetFriendImage(nullptr, -1);
    GameCenterPlatform::ClearFriends(3);
    EXPECT_EQ(GameCenterPlatform::s_friends->Items()[0], nullptr);
    // Index 0 is inside the new array, but its entry is null, so setting an image on it raises.
    EXPECT_THROW(GameCenterPlatform::SetFriendImage(nullptr, 0), tressel::ManagedException);
    GameCenterPlatform::ClearAchievementDescriptions(1);
    GcAchievementDescriptionData description{tressel::NewString("d"), tressel::NewString("D"), nullptr,
                                             tressel::NewString(""), tressel::NewString(""), 1, 5};
    // One slot exists, so index 1 is outside. Descriptions raise here, where SetFriends only logs
    // and carries on.
    EXPECT_THROW(GameCenterPlatform::SetAchievementDescription(description, 1), tressel::ManagedException);
    GameCenterPlatform::SetAchievementDescription(description, 0);
    EXPECT_TRUE(GameCenterPlatform::s_adCache->Items()[0]->get_hidden());
    EXPECT_EQ(GameCenterPlatform::s_adCache->Items()[0]->get_points(), 5);
}

// The arrays start empty, not absent: answers that come before any clear see empty arrays.
// Entries and leaderboards that are missing where the platform needs them raise.
TEST_F(GameCenterTest, AnswersBeforeAnyClearSeeTheEmptyStartingArrays)
{
    // Null puts the three statics in the state of never having been filled; the calls below must
    // still work with empty arrays.
    GameCenterPlatform::s_friends = nullptr;
    GameCenterPlatform::s_users = nullptr;
    GameCenterPlatform::s_adCache = nullptr;
    SocialLocalUser* user = m_Platform->GetLocalUser();
    // One earlier entry, so the change to length 0 proves that the array was replaced and not left
    // alone.
    auto* earlier = tressel::NewArrayOf<SocialUserProfile*>(tressel::ClassOf<SocialUserProfile>(), 1);
    user->m_Friends = earlier;
    GameCenterPlatform::TriggerFriendsCallbackWrapper(1);
    ASSERT_NE(user->m_Friends, nullptr);
    EXPECT_EQ(user->m_Friends->length, 0u) << "the empty friends array becomes the player's friends";
    // Stored by hand in place of a LoadUsers call, so the wrapper has a callback but no loaded
    // users.
    GameCenterPlatform::s_UsersCallback = gamecentertest::Callback<ProfilesCallback>("OnProfiles");
    GameCenterPlatform::TriggerUsersCallbackWrapper();
    // "profiles 0" rather than "profiles null": the callback is handed an empty array.
    EXPECT_EQ(Answers::s_Log, std::vector<std::string>{"profiles 0"});

    // A description image for an entry that was never set is a call on null.
    GameCenterPlatform::ClearAchievementDescriptions(1);
    EXPECT_THROW(GameCenterPlatform::SetAchievementDescriptionImage(nullptr, 0), tressel::ManagedException);

    // A null leaderboard is recorded and then raises instead of loading nothing.
    Answers::s_Log.clear();
    Authenticate();
    const uint32_t before = GameCenterPlatform::m_GcBoards->length;
    EXPECT_THROW(m_Platform->LoadBoardScores(nullptr, OnBool()), tressel::ManagedException);
    // The new record is added before the null leaderboard is used, so it stays in the list after
    // the exception.
    EXPECT_EQ(GameCenterPlatform::m_GcBoards->length, before + 1);

    // The model classes carry their own names in the social namespace.
    for (const char* name : {"SocialUserProfile", "SocialLocalUser", "SocialAchievement",
                             "SocialAchievementDescription", "SocialScore", "SocialRange", "SocialLeaderboard"})
        EXPECT_NE(tressel::FindClassByTypeName((std::string("MovraEngine.SocialPlatforms.") + name).c_str()),
                  nullptr)
            << name;
    // The lookup by name and the lookup by C++ type must lead to the same class, not to two
    // classes that share a name.
    EXPECT_EQ(tressel::FindClassByTypeName("MovraEngine.SocialPlatforms.SocialUserProfile"),
              tressel::ClassOf<SocialUserProfile>());
}
