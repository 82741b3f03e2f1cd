#pragma once
// LuaGameLib: the game's own library of Lua-callable functions, the global table
// `GameLib` with 204 members in a fixed order. Each member group installs its bodies with
// Implement; a member left without one raises a Lua error naming itself.
#include <string>
#include <vector>

#include "game/lua/LuaVm.h"

namespace Game::LuaGameLib
{
inline constexpr int kMemberCount = 204;
// What follows the member's name in the error of a member without a body.
inline constexpr const char* kNotInstalled = " has no body installed";

// The name of entry `index` (0-based, registration order).
const char* MemberName(int index);
// -1 when no entry has that name.
int MemberIndex(const std::string& name);
// Installs the body of a member; false for an unknown name. Takes effect at Register.
bool Implement(const std::string& name, LuaCFunction body);
// The function entry `index` registers (the guard until implemented).
LuaCFunction MemberFunction(int index);
// Whether entry `index` has its body (false out of range).
bool IsImplemented(int index);

// A library registered right after GameLib, in the order added (a repeat is ignored).
void AddCompanionLibrary(void (*registerLibrary)(lua_State* L));

// Builds the 204 entries in order, keeps them, and registers them as `GameLib`, then the
// companion libraries.
void Register(lua_State* L);
// The array of the last Register (empty before).
const std::vector<LuaRegEntry>& Entries();
} // namespace Game::LuaGameLib
