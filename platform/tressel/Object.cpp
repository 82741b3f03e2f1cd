/*
 * Allocates managed objects, strings, arrays and boxed values from the garbage collector and gives
 * access to their contents. Allocation goes through one helper that returns zeroed memory or
 * raises; the callers then fill in the class pointer and any length. The public allocators first
 * require an attached thread and return null without one. Objects made by NewObject, boxes
 * included, can also be counted per class and registered for finalization; strings and arrays take
 * neither step.
 */
#include "platform/tressel/Object.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/tressel/Class.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "platform/tressel/Thread.h"

namespace tressel
{
namespace
{
void FinalizeObject(void* object, void*);

// The collector does not look for pointers inside an atomic block, so such a block must not hold
// the last reference to a collected object. Ordinary blocks come back cleared and are scanned.
void* Allocate(size_t size, bool atomic)
{
    void* memory = atomic ? GC_MALLOC_ATOMIC(size) : GC_MALLOC(size);
    if (memory == nullptr)
        RaiseOutOfMemory();
    if (atomic)
        std::memset(memory, 0, size); // atomic blocks come back uncleared
    return memory;
}

bool IsPrimitiveClass(const Class* klass)
{
    if (klass->enumType)
        return true;
    return (klass->typeCode >= kTypeCodeBoolean && klass->typeCode <= kTypeCodeR8) || klass->typeCode == kTypeCodeI ||
           klass->typeCode == kTypeCodeU;
}

void FinalizeObject(void* object, void*)
{
    RunFinalizer(static_cast<Object*>(object));
}

// Relaxed access is enough: the flag guards no other data, as the counts have their own lock.
// Another thread may notice a switch slightly late.
std::atomic<bool> g_Counting{false};
std::mutex g_CountLock;
std::unordered_map<const Class*, uint64_t>& Counts()
{
    // The map is never deleted, so counting still works while static objects are being destroyed.
    static auto* counts = new std::unordered_map<const Class*, uint64_t>();
    return *counts;
}

void CountObject(const Class* klass)
{
    std::lock_guard<std::mutex> hold(g_CountLock);
    ++Counts()[klass];
}
} // namespace

void SetCountingObjects(bool counting) { g_Counting.store(counting, std::memory_order_relaxed); }

// Counts are kept by class pointer and added up by name here, so two classes with the same full
// name share one entry. The ordered map gives the sorting.
std::vector<std::pair<std::string, uint64_t>> CountedObjects()
{
    std::map<std::string, uint64_t> byName;
    {
        std::lock_guard<std::mutex> hold(g_CountLock);
        for (const auto& [klass, count] : Counts())
            byName[ClassFullName(klass)] += count;
    }
    return {byName.begin(), byName.end()};
}

void RegisterForFinalization(Object* object)
{
    // The no-order form also finalizes objects that refer to each other in a cycle, which the
    // collector's ordered form would leave alone.
    GC_register_finalizer_no_order(object, &FinalizeObject, nullptr, nullptr, nullptr);
}

void CheckArrayIndex(const Array* array, int32_t index)
{
    if (array == nullptr)
        RaiseNullReferenceEmpty();
    // The negative test comes first because -1 cast to unsigned would become 4294967295. An empty
    // array refuses every index.
    if (index < 0 || static_cast<uint32_t>(index) >= array->length)
        RaiseIndexOutOfRange("Index was outside the bounds of the array.");
}

Class* ObjectClass(const Object* object) { return object ? object->klass : nullptr; }

Object* NewObject(Class* klass)
{
    if (klass == nullptr || !RequireAttachedThread("allocate a managed object"))
        return nullptr;
    Object* object = static_cast<Object*>(Allocate(static_cast<size_t>(klass->instanceSize), false));
    object->klass = klass;
    if (g_Counting.load(std::memory_order_relaxed))
        CountObject(klass);
    if (klass->finalizer)
        RegisterForFinalization(object);
    return object;
}

// For a reference class, value points to a slot holding a reference, and that reference is
// returned without allocation. For a value class the bytes after the header are copied: an
// instance size of 20 means 4 bytes. A null value then leaves the box zeroed.
Object* Box(Class* valueClass, const void* value)
{
    if (valueClass == nullptr)
        return nullptr;
    if (!valueClass->valueType)
        return *static_cast<Object* const*>(value);
    Object* boxed = NewObject(valueClass);
    if (boxed != nullptr && value != nullptr)
        std::memcpy(Unbox(boxed), value, static_cast<size_t>(valueClass->instanceSize - kObjectHeaderSize));
    return boxed;
}

String* NewStringUtf16(const char16_t* units, int32_t length)
{
    if (length < 0 || !RequireAttachedThread("allocate a managed string"))
        return nullptr;
    // The extra unit is the terminator, which the cleared memory already provides. Three units
    // take 20 + 4 * 2 = 28 bytes.
    size_t size = kStringCharsOffset + (static_cast<size_t>(length) + 1) * sizeof(char16_t);
    String* string = static_cast<String*>(Allocate(size, true));
    string->klass = ClassOf<String>();
    string->length = length;
    if (length > 0)
        std::memcpy(string->Chars(), units, static_cast<size_t>(length) * sizeof(char16_t));
    return string;
}

String* NewString(const char* utf8)
{
    return utf8 ? NewStringWithLength(utf8, std::strlen(utf8)) : nullptr;
}

String* NewStringWithLength(const char* utf8, size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    // The managed length counts UTF-16 units, not bytes: a two-byte "é" becomes one unit.
    std::u16string units = Utf8ToUtf16(utf8, byteLength);
    return NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

std::string StringToUtf8(const String* string)
{
    if (string == nullptr)
        return std::string();
    return Utf16ToUtf8(string->Chars(), static_cast<size_t>(string->length));
}

int32_t StringLengthOrZero(const String* string) { return string ? string->length : 0; }

int32_t StringHashCode(std::u16string_view units)
{
    // Unsigned arithmetic makes the wrap well defined. "ab" gives 97 * 31 + 98 = 3105.
    uint32_t h = 0;
    for (char16_t unit : units)
        h = h * 31u + unit;
    return static_cast<int32_t>(h);
}

int32_t StringHashCode(const String* string)
{
    return string != nullptr ? StringHashCode(std::u16string_view(string->Chars(), static_cast<size_t>(string->length)))
                             : 0;
}

Array* NewArray(Class* itemClass, int32_t length)
{
    if (itemClass == nullptr)
        return nullptr;
    return NewArrayOfClass(ArrayClass(itemClass, 1), length);
}

Array* NewArrayOfClass(Class* arrayClass, int32_t length)
{
    if (arrayClass == nullptr)
        return nullptr;
    if (length < 0)
        RaiseException("System", "OverflowException", "Arithmetic operation resulted in an overflow.");
    if (!RequireAttachedThread("allocate a managed array"))
        return nullptr;
    Class* itemClass = arrayClass->elementClass;
    // Sizes are computed in size_t, so a large length does not overflow 32 bits. Ten 4-byte items
    // take 32 + 40 = 72 bytes.
    size_t itemSize = static_cast<size_t>(ArrayClassItemSize(arrayClass));
    // Arrays of primitives hold no references: the collector need not scan them.
    bool atomic = itemClass->valueType && IsPrimitiveClass(itemClass);
    Array* array = static_cast<Array*>(Allocate(kArrayDataOffset + itemSize * static_cast<size_t>(length), atomic));
    array->klass = arrayClass;
    array->length = static_cast<uint32_t>(length);
    return array;
}

uint32_t ArrayLength(const Array* array) { return array ? array->length : 0; }

void* ArrayElementAddress(Array* array, int32_t index, int32_t itemSize)
{
    // The index is widened before multiplying: 300000000 * 8 would not fit in 32 bits.
    return array->Data() + static_cast<ptrdiff_t>(index) * itemSize;
}

Object** ArrayElement(Array* array, int32_t index)
{
    // The step of 8 is the size of a reference, so this and the helpers built on it suit arrays of
    // references; in an array of 4-byte items, index 1 would land on item 2.
    return static_cast<Object**>(ArrayElementAddress(array, index, 8));
}

Object* ReadArrayElement(Array* array, int32_t index) { return *ArrayElement(array, index); }

void SetArrayElementRef(Array* array, int32_t index, Object* value) { *ArrayElement(array, index) = value; }

bool ReferenceIsNull(Object* const* slot) { return *slot == nullptr; }

Object* ReadReference(Object* const* slot) { return *slot; }
} // namespace tressel
