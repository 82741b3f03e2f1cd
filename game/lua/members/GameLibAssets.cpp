// Asset loading members and their callback adapters: a load's Lua callback receives the
// asset (or nil) exactly once, optionally after a simulated delay of 50 % to 100 % of
// simulatedLoadDelay.
#include <memory>
#include <random>

#include "game/app/GameMain.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/PackageStreams.h"
#include "game/app/services/ServiceFrame.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/GameLibState.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
namespace
{
using namespace GameLibMembers;

// A failed argument check in LoadAsset raises one of these texts before anything is put in the
// registry, so a refused call leaves nothing to release.
const char* const kNameNotText = "GameLib.LoadAsset: argument 1 must be an asset name";
const char* const kCallbackNotFunction = "GameLib.LoadAsset: argument 2 must be a function";
const char* const kNoGame = "GameLib.LoadAsset: no GameMain runs to call back";
const char* const kNowNameNotText = "GameLib.LoadAssetNow: argument 1 must be an asset name";

// The asset's managed object, kept alive by a handle while a delivery waits.
class HeldAsset
{
public:
    // A null object takes no handle and is stored as 0. An empty load can therefore wait out its
    // delay like any other, and Get then yields null, which reaches the script as nil.
    explicit HeldAsset(tressel::Object* object) : m_Handle(object ? tressel::NewGCHandle(object) : 0) {}
    ~HeldAsset()
    {
        if (m_Handle != 0)
            tressel::FreeGCHandle(m_Handle);
    }
    // Copying is ruled out because two holders of one handle would each free it. Code that needs
    // to share a holder, such as the delayed routine, does so through a shared_ptr.
    HeldAsset(const HeldAsset&) = delete;
    HeldAsset& operator=(const HeldAsset&) = delete;
    tressel::Object* Get() const { return m_Handle ? tressel::GCHandleTarget(m_Handle) : nullptr; }

private:
    uintptr_t m_Handle;
};

// LoadAssetRequest: the Lua callback of one load, the asset's name and GameMain's routines of
// the state the reference belongs to. A load that ends after that state closed (a restart)
// reaches nothing: the reference died with its registry.
struct LoadAssetRequest
{
    // Registry slot of the callback, good for one delivery. Complete resets it to NoRef, which is
    // also what makes a second completion return without doing anything.
    int32_t reference;
    std::string name;
    int32_t routines;

    // Takes the callback out of the registry, spends the reference, then calls it with the asset
    // or nil. An error raised by the callback is logged here and goes no further, so the loader
    // that delivers the asset never sees it.
    void Complete(tressel::Object* asset)
    {
        LuaVm* vm = LuaVmHolder::Get();
        if (vm == nullptr || vm->L == nullptr || reference == LuaRefs::NoRef)
            return;
        // The reference is forgotten, not unreferenced, when the state has changed. Slot numbers
        // start afresh in a new registry, so freeing this one there could release a slot that
        // belongs to somebody else.
        if (!GameMain::IsLuaStateOf(routines))
        {
            reference = LuaRefs::NoRef;
            return;
        }
        lua_State* L = vm->L;
        ::lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        ::luaL_unref(L, LUA_REGISTRYINDEX, reference);
        // Cleared before the callback runs. Should the callback lead to another completion of this
        // same request, that one stops at the NoRef test above.
        reference = LuaRefs::NoRef;
        if (lua_isnil(L, -1))
        {
            lua_pop(L, 1);
            return;
        }
        ::lua_pushvalue(L, -1);
        // At this point the stack holds the function twice: the upper copy is consumed by the
        // call, the lower one stays beneath it. The asset is pushed under the Lua name of its
        // runtime class, so the script gets the methods of what was really loaded.
        if (asset != nullptr)
            LuaMarshal::PushManaged(L, asset, LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(asset)));
        else
        {
            ::lua_pushvalue(L, -1);
            std::string described = vm->DescribeError();
            LuaLog::Warning("GameLib.LoadAsset: nothing loaded for \"" + name + "\"; calling back " + described +
                            " with nil");
            ::lua_pushnil(L);
        }
        if (!vm->PCallWithContext(1, 0))
        {
            const char* text = ::lua_tostring(L, -1);
            // The text is copied before the pop, because Lua may collect the string once it has
            // left the stack. The pop of two removes the error object and the spare copy of the
            // function; after a successful call only the copy is left, hence the pop of one below.
            std::string error = text ? text : "(error object is not a string)";
            lua_pop(L, 2);
            LuaLog::Error(error);
            return;
        }
        lua_pop(L, 1);
    }
};

std::mt19937& Random()
{
    // Seeded once, on the first delayed delivery, and kept for the life of the process, so later
    // delays continue one sequence.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// LoadAssetRelay: delays a delivery that did not arrive inside the load call (or every
// delivery when forced) by simulatedLoadDelay x [0.5, 1), on the routines of the request's
// GameMain, which end with its state.
struct LoadAssetRelay
{
    // True while the loader call in LoadAsset is still running. A completion that arrives in that
    // time is passed straight on unless forceLoadDelay is set; LoadAsset clears the flag as soon
    // as the loader returns.
    bool inLoadCall = true;
    std::shared_ptr<LoadAssetRequest> request;

    void Complete(tressel::Object* asset)
    {
        GameLibState& state = GameLibState::Get();
        if (state.forceLoadDelay || !inLoadCall)
        {
            // With a simulatedLoadDelay of 2 and r = 0.25 the factor is 0.5 + 0.125 = 0.625, so
            // the delivery waits 1.25 seconds. The test for 1.0 is there because rounding can make
            // the distribution return its upper bound.
            double r = std::uniform_real_distribution<double>(0.0, 1.0)(Random());
            if (r >= 1.0)
                r = 0.0;
            const float delay = state.simulatedLoadDelay * static_cast<float>(0.5 + 0.5 * r);
            // The handle keeps the asset alive through the wait, when the routine may be its only
            // holder. It is freed when the routine is destroyed, even if the second step is never
            // reached.
            auto held = std::make_shared<HeldAsset>(asset);
            auto target = request;
            auto step = std::make_unique<LambdaRoutine>(
                [delay, held, target, first = true](LambdaRoutine& self) mutable
                {
                    // The routine runs in two steps: the first sets the wait and returns true to
                    // be resumed, the second delivers and returns false to end.
                    if (first)
                    {
                        first = false;
                        self.waitSeconds = delay;
                        return true;
                    }
                    target->Complete(held->Get());
                    return false;
                });
            // Started on the routines recorded when the load was asked for, not on those current
            // now, so a load from before a restart does not attach itself to the new state.
            ServiceFrame::StartCoroutine(request->routines, std::move(step));
            return;
        }
        request->Complete(asset);
    }
};

// A null asset skips the conversion hook and stays null, which the callers turn into nil.
tressel::Object* ToManaged(void* asset) { return asset ? GameLibHooks::Assets().toManaged(asset) : nullptr; }

int IsSameObject(lua_State* L)
{
    // Reads the top two stack values, so of more than two arguments the last two are compared. The
    // test is pointer identity: two separate objects with equal contents give false.
    tressel::Object* a = LuaMarshal::ReadValue(L, -1);
    tressel::Object* b = LuaMarshal::ReadValue(L, -2);
    ::lua_pushboolean(L, a == b);
    return 1;
}

int DebugTrace(lua_State* L)
{
    int32_t code = 0;
    std::string text;
    if (::lua_type(L, 1) == LUA_TNUMBER)
        code = LuaApi::lua_tointeger(L, 1);
    if (::lua_type(L, 2) == LUA_TSTRING)
        text = TextArg(L, 2);
    (void)code;
    return 0;
}

int SetDefaultReadSync(lua_State* L)
{
    // Lua truth applies: nil or a missing argument gives false, while 0 gives true. LoadAsset
    // reads this default at each call, so loads already started keep their setting.
    GameLibState::Get().defaultReadSync = ::lua_toboolean(L, 1) != 0;
    return 0;
}

int SetDefaultCreateImmediate(lua_State* L)
{
    GameLibState::Get().defaultCreateImmediate = ::lua_toboolean(L, 1) != 0;
    return 0;
}

int SetBundleQueueTimeBudget(lua_State* L)
{
    GameLibHooks::Assets().setBundleTimeBudget(LuaApi::lua_tofloat(L, 1));
    return 0;
}

int SetBundleSizeSetting(lua_State* L)
{
    (void)LuaApi::lua_tointeger(L, 1);
    return 0;
}

int SetSimulatedLoadDelay(lua_State* L)
{
    GameLibState::Get().simulatedLoadDelay = LuaApi::lua_tofloat(L, 1);
    // Leaving out the second argument switches forcing off. Forcing has an effect only with a
    // non-zero delay, since LoadAsset builds no relay for a delay of 0.
    GameLibState::Get().forceLoadDelay = ::lua_toboolean(L, 2) != 0;
    return 0;
}

int GetSimulatedLoadDelay(lua_State* L)
{
    ::lua_pushnumber(L, GameLibState::Get().simulatedLoadDelay);
    ::lua_pushboolean(L, GameLibState::Get().forceLoadDelay);
    return 2;
}

// Arguments are name, callback, then three optional booleans. The call returns nothing; the result
// comes through the callback, which can run before this function returns if the loader completes
// at once.
int LoadAsset(lua_State* L)
{
    if (!::lua_isstring(L, 1))
        LuaRaiseMessage(L, kNameNotText);
    if (::lua_type(L, 2) != LUA_TFUNCTION)
        LuaRaiseMessage(L, kCallbackNotFunction);
    // A value of 0 means there is no GameMain whose routines could carry the callback, so the load
    // is refused up front.
    const int32_t routines = GameMain::LuaRoutines();
    if (routines == 0)
        LuaRaiseMessage(L, kNoGame);
    GameLibState& state = GameLibState::Get();
    const std::string name = TextArg(L, 1);
    // Only a real boolean overrides a default. Nil, a number or a missing argument gives true
    // here, and the stored defaults for the next two options.
    const bool normalize = ::lua_type(L, 3) == LUA_TBOOLEAN ? ::lua_toboolean(L, 3) != 0 : true;
    const bool readSync = ::lua_type(L, 4) == LUA_TBOOLEAN ? ::lua_toboolean(L, 4) != 0 : state.defaultReadSync;
    const bool createImmediate =
        ::lua_type(L, 5) == LUA_TBOOLEAN ? ::lua_toboolean(L, 5) != 0 : state.defaultCreateImmediate;
    ::lua_pushvalue(L, 2);
    auto request = std::make_shared<LoadAssetRequest>();
    request->reference = ::luaL_ref(L, LUA_REGISTRYINDEX);
    request->name = name;
    request->routines = routines;

    // The completion owns the request, directly or through the relay, through a shared_ptr. The
    // request thus lives as long as the loader keeps the completion.
    std::function<void(void*)> completion;
    std::shared_ptr<LoadAssetRelay> relay;
    if (state.simulatedLoadDelay != 0.0f)
    {
        relay = std::make_shared<LoadAssetRelay>();
        relay->request = request;
        completion = [relay](void* asset) { relay->Complete(ToManaged(asset)); };
    }
    else
        completion = [request](void* asset) { request->Complete(ToManaged(asset)); };

    if (normalize)
        AssetLoader::LoadAsyncWithTarget(name, readSync, createImmediate, completion);
    else
        GameLibHooks::Assets().loadAsyncStatic(name, readSync, createImmediate, completion);
    // The completion holds the same relay, so it sees this change: deliveries from here on are
    // delayed. It has to come after the loader call, or immediate deliveries would be delayed too.
    if (relay)
        relay->inLoadCall = false;
    return 0;
}

int LoadAssetNow(lua_State* L)
{
    if (!::lua_isstring(L, 1))
        LuaRaiseMessage(L, kNowNameNotText);
    const std::string name = TextArg(L, 1);
    // Only an explicit false selects loadNow. True, nil, a missing argument or another type goes
    // to loadNowAndUnload.
    const bool keep = ::lua_type(L, 2) == LUA_TBOOLEAN && ::lua_toboolean(L, 2) == 0;
    void* asset = keep ? GameLibHooks::Assets().loadNow(name) : GameLibHooks::Assets().loadNowAndUnload(name);
    tressel::Object* object = ToManaged(asset);
    if (object == nullptr)
    {
        // A failed load is not a Lua error: the script gets nil and has to test for it.
        LuaLog::Warning("GameLib.LoadAssetNow: nothing loaded for " + name);
        ::lua_pushnil(L);
        return 1;
    }
    return LuaMarshal::PushManaged(L, object, LuaWrapRegistry::LuaNameFor(tressel::ObjectClass(object)));
}

int LogLoadedBundles(lua_State*)
{
    GameLibHooks::Assets().logLoadedBundles();
    return 0;
}

int UnloadAllAssets(lua_State*)
{
    AssetLoader::UnloadAll();
    return 0;
}

int SetPackageReaderLowPriority(lua_State* L)
{
    PackageStreams::SetWorkerPriority(::lua_toboolean(L, 1) ? 1 : 2);
    return 0;
}
} // namespace

// The quoted names are what scripts call, so changing one breaks the scripts that use it.
void GameLibMembers::InstallAssetMembers()
{
    LuaGameLib::Implement("IsSameObject", &IsSameObject);
    LuaGameLib::Implement("DebugTrace", &DebugTrace);
    LuaGameLib::Implement("SetDefaultReadSync", &SetDefaultReadSync);
    LuaGameLib::Implement("SetDefaultCreateImmediate", &SetDefaultCreateImmediate);
    LuaGameLib::Implement("SetBundleQueueTimeBudget", &SetBundleQueueTimeBudget);
    LuaGameLib::Implement("SetBundleSizeSetting", &SetBundleSizeSetting);
    LuaGameLib::Implement("SetSimulatedLoadDelay", &SetSimulatedLoadDelay);
    LuaGameLib::Implement("GetSimulatedLoadDelay", &GetSimulatedLoadDelay);
    LuaGameLib::Implement("LoadAsset", &LoadAsset);
    LuaGameLib::Implement("LoadAssetNow", &LoadAssetNow);
    LuaGameLib::Implement("LogLoadedBundles", &LogLoadedBundles);
    LuaGameLib::Implement("UnloadAllAssets", &UnloadAllAssets);
    LuaGameLib::Implement("SetPackageReaderLowPriority", &SetPackageReaderLowPriority);
}
} // namespace Game
