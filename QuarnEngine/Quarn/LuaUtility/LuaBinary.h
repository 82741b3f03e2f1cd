#pragma once
// The "cbinary" module: typed reads and writes at a native address plus a byte offset, for
// the records the data-table modules hand out. Every access must fall inside a memory
// region that native code registered here (base and size); anything else is a Lua error.
#include <cstddef>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

// Regions do not overlap; registering a base again replaces its size.
void LuaBinary_RegisterRegion(const void* base, size_t size);
void LuaBinary_UnregisterRegion(const void* base);
size_t LuaBinary_RegionCount();

extern "C" int luaopen_cbinary(lua_State* L);
