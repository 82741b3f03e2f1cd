/*
 * Serves a file as fixed-size blocks held in a map keyed by block number. Each AcquireBlock adds a
 * hold and a fresh use stamp, and needs one matching ReleaseBlock; only blocks without holds can
 * be evicted. ReadDirect goes straight to the file and leaves the cache alone. The file size is
 * measured once, in the constructor, and bounds all later reads.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

namespace
{
enum { kLabelFile = 44 };
}

// A block size of 0 becomes 1, so GetBlockSize never returns 0. A file that cannot be measured
// counts as empty.
FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t maxCachedBlocks)
    : m_BlockSize(blockSize ? blockSize : 1), m_MaxCachedBlocks(maxCachedBlocks), m_FileSize(0),
      m_Path(MakeAbsolutePath(path))
{
    const int64_t size = GetFileSize(m_Path);
    m_FileSize = size > 0 ? static_cast<size_t>(size) : 0;
    if (!m_File.Open(m_Path, kFileReadMode, kFileOpenSilent))
        ErrorStringMsg("Could not open file %s for read", m_Path.c_str());
}

FileCacherRead::~FileCacherRead()
{
    // Held blocks are freed as well, so pointers from AcquireBlock must not be used after this.
    for (auto& entry : m_Blocks)
        FreeWithLabel(entry.second.data, kLabelFile);
    m_Blocks.clear();
    m_File.Close();
}

void FileCacherRead::EvictOne()
{
    // A linear scan finds the lowest stamp among blocks with no holds; stamps come from a rising
    // counter, so the lowest is the least recently acquired.
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
    {
        if (it->second.acquired == 0 && (victim == m_Blocks.end() || it->second.stamp < victim->second.stamp))
            victim = it;
    }
    // Every cached block is held: the cache stays over its maximum until they are released.
    if (victim == m_Blocks.end())
        return;
    FreeWithLabel(victim->second.data, kLabelFile);
    m_Blocks.erase(victim);
}

void FileCacherRead::AcquireBlock(size_t block, uint8_t** start, uint8_t** end)
{
    // With a 10-byte file and 4-byte blocks, block 2 starts at 8 and has 2 valid bytes; block 3
    // starts at 12 and has none, so its start equals its end.
    const size_t offset = block * m_BlockSize;
    // Never hand out a block at or past the end of the file.
    const size_t valid = offset < m_FileSize ? std::min(m_BlockSize, m_FileSize - offset) : 0;
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        if (m_Blocks.size() >= m_MaxCachedBlocks)
            EvictOne();
        uint8_t* data = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, kLabelFile, 0, __FILE__, __LINE__));
        // No entry is made and no hold is taken here, so a ReleaseBlock for this block finds
        // nothing, unlike after a successful call.
        if (data == nullptr)
        {
            *start = *end = nullptr;
            return;
        }
        // A file that shrank since it was measured leaves zeros, never stale memory.
        const size_t got = valid >= 1 ? m_File.Read(static_cast<int64_t>(offset), data, valid) : 0;
        if (got < valid)
            memset(data + got, 0, valid - got);
        it = m_Blocks.emplace(block, CachedBlock{data, 0, 0}).first;
    }
    it->second.stamp = ++m_UseCounter;
    it->second.acquired++;
    *start = it->second.data;
    *end = *start + valid;
}

void FileCacherRead::ReleaseBlock(size_t block)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
        return;
    // Brings an overfull cache back down. With a maximum of 2 and three blocks held, the first one
    // to lose its last hold is evicted here.
    if (--it->second.acquired == 0 && m_Blocks.size() > m_MaxCachedBlocks)
        EvictOne();
}

void FileCacherRead::ReadDirect(void* destination, size_t position, size_t size)
{
    // The first test keeps the unsigned subtraction from wrapping when the position lies past the
    // end.
    if (position > m_FileSize || m_FileSize - position < size)
        MOVRA_REPORT("m_FileSize - position < size", kLogModeError | kLogModeFatal | kLogModeReportBug, 0);
    const size_t got = m_File.Read(static_cast<int64_t>(position), destination, size);
    if (got < size)
        memset(static_cast<uint8_t*>(destination) + got, 0, size - got);
}
