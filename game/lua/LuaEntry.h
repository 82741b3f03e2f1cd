#pragma once
// The thin entry of every Lua-callable managed function. Lua is C: nothing may unwind
// through its frames, so the body runs inside try and a failure is raised as a Lua error
// only after every C++ frame of the body has unwound.
#include "game/lua/LuaApi.h"
#include "platform/tressel/Thread.h"

namespace Game
{
// Keeps a thread the run time does not know attached for the scope's life; a no-op on a
// known thread or before the run time starts.
class LuaCallAttachment
{
public:
    LuaCallAttachment();
    ~LuaCallAttachment();
    LuaCallAttachment(const LuaCallAttachment&) = delete;
    LuaCallAttachment& operator=(const LuaCallAttachment&) = delete;

private:
    bool m_Attached = false;
};

// Attaches a thread the run time does not know for the call, runs the body, and turns
// LuaRaise (error value on the top), a managed exception or any other C++ exception
// into a Lua error. Answers the body's result count.
int RunManagedBody(lua_State* L, LuaCFunction body);

// The error text of the exception that is being handled (inside a catch block).
std::string DescribeCurrentException();

// Pushes the text of the exception being handled (inside a catch block) for the Lua error.
void PushCurrentExceptionText(lua_State* L);

// A native entry for one body, for callers that need a plain lua_CFunction. On a thread the
// run time already knows, the body runs here, inlined, with RunManagedBody's handling.
template <LuaCFunction Body>
int ManagedEntry(lua_State* L)
{
    if (!tressel::CurrentThreadIsAttached())
        return RunManagedBody(L, Body);
    int results = 0;
    bool raise = false;
    try
    {
        results = Body(L);
    }
    catch (const LuaRaise&)
    {
        raise = true;
    }
    catch (...)
    {
        PushCurrentExceptionText(L);
        raise = true;
    }
    // Every C++ object of the call is gone: the jump of lua_error skips nothing.
    if (raise)
        return ::lua_error(L);
    return results;
}
} // namespace Game
