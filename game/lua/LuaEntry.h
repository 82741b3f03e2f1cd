#pragma once
// The thin entry of every Lua-callable managed function. Lua is C: nothing may unwind
// through its frames, so the body runs inside try and a failure is raised as a Lua error
// only after every C++ frame of the body has unwound.
#include "game/lua/LuaApi.h"

namespace Game
{
// Attaches a thread the run time does not know for the call, runs the body, and turns
// LuaRaise (error value on the top), a managed exception or any other C++ exception
// into a Lua error. Answers the body's result count.
int RunManagedBody(lua_State* L, LuaCFunction body);

// The error text of the exception that is being handled (inside a catch block).
std::string DescribeCurrentException();

// A native entry for one body, for callers that need a plain lua_CFunction.
template <LuaCFunction Body>
int ManagedEntry(lua_State* L)
{
    return RunManagedBody(L, Body);
}
} // namespace Game
