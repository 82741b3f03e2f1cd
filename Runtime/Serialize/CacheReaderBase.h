#pragma once
// Block sources and sinks of the serialization byte streams: the interfaces a
// CachedBlockReader / CachedBlockWriter walk through, and the in-memory ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Memory/STLAllocator.h"

typedef std::vector<uint8_t, STLAllocator<uint8_t>> MemoryStreamBytes;

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    virtual void ReadDirect(void* destination, size_t position, size_t size) = 0;
    virtual void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetName() const = 0;
    virtual size_t GetLength() const = 0;
    virtual const void* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    virtual bool FinishWriting(size_t finalSize) = 0;
    virtual int GetFinishedQuery() { return 0; }
    virtual void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetName() const = 0;
    virtual size_t GetLength() const = 0;
    virtual void* GetAddressOfMemory();
};

// Copies [position, position + size) block by block through AcquireBlock.
void ReadThroughBlocks(CacheReaderBase& source, void* destination, size_t position, size_t size);

// A stream already in memory as a list of equal-sized blocks.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, size_t length, size_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }
    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    std::string GetName() const override { return "none"; }
    size_t GetLength() const override { return m_Length; }
    const void* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    size_t m_Length;
    size_t m_BlockSize;
};

enum { kMemoryCacheBlockSize = 256 };

// Reads one byte array in 256-byte blocks.
class MemoryCacheReader : public CacheReaderBase
{
public:
    explicit MemoryCacheReader(const MemoryStreamBytes& data) : m_Data(data.data()), m_Size(data.size()) {}
    // NAME is what error messages call the source: the file the bytes came from, where there is one.
    MemoryCacheReader(const uint8_t* data, size_t size, std::string name = "MemoryStream")
        : m_Data(data), m_Size(size), m_Name(std::move(name))
    {
    }
    void ReadDirect(void* destination, size_t position, size_t size) override;
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t) override { m_Acquired--; }
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    std::string GetName() const override { return m_Name; }
    size_t GetLength() const override { return m_Size; }
    const void* GetAddressOfMemory() override { return m_Data; }
    int GetAcquiredCount() const { return m_Acquired; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    std::string m_Name = "MemoryStream";
    int m_Acquired = 0;
};

// Writes into one growable byte array in 256-byte blocks.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(MemoryStreamBytes& data) : m_Data(data) {}
    bool FinishWriting(size_t finalSize) override;
    void AcquireBlock(size_t block, uint8_t** start, uint8_t** end) override;
    void ReleaseBlock(size_t) override { m_Acquired--; }
    size_t GetBlockSize() const override { return kMemoryCacheBlockSize; }
    std::string GetName() const override { return "MemoryStream"; }
    size_t GetLength() const override { return m_Data.size(); }

private:
    MemoryStreamBytes& m_Data;
    int m_Acquired = 0;
};
