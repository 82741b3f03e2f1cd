// 10,000 calls of GateSDK.action("getChannelId") from Lua against 10,000 calls of a bare C
// function that returns the same string: the cost of the bridge's dispatch (argument checks,
// the parameter table, the action table's comparisons).
#include <benchmark/benchmark.h>

#include "QuarnEngine/SDK/GateSDK/GateSDK.h"

namespace
{
int BareChannelId(lua_State* L)
{
    lua_pushstring(L, "202");
    return 1;
}

const char kLoop[] = "local f = ... for i = 1, 10000 do f('getChannelId') end";

lua_State* NewState()
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    return L;
}

void RunLoop(benchmark::State& state, lua_State* L)
{
    for (auto _ : state)
    {
        lua_pushvalue(L, 1);
        luaL_loadstring(L, kLoop);
        lua_pushvalue(L, -2);
        if (lua_pcall(L, 1, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_GateSDKAction(benchmark::State& state)
{
    lua_State* L = NewState();
    GateSDK_OpenModule(L);
    lua_settop(L, 0);
    luaL_dostring(L, "GateSDK.init({})");
    lua_getglobal(L, "GateSDK");
    lua_getfield(L, -1, "action");
    lua_remove(L, -2);
    RunLoop(state, L);
    lua_close(L);
}

void BM_BareFunction(benchmark::State& state)
{
    lua_State* L = NewState();
    lua_pushcfunction(L, &BareChannelId);
    RunLoop(state, L);
    lua_close(L);
}
} // namespace

BENCHMARK(BM_GateSDKAction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFunction)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
