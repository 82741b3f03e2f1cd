// The common base of every allocator the memory manager routes labels to: the
// operations it asks of them and the counters the memory overview reads.
#pragma once
#include <cstddef>
#include <cstdint>

class StackAllocator;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator() {}

    virtual void* Allocate(size_t size, int alignment) = 0;
    virtual void* Reallocate(void* block, size_t size, int alignment);
    virtual void Deallocate(void* block) = 0;
    virtual bool Contains(const void* block) = 0;
    virtual bool IsActive() { return true; }
    virtual bool CheckIntegrity() { return true; }
    virtual bool Verify() { return true; }
    virtual size_t UsedBytes() const { return m_UsedBytes; }
    virtual size_t UsedBytesWithOverhead() const { return m_UsedBytes + m_OverheadBytes; }
    virtual size_t ReservedBytes() const { return m_ReservedBytes; }
    virtual size_t PeakBytes() const { return m_PeakUsedBytes; }
    virtual void CountFreeBlocksBySize(uint32_t* counts, int n);
    virtual void CountUsedBlocksBySize(uint32_t* counts, int n);
    // The size asked for when the block was made.
    virtual size_t BlockSize(const void* block);
    // The block itself when the allocator keeps a header in front of each block.
    virtual const void* OwnsBlock(const void* block);
    virtual const char* GetName() const { return m_Name; }
    virtual void AttachThread(StackAllocator* stack);
    virtual void DetachThread() {}
    virtual void OnFrame(bool atExit);

    int GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }
    virtual size_t OverheadBytes() const { return m_OverheadBytes; }
    virtual uint32_t LiveBlockCount() const { return m_NumAllocations; }

protected:
    // Resizes by moving: a new block, the bytes both sizes cover copied over, the old
    // block freed. Null, with the old block untouched, when no new block is to be had.
    void* MoveToNewBlock(void* block, size_t oldSize, size_t size, int alignment);

    void RegisterAllocation(size_t size, size_t overhead)
    {
        m_UsedBytes += size;
        m_OverheadBytes += overhead;
        m_NumAllocations++;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
    }
    void RegisterDeallocation(size_t size, size_t overhead)
    {
        m_UsedBytes -= size;
        m_OverheadBytes -= overhead;
        m_NumAllocations--;
    }

    const char* m_Name;
    int m_AllocatorIdentifier;
    size_t m_UsedBytes;
    size_t m_ReservedBytes;
    size_t m_OverheadBytes;
    size_t m_PeakUsedBytes;
    uint32_t m_NumAllocations;
};

// Alignment helpers shared by the allocators. Alignments are powers of two in
// practice; other multiples still work, only more slowly.
inline size_t AlignSizeUp(size_t value, size_t alignment)
{
    if ((alignment & (alignment - 1)) == 0)
        return (value + alignment - 1) & ~(alignment - 1);
    return (value + alignment - 1) / alignment * alignment;
}

inline char* AlignPointerUp(char* pointer, size_t alignment)
{
    return reinterpret_cast<char*>(AlignSizeUp(reinterpret_cast<uintptr_t>(pointer), alignment));
}
