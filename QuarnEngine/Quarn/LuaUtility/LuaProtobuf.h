#pragma once
// The "pb" module: the byte-level protobuf primitives of the Lua encoder and decoder
// (varints, zigzag, fixed-width packing, 64-bit values) and the "protobuf.IOString"
// byte accumulator.
#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

extern "C" int luaopen_pb(lua_State* L);
