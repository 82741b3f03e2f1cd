#pragma once
// Helpers shared by the command tables of the four transfer kinds: byte sizes of the
// plain value categories, their padding, and the empty table each kind fills.
#include <cstddef>
#include <cstdint>

#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"

// Bytes of one value of a category stored as its raw bytes; 0 for the other categories
// (strings, references, the twin classes).
inline int32_t RawCategorySize(int32_t category)
{
    switch (category)
    {
    case kFieldCategoryBool:
    case kFieldCategorySInt8:
    case kFieldCategoryUInt8: return 1;
    case kFieldCategoryUInt16:
    case kFieldCategorySInt16: return 2;
    case kFieldCategoryInt32:
    case kFieldCategoryUInt32:
    case kFieldCategoryFloat:
    case kFieldCategoryColor32:
    case kFieldCategoryLayerMask: return 4;
    case kFieldCategorySInt64:
    case kFieldCategoryUInt64:
    case kFieldCategoryDouble:
    case kFieldCategoryVector2: return 8;
    case kFieldCategoryVector3: return 12;
    case kFieldCategoryVector4:
    case kFieldCategoryRect:
    case kFieldCategoryQuaternion:
    case kFieldCategoryColor: return 16;
    case kFieldCategoryBounds: return 24;
    case kFieldCategoryMatrix4x4: return 64;
    default: return 0;
    }
}

// Values of 1 and 2 bytes are followed by padding to 4 (once after an array of them).
inline bool CategoryPadsAfter(int32_t category)
{
    const int32_t size = RawCategorySize(category);
    return size == 1 || size == 2;
}

// Template of the table every kind fills: null everywhere.
inline KindCommandTable EmptyCommandTable(TransferKind kind)
{
    KindCommandTable table{};
    table.kind = kind;
    return table;
}
