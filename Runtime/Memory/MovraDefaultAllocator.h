// General-purpose allocator over the system heap. Its own address table answers
// whether it owns a block, without asking the system heap about foreign pointers.
//
// The common path takes no lock: the table's bits are set and cleared with atomic
// operations, its nodes and windows are made under a lock only when an address range is
// first used, and the counters are kept per thread group and added up when read.
#pragma once
#include <atomic>
#include <cstdint>

#include "Runtime/Concurrency/Mutex.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryLabel.h"

// The label entry points (MemoryManager.h): defined beside this allocator, whose common
// path they take inline.
void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line);
void FreeWithLabel(void* block, MemoryLabel label);

// One bit per 16-byte step of address. Five 4-GiB windows live inside the table; a
// system heap that spreads blocks wider (sanitizer run times do) gets further windows in a
// sorted side list, so no block is ever refused for where it lies.
//
// Lookups, setting and clearing bits run without a lock on any thread. Nodes, once made,
// stay linked until the table is destroyed: a reader walking without a lock must never step
// on a freed node. A leaf whose bits are all clear no longer counts as held (NodeBytes), and
// the next block in its range takes it up again.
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
    void Unregister(const void* address) { TryUnregister(address); }
    // Clears the address's bit; true when it was set, so exactly one of two racing callers wins.
    bool TryUnregister(const void* address);
    bool Contains(const void* address) const;
    // True once all five windows inside the table are taken.
    bool AllRegionsTaken() const;
    // Windows kept in the side list.
    size_t ExtraRegionCount() const;
    // Bytes of the nodes (and of the side list) currently held.
    size_t NodeBytes() const;

private:
    template <class> friend class MovraDefaultAllocator;

    // The allocator's paths: lookups answered from the per-thread cache where they can.
    std::atomic<uint64_t>* FindWord(uintptr_t p) const;
    bool SetBit(const void* address, bool* newExtraWindow);
    bool ClearBit(const void* address);
    bool SetBitSlow(uintptr_t p, bool* newExtraWindow);

    struct Level4
    {
        std::atomic<uint64_t> words[16]; // 32 bits used in each
        Level4* nextLeaf;                // every leaf, for NodeBytes
    };
    struct Level3 { std::atomic<Level4*> children[32]; uint64_t count; };
    struct Level2 { std::atomic<Level3*> children[128]; uint64_t count; };
    struct Level1 { std::atomic<Level2*> children[128]; uint64_t count; };
    struct Region
    {
        std::atomic<uint64_t> key; // 0 while free, else kRegionUsed | tag
        std::atomic<Level1*> root;
    };
    // Extra windows sorted by tag; replaced whole when one is added, the old list kept
    // (readers may still be in it) until the table is destroyed.
    struct ExtraList
    {
        ExtraList* retired;
        size_t count;
        Region* regions[1];
    };
    static constexpr uint64_t kRegionUsed = uint64_t(1) << 32;

    const Region* FindRegion(uint32_t tag) const;
    Level3* FindLevel3Slow(uintptr_t p) const;
    std::atomic<uint64_t>* MakeWord(uintptr_t p, bool& extra);
    Region* TakeRegion(uint32_t tag, bool& extra);
    static size_t ExtraListBytes(size_t count);
    static void FreeRegion(Region& region);

    // Tells tables apart in the per-thread lookup cache; never reused.
    const uint64_t m_Identity;
    Region m_Regions[kRegionCount];
    std::atomic<ExtraList*> m_Extra;
    std::atomic<Level4*> m_Leaves;
    // Levels 1 to 3, extra windows and the current side list; leaves are counted when read.
    std::atomic<size_t> m_FixedNodeBytes;
    Mutex m_GrowMutex;
};

// Threads that count on stripes of their own (see MovraDefaultAllocator::Stripe).
enum { kCounterStripes = 32 };
static_assert(kCounterStripes < 64, "the stripes and the shared one are bits of one 64-bit mask");

template <class LLAllocator>
class MovraDefaultAllocator final : public BaseAllocator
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

    // Frees the block when this allocator owns it; false (and nothing done) otherwise.
    bool TryDeallocate(void* block);

    size_t UsedBytes() const override;
    size_t UsedBytesWithOverhead() const override;
    size_t ReservedBytes() const override;
    // Exact while one thread allocates. With several threads the counters are not one
    // shared figure: a maximum that came and went between two reads, reached while the
    // threads' views of each other were stale, may be missed; every total that a read
    // of the figures has seen is kept.
    size_t PeakBytes() const override;
    size_t OverheadBytes() const override;
    uint32_t LiveBlockCount() const override;

private:
    friend void* AllocateWithLabel(size_t, int, MemoryLabel, int, const char*, int);
    friend void FreeWithLabel(void*, MemoryLabel);

    // The bodies of Allocate and TryDeallocate, inlined into them and into the entry points.
    [[gnu::always_inline]] inline void* AllocateInline(size_t size, int alignment);
    [[gnu::always_inline]] inline bool TryDeallocateInline(void* block);

    // Header and bookkeeping charged per live block.
    enum { kBlockOverhead = 19 };

    // Used bytes and live blocks counted by the thread that holds the stripe. A stripe
    // can go negative when its thread frees blocks other threads made; the sum is what
    // counts. Each thread holds one stripe of its own (plain stores, no locked
    // instruction); threads beyond the stripes, and threads that are ending, share the
    // last one with atomic adds.
    struct alignas(64) Stripe
    {
        std::atomic<int64_t> used{0};
        std::atomic<int64_t> count{0};
        // The other stripes' used bytes when this stripe last added them up.
        std::atomic<int64_t> others{kUnknownOthers};
    };
    static constexpr int64_t kUnknownOthers = INT64_MAX / 4;

    struct Totals { int64_t used; int64_t count; };

    void MarkStripeInUse(uint32_t stripe);
    void CountAllocation(size_t size);
    void CountDeallocation(size_t size);
    // Counting on the shared stripe, or before the thread has one.
    void CountOnSharedOrNewStripe(int64_t size, int64_t blocks);
    void RaisePeak(Stripe& stripe, bool shared);
    Totals Sum() const;
    bool RegisterBlock(void* block);

    Stripe m_Stripes[kCounterStripes + 1];
    std::atomic<uint64_t> m_StripesInUse;
    mutable std::atomic<int64_t> m_Peak;
    AllocationAddressTable m_AddressTable;
};

class LowLevelAllocator;
extern template class MovraDefaultAllocator<LowLevelAllocator>;
