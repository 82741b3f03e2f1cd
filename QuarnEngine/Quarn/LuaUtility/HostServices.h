#pragma once
// What the Lua host needs of the platform services, profilers and file log of other
// subsystems, in the least form the host relies on: the remote profiler's control surface,
// the allocation hook, the file log, the free-disk query and the openers of the platform
// and diagnostic Lua modules (each registers its global table).
#include <cstdint>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

class QProfiler
{
public:
    static QProfiler* Instance();

    // No remote profiler server is built here: Start records the port and answers 0.
    int32_t Start(int32_t threaded, uint16_t port);
    void Stop();
    void OnFrame(int32_t frame);
    void SetLocalMode(bool local);

    uint16_t GetPort() const { return m_port; }
    int32_t GetFrame() const { return m_frame; }
    bool IsLocalMode() const { return m_localMode; }
    int GetStopCount() const { return m_stopCount; }

private:
    uint16_t m_port = 0;
    int32_t m_frame = 0;
    bool m_localMode = false;
    int m_stopCount = 0;
};

namespace PV
{
// The file log: one line per call.
class Log
{
public:
    static Log* Instance();
    void Write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};
}

// Allocation counts of a state with the hook installed (zeros otherwise).
struct LuaAllocStats
{
    uint64_t allocations;
    uint64_t frees;
};

void luahost_InstallAllocHook(lua_State* L);
bool luahost_GetAllocStats(lua_State* L, LuaAllocStats* pStats);
void LuaProfiler_SetFrame(int32_t frame);
void LuaProfiler_EndFrame(int32_t frame);
int32_t LuaProfiler_GetFrame();

extern "C"
{
bool device_GetFreeDiskSpace(uint64_t* pFree);

int luaopen_utility(lua_State* L);
int luaopen_speech(lua_State* L);
int luaopen_TKUtil(lua_State* L);
int luaopen_ReplayKit(lua_State* L);
int luaopen_LBSSDK(lua_State* L);
int luaopen_GateSDK(lua_State* L);
int luaopen_profiler(lua_State* L);
int luaopen_snapshot(lua_State* L);
int luaopen_LuaAllocProfiler(lua_State* L);
int luaopen_BiLogLua(lua_State* L);
// The task system's module (a stand-in registers an empty "task" table when the task
// system is not part of the build).
int luaopen_task(lua_State* L);
}
