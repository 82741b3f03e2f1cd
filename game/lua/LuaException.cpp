/*
 * Registers the managed class LuaException and builds, formats and recognises its instances. The
 * one-argument New is the base of the factories: the others call it, then fill in the inner
 * failure, source text or flag. Throw builds one and raises it, while IsLuaException and
 * ManagedMessage read a failure back from a caught C++ exception.
 */
#include "game/lua/LuaException.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<LuaException, tressel::Exception> s_LuaException(
    "Game.dll", "", "LuaException",
    [](tressel::ClassBuilder<LuaException>& c)
    {
        c.Field("source", &LuaException::source, tressel::kFieldPrivate);
        c.Field("wrapsManagedFailure", &LuaException::wrapsManagedFailure, tressel::kFieldPrivate);
        c.Method<&LuaException::get_IsManagedFailure>("get_IsManagedFailure");
        c.Method<&LuaException::set_IsManagedFailure>("set_IsManagedFailure");
        c.Method<&LuaException::get_Source>("get_Source");
        c.Virtual<&LuaException::ToString>("ToString");
    });
} // namespace

LuaException* LuaException::New(const std::string& message)
{
    return static_cast<LuaException*>(tressel::NewException(tressel::ClassOf<LuaException>(), message.c_str()));
}

LuaException* LuaException::New(const std::string& message, tressel::Exception* inner)
{
    LuaException* e = New(message);
    e->innerException = inner;
    return e;
}

LuaException* LuaException::NewWithSource(const std::string& message, const std::string& source)
{
    LuaException* e = New(message);
    e->source = tressel::NewString(source.c_str());
    return e;
}

LuaException* LuaException::Wrap(tressel::Exception* inner, const std::string& source)
{
    // A null inner failure, or one without a message, gives an empty message instead of a null
    // read.
    LuaException* e = New(inner && inner->message ? tressel::StringToUtf8(inner->message) : std::string());
    e->innerException = inner;
    e->source = tressel::NewString(source.c_str());
    e->wrapsManagedFailure = true;
    return e;
}

tressel::String* LuaException::ToString()
{
    // The name comes from the object's own class, so a derived class shows its own. Source
    // "a.lua:3" and message "boom" end the text with " | a.lua:3 | boom".
    std::string text = tressel::ClassFullName(tressel::ObjectClass(this));
    text += " | ";
    text += tressel::StringToUtf8(source);
    text += " | ";
    text += tressel::StringToUtf8(message);
    return tressel::NewString(text.c_str());
}

void LuaException::Throw(const std::string& message)
{
    tressel::Raise(New(message));
}

bool IsLuaException(const tressel::ManagedException& e)
{
    tressel::Exception* object = e.GetObject();
    // A failure that carries no object counts as not being a LuaException.
    return object != nullptr && tressel::IsInstanceOf(object, tressel::ClassOf<LuaException>());
}

std::string ManagedMessage(const tressel::ManagedException& e)
{
    tressel::Exception* object = e.GetObject();
    return object != nullptr ? tressel::StringToUtf8(object->message) : std::string();
}
} // namespace Game
