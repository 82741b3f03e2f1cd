// The allocator of the global allocation operators ("IOS new_delete"): plain
// system malloc and free. It records the blocks it hands out, so that "is this
// block mine" is answered safely for any address without asking the system heap
// about memory it did not give. Its counters stay at zero.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/BaseAllocator.h"

// Set of live block addresses with their requested sizes, split into shards with
// their own locks. Its storage comes straight from the system heap. The blocks of one
// 4 KiB span of memory share a shard and take neighbouring slots in the order of their
// addresses: what the heap hands out one after another, and frees soon after, stays in
// a few cache lines instead of one random line per block. Spans are hashed.
class AllocationAddressSet
{
public:
    AllocationAddressSet();
    ~AllocationAddressSet();
    AllocationAddressSet(const AllocationAddressSet&) = delete;
    AllocationAddressSet& operator=(const AllocationAddressSet&) = delete;

    bool Insert(const void* address, size_t size);
    bool Erase(const void* address);
    // The recorded size, or false when the address is not in the set.
    bool Find(const void* address, size_t* size) const;
    size_t Count() const;
    // The sizes of the live blocks added up: a walk of every shard, for reports.
    size_t LiveBytes() const;

private:
    enum { kShardCount = 64 };
    // A span of 4 KiB: 256 slots, one for each 16-byte step of the heap's addresses.
    enum { kSpanShift = 12, kSpanSlotBits = kSpanShift - 4 };
    struct Entry
    {
        uintptr_t address;  // 0 empty, 1 erased
        size_t size;
    };
    // Held for a few dozen instructions at most, by whichever thread allocates: a flag
    // taken with one exchange, waiting threads spin briefly and then yield.
    class ShardLock
    {
    public:
        void lock()
        {
            if (!m_Held.exchange(true, std::memory_order_acquire))
                return;
            LockSlow();
        }
        void unlock() { m_Held.store(false, std::memory_order_release); }

    private:
        void LockSlow();
        std::atomic<bool> m_Held{false};
    };
    // One cache line each, so threads working in different shards do not share a line.
    struct alignas(64) Shard
    {
        mutable ShardLock mutex;
        Entry* entries = nullptr;
        size_t capacity = 0;
        size_t live = 0;
        size_t used = 0;  // live plus erased slots
    };

    static size_t SpanHash(uintptr_t address);
    // The first slot to probe for the address in a table of mask + 1 slots.
    static size_t Slot(uintptr_t address, size_t mask);
    Shard& ShardFor(uintptr_t address) const;
    static bool Grow(Shard& shard);
    // The live entry of the address, or null; the shard's lock is held.
    static Entry* FindEntry(Shard& shard, uintptr_t address);

    mutable Shard m_Shards[kShardCount];
};

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    explicit IphoneNewLabelAllocator(const char* name);
    ~IphoneNewLabelAllocator() override {}

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    // Frees the block when this allocator gave it out, with one look-up; false otherwise.
    bool TryDeallocate(void* block);
    // The size asked for; moving a block to another label copies this much.
    size_t BlockSize(const void* block) override;
    // The system heap's size of a block this allocator owns, 0 for any other address.
    virtual size_t SystemBlockSize(const void* block);
    // What the live blocks asked for, summed on demand (the counters stay at zero).
    size_t LiveBytes() const { return m_Blocks.LiveBytes(); }
    size_t LiveBlocks() const { return m_Blocks.Count(); }

private:
    AllocationAddressSet m_Blocks;
};
