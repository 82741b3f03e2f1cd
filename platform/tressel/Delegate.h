#pragma once
// Delegates: a target and a method, combined into invocation lists that are called
// in order. Combining and removing make new delegates; delegates never change.
#include "platform/tressel/Object.h"

namespace tressel
{
struct Method;

// Layout of System.Delegate; a single delegate has no invocation list.
struct Delegate : Object
{
    Object* target;
    Method* method;
    ArrayOf<Delegate*>* invocationList;
};

// Layout of System.MulticastDelegate, the base of every delegate type.
struct MulticastDelegate : Delegate
{
};

// Raises ArgumentException for a class that is not a delegate type, a method that
// needs a target without one, or a target of the wrong class.
Delegate* CreateDelegate(Class* delegateClass, Object* target, const Method* method);
// Null on either side gives the other; the types must be the same.
Delegate* DelegateCombine(Delegate* a, Delegate* b);
// Removes the last occurrence of value's invocation list from source's.
Delegate* DelegateRemove(Delegate* source, Delegate* value);
bool DelegateEquals(const Delegate* a, const Delegate* b);
int32_t DelegateInvocationCount(const Delegate* d);
// Calls every entry in order and answers the last result; exceptions propagate.
Object* InvokeDelegate(Delegate* d, void** arguments);
} // namespace tressel
