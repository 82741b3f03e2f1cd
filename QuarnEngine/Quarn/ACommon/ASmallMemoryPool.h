#pragma once
// Recycles heap blocks by size class (each class 1.5 times the one before) so that code
// which allocates and frees buffers of similar sizes mostly reuses blocks. Every block
// carries a 16-byte header naming its class and proving it is live.
#include <cstddef>
#include <cstdint>

#include "QuarnEngine/Quarn/ACommon/PointerVector.h"
#include "QuarnEngine/Quarn/ACommon/RecursiveMutex.h"

class ASmallMemoryPool
{
public:
    enum : uint32_t
    {
        kInUseWord = 0x392362FA,
        kCachedWord = 0x4D23FABC,
    };

    ASmallMemoryPool(size_t nMinSize, size_t nMaxSize, size_t nCacheLimit);
    ~ASmallMemoryPool();
    ASmallMemoryPool(const ASmallMemoryPool&) = delete;
    ASmallMemoryPool& operator=(const ASmallMemoryPool&) = delete;

    void* Allocate(size_t size);
    void Free(void* p);
    void* Reallocate(void* p, size_t size);

    int GetClassCount() const { return m_ClassSizes.size(); }
    size_t GetClassSize(int i) const { return m_ClassSizes[i]; }
    size_t GetCachedBytes() const { return m_nCachedBytes; }
    size_t GetCacheLimit() const { return m_nCacheLimit; }
    // The size class of a live block, -1 for an oversize one.
    static int GetBlockClass(const void* p);

private:
    struct BlockHeader
    {
        int32_t iClass;
        uint32_t dwState;
        uint64_t nRequested;
    };
    static_assert(sizeof(BlockHeader) == 16, "pool block header is 16 bytes");

    int FindClass(size_t size) const;

    size_t m_nMinSize;
    size_t m_nMaxSize;
    size_t m_nCacheLimit;
    size_t m_nCachedBytes = 0;
    PointerVector<PointerVector<void*>*> m_FreeLists;
    PointerVector<size_t> m_ClassSizes;
    RecursiveMutex m_Lock;
};

// The file module's pool: whole-file reads, file images and task records.
ASmallMemoryPool& af_GetFilePool();
// The common pool behind the native octets.
ASmallMemoryPool& a_GetCommonPool();

void* af_PoolAlloc(size_t size);
void af_PoolFree(void* p);
