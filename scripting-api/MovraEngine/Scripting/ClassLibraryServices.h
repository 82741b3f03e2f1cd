#pragma once
// Class-library services the engine image needs beyond the run time's core library:
// member invocation by name with binding flags, the text of an exception, and the
// application domain's unhandled-exception event.
#include <cstdint>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Delegate.h"

namespace MovraEngine
{
// Binding-flag bits of member invocation.
enum : int32_t
{
    kBindingInstance = 0x4,
    kBindingStatic = 0x8,
    kBindingPublic = 0x10,
    kBindingNonPublic = 0x20,
    kBindingInvokeMethod = 0x100,
};

// Invokes the method `name` of the class (its bases included) taking one argument, or
// none when `argument` is null, on `target` (null for static methods); the flags choose
// instance or static methods. No such method raises MissingMethodException; exceptions of
// the method propagate.
tressel::Object* InvokeMemberByName(tressel::Class* klass, tressel::Object* target, tressel::String* name,
                                    tressel::Object* argument, int32_t bindingFlags);

// "Namespace.Class: message", the inner exceptions after " ---> ", then the stack text.
std::string ExceptionToString(tressel::Exception* exception);

namespace ClassLibrary
{
// System.UnhandledExceptionEventArgs.
struct UnhandledExceptionEventArgs : tressel::Object
{
    tressel::Object* exceptionObject;
    bool isTerminating;

    tressel::Object* get_ExceptionObject() { return exceptionObject; }
    bool get_IsTerminating() { return isTerminating; }
};

// System.UnhandledExceptionEventHandler (sender, event arguments).
struct UnhandledExceptionEventHandler : tressel::MulticastDelegate
{
};

// System.AppDomain: the one domain of the process and its unhandled-exception event.
struct AppDomain : tressel::Object
{
    UnhandledExceptionEventHandler* unhandledException;

    static AppDomain* get_CurrentDomain();
    void add_UnhandledException(UnhandledExceptionEventHandler* handler);
    void remove_UnhandledException(UnhandledExceptionEventHandler* handler);
};

// Fires the current domain's unhandled-exception event for an exception nothing caught;
// the handlers run in order on this thread. Does nothing without subscribers.
void RaiseUnhandledException(tressel::Object* exception, bool isTerminating = true);
} // namespace ClassLibrary
} // namespace MovraEngine
