// General-purpose allocator over the system heap. Its own address table answers
// whether it owns a block, without asking the system heap about foreign pointers.
#pragma once
#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Memory/BaseAllocator.h"

// One bit per 16-byte step of address, in up to five 4-GiB windows.
class AllocationAddressTable
{
public:
    enum { kRegionCount = 5 };

    AllocationAddressTable();
    ~AllocationAddressTable();
    AllocationAddressTable(const AllocationAddressTable&) = delete;
    AllocationAddressTable& operator=(const AllocationAddressTable&) = delete;

    // False when the address lies in a sixth window or a node cannot be had.
    bool Register(const void* address);
    void Unregister(const void* address);
    bool Contains(const void* address) const;
    // True when a block in a new window could not be recorded.
    bool AllRegionsTaken() const;
    // Bytes of the nodes currently held.
    size_t NodeBytes() const { return m_NodeBytes; }

private:
    struct Level4 { uint64_t words[16]; uint64_t count; };
    struct Level3 { Level4* children[32]; uint64_t count; };
    struct Level2 { Level3* children[128]; uint64_t count; };
    struct Level1 { Level2* children[128]; uint64_t count; };
    struct Region { uint32_t tag; bool used; Level1* root; };

    const Region* FindRegion(uint32_t tag) const;

    Region m_Regions[kRegionCount];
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
