/*
 * Keeps object references in the first m_Size slots of m_Items and registers the class and its
 * members by name with the class registry. Add and Insert go through MakeRoom first, so m_Items
 * can be null only while the list is empty. Index checks use m_Size, not the array's length,
 * because slots past m_Size are spare. Operations that change the list also raise m_Version.
 */
#include "platform/tressel/ArrayList.h"

#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace tressel
{
namespace
{
constexpr int32_t kListFirstCapacity = 4;

ClassDef<ArrayList> s_ArrayList(kCoreLibraryImageName, "System.Collections", "ArrayList",
                                [](ClassBuilder<ArrayList>& c) {
    c.Field("_items", &ArrayList::m_Items, kFieldPrivate);
    c.Field("_size", &ArrayList::m_Size, kFieldPrivate);
    c.Field("_version", &ArrayList::m_Version, kFieldPrivate);
    c.Constructor<&ArrayList::Construct>();
    c.Method<&ArrayList::get_Count>("get_Count");
    c.Method<&ArrayList::get_Item>("get_Item");
    c.Method<&ArrayList::set_Item>("set_Item");
    c.Method<&ArrayList::Add>("Add");
    c.Method<&ArrayList::Insert>("Insert");
    c.Method<&ArrayList::RemoveAt>("RemoveAt");
    c.Method<&ArrayList::Remove>("Remove");
    c.Method<&ArrayList::IndexOf>("IndexOf");
    c.Method<&ArrayList::Contains>("Contains");
    c.Method<&ArrayList::Clear>("Clear");
});

[[noreturn]] void RaiseListIndexRange()
{
    RaiseException("System", "ArgumentOutOfRangeException",
                   "Index was out of range. Must be non-negative and less than the size of the collection.\n"
                   "Parameter name: index");
}

// Guarantees a free slot at m_Size, so it must run before a write there. A null array counts as
// capacity 0: the first item allocates 4 slots, the fifth moves the list to 8, the ninth to 16.
void MakeRoom(ArrayList* list)
{
    const int32_t capacity = list->m_Items ? static_cast<int32_t>(list->m_Items->length) : 0;
    if (list->m_Size < capacity)
        return;
    auto* grown = NewArrayOf<Object*>(ClassOf<Object>(), capacity == 0 ? kListFirstCapacity : capacity * 2);
    for (int32_t i = 0; i < list->m_Size; ++i)
        grown->Items()[i] = list->m_Items->Items()[i];
    list->m_Items = grown;
}
} // namespace

ArrayList* ArrayList::New()
{
    auto* list = static_cast<ArrayList*>(NewObject(ClassOf<ArrayList>()));
    list->Construct();
    return list;
}

void ArrayList::Construct()
{
    m_Size = 0;
    m_Version = 0;
}

Object* ArrayList::get_Item(int32_t index)
{
    if (index < 0 || index >= m_Size)
        RaiseListIndexRange();
    return m_Items->Items()[index];
}

void ArrayList::set_Item(int32_t index, Object* value)
{
    if (index < 0 || index >= m_Size)
        RaiseListIndexRange();
    m_Items->Items()[index] = value;
    ++m_Version;
}

int32_t ArrayList::Add(Object* value)
{
    MakeRoom(this);
    m_Items->Items()[m_Size] = value;
    ++m_Version;
    // The old size is the new item's index, so the first Add returns 0.
    return m_Size++;
}

void ArrayList::Insert(int32_t index, Object* value)
{
    // index == m_Size is allowed here, unlike in the other calls, and appends.
    if (index < 0 || index > m_Size)
        RaiseListIndexRange();
    MakeRoom(this);
    // Runs from the end down; going up would overwrite items not yet moved.
    for (int32_t i = m_Size; i > index; --i)
        m_Items->Items()[i] = m_Items->Items()[i - 1];
    m_Items->Items()[index] = value;
    ++m_Size;
    ++m_Version;
}

void ArrayList::RemoveAt(int32_t index)
{
    if (index < 0 || index >= m_Size)
        RaiseListIndexRange();
    for (int32_t i = index + 1; i < m_Size; ++i)
        m_Items->Items()[i - 1] = m_Items->Items()[i];
    // Empties the vacated last slot, so the array no longer refers to an object outside the list.
    m_Items->Items()[--m_Size] = nullptr;
    ++m_Version;
}

void ArrayList::Remove(Object* value)
{
    const int32_t index = IndexOf(value);
    if (index >= 0)
        RemoveAt(index);
}

int32_t ArrayList::IndexOf(Object* value)
{
    // Compares references, not contents; null finds the first null item.
    for (int32_t i = 0; i < m_Size; ++i)
        if (m_Items->Items()[i] == value)
            return i;
    return -1;
}

void ArrayList::Clear()
{
    // Drops the references but keeps the array, so later adds reuse its capacity.
    for (int32_t i = 0; i < m_Size; ++i)
        m_Items->Items()[i] = nullptr;
    m_Size = 0;
    ++m_Version;
}
} // namespace tressel
