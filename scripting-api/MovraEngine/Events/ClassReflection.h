#pragma once
// Reflection services the engine events need from the class library: type lookup by
// assembly-qualified name, instance-method lookup by argument types, the primitive
// test, and dispatch through a managed virtual slot.
#include <string>
#include <type_traits>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Object.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace MovraEngine::Reflection
{
// "Namespace.Name" or "Namespace.Name, Assembly[, Version=..., Culture=..., ...]"; the
// assembly is matched by its simple name (with or without ".dll"). Null when no
// loaded image has the type; never raises.
tressel::Class* GetTypeNoThrow(const std::string& assemblyQualifiedName);

// Whether a parameter of type `parameter` accepts an argument of type `argument`:
// the same class, a base class or interface of it, or System.Object for anything.
bool ParameterAccepts(const tressel::Class* parameter, const tressel::Class* argument);

// The instance method of that name declared by `klass` itself (public or not; static
// methods are never found) whose parameters accept the argument types in order.
tressel::Method* FindDeclaredInstanceMethod(tressel::Class* klass, const std::string& name,
                                            const std::vector<tressel::Class*>& argumentTypes);

// Boolean, char, the integer types, Single, Double and IntPtr/UIntPtr.
bool IsPrimitive(const tressel::Class* klass);

// The base method of a virtual member of `owner`, found once by name and count.
tressel::Method* BaseVirtual(tressel::Class* owner, const char* name, int parameterCount);

// Calls the override of a virtual member for the object's class.
template <class R, class... A>
R CallVirtual(tressel::Object* self, tressel::Method* baseMethod, A... arguments)
{
    tressel::MethodHandle handle = tressel::VirtualMethodFor(self, tressel::MethodHandle{baseMethod, nullptr});
    tressel::Object* result = tressel::Call(handle.method, self, arguments...);
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (tressel::detail::IsManagedPointer<R>)
        return static_cast<R>(result);
    else
        return *static_cast<R*>(tressel::Unbox(result));
}
} // namespace MovraEngine::Reflection
