// The game library members driven by Lua scripts beside a running GameMain: each group
// has a script of case tables under tests/game/lua/members/scripts; payload and record
// fixtures come from the Python writer there.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <sstream>

#include "game/app/GameMain.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/ServiceFrame.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/app/ChannelSettings.h"
#include "game/app/LaunchConfig.h"
#include "platform/services/LocalNotificationRecorder.h"
#include "game/lua/members/GameLibState.h"
#include "game/lua/native/ProfilerHooks.h"
#include "game/net/NetSession.h"
#include "game/net/Protocol.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/boot/GameSettings.h"
#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/ObjectAgent.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/data/TimeUtil.h"
#include "platform/services/AnalyticsRecorder.h"
#include "platform/tressel/Registration.h"
#include "tests/game/app/AppTestSupport.h"

namespace GameLibMembersTests
{
using namespace Game;

// Engine texture classes as the members see them: by class name.
struct TextureStandIn : tressel::Object
{
};
struct Texture2DStandIn : TextureStandIn
{
};
tressel::ClassDef<TextureStandIn> s_Texture("MovraEngine.dll", "MovraEngine", "Texture");
// Objects with static storage in one source file are constructed in order of declaration, so
// Texture is registered before the class that names it as its base.
tressel::ClassDef<Texture2DStandIn, TextureStandIn> s_Texture2D("MovraEngine.dll", "MovraEngine", "Texture2D");

class MembersTest;
// The Lua functions below are plain functions with no place for a fixture pointer, so they reach
// the running test through this one. It is set at the start of SetUp and cleared at the very end
// of TearDown.
MembersTest* g_Test = nullptr;

// One request to the fake loader, as Test.Loader hands it to the scripts. isStatic tells the two
// asynchronous entry points apart; the immediate loads leave all three flags false.
struct LoaderCall
{
    std::string name;
    bool readSync, createImmediate, isStatic;
};
std::vector<LoaderCall> g_LoaderCalls;
// "sync" answers inside the call with the delivered asset and "null" answers inside the call with
// a null pointer. Any other text, such as "later", queues the callback in g_Pending.
std::string g_LoaderMode = "sync";
// Callbacks in the order of their requests. Test.Deliver runs and empties the whole list; a test
// may also run single ones by index, which leaves them in the list.
std::vector<std::function<void(void*)>> g_Pending;
// The one asset that successful loads give out. SetUp creates it and TearDown deletes it, so it is
// null between tests.
HeldObject* g_Delivered = nullptr;
// The loader's gate as the unload routine sees it.
int32_t g_PauseCount = 0;
// Set by hand only: FakeLoad does not count its queued callbacks here, so a test that wants the
// unload to wait must set this itself.
int32_t g_InFlight = 0;

void FakeLoad(const std::string& name, bool readSync, bool createImmediate, const std::function<void(void*)>& done,
              bool isStatic)
{
    // Recorded before the callback runs, so a load requested from inside a callback is listed
    // after the one that caused it.
    g_LoaderCalls.push_back({name, readSync, createImmediate, isStatic});
    if (g_LoaderMode == "sync")
        done(g_Delivered->Get());
    else if (g_LoaderMode == "null")
        done(nullptr);
    else
        g_Pending.push_back(done);
}

class MembersTest : public AppTest::Fixture
{
protected:
    void SetUp() override
    {
        AppTest::Fixture::SetUp();
        g_Test = this;
        // Must exist before Boot: the start-up loads an asset of its own in "sync" mode, and
        // FakeLoad reads this pointer to answer it.
        g_Delivered = new HeldObject();
        g_Delivered->Reset(GameObjectStandIn::New("delivered asset"));
        g_LoaderCalls.clear();
        g_Pending.clear();
        g_LoaderMode = "sync";
        // This route and loadAsyncStatic below share FakeLoad and differ only in the last flag, by
        // which a script can tell which one a member took.
        AssetLoader::Install({[](const std::string& n, bool r, bool c, const AssetLoader::LoadCallback& cb)
                              { FakeLoad(n, r, c, cb, false); },
                              [] {}});
        GameLibHooks::AssetServices assets;
        assets.loadAsyncStatic = [](const std::string& n, bool r, bool c, const std::function<void(void*)>& cb)
        { FakeLoad(n, r, c, cb, true); };
        // The immediate loads ignore g_LoaderMode. The asset name "missing" is the way for a
        // script to get a failed load from them.
        assets.loadNow = [](const std::string& n) -> void*
        {
            g_LoaderCalls.push_back({n, false, false, false});
            return n == "missing" ? nullptr : g_Delivered->Get();
        };
        assets.loadNowAndUnload = [](const std::string& n) -> void*
        {
            // The suffix goes into the record only, to tell this route from loadNow; the
            // comparison with "missing" uses the bare name.
            g_LoaderCalls.push_back({n + "+unload", false, false, false});
            return n == "missing" ? nullptr : g_Delivered->Get();
        };
        // Pause and resume move one counter in opposite directions, so 0 means balanced, 1 means a
        // hold is in force and a negative value would mean one resume too many.
        assets.pauseRequests = [] { ++g_PauseCount; };
        assets.resumeRequests = [] { --g_PauseCount; };
        assets.requestsInFlight = [] { return g_InFlight; };
        g_PauseCount = 0;
        g_InFlight = 0;
        GameLibHooks::SetAssetServices(assets);
        GameLibHooks::PatcherServices patcher;
        // Returning false leaves the output array untouched and stands for no known version.
        // Test.Set("patcher", a, b, c) later replaces these functions with ones that succeed.
        patcher.currentVersion = [](int32_t*) { return false; };
        patcher.localVersion = [](int32_t*) { return false; };
        patcher.localPreviewText = [] { return std::string(); };
        patcher.serverPreviewText = [] { return std::string(); };
        GameLibHooks::SetPatcherServices(patcher);
        Platform::AnalyticsRecorder::Reset();
        // The events go to a file in the test's own folder, and the reset before it makes the
        // event count start afresh for each test.
        Platform::AnalyticsRecorder::SetRecordPath((m_Dir / "events.jsonl").string());
        DataVersionService::requiredVersion = 0;
        ClientConfig::ResetForTests();
        GameSettings::clientText.clear();
        TimeUtil::SetClockForTests(nullptr);

        RegisterGameLibMembers();
        PackScripts(AppTest::DemoScripts());
        WriteLaunchConfig(R"({"skip_patch": true})");
        Boot();
        // The start-up needs several frames, so they are run until the game reports it has
        // started, with a limit of 200 so that a stuck start fails with the collected messages
        // instead of hanging.
        for (int i = 0; i < 200 && !m_Main->started; ++i)
            Frame();
        if (!m_Main->started)
        {
            std::string lines;
            for (const std::string& line : Messages())
                lines += "\n  " + line;
            FAIL() << "GameMain did not start:" << lines;
        }
        m_Main->profilerEnabled = false;
        g_LoaderCalls.clear(); // the start-up's own load
        std::filesystem::create_directories(m_DataRoot);
        std::filesystem::create_directories(m_Host->cachePath);
        // The writer gets the test's folder as its target, the same folder Test.Dir returns, so
        // the scripts find the fixtures there. It runs before any script, and a non-zero exit
        // status stops the test.
        const std::string cmd = "/usr/bin/python3 '" + ScriptDir() + "/fixtures.py' write '" + m_Dir.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the fixture writer failed";
        // Comes after Boot because the table is put into the Lua state that the running game
        // holds.
        InstallTestTable();
    }

    void TearDown() override
    {
        // googletest calls TearDown even after a fatal failure in SetUp, so these resets also run
        // for a game that never started. They clear static state that would otherwise carry over
        // into the next test of the process.
        GameLibMembers::ResetForTests();
        ObjectAgent::RemoveAll();
        LuaTableBehaviour::RemoveAll();
        EntityController::RemoveAll();
        ServiceObject::ResetForTests();
        TimeUtil::SetClockForTests(nullptr);
        // The empty set replaces the lambdas that SetUp installed, so no later load lands in this
        // test's records.
        AssetLoader::Install({});
        // Undoes Test.Set("tz", ...). The C library takes up the changed variable for local times
        // once tzset is called.
        unsetenv("TZ");
        tzset();
        // The queued callbacks go before the object they would be given.
        g_Pending.clear();
        delete g_Delivered;
        g_Delivered = nullptr;
        AppTest::Fixture::TearDown();
        ServiceFrame::ResetForTests();
        g_Test = nullptr;
    }

    static std::string ScriptDir() { return std::string(MOVRA_SOURCE_DIR) + "/tests/game/lua/members/scripts"; }

    // Runs the harness and one group script; every recorded failure fails the test.
    void RunScript(const std::string& name)
    {
        // Both files run in the same Lua state, the harness first, so the globals it defines are
        // there for the group script.
        LuaVm& vm = *LuaVmHolder::Get();
        for (const std::string& file : {std::string("harness.lua"), name})
        {
            lua_State* L = vm.L;
            // Remembered before the file is loaded, so that after an error the stack can be cut
            // back to this height and the error message goes with it.
            const int top = lua_gettop(L);
            // In a helper like this a failed ASSERT returns from the helper only; the calling test
            // carries on after RunScript.
            ASSERT_EQ(luaL_loadfile(L, (ScriptDir() + "/" + file).c_str()), 0) << lua_tostring(L, -1);
            // An error that escapes a script ends the run with that one message, and the Failures
            // table is not read. Ordinary failed cases are expected in the table instead.
            if (lua_pcall(L, 0, 0, 0) != 0)
            {
                ADD_FAILURE() << file << ": " << lua_tostring(L, -1);
                lua_settop(L, top);
                return;
            }
        }
        lua_State* L = vm.L;
        lua_getglobal(L, "Failures");
        // The table is read as a list from 1 to its length, and each entry becomes a separate test
        // failure that names the script.
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i)
        {
            lua_rawgeti(L, -1, i);
            ADD_FAILURE() << name << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The helper must leave the stack as empty as it found it; a leftover value would point to
        // a push without its pop.
        EXPECT_EQ(lua_gettop(L), 0);
    }

    void InstallTestTable();

public:
    void RunFrames(int n, float delta)
    {
        // The delta stays on the host after the call, so frames run later by other means use it
        // too.
        m_Host->delta = delta;
        Frames(n);
    }
    AppTest::FakeHost& Host() { return *m_Host; }
    std::string DirText() const { return m_Dir.string(); }
};

// ---- the Test table the scripts use ----
GameObjectStandIn* StandInArg(lua_State* L, int index)
{
    tressel::Object* object = nullptr;
    // The class is checked here because the static_cast below checks nothing itself: a texture
    // passed by mistake becomes a Lua error, not a wrongly typed pointer.
    if (!LuaMarshal::TryGetObject(lua_touserdata(L, index), object) ||
        !tressel::IsInstanceOf(object, tressel::ClassOf<GameObjectStandIn>()))
        LuaRaiseMessage(L, "Test: not a stand-in object");
    return static_cast<GameObjectStandIn*>(object);
}

int TestFrames(lua_State* L)
{
    // The frames run inside the Lua call, so timers and callbacks that fall due fire before
    // Test.Frames returns to the script. Without a second argument each frame lasts 1/30 s, so
    // Frames(30) covers one second.
    g_Test->RunFrames(LuaApi::lua_tointeger(L, 1), lua_isnumber(L, 2) ? LuaApi::lua_tofloat(L, 2) : 1.0f / 30.0f);
    return 0;
}

int TestHostTime(lua_State* L)
{
    lua_pushnumber(L, g_Test->Host().time);
    return 1;
}

int TestNewObject(lua_State* L)
{
    GameObjectStandIn* object = GameObjectStandIn::New(lua_isstring(L, 1) ? lua_tostring(L, 1) : "object");
    // Only a true second argument attaches a controller. For an object made without one,
    // Test.AgentInfo returns no values at all.
    if (lua_toboolean(L, 2))
        EntityController::Init(object, -2, false, false);
    return LuaMarshal::PushManaged(L, object, "GameObjectStandIn");
}

int TestPosition(lua_State* L)
{
    GameObjectStandIn* o = StandInArg(L, 1);
    lua_pushnumber(L, o->x);
    lua_pushnumber(L, o->y);
    lua_pushnumber(L, o->z);
    return 3;
}

int TestSetPosition(lua_State* L)
{
    GameObjectStandIn* o = StandInArg(L, 1);
    o->x = LuaApi::lua_tofloat(L, 2);
    o->y = LuaApi::lua_tofloat(L, 3);
    o->z = LuaApi::lua_tofloat(L, 4);
    return 0;
}

int TestDestroy(lua_State* L)
{
    StandInArg(L, 1)->Destroy();
    return 0;
}

// The forward's x and z, the number of areas (-1 before the first) and the running kinds' bits.
int TestAgentInfo(lua_State* L)
{
    GameObjectStandIn* object = StandInArg(L, 1);
    EntityController* agent = EntityController::Get(object);
    if (agent == nullptr)
        return 0;
    lua_pushnumber(L, object->forwardX);
    lua_pushinteger(L, agent->Areas() ? static_cast<int32_t>(agent->Areas()->Areas().size()) : -1);
    int running = 0;
    // Bit k is set while a command of kind k runs, so kinds 0 and 3 together give 1 + 8 = 9.
    for (int k = 0; k < 8; ++k)
        running += agent->FindRunningCommand(k) ? 1 << k : 0;
    lua_pushinteger(L, running);
    lua_pushnumber(L, object->forwardZ);
    return 4;
}

int TestBehaviours(lua_State* L)
{
    std::vector<EntityController*> found = EntityController::Of(StandInArg(L, 1));
    lua_createtable(L, 0, 0);
    for (size_t i = 0; i < found.size(); ++i)
    {
        lua_createtable(L, 0, 3);
        // The controller keeps its Lua table as a registry reference; this pushes that very table,
        // so a script can compare it with its own by identity.
        lua_rawgeti(L, LUA_REGISTRYINDEX, found[i]->LuaRef());
        lua_setfield(L, -2, "table");
        lua_pushboolean(L, found[i]->IsPlayer());
        lua_setfield(L, -2, "first");
        lua_pushboolean(L, found[i]->IsPassive());
        lua_setfield(L, -2, "second");
        // Stores the entry at i + 1, since Lua lists start at 1, and pops it, which leaves the
        // outer list on top for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int TestDir(lua_State* L)
{
    LuaApi::lua_pushstring(L, g_Test->DirText());
    return 1;
}

// An octets stream holding one length-prefixed octets value (the inner message).
int TestProtocol(lua_State* L)
{
    size_t n = 0;
    // The length is taken along with the pointer because the message is binary and may hold zero
    // bytes, at which a plain C string would end.
    const char* bytes = lua_tolstring(L, 2, &n);
    Game::QNET::OctetsStream* payload = Game::QNET::OctetsStream::New();
    // A true third argument leaves out the length prefix, so the payload is just the raw bytes.
    // That lets a script send a message whose framing is not the expected one.
    if (!lua_toboolean(L, 3))
        payload->WriteCompactUInt(static_cast<uint32_t>(n));
    payload->PushRaw(bytes, static_cast<int32_t>(n));
    Game::QNET::NetProtocol* protocol = Game::QNET::NetProtocol::New(LuaApi::lua_tointeger(L, 1), payload);
    // Without a fourth argument the receive time stays as the protocol object was created.
    if (lua_isnumber(L, 4))
        protocol->receiveTime = lua_tonumber(L, 4);
    return LuaMarshal::PushManaged(L, protocol, "NetProtocol");
}

int TestRoute(lua_State* L)
{
    // The cast keeps the low 16 bits, so a type of 65537 would be routed as 1.
    NetSession::Instance().AddRoutedMessageType(static_cast<uint16_t>(LuaApi::lua_tointeger(L, 1)));
    return 0;
}

int TestClockOffset(lua_State* L)
{
    const GameClock& clock = FrameServices::get_Instance().Clock();
    lua_pushnumber(L, clock.serverOffset);
    lua_pushinteger(L, clock.lastServerSeconds);
    lua_pushnumber(L, clock.lastReceiveMs);
    lua_pushinteger(L, clock.timeZoneBias);
    return 4;
}

int TestSetClock(lua_State* L)
{
    if (lua_isnumber(L, 1))
    {
        const double ms = lua_tonumber(L, 1);
        // The value is captured by copy, so the clock stands still at it: frames do not move it
        // on, and only another SetClock call changes it.
        TimeUtil::SetClockForTests([ms] { return ms; });
    }
    else
        TimeUtil::SetClockForTests(nullptr);
    return 0;
}

int TestTexture(lua_State* L)
{
    // Only nil and false are false in Lua, so Test.Texture(0) also makes a Texture2D. The class
    // name passed to PushManaged follows the same choice as the class.
    const bool twoD = lua_toboolean(L, 1);
    tressel::Object* object = tressel::NewObject(twoD ? tressel::ClassOf<Texture2DStandIn>()
                                                      : tressel::ClassOf<TextureStandIn>());
    return LuaMarshal::PushManaged(L, object, twoD ? "Texture2D" : "Texture");
}

int TestLightmaps(lua_State* L)
{
    const auto& list = GameLibHooks::CurrentLightmaps();
    lua_createtable(L, 0, 0);
    for (size_t i = 0; i < list.size(); ++i)
    {
        lua_createtable(L, 0, 2);
        // In each pair the first texture is the far one and the second the near one.
        LuaMarshal::PushManaged(L, list[i].first, "Texture2D");
        lua_setfield(L, -2, "far");
        LuaMarshal::PushManaged(L, list[i].second, "Texture2D");
        lua_setfield(L, -2, "near");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int TestLoader(lua_State* L)
{
    // The mode changes before the list is built but affects only later loads; without a string
    // argument it stays as it is.
    if (lua_isstring(L, 1))
        g_LoaderMode = lua_tostring(L, 1);
    lua_createtable(L, 0, 0);
    for (size_t i = 0; i < g_LoaderCalls.size(); ++i)
    {
        const LoaderCall& c = g_LoaderCalls[i];
        lua_createtable(L, 0, 4);
        LuaApi::lua_pushstring(L, c.name);
        lua_setfield(L, -2, "name");
        lua_pushboolean(L, c.readSync);
        lua_setfield(L, -2, "readSync");
        lua_pushboolean(L, c.createImmediate);
        lua_setfield(L, -2, "createImmediate");
        lua_pushboolean(L, c.isStatic);
        lua_setfield(L, -2, "static");
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    // The record is emptied on each call, so a script sees only the loads made since it last
    // asked.
    g_LoaderCalls.clear();
    return 1;
}

int TestDeliver(lua_State*)
{
    std::vector<std::function<void(void*)>> pending;
    // The list is swapped out before any callback runs. A callback that asks for another load in
    // "later" mode then appends to the empty global list, not to the one being walked, and its
    // load waits for the next Deliver.
    pending.swap(g_Pending);
    for (auto& done : pending)
        done(g_Delivered->Get());
    return 0;
}

int TestSet(lua_State* L)
{
    // The first argument must be a string. A name that matches no branch changes nothing.
    const std::string what = lua_tostring(L, 1);
    if (what == "required")
        DataVersionService::requiredVersion = LuaApi::lua_tointeger(L, 2);
    else if (what == "clientText")
        GameSettings::clientText = lua_tostring(L, 2);
    else if (what == "tz")
    {
        setenv("TZ", lua_tostring(L, 2), 1);
        tzset();
    }
    else if (what == "patcher")
    {
        GameLibHooks::PatcherServices p;
        const int32_t a = LuaApi::lua_tointeger(L, 2), b = LuaApi::lua_tointeger(L, 3), c = LuaApi::lua_tointeger(L, 4);
        // The three numbers are captured by copy because the function is called long after this
        // one has returned.
        p.currentVersion = [a, b, c](int32_t out[3])
        {
            out[0] = a, out[1] = b, out[2] = c;
            return true;
        };
        // The local version equals the current one, so a script sets both with a single call.
        p.localVersion = p.currentVersion;
        GameLibHooks::SetPatcherServices(p);
    }
    else if (what == "optionE")
        GameMain::instance->optionE = lua_toboolean(L, 2);
    else if (what == "configReset")
        ClientConfig::ResetForTests();
    return 0;
}

// The cache behind the cache members here: stand-in game objects only, by key, oldest
// first; a trim takes everything.
struct TestCacheEntry
{
    // The holders sit behind pointers so that an entry can be moved into the queue while the held
    // objects stay where they are.
    std::unique_ptr<HeldObject> object, extra;
};
// No key is kept with an empty queue: put adds to it at once and take erases the key with its last
// entry. take relies on this when it calls front() without a check.
std::map<std::string, std::deque<TestCacheEntry>> g_Cache;
// The capacity and the expiry are only recorded for Test.Get to read back; this cache enforces
// neither.
int32_t g_CacheCapacity = 0;
float g_CacheExpiry = 0.0f;

int32_t TestCacheCount()
{
    int32_t n = 0;
    // Counts stored entries, not keys: two under one key and one under another give 3.
    for (const auto& [key, list] : g_Cache)
        n += static_cast<int32_t>(list.size());
    return n;
}

void InstallTestCache()
{
    GameLibHooks::ObjectCacheServices cache;
    // On a miss both output pointers are left as the caller passed them, and only the false result
    // tells.
    cache.take = [](const std::string& key, tressel::Object*& object, tressel::Object*& extra) {
        auto it = g_Cache.find(key);
        if (it == g_Cache.end())
            return false;
        // Both pointers are read before pop_front, which destroys the holders along with the
        // entry.
        object = it->second.front().object->Get();
        extra = it->second.front().extra->Get();
        it->second.pop_front();
        if (it->second.empty())
            g_Cache.erase(it);
        return true;
    };
    cache.put = [](const std::string& key, tressel::Object* object, tressel::Object* extra) {
        // The class must match exactly, so an object of a derived class is refused, unlike in
        // StandInArg. A refused put returns false and stores nothing.
        const auto isGameObject = [](tressel::Object* o) {
            return o != nullptr && tressel::ObjectClass(o) == tressel::ClassOf<GameObjectStandIn>();
        };
        // The extra object may be of any class (a texture beside its game object).
        if (!isGameObject(object))
            return false;
        // The extra object gets a holder even when it is null, so take can read it without a
        // check.
        TestCacheEntry entry{std::make_unique<HeldObject>(), std::make_unique<HeldObject>()};
        entry.object->Reset(object);
        entry.extra->Reset(extra);
        g_Cache[key].push_back(std::move(entry));
        return true;
    };
    // The requested amount is ignored. The count is taken before the clear, so the result is the
    // number of entries removed.
    cache.trim = [](int32_t) {
        const int32_t n = TestCacheCount();
        g_Cache.clear();
        return n;
    };
    cache.clear = [] { g_Cache.clear(); };
    cache.count = &TestCacheCount;
    cache.setCapacity = [](int32_t capacity) { g_CacheCapacity = capacity; };
    cache.setExpiry = [](float seconds) { g_CacheExpiry = seconds; };
    cache.isAlive = [](tressel::Object* o) { return o != nullptr; };
    GameLibHooks::SetObjectCacheServices(cache);
    // The profiler gets the same counting function as the cache services, so both report the same
    // number.
    ProfilerHooks::SetCountSources(nullptr, nullptr, nullptr, &TestCacheCount);
}

void RemoveTestCache()
{
    // The hooks are taken away before the entries are cleared. TearDown does not do this, so a
    // test that installs the cache must also call this function.
    GameLibHooks::SetObjectCacheServices({});
    ProfilerHooks::SetCountSources(nullptr, nullptr, nullptr, nullptr);
    g_Cache.clear();
}

int TestGet(lua_State* L)
{
    // A name that matches no branch gives nil, so a mistyped one shows up in a script as nil and
    // raises no error.
    const std::string what = lua_tostring(L, 1);
    GameMain& main = *GameMain::instance;
    if (what == "labels")
        lua_pushinteger(L, static_cast<int32_t>(main.debugLabels.size()));
    else if (what == "showFps")
        lua_pushboolean(L, main.showFps);
    else if (what == "showLabels")
        lua_pushboolean(L, main.showDebugLabels);
    else if (what == "memorySamples")
        lua_pushboolean(L, main.showMemorySamples);
    else if (what == "profileFrames")
        lua_pushboolean(L, main.profileFrames);
    else if (what == "restart")
        lua_pushboolean(L, GameMain::restartRequested);
    else if (what == "splash")
        lua_pushboolean(L, main.splash);
    else if (what == "profilerPort")
        lua_pushinteger(L, main.profilerPort);
    else if (what == "cacheCapacity")
        lua_pushinteger(L, g_CacheCapacity);
    else if (what == "cacheExpiry")
        lua_pushnumber(L, g_CacheExpiry);
    else if (what == "cache")
        LuaApi::lua_pushstring(L, g_Test->Host().cachePath);
    else if (what == "serviceObject")
        lua_pushboolean(L, ServiceObject::Exists());
    else if (what == "moveFlag")
        lua_pushinteger(L, TimeUtil::moveReportFlag);
    else if (what == "moveTimer")
        lua_pushnumber(L, MoveSyncClock::offset);
    else if (what == "clockOffsetMs")
        lua_pushnumber(L, TimeUtil::clockOffsetMs);
    else if (what == "events")
        lua_pushinteger(L, Platform::AnalyticsRecorder::EventCount());
    else
        lua_pushnil(L);
    return 1;
}

int TestSetMoveTimer(lua_State* L)
{
    MoveSyncClock::offset = LuaApi::lua_tofloat(L, 1);
    return 0;
}

void MembersTest::InstallTestTable()
{
    // The table belongs to this one state. A state created later by a restart does not have it
    // unless this runs again.
    lua_State* L = LuaVmHolder::Get()->L;
    const std::pair<const char*, LuaCFunction> functions[] = {
        {"Frames", &TestFrames},         {"HostTime", &TestHostTime},     {"NewObject", &TestNewObject},
        {"Position", &TestPosition},     {"SetPosition", &TestSetPosition}, {"Destroy", &TestDestroy},
        {"AgentInfo", &TestAgentInfo},   {"Behaviours", &TestBehaviours}, {"Dir", &TestDir},
        {"Protocol", &TestProtocol},     {"Route", &TestRoute},           {"ClockOffset", &TestClockOffset},
        {"SetClock", &TestSetClock},     {"Texture", &TestTexture},       {"Lightmaps", &TestLightmaps},
        {"Loader", &TestLoader},         {"Deliver", &TestDeliver},       {"Set", &TestSet},
        {"Get", &TestGet},               {"SetMoveTimer", &TestSetMoveTimer},
    };
    lua_createtable(L, 0, 0);
    for (const auto& [name, function] : functions)
    {
        LuaApi::PushManagedFunction(L, function);
        lua_setfield(L, -2, name);
    }
    // Gives scripts the folder they lie in, so they can open files beside them whatever the
    // working directory is.
    LuaApi::lua_pushstring(L, ScriptDir());
    lua_setfield(L, -2, "scripts");
    lua_setglobal(L, "Test");
}

TEST_F(MembersTest, RegistersEveryMemberOfTheGroupsInOrder) { RunScript("registration.lua"); }

// The channel comes from the channel file among the game's files, read once, and picks the
// channel's settings; without the file the default channel's.
TEST_F(MembersTest, TheChannelFileNamesTheChannelWhoseSettingsApply)
{
    // Forgets a channel that was already read, so that the first check below reads the files as
    // they are now.
    DeviceInfo::ResetChannel();
    EXPECT_EQ(DeviceInfo::CurrentChannel(), "");
    EXPECT_EQ(ChannelSettings::Get(ChannelSettings::kAnalyticsIdA), "movra-analytics-default");
    // The spaces and the line break around the name must be trimmed: "  beta\n" has to come out as
    // "beta".
    std::ofstream(m_Streaming / DeviceInfo::kChannelFile, std::ios::binary) << "  beta\n";
    EXPECT_EQ(DeviceInfo::CurrentChannel(), "") << "read once";
    DeviceInfo::ResetChannel();
    EXPECT_EQ(DeviceInfo::CurrentChannel(), "beta");
    EXPECT_EQ(ChannelSettings::Get(ChannelSettings::kAnalyticsIdA), "movra-analytics-beta");
    // The file and the remembered channel are both removed, so later lookups fall back to the
    // default again.
    std::filesystem::remove(m_Streaming / DeviceInfo::kChannelFile);
    DeviceInfo::ResetChannel();
}

// Each of these tests goes through SetUp, so each script runs against a freshly booted game with
// its own fixture files.
TEST_F(MembersTest, Assets) { RunScript("assets.lua"); }
TEST_F(MembersTest, Motions) { RunScript("motion.lua"); }
TEST_F(MembersTest, TimersAndTime) { RunScript("timers.lua"); }
TEST_F(MembersTest, BinaryMessages) { RunScript("messages.lua"); }
TEST_F(MembersTest, ClocksAndVectors) { RunScript("clock.lua"); }
TEST_F(MembersTest, Application) { RunScript("app.lua"); }
TEST_F(MembersTest, RecordFiles) { RunScript("records.lua"); }
TEST_F(MembersTest, Diagnostics) { RunScript("diagnostics.lua"); }
TEST_F(MembersTest, VersionsAndEncodings) { RunScript("versions.lua"); }
TEST_F(MembersTest, Utf16Texts) { RunScript("text.lua"); }

// The data layer's classes and the notification library: the data files the script writes
// into the test's folder are what the tables read.
TEST_F(MembersTest, DataTablesClocksAndLibraries)
{
    // The reader below captures nothing, so it finds the folder through a static variable, which
    // is assigned anew on each run of the test.
    static std::string s_Folder;
    s_Folder = DirText();
    GameTextFiles::SetReader(
        [](const std::string& name) -> std::optional<std::string>
        {
            std::ifstream in(s_Folder + "/" + name, std::ios::binary);
            // A file that does not exist gives no value, which differs from an empty file: that
            // one gives an empty string.
            if (!in)
                return std::nullopt;
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        });
    Platform::LocalNotificationRecorder::ResetForTests();
    RunScript("data.lua");
    // RunScript reports failures without leaving this test, so the normal reader is put back even
    // when the script fails.
    GameTextFiles::SetReader(&GameFiles::ReadText);
    EXPECT_EQ(Platform::LocalNotificationRecorder::Scheduled(),
              (std::vector<std::string>{R"({"content":"c","date":1,"hour":9,"min":30})", "7"}));
    EXPECT_EQ(Platform::LocalNotificationRecorder::ClearCount(), 1);
}
// The unload holds new requests back from the call on, waits for the loads in flight, waits
// for the unload itself, and only then lets requests go and calls the function, once. A value
// that is not a function is not called, and the requests still go on.
TEST_F(MembersTest, UnloadUnusedAssetsWaitsForLoadsAndTheUnloadWithRequestsHeldBack)
{
    lua_State* L = LuaVmHolder::Get()->L;
    // Reads the global counter and pops it again, which keeps the stack balanced for the check of
    // its height further down.
    const auto calls = [L] {
        lua_getglobal(L, "unloaded");
        const int n = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return n;
    };
    // Both waits are set up before the call: two loads in flight and an unload that will not
    // finish until told to.
    g_InFlight = 2;
    Host().unloadDone = false;
    ASSERT_EQ(luaL_dostring(L, "unloaded = 0 GameLib.UnloadUnusedAssets(function() unloaded = unloaded + 1 end)"),
              0)
        << lua_tostring(L, -1);
    // The hold is taken inside the call itself, before any frame has run.
    EXPECT_EQ(g_PauseCount, 1);
    RunFrames(3, 1.0f / 30.0f);
    EXPECT_EQ(Host().unloads, 0) << "loads are still in flight";
    g_InFlight = 0;
    // With no load left in flight, a single frame is enough to start the unload.
    RunFrames(1, 1.0f / 30.0f);
    EXPECT_EQ(Host().unloads, 1);
    // The unload has started but not finished, so the function must not have run and the hold must
    // stay at 1.
    RunFrames(3, 1.0f / 30.0f);
    EXPECT_EQ(calls(), 0) << "the unload has not finished";
    EXPECT_EQ(g_PauseCount, 1);
    Host().unloadDone = true;
    RunFrames(3, 1.0f / 30.0f);
    EXPECT_EQ(calls(), 1);
    EXPECT_EQ(g_PauseCount, 0);
    // The further frames must not start a second unload.
    EXPECT_EQ(Host().unloads, 1);

    // unloadDone is still true and nothing is in flight, so this one passes both waits within the
    // three frames. The hold goes from 1 to 0 although there is no function to call.
    ASSERT_EQ(luaL_dostring(L, "GameLib.UnloadUnusedAssets({})"), 0) << lua_tostring(L, -1);
    EXPECT_EQ(g_PauseCount, 1);
    RunFrames(3, 1.0f / 30.0f);
    EXPECT_EQ(g_PauseCount, 0);
    EXPECT_EQ(Host().unloads, 2);
    EXPECT_EQ(lua_gettop(L), 0);

    // A routine dropped while it waits lets the requests go.
    g_InFlight = 1;
    ASSERT_EQ(luaL_dostring(L, "GameLib.UnloadUnusedAssets(function() unloaded = unloaded + 1 end)"), 0)
        << lua_tostring(L, -1);
    EXPECT_EQ(g_PauseCount, 1);
    // Dropping the waiting routine must undo its pause, 1 back to 0, without calling its function:
    // the counter keeps the 1 from the first unload.
    ServiceFrame::ResetForTests();
    EXPECT_EQ(g_PauseCount, 0);
    EXPECT_EQ(calls(), 1);
}

// GameLib.RequestRestart closes the state while three of its callbacks still wait: a load the
// loader has not delivered, a load whose delivery is delayed, and an unload that waits for the
// loads in flight. Once the next GameMain's state holds functions under the very references
// those callbacks had, the loader delivers, the delay passes and the unload ends: none of it
// reaches the new state, and the unload's hold on the loader's requests has gone with it.
TEST_F(MembersTest, CallbacksOfAStateClosedByARestartNeverReachTheNextState)
{
    lua_State* L = LuaVmHolder::Get()->L;
    g_LoaderMode = "later";
    g_InFlight = 1;
    Host().unloadDone = false;
    // luaL_ref stores a value in the registry under a number, so searching the registry for each
    // function yields the reference its pending callback holds. The simulated delay is switched on
    // around the second load only, so the first one waits for the loader alone.
    ASSERT_EQ(luaL_dostring(L, R"LUA(
      local function slot(value)
        for k, v in pairs(debug.getregistry()) do
          if v == value then return k end
        end
      end
      local function waiting() end
      local function delayed() end
      local function unloaded() end
      GameLib.LoadAsset("waiting", waiting)
      GameLib.SetSimulatedLoadDelay(0.5, true)
      GameLib.LoadAsset("delayed", delayed)
      GameLib.SetSimulatedLoadDelay(0, false)
      GameLib.UnloadUnusedAssets(unloaded)
      oldReferences = {slot(waiting), slot(delayed), slot(unloaded)}
    )LUA"),
              0)
        << lua_tostring(L, -1);
    // The order is that of the requests: index 0 is the "waiting" load and index 1 the "delayed"
    // one.
    ASSERT_EQ(g_Pending.size(), 2u);
    g_Pending[1](g_Delivered->Get()); // the delayed load arrives: its delay starts
    EXPECT_EQ(g_PauseCount, 1);
    std::vector<int> old;
    lua_getglobal(L, "oldReferences");
    for (int i = 1; i <= 3; ++i)
    {
        lua_rawgeti(L, -1, i);
        // A nil here would mean the function was not in the registry, and the rest of the test
        // would then have no number to watch.
        ASSERT_EQ(lua_type(L, -1), LUA_TNUMBER) << "callback " << i << " has no reference";
        old.push_back(static_cast<int>(lua_tointeger(L, -1)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    g_LoaderMode = "sync"; // the next start-up's own loads
    // The count is compared with its value from just before, so earlier teardowns do not matter.
    const int teardowns = Host().destroyed;
    GameMain::RequestRestart();
    RunFrames(1, 1.0f / 30.0f);
    ASSERT_EQ(Host().destroyed, teardowns + 1) << "the restart did not tear the game down";
    for (int i = 0; i < 200 && !m_Main->started; ++i)
        RunFrames(1, 1.0f / 30.0f);
    ASSERT_TRUE(m_Main->started);
    EXPECT_EQ(g_PauseCount, 0) << "the stopped unload still holds the loader's requests back";

    // The new state takes references until it holds a counting function under each old one.
    L = LuaVmHolder::Get()->L;
    // The state was fetched again just above because the old pointer belongs to the closed one.
    // The counter and its function must exist before the loop hands the function out.
    ASSERT_EQ(luaL_dostring(L, "trapped = 0 function trap() trapped = trapped + 1 end"), 0) << lua_tostring(L, -1);
    std::set<int> covered;
    // Each round pushes the function and luaL_ref pops it into a new slot. Nothing is released, so
    // the numbers keep changing until the three old ones have come up; the limit turns a number
    // that never comes into a failed assertion instead of an endless loop.
    for (int n = 0; n < 100000 && covered.size() < old.size(); ++n)
    {
        lua_getglobal(L, "trap");
        const int reference = luaL_ref(L, LUA_REGISTRYINDEX);
        if (std::find(old.begin(), old.end(), reference) != old.end())
            covered.insert(reference);
    }
    ASSERT_EQ(covered.size(), old.size()) << "the new state never handed out the old references";

    // Only index 0 is delivered here, since index 1 already had its delivery before the restart.
    g_Pending[0](g_Delivered->Get());
    g_InFlight = 0;
    Host().unloadDone = true;
    // 60 frames of 1/30 s make 2 s, well past the simulated delay of 0.5 s.
    RunFrames(60, 1.0f / 30.0f);
    lua_getglobal(L, "trapped");
    EXPECT_EQ(lua_tointeger(L, -1), 0) << "a callback of the closed state ran in the new one";
    lua_pop(L, 1);
    // The function stays on the stack at -2 while each slot is compared with it. A stale callback
    // might release its old number without calling anything; luaL_unref would then overwrite the
    // slot, and the comparison would fail.
    lua_getglobal(L, "trap");
    for (int reference : old)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << "reference " << reference << " of the new state was released";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    // A stale routine that resumed the requests a second time would show here as -1.
    EXPECT_EQ(g_PauseCount, 0);
}

TEST_F(MembersTest, ObjectCache)
{
    InstallTestCache();
    RunScript("cache.lua");
    RemoveTestCache();
}

// The process members end a real child process: a fresh run of this program boots the
// game and runs the chunk of MOVRA_GAMELIB_CHILD_CHUNK (the entry test below).
int RunInChild(const std::string& chunk)
{
    // Empties the stdio buffers before the fork, so the child starts without a copy of output the
    // parent has yet to print.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0)
    {
        // The chunk travels in the environment, which execv passes on to the new program image.
        setenv("MOVRA_GAMELIB_CHILD_CHUNK", chunk.c_str(), 1);
        // The entry test has the DISABLED_ prefix, so a normal run skips it; the first flag admits
        // it here and the filter picks it alone.
        const char* const argv[] = {"game_lua_members_tests", "--gtest_also_run_disabled_tests",
                                    "--gtest_filter=MembersTest.DISABLED_ChildProcessEntry", nullptr};
        int quiet = open("/dev/null", O_WRONLY);
        // Only standard output is silenced; errors written to standard error still show up.
        dup2(quiet, 1);
        // /proc/self/exe is this very program, so the child starts over with a clean process and
        // boots its own game. The line after it is reached only if execv fails, and the code 98
        // then differs from every code the tests expect.
        execv("/proc/self/exe", const_cast<char* const*>(argv));
        _exit(98);
    }
    int status = 0;
    // 600 rounds of 50 ms make the 30 s limit. With WNOHANG, waitpid returns 0 while the child
    // still runs, so the loop goes on.
    for (int waited = 0; waited < 600; ++waited)
    {
        if (waitpid(child, &status, WNOHANG) == child)
            return status;
        usleep(50 * 1000);
    }
    kill(child, SIGKILL);
    // Collects the killed child so that no zombie process remains. The status now reads as ended
    // by SIGKILL, just what the KillProcess test looks for, so only the failure added below tells
    // a timeout from a success.
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the child process did not end within 30 s: " << chunk;
    return status;
}

// Run only as the child of the two tests below.
TEST_F(MembersTest, DISABLED_ChildProcessEntry)
{
    const char* chunk = getenv("MOVRA_GAMELIB_CHILD_CHUNK");
    ASSERT_NE(chunk, nullptr) << "run by the process tests only";
    // The result is ignored because a Lua error and a normal return mean the same here: the
    // process is still alive and leaves with 99.
    luaL_dostring(LuaVmHolder::Get()->L, chunk);
    _exit(99); // the member did not end the process
}

TEST_F(MembersTest, ExitProcessEndsAChildWithTheCode)
{
    struct Case
    {
        const char* chunk;
        int code;
    };
    // A missing or non-numeric argument counts as 0, and a fraction is cut off, not rounded: 7.9
    // gives 7. None of the expected codes is 98 or 99, so a failed start or a member that returns
    // cannot pass for a success.
    for (const Case& c : {Case{"GameLib.ExitProcess(3)", 3}, Case{"GameLib.ExitProcess()", 0},
                          Case{"GameLib.ExitProcess('x')", 0}, Case{"GameLib.ExitProcess(7.9)", 7}})
    {
        const int status = RunInChild(c.chunk);
        // The exit code has a meaning only for a child that ended by itself, so this is asserted
        // before the code is read.
        ASSERT_TRUE(WIFEXITED(status)) << c.chunk;
        EXPECT_EQ(WEXITSTATUS(status), c.code) << c.chunk;
    }
}

TEST_F(MembersTest, KillProcessKillsAChild)
{
    const int status = RunInChild("GameLib.KillProcess()");
    // A child that left with an exit code, 99 included, fails here; the signal number can be read
    // only once this holds.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}
} // namespace GameLibMembersTests
