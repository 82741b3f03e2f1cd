/*
 * Builds, frees and copies typed value storage and the flag masks that select parts of it. A
 * ValueArrayConstant lists entries, each with a type and an index into the array for that type,
 * and value arrays and masks are sized by counting those entries. Copies then run by position,
 * through an index map between two layouts, or under a mask. CopyMasked and the mask operations
 * take their lengths from the destination, so the arrays and masks handed to them must come from
 * matching layouts. Whatever is created here goes back through the matching Destroy with the same
 * allocator.
 */
#include "Runtime/Animator/Kelvo/ValueArray.h"

#include <cstring>
#include <new>

namespace Kelvo
{
namespace
{
// The typed array a value type stores into; the bool array takes triggers too.
enum ValueStorage
{
    kStorageBool,
    kStorageInt,
    kStorageFloat,
    kStoragePosition,
    kStorageQuaternion,
    kStorageScale,
    // Follows the last real storage, so its value sizes the per-storage counters below; a new
    // storage has to be inserted above it.
    kStorageCount,
    // Negative and therefore no valid counter index: callers compare against it before they index
    // with the result.
    kStorageNone = -1,
};

// Bool and trigger give the same storage, so they share one array and one run of indices. An
// unknown type gives kStorageNone, which makes the counting and copying code pass over the entry
// instead of failing.
int ValueStorageOf(uint32_t type)
{
    switch (type)
    {
    case ValueTypeFloat: return kStorageFloat;
    case ValueTypeInt: return kStorageInt;
    case ValueTypeBool:
    case ValueTypeTrigger: return kStorageBool;
    case ValueTypePosition: return kStoragePosition;
    case ValueTypeQuaternion: return kStorageQuaternion;
    case ValueTypeScale: return kStorageScale;
    default: return kStorageNone;
    }
}

// Constructs the record in allocator memory so that its members get their default values, or
// returns null when the allocation fails. The Destroy methods hand the storage back without
// running a destructor, so these records must not gain members that need one.
template <class Record>
Record* NewValueRecord(memory::Allocator& allocator)
{
    void* storage = allocator.Allocate(sizeof(Record), 8);
    return storage ? new (storage) Record() : nullptr;
}

// Returns null for a count of zero, without asking the allocator, and also when the allocation
// fails. Items are set by assignment into raw storage, which suits the plain types used here
// (bool, int32_t, float, float4).
template <class T>
T* NewValueItems(memory::Allocator& allocator, uint32_t count, size_t alignment, const T& value)
{
    if (count == 0)
        return nullptr;
    T* items = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    if (items)
        for (uint32_t i = 0; i < count; ++i)
            items[i] = value;
    return items;
}

// An array created with no items is null and is skipped. The pointer isn't cleared afterwards, so
// the owning record has to be discarded right after.
template <class T>
void FreeValueItems(OffsetPtr<T>& items, memory::Allocator& allocator)
{
    if (!items.IsNull())
        allocator.Deallocate(items.Get());
}

// One typed array of a value array and a mask: its items, its flags and their counts.
template <class T>
void CopyFlagged(const T* source, T* destination, const bool* flags, uint32_t count)
{
    // Items whose flag is clear keep the destination's value. With flags {1, 0, 1}, source {5, 6,
    // 7} and destination {0, 0, 0}, the result is {5, 0, 7}. All three arrays need at least count
    // items.
    for (uint32_t i = 0; i < count; ++i)
        if (flags[i])
            destination[i] = source[i];
}

// The count test keeps a null array away from memset. Writing count bytes relies on bool being one
// byte wide.
void FillFlags(bool* flags, uint32_t count, bool value)
{
    if (count)
        memset(flags, value ? 1 : 0, count);
}

// Runs the operation on five of the mask's arrays, passing the flags, their count and a number
// that MaskFlags turns into the same array of another mask. The bool flags are not visited, so the
// operations built on this helper leave them as they are. The flags may be null when the count is
// 0.
template <class Operation>
void ForEachFlagArray(ValueArrayMask& destination, Operation&& operation)
{
    operation(destination.m_IntValues.Get(), destination.m_IntCount, 0);
    operation(destination.m_FloatValues.Get(), destination.m_FloatCount, 1);
    operation(destination.m_PositionValues.Get(), destination.m_PositionCount, 2);
    operation(destination.m_QuaternionValues.Get(), destination.m_QuaternionCount, 3);
    operation(destination.m_ScaleValues.Get(), destination.m_ScaleCount, 4);
}

// The numbers must stay in step with ForEachFlagArray; a mix-up would combine flags of different
// value types. Scale is 4 and is covered by the default.
const bool* MaskFlags(const ValueArrayMask& mask, int which)
{
    switch (which)
    {
    case 0: return mask.m_IntValues.Get();
    case 1: return mask.m_FloatValues.Get();
    case 2: return mask.m_PositionValues.Get();
    case 3: return mask.m_QuaternionValues.Get();
    default: return mask.m_ScaleValues.Get();
    }
}

// Copies one value of entry `from` of `source` into entry `to` of `destination` when both
// entries have the same storable type.
void CopyValueEntry(const ValueConstant& from, const ValueArray& source, const ValueConstant& to,
                    ValueArray& destination)
{
    // The exact types are compared, not the storages: a bool entry is not copied into a trigger
    // entry, although both live in the bool array.
    if (from.m_Type != to.m_Type)
        return;
    // Each entry has its own index, so the value may change position on the way: a float at index
    // 3 of the source can land at index 0 of the destination. The indices aren't checked against
    // the array counts.
    switch (ValueStorageOf(from.m_Type))
    {
    case kStorageBool: destination.m_BoolValues.Get()[to.m_Index] = source.m_BoolValues.Get()[from.m_Index]; break;
    case kStorageInt: destination.m_IntValues.Get()[to.m_Index] = source.m_IntValues.Get()[from.m_Index]; break;
    case kStorageFloat: destination.m_FloatValues.Get()[to.m_Index] = source.m_FloatValues.Get()[from.m_Index]; break;
    case kStoragePosition:
        destination.m_PositionValues.Get()[to.m_Index] = source.m_PositionValues.Get()[from.m_Index];
        break;
    case kStorageQuaternion:
        destination.m_QuaternionValues.Get()[to.m_Index] = source.m_QuaternionValues.Get()[from.m_Index];
        break;
    case kStorageScale: destination.m_ScaleValues.Get()[to.m_Index] = source.m_ScaleValues.Get()[from.m_Index]; break;
    default: break;
    }
}

template <class T>
void CopyPrefix(const OffsetPtr<T>& source, uint32_t sourceCount, OffsetPtr<T>& destination, uint32_t destinationCount)
{
    // With 5 source and 3 destination items the first 3 are copied; with 3 and 5 the last 2 of the
    // destination keep their values. At 0 either pointer may be null, so memcpy is skipped.
    const uint32_t count = sourceCount < destinationCount ? sourceCount : destinationCount;
    if (count)
        memcpy(destination.Get(), source.Get(), sizeof(T) * count);
}
} // namespace

// ---- constants ----

void ValueArrayConstant::Fill(ValueArrayConstant& constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    constant.m_ValueArray.m_Count = count;
    ValueConstant* entries = KelvoAllocateValueArray(allocator, count, 4);
    constant.m_ValueArray.m_Data.Set(entries);
    if (!entries)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].m_Type = type;
        // The entry number can serve as the index because all entries have the same type and thus
        // share one array. Mixed types need the separate counters of CreateFromTypes.
        entries[i].m_Index = i;
    }
}

ValueArrayConstant* ValueArrayConstant::Create(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueRecord<ValueArrayConstant>(allocator);
    if (constant)
        Fill(*constant, type, count, allocator);
    return constant;
}

// Numbers the entries within their storage in list order. Types {Float, Bool, Float, Trigger} get
// the indices {0, 0, 1, 1}: the two floats count on their own, and the trigger follows the bool in
// the shared array.
ValueArrayConstant* ValueArrayConstant::CreateFromTypes(const uint32_t* types, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueRecord<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    constant->m_ValueArray.m_Count = count;
    ValueConstant* entries = KelvoAllocateValueArray(allocator, count, 4);
    constant->m_ValueArray.m_Data.Set(entries);
    if (!entries)
        return constant;
    uint32_t next[kStorageCount] = {};
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i].m_Type = types[i];
        const int storage = ValueStorageOf(types[i]);
        // An entry without a storage uses up no index, so the indices of each storage stay dense
        // from 0, as the counting in CreateDefault and Create requires.
        if (storage != kStorageNone)
            entries[i].m_Index = next[storage]++;
    }
    return constant;
}

// Copies the first count entries as they are, including their ids and indices. The count must not
// exceed the number of entries in the source, since it is what memcpy reads by.
ValueArrayConstant* ValueArrayConstant::Clone(const ValueArrayConstant& source, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewValueRecord<ValueArrayConstant>(allocator);
    if (!constant)
        return nullptr;
    constant->m_ValueArray.m_Count = count;
    ValueConstant* entries = count ? static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, 4)) : nullptr;
    if (entries)
        memcpy(entries, source.m_ValueArray.data(), sizeof(ValueConstant) * count);
    constant->m_ValueArray.m_Data.Set(entries);
    return constant;
}

void ValueArrayConstant::Destroy(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    // The entries go first, because the pointer to them is inside the record freed next.
    FreeValueItems(constant->m_ValueArray.m_Data, allocator);
    allocator.Deallocate(constant);
}

// Linear search that returns the position in the entry list, not the index within a typed array;
// use the entry's m_Index for that. If an id occurs twice, the first entry wins. A null or empty
// constant and an unknown id all give -1.
int32_t ValueArrayConstant::FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (!constant || constant->m_ValueArray.empty())
        return -1;
    const ValueConstant* entries = constant->m_ValueArray.data();
    for (uint32_t i = 0; i < constant->m_ValueArray.size(); ++i)
        if (entries[i].m_ID == id)
            return static_cast<int32_t>(i);
    return -1;
}

// ---- value arrays and masks ----

ValueArray* ValueArray::CreateDefault(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    ValueArray* values = NewValueRecord<ValueArray>(allocator);
    if (!values)
        return nullptr;
    // First counts the entries per storage, then allocates each typed array at exactly that size.
    // Types {Float, Trigger, Float, Bool} give 2 floats, 2 bools and null arrays for the rest. An
    // entry's index has to be below the count of its storage, or it would point past the array.
    uint32_t counts[kStorageCount] = {};
    for (const ValueConstant& entry : constant.m_ValueArray)
    {
        const int storage = ValueStorageOf(entry.m_Type);
        if (storage != kStorageNone)
            ++counts[storage];
    }
    values->m_BoolCount = counts[kStorageBool];
    values->m_BoolValues.Set(NewValueItems<bool>(allocator, counts[kStorageBool], 1, false));
    values->m_IntCount = counts[kStorageInt];
    values->m_IntValues.Set(NewValueItems<int32_t>(allocator, counts[kStorageInt], 4, 0));
    values->m_FloatCount = counts[kStorageFloat];
    values->m_FloatValues.Set(NewValueItems<float>(allocator, counts[kStorageFloat], 4, 0.0f));
    values->m_PositionCount = counts[kStoragePosition];
    values->m_PositionValues.Set(NewValueItems<float4>(allocator, counts[kStoragePosition], 16, {0, 0, 0, 0}));
    values->m_QuaternionCount = counts[kStorageQuaternion];
    // Defaults are neutral values, not all zero: the identity rotation here and a scale of 1
    // below. The float4 arrays are aligned to 16 bytes.
    values->m_QuaternionValues.Set(NewValueItems<float4>(allocator, counts[kStorageQuaternion], 16, {0, 0, 0, 1}));
    values->m_ScaleCount = counts[kStorageScale];
    values->m_ScaleValues.Set(NewValueItems<float4>(allocator, counts[kStorageScale], 16, {1, 1, 1, 1}));
    return values;
}

// Accepts null. The typed arrays are separate allocations and are released before the record that
// points to them.
void ValueArray::Destroy(ValueArray* values, memory::Allocator& allocator)
{
    if (!values)
        return;
    FreeValueItems(values->m_BoolValues, allocator);
    FreeValueItems(values->m_IntValues, allocator);
    FreeValueItems(values->m_FloatValues, allocator);
    FreeValueItems(values->m_PositionValues, allocator);
    FreeValueItems(values->m_QuaternionValues, allocator);
    FreeValueItems(values->m_ScaleValues, allocator);
    allocator.Deallocate(values);
}

// Allocates one flag per value, all clear, with the same per-type counts that CreateDefault
// derives from this constant, so flag i of an array belongs to value i.
ValueArrayMask* ValueArrayMask::Create(const ValueArrayConstant& constant, memory::Allocator& allocator)
{
    ValueArrayMask* mask = NewValueRecord<ValueArrayMask>(allocator);
    if (!mask)
        return nullptr;
    uint32_t counts[kStorageCount] = {};
    for (const ValueConstant& entry : constant.m_ValueArray)
    {
        const int storage = ValueStorageOf(entry.m_Type);
        // Bools and triggers are left out: a mask made here gets no flags for them, which is why
        // CopyMasked limits its bool copy by the mask's own count.
        if (storage != kStorageNone && storage != kStorageBool)
            ++counts[storage];
    }
    mask->m_IntCount = counts[kStorageInt];
    mask->m_IntValues.Set(NewValueItems<bool>(allocator, counts[kStorageInt], 1, false));
    mask->m_FloatCount = counts[kStorageFloat];
    mask->m_FloatValues.Set(NewValueItems<bool>(allocator, counts[kStorageFloat], 1, false));
    mask->m_PositionCount = counts[kStoragePosition];
    mask->m_PositionValues.Set(NewValueItems<bool>(allocator, counts[kStoragePosition], 1, false));
    mask->m_QuaternionCount = counts[kStorageQuaternion];
    mask->m_QuaternionValues.Set(NewValueItems<bool>(allocator, counts[kStorageQuaternion], 1, false));
    mask->m_ScaleCount = counts[kStorageScale];
    mask->m_ScaleValues.Set(NewValueItems<bool>(allocator, counts[kStorageScale], 1, false));
    return mask;
}

void ValueArrayMask::Destroy(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (!mask)
        return;
    FreeValueItems(mask->m_IntValues, allocator);
    FreeValueItems(mask->m_FloatValues, allocator);
    FreeValueItems(mask->m_PositionValues, allocator);
    FreeValueItems(mask->m_QuaternionValues, allocator);
    FreeValueItems(mask->m_ScaleValues, allocator);
    allocator.Deallocate(mask);
}

void ValueArrayMask::Fill(ValueArrayMask& mask, bool value)
{
    ForEachFlagArray(mask, [value](bool* flags, uint32_t count, int) { FillFlags(flags, count, value); });
}

// Lengths come from the destination, so the source needs at least as many flags of each type. The
// same holds for Or, And and CopyInverted.
void ValueArrayMask::Copy(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachFlagArray(destination, [&source](bool* flags, uint32_t count, int which) {
        // memmove permits overlapping ranges, so copying a mask onto itself works. The test avoids
        // passing null pointers for types without values.
        if (count != 0)
            memmove(flags, MaskFlags(source, which), count * sizeof(bool));
    });
}

// Adds the source's selection: a flag ends up set if either mask had it, so {1, 0, 0} with {0, 0,
// 1} gives {1, 0, 1}.
void ValueArrayMask::Or(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachFlagArray(destination, [&source](bool* flags, uint32_t count, int which) {
        const bool* from = MaskFlags(source, which);
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = flags[i] || from[i];
    });
}

// Narrows the selection to flags set in both masks: {1, 1, 0} with {0, 1, 1} gives {0, 1, 0}.
void ValueArrayMask::And(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachFlagArray(destination, [&source](bool* flags, uint32_t count, int which) {
        const bool* from = MaskFlags(source, which);
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = flags[i] && from[i];
    });
}

void ValueArrayMask::Invert(ValueArrayMask& mask)
{
    ForEachFlagArray(mask, [](bool* flags, uint32_t count, int) {
        for (uint32_t i = 0; i < count; ++i)
            flags[i] = !flags[i];
    });
}

// Writes the opposite of each source flag and reports whether any written flag is set, which means
// the source had at least one clear flag. Source {1, 0, 1} gives {0, 1, 0} and true; a source with
// all flags set, or a mask without flags, gives false.
bool ValueArrayMask::CopyInverted(ValueArrayMask& destination, const ValueArrayMask& source)
{
    bool any = false;
    ForEachFlagArray(destination, [&source, &any](bool* flags, uint32_t count, int which) {
        const bool* from = MaskFlags(source, which);
        for (uint32_t i = 0; i < count; ++i)
        {
            flags[i] = !from[i];
            // The flag is written before the result is updated, so every item is inverted even
            // once the result is settled.
            any = any || flags[i];
        }
    });
    return any;
}

// Stops testing at the first clear flag. A mask without flags counts as all set, and bool flags
// play no part.
bool ValueArrayMask::AllSet(const ValueArrayMask& mask)
{
    bool all = true;
    // The helper takes a mutable mask; the cast is acceptable because this operation only reads
    // the flags.
    ForEachFlagArray(const_cast<ValueArrayMask&>(mask), [&all](bool* flags, uint32_t count, int) {
        for (uint32_t i = 0; i < count && all; ++i)
            all = flags[i];
    });
    return all;
}

// ---- copies ----

void ValueArray::Copy(const ValueArray& source, ValueArray& destination)
{
    // Matches values by position alone, without looking at a layout, so the two arrays should come
    // from layouts that number their values alike. Differing counts are tolerated: the shorter one
    // limits each copy.
    CopyPrefix(source.m_BoolValues, source.m_BoolCount, destination.m_BoolValues, destination.m_BoolCount);
    CopyPrefix(source.m_IntValues, source.m_IntCount, destination.m_IntValues, destination.m_IntCount);
    CopyPrefix(source.m_FloatValues, source.m_FloatCount, destination.m_FloatValues, destination.m_FloatCount);
    CopyPrefix(source.m_PositionValues, source.m_PositionCount, destination.m_PositionValues, destination.m_PositionCount);
    CopyPrefix(source.m_QuaternionValues, source.m_QuaternionCount, destination.m_QuaternionValues,
               destination.m_QuaternionCount);
    CopyPrefix(source.m_ScaleValues, source.m_ScaleCount, destination.m_ScaleValues, destination.m_ScaleCount);
}

// The map has one element per source entry and holds the destination entry, or -1 to skip it. With
// map {2, -1, 0}, source entry 0 goes to entry 2, entry 1 is dropped and entry 2 goes to entry 0.
// Other negative or too large numbers must not occur.
void ValueArray::CopyMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                            const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.data();
    const ValueConstant* to = destinationConstant.m_ValueArray.data();
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.size(); ++i)
        if (map[i] != -1)
            CopyValueEntry(from[i], source, to[map[i]], destination);
}

// The reverse direction of CopyMapped: the map has one element per destination entry and names the
// source entry to fetch. Map {1, 1, -1} fills destination entries 0 and 1 from source entry 1 and
// leaves entry 2 untouched, so one source value can feed several destinations.
void ValueArray::GatherMapped(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                              const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    const ValueConstant* from = sourceConstant.m_ValueArray.data();
    const ValueConstant* to = destinationConstant.m_ValueArray.data();
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.size(); ++i)
        if (map[i] != -1)
            CopyValueEntry(from[map[i]], source, to[i], destination);
}

// Copies the values whose flag is set and leaves the others alone. Apart from bools, the
// destination's counts drive the loops, so source and mask must hold at least that many items of
// each type.
void ValueArray::CopyMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    CopyFlagged(source.m_PositionValues.Get(), destination.m_PositionValues.Get(), mask.m_PositionValues.Get(),
                destination.m_PositionCount);
    CopyFlagged(source.m_QuaternionValues.Get(), destination.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(),
                destination.m_QuaternionCount);
    CopyFlagged(source.m_ScaleValues.Get(), destination.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
                destination.m_ScaleCount);
    CopyFlagged(source.m_FloatValues.Get(), destination.m_FloatValues.Get(), mask.m_FloatValues.Get(),
                destination.m_FloatCount);
    CopyFlagged(source.m_IntValues.Get(), destination.m_IntValues.Get(), mask.m_IntValues.Get(), destination.m_IntCount);
    // The smaller count is used because a mask may carry fewer bool flags than there are bool
    // values; with none, no bool or trigger is copied.
    const uint32_t bools = destination.m_BoolCount < mask.m_BoolCount ? destination.m_BoolCount : mask.m_BoolCount;
    CopyFlagged(source.m_BoolValues.Get(), destination.m_BoolValues.Get(), mask.m_BoolValues.Get(), bools);
}
} // namespace Kelvo
