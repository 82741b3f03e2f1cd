#pragma once
// Helpers shared by the command tables of the four transfer kinds: byte sizes of the
// plain value categories, their padding, the empty table each kind fills, and the walks
// over nested classes and arrays of classes.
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

// The managed reference a field of an object-valued category holds.
inline ScriptingObjectPtr* ObjectSlot(const FieldDescriptor& descriptor, const CommandContext& context)
{
    return reinterpret_cast<ScriptingObjectPtr*>(FieldAddress(context, descriptor.offset));
}

// Runs a nested class's commands on its instance (made when missing); nothing when
// there is none to be had.
inline void RunNestedClassCommands(const FieldDescriptor& descriptor, CommandContext& context)
{
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    CommandContext nested = GetNestedInstance(descriptor, context);
    if (nested.data != nullptr)
        RunCommandRange(run, nested);
}

// Runs the element commands `run` on each of the first `count` elements of an array of
// classes, skipping elements no instance could be made for.
inline void RunArrayElementCommands(CommandCursor& run, ScriptingArrayPtr array, int32_t count,
                                    const FieldDescriptor& descriptor, const CommandContext& context)
{
    for (int32_t i = 0; i < count; ++i)
    {
        CommandContext element =
            GetArrayElementInstance(array, i, descriptor.selectorClass, descriptor.elementSize, context);
        if (element.data == nullptr)
            continue;
        ResetCursor(run);
        RunCommandRange(run, element);
    }
}
