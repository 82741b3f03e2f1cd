// Built only when the task system is not part of the tree: the registry still opens a
// "task" table, empty, so that scripts find the module.
#include "QuarnEngine/Quarn/LuaUtility/HostServices.h"

namespace
{
const luaL_Reg kNoFuncs[] = {{nullptr, nullptr}};
}

extern "C" int luaopen_task(lua_State* L)
{
    luaL_register(L, "task", kNoFuncs);
    return 1;
}
