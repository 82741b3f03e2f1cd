// Reference-remap commands of script fields: every object reference held in a field, a
// GUI style or an array is shown to the remap functor and, when the transfer writes
// back, replaced by its answer.
#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/ScriptSerialization/ArrayFieldAccessor.h"
#include "Runtime/ScriptSerialization/ScriptFieldCommands.h"
#include "Runtime/ScriptSerialization/ScriptValueTwins.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace
{
PPtrRemapTransfer& RemapOf(const CommandContext& context)
{
    return *static_cast<PPtrRemapTransfer*>(context.transfer);
}

// Pushes a command's meta flags for the duration of its functor calls.
class MetaFlagsScope
{
public:
    // Flags of 0 push nothing, and m_Pushed then makes the destructor skip the pop, so pushes and
    // pops stay paired.
    MetaFlagsScope(PPtrRemapTransfer& transfer, uint32_t metaFlags) : m_Transfer(transfer), m_Pushed(metaFlags != 0)
    {
        if (m_Pushed)
            m_Transfer.PushMetaFlags(metaFlags);
    }
    ~MetaFlagsScope()
    {
        if (m_Pushed)
            m_Transfer.PopMetaFlags();
    }
    // A copy would pop the same flags a second time.
    MetaFlagsScope(const MetaFlagsScope&) = delete;
    MetaFlagsScope& operator=(const MetaFlagsScope&) = delete;

private:
    PPtrRemapTransfer& m_Transfer;
    bool m_Pushed;
};

// A null table entry would make the list builder treat the value as unrecognized and try it as a
// nested class; this entry marks it as handled.
void RemapNothing(const FieldDescriptor&, CommandContext&)
{
}

void RemapReferenceField(const FieldDescriptor& descriptor, CommandContext& context)
{
    PPtrRemapTransfer& transfer = RemapOf(context);
    ScriptingObjectPtr* slot = ObjectSlot(descriptor, context);
    int32_t instanceID = ScriptApi::GetInstanceID(*slot);
    {
        // The flags are popped at the end of this block, before the answer is turned into an
        // object, since they concern the functor call alone.
        MetaFlagsScope scope(transfer, descriptor.metaFlags);
        instanceID = transfer.RemapInstanceId(instanceID);
    }
    // Stored even without write-back, so a field whose object is gone becomes null.
    *slot = ScriptingObjectFromInstanceID(instanceID, transfer.GetFlags());
}

void RemapGUIStyleField(const FieldDescriptor& descriptor, CommandContext& context)
{
    PPtrRemapTransfer& transfer = RemapOf(context);
    ScriptingObjectPtr* slot = ObjectSlot(descriptor, context);
    GUIStyle style;
    // The style is copied out, remapped and copied back as a whole, so the references inside it
    // are changed on the native copy.
    GUIStyleFromManaged(slot, descriptor.fieldClass, style);
    {
        MetaFlagsScope scope(transfer, descriptor.metaFlags);
        RemapGUIStyle(transfer, style);
    }
    GUIStyleToManaged(slot, descriptor.fieldClass, style);
    CallInternalOnAfterDeserialize(*slot);
}

void RemapNestedClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    // Taken before the early return, so that the caller's cursor passes over the nested commands
    // even when there is no instance.
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    CommandContext nested = GetNestedInstance(descriptor, context);
    if (nested.data == nullptr)
        return;
    // Stays pushed while the nested commands run, so theirs are pushed on top of these flags.
    MetaFlagsScope scope(RemapOf(context), descriptor.metaFlags);
    RunCommandRange(run, nested);
}

void RemapCallback(const FieldDescriptor& descriptor, CommandContext& context)
{
    // The before callback runs on every remap, so that the object can bring its fields up to date;
    // the after one runs only when answers are written back.
    if (descriptor.before || (descriptor.after && RemapOf(context).IsWritingPPtrs()))
        InvokeSerializationCallback(descriptor, context);
}

void RemapArrayField(const FieldDescriptor& descriptor, CommandContext& context)
{
    ArrayFieldAccessor accessor;
    accessor.Open(context, descriptor.field);
    ArraySlot slot{nullptr, -1};
    if (context.data != nullptr)
        slot = accessor.Get();
    // A null field is handled as an empty array. When the transfer writes back, the store below
    // can turn the null into that empty array.
    if (slot.length == -1)
        slot = ArraySlot{ScriptApi::NewArray(descriptor.selectorClass, 0), 0};
    CommandContext element = context;
    element.slot = &slot;
    descriptor.elementCommand(descriptor, element);
    // Without write-back the field keeps its own array: one changed in place keeps the new
    // elements, while a replacement made by MatchArrayLength is dropped.
    if (RemapOf(context).IsWritingPPtrs() && slot.length != -1 && context.data != nullptr)
        accessor.Store(slot);
}

// Gives the slot a new array of `count` elements when its array has another length.
void MatchArrayLength(ArraySlot& slot, ScriptingClassPtr elementClass, int32_t count)
{
    // Compares with the array's real length, not the slot's: a list of 3 in a backing array of 4
    // gets a new array of 3, which the callers fill from values they copied out beforehand.
    if (slot.array != nullptr && static_cast<int32_t>(ScriptApi::ArrayLength(slot.array)) == count)
        return;
    slot.array = ScriptApi::NewArray(elementClass, count);
    slot.length = count;
}

void RemapReferenceArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    PPtrRemapTransfer& transfer = RemapOf(context);
    ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    std::vector<int32_t, STLAllocator<int32_t>> ids(static_cast<size_t>(count), 0,
                                                    STLAllocator<int32_t>(MEMORY_LABEL_TEMP_THREAD));
    // All IDs are collected first because MatchArrayLength may replace the array, and the new one
    // starts out with null elements.
    for (int32_t i = 0; i < count; ++i)
        ids[static_cast<size_t>(i)] = ScriptApi::GetInstanceID(ScriptApi::ReadArrayElement(slot.array, i));
    {
        MetaFlagsScope scope(transfer, descriptor.metaFlags);
        for (int32_t& id : ids)
            id = transfer.RemapInstanceId(id);
    }
    MatchArrayLength(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        ScriptApi::SetArrayElementRef(slot.array, i,
                                      ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], transfer.GetFlags()));
}

void RemapGUIStyleArray(const FieldDescriptor& descriptor, CommandContext& context)
{
    PPtrRemapTransfer& transfer = RemapOf(context);
    ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    std::vector<GUIStyle, STLAllocator<GUIStyle>> styles(static_cast<size_t>(count), GUIStyle(),
                                                         STLAllocator<GUIStyle>(MEMORY_LABEL_TEMP_THREAD));
    // An element without a native twin keeps the default style the vector was filled with and is
    // written back as such.
    for (int32_t i = 0; i < count; ++i)
        if (const GUIStyle* twin = NativeTwinOf<GUIStyle>(ScriptApi::ReadArrayElement(slot.array, i)))
            styles[static_cast<size_t>(i)] = *twin;
    {
        MetaFlagsScope scope(transfer, descriptor.metaFlags);
        for (GUIStyle& style : styles)
            RemapGUIStyle(transfer, style);
    }
    MatchArrayLength(slot, descriptor.selectorClass, count);
    if (slot.array == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
        GUIStyleToManaged(ScriptApi::ArrayElement(slot.array, i), descriptor.selectorClass,
                          styles[static_cast<size_t>(i)]);
    // A separate pass, so that the hook runs only once all styles are converted.
    for (int32_t i = 0; i < count; ++i)
        CallInternalOnAfterDeserialize(ScriptApi::ReadArrayElement(slot.array, i));
}

void RemapArrayOfClass(const FieldDescriptor& descriptor, CommandContext& context)
{
    CommandCursor run = TakeChildCommands(context, descriptor.childCount);
    const ArraySlot& slot = *context.slot;
    const int32_t count = slot.array ? slot.length : 0;
    MetaFlagsScope scope(RemapOf(context), descriptor.metaFlags);
    // Works on the array in place without resizing it; with a null array the count is 0 and
    // nothing runs.
    RunArrayElementCommands(run, slot.array, count, descriptor, context);
}

KindCommandTable MakeRemapTable()
{
    KindCommandTable table = EmptyCommandTable(kTransferKindRemap);
    // Categories without references have a command that changes nothing; a
    // references-only list never takes it.
    for (int category = kFieldCategoryBool; category < kFieldCategoryCount; ++category)
    {
        // Fills the whole range first; the reference and GUI style entries below overwrite their
        // own, so this order matters.
        table.single[category] = &RemapNothing;
        table.element[category] = &RemapNothing;
    }
    table.single[kFieldCategoryObjectReference] = &RemapReferenceField;
    table.element[kFieldCategoryObjectReference] = &RemapReferenceArray;
    table.single[kFieldCategoryGUIStyle] = &RemapGUIStyleField;
    table.element[kFieldCategoryGUIStyle] = &RemapGUIStyleArray;
    table.arrayField = &RemapArrayField;
    table.nestedClass = &RemapNestedClass;
    table.arrayOfClass = &RemapArrayOfClass;
    table.callback = &RemapCallback;
    return table;
}
} // namespace

const KindCommandTable& RemapCommandTable()
{
    // Built once, on first use.
    static const KindCommandTable table = MakeRemapTable();
    return table;
}
