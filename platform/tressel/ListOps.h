#pragma once
// Operations on the core library's generic list (List<T> in Object.h) for native
// callers: creation, appending, counting and bounds-checked access. The item array
// grows by doubling from the list's default capacity, as the managed list does.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace tressel
{
// The instantiated List`1 class of T, looked up once.
template <class T>
Class* ListClassOf()
{
    static Class* klass = ClassOf<List<T>>();
    return klass;
}

template <class T>
Class* ListArrayClassOf()
{
    static Class* klass = ArrayClass(ClassOf<T>(), 1);
    return klass;
}

template <class T>
List<T>* NewList()
{
    return static_cast<List<T>*>(NewObject(ListClassOf<T>()));
}

template <class T>
int32_t ListCount(const List<T>* list)
{
    CheckNotNull(list);
    return list->size;
}

template <class T>
void ListAdd(List<T>* list, T item)
{
    CheckNotNull(list);
    int32_t capacity = list->items ? static_cast<int32_t>(list->items->length) : 0;
    if (list->size == capacity)
    {
        int32_t grown = capacity == 0 ? ListDefinition::s_DefaultCapacity : capacity * 2;
        auto* items = static_cast<ArrayOf<T>*>(NewArrayOfClass(ListArrayClassOf<T>(), grown));
        for (int32_t k = 0; k < list->size; ++k)
            items->Items()[k] = list->items->Items()[k];
        list->items = items;
    }
    list->items->Items()[list->size++] = item;
    ++list->version;
}

// An index outside [0, Count) raises ArgumentOutOfRangeException.
template <class T>
T ListAt(const List<T>* list, int32_t index)
{
    CheckNotNull(list);
    if (index < 0 || index >= list->size)
        RaiseException("System", "ArgumentOutOfRangeException",
                       "Index was out of range. Must be non-negative and less than the size of the collection.");
    return list->items->Items()[index];
}

template <class T>
void ListClear(List<T>* list)
{
    CheckNotNull(list);
    for (int32_t k = 0; k < list->size; ++k)
        list->items->Items()[k] = T();
    list->size = 0;
    ++list->version;
}
} // namespace tressel
