#pragma once
// The memory stream of object cloning: a block sink over a list of 256-byte blocks that
// is reused for every object copied (each write starts at block 0; finishing trims the
// list to the size written).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;

    bool FinishWriting(size_t finalSize) override;
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t block) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return static_cast<size_t>(m_Size); }

    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int GetLockedBlockCount() const { return m_LockedBlocks; }

private:
    uint64_t m_Size;
    int32_t m_LockedBlocks;
    MemoryLabel m_Label;
    std::vector<uint8_t*, STLAllocator<uint8_t*>> m_Blocks;
};
