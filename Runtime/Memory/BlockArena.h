// Bump allocator over a list of blocks charged to one memory label. Nothing is freed on its
// own: the whole arena is emptied at once, or emptied down to its first block for reuse.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"

class BlockArena
{
public:
    BlockArena(uint64_t blockSize, MemoryLabel label);
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    // size bytes aligned to alignment (a power of two), valid until Purge or destruction.
    void* Allocate(size_t size, size_t alignment);
    // Appends a block that can hold at least size bytes and makes it current.
    void AddBlock(size_t size);
    // Frees every block (freeAll) or every block but the first, whose cursor goes back to its start.
    void Purge(bool freeAll);

    // Inspection for callers and tests.
    size_t GetBlockCount() const;
    uint64_t GetCurrentBlockCapacity() const;
    const void* GetCurrentBlockStart() const;

private:
    struct Links
    {
        Links* next;
        Links* prev;
    };
    struct Block
    {
        Links links;
        char* start;
        char* cursor;
        uint64_t capacity;
        MemoryLabel label;
    };
    static Block* AsBlock(Links* links) { return reinterpret_cast<Block*>(links); }
    bool IsEmpty() const { return m_Head.next == &m_Head; }
    Block* Current() const { return AsBlock(m_Head.prev); }

    Links m_Head;
    uint64_t m_BlockSize;
    MemoryLabel m_Label;
};
