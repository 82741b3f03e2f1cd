#pragma once
// The members of a bound class that its binding does not list one by one: every public
// method, constructor (as New) and field (as get_/set_) of its managed class, and of the
// managed ancestors up to the class its Lua base binds, each its own Lua function over the
// member's compiler-generated invoker. A member the binding lists itself keeps that form.
#include <string>
#include <vector>

#include "game/lua/LuaWrapRegistry.h"

namespace Game
{
namespace LuaReflectedMembers
{
struct Member;

struct Entry
{
    std::string name;
    const Member* member;
};

// The reflected members of the binding, in declaration order of the managed classes, without
// the names the binding lists itself. `base` is the binding of its Lua base (null when none).
// The records live as long as the process.
std::vector<Entry> For(const LuaClassBinding& binding, const LuaClassBinding* base);

// Pushes the Lua function of one reflected member.
void Push(lua_State* L, const Member* member);
} // namespace LuaReflectedMembers
} // namespace Game
