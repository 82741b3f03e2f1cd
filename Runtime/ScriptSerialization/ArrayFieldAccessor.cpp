/*
 * Finds where one array or list field of an instance keeps its backing array, and reads or
 * replaces that array with its length. Open must come first: it fixes the holder, the object or
 * struct whose storage field Get and Store then address. For an array field the holder is the
 * instance itself, for a list field the list object, with the owning instance kept aside so that
 * Store can attach the list.
 */
#include "Runtime/ScriptSerialization/ArrayFieldAccessor.h"

#include <algorithm>

namespace
{
uint8_t* AddressIn(void* holder, bool isObject, ScriptingFieldPtr field)
{
    // Field offsets count from the start of an object, header included, while a struct in place
    // has no header. With a 16-byte header, offset 24 becomes 8 bytes into the struct.
    return static_cast<uint8_t*>(holder) + ScriptApi::FieldOffset(field) - (isObject ? 0 : tressel::kObjectHeaderSize);
}

ScriptingFieldPtr StorageFieldOf(ScriptingFieldPtr field, bool& isArray)
{
    ScriptingTypePtr type = ScriptApi::FieldType(field);
    isArray = ScriptApi::TypeCode(type) == tressel::kTypeCodeSzArray;
    if (isArray)
        return field;
    return ScriptApi::ListItemsField(ScriptApi::ClassFromType(type));
}
} // namespace

ScriptingClassPtr ArrayFieldAccessor::ItemClassOfField(ScriptingFieldPtr field)
{
    bool isArray = true;
    ScriptingFieldPtr storage = field ? StorageFieldOf(field, isArray) : nullptr;
    return storage ? ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(storage)) : nullptr;
}

void ArrayFieldAccessor::Open(const CommandContext& context, ScriptingFieldPtr field)
{
    bool isArray = true;
    m_StorageField = StorageFieldOf(field, isArray);
    m_IsArray = isArray ? 1 : 0;
    m_ItemClass = m_StorageField ? ScriptApi::ClassOrItemClassOfType(ScriptApi::FieldType(m_StorageField)) : nullptr;
    m_Holder = nullptr;
    m_ListField = nullptr;
    m_Owner = nullptr;
    if (context.data == nullptr || m_StorageField == nullptr)
        return;
    if (isArray)
    {
        m_HolderIsObject = context.isObject;
        m_Holder = context.data;
        m_HolderClass = context.klass;
        return;
    }
    m_ListField = field;
    m_OwnerIsObject = context.isObject;
    m_Owner = context.data;
    m_OwnerClass = context.klass;
    m_HolderClass = ScriptApi::ClassFromType(ScriptApi::FieldType(field));
    m_HolderIsObject = 1;
    ScriptingObjectPtr list = *reinterpret_cast<ScriptingObjectPtr*>(AddressIn(m_Owner, m_OwnerIsObject, field));
    // The new list is not written to the owner here, so the field stays null if the caller never
    // stores. If no list can be made, the holder stays null, Get answers (null, -1) and Store does
    // nothing.
    if (list == nullptr)
    {
        list = ScriptApi::NewObject(m_HolderClass);
        if (list != nullptr)
            ScriptApi::ConstructObject(list);
    }
    m_Holder = list;
}

uint8_t* ArrayFieldAccessor::StorageAddress() const
{
    return AddressIn(m_Holder, m_HolderIsObject, m_StorageField);
}

int32_t* ArrayFieldAccessor::ListCountAddress() const
{
    // The count follows the backing-array reference.
    return reinterpret_cast<int32_t*>(StorageAddress() + sizeof(void*));
}

ArraySlot ArrayFieldAccessor::Get() const
{
    if (m_Holder == nullptr)
        return ArraySlot{nullptr, -1};
    ScriptingArrayPtr array = *reinterpret_cast<ScriptingArrayPtr*>(StorageAddress());
    if (array == nullptr)
        return ArraySlot{nullptr, -1};
    const uint32_t length = ScriptApi::ArrayLength(array);
    if (m_IsArray)
        return ArraySlot{array, static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX))};
    // A count beyond the backing array would walk off its end: never hand out more.
    const int32_t count = *ListCountAddress();
    // For a backing array of 4, a count of 3 gives 3, a count of 9 gives 4 and a negative count
    // gives 0.
    return ArraySlot{array, std::clamp<int32_t>(count, 0, static_cast<int32_t>(std::min<uint32_t>(length, INT32_MAX)))};
}

void ArrayFieldAccessor::Store(const ArraySlot& slot)
{
    if (m_Holder == nullptr || slot.length < 0)
        return;
    *reinterpret_cast<ScriptingArrayPtr*>(StorageAddress()) = slot.array;
    if (m_IsArray)
        return;
    *ListCountAddress() = slot.length;
    *reinterpret_cast<ScriptingObjectPtr*>(AddressIn(m_Owner, m_OwnerIsObject, m_ListField)) =
        static_cast<ScriptingObjectPtr>(m_Holder);
}
