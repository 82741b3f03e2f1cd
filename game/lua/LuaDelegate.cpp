/*
 * Turns Lua functions into managed delegates and back. FromLua stores the function in the Lua
 * registry and builds the delegate on a holder of that reference; a call enters one of the
 * holder's Invoke methods, which fetches the function and runs it through the current LuaVm. Push
 * hands the original function back to Lua, and Release gives up the reference. A registry
 * reference has meaning only in the state that made it, so the holder's state is compared before
 * each use.
 */
#include "game/lua/LuaDelegate.h"

#include <string>

#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaValueTypes.h"
#include "game/lua/LuaVm.h"
#include "game/lua/LuaWrapRegistry.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<LuaDelegateTarget> s_LuaDelegateTarget("Game.dll", "", "LuaDelegateTarget",
                                                         [](tressel::ClassBuilder<LuaDelegateTarget>& c)
                                                         {
                                                             c.Field("function", &LuaDelegateTarget::function);
                                                             // FromLua finds these methods by name, "Invoke" plus
                                                             // the arity, so a new signature needs its own line
                                                             // here.
                                                             c.Method<&LuaDelegateTarget::Invoke0>("Invoke0");
                                                             c.Method<&LuaDelegateTarget::Invoke2>("Invoke2");
                                                         });

// The function of the target on the stack of the VM it belongs to; null when that state is gone.
LuaVm* PushFunction(LuaDelegateTarget& target)
{
    // Looked up on each call, as the VM may have closed since the delegate was made. On null
    // nothing has been pushed, so callers must not push arguments either.
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr || vm->L != target.state || target.function == nullptr ||
        target.function->reference == LuaRefs::NoRef)
        return nullptr;
    ::lua_rawgeti(vm->L, LUA_REGISTRYINDEX, target.function->reference);
    return vm;
}

LuaDelegateTarget* TargetOf(tressel::Delegate* entry)
{
    return entry != nullptr && entry->target != nullptr &&
                   tressel::IsInstanceOf(entry->target, tressel::ClassOf<LuaDelegateTarget>())
               ? static_cast<LuaDelegateTarget*>(entry->target)
               : nullptr;
}
} // namespace

void LuaDelegateTarget::Invoke0()
{
    if (LuaVm* vm = PushFunction(*this))
        vm->PCall(0, 0);
}

void LuaDelegateTarget::Invoke2(int32_t number, MovraEngine::Vector3 position)
{
    LuaVm* vm = PushFunction(*this);
    if (vm == nullptr)
        return;
    ::lua_pushnumber(vm->L, static_cast<double>(number));
    // The vector counts as one argument, hence PCall(2, 0) below.
    LuaMarshal::PushVector3(vm->L, Vector3f(position.x, position.y, position.z));
    vm->PCall(2, 0);
}

void LuaDelegateTarget::Release()
{
    LuaVm* vm = LuaVmHolder::Get();
    if (function != nullptr && vm != nullptr && vm->L != nullptr && vm->L == state)
        function->Release(vm->L);
    // Cleared even when the state is gone, so a second Release or a late call finds null and does
    // nothing.
    function = nullptr;
}

namespace LuaDelegates
{
tressel::Delegate* FromLua(lua_State* L, int index, tressel::Class* delegateClass, int arity)
{
    const int type = ::lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE)
        return nullptr;
    if (type != LUA_TFUNCTION)
        LuaMarshal::RaiseWithTraceback(L, kNotAFunctionText);
    const std::string name = "Invoke" + std::to_string(arity);
    const tressel::MethodHandle invoke = tressel::FindMethod(tressel::ClassOf<LuaDelegateTarget>(), name.c_str(), arity);
    // Checked before luaL_ref, so a failed lookup leaves no reference behind. Arity 1, for
    // example, finds no Invoke1 and raises.
    if (invoke.method == nullptr)
        LuaMarshal::RaiseWithTraceback(L, kNotAFunctionText);
    auto* target = static_cast<LuaDelegateTarget*>(tressel::NewObject(tressel::ClassOf<LuaDelegateTarget>()));
    ::lua_pushvalue(L, index);
    // luaL_ref pops the copy pushed above, leaving the caller's stack as it was.
    target->function = LuaFunctionRef::New(::luaL_ref(L, LUA_REGISTRYINDEX));
    target->state = L;
    return tressel::CreateDelegate(delegateClass, target, invoke.method);
}

void Push(lua_State* L, tressel::Delegate* delegate)
{
    if (delegate == nullptr)
    {
        ::lua_pushnil(L);
        return;
    }
    LuaDelegateTarget* target = TargetOf(delegate);
    if (target != nullptr && target->function != nullptr && target->function->reference != LuaRefs::NoRef &&
        target->state == L)
    {
        ::lua_rawgeti(L, LUA_REGISTRYINDEX, target->function->reference);
        return;
    }
    // Also reached by a Lua-made delegate that was released or belongs to another state.
    LuaMarshal::PushManaged(L, delegate, "");
}

void Release(tressel::Delegate* delegate)
{
    if (delegate == nullptr)
        return;
    // Without an invocation list the delegate is its own single entry.
    if (delegate->invocationList == nullptr)
    {
        if (LuaDelegateTarget* target = TargetOf(delegate))
            target->Release();
        return;
    }
    for (uint32_t i = 0; i < delegate->invocationList->length; ++i)
        if (LuaDelegateTarget* target = TargetOf(delegate->invocationList->Items()[i]))
            target->Release();
}
} // namespace LuaDelegates
} // namespace Game
