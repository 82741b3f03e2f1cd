#pragma once
// AssetLoader: the one place through which the game loads its assets. Every asset is the
// main asset of its own bundle in the file packages. The loader keeps one BundleEntry per
// bundle name, serves live assets from a weak cache, joins requests for a bundle already
// loading, loads dependencies first, re-binds shaders and textures of material and prefab
// bundles, counts references of requests in flight, keeps bundles until they are unloaded
// or swept from the idle list, and keeps an optional profile. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/app/assets/AssetEngine.h"
#include "game/app/assets/BundleSources.h"
#include "game/ui-toolkit/ValueHolders.h"

namespace Game::Assets
{
typedef std::function<void(ObjectRef)> AssetCallback;

struct BundleEntry
{
    std::string name;
    std::weak_ptr<EngineObject> assetRef;
    BundleRef bundle;
    HeaderRef header;
    bool fromFile = false;
    bool loading = false;
    int32_t waiters = 0;
    std::vector<AssetCallback> pendingCallbacks;
    bool hasPending = false;
    int32_t refCount = 0;
    BundleEntry* prev = nullptr;
    BundleEntry* next = nullptr;
    int32_t lastUsedFrame = 0;

    ObjectRef GetCachedAsset() const;
    ObjectRef GetCachedAssetIfIdle() const { return loading ? nullptr : GetCachedAsset(); }
    bool BundleLoaded() const { return bundle && bundle->Alive(); }
    void SetBundle(BundleRef b);
    void UnloadBundle();
    void UnloadIfAssetGone();
    void Release();
    void DecrementRef();
    bool IsLinked() const { return prev != nullptr || next != nullptr; }
};

class AssetLoader
{
public:
    inline static const char* const MainAssetName = "main";
    inline static const char* const kShaderMarker = "__shader__";
    inline static const char* const kBindMarker = "__bind__";
    inline static const char* const kQueueName = "AssetLoaderQueue";
    static constexpr int32_t kIdleFrames = 20;
    static constexpr int32_t kIdleListFloor = 30;
    static constexpr float kSweepSeconds = 1.359f;

    static AssetLoader& get_Instance();
    static bool HasInstance();
    // Drops the instance and every static (tests; the restart path uses UnloadAll).
    static void ResetForTests();

    void LoadAsync(const std::string& name, bool readSync, bool createImmediate, int32_t mode, AssetCallback callback);
    static void LoadAsyncStatic(const std::string& name, bool readSync, bool createImmediate, AssetCallback callback);
    void LoadAsyncWithTarget(const std::string& name, bool readSync, bool createImmediate, AssetCallback callback);
    ObjectRef LoadNow(const std::string& name);
    ObjectRef LoadNowAndUnload(const std::string& name);
    void LoadAsyncMany(const std::vector<std::string>& names, bool readSync, bool createImmediate,
                       std::function<void(std::vector<ObjectRef>)> callback);
    ObjectRef TryGetCached(const std::string& name, int32_t mode, BundleEntry** entry);
    // A name without an entry throws std::out_of_range (a key error).
    void Unload(const std::string& name);
    void UnloadAll();
    static void RunOnLoaderQueue(MainThreadQueue::Action action);
    // Drops the actions waiting on the loader queue (the shut-down, BundleSources::Shutdown).
    static void DropQueuedActions();
    void CheckCachedType(const std::string& name, AssetKind kind, int32_t number);
    static bool ShouldCacheToDisk(const std::string& name);
    static std::string NormalizeName(const std::string& name);

    // Statistics and checks.
    bool CheckBundle(const std::string& name, const std::string& context);
    int32_t CountLiveAssets() const;
    int32_t CountLoadedBundles() const;
    int32_t CountPinnedAssets() const { return static_cast<int32_t>(pinnedAssets.size()); }
    bool IsResident(const std::string& name) const;
    static void AddDiskCacheName(const std::string& name);
    void UnloadUnusedBundles();
    static void Pause() { ++pauseCount; }
    static void Resume() { --pauseCount; }
    static bool IsBusy() { return inFlightCount > 0; }
    static void LogCounters();
    void LogLoadedBundles() const;
    void LogLiveAssets() const;
    int32_t CountMatchingAssets(const std::function<bool(const ObjectRef&)>& predicate) const;
    static void SetProfiling(bool enable, bool echo);
    static std::string GetProfileLog() { return profileLog.str(); }

    // Profiling.
    static void ProfileLog(const std::string& text);
    static void ProfileBundleBegin();
    static void ProfileBundleEnd(const std::string& name);
    static void ProfileCacheHit(const std::string& name);

    // Dependency and asset stages.
    bool MaterialBindingsIntact(BundleEntry& entry);
    bool RefreshCachedMaterial(BundleEntry& entry);
    static void ReapplyMaterialProperties(const ObjectRef& object);
    static bool TryEnterSpecialLoad();
    static ObjectRef FindByChildPath(const ObjectRef& root, const std::vector<int16_t>& path);

    // Idle sweep (one pass; the coroutine repeats it every kSweepSeconds).
    void IdleSweepPass();
    bool ShouldUnloadIdle(const BundleEntry& entry, int32_t frame) const;

    BundleEntry* Find(const std::string& name);
    int32_t LruCount() const { return lruCount; }
    std::vector<std::string> IdleListNames() const;

    // Fields.
    std::map<std::string, std::unique_ptr<BundleEntry>> entries;
    std::set<std::string>& residentBundles;
    // Keyed by identity: engine objects are told apart by address, never by their equality.
    using EngineObjectComparer = XUI::IdentityComparer<EngineObject>;
    std::unordered_map<EngineObject*, ObjectRef, EngineObjectComparer, EngineObjectComparer> pinnedAssets;

    // Statics.
    static bool& specialLoadBusy;
    static bool& serializeSpecialLoads;
    static int32_t pauseCount;
    static int32_t inFlightCount;
    static bool profilingEnabled;
    static bool profilingEcho;
    static std::ostringstream profileLog;
    static double cacheHitStart, cacheHitTime, loadNowStart, loadNowTime, bundleCreateStart, bundleCreateTime;

    AssetLoader();
    ~AssetLoader();

private:
    struct Request;
    struct Stage;
    typedef std::shared_ptr<Request> RequestRef;

    void Request_(bool async, const std::string& name, bool readSync, bool createImmediate, int32_t mode,
                  AssetCallback callback, int32_t depth, std::vector<std::string> path);
    void StartRequest(const RequestRef& request);
    void OnBundleReady(const RequestRef& request, BundleRef bundle, HeaderRef header, bool fromFile);
    void OnBundleLoaded(const RequestRef& request, bool fresh, BundleRef bundle, HeaderRef header, bool assetAsync);
    void LoadMainAsset(const std::shared_ptr<Stage>& stage, ObjectRef preloaded);
    void OnAssetLoaded(const std::shared_ptr<Stage>& stage, ObjectRef asset);
    void BindMaterialDependencies(const std::shared_ptr<Stage>& stage, const std::vector<ObjectRef>& results);
    void BindPrefabRenderers(const std::shared_ptr<Stage>& stage, const std::vector<ObjectRef>& results);
    void CompleteEntry(BundleEntry& entry, ObjectRef asset);
    void RetainDependencies(BundleEntry& entry, std::set<BundleEntry*>& visited);
    void ReleaseReferences(BundleEntry& entry, std::set<BundleEntry*>& visited);
    void Touch(BundleEntry& entry, std::set<BundleEntry*>& visited);
    void UnloadWalk(const std::string& name, std::set<std::string>& visited);
    bool CheckBundleWalk(const std::string& name, const std::string& context, std::set<std::string>& path);
    BundleEntry& EntryOf(const std::string& name);
    void LruRemove(BundleEntry& entry);
    void LruAppend(BundleEntry& entry);
    void LruMoveToEnd(BundleEntry& entry);
    bool IsIdleManaged(const BundleEntry& entry) const;
    bool KeepsAsset(const BundleEntry& entry) const;
    bool IsProtectedFromUnload(const BundleEntry& entry) const;
    static void DeliverSafely(const std::string& name, const AssetCallback& callback, const ObjectRef& asset);
    static void BeginRequest() { ++inFlightCount; }
    static void EndRequest() { --inFlightCount; }
    static bool IsPaused() { return pauseCount > 0; }

    BundleEntry m_LruHead;
    BundleEntry m_LruTail;
    int32_t lruCount = 0;
    std::shared_ptr<bool> m_Alive;
};

// Installs the loader behind GameMain's calls (LoadAsyncWithTarget, UnloadAll); call once
// at start-up before GameMain starts.
void RegisterAssetLoader();
} // namespace Game::Assets
