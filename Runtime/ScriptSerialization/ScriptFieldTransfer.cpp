/*
 * Turns a script class into flat lists of field commands and runs them on an instance to write,
 * read, describe or remap its fields. An entry point takes the list for its kind from the script's
 * atomic cache slot; the first use builds lists for four kinds at once, and without a cache a
 * temporary list is built and freed. A nested class's commands directly follow its head command,
 * which must take them from the shared cursor, or they would run on the outer instance. Running
 * only reads a list; position and instance live in the cursor and context.
 */
#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ScriptSerialization/ArrayFieldAccessor.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/PersistentManagerInterface.h"
#include "Runtime/Serialize/TypeTree.h"
#include "base/Logging.h"
#include "base/ThreadId.h"

namespace
{
// Allocation in BuildTransferCache and release in FreeScriptTransferCache have to use the same
// label.
constexpr MemoryLabel kTransferCacheLabel = 37;
// Fields of the script itself are at depth 0. A nested class adds 1 and an array of classes adds
// 2, so a chain of nested classes reaches the limit after eight levels, a chain of arrays of
// classes after four.
constexpr int32_t kDepthLimit = 8;
// Codes 3, 6, 7, 9, 10 and 11: characters, 16-bit, unsigned 32-bit and 64-bit integers.
constexpr uint32_t kRejectedTypeCodeMask = 0xEC8;

// Atomic because the function may be set on one thread while another reports an error; null means
// no lookup.
std::atomic<ScriptAssetForClassFunction> g_ScriptAssetForClass{nullptr};

bool IsRejectedTypeCode(int32_t typeCode)
{
    // The range test keeps the shift defined. Code 6: 0xEC8 >> 6 is 0x3B, whose lowest bit is 1,
    // so it is rejected; code 8: 0xEC8 >> 8 is 0xE, lowest bit 0, so it passes.
    return typeCode >= 0 && typeCode <= 11 && ((kRejectedTypeCodeMask >> typeCode) & 1) != 0;
}

const CommonScriptingClasses* ManagerCommonClasses()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

void ReportDepthLimit(ScriptingClassPtr walkedClass)
{
    const char* nameSpace = ScriptApi::ClassNamespace(walkedClass);
    const char* name = ScriptApi::ClassName(walkedClass);
    std::string where = nameSpace && *nameSpace ? std::string(nameSpace) + "::" + name : std::string(name);
    std::string message = "Serialization depth limit exceeded at '" + where +
                          "'. There may be an object composition cycle in one or more of your serialized classes.";
    int32_t context = 0;
    ScriptAssetForClassFunction lookup = g_ScriptAssetForClass.load();
    // The lookup is called on the main thread only; elsewhere the message goes out with context 0.
    if (lookup != nullptr && CurrentThreadIsMainThread())
        context = lookup(walkedClass);
    ReportLogMessage(message.c_str(), 0, "", 67, kLogModeError, context, 0);
}

FieldDescriptor FillFieldDescriptor(const FieldRecord& record)
{
    FieldDescriptor descriptor{};
    descriptor.field = record.field;
    descriptor.fieldName = record.name;
    descriptor.fieldClass = record.fieldClass;
    descriptor.typeName = record.fieldClass ? ScriptApi::ClassName(record.fieldClass) : "";
    descriptor.typeCode = record.typeCode;
    descriptor.offset = record.field ? ScriptApi::FieldOffset(record.field) : 0;
    descriptor.metaFlags = record.metaFlags;
    // The selector fields start as the field's own type. AddArrayFieldCommand replaces them with
    // the element's.
    descriptor.selectorClass = record.fieldClass;
    descriptor.selectorTypeCode = record.typeCode;
    return descriptor;
}

int32_t ElementSizeOf(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    // Value types lie in the array itself, so the step is their own size; for reference types the
    // array holds pointers, 8 bytes each on a 64-bit platform.
    return ScriptApi::ClassIsValueType(klass) ? ScriptApi::ClassValueSize(klass) : static_cast<int32_t>(sizeof(void*));
}

void AppendList(FieldCommandList& list, const FieldCommandList& other)
{
    if (other.size == 0 || !ReserveCommands(list, list.size + other.size))
        return;
    // A bitwise copy, so a FieldCommand must stay trivially copyable. The source list keeps its
    // own storage, which the caller still has to free.
    memcpy(list.commands + list.size, other.commands, other.size * sizeof(FieldCommand));
    list.size += other.size;
}

void AppendSimple(FieldCommandList& list, FieldCommandFunction function, const FieldDescriptor& descriptor)
{
    if (FieldCommand* command = AppendCommand(list))
    {
        command->function = function;
        command->descriptor = descriptor;
    }
}

void AddSerializationCallback(const BuilderState& state, FieldCommandList& list, bool before)
{
    const CommonScriptingClasses& common = *state.common;
    const KindCommandTable* table = CommandTableForKind(state.kind);
    if (table == nullptr || table->callback == nullptr || common.iSerializationCallbackReceiver == nullptr)
        return;
    // The test is on the compiled class, not the class being walked, because the callback is
    // called once for the whole object.
    if (!ScriptApi::IsSubclassOf(state.compiledClass, common.iSerializationCallbackReceiver))
        return;
    ScriptingMethodHandle interfaceMethod = before ? common.onBeforeSerialize : common.onAfterDeserialize;
    if (!interfaceMethod)
        return;
    // A throw-away instance finds the class's own implementation of the interface method.
    ScriptingObjectPtr probe = ScriptApi::NewObject(state.compiledClass);
    if (probe == nullptr)
        return;
    // Resolved here once, so that running the list needs no virtual lookup. The probe is only
    // allocated; its constructor is not called here.
    ScriptingMethodHandle method = ScriptApi::VirtualMethodFor(probe, interfaceMethod);
    if (!method)
        return;
    FieldDescriptor descriptor{};
    descriptor.fieldName = before ? "OnBeforeSerialize" : "OnAfterDeserialize";
    descriptor.typeName = "";
    descriptor.callback = method;
    descriptor.before = before ? 1 : 0;
    descriptor.after = before ? 0 : 1;
    AppendSimple(list, table->callback, descriptor);
}

// Builds the nested class's own list and appends `head` followed by its commands.
void AppendNestedCommands(const BuilderState& state, FieldCommandList& list, ScriptingClassPtr nestedClass,
                          int32_t depth, FieldCommandFunction headFunction, FieldDescriptor head)
{
    // A fresh state makes the nested class both compiled and walked class, so its own parents and
    // callbacks are included.
    BuilderState nested{nestedClass, nestedClass, state.common, depth, state.kind};
    FieldCommandList sub;
    // The flag is carried into the sub-list and back, so that one build reports the depth limit
    // once.
    sub.depthErrorReported = list.depthErrorReported;
    BuildCommandList(nested, sub, false);
    list.depthErrorReported = sub.depthErrorReported;
    // With references only, a class that holds none needs no head command. For the other kinds the
    // head is kept even with 0 children.
    if ((state.kind & kTransferKindReferencesOnly) != 0 && sub.size == 0)
    {
        FreeCommandList(sub);
        return;
    }
    // The sub-list is already flat, so its size counts all descendants. If B, without callbacks,
    // has y, z and a nested C with w, its list is y, z, head of C (1 child), w, and the head of B
    // gets 4 children.
    head.childCount = static_cast<int32_t>(sub.size);
    AppendSimple(list, headFunction, head);
    AppendList(list, sub);
    FreeCommandList(sub);
}

void AddArrayFieldCommand(const BuilderState& state, const KindCommandTable& table, FieldRecord& record,
                          FieldCommandList& list)
{
    FieldRecord arrayRecord = record;
    arrayRecord.elementClass = ArrayFieldAccessor::ItemClassOfField(record.field);
    // No item class means the storage field or its element type is unknown, so the field is left
    // out.
    if (arrayRecord.elementClass == nullptr)
        return;
    arrayRecord.elementTypeCode = ScriptApi::TypeCode(ScriptApi::ClassType(arrayRecord.elementClass));
    // Counts one level for the array; a class inside it gets one more below, so its fields are at
    // the array field's depth plus 2.
    arrayRecord.depth = record.depth + 1;

    FieldDescriptor descriptor = FillFieldDescriptor(record);
    descriptor.selectorClass = arrayRecord.elementClass;
    descriptor.selectorTypeCode = arrayRecord.elementTypeCode;
    descriptor.elementSize = ElementSizeOf(arrayRecord.elementClass);
    bool holdsReferences = false;
    // Tries the element as a plain value, string, twin class or reference first; null means it may
    // still be a nested class.
    FieldCommandFunction element = SelectElementCommand(table, arrayRecord, descriptor, holdsReferences);
    if (element != nullptr)
    {
        if ((state.kind & kTransferKindReferencesOnly) != 0 && !holdsReferences)
            return;
        descriptor.elementCommand = element;
        AppendSimple(list, table.arrayField, descriptor);
        return;
    }
    // An array of arrays ends here: its element has the array type code, which is neither a value
    // type nor a class.
    if (arrayRecord.elementTypeCode != tressel::kTypeCodeValueType && arrayRecord.elementTypeCode != tressel::kTypeCodeClass)
        return;
    // Arrays of nested serializable classes.
    if (!IsSerializableNestedClass(arrayRecord.elementClass))
        return;
    // In the read and remap tables, the head command arrayField opens the array and calls
    // elementCommand; arrayOfClass then takes the child commands and repeats them for the
    // elements.
    descriptor.elementCommand = table.arrayOfClass;
    descriptor.elementClassName = ScriptApi::ClassName(arrayRecord.elementClass);
    descriptor.category = kFieldCategoryNone;
    AppendNestedCommands(state, list, arrayRecord.elementClass, arrayRecord.depth + 1, table.arrayField, descriptor);
}

void AddFieldCommand(const BuilderState& state, const KindCommandTable& table, FieldRecord& record,
                     FieldCommandList& list)
{
    if (IsArrayOrList(record.type))
    {
        AddArrayFieldCommand(state, table, record, list);
        return;
    }
    FieldDescriptor descriptor = FillFieldDescriptor(record);
    bool holdsReferences = false;
    FieldCommandFunction function = SelectFieldCommand(table, record, descriptor, holdsReferences);
    if (function != nullptr)
    {
        if ((state.kind & kTransferKindReferencesOnly) != 0 && !holdsReferences)
            return;
        AppendSimple(list, function, descriptor);
        return;
    }
    if (record.typeCode != tressel::kTypeCodeValueType && record.typeCode != tressel::kTypeCodeClass)
        return;
    if (!IsSerializableNestedClass(record.fieldClass))
        return;
    AppendNestedCommands(state, list, record.fieldClass, record.depth + 1, table.nestedClass, descriptor);
}

ScriptTransferCache* BuildTransferCache(ScriptingClassPtr scriptClass, const CommonScriptingClasses* common,
                                        uint8_t& depthErrorReported)
{
    ScriptTransferCache* cache = static_cast<ScriptTransferCache*>(
        MOVRA_MALLOC_ALIGNED(kTransferCacheLabel, sizeof(ScriptTransferCache), 16));
    if (cache == nullptr)
        return nullptr;
    // No constructor runs on this block; zeroing gives its slots empty lists until they are
    // filled.
    memset(static_cast<void*>(cache), 0, sizeof(ScriptTransferCache));
    cache->slotCount = ScriptTransferCache::kSlotCount;
    static const TransferKind kKinds[] = {kTransferKindRead, kTransferKindWrite, kTransferKindTypeTree,
                                          kTransferKindRemap};
    int slot = 0;
    for (TransferKind kind : kKinds)
    {
        FieldCommandList list;
        list.depthErrorReported = depthErrorReported;
        BuilderState state{scriptClass, scriptClass, common, 0, kind};
        // All four kinds are built even when one is asked for, because the cache is published as a
        // whole.
        BuildCommandList(state, list, false);
        // Kept across kinds, so the same overly deep class is reported once and not four times.
        depthErrorReported |= list.depthErrorReported;
        ScriptTransferCache::Slot& entry = cache->slots[slot++];
        entry.kind = kind;
        // Hands the command storage to the cache, which frees it in FreeScriptTransferCache; the
        // local list must not free it.
        entry.list = list;
    }
    return cache;
}

// Runs a command list with a context seeded for the entry point.
template <class Transfer>
void RunEntryPoint(Transfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                   ScriptTransferCacheSlot* scriptCache, TransferKind kind)
{
    const CommonScriptingClasses* common = ManagerCommonClasses();
    if (scriptClass == nullptr || common == nullptr)
        return;
    uint8_t depthErrorReported = 0;
    CommandContext seed{1, instance, scriptClass, nullptr, &transfer, nullptr};
    // Null when the script has no cache slot, the cache could not be allocated or the kind is not
    // in it; the code below then builds a list for this call alone.
    FieldCommandList* cached = GetCommandList(scriptCache, scriptClass, common, kind, depthErrorReported);
    if (cached != nullptr)
    {
        RunCommandList(*cached, &transfer, seed);
        return;
    }
    FieldCommandList temporary;
    temporary.depthErrorReported = depthErrorReported;
    BuilderState state{scriptClass, scriptClass, common, 0, kind};
    BuildCommandList(state, temporary, false);
    RunCommandList(temporary, &transfer, seed);
    FreeCommandList(temporary);
}

} // namespace

void SetScriptAssetForClassFunction(ScriptAssetForClassFunction function)
{
    g_ScriptAssetForClass.store(function);
}

ScriptAssetForClassFunction GetScriptAssetForClassFunction()
{
    return g_ScriptAssetForClass.load();
}

FieldCommand* AppendCommand(FieldCommandList& list)
{
    // The capacity field also carries the not-owned flag, which has to be masked off before
    // comparing.
    const uint32_t capacity = list.capacity & ~kCommandStorageNotOwned;
    if (list.size + 1 > capacity || (list.capacity & kCommandStorageNotOwned) != 0)
    {
        // Doubling gives capacities 1, 2, 4, 8 and so on. Storage that is not owned is replaced
        // even when it has room, since it must not be written to.
        uint32_t grown = capacity == 0 ? 1 : capacity * 2;
        if (grown < list.size + 1)
            grown = list.size + 1;
        if (!ReserveCommands(list, grown))
            return nullptr;
    }
    // The pointer is good only until the next append, which may move the storage.
    FieldCommand* slot = &list.commands[list.size++];
    *slot = FieldCommand{};
    return slot;
}

bool ReserveCommands(FieldCommandList& list, uint32_t capacity)
{
    const bool owned = (list.capacity & kCommandStorageNotOwned) == 0;
    const uint32_t current = list.capacity & ~kCommandStorageNotOwned;
    if (owned && capacity <= current)
        return true;
    if (capacity < list.size)
        capacity = list.size;
    FieldCommand* storage;
    if (owned)
        storage = static_cast<FieldCommand*>(
            ReallocateWithLabel(list.commands, capacity * sizeof(FieldCommand), 8, list.label, 0, __FILE__, __LINE__));
    else
    {
        // The borrowed block is copied and not freed, as it belongs to someone else.
        storage = static_cast<FieldCommand*>(MOVRA_MALLOC_ALIGNED(list.label, capacity * sizeof(FieldCommand), 8));
        if (storage != nullptr && list.size > 0)
            memcpy(storage, list.commands, list.size * sizeof(FieldCommand));
    }
    if (storage == nullptr)
        return false;
    list.commands = storage;
    // Written without the flag, which marks the storage as owned.
    list.capacity = capacity;
    return true;
}

void FreeCommandList(FieldCommandList& list)
{
    if ((list.capacity & kCommandStorageNotOwned) == 0 && list.commands != nullptr)
        FreeWithLabel(list.commands, list.label);
    list.commands = nullptr;
    list.size = 0;
    list.capacity = 0;
}

void FreeScriptTransferCache(ScriptTransferCache* cache)
{
    if (cache == nullptr)
        return;
    for (ScriptTransferCache::Slot& slot : cache->slots)
        FreeCommandList(slot.list);
    FreeWithLabel(cache, kTransferCacheLabel);
}

FieldCommandList* GetCommandList(ScriptTransferCacheSlot* scriptCache, ScriptingClassPtr scriptClass,
                                 const CommonScriptingClasses* common, TransferKind kind, uint8_t& depthErrorReported)
{
    if (scriptCache == nullptr)
        return nullptr;
    // Acquire pairs with the release in the exchange below, so a thread that sees the pointer also
    // sees the finished lists.
    ScriptTransferCache* cache = scriptCache->load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        ScriptTransferCache* built = BuildTransferCache(scriptClass, common, depthErrorReported);
        if (built == nullptr)
            return nullptr;
        ScriptTransferCache* expected = nullptr;
        // Several threads may build at once, but the exchange from null succeeds for one of them.
        // The winner's cache stays, and the losers return lists from it.
        if (scriptCache->compare_exchange_strong(expected, built, std::memory_order_acq_rel))
        {
            cache = built;
            break;
        }
        // Another thread installed its cache first: use that one.
        FreeScriptTransferCache(built);
        cache = scriptCache->load(std::memory_order_acquire);
    }
    for (int i = 0; i < cache->slotCount && i < ScriptTransferCache::kSlotCount; ++i)
        if (cache->slots[i].kind == kind)
            return &cache->slots[i].list;
    return nullptr;
}

bool IsArrayOrList(ScriptingTypePtr type)
{
    if (type == nullptr)
        return false;
    if (ScriptApi::TypeCode(type) == tressel::kTypeCodeSzArray)
        return true;
    ScriptingClassPtr klass = ScriptApi::ClassFromType(type);
    // The image test keeps out a script's own generic class that happens to have the same name.
    return klass != nullptr && std::strcmp(ScriptApi::ClassName(klass), "List`1") == 0 &&
           ScriptApi::ClassImage(klass) == ScriptApi::CoreLibraryImage();
}

bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    if ((ScriptApi::ClassFlags(klass) & tressel::kTypeSerializable) == 0)
        return false;
    if (ScriptApi::ClassIsAbstract(klass) || ScriptApi::ClassIsInterface(klass) || klass->genericParameter)
        return false;
    ScriptingImagePtr image = ScriptApi::ClassImage(klass);
    if (image == nullptr || image == ScriptApi::CoreLibraryImage())
        return false;
    MovraManager* manager = GetMovraManager();
    if (manager == nullptr)
        return false;
    const std::vector<ScriptingImagePtr>& images = manager->GetImages();
    // Only classes from the images the manager lists are taken, so a serializable class from
    // another library adds no command.
    return std::find(images.begin(), images.end(), image) != images.end();
}

bool IsSerializedField(FieldCommandList& list, ScriptingClassPtr walkedClass, int32_t depth, FieldRecord& record,
                       const CommonScriptingClasses& common)
{
    record.metaFlags = kScriptFieldMetaFlags;
    // Static, read-only and non-serialized fields are out before attributes are looked up, so a
    // SerializeField attribute cannot bring them back.
    if ((record.attributes & (tressel::kFieldStatic | tressel::kFieldInitOnly | tressel::kFieldNotSerialized)) != 0)
        return false;
    if (IsRejectedTypeCode(record.typeCode))
        return false;
    if (record.typeCode == tressel::kTypeCodeSzArray)
    {
        // A char[] passes the test above by its array code, so its element is tested here.
        ScriptingClassPtr element = ScriptApi::ClassOrItemClassOfType(record.type);
        if (element != nullptr && IsRejectedTypeCode(ScriptApi::TypeCode(ScriptApi::ClassType(element))))
            return false;
    }
    if (record.typeCode == tressel::kTypeCodeClass)
    {
        if (common.multicastDelegate != nullptr && ScriptApi::IsSubclassOf(record.fieldClass, common.multicastDelegate))
            return false;
        ScriptingClassPtr declaring = ScriptApi::FieldParent(record.field);
        // A class holding a field of its own type, such as a Node with a Node next, would nest
        // without end. Engine objects are exempt because they are stored as references. Longer
        // cycles, A to B to A, are caught by the depth limit.
        if (record.fieldClass == declaring && !ScriptApi::IsSubclassOf(declaring, common.engineObject))
            return false;
    }
    // Structs are not cut off here, since a struct cannot contain itself except through a class or
    // an array, which are.
    if (depth >= kDepthLimit && (record.typeCode == tressel::kTypeCodeClass || IsArrayOrList(record.type)))
    {
        if (!list.depthErrorReported)
        {
            ReportDepthLimit(walkedClass);
            list.depthErrorReported = 1;
        }
        return false;
    }
    if (record.name == nullptr || std::strchr(record.name, '.') != nullptr)
        return false;
    // Public fields need no attribute. For the others, an attribute on the walked class admits all
    // that got this far, or one on the field admits just that one.
    if (ScriptApi::IsFieldPublic(record.attributes & 0xF))
        return true;
    if (common.serializePrivateVariables != nullptr &&
        ScriptApi::ClassHasAttribute(walkedClass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr &&
           ScriptApi::FieldHasAttribute(walkedClass, record.field, common.serializeField);
}

void BuildCommandList(const BuilderState& state, FieldCommandList& list, bool isParent)
{
    const KindCommandTable* table = CommandTableForKind(state.kind);
    if (table == nullptr || state.walkedClass == nullptr || state.common == nullptr)
        return;
    const CommonScriptingClasses& common = *state.common;
    // Callbacks are added once, for the most derived class, and enclose the rest: Base with a and
    // Derived with b give before, a, b, after.
    if (!isParent)
        AddSerializationCallback(state, list, true);

    ScriptingClassPtr parent = ScriptApi::ClassParent(state.walkedClass);
    // The walk stops at the engine's base classes, whose fields are not added. Parents come first,
    // so base fields precede derived ones.
    if (parent != nullptr && parent != common.movraBehaviour && parent != common.scriptableObject &&
        parent != common.systemObject)
    {
        BuilderState parentState = state;
        parentState.walkedClass = parent;
        BuildCommandList(parentState, list, true);
    }

    std::vector<ScriptingFieldPtr> fields;
    ScriptApi::CollectFields(state.walkedClass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        FieldRecord record;
        record.field = field;
        record.type = ScriptApi::FieldType(field);
        record.fieldClass = ScriptApi::ClassFromType(record.type);
        record.typeCode = ScriptApi::TypeCode(record.type);
        record.attributes = ScriptApi::FieldAttributes(field);
        record.name = ScriptApi::FieldName(field);
        record.kind = state.kind;
        record.metaFlags = kScriptFieldMetaFlags;
        record.depth = state.depth;
        record.common = state.common;
        if (IsSerializedField(list, state.walkedClass, state.depth, record, common))
            AddFieldCommand(state, *table, record, list);
    }

    if (!isParent)
        AddSerializationCallback(state, list, false);
}

FieldCategory ClassifyValue(ScriptingClassPtr klass, int32_t typeCode, const CommonScriptingClasses& common,
                            ScriptingFieldPtr fieldForMessages)
{
    switch (typeCode)
    {
    case tressel::kTypeCodeBoolean: return kFieldCategoryBool;
    case tressel::kTypeCodeChar:
    case tressel::kTypeCodeU2: return kFieldCategoryUInt16;
    case tressel::kTypeCodeI1: return kFieldCategorySInt8;
    case tressel::kTypeCodeU1: return kFieldCategoryUInt8;
    case tressel::kTypeCodeI2: return kFieldCategorySInt16;
    case tressel::kTypeCodeI4: return kFieldCategoryInt32;
    case tressel::kTypeCodeU4: return kFieldCategoryUInt32;
    case tressel::kTypeCodeI8: return kFieldCategorySInt64;
    case tressel::kTypeCodeU8: return kFieldCategoryUInt64;
    case tressel::kTypeCodeR4: return kFieldCategoryFloat;
    case tressel::kTypeCodeR8: return kFieldCategoryDouble;
    case tressel::kTypeCodeString: return kFieldCategoryString;
    default: break;
    }
    if (klass == nullptr)
        return kFieldCategoryNone;
    const struct
    {
        ScriptingClassPtr klass;
        FieldCategory category;
    } kValueClasses[] = {
        {common.vector3, kFieldCategoryVector3},       {common.vector2, kFieldCategoryVector2},
        {common.vector4, kFieldCategoryVector4},       {common.rect, kFieldCategoryRect},
        {common.quaternion, kFieldCategoryQuaternion}, {common.matrix4x4, kFieldCategoryMatrix4x4},
        {common.bounds, kFieldCategoryBounds},         {common.color, kFieldCategoryColor},
        {common.color32, kFieldCategoryColor32},       {common.layerMask, kFieldCategoryLayerMask},
    };
    for (const auto& entry : kValueClasses)
        if (entry.klass != nullptr && klass == entry.klass)
            return entry.category;
    if (ScriptApi::ClassIsEnum(klass))
    {
        // Enums are handled as their underlying integer: int and byte are supported, while an enum
        // over long, for example, is reported and gets no category.
        const int underlying = klass->elementClass ? klass->elementClass->typeCode : -1;
        if (underlying == tressel::kTypeCodeI4)
            return kFieldCategoryInt32;
        if (underlying == tressel::kTypeCodeU1)
            return kFieldCategoryUInt8;
        if (fieldForMessages != nullptr)
        {
            // The enum is named, also when the field is a list of it.
            std::string message = ScriptApi::UnsupportedEnumMessage(fieldForMessages, klass);
            ReportLogMessage(message.c_str(), 0, "", 190, kLogModeError, 0, 0);
        }
        return kFieldCategoryNone;
    }
    if (common.animationCurve != nullptr && klass == common.animationCurve)
        return kFieldCategoryAnimationCurve;
    if (common.gradient != nullptr && klass == common.gradient)
        return kFieldCategoryGradient;
    if (common.rectOffset != nullptr && klass == common.rectOffset)
        return kFieldCategoryRectOffset;
    if (common.guiStyle != nullptr && klass == common.guiStyle)
        return kFieldCategoryGUIStyle;
    // Covers classes derived from the engine object, which are handled as references and not
    // walked as nested classes.
    if (typeCode == tressel::kTypeCodeClass && common.engineObject != nullptr &&
        ScriptApi::IsSubclassOf(klass, common.engineObject))
        return kFieldCategoryObjectReference;
    return kFieldCategoryNone;
}

namespace
{
bool CategoryHoldsReferences(FieldCategory category)
{
    // A GUI style counts because references lie inside it.
    return category == kFieldCategoryGUIStyle || category == kFieldCategoryObjectReference;
}
} // namespace

FieldCommandFunction SelectFieldCommand(const KindCommandTable& table, FieldRecord& record,
                                        FieldDescriptor& descriptor, bool& holdsReferences)
{
    holdsReferences = false;
    const FieldCategory category = ClassifyValue(record.fieldClass, record.typeCode, *record.common, record.field);
    if (category == kFieldCategoryNone)
        return nullptr;
    if (category == kFieldCategoryBool)
    {
        record.metaFlags |= kScriptBoolMetaFlag;
        descriptor.metaFlags |= kScriptBoolMetaFlag;
    }
    holdsReferences = CategoryHoldsReferences(category);
    descriptor.category = category;
    // A null entry has the same effect as an unrecognized type: the caller tries a nested class.
    return table.single[category];
}

FieldCommandFunction SelectElementCommand(const KindCommandTable& table, FieldRecord& record,
                                          FieldDescriptor& descriptor, bool& holdsReferences)
{
    holdsReferences = false;
    // Classifies the element rather than the field; the field is passed so that an enum message
    // can name it.
    const FieldCategory category =
        ClassifyValue(record.elementClass, record.elementTypeCode, *record.common, record.field);
    if (category == kFieldCategoryNone)
        return nullptr;
    if (category == kFieldCategoryBool)
        descriptor.metaFlags |= kScriptBoolMetaFlag;
    holdsReferences = CategoryHoldsReferences(category);
    descriptor.category = category;
    return table.element[category];
}

void RunCommandList(const FieldCommandList& list, void* transfer, const CommandContext& seed)
{
    // Progress is kept in this cursor on the stack, so the list itself is not changed and can be
    // run again.
    CommandCursor cursor{list.commands, list.commands, list.commands + list.size, static_cast<int32_t>(list.size),
                         static_cast<int32_t>(list.size)};
    CommandContext context = seed;
    context.transfer = transfer;
    context.cursor = &cursor;
    RunCommandRange(cursor, context);
}

void RunCommandRange(CommandCursor& cursor, CommandContext& context)
{
    // Commands find the running range through the context, so it points at this range during the
    // loop and back at the outer one after.
    CommandCursor* outer = context.cursor;
    context.cursor = &cursor;
    while (cursor.current < cursor.end)
    {
        // Advanced before the call, so a head command finds its first child at current; children
        // it takes are then skipped by this loop.
        const FieldCommand* command = cursor.current++;
        --cursor.remaining;
        command->function(command->descriptor, context);
    }
    context.cursor = outer;
}

CommandCursor TakeChildCommands(CommandContext& context, int32_t childCount)
{
    CommandCursor& outer = *context.cursor;
    const int32_t available = static_cast<int32_t>(outer.end - outer.current);
    // With 10 commands left and a childCount of 4, run covers those 4 and the outer cursor goes on
    // with 6. The clamp keeps a larger or negative count inside the list.
    const int32_t count = std::clamp(childCount, 0, available);
    CommandCursor run{outer.current, outer.current, outer.current + count, count, count};
    outer.current += count;
    outer.remaining -= count;
    return run;
}

void ResetCursor(CommandCursor& cursor)
{
    // Needed between array elements, since a finished run has current at the end and would do
    // nothing.
    cursor.current = cursor.begin;
    cursor.remaining = cursor.total;
}

CommandContext GetNestedInstance(const FieldDescriptor& descriptor, const CommandContext& context)
{
    CommandContext nested = context;
    nested.klass = descriptor.fieldClass;
    nested.slot = nullptr;
    const bool isStruct = descriptor.typeCode == tressel::kTypeCodeValueType;
    // Happens when fields are described without an instance. The new object is neither constructed
    // nor stored here; a struct gets null data.
    if (context.data == nullptr)
    {
        nested.isObject = 1;
        nested.data = isStruct ? nullptr : ScriptApi::NewObject(descriptor.fieldClass);
        return nested;
    }
    uint8_t* address = FieldAddress(context, descriptor.offset);
    if (isStruct)
    {
        // The data points into the containing instance, and isObject 0 records that no object
        // header precedes the fields.
        nested.isObject = 0;
        nested.data = address;
        return nested;
    }
    ScriptingObjectPtr* slot = reinterpret_cast<ScriptingObjectPtr*>(address);
    // A null field gets a constructed object and keeps it, so even a remap that writes nothing
    // back can change the instance here. If no object can be made, data stays null and the callers
    // have to check for it.
    if (*slot == nullptr)
    {
        ScriptingObjectPtr instance = ScriptApi::NewObject(descriptor.fieldClass);
        if (instance != nullptr)
        {
            ScriptApi::ConstructObject(instance);
            *slot = instance;
        }
    }
    nested.isObject = 1;
    nested.data = *slot;
    return nested;
}

CommandContext GetArrayElementInstance(ScriptingArrayPtr array, int32_t index, ScriptingClassPtr elementClass,
                                       int32_t elementSize, const CommandContext& context)
{
    CommandContext element = context;
    element.klass = elementClass;
    element.slot = nullptr;
    if (ScriptApi::ClassIsValueType(elementClass))
    {
        element.isObject = 0;
        element.data = ScriptApi::ArrayElementAddress(array, index, elementSize);
        return element;
    }
    ScriptingObjectPtr instance = ScriptApi::ReadArrayElement(array, index);
    if (instance == nullptr)
    {
        instance = ScriptApi::NewObject(elementClass);
        if (instance != nullptr)
        {
            ScriptApi::ConstructObject(instance);
            ScriptApi::SetArrayElementRef(array, index, instance);
        }
    }
    element.isObject = 1;
    element.data = instance;
    return element;
}

void InvokeSerializationCallback(const FieldDescriptor& descriptor, const CommandContext& context)
{
    if (context.data == nullptr || !descriptor.callback)
        return;
    ScriptingInvocationNoArgs invocation(descriptor.callback);
    invocation.logException = true;
    if (context.isObject)
    {
        invocation.object = static_cast<ScriptingObjectPtr>(context.data);
        invocation.Invoke();
        return;
    }
    // A struct in place: the method runs on a boxed copy, which is copied back.
    const int32_t size = ScriptApi::ClassValueSize(context.klass);
    ScriptingObjectPtr boxed = tressel::Box(context.klass, context.data);
    if (boxed == nullptr)
        return;
    invocation.object = boxed;
    invocation.Invoke();
    // Without this copy, changes the method made to the struct would be lost with the box.
    memcpy(context.data, tressel::Unbox(boxed), static_cast<size_t>(size));
}

void CallInternalOnAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodHandle method = ScriptApi::FindMethod(ScriptApi::ObjectClass(style), "InternalOnAfterDeserialize",
                                                         -1, ScriptApi::kMethodInstanceOnly);
    if (!method)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = style;
    invocation.logException = true;
    invocation.Invoke();
}

ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID, int transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    ::Object* object;
    // With the loading-thread flag, the object is looked up with the locked function, and only a
    // positive ID not found there is loaded; a missing negative one gives null.
    if ((transferFlags & kTransferLoadingThread) != 0)
    {
        object = FindObjectByInstanceIdLocked(instanceID);
        if (object == nullptr && instanceID > 0)
        {
            IPersistentManager* manager = GetPersistentManagerPtr();
            object = manager ? manager->LoadObjectFromAnyThread(instanceID) : nullptr;
        }
    }
    else
        object = PPtrResolve(instanceID);
    return object ? GetScriptingWrapper(object) : nullptr;
}

const KindCommandTable* CommandTableForKind(TransferKind kind)
{
    switch (kind)
    {
    case kTransferKindRead: return &ReadCommandTable();
    case kTransferKindWrite: return &WriteCommandTable();
    case kTransferKindTypeTree: return &TypeTreeCommandTable();
    case kTransferKindRemap: return &RemapCommandTable();
    default: return nullptr;
    }
}

void WriteScriptFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                       ScriptTransferCacheSlot* scriptCache)
{
    if (instance != nullptr)
        RunEntryPoint(transfer, instance, scriptClass, scriptCache, kTransferKindWrite);
}

void ReadScriptFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                      ScriptTransferCacheSlot* scriptCache)
{
    if (instance != nullptr)
        RunEntryPoint(transfer, instance, scriptClass, scriptCache, kTransferKindRead);
}

void RemapScriptFieldReferences(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance,
                                ScriptingClassPtr scriptClass, ScriptTransferCacheSlot* scriptCache)
{
    if (instance != nullptr)
        RunEntryPoint(transfer, instance, scriptClass, scriptCache, kTransferKindRemap);
}

void BuildScriptFieldTypeTree(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance,
                              ScriptingClassPtr scriptClass, ScriptTransferCacheSlot* scriptCache)
{
    // No instance test here: the commands come from the class, so a null instance is allowed and
    // they then run with null data.
    RunEntryPoint(transfer, instance, scriptClass, scriptCache, kTransferKindTypeTree);
}
