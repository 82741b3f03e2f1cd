#include "Runtime/Memory/FixedSizeAllocator.h"

#include <cstring>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPoisoning.h"
#include "base/Logging.h"

namespace
{
const MemoryLabel kLabelPoolAlloc = 62;
const MemoryLabel kLabelDynamicArray = 58;

// Free blocks hold the next free block in their first word; blocks need not be
// pointer-aligned, so the link is copied rather than dereferenced. Under AddressSanitizer a
// free block is poisoned (see MemoryPoisoning.h): the link is read and written unchecked.
inline void* NextFree(const void* block)
{
    return MemoryPoisoning::LoadUnchecked<void*>(block);
}

inline void SetNextFree(void* block, void* next)
{
    MemoryPoisoning::StoreUnchecked<void*>(block, next);
}
}

void FixedSizeAllocator::Construct(const char*, int blockSize, int chunkSize, MemoryLabel label)
{
    m_BlockSize = blockSize < 8 ? 8 : blockSize;
    // A chunk always holds at least one block; a smaller chunk size would add
    // chunks with nothing in them.
    m_ChunkSize = chunkSize < m_BlockSize ? m_BlockSize : chunkSize;
    m_BlocksPerChunk = m_ChunkSize / m_BlockSize;
    m_Chunks = nullptr;
    m_ChunkCount = 0;
    m_ChunkCapacity = 0;
    m_FreeList = nullptr;
    m_Label = label;
}

void FixedSizeAllocator::AddChunk()
{
    char* chunk = static_cast<char*>(AllocateWithLabel(static_cast<size_t>(m_ChunkSize), 16, m_Label, 0, __FILE__, __LINE__));
    if (chunk == nullptr)
    {
        ErrorString("out of memory!");
        return;
    }
    if (m_ChunkCount == m_ChunkCapacity)
    {
        int capacity = m_ChunkCapacity ? m_ChunkCapacity * 2 : 1;
        void** chunks = static_cast<void**>(
            ReallocateWithLabel(m_Chunks, sizeof(void*) * capacity, 16, m_Label, 0, __FILE__, __LINE__));
        if (chunks == nullptr)
        {
            FreeWithLabel(chunk, m_Label);
            ErrorString("out of memory!");
            return;
        }
        m_Chunks = chunks;
        m_ChunkCapacity = capacity;
    }
    m_Chunks[m_ChunkCount++] = chunk;

    // Blocks are linked in address order so fresh ones go out lowest address first.
    for (int i = 0; i < m_BlocksPerChunk - 1; ++i)
        SetNextFree(chunk + i * m_BlockSize, chunk + (i + 1) * m_BlockSize);
    SetNextFree(chunk + (m_BlocksPerChunk - 1) * m_BlockSize, m_FreeList);
    m_FreeList = chunk;
    MemoryPoisoning::Poison(chunk, static_cast<size_t>(m_ChunkSize));
}

void* FixedSizeAllocator::Allocate(size_t size)
{
    if (size > static_cast<uint32_t>(m_BlockSize))
    {
        ErrorStringMsg("requested larger amount than block size! requested: %d, blocksize: %d", static_cast<int>(size),
                       m_BlockSize);
        return nullptr;
    }
    if (m_FreeList == nullptr)
        AddChunk();
    if (m_FreeList == nullptr)
        return nullptr;
    void* block = m_FreeList;
    m_FreeList = NextFree(block);
    MemoryPoisoning::Unpoison(block, size);
    return block;
}

void FixedSizeAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    MemoryPoisoning::Poison(block, static_cast<size_t>(m_BlockSize));
    SetNextFree(block, m_FreeList);
    m_FreeList = block;
}

void FixedSizeAllocator::Reset()
{
    for (int i = 0; i < m_ChunkCount; ++i)
        FreeWithLabel(m_Chunks[i], m_Label);
    m_ChunkCount = 0;
    m_FreeList = nullptr;
}

void FixedSizeAllocator::Destruct()
{
    Reset();
    FreeWithLabel(m_Chunks, m_Label);
    m_Chunks = nullptr;
    m_ChunkCapacity = 0;
}

// The process-wide pool list.

namespace
{
struct PoolList
{
    FixedSizeAllocator** pools;
    int count;
    int capacity;
};

PoolList* g_PoolList = nullptr;
}

void InitializeFixedSizeAllocatorList()
{
    if (g_PoolList != nullptr)
        return;
    g_PoolList = NewWithLabel<PoolList>(kLabelPoolAlloc, __FILE__, __LINE__, PoolList{nullptr, 0, 0});
}

void CleanupFixedSizeAllocatorList()
{
    if (g_PoolList == nullptr)
        return;
    for (int i = 0; i < g_PoolList->count; ++i)
        DeleteWithLabel(g_PoolList->pools[i], kLabelPoolAlloc);
    FreeWithLabel(g_PoolList->pools, kLabelPoolAlloc);
    DeleteWithLabel(g_PoolList, kLabelPoolAlloc);
    g_PoolList = nullptr;
}

void RegisterFixedSizeAllocator(FixedSizeAllocator* pool)
{
    if (pool == nullptr)
        return;
    // A pool registered before the start-up callbacks ran still gets a list.
    if (g_PoolList == nullptr)
        InitializeFixedSizeAllocatorList();
    if (g_PoolList == nullptr)
        return;
    if (g_PoolList->count == g_PoolList->capacity)
    {
        int capacity = g_PoolList->capacity ? g_PoolList->capacity * 2 : 4;
        FixedSizeAllocator** pools = static_cast<FixedSizeAllocator**>(ReallocateWithLabel(
            g_PoolList->pools, sizeof(FixedSizeAllocator*) * capacity, 16, kLabelPoolAlloc, 0, __FILE__, __LINE__));
        if (pools == nullptr)
            return;
        g_PoolList->pools = pools;
        g_PoolList->capacity = capacity;
    }
    g_PoolList->pools[g_PoolList->count++] = pool;
}

int GetRegisteredFixedSizeAllocatorCount()
{
    return g_PoolList ? g_PoolList->count : 0;
}

static void* s_FixedSizeAllocatorListRegistration = RegisterStartupCallbacks(
    &s_FixedSizeAllocatorListRegistration, InitializeFixedSizeAllocatorList, CleanupFixedSizeAllocatorList, 0);

// Index free list.

IndexFreeList::~IndexFreeList()
{
    FreeWithLabel(m_Links, kLabelDynamicArray);
}

void IndexFreeList::Construct()
{
    m_Count = 0;
    m_NextFree = 1;
    // Entry 0 is never handed out; entry 1 names the next fresh index.
    if (Grow())
    {
        m_Links[0] = 0;
        m_Links[1] = 2;
        m_Count = 2;
    }
}

bool IndexFreeList::Grow()
{
    uint32_t capacity = m_Capacity ? m_Capacity * 2 : 2;
    uint32_t* links = static_cast<uint32_t*>(
        ReallocateWithLabel(m_Links, sizeof(uint32_t) * capacity, 16, kLabelDynamicArray, 0, __FILE__, __LINE__));
    if (links == nullptr)
        return false;
    m_Links = links;
    m_Capacity = capacity;
    return true;
}

uint32_t IndexFreeList::Acquire()
{
    uint32_t index = m_NextFree;
    if (index == m_Count)
    {
        if (m_Count == m_Capacity && !Grow())
            return 0;
        m_Links[m_Count++] = index + 1;
    }
    m_NextFree = m_Links[index];
    return index;
}

void IndexFreeList::Release(uint32_t index)
{
    // Index 0 is never handed out and others beyond the list were never acquired:
    // taking them would corrupt the chain.
    if (index == 0 || index >= m_Count)
    {
        ErrorStringMsg("IndexFreeList: cannot release index %u, it was never handed out", index);
        return;
    }
    m_Links[index] = m_NextFree;
    m_NextFree = index;
}
