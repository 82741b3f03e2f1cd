/*
 * Brings a Lua state into service and offers the flat C entries around it: opening and shutdown,
 * zlib expansion, disk space and the profiler calls. luahost_OpenNativeModules registers the
 * state, then walks kModules in order with a protected call per opener, and ends with socket.core
 * and lfs, which are opened by helpers of their own. The allocation hook flag is read during that
 * call, so it has to be set beforehand. The profiler entries forward to QProfiler or
 * SampleProfiler.
 */
#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"

#include <zlib.h>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaBinary.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaDataTable.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaInt64.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaProtobuf.h"
#include "QuarnEngine/Quarn/LuaUtility/DataPathMan.h"
#include "QuarnEngine/Quarn/LuaUtility/DataExprMan.h"
#include "QuarnEngine/Quarn/LuaUtility/Pb2Lua.h"
#include "QuarnEngine/Quarn/SkillCollision/MoveMap.h"
#include "QuarnEngine/Quarn/SkillCollision/VT_SkillCollisionShape.h"
#include "base/Logging.h"

extern "C"
{
int luaopen_bit(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_lfs(lua_State* L);
}

namespace
{
// Read when luahost_OpenNativeModules runs; changing it afterwards neither installs nor removes a
// hook.
bool g_AllocHookEnabled = false;

// The name serves the error message and callers of luahost_GetModuleTable. An opener such as
// luaopen_pb registers its module under its own literal, so renaming an entry here does not rename
// the module for scripts.
const LuaNativeModule kModules[] = {
    {"bit", luaopen_bit},
    {"lpeg", luahost_OpenLpeg},
    {"pb", luaopen_pb},
    {"vantreldata", luaopen_vantreldata},
    {"vantrelskill", luaopen_vantrelskill},
    {"skillexpr", luaopen_skillexpr},
    {"SkillCollision", luaopen_SkillCollision},
    {"datapath", luaopen_datapath},
    {"datatext", luaopen_datatext},
    {"skilltext", luaopen_skilltext},
    {"task", luaopen_task},
    {"cbinary", luaopen_cbinary},
    {"movemap", luaopen_movemap},
    {"utility", luaopen_utility},
    {"profiler", luaopen_profiler},
    {"snapshot", luaopen_snapshot},
    {"LuaUInt64", luaopen_LuaUInt64},
    {"LuaInt64", luaopen_LuaInt64},
    {"speech", luaopen_speech},
    {"LuaAllocProfiler", luaopen_LuaAllocProfiler},
    {"TKUtil", luaopen_TKUtil},
    {"ReplayKit", luaopen_ReplayKit},
    {"LBSSDK", luaopen_LBSSDK},
    {"BiLogLua", luaopen_BiLogLua},
    {"Pb2Lua", luaopen_Pb2Lua},
    {"GateSDK", luaopen_GateSDK},
};

// lua_cpcall hands the opener its light userdata; the module runs with the state alone.
int CallOpener(lua_State* L)
{
    LuaModuleOpener opener = reinterpret_cast<LuaModuleOpener>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    // The opener's result count is dropped, because lua_cpcall discards results; a module is
    // reached through what it registers.
    opener(L);
    return 0;
}

// Each opener runs protected: raised unprotected, a module's error would reach Lua's panic
// handler and end the process; it is reported and the rest still open.
void OpenProtected(lua_State* L, const char* name, LuaModuleOpener opener, int top)
{
    if (lua_cpcall(L, CallOpener, reinterpret_cast<void*>(opener)) != 0)
    {
        // lua_tostring gives null for an error object that is neither a string nor a number, hence
        // the fallback text.
        const char* msg = lua_tostring(L, -1);
        ErrorStringMsg("luahost_OpenNativeModules: module \"%s\" failed to open: %s", name, msg ? msg : "(no message)");
    }
    // Drops the error object a failed call leaves behind; msg points into it, so this has to come
    // after the report.
    lua_settop(L, top);
}

// Does by hand what require would do: calls the opener with the module name and stores its result
// in package.loaded, so a later require of "socket.core" finds it there. The package library must
// already be open.
int PreloadSocketCore(lua_State* L)
{
    luaL_checkstack(L, 3, "not enough stack slots");
    lua_pushcfunction(L, luaopen_socket_core);
    lua_pushstring(L, "socket.core");
    lua_call(L, 1, 1);
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "loaded");
    // The stack ends with module, package, loaded, so -3 is the module.
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "socket.core");
    return 0;
}

int OpenLfs(lua_State* L)
{
    luaopen_lfs(L);
    return 0;
}
}

const LuaNativeModule* luahost_GetModuleTable(int* pCount)
{
    // The table has no terminating null entry, so a caller that passes null here cannot tell where
    // it ends.
    if (pCount)
        *pCount = static_cast<int>(sizeof(kModules) / sizeof(kModules[0]));
    return kModules;
}

extern "C" int luahost_OpenLpeg(lua_State* L)
{
    return luaopen_lpeg(L);
}

extern "C" void luahost_OpenNativeModules(lua_State* L)
{
    if (!L)
    {
        ErrorString("luahost_OpenNativeModules: no Lua state");
        return;
    }
    luahost_SetMainState(L);
    // Goes in before the openers run, so it is in place while the modules are created.
    if (g_AllocHookEnabled)
        luahost_InstallAllocHook(L);
    int top = lua_gettop(L);
    for (const LuaNativeModule& m : kModules)
        OpenProtected(L, m.name, m.opener, top);
    if (lua_cpcall(L, PreloadSocketCore, nullptr) != 0)
    {
        const char* msg = lua_tostring(L, -1);
        ErrorStringMsg("luahost_OpenNativeModules: \"socket.core\" failed to load: %s", msg ? msg : "(no message)");
    }
    lua_settop(L, top);
    if (lua_cpcall(L, OpenLfs, nullptr) != 0)
    {
        const char* msg = lua_tostring(L, -1);
        ErrorStringMsg("luahost_OpenNativeModules: module \"lfs\" failed to open: %s", msg ? msg : "(no message)");
    }
    lua_settop(L, top);
}

extern "C" void luahost_Shutdown()
{
    // The profiler is stopped while the main state is still registered. The Lua state itself is
    // not closed here.
    QProfiler::Instance()->Stop();
    luahost_SetMainState(nullptr);
}

// Returns 1 on success and 0 on failure. dstCap must cover the whole expanded data: 100 bytes
// expanded into a capacity of 80 give 0, though part of dst may already be written.
extern "C" int32_t luahost_UncompressBuffer(const void* src, int32_t srcLen, void* dst, int32_t dstCap)
{
    if (!src || !dst || srcLen < 0 || dstCap < 0)
        return 0;
    uLongf destLen = static_cast<uLongf>(dstCap);
    int rc = uncompress(static_cast<Bytef*>(dst), &destLen, static_cast<const Bytef*>(src), static_cast<uLong>(srcLen));
    return rc == Z_OK ? 1 : 0;
}

extern "C" int32_t luahost_UncompressBufferSized(const void* src, int32_t srcLen, void* dst, int32_t dstCap,
                                                int32_t* pProduced)
{
    if (pProduced)
        *pProduced = 0;
    if (!src || !dst || srcLen < 0 || dstCap < 0)
        return 0;
    // Goes in as the capacity and comes back as the number of bytes written.
    uLongf destLen = static_cast<uLongf>(dstCap);
    int rc = uncompress(static_cast<Bytef*>(dst), &destLen, static_cast<const Bytef*>(src), static_cast<uLong>(srcLen));
    if (rc != Z_OK)
        return 0;
    if (pProduced)
        *pProduced = static_cast<int32_t>(destLen);
    return 1;
}

extern "C" void luahost_SetAllocHookEnabled(bool enabled)
{
    g_AllocHookEnabled = enabled;
}

extern "C" int32_t luahost_Noop()
{
    return 0;
}

extern "C" bool luahost_GetFreeDiskSpace(uint64_t* pFree)
{
    return device_GetFreeDiskSpace(pFree);
}

namespace
{
// The frame number of the latest profiler_OnFrame (kept for the managed side; not read).
int32_t g_ProfilerFrame = 0;
}

// Feeds SampleProfiler; QProfiler gets its tick from profiler_Pump, so a caller that wants both
// makes both calls.
extern "C" void profiler_OnFrame(int32_t frame)
{
    g_ProfilerFrame = frame;
    SampleProfiler_FrameEnd(frame);
}

extern "C" void profiler_Pump(int32_t frame)
{
    QProfiler::Instance()->OnFrame(frame);
}

extern "C" int32_t profiler_Start(int32_t threaded, int32_t port)
{
    // The low 16 bits of the port are kept: 65616 becomes 80.
    return QProfiler::Instance()->Start(threaded != 0, static_cast<uint16_t>(port & 0xFFFF)) ? 1 : 0;
}

extern "C" void profiler_Stop()
{
    QProfiler::Instance()->Stop();
}

extern "C" void profiler_SetLocalMode(bool local)
{
    QProfiler::Instance()->SetLocalMode(local);
}

extern "C" ProfilerPair profiler_MakePair(intptr_t first, intptr_t second)
{
    return ProfilerPair{first, second};
}
