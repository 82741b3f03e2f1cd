#pragma once
// A block source over a file on disk that keeps a few blocks in memory and evicts
// the least recently used block that nobody holds.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "base/FileUtilities.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks);
    ~FileCacherRead() override;

    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetName() const override { return m_Path; }
    size_t GetLength() const override { return m_FileSize; }

    size_t GetCachedBlockCount() const { return m_Blocks.size(); }
    bool IsBlockCached(size_t block) const { return m_Blocks.count(block) != 0; }

private:
    struct CachedBlock
    {
        uint8_t* data;
        int acquired;
        uint64_t stamp;
    };
    void EvictOne();

    std::map<size_t, CachedBlock> m_Blocks;
    size_t m_BlockSize;
    size_t m_MaxCachedBlocks;
    size_t m_FileSize;
    uint64_t m_UseCounter = 0;
    std::string m_Path;
    File m_File;
};
