// The Lua "pb" module's decoding primitives: the input is a protobuf message. It is walked
// field by field as the Lua decoder walks messages (tags, varints of every kind, fixed-width
// values, length-delimited bytes, nested messages), starting at an offset the first byte picks.
#include <cstdio>
#include <cstdlib>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"
#include "QuarnEngine/Quarn/LuaUtility/LuaHost.h"
#include "tests/fuzz/FuzzSupport.h"

namespace
{
const char kScript[] = R"lua(
local s, start = ...
local kinds = {2, 3, 4, 5, 6, 7, 8}
local function walk(from, to, depth)
    local pos = from
    local steps = 0
    while pos < to and steps < 4096 do
        steps = steps + 1
        local tag
        tag, pos = pb.read_tag(s, pos)
        local key
        key = pb.varint_decoder(tag, 0, 5)
        local wire = key % 8
        if wire == 0 then
            local kind = kinds[(steps % #kinds) + 1]
            local v
            v, pos = pb.varint_decoder(s, pos, kind)
            pcall(pb.signed_varint_decoder, s, pos - 1 >= 0 and pos - 1 or 0, kind)
            if type(v) == "number" then
                pcall(pb.zig_zag_decode32, v)
            else
                pcall(pb.zig_zag_decode64, v)
                pcall(pb.uint64_to_string, v)
                pcall(pb.int64_to_string, v)
            end
        elseif wire == 1 then
            pb.struct_unpack(string.byte(steps % 2 == 0 and "d" or "Q"), s, pos)
            pb.struct_unpack(string.byte("q"), s, pos)
            pos = pos + 8
        elseif wire == 5 then
            pb.struct_unpack(string.byte(steps % 2 == 0 and "f" or "I"), s, pos)
            pb.struct_unpack(string.byte("i"), s, pos)
            pos = pos + 4
        elseif wire == 2 then
            local n
            n, pos = pb.varint_decoder(s, pos, 5)
            if n < 0 or pos + n > to then error("length past the end") end
            if depth < 8 then pcall(walk, pos, pos + n, depth + 1) end
            pos = pos + n
        else
            error("wire type " .. wire)
        end
    end
end
walk(start, #s, 0)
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
    lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_Script);
    lua_pushlstring(g_L, reinterpret_cast<const char*>(data + 1), size - 1);
    // Offsets past the end and negative ones are the callers' mistakes the module must refuse.
    lua_pushinteger(g_L, static_cast<int>(data[0]) - 8);
    if (lua_pcall(g_L, 2, 0, 0) != 0)
    {
        if (std::getenv("FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "lua: %s\n", lua_tostring(g_L, -1));
        lua_pop(g_L, 1);
    }
    lua_settop(g_L, 0);
    lua_gc(g_L, LUA_GCSTEP, 0);
    return 0;
}
