#pragma once
// The system's social framework, played by a local world: the local player, other players with
// their PNG photos, friends, achievement descriptions, leaderboards and their scores come from
// a JSON file (the data folder's "Raw/gamekit/world.json"); the progress and scores reported
// are kept in a file under the user's data folder. Every request completes on the framework's
// worker thread, as the system's completion blocks do. The sign-in, achievement and
// leaderboard screens are alerts over the key window that a tap closes.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;

namespace GameKit
{
struct Player
{
    std::string playerID, alias, displayName;
    std::string photoPath; // a PNG file, or empty
};

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    std::string imagePath;
    bool hidden = false;
    int32_t maximumPoints = 0;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool completed() const { return percentComplete >= 100.0; }
};

struct Score
{
    std::string category, playerID, formattedValue;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    int32_t rank = 0;
};

// An error's description; absent on success.
using Error = std::optional<std::string>;

// A leaderboard request: configure, then load once (a second load while one runs is refused).
class Leaderboard
{
public:
    Leaderboard();
    explicit Leaderboard(std::vector<std::string> playerIDs);

    std::string category;
    std::vector<std::string> playerIDs; // empty: every player
    int32_t timeScope = 2;
    int32_t playerScope = 0; // 1 friends only
    int32_t rangeLocation = 1, rangeLength = 10;

    bool isLoading() const;
    // Filled by a load.
    std::optional<Score> localPlayerScore() const;
    uint32_t maxRange() const;
    std::string title() const;
    void loadScores(std::function<void(const std::vector<Score>&, const Error&)> completion);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

// Loads the world; false (and the framework not available) when the file is missing or bad.
// `stateFile` keeps what is reported (empty: kept in memory only).
bool LoadWorld(const std::string& worldFile, const std::string& stateFile, std::string& error);
// The same from JSON text (tests).
bool LoadWorldText(const std::string& json, const std::string& stateFile, std::string& error);
// Forgets the world: the framework is not available.
void Unload();
bool Available();
// Waits until the worker has run every completion handed to it so far (tests).
void WaitIdle();
// How many requests have gone out (reports, loads); tests count what is sent.
int64_t RequestCount(const std::string& kind);

namespace LocalPlayer
{
bool isAuthenticated();
bool isUnderage();
std::string playerID();
std::string alias();
std::string displayName();
// The handler runs on the worker: with a sign-in screen to present when the world asks for
// one (`presentSignIn` set), else after the state is known. GameKit may call it again after
// the screen closes.
using AuthenticateHandler = std::function<void(bool presentSignIn, const Error&)>;
void setAuthenticateHandler(AuthenticateHandler handler);
// Shows the sign-in screen: "Sign In" authenticates, "Cancel" does not; the handler runs again.
void presentSignInScreen();
// The sign-in screen as a controller to present: once it appears it asks as above, and either
// answer also dismisses it.
std::shared_ptr<UIViewController> signInViewController();
void loadFriends(std::function<void(const std::vector<std::string>&, const Error&)> completion);
} // namespace LocalPlayer

void loadPlayers(const std::vector<std::string>& identifiers,
                 std::function<void(const std::vector<Player>&, const Error&)> completion);
// The PNG bytes of a player's photo (an error when it has none).
void loadPhoto(const std::string& playerID, std::function<void(const std::string& png, const Error&)> completion);
void loadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const Error&)> completion);
void loadAchievementImage(const std::string& identifier,
                          std::function<void(const std::string& png, const Error&)> completion);
void loadAchievements(std::function<void(const std::vector<Achievement>&, const Error&)> completion);
void reportAchievement(const Achievement& achievement, std::function<void(const Error&)> completion);
void resetAchievements(std::function<void(const Error&)> completion);
void reportScore(const Score& score, std::function<void(const Error&)> completion);

// The system screens, closed by a tap on their button; `finished` runs on the main thread.
void showAchievementsScreen(std::function<void()> finished);
void showLeaderboardScreen(const std::string& category, int32_t timeScope, std::function<void()> finished);
} // namespace GameKit
