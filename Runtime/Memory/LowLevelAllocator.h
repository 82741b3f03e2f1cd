// The thin layer over the system heap beneath every allocator: each block carries
// a 16-byte header holding its requested size, so callers get 16-aligned memory.
#pragma once
#include <cstddef>

class LowLevelAllocator
{
public:
    static void* LowLevelMalloc(size_t size);
    static void* LowLevelRealloc(void* block, size_t size);
    static void* LowLevelCalloc(size_t count, size_t itemSize);
    static void FreeAligned16(void* block);
};
