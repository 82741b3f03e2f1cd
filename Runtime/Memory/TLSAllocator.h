// Serves label "TempAlloc" from the calling thread's own StackAllocator, found
// through thread-local storage, so temporary memory needs no lock.
#pragma once
#include <atomic>

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/StackAllocator.h"

namespace TLSAllocatorDetail
{
// The process's one thread-local slot for the calling thread's allocator.
inline thread_local void* t_CurrentAllocator = nullptr;
}

template <class UnderlyingAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    enum { kMaxThreads = 128 };

    explicit TLSAllocator(const char* name);
    ~TLSAllocator() override;

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    bool IsActive() override { return GetCurrentAllocator() != nullptr; }
    bool CheckIntegrity() override { return true; }
    size_t UsedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t ReservedBytes() const override;
    size_t BlockSize(const void* block) override;
    const void* OwnsBlock(const void*) override { return nullptr; }
    void AttachThread(StackAllocator* stack) override;
    void DetachThread() override;
    void OnFrame(bool) override {}

    // Frees the block when the calling thread's stack or its overflow owns it.
    bool TryDeallocate(void* block);
    // The calling thread's allocator, or null when the thread has none.
    UnderlyingAllocator* GetCurrentAllocator() const { return static_cast<UnderlyingAllocator*>(TLSAllocatorDetail::t_CurrentAllocator); }

private:
    bool OwnedByCurrent(UnderlyingAllocator* stack, const void* block);

    std::atomic<UnderlyingAllocator*> m_ThreadTable[kMaxThreads];
};

extern template class TLSAllocator<StackAllocator>;
