#pragma once
// Transfer of the serialized fields of managed script instances: which fields of a
// script class are stored, their classification, and the flat command lists compiled
// once per script class and transfer kind (type tree, read, write, reference remap)
// that every later transfer of an instance of that class runs.
#include <atomic>
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"

class BinaryWriteTransfer;
class BinaryReadTransfer;
class PPtrRemapTransfer;
class TypeTreeBuildTransfer;

// Low byte: the transfer type; high byte 1: the list keeps only fields that can hold
// object references.
typedef uint16_t TransferKind;
enum : TransferKind
{
    kTransferKindRead = 1,
    kTransferKindWrite = 3,
    kTransferKindTypeTree = 6,
    kTransferKindRemap = 7 | 0x100,
};
constexpr TransferKind kTransferKindReferencesOnly = 0x100;

// Meta flags of script fields.
enum : uint32_t
{
    kScriptFieldMetaFlags = 0x800,
    kScriptBoolMetaFlag = 0x100,
};

// How a field's value is transferred (the classification shared by all kinds).
enum FieldCategory : int32_t
{
    kFieldCategoryNone = 0,
    kFieldCategoryBool,
    kFieldCategoryUInt16, // characters and unsigned 16-bit values
    kFieldCategorySInt8,
    kFieldCategoryUInt8,  // and enums over unsigned 8-bit values
    kFieldCategorySInt16,
    kFieldCategoryInt32,  // and enums over 32-bit ints
    kFieldCategoryUInt32,
    kFieldCategorySInt64,
    kFieldCategoryUInt64,
    kFieldCategoryFloat,
    kFieldCategoryDouble,
    kFieldCategoryString,
    kFieldCategoryVector3,
    kFieldCategoryVector2,
    kFieldCategoryVector4,
    kFieldCategoryRect,
    kFieldCategoryQuaternion,
    kFieldCategoryMatrix4x4,
    kFieldCategoryBounds,
    kFieldCategoryColor,
    kFieldCategoryColor32,
    kFieldCategoryLayerMask,
    kFieldCategoryAnimationCurve,
    kFieldCategoryGradient,
    kFieldCategoryRectOffset,
    kFieldCategoryGUIStyle,
    kFieldCategoryObjectReference,
    kFieldCategoryCount
};

struct FieldDescriptor;
struct CommandContext;
typedef void (*FieldCommandFunction)(const FieldDescriptor& descriptor, CommandContext& context);

// What a builder knows of one field of the class it walks, before selection.
struct FieldRecord
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr type = nullptr;
    int32_t typeCode = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    TransferKind kind = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const CommonScriptingClasses* common = nullptr;
    ScriptingClassPtr elementClass = nullptr;
    int32_t elementTypeCode = 0;
};

// The data a field command carries. Plain data: command arrays are copied byte-wise.
struct FieldDescriptor
{
    ScriptingFieldPtr field;
    const char* fieldName;
    const char* typeName;
    ScriptingClassPtr fieldClass;
    int32_t typeCode;
    int32_t offset;
    uint32_t metaFlags;
    ScriptingClassPtr selectorClass;
    int32_t selectorTypeCode;
    const char* elementClassName;
    FieldCommandFunction elementCommand;
    int32_t childCount;
    int32_t category;    // FieldCategory of the value, or of the elements for arrays
    int32_t elementSize; // arrays: bytes of one element in the managed array
    // Callback commands.
    ScriptingMethodHandle callback;
    uint8_t before;
    uint8_t after;
};

struct FieldCommand
{
    FieldCommandFunction function;
    FieldDescriptor descriptor;
};

// Commands of one class for one transfer kind. The capacity's top bit marks storage
// the list does not own (copied before it grows).
struct FieldCommandList
{
    FieldCommand* commands = nullptr;
    MemoryLabel label = 58; // "DynamicArray"
    uint32_t size = 0;
    uint32_t capacity = 0;
    uint8_t depthErrorReported = 0;
};
constexpr uint32_t kCommandStorageNotOwned = 0x80000000u;

FieldCommand* AppendCommand(FieldCommandList& list);
bool ReserveCommands(FieldCommandList& list, uint32_t capacity);
void FreeCommandList(FieldCommandList& list);

// The compiled lists of one script class, one slot per transfer kind in use.
struct ScriptTransferCache
{
    enum
    {
        kSlotCount = 7
    };
    struct Slot
    {
        TransferKind kind;
        FieldCommandList list; // commands, label, size, capacity
    };
    int32_t slotCount;
    Slot slots[kSlotCount];
};

// The slot of a script's shared cache record that holds the compiled lists: null until
// the first transfer of one of its instances installs them (compare-and-swap).
typedef std::atomic<ScriptTransferCache*> ScriptTransferCacheSlot;

// Frees the owned arrays of every slot, then the record; for the owner of the slot.
void FreeScriptTransferCache(ScriptTransferCache* cache);

struct CommandCursor
{
    FieldCommand* begin;
    FieldCommand* current;
    FieldCommand* end;
    int32_t remaining;
    int32_t total;
};

// An array value as element commands see it; length -1: there is no array.
struct ArraySlot
{
    ScriptingArrayPtr array;
    int32_t length;
};

struct CommandContext
{
    uint8_t isObject;   // 1: data addresses a whole managed object; 0: an unboxed value
    void* data;         // null when a type tree is described without an instance
    ScriptingClassPtr klass;
    CommandCursor* cursor;
    void* transfer;
    ArraySlot* slot;    // element commands only
};

// The address of a field of the context's instance (offsets include the 16-byte header).
inline uint8_t* FieldAddress(const CommandContext& context, int32_t offset)
{
    return static_cast<uint8_t*>(context.data) + offset - (context.isObject ? 0 : tressel::kObjectHeaderSize);
}

struct BuilderState
{
    ScriptingClassPtr walkedClass;
    ScriptingClassPtr compiledClass;
    const CommonScriptingClasses* common;
    int32_t depth;
    TransferKind kind;
};

// The commands one transfer kind runs for each role.
struct KindCommandTable
{
    TransferKind kind;
    FieldCommandFunction single[kFieldCategoryCount];
    FieldCommandFunction element[kFieldCategoryCount];
    FieldCommandFunction arrayField;
    FieldCommandFunction nestedClass;
    FieldCommandFunction arrayOfClass;
    FieldCommandFunction callback;
};
const KindCommandTable& ReadCommandTable();
const KindCommandTable& WriteCommandTable();
const KindCommandTable& TypeTreeCommandTable();
const KindCommandTable& RemapCommandTable();
const KindCommandTable* CommandTableForKind(TransferKind kind);

// Entry points, called by the script component's transfers after its own fields.
void WriteScriptFields(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                       ScriptTransferCacheSlot* scriptCache);
void ReadScriptFields(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                      ScriptTransferCacheSlot* scriptCache);
void RemapScriptFieldReferences(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance,
                                ScriptingClassPtr scriptClass, ScriptTransferCacheSlot* scriptCache);
// The instance may be null: the fields are then described from the class alone.
void BuildScriptFieldTypeTree(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance,
                              ScriptingClassPtr scriptClass, ScriptTransferCacheSlot* scriptCache);

// The cached list of the kind (building and installing the cache the first time), or
// null without a script cache.
FieldCommandList* GetCommandList(ScriptTransferCacheSlot* scriptCache, ScriptingClassPtr scriptClass,
                                 const CommonScriptingClasses* common, TransferKind kind, uint8_t& depthErrorReported);
void BuildCommandList(const BuilderState& state, FieldCommandList& list, bool isParent);
void RunCommandList(const FieldCommandList& list, void* transfer, const CommandContext& seed);
void RunCommandRange(CommandCursor& cursor, CommandContext& context);
// Takes the next child-count commands of the context's cursor as a run of their own.
CommandCursor TakeChildCommands(CommandContext& context, int32_t childCount);
void ResetCursor(CommandCursor& cursor);

bool IsSerializedField(FieldCommandList& list, ScriptingClassPtr walkedClass, int32_t depth, FieldRecord& record,
                       const CommonScriptingClasses& common);
bool IsArrayOrList(ScriptingTypePtr type);
bool IsSerializableNestedClass(ScriptingClassPtr klass);
// The category of a value of the class (type code, engine value classes, enums, the four
// twin classes, engine object references); kFieldCategoryNone when none fits. Logs the
// enum message for enums with other underlying types.
FieldCategory ClassifyValue(ScriptingClassPtr klass, int32_t typeCode, const CommonScriptingClasses& common,
                            ScriptingFieldPtr fieldForMessages);
FieldCommandFunction SelectFieldCommand(const KindCommandTable& table, FieldRecord& record,
                                        FieldDescriptor& descriptor, bool& holdsReferences);
FieldCommandFunction SelectElementCommand(const KindCommandTable& table, FieldRecord& record,
                                          FieldDescriptor& descriptor, bool& holdsReferences);

// The nested instance of a nested-class field: a struct in place (is-object 0), a class
// instance from the field (an empty field gets a new constructed instance, stored);
// without a data pointer a new unconstructed class instance, or none for a struct.
CommandContext GetNestedInstance(const FieldDescriptor& descriptor, const CommandContext& context);
// The element instance of an array of nested classes; a null class element is replaced
// by a new constructed instance, stored into the array.
CommandContext GetArrayElementInstance(ScriptingArrayPtr array, int32_t index, ScriptingClassPtr elementClass,
                                       int32_t elementSize, const CommandContext& context);

// Runs a callback command's method on the context's instance.
void InvokeSerializationCallback(const FieldDescriptor& descriptor, const CommandContext& context);
// Invokes "InternalOnAfterDeserialize" of the managed style when the class has it.
void CallInternalOnAfterDeserialize(ScriptingObjectPtr style);

// The managed object for a stored reference: none for 0; with transfer flag 0x800000 the
// loaded object under the object-map lock, else loaded from any thread; otherwise the
// ordinary resolution. Its wrapper (a script component's own instance), none when missing.
ScriptingObjectPtr ScriptingObjectFromInstanceID(int32_t instanceID, int transferFlags);

// Context of the depth-limit message: the instance identifier of the script asset whose
// class is the given class. InstallScriptFieldTransfer installs the scripting manager's lookup;
// 0 without one.
typedef int32_t (*ScriptAssetForClassFunction)(ScriptingClassPtr klass);
void SetScriptAssetForClassFunction(ScriptAssetForClassFunction function);
ScriptAssetForClassFunction GetScriptAssetForClassFunction();
