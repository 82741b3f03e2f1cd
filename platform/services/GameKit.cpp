/*
 * Answers game-service requests (players, friends, achievements, leaderboards, sign-in) from a
 * JSON world held in g_World, and keeps the local player's progress and scores in a separate state
 * file. A world is loaded first; requests with a completion are then counted on the calling thread
 * and queued on a single worker. The queued task reads or changes g_World under g_Lock, copies out
 * what it needs, and calls the completion after releasing the lock. Sign-in is judged when the
 * task runs, not when the request is made. The two screen functions bypass the worker and open an
 * alert directly.
 */
#include "platform/services/GameKit.h"

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/security/SealedBox.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIViewController.h"

namespace GameKit
{
namespace
{
using nlohmann::json;

// A date of 0 marks an entry that holds no score yet; reportScore relies on this.
struct StoredScore
{
    int64_t value = 0;
    int64_t date = 0;
};

struct Board
{
    std::string category, title;
    std::vector<Score> scores; // the world's, without the local player's
};

// Everything a load or unload must forget lives here, as both reset it by assigning a fresh World.
// That includes the request counts and the authenticate handler.
struct World
{
    bool loaded = false;
    std::string folder; // the world file's, photos are relative to it
    Player local;
    bool signedIn = false;
    bool underage = false;
    bool signInScreen = false; // an unsigned player gets the sign-in screen
    // The local player is held apart in `local`; FindPlayer looks there first.
    std::vector<Player> players;
    std::vector<std::string> friends;
    std::vector<AchievementDescription> descriptions;
    std::vector<Board> boards;
    // Kept in the state file.
    std::map<std::string, Achievement> progress;
    std::map<std::string, StoredScore> localScores;
    std::string stateFile;
    LocalPlayer::AuthenticateHandler handler;
    std::map<std::string, int64_t> requests;
};

// Guards g_World and the contents of each Leaderboard::State. LoadState, SaveState, ReadPlayer and
// FindPlayer do not take it themselves, so their callers must hold it.
std::recursive_mutex g_Lock;
World g_World;

// One worker runs the completions in the order they were handed over.
class Worker
{
public:
    // Tasks still queued are run before the thread ends, because Run leaves only on an empty
    // queue. The join happens outside the lock, since Run needs m_Lock to finish.
    ~Worker()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Stop = true;
        }
        m_Wake.notify_all();
        if (m_Thread.joinable())
            m_Thread.join();
    }

    // The thread starts with the first task, so a program that posts nothing has no worker thread.
    // The new thread blocks on m_Lock until the task is in the queue.
    void Post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Thread.joinable())
            m_Thread = std::thread([this] { Run(); });
        m_Tasks.push_back(std::move(task));
        m_Wake.notify_all();
    }

    // Must not be called from a task: m_Busy stays true until that task returns, so the wait would
    // never end. Returns at once when nothing was ever posted.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_Idle.wait(lock, [this] { return m_Tasks.empty() && !m_Busy; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return m_Stop || !m_Tasks.empty(); });
            // Waking with an empty queue can only mean that m_Stop is set.
            if (m_Tasks.empty())
                return;
            std::function<void()> task = std::move(m_Tasks.front());
            m_Tasks.pop_front();
            // Covers the time when the queue is already empty but its last task still runs;
            // without it WaitIdle would return too early.
            m_Busy = true;
            // The task runs unlocked, so it can post further tasks without deadlock.
            lock.unlock();
            task();
            lock.lock();
            m_Busy = false;
            if (m_Tasks.empty())
                m_Idle.notify_all();
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake, m_Idle;
    std::deque<std::function<void()>> m_Tasks;
    std::thread m_Thread;
    bool m_Busy = false;
    bool m_Stop = false;
};

// Built on first use. When that comes after g_World and g_Lock are initialised, the worker is
// destroyed before them, so tasks drained at exit can still use both.
Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

// Runs before the task is queued, so requests that later fail are counted as well.
void Count(const char* kind)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    ++g_World.requests[kind];
}

// A missing key or a value of another type reads as empty text instead of throwing.
std::string Text(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

// With folder "data", "a.png" becomes "data/a.png", while "/x/a.png" stays as it is. An empty name
// stays empty, so LoadPng can tell that there is no image.
std::string PathIn(const std::string& folder, const std::string& file)
{
    if (file.empty() || file[0] == '/')
        return file;
    return folder.empty() ? file : folder + "/" + file;
}

// A missing, unreadable or malformed state file leaves the player without progress and does not
// fail the load. Parsing with exceptions off gives a discarded value, which the object test
// rejects.
void LoadState()
{
    std::string bytes;
    if (g_World.stateFile.empty() || !Security::ReadWholeFile(g_World.stateFile, bytes))
        return;
    json state = json::parse(bytes, nullptr, false);
    if (!state.is_object())
        return;
    if (auto it = state.find("achievements"); it != state.end() && it->is_object())
        for (auto& [id, value] : it->items())
            if (value.is_object())
            {
                Achievement a;
                a.identifier = id;
                a.percentComplete = value.value("percent", 0.0);
                a.lastReportedDate = value.value("date", int64_t(0));
                g_World.progress[id] = a;
            }
    if (auto it = state.find("scores"); it != state.end() && it->is_object())
        for (auto& [category, value] : it->items())
            if (value.is_object())
                g_World.localScores[category] = {value.value("value", int64_t(0)), value.value("date", int64_t(0))};
}

// Writes both sections in full each time, so a change to either one keeps the other. With no state
// file, progress lives only in memory.
void SaveState()
{
    if (g_World.stateFile.empty())
        return;
    json state = {{"achievements", json::object()}, {"scores", json::object()}};
    for (const auto& [id, a] : g_World.progress)
        state["achievements"][id] = {{"percent", a.percentComplete}, {"date", a.lastReportedDate}};
    for (const auto& [category, s] : g_World.localScores)
        state["scores"][category] = {{"value", s.value}, {"date", s.date}};
    Security::WritePrivateFile(g_World.stateFile, state.dump(1));
}

// g_World.folder must be set before this runs, because the photo path is built from it. The alias
// stands in for the display name only when that key is absent.
Player ReadPlayer(const json& p)
{
    Player player;
    player.playerID = Text(p, "id");
    player.alias = Text(p, "alias");
    player.displayName = p.contains("displayName") ? Text(p, "displayName") : player.alias;
    player.photoPath = PathIn(g_World.folder, Text(p, "photo"));
    return player;
}

// The pointer leads into g_World, so it is valid only while the caller keeps g_Lock; callers copy
// what they need before releasing it.
const Player* FindPlayer(const std::string& id)
{
    if (id == g_World.local.playerID)
        return &g_World.local;
    for (const Player& p : g_World.players)
        if (p.playerID == id)
            return &p;
    return nullptr;
}

Error NotSignedIn()
{
    return std::string("The requested operation could not be completed because local player has not been authenticated.");
}

bool SignedIn()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.loaded && g_World.signedIn;
}
} // namespace

// Results of the latest load, held through a shared pointer by both the Leaderboard and its queued
// tasks. A task can therefore finish after the Leaderboard is gone.
struct Leaderboard::State
{
    bool loading = false;
    std::optional<Score> local;
    // The number of scores left after filtering, not the length of the page handed out.
    uint32_t maxRange = 0;
    std::string title;
};

Leaderboard::Leaderboard() : m_State(std::make_shared<State>()) {}
Leaderboard::Leaderboard(std::vector<std::string> ids) : playerIDs(std::move(ids)), m_State(std::make_shared<State>()) {}

// Replaces the whole world, so nothing of the previous one mixes with the new. On failure the old
// world is gone too and Available answers false.
bool LoadWorldText(const std::string& text, const std::string& stateFile, std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    // The folder is carried across the reset because LoadWorld stores it just before calling here,
    // and photo and image paths depend on it.
    const std::string folder = g_World.folder;
    g_World = World{};
    g_World.folder = folder;
    json world = json::parse(text, nullptr, false);
    if (!world.is_object() || !world.contains("local") || !world["local"].is_object())
    {
        error = "the world is not a JSON object with a \"local\" player";
        g_World.folder.clear();
        return false;
    }
    const json& local = world["local"];
    g_World.local = ReadPlayer(local);
    g_World.signedIn = local.value("signedIn", false);
    g_World.underage = local.value("underage", false);
    g_World.signInScreen = local.value("signInScreen", false);
    // Lists are optional: a missing one, or one that is not an array, stays empty, and entries of
    // the wrong kind are skipped.
    if (world.contains("players") && world["players"].is_array())
        for (const json& p : world["players"])
            if (p.is_object())
                g_World.players.push_back(ReadPlayer(p));
    if (world.contains("friends") && world["friends"].is_array())
        for (const json& f : world["friends"])
            if (f.is_string())
                g_World.friends.push_back(f.get<std::string>());
    if (world.contains("achievements") && world["achievements"].is_array())
        for (const json& a : world["achievements"])
            if (a.is_object())
            {
                AchievementDescription d;
                d.identifier = Text(a, "id");
                d.title = Text(a, "title");
                d.achievedDescription = Text(a, "achieved");
                d.unachievedDescription = Text(a, "unachieved");
                d.imagePath = PathIn(g_World.folder, Text(a, "image"));
                d.hidden = a.value("hidden", false);
                d.maximumPoints = a.value("points", 0);
                g_World.descriptions.push_back(d);
            }
    if (world.contains("leaderboards") && world["leaderboards"].is_array())
        for (const json& b : world["leaderboards"])
            if (b.is_object())
            {
                Board board;
                board.category = Text(b, "category");
                board.title = Text(b, "title");
                if (b.contains("scores") && b["scores"].is_array())
                    for (const json& s : b["scores"])
                        if (s.is_object())
                        {
                            Score score;
                            // Each score takes its category from the board around it. Rank and
                            // formatted value are left for loadScores, since they depend on the
                            // filter.
                            score.category = board.category;
                            score.playerID = Text(s, "player");
                            score.value = s.value("value", int64_t(0));
                            score.date = s.value("date", int64_t(0));
                            board.scores.push_back(score);
                        }
                g_World.boards.push_back(board);
            }
    // Must be set before LoadState, which reads the path from g_World.
    g_World.stateFile = stateFile;
    g_World.loaded = true;
    LoadState();
    return true;
}

// An unreadable file unloads the current world as well, so a failed load never leaves the old one
// in use.
bool LoadWorld(const std::string& worldFile, const std::string& stateFile, std::string& error)
{
    std::string text;
    if (!Security::ReadWholeFile(worldFile, text))
    {
        error = "cannot read " + worldFile;
        Unload();
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        // "worlds/a.json" gives the folder "worlds"; a bare "a.json" gives an empty one, so its
        // images are looked up relative to the working directory.
        const size_t slash = worldFile.rfind('/');
        g_World.folder = slash == std::string::npos ? std::string() : worldFile.substr(0, slash);
    }
    return LoadWorldText(text, stateFile, error);
}

void Unload()
{
    // Waits before taking g_Lock: queued tasks need that lock, so waiting while holding it would
    // deadlock. For the same reason as WaitIdle, this must not be called from a completion.
    WaitIdle();
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    g_World = World{};
}

bool Available()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.loaded;
}

void WaitIdle() { TheWorker().WaitIdle(); }

int64_t RequestCount(const std::string& kind)
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    // Looks up without inserting, so asking for an unknown kind gives 0 and adds no entry.
    auto it = g_World.requests.find(kind);
    return it == g_World.requests.end() ? 0 : it->second;
}

namespace LocalPlayer
{
bool isAuthenticated() { return SignedIn(); }
bool isUnderage()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.underage;
}
std::string playerID()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.local.playerID;
}
std::string alias()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.local.alias;
}
std::string displayName()
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return g_World.local.displayName;
}

// The handler is also stored, because the answer to a later sign-in alert goes to it. An empty
// handler clears the stored one and is still counted.
void setAuthenticateHandler(AuthenticateHandler handler)
{
    Count("authenticate");
    bool screen = false;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        g_World.handler = handler;
        // Decided now and carried into the task, whereas SignedIn is asked again when the task
        // runs.
        screen = g_World.loaded && !g_World.signedIn && g_World.signInScreen;
    }
    if (!handler)
        return;
    // The condition groups as (SignedIn() or screen). A signed-in player gives (false, no error),
    // a pending screen gives (true, no error) because sign-in is still possible, and otherwise the
    // handler gets (false, not signed in).
    TheWorker().Post([handler, screen] { handler(screen, SignedIn() || screen ? Error() : NotSignedIn()); });
}

namespace
{
// Asks the player; `answered` runs after the handler has been handed the new state.
void AskToSignIn(std::function<void()> answered)
{
    const std::string name = alias();
    UIAlertView::Show("Game Center", "Sign in as " + name + "?", "Cancel", {"Sign In"}, [answered](int index) {
        AuthenticateHandler handler;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Index 1 is the "Sign In" button; any other answer leaves signedIn as it was.
            if (index == 1)
                g_World.signedIn = true;
            // The screen is shown once: a refusal ends the sign-in.
            g_World.signInScreen = false;
            // Taken at the time of the answer, so a handler set while the alert was open is the
            // one that hears the result.
            handler = g_World.handler;
        }
        // The handler is queued on the worker, while `answered` runs directly in the alert's
        // callback.
        if (handler)
            TheWorker().Post([handler] { handler(false, SignedIn() ? Error() : NotSignedIn()); });
        if (answered)
            answered();
    });
}

// Shows the sign-in question as soon as its view appears and dismisses itself once the player has
// answered.
class SignInViewController : public UIViewController
{
public:
    // Weak, so the controller does not keep itself alive. signInViewController has to fill it in;
    // left empty, the answer would dismiss nothing.
    std::weak_ptr<SignInViewController> self;

protected:
    void viewDidAppear(bool) override
    {
        // The alert may outlast the controller, so the callback holds a weak pointer and skips the
        // dismissal when the controller is gone.
        std::weak_ptr<SignInViewController> weak = self;
        AskToSignIn([weak] {
            if (std::shared_ptr<SignInViewController> controller = weak.lock())
                controller->dismissViewControllerAnimated(true);
        });
    }
};
} // namespace

void presentSignInScreen()
{
    AskToSignIn(nullptr);
}

std::shared_ptr<UIViewController> signInViewController()
{
    auto controller = std::make_shared<SignInViewController>();
    // Can only be set once the shared pointer exists, so it cannot be done in the constructor.
    controller->self = controller;
    return controller;
}

void loadFriends(std::function<void(const std::vector<std::string>&, const Error&)> completion)
{
    Count("friends");
    TheWorker().Post([completion] {
        if (!SignedIn())
            return completion({}, NotSignedIn());
        std::vector<std::string> friends;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            friends = g_World.friends;
        }
        // Called with the lock released, so a slow completion does not block other threads that
        // need g_World.
        completion(friends, Error());
    });
}
} // namespace LocalPlayer

// Works without sign-in. Results follow the order of the identifiers; unknown ones are left out
// and repeated ones appear again.
void loadPlayers(const std::vector<std::string>& identifiers,
                 std::function<void(const std::vector<Player>&, const Error&)> completion)
{
    Count("players");
    TheWorker().Post([identifiers, completion] {
        std::vector<Player> found;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            for (const std::string& id : identifiers)
                if (const Player* p = FindPlayer(id))
                    found.push_back(*p);
        }
        // Only a complete miss is an error: one known and one unknown identifier give one player
        // and no error, and an empty request gives an empty list and no error.
        completion(found, found.empty() && !identifiers.empty() ? Error("no such players") : Error());
    });
}

namespace
{
// Reads the file without holding g_Lock, so disk access does not stall other callers. The bytes
// are passed on without checking that they are a PNG.
void LoadPng(const std::string& path, std::function<void(const std::string&, const Error&)> completion)
{
    std::string png;
    if (path.empty() || !Security::ReadWholeFile(path, png))
        return completion(std::string(), Error("no image"));
    completion(png, Error());
}
} // namespace

void loadPhoto(const std::string& playerID, std::function<void(const std::string&, const Error&)> completion)
{
    Count("photo");
    TheWorker().Post([playerID, completion] {
        // Only the path is copied under the lock. An unknown player leaves it empty, which LoadPng
        // reports as an error.
        std::string path;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            if (const Player* p = FindPlayer(playerID))
                path = p->photoPath;
        }
        LoadPng(path, completion);
    });
}

void loadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion)
{
    Count("descriptions");
    TheWorker().Post([completion] {
        if (!SignedIn())
            return completion({}, NotSignedIn());
        std::vector<AchievementDescription> list;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            list = g_World.descriptions;
        }
        completion(list, Error());
    });
}

void loadAchievementImage(const std::string& identifier,
                          std::function<void(const std::string&, const Error&)> completion)
{
    Count("achievementImage");
    TheWorker().Post([identifier, completion] {
        std::string path;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // The search does not stop at a match, so when identifiers repeat, the last
            // description decides the image.
            for (const AchievementDescription& d : g_World.descriptions)
                if (d.identifier == identifier)
                    path = d.imagePath;
        }
        LoadPng(path, completion);
    });
}

void loadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion)
{
    Count("achievements");
    TheWorker().Post([completion] {
        if (!SignedIn())
            return completion({}, NotSignedIn());
        std::vector<Achievement> list;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Walks the recorded progress, not the descriptions, so an achievement that was never
            // reported is absent from the list.
            for (const auto& [id, a] : g_World.progress)
            {
                Achievement copy = a;
                // The state file does not keep the hidden flag, so it is filled in from the
                // description. Without a matching description the stored value stays.
                for (const AchievementDescription& d : g_World.descriptions)
                    if (d.identifier == id)
                        copy.hidden = d.hidden;
                list.push_back(copy);
            }
        }
        completion(list, Error());
    });
}

void reportAchievement(const Achievement& achievement, std::function<void(const Error&)> completion)
{
    Count("reportAchievement");
    TheWorker().Post([achievement, completion] {
        if (!SignedIn())
            return completion(NotSignedIn());
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Replaces the earlier record whatever its percentage: 80 followed by 50 leaves 50.
            // The date is that of this report, not the caller's.
            Achievement stored = achievement;
            stored.lastReportedDate = Now();
            g_World.progress[achievement.identifier] = stored;
            // Saved under the lock, so g_World cannot change while it is being written out.
            SaveState();
        }
        completion(Error());
    });
}

void resetAchievements(std::function<void(const Error&)> completion)
{
    Count("resetAchievements");
    TheWorker().Post([completion] {
        if (!SignedIn())
            return completion(NotSignedIn());
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Clears achievements only; the scores stay and are written again by SaveState.
            g_World.progress.clear();
            SaveState();
        }
        completion(Error());
    });
}

void reportScore(const Score& score, std::function<void(const Error&)> completion)
{
    Count("reportScore");
    TheWorker().Post([score, completion] {
        if (!SignedIn())
            return completion(NotSignedIn());
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // A leaderboard keeps the player's best score.
            StoredScore& best = g_World.localScores[score.category];
            // The date test lets a first score in even when it is not above 0, such as -5. After
            // 100, an 80 is ignored, and another 100 keeps the earlier date.
            if (best.date == 0 || score.value > best.value)
                best = {score.value, Now()};
            SaveState();
        }
        completion(Error());
    });
}

bool Leaderboard::isLoading() const
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return m_State->loading;
}

std::optional<Score> Leaderboard::localPlayerScore() const
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return m_State->local;
}

uint32_t Leaderboard::maxRange() const
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return m_State->maxRange;
}

std::string Leaderboard::title() const
{
    std::lock_guard<std::recursive_mutex> lock(g_Lock);
    return m_State->title;
}

// Filters the board's scores together with the local player's own, ranks them and hands out the
// requested page.
void Leaderboard::loadScores(std::function<void(const std::vector<Score>&, const Error&)> completion)
{
    Count("scores");
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        m_State->loading = true;
    }
    // The settings are copied on the calling thread, so later changes to the Leaderboard, or its
    // destruction, do not affect the queued load.
    std::shared_ptr<State> state = m_State;
    const std::string category = this->category;
    const std::vector<std::string> filter = playerIDs;
    // Ranges start at 1; a location of 0 or less is raised to 1 so that from - 1 cannot go
    // negative.
    const int32_t scope = playerScope, from = std::max<int32_t>(rangeLocation, 1), length = rangeLength;
    TheWorker().Post([state, category, filter, scope, from, length, completion] {
        std::vector<Score> page;
        Error error;
        {
            std::lock_guard<std::recursive_mutex> lock(g_Lock);
            // Cleared before the completion runs, so isLoading already reflects the finished load
            // there.
            state->loading = false;
            const Board* board = nullptr;
            for (const Board& b : g_World.boards)
                if (b.category == category)
                    board = &b;
            // On either error the local score, range and title of an earlier load stay in the
            // state, and the page is empty.
            if (!g_World.signedIn)
                error = NotSignedIn();
            else if (board == nullptr)
                error = "no leaderboard " + category;
            else
            {
                std::vector<Score> all = board->scores;
                // The local player's own score is added last, which matters for ties below. Its
                // rank and text are filled in after sorting.
                if (auto it = g_World.localScores.find(category); it != g_World.localScores.end())
                    all.push_back({category, g_World.local.playerID, "", it->second.value, it->second.date, 0});
                const std::set<std::string> friends(g_World.friends.begin(), g_World.friends.end());
                std::vector<Score> kept;
                for (const Score& s : all)
                {
                    const bool listed = filter.empty() || std::find(filter.begin(), filter.end(), s.playerID) != filter.end();
                    // Scope 1 keeps friends and the local player; any other value lets everybody
                    // through.
                    const bool inScope = scope != 1 || friends.count(s.playerID) != 0 || s.playerID == g_World.local.playerID;
                    if (listed && inScope)
                        kept.push_back(s);
                }
                // Stable, so equal scores keep their board order and the local player comes after
                // them. Board scores 90 and 70 with a local 70 rank 1, 2 and 3, the local player
                // third.
                std::stable_sort(kept.begin(), kept.end(), [](const Score& a, const Score& b) { return a.value > b.value; });
                for (size_t i = 0; i < kept.size(); ++i)
                {
                    // Ranks count within the filtered list, so a friend who is fifth in the world
                    // can be first here.
                    kept[i].rank = static_cast<int32_t>(i + 1);
                    kept[i].formattedValue = std::to_string(kept[i].value);
                }
                state->maxRange = static_cast<uint32_t>(kept.size());
                state->title = board->title;
                state->local.reset();
                // Searched in the whole filtered list, so the local score is found even when it
                // lies outside the page.
                for (const Score& s : kept)
                    if (s.playerID == g_World.local.playerID)
                        state->local = s;
                // With from 3, length 2 and five scores, indexes 2 and 3 are taken, which are
                // ranks 3 and 4. A negative length counts as 0, and a start beyond the end gives
                // an empty page.
                for (size_t i = static_cast<size_t>(from - 1); i < kept.size() && page.size() < static_cast<size_t>(std::max(length, 0)); ++i)
                    page.push_back(kept[i]);
            }
        }
        completion(page, error);
    });
}

void showAchievementsScreen(std::function<void()> finished)
{
    std::ostringstream text;
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        // Goes by the descriptions, so achievements without progress are listed at 0%.
        for (const AchievementDescription& d : g_World.descriptions)
        {
            auto it = g_World.progress.find(d.identifier);
            const double percent = it == g_World.progress.end() ? 0.0 : it->second.percentComplete;
            // The cast cuts off the fraction, so 99.9 shows as 99% and 100% appears only when it
            // is reached.
            text << d.title << " " << static_cast<int>(percent) << "%\n";
        }
    }
    // Shown after the lock is released; the text is already complete and needs nothing more from
    // g_World.
    UIAlertView::Show("Achievements", text.str(), "Done", {}, [finished](int) {
        if (finished)
            finished();
    });
}

// Shows only the board's title, not its scores, and ignores the time scope.
void showLeaderboardScreen(const std::string& category, int32_t /*timeScope*/, std::function<void()> finished)
{
    std::string title = "Leaderboards";
    {
        std::lock_guard<std::recursive_mutex> lock(g_Lock);
        // An empty category keeps the general title, even if a board in the world has no category
        // of its own. An unknown category does the same.
        for (const Board& b : g_World.boards)
            if (b.category == category && !category.empty())
                title = b.title;
    }
    UIAlertView::Show(title, "", "Done", {}, [finished](int) {
        if (finished)
            finished();
    });
}
} // namespace GameKit
