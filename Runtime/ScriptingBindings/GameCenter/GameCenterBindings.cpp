/*
 * Connects scripts to Game Center: internal calls start GameKit requests, and the answers come
 * back as calls to managed methods. Completions pass through RunOnMainThread, which runs them at
 * once on the main thread or stores them for the next Dispatch. Simple answers are queued as a
 * method name with at most one integer and leave one per Dispatch, while records, arrays and
 * images are handed over by direct calls. One lock covers the stored work and the queue; the
 * loader's record and the achievement cache have none, so completions touch them only in
 * main-thread work.
 */
#include "Runtime/ScriptingBindings/GameCenter/GameCenterBindings.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/GameCenter/GameCenterRecords.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/services/GameKit.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIViewController.h"

using namespace GameCenterRecords;

namespace
{
// Used for class lookups; the registration macro near the end spells the same namespace out as a
// literal, so the two must change together.
const char* const kNamespace = "MovraEngine.SocialPlatforms.GameCenter";
constexpr MemoryLabel kTextureObjectLabel = 13;
// The placeholder of a player's image: an empty 76 x 76 texture of format 5.
constexpr int kPlaceholderSide = 76;
constexpr int kPlaceholderFormat = 5;
// The native record's field in the managed leaderboard.
const char* const kLeaderboardField = "m_InternalLeaderboard";

// --- Main-thread hand-over and the answer queue ---

struct Entry
{
    // Kept as a bare pointer until delivery, possibly frames later, so it must point to text that
    // lives that long; the callers here pass string literals.
    const char* method;
    // Holds kNoArgument when the managed method takes no parameter.
    int32_t argument;
};

// Guards g_Queue and g_MainWork alike. It is not recursive, so neither stored work nor managed
// code may run while it is held.
std::mutex g_QueueLock;
// First in, first out: scripts hear answers in the order they were pushed.
std::deque<Entry> g_Queue;
std::vector<std::function<void()>> g_MainWork;

// Looked up once found: every answer goes to this class.
ScriptingClassPtr PlatformClass()
{
    // Relaxed order is enough, as the pointer is the only thing published here and two threads
    // racing at worst repeat the lookup.
    static std::atomic<ScriptingClassPtr> s_Class{nullptr};
    ScriptingClassPtr klass = s_Class.load(std::memory_order_relaxed);
    if (klass == nullptr)
    {
        // A failed lookup stores null again, so the next call retries instead of remembering the
        // failure.
        klass = ScriptApi::FindClassInEngineAssembly("GameCenterPlatform", kNamespace, true);
        s_Class.store(klass, std::memory_order_relaxed);
    }
    return klass;
}
ScriptingClassPtr RecordClass(const char* name) { return ScriptApi::FindClassInEngineAssembly(name, kNamespace, true); }

// The managed platform's static method of that name with the arguments `fill` adds; false when
// the class or the method is missing.
template <typename Fill>
bool CallGameCenterMethod(const char* name, Fill fill)
{
    // A missing class returns false without a message, while a missing method is logged with its
    // name below.
    ScriptingClassPtr klass = PlatformClass();
    if (klass == nullptr)
        return false;
    ScriptingInvocation invocation(klass, name);
    if (!invocation.method)
    {
        ErrorString(FormatString("Game Center: GameCenterPlatform has no method %s", name));
        return false;
    }
    // Runs only once the method is known to exist. Structs that `fill` adds by address must live
    // until Invoke returns, which is why callers keep them in locals outside the lambda.
    fill(invocation);
    invocation.Invoke();
    return true;
}

// For an int32_t argument overload resolution prefers this plain function to the template. The
// lambda passed on below selects the template, so the call does not recurse.
bool CallGameCenterMethod(const char* name, int32_t argument)
{
    return CallGameCenterMethod(name, [argument](ScriptingInvocation& i) {
        // The sentinel means "add nothing", so its value cannot be sent to a script as a real
        // argument.
        if (argument != GameCenterCallbackQueue::kNoArgument)
            i.AddInt(argument);
    });
}

// The counterpart for instance methods: the class comes from the owner itself, and a null owner or
// missing method skips the call without a message.
template <typename Fill>
void CallOwnerMethod(ScriptingObjectPtr owner, const char* name, Fill fill)
{
    if (owner == nullptr)
        return;
    ScriptingInvocation invocation(ScriptApi::ObjectClass(owner), name);
    if (!invocation.method)
        return;
    // Makes this an instance call; without it the method would have no target.
    invocation.object = owner;
    fill(invocation);
    invocation.Invoke();
}

// --- Records and textures ---

ScriptingObjectPtr MakeTexture(const std::string& png)
{
    // Makes a texture object and returns its wrapper, or null if the object cannot be produced.
    // Defaults, pixel storage and the after-load step come first, so image data is loaded into a
    // fully set-up texture.
    auto* texture =
        static_cast<::Texture2D*>(ProduceObject(::Texture2D::kClassId, 0, kTextureObjectLabel, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->SetDefaultValues();
    texture->InitTexture(kPlaceholderSide, kPlaceholderSide, kPlaceholderFormat, 0, 1, 0);
    texture->OnAfterLoad(4);
    // Empty bytes leave the 76 x 76 placeholder in place, so a player without a photo still gets a
    // texture.
    if (!png.empty())
        texture->LoadImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), 0, false);
    return GetScriptingWrapper(texture);
}

ScriptingStringPtr Text(const std::string& text) { return ScriptApi::NewStringWithLength(text.data(), text.size()); }

// The last field, the image, stays null here; ProcessUsers sends it in a separate call once the
// photo has arrived.
GcUserProfileData ProfileRecord(const GameKit::Player& player, bool isFriend)
{
    return {Text(player.alias), Text(player.playerID), isFriend ? 1 : 0, nullptr};
}

// Splits the 64-bit score into two 32-bit halves, low half first. The initialiser is positional,
// so its order must follow the fields of GcScoreData.
GcScoreData ScoreRecord(const GameKit::Score& score)
{
    // Unsigned before the shift, so no sign bits are drawn in. 4294967301 gives low 5 and high 1;
    // -1 gives -1 in both halves.
    const uint64_t value = static_cast<uint64_t>(score.value);
    return {Text(score.category),
            static_cast<int32_t>(static_cast<uint32_t>(value & 0xffffffffu)),
            static_cast<int32_t>(static_cast<uint32_t>(value >> 32)),
            static_cast<int32_t>(score.date),
            Text(score.formattedValue),
            Text(score.playerID),
            score.rank};
}

// Fills a managed array of structs by writing each native record straight into its element. Record
// must therefore have the size and field layout of the managed struct that className names.
template <typename Record>
ScriptingArrayPtr RecordArray(const char* className, const std::vector<Record>& records)
{
    ScriptingClassPtr klass = RecordClass(className);
    if (klass == nullptr)
        return nullptr;
    // No records gives an array of length zero; null is returned only when the class is missing.
    ScriptingArrayPtr array = ScriptApi::NewArray(klass, static_cast<int>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        *static_cast<Record*>(ScriptApi::ArrayElementAddress(array, static_cast<int>(i), sizeof(Record))) = records[i];
    return array;
}

// A null string becomes empty text, so the callers need no null check of their own.
std::string Utf8(ScriptingStringPtr text) { return text != nullptr ? ScriptApi::StringToUtf8(text) : std::string(); }

// A null array counts as empty. A null element stays in the list as empty text, so positions match
// the script's array.
std::vector<std::string> Identifiers(ScriptingArrayPtr ids)
{
    std::vector<std::string> out;
    const uint32_t n = ids != nullptr ? ScriptApi::ArrayLength(ids) : 0;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(Utf8(static_cast<ScriptingStringPtr>(ScriptApi::ReadArrayElement(ids, static_cast<int>(i)))));
    return out;
}

// --- The loader's record and the process-wide state ---

struct GameKitRecord
{
    bool available = false;
    // Zero means no handle. The handle keeps the texture reachable for the garbage collector while
    // only native code refers to it.
    ScriptingGCHandle image = 0; // the local player's image
};

// Empty until the first GameKitLoaderGet.
std::optional<GameKitRecord> g_Record;
// An empty optional means the list was never loaded, an empty map that it was loaded and holds
// nothing. ReportProgress decides by this whether to load first.
std::optional<std::map<std::string, GameKit::Achievement>> g_AchievementCache;
bool g_ShowCompletionBanner = false;

// Compares dotted versions numerically ("6.1.0" against "4.1").
bool VersionAtLeast(const std::string& version, int major, int minor)
{
    // Parts that do not parse stay zero: "6" reads as 6.0, and text without a number as 0.0, which
    // fails the test for 4.1.
    int a = 0, b = 0;
    std::sscanf(version.c_str(), "%d.%d", &a, &b);
    // "10.0" passes against 4.1 because 10 > 4, where a comparison as text would put it lower;
    // "4.0" fails on the minor number.
    return a > major || (a == major && b >= minor);
}

GameKitRecord& GameKitLoaderGet()
{
    if (!g_Record)
    {
        g_Record.emplace();
        // Worked out once. A false taken here stays until ResetForTesting, even if
        // GameKit::Available turns true later.
        g_Record->available =
            GameKit::Available() && VersionAtLeast(UIDevice::currentDevice().systemVersion(), 4, 1);
    }
    return *g_Record;
}

// Adds the service's present state to the recorded answer, so a service that goes away is noticed
// at the next call.
bool Available() { return GameKitLoaderGet().available && GameKit::Available(); }
bool Authenticated() { return Available() && GameKit::LocalPlayer::isAuthenticated(); }

// Replaces the stored image. The old handle is freed first, since losing its number would keep the
// old texture alive for good; a null texture leaves no image stored.
void StoreUserImage(ScriptingObjectPtr texture)
{
    GameKitRecord& record = GameKitLoaderGet();
    if (record.image != 0)
        ScriptApi::FreeGCHandle(record.image);
    record.image = texture != nullptr ? ScriptApi::NewGCHandle(texture) : 0;
}

using GameCenterBindings::RunOnMainThread;

// --- Users and friends ---

void TriggerUsersCallback(bool friends)
{
    // The two managed callbacks differ in shape: the friends one takes a success flag, the users
    // one no argument.
    if (friends)
        GameCenterCallbackQueue::Push("TriggerFriendsCallbackWrapper", 1);
    else
        GameCenterCallbackQueue::PushNoArgument("TriggerUsersCallbackWrapper");
}

// Sends the count, then each profile with its index, then each photo as it arrives; the closing
// callback follows the last photo.
void ProcessUsers(const std::vector<GameKit::Player>& players, bool friends)
{
    const int32_t n = static_cast<int32_t>(players.size());
    CallGameCenterMethod(friends ? "ClearFriends" : "ClearUsers", n);
    // Each request counts its own photos: two loads at once do not share a counter.
    auto done = std::make_shared<int32_t>(0);
    for (int32_t i = 0; i < n; ++i)
    {
        GcUserProfileData record = ProfileRecord(players[static_cast<size_t>(i)], friends);
        // The record goes out before its photo is requested, so the managed entry exists by the
        // time the image for index i comes in.
        CallGameCenterMethod(friends ? "SetFriends" : "SetUser", [&](ScriptingInvocation& call) {
            call.AddStruct(&record);
            call.AddInt(i);
        });
        // Captures by value, because this function and its player list are gone when a photo
        // arrives later. The error is not looked at: a failed photo still counts, or the closing
        // callback would never come.
        GameKit::loadPhoto(players[static_cast<size_t>(i)].playerID, [friends, i, n, done](const std::string& png, const GameKit::Error&) {
            RunOnMainThread([friends, i, n, done, png] {
                ScriptingObjectPtr texture = MakeTexture(png);
                CallGameCenterMethod(friends ? "SetFriendImage" : "SetUserImage", [&](ScriptingInvocation& call) {
                    call.AddObject(texture);
                    call.AddInt(i);
                });
                // Counted inside main-thread work, so a plain integer will do. With three players
                // the third photo to arrive triggers the callback, whichever player it belongs to.
                if (++*done == n)
                    TriggerUsersCallback(friends);
            });
        });
    }
    // With no players there is no photo completion to reach the count, so the callback is sent
    // from here.
    if (n == 0)
        TriggerUsersCallback(friends);
}

void LoadUsersWithCondition(const std::vector<std::string>& identifiers, bool friends)
{
    // An empty request is answered through the queue without asking the service.
    if (identifiers.empty())
        return TriggerUsersCallback(friends);
    GameKit::loadPlayers(identifiers, [friends](const std::vector<GameKit::Player>& players, const GameKit::Error& error) {
        RunOnMainThread([friends, players, error] {
            // A failure and an empty result look the same to the script: only the closing callback
            // is sent.
            if (error || players.empty())
                TriggerUsersCallback(friends);
            else
                ProcessUsers(players, friends);
        });
    });
}

// --- Achievements ---

GcAchievementData AchievementRecord(const GameKit::Achievement& a)
{
    return {Text(a.identifier), a.percentComplete, a.completed() ? 1 : 0, a.hidden ? 1 : 0,
            static_cast<int32_t>(a.lastReportedDate)};
}

// Needs g_AchievementCache to be filled, as it is dereferenced unchecked; both callers see to
// that. Only progress above the cached value goes to the service.
void ReportProgressWithCache(double percent, const std::string& identifier)
{
    std::map<std::string, GameKit::Achievement>& cache = *g_AchievementCache;
    auto it = cache.find(identifier);
    bool report = true;
    if (it != cache.end())
    {
        // With 40 cached, a report of 55 is sent and raises the cache to 55; a following 50 is
        // held back. An entry at 100 takes no more reports. The negated comparison also holds back
        // NaN, which compares false with everything.
        if (it->second.percentComplete >= 100.0 || !(it->second.percentComplete < percent))
            report = false;
        else
            it->second.percentComplete = percent;
    }
    else
    {
        GameKit::Achievement a;
        a.identifier = identifier;
        a.percentComplete = percent;
        // The banner setting is read when an entry is first made here; entries that came from the
        // service keep their own.
        a.showsCompletionBanner = g_ShowCompletionBanner;
        // Points `it` at the stored entry, so new and known achievements are sent by the same call
        // below.
        it = cache.emplace(identifier, a).first;
    }
    if (!report)
    {
        // The script is told 0 for a held-back report, the same value as for a failed one.
        GameCenterCallbackQueue::Push("ProgressCallbackWrapper", 0);
        return;
    }
    GameKit::reportAchievement(it->second, [](const GameKit::Error& error) {
        const int32_t ok = error ? 0 : 1;
        RunOnMainThread([ok] { GameCenterCallbackQueue::Push("ProgressCallbackWrapper", ok); });
    });
}

// Keyed by identifier; if the list names one twice, the later entry wins.
std::map<std::string, GameKit::Achievement> CacheOf(const std::vector<GameKit::Achievement>& list)
{
    std::map<std::string, GameKit::Achievement> cache;
    for (const GameKit::Achievement& a : list)
        cache[a.identifier] = a;
    return cache;
}

// --- Leaderboards ---

struct GcLeaderboardRecord
{
    // Shared with the completions of running loads, so freeing this record does not destroy a
    // leaderboard still in use.
    std::shared_ptr<GameKit::Leaderboard> leaderboard;
    ScriptingObjectPtr owner = nullptr;
};

// Serves two kinds of caller. Without an owner the scores go to the platform class as one array;
// with an owner they are set on that managed leaderboard piece by piece.
void LoadLeaderboardScores(const std::shared_ptr<GameKit::Leaderboard>& board, ScriptingObjectPtr owner)
{
    board->loadScores([board, owner](const std::vector<GameKit::Score>& scores, const GameKit::Error& error) {
        RunOnMainThread([board, owner, scores, error] {
            // Stays empty on an error, so the ownerless route still calls back, with an array of
            // length zero.
            std::vector<GcScoreData> records;
            if (error)
                ConsolePrintf("Failed to load scores %s\n", error->c_str());
            else
                for (size_t i = 0; i < scores.size(); ++i)
                {
                    ConsolePrintf("Nr %d: %s - %s - %lld\n", static_cast<int>(i), scores[i].playerID.c_str(),
                                   scores[i].formattedValue.c_str(), static_cast<long long>(scores[i].date));
                    records.push_back(ScoreRecord(scores[i]));
                }
            if (owner == nullptr)
            {
                ScriptingArrayPtr array = RecordArray("GcScoreData", records);
                CallGameCenterMethod("ScoreLoaderCallbackWrapper", [&](ScriptingInvocation& call) { call.AddObject(array); });
                return;
            }
            // For an owner a failed load changes nothing on the object; the script just receives
            // 0.
            if (error)
            {
                GameCenterCallbackQueue::Push("LeaderboardCallbackWrapper", 0);
                return;
            }
            ScriptingArrayPtr array = RecordArray("GcScoreData", records);
            CallOwnerMethod(owner, "SetScores", [&](ScriptingInvocation& call) { call.AddObject(array); });
            // The local player may have no score on this board; SetLocalScore is then left out.
            if (std::optional<GameKit::Score> local = board->localPlayerScore())
            {
                GcScoreData record = ScoreRecord(*local);
                CallOwnerMethod(owner, "SetLocalScore", [&](ScriptingInvocation& call) { call.AddStruct(&record); });
            }
            const int32_t maxRange = static_cast<int32_t>(board->maxRange());
            CallOwnerMethod(owner, "SetMaxRange", [&](ScriptingInvocation& call) { call.AddInt(maxRange); });
            const std::string title = board->title();
            CallOwnerMethod(owner, "SetTitle", [&](ScriptingInvocation& call) { call.AddString(title.c_str()); });
            // Queued after the setters have run, so the object is already filled when the script
            // hears of success.
            GameCenterCallbackQueue::Push("LeaderboardCallbackWrapper", 1);
        });
    });
}

// Gives the address of the native-pointer field inside the managed object, for reading and writing
// alike. A null object and a class without the field both raise a null reference exception in the
// script.
intptr_t* LeaderboardSlot(ScriptingObjectPtr self)
{
    if (self == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    ScriptingFieldPtr field = ScriptApi::FieldByName(ScriptApi::ObjectClass(self), kLeaderboardField);
    if (field == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return reinterpret_cast<intptr_t*>(reinterpret_cast<char*>(self) + ScriptApi::FieldOffset(field));
}

// Null before the first load and after Dispose, since the field is then zero.
GcLeaderboardRecord* RecordOf(ScriptingObjectPtr self) { return reinterpret_cast<GcLeaderboardRecord*>(*LeaderboardSlot(self)); }

void FreeRecord(ScriptingObjectPtr self)
{
    // Deleting null does nothing, and the slot is zeroed afterwards, so freeing twice in a row is
    // harmless.
    intptr_t* slot = LeaderboardSlot(self);
    delete reinterpret_cast<GcLeaderboardRecord*>(*slot);
    *slot = 0;
}

// A load makes a new record; the one of an earlier load is freed first, as overwriting its
// address would leak it (a load still running holds its own leaderboard, not the record).
GcLeaderboardRecord* NewRecord(ScriptingObjectPtr self, std::shared_ptr<GameKit::Leaderboard> board)
{
    FreeRecord(self);
    // The record belongs to the managed object through this raw pointer: only FreeRecord deletes
    // it, on the next load or on Dispose.
    auto* record = new GcLeaderboardRecord{std::move(board), self};
    *LeaderboardSlot(self) = reinterpret_cast<intptr_t>(record);
    return record;
}

// Writes the whole query into the leaderboard before starting the load, which uses what the board
// holds at that moment.
void ConfigureAndLoad(GcLeaderboardRecord* record, const std::string& category, int32_t from, int32_t count,
                      int32_t playerScope, int32_t timeScope)
{
    GameKit::Leaderboard& board = *record->leaderboard;
    board.category = category;
    board.timeScope = timeScope;
    board.playerScope = playerScope;
    board.rangeLocation = from;
    board.rangeLength = count;
    LoadLeaderboardScores(record->leaderboard, record->owner);
}

// --- Internal-call bodies: GameCenterPlatform ---

void GameCenterPlatform_Internal_Authenticate()
{
    // Every answer waits for a frame's delivery, the ones known at once too.
    if (!Available())
        return GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 0);
    // A player already signed in is answered at once, without fetching the photo again.
    if (GameKit::LocalPlayer::isAuthenticated())
        return GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 1);
    // The handler may run more than once for one sign-in: first to ask for the sign-in screen,
    // later with the outcome.
    GameKit::LocalPlayer::setAuthenticateHandler([](bool presentSignIn, const GameKit::Error&) {
        RunOnMainThread([presentSignIn] {
            if (presentSignIn)
            {
                // Presented as the account SDK presents it: on the current view controller.
                UIViewController* presenter = UIViewController::currentViewController();
                if (presenter == nullptr ||
                    !presenter->presentViewController(GameKit::LocalPlayer::signInViewController(), true))
                    ErrorString("Game Center sign-in screen not shown: no view controller to present it on");
                // No answer is queued while the screen is being shown; the script hears back from
                // a later call with presentSignIn false.
                return;
            }
            if (!GameKit::LocalPlayer::isAuthenticated())
                return GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 0);
            // Success is held back until the photo request ends, so the user image is already
            // stored when the script's callback runs. An error of the photo does not turn the
            // sign-in into a failure.
            GameKit::loadPhoto(GameKit::LocalPlayer::playerID(), [](const std::string& png, const GameKit::Error&) {
                RunOnMainThread([png] {
                    StoreUserImage(MakeTexture(png));
                    GameCenterCallbackQueue::Push("AuthenticateCallbackWrapper", 1);
                });
            });
        });
    });
}

bool GameCenterPlatform_Internal_Authenticated() { return Authenticated(); }
ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    // An unavailable service gives an empty string object, not null.
    return Text(Available() ? GameKit::LocalPlayer::alias() : std::string());
}
ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    return Text(Available() ? GameKit::LocalPlayer::playerID() : std::string());
}
bool GameCenterPlatform_Internal_Underage() { return Available() && GameKit::LocalPlayer::isUnderage(); }

ScriptingObjectPtr GameCenterPlatform_Internal_UserImage()
{
    GameKitRecord& record = GameKitLoaderGet();
    // The target is checked as well as the handle, so a handle without a live object falls through
    // to the placeholder.
    if (Authenticated() && record.image != 0)
        if (ScriptingObjectPtr image = ScriptApi::GCHandleTarget(record.image))
            return image;
    ScriptingObjectPtr placeholder = MakeTexture(std::string());
    // Stored for later: while the player is signed in, the next call returns this same texture.
    StoreUserImage(placeholder);
    return placeholder;
}

void GameCenterPlatform_Internal_LoadFriends()
{
    if (!Authenticated())
    {
        // Called directly, not queued: the managed callback runs before this internal call
        // returns.
        CallGameCenterMethod("FriendsCallbackWrapper", 0);
        return;
    }
    GameKit::LocalPlayer::loadFriends([](const std::vector<std::string>& ids, const GameKit::Error&) {
        RunOnMainThread([ids] { LoadUsersWithCondition(ids, true); });
    });
}

// The array is turned into native strings before the request, so no managed reference has to
// outlive this call.
void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr ids) { LoadUsersWithCondition(Identifiers(ids), false); }

void GameCenterPlatform_Internal_LoadAchievementDescriptions()
{
    GameKit::loadAchievementDescriptions([](const std::vector<GameKit::AchievementDescription>& list,
                                            const GameKit::Error& error) {
        RunOnMainThread([list, error] {
            if (error)
            {
                ConsolePrintf("Failed to load achievement descriptions %s\n", error->c_str());
                // Two entries, delivered in this order by two Dispatch calls: the list is emptied
                // first, then the script is told.
                GameCenterCallbackQueue::Push("ClearAchievementDescriptions", 0);
                GameCenterCallbackQueue::PushNoArgument("TriggerAchievementDescriptionCallback");
                return;
            }
            const int32_t n = static_cast<int32_t>(list.size());
            CallGameCenterMethod("ClearAchievementDescriptions", n);
            auto done = std::make_shared<int32_t>(0);
            for (int32_t i = 0; i < n; ++i)
            {
                const GameKit::AchievementDescription& d = list[static_cast<size_t>(i)];
                // The third field, the image, is null for now; SetAchievementDescriptionImage
                // supplies it later by index.
                GcAchievementDescriptionData record{Text(d.identifier), Text(d.title), nullptr,
                                                    Text(d.achievedDescription), Text(d.unachievedDescription),
                                                    d.hidden ? 1 : 0, d.maximumPoints};
                CallGameCenterMethod("SetAchievementDescription", [&](ScriptingInvocation& call) {
                    call.AddStruct(&record);
                    call.AddInt(i);
                });
                GameKit::loadAchievementImage(d.identifier, [i, n, done](const std::string& png, const GameKit::Error& failed) {
                    RunOnMainThread([i, n, done, png, failed] {
                        // A failed image is not sent, but it is counted below, so the closing
                        // callback still comes once all n requests have ended.
                        if (!failed)
                        {
                            ScriptingObjectPtr texture = MakeTexture(png);
                            CallGameCenterMethod("SetAchievementDescriptionImage", [&](ScriptingInvocation& call) {
                                call.AddObject(texture);
                                call.AddInt(i);
                            });
                        }
                        if (++*done == n)
                            GameCenterCallbackQueue::PushNoArgument("TriggerAchievementDescriptionCallback");
                    });
                });
            }
            // An empty list starts no image request, so the callback is queued here.
            if (n == 0)
                GameCenterCallbackQueue::PushNoArgument("TriggerAchievementDescriptionCallback");
        });
    });
}

// Answers with one array, which is empty after a failure. A successful load also replaces the
// cache that ReportProgress compares against; a failed one leaves it as it was.
void GameCenterPlatform_Internal_LoadAchievements()
{
    GameKit::loadAchievements([](const std::vector<GameKit::Achievement>& list, const GameKit::Error& error) {
        RunOnMainThread([list, error] {
            std::vector<GcAchievementData> records;
            if (error)
                ConsolePrintf("Failed to load achievements %s\n", error->c_str());
            else
            {
                g_AchievementCache = CacheOf(list);
                for (size_t i = 0; i < list.size(); ++i)
                {
                    ConsolePrintf("Nr %d: %s - %d - %lld\n", static_cast<int>(i), list[i].identifier.c_str(),
                                   list[i].completed() ? 1 : 0, static_cast<long long>(list[i].lastReportedDate));
                    records.push_back(AchievementRecord(list[i]));
                }
            }
            ScriptingArrayPtr array = RecordArray("GcAchievementData", records);
            CallGameCenterMethod("AchievementCallbackWrapper", [&](ScriptingInvocation& call) { call.AddObject(array); });
        });
    });
}

void GameCenterPlatform_Internal_ReportProgress(ScriptingStringPtr identifier, double percent)
{
    const std::string id = Utf8(identifier);
    // With a cache the report is decided at once; otherwise the list is loaded first and the
    // report follows in the completion.
    if (g_AchievementCache)
        return ReportProgressWithCache(percent, id);
    GameKit::loadAchievements([id, percent](const std::vector<GameKit::Achievement>& list, const GameKit::Error& error) {
        RunOnMainThread([id, percent, list, error] {
            if (error)
            {
                // Nothing is reported without the cache; the script still hears back.
                GameCenterCallbackQueue::Push("ProgressCallbackWrapper", 0);
                return;
            }
            // Two reports made before any cache exists both start a load. The first completion
            // fills the cache and records its progress; the second must keep that cache, as its
            // own list may lack the progress just noted.
            if (!g_AchievementCache)
                g_AchievementCache = CacheOf(list);
            ReportProgressWithCache(percent, id);
        });
    });
}

void GameCenterPlatform_Internal_ResetAllAchievements()
{
    GameKit::resetAchievements([](const GameKit::Error& error) {
        const int32_t ok = error ? 0 : 1;
        // Clearing the map leaves the optional filled, so the next report goes ahead without
        // another load.
        RunOnMainThread([ok] {
            // The service has forgotten every achievement: a cache kept past the reset would
            // hold back a later report of a lower value as already sent.
            if (ok && g_AchievementCache)
                g_AchievementCache->clear();
            GameCenterCallbackQueue::Push("TriggerResetAchievementCallback", ok);
        });
    });
}

// Only achievements first cached by a later report pick this up; those already in the cache keep
// their setting.
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool on) { g_ShowCompletionBanner = on; }

void GameCenterPlatform_Internal_ReportScore(int64_t score, ScriptingStringPtr category)
{
    GameKit::Score s;
    s.category = Utf8(category);
    s.value = score;
    GameKit::reportScore(s, [](const GameKit::Error& error) {
        // The script learns success or failure only, as 1 or 0; the error text is not passed on.
        const int32_t ok = error ? 0 : 1;
        RunOnMainThread([ok] { GameCenterCallbackQueue::Push("ScoreCallbackWrapper", ok); });
    });
}

// The ownerless load: the null owner below sends the result to ScoreLoaderCallbackWrapper.
void GameCenterPlatform_Internal_LoadScores(ScriptingStringPtr category)
{
    auto board = std::make_shared<GameKit::Leaderboard>();
    board->category = Utf8(category);
    board->timeScope = 2;
    // Asks for a single entry, starting at position 1.
    board->rangeLocation = 1;
    board->rangeLength = 1;
    LoadLeaderboardScores(board, nullptr);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    // Closing the screen is only logged; no managed callback follows.
    GameKit::showAchievementsScreen([] { ConsolePrintf("Game Center: achievements screen closed\n"); });
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameKit::showLeaderboardScreen(std::string(), 2, [] { ConsolePrintf("Game Center: leaderboard screen closed\n"); });
}

void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr category, int32_t timeScope)
{
    GameKit::showLeaderboardScreen(Utf8(category), timeScope,
                                   [] { ConsolePrintf("Game Center: leaderboard screen closed\n"); });
}

// --- Internal-call bodies: GcLeaderboard ---

void GcLeaderboard_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from,
                                       int32_t count, int32_t playerScope, int32_t timeScope)
{
    // Runs before the category is converted, so a null `self` raises before anything is loaded.
    GcLeaderboardRecord* record = NewRecord(self, std::make_shared<GameKit::Leaderboard>());
    ConfigureAndLoad(record, Utf8(category), from, count, playerScope, timeScope);
}

void GcLeaderboard_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t timeScope,
                                                ScriptingArrayPtr ids)
{
    // The players are fixed when the leaderboard is constructed; the other load sets only
    // category, scopes and range.
    GcLeaderboardRecord* record = NewRecord(self, std::make_shared<GameKit::Leaderboard>(Identifiers(ids)));
    // The script gives no range for this call, so it is fixed at ten entries from position 1, with
    // a player scope of 0.
    ConfigureAndLoad(record, Utf8(category), 1, 10, 0, timeScope);
}

// Without a record (no load yet, or disposed) nothing is loading.
bool GcLeaderboard_Loading(ScriptingObjectPtr self)
{
    GcLeaderboardRecord* record = RecordOf(self);
    return record != nullptr && record->leaderboard->isLoading();
}

// Afterwards Loading reports false, and a new load may follow, as it makes a new record.
void GcLeaderboard_Dispose(ScriptingObjectPtr self) { FreeRecord(self); }

// Declares one static object per body, whose construction registers the call. Its name is pasted
// from the function's, so registering one function twice here would not compile.
#define GC_BODY(name, function) InternalCallBody s_##function("MovraEngine.SocialPlatforms.GameCenter." name, tressel::InternalCallOf<&function>())
GC_BODY("GameCenterPlatform::Internal_Authenticate", GameCenterPlatform_Internal_Authenticate);
GC_BODY("GameCenterPlatform::Internal_Authenticated", GameCenterPlatform_Internal_Authenticated);
GC_BODY("GameCenterPlatform::Internal_UserName", GameCenterPlatform_Internal_UserName);
GC_BODY("GameCenterPlatform::Internal_UserID", GameCenterPlatform_Internal_UserID);
GC_BODY("GameCenterPlatform::Internal_Underage", GameCenterPlatform_Internal_Underage);
GC_BODY("GameCenterPlatform::Internal_UserImage", GameCenterPlatform_Internal_UserImage);
GC_BODY("GameCenterPlatform::Internal_LoadFriends", GameCenterPlatform_Internal_LoadFriends);
GC_BODY("GameCenterPlatform::Internal_LoadAchievementDescriptions", GameCenterPlatform_Internal_LoadAchievementDescriptions);
GC_BODY("GameCenterPlatform::Internal_LoadAchievements", GameCenterPlatform_Internal_LoadAchievements);
GC_BODY("GameCenterPlatform::Internal_ReportProgress", GameCenterPlatform_Internal_ReportProgress);
GC_BODY("GameCenterPlatform::Internal_ReportScore", GameCenterPlatform_Internal_ReportScore);
GC_BODY("GameCenterPlatform::Internal_LoadScores", GameCenterPlatform_Internal_LoadScores);
GC_BODY("GameCenterPlatform::Internal_ShowAchievementsUI", GameCenterPlatform_Internal_ShowAchievementsUI);
GC_BODY("GameCenterPlatform::Internal_ShowLeaderboardUI", GameCenterPlatform_Internal_ShowLeaderboardUI);
GC_BODY("GameCenterPlatform::Internal_ShowSpecificLeaderboardUI", GameCenterPlatform_Internal_ShowSpecificLeaderboardUI);
GC_BODY("GameCenterPlatform::Internal_LoadUsers", GameCenterPlatform_Internal_LoadUsers);
GC_BODY("GameCenterPlatform::Internal_ResetAllAchievements", GameCenterPlatform_Internal_ResetAllAchievements);
GC_BODY("GameCenterPlatform::Internal_ShowDefaultAchievementBanner", GameCenterPlatform_Internal_ShowDefaultAchievementBanner);
GC_BODY("GcLeaderboard::Internal_LoadScores", GcLeaderboard_Internal_LoadScores);
GC_BODY("GcLeaderboard::Internal_LoadScoresWithUsers", GcLeaderboard_Internal_LoadScoresWithUsers);
GC_BODY("GcLeaderboard::Loading", GcLeaderboard_Loading);
GC_BODY("GcLeaderboard::Dispose", GcLeaderboard_Dispose);
#undef GC_BODY

// The frame's delivery is installed with the bodies.
struct InstallDispatch
{
    // Runs during static initialisation, so the hook is set before SetUpPlayer, which sets it
    // again.
    InstallDispatch() { GetEngineModuleHooks().gameCenterDispatch = &GameCenterCallbackQueue::Dispatch; }
} s_InstallDispatch;
} // namespace

namespace GameCenterCallbackQueue
{
// Can be called from any thread; nothing managed runs here, delivery is left to Dispatch.
void Push(const char* method, int32_t argument)
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    g_Queue.push_back({method, argument});
}

void PushNoArgument(const char* method) { Push(method, kNoArgument); }

// Delivers at most one queued answer, so three waiting answers need three calls.
void Dispatch()
{
    // Comes first because this work often pushes answers; with an empty queue, such an answer goes
    // out in this same call.
    GameCenterBindings::RunMainThreadWork();
    Entry entry{nullptr, 0};
    // The entry is taken out before its call: a script that queues from the callback would
    // otherwise wait on this lock for ever.
    {
        std::lock_guard<std::mutex> lock(g_QueueLock);
        if (g_Queue.empty())
            return;
        entry = g_Queue.front();
        g_Queue.pop_front();
    }
    if (entry.method != nullptr)
        CallGameCenterMethod(entry.method, entry.argument);
}

// Counts queued answers only; stored main-thread work is not included.
size_t Size()
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    return g_Queue.size();
}

// Discards answers and stored work without running them, so scripts waiting for them hear nothing.
void Clear()
{
    std::lock_guard<std::mutex> lock(g_QueueLock);
    g_Queue.clear();
    g_MainWork.clear();
}
} // namespace GameCenterCallbackQueue

namespace GameCenterBindings
{
void SetUpPlayer(const std::string& dataFolder)
{
    GetEngineModuleHooks().gameCenterDispatch = &GameCenterCallbackQueue::Dispatch;
    // The description of the service is read from the data folder, while the state file lies in
    // the library folder: a data folder of "/app/Data" gives "/app/Data/Raw/gamekit/world.json".
    const std::string world = dataFolder + "/Raw/gamekit/world.json";
    std::string error;
    // A failed load is logged and start-up goes on.
    if (!GameKit::LoadWorld(world, GetLibraryPath() + "/gamekit-state.json", error))
        ConsolePrintf("Game Center: not available (%s)\n", error.c_str());
}

// On the main thread the work runs before this returns, ahead of work stored earlier by other
// threads. From another thread it is stored and waits for the next Dispatch.
void RunOnMainThread(std::function<void()> work)
{
    if (CurrentThreadIsMainThread())
    {
        work();
        return;
    }
    std::lock_guard<std::mutex> lock(g_QueueLock);
    g_MainWork.push_back(std::move(work));
}

// Runs the stored work in order of arrival and tells whether there was any.
bool RunMainThreadWork()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(g_QueueLock);
        // Takes the whole batch under the lock and runs it after release, so the work itself may
        // push answers. Work stored meanwhile lands in the emptied list and waits for the next
        // call.
        work.swap(g_MainWork);
    }
    for (std::function<void()>& w : work)
        w();
    return !work.empty();
}

void ResetForTesting()
{
    // Must come first: a completion still running could otherwise store new work after the queues
    // were cleared.
    GameKit::WaitIdle();
    GameCenterCallbackQueue::Clear();
    // The handle is freed before the record is dropped, since the record holds its only number.
    if (g_Record && g_Record->image != 0)
        ScriptApi::FreeGCHandle(g_Record->image);
    g_Record.reset();
    g_AchievementCache.reset();
    g_ShowCompletionBanner = false;
}
} // namespace GameCenterBindings

// Empty on purpose of linking: referring to it brings in this file, and the static objects above
// do the registering.
void RegisterGameCenterBindings() {}
