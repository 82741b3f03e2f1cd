#include <cstddef>
#include <new>
#include "Runtime/Memory/MemoryManager.h"

// The label of untagged allocations ("NewDelete").
static const MemoryLabel kNewDeleteLabel = 2;

// Replacements of the global allocation operators: untagged allocations are
// charged to label 2 "NewDelete". After the out-of-memory report the plain forms
// throw std::bad_alloc, as every caller of new may rely on a non-null answer; the
// nothrow forms answer null.

void* operator new(size_t size)
{
    if (size == 0)
        size = 4;
    void* block = MemoryManager::GetInstance().Allocate(size, 16, kNewDeleteLabel, 0, "Overloaded New", 0);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](size_t size)
{
    if (size == 0)
        size = 4;
    void* block = MemoryManager::GetInstance().Allocate(size, 16, kNewDeleteLabel, 0, "Overloaded New[]", 0);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManager::GetInstance().Allocate(size, 16, kNewDeleteLabel, 0, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return MemoryManager::GetInstance().Allocate(size, 16, kNewDeleteLabel, 0, "Overloaded New[]", 0);
}

void operator delete(void* block) noexcept
{
    if (block != nullptr)
        MemoryManager::GetInstance().Deallocate(block, kNewDeleteLabel);
}

void operator delete[](void* block) noexcept
{
    if (block != nullptr)
        MemoryManager::GetInstance().Deallocate(block, kNewDeleteLabel);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, size_t) noexcept
{
    operator delete[](block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    operator delete(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    operator delete[](block);
}
