/*
 * Data comes in two layers: plain model objects that game code reads through getters, and a
 * platform class whose static half receives the native answers. An answer is either a whole array
 * of records in one call, or is built up piece by piece: a clear call with a size, set calls with
 * an index, image calls with the same kind of index, then a trigger call. The To... functions turn
 * records into model objects. Waiting callbacks and partly filled arrays are static members, so
 * all GameCenterPlatform instances share them.
 */
#pragma once
// The managed social platform ("MovraEngine.dll"): the model of profiles, achievements, their
// descriptions, scores and leaderboards (MovraEngine.SocialPlatforms), and the Game Center
// platform with its leaderboard requests (MovraEngine.SocialPlatforms.GameCenter). Requests go
// to native code through internal calls and return at once; native code answers later, on the
// main thread, through the platform's static methods found by name.
#include <cstdint>

#include "Runtime/ScriptingBindings/GameCenter/GameCenterRecords.h"
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"

namespace MovraEngine::SocialPlatforms
{
// A point in time as 100-nanosecond ticks since 0001-01-01 (local time where made from "now").
struct DateTime
{
    int64_t ticks;
    static constexpr int64_t kUnixEpochTicks = 621355968000000000LL;
    // One second is 10,000,000 ticks, so FromUnixSeconds(1) gives 621355968010000000. The sum must
    // fit in 64 bits, which limits seconds to roughly 860 billion.
    static DateTime FromUnixSeconds(int64_t seconds) { return {kUnixEpochTicks + seconds * 10000000LL}; }
    static DateTime MinValue() { return {0}; }
    static DateTime Now();
    // The division drops the part of a second and rounds toward zero: 1.9 seconds after the Unix
    // epoch gives 1, and 1.9 seconds before it gives -1. A round trip from whole seconds is exact.
    int64_t ToUnixSeconds() const { return (ticks - kUnixEpochTicks) / 10000000LL; }
};

// One player as game code sees it. The class declares getters and no setters, so its values come
// from Construct or from platform code that writes the fields directly.
struct SocialUserProfile : tressel::Object
{
    tressel::String* m_UserName;
    tressel::String* m_ID;
    bool m_IsFriend;
    int32_t m_State;
    // Can arrive later than the other fields: the platform has separate SetFriendImage and
    // SetUserImage calls that carry the texture and an index but no profile data.
    Texture2D* m_Image;

    // The unset id of a new profile; GetLocalUser tests it.
    static constexpr const char* kPlaceholderId = "0";
    // Marks a name that was not supplied. It is ordinary text, so code that must tell an unset
    // profile from a real one should test the id, as GetLocalUser does.
    static constexpr const char* kPlaceholderName = "Uninitialized";

    void Construct();
    // Takes a value for each of the five fields, so a profile made this way has no need of the
    // placeholders.
    void Construct(tressel::String* name, tressel::String* id, bool isFriend, int32_t state, Texture2D* image);
    static SocialUserProfile* New();
    tressel::String* get_userName() { return m_UserName; }
    tressel::String* get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    Texture2D* get_image() { return m_Image; }
    tressel::String* ToString();
};

// The signed-in player: a profile with a friends list and two account flags. As it derives from
// SocialUserProfile, it can be passed wherever a profile is expected.
struct SocialLocalUser : SocialUserProfile
{
    tressel::ArrayOf<SocialUserProfile*>* m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    // This declaration hides both Construct forms of the base class. To call the five-argument
    // form on a local user, write SocialUserProfile::Construct explicitly.
    void Construct();
    static SocialLocalUser* New();
    tressel::ArrayOf<SocialUserProfile*>* get_friends() { return m_Friends; }
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
};

// Progress on one achievement. Its title, points and texts are in SocialAchievementDescription;
// the id is the field the two have in common for matching them.
struct SocialAchievement : tressel::Object
{
    bool m_Completed;
    bool m_Hidden;
    DateTime m_LastReportedDate;
    tressel::String* m_ID;
    // Stored apart from m_Completed, and neither getter works one out from the other: New(id,
    // 100.0, false, ...) can describe an achievement at 100 percent that is not marked completed.
    double m_PercentCompleted;

    static constexpr const char* kPlaceholderId = "unknown";
    static SocialAchievement* New(tressel::String* id, double percent, bool completed, bool hidden, DateTime date);
    tressel::String* get_id() { return m_ID; }
    double get_percentCompleted() { return m_PercentCompleted; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    DateTime get_lastReportedDate() { return m_LastReportedDate; }
    tressel::String* ToString();
};

// The fixed texts and points of an achievement, independent of any player's progress. No New is
// declared here; ToAchievementDescription makes one from a native record, and the image has its
// own call, SetAchievementDescriptionImage.
struct SocialAchievementDescription : tressel::Object
{
    tressel::String* m_Title;
    Texture2D* m_Image;
    tressel::String* m_AchievedDescription;
    tressel::String* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    tressel::String* m_ID;

    tressel::String* get_id() { return m_ID; }
    tressel::String* get_title() { return m_Title; }
    Texture2D* get_image() { return m_Image; }
    tressel::String* get_achievedDescription() { return m_AchievedDescription; }
    tressel::String* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    tressel::String* ToString();
};

struct SocialScore : tressel::Object
{
    DateTime m_Date;
    // The text form of m_Value. It is unset in a score made by the two-argument New, so code that
    // shows scores needs a fallback to the number.
    tressel::String* m_FormattedValue;
    tressel::String* m_UserID;
    int32_t m_Rank;
    tressel::String* m_LeaderboardID;
    int64_t m_Value;

    // The two-argument form: the placeholder user, now, no formatted value, rank -1.
    static SocialScore* New(tressel::String* leaderboardID, int64_t value);
    tressel::String* get_leaderboardID() { return m_LeaderboardID; }
    int64_t get_value() { return m_Value; }
    DateTime get_date() { return m_Date; }
    tressel::String* get_formattedValue() { return m_FormattedValue; }
    tressel::String* get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }
    tressel::String* ToString();
};

// A window of ranks, given as a start and a length and not as two ends: from 11 with count 10
// covers ranks 11 to 20.
struct SocialRange
{
    int32_t from;
    int32_t count;
};

// Both the question and the answer of a leaderboard request. Game code sets the id, range, scopes
// and user filter; the title, scores, local score and maximum range have getters only and are
// filled through GcLeaderboard.
struct SocialLeaderboard : tressel::Object
{
    bool m_Loading;
    SocialScore* m_LocalUserScore;
    uint32_t m_MaxRange;
    tressel::ArrayOf<SocialScore*>* m_Scores;
    tressel::String* m_Title;
    tressel::ArrayOf<tressel::String*>* m_UserIDs;
    tressel::String* m_ID;
    int32_t m_UserScope;
    SocialRange m_Range;
    int32_t m_TimeScope;

    static constexpr const char* kPlaceholder = "Invalid";
    static SocialLeaderboard* New();
    tressel::String* get_id() { return m_ID; }
    // Like the other setters of this class, this only stores the value. It starts no request, so a
    // change made after a load has begun does not alter that load by itself.
    void set_id(tressel::String* id) { m_ID = id; }
    tressel::String* get_title() { return m_Title; }
    bool get_loading() { return m_Loading; }
    SocialScore* get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    tressel::ArrayOf<SocialScore*>* get_scores() { return m_Scores; }
    SocialRange get_range() { return m_Range; }
    void set_range(SocialRange range) { m_Range = range; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t scope) { m_UserScope = scope; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t scope) { m_TimeScope = scope; }
    // Keeps the caller's array and not a copy, so later changes to its elements are seen here too.
    // There is no getter for the filter.
    void SetUserFilter(tressel::ArrayOf<tressel::String*>* ids) { m_UserIDs = ids; }
    tressel::String* ToString();
};

// The callbacks of the requests.
struct BoolCallback : tressel::MulticastDelegate
{
    void Invoke(bool value);
};
struct ProfilesCallback : tressel::MulticastDelegate
{
    void Invoke(tressel::ArrayOf<SocialUserProfile*>* profiles);
};
struct AchievementDescriptionsCallback : tressel::MulticastDelegate
{
    void Invoke(tressel::ArrayOf<SocialAchievementDescription*>* descriptions);
};
struct AchievementsCallback : tressel::MulticastDelegate
{
    void Invoke(tressel::ArrayOf<SocialAchievement*>* achievements);
};
struct ScoresCallback : tressel::MulticastDelegate
{
    void Invoke(tressel::ArrayOf<SocialScore*>* scores);
};
} // namespace MovraEngine::SocialPlatforms

namespace MovraEngine::SocialPlatforms::GameCenter
{
using GcUserProfileData = GameCenterRecords::GcUserProfileData;
using GcAchievementDescriptionData = GameCenterRecords::GcAchievementDescriptionData;
using GcAchievementData = GameCenterRecords::GcAchievementData;
using GcScoreData = GameCenterRecords::GcScoreData;

// Conversions of the native records into the model.
SocialUserProfile* ToProfile(const GcUserProfileData& data);
// Takes the texts and numbers from the record; the image is not part of this step, as
// SetAchievementDescriptionImage delivers it by index.
SocialAchievementDescription* ToAchievementDescription(const GcAchievementDescriptionData& data);
SocialAchievement* ToAchievement(const GcAchievementData& data);
SocialScore* ToScore(const GcScoreData& data);

// One leaderboard request: its native record and the leaderboard it fills.
struct GcLeaderboard : tressel::Object
{
    // The native record held as a plain integer, so nothing in its type keeps the record alive or
    // frees it. Dispose and Finalize are the members that deal with its end.
    intptr_t m_InternalLeaderboard;
    SocialLeaderboard* m_GenericLeaderboard;

    void Construct(SocialLeaderboard* board);
    static GcLeaderboard* New(SocialLeaderboard* board);
    void Finalize();
    // Compares object identity, not ids: two SocialLeaderboard objects with the same id count as
    // different boards, and each needs its own request.
    bool Contains(SocialLeaderboard* board) { return m_GenericLeaderboard == board; }

    void Internal_LoadScores(tressel::String* category, int32_t from, int32_t count, int32_t userScope, int32_t timeScope);
    // The form for a list of chosen players. It takes neither a range nor a user scope, because
    // the ids already say whose scores are wanted.
    void Internal_LoadScoresWithUsers(tressel::String* category, int32_t timeScope, tressel::ArrayOf<tressel::String*>* ids);
    bool Loading();
    void Dispose();

    // Native answers; nothing happens without a leaderboard.
    void SetScores(tressel::ArrayOf<GcScoreData>* data);
    // The answer comes in separate parts: the score list, the local player's score, the maximum
    // range and the title each have their own method, so a leaderboard can be partly filled for a
    // while.
    void SetLocalScore(GcScoreData data);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(tressel::String* title);
};

struct GameCenterPlatform : tressel::Object
{
    // Requests (the profile arguments are not used).
    void Authenticate(SocialLocalUser* user, BoolCallback* callback);
    void LoadFriends(SocialLocalUser* user, BoolCallback* callback);
    SocialLocalUser* GetLocalUser();
    void LoadAchievementDescriptions(AchievementDescriptionsCallback* callback);
    void ReportProgress(tressel::String* id, double progress, BoolCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportScore(int64_t score, tressel::String* board, BoolCallback* callback);
    void LoadScores(tressel::String* category, ScoresCallback* callback);
    // The board is typed as a plain Object, here and in IsBoardLoading, so the compiler does not
    // check that callers pass a SocialLeaderboard.
    void LoadBoardScores(tressel::Object* board, BoolCallback* callback);
    bool IsBoardLoading(tressel::Object* board);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    void ShowSpecificLeaderboardUI(tressel::String* board, int32_t timeScope);
    void LoadUsers(tressel::ArrayOf<tressel::String*>* ids, ProfilesCallback* callback);
    void ResetAllAchievements(BoolCallback* callback);
    void ShowDefaultAchievementBanner(bool on);
    SocialLeaderboard* CreateLeaderboard();
    SocialAchievement* CreateAchievement();

    // Answers from native code.
    static void AuthenticateCallbackWrapper(int32_t result);
    // The size announced here governs the indexes that SetFriends and SetFriendImage may use
    // afterwards: a size of 3 allows 0, 1 and 2. ClearUsers does the same for the user list.
    static void ClearFriends(int32_t size);
    static void ClearUsers(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetFriendImage(Texture2D* texture, int32_t index);
    static void SetUserImage(Texture2D* texture, int32_t index);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void FriendsCallbackWrapper(int32_t result);
    // Carries no result, unlike the friends trigger: the users callback takes the profile array
    // itself and not a success flag.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    // Gets all records in one call, so achievements need no clear, set and trigger steps and no
    // static array between calls.
    static void AchievementCallbackWrapper(tressel::ArrayOf<GcAchievementData>* data);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);
    static void LeaderboardCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(tressel::ArrayOf<GcScoreData>* data);

    static void RefreshLocalUser();
    static bool RequireAuthentication();
    // Takes the array pointer by reference so that it can put a different array into s_friends or
    // s_users. StoreInArray and SetProfileImage take the pointer by value and can only change
    // elements.
    static void ResizeProfileArray(tressel::ArrayOf<SocialUserProfile*>*& array, int32_t size);
    static void StoreInArray(const GcUserProfileData& data, tressel::ArrayOf<SocialUserProfile*>* array, int32_t index);
    static void SetProfileImage(tressel::ArrayOf<SocialUserProfile*>* array, Texture2D* texture, int32_t index);

    // Class-wide state.
    static BoolCallback* s_AuthenticateCallback;
    // One slot for each kind of request, not one for each call: two friends requests under way at
    // once share this slot, while a friends and a users request do not disturb each other.
    static BoolCallback* s_FriendsCallback;
    static AchievementDescriptionsCallback* s_AchievementDescriptionLoaderCallback;
    static AchievementsCallback* s_AchievementLoaderCallback;
    static BoolCallback* s_ProgressCallback;
    static BoolCallback* s_ScoreCallback;
    static ScoresCallback* s_ScoreLoaderCallback;
    static BoolCallback* s_LeaderboardCallback;
    static ProfilesCallback* s_UsersCallback;
    static BoolCallback* s_ResetAchievements;
    // This array and the two below hold results between the native calls that fill them, so they
    // must outlive any single call.
    static tressel::ArrayOf<SocialAchievementDescription*>* s_adCache;
    static tressel::ArrayOf<SocialUserProfile*>* s_friends;
    static tressel::ArrayOf<SocialUserProfile*>* s_users;
    static SocialLocalUser* m_LocalUser;
    // Every leaderboard request made so far (never removed).
    static tressel::ArrayOf<GcLeaderboard*>* m_GcBoards;

    static GameCenterPlatform* New();
    // The static constructor's empty arrays, made on first use: an answer may come before any
    // request or clear made them.
    static void EnsureStaticArrays();
    // Back to the state of the static constructor (tests).
    static void ResetState();
};
} // namespace MovraEngine::SocialPlatforms::GameCenter

namespace MovraEngine
{
// Keeps the unit with these classes in the program; call before the run time starts.
void RegisterMovraEngineSocialPlatforms();
} // namespace MovraEngine
