// General-purpose allocator over the system heap. Its own address table answers
// whether it owns a block, without asking the system heap about foreign pointers.
#pragma once
#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Memory/BaseAllocator.h"

// One bit per 16-byte step of address. Five 4-GiB windows live inside the table; a
// system heap that spreads blocks wider (sanitizer run times do) gets further windows in a
// sorted side list, so no block is ever refused for where it lies.
class AllocationAddressTable
{
public:
    enum { kRegionCount = 5 };

    AllocationAddressTable();
    ~AllocationAddressTable();
    AllocationAddressTable(const AllocationAddressTable&) = delete;
    AllocationAddressTable& operator=(const AllocationAddressTable&) = delete;

    // False only when a node cannot be had. *newExtraWindow (when given) tells whether the
    // address opened a window beyond the five inside the table.
    bool Register(const void* address, bool* newExtraWindow = nullptr);
    void Unregister(const void* address);
    bool Contains(const void* address) const;
    // True once all five windows inside the table are taken.
    bool AllRegionsTaken() const;
    // Windows kept in the side list.
    size_t ExtraRegionCount() const { return m_ExtraCount; }
    // Bytes of the nodes (and of the side list) currently held.
    size_t NodeBytes() const { return m_NodeBytes; }

private:
    struct Level4 { uint64_t words[16]; uint64_t count; };
    struct Level3 { Level4* children[32]; uint64_t count; };
    struct Level2 { Level3* children[128]; uint64_t count; };
    struct Level1 { Level2* children[128]; uint64_t count; };
    struct Region { uint32_t tag; bool used; Level1* root; };

    const Region* FindRegion(uint32_t tag) const;
    Region* TakeRegion(uint32_t tag, bool& extra);
    static void FreeRegion(Region& region);

    Region m_Regions[kRegionCount];
    Region* m_Extra;          // sorted by tag
    size_t m_ExtraCount;
    size_t m_ExtraCapacity;
    size_t m_NodeBytes;
};

template <class LLAllocator>
class MovraDefaultAllocator : public BaseAllocator
{
public:
    explicit MovraDefaultAllocator(const char* name);
    ~MovraDefaultAllocator() override {}

    void* Allocate(size_t size, int alignment) override;
    void* Reallocate(void* block, size_t size, int alignment) override;
    void Deallocate(void* block) override;
    bool Contains(const void* block) override;
    size_t BlockSize(const void* block) override;
    const void* OwnsBlock(const void* block) override { return block; }

private:
    // Header and bookkeeping charged per live block.
    enum { kBlockOverhead = 19 };

    bool RegisterBlock(void* block, size_t size);
    void UnregisterBlock(void* block, size_t size);

    AllocationAddressTable m_AddressTable;
    Mutex m_Mutex;
};

class LowLevelAllocator;
extern template class MovraDefaultAllocator<LowLevelAllocator>;
