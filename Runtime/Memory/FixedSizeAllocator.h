// Free-list pools for things created and destroyed often: FixedSizeAllocator hands
// out blocks of one size from large chunks; IndexFreeList hands out small indices.
// Neither locks: each belongs to one owner on one thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"

class FixedSizeAllocator
{
public:
    FixedSizeAllocator() = default;
    FixedSizeAllocator(const char* name, int blockSize, int chunkSize, MemoryLabel label)
    {
        Construct(name, blockSize, chunkSize, label);
    }
    ~FixedSizeAllocator() { Destruct(); }
    FixedSizeAllocator(const FixedSizeAllocator&) = delete;
    FixedSizeAllocator& operator=(const FixedSizeAllocator&) = delete;

    // Takes no memory yet; the name is not kept.
    void Construct(const char* name, int blockSize, int chunkSize, MemoryLabel label);
    // A block of at least size bytes, or null.
    void* Allocate(size_t size);
    void* AllocateBlock() { return Allocate(static_cast<uint32_t>(m_BlockSize)); }
    // The block must come from this pool; null is ignored.
    void Deallocate(void* block);
    // Frees every chunk: every block handed out becomes invalid.
    void Reset();
    void Destruct();

    int GetBlockSize() const { return m_BlockSize; }
    int GetChunkSize() const { return m_ChunkSize; }
    int GetBlocksPerChunk() const { return m_BlocksPerChunk; }
    int GetChunkCount() const { return m_ChunkCount; }
    MemoryLabel GetLabel() const { return m_Label; }

private:
    void AddChunk();

    int m_BlockSize = 8;
    int m_ChunkSize = 0;
    int m_BlocksPerChunk = 0;
    void** m_Chunks = nullptr;
    int m_ChunkCount = 0;
    int m_ChunkCapacity = 0;
    void* m_FreeList = nullptr;
    MemoryLabel m_Label = 0;
};

// Appends a pool, allocated by its owner under label 62 "PoolAlloc", to the
// process-wide list; the list destroys and frees it at shut-down.
void RegisterFixedSizeAllocator(FixedSizeAllocator* pool);
int GetRegisteredFixedSizeAllocatorCount();
// The list's start-up and shut-down callbacks.
void InitializeFixedSizeAllocatorList();
void CleanupFixedSizeAllocatorList();

class IndexFreeList
{
public:
    IndexFreeList() { Construct(); }
    ~IndexFreeList();
    IndexFreeList(const IndexFreeList&) = delete;
    IndexFreeList& operator=(const IndexFreeList&) = delete;

    void Construct();
    // An index of 1 or more; 0 when no memory could be had.
    uint32_t Acquire();
    void Release(uint32_t index);

private:
    bool Grow();

    uint32_t* m_Links = nullptr;
    uint32_t m_Count = 0;
    uint32_t m_Capacity = 0;
    uint32_t m_NextFree = 1;
};
