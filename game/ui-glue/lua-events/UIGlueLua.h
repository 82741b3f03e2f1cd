#pragma once
// The UI glue's face to Lua and to the game's start-up: the Lua classes of the router, the
// listener lists, the rig and the message relay, and the start-up step that hooks the router
// into the event camera and registers the list functions.
#include "game/lua/LuaApi.h"

namespace XUI
{
// Adds the Lua classes to the wrap registry (before the Lua state is made); once.
void RegisterUIGlueLuaBindings();
// The start-up's UI step: the router on the event camera's hook (once), the list functions
// as globals of the state, and the rig built.
void StartUIGlue(lua_State* L);
} // namespace XUI
