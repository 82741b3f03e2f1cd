// The memory manager: maps every memory label to the allocator that serves it and
// routes each allocation, reallocation and free there; gives each thread its
// temporary stack; reports running out of memory with an overview of all allocators.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "Runtime/Memory/MemoryLabel.h"

class BaseAllocator;
class StackAllocator;
template <class T> class TLSAllocator;
template <class T> class DynamicHeapAllocator;
class LowLevelAllocator;
template <class T> class STLAllocator;
template <class T> class MovraDefaultAllocator;
class IphoneNewLabelAllocator;

// Temporary text whose storage uses label 79 "TempAlloc" (see STLAllocator.h).
typedef std::basic_string<char, std::char_traits<char>, STLAllocator<char>> TempString;

// Options bit 0: the call may fail quietly (null without a report).
enum { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

class MemoryManager
{
public:
    enum { kMaxAllocators = 16 };

    static MemoryManager& GetInstance()
    {
        return s_Instance ? *s_Instance : CreateInstance();
    }

    void* Allocate(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* block, size_t size, int alignment, MemoryLabel label, int options, const char* file,
                     int line);
    void Deallocate(void* block, MemoryLabel label);

    BaseAllocator* AllocatorForLabel(MemoryLabel label);
    BaseAllocator* FindAllocatorContaining(const void* block);

    void AttachCurrentThread(size_t blockSize);
    void DetachCurrentThread();
    void ResizeThreadTempBlock(size_t size);
    void NotifyFrame(bool atExit);

    size_t GetTotalUsedBytes();
    size_t GetTotalReservedBytes();
    size_t GetTotalUnusedReservedBytes();

    void OnCollectorScanBegin() {}
    void OnCollectorScanEnd() {}

    void ReportOutOfMemory(size_t size, int alignment, MemoryLabel label, int line, const char* file);
    // Appends the "Memory overview" lines of every registered allocator.
    void PrintOverview(TempString& text);

    // Routes a label above the built-in ones to an allocator the caller owns;
    // false when the label is built in or the map is full.
    bool SetCustomLabelAllocator(MemoryLabel label, BaseAllocator* allocator);

    // The default allocator that serves a label while the manager is active, else null:
    // the entry points send such labels straight to it.
    MovraDefaultAllocator<LowLevelAllocator>* DefaultAllocatorForLabel(MemoryLabel label) const
    {
        return m_IsActive && static_cast<unsigned>(label) < kMemoryLabelCount ? m_DefaultAllocatorMap[label] : nullptr;
    }

    bool IsActive() const { return m_IsActive; }
    bool AllocatorsCreated() const { return m_AllocatorsCreated; }
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocator(int index) const;
    BaseAllocator* GetFallbackAllocator() const;
    TLSAllocator<StackAllocator>* GetThreadAllocator() const { return m_ThreadAllocator; }

    // Alignment as the allocators see it: a multiple of 16.
    // To the next multiple of 16; 0 stays 0 (each allocator gives its own least alignment).
    static int RaiseAlignment(int alignment)
    {
        if (alignment < 0)
            return 16;
        return (alignment + 15) & ~15;
    }

private:
    MemoryManager();
    static MemoryManager& CreateInstance();
    static inline MemoryManager* s_Instance = nullptr;

    void CreateAllocators();
    void RegisterAllocator(BaseAllocator* allocator);
    void FreeByOwner(void* block, MemoryLabel label);

    int m_NumAllocators;
    BaseAllocator* m_Allocators[kMaxAllocators];
    TLSAllocator<StackAllocator>* m_ThreadAllocator;
    DynamicHeapAllocator<LowLevelAllocator>* m_FallbackAllocator;
    BaseAllocator* m_AllocatorMap[kMemoryLabelCount];
    // The global operators' allocator: its frees look the block up once, not once to find
    // the owner and again to erase it.
    IphoneNewLabelAllocator* m_NewDeleteAllocator;
    // The entries of m_AllocatorMap that are default allocators, else null.
    MovraDefaultAllocator<LowLevelAllocator>* m_DefaultAllocatorMap[kMemoryLabelCount];
    // Custom labels in ascending order.
    enum { kMaxCustomLabels = 32 };
    struct CustomLabel
    {
        MemoryLabel label;
        BaseAllocator* allocator;
    };
    CustomLabel m_CustomLabels[kMaxCustomLabels];
    int m_NumCustomLabels;
    bool m_AllocatorsCreated;
    bool m_IsActive;
};

// Free entry points: every engine allocation and free goes through these.
void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options = 0, const char* file = "",
                        int line = 0);
void* AllocateWithLabelStruct(size_t size, MemoryLabel label, bool ignored, int alignment, const char* file, int line);
void* ReallocateWithLabel(void* block, size_t size, int alignment, MemoryLabel label, int options = 0,
                          const char* file = "", int line = 0);
void FreeWithLabel(void* block, MemoryLabel label);
void FreeWithLabelNoResult(void* block, MemoryLabel label);
void FreeTempThreadMemory(void* block);
void InitializeThreadMemory();
void CleanupThreadMemory();

// Per-thread set-up and clean-up for the thread start routine.
void MemoryManagerThreadInitialize();
void MemoryManagerThreadCleanup();

// External allocations (graphics memory) by address, to catch double registration.
void RegisterAllocationSite(const void* address, size_t size, const void* owner, const char* file, int line);
void UnregisterAllocationSite(const void* address);
bool IsAllocationSiteRegistered(const void* address);
// The registered size, 0 when the address has no record.
size_t GetAllocationSiteSize(const void* address);

// Allocation with the caller's source location.
#define MOVRA_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (align), (label), 0, __FILE__, __LINE__)
#define MOVRA_MALLOC(label, size) MOVRA_MALLOC_ALIGNED(label, size, 16)
#define MOVRA_REALLOC(label, block, size) ReallocateWithLabel((block), (size), 16, (label), 0, __FILE__, __LINE__)
#define MOVRA_FREE(label, block) FreeWithLabel((block), (label))

// Constructs an object in memory of the label; null when the memory cannot be had.
template <class T, class... Args>
T* NewWithLabel(MemoryLabel label, const char* file, int line, Args&&... args)
{
    void* memory = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, 0, file, line);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <class T>
void DeleteWithLabel(T* object, MemoryLabel label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}
