/*
 * Serves each request from a TLSF pool where it can and from a separate low-level allocation where
 * it cannot. The rounded request size picks one of two pool lists, and the pool that last served a
 * request is kept at the front of its list, where the next one looks first. Freeing finds the
 * owner by address range, then searches the large list. OperationLock covers whole operations only
 * in thread-safe mode, while edits to the lists take m_Mutex in either mode, so that Contains can
 * walk them from another thread.
 */
#include "Runtime/Memory/DynamicHeapAllocator.h"

#include <cstring>

#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryPoisoning.h"
#include "base/Logging.h"
#include "base/ThreadId.h"

namespace
{
// Raises small, zero and negative alignments to 16.
inline size_t BlockAlignment(int alignment)
{
    return alignment < 16 ? 16 : static_cast<size_t>(alignment);
}

// Index of the highest set bit: 1000 gives 9. The value must not be 0, for which __builtin_clzll
// is undefined.
inline int FloorLog2(size_t value)
{
    return 63 - __builtin_clzll(static_cast<unsigned long long>(value));
}

// Raises a request to a boundary of the pool's second-level size classes, so
// that freed blocks are reused by requests of the same class.
inline size_t RoundToSizeClass(size_t size)
{
    if (size <= 32)
        return size;
    // Each power of two is split into 32 steps. For 1000 the step is 1 << (9 - 5) = 16 and the
    // result 1008; from 33 to 63 the step is 1 and nothing changes.
    size_t step = size_t(1) << (FloorLog2(size) - 5);
    return (size + step - 1) & ~(step - 1);
}

struct BlockCounts
{
    uint32_t* counts;
    int n;
    int used;
};

// Walker that adds a block to the bucket for its power of two, if its used flag is the one wanted.
// A block of 1000 bytes goes to bucket 9, or to the last bucket, 7, when n is 8. Empty blocks are
// skipped because FloorLog2 cannot take 0.
void CountBlock(void*, size_t size, int used, void* user)
{
    BlockCounts* counts = static_cast<BlockCounts*>(user);
    if (used != counts->used || size == 0)
        return;
    int index = FloorLog2(size);
    if (index > counts->n - 1)
        index = counts->n - 1;
    counts->counts[index]++;
}

void IgnoreBlock(void*, size_t, int, void*)
{
}
}

// Takes no pool memory; the first request that needs a pool creates it. sizeThreshold separates
// the two lists, and poolSize is both the size first tried for a new pool and the measure of which
// requests are too big to search or create pools for.
template <class LLAllocator>
DynamicHeapAllocator<LLAllocator>::DynamicHeapAllocator(size_t poolSize, size_t sizeThreshold, bool threadSafe,
                                                        const char* name)
    : BaseAllocator(name)
    , m_SizeThreshold(sizeThreshold)
    , m_PoolLists{{nullptr, nullptr}, {nullptr, nullptr}}
    , m_ThreadSafe(threadSafe)
    , m_PoolSize(poolSize)
    , m_LargeAllocations(nullptr)
{
}

template <class LLAllocator>
DynamicHeapAllocator<LLAllocator>::~DynamicHeapAllocator()
{
    // Releases everything, blocks still in use included, so no pointer from this allocator may
    // outlive it.
    for (PoolList& list : m_PoolLists)
    {
        PoolElement* pool = list.front;
        while (pool != nullptr)
        {
            PoolElement* next = pool->next;
            tlsf_destroy(pool->tlsf);
            LLAllocator::FreeAligned16(pool->memory);
            LLAllocator::FreeAligned16(pool);
            pool = next;
        }
        list.front = list.back = nullptr;
    }
    while (m_LargeAllocations != nullptr)
    {
        LargeAllocation* next = m_LargeAllocations->next;
        LLAllocator::FreeAligned16(m_LargeAllocations->memory);
        LLAllocator::FreeAligned16(m_LargeAllocations);
        m_LargeAllocations = next;
    }
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Unlink(PoolList& list, PoolElement* pool)
{
    // In thread-safe mode the calling operation already holds this mutex, so it has to be one that
    // the same thread can lock again.
    MutexLocker lock(m_Mutex);
    if (pool->prev)
        pool->prev->next = pool->next;
    else
        list.front = pool->next;
    if (pool->next)
        pool->next->prev = pool->prev;
    else
        list.back = pool->prev;
    pool->prev = pool->next = nullptr;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::PushFront(PoolList& list, PoolElement* pool)
{
    MutexLocker lock(m_Mutex);
    pool->prev = nullptr;
    pool->next = list.front;
    if (list.front)
        list.front->prev = pool;
    else
        list.back = pool;
    list.front = pool;
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::AllocateFromPools(PoolList& list, size_t size, size_t request)
{
    // The front pool is tried whatever the size. Only after it fails do requests of a quarter of
    // the pool size or more give up, which sends them to the large list.
    if (list.front != nullptr)
    {
        if (void* raw = tlsf_malloc(list.front->tlsf, request))
            return raw;
    }
    if (size >= m_PoolSize / 4)
        return nullptr;

    // Searched from the back up to the front pool, which has already been tried. The pool that
    // succeeds moves to the front, where Allocate expects to find it.
    for (PoolElement* pool = list.back; pool != nullptr && pool != list.front; pool = pool->prev)
    {
        if (void* raw = tlsf_malloc(pool->tlsf, request))
        {
            Unlink(list, pool);
            PushFront(list, pool);
            return raw;
        }
    }

    if (2 * size >= m_PoolSize)
        return nullptr;
    size_t poolSize = m_PoolSize;
    char* memory = nullptr;
    // When memory is short, smaller pools are tried as long as half the size still exceeds twice
    // the request. With a pool size of 1048576 and a request of 100000, the attempts are 1048576,
    // 524288 and 262144; 131072 is not tried.
    while (true)
    {
        memory = static_cast<char*>(LLAllocator::LowLevelMalloc(poolSize));
        if (memory != nullptr || poolSize / 2 <= 2 * size)
            break;
        poolSize /= 2;
    }
    if (memory == nullptr)
        return nullptr;
    PoolElement* pool = static_cast<PoolElement*>(LLAllocator::LowLevelMalloc(sizeof(PoolElement)));
    tlsf_t tlsf = pool != nullptr ? tlsf_create(memory, poolSize) : nullptr;
    if (tlsf == nullptr)
    {
        LLAllocator::FreeAligned16(pool);
        LLAllocator::FreeAligned16(memory);
        return nullptr;
    }
    m_ReservedBytes += poolSize;
    // Nothing of a new pool is handed out yet: its blocks are unpoisoned one by one.
    MemoryPoisoning::Poison(memory, poolSize);
    *pool = PoolElement{nullptr, nullptr, tlsf, memory, static_cast<uint32_t>(poolSize), 0, 0};
    // In front before the first block is taken, since Allocate charges the block to list.front.
    PushFront(list, pool);
    return tlsf_malloc(tlsf, request);
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    size_t align = BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;
    OperationLock lock(*this);

    // The list is chosen by the rounded raw size, so a request just under the threshold can land
    // in the second list.
    size_t request = RoundToSizeClass(AllocationHeader::RawSize(size, align));
    PoolList& list = m_PoolLists[request < m_SizeThreshold ? 0 : 1];
    void* raw = AllocateFromPools(list, size, request);
    LargeAllocation* large = nullptr;
    if (raw != nullptr)
    {
        // Whichever way AllocateFromPools succeeded, the serving pool is now at the front.
        list.front->allocationCount++;
        list.front->allocationBytes += static_cast<uint32_t>(size);
    }
    else
    {
        // The record comes from its own allocation, and both must succeed before anything is
        // linked or counted.
        large = static_cast<LargeAllocation*>(LLAllocator::LowLevelMalloc(sizeof(LargeAllocation)));
        raw = large != nullptr ? LLAllocator::LowLevelMalloc(request) : nullptr;
        if (raw == nullptr)
        {
            LLAllocator::FreeAligned16(large);
            ConsolePrintf("DynamicHeapAllocator out of memory - Could not get memory for large allocation");
            return nullptr;
        }
        large->memory = raw;
        large->size = size;
        // Large blocks count as reserved by the size asked for, not the rounded request;
        // Deallocate subtracts the same stored size.
        m_ReservedBytes += size;
        MutexLocker listLock(m_Mutex);
        large->next = m_LargeAllocations;
        m_LargeAllocations = large;
    }

    void* block = AllocationHeader::Write(raw, size, align);
    if (large != nullptr)
        large->block = block;
    // The header, the alignment gap and the rounding slack stay unaddressable.
    MemoryPoisoning::ExposeOnly(raw, large != nullptr ? request : tlsf_block_size(raw), block, size);
    RegisterAllocation(size, kBlockOverhead);
    return block;
}

// Finds the pool whose memory range, end excluded, holds raw, and through owner, if given, the
// list it is in. Null means a large block or a foreign pointer. The cost grows with the number of
// pools.
template <class LLAllocator>
typename DynamicHeapAllocator<LLAllocator>::PoolElement* DynamicHeapAllocator<LLAllocator>::FindPoolFor(
    const void* raw, PoolList** owner)
{
    const char* address = static_cast<const char*>(raw);
    for (PoolList& list : m_PoolLists)
    {
        for (PoolElement* pool = list.front; pool != nullptr; pool = pool->next)
        {
            if (address >= pool->memory && address < pool->memory + pool->size)
            {
                if (owner)
                    *owner = &list;
                return pool;
            }
        }
    }
    return nullptr;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    OperationLock lock(*this);

    // Size and raw address come from the header, so they are read before the block is poisoned and
    // freed.
    size_t size = AllocationHeader::Size(block);
    void* raw = AllocationHeader::Raw(block);
    PoolList* list = nullptr;
    if (PoolElement* pool = FindPoolFor(raw, &list))
    {
        RegisterDeallocation(size, kBlockOverhead);
        pool->allocationCount--;
        pool->allocationBytes -= static_cast<uint32_t>(size);
        MemoryPoisoning::Poison(block, size);
        tlsf_free(pool->tlsf, raw);
        if (pool->allocationCount == 0)
        {
            // Unlinked before it is torn down, so that a Contains on another thread cannot reach a
            // pool whose memory is gone.
            Unlink(*list, pool);
            tlsf_destroy(pool->tlsf);
            LLAllocator::FreeAligned16(pool->memory);
            m_ReservedBytes -= pool->size;
            LLAllocator::FreeAligned16(pool);
        }
        return;
    }

    // link points at the pointer that leads to the record, so removing the first one needs no
    // special case.
    LargeAllocation** link = &m_LargeAllocations;
    while (*link != nullptr && (*link)->memory != raw)
        link = &(*link)->next;
    if (LargeAllocation* large = *link)
    {
        RegisterDeallocation(size, kBlockOverhead);
        LLAllocator::FreeAligned16(large->memory);
        m_ReservedBytes -= large->size;
        {
            MutexLocker listLock(m_Mutex);
            *link = large->next;
        }
        LLAllocator::FreeAligned16(large);
        return;
    }

    // Not ours: nothing is freed and the counters stay as they were.
    ReportLogMessage("Could not find reallocpointer in LargeAllocationlist", 0, __FILE__, __LINE__, kLogModeError, 0, 0);
}

template <class LLAllocator>
void* DynamicHeapAllocator<LLAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    // Resizes inside the owning pool when possible. Large blocks, and pool blocks that
    // tlsf_realloc cannot resize, go through MoveToNewBlock. A size above the limit returns null
    // and leaves the block as it was.
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t align = BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;

    size_t oldSize = AllocationHeader::Size(block);
    char* raw = static_cast<char*>(AllocationHeader::Raw(block));
    size_t oldOffset = static_cast<char*>(block) - raw;
    {
        // Held only for the attempt inside the pool; the scope ends before MoveToNewBlock is
        // called.
        OperationLock lock(*this);
        if (PoolElement* pool = FindPoolFor(raw, nullptr))
        {
            size_t kept = oldSize < size ? oldSize : size;
            size_t rawSize = AllocationHeader::ResizedRawSize(size, align, oldOffset, kept);
            // The pool may copy or move the whole raw block: all of it is addressable meanwhile.
            size_t oldExtent = tlsf_block_size(raw);
            MemoryPoisoning::Unpoison(raw, oldExtent);
            char* newRaw = static_cast<char*>(tlsf_realloc(pool->tlsf, raw, rawSize));
            // The old range is hidden before the new one is opened: the two may overlap, and the
            // other order would poison the resized block.
            MemoryPoisoning::Poison(raw, oldExtent);
            // The resize failed and the old block is still live, so its bytes are opened again for
            // the copy that follows.
            if (newRaw == nullptr)
                MemoryPoisoning::Unpoison(block, oldSize);
            if (newRaw != nullptr)
            {
                size_t newExtent = tlsf_block_size(newRaw);
                MemoryPoisoning::Unpoison(newRaw, newExtent);
                char* newBlock = AllocationHeader::Rewrite(newRaw, oldOffset, kept, size, align);
                MemoryPoisoning::ExposeOnly(newRaw, newExtent, newBlock, size);
                // Taking the old size off first keeps the peak from counting both. With 1000 bytes
                // used, growing 300 to 500 goes to 700 and then 1200, never 1500.
                RegisterDeallocation(oldSize, kBlockOverhead);
                RegisterAllocation(size, kBlockOverhead);
                // Unsigned wraparound makes this work for shrinking too: going from 300 to 100
                // adds 2^32 - 200, which takes 200 off.
                pool->allocationBytes += static_cast<uint32_t>(size) - static_cast<uint32_t>(oldSize);
                return newBlock;
            }
        }
    }

    return MoveToNewBlock(block, oldSize, size, alignment);
}

template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::Contains(const void* block)
{
    // Off the main thread the lock is taken even when the allocator is not thread-safe, because
    // the main thread may be editing the lists.
    bool lock = m_ThreadSafe || !CurrentThreadIsMainThread();
    if (lock)
        m_Mutex.Lock();
    bool found = false;
    const char* address = static_cast<const char*>(block);
    // Any address inside a pool counts, even in a free block; a large block matches only by the
    // exact pointer handed out.
    for (PoolList& list : m_PoolLists)
    {
        for (PoolElement* pool = list.front; pool != nullptr && !found; pool = pool->next)
            found = address >= pool->memory && address < pool->memory + pool->size;
    }
    for (LargeAllocation* large = m_LargeAllocations; large != nullptr && !found; large = large->next)
        found = large->block == block;
    if (lock)
        m_Mutex.Unlock();
    return found;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::WalkAllPools(tlsf_walker walker, void* user)
{
    for (PoolList& list : m_PoolLists)
    {
        for (PoolElement* pool = list.front; pool != nullptr; pool = pool->next)
            tlsf_walk(pool->tlsf, walker, user);
    }
}

template <class LLAllocator>
bool DynamicHeapAllocator<LLAllocator>::CheckIntegrity()
{
    MutexLocker lock(m_Mutex);
    // Visits every pool block with a callback that does nothing; CheckPools is the call that
    // returns a status.
    WalkAllPools(IgnoreBlock, nullptr);
    return true;
}

template <class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::CheckPools()
{
    MutexLocker lock(m_Mutex);
    int status = 0;
    for (PoolList& list : m_PoolLists)
    {
        for (PoolElement* pool = list.front; pool != nullptr; pool = pool->next)
            status += tlsf_check(pool->tlsf);
    }
    return status;
}

template <class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetPoolCount() const
{
    int count = 0;
    for (const PoolList& list : m_PoolLists)
    {
        for (PoolElement* pool = list.front; pool != nullptr; pool = pool->next)
            ++count;
    }
    return count;
}

template <class LLAllocator>
int DynamicHeapAllocator<LLAllocator>::GetLargeBlockCount() const
{
    int count = 0;
    for (LargeAllocation* large = m_LargeAllocations; large != nullptr; large = large->next)
        ++count;
    return count;
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::CountFreeBlocksBySize(uint32_t* counts, int n)
{
    // Without a bucket there is no last one to clamp to, and n - 1 would index before the array.
    if (n <= 0)
        return;
    memset(counts, 0, sizeof(uint32_t) * n);
    BlockCounts state{counts, n, 0};
    MutexLocker lock(m_Mutex);
    WalkAllPools(CountBlock, &state);
}

template <class LLAllocator>
void DynamicHeapAllocator<LLAllocator>::CountUsedBlocksBySize(uint32_t* counts, int n)
{
    if (n <= 0)
        return;
    // Only blocks inside pools are walked, so large allocations do not show up in these counts.
    BlockCounts state{counts, n, 1};
    MutexLocker lock(m_Mutex);
    WalkAllPools(CountBlock, &state);
}

template <class LLAllocator>
size_t DynamicHeapAllocator<LLAllocator>::BlockSize(const void* block)
{
    // Reads the header in front of the block without a lookup, so the pointer must be one this
    // allocator returned.
    return AllocationHeader::Size(block);
}

// The member bodies exist only here and the header declares this instantiation extern. Using
// another low-level allocator needs a line like this one, or its members will not link.
template class DynamicHeapAllocator<LowLevelAllocator>;
