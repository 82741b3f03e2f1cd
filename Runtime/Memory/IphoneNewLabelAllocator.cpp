#include "Runtime/Memory/IphoneNewLabelAllocator.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace
{
// A shard's first table holds what the player's start-up leaves in it (about 50,000 live blocks
// over 64 shards at the first present): the tables are not rebuilt and zeroed five times over
// while the level loads and the driver compiles its programs.
const size_t kInitialShardCapacity = 2048;
const uintptr_t kEmpty = 0;
const uintptr_t kErased = 1;
}

void AllocationAddressSet::ShardLock::LockSlow()
{
    for (int spins = 0;; ++spins)
    {
        if (!m_Held.load(std::memory_order_relaxed) && !m_Held.exchange(true, std::memory_order_acquire))
            return;
        if (spins < 64)
        {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        else
            std::this_thread::yield();
    }
}

AllocationAddressSet::AllocationAddressSet()
{
}

AllocationAddressSet::~AllocationAddressSet()
{
    // Under each shard's lock: a thread still freeing at exit must see either the whole table
    // or none, never a size without its table.
    for (Shard& shard : m_Shards)
    {
        std::lock_guard<ShardLock> lock(shard.mutex);
        free(shard.entries);
        shard.entries = nullptr;
        shard.capacity = shard.live = shard.used = 0;
    }
}

size_t AllocationAddressSet::SpanHash(uintptr_t address)
{
    return static_cast<size_t>(static_cast<uint64_t>(address >> kSpanShift) * 0x9E3779B97F4A7C15ull);
}

size_t AllocationAddressSet::Slot(uintptr_t address, size_t mask)
{
    // The span starts at any slot, so that blocks at the same offset in their spans (page-aligned
    // ones, say) are spread as with a plain hash.
    const size_t h = SpanHash(address);
    return ((h ^ (h >> 29)) + ((address >> 4) & ((size_t(1) << kSpanSlotBits) - 1))) & mask;
}

AllocationAddressSet::Shard& AllocationAddressSet::ShardFor(uintptr_t address) const
{
    return m_Shards[(SpanHash(address) >> 58) & (kShardCount - 1)];
}

bool AllocationAddressSet::Grow(Shard& shard)
{
    size_t capacity = shard.capacity ? shard.capacity * 2 : kInitialShardCapacity;
    if (shard.live * 4 < shard.capacity)
        capacity = shard.capacity;  // mostly erased slots: rebuild at the same size
    Entry* entries = static_cast<Entry*>(calloc(capacity, sizeof(Entry)));
    if (entries == nullptr)
        return false;
    for (size_t i = 0; i < shard.capacity; ++i)
    {
        uintptr_t address = shard.entries[i].address;
        if (address == kEmpty || address == kErased)
            continue;
        size_t index = Slot(address, capacity - 1);
        while (entries[index].address != kEmpty)
            index = (index + 1) & (capacity - 1);
        entries[index] = shard.entries[i];
    }
    free(shard.entries);
    shard.entries = entries;
    shard.capacity = capacity;
    shard.used = shard.live;
    return true;
}

bool AllocationAddressSet::Insert(const void* pointer, size_t size)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address <= kErased)
        return false;
    Shard& shard = ShardFor(address);
    std::lock_guard<ShardLock> lock(shard.mutex);
    if ((shard.used + 1) * 2 > shard.capacity && !Grow(shard))
        return false;
    size_t mask = shard.capacity - 1;
    size_t index = Slot(address, mask);
    size_t firstErased = SIZE_MAX;
    while (shard.entries[index].address != kEmpty)
    {
        if (shard.entries[index].address == address)
        {
            shard.entries[index].size = size;
            return true;
        }
        if (shard.entries[index].address == kErased && firstErased == SIZE_MAX)
            firstErased = index;
        index = (index + 1) & mask;
    }
    if (firstErased != SIZE_MAX)
        index = firstErased;
    else
        shard.used++;
    shard.entries[index] = Entry{address, size};
    shard.live++;
    return true;
}

AllocationAddressSet::Entry* AllocationAddressSet::FindEntry(Shard& shard, uintptr_t address)
{
    if (shard.capacity == 0 || shard.entries == nullptr)
        return nullptr;
    size_t mask = shard.capacity - 1;
    for (size_t index = Slot(address, mask); shard.entries[index].address != kEmpty; index = (index + 1) & mask)
    {
        if (shard.entries[index].address == address)
            return &shard.entries[index];
    }
    return nullptr;
}

bool AllocationAddressSet::Erase(const void* pointer)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address <= kErased)
        return false;
    Shard& shard = ShardFor(address);
    std::lock_guard<ShardLock> lock(shard.mutex);
    Entry* entry = FindEntry(shard, address);
    if (entry == nullptr)
        return false;
    entry->address = kErased;
    shard.live--;
    return true;
}

bool AllocationAddressSet::Find(const void* pointer, size_t* size) const
{
    uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address <= kErased)
        return false;
    Shard& shard = ShardFor(address);
    std::lock_guard<ShardLock> lock(shard.mutex);
    const Entry* entry = FindEntry(shard, address);
    if (entry == nullptr)
        return false;
    if (size)
        *size = entry->size;
    return true;
}

size_t AllocationAddressSet::Count() const
{
    size_t count = 0;
    for (Shard& shard : m_Shards)
    {
        std::lock_guard<ShardLock> lock(shard.mutex);
        count += shard.live;
    }
    return count;
}

size_t AllocationAddressSet::LiveBytes() const
{
    size_t bytes = 0;
    for (Shard& shard : m_Shards)
    {
        std::lock_guard<ShardLock> lock(shard.mutex);
        for (size_t i = 0; i < shard.capacity; ++i)
            if (shard.entries[i].address != kEmpty && shard.entries[i].address != kErased)
                bytes += shard.entries[i].size;
    }
    return bytes;
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name)
    : BaseAllocator(name)
{
}

void* IphoneNewLabelAllocator::Allocate(size_t size, int alignment)
{
    void* block = nullptr;
    if (alignment > 8)
    {
        if (posix_memalign(&block, static_cast<size_t>(alignment), size) != 0)
            return nullptr;
    }
    else
    {
        block = malloc(size);
    }
    if (block == nullptr)
        return nullptr;
    // A block that cannot be recorded could never be freed safely: refuse it.
    if (!m_Blocks.Insert(block, size))
    {
        free(block);
        return nullptr;
    }
    return block;
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!m_Blocks.Find(block, nullptr))
        return nullptr;

    // A new recorded block, then the copy: if anything fails the old block is
    // still whole and still recorded, which an in-place realloc cannot promise.
    return MoveToNewBlock(block, malloc_usable_size(block), size, alignment);
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    TryDeallocate(block);
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    // Only blocks this allocator handed out go back to the system heap.
    if (block == nullptr || !m_Blocks.Erase(block))
        return false;
    free(block);
    return true;
}

bool IphoneNewLabelAllocator::Contains(const void* block)
{
    return block != nullptr && m_Blocks.Find(block, nullptr);
}

size_t IphoneNewLabelAllocator::BlockSize(const void* block)
{
    size_t size = 0;
    return m_Blocks.Find(block, &size) ? size : 0;
}

size_t IphoneNewLabelAllocator::SystemBlockSize(const void* block)
{
    return Contains(block) ? malloc_usable_size(const_cast<void*>(block)) : 0;
}
