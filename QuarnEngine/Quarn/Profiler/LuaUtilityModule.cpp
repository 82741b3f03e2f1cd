// The Lua module "utility": small diagnostic and device services for scripts.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/Profiler/LuaMemLog.h"

namespace
{
char g_clipboard[100];

// Blocks handed out by malloc and not yet freed: free accepts nothing else.
std::set<void*>& LiveBlocks()
{
    static std::set<void*> s_blocks;
    return s_blocks;
}

int L_GetCppMem(lua_State* L)
{
    lua_pushinteger(L, 0);
    return 1;
}

int L_nothing(lua_State*)
{
    return 0;
}

int L_dumpluamem(lua_State*)
{
    MemLog_Dump();
    return 0;
}

int L_AFileSetLogOutput(lua_State* L)
{
    (void)lua_toboolean(L, 1);
    return 0;
}

int L_malloc(lua_State* L)
{
    lua_Integer n = luaL_checkinteger(L, 1);
    luaL_argcheck(L, n >= 0, 1, "size must not be negative");
    void* block = std::malloc(static_cast<size_t>(n));
    if (block)
        LiveBlocks().insert(block);
    lua_pushlightuserdata(L, block);
    return 1;
}

int L_free(lua_State* L)
{
    if (!lua_isuserdata(L, 1))
        return 0;
    void* block = lua_touserdata(L, 1);
    if (!lua_islightuserdata(L, 1) || (block && LiveBlocks().erase(block) == 0))
        return luaL_error(L, "utility.free: not a live block of utility.malloc");
    std::free(block);
    return 0;
}

int L_screenBright(lua_State* L)
{
    if (lua_gettop(L) >= 1)
        device_SetScreenBrightness(static_cast<float>(luaL_checknumber(L, 1)));
    else
        device_SaveScreenBrightness();
    return 0;
}

int L_oldScreenBright(lua_State* L)
{
    lua_pushnumber(L, device_GetSavedScreenBrightness());
    return 1;
}

int L_IsFileExist(lua_State* L)
{
    lua_pushboolean(L, af_FileExists(luaL_checkstring(L, 1)));
    return 1;
}

int L_getClipboard(lua_State* L)
{
    std::memset(g_clipboard, 0, sizeof(g_clipboard));
    std::string text;
    if (device_GetClipboardText(&text) && text.size() < sizeof(g_clipboard))
        std::memcpy(g_clipboard, text.data(), text.size());
    lua_pushstring(L, g_clipboard);
    return 1;
}

// The twelve diagnostic functions; the platform services add their four after them.
const luaL_Reg kUtilityFunctions[] = {
    {"GetCppMem", L_GetCppMem},
    {"dumpmem", L_nothing},
    {"dumpluamem", L_dumpluamem},
    {"AFileSetLogOutput", L_AFileSetLogOutput},
    {"AFileSetMainThreadId", L_nothing},
    {"malloc", L_malloc},
    {"free", L_free},
    {"dummy", L_nothing},
    {"screenBright", L_screenBright},
    {"oldScreenBright", L_oldScreenBright},
    {"IsFileExist", L_IsFileExist},
    {"getClipboard", L_getClipboard},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_utility(lua_State* L)
{
    luaL_register(L, "utility", kUtilityFunctions);
    return 1;
}
