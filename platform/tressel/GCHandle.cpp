/*
 * Maps small integers to collector-visible slots, so native code can hold managed objects without
 * raw pointers. A new handle takes a slot from the strong or the weak table, and its low bits
 * record which table, so lookup and release find the slot from the number alone. One mutex guards
 * both tables and the live count.
 */
#include "platform/tressel/GCHandle.h"

#include <mutex>
#include <vector>

#include "platform/tressel/Collector.h"

namespace tressel
{
namespace
{
// A handle is (index << 2) | kind. Slots live in fixed chunks that never move:
// strong slots in uncollectable (scanned) collector memory, weak slots in plain
// memory the collector does not scan, registered as disappearing links.
enum
{
    // Kinds start at 1, so no valid handle equals 0. Slot 5 gives 21 when strong (5 * 4 + 1) and
    // 22 when weak.
    kStrong = 1,
    kWeak = 2,
    kChunkSize = 1024,
};

struct Table
{
    std::vector<void**> chunks;
    // One flag per slot ever handed out; its size is also the next fresh index. A false entry is
    // waiting in freeSlots.
    std::vector<bool> used;
    std::vector<uint32_t> freeSlots;
    bool scanned;
};

struct Handles
{
    std::mutex lock;
    Table strong{{}, {}, {}, true};
    Table weak{{}, {}, {}, false};
    int32_t count = 0;
};

Handles& GetHandles()
{
    static Handles* handles = new Handles(); // used by exceptions in flight at exit
    return *handles;
}

void** SlotAt(Table& table, uint32_t index)
{
    // Index 2050 is entry 2 of chunk 2.
    return &table.chunks[index / kChunkSize][index % kChunkSize];
}

uint32_t TakeSlot(Table& table)
{
    if (!table.freeSlots.empty())
    {
        // The most recently freed index is reused first, so a handle number can come back later
        // for another object.
        uint32_t index = table.freeSlots.back();
        table.freeSlots.pop_back();
        table.used[index] = true;
        return index;
    }
    uint32_t index = static_cast<uint32_t>(table.used.size());
    // A fresh index at a multiple of 1024 has no chunk yet; this also covers the very first slot.
    if (index % kChunkSize == 0)
    {
        size_t bytes = sizeof(void*) * kChunkSize;
        void** chunk = static_cast<void**>(table.scanned ? GC_MALLOC_UNCOLLECTABLE(bytes)
                                                         : GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes));
        // The atomic allocation is not cleared by the collector, so the slots are nulled by hand.
        for (int i = 0; i < kChunkSize; ++i)
            chunk[i] = nullptr;
        table.chunks.push_back(chunk);
    }
    table.used.push_back(true);
    return index;
}

GCHandle NewHandle(Object* object, int kind)
{
    if (object == nullptr)
        return 0;
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    Table& table = kind == kStrong ? handles.strong : handles.weak;
    uint32_t index = TakeSlot(table);
    void** slot = SlotAt(table, index);
    *slot = object;
    // The collector nulls the slot when it reclaims the object, which is what makes a dead weak
    // target read as null.
    if (kind == kWeak)
        GC_general_register_disappearing_link(slot, object);
    ++handles.count;
    return (index << 2) | static_cast<uint32_t>(kind);
}

void* ReadWeakSlot(void* slot)
{
    return *static_cast<void**>(slot);
}
} // namespace

GCHandle NewGCHandle(Object* object) { return NewHandle(object, kStrong); }

GCHandle NewWeakGCHandle(Object* object) { return NewHandle(object, kWeak); }

Object* GCHandleTarget(GCHandle handle)
{
    uint32_t kind = handle & 3;
    uint32_t index = handle >> 2;
    if (kind != kStrong && kind != kWeak)
        return nullptr;
    Handles& handles = GetHandles();
    void** slot;
    {
        std::lock_guard<std::mutex> guard(handles.lock);
        Table& table = kind == kStrong ? handles.strong : handles.weak;
        if (index >= table.used.size() || !table.used[index])
            return nullptr;
        // The address stays valid after the lock is released, because growing the table adds
        // chunks without moving existing ones.
        slot = SlotAt(table, index);
    }
    if (kind == kStrong)
        return static_cast<Object*>(*slot);
    // Under the collector's lock, so the link cannot be cleared halfway through the read.
    return static_cast<Object*>(GC_call_with_alloc_lock(&ReadWeakSlot, slot));
}

void FreeGCHandle(GCHandle handle)
{
    uint32_t kind = handle & 3;
    uint32_t index = handle >> 2;
    if (kind != kStrong && kind != kWeak)
        return;
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    Table& table = kind == kStrong ? handles.strong : handles.weak;
    if (index >= table.used.size() || !table.used[index])
        return;
    void** slot = SlotAt(table, index);
    // The link must go before the slot is reused; otherwise the old object's collection would
    // clear the new owner's target.
    if (kind == kWeak)
        GC_unregister_disappearing_link(slot);
    *slot = nullptr;
    table.used[index] = false;
    table.freeSlots.push_back(index);
    --handles.count;
}

int32_t GCHandleCount()
{
    Handles& handles = GetHandles();
    std::lock_guard<std::mutex> guard(handles.lock);
    // A weak handle whose object is gone still counts until it is freed.
    return handles.count;
}
} // namespace tressel
