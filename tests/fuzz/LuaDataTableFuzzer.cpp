// Lua data tables: the input's first byte picks a loader (game records, skill records,
// paths, texts, skill texts, skill expressions) and the rest is the file it loads. The
// file is loaded from Lua as the game's scripts load it, then every record it lists is
// looked up and expanded.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
const char kScript[] = R"lua(
local kind, path = ...
if kind == 0 or kind == 1 then
    local M = kind == 0 and vantreldata or vantrelskill
    local tables = kind == 0 and 16 or 11
    local version = vantreldata.get_vantrel_version(path)
    if M.load_data(path, version) then
        for t = 0, tables - 1 do
            local ids = {}
            local found, id = M.get_first_data(t)
            while found and #ids < 100000 do
                ids[#ids + 1] = id
                found, id = M.get_next_data(t)
            end
            for _, i in ipairs(ids) do
                M.get_data_ptr(i, t)
                M.get_data_type(i, t)
            end
        end
    end
    M.release_data()
elseif kind == 2 then
    if datapath.load_data_path(path) then
        for i = 0, 64 do datapath.GetPathByID(i) end
    end
    if datapath.lua_LoadDataPath(path) then
        for i = 0, datapath.lua_GetIdNum() - 1 do datapath.lua_GetPathByID(i) end
    end
    datapath.release_data_path()
    datapath.lua_ReleaseDataPath()
elseif kind == 3 then
    if datatext.load_data_text(path) then
        for i = 0, 64 do datatext.GetTextByID(i) end
    end
    datatext.release_data_text()
elseif kind == 4 then
    if skilltext.load_skill_text(path) then
        for i = 0, 64 do skilltext.GetSkillTextByID(i) end
    end
    skilltext.release_skill_text()
else
    if skillexpr.load(path) then
        for i = 0, 64 do skillexpr.get_by_id(i) end
    end
    skillexpr.release()
end
)lua";

lua_State* g_L = nullptr;
int g_Script = LUA_NOREF;

bool Initialize()
{
    g_L = luaL_newstate();
    luaL_openlibs(g_L);
    luahost_OpenNativeModules(g_L);
    if (luaL_loadbuffer(g_L, kScript, sizeof(kScript) - 1, "=fuzz") != 0)
    {
        std::fprintf(stderr, "fuzz script: %s\n", lua_tostring(g_L, -1));
        std::abort();
    }
    g_Script = luaL_ref(g_L, LUA_REGISTRYINDEX);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size == 0)
        return 0;
    int kind = data[0] % 6;
    std::string path = fuzzsupport::WriteScratchFile("table.dat", data + 1, size - 1);
    lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_Script);
    lua_pushinteger(g_L, kind);
    lua_pushstring(g_L, path.c_str());
    // A Lua error is a refusal the scripts see; only crashes and sanitizer reports count.
    if (lua_pcall(g_L, 2, 0, 0) != 0)
    {
        if (std::getenv("FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "lua: %s\n", lua_tostring(g_L, -1));
        lua_pop(g_L, 1);
    }
    lua_settop(g_L, 0);
    return 0;
}
