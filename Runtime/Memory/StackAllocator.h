// Linear allocator for short-lived memory on one thread: allocations are pushed on
// a block and popped when the topmost goes; what does not fit goes to the
// "TempOverflow" label.
#pragma once
#include "Runtime/Memory/BaseAllocator.h"

class StackAllocator : public BaseAllocator
{
public:
    StackAllocator(size_t blockSize, const char* name);
    ~StackAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    size_t BlockSize(const void* block) override;
    // Grows the block after overflow was needed, once the stack is empty again.
    void OnFrame(bool atExit) override;

    // Replaces the block; the stack must be empty.
    bool ResizeBlock(size_t size);

    bool IsTopmost(const void* block) const { return block != nullptr && block == m_LastAllocation; }
    bool InBlock(const void* block) const
    {
        const char* p = static_cast<const char*>(block);
        return m_Block != nullptr && p >= m_Block && p < m_Block + m_BlockSize;
    }
    bool IsEmpty() const { return m_LastAllocation == nullptr; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetOverflowBytes() const { return m_OverflowBytes; }
    size_t GetOverflowPeak() const { return m_OverflowPeak; }
    // Where the next allocation would start before alignment.
    const char* GetFreePosition() const;

private:
    static bool IsFreed(const void* block);
    static uint32_t HeaderSize(const void* block);
    static char* PreviousAllocation(const void* block);
    static BaseAllocator* OverflowAllocator();

    char* m_Block;
    size_t m_BlockSize;
    char* m_LastAllocation;
    size_t m_OverflowBytes;
    size_t m_OverflowPeak;
};
