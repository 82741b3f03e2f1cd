#pragma once
// LuaException: the failure type of the Lua layer, a managed exception with a source
// text and a flag that marks a wrapped managed failure.
#include <string>

#include "platform/tressel/Exception.h"

namespace Game
{
struct LuaException : tressel::Exception
{
    tressel::String* source;
    bool wrapsManagedFailure;

    static LuaException* New(const std::string& message);
    static LuaException* New(const std::string& message, tressel::Exception* inner);
    static LuaException* NewWithSource(const std::string& message, const std::string& source);
    // Takes the inner failure's message, stores the source and sets the flag.
    static LuaException* Wrap(tressel::Exception* inner, const std::string& source);

    bool get_IsManagedFailure() const { return wrapsManagedFailure; }
    void set_IsManagedFailure(bool value) { wrapsManagedFailure = value; }
    tressel::String* get_Source() const { return source; }
    // Type name, separator, source, message.
    tressel::String* ToString();

    [[noreturn]] static void Throw(const std::string& message);
};

// The class of a managed failure is LuaException (or derives from it).
bool IsLuaException(const tressel::ManagedException& e);
// The message of a managed failure as UTF-8.
std::string ManagedMessage(const tressel::ManagedException& e);
} // namespace Game
