/*
 * Hands out memory by moving a cursor through the newest block of a circular list whose sentinel
 * is m_Head. Allocate looks at that block alone; when a request does not fit, AddBlock appends
 * another and the rest of the older one stays unused until a purge. Each block is two allocations,
 * a header and its memory, and Purge gives back both.
 */
#include "Runtime/Memory/BlockArena.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Headers are charged to the pool label ("PoolAlloc"), whatever the arena's own label is.
const MemoryLabel kBlockArenaHeaderLabel = 62;

// Bytes to skip so that cursor lands on a multiple of alignment. At address 20 with alignment 16,
// 19 | 15 is 31, so the boundary is 32 and the gap 12; at address 32 the gap is 0.
uintptr_t BlockArenaGap(const char* cursor, size_t alignment)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(cursor);
    return (((at - 1) | (alignment - 1)) + 1) - at;
}
}

BlockArena::BlockArena(uint64_t blockSize, MemoryLabel label) : m_BlockSize(blockSize), m_Label(label)
{
    m_Head.next = &m_Head;
    m_Head.prev = &m_Head;
}

BlockArena::~BlockArena()
{
    Purge(true);
    // Purge(true) leaves no header linked; anything still here would be a bug in Purge.
    while (!IsEmpty())
    {
        Links* links = m_Head.next;
        m_Head.next = links->next;
        FreeWithLabel(links, kBlockArenaHeaderLabel);
    }
}

void BlockArena::AddBlock(size_t size)
{
    void* headerMemory = AllocateWithLabel(sizeof(Block), 16, kBlockArenaHeaderLabel, 0, __FILE__, __LINE__);
    std::memset(headerMemory, 0, sizeof(Block));
    Block* block = static_cast<Block*>(headerMemory);
    // Linked in at the tail, which is where Current() looks.
    block->links.prev = m_Head.prev;
    block->links.next = &m_Head;
    m_Head.prev->next = &block->links;
    m_Head.prev = &block->links;

    // An oversized request gets a block of its own size: with a block size of 4096, asking for
    // 10000 makes 10000 bytes.
    block->capacity = m_BlockSize > size ? m_BlockSize : size;
    block->label = m_Label;
    block->start = static_cast<char*>(AllocateWithLabel(static_cast<size_t>(block->capacity), 16, m_Label, 0,
                                                        __FILE__, __LINE__));
    block->cursor = block->start;
}

void* BlockArena::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    if (IsEmpty())
        AddBlock(size);
    Block* block = Current();
    uintptr_t gap = BlockArenaGap(block->cursor, alignment);
    uint64_t left = static_cast<uint64_t>(block->start + block->capacity - block->cursor);
    if (gap + size > left)
    {
        // Requests aligned beyond the block memory's 16 bytes still fit after the gap.
        AddBlock(alignment > 16 ? size + alignment : size);
        block = Current();
        gap = BlockArenaGap(block->cursor, alignment);
    }
    char* result = block->cursor + gap;
    block->cursor = result + size;
    return result;
}

void BlockArena::Purge(bool freeAll)
{
    if (IsEmpty())
        return;
    Links* first = m_Head.next;
    Links* links = freeAll ? first : first->next;
    while (links != &m_Head)
    {
        // Read now, because the header holding it is freed below.
        Links* next = links->next;
        Block* block = AsBlock(links);
        FreeWithLabel(block->start, block->label);
        links->prev->next = next;
        next->prev = links->prev;
        FreeWithLabel(block, kBlockArenaHeaderLabel);
        links = next;
    }
    // With the others unlinked, the first block is also the tail, so Current() finds it.
    if (!freeAll)
        AsBlock(first)->cursor = AsBlock(first)->start;
}

size_t BlockArena::GetBlockCount() const
{
    size_t count = 0;
    for (const Links* links = m_Head.next; links != &m_Head; links = links->next)
        ++count;
    return count;
}

uint64_t BlockArena::GetCurrentBlockCapacity() const
{
    return IsEmpty() ? 0 : Current()->capacity;
}

const void* BlockArena::GetCurrentBlockStart() const
{
    return IsEmpty() ? nullptr : Current()->start;
}
