// The module registry and the host's flat entries.
#include <zlib.h>

#include <cstring>

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "tests/QuarnEngine/Quarn/LuaUtility/LuaTestUtil.h"
#include "tests/TestTempDir.h"

using namespace luatest;

namespace
{
class BareLuaTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Console().clear();
        SetConsoleOutputHook(CaptureConsole);
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        luahost_Shutdown();
        luahost_SetAllocHookEnabled(false);
        lua_close(L);
        SetConsoleOutputHook(nullptr);
    }
    lua_State* L = nullptr;
};

bool IsTable(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    bool t = lua_istable(L, -1);
    lua_pop(L, 1);
    return t;
}
}

TEST_F(BareLuaTest, OpensEveryModuleInOrderAndKeepsTheStack)
{
    lua_pushinteger(L, 11);
    lua_pushstring(L, "kept");
    luahost_OpenNativeModules(L);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1), 11);
    EXPECT_STREQ(lua_tostring(L, 2), "kept");
    EXPECT_EQ(luahost_GetMainState(), L);

    int count = 0;
    const LuaNativeModule* modules = luahost_GetModuleTable(&count);
    const char* const kOrder[] = {"bit", "lpeg", "pb", "vantreldata", "vantrelskill", "skillexpr", "SkillCollision",
                                  "datapath", "datatext", "skilltext", "task", "cbinary", "movemap", "utility",
                                  "profiler", "snapshot", "LuaUInt64", "LuaInt64", "speech", "LuaAllocProfiler",
                                  "TKUtil", "ReplayKit", "LBSSDK", "BiLogLua", "Pb2Lua", "GateSDK"};
    ASSERT_EQ(count, 26);
    for (int i = 0; i < count; i++)
    {
        EXPECT_STREQ(modules[i].name, kOrder[i]);
        EXPECT_TRUE(IsTable(L, kOrder[i])) << kOrder[i];
    }
    EXPECT_TRUE(IsTable(L, "lfs"));
    for (const char* g : {"cs_index", "cs_newindex", "csmt_index", "csmt_newindex"})
    {
        lua_getglobal(L, g);
        EXPECT_TRUE(lua_isfunction(L, -1)) << g;
        lua_pop(L, 1);
    }
    lua_getfield(L, LUA_REGISTRYINDEX, "mainthread");
    EXPECT_TRUE(lua_isthread(L, -1));
    lua_pop(L, 1);
    EXPECT_NE(Console().find("luaopen_Pb2Lua"), std::string::npos);
    EXPECT_NE(Console().find("luaopen_BiLogLua"), std::string::npos);
    EXPECT_EQ(Console().find("failed to open"), std::string::npos) << Console();
}

TEST_F(BareLuaTest, SocketCoreIsPreloadedAndLibrariesWork)
{
    luahost_OpenNativeModules(L);
    // A require must find the stored table without a search: empty the search paths.
    const char* script = "package.path = '' package.cpath = '' "
                         "local s = require('socket.core') "
                         "assert(s == package.loaded['socket.core'], 'same table') "
                         "assert(type(s.gettime) == 'function', 'socket functions') "
                         "assert(bit.band(12, 10) == 8, 'bit') "
                         "assert(lpeg.match(lpeg.P('ab'), 'abc') == 3, 'lpeg') "
                         "assert(type(lfs.currentdir()) == 'string', 'lfs')";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
}

TEST_F(BareLuaTest, FailingModuleIsLoggedAndTheRestStillOpen)
{
    // "snapshot" refuses a state that is not the main thread: open into a coroutine.
    lua_State* co = lua_newthread(L);
    luahost_OpenNativeModules(co);
    EXPECT_NE(Console().find("module \"snapshot\" failed to open"), std::string::npos) << Console();
    EXPECT_NE(Console().find("Must require in main thread"), std::string::npos);
    // Modules after it in the table are open all the same.
    EXPECT_TRUE(IsTable(L, "LuaInt64"));
    EXPECT_TRUE(IsTable(L, "GateSDK"));
    EXPECT_TRUE(IsTable(L, "lfs"));
    EXPECT_FALSE(IsTable(L, "snapshot"));
    lua_pop(L, 1);
}

TEST_F(BareLuaTest, AllocationHookOnlyWhenEnabled)
{
    luahost_OpenNativeModules(L);
    EXPECT_FALSE(luahost_GetAllocStats(L, nullptr));

    lua_State* L2 = luaL_newstate();
    luahost_SetAllocHookEnabled(true);
    luahost_OpenNativeModules(L2);
    LuaAllocStats stats = {};
    ASSERT_TRUE(luahost_GetAllocStats(L2, &stats));
    // Every module table was allocated through the hook.
    EXPECT_GT(stats.allocations, 26u);
    luahost_Shutdown();
    lua_close(L2);
    // The hook's record went with the state.
    EXPECT_FALSE(luahost_GetAllocStats(L2, nullptr));
}

TEST(LuaHostEntries, UncompressBuffer)
{
    const char text[] = "inflate me inflate me inflate me";
    unsigned char packed[128];
    uLongf packedLen = sizeof(packed);
    ASSERT_EQ(compress(packed, &packedLen, reinterpret_cast<const Bytef*>(text), sizeof(text)), Z_OK);
    char out[64] = {};
    EXPECT_EQ(luahost_UncompressBuffer(packed, static_cast<int32_t>(packedLen), out, sizeof(out)), 1);
    EXPECT_STREQ(out, text);
    // A destination smaller than the data, a damaged stream, and bad arguments answer 0.
    EXPECT_EQ(luahost_UncompressBuffer(packed, static_cast<int32_t>(packedLen), out, 10), 0);
    packed[packedLen / 2] ^= 0x55;
    EXPECT_EQ(luahost_UncompressBuffer(packed, static_cast<int32_t>(packedLen), out, sizeof(out)), 0);
    EXPECT_EQ(luahost_UncompressBuffer(nullptr, 4, out, sizeof(out)), 0);
    EXPECT_EQ(luahost_UncompressBuffer(packed, -1, out, sizeof(out)), 0);
}

TEST(LuaHostEntries, ProfilerEntries)
{
    SetConsoleOutputHook(CaptureConsole);
    // Local mode opens no socket: the run starts at once without a client.
    ProfilerLog::SetPath((TestProcessTempDir() / "LuaProfiler.log").string());
    profiler_SetLocalMode(true);
    EXPECT_TRUE(QProfiler::Instance()->IsLocalMode());
    EXPECT_EQ(profiler_Start(0, 0x12345), 1);
    EXPECT_EQ(QProfiler::Instance()->GetPort(), 0x2345);
    EXPECT_TRUE(QProfiler::Instance()->IsRunning());
    profiler_Pump(17);
    EXPECT_EQ(QProfiler::Instance()->GetLastFrame(), 17);
    profiler_OnFrame(23);
    profiler_Stop();
    EXPECT_FALSE(QProfiler::Instance()->IsRunning());
    luahost_Shutdown();
    profiler_SetLocalMode(false);
    EXPECT_EQ(luahost_GetMainState(), nullptr);
    ProfilerPair pair = profiler_MakePair(5, -9);
    EXPECT_EQ(pair.first, 5);
    EXPECT_EQ(pair.second, -9);
    EXPECT_EQ(luahost_Noop(), 0);
    uint64_t freeBytes = 0;
    EXPECT_TRUE(luahost_GetFreeDiskSpace(&freeBytes));
    EXPECT_GT(freeBytes, 0u);
    EXPECT_FALSE(luahost_GetFreeDiskSpace(nullptr));
    SetConsoleOutputHook(nullptr);
}
