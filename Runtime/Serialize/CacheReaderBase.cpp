#include "Runtime/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "base/Logging.h"

const void* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void ReadThroughBlocks(CacheReaderBase& source, void* destination, size_t position, size_t size)
{
    if (size == 0)
        return;
    const size_t blockSize = source.GetBlockSize();
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t endPosition = position + size;
    for (size_t block = position / blockSize; block <= (endPosition - 1) / blockSize; ++block)
    {
        uint8_t* start = nullptr;
        uint8_t* end = nullptr;
        source.AcquireBlock(block, &start, &end);
        const size_t blockBegin = block * blockSize;
        const size_t from = std::max(position, blockBegin);
        const size_t to = std::min(endPosition, blockBegin + static_cast<size_t>(end - start));
        if (start != nullptr && to > from)
            memcpy(out + (from - position), start + (from - blockBegin), to - from);
        source.ReleaseBlock(block);
    }
}

void MemoryCacherReadBlocks::ReadDirect(void* destination, size_t position, size_t size)
{
    ReadThroughBlocks(*this, destination, position, size);
}

void MemoryCacherReadBlocks::AcquireBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const size_t offset = block * m_BlockSize;
    if (m_Blocks == nullptr || offset >= m_Length)
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[block];
    *end = *start + std::min(m_BlockSize, m_Length - offset);
}

void MemoryCacheReader::ReadDirect(void* destination, size_t position, size_t size)
{
    if (position > m_Size || size > m_Size - position)
    {
        ErrorString("MemoryCacheReader: direct read outside the stream");
        return;
    }
    memcpy(destination, m_Data + position, size);
}

void MemoryCacheReader::AcquireBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const size_t offset = block * kMemoryCacheBlockSize;
    if (offset >= m_Size)
    {
        *start = *end = nullptr;
        return;
    }
    *start = const_cast<uint8_t*>(m_Data) + offset;
    *end = *start + std::min<size_t>(kMemoryCacheBlockSize, m_Size - offset);
    m_Acquired++;
}

void MemoryCacheWriter::AcquireBlock(size_t block, uint8_t** start, uint8_t** end)
{
    const size_t needed = (block + 1) * kMemoryCacheBlockSize;
    if (m_Data.size() < needed)
    {
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
        m_Data.resize(needed);
    }
    *start = m_Data.data() + block * kMemoryCacheBlockSize;
    *end = *start + kMemoryCacheBlockSize;
    m_Acquired++;
}

bool MemoryCacheWriter::FinishWriting(size_t finalSize)
{
    m_Data.resize(finalSize);
    m_Data.shrink_to_fit();
    return true;
}
