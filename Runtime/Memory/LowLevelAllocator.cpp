#include "Runtime/Memory/LowLevelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const size_t kHeaderSize = 16;
}

void* LowLevelAllocator::LowLevelMalloc(size_t size)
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

void* LowLevelAllocator::LowLevelRealloc(void* block, size_t size)
{
    if (block == nullptr)
        return LowLevelMalloc(size);
    if (size > SIZE_MAX - kHeaderSize)
        return nullptr;
    char* raw = static_cast<char*>(realloc(static_cast<char*>(block) - kHeaderSize, size + kHeaderSize));
    if (raw == nullptr)
        return nullptr;
    uint64_t recorded = size;
    memcpy(raw, &recorded, sizeof(recorded));
    return raw + kHeaderSize;
}

void* LowLevelAllocator::LowLevelCalloc(size_t count, size_t itemSize)
{
    if (itemSize != 0 && count > (SIZE_MAX - kHeaderSize) / itemSize)
        return nullptr;
    size_t size = count * itemSize;
    char* raw = static_cast<char*>(calloc(1, size + kHeaderSize));
    if (raw == nullptr)
        return nullptr;
    uint32_t recorded = static_cast<uint32_t>(size);
    memcpy(raw, &recorded, sizeof(recorded));
    return raw + kHeaderSize;
}

void LowLevelAllocator::FreeAligned16(void* block)
{
    if (block == nullptr)
        return;
    free(static_cast<char*>(block) - kHeaderSize);
}
