/*
 * Gives each profiler test its own Lua state, a report folder and helpers that pass code in and
 * values out. A test runs chunks that leave their results in Lua globals, then reads those globals
 * back as text or numbers. Set-up registers the state as the host's main one, and tear-down
 * withdraws it before closing.
 */
#pragma once
// A Lua state with the diagnostic modules open and package layer 1 in a private folder,
// where the reports are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "tests/TestTempDir.h"

namespace proftest
{
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LuaStateTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Process id plus test name keeps test processes running side by side out of each other's
        // folders.
        folder = (TestProcessTempDir() / ("profiler_" + std::to_string(getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                     .string();
        std::system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str());
        af_SetPackageLayer(1, folder.c_str(), true);
        L = luaL_newstate();
        luaL_openlibs(L);
        for (lua_CFunction open : {luaopen_profiler, luaopen_snapshot, luaopen_LuaAllocProfiler, luaopen_utility})
        {
            lua_pushcfunction(L, open);
            lua_call(L, 0, 0);
        }
        luahost_SetMainState(L);
    }
    void TearDown() override
    {
        // Hook and registration go first because lua_close can still run finalizers, and nothing
        // may point at the state afterwards.
        lua_sethook(L, nullptr, 0, 0);
        luahost_SetMainState(nullptr);
        lua_close(L);
        g_AFilePackMan.ReleaseAllLayers();
    }
    // Runs a chunk; a failure is a test failure with Lua's message.
    void Run(const std::string& chunk, const char* name = "=test")
    {
        ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), name), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }
    // Returns the error text, or an empty string when the chunk succeeds.
    std::string RunError(const std::string& chunk)
    {
        if (luaL_dostring(L, chunk.c_str()) == 0)
            return std::string();
        std::string msg = lua_tostring(L, -1);
        lua_pop(L, 1);
        return msg;
    }
    // A nil global reads as an empty string; the explicit length keeps embedded zero bytes.
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        std::string out = s ? std::string(s, n) : std::string();
        lua_pop(L, 1);
        return out;
    }
    // A missing or non-numeric global reads as 0.
    double Number(const char* name)
    {
        lua_getglobal(L, name);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    lua_State* L = nullptr;
    std::string folder;
};
}
