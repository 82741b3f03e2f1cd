#pragma once
// What the Lua host needs of the platform services, profilers and logs of other subsystems:
// the remote profiler's control surface, the memory-log hook, the stamped log, the
// free-disk query, the pasteboard text, and the openers of the platform and diagnostic Lua
// modules (each registers its global table).
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/BiLog/BiLogApi.h"
#include "QuarnEngine/Quarn/BiLog/PVLog.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/Profiler/LuaMemLog.h"
#include "QuarnEngine/Quarn/Profiler/QProfiler.h"
#include "QuarnEngine/Quarn/Profiler/SampleProfiler.h"

extern "C"
{
bool device_GetFreeDiskSpace(uint64_t* pFree);
// The system pasteboard's text with its terminating zero into the buffer when it is shorter
// than size bytes; the buffer is left empty otherwise (no text, or a longer one).
void device_GetClipboardText(char* buffer, size_t size);
void device_SetClipboardText(const char* text);
// Where the pasteboard's text lives: an in-memory one unless a window's clipboard is
// installed (null functions put the in-memory one back).
void device_SetClipboardBackend(bool (*get)(std::string* text), void (*set)(const char* text));

int luaopen_utility(lua_State* L);
int luaopen_speech(lua_State* L);
int luaopen_TKUtil(lua_State* L);
int luaopen_ReplayKit(lua_State* L);
int luaopen_LBSSDK(lua_State* L);
int luaopen_GateSDK(lua_State* L);
// Installs the real "GateSDK" opener (null: the empty table again).
void luahost_SetGateSDKOpener(lua_CFunction opener);
// The same for "speech", "ReplayKit" and "TKUtil".
void luahost_SetSpeechOpener(lua_CFunction opener);
void luahost_SetReplayKitOpener(lua_CFunction opener);
void luahost_SetLBSSDKOpener(lua_CFunction opener);
void luahost_SetTKUtilOpener(lua_CFunction opener);
// The openers installed (null: the empty table).
lua_CFunction luahost_GetGateSDKOpener();
lua_CFunction luahost_GetSpeechOpener();
lua_CFunction luahost_GetReplayKitOpener();
lua_CFunction luahost_GetLBSSDKOpener();
lua_CFunction luahost_GetTKUtilOpener();
int luaopen_profiler(lua_State* L);
int luaopen_snapshot(lua_State* L);
int luaopen_LuaAllocProfiler(lua_State* L);
// The task system's module (QuarnEngine/Quarn/Task).
int luaopen_task(lua_State* L);
}
