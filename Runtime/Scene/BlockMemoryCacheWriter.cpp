#include "Runtime/Scene/BlockMemoryCacheWriter.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
enum { kLabelBlockArray = 44 };
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label)
    : m_Size(0), m_LockedBlocks(0), m_Label(label), m_Blocks(STLAllocator<uint8_t*>(kLabelBlockArray))
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        FreeWithLabel(block, m_Label);
}

bool BlockMemoryCacheWriter::FinishWriting(size_t finalSize)
{
    m_Size = finalSize;
    const size_t keep = finalSize / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        FreeWithLabel(m_Blocks.back(), m_Label);
        m_Blocks.pop_back();
    }
    return true;
}

void BlockMemoryCacheWriter::AcquireBlock(size_t block, uint8_t** start, uint8_t** end)
{
    while (m_Blocks.size() < block + 1)
    {
        uint8_t* memory = static_cast<uint8_t*>(AllocateWithLabel(kBlockSize, 16, m_Label, 0, __FILE__, __LINE__));
        if (memory == nullptr)
        {
            *start = *end = nullptr;
            return;
        }
        m_Blocks.push_back(memory);
    }
    *start = m_Blocks[block];
    *end = *start + kBlockSize;
    ++m_LockedBlocks;
}

void BlockMemoryCacheWriter::ReleaseBlock(size_t)
{
    --m_LockedBlocks;
}
