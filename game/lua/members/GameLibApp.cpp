// Application, file and version members: GameMain's overlay and options, the data
// version state and install marker, loader and package profiling, the shake detector,
// and folders, which scripts may only touch under the data root and the cache folder.
#include <filesystem>
#include <functional>
#include <memory>

#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/PackageStreams.h"
#include "game/app/services/ServiceFrame.h"
#include "game/app/services/ShakeDetector.h"
#include "game/lua/LuaLog.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/gamelib/LuaRoutines.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/entities/TimerSet.h"

namespace Game
{
namespace fs = std::filesystem;

namespace
{
using namespace GameLibMembers;

// The one set of patcher hooks, built on first use. SetPatcherServices fills it,
// GetCurrentVersionText reads it, and PatcherHooks hands it out.
GameLibHooks::PatcherServices& Patcher()
{
    static GameLibHooks::PatcherServices services;
    return services;
}

// Looks the instance up on each call instead of caching it, so members that go through here raise
// an error, not a null access, when scripts call them before GameMain exists.
GameMain& Main()
{
    if (GameMain::instance == nullptr)
        throw std::runtime_error("GameLib: the game has not started");
    return *GameMain::instance;
}

int SetShowFps(lua_State* L)
{
    // Lua truth applies to the flags read this way: a missing argument, nil and false give false,
    // while anything else, even the number 0, gives true.
    Main().SetShowFps(::lua_toboolean(L, 1) != 0);
    return 0;
}

int SetShowDebugLabels(lua_State* L)
{
    Main().SetShowDebugLabels(::lua_toboolean(L, 1) != 0);
    return 0;
}

int AddDebugLabel(lua_State* L)
{
    // The four numbers of the rectangle come first on the stack and the text is fifth.
    GuiRect rect{LuaApi::lua_tofloat(L, 1), LuaApi::lua_tofloat(L, 2), LuaApi::lua_tofloat(L, 3),
                 LuaApi::lua_tofloat(L, 4)};
    Main().AddDebugLabel(TextArg(L, 5), rect);
    return 0;
}

int ClearDebugLabels(lua_State*)
{
    Main().ClearDebugLabels();
    return 0;
}

int ShowMemorySamples(lua_State*)
{
    // Only ever switches the samples on; no member registered here switches them off again.
    Main().SetShowMemorySamples(true);
    return 0;
}

int GetDataRoot(lua_State* L)
{
    // When not empty, this folder is also one of the two roots IsUnderWritableRoots accepts, so
    // paths a script builds below it pass that check.
    LuaApi::lua_pushstring(L, Main().dataRoot);
    return 1;
}

int IsOptionEOrDeviceFlag(lua_State* L)
{
    ::lua_pushboolean(L, Main().IsOptionEOrDeviceFlag());
    return 1;
}

int GetOptionD(lua_State* L)
{
    ::lua_pushboolean(L, Main().GetOptionD());
    return 1;
}

int GetSettingValue(lua_State* L)
{
    ::lua_pushnumber(L, Main().GetSettingValue());
    return 1;
}

int RequestRestart(lua_State*)
{
    // A static call, so it does not go through the null check in Main().
    GameMain::RequestRestart();
    return 0;
}

int EnableProfileFrames(lua_State*)
{
    Main().SetProfileFrames(true);
    return 0;
}

int DisableProfileFrames(lua_State*)
{
    Main().SetProfileFrames(false);
    return 0;
}

int DestroySplash(lua_State*)
{
    Main().DestroySplash();
    return 0;
}

// Lets the loader's requests go when dropped: a routine stopped before it finishes (its owner
// destroyed) must not leave every later load waiting.
struct AssetPauseHold
{
    AssetPauseHold() { GameLibHooks::Assets().pauseRequests(); }
    ~AssetPauseHold() { GameLibHooks::Assets().resumeRequests(); }
    // A copy would resume the requests a second time for a single pause, so the hold can only be
    // shared through a pointer.
    AssetPauseHold(const AssetPauseHold&) = delete;
    AssetPauseHold& operator=(const AssetPauseHold&) = delete;
};

// Holds new top-level asset requests back, waits for those already loading, unloads the
// assets nothing uses any more, then lets the requests go and calls the function.
int UnloadUnusedAssets(lua_State* L)
{
    // GameMain's routines: the callback's state closes with them, so the routine never
    // reaches a later state with this one's reference.
    const int32_t routines = GameMain::LuaRoutines();
    // Tested before the reference is taken, so this error leaves no entry behind in the registry.
    if (routines == 0)
        LuaRaiseMessage(L, "GameLib.UnloadUnusedAssets: no GameMain runs the routines of this member");
    ::lua_pushvalue(L, ::lua_gettop(L));
    // luaL_ref pops what it stores, so the line above pushes a copy of the last argument and the
    // caller's stack keeps its height. The shared pointer lets every copy of the routine's lambda
    // see the reference become NoRef once it is used.
    auto reference = std::make_shared<int32_t>(::luaL_ref(L, LUA_REGISTRYINDEX));
    auto routine = std::make_unique<LambdaRoutine>(
        [reference, hold = std::shared_ptr<AssetPauseHold>(), started = false,
         unloaded = std::function<bool()>()](LambdaRoutine&) mutable
        {
            // The pause begins with the first step, not when the routine is created. A routine
            // that is never stepped therefore never holds requests back.
            if (!hold && !started)
                hold = std::make_shared<AssetPauseHold>();
            if (!started)
            {
                // Returning true means step again next frame. With requests in flight on frame 1
                // and none on frame 2, the unload starts on frame 2 and the callback runs on frame
                // 3 at the earliest. Since new top-level requests are held back, the count can
                // drain to zero.
                if (GameLibHooks::Assets().requestsInFlight() > 0)
                    return true;
                unloaded = GameHost::Get().UnloadUnusedAssets();
                started = true;
                return true; // the unload finishes in a later frame at the earliest
            }
            // The host's answer is a poll that gives true once the unload is done; an empty one
            // counts as done, so the routine cannot wait on it forever.
            if (unloaded && !unloaded())
                return true;
            // Released before the callback, so assets the function asks for are not held back by
            // this routine's own pause. The started flag keeps a new hold from being made.
            hold.reset();
            FinishWithCallback(*reference, LuaCallbackTest::SkipNonFunction, true, nullptr);
            return false;
        });
    ServiceFrame::StartCoroutine(routines, std::move(routine));
    return 0;
}

int GetScheduledTimerCount(lua_State* L)
{
    ::lua_pushinteger(L, TimerSet::ScheduledCount());
    return 1;
}

int IsSecondaryLayerActive(lua_State* L)
{
    ::lua_pushboolean(L, FrameServices::get_Instance().PackageLayer1Used());
    return 1;
}

// Gives the script three results in the order version, first, second; the returned count must
// match the number of pushes.
int ReadDataVersionInfo(lua_State* L)
{
    const DataVersionService::Info info = DataVersionService::ReadInfo();
    LuaApi::lua_pushstring(L, info.version);
    LuaApi::lua_pushstring(L, info.first);
    LuaApi::lua_pushstring(L, info.second);
    return 3;
}

// Looks under the same dataRoot that WriteInstallMarker writes to, so the two members must keep
// using the same folder.
int HasInstallMarker(lua_State* L)
{
    ::lua_pushboolean(L, DataVersionService::HasMarker(Main().dataRoot));
    return 1;
}

int WriteInstallMarker(lua_State* L)
{
    DataVersionService::WriteMarker(Main().dataRoot, ::lua_toboolean(L, 1) != 0);
    return 0;
}

int IsDataVersionBehind(lua_State* L)
{
    ::lua_pushboolean(L, DataVersionService::IsBehind());
    return 1;
}

// Answers the version as dotted text, or "none" for the triple -1, 0, 0. For example 1, 4, 2 gives
// "1.4.2", while -1, 0, 5 is not the marker triple and gives "-1.0.5".
int GetCurrentVersionText(lua_State* L)
{
    int32_t v[3] = {-1, 0, 0};
    // An unset hook and a hook that answers false end the same way. The triple is set again
    // because a failing hook may already have written part of it.
    if (!Patcher().currentVersion || !Patcher().currentVersion(v))
        v[0] = -1, v[1] = 0, v[2] = 0;
    const bool invalid = v[0] == -1 && v[1] == 0 && v[2] == 0;
    LuaApi::lua_pushstring(L, invalid ? std::string("none")
                                      : std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]));
    return 1;
}

int SetLoadProfiling(lua_State* L)
{
    GameLibHooks::Assets().setProfiling(::lua_toboolean(L, 1) != 0, ::lua_toboolean(L, 2) != 0);
    return 0;
}

int GetLoadProfileLog(lua_State* L)
{
    LuaApi::lua_pushstring(L, GameLibHooks::Assets().getProfileLog());
    return 1;
}

int SetPackageTiming(lua_State* L)
{
    PackageStreams::SetTiming(::lua_toboolean(L, 1) != 0);
    return 0;
}

int GetPackageTimingReport(lua_State* L)
{
    std::unique_ptr<std::string> report = PackageStreams::TimingReport();
    // A null report reaches the script as an empty string, so it always gets a string and not nil.
    LuaApi::lua_pushstring(L, report ? *report : std::string());
    return 1;
}

int SetShakeParameters(lua_State* L)
{
    ShakeDetector::SetParameters(LuaApi::lua_tofloat(L, 1), LuaApi::lua_tofloat(L, 2), LuaApi::lua_tofloat(L, 3));
    return 0;
}

int EnsureFolderOf(lua_State* L)
{
    // Tests the exact type, so a number is refused even though Lua would convert it to text.
    if (::lua_type(L, 1) != LUA_TSTRING)
        LuaRaiseMessage(L, "GameLib.EnsureFolderOf: argument 1 must be a path");
    const fs::path path = TextArg(L, 1);
    // The parent folder is tested, and it may be a root itself: with the root /data, both
    // /data/a.txt and /data/sub/a.txt pass. A path ending in a separator, such as /data/sub/, has
    // /data/sub as its parent, so that folder is created too.
    if (!GameLibMembers::IsUnderWritableRoots(path.parent_path(), true))
        LuaRaiseMessage(L, "GameLib.EnsureFolderOf: the path is outside the game's folders");
    std::error_code ignored; // I/O, missing-folder and access errors are ignored
    fs::create_directories(path.parent_path(), ignored);
    return 0;
}

int DeleteFolder(lua_State* L)
{
    if (::lua_type(L, 1) != LUA_TSTRING)
        LuaRaiseMessage(L, "GameLib.DeleteFolder: argument 1 must be a path");
    const fs::path path = TextArg(L, 1);
    // Only an explicit false turns recursion off; a missing argument, nil or a value of another
    // type deletes the whole tree.
    const bool recursive = ::lua_type(L, 2) == LUA_TBOOLEAN ? ::lua_toboolean(L, 2) != 0 : true;
    // Passing false for allowRoot keeps the data root and the cache folder themselves from being
    // deleted; only folders below them qualify.
    if (!GameLibMembers::IsUnderWritableRoots(path, false))
        LuaRaiseMessage(L, "GameLib.DeleteFolder: the path is outside the game's folders");
    std::error_code ignored;
    // symlink_status does not follow links, so a link to a folder is left alone, as are plain
    // files and missing paths. None of these raises an error.
    if (!fs::is_directory(fs::symlink_status(path, ignored)))
        return 0;
    // Without recursion only an empty folder goes; a folder with contents stays, and the script is
    // not told.
    if (recursive)
        fs::remove_all(path, ignored);
    else
        fs::remove(path, ignored);
    return 0;
}

int EnsureServiceObjectA(lua_State*)
{
    ServiceObject::Ensure("GameLib: service object ready (A)");
    return 0;
}

int EnsureServiceObjectB(lua_State*)
{
    ServiceObject::Ensure("GameLib: service object ready (B)");
    return 0;
}

int ReturnFalse(lua_State* L)
{
    ::lua_pushboolean(L, 0);
    return 1;
}

int IgnoreText(lua_State* L)
{
    (void)TextArg(L, 1);
    return 0;
}

int DoNothing(lua_State*) { return 0; }
} // namespace

// Answers whether the path lies below the data root or the cache folder, or is one of them when
// allowRoot is true. Both sides are resolved first, then compared component by component.
bool GameLibMembers::IsUnderWritableRoots(const fs::path& path, bool allowRoot)
{
    std::error_code error;
    // Resolves links and dot-dot parts, so /data/../etc is judged as /etc. The weak form accepts a
    // path whose last parts do not exist yet, which EnsureFolderOf needs. A path that cannot be
    // resolved is refused.
    const fs::path target = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        return false;
    std::vector<std::string> roots;
    // Without a GameMain, or with an empty dataRoot, only the cache folder can count as a root.
    if (GameMain::instance != nullptr && !GameMain::instance->dataRoot.empty())
        roots.push_back(GameMain::instance->dataRoot);
    const std::string cache = GameHost::Get().TemporaryCachePath();
    if (!cache.empty())
        roots.push_back(cache);
    for (const std::string& rootText : roots)
    {
        std::error_code rootError;
        const fs::path root = fs::weakly_canonical(fs::absolute(rootText, rootError), rootError);
        // A root that cannot be resolved is passed over, and the remaining one can still match.
        if (rootError)
            continue;
        // Whole components are compared, not text: the root /data does not match /database, which
        // a plain prefix test would accept. After the loop t stands at the first target component
        // past the matched ones.
        auto r = root.begin(), t = target.begin();
        for (; r != root.end() && t != target.end() && *r == *t; ++r, ++t)
        {
        }
        // Every component of the root matched; an empty last component is a trailing separator.
        bool rootMatched = r == root.end() || (std::next(r) == root.end() && r->empty());
        if (!rootMatched)
            continue;
        // Empty components come from a trailing separator and do not count: for the root /data,
        // the target /data/ is still the root, while /data/x is deeper.
        bool deeper = false;
        for (; t != target.end(); ++t)
            if (!t->empty())
                deeper = true;
        if (deeper || allowRoot)
            return true;
    }
    return false;
}

// Merges instead of replacing: an unset entry keeps the hook already stored. Callers can supply
// their hooks in separate calls, but cannot clear one this way.
void GameLibHooks::SetPatcherServices(const PatcherServices& services)
{
    if (services.currentVersion)
        Patcher().currentVersion = services.currentVersion;
    if (services.localVersion)
        Patcher().localVersion = services.localVersion;
    if (services.localPreviewText)
        Patcher().localPreviewText = services.localPreviewText;
    if (services.serverPreviewText)
        Patcher().serverPreviewText = services.serverPreviewText;
}

// Refers to the live set, so hooks installed later show through a reference taken earlier.
const GameLibHooks::PatcherServices& GameLibMembers::PatcherHooks() { return Patcher(); }

// Binds the script names to the functions above. Those have internal linkage, so a new member
// stays unreachable until it gets its own line here.
void GameLibMembers::InstallAppMembers()
{
    LuaGameLib::Implement("SetShowFps", &SetShowFps);
    LuaGameLib::Implement("SetShowDebugLabels", &SetShowDebugLabels);
    LuaGameLib::Implement("AddDebugLabel", &AddDebugLabel);
    LuaGameLib::Implement("ClearDebugLabels", &ClearDebugLabels);
    LuaGameLib::Implement("ShowMemorySamples", &ShowMemorySamples);
    LuaGameLib::Implement("GetDataRoot", &GetDataRoot);
    LuaGameLib::Implement("IsOptionEOrDeviceFlag", &IsOptionEOrDeviceFlag);
    LuaGameLib::Implement("GetOptionD", &GetOptionD);
    LuaGameLib::Implement("GetSettingValue", &GetSettingValue);
    LuaGameLib::Implement("RequestRestart", &RequestRestart);
    LuaGameLib::Implement("EnableProfileFrames", &EnableProfileFrames);
    LuaGameLib::Implement("DisableProfileFrames", &DisableProfileFrames);
    LuaGameLib::Implement("DestroySplash", &DestroySplash);
    LuaGameLib::Implement("UnloadUnusedAssets", &UnloadUnusedAssets);
    LuaGameLib::Implement("GetScheduledTimerCount", &GetScheduledTimerCount);
    LuaGameLib::Implement("IsSecondaryLayerActive", &IsSecondaryLayerActive);
    LuaGameLib::Implement("ReadDataVersionInfo", &ReadDataVersionInfo);
    LuaGameLib::Implement("HasInstallMarker", &HasInstallMarker);
    LuaGameLib::Implement("WriteInstallMarker", &WriteInstallMarker);
    LuaGameLib::Implement("IsDataVersionBehind", &IsDataVersionBehind);
    LuaGameLib::Implement("GetCurrentVersionText", &GetCurrentVersionText);
    LuaGameLib::Implement("SetLoadProfiling", &SetLoadProfiling);
    LuaGameLib::Implement("GetLoadProfileLog", &GetLoadProfileLog);
    LuaGameLib::Implement("SetPackageTiming", &SetPackageTiming);
    LuaGameLib::Implement("GetPackageTimingReport", &GetPackageTimingReport);
    LuaGameLib::Implement("SetShakeParameters", &SetShakeParameters);
    LuaGameLib::Implement("EnsureFolderOf", &EnsureFolderOf);
    LuaGameLib::Implement("DeleteFolder", &DeleteFolder);
    LuaGameLib::Implement("EnsureServiceObjectA", &EnsureServiceObjectA);
    LuaGameLib::Implement("EnsureServiceObjectB", &EnsureServiceObjectB);
    LuaGameLib::Implement("ReturnFalse", &ReturnFalse);
    LuaGameLib::Implement("IgnoreText", &IgnoreText);
    LuaGameLib::Implement("DoNothing", &DoNothing);
}
} // namespace Game
