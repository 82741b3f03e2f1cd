#pragma once
// The native Lua host: opens every native Lua module into the game's Lua state in a fixed
// order, and the flat entries the managed layer calls to drive the host and the profiler.
#include <cstdint>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

typedef int (*LuaModuleOpener)(lua_State* L);

struct LuaNativeModule
{
    const char* name;
    LuaModuleOpener opener;
};

// The module table in opening order; *pCount receives its length.
const LuaNativeModule* luahost_GetModuleTable(int* pCount);

extern "C"
{
void luahost_OpenNativeModules(lua_State* L);
void luahost_Shutdown();
int32_t luahost_UncompressBuffer(const void* src, int32_t srcLen, void* dst, int32_t dstCap);
// As luahost_UncompressBuffer; *pProduced receives the bytes written (0 on failure).
int32_t luahost_UncompressBufferSized(const void* src, int32_t srcLen, void* dst, int32_t dstCap, int32_t* pProduced);
void luahost_SetAllocHookEnabled(bool enabled);
int32_t luahost_Noop();
bool luahost_GetFreeDiskSpace(uint64_t* pFree);
int luahost_OpenLpeg(lua_State* L);

void profiler_OnFrame(int32_t frame);
void profiler_Pump(int32_t frame);
int32_t profiler_Start(int32_t threaded, int32_t port);
void profiler_Stop();
void profiler_SetLocalMode(bool local);

struct ProfilerPair
{
    intptr_t first;
    intptr_t second;
};
ProfilerPair profiler_MakePair(intptr_t first, intptr_t second);
}
