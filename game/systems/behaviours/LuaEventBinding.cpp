/*
 * Turns component events into protected Lua calls through two registry references. SetRefs takes
 * ownership of both, Call uses them for each event, and Release, which OnDestroy also runs, gives
 * them back to Lua. The Lua state is looked up afresh each time, so with no VM present these
 * methods return without doing anything.
 */
#include "game/systems/behaviours/LuaEventBinding.h"

#include <string>

#include "game/lua/LuaVm.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<LuaEventBinding, MovraEngine::MovraBehaviour> s_LuaEventBinding(
    "Game.dll", "Game", "LuaEventBinding", [](tressel::ClassBuilder<LuaEventBinding>& c) {
        // Not serialized, as a registry reference means something only inside the running Lua
        // state.
        c.Field("handlerRef", &LuaEventBinding::handlerRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Field("selfRef", &LuaEventBinding::selfRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&LuaEventBinding::Construct>(".ctor");
        c.Method<&LuaEventBinding::OnEventA>("OnEventA");
        c.Method<&LuaEventBinding::OnEventB>("OnEventB");
        c.Method<&LuaEventBinding::Release>("Release");
        c.Method<&LuaEventBinding::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });

lua_State* BindingState()
{
    LuaVm* vm = LuaVmHolder::Get();
    return vm != nullptr ? vm->L : nullptr;
}
} // namespace

void LuaEventBinding::Construct()
{
    MovraBehaviour::Construct();
    // Zero would pass for a real reference, so both start at kNoRef, and Call does nothing until
    // SetRefs has replaced them.
    handlerRef = kNoRef;
    selfRef = kNoRef;
}

// The new references must not be the ones already held, because the old ones are freed before the
// new are stored. Handler and self may share one reference.
void LuaEventBinding::SetRefs(int32_t handler, int32_t self)
{
    lua_State* L = BindingState();
    if (L == nullptr)
        return;
    if (handlerRef != kNoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, handlerRef);
    // One reference freed twice would enter the registry's free list twice.
    if (selfRef != kNoRef && selfRef != handlerRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, selfRef);
    handlerRef = handler;
    selfRef = self;
}

void LuaEventBinding::Call(const char* eventName, tressel::Object* argument)
{
    lua_State* L = BindingState();
    if (L == nullptr || handlerRef == kNoRef || selfRef == kNoRef)
        return;
    // Each exit after this point restores this height, so no event leaves values behind on the Lua
    // stack.
    const int top = ::lua_gettop(L);
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    // Indexing a handler that is not a table would raise outside any protected call.
    if (::lua_type(L, -1) != LUA_TTABLE)
    {
        ::lua_settop(L, top);
        return;
    }
    ::lua_getfield(L, -1, eventName);
    // A handler without a method of this name ignores the event.
    if (::lua_type(L, -1) == LUA_TNIL)
    {
        ::lua_settop(L, top);
        return;
    }
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, selfRef);
    if (argument != nullptr && tressel::ObjectClass(argument) == tressel::ClassOf<tressel::String>())
    {
        // Pushed with its length, so a zero byte inside the text does not cut it short.
        const std::string text = tressel::StringToUtf8(static_cast<tressel::String*>(argument));
        ::lua_pushlstring(L, text.data(), text.size());
    }
    else if (argument != nullptr && tressel::ObjectClass(argument) == tressel::ClassOf<int32_t>())
        ::lua_pushinteger(L, *static_cast<int32_t*>(tressel::Unbox(argument)));
    else // another kind of argument goes as nil: raising here would leave handler and self on the Lua stack
        ::lua_pushnil(L);
    // The two arguments are the self value and the event argument; the handler table still lies
    // below them and goes with lua_settop.
    LuaVmHolder::Get()->PCallNoResults(2);
    ::lua_settop(L, top);
}

void LuaEventBinding::OnEventB(int32_t value)
{
    Call(kEventB, tressel::Box(tressel::ClassOf<int32_t>(), &value));
}

void LuaEventBinding::Release()
{
    lua_State* L = BindingState();
    if (L == nullptr)
        return;
    if (handlerRef != kNoRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, handlerRef);
    if (selfRef != kNoRef && selfRef != handlerRef)
        ::luaL_unref(L, LUA_REGISTRYINDEX, selfRef);
    // Cleared so that an explicit Release followed by OnDestroy does not free a reference twice.
    handlerRef = kNoRef;
    selfRef = kNoRef;
}

void LinkLuaEventBinding() {}
} // namespace Game
