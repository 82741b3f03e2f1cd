#pragma once
// The "LuaInt64" and "LuaUInt64" modules: 64-bit integers carried in Lua as 8-byte strings
// in the machine's byte order, with bit operations and conversions.
#include <cstdint>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

int64_t LuaInt64_Check(lua_State* L, int idx);
uint64_t LuaUInt64_Check(lua_State* L, int idx);
void LuaInt64_Push(lua_State* L, uint64_t bits);

extern "C"
{
int luaopen_LuaInt64(lua_State* L);
int luaopen_LuaUInt64(lua_State* L);
}
