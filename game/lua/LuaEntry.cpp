/*
 * Runs Lua-callable bodies under a catch-all and turns each failure into a Lua error value.
 * RunManagedBody opens an attachment, runs the body and notes a failure in a flag; the text comes
 * from DescribeCurrentException, which rethrows the exception in flight to sort it by type.
 * lua_error is called once the attachment's scope has closed.
 */
#include "game/lua/LuaEntry.h"

#include <exception>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Thread.h"

namespace Game
{
LuaCallAttachment::LuaCallAttachment()
{
    // The outcome is remembered so that the destructor detaches only a thread this object
    // attached; a nested call finds the thread attached and leaves it so.
    if (!tressel::CurrentThreadIsAttached() && tressel::IsInitialized())
        m_Attached = tressel::AttachCurrentThread(tressel::GetDomain()) != nullptr;
}

LuaCallAttachment::~LuaCallAttachment()
{
    if (m_Attached)
        tressel::DetachCurrentThread();
}

std::string DescribeCurrentException()
{
    try
    {
        throw;
    }
    catch (const tressel::ManagedException& e)
    {
        tressel::Exception* object = e.GetObject();
        std::string text = object ? tressel::ClassFullName(tressel::ObjectClass(object)) : "System.Exception";
        if (object && object->message)
            text += ": " + tressel::StringToUtf8(object->message);
        return text;
    }
    catch (const std::exception& e)
    {
        return std::string("native failure: ") + e.what();
    }
    catch (...)
    {
        return "unknown native failure";
    }
}

void PushCurrentExceptionText(lua_State* L)
{
    std::string text = DescribeCurrentException();
    ::lua_pushlstring(L, text.data(), text.size());
}

int RunManagedBody(lua_State* L, LuaCFunction body)
{
    int results = 0;
    bool raise = false;
    {
        LuaCallAttachment attachment;
        try
        {
            results = body(L);
        }
        catch (const LuaRaise&)
        {
            // The thrower has already left the error value on the top.
            raise = true;
        }
        catch (...)
        {
            std::string text = DescribeCurrentException();
            ::lua_pushlstring(L, text.data(), text.size());
            raise = true;
        }
    }
    // Every C++ object of the call is gone: the jump of lua_error skips nothing.
    if (raise)
        return ::lua_error(L);
    return results;
}
} // namespace Game
