#pragma once
// The class library's array list ("System.Collections.ArrayList"): a growable list of
// objects kept in one item array that doubles when full. Indices outside the list raise
// ArgumentOutOfRangeException, as the managed list does.
#include <cstdint>

#include "platform/tressel/Object.h"

namespace tressel
{
struct ArrayList : Object
{
    ArrayOf<Object*>* m_Items;
    int32_t m_Size;
    int32_t m_Version;

    static ArrayList* New();
    void Construct();

    int32_t get_Count() { return m_Size; }
    Object* get_Item(int32_t index);
    void set_Item(int32_t index, Object* value);
    // The index of the new item.
    int32_t Add(Object* value);
    // 0 <= index <= Count; the items from index on move up by one.
    void Insert(int32_t index, Object* value);
    void RemoveAt(int32_t index);
    // Removes the first item that is the same object; an absent one is no error.
    void Remove(Object* value);
    int32_t IndexOf(Object* value);
    bool Contains(Object* value) { return IndexOf(value) >= 0; }
    void Clear();
};
} // namespace tressel
