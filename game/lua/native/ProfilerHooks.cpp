/*
 * Keeps the script profiler's functions as Lua registry references and calls them when LuaProfiler
 * ticks or changes state. Install gives LuaProfiler three plain functions; each looks up the
 * current Lua state and goes through the singleton to CallRef, which makes the protected call.
 * Bind has to run on that same Lua state first, as the references mean nothing in another one. The
 * counters are separate: four optional source functions, read by index.
 */
#include "game/lua/native/ProfilerHooks.h"

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/LuaHostBridge.h"

namespace Game
{
namespace
{
ProfilerHooks::CountSource g_Counts[4] = {};

int32_t Count(int index)
{
    return g_Counts[index] ? g_Counts[index]() : 0;
}

lua_State* CurrentState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm ? vm->GetState() : nullptr;
}
} // namespace

ProfilerHooks& ProfilerHooks::get_Instance()
{
    static ProfilerHooks s_Instance;
    return s_Instance;
}

void ProfilerHooks::Bind(lua_State* L)
{
    int top = lua_gettop(L);
    // The absolute index stays right while values are pushed above the table.
    int table = top;
    // Paired by position with the names below, so both lists must keep the same order and length.
    int32_t* fields[] = {&updateHook, &lateUpdateHook, &sampleHook, &markHook, &stateHook};
    const char* names[] = {"onUpdate", "onLateUpdate", "onSample", "onMark", "onRunningChanged"};
    for (int i = 0; i < 5; ++i)
    {
        // A value that is not a table yields nil for all five hooks. luaL_ref pops what was pushed
        // and turns nil into LUA_REFNIL.
        if (lua_istable(L, table))
            lua_getfield(L, table, names[i]);
        else
            lua_pushnil(L);
        *fields[i] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
}

void ProfilerHooks::CallRef(lua_State* L, int32_t ref, int nargs)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (!L || !vm)
    {
        // The arguments are already pushed, so they are dropped here to leave the stack balanced
        // when no call is made.
        if (L)
            lua_pop(L, nargs);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    // The function must lie below its arguments: with one argument, the stack (flag, function)
    // becomes (function, flag).
    if (nargs > 0)
        lua_insert(L, -1 - nargs);
    vm->PCallNoResults(nargs);
}

void ProfilerHooks::CallUpdate(lua_State* L)
{
    CallRef(L, updateHook, 0);
}

void ProfilerHooks::CallLateUpdate(lua_State* L)
{
    CallRef(L, lateUpdateHook, 0);
}

void ProfilerHooks::NotifyRunning(lua_State* L, bool running)
{
    if (lastState == static_cast<int32_t>(running))
        return;
    // Stored even when there is no Lua state, so that change is not reported again later.
    lastState = static_cast<int32_t>(running);
    if (!L)
        return;
    lua_pushboolean(L, running);
    CallRef(L, stateHook, 1);
}

void ProfilerHooks::Install()
{
    ProfilerLuaHooks hooks;
    // The lambdas capture nothing, which lets them convert to the plain function pointers of
    // ProfilerLuaHooks.
    hooks.notifyRunning = [](bool running) { get_Instance().NotifyRunning(CurrentState(), running); };
    hooks.callUpdate = [] { get_Instance().CallUpdate(CurrentState()); };
    hooks.callLateUpdate = [] { get_Instance().CallLateUpdate(CurrentState()); };
    LuaProfiler::SetLuaHooks(hooks);
}

void ProfilerHooks::SetCountSources(CountSource firstTimer, CountSource secondTimer, CountSource luaObjects,
                                    CountSource cachedObjects)
{
    g_Counts[0] = firstTimer;
    g_Counts[1] = secondTimer;
    g_Counts[2] = luaObjects;
    g_Counts[3] = cachedObjects;
}

bool ProfilerHooks::HasCountSources() { return g_Counts[0] && g_Counts[1] && g_Counts[2] && g_Counts[3]; }

int32_t ProfilerHooks::GetFirstTimerCount() { return Count(0); }
int32_t ProfilerHooks::GetSecondTimerCount() { return Count(1); }
int32_t ProfilerHooks::GetLuaObjectCount() { return Count(2); }
int32_t ProfilerHooks::GetCachedObjectCount() { return Count(3); }
} // namespace Game
