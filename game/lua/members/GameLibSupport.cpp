// Registration of the members, their shared argument reading, the library's static
// state and the stand-ins behind the hooks, which the player's start-up replaces.
#include <fstream>
#include <optional>

#include "game/app/GameMain.h"
#include "game/app/LaunchConfig.h"
#include "game/lua/LuaLog.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/LocalNotifications.h"
#include "game/systems/data/DataLuaBindings.h"
#include "game/systems/data/DeviceInfo.h"
#include "QuarnEngine/Quarn/BiLog/BiLogApi.h"
#include "game/lua/members/GameLibState.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/services/AnalyticsRecorder.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
// ---- state ----
tressel::Object* HeldObject::Get() const { return m_Handle ? tressel::GCHandleTarget(m_Handle) : nullptr; }

// Frees the old handle before taking a new one, so a holder owns at most one. Reset(nullptr) can
// be repeated without harm, and the destructor relies on it.
void HeldObject::Reset(tressel::Object* object)
{
    if (m_Handle != 0)
        tressel::FreeGCHandle(m_Handle);
    // Zero marks an empty holder, the value Get tests for.
    m_Handle = object ? tressel::NewGCHandle(object) : 0;
}

GameLibState& GameLibState::Get()
{
    // Allocated once and never deleted, so the HeldObject destructors don't run at process exit,
    // when the managed runtime may already be gone.
    static auto* state = new GameLibState();
    return *state;
}

// Returns the shared state to its defaults. The streams are closed while their handles still reach
// them; once the holders are reset, this code has no way left to close the files.
void GameLibState::Reset()
{
    for (HeldObject* held : {&recordWriteStream, &recordReadStream})
        if (auto* stream = static_cast<FileStream*>(held->Get()))
        {
            try
            {
                // Unlike CloseRecordStream, a failure here is swallowed, so that one bad stream
                // can't stop the other from closing or the remaining fields from being cleared.
                stream->Close();
            }
            catch (...)
            {
            }
        }
    defaultReadSync = defaultCreateImmediate = false;
    simulatedLoadDelay = 0.0f;
    forceLoadDelay = false;
    statisticsOn = false;
    messageCounts.clear();
    messageTimes.clear();
    recordWriteStream.Reset(nullptr);
    recordReadStream.Reset(nullptr);
    recordWriter.Reset(nullptr);
    recordReader.Reset(nullptr);
    md5.reset();
}

// ---- hooks ----
namespace GameLibHooks
{
namespace
{
// Fills each slot that TakeAssetServices copies, so calling one before start-up has installed a
// loader doesn't hit an empty std::function, which would throw.
AssetServices MakeAssetStandIns()
{
    AssetServices s;
    s.loadAsyncStatic = [](const std::string& name, bool, bool, const std::function<void(void*)>& callback)
    {
        LuaLog::Warning("Asset loader: no asset loader is installed to load " + name);
        // The callback runs with null before the load call returns, so a caller waiting for the
        // result still gets an answer.
        if (callback)
            callback(nullptr);
    };
    s.loadAsyncWithTarget = s.loadAsyncStatic;
    s.loadNow = [](const std::string&) -> void* { return nullptr; };
    s.loadNowAndUnload = [](const std::string&) -> void* { return nullptr; };
    s.logLoadedBundles = [] { LuaLog::Info("Asset loader: no bundles loaded"); };
    s.setBundleTimeBudget = [](float) {};
    s.setProfiling = [](bool, bool) {};
    s.getProfileLog = [] { return std::string(); };
    s.countMatchingAssets = [](const std::function<bool(tressel::Object*)>&) { return 0; };
    s.toManaged = [](void* asset) { return static_cast<tressel::Object*>(asset); };
    s.pauseRequests = [] {};
    s.resumeRequests = [] {};
    s.requestsInFlight = [] { return 0; };
    return s;
}

AssetServices& AssetSlots()
{
    // Built on first use, so static initialisers in other files can call in any order.
    static AssetServices services = MakeAssetStandIns();
    return services;
}

template <class F>
void Take(F& slot, const F& value)
{
    // An empty function leaves the slot as it was. A partial set of services is therefore fine,
    // but an installed slot can't be cleared this way.
    if (value)
        slot = value;
}

// What the start-up gave, apart from the stand-ins.
AssetServices& InstalledAssetSlots()
{
    static AssetServices services;
    return services;
}

// Every slot `services` sets replaces the one in `into`.
void TakeAssetServices(AssetServices& into, const AssetServices& services)
{
    // The list is written out by hand: a slot added to AssetServices is ignored by
    // SetAssetServices until it is named here.
    Take(into.loadAsyncStatic, services.loadAsyncStatic);
    Take(into.loadAsyncWithTarget, services.loadAsyncWithTarget);
    Take(into.loadNow, services.loadNow);
    Take(into.loadNowAndUnload, services.loadNowAndUnload);
    Take(into.logLoadedBundles, services.logLoadedBundles);
    Take(into.setBundleTimeBudget, services.setBundleTimeBudget);
    Take(into.setProfiling, services.setProfiling);
    Take(into.getProfileLog, services.getProfileLog);
    Take(into.countMatchingAssets, services.countMatchingAssets);
    Take(into.toManaged, services.toManaged);
    Take(into.pauseRequests, services.pauseRequests);
    Take(into.resumeRequests, services.resumeRequests);
    Take(into.requestsInFlight, services.requestsInFlight);
}
} // namespace

// Calls add up. Setting loadNow in one call and toManaged in a second leaves both installed, and
// for the same slot the later call wins.
void SetAssetServices(const AssetServices& services)
{
    TakeAssetServices(InstalledAssetSlots(), services);
    TakeAssetServices(AssetSlots(), services);
}

// The reference is to the live slots, so a caller that keeps it sees later installs.
const AssetServices& Assets() { return AssetSlots(); }
const AssetServices& InstalledAssetServices() { return InstalledAssetSlots(); }
} // namespace GameLibHooks

// ---- shared argument reading ----
tressel::Object* GameLibMembers::ObjectArg(lua_State* L, int index)
{
    tressel::Object* object = nullptr;
    // Only full userdata counts. Light userdata has its own Lua type and ends up as null here,
    // like a number or a table.
    void* address = ::lua_type(L, index) == LUA_TUSERDATA ? ::lua_touserdata(L, index) : nullptr;
    if (address == nullptr || !LuaMarshal::TryGetObject(address, object) || object == nullptr)
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return object;
}

// Stricter than ObjectArg: the object must lead to a game object that is still alive. Both
// failures raise the same error as a bad argument.
tressel::Object* GameLibMembers::GameObjectArg(lua_State* L, int index)
{
    tressel::Object* object = SceneObjects::Get().toGameObject(ObjectArg(L, index));
    if (object == nullptr || !SceneObjects::Get().isAlive(object))
        LuaMarshal::RaiseWithTraceback(L, kObjectError);
    return object;
}

// The text stays empty when ToUtf8 writes nothing to it, and no error is raised here.
std::string GameLibMembers::TextArg(lua_State* L, int index)
{
    std::string text;
    LuaApi::ToUtf8(L, index, text);
    return text;
}

// Empty until GameMain has an instance, in which case paths built from it are relative to the
// working directory.
std::string GameLibMembers::DataRoot()
{
    return GameMain::instance != nullptr ? GameMain::instance->dataRoot : std::string();
}

// Covers GameLibState only; installed asset services and the screen capture stay in place.
void GameLibMembers::ResetForTests() { GameLibState::Get().Reset(); }

// Connects the file, channel and installation id readers and installs each group of Lua members. A
// channel file that can't be read gives an empty channel rather than an error.
void RegisterGameLibMembers()
{
    GameTextFiles::SetReader(&GameFiles::ReadText);
    // The distribution channel the build ships with, among the game's files.
    DeviceInfo::SetChannelReader([] { return GameFiles::ReadText(DeviceInfo::kChannelFile).value_or(std::string()); });
    GameFiles::AddLuaBinding();
    GameLibMembers::InstallAssetMembers();
    GameLibMembers::InstallMotionMembers();
    GameLibMembers::InstallTimeMembers();
    GameLibMembers::InstallClockMembers();
    GameLibMembers::InstallMessageMembers();
    GameLibMembers::InstallRecordMembers();
    GameLibMembers::InstallAppMembers();
    GameLibMembers::InstallDiagnosticsMembers();
    GameLibMembers::InstallVersionMembers();
    GameLibMembers::InstallCacheMembers();
    GameLibMembers::InstallTextMembers();
    GameLibMembers::InstallMarkupLib();
    LocalNotifications::InstallLuaLibrary();
    RegisterGameDataBindings();
    DeviceInfo::SetInstallationIdReader(
        []
        {
            // Building a std::string from a null pointer is undefined, so a missing id becomes an
            // empty string.
            const char* id = BiLog_GetUUID();
            return id != nullptr ? std::string(id) : std::string();
        });
}
} // namespace Game
