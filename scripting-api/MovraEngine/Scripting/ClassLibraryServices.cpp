/*
 * Supplies the class-library pieces that the engine image registers for itself. An unhandled
 * exception enters through RaiseUnhandledException, which wraps it in an arguments object and
 * calls the delegate stored on the single domain; add and remove replace that delegate with a
 * combined or reduced one. Separately, InvokeMemberByName finds and runs a method from its name
 * and binding flags, and ExceptionToString turns an exception chain into text.
 */
#include "scripting-api/MovraEngine/Scripting/ClassLibraryServices.h"

#include <atomic>

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;

namespace detail
{
// The empty body is enough: a call from another file makes a static-library link keep this object
// file, and with it the ClassDef objects that register the classes below.
void LinkClassLibraryServices() {}
} // namespace detail

namespace ClassLibrary
{
namespace
{
constexpr uint32_t kSealed = tressel::kTypePublic | tressel::kTypeSealed;

// Kept in a registered static field, so the collector sees it from the class's statics.
AppDomain* s_CurrentDomain = nullptr;

ClassDef<UnhandledExceptionEventArgs> s_EventArgs(kEngineImageName, "System", "UnhandledExceptionEventArgs",
                                                  [](ClassBuilder<UnhandledExceptionEventArgs>& c) {
    c.Field("_exception", &UnhandledExceptionEventArgs::exceptionObject, tressel::kFieldPrivate);
    c.Field("_isTerminating", &UnhandledExceptionEventArgs::isTerminating, tressel::kFieldPrivate);
    c.Method<&UnhandledExceptionEventArgs::get_ExceptionObject>("get_ExceptionObject");
    c.Method<&UnhandledExceptionEventArgs::get_IsTerminating>("get_IsTerminating");
}, kSealed);
ClassDef<UnhandledExceptionEventHandler, tressel::MulticastDelegate> s_Handler(
    kEngineImageName, "System", "UnhandledExceptionEventHandler", nullptr, kSealed);
ClassDef<AppDomain> s_AppDomain(kEngineImageName, "System", "AppDomain", [](ClassBuilder<AppDomain>& c) {
    c.Field("UnhandledException", &AppDomain::unhandledException, tressel::kFieldPrivate);
    c.StaticField("s_CurrentDomain", &s_CurrentDomain, tressel::kFieldPrivate);
    c.Method<&AppDomain::get_CurrentDomain>("get_CurrentDomain");
    c.Method<&AppDomain::add_UnhandledException>("add_UnhandledException");
    c.Method<&AppDomain::remove_UnhandledException>("remove_UnhandledException");
}, kSealed);
} // namespace

AppDomain* AppDomain::get_CurrentDomain()
{
    // Created at first use and then kept, so handlers added at different times land on the same
    // domain object.
    if (s_CurrentDomain == nullptr)
        s_CurrentDomain = static_cast<AppDomain*>(tressel::NewObject(tressel::ClassOf<AppDomain>()));
    return s_CurrentDomain;
}

void AppDomain::add_UnhandledException(UnhandledExceptionEventHandler* handler)
{
    unhandledException = static_cast<UnhandledExceptionEventHandler*>(
        tressel::DelegateCombine(std::atomic_ref(unhandledException).load(), handler));
}

void AppDomain::remove_UnhandledException(UnhandledExceptionEventHandler* handler)
{
    unhandledException = static_cast<UnhandledExceptionEventHandler*>(
        tressel::DelegateRemove(std::atomic_ref(unhandledException).load(), handler));
}

void RaiseUnhandledException(tressel::Object* exception, bool isTerminating)
{
    AppDomain* domain = AppDomain::get_CurrentDomain();
    // Loaded once, so the null test and the call below see the same delegate even if a subscriber
    // changes the field in between.
    UnhandledExceptionEventHandler* handlers = std::atomic_ref(domain->unhandledException).load();
    if (handlers == nullptr)
        return;
    auto* arguments = static_cast<UnhandledExceptionEventArgs*>(
        tressel::NewObject(tressel::ClassOf<UnhandledExceptionEventArgs>()));
    arguments->exceptionObject = exception;
    arguments->isTerminating = isTerminating;
    // The order is the handler's parameter order: sender first, then the event arguments.
    void* slots[2] = {domain, arguments};
    tressel::InvokeDelegate(handlers, slots);
}
} // namespace ClassLibrary

tressel::Object* InvokeMemberByName(tressel::Class* klass, tressel::Object* target, tressel::String* name,
                                    tressel::Object* argument, int32_t bindingFlags)
{
    if (name == nullptr)
        tressel::RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: name");
    const std::string methodName = tressel::StringToUtf8(name);
    // A null argument means a call without parameters, so a method taking one parameter cannot be
    // given null this way.
    const int count = argument != nullptr ? 1 : 0;
    int find = 0;
    // Only one of the two bits narrows the search: 0x104 gives instance methods only, while 0xC,
    // with both bits set, leaves find at 0. The public and non-public bits are not consulted here.
    if ((bindingFlags & kBindingInstance) != 0 && (bindingFlags & kBindingStatic) == 0)
        find = tressel::kFindInstanceOnly;
    else if ((bindingFlags & kBindingStatic) != 0 && (bindingFlags & kBindingInstance) == 0)
        find = tressel::kFindStaticOnly;
    tressel::MethodHandle method = tressel::FindMethod(klass, methodName.c_str(), count, find);
    // Swaps in the override that the target's own class provides; static methods and calls without
    // a target keep the method found by name.
    if (method && target != nullptr && tressel::MethodIsInstance(method.method))
        method = tressel::VirtualMethodFor(target, method);
    if (!method)
        tressel::RaiseException("System", "MissingMethodException", "Method '%s.%s' not found.",
                                tressel::ClassFullName(klass).c_str(), methodName.c_str());
    tressel::Object* arguments[1] = {argument};
    tressel::Object* exception = nullptr;
    // The callee's exception comes back through the out pointer and is raised again below, so the
    // caller sees it as if it had called directly.
    tressel::Object* result = tressel::InvokeMethodConvert(method.method, target, arguments, count, &exception);
    if (exception != nullptr)
        tressel::Raise(exception);
    return result;
}

std::string ExceptionToString(tressel::Exception* exception)
{
    if (exception == nullptr)
        return std::string();
    std::string text = tressel::ClassFullName(exception->klass);
    const std::string message = tressel::StringToUtf8(exception->message);
    if (!message.empty())
        text += ": " + message;
    // Recursion writes the whole inner chain, inner stack texts included, before the outer stack
    // text. An outer A: x with inner B: y starts "A: x ---> B: y".
    if (exception->innerException != nullptr)
        text += " ---> " + ExceptionToString(exception->innerException) + "\n  --- End of inner exception stack trace ---";
    const std::string trace = tressel::StringToUtf8(exception->stackTrace);
    if (!trace.empty())
        text += "\n" + trace;
    return text;
}
} // namespace MovraEngine
