// The header the default and dynamic-heap allocators put in front of each block:
// a 32-bit word (bit 0: an alignment gap precedes it; bits 1 to 31: the requested
// size), preceded by the gap length when there is a gap. The header words are read and
// written unchecked: under AddressSanitizer they lie in poisoned memory (see MemoryPoisoning.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryPoisoning.h"

namespace AllocationHeader
{
enum : size_t
{
    kHeaderSize = 4,
    // Sizes must fit in the 31 bits of the header word.
    kMaxBlockSize = (size_t(1) << 31) - 1,
};

// Raw bytes needed for a block of the size and alignment.
inline size_t RawSize(size_t size, size_t alignment)
{
    return size + alignment - 1 + kHeaderSize;
}

// Places the block in the raw memory and writes its header.
inline void* Write(void* raw, size_t size, size_t alignment)
{
    char* block = AlignPointerUp(static_cast<char*>(raw) + kHeaderSize, alignment);
    uint32_t gap = static_cast<uint32_t>(block - static_cast<char*>(raw) - kHeaderSize);
    uint32_t word = static_cast<uint32_t>(size << 1) | (gap != 0 ? 1u : 0u);
    MemoryPoisoning::StoreUnchecked<uint32_t>(block - 4, word);
    if (gap != 0)
        MemoryPoisoning::StoreUnchecked<uint32_t>(block - 8, gap);
    return block;
}

// Raw bytes for resizing a block's memory to `size`: the `kept` bytes of the contents stay
// at their old offset from the raw start until moved, so the resized memory must still
// reach their end when the old alignment gap was the larger one.
inline size_t ResizedRawSize(size_t size, size_t alignment, size_t oldOffset, size_t kept)
{
    size_t rawSize = RawSize(size, alignment);
    return oldOffset + kept > rawSize ? oldOffset + kept : rawSize;
}

// After a block's raw memory was resized: moves the kept contents from their old offset
// to where the block now starts and writes its header. Returns the block.
inline char* Rewrite(char* newRaw, size_t oldOffset, size_t kept, size_t size, size_t alignment)
{
    char* block = AlignPointerUp(newRaw + kHeaderSize, alignment);
    if (static_cast<size_t>(block - newRaw) != oldOffset)
        memmove(block, newRaw + oldOffset, kept);
    Write(newRaw, size, alignment);
    return block;
}

inline uint32_t Word(const void* block)
{
    return MemoryPoisoning::LoadUnchecked<uint32_t>(static_cast<const char*>(block) - 4);
}

inline size_t Size(const void* block)
{
    return Word(block) >> 1;
}

inline uint32_t Gap(const void* block)
{
    if ((Word(block) & 1) == 0)
        return 0;
    return MemoryPoisoning::LoadUnchecked<uint32_t>(static_cast<const char*>(block) - 8);
}

inline void* Raw(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize - Gap(block);
}
}
