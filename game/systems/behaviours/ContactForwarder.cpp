/*
 * Relays a component's trigger messages to one Lua function held as a registry reference. The
 * enter and exit messages go to Notify, which pushes the collider and the code and calls the
 * function. After construction the reference changes only through SetCallback, which OnDestroy
 * also uses to let the function go.
 */
#include "game/systems/behaviours/ContactForwarder.h"

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<ContactForwarder, MovraEngine::MovraBehaviour> s_ContactForwarder(
    "Game.dll", "Game", "ContactForwarder", [](tressel::ClassBuilder<ContactForwarder>& c) {
        c.Field("callbackRef", &ContactForwarder::callbackRef, tressel::kFieldPrivate | tressel::kFieldNotSerialized);
        c.Method<&ContactForwarder::Construct>(".ctor");
        c.Method<&ContactForwarder::OnTriggerEnter>("OnTriggerEnter", MovraEngine::kPrivateMethod);
        c.Method<&ContactForwarder::OnTriggerExit>("OnTriggerExit", MovraEngine::kPrivateMethod);
        c.Method<&ContactForwarder::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
    });
} // namespace

void ContactForwarder::Construct()
{
    MovraBehaviour::Construct();
    callbackRef = kNoRef;
}

void ContactForwarder::SetCallback(int32_t reference)
{
    // Storing the same reference again must not release it, or callbackRef would name a freed
    // registry slot.
    if (reference == callbackRef)
        return;
    LuaVm* vm = LuaVmHolder::Get();
    // Once the Lua state is gone there is nothing to release, so only the number is replaced.
    if (callbackRef != kNoRef && vm != nullptr && vm->L != nullptr)
        ::luaL_unref(vm->L, LUA_REGISTRYINDEX, callbackRef);
    callbackRef = reference;
}

void ContactForwarder::Notify(MovraEngine::Object* other, int32_t code)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (callbackRef == kNoRef || vm == nullptr || vm->L == nullptr)
        return;
    lua_State* L = vm->L;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, callbackRef);
    LuaMarshal::PushManaged(L, other, "Collider");
    ::lua_pushinteger(L, code);
    vm->PCallNoResults(2);
}

void LinkContactForwarder() {}
} // namespace Game
