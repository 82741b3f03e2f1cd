// Write commands of script fields: the bytes each field category, array and nested class
// becomes in a BinaryWriteTransfer.
#include <string>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/ScriptSerialization/ArrayFieldAccessor.h"
#include "Runtime/ScriptSerialization/ScriptFieldCommands.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/TransferString.h"

namespace
{
BinaryWriteTransfer& WriterOf(const CommandContext& context)
{
    // Valid only for a context whose transfer is a BinaryWriteTransfer, which is why these
    // commands belong in the kTransferKindWrite table alone.
    return *static_cast<BinaryWriteTransfer*>(context.transfer);
}

void WriteString(BinaryWriteTransfer& transfer, ScriptingStringPtr string)
{
    TransferWriteString(transfer.GetWriter(), ScriptApi::StringToUtf8(string));
    // UTF-8 text can have any byte length, so each string is followed by alignment. In a string
    // array this happens after each element, not once at the end.
    transfer.Align();
}

void WriteReference(BinaryWriteTransfer& transfer, ScriptingObjectPtr object)
{
    // Only the identity of the object is stored, never its contents. The ID is held in a local, so
    // nothing the transfer does to it can reach the object.
    int32_t instanceID = ScriptApi::GetInstanceID(object);
    TransferPPtrInstanceId(instanceID, transfer);
}

// Single fields.

void WriteRawField(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryWriteTransfer& transfer = WriterOf(context);
    // Copies the value straight out of the instance's memory. The size must agree with what
    // ValueNode describes for the same category, for example 8 bytes for a double.
    transfer.GetWriter().Write(FieldAddress(context, descriptor.offset),
                               static_cast<size_t>(RawCategorySize(descriptor.category)));
    if (CategoryPadsAfter(descriptor.category))
        transfer.Align();
}

void WriteMatrixField(const FieldDescriptor& descriptor, CommandContext& context)
{
    WriteMatrix4x4(WriterOf(context), reinterpret_cast<const float*>(FieldAddress(context, descriptor.offset)));
}

void WriteStringField(const FieldDescriptor& descriptor, CommandContext& context)
{
    // The field holds a reference to the string, not its characters, so the slot is dereferenced
    // before the cast to a string pointer.
    WriteString(WriterOf(context), reinterpret_cast<ScriptingStringPtr>(*ObjectSlot(descriptor, context)));
}

void WriteReferenceField(const FieldDescriptor& descriptor, CommandContext& context)
{
    WriteReference(WriterOf(context), *ObjectSlot(descriptor, context));
}

void WriteAnimationCurveField(const FieldDescriptor& descriptor, CommandContext& context)
{
    AnimationCurve curve;
    // The managed curve is first converted into a local native value, and only that value is
    // written. The converter receives the address of the slot and the field's class, not just the
    // reference stored there.
    AnimationCurveFromManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, curve);
    WriteAnimationCurve(WriterOf(context), curve);
}

void WriteGradientField(const FieldDescriptor& descriptor, CommandContext& context)
{
    Gradient gradient;
    GradientFromManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, gradient);
    // The gradient writes itself directly to the underlying writer, where the other converted
    // types go through a helper that takes the transfer.
    gradient.TransferWrite(WriterOf(context).GetWriter());
}

void WriteRectOffsetField(const FieldDescriptor& descriptor, CommandContext& context)
{
    RectOffset offset;
    RectOffsetFromManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, offset);
    WriteRectOffset(WriterOf(context), offset);
}

void WriteGUIStyleField(const FieldDescriptor& descriptor, CommandContext& context)
{
    GUIStyle style;
    GUIStyleFromManaged(ObjectSlot(descriptor, context), descriptor.fieldClass, style);
    WriteGUIStyle(WriterOf(context), style);
}

void WriteCallback(const FieldDescriptor& descriptor, CommandContext& context)
{
    // Writing runs only callbacks marked as before; a descriptor without that mark is skipped and
    // adds no bytes.
    if (descriptor.before)
        InvokeSerializationCallback(descriptor, context);
}

// Arrays.

void WriteArrayField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ArrayFieldAccessor accessor;
    accessor.Open(context, descriptor.field);
    ArraySlot slot = accessor.Get();
    // A length of -1 marks a null array. A new empty array takes its place, so the stream holds a
    // count of 0. Only this local slot changes: the accessor is not told to store anything, and
    // the managed field stays null.
    if (slot.length == -1)
        slot = ArraySlot{ScriptApi::NewArray(descriptor.selectorClass, 0), 0};
    CommandContext element = context;
    // The slot is a local variable, so it is attached to a copy of the context. The caller's
    // context never holds a pointer that dies with this call.
    element.slot = &slot;
    descriptor.elementCommand(descriptor, element);
}

void WriteCount(BinaryWriteTransfer& transfer, int32_t count)
{
    // Every array command writes this 4-byte count ahead of its elements, also when there are
    // none.
    transfer.GetWriter().Write(&count, 4);
}

void WriteRawArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryWriteTransfer& transfer = WriterOf(context);
    const ArraySlot& slot = *context.slot;
    // A slot without an array counts as empty whatever its length says, so the element address is
    // never asked for on a null array.
    const int32_t count = slot.array ? slot.length : 0;
    WriteCount(transfer, count);
    const int32_t size = RawCategorySize(descriptor.category);
    const int32_t stride = descriptor.elementSize;
    // When elements are packed exactly as stored, one write covers them all: 1000 floats with
    // stride 4 go out as 4000 bytes. With a larger stride a block copy would include the gaps, so
    // elements are written one by one. The count test avoids taking the address of element 0 in an
    // empty array. Both factors are widened before multiplying because a product such as
    // 300,000,000 times 8 does not fit in 32 bits.
    if (count > 0 && stride == size)
        transfer.GetWriter().Write(ScriptApi::ArrayElementAddress(slot.array, 0, stride),
                                   static_cast<size_t>(count) * static_cast<size_t>(size));
    else
        for (int32_t i = 0; i < count; ++i)
            transfer.GetWriter().Write(ScriptApi::ArrayElementAddress(slot.array, i, stride), static_cast<size_t>(size));
    // Padding comes once, after the last element. Three one-byte values lie side by side and are
    // not aligned individually.
    if (CategoryPadsAfter(descriptor.category))
        transfer.Align();
}

void WriteMatrixArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    BinaryWriteTransfer& transfer = WriterOf(context);
    const ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    WriteCount(transfer, count);
    // Matrices go through WriteMatrix4x4 one at a time, as single matrix fields do, so both forms
    // store the same layout. The element size serves only to locate each matrix.
    for (int32_t i = 0; i < count; ++i)
        WriteMatrix4x4(transfer,
                       static_cast<const float*>(ScriptApi::ArrayElementAddress(slot.array, i, descriptor.elementSize)));
}

// Arrays of object-valued elements: each element by the given writer.
template <class WriteElement>
void WriteObjectArray(CommandContext& context, WriteElement writeElement)
{
    BinaryWriteTransfer& transfer = WriterOf(context);
    const ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    WriteCount(transfer, count);
    // Null elements are passed on instead of skipped, because the count is already written and
    // must match the number of values that follow. Each writeElement therefore has to produce a
    // value for null too.
    for (int32_t i = 0; i < count; ++i)
        writeElement(transfer, ScriptApi::ReadArrayElement(slot.array, i));
}

void WriteStringArray(const FieldDescriptor&, CommandContext& context)
{
    // A lambda without captures adapts WriteString to the element type; the count and the loop
    // stay in WriteObjectArray.
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     { WriteString(transfer, reinterpret_cast<ScriptingStringPtr>(element)); });
}

void WriteReferenceArray(const FieldDescriptor&, CommandContext& context)
{
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     { WriteReference(transfer, element); });
}

// Null elements of the twin classes are written with the default value and stay null.
void WriteAnimationCurveArray(const FieldDescriptor&, CommandContext& context)
{
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     {
                         const AnimationCurve* twin = NativeTwinOf<AnimationCurve>(element);
                         // Since one arm is a temporary, the conditional yields a copy of the
                         // twin, which lives until the call returns. The managed element is not
                         // touched.
                         WriteAnimationCurve(transfer, twin ? *twin : AnimationCurve());
                     });
}

void WriteGradientArray(const FieldDescriptor&, CommandContext& context)
{
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     {
                         // A null element has no twin and is stored as a default-constructed
                         // gradient, so it takes its place in the stream like the rest.
                         const Gradient* twin = NativeTwinOf<Gradient>(element);
                         (twin ? *twin : Gradient()).TransferWrite(transfer.GetWriter());
                     });
}

void WriteRectOffsetArray(const FieldDescriptor&, CommandContext& context)
{
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     {
                         const RectOffset* twin = NativeTwinOf<RectOffset>(element);
                         // Elements are read from their twins directly, while the single field
                         // command converts through RectOffsetFromManaged. Both end in
                         // WriteRectOffset and so share one stored form.
                         WriteRectOffset(transfer, twin ? *twin : RectOffset());
                     });
}

void WriteGUIStyleArray(const FieldDescriptor&, CommandContext& context)
{
    WriteObjectArray(context, [](BinaryWriteTransfer& transfer, ScriptingObjectPtr element)
                     {
                         const GUIStyle* twin = NativeTwinOf<GUIStyle>(element);
                         // A null style becomes a complete default GUIStyle in the stream, not an
                         // empty marker, so stored data does not show that the element was null.
                         WriteGUIStyle(transfer, twin ? *twin : GUIStyle());
                     });
}

void WriteArrayOfClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    // The element class's commands are claimed before the array is looked at, so this also happens
    // for a null or empty array, where no element uses them.
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    BinaryWriteTransfer& transfer = WriterOf(context);
    const ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    WriteCount(transfer, count);
    // The same run of commands serves all elements, with the array, count and descriptor saying
    // where each one is found.
    RunArrayElementCommands(run, slot.array, count, descriptor, context);
}

KindCommandTable MakeWriteTable()
{
    KindCommandTable table = EmptyCommandTable(kTransferKindWrite);
    // Covers the categories whose bytes can be copied as they are. This relies on the enum order:
    // a new raw category outside the range from Bool to LayerMask would keep whatever
    // EmptyCommandTable put there.
    for (int category = kFieldCategoryBool; category <= kFieldCategoryLayerMask; ++category)
    {
        if (RawCategorySize(category) > 0)
        {
            table.single[category] = &WriteRawField;
            table.element[category] = &WriteRawArray;
        }
    }
    // The explicit entries come after the loop, so they win over a raw command the loop may have
    // set for the same category.
    table.single[kFieldCategoryMatrix4x4] = &WriteMatrixField;
    table.element[kFieldCategoryMatrix4x4] = &WriteMatrixArray;
    table.single[kFieldCategoryString] = &WriteStringField;
    table.element[kFieldCategoryString] = &WriteStringArray;
    table.single[kFieldCategoryObjectReference] = &WriteReferenceField;
    table.element[kFieldCategoryObjectReference] = &WriteReferenceArray;
    table.single[kFieldCategoryAnimationCurve] = &WriteAnimationCurveField;
    table.element[kFieldCategoryAnimationCurve] = &WriteAnimationCurveArray;
    table.single[kFieldCategoryGradient] = &WriteGradientField;
    table.element[kFieldCategoryGradient] = &WriteGradientArray;
    table.single[kFieldCategoryRectOffset] = &WriteRectOffsetField;
    table.element[kFieldCategoryRectOffset] = &WriteRectOffsetArray;
    table.single[kFieldCategoryGUIStyle] = &WriteGUIStyleField;
    table.element[kFieldCategoryGUIStyle] = &WriteGUIStyleArray;
    table.arrayField = &WriteArrayField;
    // The shared runner is enough here, while the type tree needs its own command to open and
    // close a node around the nested fields.
    table.nestedClass = &RunNestedClassCommands;
    table.arrayOfClass = &WriteArrayOfClass;
    table.callback = &WriteCallback;
    return table;
}
} // namespace

const KindCommandTable& WriteCommandTable()
{
    // Made once, on first use. Callers get a reference to the same constant table for the rest of
    // the program.
    static const KindCommandTable table = MakeWriteTable();
    return table;
}
