// The Lua module "utility": small diagnostic and device services for scripts.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"
#include "QuarnEngine/Quarn/Profiler/LuaMemLog.h"
#include "base/Logging.h"

namespace
{
char g_clipboard[100];

// Larger than any memory a phone or this machine could hand out.
constexpr uint64_t kLargestBlock = uint64_t(1) << 40;

// Blocks handed out by malloc and not yet freed: free accepts nothing else.
std::set<void*>& LiveBlocks()
{
    static std::set<void*> s_blocks;
    return s_blocks;
}

// Blocks of alloctest not yet freed: it frees nothing else.
std::set<void*>& LiveTestBlocks()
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
    // A size no allocation can serve (negative, not finite, beyond kLargestBlock) answers the
    // null block, as a failed allocation does; a fraction is cut off.
    void* block = nullptr;
    const lua_Number n = luaL_checknumber(L, 1);
    if (n >= 0 && n <= static_cast<lua_Number>(kLargestBlock))
        block = std::malloc(static_cast<size_t>(n));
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
    {
        // Converted to a float without leaving its range; the screen clamps to 0..1 itself.
        const lua_Number value = luaL_checknumber(L, 1);
        device_SetScreenBrightness(std::isnan(value) ? 0.0f : static_cast<float>(std::clamp<lua_Number>(value, -1, 2)));
    }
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
    device_GetClipboardText(g_clipboard, sizeof(g_clipboard));
    lua_pushstring(L, g_clipboard);
    return 1;
}

int L_setClipboard(lua_State* L)
{
    if (!lua_isstring(L, 1))
        return luaL_error(L, "lua_msdk_setClipboard #1 must be string");
    device_SetClipboardText(lua_tostring(L, 1));
    return 0;
}

// A zone that names a file outside the zone database (":file", an absolute path, a ".."
// part) would let a script make the C library read any file as a zone database.
bool IsZoneDatabaseName(const char* zone)
{
    if (zone[0] == ':' || zone[0] == '/')
        return false;
    for (const char* part = zone;; ++part)
    {
        const char* end = std::strchr(part, '/');
        const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (end == nullptr)
            return true;
        part = end;
    }
}

int L_settz(lua_State* L)
{
    // No zone puts the system's own back (the scripts restore a TZ that was never set so).
    if (lua_isnoneornil(L, 1))
    {
        unsetenv("TZ");
        tzset();
        return 0;
    }
    const char* zone = lua_tostring(L, 1);
    if (zone == nullptr)
        return luaL_error(L, "utility.settz: the zone must be a string");
    if (!IsZoneDatabaseName(zone))
    {
        WarningString(std::string("utility.settz: refused the zone \"") + zone + "\" (it names a file)");
        return 0;
    }
    setenv("TZ", zone, 1);
    tzset();
    return 0;
}

int L_alloctest(lua_State* L)
{
    if (lua_islightuserdata(L, 1))
    {
        void* block = lua_touserdata(L, 1);
        if (LiveTestBlocks().erase(block) == 0)
            return luaL_error(L, "utility.alloctest: not a live block of utility.alloctest");
        delete[] static_cast<char*>(block);
        return 0;
    }
    if (lua_type(L, 1) != LUA_TNUMBER)
        return 0;
    const lua_Integer size = lua_tointeger(L, 1);
    if (size <= 0)
        return 0;
    char* block = new (std::nothrow) char[static_cast<size_t>(size)];
    if (block == nullptr)
        return 0;
    LiveTestBlocks().insert(block);
    lua_pushlightuserdata(L, block);
    return 1;
}

int L_MakeDirectory(lua_State* L)
{
    const char* path = luaL_checkstring(L, 1);
    const bool recursive = !(lua_type(L, 2) == LUA_TBOOLEAN && !lua_toboolean(L, 2));
    // The scripts read the status this way round: false means the directory was made.
    lua_pushboolean(L, af_MakeDirectory(path, recursive) != 0);
    return 1;
}

// The twelve diagnostic functions, then the four platform services.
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
    {"setClipboard", L_setClipboard},
    {"settz", L_settz},
    {"alloctest", L_alloctest},
    {"MakeDirectory", L_MakeDirectory},
    {nullptr, nullptr},
};
}

extern "C" int luaopen_utility(lua_State* L)
{
    luaL_register(L, "utility", kUtilityFunctions);
    return 1;
}
