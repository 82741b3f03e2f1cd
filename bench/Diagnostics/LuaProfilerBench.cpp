// A Lua workload without profiling, under the sampling profiler and under the memory log.
#include <benchmark/benchmark.h>

#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

namespace
{
// Calls the Lua function frame once per iteration, each benchmark in a state of its own. The
// script, loaded by NewState, and the loop in RunFrames are shared, so the benchmarks differ only
// in what is attached to the state.
const char* kWorkload = "local function f(t, i) t[#t + 1] = {i, tostring(i)} end\n"
                        "function frame() local t = {} for i = 1, 2000 do f(t, i) end return #t end";

lua_State* NewState(bool memLog)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Installed after the libraries are opened but before the script is loaded, so the libraries'
    // own allocations come before the hook.
    if (memLog)
        luahost_InstallAllocHook(L);
    luaL_dostring(L, kWorkload);
    return L;
}

void RunFrames(benchmark::State& state, lua_State* L, bool sampling)
{
    int frame = 0;
    for (auto _ : state)
    {
        lua_getglobal(L, "frame");
        // The one result asked for is popped again, so the Lua stack doesn't grow from iteration
        // to iteration.
        lua_call(L, 0, 1);
        lua_pop(L, 1);
        if (sampling)
            SampleProfiler_FrameEnd(++frame);
    }
}

void BM_LuaWorkloadPlain(benchmark::State& state)
{
    lua_State* L = NewState(false);
    RunFrames(state, L, false);
    lua_close(L);
}

void BM_LuaWorkloadSamplingProfiler(benchmark::State& state)
{
    lua_State* L = NewState(false);
    SampleProfiler_Start(L, 0.5f, 0.0f);
    RunFrames(state, L, true);
    // A null function with mask 0 turns off the debug hook before the state is closed.
    lua_sethook(L, nullptr, 0, 0);
    lua_close(L);
}

void BM_LuaWorkloadMemoryLog(benchmark::State& state)
{
    lua_State* L = NewState(true);
    RunFrames(state, L, false);
    lua_close(L);
}
}

BENCHMARK(BM_LuaWorkloadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaWorkloadSamplingProfiler)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaWorkloadMemoryLog)->Unit(benchmark::kMillisecond);
