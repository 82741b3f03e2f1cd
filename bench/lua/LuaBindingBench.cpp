// Costs of the Lua binding core, read as ratios: a bound member and a GameLib member
// against a bare lua_CFunction, pushes of managed objects with their collection, and
// LuaVm::PCallNoResults against a raw lua_pcall.
#include <benchmark/benchmark.h>

#include "game/lua/LuaEngineStandIns.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/net/Octets.h"
#include "platform/tressel/Runtime.h"

using namespace Game;

namespace
{
// Measures calls into C++ from a single Lua state that Vm() builds on first use and keeps for the
// rest of the process, with the functions under comparison installed as globals. RunLoop compiles
// a Lua loop around a one-line call, so the crossing from C++ into Lua is spread over kCallsPerRun
// calls and the reported item is one of them. The call benchmarks differ only in that line. The
// push and protected-call benchmarks drive the same state directly from C++, so what they put on
// its stack has to come off again.
constexpr int kCallsPerRun = 1000;

int BareFalse(lua_State* L)
{
    lua_pushboolean(L, 0);
    return 1;
}

// What the bound static member below does, written by hand.
int BareTrackingEnabled(lua_State* L)
{
    lua_pushboolean(L, EngineStandIn::iPhone::get_advertisingTrackingEnabled() ? 1 : 0);
    return 1;
}

LuaVm& Vm()
{
    // The lambda runs once. Its order matters: the runtime comes up before the VM and before the
    // managed Octets. The holder receives the VM's unique_ptr, so the static keeps a plain
    // pointer.
    static LuaVm* vm = []
    {
        tressel::Initialize("Lua Bench");
        LuaVmHolder::Set(std::make_unique<LuaVm>());
        LuaVm* v = LuaVmHolder::Get();
        v->RegisterWrapClasses();
        LuaGameLib::Implement("ReturnFalse", &BareFalse);
        LuaGameLib::Register(v->L);
        lua_pushcfunction(v->L, &BareFalse);
        lua_setglobal(v->L, "bare");
        // A hand-written function doing the bound static member's work, reached as that member is:
        // a field of a global table.
        lua_newtable(v->L);
        // The new table is at -1 until this push moves it to -2, which is why lua_setfield names
        // -2.
        lua_pushcfunction(v->L, &BareTrackingEnabled);
        lua_setfield(v->L, -2, "get_advertisingTrackingEnabled");
        lua_setglobal(v->L, "BareClass");
        LuaMarshal::PushManaged(v->L, QNET::Common::Octets::New(), "Octets");
        // Pops the pushed value and keeps it reachable as a global, so the collector leaves it
        // alone between benchmarks.
        lua_setglobal(v->L, "octets");
        return v;
    }();
    return *vm;
}

void RunLoop(benchmark::State& state, const char* body)
{
    lua_State* L = Vm().L;
    std::string chunk = std::string("return function() for i = 1, ") + std::to_string(kCallsPerRun) + " do " + body +
                        " end end";
    luaL_loadstring(L, chunk.c_str());
    lua_call(L, 0, 1);
    // Pops the compiled function and keeps it reachable from the registry. The state outlives the
    // benchmark, hence the luaL_unref at the end.
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 0);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_BareCFunction(benchmark::State& state) { RunLoop(state, "bare()"); }
void BM_BareCFunctionInTable(benchmark::State& state) { RunLoop(state, "BareClass.get_advertisingTrackingEnabled()"); }
void BM_BoundInstanceMember(benchmark::State& state) { RunLoop(state, "octets:get_size()"); }
void BM_BoundStaticMember(benchmark::State& state) { RunLoop(state, "iPhoneClass.get_advertisingTrackingEnabled()"); }
void BM_GameLibMember(benchmark::State& state) { RunLoop(state, "GameLib.ReturnFalse()"); }

void BM_PushAndCollect(benchmark::State& state)
{
    lua_State* L = Vm().L;
    tressel::Object* object = QNET::Common::Octets::New();
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < batch; ++i)
        {
            LuaMarshal::PushManaged(L, object, "Octets");
            lua_pop(L, 1);
        }
        // A full collection inside the timing: with a batch of 1000, each item carries a
        // thousandth of one.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_RawPcall(benchmark::State& state)
{
    lua_State* L = Vm().L;
    luaL_loadstring(L, "return function() end");
    lua_call(L, 0, 1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        // No results are kept, so a successful call leaves the stack as it was before the push.
        benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void BM_PCallNoResults(benchmark::State& state)
{
    LuaVm& vm = Vm();
    luaL_loadstring(vm.L, "return function() end");
    lua_call(vm.L, 0, 1);
    int ref = luaL_ref(vm.L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(vm.L, LUA_REGISTRYINDEX, ref);
        vm.PCallNoResults(0);
    }
    luaL_unref(vm.L, LUA_REGISTRYINDEX, ref);
}
} // namespace

BENCHMARK(BM_BareCFunction);
BENCHMARK(BM_BareCFunctionInTable);
BENCHMARK(BM_BoundInstanceMember);
BENCHMARK(BM_BoundStaticMember);
BENCHMARK(BM_GameLibMember);
BENCHMARK(BM_PushAndCollect)->Arg(1000);
BENCHMARK(BM_RawPcall);
BENCHMARK(BM_PCallNoResults);
