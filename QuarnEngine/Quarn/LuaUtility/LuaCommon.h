#pragma once
// Lua 5.1 headers and the number conversions shared by the native Lua modules. The packaged
// Lua has a 64-bit lua_Integer; values the modules treat as 32-bit are converted here.
#include <cmath>
#include <cstdint>
#include <limits>

#include <lua5.1/lua.hpp>

// Truncates toward zero and clamps to the type's range; NaN gives 0.
template <typename T>
inline T LuaNumberTo(double v)
{
    if (std::isnan(v))
        return 0;
    double t = std::trunc(v);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The largest 64-bit values are not doubles: compare against 2^63 / 2^64 exactly.
    if (t >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

// A number for a 64-bit value: not negative as unsigned, negative as its two's complement.
inline uint64_t LuaNumberToBits64(double v)
{
    if (v < 0)
        return static_cast<uint64_t>(LuaNumberTo<int64_t>(v));
    return LuaNumberTo<uint64_t>(v);
}

// The 32-bit integer argument and result forms of the modules.
inline int32_t LuaCheckInt32(lua_State* L, int idx)
{
    return LuaNumberTo<int32_t>(luaL_checknumber(L, idx));
}

inline int32_t LuaToInt32(lua_State* L, int idx)
{
    return LuaNumberTo<int32_t>(lua_tonumber(L, idx));
}

inline uint32_t LuaToUInt32(lua_State* L, int idx)
{
    return LuaNumberTo<uint32_t>(lua_tonumber(L, idx));
}

inline void LuaPushInt32(lua_State* L, int32_t v)
{
    lua_pushinteger(L, static_cast<lua_Integer>(v));
}

// Puts a userdata under `key` in the state's registry (once) whose collection at lua_close
// calls `onClosed(L)`: a bridge holding references into a state hears that they are gone.
inline void LuaGuardState(lua_State* L, const char* key, lua_CFunction onClosed)
{
    lua_getfield(L, LUA_REGISTRYINDEX, key);
    const bool guarded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (guarded)
        return;
    lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, onClosed);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, key);
}
