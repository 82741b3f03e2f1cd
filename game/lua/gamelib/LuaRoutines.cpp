#include "game/lua/gamelib/LuaRoutines.h"

#include "game/lua/LuaVm.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<DelayedInvokeRoutine> s_DelayedInvokeRoutine(
    "Game.dll", "", "DelayedInvokeRoutine",
    [](tressel::ClassBuilder<DelayedInvokeRoutine>& c)
    {
        c.Implements<tressel::IEnumerator>();
        c.Implements<tressel::IDisposable>();
        c.Field("delay", &DelayedInvokeRoutine::delay);
        c.Field("action", &DelayedInvokeRoutine::action);
        c.Field("argument", &DelayedInvokeRoutine::argument);
        c.Field("step", &DelayedInvokeRoutine::step, tressel::kFieldPrivate);
        c.Field("current", &DelayedInvokeRoutine::current, tressel::kFieldPrivate);
        c.Virtual<&DelayedInvokeRoutine::MoveNext>("MoveNext");
        c.Virtual<&DelayedInvokeRoutine::get_Current>("get_Current");
        c.Virtual<&DelayedInvokeRoutine::Dispose>("Dispose");
        c.Virtual<&DelayedInvokeRoutine::Reset>("Reset");
    },
    tressel::kTypePublic | tressel::kTypeSealed);

tressel::Object* BoxedSeconds(float seconds) { return tressel::Box(tressel::ClassOf<float>(), &seconds); }
WaitForSecondsFactory g_WaitForSeconds = &BoxedSeconds;
} // namespace

void SetWaitForSecondsFactory(WaitForSecondsFactory factory)
{
    g_WaitForSeconds = factory ? factory : &BoxedSeconds;
}

tressel::Object* MakeWaitForSeconds(float seconds) { return g_WaitForSeconds(seconds); }

bool FinishWithCallback(int32_t& reference, LuaCallbackTest test, bool noResults, LuaPushArgs pushArgs,
                        void* context)
{
    LuaVm* vm = LuaVmHolder::Get();
    if (vm == nullptr || vm->L == nullptr || reference == LuaRefs::NoRef)
        return false;
    lua_State* L = vm->L;
    int taken = reference;
    reference = LuaRefs::NoRef;
    ::lua_rawgeti(L, LUA_REGISTRYINDEX, taken);
    ::luaL_unref(L, LUA_REGISTRYINDEX, taken);
    bool skip = test == LuaCallbackTest::SkipNil ? lua_isnil(L, -1) : ::lua_type(L, -1) != LUA_TFUNCTION;
    if (skip)
    {
        lua_pop(L, 1);
        return false;
    }
    int n = pushArgs ? pushArgs(L, context) : 0;
    if (noResults)
        vm->PCallNoResults(n);
    else if (!vm->PCall(n, 0))
        lua_pop(L, 1); // logged by PCall; the routine leaves the stack as it found it
    return true;
}

DelayedInvokeRoutine* DelayedInvokeRoutine::New(tressel::Delegate* action, tressel::Object* argument, float delay)
{
    auto* routine =
        static_cast<DelayedInvokeRoutine*>(tressel::NewObject(tressel::ClassOf<DelayedInvokeRoutine>()));
    routine->action = action;
    routine->argument = argument;
    routine->delay = delay;
    return routine;
}

bool DelayedInvokeRoutine::MoveNext()
{
    switch (step)
    {
    case 0:
        current = MakeWaitForSeconds(delay);
        step = 1;
        return true;
    case 1:
    {
        step = -1;
        current = nullptr;
        tressel::Object* value = argument;
        void* arguments[] = {value};
        if (action != nullptr)
            tressel::InvokeDelegate(action, arguments);
        return false;
    }
    default:
        return false;
    }
}

void DelayedInvokeRoutine::Dispose()
{
    step = -1;
    current = nullptr;
}

void DelayedInvokeRoutine::Reset()
{
    tressel::RaiseException("System", "NotSupportedException", "Specified method is not supported.");
}

DelayedInvokeRoutine* LuaGameLib::MakeDelayedInvoke(tressel::Delegate* action, tressel::Object* argument,
                                                     float delay)
{
    return DelayedInvokeRoutine::New(action, argument, delay);
}
} // namespace Game
