/*
 * Holds the managed social objects (profiles, achievements, scores and leaderboards) and the Game
 * Center platform that fills them through native calls. A request stores its callback in a static
 * slot and then calls the native side; the answer comes in through a separate method that converts
 * the native records and invokes the stored callback. There is one slot for each kind of request,
 * so a second request of a kind replaces the callback of the first. Many requests check the
 * sign-in first and answer at once, with false or an empty array, when it is missing. The ClassDef
 * objects at the end bind these types to their managed names.
 */
#include "scripting-api/MovraEngine/SocialPlatforms/SocialPlatforms.h"

#include <ctime>
#include <string>

#include "base/FormatString.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace MovraEngine::SocialPlatforms
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using Strings = tressel::ArrayOf<tressel::String*>;

// Null text becomes an empty string, so the ToString methods and the ID comparison in GetLocalUser
// can take fields that were never set.
std::string Utf8(tressel::String* s) { return s != nullptr ? tressel::StringToUtf8(s) : std::string(); }
tressel::String* Text(const std::string& s) { return tressel::NewString(s.c_str()); }
// Formats through gmtime_r, so no time zone is applied and the value prints just as it is stored.
// A date whose ToUnixSeconds() is 0 gives "1970-01-01 00:00:00".
tressel::String* DateText(DateTime d)
{
    const time_t seconds = static_cast<time_t>(d.ToUnixSeconds());
    struct tm parts;
    gmtime_r(&seconds, &parts);
    // A four-digit year needs 19 characters and the terminator, so 32 bytes leave room to spare.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
    return Text(buf);
}
} // namespace

// Gives local wall-clock time by adding the zone's offset to the Unix seconds. At two hours ahead
// of UTC, tm_gmtoff is 7200, so 12:00 UTC becomes a DateTime that reads 14:00. DateText adds no
// offset of its own, so it prints that local time.
DateTime DateTime::Now()
{
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return FromUnixSeconds(static_cast<int64_t>(now) + local.tm_gmtoff);
}

// Fills a profile that has no real player behind it yet. The placeholder ID matters beyond
// display: GetLocalUser compares against it to decide whether the player's data still has to be
// fetched.
void SocialUserProfile::Construct()
{
    m_UserName = Text(kPlaceholderName);
    m_ID = Text(kPlaceholderId);
    m_IsFriend = false;
    m_State = 3;
    // Each profile built this way gets its own 32 by 32 texture, which stays until an image is
    // assigned over it.
    m_Image = Texture2D::New(32, 32);
}

// Stores the arguments as they come and puts no placeholder in for a null one. ToProfile uses this
// form, since a native record supplies the values.
void SocialUserProfile::Construct(tressel::String* name, tressel::String* id, bool isFriend, int32_t state, Texture2D* image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

// Allocation and initialisation are two steps: NewObject supplies the object, and Construct then
// gives the fields their values.
SocialUserProfile* SocialUserProfile::New()
{
    auto* profile = static_cast<SocialUserProfile*>(tressel::NewObject(tressel::ClassOf<SocialUserProfile>()));
    profile->Construct();
    return profile;
}

// The order is ID, name, friend flag, state, so a player "42" called "Ann" who is no friend prints
// as "42 - Ann - False - 3". The flags are spelled with a capital, as managed booleans print.
tressel::String* SocialUserProfile::ToString()
{
    return Text(FormatString("%s - %s - %s - %d", Utf8(m_ID).c_str(), Utf8(m_UserName).c_str(),
                             m_IsFriend ? "True" : "False", m_State));
}

// The base part has to run here explicitly, because this Construct hides the inherited one.
// Without it the ID would lack the placeholder that GetLocalUser looks for.
void SocialLocalUser::Construct()
{
    SocialUserProfile::Construct();
    // An empty array rather than null, so code that walks the friends needs no special case before
    // they are loaded. TriggerFriendsCallbackWrapper later replaces it.
    m_Friends = tressel::NewArrayOf<SocialUserProfile*>(tressel::ClassOf<SocialUserProfile>(), 0);
    m_Authenticated = false;
    m_Underage = false;
}

SocialLocalUser* SocialLocalUser::New()
{
    auto* user = static_cast<SocialLocalUser*>(tressel::NewObject(tressel::ClassOf<SocialLocalUser>()));
    user->Construct();
    return user;
}

// Both sources of achievements end here: CreateAchievement passes placeholder values, and
// ToAchievement passes the fields of a native record. The values are stored unchecked, so a
// percentage outside 0 to 100 is kept as given.
SocialAchievement* SocialAchievement::New(tressel::String* id, double percent, bool completed, bool hidden, DateTime date)
{
    auto* a = static_cast<SocialAchievement*>(tressel::NewObject(tressel::ClassOf<SocialAchievement>()));
    a->m_ID = id;
    a->m_PercentCompleted = percent;
    a->m_Completed = completed;
    a->m_Hidden = hidden;
    a->m_LastReportedDate = date;
    return a;
}

// %g drops trailing zeros, so 100.0 prints as "100" and 12.5 as "12.5".
tressel::String* SocialAchievement::ToString()
{
    return Text(FormatString("%s - %g - %s - %s - %s", Utf8(m_ID).c_str(), m_PercentCompleted,
                             m_Completed ? "True" : "False", m_Hidden ? "True" : "False",
                             Utf8(DateText(m_LastReportedDate)).c_str()));
}

// Both descriptions are printed whatever the achievement's state, the achieved one first. Any of
// the four texts may be null and then leaves an empty place between its dashes.
tressel::String* SocialAchievementDescription::ToString()
{
    return Text(FormatString("%s - %s - %s - %s - %d - %s", Utf8(m_ID).c_str(), Utf8(m_Title).c_str(),
                             Utf8(m_AchievedDescription).c_str(), Utf8(m_UnachievedDescription).c_str(), m_Points,
                             m_Hidden ? "True" : "False"));
}

// Makes a score that has not been ranked: the rank is -1, the player is the placeholder and the
// date is the current local time. ToScore doesn't go through here, since a native record sets all
// of these fields itself.
SocialScore* SocialScore::New(tressel::String* leaderboardID, int64_t value)
{
    auto* s = static_cast<SocialScore*>(tressel::NewObject(tressel::ClassOf<SocialScore>()));
    s->m_LeaderboardID = leaderboardID;
    s->m_Value = value;
    s->m_UserID = Text(SocialUserProfile::kPlaceholderId);
    s->m_Date = DateTime::Now();
    s->m_FormattedValue = Text("");
    s->m_Rank = -1;
    return s;
}

tressel::String* SocialScore::ToString()
{
    // %lld expects a long long, while int64_t may be a plain long on a 64-bit platform, hence the
    // cast.
    return Text(FormatString("Rank: '%d' Value: '%lld' Category: '%s' PlayerID: '%s' Date: '%s'", m_Rank,
                             static_cast<long long>(m_Value), Utf8(m_LeaderboardID).c_str(), Utf8(m_UserID).c_str(),
                             Utf8(DateText(m_Date)).c_str()));
}

// Sets up a board that can be handed to LoadBoardScores as it is, once its ID names a real
// leaderboard. The title starts as the same string object as the ID, and SetTitle on the wrapper
// replaces it.
SocialLeaderboard* SocialLeaderboard::New()
{
    auto* b = static_cast<SocialLeaderboard*>(tressel::NewObject(tressel::ClassOf<SocialLeaderboard>()));
    b->m_ID = Text(kPlaceholder);
    b->m_Title = b->m_ID;
    // The pair is a start and a count, not a start and an end. {1, 10} asks for ten scores from
    // rank 1, and the next ten would be {11, 10}.
    b->m_Range = {1, 10};
    b->m_UserScope = 0;
    b->m_TimeScope = 2;
    b->m_Loading = false;
    b->m_LocalUserScore = SocialScore::New(Text(kPlaceholder), 0);
    b->m_MaxRange = 0;
    b->m_Scores = tressel::NewArrayOf<SocialScore*>(tressel::ClassOf<SocialScore>(), 0);
    // A length of 0 means no filter by player, which makes LoadBoardScores ask by range instead.
    b->m_UserIDs = tressel::NewArrayOf<tressel::String*>(tressel::ClassOf<tressel::String>(), 0);
    return b;
}

// The range prints as start and count, so {11, 10} shows as "[11,10]". A null score or filter
// array counts as 0 instead of being read.
tressel::String* SocialLeaderboard::ToString()
{
    return Text(FormatString("ID: '%s' Title: '%s' Loading: '%s' Range: [%d,%d] MaxRange: '%u' Scores: '%d' "
                             "UserScope: '%d' TimeScope: '%d' UserFilter: '%d'",
                             Utf8(m_ID).c_str(), Utf8(m_Title).c_str(), m_Loading ? "True" : "False", m_Range.from,
                             m_Range.count, m_MaxRange, m_Scores != nullptr ? static_cast<int>(m_Scores->length) : 0,
                             m_UserScope, m_TimeScope, m_UserIDs != nullptr ? static_cast<int>(m_UserIDs->length) : 0));
}

// A delegate takes its arguments as an array of slots. A value type goes in by address, so the
// slot points at the parameter itself, which lives until InvokeDelegate has returned.
void BoolCallback::Invoke(bool value)
{
    void* slots[1] = {&value};
    tressel::InvokeDelegate(this, slots);
}
// An array is a reference type, so the slot holds the object pointer itself and not the address of
// the variable, unlike the bool above. The other array callbacks below follow the same rule, and
// passing &profiles here would hand over the wrong level of pointer.
void ProfilesCallback::Invoke(tressel::ArrayOf<SocialUserProfile*>* profiles)
{
    void* slots[1] = {profiles};
    tressel::InvokeDelegate(this, slots);
}
void AchievementDescriptionsCallback::Invoke(tressel::ArrayOf<SocialAchievementDescription*>* descriptions)
{
    void* slots[1] = {descriptions};
    tressel::InvokeDelegate(this, slots);
}
void AchievementsCallback::Invoke(tressel::ArrayOf<SocialAchievement*>* achievements)
{
    void* slots[1] = {achievements};
    tressel::InvokeDelegate(this, slots);
}
void ScoresCallback::Invoke(tressel::ArrayOf<SocialScore*>* scores)
{
    void* slots[1] = {scores};
    tressel::InvokeDelegate(this, slots);
}
} // namespace MovraEngine::SocialPlatforms

namespace MovraEngine::SocialPlatforms::GameCenter
{
namespace
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using Strings = tressel::ArrayOf<tressel::String*>;
using Profiles = tressel::ArrayOf<SocialUserProfile*>;

// The prefix and the name are joined as adjacent string literals, so the name has to be a literal
// too. The first slot ends up as
// "MovraEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()".
#define GC_SLOT(variable, type, name) ScriptingCallSlot<type> variable("MovraEngine.SocialPlatforms.GameCenter." name)
GC_SLOT(s_Authenticate, void (*)(), "GameCenterPlatform::Internal_Authenticate()");
GC_SLOT(s_Authenticated, bool (*)(), "GameCenterPlatform::Internal_Authenticated()");
GC_SLOT(s_UserName, tressel::String* (*)(), "GameCenterPlatform::Internal_UserName()");
GC_SLOT(s_UserID, tressel::String* (*)(), "GameCenterPlatform::Internal_UserID()");
GC_SLOT(s_Underage, bool (*)(), "GameCenterPlatform::Internal_Underage()");
GC_SLOT(s_UserImage, Texture2D* (*)(), "GameCenterPlatform::Internal_UserImage()");
GC_SLOT(s_LoadFriends, void (*)(), "GameCenterPlatform::Internal_LoadFriends()");
GC_SLOT(s_LoadDescriptions, void (*)(), "GameCenterPlatform::Internal_LoadAchievementDescriptions()");
GC_SLOT(s_LoadAchievements, void (*)(), "GameCenterPlatform::Internal_LoadAchievements()");
// Where a call has parameters, the text lists their managed types, and the function pointer type
// has to agree with it by hand: System.String is tressel::String* and System.Double is double. The
// compiler can't check one against the other.
GC_SLOT(s_ReportProgress, void (*)(tressel::String*, double),
        "GameCenterPlatform::Internal_ReportProgress(System.String,System.Double)");
GC_SLOT(s_ReportScore, void (*)(int64_t, tressel::String*),
        "GameCenterPlatform::Internal_ReportScore(System.Int64,System.String)");
GC_SLOT(s_LoadScores, void (*)(tressel::String*), "GameCenterPlatform::Internal_LoadScores(System.String)");
GC_SLOT(s_ShowAchievements, void (*)(), "GameCenterPlatform::Internal_ShowAchievementsUI()");
GC_SLOT(s_ShowLeaderboard, void (*)(), "GameCenterPlatform::Internal_ShowLeaderboardUI()");
GC_SLOT(s_LoadUsers, void (*)(Strings*), "GameCenterPlatform::Internal_LoadUsers(System.String[])");
GC_SLOT(s_Reset, void (*)(), "GameCenterPlatform::Internal_ResetAllAchievements()");
GC_SLOT(s_Banner, void (*)(bool), "GameCenterPlatform::Internal_ShowDefaultAchievementBanner(System.Boolean)");
GC_SLOT(s_ShowSpecific, void (*)(tressel::String*, int32_t),
        "GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)");
// These are calls on an object, so the pointer type starts with a GcLeaderboard* that the text
// signature leaves out. The five parameters in the text are the ones that follow it.
GC_SLOT(s_BoardLoad, void (*)(GcLeaderboard*, tressel::String*, int32_t, int32_t, int32_t, int32_t),
        "GcLeaderboard::Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)");
GC_SLOT(s_BoardLoadUsers, void (*)(GcLeaderboard*, tressel::String*, int32_t, Strings*),
        "GcLeaderboard::Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])");
GC_SLOT(s_BoardLoading, bool (*)(GcLeaderboard*), "GcLeaderboard::Loading()");
GC_SLOT(s_BoardDispose, void (*)(GcLeaderboard*), "GcLeaderboard::Dispose()");
#undef GC_SLOT

// Hides the std::string version in the enclosing namespace, so text is passed here as a const
// char*. Utf8 has no such twin and is still found in the enclosing namespace.
tressel::String* Text(const char* s) { return tressel::NewString(s); }
void Log(const char* message) { MovraEngine::Debug::Log(Text(message)); }

// Gives the callbacks an array of length 0 instead of null, so a receiver can loop over the answer
// without a check.
template <typename T>
tressel::ArrayOf<T*>* Empty()
{
    return tressel::NewArrayOf<T*>(tressel::ClassOf<T>(), 0);
}

// A callback needed at once without a player to ask raises as a call through null would.
template <typename D>
D* Required(D* callback)
{
    if (callback == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return callback;
}
} // namespace

// Null means there is nobody to answer. The request methods fill these slots, the answer methods
// read them, and ResetState empties them all.
BoolCallback* GameCenterPlatform::s_AuthenticateCallback = nullptr;
BoolCallback* GameCenterPlatform::s_FriendsCallback = nullptr;
AchievementDescriptionsCallback* GameCenterPlatform::s_AchievementDescriptionLoaderCallback = nullptr;
AchievementsCallback* GameCenterPlatform::s_AchievementLoaderCallback = nullptr;
BoolCallback* GameCenterPlatform::s_ProgressCallback = nullptr;
BoolCallback* GameCenterPlatform::s_ScoreCallback = nullptr;
ScoresCallback* GameCenterPlatform::s_ScoreLoaderCallback = nullptr;
BoolCallback* GameCenterPlatform::s_LeaderboardCallback = nullptr;
ProfilesCallback* GameCenterPlatform::s_UsersCallback = nullptr;
BoolCallback* GameCenterPlatform::s_ResetAchievements = nullptr;
// The arrays start as null and come into being through EnsureStaticArrays, ResetState or the Clear
// methods, so code that reads them checks for null or calls EnsureStaticArrays first.
tressel::ArrayOf<SocialAchievementDescription*>* GameCenterPlatform::s_adCache = nullptr;
tressel::ArrayOf<SocialUserProfile*>* GameCenterPlatform::s_friends = nullptr;
tressel::ArrayOf<SocialUserProfile*>* GameCenterPlatform::s_users = nullptr;
// Created on the first GetLocalUser call. RefreshLocalUser and TriggerFriendsCallbackWrapper don't
// create it and raise when it is still null.
SocialLocalUser* GameCenterPlatform::m_LocalUser = nullptr;
tressel::ArrayOf<GcLeaderboard*>* GameCenterPlatform::m_GcBoards = nullptr;

// --- Conversions ---

SocialUserProfile* ToProfile(const GcUserProfileData& data)
{
    // Only the value 1 marks a friend; any other number gives false. The state is always 3, the
    // same value the placeholder profile gets.
    auto* profile = static_cast<SocialUserProfile*>(tressel::NewObject(tressel::ClassOf<SocialUserProfile>()));
    profile->Construct(data.userName, data.userID, data.isFriend == 1, 3, static_cast<Texture2D*>(data.image));
    return profile;
}

SocialAchievementDescription* ToAchievementDescription(const GcAchievementDescriptionData& data)
{
    // Fills the fields directly and keeps the record's strings and image as they are. Here any
    // non-zero hidden value counts as true, unlike the friend flag in ToProfile, which has to be
    // exactly 1.
    auto* d = static_cast<SocialAchievementDescription*>(
        tressel::NewObject(tressel::ClassOf<SocialAchievementDescription>()));
    d->m_ID = data.identifier;
    d->m_Title = data.title;
    d->m_Image = static_cast<Texture2D*>(data.image);
    d->m_AchievedDescription = data.achievedDescription;
    d->m_UnachievedDescription = data.unachievedDescription;
    d->m_Hidden = data.hidden != 0;
    d->m_Points = data.points;
    return d;
}

SocialAchievement* ToAchievement(const GcAchievementData& data)
{
    // The record carries its date as Unix seconds and its flags as numbers, so both are converted
    // on the way into SocialAchievement::New.
    return SocialAchievement::New(data.identifier, data.percentCompleted, data.completed != 0, data.hidden != 0,
                                  DateTime::FromUnixSeconds(data.lastReportedDate));
}

// Rebuilds the score from two 32-bit halves. A high word of 1 and a low word of 5 give 4294967296
// + 5 = 4294967301. Widening through uint32_t stops a low word with its top bit set from spilling
// ones into the upper half, and the final cast to int64_t brings negative scores back: both halves
// with every bit set give -1.
SocialScore* ToScore(const GcScoreData& data)
{
    auto* s = static_cast<SocialScore*>(tressel::NewObject(tressel::ClassOf<SocialScore>()));
    s->m_LeaderboardID = data.category;
    // The low word is unsigned: the native side split one 64-bit value.
    s->m_Value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(data.valueHigh)) << 32) |
                                      static_cast<uint32_t>(data.valueLow));
    s->m_UserID = data.playerID;
    s->m_Date = DateTime::FromUnixSeconds(data.date);
    s->m_FormattedValue = data.formattedValue;
    s->m_Rank = data.rank;
    return s;
}

// --- GcLeaderboard ---

void GcLeaderboard::Construct(SocialLeaderboard* board)
{
    // The board is kept by reference, so whatever the setters below write shows up in the caller's
    // own SocialLeaderboard. It may be null, and then those setters do nothing.
    m_InternalLeaderboard = 0;
    m_GenericLeaderboard = board;
}

GcLeaderboard* GcLeaderboard::New(SocialLeaderboard* board)
{
    auto* gc = static_cast<GcLeaderboard*>(tressel::NewObject(tressel::ClassOf<GcLeaderboard>()));
    gc->Construct(board);
    return gc;
}

// A finaliser has no caller that could handle an exception, so whatever Dispose throws ends here.
void GcLeaderboard::Finalize()
{
    try
    {
        Dispose();
    }
    catch (...)
    {
        // The base finaliser runs all the same (it does nothing here).
    }
}

// Asks for a stretch of ranks. Nothing is returned: the results reach the board through SetScores
// and the other setters on this same object, which is why this is passed along.
void GcLeaderboard::Internal_LoadScores(tressel::String* category, int32_t from, int32_t count, int32_t userScope,
                                        int32_t timeScope)
{
    s_BoardLoad.Get()(this, category, from, count, userScope, timeScope);
}
// Asks for the scores of named players, so there is no range and no user scope to pass.
void GcLeaderboard::Internal_LoadScoresWithUsers(tressel::String* category, int32_t timeScope, Strings* ids)
{
    s_BoardLoadUsers.Get()(this, category, timeScope, ids);
}
// Asks the native side on every call and leaves the board's own m_Loading field alone.
bool GcLeaderboard::Loading() { return s_BoardLoading.Get()(this); }
void GcLeaderboard::Dispose() { s_BoardDispose.Get()(this); }

// Replaces the board's whole score array instead of adding to it. Null data counts as no scores
// and leaves an array of length 0, so m_Scores is not null afterwards.
void GcLeaderboard::SetScores(tressel::ArrayOf<GcScoreData>* data)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    const int32_t n = data != nullptr ? static_cast<int32_t>(data->length) : 0;
    auto* scores = tressel::NewArrayOf<SocialScore*>(tressel::ClassOf<SocialScore>(), n);
    for (int32_t i = 0; i < n; ++i)
        scores->Items()[i] = ToScore(data->Items()[i]);
    m_GenericLeaderboard->m_Scores = scores;
}

// The player's own score is kept apart from the score array, so it can be set even when the player
// falls outside the requested range.
void GcLeaderboard::SetLocalScore(GcScoreData data)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_LocalUserScore = ToScore(data);
}

// This and SetTitle copy one value onto the board and, like the other setters, ignore the call
// when there is no board.
void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_MaxRange = maxRange;
}

void GcLeaderboard::SetTitle(tressel::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->m_Title = title;
}

// --- GameCenterPlatform: requests ---

GameCenterPlatform* GameCenterPlatform::New()
{
    // No Construct step follows, because the fields registered for this class are all static and
    // an instance has nothing to initialise.
    return static_cast<GameCenterPlatform*>(tressel::NewObject(tressel::ClassOf<GameCenterPlatform>()));
}

// Fills in only what is missing, so an array that already holds loaded entries survives. It can
// therefore run before any use, as the trigger methods do.
void GameCenterPlatform::EnsureStaticArrays()
{
    if (s_adCache == nullptr)
        s_adCache = Empty<SocialAchievementDescription>();
    if (s_friends == nullptr)
        s_friends = Empty<SocialUserProfile>();
    if (s_users == nullptr)
        s_users = Empty<SocialUserProfile>();
    if (m_GcBoards == nullptr)
        m_GcBoards = Empty<GcLeaderboard>();
}

// Drops everything, loaded or pending. An answer that arrives after this finds no callback to
// invoke.
void GameCenterPlatform::ResetState()
{
    s_AuthenticateCallback = s_FriendsCallback = s_ProgressCallback = s_ScoreCallback = s_LeaderboardCallback =
        s_ResetAchievements = nullptr;
    s_AchievementDescriptionLoaderCallback = nullptr;
    s_AchievementLoaderCallback = nullptr;
    s_ScoreLoaderCallback = nullptr;
    s_UsersCallback = nullptr;
    // New arrays take the place of the old ones, which are not emptied, so a callback that kept an
    // earlier array still has its entries.
    s_adCache = Empty<SocialAchievementDescription>();
    s_friends = Empty<SocialUserProfile>();
    s_users = Empty<SocialUserProfile>();
    // The next GetLocalUser starts again with a placeholder ID and so fetches the player's data
    // afresh.
    m_LocalUser = nullptr;
    m_GcBoards = Empty<GcLeaderboard>();
}

// The callback is stored before the native call, so an answer that arrives during that call
// already finds it. The other requests keep the same order. The user argument is ignored, since
// there is a single local user.
void GameCenterPlatform::Authenticate(SocialLocalUser*, BoolCallback* callback)
{
    s_AuthenticateCallback = callback;
    s_Authenticate.Get()();
}

// Goes to the native side without asking for a signed-in player first, unlike LoadUsers. The
// answer comes through TriggerFriendsCallbackWrapper, which needs the local user to exist by then.
void GameCenterPlatform::LoadFriends(SocialLocalUser*, BoolCallback* callback)
{
    s_FriendsCallback = callback;
    s_LoadFriends.Get()();
}

// Returns the same object on every call until ResetState. It is created with the placeholder ID,
// and the player's data is fetched only when the platform reports a sign-in and that placeholder
// is still there. Once a real ID is in place, later calls skip the fetch and m_Authenticated stays
// as the last refresh left it.
SocialLocalUser* GameCenterPlatform::GetLocalUser()
{
    if (m_LocalUser == nullptr)
        m_LocalUser = SocialLocalUser::New();
    if (s_Authenticated.Get()() && Utf8(m_LocalUser->m_ID) == SocialUserProfile::kPlaceholderId)
        RefreshLocalUser();
    return m_LocalUser;
}

// Updates the existing object in place, so anyone already holding the pointer sees the new name,
// ID and image. The friends list is not touched. The object has to exist, otherwise this raises.
void GameCenterPlatform::RefreshLocalUser()
{
    if (m_LocalUser == nullptr)
        tressel::RaiseNullReferenceEmpty();
    m_LocalUser->m_Authenticated = s_Authenticated.Get()();
    m_LocalUser->m_UserName = s_UserName.Get()();
    m_LocalUser->m_ID = s_UserID.Get()();
    m_LocalUser->m_Underage = s_Underage.Get()();
    m_LocalUser->m_Image = s_UserImage.Get()();
}

// Does more than look: through GetLocalUser it may create the local user and fetch its data. Since
// the platform's state is static, a fresh platform object reaches the same user as any other.
bool GameCenterPlatform::RequireAuthentication()
{
    GameCenterPlatform* platform = New();
    if (!platform->GetLocalUser()->m_Authenticated)
    {
        Log("You need to authenticate the local user first");
        return false;
    }
    return true;
}

// Without a sign-in the callback runs inside this very call, before it returns, and the static
// slot is left alone. With one, the cache is filled through the Clear and Set methods, and
// TriggerAchievementDescriptionCallback delivers it.
void GameCenterPlatform::LoadAchievementDescriptions(AchievementDescriptionsCallback* callback)
{
    // Only this early answer insists on a callback. After the sign-in check a null one is
    // accepted, and the answer method just skips it.
    if (!RequireAuthentication())
        return Required(callback)->Invoke(Empty<SocialAchievementDescription>());
    s_AchievementDescriptionLoaderCallback = callback;
    s_LoadDescriptions.Get()();
}

// The progress goes to the native side unchanged. ProgressCallbackWrapper brings back the outcome
// as a bool, the same type the early answer uses, so the caller handles one kind of reply.
void GameCenterPlatform::ReportProgress(tressel::String* id, double progress, BoolCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(false);
    s_ProgressCallback = callback;
    s_ReportProgress.Get()(id, progress);
}

// The answer arrives in one piece in AchievementCallbackWrapper, so no cache is kept between
// request and reply, unlike the achievement descriptions.
void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(Empty<SocialAchievement>());
    s_AchievementLoaderCallback = callback;
    s_LoadAchievements.Get()();
}

// The score comes before the board here and in the native call, the reverse of ReportProgress,
// which takes the ID first.
void GameCenterPlatform::ReportScore(int64_t score, tressel::String* board, BoolCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(false);
    s_ScoreCallback = callback;
    s_ReportScore.Get()(score, board);
}

// Hands the loaded scores straight to the callback through ScoreLoaderCallbackWrapper.
// LoadBoardScores is the other way to load scores; it puts them on a leaderboard object and
// reports only success.
void GameCenterPlatform::LoadScores(tressel::String* category, ScoresCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(Empty<SocialScore>());
    s_ScoreLoaderCallback = callback;
    s_LoadScores.Get()(category);
}

// Wraps the caller's board in a GcLeaderboard, remembers the wrapper and starts the load on it.
// The scores reach the board through the wrapper's setters, and LeaderboardCallbackWrapper then
// tells the callback how it went.
void GameCenterPlatform::LoadBoardScores(tressel::Object* board, BoolCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(false);
    s_LeaderboardCallback = callback;
    EnsureStaticArrays();
    auto* leaderboard = static_cast<SocialLeaderboard*>(tressel::CastClass(board, tressel::ClassOf<SocialLeaderboard>()));
    GcLeaderboard* gc = GcLeaderboard::New(leaderboard);
    const int32_t n = m_GcBoards != nullptr ? static_cast<int32_t>(m_GcBoards->length) : 0;
    // Managed arrays have a fixed length, so adding a wrapper means copying into a longer one.
    // With two boards stored, the new array has length 3, entries 0 and 1 are copied and the new
    // wrapper goes to index 2. The list grows with each load and is emptied by ResetState.
    auto* grown = tressel::NewArrayOf<GcLeaderboard*>(tressel::ClassOf<GcLeaderboard>(), n + 1);
    for (int32_t i = 0; i < n; ++i)
        grown->Items()[i] = m_GcBoards->Items()[i];
    grown->Items()[n] = gc;
    m_GcBoards = grown;
    if (leaderboard == nullptr)
        tressel::RaiseNullReferenceEmpty();
    // A player filter takes precedence over the range. With two IDs set, only the IDs and the time
    // scope are sent. A board fresh from SocialLeaderboard::New has no IDs, so it asks for range
    // {1, 10} with user scope 0 and time scope 2.
    if (leaderboard->m_UserIDs != nullptr && leaderboard->m_UserIDs->length > 0)
        gc->Internal_LoadScoresWithUsers(leaderboard->m_ID, leaderboard->m_TimeScope, leaderboard->m_UserIDs);
    else
        gc->Internal_LoadScores(leaderboard->m_ID, leaderboard->m_Range.from, leaderboard->m_Range.count,
                                leaderboard->m_UserScope, leaderboard->m_TimeScope);
}

// Finds the wrapper that LoadBoardScores stored for this board and asks it. The search starts with
// the oldest wrapper and the first match decides. A board that was never loaded matches none and
// gives false, and so does a missing sign-in.
bool GameCenterPlatform::IsBoardLoading(tressel::Object* board)
{
    if (!RequireAuthentication())
        return false;
    const int32_t n = m_GcBoards != nullptr ? static_cast<int32_t>(m_GcBoards->length) : 0;
    for (int32_t i = 0; i < n; ++i)
        if (m_GcBoards->Items()[i]->Contains(static_cast<SocialLeaderboard*>(board)))
            return m_GcBoards->Items()[i]->Loading();
    return false;
}

// The three UI calls go straight to the native side, with no sign-in check and no callback, so the
// caller learns nothing about the outcome.
void GameCenterPlatform::ShowAchievementsUI() { s_ShowAchievements.Get()(); }
void GameCenterPlatform::ShowLeaderboardUI() { s_ShowLeaderboard.Get()(); }
void GameCenterPlatform::ShowSpecificLeaderboardUI(tressel::String* board, int32_t timeScope)
{
    s_ShowSpecific.Get()(board, timeScope);
}

// The profiles are collected in s_users one by one, and TriggerUsersCallbackWrapper hands over the
// array when they are complete.
void GameCenterPlatform::LoadUsers(Strings* ids, ProfilesCallback* callback)
{
    if (!RequireAuthentication())
        return Required(callback)->Invoke(Empty<SocialUserProfile>());
    s_UsersCallback = callback;
    s_LoadUsers.Get()(ids);
}

// Skips the sign-in check, so the callback is never run from inside this method itself and may be
// null. TriggerResetAchievementCallback reports the result.
void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    s_ResetAchievements = callback;
    s_Reset.Get()();
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool on) { s_Banner.Get()(on); }
SocialLeaderboard* GameCenterPlatform::CreateLeaderboard() { return SocialLeaderboard::New(); }
// Gives an achievement that has made no progress; MinValue stands in the date field because
// nothing has been reported yet.
SocialAchievement* GameCenterPlatform::CreateAchievement()
{
    return SocialAchievement::New(Text(SocialAchievement::kPlaceholderId), 0.0, false, false, DateTime::MinValue());
}

// --- GameCenterPlatform: answers ---

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    if (s_AuthenticateCallback == nullptr)
        return;
    RefreshLocalUser();
    s_AuthenticateCallback->Invoke(result == 1);
}

// Takes the array by reference so that it can replace the static itself. An array of the right
// length is kept with its old entries, which StoreInArray then overwrites one by one; any other
// length gives a new array. A negative size is treated as 0.
void GameCenterPlatform::ResizeProfileArray(Profiles*& array, int32_t size)
{
    if (array == nullptr || static_cast<int32_t>(array->length) != size)
        array = tressel::NewArrayOf<SocialUserProfile*>(tressel::ClassOf<SocialUserProfile>(), size < 0 ? 0 : size);
}

// Relies on the matching Clear call having set the length, because it never grows the array. After
// ClearFriends(3), indexes 0 to 2 are stored, while 3 is logged and dropped.
void GameCenterPlatform::StoreInArray(const GcUserProfileData& data, Profiles* array, int32_t index)
{
    if (array == nullptr || index < 0 || index >= static_cast<int32_t>(array->length))
    {
        Log("Index out of bounds while storing a user profile");
        return;
    }
    array->Items()[index] = ToProfile(data);
}

// Images come separately from the profiles, so the entry must already have been stored. A bad
// index is only logged, but an entry that is still null raises.
void GameCenterPlatform::SetProfileImage(Profiles* array, Texture2D* texture, int32_t index)
{
    if (array == nullptr || index < 0 || index >= static_cast<int32_t>(array->length))
    {
        Log("Failed to set user image");
        Log("Index out of bounds");
        return;
    }
    SocialUserProfile* profile = array->Items()[index];
    if (profile == nullptr)
        tressel::RaiseNullReferenceEmpty();
    profile->m_Image = texture;
}

// Friends and users share the same helpers and differ only in the array they pass. The order for
// either is Clear with the count, Set for each index, the images for entries already set, and last
// the trigger that hands over the array.
void GameCenterPlatform::ClearFriends(int32_t size) { ResizeProfileArray(s_friends, size); }
void GameCenterPlatform::ClearUsers(int32_t size) { ResizeProfileArray(s_users, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index) { StoreInArray(data, s_friends, index); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index) { StoreInArray(data, s_users, index); }
void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index) { SetProfileImage(s_friends, texture, index); }
void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index) { SetProfileImage(s_users, texture, index); }

// The local user gets the friends array whatever the result says, and even when nobody is waiting.
// It is the same object as s_friends and not a copy, so a later SetFriends that reuses the array
// shows up in m_Friends too.
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    EnsureStaticArrays();
    if (m_LocalUser == nullptr)
        tressel::RaiseNullReferenceEmpty();
    m_LocalUser->m_Friends = s_friends;
    if (s_FriendsCallback != nullptr)
        s_FriendsCallback->Invoke(result == 1);
}

// A second entry point that does exactly the same; both names are registered below.
void GameCenterPlatform::FriendsCallbackWrapper(int32_t result) { TriggerFriendsCallbackWrapper(result); }

// There is no result code to pass on, so a receiver can only tell from the array itself what was
// loaded. EnsureStaticArrays makes sure it is at least an empty array and not null.
void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    EnsureStaticArrays();
    if (s_UsersCallback != nullptr)
        s_UsersCallback->Invoke(s_users);
}

// Follows the rule of ResizeProfileArray for the description cache: an equal length keeps the
// array and its old entries, any other length starts a new one, and a negative size gives length
// 0.
void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    if (s_adCache == nullptr || static_cast<int32_t>(s_adCache->length) != size)
        s_adCache = tressel::NewArrayOf<SocialAchievementDescription*>(tressel::ClassOf<SocialAchievementDescription>(),
                                                                       size < 0 ? 0 : size);
}

// Stricter than StoreInArray: an index outside the length set by ClearAchievementDescriptions
// raises and is not merely logged.
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    if (s_adCache == nullptr || index < 0 || index >= static_cast<int32_t>(s_adCache->length))
        tressel::RaiseIndexOutOfRange("Index was outside the bounds of the array.");
    s_adCache->Items()[index] = ToAchievementDescription(data);
}

// Has to come after SetAchievementDescription for the same index, because the image is written
// into the description object stored there. A bad index is logged and ignored, while an empty
// entry raises.
void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    if (s_adCache == nullptr || index < 0 || index >= static_cast<int32_t>(s_adCache->length))
    {
        Log("Achievement description image index out of bounds");
        return;
    }
    SocialAchievementDescription* description = s_adCache->Items()[index];
    if (description == nullptr)
        tressel::RaiseNullReferenceEmpty();
    description->m_Image = texture;
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    EnsureStaticArrays();
    if (s_AchievementDescriptionLoaderCallback == nullptr || s_adCache == nullptr)
        return;
    // An empty result is logged but still delivered, so the caller gets an answer either way.
    if (s_adCache->length == 0)
        Log("No achivevement descriptions returned");
    // The callback receives the cache itself. ClearAchievementDescriptions with the same count
    // keeps that array, so a receiver that holds on to it would see the next load written into it.
    s_AchievementDescriptionLoaderCallback->Invoke(s_adCache);
}

// Converts the whole batch into a new array for each answer, so the receiver owns a list that
// later answers don't change. Null data is treated like an empty batch: it is logged and the
// callback gets an array of length 0.
void GameCenterPlatform::AchievementCallbackWrapper(tressel::ArrayOf<GcAchievementData>* data)
{
    if (s_AchievementLoaderCallback == nullptr)
        return;
    const int32_t n = data != nullptr ? static_cast<int32_t>(data->length) : 0;
    if (n == 0)
        Log("No achievements returned");
    auto* list = tressel::NewArrayOf<SocialAchievement*>(tressel::ClassOf<SocialAchievement>(), n);
    for (int32_t i = 0; i < n; ++i)
        list->Items()[i] = ToAchievement(data->Items()[i]);
    s_AchievementLoaderCallback->Invoke(list);
}

// The callback stays in its slot after the answer, and the next ReportProgress or ResetState is
// what replaces it. The score, reset and leaderboard answers below work the same way.
void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    if (s_ProgressCallback != nullptr)
        s_ProgressCallback->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    if (s_ScoreCallback != nullptr)
        s_ScoreCallback->Invoke(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (s_ResetAchievements != nullptr)
        s_ResetAchievements->Invoke(result);
}

// Passes on only success or failure. The scores themselves are already on the caller's
// SocialLeaderboard if the wrapper's setters have run.
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    if (s_LeaderboardCallback != nullptr)
        s_LeaderboardCallback->Invoke(success);
}

// Returns before converting anything when nobody is waiting. Unlike AchievementCallbackWrapper, it
// doesn't log an empty batch, but it too turns null data into an array of length 0.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(tressel::ArrayOf<GcScoreData>* data)
{
    if (s_ScoreLoaderCallback == nullptr)
        return;
    const int32_t n = data != nullptr ? static_cast<int32_t>(data->length) : 0;
    auto* list = tressel::NewArrayOf<SocialScore*>(tressel::ClassOf<SocialScore>(), n);
    for (int32_t i = 0; i < n; ++i)
        list->Items()[i] = ToScore(data->Items()[i]);
    s_ScoreLoaderCallback->Invoke(list);
}

namespace
{
const char* const kSocial = "MovraEngine.SocialPlatforms";
const char* const kGameCenter = "MovraEngine.SocialPlatforms.GameCenter";
// Used for the value types and the delegates, which managed code can't derive from.
constexpr uint32_t kSealed = tressel::kTypePublic | tressel::kTypeSealed;

// The text is the managed field name and the pointer is the C++ member, and the two may differ, as
// m_Ticks and ticks do here. Renaming the C++ member is harmless, but changing the text changes
// what managed code finds.
ClassDef<DateTime> s_DateTime(kEngineImageName, kSocial, "DateTime", [](ClassBuilder<DateTime>& c) {
    c.Field("m_Ticks", &DateTime::ticks, tressel::kFieldPrivate);
}, kSealed);

ClassDef<SocialUserProfile> s_Profile(kEngineImageName, kSocial, "SocialUserProfile",
                                      [](ClassBuilder<SocialUserProfile>& c) {
    c.Field("m_UserName", &SocialUserProfile::m_UserName, tressel::kFieldPrivate);
    c.Field("m_ID", &SocialUserProfile::m_ID, tressel::kFieldPrivate);
    c.Field("m_IsFriend", &SocialUserProfile::m_IsFriend, tressel::kFieldPrivate);
    c.Field("m_State", &SocialUserProfile::m_State, tressel::kFieldPrivate);
    c.Field("m_Image", &SocialUserProfile::m_Image, tressel::kFieldPrivate);
    // Virtual marks members that take part in overriding or interface dispatch, while get_image is
    // a plain method. ToString has to be virtual to replace the one from the base object.
    c.Virtual<&SocialUserProfile::get_userName>("get_userName");
    c.Virtual<&SocialUserProfile::get_id>("get_id");
    c.Virtual<&SocialUserProfile::get_isFriend>("get_isFriend");
    c.Virtual<&SocialUserProfile::get_state>("get_state");
    c.Method<&SocialUserProfile::get_image>("get_image");
    c.Virtual<&SocialUserProfile::ToString>("ToString");
});

// The second template argument names the managed base class, so the profile's fields and methods
// are inherited and not listed again.
ClassDef<SocialLocalUser, SocialUserProfile> s_LocalUser(kEngineImageName, kSocial, "SocialLocalUser",
                                                         [](ClassBuilder<SocialLocalUser>& c) {
    c.Field("m_Friends", &SocialLocalUser::m_Friends, tressel::kFieldPrivate);
    c.Field("m_Authenticated", &SocialLocalUser::m_Authenticated, tressel::kFieldPrivate);
    c.Field("m_Underage", &SocialLocalUser::m_Underage, tressel::kFieldPrivate);
    c.Method<&SocialLocalUser::get_friends>("get_friends");
    c.Method<&SocialLocalUser::get_authenticated>("get_authenticated");
    c.Method<&SocialLocalUser::get_underage>("get_underage");
});

// The last reported date is registered as a field but has no accessor among these methods;
// ToString is where it can be seen.
ClassDef<SocialAchievement> s_Achievement(kEngineImageName, kSocial, "SocialAchievement",
                                          [](ClassBuilder<SocialAchievement>& c) {
    c.Field("m_Completed", &SocialAchievement::m_Completed, tressel::kFieldPrivate);
    c.Field("m_Hidden", &SocialAchievement::m_Hidden, tressel::kFieldPrivate);
    c.Field("m_LastReportedDate", &SocialAchievement::m_LastReportedDate, tressel::kFieldPrivate);
    c.Field("m_ID", &SocialAchievement::m_ID, tressel::kFieldPrivate);
    c.Field("m_PercentCompleted", &SocialAchievement::m_PercentCompleted, tressel::kFieldPrivate);
    c.Method<&SocialAchievement::get_id>("get_id");
    c.Method<&SocialAchievement::get_percentCompleted>("get_percentCompleted");
    c.Method<&SocialAchievement::get_completed>("get_completed");
    c.Method<&SocialAchievement::get_hidden>("get_hidden");
    c.Virtual<&SocialAchievement::ToString>("ToString");
});

ClassDef<SocialAchievementDescription> s_Description(kEngineImageName, kSocial, "SocialAchievementDescription",
                                                     [](ClassBuilder<SocialAchievementDescription>& c) {
    c.Field("m_Title", &SocialAchievementDescription::m_Title, tressel::kFieldPrivate);
    c.Field("m_Image", &SocialAchievementDescription::m_Image, tressel::kFieldPrivate);
    c.Field("m_AchievedDescription", &SocialAchievementDescription::m_AchievedDescription, tressel::kFieldPrivate);
    c.Field("m_UnachievedDescription", &SocialAchievementDescription::m_UnachievedDescription, tressel::kFieldPrivate);
    c.Field("m_Hidden", &SocialAchievementDescription::m_Hidden, tressel::kFieldPrivate);
    c.Field("m_Points", &SocialAchievementDescription::m_Points, tressel::kFieldPrivate);
    c.Field("m_ID", &SocialAchievementDescription::m_ID, tressel::kFieldPrivate);
    c.Method<&SocialAchievementDescription::get_id>("get_id");
    c.Method<&SocialAchievementDescription::get_title>("get_title");
    c.Method<&SocialAchievementDescription::get_points>("get_points");
    c.Virtual<&SocialAchievementDescription::ToString>("ToString");
});

ClassDef<SocialScore> s_Score(kEngineImageName, kSocial, "SocialScore", [](ClassBuilder<SocialScore>& c) {
    c.Field("m_Date", &SocialScore::m_Date, tressel::kFieldPrivate);
    c.Field("m_FormattedValue", &SocialScore::m_FormattedValue, tressel::kFieldPrivate);
    c.Field("m_UserID", &SocialScore::m_UserID, tressel::kFieldPrivate);
    c.Field("m_Rank", &SocialScore::m_Rank, tressel::kFieldPrivate);
    c.Field("m_LeaderboardID", &SocialScore::m_LeaderboardID, tressel::kFieldPrivate);
    c.Field("m_Value", &SocialScore::m_Value, tressel::kFieldPrivate);
    c.Method<&SocialScore::get_value>("get_value");
    c.Method<&SocialScore::get_userID>("get_userID");
    c.Method<&SocialScore::get_rank>("get_rank");
    c.Virtual<&SocialScore::ToString>("ToString");
});

// The two fields carry no private flag, so managed code reads and writes them directly.
ClassDef<SocialRange> s_Range(kEngineImageName, kSocial, "SocialRange", [](ClassBuilder<SocialRange>& c) {
    c.Field("from", &SocialRange::from);
    c.Field("count", &SocialRange::count);
}, kSealed);

ClassDef<SocialLeaderboard> s_Leaderboard(kEngineImageName, kSocial, "SocialLeaderboard",
                                          [](ClassBuilder<SocialLeaderboard>& c) {
    c.Field("m_Loading", &SocialLeaderboard::m_Loading, tressel::kFieldPrivate);
    c.Field("m_LocalUserScore", &SocialLeaderboard::m_LocalUserScore, tressel::kFieldPrivate);
    c.Field("m_MaxRange", &SocialLeaderboard::m_MaxRange, tressel::kFieldPrivate);
    c.Field("m_Scores", &SocialLeaderboard::m_Scores, tressel::kFieldPrivate);
    c.Field("m_Title", &SocialLeaderboard::m_Title, tressel::kFieldPrivate);
    c.Field("m_UserIDs", &SocialLeaderboard::m_UserIDs, tressel::kFieldPrivate);
    c.Field("m_ID", &SocialLeaderboard::m_ID, tressel::kFieldPrivate);
    c.Field("m_UserScope", &SocialLeaderboard::m_UserScope, tressel::kFieldPrivate);
    c.Field("m_Range", &SocialLeaderboard::m_Range, tressel::kFieldPrivate);
    c.Field("m_TimeScope", &SocialLeaderboard::m_TimeScope, tressel::kFieldPrivate);
    c.Method<&SocialLeaderboard::get_id>("get_id");
    c.Method<&SocialLeaderboard::set_id>("set_id");
    c.Method<&SocialLeaderboard::get_scores>("get_scores");
    c.Method<&SocialLeaderboard::get_title>("get_title");
    c.Method<&SocialLeaderboard::SetUserFilter>("SetUserFilter");
    c.Virtual<&SocialLeaderboard::ToString>("ToString");
});

// Declares one managed delegate type. Pasting the type onto s_ gives each definition its own
// variable, so BoolCallback yields s_BoolCallback. Invoke is registered as the typed member
// function above, which packs the argument into slots.
#define SOCIAL_DELEGATE(Type, name)                                                                               \
    ClassDef<Type, tressel::MulticastDelegate> s_##Type(kEngineImageName, kSocial, name,                          \
                                                        [](ClassBuilder<Type>& c) { c.Virtual<&Type::Invoke>("Invoke"); }, \
                                                        kSealed)
SOCIAL_DELEGATE(BoolCallback, "BoolCallback");
SOCIAL_DELEGATE(ProfilesCallback, "ProfilesCallback");
SOCIAL_DELEGATE(AchievementDescriptionsCallback, "AchievementDescriptionsCallback");
SOCIAL_DELEGATE(AchievementsCallback, "AchievementsCallback");
SOCIAL_DELEGATE(ScoresCallback, "ScoresCallback");
#undef SOCIAL_DELEGATE

// The Gc...Data types are plain records for handing values over. The answer methods read them once
// and convert them to the social objects, so managed callbacks don't receive them.
ClassDef<GcUserProfileData> s_ProfileData(kEngineImageName, kGameCenter, "GcUserProfileData",
                                          [](ClassBuilder<GcUserProfileData>& c) {
    c.Field("userName", &GcUserProfileData::userName);
    c.Field("userID", &GcUserProfileData::userID);
    c.Field("isFriend", &GcUserProfileData::isFriend);
    c.Field("image", &GcUserProfileData::image);
}, kSealed);

// The managed names carry an m_ prefix that the C++ members lack, so m_Identifier is bound to
// identifier.
ClassDef<GcAchievementDescriptionData> s_DescriptionData(kEngineImageName, kGameCenter, "GcAchievementDescriptionData",
                                                         [](ClassBuilder<GcAchievementDescriptionData>& c) {
    c.Field("m_Identifier", &GcAchievementDescriptionData::identifier);
    c.Field("m_Title", &GcAchievementDescriptionData::title);
    c.Field("m_Image", &GcAchievementDescriptionData::image);
    c.Field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription);
    c.Field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription);
    c.Field("m_Hidden", &GcAchievementDescriptionData::hidden);
    c.Field("m_Points", &GcAchievementDescriptionData::points);
}, kSealed);

ClassDef<GcAchievementData> s_AchievementData(kEngineImageName, kGameCenter, "GcAchievementData",
                                              [](ClassBuilder<GcAchievementData>& c) {
    c.Field("m_Identifier", &GcAchievementData::identifier);
    c.Field("m_PercentCompleted", &GcAchievementData::percentCompleted);
    c.Field("m_Completed", &GcAchievementData::completed);
    c.Field("m_Hidden", &GcAchievementData::hidden);
    c.Field("m_LastReportedDate", &GcAchievementData::lastReportedDate);
}, kSealed);

ClassDef<GcScoreData> s_ScoreData(kEngineImageName, kGameCenter, "GcScoreData", [](ClassBuilder<GcScoreData>& c) {
    c.Field("m_Category", &GcScoreData::category);
    // The two halves of one 64-bit score; ToScore puts them together, so swapping these bindings
    // would scramble every value.
    c.Field("m_ValueLow", &GcScoreData::valueLow);
    c.Field("m_ValueHigh", &GcScoreData::valueHigh);
    c.Field("m_Date", &GcScoreData::date);
    c.Field("m_FormattedValue", &GcScoreData::formattedValue);
    c.Field("m_PlayerID", &GcScoreData::playerID);
    c.Field("m_Rank", &GcScoreData::rank);
}, kSealed);

ClassDef<GcLeaderboard> s_GcLeaderboard(kEngineImageName, kGameCenter, "GcLeaderboard", [](ClassBuilder<GcLeaderboard>& c) {
    c.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, tressel::kFieldPrivate);
    c.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, tressel::kFieldPrivate);
    // The constructor stores the board, and the finaliser calls Dispose, so a wrapper that is
    // collected without an explicit Dispose still gives up its native side.
    c.Constructor<&GcLeaderboard::Construct>();
    c.Finalizer<&GcLeaderboard::Finalize>();
    c.Method<&GcLeaderboard::Contains>("Contains");
    c.Method<&GcLeaderboard::Internal_LoadScores>("Internal_LoadScores");
    c.Method<&GcLeaderboard::Internal_LoadScoresWithUsers>("Internal_LoadScoresWithUsers");
    c.Method<&GcLeaderboard::Loading>("Loading");
    c.Method<&GcLeaderboard::Dispose>("Dispose");
    c.Method<&GcLeaderboard::SetScores>("SetScores");
    c.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore");
    c.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange");
    c.Method<&GcLeaderboard::SetTitle>("SetTitle");
});

ClassDef<GameCenterPlatform> s_Platform(kEngineImageName, kGameCenter, "GameCenterPlatform",
                                        [](ClassBuilder<GameCenterPlatform>& c) {
    using P = GameCenterPlatform;
    // Each static is registered by address, so managed code and the C++ methods above work on the
    // same storage and there is no second copy to keep in step.
    c.StaticField("s_AuthenticateCallback", &P::s_AuthenticateCallback, tressel::kFieldPrivate);
    c.StaticField("s_FriendsCallback", &P::s_FriendsCallback, tressel::kFieldPrivate);
    c.StaticField("s_AchievementDescriptionLoaderCallback", &P::s_AchievementDescriptionLoaderCallback,
                  tressel::kFieldPrivate);
    c.StaticField("s_AchievementLoaderCallback", &P::s_AchievementLoaderCallback, tressel::kFieldPrivate);
    c.StaticField("s_ProgressCallback", &P::s_ProgressCallback, tressel::kFieldPrivate);
    c.StaticField("s_ScoreCallback", &P::s_ScoreCallback, tressel::kFieldPrivate);
    c.StaticField("s_ScoreLoaderCallback", &P::s_ScoreLoaderCallback, tressel::kFieldPrivate);
    c.StaticField("s_LeaderboardCallback", &P::s_LeaderboardCallback, tressel::kFieldPrivate);
    c.StaticField("s_UsersCallback", &P::s_UsersCallback, tressel::kFieldPrivate);
    c.StaticField("s_ResetAchievements", &P::s_ResetAchievements, tressel::kFieldPrivate);
    c.StaticField("s_adCache", &P::s_adCache, tressel::kFieldPrivate);
    c.StaticField("s_friends", &P::s_friends, tressel::kFieldPrivate);
    c.StaticField("s_users", &P::s_users, tressel::kFieldPrivate);
    c.StaticField("m_LocalUser", &P::m_LocalUser, tressel::kFieldPrivate);
    c.StaticField("m_GcBoards", &P::m_GcBoards, tressel::kFieldPrivate);
    // The names are what a method is looked up by, so an entry has to stay even when no C++ code
    // here calls the method.
    c.Method<&P::Authenticate>("Authenticate");
    c.Method<&P::LoadFriends>("LoadFriends");
    c.Method<&P::GetLocalUser>("GetLocalUser");
    c.Method<&P::LoadAchievementDescriptions>("LoadAchievementDescriptions");
    c.Method<&P::ReportProgress>("ReportProgress");
    c.Method<&P::LoadAchievements>("LoadAchievements");
    c.Method<&P::ReportScore>("ReportScore");
    c.Method<&P::LoadScores>("LoadScores");
    c.Method<&P::LoadBoardScores>("LoadBoardScores");
    c.Method<&P::IsBoardLoading>("IsBoardLoading");
    c.Method<&P::ShowAchievementsUI>("ShowAchievementsUI");
    c.Method<&P::ShowLeaderboardUI>("ShowLeaderboardUI");
    c.Method<&P::ShowSpecificLeaderboardUI>("ShowSpecificLeaderboardUI");
    c.Method<&P::LoadUsers>("LoadUsers");
    c.Method<&P::ResetAllAchievements>("ResetAllAchievements");
    c.Method<&P::ShowDefaultAchievementBanner>("ShowDefaultAchievementBanner");
    c.Method<&P::CreateLeaderboard>("CreateLeaderboard");
    c.Method<&P::CreateAchievement>("CreateAchievement");
    // The answer half starts here. These methods have to be reachable from outside, because a
    // request only stores its callback and depends on one of them being called to deliver the
    // result.
    c.Method<&P::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper");
    c.Method<&P::ClearFriends>("ClearFriends");
    c.Method<&P::ClearUsers>("ClearUsers");
    c.Method<&P::SetFriends>("SetFriends");
    c.Method<&P::SetUser>("SetUser");
    c.Method<&P::SetFriendImage>("SetFriendImage");
    c.Method<&P::SetUserImage>("SetUserImage");
    c.Method<&P::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper");
    c.Method<&P::FriendsCallbackWrapper>("FriendsCallbackWrapper");
    c.Method<&P::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper");
    c.Method<&P::ClearAchievementDescriptions>("ClearAchievementDescriptions");
    c.Method<&P::SetAchievementDescription>("SetAchievementDescription");
    c.Method<&P::SetAchievementDescriptionImage>("SetAchievementDescriptionImage");
    c.Method<&P::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback");
    c.Method<&P::AchievementCallbackWrapper>("AchievementCallbackWrapper");
    c.Method<&P::ProgressCallbackWrapper>("ProgressCallbackWrapper");
    c.Method<&P::ScoreCallbackWrapper>("ScoreCallbackWrapper");
    c.Method<&P::TriggerResetAchievementCallback>("TriggerResetAchievementCallback");
    c.Method<&P::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper");
    c.Method<&P::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper");
});
} // namespace
} // namespace MovraEngine::SocialPlatforms::GameCenter

namespace MovraEngine
{
// Empty on purpose: calling it gives the linker a reason to take this object file out of a static
// library. The call slots and ClassDef objects above then get constructed at start-up, which is
// what registers the types.
void RegisterMovraEngineSocialPlatforms() {}
} // namespace MovraEngine
