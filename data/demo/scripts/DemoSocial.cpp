/*
 * Runs a chain of social requests in which each callback starts the next one: sign-in, score,
 * achievement progress, then leaderboard. Start creates the platform object and begins the chain;
 * later steps reuse it through a field. A failed sign-in ends the chain, while a failed score or
 * progress report is only logged and the next request still goes out.
 */
#include "data/demo/scripts/DemoSocial.h"

#include <string>

#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/SocialPlatforms/SocialPlatforms.h"

namespace Demo
{
namespace
{
using MovraEngine::SocialPlatforms::BoolCallback;
using MovraEngine::SocialPlatforms::SocialLeaderboard;
using MovraEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

// The world file's leaderboard and achievement (Data/Raw/gamekit/world.json).
constexpr const char* kBoard = "demo.highscore";
constexpr const char* kAchievement = "demo.explorer";

void SocialLog(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }

struct DemoSocial : MovraEngine::MovraBehaviour
{
    GameCenterPlatform* platform;
    // Set in OnProgressReported and read in OnLeaderboardLoaded, so it must outlive the method
    // that creates it.
    SocialLeaderboard* board;

    // Builds a delegate bound to this object from a method name. The method must be registered in
    // s_DemoSocial under that name and take one parameter, here the success flag.
    BoolCallback* Callback(const char* method)
    {
        tressel::MethodHandle handle = tressel::FindMethod(tressel::ClassOf<DemoSocial>(), method, 1);
        return static_cast<BoolCallback*>(tressel::CreateDelegate(tressel::ClassOf<BoolCallback>(), this, handle.method));
    }

    void Start()
    {
        platform = GameCenterPlatform::New();
        platform->Authenticate(platform->GetLocalUser(), Callback("OnAuthenticated"));
    }

    void OnAuthenticated(bool success)
    {
        if (!success)
        {
            SocialLog("social: not authenticated");
            return;
        }
        tressel::String* name = platform->GetLocalUser()->get_userName();
        // The parentheses are needed because + binds tighter than the conditional operator. A null
        // name is logged as empty.
        SocialLog("social: authenticated " + (name != nullptr ? tressel::StringToUtf8(name) : std::string()));
        platform->ReportScore(1234, tressel::NewString(kBoard), Callback("OnScoreReported"));
    }

    void OnScoreReported(bool success)
    {
        SocialLog(std::string("social: score reported ") + (success ? "true" : "false"));
        // Sent whether or not the score was accepted; success affects only the log line.
        platform->ReportProgress(tressel::NewString(kAchievement), 50.0, Callback("OnProgressReported"));
    }

    void OnProgressReported(bool success)
    {
        SocialLog(std::string("social: progress reported ") + (success ? "true" : "false"));
        board = platform->CreateLeaderboard();
        // The id tells the platform which board to load, so it is set before the request.
        board->set_id(tressel::NewString(kBoard));
        platform->LoadBoardScores(board, Callback("OnLeaderboardLoaded"));
    }

    void OnLeaderboardLoaded(bool success)
    {
        // The && is evaluated before the conditional, so a failed load or a null score array both
        // count as 0. The log line therefore looks the same for a failure and for an empty board.
        const int count = success && board->get_scores() != nullptr ? static_cast<int>(board->get_scores()->length) : 0;
        SocialLog("social: leaderboard " + std::to_string(count) + " scores");
    }
};

tressel::ClassDef<DemoSocial, MovraEngine::MovraBehaviour> s_DemoSocial(
    "Game.dll", "Demo", "DemoSocial", [](tressel::ClassBuilder<DemoSocial>& c) {
        c.Field("platform", &DemoSocial::platform, tressel::kFieldPrivate);
        c.Field("board", &DemoSocial::board, tressel::kFieldPrivate);
        // These names are the ones Callback looks up, so a new step in the chain needs an entry
        // here as well.
        c.Method<&DemoSocial::Start>("Start");
        c.Method<&DemoSocial::OnAuthenticated>("OnAuthenticated");
        c.Method<&DemoSocial::OnScoreReported>("OnScoreReported");
        c.Method<&DemoSocial::OnProgressReported>("OnProgressReported");
        c.Method<&DemoSocial::OnLeaderboardLoaded>("OnLeaderboardLoaded");
    });
} // namespace
} // namespace Demo

// Does nothing when run; being called keeps s_DemoSocial, and so the class, in the program.
void RegisterDemoSocial() {}
