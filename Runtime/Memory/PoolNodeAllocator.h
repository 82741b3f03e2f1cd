/*
 * Allocation and freeing repeat one test on count and element size rather than recording a block's
 * source, so both must change together.
 */
#pragma once
// Allocator adapter for node containers: single nodes that fit a fixed-size block come from
// that block allocator, anything else from the general allocator.
#include <cstddef>
#include <new>

#include "Runtime/Memory/FixedSizeAllocator.h"

template <class T>
class PoolNodeAllocator
{
public:
    using value_type = T;
    explicit PoolNodeAllocator(FixedSizeAllocator* pool) : m_Pool(pool) {}
    // Containers rebind to their node type through this: the pool stays, sizeof(T) changes.
    template <class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other) : m_Pool(other.m_Pool)
    {
    }
    T* allocate(size_t n)
    {
        // With 64-byte blocks, one 48-byte node uses the pool; two nodes, or one of 80 bytes, use
        // operator new.
        void* p = n == 1 && sizeof(T) <= static_cast<size_t>(m_Pool->GetBlockSize()) ? m_Pool->AllocateBlock()
                                                                                      : ::operator new(n * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n)
    {
        if (n == 1 && sizeof(T) <= static_cast<size_t>(m_Pool->GetBlockSize()))
            m_Pool->Deallocate(p);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool == other.m_Pool;
    }
    template <class U>
    bool operator!=(const PoolNodeAllocator<U>& other) const
    {
        return m_Pool != other.m_Pool;
    }
    // Not owned, so it must outlive the containers; public because other instantiations read it.
    FixedSizeAllocator* m_Pool;
};
