#include "Runtime/Memory/MovraDefaultAllocator.h"

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <cstring>
#include <new>
#include <type_traits>
#include <sys/single_threaded.h>

#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPoisoning.h"
#include "base/Logging.h"

namespace MovraDefaultAllocatorDetail
{
template <class Node>
Node* NewNode()
{
    void* memory = LowLevelAllocator::LowLevelCalloc(1, sizeof(Node));
    return memory != nullptr ? new (memory) Node() : nullptr;
}

// Reported once per process: the address table grows past its five windows. A warning, not
// an error: the side list tracks the blocks of further windows like any others.
void ReportExtraAddressWindow()
{
    static std::atomic<bool> reported{false};
    if (reported.exchange(true))
        return;
    ReportLogMessage("Using memoryadresses from more that 16GB of memory", 0, __FILE__, __LINE__, kLogModeWarning, 0, 0);
}

inline size_t BlockAlignment(int alignment)
{
    // The address table works in 16-byte steps, so blocks are at least 16-aligned.
    return alignment < 16 ? 16 : static_cast<size_t>(alignment);
}

inline uint64_t BitOf(uintptr_t p)
{
    return uint64_t(1) << ((p >> 4) & 31);
}

// Read-modify-write of a table word. While the process has one thread (the C library
// clears the flag before a second thread can start) no locked instruction is needed.
inline uint64_t SetWordBits(std::atomic<uint64_t>& word, uint64_t bits)
{
    if (__libc_single_threaded)
    {
        uint64_t old = word.load(std::memory_order_relaxed);
        word.store(old | bits, std::memory_order_relaxed);
        return old;
    }
    return word.fetch_or(bits, std::memory_order_relaxed);
}

std::atomic<uint64_t> g_NextAddressTableIdentity{1};

// The allocator's per-thread state sits in the static TLS block: the library is always loaded
// with the program, and the default model's lookup call would cost more than the work it guards.
#define MOVRA_ALLOCATOR_TLS __attribute__((tls_model("initial-exec")))

// The level-3 node (256 KiB of address) each thread last looked up, and in which table:
// runs of blocks from one heap region skip the upper levels. Nodes stay until their table
// is destroyed, and identities are never reused, so a hit is always a live node.
struct LastLevel3Lookup
{
    uint64_t table;
    uintptr_t range;
    void* node;
};
MOVRA_ALLOCATOR_TLS thread_local LastLevel3Lookup t_LastLevel3{0, 0, nullptr};

// Clears one bit and tells whether it was set: one locked bit-test-and-reset where the
// compiler would otherwise loop on a compare-and-swap.
inline bool TestAndClearBit(std::atomic<uint64_t>& word, unsigned index)
{
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
    static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t), "a plain word underneath");
    bool wasSet;
    __asm__ __volatile__("lock btrq %2, %0"
                         : "+m"(*reinterpret_cast<uint64_t*>(&word)), "=@ccc"(wasSet)
                         : "r"(static_cast<uint64_t>(index))
                         : "memory");
    return wasSet;
#else
    uint64_t bit = uint64_t(1) << index;
    return (word.fetch_and(~bit, std::memory_order_relaxed) & bit) != 0;
#endif
}

// Counter stripes are leased to threads: a thread takes a free one when it first counts and
// gives it back when it ends, so that a stripe has one writer at a time. The lease's hand-over
// (release, then acquire by the next holder) carries the stripe's figures along.
const uint32_t kSharedCounterStripe = kCounterStripes;
std::atomic<uint64_t> g_FreeCounterStripes{kCounterStripes >= 64 ? ~uint64_t(0) : (uint64_t(1) << kCounterStripes) - 1};
MOVRA_ALLOCATOR_TLS thread_local uint32_t t_CounterStripe = 0; // 0 before the thread first counts; else stripe + 1

struct CounterStripeLease
{
    uint32_t stripe = kSharedCounterStripe;
    ~CounterStripeLease()
    {
        // Whatever the ending thread still frees goes to the shared stripe.
        t_CounterStripe = kSharedCounterStripe + 1;
        if (stripe != kSharedCounterStripe)
            g_FreeCounterStripes.fetch_or(uint64_t(1) << stripe, std::memory_order_release);
    }
};

[[gnu::noinline]] uint32_t LeaseCounterStripe()
{
    uint64_t free = g_FreeCounterStripes.load(std::memory_order_relaxed);
    uint32_t stripe = kSharedCounterStripe;
    while (free != 0)
    {
        uint32_t candidate = static_cast<uint32_t>(__builtin_ctzll(free));
        if (g_FreeCounterStripes.compare_exchange_weak(free, free & ~(uint64_t(1) << candidate),
                                                       std::memory_order_acquire, std::memory_order_relaxed))
        {
            stripe = candidate;
            break;
        }
    }
    if (stripe != kSharedCounterStripe)
    {
        static thread_local CounterStripeLease lease;
        lease.stripe = stripe;
    }
    t_CounterStripe = stripe + 1;
    return stripe;
}

// Adds to a stripe: its holder alone writes it, unless it is the shared one.
inline void AddToStripe(std::atomic<int64_t>& figure, int64_t delta, bool shared)
{
    if (shared && !__libc_single_threaded)
        figure.fetch_add(delta, std::memory_order_relaxed);
    else
        figure.store(figure.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Each thread keeps the system-heap memory of the small blocks it frees, per 16-byte size
// class, and hands it out again before asking the system heap: the common allocate and
// free are a list pop and push. The memory is the system heap's own (from LowLevelMalloc,
// its recorded size the class's), so any thread may later give it back. Under the
// sanitizers the cache is off: their heap must see every free to catch a use after it.
#if defined(MOVRA_MEMORY_POISONING) || defined(__SANITIZE_THREAD__)
constexpr bool kThreadBlockCache = false;
#else
constexpr bool kThreadBlockCache = true;
#endif
constexpr size_t kCacheStep = 16;
// Raw sizes up to 72 steps: a 1-KiB block with its header and 16-byte alignment fits.
constexpr size_t kCacheClasses = 72;
constexpr uint32_t kCacheBlocksPerClass = 64;
constexpr size_t kCacheBytesPerThread = size_t(1) << 20;

struct CachedBlock
{
    CachedBlock* next;
};

struct ThreadBlockCache
{
    CachedBlock* heads[kCacheClasses];
    uint32_t counts[kCacheClasses];
    size_t bytes;
    // 0 until the thread first keeps a block, 1 while it keeps them, 2 once it is ending.
    uint32_t state;
};
constinit MOVRA_ALLOCATOR_TLS thread_local ThreadBlockCache t_BlockCache{};

// The class whose memory serves a raw size; kCacheClasses when too big to keep.
inline size_t CacheClassOf(size_t rawSize)
{
    size_t index = (rawSize + kCacheStep - 1) / kCacheStep;
    return index < kCacheClasses ? index : kCacheClasses;
}

// The size LowLevelMalloc recorded at the start of its header: the memory's usable size.
inline size_t RecordedLowLevelSize(const void* raw)
{
    uint64_t recorded;
    memcpy(&recorded, static_cast<const char*>(raw) - LowLevelAllocator::kHeaderSize, sizeof(recorded));
    return static_cast<size_t>(recorded);
}

void ReleaseThreadBlockCache()
{
    ThreadBlockCache& cache = t_BlockCache;
    for (size_t i = 0; i < kCacheClasses; ++i)
    {
        CachedBlock* block = cache.heads[i];
        while (block != nullptr)
        {
            CachedBlock* next = block->next;
            LowLevelAllocator::FreeAligned16(block);
            block = next;
        }
        cache.heads[i] = nullptr;
        cache.counts[i] = 0;
    }
    cache.bytes = 0;
}

struct ThreadBlockCacheRelease
{
    ~ThreadBlockCacheRelease()
    {
        ReleaseThreadBlockCache();
        // Whatever the ending thread frees from now on goes straight to the system heap.
        t_BlockCache.state = 2;
    }
};

[[gnu::noinline]] void StartThreadBlockCache()
{
    static thread_local ThreadBlockCacheRelease release;
    (void)&release;
    t_BlockCache.state = 1;
}

// Raw memory for a raw size: a kept block of its class, else a new one of the class's full
// size (so that any later request of the class fits in it).
[[gnu::always_inline]] inline void* TakeRawBlock(size_t rawSize)
{
    size_t index = CacheClassOf(rawSize);
    if (index == kCacheClasses)
        return LowLevelAllocator::LowLevelMalloc(rawSize);
    ThreadBlockCache& cache = t_BlockCache;
    CachedBlock* block = cache.heads[index];
    if (block == nullptr)
        return LowLevelAllocator::LowLevelMalloc(index * kCacheStep);
    cache.heads[index] = block->next;
    cache.counts[index] -= 1;
    cache.bytes -= index * kCacheStep;
    return block;
}

// Keeps the raw memory of a freed block when its class has room; else frees it.
[[gnu::always_inline]] inline void GiveRawBlock(void* raw)
{
    ThreadBlockCache& cache = t_BlockCache;
    if (cache.state != 1)
    {
        if (cache.state != 0)
        {
            LowLevelAllocator::FreeAligned16(raw);
            return;
        }
        StartThreadBlockCache();
    }
    // Memory of a class has exactly the class's size recorded; resized memory may not.
    size_t recorded = RecordedLowLevelSize(raw);
    size_t index = recorded / kCacheStep;
    if (recorded % kCacheStep != 0 || index == 0 || index >= kCacheClasses ||
        cache.counts[index] >= kCacheBlocksPerClass || cache.bytes + recorded > kCacheBytesPerThread)
    {
        LowLevelAllocator::FreeAligned16(raw);
        return;
    }
    CachedBlock* block = static_cast<CachedBlock*>(raw);
    block->next = cache.heads[index];
    cache.heads[index] = block;
    cache.counts[index] += 1;
    cache.bytes += recorded;
}
}

// The per-thread cache holds the system heap's memory, so it serves the allocator over it only.
template <class LLAllocator>
constexpr bool kUsesThreadBlockCache =
    MovraDefaultAllocatorDetail::kThreadBlockCache && std::is_same_v<LLAllocator, LowLevelAllocator>;

static_assert(sizeof(std::atomic<uint64_t>) == 8 && sizeof(std::atomic<void*>) == 8,
              "the table's node sizes count in 8-byte entries");

AllocationAddressTable::AllocationAddressTable()
    : m_Identity(MovraDefaultAllocatorDetail::g_NextAddressTableIdentity.fetch_add(1, std::memory_order_relaxed))
    , m_Extra(nullptr), m_Leaves(nullptr), m_FixedNodeBytes(0)
{
    for (Region& region : m_Regions)
    {
        region.key.store(0, std::memory_order_relaxed);
        region.root.store(nullptr, std::memory_order_relaxed);
    }
}

void AllocationAddressTable::FreeRegion(Region& region)
{
    Level1* l1 = region.root.load(std::memory_order_relaxed);
    if (l1 != nullptr)
    {
        for (std::atomic<Level2*>& c2 : l1->children)
        {
            Level2* l2 = c2.load(std::memory_order_relaxed);
            if (l2 == nullptr)
                continue;
            for (std::atomic<Level3*>& c3 : l2->children)
            {
                Level3* l3 = c3.load(std::memory_order_relaxed);
                if (l3 == nullptr)
                    continue;
                for (std::atomic<Level4*>& c4 : l3->children)
                    LowLevelAllocator::FreeAligned16(c4.load(std::memory_order_relaxed));
                LowLevelAllocator::FreeAligned16(l3);
            }
            LowLevelAllocator::FreeAligned16(l2);
        }
        LowLevelAllocator::FreeAligned16(l1);
    }
    region.root.store(nullptr, std::memory_order_relaxed);
    region.key.store(0, std::memory_order_relaxed);
}

AllocationAddressTable::~AllocationAddressTable()
{
    for (Region& region : m_Regions)
        FreeRegion(region);
    ExtraList* list = m_Extra.load(std::memory_order_relaxed);
    if (list != nullptr)
    {
        for (size_t i = 0; i < list->count; ++i)
        {
            FreeRegion(*list->regions[i]);
            LowLevelAllocator::FreeAligned16(list->regions[i]);
        }
    }
    while (list != nullptr)
    {
        ExtraList* retired = list->retired;
        LowLevelAllocator::FreeAligned16(list);
        list = retired;
    }
    m_Extra.store(nullptr, std::memory_order_relaxed);
    m_Leaves.store(nullptr, std::memory_order_relaxed);
    m_FixedNodeBytes.store(0, std::memory_order_relaxed);
}

size_t AllocationAddressTable::ExtraListBytes(size_t count)
{
    return offsetof(ExtraList, regions) + (count ? count : 1) * sizeof(Region*);
}

const AllocationAddressTable::Region* AllocationAddressTable::FindRegion(uint32_t tag) const
{
    const uint64_t key = kRegionUsed | tag;
    // Windows are taken in order and kept, so a free one ends the search of the five
    // (and the side list is only used once all five are taken).
    for (const Region& region : m_Regions)
    {
        uint64_t found = region.key.load(std::memory_order_acquire);
        if (found == key)
            return &region;
        if (found == 0)
            return nullptr;
    }
    const ExtraList* list = m_Extra.load(std::memory_order_acquire);
    if (list == nullptr)
        return nullptr;
    Region* const* begin = list->regions;
    Region* const* end = begin + list->count;
    Region* const* it = std::lower_bound(begin, end, key, [](const Region* r, uint64_t k) {
        return r->key.load(std::memory_order_relaxed) < k;
    });
    return it != end && (*it)->key.load(std::memory_order_relaxed) == key ? *it : nullptr;
}

AllocationAddressTable::Level3* AllocationAddressTable::FindLevel3Slow(uintptr_t p) const
{
    const Region* region = FindRegion(static_cast<uint32_t>(p >> 32));
    if (region == nullptr)
        return nullptr;
    Level1* l1 = region->root.load(std::memory_order_acquire);
    if (l1 == nullptr)
        return nullptr;
    Level2* l2 = l1->children[(p >> 25) & 127].load(std::memory_order_acquire);
    if (l2 == nullptr)
        return nullptr;
    Level3* l3 = l2->children[(p >> 18) & 127].load(std::memory_order_acquire);
    if (l3 != nullptr)
        MovraDefaultAllocatorDetail::t_LastLevel3 = MovraDefaultAllocatorDetail::LastLevel3Lookup{m_Identity, p >> 18, l3};
    return l3;
}

[[gnu::always_inline]] inline std::atomic<uint64_t>* AllocationAddressTable::FindWord(uintptr_t p) const
{
    const MovraDefaultAllocatorDetail::LastLevel3Lookup& last = MovraDefaultAllocatorDetail::t_LastLevel3;
    Level3* l3;
    if (last.table == m_Identity && last.range == (p >> 18))
        l3 = static_cast<Level3*>(last.node);
    else if ((l3 = FindLevel3Slow(p)) == nullptr)
        return nullptr;
    Level4* l4 = l3->children[(p >> 13) & 31].load(std::memory_order_acquire);
    if (l4 == nullptr)
        return nullptr;
    return &l4->words[(p >> 9) & 15];
}

AllocationAddressTable::Region* AllocationAddressTable::TakeRegion(uint32_t tag, bool& extra)
{
    // Called with the grow lock held.
    extra = false;
    for (Region& candidate : m_Regions)
    {
        if (candidate.key.load(std::memory_order_relaxed) == 0)
        {
            candidate.root.store(nullptr, std::memory_order_relaxed);
            candidate.key.store(kRegionUsed | tag, std::memory_order_release);
            return &candidate;
        }
    }

    Region* region = MovraDefaultAllocatorDetail::NewNode<Region>();
    if (region == nullptr)
        return nullptr;
    region->key.store(kRegionUsed | tag, std::memory_order_relaxed);
    ExtraList* old = m_Extra.load(std::memory_order_relaxed);
    size_t count = old ? old->count : 0;
    ExtraList* list = static_cast<ExtraList*>(LowLevelAllocator::LowLevelMalloc(ExtraListBytes(count + 1)));
    if (list == nullptr)
    {
        LowLevelAllocator::FreeAligned16(region);
        return nullptr;
    }
    // A copy with the new window in its place; readers still in the old list finish there.
    size_t at = 0;
    while (at < count && old->regions[at]->key.load(std::memory_order_relaxed) < (kRegionUsed | tag))
        ++at;
    for (size_t i = 0; i < at; ++i)
        list->regions[i] = old->regions[i];
    list->regions[at] = region;
    for (size_t i = at; i < count; ++i)
        list->regions[i + 1] = old->regions[i];
    list->count = count + 1;
    list->retired = old;
    m_Extra.store(list, std::memory_order_release);
    m_FixedNodeBytes.fetch_add(sizeof(Region) + ExtraListBytes(count + 1) - (old ? ExtraListBytes(count) : 0),
                               std::memory_order_relaxed);
    extra = true;
    return region;
}

namespace MovraDefaultAllocatorDetail
{
// Returns the child in `slot`, making it (under the caller's lock) when missing.
template <class Node>
Node* ChildOrNew(std::atomic<Node*>& slot, uint64_t& parentCount, std::atomic<size_t>& nodeBytes)
{
    Node* node = slot.load(std::memory_order_acquire);
    if (node != nullptr)
        return node;
    node = NewNode<Node>();
    if (node == nullptr)
        return nullptr;
    nodeBytes.fetch_add(sizeof(Node), std::memory_order_relaxed);
    parentCount++;
    slot.store(node, std::memory_order_release);
    return node;
}
}

std::atomic<uint64_t>* AllocationAddressTable::MakeWord(uintptr_t p, bool& extra)
{
    // Called with the grow lock held.
    extra = false;
    uint32_t tag = static_cast<uint32_t>(p >> 32);
    Region* region = const_cast<Region*>(FindRegion(tag));
    if (region == nullptr && (region = TakeRegion(tag, extra)) == nullptr)
        return nullptr;

    Level1* l1 = region->root.load(std::memory_order_acquire);
    if (l1 == nullptr)
    {
        if ((l1 = MovraDefaultAllocatorDetail::NewNode<Level1>()) == nullptr)
            return nullptr;
        m_FixedNodeBytes.fetch_add(sizeof(Level1), std::memory_order_relaxed);
        region->root.store(l1, std::memory_order_release);
    }
    using MovraDefaultAllocatorDetail::ChildOrNew;
    Level2* l2 = ChildOrNew(l1->children[(p >> 25) & 127], l1->count, m_FixedNodeBytes);
    if (l2 == nullptr)
        return nullptr;
    Level3* l3 = ChildOrNew(l2->children[(p >> 18) & 127], l2->count, m_FixedNodeBytes);
    if (l3 == nullptr)
        return nullptr;
    std::atomic<Level4*>& leafSlot = l3->children[(p >> 13) & 31];
    Level4* l4 = leafSlot.load(std::memory_order_acquire);
    if (l4 == nullptr)
    {
        if ((l4 = MovraDefaultAllocatorDetail::NewNode<Level4>()) == nullptr)
            return nullptr;
        l3->count++;
        l4->nextLeaf = m_Leaves.load(std::memory_order_relaxed);
        m_Leaves.store(l4, std::memory_order_release);
        leafSlot.store(l4, std::memory_order_release);
    }
    return &l4->words[(p >> 9) & 15];
}

bool AllocationAddressTable::AllRegionsTaken() const
{
    for (const Region& region : m_Regions)
    {
        if (region.key.load(std::memory_order_acquire) == 0)
            return false;
    }
    return true;
}

size_t AllocationAddressTable::ExtraRegionCount() const
{
    const ExtraList* list = m_Extra.load(std::memory_order_acquire);
    return list ? list->count : 0;
}

size_t AllocationAddressTable::NodeBytes() const
{
    size_t bytes = m_FixedNodeBytes.load(std::memory_order_relaxed);
    for (const Level4* leaf = m_Leaves.load(std::memory_order_acquire); leaf != nullptr; leaf = leaf->nextLeaf)
    {
        for (const std::atomic<uint64_t>& word : leaf->words)
        {
            if (word.load(std::memory_order_relaxed) != 0)
            {
                bytes += sizeof(Level4);
                break;
            }
        }
    }
    return bytes;
}

bool AllocationAddressTable::SetBitSlow(uintptr_t p, bool* newExtraWindow)
{
    // First block in this address range: its nodes are made under the lock.
    MutexLocker lock(m_GrowMutex);
    bool extra = false;
    std::atomic<uint64_t>* word = MakeWord(p, extra);
    if (newExtraWindow != nullptr)
        *newExtraWindow = extra;
    if (word == nullptr)
        return false;
    MovraDefaultAllocatorDetail::SetWordBits(*word, MovraDefaultAllocatorDetail::BitOf(p));
    return true;
}

[[gnu::always_inline]] inline bool AllocationAddressTable::SetBit(const void* address, bool* newExtraWindow)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    std::atomic<uint64_t>* word = FindWord(p);
    if (word == nullptr)
        return SetBitSlow(p, newExtraWindow);
    MovraDefaultAllocatorDetail::SetWordBits(*word, MovraDefaultAllocatorDetail::BitOf(p));
    return true;
}

[[gnu::always_inline]] inline bool AllocationAddressTable::ClearBit(const void* address)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    if ((p & 15) != 0)
        return false;
    std::atomic<uint64_t>* word = FindWord(p);
    if (word == nullptr)
        return false;
    unsigned index = (p >> 4) & 31;
    uint64_t bit = uint64_t(1) << index;
    // A cheap look first: a pointer that is not ours costs no write to a shared word.
    uint64_t seen = word->load(std::memory_order_relaxed);
    if ((seen & bit) == 0)
        return false;
    if (__libc_single_threaded)
    {
        word->store(seen & ~bit, std::memory_order_relaxed);
        return true;
    }
    return MovraDefaultAllocatorDetail::TestAndClearBit(*word, index);
}

bool AllocationAddressTable::Register(const void* address, bool* newExtraWindow)
{
    if (newExtraWindow != nullptr)
        *newExtraWindow = false;
    return SetBit(address, newExtraWindow);
}

bool AllocationAddressTable::TryUnregister(const void* address)
{
    return ClearBit(address);
}

bool AllocationAddressTable::Contains(const void* address) const
{
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    if ((p & 15) != 0)
        return false;
    const std::atomic<uint64_t>* word = FindWord(p);
    return word != nullptr && (word->load(std::memory_order_relaxed) & MovraDefaultAllocatorDetail::BitOf(p)) != 0;
}

template <class LLAllocator>
MovraDefaultAllocator<LLAllocator>::MovraDefaultAllocator(const char* name)
    : BaseAllocator(name), m_StripesInUse(0), m_Peak(0)
{
}

template <class LLAllocator>
[[gnu::always_inline]] inline void MovraDefaultAllocator<LLAllocator>::MarkStripeInUse(uint32_t stripe)
{
    uint64_t bit = uint64_t(1) << stripe;
    // Read first: the in-use mask is written once per stripe, so it stays a shared line.
    if ((m_StripesInUse.load(std::memory_order_relaxed) & bit) == 0)
        m_StripesInUse.fetch_or(bit, std::memory_order_relaxed);
}

template <class LLAllocator>
typename MovraDefaultAllocator<LLAllocator>::Totals MovraDefaultAllocator<LLAllocator>::Sum() const
{
    Totals totals{0, 0};
    uint64_t inUse = m_StripesInUse.load(std::memory_order_acquire);
    while (inUse != 0)
    {
        int i = __builtin_ctzll(inUse);
        inUse &= inUse - 1;
        totals.used += m_Stripes[i].used.load(std::memory_order_relaxed);
        totals.count += m_Stripes[i].count.load(std::memory_order_relaxed);
    }
    // Read while other threads count, a free can show before the allocation it undoes.
    if (totals.used < 0)
        totals.used = 0;
    if (totals.count < 0)
        totals.count = 0;
    return totals;
}

template <class LLAllocator>
[[gnu::noinline]] void MovraDefaultAllocator<LLAllocator>::RaisePeak(Stripe& stripe, bool shared)
{
    // A full barrier (a locked add of nothing to our own stripe) before reading the others:
    // of two threads racing here, at least one sees the other's count.
    stripe.used.fetch_add(0, std::memory_order_seq_cst);
    int64_t total = Sum().used;
    int64_t others = total - stripe.used.load(std::memory_order_relaxed);
    if (!shared)
        stripe.others.store(others, std::memory_order_relaxed);
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (total > peak && !m_Peak.compare_exchange_weak(peak, total, std::memory_order_relaxed))
    {
    }
}

template <class LLAllocator>
[[gnu::noinline]] void MovraDefaultAllocator<LLAllocator>::CountOnSharedOrNewStripe(int64_t size, int64_t blocks)
{
    uint32_t index = MovraDefaultAllocatorDetail::t_CounterStripe - 1;
    if (index > MovraDefaultAllocatorDetail::kSharedCounterStripe)
        index = MovraDefaultAllocatorDetail::LeaseCounterStripe();
    MarkStripeInUse(index);
    Stripe& stripe = m_Stripes[index];
    bool shared = index == MovraDefaultAllocatorDetail::kSharedCounterStripe;
    MovraDefaultAllocatorDetail::AddToStripe(stripe.count, blocks, shared);
    MovraDefaultAllocatorDetail::AddToStripe(stripe.used, size, shared);
    if (blocks > 0)
        RaisePeak(stripe, shared);
}

template <class LLAllocator>
[[gnu::always_inline]] inline void MovraDefaultAllocator<LLAllocator>::CountAllocation(size_t size)
{
    uint32_t index = MovraDefaultAllocatorDetail::t_CounterStripe - 1;
    if (index >= kCounterStripes)
        return CountOnSharedOrNewStripe(static_cast<int64_t>(size), 1);
    // The thread's own stripe: plain stores, no locked instruction.
    MarkStripeInUse(index);
    Stripe& stripe = m_Stripes[index];
    stripe.count.store(stripe.count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    int64_t used = stripe.used.load(std::memory_order_relaxed) + static_cast<int64_t>(size);
    stripe.used.store(used, std::memory_order_relaxed);
    // The whole sum is taken only when this stripe's view of it passes the peak.
    if (used + stripe.others.load(std::memory_order_relaxed) > m_Peak.load(std::memory_order_relaxed))
        RaisePeak(stripe, false);
}

template <class LLAllocator>
[[gnu::always_inline]] inline void MovraDefaultAllocator<LLAllocator>::CountDeallocation(size_t size)
{
    uint32_t index = MovraDefaultAllocatorDetail::t_CounterStripe - 1;
    if (index >= kCounterStripes)
        return CountOnSharedOrNewStripe(-static_cast<int64_t>(size), -1);
    MarkStripeInUse(index);
    Stripe& stripe = m_Stripes[index];
    stripe.count.store(stripe.count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    stripe.used.store(stripe.used.load(std::memory_order_relaxed) - static_cast<int64_t>(size), std::memory_order_relaxed);
}

template <class LLAllocator>
[[gnu::always_inline]] inline bool MovraDefaultAllocator<LLAllocator>::RegisterBlock(void* block)
{
    bool newExtraWindow = false;
    bool registered = m_AddressTable.SetBit(block, &newExtraWindow);
    if (newExtraWindow)
        MovraDefaultAllocatorDetail::ReportExtraAddressWindow();
    return registered;
}

template <class LLAllocator>
[[gnu::always_inline]] inline void* MovraDefaultAllocator<LLAllocator>::AllocateInline(size_t size, int alignment)
{
    size_t align = MovraDefaultAllocatorDetail::BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;
    void* raw;
    const size_t rawSize = AllocationHeader::RawSize(size, align);
    if constexpr (kUsesThreadBlockCache<LLAllocator>)
        raw = MovraDefaultAllocatorDetail::TakeRawBlock(rawSize);
    else
        raw = LLAllocator::LowLevelMalloc(rawSize);
    if (raw == nullptr)
        return nullptr;
    void* block = AllocationHeader::Write(raw, size, align);
    // The system heap sees the raw block: its header, gap and tail slack are hidden here.
    MemoryPoisoning::ExposeOnly(raw, rawSize, block, size);
    if (!RegisterBlock(block))
    {
        // The table could not get a node: system memory is exhausted, and a block no
        // table can vouch for would later be unknown to every allocator.
        LLAllocator::FreeAligned16(raw);
        return nullptr;
    }
    CountAllocation(size);
    return block;
}

template <class LLAllocator>
void* MovraDefaultAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    return AllocateInline(size, alignment);
}

template <class LLAllocator>
[[gnu::always_inline]] inline bool MovraDefaultAllocator<LLAllocator>::TryDeallocateInline(void* block)
{
    // Clearing the bit is the ownership check: of two racing frees only one proceeds.
    if (block == nullptr || !m_AddressTable.ClearBit(block))
        return false;
    CountDeallocation(AllocationHeader::Size(block));
    if constexpr (kUsesThreadBlockCache<LLAllocator>)
        MovraDefaultAllocatorDetail::GiveRawBlock(AllocationHeader::Raw(block));
    else
        LLAllocator::FreeAligned16(AllocationHeader::Raw(block));
    return true;
}

template <class LLAllocator>
bool MovraDefaultAllocator<LLAllocator>::TryDeallocate(void* block)
{
    return TryDeallocateInline(block);
}

template <class LLAllocator>
void MovraDefaultAllocator<LLAllocator>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // Handing the system heap a block it did not give out, or one freed already, would
    // corrupt it: such a block is reported and left alone.
    if (!TryDeallocate(block))
        ErrorStringMsg("%s: could not free %p, which is not a live block of this allocator", GetName(), block);
}

template <class LLAllocator>
void* MovraDefaultAllocator<LLAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t align = MovraDefaultAllocatorDetail::BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;

    // The old address leaves the table before the system heap can free it: once
    // freed, another thread may be given the same address and record it, and
    // taking ours out afterwards would take theirs out with it.
    if (!m_AddressTable.ClearBit(block))
    {
        ErrorStringMsg("%s: could not resize %p, which is not a live block of this allocator", GetName(), block);
        return nullptr;
    }
    size_t oldSize = AllocationHeader::Size(block);
    CountDeallocation(oldSize);
    char* oldRaw = static_cast<char*>(AllocationHeader::Raw(block));
    size_t oldOffset = static_cast<char*>(block) - oldRaw;

    size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::ResizedRawSize(size, align, oldOffset, kept);

    char* newRaw = static_cast<char*>(LLAllocator::LowLevelRealloc(oldRaw, rawSize));
    if (newRaw == nullptr)
    {
        // The old block is still the caller's: record it again.
        if (RegisterBlock(block))
            CountAllocation(oldSize);
        else
            ErrorStringMsg("%s: could not record the block %p again after a failed resize", GetName(), block);
        return nullptr;
    }
    char* newBlock = AllocationHeader::Rewrite(newRaw, oldOffset, kept, size, align);
    MemoryPoisoning::ExposeOnly(newRaw, rawSize, newBlock, size);

    if (RegisterBlock(newBlock))
    {
        CountAllocation(size);
        return newBlock;
    }

    // The table could not get a node for the new address (system memory exhausted). The
    // old address is gone already; copying into a fresh block is the last way to keep the data.
    void* moved = Allocate(size, alignment);
    if (moved != nullptr)
    {
        memcpy(moved, newBlock, size);
        LLAllocator::FreeAligned16(newRaw);
    }
    return moved;
}

template <class LLAllocator>
bool MovraDefaultAllocator<LLAllocator>::Contains(const void* block)
{
    return m_AddressTable.Contains(block);
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::BlockSize(const void* block)
{
    return AllocationHeader::Size(block);
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::UsedBytes() const
{
    return static_cast<size_t>(Sum().used);
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::ReservedBytes() const
{
    Totals totals = Sum();
    return static_cast<size_t>(totals.used + totals.count * kBlockOverhead);
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::OverheadBytes() const
{
    return static_cast<size_t>(Sum().count * kBlockOverhead) + m_AddressTable.NodeBytes();
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::UsedBytesWithOverhead() const
{
    Totals totals = Sum();
    return static_cast<size_t>(totals.used + totals.count * kBlockOverhead) + m_AddressTable.NodeBytes();
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::PeakBytes() const
{
    int64_t used = Sum().used;
    int64_t peak = m_Peak.load(std::memory_order_relaxed);
    while (used > peak && !m_Peak.compare_exchange_weak(peak, used, std::memory_order_relaxed))
    {
    }
    return static_cast<size_t>(peak > used ? peak : used);
}

template <class LLAllocator>
uint32_t MovraDefaultAllocator<LLAllocator>::LiveBlockCount() const
{
    return static_cast<uint32_t>(Sum().count);
}

template class MovraDefaultAllocator<LowLevelAllocator>;

// The label entry points: a label served by a default allocator takes its common path inline;
// every other label, and a block another allocator owns, goes through the manager.
void* AllocateWithLabel(size_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    if (MovraDefaultAllocator<LowLevelAllocator>* allocator = manager.DefaultAllocatorForLabel(label))
    {
        alignment = MemoryManager::RaiseAlignment(alignment);
        void* block = allocator->AllocateInline(size, alignment);
        if (block == nullptr && (options & kAllocateOptionReturnNullIfOutOfMemory) == 0) [[unlikely]]
            manager.ReportOutOfMemory(size, alignment, label, line, file);
        return block;
    }
    return manager.Allocate(size, alignment, label, options, file, line);
}

void FreeWithLabel(void* block, MemoryLabel label)
{
    MemoryManager& manager = MemoryManager::GetInstance();
    if (MovraDefaultAllocator<LowLevelAllocator>* allocator = manager.DefaultAllocatorForLabel(label))
    {
        if (allocator->TryDeallocateInline(block))
            return;
    }
    manager.Deallocate(block, label);
}
