#pragma once
// The GameLib members of the assets, motions, timers, clocks, binary messages,
// application, record files, diagnostics and versions groups. RegisterGameLibMembers
// installs them into LuaGameLib (before LuaGameLib::Register runs). Services that live
// above this library are reached through the hooks below, which the player's start-up
// (RegisterGameMainBehaviour, RegisterEngineGameLibMembers) installs; each has a stand-in
// that logs or answers neutrally for tests and tools that run the members without the
// engine.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/lua/LuaApi.h"
#include "platform/tressel/Object.h"

namespace Game
{
// Installs the members and the file reader of the game systems' settings files.
void RegisterGameLibMembers();

namespace GameLibHooks
{
// The asset loader's operations beyond its current face, and how a delivered asset
// becomes the managed object Lua receives.
struct AssetServices
{
    std::function<void(const std::string& name, bool readSync, bool createImmediate,
                       const std::function<void(void*)>& callback)>
        loadAsyncStatic;
    // As above, with the name normalised and the bundle unloaded before delivery.
    std::function<void(const std::string& name, bool readSync, bool createImmediate,
                       const std::function<void(void*)>& callback)>
        loadAsyncWithTarget;
    std::function<void*(const std::string& name)> loadNow;
    std::function<void*(const std::string& name)> loadNowAndUnload;
    std::function<void()> logLoadedBundles;
    std::function<void(float seconds)> setBundleTimeBudget;
    std::function<void(bool enabled, bool echo)> setProfiling;
    std::function<std::string()> getProfileLog;
    // Loader entries whose cached asset is alive and passes the test.
    std::function<int32_t(const std::function<bool(tressel::Object*)>& test)> countMatchingAssets;
    std::function<tressel::Object*(void* asset)> toManaged;
    // The loader's gate: while paused, new top-level requests wait; the count is of the
    // top-level requests still loading.
    std::function<void()> pauseRequests;
    std::function<void()> resumeRequests;
    std::function<int32_t()> requestsInFlight;
};
// Unset entries keep their stand-ins.
void SetAssetServices(const AssetServices& services);
const AssetServices& Assets();
// The entries SetAssetServices was given (empty ones: the stand-in answers).
const AssetServices& InstalledAssetServices();

// The scene's lightmaps: (far, near) texture pairs, near null when it is far itself.
typedef std::vector<std::pair<tressel::Object*, tressel::Object*>> LightmapList;
void SetLightmapSink(std::function<void(const LightmapList&)> sink);
bool HasLightmapSink();
// The pairs of the last SetLightmaps, kept whether or not a sink is installed.
const LightmapList& CurrentLightmaps();

// The screen capture component: captures the whole screen into a JPG file named after the
// name and calls back once with (success, path). The stand-in reports failure.
typedef std::function<void(const std::string& name, std::function<void(bool, const std::string&)> done)>
    ScreenCapture;
void SetScreenCapture(ScreenCapture capture);
bool HasScreenCapture();

// The patcher bridge: the current and local versions (major, minor, build; invalid is
// (-1, 0, 0)) and the preview texts. Stand-ins answer the invalid version and "".
struct PatcherServices
{
    std::function<bool(int32_t out[3])> currentVersion;
    std::function<bool(int32_t out[3])> localVersion;
    std::function<std::string()> localPreviewText;
    std::function<std::string()> serverPreviewText;
};
void SetPatcherServices(const PatcherServices& services);

// The game's object cache as the cache members reach it, in managed objects. Without
// services the members answer as an empty cache that keeps nothing.
struct ObjectCacheServices
{
    // Takes the oldest object of the key; false when the key holds none.
    std::function<bool(const std::string& key, tressel::Object*& object, tressel::Object*& extra)> take;
    // False when the object is not an engine object (nothing is stored).
    std::function<bool(const std::string& key, tressel::Object* object, tressel::Object* extra)> put;
    std::function<int32_t(int32_t n)> trim;
    std::function<void()> clear;
    std::function<int32_t()> count;
    std::function<void(int32_t capacity)> setCapacity;
    std::function<void(float seconds)> setExpiry;
    // Whether a managed engine object is alive (the extra object is handed back only then).
    std::function<bool(tressel::Object* object)> isAlive;
};
void SetObjectCacheServices(const ObjectCacheServices& services);
const ObjectCacheServices& InstalledObjectCacheServices();

// UI toolkit: shortens the inactive draw-call pool to n entries.
void SetDrawCallPoolTrimmer(std::function<void(int32_t n)> trimmer);
bool HasDrawCallPoolTrimmer();
// Managed heap in use as the engine's profiler reports it (stand-in: the collector's).
void SetUsedHeapSource(std::function<double()> source);
bool HasUsedHeapSource();
// Where custom events go. The default, the JSON-lines recorder, is the platform's analytics
// service itself: the hook is a test seam.
void SetCustomEventSink(
    std::function<void(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields)>
        sink);
// How the process ends: unset, the process kills itself or exits with the code (a test seam
// over those defaults; they never return in the game).
void SetProcessEnders(std::function<void()> kill, std::function<void(int32_t code)> exit);
} // namespace GameLibHooks

namespace GameLibMembers
{
// The library's shared text of the object-argument error.
inline constexpr const char* kObjectError = "GameLib: the argument is not a live object";
// The record and report files, appended to GameMain's dataRoot.
inline constexpr const char* kRecordFileName = "/protocol_record.bin";
inline constexpr const char* kRecordReportName = "/protocol_record.txt";
inline constexpr const char* kStatisticsReportName = "/message_statistics.txt";
inline constexpr const char* kHandlesByTypeName = "/lua_handles_by_type.txt";
inline constexpr const char* kHandlesByKeyName = "/lua_handles_by_key.txt";
inline constexpr const char* kProtectedCallOk = "ok";

// The member groups (each installs its members with LuaGameLib::Implement).
void InstallAssetMembers();
void InstallMotionMembers();
void InstallTimeMembers();
void InstallClockMembers();
void InstallMessageMembers();
void InstallRecordMembers();
void InstallAppMembers();
void InstallDiagnosticsMembers();
void InstallVersionMembers();
void InstallCacheMembers();
void InstallTextMembers();
// MarkupLib, registered right after GameLib.
void InstallMarkupLib();

// Shared argument reading.
// The store's object at the index, or the object-argument error.
tressel::Object* ObjectArg(lua_State* L, int index);
// The game object behind the argument, or the object-argument error.
tressel::Object* GameObjectArg(lua_State* L, int index);
// The text of the value, "" when it has none.
std::string TextArg(lua_State* L, int index);
// GameMain's dataRoot ("" before start).
std::string DataRoot();
// Whether the path lies under GameMain's data root or the cache folder (canonical
// prefix); the root itself only when allowRoot.
bool IsUnderWritableRoots(const std::filesystem::path& path, bool allowRoot);
const GameLibHooks::PatcherServices& PatcherHooks();
// Reset of the library's static state between tests.
void ResetForTests();
} // namespace GameLibMembers
} // namespace Game
