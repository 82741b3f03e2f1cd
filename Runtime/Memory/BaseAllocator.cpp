/*
 * Sets up the state allocators share and supplies neutral defaults for optional operations: they
 * return null or 0, or do nothing.
 */
#include "Runtime/Memory/BaseAllocator.h"

#include <atomic>
#include <cstring>

namespace
{
// Allocator identifiers start above the range kept for the built-in slots.
std::atomic<int> g_AllocatorIdentifierCounter{16};
}

// The counter is incremented before use, so the first allocator gets 17; being atomic, it gives
// concurrent constructions different values.
BaseAllocator::BaseAllocator(const char* name)
    : m_Name(name)
    , m_AllocatorIdentifier(++g_AllocatorIdentifierCounter)
    , m_UsedBytes(0)
    , m_ReservedBytes(0)
    , m_OverheadBytes(0)
    , m_PeakUsedBytes(0)
    , m_NumAllocations(0)
{
}

void* BaseAllocator::Reallocate(void*, size_t, int)
{
    return nullptr;
}

void* BaseAllocator::MoveToNewBlock(void* block, size_t oldSize, size_t size, int alignment)
{
    void* moved = Allocate(size, alignment);
    // The old block is released only after the copy, so a failed allocation leaves it intact.
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, oldSize < size ? oldSize : size);
    Deallocate(block);
    return moved;
}

void BaseAllocator::CountFreeBlocksBySize(uint32_t*, int)
{
}

void BaseAllocator::CountUsedBlocksBySize(uint32_t*, int)
{
}

size_t BaseAllocator::BlockSize(const void*)
{
    return 0;
}

const void* BaseAllocator::OwnsBlock(const void*)
{
    return nullptr;
}

void BaseAllocator::AttachThread(StackAllocator*)
{
}

void BaseAllocator::OnFrame(bool)
{
}
