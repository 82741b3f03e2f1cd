#include "Runtime/Animator/Kelvo/KelvoMemory.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"

namespace Kelvo
{
namespace memory
{
namespace
{
uint8_t* AlignUp(uint8_t* pointer, size_t alignment)
{
    const uintptr_t mask = static_cast<uintptr_t>(alignment ? alignment - 1 : 0);
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pointer) + mask) & ~mask);
}
} // namespace

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    // Header plus up to 15 bytes of slack for the 16-byte-aligned data start.
    void* memory = AllocateWithLabel(capacity + kHeaderSize + 15, 16, kAnimationLabel, kAllocateOptionNone,
                                     __FILE__, __LINE__);
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->data = AlignUp(static_cast<uint8_t*>(memory) + kHeaderSize, 16);
    block->capacity = capacity;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Tail)
        m_Tail->next = block;
    else
        m_Head = block;
    m_Tail = block;
    m_Cursor = block->data;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (!m_Head)
        Append(NewBlock(m_BlockSize));
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Tail->data) + m_Tail->capacity;
    if (reinterpret_cast<uintptr_t>(m_Cursor) + size + alignment - 1 > end)
    {
        // Data starts 16-byte aligned, so only larger alignments need slack in the block.
        const size_t need = alignment > 16 ? size + alignment - 1 : size;
        Append(NewBlock(std::max<size_t>(m_BlockSize, need)));
    }
    uint8_t* result = AlignUp(m_Cursor, alignment);
    m_Cursor = result + size;
    return result;
}

void ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return;
    Append(NewBlock(m_Head ? std::max<size_t>(size, m_BlockSize) : size));
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block)
    {
        Block* next = block->next;
        FreeWithLabel(block, kAnimationLabel);
        block = next;
    }
    m_Head = m_Tail = nullptr;
    m_Cursor = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_Head; block; block = block->next)
        ++count;
    return count;
}

size_t ChainedAllocator::GetBlockCapacity(size_t index) const
{
    const Block* block = m_Head;
    while (block && index--)
        block = block->next;
    return block ? block->capacity : 0;
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    uint8_t* aligned = AlignUp(m_Cursor, alignment ? alignment : 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
    const uintptr_t at = reinterpret_cast<uintptr_t>(aligned);
    if (at > end || size > end - at)
        return nullptr;
    m_Cursor = aligned + size;
    return aligned;
}

void* KelvoAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateWithLabel(size, static_cast<int>(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void KelvoAllocator::Deallocate(void* pointer)
{
    if (pointer)
        FreeWithLabel(pointer, m_Label);
}
} // namespace memory
} // namespace Kelvo
