#pragma once
// The Lua memory log: an allocator hook that records every live block of the game's state
// with the Lua positions that allocated it, and the report "luamemlog.txt".
#include <cstddef>
#include <cstdint>
#include <string>

#include "QuarnEngine/Quarn/LuaUtility/LuaCommon.h"

// Allocation counts of a state with the hook installed (zeros otherwise).
struct LuaAllocStats
{
    uint64_t allocations;
    uint64_t frees;
};

extern "C"
{
void luahost_InstallAllocHook(lua_State* L);
void* MemLog_AllocHook(void* ud, void* block, size_t oldSize, size_t newSize);
void MemLog_Dump();
}

bool luahost_GetAllocStats(lua_State* L, LuaAllocStats* pStats);
// The report's text as MemLog_Dump writes it.
std::string MemLog_ReportText();
// Bytes of the recorded live blocks.
uint64_t MemLog_RunningTotal();
