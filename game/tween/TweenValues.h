#pragma once
// Reading and writing the boxed values of argument tables. A value is read with an exact
// type test, as managed code unboxes it: null raises NullReferenceException, a value of
// another type InvalidCastException. Keys are looked up by their exact text.
#include <cstdint>

#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Hashtable.h"
#include "platform/tressel/Registration.h"

namespace Game::TweenValues
{
// The key's string, made once per key literal and kept for the process.
tressel::String* Key(const char* text);

// What NormalizeArgs does to the table it is given (integers and doubles become floats,
// keys equal after lower-casing fail), without building the lower-cased copy that the
// follow operations never read.
void NormalizeInPlace(tressel::Hashtable* table);

inline tressel::Object* Get(tressel::Hashtable* table, const char* key)
{
    tressel::CheckNotNull(table);
    return table->get_Item(Key(key));
}

inline bool Has(tressel::Hashtable* table, const char* key)
{
    tressel::CheckNotNull(table);
    return table->ContainsKey(Key(key));
}

inline void Set(tressel::Hashtable* table, const char* key, tressel::Object* value)
{
    tressel::CheckNotNull(table);
    table->set_Item(Key(key), value);
}

// Unboxes a value of exactly the type T.
template <class T>
T Unboxed(tressel::Object* boxed)
{
    if (boxed == nullptr)
        tressel::RaiseNullReferenceEmpty();
    tressel::CastClassExact(boxed, tressel::ClassOf<T>());
    return *static_cast<T*>(tressel::Unbox(boxed));
}

// A reference of the class T or one derived from it; null stays null.
template <class T>
T* Referenced(tressel::Object* value)
{
    return static_cast<T*>(tressel::CastClass(value, tressel::ClassOf<T>()));
}

// Whether the value is exactly of the type T (false for null).
template <class T>
bool Holds(tressel::Object* value)
{
    return value != nullptr && value->klass == tressel::ClassOf<T>();
}

template <class T>
tressel::Object* Boxed(T value)
{
    return tressel::Box(tressel::ClassOf<T>(), &value);
}

template <class T>
T Read(tressel::Hashtable* table, const char* key)
{
    return Unboxed<T>(Get(table, key));
}
} // namespace Game::TweenValues
