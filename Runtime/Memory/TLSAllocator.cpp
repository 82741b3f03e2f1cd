/*
 * Forwards allocation calls to the stack allocator that AttachThread stored for the calling
 * thread. A thread without one gets null, 0 or false, and its Deallocate does nothing.
 * m_ThreadTable holds the same pointers where other threads can read them, to add up the byte
 * totals. AttachThread and DetachThread have to run on the thread that uses the stack, and
 * DetachThread also destroys it.
 */
#include "Runtime/Memory/TLSAllocator.h"

#include "Runtime/Memory/MemoryManager.h"
#include "base/Logging.h"

namespace
{
// Thread-local storage has one slot per process, so one instance is allowed.
std::atomic<int> g_TLSAllocatorInstances{0};
const MemoryLabel kStackObjectLabel = 6;
// Must equal the label StackAllocator overflows to, because OwnedByCurrent looks there for blocks
// that did not fit the stack.
const MemoryLabel kTlsOverflowLabel = 45;
}


template <class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::TLSAllocator(const char* name)
    : BaseAllocator(name)
{
    if (++g_TLSAllocatorInstances > 1)
        ReportLogMessage("Only one instance of the TLS allocator is allowed because of TLS implementation", 0,
                         __FILE__, __LINE__, kLogModeError, 0, 0);
    // Relaxed stores are enough, as no other thread can know the table during construction.
    for (auto& slot : m_ThreadTable)
        slot.store(nullptr, std::memory_order_relaxed);
}

template <class UnderlyingAllocator>
TLSAllocator<UnderlyingAllocator>::~TLSAllocator()
{
    --g_TLSAllocatorInstances;
}

template <class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::OwnedByCurrent(UnderlyingAllocator* stack, const void* block)
{
    if (stack->IsTopmost(block) || (!stack->IsEmpty() && stack->InBlock(block)))
        return true;
    BaseAllocator* overflow = MemoryManager::GetInstance().AllocatorForLabel(kTlsOverflowLabel);
    return overflow != nullptr && overflow->Contains(block);
}

template <class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Allocate(size_t size, int alignment)
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    // The qualified name calls the stack's function directly, without virtual dispatch.
    return stack ? stack->UnderlyingAllocator::Allocate(size, alignment) : nullptr;
}

template <class UnderlyingAllocator>
void* TLSAllocator<UnderlyingAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    if (stack == nullptr)
        return nullptr;
    // A block this thread does not own is left untouched, and the caller sees the same null as for
    // a failed allocation.
    if (block != nullptr && !OwnedByCurrent(stack, block))
        return nullptr;
    return stack->Reallocate(block, size, alignment);
}

template <class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::Deallocate(void* block)
{
    // Ownership is not tested here, so the block must come from this thread's stack or its
    // overflow. TryDeallocate is the variant that tests first.
    if (UnderlyingAllocator* stack = GetCurrentAllocator())
        stack->Deallocate(block);
}

template <class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::TryDeallocate(void* block)
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    if (stack == nullptr || !OwnedByCurrent(stack, block))
        return false;
    stack->UnderlyingAllocator::Deallocate(block);
    return true;
}

template <class UnderlyingAllocator>
bool TLSAllocator<UnderlyingAllocator>::Contains(const void* block)
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    return stack != nullptr && stack->Contains(block);
}

template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::UsedBytes() const
{
    size_t total = 0;
    for (const auto& slot : m_ThreadTable)
    {
        // The acquire load pairs with the exchange in AttachThread, so a stack found here is seen
        // fully constructed.
        if (UnderlyingAllocator* stack = slot.load(std::memory_order_acquire))
            total += stack->UsedBytes();
    }
    return total;
}

template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::UsedBytesWithOverhead() const
{
    size_t total = 0;
    for (const auto& slot : m_ThreadTable)
    {
        if (UnderlyingAllocator* stack = slot.load(std::memory_order_acquire))
            total += stack->UsedBytesWithOverhead();
    }
    return total;
}

template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::ReservedBytes() const
{
    size_t total = 0;
    for (const auto& slot : m_ThreadTable)
    {
        if (UnderlyingAllocator* stack = slot.load(std::memory_order_acquire))
            total += stack->ReservedBytes();
    }
    return total;
}

template <class UnderlyingAllocator>
size_t TLSAllocator<UnderlyingAllocator>::BlockSize(const void* block)
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    return stack ? stack->BlockSize(block) : 0;
}

template <class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::AttachThread(StackAllocator* stack)
{
    TLSAllocatorDetail::t_CurrentAllocator = stack;
    for (auto& slot : m_ThreadTable)
    {
        // A failed exchange writes the slot's current value into this variable, so it has to be
        // null again for each slot.
        UnderlyingAllocator* empty = nullptr;
        if (slot.compare_exchange_strong(empty, stack, std::memory_order_acq_rel))
            return;
    }
    // All slots taken: the stack works but is left out of the sums.
}

template <class UnderlyingAllocator>
void TLSAllocator<UnderlyingAllocator>::DetachThread()
{
    UnderlyingAllocator* stack = GetCurrentAllocator();
    if (stack == nullptr)
        return;
    // The thread's pointer and the table slot are cleared before the stack is destroyed, so later
    // calls on this thread and later sums no longer reach it.
    TLSAllocatorDetail::t_CurrentAllocator = nullptr;
    for (auto& slot : m_ThreadTable)
    {
        UnderlyingAllocator* expected = stack;
        if (slot.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel))
            break;
    }
    // The destructor call and the release are separate steps, so the object's memory must have
    // come from kStackObjectLabel.
    stack->~UnderlyingAllocator();
    FreeWithLabel(stack, kStackObjectLabel);
}

// The member definitions are in this source file, so another underlying type would need its own
// instantiation here.
template class TLSAllocator<StackAllocator>;
