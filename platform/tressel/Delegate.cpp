#include "platform/tressel/Delegate.h"

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace tressel
{
namespace
{
int32_t EntryCount(const Delegate* d)
{
    return d->invocationList ? static_cast<int32_t>(d->invocationList->length) : 1;
}

Delegate* Entry(Delegate* d, int32_t index)
{
    return d->invocationList ? d->invocationList->Items()[index] : d;
}

bool SameEntry(const Delegate* a, const Delegate* b)
{
    return a->klass == b->klass && a->target == b->target && a->method == b->method;
}

// A delegate for the entries [0, count) of `entries`; one entry stands alone.
Delegate* FromEntries(Class* klass, ArrayOf<Delegate*>* entries, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return entries->Items()[0];
    Delegate* result = static_cast<Delegate*>(NewObject(klass));
    ArrayOf<Delegate*>* list = NewArrayOf<Delegate*>(ClassOf<Delegate>(), count);
    for (int32_t i = 0; i < count; ++i)
        list->Items()[i] = entries->Items()[i];
    Delegate* last = list->Items()[count - 1];
    result->target = last->target;
    result->method = last->method;
    result->invocationList = list;
    return result;
}
} // namespace

Delegate* CreateDelegate(Class* delegateClass, Object* target, const Method* method)
{
    if (!IsSubclassOf(delegateClass, ClassOf<Delegate>()))
        RaiseArgumentException("Type must derive from Delegate.");
    if (method == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: method");
    if (MethodIsInstance(method))
    {
        if (target == nullptr)
            RaiseArgumentException("Delegate to an instance method cannot have null 'this'.");
        if (!IsSubclassOf(target->klass, method->klass))
            RaiseArgumentException("Cannot bind to the target method: the target is of type '%s'.",
                                   ClassFullName(target->klass).c_str());
    }
    Delegate* d = static_cast<Delegate*>(NewObject(delegateClass));
    d->target = MethodIsInstance(method) ? target : nullptr;
    d->method = const_cast<Method*>(method);
    return d;
}

Delegate* DelegateCombine(Delegate* a, Delegate* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    if (a->klass != b->klass)
        RaiseArgumentException("Delegates must be of the same type.");
    int32_t countA = EntryCount(a);
    int32_t countB = EntryCount(b);
    ArrayOf<Delegate*>* entries = NewArrayOf<Delegate*>(ClassOf<Delegate>(), countA + countB);
    for (int32_t i = 0; i < countA; ++i)
        entries->Items()[i] = Entry(a, i);
    for (int32_t i = 0; i < countB; ++i)
        entries->Items()[countA + i] = Entry(b, i);
    return FromEntries(a->klass, entries, countA + countB);
}

Delegate* DelegateRemove(Delegate* source, Delegate* value)
{
    if (source == nullptr)
        return nullptr;
    if (value == nullptr)
        return source;
    if (source->klass != value->klass)
        RaiseArgumentException("Delegates must be of the same type.");
    int32_t count = EntryCount(source);
    int32_t removed = EntryCount(value);
    for (int32_t start = count - removed; start >= 0; --start)
    {
        bool match = true;
        for (int32_t k = 0; match && k < removed; ++k)
            match = SameEntry(Entry(source, start + k), Entry(value, k));
        if (!match)
            continue;
        ArrayOf<Delegate*>* rest = NewArrayOf<Delegate*>(ClassOf<Delegate>(), count - removed);
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i)
            if (i < start || i >= start + removed)
                rest->Items()[n++] = Entry(source, i);
        return FromEntries(source->klass, rest, n);
    }
    return source;
}

bool DelegateEquals(const Delegate* a, const Delegate* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    int32_t count = EntryCount(a);
    if (a->klass != b->klass || count != EntryCount(b))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!SameEntry(Entry(const_cast<Delegate*>(a), i), Entry(const_cast<Delegate*>(b), i)))
            return false;
    return true;
}

int32_t DelegateInvocationCount(const Delegate* d) { return d ? EntryCount(d) : 0; }

Object* InvokeDelegate(Delegate* d, void** arguments)
{
    if (d == nullptr)
        RaiseNullReferenceEmpty();
    Object* result = nullptr;
    int32_t count = EntryCount(d);
    for (int32_t i = 0; i < count; ++i)
    {
        Delegate* entry = Entry(d, i);
        result = CallMethod(entry->method, entry->target, arguments);
    }
    return result;
}
} // namespace tressel
