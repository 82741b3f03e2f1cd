/*
 * Resizes and zero-allocates system heap blocks that carry their requested size in a header just
 * below the pointer the caller holds.
 */
#include "Runtime/Memory/LowLevelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const size_t kLowLevelHeaderSize = LowLevelAllocator::kHeaderSize;
}

void* LowLevelAllocator::LowLevelRealloc(void* block, size_t size)
{
    if (block == nullptr)
        return LowLevelMalloc(size);
    if (size > SIZE_MAX - kLowLevelHeaderSize)
        return nullptr;
    // The heap knows the block by its raw start, 16 bytes lower. When realloc fails, the old block
    // and its header stay valid.
    char* raw = static_cast<char*>(realloc(static_cast<char*>(block) - kLowLevelHeaderSize, size + kLowLevelHeaderSize));
    if (raw == nullptr)
        return nullptr;
    uint64_t recorded = size;
    memcpy(raw, &recorded, sizeof(recorded));
    return raw + kLowLevelHeaderSize;
}

void* LowLevelAllocator::LowLevelCalloc(size_t count, size_t itemSize)
{
    // Dividing keeps count * itemSize + 16 from wrapping; a zero itemSize passes and gives a
    // header-only block.
    if (itemSize != 0 && count > (SIZE_MAX - kLowLevelHeaderSize) / itemSize)
        return nullptr;
    size_t size = count * itemSize;
    char* raw = static_cast<char*>(calloc(1, size + kLowLevelHeaderSize));
    if (raw == nullptr)
        return nullptr;
    uint32_t recorded = static_cast<uint32_t>(size);
    memcpy(raw, &recorded, sizeof(recorded));
    return raw + kLowLevelHeaderSize;
}
