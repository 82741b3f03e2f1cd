// Allocator adapter for standard containers: binds a container's storage to one
// memory label (alignment 16, options 0, freed under the same label).
#pragma once
#include <cstddef>
#include <new>
#include <string>

#include "Runtime/Memory/MemoryManager.h"

template <class T>
class STLAllocator
{
public:
    typedef T value_type;

    // Containers built without naming a label are charged to 55 "STL".
    STLAllocator() noexcept : m_Label(55) {}
    explicit STLAllocator(MemoryLabel label) noexcept : m_Label(label) {}
    template <class U>
    STLAllocator(const STLAllocator<U>& other) noexcept : m_Label(other.GetLabel()) {}

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            return nullptr;
        size_t alignment = alignof(T) > 16 ? alignof(T) : 16;
        return static_cast<T*>(MemoryManager::GetInstance().Allocate(count * sizeof(T), static_cast<int>(alignment),
                                                                     m_Label, 0, __FILE__, __LINE__));
    }

    void deallocate(T* block, size_t) noexcept { MemoryManager::GetInstance().Deallocate(block, m_Label); }

    MemoryLabel GetLabel() const { return m_Label; }

    template <class U>
    bool operator==(const STLAllocator<U>& other) const
    {
        return m_Label == other.GetLabel();
    }
    template <class U>
    bool operator!=(const STLAllocator<U>& other) const
    {
        return m_Label != other.GetLabel();
    }

private:
    MemoryLabel m_Label;
};

inline TempString MakeTempString()
{
    return TempString(STLAllocator<char>(79));
}

// printf into a temporary string; output beyond 10,240 bytes is cut.
TempString FormatTempString(const char* format, ...) __attribute__((format(printf, 1, 2)));
