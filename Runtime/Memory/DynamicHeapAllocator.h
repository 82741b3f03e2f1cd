// Allocator over pools managed by the TLSF pool, with a list of large blocks for
// requests no pool can hold. Pools come on demand and go with their last block.
#pragma once
#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/TlsfPool.h"

template <class LLAllocator>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    DynamicHeapAllocator(size_t poolSize, size_t sizeThreshold, bool threadSafe, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool CheckIntegrity() override;
    bool Verify() override { return true; }
    void CountFreeBlocksBySize(uint32_t* counts, int n) override;
    void CountUsedBlocksBySize(uint32_t* counts, int n) override;
    size_t BlockSize(const void* block) override;
    const void* OwnsBlock(const void* block) override { return block; }

    // Sum of tlsf_check over every pool: 0 when all pools are consistent.
    int CheckPools();
    int GetPoolCount() const;
    int GetLargeBlockCount() const;

private:
    enum { kBlockOverhead = 19 };

    struct PoolElement
    {
        PoolElement* prev;
        PoolElement* next;
        tlsf_t tlsf;
        char* memory;
        uint32_t size;
        uint32_t allocationCount;
        uint32_t allocationBytes;
    };
    struct PoolList
    {
        PoolElement* front;
        PoolElement* back;
    };
    struct LargeAllocation
    {
        LargeAllocation* next;
        void* memory;
        void* block;
        size_t size;
    };

    // Takes the mutex when the allocator is thread-safe, for a whole operation.
    class OperationLock
    {
    public:
        explicit OperationLock(DynamicHeapAllocator& owner) : m_Mutex(owner.m_ThreadSafe ? &owner.m_Mutex : nullptr)
        {
            if (m_Mutex)
                m_Mutex->Lock();
        }
        ~OperationLock()
        {
            if (m_Mutex)
                m_Mutex->Unlock();
        }

    private:
        Mutex* m_Mutex;
    };

    PoolElement* FindPoolFor(const void* raw, PoolList** owner);
    void Unlink(PoolList& list, PoolElement* pool);
    void PushFront(PoolList& list, PoolElement* pool);
    void* AllocateFromPools(PoolList& list, size_t size, size_t request);
    void WalkAllPools(tlsf_walker walker, void* user);

    size_t m_SizeThreshold;
    PoolList m_PoolLists[2];
    Mutex m_Mutex;
    bool m_ThreadSafe;
    size_t m_PoolSize;
    LargeAllocation* m_LargeAllocations;
};

class LowLevelAllocator;
extern template class DynamicHeapAllocator<LowLevelAllocator>;
