/*
 * Binds the asset loader and the object cache to their users by filling tables of callbacks for
 * the game library. Objects cross this border in two forms: the loader and cache hold counted
 * ObjectRefs, while the library gets raw pointers or managed wrappers. Asynchronous loads lend the
 * pointer for the length of the callback, and synchronous loads park the object in one shared slot
 * until the next such load. Managed objects coming in pass a class check before their native
 * object is looked up, and a failed check turns into null or false.
 */
#include "game/app/assets/AssetRegistration.h"

#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/EngineAssets.h"
#include "game/app/assets/ObjectCache.h"

namespace Game::Assets
{
namespace
{
// A synchronous load hands out a raw pointer: the object stays held until the next one.
ObjectRef& LastLoadedNow()
{
    // One slot serves both loadNow and loadNowAndUnload, so a call to either ends the hold on what
    // the other returned before.
    static ObjectRef last;
    return last;
}
} // namespace

void RegisterEngineAssetLoader()
{
    // The engine is set before the loader is registered, because the loads it starts reach
    // AssetEngine::Get().
    AssetEngine::Set(MakeEngineAssets());
    RegisterAssetLoader();
}

GameLibHooks::AssetServices GameLibAssetServices()
{
    GameLibHooks::AssetServices s;
    s.loadAsyncStatic = [](const std::string& name, bool readSync, bool createImmediate,
                           const std::function<void(void*)>& callback) {
        // The callback is copied into the lambda, since the load may finish after this call has
        // returned. The asset parameter keeps the object alive only while the callback runs; a
        // receiver that keeps the raw pointer has no share in the ownership.
        AssetLoader::LoadAsyncStatic(name, readSync, createImmediate, [callback](ObjectRef asset) {
            if (callback)
                callback(asset.get());
        });
    };
    s.loadAsyncWithTarget = [](const std::string& name, bool readSync, bool createImmediate,
                               const std::function<void(void*)>& callback) {
        AssetLoader::get_Instance().LoadAsyncWithTarget(name, readSync, createImmediate, [callback](ObjectRef asset) {
            if (callback)
                callback(asset.get());
        });
    };
    s.loadNow = [](const std::string& name) -> void* {
        // The load completes before the assignment drops the previously held object. The pointer
        // is then read from the slot, so it is backed by a reference that outlives this call.
        LastLoadedNow() = AssetLoader::get_Instance().LoadNow(name);
        return LastLoadedNow().get();
    };
    s.loadNowAndUnload = [](const std::string& name) -> void* {
        LastLoadedNow() = AssetLoader::get_Instance().LoadNowAndUnload(name);
        return LastLoadedNow().get();
    };
    s.logLoadedBundles = [] { AssetLoader::get_Instance().LogLoadedBundles(); };
    // This is the budget of the bundle queue in BundleSources.
    s.setBundleTimeBudget = [](float seconds) { BundleSources::set_TimeBudget(seconds); };
    s.setProfiling = [](bool enabled, bool echo) { AssetLoader::SetProfiling(enabled, echo); };
    s.getProfileLog = [] { return AssetLoader::GetProfileLog(); };
    s.countMatchingAssets = [](const std::function<bool(tressel::Object*)>& test) {
        // Capturing test by reference is enough, as the count is returned from this same call. An
        // asset without a native object, or an empty test, counts as no match.
        return AssetLoader::get_Instance().CountMatchingAssets([&test](const ObjectRef& asset) {
            ::Object* native = NativeObjectOf(asset.get());
            return native && test && test(GetScriptingWrapper(native));
        });
    };
    // The pointer must be one that the load members handed out: those come from an EngineObject
    // pointer, which is the type the cast restores.
    s.toManaged = [](void* asset) -> tressel::Object* {
        ::Object* native = NativeObjectOf(static_cast<EngineObject*>(asset));
        return native ? GetScriptingWrapper(native) : nullptr;
    };
    // Pauses are counted, so they nest: after two pauses, requests stay paused until the second
    // resume. Each pause needs its own resume.
    s.pauseRequests = [] { AssetLoader::Pause(); };
    s.resumeRequests = [] { AssetLoader::Resume(); };
    s.requestsInFlight = [] { return AssetLoader::inFlightCount; };
    return s;
}

namespace
{
// The engine object behind a managed one, null for anything that is not a live engine object.
bool IsEngineObject(tressel::Object* object)
{
    ScriptingManager* manager = GetScriptingManager();
    // Without a scripting manager the class is null and every object is refused, so IsInstanceOf
    // is never called with a null class.
    ScriptingClassPtr engineObject = manager ? manager->GetCommonClasses().engineObject : nullptr;
    return object != nullptr && engineObject != nullptr && tressel::IsInstanceOf(object, engineObject);
}

ObjectRef FromManaged(tressel::Object* object)
{
    ::Object* native = IsEngineObject(object) ? ScriptApi::ObjectFromManaged<::Object>(object) : nullptr;
    return native ? WrapNativeObject(native) : nullptr;
}

tressel::Object* ToManaged(const ObjectRef& object)
{
    ::Object* native = NativeObjectOf(object.get());
    return native ? GetScriptingWrapper(native) : nullptr;
}
} // namespace

GameLibHooks::ObjectCacheServices GameLibObjectCacheServices()
{
    GameLibHooks::ObjectCacheServices s;
    // A miss returns false and leaves object and extra as the caller passed them, so the result
    // has to be tested before either is read.
    s.take = [](const std::string& key, tressel::Object*& object, tressel::Object*& extra) {
        ObjectCache::entry taken;
        if (!ObjectCache::get_Instance().TryGet(key, taken))
            return false;
        object = ToManaged(taken.res);
        extra = ToManaged(taken.extra);
        return true;
    };
    s.put = [](const std::string& key, tressel::Object* object, tressel::Object* extra) {
        ObjectRef res = FromManaged(object);
        if (!res)
            return false;
        ObjectRef second;
        // The second object is optional, but if one is given it must be live. Otherwise the whole
        // pair is refused before Put, so no entry is stored with its extra silently lost.
        if (extra != nullptr && !(second = FromManaged(extra)))
            return false;
        ObjectCache::get_Instance().Put(key, res, second);
        return true;
    };
    s.trim = [](int32_t n) { return ObjectCache::get_Instance().Trim(n); };
    s.clear = [] { ObjectCache::get_Instance().Clear(); };
    s.count = [] { return ObjectCache::get_Instance().get_Count(); };
    s.setCapacity = [](int32_t capacity) { ObjectCache::get_Instance().capacity = capacity; };
    s.setExpiry = [](float seconds) { ObjectCache::get_Instance().expiry = seconds; };
    // Two tests are needed: the class check shows that the managed object is of an engine type,
    // and the lookup shows that a native object still stands behind it.
    s.isAlive = [](tressel::Object* object) { return IsEngineObject(object) && ScriptApi::ObjectFromManaged<::Object>(object) != nullptr; };
    return s;
}

ObjectRef AssetRefOfManaged(tressel::Object* object) { return FromManaged(object); }

void CreateObjectCacheRoot()
{
    ObjectCache::get_Instance().CreateRoot([](const std::string& name) {
        return WrapNativeObject(CreateGameObject(name, "Transform", nullptr));
    });
}
} // namespace Game::Assets
