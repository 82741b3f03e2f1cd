#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"

#include <cstdlib>
#include <cstring>

#include "base/Logging.h"

ASmallMemoryPool::ASmallMemoryPool(size_t nMinSize, size_t nMaxSize, size_t nCacheLimit)
    : m_nMinSize(nMinSize), m_nMaxSize(nMaxSize), m_nCacheLimit(nCacheLimit)
{
    A_ASSERT(nMaxSize >= nMinSize);
    if (m_nMaxSize < m_nMinSize)
        m_nMaxSize = m_nMinSize;
    m_ClassSizes.push_back(m_nMinSize);
    double factor = 1.0;
    while (m_ClassSizes[m_ClassSizes.size() - 1] < m_nMaxSize)
    {
        factor *= 1.5;
        m_ClassSizes.push_back(static_cast<size_t>(static_cast<double>(m_nMinSize) * factor));
    }
    for (int i = 0; i < m_ClassSizes.size(); i++)
        m_FreeLists.push_back(new (a_Allocate(sizeof(PointerVector<void*>))) PointerVector<void*>());
}

ASmallMemoryPool::~ASmallMemoryPool()
{
    RecursiveMutexLocker lock(m_Lock);
    for (int i = 0; i < m_FreeLists.size(); i++)
    {
        PointerVector<void*>* list = m_FreeLists[i];
        for (int j = 0; j < list->size(); j++)
            std::free((*list)[j]);
        list->~PointerVector<void*>();
        a_Free(list);
    }
    m_FreeLists.Free();
    m_nCachedBytes = 0;
}

int ASmallMemoryPool::FindClass(size_t size) const
{
    int lo = 0;
    int hi = m_ClassSizes.size() - 1;
    while (lo < hi)
    {
        int mid = (lo + hi) / 2;
        if (m_ClassSizes[mid] >= size)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

void* ASmallMemoryPool::Allocate(size_t size)
{
    BlockHeader* h = nullptr;
    if (size > m_ClassSizes[m_ClassSizes.size() - 1])
    {
        h = static_cast<BlockHeader*>(std::malloc(size + sizeof(BlockHeader)));
        if (!h)
            return nullptr;
        h->iClass = -1;
    }
    else
    {
        int c = FindClass(size);
        {
            RecursiveMutexLocker lock(m_Lock);
            PointerVector<void*>* list = m_FreeLists[c];
            if (!list->empty())
            {
                h = static_cast<BlockHeader*>((*list)[list->size() - 1]);
                list->erase(list->size() - 1);
                m_nCachedBytes -= m_ClassSizes[c];
            }
        }
        if (!h)
        {
            h = static_cast<BlockHeader*>(std::malloc(m_ClassSizes[c] + sizeof(BlockHeader)));
            if (!h)
                return nullptr;
        }
        h->iClass = c;
    }
    h->dwState = kInUseWord;
    h->nRequested = size;
    return h + 1;
}

void ASmallMemoryPool::Free(void* p)
{
    if (!p)
        return;
    BlockHeader* h = static_cast<BlockHeader*>(p) - 1;
    if (h->dwState != kInUseWord)
    {
        // A block freed twice or not from a pool: memory is already corrupt, stop here.
        ErrorString(FormatString("ASmallMemoryPool::Free, block %p is not a live pool block", p));
        std::abort();
    }
    if (h->iClass < 0)
    {
        h->dwState = 0;
        std::free(h);
        return;
    }
    size_t classSize = m_ClassSizes[h->iClass];
    RecursiveMutexLocker lock(m_Lock);
    if (m_nCachedBytes < m_nCacheLimit)
    {
        h->dwState = kCachedWord;
        m_nCachedBytes += classSize;
        m_FreeLists[h->iClass]->push_back(h);
    }
    else
    {
        h->dwState = 0;
        std::free(h);
    }
}

void* ASmallMemoryPool::Reallocate(void* p, size_t size)
{
    if (!p)
        return Allocate(size);
    if (size == 0)
    {
        Free(p);
        return nullptr;
    }
    BlockHeader* h = static_cast<BlockHeader*>(p) - 1;
    if (h->iClass >= 0 && m_ClassSizes[h->iClass] >= size)
    {
        h->nRequested = size;
        return p;
    }
    void* pNew = Allocate(size);
    if (!pNew)
        return nullptr;
    std::memcpy(pNew, p, h->nRequested < size ? h->nRequested : size);
    Free(p);
    return pNew;
}

int ASmallMemoryPool::GetBlockClass(const void* p)
{
    return (static_cast<const BlockHeader*>(p) - 1)->iClass;
}

// The two process pools are never destroyed: static objects made before a pool's first use
// (a queue holding file buffers, a message holding octets) free into it at exit, after a pool
// destroyed in the reverse order of construction would be gone.
ASmallMemoryPool& af_GetFilePool()
{
    static ASmallMemoryPool* s_Pool = new ASmallMemoryPool(8192, 131072, 0x200000);
    return *s_Pool;
}

ASmallMemoryPool& a_GetCommonPool()
{
    static ASmallMemoryPool* s_Pool = new ASmallMemoryPool(64, 10240, 0x100000);
    return *s_Pool;
}

void* af_PoolAlloc(size_t size)
{
    return af_GetFilePool().Allocate(size);
}

void af_PoolFree(void* p)
{
    af_GetFilePool().Free(p);
}
