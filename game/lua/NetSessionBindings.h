#pragma once
// The scripts' game session: the Lua class "NetSession" over the one native session, and the
// Lua side of the session's host, which calls the globals NetSessionNotify (value) and
// NetSessionChallenge (server value, server info) -> boolean in protected calls.
#include <cstdint>
#include <utility>
#include <vector>

#include "game/net/NetSession.h"

struct lua_State;

namespace Game
{
// The host over the game's Lua VM (LuaVmHolder); it holds no references into the state, so a
// closed state leaves nothing behind: HasState then answers false.
NetLuaHost& ScriptNetLuaHost();

// Pushes the table of Fetch: the type number at 2i - 1, the protocol at 2i.
void PushNetProtocolTable(lua_State* L, const std::vector<std::pair<int32_t, QNET::NetProtocol*>>& fetched);

namespace LuaBindings
{
void AddNetSessionBindings();
} // namespace LuaBindings
} // namespace Game
