#pragma once
// The Lua-callback coroutines: enumerators that an engine coroutine steps once per frame
// (MoveNext, Current, Dispose; Reset is not supported), and the one way they finish: the
// callback reference is taken from the registry and released before the single call.
// DelayedInvokeRoutine is here; the web, connect, unload, asset-list and screenshot
// routines land with their services.
#include <cstdint>

#include "game/lua/LuaMarshal.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Object.h"

namespace Game
{
// How a routine tests the value its reference gives before calling it.
enum class LuaCallbackTest
{
    SkipNil,         // the web routines and the screenshot
    SkipNonFunction, // the unload and connect routines
};

// Finishes with a Lua callback, at most once: pushes the referenced value and releases
// the reference at once (the field becomes LuaRefs::NoRef, so a second finish does
// nothing); a value that fails the test is popped; otherwise the arguments are pushed
// and the function runs through the current LuaVm (PCallNoResults when `noResults`,
// else PCall with no results; a failure is logged there and its error popped).
// Answers whether the function was called. Without a LuaVm nothing happens.
bool FinishWithCallback(int32_t& reference, LuaCallbackTest test, bool noResults, LuaPushArgs pushArgs,
                        void* context = nullptr);

// What a step yields to wait for seconds of game time; the engine's coroutines install
// their WaitForSeconds. Until then the delay is yielded as a boxed float.
typedef tressel::Object* (*WaitForSecondsFactory)(float seconds);
void SetWaitForSecondsFactory(WaitForSecondsFactory factory);
tressel::Object* MakeWaitForSeconds(float seconds);

// Step 0 yields WaitForSeconds(delay); step 1 invokes the action with the argument and
// ends. Step -1: finished or disposed.
struct DelayedInvokeRoutine : tressel::Object
{
    float delay;
    tressel::Delegate* action;
    tressel::Object* argument;
    int32_t step;
    tressel::Object* current;

    static DelayedInvokeRoutine* New(tressel::Delegate* action, tressel::Object* argument, float delay);
    bool MoveNext();
    tressel::Object* get_Current() { return current; }
    void Dispose();
    // Raises NotSupportedException.
    void Reset();
};

namespace LuaGameLib
{
DelayedInvokeRoutine* MakeDelayedInvoke(tressel::Delegate* action, tressel::Object* argument, float delay);
}
} // namespace Game
