// Read commands of script fields: single values, nested classes and arrays filled from
// a BinaryReadTransfer in the layout the write commands produce. Counts read from the
// stream are checked against the bytes left before anything is allocated for them.
#include <string>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ScriptSerialization/ArrayFieldAccessor.h"
#include "Runtime/ScriptSerialization/ScriptFieldCommands.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TransferString.h"

namespace
{
BinaryReadTransfer& ReaderOf(const CommandContext& context)
{
    return *static_cast<BinaryReadTransfer*>(context.transfer);
}

// The size may span many values, as in the bulk path of ReadRawArray; the boolean pass still works
// byte by byte because a boolean is one byte.
void ReadRawValue(BinaryReadTransfer& transfer, int32_t category, uint8_t* destination, size_t size)
{
    transfer.ReadRaw(destination, size);
    // A managed boolean holds 0 or 1; any other stored byte reads as true.
    if (category == kFieldCategoryBool)
        for (size_t i = 0; i < size; ++i)
            destination[i] = destination[i] != 0 ? 1 : 0;
}

ScriptingStringPtr ReadString(BinaryReadTransfer& transfer)
{
    std::string text;
    TransferReadString(transfer, text);
    // The padding has to be consumed before the next value is read, or later fields would be read
    // from a shifted position.
    transfer.Align();
    // The managed string ends at the first zero byte of the text.
    return ScriptApi::NewString(text.c_str());
}

ScriptingObjectPtr ReadReference(BinaryReadTransfer& transfer)
{
    int32_t instanceID = 0;
    TransferPPtrInstanceId(instanceID, transfer);
    // The transfer's flags choose the lookup: with the loading-thread flag set, the object is
    // found under lock or loaded by the persistent manager, otherwise the ID is resolved directly.
    // ID 0 gives null.
    return ScriptingObjectFromInstanceID(instanceID, transfer.GetFlags());
}

// Single fields.

void ReadRawField(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryReadTransfer& transfer = ReaderOf(context);
    ReadRawValue(transfer, descriptor.category, FieldAddress(context, descriptor.offset),
                 static_cast<size_t>(RawCategorySize(descriptor.category)));
    // A boolean takes 1 byte and then skips to the next multiple of 4; a Vector3 takes 12 and
    // needs no padding.
    if (CategoryPadsAfter(descriptor.category))
        transfer.Align();
}

void ReadMatrixField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ReadMatrix4x4(ReaderOf(context), reinterpret_cast<float*>(FieldAddress(context, descriptor.offset)));
}

void ReadStringField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingStringPtr string = ReadString(ReaderOf(context));
    *ObjectSlot(descriptor, context) = string;
}

void ReadReferenceField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingObjectPtr object = ReadReference(ReaderOf(context));
    *ObjectSlot(descriptor, context) = object;
}

void ReadAnimationCurveField(const FieldDescriptor& descriptor, CommandContext& context)
{
    AnimationCurve curve;
    ReadAnimationCurve(ReaderOf(context), curve);
    AnimationCurveToManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, curve);
}

void ReadGradientField(const FieldDescriptor& descriptor, CommandContext& context)
{
    Gradient gradient;
    gradient.TransferRead(ReaderOf(context).GetReader());
    GradientToManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, gradient);
}

void ReadRectOffsetField(const FieldDescriptor& descriptor, CommandContext& context)
{
    RectOffset offset;
    ReadRectOffset(ReaderOf(context), offset);
    RectOffsetToManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, offset);
}

void ReadGUIStyleField(const FieldDescriptor& descriptor, CommandContext& context)
{
    GUIStyle style;
    ReadGUIStyle(ReaderOf(context), style);
    ScriptingObjectPtr* slot = ObjectSlot(descriptor, context);
    GUIStyleToManaged(slot, descriptor.fieldClass, style);
    // Read back from the slot, since the conversion receives its address and may have put another
    // object there. The hook runs last so that it sees the filled style; a null slot is skipped.
    CallInternalOnAfterDeserialize(*slot);
}

void ReadCallback(const FieldDescriptor& descriptor, CommandContext& context)
{
    // A class's list can hold one callback command for before and one for after serialization.
    // Reading acts on the after one alone, which stands last in the list and so runs once the
    // field commands are done.
    if (descriptor.after)
        InvokeSerializationCallback(descriptor, context);
}

// Arrays.

void ReadArrayField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ArrayFieldAccessor accessor;
    accessor.Open(context, descriptor.field);
    ArraySlot slot{nullptr, -1};
    if (context.data != nullptr)
        slot = accessor.Get();
    // The copy still points at the caller's cursor. When the element command is ReadArrayOfClass,
    // the child commands it takes are therefore skipped in the caller's list as well.
    CommandContext element = context;
    element.slot = &slot;
    descriptor.elementCommand(descriptor, element);
    // The length is still -1 when the field had no array and the count was refused, or when a new
    // array could not be made; the field is then left alone. Otherwise the array is stored even if
    // it is the one Get returned, which also attaches a list newly made by Open.
    if (slot.length != -1)
        accessor.Store(slot);
}

// A pending resource-image request means the elements lie in the image: the stream holds
// their count and offset there, and that range (elements of `elementSize` bytes) is
// fetched. False when no request was pending.
bool FetchResourceImageRange(BinaryReadTransfer& transfer, size_t elementSize)
{
    if (!transfer.TakeResourceImageRequest())
        return false;
    uint32_t stored = 0;
    uint32_t offset = 0;
    transfer.TransferBasicData(stored);
    transfer.TransferBasicData(offset);
    // Computed in size_t: with 64-bit sizes, 0x20000000 elements of 16 bytes make 8 GiB, where a
    // 32-bit product would wrap to 0.
    transfer.GetReader().FetchRange(offset, static_cast<size_t>(stored) * elementSize);
    return true;
}

// Reads an element count; 0 when the elements lie in the resource image, whose range is the
// count of elements at their in-memory size. A count the rest of the stream cannot hold is
// refused (false; the field is left as it was).
bool ReadCount(BinaryReadTransfer& transfer, size_t elementStreamSize, size_t elementMemorySize, int32_t& count)
{
    count = 0;
    // Answering true with a count of 0 lets the callers go on and leave an empty array in the
    // slot.
    if (FetchResourceImageRange(transfer, elementMemorySize))
        return true;
    transfer.TransferBasicData(count);
    // Past the end of the data counts read as 0: an empty array, as the data says.
    return count == 0 || transfer.CheckStoredCount(count, elementStreamSize);
}

// Keeps the slot's array when its length is the count, else puts a new one there.
void ResizeManagedArray(ArraySlot& slot, ScriptingClassPtr elementClass, int32_t count)
{
    // A list whose count is 3 in a backing array of 4 keeps that array for a stored count of 3, so
    // objects already in it can be reused. A stored count of 4 gets a new array, because the count
    // has to match as well as the room.
    if (slot.array != nullptr && slot.length == count && static_cast<int32_t>(ScriptApi::ArrayLength(slot.array)) >= count)
    {
        slot.length = count;
        return;
    }
    slot.array = ScriptApi::NewArray(elementClass, count);
    // On failure, -1 tells ReadArrayField not to store, so the field keeps what it had.
    slot.length = slot.array ? count : -1;
}

void ReadRawArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryReadTransfer& transfer = ReaderOf(context);
    const int32_t size = RawCategorySize(descriptor.category);
    int32_t count = 0;
    if (!ReadCount(transfer, static_cast<size_t>(size), static_cast<size_t>(size), count))
        return;
    ArraySlot& slot = *context.slot;
    ResizeManagedArray(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return;
    const int32_t stride = descriptor.elementSize;
    // One read fills the array when its elements lie as close together in memory as in the stream;
    // otherwise each is read into its own place, one stride apart. With a count of 0 no element
    // address is taken.
    if (count > 0 && stride == size)
        ReadRawValue(transfer, descriptor.category,
                     static_cast<uint8_t*>(ScriptApi::ArrayElementAddress(slot.array, 0, stride)),
                     static_cast<size_t>(count) * static_cast<size_t>(size));
    else
        for (int32_t i = 0; i < count; ++i)
            ReadRawValue(transfer, descriptor.category,
                         static_cast<uint8_t*>(ScriptApi::ArrayElementAddress(slot.array, i, stride)),
                         static_cast<size_t>(size));
    // Padded once for the whole array: from an aligned start, 5 values of 2 bytes take 10 bytes
    // and then 2 of padding.
    if (CategoryPadsAfter(descriptor.category))
        transfer.Align();
}

void ReadMatrixArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryReadTransfer& transfer = ReaderOf(context);
    int32_t count = 0;
    // A matrix is 64 bytes both in the stream and in memory. That is a multiple of 4, so no
    // padding follows.
    if (!ReadCount(transfer, 64, 64, count))
        return;
    ArraySlot& slot = *context.slot;
    ResizeManagedArray(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        ReadMatrix4x4(transfer, static_cast<float*>(ScriptApi::ArrayElementAddress(slot.array, i, descriptor.elementSize)));
}

// Arrays whose elements are objects: each element read and stored by `readElement`
// (array, index, transfer).
template <class ReadElement>
bool ReadObjectArray(const FieldDescriptor& descriptor, CommandContext& context, size_t elementStreamSize,
                     ReadElement readElement, size_t elementMemorySize = 0)
{
    // The stream size is the fewest bytes counted for an element and serves to refuse impossible
    // counts; the memory size measures a resource-image range and falls back to the stream size
    // when it is 0. False means the count was refused or no array could be made.
    BinaryReadTransfer& transfer = ReaderOf(context);
    int32_t count = 0;
    if (!ReadCount(transfer, elementStreamSize, elementMemorySize != 0 ? elementMemorySize : elementStreamSize, count))
        return false;
    ArraySlot& slot = *context.slot;
    ResizeManagedArray(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
        readElement(transfer, slot.array, i);
    return true;
}

void ReadStringArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    // Each string is counted as at least 4 bytes of stream, so with 20 bytes left a count of 6 is
    // refused.
    ReadObjectArray(
        descriptor, context, 4, [](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
        { ScriptApi::SetArrayElementRef(array, i, ReadString(transfer)); }, sizeof(std::string));
}

void ReadReferenceArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    ReadObjectArray(
        descriptor, context, 8, [](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
        { ScriptApi::SetArrayElementRef(array, i, ReadReference(transfer)); }, sizeof(PPtr<Object>));
}

void ReadAnimationCurveArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingClassPtr klass = descriptor.selectorClass;
    ReadObjectArray(descriptor, context, kAnimationCurveMinStreamSize,
                    [klass](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
                    {
                        AnimationCurve curve;
                        ReadAnimationCurve(transfer, curve);
                        AnimationCurveToManaged(ScriptApi::ArrayElement(array, i), klass, curve);
                    });
}

void ReadGradientArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingClassPtr klass = descriptor.selectorClass;
    // The stream size is a minimum, so it bounds the count before allocation without fixing how
    // long a gradient is.
    ReadObjectArray(descriptor, context, kGradientMinStreamSize,
                    [klass](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
                    {
                        Gradient gradient;
                        gradient.TransferRead(transfer.GetReader());
                        GradientToManaged(ScriptApi::ArrayElement(array, i), klass, gradient);
                    });
}

void ReadRectOffsetArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingClassPtr klass = descriptor.selectorClass;
    ReadObjectArray(descriptor, context, kRectOffsetStreamSize,
                    [klass](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
                    {
                        RectOffset offset;
                        ReadRectOffset(transfer, offset);
                        RectOffsetToManaged(ScriptApi::ArrayElement(array, i), klass, offset);
                    });
}

void ReadGUIStyleArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    ScriptingClassPtr klass = descriptor.selectorClass;
    const bool read = ReadObjectArray(descriptor, context, kGUIStyleMinStreamSize,
                                      [klass](BinaryReadTransfer& transfer, ScriptingArrayPtr array, int32_t i)
                                      {
                                          GUIStyle style;
                                          ReadGUIStyle(transfer, style);
                                          GUIStyleToManaged(ScriptApi::ArrayElement(array, i), klass, style);
                                      });
    if (!read)
        return;
    // Every style is filled before any of them hears about it.
    const ArraySlot& slot = *context.slot;
    // After a successful read the slot's length equals the count read. Elements are read back from
    // the array because the conversion may have put new objects there.
    for (int32_t i = 0; i < slot.length; ++i)
        CallInternalOnAfterDeserialize(ScriptApi::ReadArrayElement(slot.array, i));
}

void ReadArrayOfClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    // Taken before anything that can return early. Otherwise the caller's cursor would go on into
    // the element class's commands and run them on the outer instance.
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    BinaryReadTransfer& transfer = ReaderOf(context);
    if (FetchResourceImageRange(transfer, static_cast<size_t>(descriptor.elementSize)))
        return;
    int32_t count = 0;
    transfer.TransferBasicData(count);
    // Each element takes at least one byte of the stream (an empty class takes none, but
    // then no count can be trusted beyond the data either).
    if (count != 0 && !transfer.CheckStoredCount(count, 1))
        return;
    ArraySlot& slot = *context.slot;
    // When the stored count equals the slot's, the old array stays and its objects are filled in
    // place; null elements get a constructed instance while the element commands run.
    ResizeManagedArray(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return;
    // The run is rewound for each element: 3 elements with 2 commands each make 6 calls.
    RunArrayElementCommands(run, slot.array, count, descriptor, context);
}

KindCommandTable MakeReadTable()
{
    KindCommandTable table = EmptyCommandTable(kTransferKindRead);
    for (int category = kFieldCategoryBool; category <= kFieldCategoryLayerMask; ++category)
    {
        // Categories with a raw size share one pair of functions, which look the size up again
        // from the descriptor's category.
        if (RawCategorySize(category) > 0)
        {
            table.single[category] = &ReadRawField;
            table.element[category] = &ReadRawArray;
        }
    }
    // The matrix also has a raw size (64), so this has to follow the loop, which could otherwise
    // put the raw readers back.
    table.single[kFieldCategoryMatrix4x4] = &ReadMatrixField;
    table.element[kFieldCategoryMatrix4x4] = &ReadMatrixArray;
    table.single[kFieldCategoryString] = &ReadStringField;
    table.element[kFieldCategoryString] = &ReadStringArray;
    table.single[kFieldCategoryObjectReference] = &ReadReferenceField;
    table.element[kFieldCategoryObjectReference] = &ReadReferenceArray;
    table.single[kFieldCategoryAnimationCurve] = &ReadAnimationCurveField;
    table.element[kFieldCategoryAnimationCurve] = &ReadAnimationCurveArray;
    table.single[kFieldCategoryGradient] = &ReadGradientField;
    table.element[kFieldCategoryGradient] = &ReadGradientArray;
    table.single[kFieldCategoryRectOffset] = &ReadRectOffsetField;
    table.element[kFieldCategoryRectOffset] = &ReadRectOffsetArray;
    table.single[kFieldCategoryGUIStyle] = &ReadGUIStyleField;
    table.element[kFieldCategoryGUIStyle] = &ReadGUIStyleArray;
    // These four are not chosen by category: the list builder picks them for arrays, nested
    // classes, arrays of classes and serialization callbacks.
    table.arrayField = &ReadArrayField;
    table.nestedClass = &RunNestedClassCommands;
    table.arrayOfClass = &ReadArrayOfClass;
    table.callback = &ReadCallback;
    return table;
}
} // namespace

const KindCommandTable& ReadCommandTable()
{
    // Built on the first call, under the language's guarantee that one thread initializes it while
    // others wait; it is not changed afterwards.
    static const KindCommandTable table = MakeReadTable();
    return table;
}
