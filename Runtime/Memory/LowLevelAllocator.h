// The thin layer over the system heap beneath every allocator: each block carries
// a 16-byte header holding its requested size, so callers get 16-aligned memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class LowLevelAllocator
{
public:
    enum : size_t { kHeaderSize = 16 };

    // Inline: every allocator's common path comes through here.
    static void* LowLevelMalloc(size_t size)
    {
        if (size > SIZE_MAX - kHeaderSize)
            return nullptr;
        char* raw = static_cast<char*>(malloc(size + kHeaderSize));
        if (raw == nullptr)
            return nullptr;
        uint64_t recorded = size;
        memcpy(raw, &recorded, sizeof(recorded));
        return raw + kHeaderSize;
    }
    static void* LowLevelRealloc(void* block, size_t size);
    static void* LowLevelCalloc(size_t count, size_t itemSize);
    static void FreeAligned16(void* block)
    {
        if (block != nullptr)
            free(static_cast<char*>(block) - kHeaderSize);
    }
};
