#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

#include <sys/statvfs.h>

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <map>

#include "Runtime/Core/Logging.h"

namespace
{
const luaL_Reg kNoFuncs[] = {{nullptr, nullptr}};

int RegisterEmpty(lua_State* L, const char* name)
{
    luaL_register(L, name, kNoFuncs);
    return 1;
}

struct AllocHookRecord
{
    lua_State* L;
    lua_Alloc prev;
    void* prevUd;
    LuaAllocStats stats;
};

std::map<lua_State*, AllocHookRecord*>& AllocHooks()
{
    static std::map<lua_State*, AllocHookRecord*> s_Hooks;
    return s_Hooks;
}

void* AllocHook(void* ud, void* ptr, size_t osize, size_t nsize)
{
    AllocHookRecord* rec = static_cast<AllocHookRecord*>(ud);
    if (nsize == 0)
    {
        if (ptr)
            rec->stats.frees++;
    }
    else if (!ptr)
        rec->stats.allocations++;
    void* result = rec->prev(rec->prevUd, ptr, osize, nsize);
    // The state's own block is the last one lua_close frees: the record goes with it.
    if (nsize == 0 && ptr == static_cast<void*>(rec->L))
    {
        AllocHooks().erase(rec->L);
        delete rec;
    }
    return result;
}

int32_t g_LuaProfilerFrame = 0;

int NoResult(lua_State*)
{
    return 0;
}
}

QProfiler* QProfiler::Instance()
{
    static QProfiler s_Instance;
    return &s_Instance;
}

int32_t QProfiler::Start(int32_t threaded, uint16_t port)
{
    (void)threaded;
    m_port = port;
    WarningStringMsg("QProfiler: no remote profiler server in this build (port %u)", static_cast<unsigned>(port));
    return 0;
}

void QProfiler::Stop()
{
    m_stopCount++;
}

void QProfiler::OnFrame(int32_t frame)
{
    m_frame = frame;
}

void QProfiler::SetLocalMode(bool local)
{
    m_localMode = local;
}

PV::Log* PV::Log::Instance()
{
    static PV::Log s_Log;
    return &s_Log;
}

void PV::Log::Write(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = VFormatString(fmt, args);
    va_end(args);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::time_t now = std::time(nullptr);
    std::tm tmNow;
    localtime_r(&now, &tmNow);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &tmNow);
    LogStringMsg("[%s] %s", stamp, text.c_str());
}

void luahost_InstallAllocHook(lua_State* L)
{
    if (!L || AllocHooks().count(L))
        return;
    AllocHookRecord* rec = new AllocHookRecord{L, nullptr, nullptr, {0, 0}};
    rec->prev = lua_getallocf(L, &rec->prevUd);
    AllocHooks()[L] = rec;
    lua_setallocf(L, AllocHook, rec);
}

bool luahost_GetAllocStats(lua_State* L, LuaAllocStats* pStats)
{
    auto it = AllocHooks().find(L);
    if (it == AllocHooks().end())
        return false;
    if (pStats)
        *pStats = it->second->stats;
    return true;
}

void LuaProfiler_SetFrame(int32_t frame)
{
    g_LuaProfilerFrame = frame;
}

void LuaProfiler_EndFrame(int32_t frame)
{
    (void)frame;
}

int32_t LuaProfiler_GetFrame()
{
    return g_LuaProfilerFrame;
}

extern "C" bool device_GetFreeDiskSpace(uint64_t* pFree)
{
    const char* home = std::getenv("HOME");
    struct statvfs st;
    if (!pFree || statvfs(home && home[0] ? home : "/", &st) != 0)
        return false;
    *pFree = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

extern "C" int luaopen_utility(lua_State* L)
{
    return RegisterEmpty(L, "utility");
}

extern "C" int luaopen_speech(lua_State* L)
{
    return RegisterEmpty(L, "speech");
}

extern "C" int luaopen_TKUtil(lua_State* L)
{
    return RegisterEmpty(L, "TKUtil");
}

extern "C" int luaopen_ReplayKit(lua_State* L)
{
    return RegisterEmpty(L, "ReplayKit");
}

extern "C" int luaopen_LBSSDK(lua_State* L)
{
    return RegisterEmpty(L, "LBSSDK");
}

extern "C" int luaopen_GateSDK(lua_State* L)
{
    return RegisterEmpty(L, "GateSDK");
}

extern "C" int luaopen_profiler(lua_State* L)
{
    RegisterEmpty(L, "profiler");
    static const char* const kGlobals[] = {"cs_index", "cs_newindex", "csmt_index", "csmt_newindex"};
    for (const char* name : kGlobals)
    {
        lua_pushcfunction(L, NoResult);
        lua_setglobal(L, name);
    }
    return 1;
}

extern "C" int luaopen_snapshot(lua_State* L)
{
    if (!lua_pushthread(L))
        luaL_error(L, "Must require in main thread");
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
    RegisterEmpty(L, "snapshot");
    return 0;
}

extern "C" int luaopen_LuaAllocProfiler(lua_State* L)
{
    return RegisterEmpty(L, "LuaAllocProfiler");
}

extern "C" int luaopen_BiLogLua(lua_State* L)
{
    RegisterEmpty(L, "BiLogLua");
    PV::Log::Instance()->Write("===================================luaopen_BiLogLua==========================================");
    return 1;
}
