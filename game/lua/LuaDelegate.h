#pragma once
// Lua functions as managed delegates: a delegate made from a Lua function targets a small
// holder of the function's registry reference; invoking the delegate calls the function with
// the delegate's arguments through the state's LuaVm (an error is logged there and the caller
// goes on). Delegate fields are bound with LuaClass::DelegateField.
#include <cstdint>

#include "game/lua/LuaApi.h"
#include "platform/tressel/Delegate.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"

namespace Game
{
struct LuaFunctionRef;

struct LuaDelegateTarget : tressel::Object
{
    LuaFunctionRef* function;
    // The state the reference belongs to; a call after that state closed does nothing.
    lua_State* state;

    // One invoke method per delegate signature bound from Lua, named by its arity.
    void Invoke0();
    void Invoke2(int32_t number, MovraEngine::Vector3 position);
    // Drops the registry reference (once).
    void Release();
};

namespace LuaDelegates
{
inline constexpr const char* kNotAFunctionText = "a delegate is set from a Lua function or nil";

// A new delegate of the class over the function at the index whose invoke method takes
// `arity` arguments; nil gives null; any other value raises a Lua error with a traceback.
tressel::Delegate* FromLua(lua_State* L, int index, tressel::Class* delegateClass, int arity);
// Pushes the Lua function behind a delegate made by FromLua, nil for null, and the delegate
// object itself for one that managed code made.
void Push(lua_State* L, tressel::Delegate* delegate);
// Releases the references of the Lua functions behind the delegate's entries.
void Release(tressel::Delegate* delegate);
} // namespace LuaDelegates
} // namespace Game
