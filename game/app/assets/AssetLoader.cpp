/*
 * Loads the main asset of a named bundle after the bundles it depends on, and delivers it through
 * callbacks. A request runs from Request_ through StartRequest, OnBundleLoaded, its dependency
 * requests, a binding step for materials and prefabs, LoadMainAsset and OnAssetLoaded to
 * CompleteEntry, which calls everyone waiting. The shared state is one BundleEntry per normalized
 * name, with the bundle, a weak reference to the asset and a count of the requests using it.
 * Pinned assets, resident bundles and the idle list decide what outlives a request. Deferred work
 * checks a weak alive flag before it touches the entries.
 */
#include "game/app/assets/AssetLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "game/app/AppLog.h"
#include "game/app/GameHost.h"
#include "game/app/GameMain.h"
#include "game/app/services/AppServices.h"

namespace Game::Assets
{
namespace
{
// Main assets of bundles with these endings pass the special-load gate in LoadMainAsset, but only
// while serializeSpecialLoads is set.
const char* const kSpecialSuffixes[] = {"_scene", "_terrain", "_lightmap", "_navmesh"};

double Realtime() { return GameHost::Get().RealtimeSinceStartup(); }
int32_t FrameCount() { return GameHost::Get().FrameCount(); }

std::mutex g_DiskNamesLock; // read by the package reader thread
std::set<std::string>& DiskCacheNames()
{
    static std::set<std::string> names;
    return names;
}

std::unique_ptr<AssetLoader>& Instance()
{
    static std::unique_ptr<AssetLoader> instance;
    return instance;
}
// Entries dropped by UnloadAll while a load may still be in flight for them.
std::vector<std::unique_ptr<BundleEntry>>& Retired()
{
    static std::vector<std::unique_ptr<BundleEntry>> retired;
    return retired;
}
// Never destroyed, as the bundle queue: the shut-down empties it (BundleSources::Shutdown).
std::unique_ptr<MainThreadQueue>& LoaderQueue()
{
    static auto* queue = new std::unique_ptr<MainThreadQueue>();
    return *queue;
}

// Takes seconds: 0.0125 gives "12.50 ms".
std::string Ms(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1000.0);
    return text;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const char* KindName(AssetKind kind)
{
    switch (kind)
    {
    case AssetKind::GameObject: return "GameObject";
    case AssetKind::Material: return "Material";
    case AssetKind::Shader: return "Shader";
    case AssetKind::Texture: return "Texture";
    case AssetKind::Renderer: return "Renderer";
    case AssetKind::Other: break;
    }
    return "Object";
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The length test comes first because the subtraction is unsigned and would wrap round for a
    // text shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

// ---- BundleEntry ----

ObjectRef BundleEntry::GetCachedAsset() const
{
    // The entry holds its asset weakly, so this is null once the last owner has let go. It is also
    // null while a reference remains but the engine object has been destroyed.
    ObjectRef asset = assetRef.lock();
    return IsAlive(asset) ? asset : nullptr;
}

// Takes over a bundle and releases a different one held before. Setting the same bundle again
// leaves it loaded, which matters when OnBundleLoaded runs for a bundle the entry already has.
void BundleEntry::SetBundle(BundleRef b)
{
    if (bundle && bundle != b)
        bundle->Unload(false);
    bundle = std::move(b);
}

// Unload(false) leaves loaded objects alone, so a delivered asset stays usable and GetCachedAsset
// can still find it without its bundle.
void BundleEntry::UnloadBundle()
{
    if (bundle)
        bundle->Unload(false);
    bundle.reset();
}

void BundleEntry::UnloadIfAssetGone()
{
    if (!GetCachedAsset())
        UnloadBundle();
}

// Drops the bundle and the asset reference. The header and the reference count stay as they are.
void BundleEntry::Release()
{
    UnloadBundle();
    assetRef.reset();
}

void BundleEntry::DecrementRef()
{
    // A count below zero would mean more releases than requests. It is logged and held at 0, since
    // the unload tests compare with exactly 0.
    if (refCount <= 0)
    {
        AppLog::Error("Bundle reference count below zero: " + name);
        refCount = 0;
        return;
    }
    --refCount;
}

// ---- Records ----

struct AssetLoader::Request
{
    AssetCallback callback;
    std::string name;
    // Not owned. UnloadAll moves entries with a running load to Retired instead of freeing them,
    // which keeps this pointer valid.
    BundleEntry* entry = nullptr;
    // 0 asks for the asset alone, so a live cached one is enough. From 1 up the bundle must be
    // loaded too; dependencies that are not bound to anything use 2.
    int32_t mode = 0;
    bool async = false;
    bool readSync = false;
    bool createImmediate = false;
    // 0 for a caller's request, one more for each step down the dependencies. Only depth 0 calls
    // BeginRequest and EndRequest, waits for a pause and gives the references back.
    int32_t depth = 0;
    std::vector<std::string> path; // the requests this one is a dependency of
};

// What the later steps of one load need, shared by the dependency callbacks and the queued routine
// so that it lives until the last of them has run.
struct AssetLoader::Stage
{
    RequestRef request;
    HeaderRef header;
    // True when the bundle was loaded for this request, false when the entry already had it. A
    // fresh bundle's asset is loaded again even if an older copy is still alive.
    bool fresh = false;
    bool assetAsync = false;
    BundleRef bundle;
};

// ---- Statics ----

bool& AssetLoader::specialLoadBusy = ::Game::AssetLoader::specialLoadBusy;
// This and the flag above are references to the variables of the outer AssetLoader, so a change on
// either side is seen by both.
bool& AssetLoader::serializeSpecialLoads = ::Game::AssetLoader::serializeSpecialLoads;
int32_t AssetLoader::pauseCount = 0;
int32_t AssetLoader::inFlightCount = 0;
bool AssetLoader::profilingEnabled = false;
bool AssetLoader::profilingEcho = false;
std::ostringstream AssetLoader::profileLog;
// All in seconds. A negative cacheHitStart means that no start was taken.
double AssetLoader::cacheHitStart = 0, AssetLoader::cacheHitTime = 0, AssetLoader::loadNowStart = 0,
       AssetLoader::loadNowTime = 0, AssetLoader::bundleCreateStart = 0, AssetLoader::bundleCreateTime = 0;

// The first call creates the loader, and its constructor starts the idle sweep. HasInstance lets a
// caller ask without that effect.
AssetLoader& AssetLoader::get_Instance()
{
    if (!Instance())
        Instance() = std::make_unique<AssetLoader>();
    return *Instance();
}

bool AssetLoader::HasInstance() { return Instance() != nullptr; }

void AssetLoader::ResetForTests()
{
    // The loader goes first, which expires the alive flag, so routines still queued find it gone
    // and end.
    Instance().reset();
    Retired().clear();
    LoaderQueue().reset();
    {
        std::lock_guard<std::mutex> lock(g_DiskNamesLock);
        DiskCacheNames().clear();
    }
    ::Game::AssetLoader::ResidentBundles().clear();
    // The gate starts held: with serializeSpecialLoads on, a special load waits until this flag is
    // cleared.
    specialLoadBusy = true;
    serializeSpecialLoads = false;
    pauseCount = 0;
    inFlightCount = 0;
    profilingEnabled = false;
    profilingEcho = false;
    profileLog.str("");
    cacheHitStart = cacheHitTime = loadNowStart = loadNowTime = bundleCreateStart = bundleCreateTime = 0;
}

AssetLoader::AssetLoader()
    : residentBundles(::Game::AssetLoader::ResidentBundles()), m_Alive(std::make_shared<bool>(true))
{
    // Two sentinels bound the idle list, so linking and unlinking need no test for an empty list
    // or for its ends.
    m_LruHead.next = &m_LruTail;
    m_LruTail.prev = &m_LruHead;
    // The routine can outlive the loader. It holds the flag weakly, so it sees the flag expire and
    // stops instead of using a dangling this.
    std::weak_ptr<bool> alive = m_Alive;
    BundleSources::get_Queue().StartCoroutine(std::make_unique<LambdaRoutine>([this, alive](LambdaRoutine& self) {
        if (alive.expired())
            return false;
        IdleSweepPass();
        self.waitSeconds = kSweepSeconds;
        return true;
    }));
}

AssetLoader::~AssetLoader() { *m_Alive = false; }

// The form used as key for entries and resident bundles: UI\Icons\Sword becomes ui/icons/sword.
// Find and EntryOf compare as given, so names must pass through here first.
std::string AssetLoader::NormalizeName(const std::string& name)
{
    std::string out = Lower(name);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

BundleEntry* AssetLoader::Find(const std::string& name)
{
    auto it = entries.find(name);
    return it == entries.end() ? nullptr : it->second.get();
}

// For callers that treat a missing entry as an error; Find answers null instead.
BundleEntry& AssetLoader::EntryOf(const std::string& name)
{
    BundleEntry* entry = Find(name);
    if (!entry)
        throw std::out_of_range("The given key was not present in the dictionary: " + name);
    return *entry;
}

// ---- Public requests ----

void AssetLoader::LoadAsync(const std::string& name, bool readSync, bool createImmediate, int32_t mode,
                            AssetCallback callback)
{
    BundleEntry* entry = nullptr;
    // A usable cached asset is delivered before this call returns and takes no reference. A caller
    // must therefore be ready for its callback to run at once.
    ObjectRef asset = TryGetCached(name, mode, &entry);
    if (asset)
    {
        if (profilingEnabled)
            cacheHitStart = -1;
        std::set<BundleEntry*> path;
        // Marks the bundle and its dependencies as recently used, so that the idle sweep takes
        // others first.
        Touch(*entry, path);
        ProfileCacheHit(name);
        DeliverSafely(name, callback, asset);
        return;
    }
    if (profilingEnabled)
        ProfileLog("request " + name + " at " + std::to_string(Realtime()));
    Request_(true, name, readSync, createImmediate, mode, std::move(callback), 0, {});
}

void AssetLoader::LoadAsyncStatic(const std::string& name, bool readSync, bool createImmediate, AssetCallback callback)
{
    get_Instance().LoadAsync(name, readSync, createImmediate, 0, std::move(callback));
}

void AssetLoader::LoadAsyncWithTarget(const std::string& name, bool readSync, bool createImmediate,
                                      AssetCallback callback)
{
    const std::string normalized = NormalizeName(name);
    // By the time this callback runs, the request has given its references back. If no other
    // request uses the bundle, Unload finds a count of 0 and can release it before the caller sees
    // the asset.
    LoadAsync(normalized, readSync, createImmediate, 0, [this, normalized, callback](ObjectRef asset) {
        // An entry dropped by UnloadAll during the load is logged: raising would lose the delivery.
        try
        {
            Unload(normalized);
        }
        catch (const std::out_of_range& e)
        {
            AppLog::Warning(std::string("Unload after delivery: ") + e.what());
        }
        if (callback)
            callback(asset);
    });
}

// Null when the load fails, and also when delivery comes later than this call, as it can when the
// request joins a load already running or the asset goes through the queue while
// serializeSpecialLoads is set.
ObjectRef AssetLoader::LoadNow(const std::string& name)
{
    if (profilingEnabled)
        loadNowStart = Realtime();
    // The request may join a load in flight and deliver later: the store outlives this call.
    auto stored = std::make_shared<ObjectRef>();
    Request_(false, name, true, true, 0, [stored](ObjectRef asset) { *stored = std::move(asset); }, 0, {});
    if (profilingEnabled)
    {
        const double elapsed = Realtime() - loadNowStart;
        loadNowTime += elapsed;
        ProfileLog("load now " + name + " " + Ms(elapsed));
    }
    return *stored;
}

ObjectRef AssetLoader::LoadNowAndUnload(const std::string& name)
{
    // Unload looks the name up as given, so the normalized form has to be used for both calls.
    const std::string normalized = NormalizeName(name);
    ObjectRef asset = LoadNow(normalized);
    // A name left without an entry (empty, or dropped by UnloadAll) still returns what was loaded.
    try
    {
        Unload(normalized);
    }
    catch (const std::out_of_range& e)
    {
        AppLog::Warning(std::string("Unload after a load: ") + e.what());
    }
    return asset;
}

// Results keep the order of the names, whatever order the loads finish in, and a failed load
// leaves null in its place. An empty list makes no request, so the callback isn't called.
void AssetLoader::LoadAsyncMany(const std::vector<std::string>& names, bool readSync, bool createImmediate,
                                std::function<void(std::vector<ObjectRef>)> callback)
{
    struct Many
    {
        std::vector<ObjectRef> results;
        size_t remaining;
    };
    // The full count is set before the first request because cached assets are delivered inside
    // the loop. Counting up instead would let the first of three finish the whole set.
    auto many = std::make_shared<Many>(Many{std::vector<ObjectRef>(names.size()), names.size()});
    for (size_t i = 0; i < names.size(); ++i)
        LoadAsyncStatic(names[i], readSync, createImmediate, [many, i, callback](ObjectRef asset) {
            many->results[i] = std::move(asset);
            if (--many->remaining == 0 && callback)
                callback(many->results);
        });
}

// Answers null for an empty name, a mode of 1 or more, an entry still loading, or a material whose
// bindings are broken. The entry can be set through out even when the answer is null, so callers
// must test the asset.
ObjectRef AssetLoader::TryGetCached(const std::string& name, int32_t mode, BundleEntry** out)
{
    if (out)
        *out = nullptr;
    if (name.empty() || mode >= 1)
        return nullptr;
    BundleEntry* entry = Find(NormalizeName(name));
    if (!entry || entry->loading)
        return nullptr;
    if (out)
        *out = entry;
    ObjectRef asset = entry->GetCachedAsset();
    if (asset && asset->Kind() == AssetKind::Material && !RefreshCachedMaterial(*entry))
        return nullptr;
    return asset;
}

void AssetLoader::DropQueuedActions()
{
    if (LoaderQueue())
        LoaderQueue()->Clear();
}

void AssetLoader::RunOnLoaderQueue(MainThreadQueue::Action action)
{
    // The queue is made on first use, so DropQueuedActions has nothing to clear before that.
    if (!LoaderQueue())
    {
        LoaderQueue() = std::make_unique<MainThreadQueue>(kQueueName);
        LoaderQueue()->set_actionBudget(2);
    }
    LoaderQueue()->RunOrQueue(std::move(action));
}

// The name must already be normalized. The number is used only in the message.
void AssetLoader::CheckCachedType(const std::string& name, AssetKind kind, int32_t number)
{
    BundleEntry* entry = Find(name);
    ObjectRef asset = entry ? entry->GetCachedAsset() : nullptr;
    if (asset && asset->Kind() == kind)
        AppLog::Error("Cached asset " + name + " has type " + KindName(kind) + " (" + std::to_string(number) + ")");
}

// Compares the name as given, while AddDiskCacheName stores it in lower case. After adding
// "UI/Icon", only "ui/icon" is found.
bool AssetLoader::ShouldCacheToDisk(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_DiskNamesLock);
    return DiskCacheNames().count(name) != 0;
}

void AssetLoader::AddDiskCacheName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_DiskNamesLock);
    DiskCacheNames().insert(Lower(name));
}

// ---- Requests ----

void AssetLoader::DeliverSafely(const std::string& name, const AssetCallback& callback, const ObjectRef& asset)
{
    if (!callback)
        return;
    try
    {
        callback(asset);
    }
    catch (const std::exception& e)
    {
        AppLog::Warning("Asset callback failed: " + name);
        AppLog::Exception(e.what());
    }
    catch (...)
    {
        AppLog::Warning("Asset callback failed: " + name);
        AppLog::Exception("unknown exception");
    }
}

// Common entry for callers and for dependencies. It wraps the callback with the clean-up for its
// depth, then starts the request now or on the bundle queue. An empty name is answered with null
// at once and never reaches BeginRequest or an entry.
void AssetLoader::Request_(bool async, const std::string& name, bool readSync, bool createImmediate, int32_t mode,
                           AssetCallback callback, int32_t depth, std::vector<std::string> path)
{
    if (name.empty())
    {
        AppLog::Warning("Asset request without a bundle name");
        try
        {
            if (callback)
                callback(nullptr);
        }
        catch (...)
        {
        }
        return;
    }
    const std::string normalized = NormalizeName(name);
    AssetCallback wrapped;
    std::weak_ptr<bool> alive = m_Alive;
    if (depth == 0)
        wrapped = [this, alive, normalized, callback](ObjectRef asset) {
            if (!alive.expired())
            {
                if (BundleEntry* entry = Find(normalized))
                {
                    std::set<BundleEntry*> releasePath, touchPath;
                    ReleaseReferences(*entry, releasePath);
                    Touch(*entry, touchPath);
                }
            }
            EndRequest();
            DeliverSafely(normalized, callback, asset);
        };
    else
        wrapped = [normalized, callback](ObjectRef asset) { DeliverSafely(normalized, callback, asset); };

    auto request = std::make_shared<Request>();
    request->callback = std::move(wrapped);
    request->name = normalized;
    request->mode = mode;
    request->async = async;
    request->readSync = readSync;
    request->createImmediate = createImmediate;
    request->depth = depth;
    request->path = std::move(path);

    // A synchronous request is started directly and is not held back by a pause.
    if (!async)
    {
        if (depth == 0)
            BeginRequest();
        StartRequest(request);
        return;
    }
    auto start = [this, alive, request] {
        if (alive.expired())
            return;
        if (request->depth == 0)
            BeginRequest();
        StartRequest(request);
    };
    // Only callers' requests wait for a pause to end. A dependency goes on, since its parent has
    // already started and can't finish without it.
    if (depth == 0 && IsPaused())
    {
        BundleSources::get_Queue().PostRoutine(std::make_unique<LambdaRoutine>([start](LambdaRoutine&) {
            // Returning true keeps the routine queued, so the test is made again until no pause is
            // left. BeginRequest is called only then.
            if (pauseCount > 0)
                return true;
            start();
            return false;
        }));
        return;
    }
    BundleSources::get_Queue().RunOrQueue(start);
}

// Joins a running load, answers from the cache or begins a load. The entry's count goes up by one
// on each of these three ways, to be taken back by ReleaseReferences.
void AssetLoader::StartRequest(const RequestRef& request)
{
    if (request->name.empty())
        throw std::invalid_argument("name");
    // A dependency already on its own request path would join its own load and never end.
    if (std::find(request->path.begin(), request->path.end(), request->name) != request->path.end())
    {
        AppLog::Error("Bundle dependency cycle: " + request->name + " depends on itself");
        request->callback(nullptr);
        return;
    }
    std::unique_ptr<BundleEntry>& slot = entries[request->name];
    if (!slot)
    {
        slot = std::make_unique<BundleEntry>();
        slot->name = request->name;
    }
    BundleEntry& entry = *slot;
    request->entry = &entry;
    ++entry.refCount;
    // Joining adds the callback to the running load. The dependencies can't be counted yet because
    // the header may not be known, so waiters records how often CompleteEntry has to do it.
    if (entry.loading)
    {
        ++entry.waiters;
        entry.pendingCallbacks.push_back(request->callback);
        return;
    }
    ObjectRef cached = entry.GetCachedAsset();
    if (cached)
    {
        const bool material = cached->Kind() == AssetKind::Material;
        // A live asset is enough for mode 0, even when its bundle has been unloaded. A material
        // must also have its shader and textures, or it is loaded again.
        if (request->mode <= 0 && (!material || RefreshCachedMaterial(entry)))
        {
            std::set<BundleEntry*> path;
            // StartRequest has counted this entry alone. The dependencies need the same count
            // because delivery releases the whole tree.
            RetainDependencies(entry, path);
            request->callback(cached);
            return;
        }
        // When the bundle itself is wanted, the shortcut also needs it loaded, plus a material
        // with intact bindings or a resident bundle. Anything else goes through the full load,
        // which requests the dependencies' bundles again.
        if (entry.BundleLoaded() && (RefreshCachedMaterial(entry) || residentBundles.count(request->name) != 0))
        {
            std::set<BundleEntry*> path;
            RetainDependencies(entry, path);
            request->callback(cached);
            return;
        }
    }
    // Set before any other work so that a request arriving during the load, even from a callback,
    // joins it.
    entry.loading = true;
    entry.waiters = 0;
    // Callbacks may be pending only while a load runs. Overwriting the list here would lose
    // deliveries.
    if (entry.hasPending)
        throw std::logic_error("Bundle load started with callbacks pending: " + entry.name + " (" +
                               std::to_string(entry.pendingCallbacks.size()) + ")");
    entry.pendingCallbacks = {request->callback};
    entry.hasPending = true;
    if (!entry.BundleLoaded())
    {
        if (profilingEnabled)
            ProfileLog("bundle load " + request->name + " at " + std::to_string(Realtime()));
        std::weak_ptr<bool> alive = m_Alive;
        // The bundle may arrive after the loader is gone, in which case the result is dropped.
        BundleCallback ready = [this, alive, request](BundleRef bundle, HeaderRef header, bool fromFile) {
            if (!alive.expired())
                OnBundleReady(request, std::move(bundle), std::move(header), fromFile);
        };
        if (request->async)
            BundleSources::LoadBundle(request->name, request->readSync, request->createImmediate, ready);
        else
            BundleSources::LoadBundleNow(request->name, ready);
        return;
    }
    // The bundle is already there, so only its dependencies and asset are left. As in
    // OnBundleReady, the asset is loaded asynchronously only for an asynchronous request on a
    // bundle that came from a file.
    OnBundleLoaded(request, false, entry.bundle, entry.header, entry.fromFile ? request->async : false);
}

void AssetLoader::OnBundleReady(const RequestRef& request, BundleRef bundle, HeaderRef header, bool fromFile)
{
    request->entry->fromFile = fromFile;
    if (profilingEnabled)
        ProfileLog("bundle ready " + request->name + " at " + std::to_string(Realtime()));
    OnBundleLoaded(request, true, std::move(bundle), std::move(header), fromFile && request->async);
}

// Ends a load, whether it succeeded or not, and calls all who asked for it. An asset of null tells
// them that it failed.
void AssetLoader::CompleteEntry(BundleEntry& entry, ObjectRef asset)
{
    entry.loading = false;
    // One retain for each request that joined. If a needs b and one request joined, a stands at 2
    // and b at 1; this raises b to 2, and the two deliveries bring both to 0.
    for (int32_t i = 0; i < entry.waiters; ++i)
    {
        std::set<BundleEntry*> path;
        RetainDependencies(entry, path);
    }
    entry.waiters = 0;
    if (entry.BundleLoaded() && IsIdleManaged(entry) && !entry.IsLinked())
        LruAppend(entry);
    // The list is moved out and the flags are cleared before the first call, so a callback can
    // start a new load of this same entry. The entry isn't used after that, as a callback may run
    // UnloadAll and free it.
    std::vector<AssetCallback> callbacks = std::move(entry.pendingCallbacks);
    entry.pendingCallbacks.clear();
    entry.hasPending = false;
    for (const AssetCallback& callback : callbacks)
        callback(asset);
}

// ---- Recursive walks (each stops at an entry already on its path) ----
// A dependency without an entry (dropped by UnloadAll mid-load) is logged and skipped: raising
// here would lose the delivery and leave the request counted in flight.

void AssetLoader::RetainDependencies(BundleEntry& entry, std::set<BundleEntry*>& path)
{
    if (!entry.header || !path.insert(&entry).second)
        return;
    for (const BundleHeader::Dependency& dep : entry.header->dependencies)
    {
        BundleEntry* d = Find(NormalizeName(dep.bundle));
        if (!d)
        {
            AppLog::Error("Dependency without an entry: " + dep.bundle + " of " + entry.name);
            continue;
        }
        // An entry on the current path is not counted because ReleaseReferences stops there
        // without taking a reference back.
        if (path.count(d))
            continue;
        ++d->refCount;
        RetainDependencies(*d, path);
    }
    // Removing the entry on the way out makes this a path and not a visited set, so another branch
    // may pass through it again.
    path.erase(&entry);
}

// The counterpart of StartRequest and RetainDependencies: takes one reference from the entry and
// one for each way down to a dependency. It must walk in the same manner as they do, or counts
// drift and bundles are unloaded too early or kept for good.
void AssetLoader::ReleaseReferences(BundleEntry& entry, std::set<BundleEntry*>& path)
{
    if (!path.insert(&entry).second)
        return;
    entry.DecrementRef();
    if (entry.header)
        for (const BundleHeader::Dependency& dep : entry.header->dependencies)
        {
            BundleEntry* d = Find(NormalizeName(dep.bundle));
            if (!d)
            {
                AppLog::Error("Dependency without an entry: " + dep.bundle + " of " + entry.name);
                continue;
            }
            ReleaseReferences(*d, path);
        }
    path.erase(&entry);
}

// Only entries in the idle list get a new frame and move to its end, but the walk goes on through
// the others to reach their dependencies.
void AssetLoader::Touch(BundleEntry& entry, std::set<BundleEntry*>& path)
{
    if (!path.insert(&entry).second)
        return;
    if (entry.IsLinked())
    {
        entry.lastUsedFrame = FrameCount();
        LruMoveToEnd(entry);
    }
    if (entry.header)
        for (const BundleHeader::Dependency& dep : entry.header->dependencies)
            if (BundleEntry* d = Find(NormalizeName(dep.bundle)))
                Touch(*d, path);
    path.erase(&entry);
}

// The name must be normalized already. An unknown one throws out_of_range, which the callers in
// this class catch and log.
void AssetLoader::Unload(const std::string& name)
{
    EntryOf(name); // a missing name is the caller's key error
    std::set<std::string> path;
    UnloadWalk(name, path);
}

void AssetLoader::UnloadWalk(const std::string& name, std::set<std::string>& path)
{
    if (!path.insert(name).second)
        return;
    BundleEntry* entry = Find(name);
    if (!entry)
    {
        AppLog::Error("Dependency without an entry: " + name);
        path.erase(name);
        return;
    }
    if (entry->header)
    {
        // A bundle still in use, managed by the idle sweep or kept for its asset stays loaded. The
        // walk continues below it all the same, because each dependency is judged by its own
        // count.
        if (entry->refCount == 0 && !IsProtectedFromUnload(*entry))
        {
            if (profilingEnabled && entry->BundleLoaded())
                ProfileLog("bundle unloaded " + name + " at " + std::to_string(Realtime()));
            entry->UnloadBundle();
        }
        const std::vector<BundleHeader::Dependency> deps = entry->header->dependencies;
        for (const BundleHeader::Dependency& dep : deps)
            UnloadWalk(NormalizeName(dep.bundle), path);
    }
    path.erase(name);
}

// Empties the loader even while loads are running. Pins are cleared first so that they no longer
// keep assets alive, and each entry leaves the idle list before it can be freed, which would
// otherwise leave the list with dangling links.
void AssetLoader::UnloadAll()
{
    pinnedAssets.clear();
    for (auto& [name, entry] : entries)
    {
        if (entry->IsLinked())
            LruRemove(*entry);
        entry->Release();
        // Requests in flight hold plain pointers to their entries, so the entries are moved here
        // instead of being destroyed with the map. Those whose load has ended are freed at the end
        // of this function, this time or the next.
        Retired().push_back(std::move(entry));
    }
    entries.clear();
    // Retired entries only wait for loads still in flight.
    std::erase_if(Retired(), [](const std::unique_ptr<BundleEntry>& e) { return !e->loading; });
}

// ---- Idle list ----

void AssetLoader::LruRemove(BundleEntry& entry)
{
    // Makes a second removal harmless; without it lruCount would be taken down twice.
    if (!entry.IsLinked())
        return;
    entry.prev->next = entry.next;
    entry.next->prev = entry.prev;
    entry.prev = entry.next = nullptr;
    --lruCount;
}

// The entry must not be in the list yet, or its old neighbours would keep pointing at it and it
// would be counted twice. The end of the list is the most recently used side.
void AssetLoader::LruAppend(BundleEntry& entry)
{
    entry.prev = m_LruTail.prev;
    entry.next = &m_LruTail;
    m_LruTail.prev->next = &entry;
    m_LruTail.prev = &entry;
    ++lruCount;
}

void AssetLoader::LruMoveToEnd(BundleEntry& entry)
{
    LruRemove(entry);
    LruAppend(entry);
}

// Weighs idle time against list length, so a long list is trimmed sooner. At 2380 frames past
// kIdleFrames, 19 entries above the floor give 1 * 19 / 30 = 0.633 and the bundle goes, while 18
// give 0.6 and it stays. At half that time it takes 38 entries.
bool AssetLoader::ShouldUnloadIdle(const BundleEntry& entry, int32_t frame) const
{
    const int32_t idle = frame - entry.lastUsedFrame;
    if (idle < kIdleFrames || lruCount < kIdleListFloor)
        return false;
    return (idle - kIdleFrames) / 2380.0 * (lruCount - kIdleListFloor) / 30.0 > 0.618;
}

// Runs from the least recently used end. Entries in use are passed over but keep their place, and
// unused entries whose bundle was already unloaded in another way are taken off the list.
void AssetLoader::IdleSweepPass()
{
    const int32_t frame = FrameCount();
    BundleEntry* entry = m_LruHead.next;
    while (entry && entry != &m_LruTail)
    {
        // Read before LruRemove, which clears the entry's links.
        BundleEntry* next = entry->next;
        if (entry->refCount == 0)
        {
            if (entry->BundleLoaded())
            {
                // Entries further on were used more recently, so the pass ends at the first unused
                // bundle that isn't due. Each removal lowers lruCount, which makes the next one
                // less likely to be due.
                if (!ShouldUnloadIdle(*entry, frame))
                    break;
                entry->UnloadBundle();
            }
            LruRemove(*entry);
        }
        entry = next;
    }
}

// Least recently used first.
std::vector<std::string> AssetLoader::IdleListNames() const
{
    std::vector<std::string> names;
    for (const BundleEntry* e = m_LruHead.next; e && e != &m_LruTail; e = e->next)
        names.push_back(e->name);
    return names;
}

bool AssetLoader::IsIdleManaged(const BundleEntry& entry) const
{
    return entry.header && entry.header->HasFlag(BundleHeader::kIdleManaged);
}

// True for entries whose asset gets a strong reference in pinnedAssets once loaded: resident
// bundles and those flagged in their header.
bool AssetLoader::KeepsAsset(const BundleEntry& entry) const
{
    return residentBundles.count(entry.name) != 0 || (entry.header && entry.header->HasFlag(BundleHeader::kPinMainAsset));
}

// Unload leaves these bundles alone: the idle sweep decides about the first kind, and the second
// kind is meant to stay.
bool AssetLoader::IsProtectedFromUnload(const BundleEntry& entry) const
{
    return IsIdleManaged(entry) || KeepsAsset(entry);
}

// ---- Dependency and asset stages ----

void AssetLoader::OnBundleLoaded(const RequestRef& request, bool fresh, BundleRef bundle, HeaderRef header,
                                 bool assetAsync)
{
    BundleEntry& entry = *request->entry;
    // A failed load also forgets the earlier asset, then completes with null so that those waiting
    // are answered.
    if (!bundle || !bundle->Alive())
    {
        AppLog::Warning("Bundle not loaded: " + request->name);
        entry.assetRef.reset();
        CompleteEntry(entry, nullptr);
        return;
    }
    entry.SetBundle(bundle);
    entry.header = header;
    auto stage = std::make_shared<Stage>(Stage{request, header, fresh, assetAsync, bundle});
    if (!header || header->dependencies.empty())
    {
        LoadMainAsset(stage, nullptr);
        return;
    }
    enum class Join
    {
        Material,
        Prefab,
        Plain
    };
    // Materials and prefabs need the loaded dependencies to set shaders and textures. For a plain
    // bundle it is enough that the dependencies are loaded before its main asset.
    const Join join = header->IsMaterial() ? Join::Material : header->IsPrefab() ? Join::Prefab : Join::Plain;
    struct JoinRecord
    {
        size_t remaining;
        std::vector<ObjectRef> results;
    };
    const size_t count = header->dependencies.size();
    // Results line up with the header's dependency list by index. The count is complete before the
    // first request, since a cached dependency can be delivered inside the loop.
    auto record = std::make_shared<JoinRecord>(JoinRecord{count, std::vector<ObjectRef>(count)});
    std::vector<std::string> path = request->path;
    // Each dependency gets the names above it, this one included, so that StartRequest can
    // recognise a cycle.
    path.push_back(request->name);
    std::weak_ptr<bool> alive = m_Alive;
    const std::vector<BundleHeader::Dependency> deps = header->dependencies;
    for (size_t i = 0; i < deps.size(); ++i)
    {
        const BundleHeader::Dependency& dep = deps[i];
        bool store;
        int32_t mode;
        if (join == Join::Material)
        {
            // A material dependency with a property name is an asset to bind, so it is stored and
            // asked for with mode 0. One without a property is needed only as a loaded bundle,
            // hence mode 2.
            store = !dep.property.empty();
            mode = store ? 0 : 2;
        }
        else if (join == Join::Prefab)
        {
            store = dep.property == kShaderMarker || dep.property == kBindMarker;
            mode = store ? 0 : 2;
        }
        else
        {
            store = false;
            mode = 2;
        }
        // A shader that arrives unbound is remembered: its bundle becomes resident and the object
        // is pinned, so later requests can take it from the cache while the bundle is loaded.
        const bool learn = !store && join != Join::Material;
        const std::string depName = NormalizeName(dep.bundle);
        AssetCallback callback = [this, alive, stage, record, i, store, learn, depName, join](ObjectRef object) {
            if (alive.expired())
                return;
            if (!IsAlive(object))
                AppLog::Warning("Dependency delivered nothing for bundle " + stage->request->name);
            if (store)
                record->results[i] = object;
            if (learn && IsKind(object, AssetKind::Shader))
            {
                residentBundles.insert(depName);
                pinnedAssets[object.get()] = object;
            }
            // A dependency that failed counts as well, so a missing texture delays nothing and the
            // parent is still delivered.
            if (--record->remaining != 0)
                return;
            if (join == Join::Material)
                BindMaterialDependencies(stage, record->results);
            else if (join == Join::Prefab)
                BindPrefabRenderers(stage, record->results);
            else
                LoadMainAsset(stage, nullptr);
        };
        Request_(request->async, dep.bundle, request->readSync, request->createImmediate, mode, std::move(callback),
                 request->depth + 1, path);
    }
}

// Sets the shader and textures on the bundle's material before anyone receives it. A dependency
// that is missing or of the wrong kind is logged and its property left as it was.
void AssetLoader::BindMaterialDependencies(const std::shared_ptr<Stage>& stage, const std::vector<ObjectRef>& results)
{
    ObjectRef material = stage->bundle->Load(MainAssetName);
    if (!IsKind(material, AssetKind::Material))
    {
        AppLog::Error("Material bundle without a material; delivered unbound: " + stage->request->name);
        LoadMainAsset(stage, nullptr);
        return;
    }
    const auto& deps = stage->header->dependencies;
    for (size_t i = 0; i < deps.size(); ++i)
    {
        const std::string& property = deps[i].property;
        if (property.empty())
            continue;
        const ObjectRef& object = results[i];
        if (property == kShaderMarker)
        {
            if (IsKind(object, AssetKind::Shader))
            {
                material->set_shader(object);
                // The entry's own reference is weak, so the pin keeps the shader alive.
                // MaterialBindingsIntact also looks for this pin before it accepts a cached
                // material.
                pinnedAssets[object.get()] = object;
            }
            else
                AppLog::Error("Shader " + deps[i].bundle + " not loaded for material bundle " + stage->request->name);
        }
        else if (IsKind(object, AssetKind::Texture))
            material->SetTexture(property, object);
        else
            AppLog::Error("Texture " + deps[i].bundle + " not loaded for material bundle " + stage->request->name);
    }
    ReapplyMaterialProperties(material);
    LoadMainAsset(stage, material);
}

// Follows the header's binding records: child path to object, renderer index, material index, then
// a shader and textures given as indexes into the dependency results. An index that is negative or
// past the end skips just that binding.
void AssetLoader::BindPrefabRenderers(const std::shared_ptr<Stage>& stage, const std::vector<ObjectRef>& results)
{
    ObjectRef root = stage->bundle->Load(MainAssetName);
    if (!IsKind(root, AssetKind::GameObject))
    {
        AppLog::Error("Prefab bundle without a game object; delivered unbound: " + stage->request->name);
        LoadMainAsset(stage, nullptr);
        return;
    }
    const size_t pairs = results.size();
    for (const BundleHeader::BindingRecord& record : stage->header->bindings)
    {
        ObjectRef target = FindByChildPath(root, record.path);
        if (!IsAlive(target))
            continue;
        std::vector<ObjectRef> renderers = target->GetRenderers();
        for (const BundleHeader::RendererEntry& r : record.renderers)
        {
            if (r.rendererIndex < 0 || static_cast<size_t>(r.rendererIndex) >= renderers.size())
                continue;
            std::vector<ObjectRef> materials = renderers[static_cast<size_t>(r.rendererIndex)]->get_sharedMaterials();
            for (const BundleHeader::MaterialEntry& m : r.materials)
            {
                if (m.materialIndex < 0 || static_cast<size_t>(m.materialIndex) >= materials.size())
                    continue;
                const ObjectRef& material = materials[static_cast<size_t>(m.materialIndex)];
                if (!IsAlive(material))
                    continue;
                if (m.shaderIndex >= 0 && static_cast<size_t>(m.shaderIndex) < pairs)
                {
                    const ObjectRef& shader = results[static_cast<size_t>(m.shaderIndex)];
                    if (IsKind(shader, AssetKind::Shader))
                    {
                        pinnedAssets[shader.get()] = shader;
                        material->set_shader(shader);
                    }
                    else
                        AppLog::Error("Shader not loaded for prefab bundle " + stage->request->name);
                }
                for (const BundleHeader::TextureBinding& t : m.textures)
                {
                    if (t.dependencyIndex < 0 || static_cast<size_t>(t.dependencyIndex) >= pairs)
                        continue;
                    const ObjectRef& texture = results[static_cast<size_t>(t.dependencyIndex)];
                    if (IsKind(texture, AssetKind::Texture))
                        material->SetTexture(t.property, texture);
                    else
                        AppLog::Error("Texture " + t.property + " not loaded for prefab bundle " + stage->request->name);
                }
                // Done once per material, after its shader and all its textures are set.
                ReapplyMaterialProperties(material);
            }
        }
    }
    LoadMainAsset(stage, root);
}

// Each number is a child index: {1, 0} is the first child of the root's second child. An empty
// path is the root itself.
ObjectRef AssetLoader::FindByChildPath(const ObjectRef& root, const std::vector<int16_t>& path)
{
    ObjectRef current = root;
    for (int16_t index : path)
    {
        if (!IsAlive(current))
            return nullptr;
        current = current->GetChild(index);
    }
    return IsAlive(current) ? current : nullptr;
}

// Picks the cheapest way to the asset: one already loaded by a binding step, a live cached one, a
// direct load, or a polled load on the queue. Each way ends in OnAssetLoaded, unless the loader
// goes away before the routine is done.
void AssetLoader::LoadMainAsset(const std::shared_ptr<Stage>& stage, ObjectRef preloaded)
{
    BundleEntry& entry = *stage->request->entry;
    const std::string& name = stage->request->name;
    if (!entry.BundleLoaded())
        AppLog::Warning("Bundle gone before its asset was loaded: " + name);
    if (IsAlive(preloaded))
    {
        OnAssetLoaded(stage, preloaded);
        return;
    }
    ObjectRef cached = entry.GetCachedAsset();
    // A cached material is not taken here, because the load was started to renew its bindings.
    if (!stage->fresh && cached && cached->Kind() != AssetKind::Material)
    {
        OnAssetLoaded(stage, cached);
        return;
    }
    // While serializeSpecialLoads is set every load goes through the routine below, synchronous
    // requests included, since only the routine knows the gate.
    if (!stage->assetAsync && !serializeSpecialLoads)
    {
        ObjectRef asset = stage->bundle && stage->bundle->Alive() ? stage->bundle->Load(MainAssetName) : nullptr;
        if (!asset)
            AppLog::Warning("Main asset missing from bundle: " + name);
        if (profilingEnabled)
            ProfileLog("asset loaded " + name + " at " + std::to_string(Realtime()));
        ReapplyMaterialProperties(asset);
        OnAssetLoaded(stage, asset);
        return;
    }
    // The asynchronous routine: the special-load gate, then a polled load of the main asset.
    struct RoutineState
    {
        int phase = 0;
        bool special = false;
        std::unique_ptr<AssetBundleRequest> request;
    };
    auto state = std::make_shared<RoutineState>();
    std::weak_ptr<bool> alive = m_Alive;
    // Returning true means run again later, false means finished. The phases are 0 for deciding
    // whether the gate applies, 1 for passing it and making the request, and 2 for polling. They
    // are kept in the shared state between runs.
    BundleSources::get_Queue().PostRoutine(std::make_unique<LambdaRoutine>([this, alive, stage, state](LambdaRoutine&) {
        if (alive.expired())
            return false;
        const std::string& n = stage->request->name;
        if (state->phase == 0)
        {
            state->special = false;
            if (serializeSpecialLoads)
                for (const char* suffix : kSpecialSuffixes)
                    state->special = state->special || EndsWith(n, suffix);
            state->phase = 1;
        }
        if (state->phase == 1)
        {
            if (state->special)
            {
                // True means that another special load holds the gate, so the routine stays in
                // phase 1 and asks again on its next run.
                if (TryEnterSpecialLoad())
                    return true;
                AppLog::Warning(n);
                GameMain::statusMessage = n;
            }
            state->request = stage->bundle && stage->bundle->Alive() ? stage->bundle->LoadAsync(MainAssetName) : nullptr;
            if (!state->request)
            {
                AppLog::Warning("Asset request could not be made: " + n);
                // Completing with null is needed here too, or the entry would stay in its loading
                // state and later requests would wait on it.
                OnAssetLoaded(stage, nullptr);
                return false;
            }
            state->phase = 2;
        }
        if (!state->request->isDone())
            return true;
        ObjectRef asset = state->request->asset();
        if (!asset)
            AppLog::Warning("Main asset missing from bundle: " + n);
        if (profilingEnabled)
            ProfileLog("asset loaded " + n + " at " + std::to_string(Realtime()));
        OnAssetLoaded(stage, asset);
        return false;
    }));
}

void AssetLoader::OnAssetLoaded(const std::shared_ptr<Stage>& stage, ObjectRef asset)
{
    BundleEntry& entry = *stage->request->entry;
    if (!IsAlive(asset))
        AppLog::Error("Asset could not be loaded: " + stage->request->name);
    // Has to be read before the new asset is stored, since only the first live asset of an entry
    // is pinned here.
    const bool hadAsset = entry.GetCachedAsset() != nullptr;
    entry.assetRef = asset;
    if (IsAlive(asset) && !hadAsset && KeepsAsset(entry))
        pinnedAssets[asset.get()] = asset;
    if (profilingEnabled)
        ProfileLog("asset done " + stage->request->name + " at " + std::to_string(Realtime()));
    CompleteEntry(entry, IsAlive(asset) ? asset : nullptr);
}

// True only for a material entry with a live material whose named textures are alive and whose
// shader is both alive and pinned. Entries of any other kind give false, so callers must deal with
// those separately.
bool AssetLoader::MaterialBindingsIntact(BundleEntry& entry)
{
    ObjectRef material = entry.GetCachedAsset();
    bool intact = entry.header && entry.header->IsMaterial() && IsKind(material, AssetKind::Material);
    if (intact)
        for (const BundleHeader::Dependency& dep : entry.header->dependencies)
        {
            if (dep.property.empty())
                continue;
            if (dep.property == kShaderMarker)
            {
                ObjectRef shader = material->get_shader();
                intact = IsAlive(shader) && pinnedAssets.count(shader.get()) != 0;
            }
            else
                intact = IsAlive(material->GetTexture(dep.property));
            if (!intact)
                break;
        }
    if (profilingEnabled)
        ProfileLog("material check " + entry.name + " " + (intact ? "intact" : "broken"));
    return intact;
}

bool AssetLoader::RefreshCachedMaterial(BundleEntry& entry)
{
    if (!MaterialBindingsIntact(entry))
        return false;
    ReapplyMaterialProperties(entry.GetCachedAsset());
    return true;
}

void AssetLoader::ReapplyMaterialProperties(const ObjectRef& object)
{
    // Copies the material's properties onto itself. Null, destroyed objects and other kinds are
    // ignored, so callers may pass whatever they loaded.
    if (IsKind(object, AssetKind::Material))
        object->CopyPropertiesFromMaterial(*object);
}

// Mind the answer: false means the gate was free and is now taken by the caller, true means it is
// held and the caller must wait.
bool AssetLoader::TryEnterSpecialLoad()
{
    if (specialLoadBusy)
        return true;
    specialLoadBusy = true;
    return false;
}

// ---- Statistics and checks ----

bool AssetLoader::CheckBundle(const std::string& name, const std::string& context)
{
    std::set<std::string> path;
    return CheckBundleWalk(name, context, path);
}

bool AssetLoader::CheckBundleWalk(const std::string& name, const std::string& context, std::set<std::string>& path)
{
    // A bundle already on the path counts as passing (a cycle adds nothing to check).
    if (!path.insert(name).second)
        return true;
    const char* failure = nullptr;
    BundleEntry* entry = Find(name);
    if (!entry)
        failure = " bundle not registered: ";
    else if (!entry->BundleLoaded())
        failure = " bundle not loaded: ";
    else if (!entry->bundle->Contains(MainAssetName))
        failure = " bundle without its main asset: ";
    if (failure)
    {
        AppLog::Error("CheckBundle " + context + failure + name);
        return false;
    }
    // The dependencies of a resident bundle are not looked at; its own presence is enough.
    if (residentBundles.count(name) != 0 || !entry->header)
        return true;
    const auto deps = entry->header->dependencies;
    for (const BundleHeader::Dependency& dep : deps)
        if (!CheckBundleWalk(NormalizeName(dep.bundle), context, path))
            return false;
    return true;
}

int32_t AssetLoader::CountLiveAssets() const
{
    int32_t n = 0;
    for (const auto& [name, entry] : entries)
        n += entry->GetCachedAsset() ? 1 : 0;
    return n;
}

int32_t AssetLoader::CountLoadedBundles() const
{
    int32_t n = 0;
    for (const auto& [name, entry] : entries)
        n += entry->BundleLoaded() ? 1 : 0;
    return n;
}

bool AssetLoader::IsResident(const std::string& name) const { return residentBundles.count(name) != 0; }

// Looks only at whether the asset is alive. An entry unloaded here stays in the idle list until a
// later sweep reaches it with a count of 0.
void AssetLoader::UnloadUnusedBundles()
{
    for (auto& [name, entry] : entries)
        entry->UnloadIfAssetGone();
}

void AssetLoader::LogCounters()
{
    AppLog::Warning("Asset loader: in flight " + std::to_string(inFlightCount) + ", paused " +
                    std::to_string(pauseCount));
}

void AssetLoader::LogLoadedBundles() const
{
    std::string text;
    for (const auto& [name, entry] : entries)
        if (entry->BundleLoaded())
            text += "  " + name + "\n";
    AppLog::Warning("Loaded bundles:\n" + text);
}

void AssetLoader::LogLiveAssets() const
{
    std::string text;
    for (const auto& [name, entry] : entries)
        if (entry->GetCachedAsset())
            text += "  " + name + "\n";
    AppLog::Warning("Live assets:\n" + text);
}

int32_t AssetLoader::CountMatchingAssets(const std::function<bool(const ObjectRef&)>& predicate) const
{
    int32_t n = 0;
    for (const auto& [name, entry] : entries)
    {
        ObjectRef asset = entry->GetCachedAsset();
        // An empty predicate matches nothing, so the count is 0.
        if (asset && predicate && predicate(asset))
            ++n;
    }
    return n;
}

void AssetLoader::SetProfiling(bool enable, bool echo)
{
    // The echo setting takes effect even when profiling was already in the wanted state.
    profilingEcho = echo;
    if (enable == profilingEnabled)
        return;
    profilingEnabled = enable;
    if (enable)
    {
        // Switching on clears the earlier log, so it has to be read before that. Switching off
        // appends the totals and keeps the text.
        profileLog.str("");
        profileLog << "frame | asset loader profile\n";
        cacheHitStart = -1;
        loadNowTime = 0;
        bundleCreateTime = 0;
        return;
    }
    profileLog << "load now total: " << Ms(loadNowTime) << "\n";
    profileLog << "cache hit total: " << Ms(cacheHitTime) << "\n";
    profileLog << "bundle create total: " << Ms(bundleCreateTime) << "\n";
}

void AssetLoader::ProfileLog(const std::string& text)
{
    if (!profilingEnabled)
        return;
    // Lines read as frame number, bar and text, such as "1200 | load now ui/icon 3.20 ms".
    const std::string line = std::to_string(FrameCount()) + " | " + text;
    profileLog << line << "\n";
    if (profilingEcho)
        AppLog::Info(line);
}

// There is one shared start time, so a begin and its end must not enclose another pair: the inner
// begin would overwrite the outer start.
void AssetLoader::ProfileBundleBegin()
{
    if (profilingEnabled)
        bundleCreateStart = Realtime();
}

void AssetLoader::ProfileBundleEnd(const std::string& name)
{
    if (!profilingEnabled)
        return;
    const double elapsed = Realtime() - bundleCreateStart;
    bundleCreateTime += elapsed;
    ProfileLog("bundle created " + name + " " + Ms(elapsed));
}

void AssetLoader::ProfileCacheHit(const std::string& name)
{
    if (!profilingEnabled)
        return;
    const double elapsed = Realtime() - cacheHitStart;
    // Time is added only with a valid start and a clock that hasn't run backwards, so the total
    // can't shrink. The other cases are still logged.
    if (cacheHitStart >= 0 && elapsed >= 0)
    {
        cacheHitTime += elapsed;
        ProfileLog("cache hit " + name + " " + Ms(elapsed));
    }
    else if (cacheHitStart < 0)
        ProfileLog("cache hit " + name + " (no start)");
    else
        ProfileLog("cache hit " + name + " (clock went back)");
}

// Connects the outer AssetLoader's operations to this loader. The loader is not created here but
// by the first load.
void RegisterAssetLoader()
{
    ::Game::AssetLoader::Operations operations;
    operations.loadAsyncWithTarget = [](const std::string& name, bool readSync, bool createImmediate,
                                        const ::Game::AssetLoader::LoadCallback& callback) {
        AssetLoader::get_Instance().LoadAsyncWithTarget(name, readSync, createImmediate, [callback](ObjectRef asset) {
            // The callback gets a plain pointer, null after a failed load, and no share in the
            // ownership. Code that keeps it has to make sure the asset stays alive.
            if (callback)
                callback(asset.get());
        });
    };
    operations.unloadAll = [] {
        // Without this test, unloading would create a loader just to empty it.
        if (AssetLoader::HasInstance())
            AssetLoader::get_Instance().UnloadAll();
    };
    ::Game::AssetLoader::Install(std::move(operations));
}
} // namespace Game::Assets
