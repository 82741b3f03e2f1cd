#pragma once
// ProfilerHooks: the Lua functions the scripts' profiler registers, kept as registry
// references and called when the native remote profiler ticks, starts or stops; and the
// counters that profiler displays read through the game library.
#include <cstdint>

struct lua_State;

namespace Game
{
class ProfilerHooks
{
public:
    static ProfilerHooks& get_Instance();

    // The table of hooks is on the stack top; its onUpdate, onLateUpdate, onSample, onMark
    // and onRunningChanged become registry references (nil for a missing field). The stack
    // is left as it was.
    void Bind(lua_State* L);
    // Each calls its hook protected through the current LuaVm; a failure is logged.
    void CallUpdate(lua_State* L);
    void CallLateUpdate(lua_State* L);
    // Calls onRunningChanged(flag) only when the flag differs from the last one reported.
    void NotifyRunning(lua_State* L, bool running);

    // Makes LuaProfiler reach these hooks with the state of the current LuaVm.
    static void Install();

    // Where the counters come from (the timer managers, the object store, the object
    // cache); a counter without a source answers 0.
    typedef int32_t (*CountSource)();
    static void SetCountSources(CountSource firstTimer, CountSource secondTimer, CountSource luaObjects,
                                CountSource cachedObjects);
    // Whether every counter has its source.
    static bool HasCountSources();
    static int32_t GetFirstTimerCount();
    static int32_t GetSecondTimerCount();
    static int32_t GetLuaObjectCount();
    static int32_t GetCachedObjectCount();
    static int32_t GetReservedCountA() { return 0; }
    static int32_t GetReservedCountB() { return 0; }

    int32_t lastState = 0;
    int32_t sampleHook = -1;
    int32_t markHook = -1;
    int32_t updateHook = -1;
    int32_t lateUpdateHook = -1;
    int32_t stateHook = -1;

private:
    void CallRef(lua_State* L, int32_t ref, int nargs);
};
} // namespace Game
