/*
 * Hands out aligned memory in three ways: from a chain of heap blocks, from a buffer the caller
 * owns, and by one heap allocation per request. The first two advance a cursor and never take a
 * single piece back; the third frees piece by piece. In the chain, space is carved only from the
 * tail block. A refused alignment and exhausted memory both answer null.
 */
#include "Runtime/Animator/Kelvo/KelvoMemory.h"

#include <algorithm>
#include <cstdint>

#include "Runtime/Memory/MemoryManager.h"

namespace Kelvo
{
namespace memory
{
namespace
{
uint8_t* AlignUp(uint8_t* pointer, size_t alignment)
{
    const uintptr_t mask = static_cast<uintptr_t>(alignment - 1);
    // Adding the mask and clearing the low bits rounds up: 0x1009 at alignment 16 becomes 0x1010,
    // and 0x1010 stays. This holds only for powers of two, hence the check in each Allocate.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(pointer) + mask) & ~mask);
}

// Alignments are powers of two; 0 or any other number is a caller's error, refused with null.
bool ValidAlignment(size_t alignment) { return alignment != 0 && (alignment & (alignment - 1)) == 0; }
} // namespace

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity)
{
    // Header plus up to 15 bytes of slack for the 16-byte-aligned data start.
    if (capacity > SIZE_MAX - kHeaderSize - 15)
        return nullptr;
    void* memory = AllocateWithLabel(capacity + kHeaderSize + 15, 16, kAnimationLabel, kAllocateOptionNone,
                                     __FILE__, __LINE__);
    // The memory manager has reported an exhausted heap; the caller answers null.
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    // The 24-byte header ends 8 bytes short of a 16-byte boundary, so data starts at offset 32 and
    // the slack leaves the full capacity behind it.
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
    // Whatever was left in the previous tail is not used again before Reset.
    m_Cursor = block->data;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    // The size limit keeps the sums with the alignment below from wrapping.
    if (!ValidAlignment(alignment) || size > SIZE_MAX - alignment)
        return nullptr;
    if (!m_Head)
    {
        Block* first = NewBlock(m_BlockSize);
        if (first == nullptr)
            return nullptr;
        Append(first);
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Tail->data) + m_Tail->capacity;
    const uintptr_t cursor = reinterpret_cast<uintptr_t>(m_Cursor);
    // Worst-case padding is charged, not the actual one: 16 bytes at alignment 16 need 31 bytes
    // left, even at an aligned cursor. Testing the cursor first keeps the subtraction from
    // wrapping.
    if (cursor > end || size + alignment - 1 > end - cursor)
    {
        // Data starts 16-byte aligned, so only larger alignments need slack in the block.
        const size_t need = alignment > 16 ? size + alignment - 1 : size;
        Block* block = NewBlock(std::max<size_t>(m_BlockSize, need));
        if (block == nullptr)
            return nullptr;
        Append(block);
    }
    uint8_t* result = AlignUp(m_Cursor, alignment);
    m_Cursor = result + size;
    return result;
}

bool ChainedAllocator::Reserve(size_t size)
{
    if (size == 0)
        return true;
    // The first block gets exactly the requested size; later ones are at least the normal block
    // size.
    Block* block = NewBlock(m_Head ? std::max<size_t>(size, m_BlockSize) : size);
    if (block == nullptr)
        return false;
    Append(block);
    return true;
}

void ChainedAllocator::Reset()
{
    Block* block = m_Head;
    while (block)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        FreeWithLabel(block, kAnimationLabel);
        block = next;
    }
    // Cleared pointers let the chain start afresh with the next Allocate.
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
    if (!ValidAlignment(alignment))
        return nullptr;
    uint8_t* aligned = AlignUp(m_Cursor, alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Start) + m_Size;
    const uintptr_t at = reinterpret_cast<uintptr_t>(aligned);
    // Alignment alone can pass the end, so that is tested before subtracting. A refusal leaves the
    // cursor alone, and a smaller request may still fit.
    if (at > end || size > end - at)
        return nullptr;
    m_Cursor = aligned + size;
    return aligned;
}

void* KelvoAllocator::Allocate(size_t size, size_t alignment)
{
    if (!ValidAlignment(alignment))
        return nullptr;
    return AllocateWithLabel(size, static_cast<int>(alignment), m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void KelvoAllocator::Deallocate(void* pointer)
{
    if (pointer)
        FreeWithLabel(pointer, m_Label);
}
} // namespace memory
} // namespace Kelvo
