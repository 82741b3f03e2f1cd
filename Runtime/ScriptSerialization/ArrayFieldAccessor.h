#pragma once
// One serialized array or generic-list field of one instance, seen as an array: the
// element class, the current array and its length (a list's count), and storing a new
// array back (into the list's backing array, with its count, for list fields).
#include <cstdint>

#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"

class ArrayFieldAccessor
{
public:
    // Array fields are those of type code 29; anything else is taken as a list. A list
    // field that is null gets a new constructed list as holder, attached only by Store.
    void Open(const CommandContext& context, ScriptingFieldPtr field);
    ScriptingClassPtr ItemClass() const { return m_ItemClass; }
    // (array, length); (null, -1) when the field holds no array. Only with an instance.
    ArraySlot Get() const;
    // Only with a length other than -1.
    void Store(const ArraySlot& slot);

    // The element class of an array or list field's type, without an instance.
    static ScriptingClassPtr ItemClassOfField(ScriptingFieldPtr field);

private:
    uint8_t* StorageAddress() const;
    int32_t* ListCountAddress() const;

    ScriptingFieldPtr m_StorageField = nullptr;
    uint8_t m_HolderIsObject = 1;
    void* m_Holder = nullptr;
    ScriptingClassPtr m_HolderClass = nullptr;
    ScriptingClassPtr m_ItemClass = nullptr;
    uint8_t m_IsArray = 1;
    ScriptingFieldPtr m_ListField = nullptr;
    uint8_t m_OwnerIsObject = 1;
    void* m_Owner = nullptr;
    ScriptingClassPtr m_OwnerClass = nullptr;
};
