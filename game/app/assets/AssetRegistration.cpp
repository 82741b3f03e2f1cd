#include "game/app/assets/AssetRegistration.h"

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/EngineAssets.h"

namespace Game::Assets
{
namespace
{
// A synchronous load hands out a raw pointer: the object stays held until the next one.
ObjectRef& LastLoadedNow()
{
    static ObjectRef last;
    return last;
}
} // namespace

void RegisterEngineAssetLoader()
{
    AssetEngine::Set(MakeEngineAssets());
    RegisterAssetLoader();
}

GameLibHooks::AssetServices GameLibAssetServices()
{
    GameLibHooks::AssetServices s;
    s.loadAsyncStatic = [](const std::string& name, bool readSync, bool createImmediate,
                           const std::function<void(void*)>& callback) {
        AssetLoader::LoadAsyncStatic(name, readSync, createImmediate, [callback](ObjectRef asset) {
            if (callback)
                callback(asset.get());
        });
    };
    s.loadNow = [](const std::string& name) -> void* {
        LastLoadedNow() = AssetLoader::get_Instance().LoadNow(name);
        return LastLoadedNow().get();
    };
    s.loadNowAndUnload = [](const std::string& name) -> void* {
        LastLoadedNow() = AssetLoader::get_Instance().LoadNowAndUnload(name);
        return LastLoadedNow().get();
    };
    s.logLoadedBundles = [] { AssetLoader::get_Instance().LogLoadedBundles(); };
    s.setBundleTimeBudget = [](float seconds) { BundleSources::set_TimeBudget(seconds); };
    s.setProfiling = [](bool enabled, bool echo) { AssetLoader::SetProfiling(enabled, echo); };
    s.getProfileLog = [] { return AssetLoader::GetProfileLog(); };
    s.countMatchingAssets = [](const std::function<bool(tressel::Object*)>& test) {
        return AssetLoader::get_Instance().CountMatchingAssets([&test](const ObjectRef& asset) {
            ::Object* native = NativeObjectOf(asset.get());
            return native && test && test(GetScriptingWrapper(native));
        });
    };
    s.toManaged = [](void* asset) -> tressel::Object* {
        ::Object* native = NativeObjectOf(static_cast<EngineObject*>(asset));
        return native ? GetScriptingWrapper(native) : nullptr;
    };
    return s;
}
} // namespace Game::Assets
