#include "Runtime/Memory/MovraDefaultAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/AllocationHeader.h"
#include "Runtime/Memory/LowLevelAllocator.h"

namespace
{
template <class Node>
Node* NewNode(size_t& nodeBytes)
{
    Node* node = static_cast<Node*>(LowLevelAllocator::LowLevelCalloc(1, sizeof(Node)));
    if (node != nullptr)
        nodeBytes += sizeof(Node);
    return node;
}

// Reported once per process: the address table grows past its five windows.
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
}

AllocationAddressTable::AllocationAddressTable()
    : m_Extra(nullptr), m_ExtraCount(0), m_ExtraCapacity(0), m_NodeBytes(0)
{
    for (Region& region : m_Regions)
        region = Region{0, false, nullptr};
}

void AllocationAddressTable::FreeRegion(Region& region)
{
    Level1* l1 = region.root;
    if (l1 != nullptr)
    {
        for (Level2* l2 : l1->children)
        {
            if (l2 == nullptr)
                continue;
            for (Level3* l3 : l2->children)
            {
                if (l3 == nullptr)
                    continue;
                for (Level4* l4 : l3->children)
                    LowLevelAllocator::FreeAligned16(l4);
                LowLevelAllocator::FreeAligned16(l3);
            }
            LowLevelAllocator::FreeAligned16(l2);
        }
        LowLevelAllocator::FreeAligned16(l1);
    }
    region = Region{0, false, nullptr};
}

AllocationAddressTable::~AllocationAddressTable()
{
    for (Region& region : m_Regions)
        FreeRegion(region);
    for (size_t i = 0; i < m_ExtraCount; ++i)
        FreeRegion(m_Extra[i]);
    LowLevelAllocator::FreeAligned16(m_Extra);
    m_Extra = nullptr;
    m_ExtraCount = m_ExtraCapacity = 0;
    m_NodeBytes = 0;
}

const AllocationAddressTable::Region* AllocationAddressTable::FindRegion(uint32_t tag) const
{
    for (const Region& region : m_Regions)
    {
        if (region.used && region.tag == tag)
            return &region;
    }
    if (m_ExtraCount == 0)
        return nullptr;
    const Region* begin = m_Extra;
    const Region* end = begin + m_ExtraCount;
    const Region* it = std::lower_bound(begin, end, tag, [](const Region& r, uint32_t t) { return r.tag < t; });
    return it != end && it->tag == tag ? it : nullptr;
}

AllocationAddressTable::Region* AllocationAddressTable::TakeRegion(uint32_t tag, bool& extra)
{
    extra = false;
    for (Region& candidate : m_Regions)
    {
        if (!candidate.used)
        {
            candidate = Region{tag, true, nullptr};
            return &candidate;
        }
    }
    if (m_ExtraCount == m_ExtraCapacity)
    {
        size_t capacity = m_ExtraCapacity == 0 ? 8 : m_ExtraCapacity * 2;
        Region* grown = static_cast<Region*>(LowLevelAllocator::LowLevelRealloc(m_Extra, capacity * sizeof(Region)));
        if (grown == nullptr)
            return nullptr;
        m_NodeBytes += (capacity - m_ExtraCapacity) * sizeof(Region);
        m_Extra = grown;
        m_ExtraCapacity = capacity;
    }
    Region* end = m_Extra + m_ExtraCount;
    Region* at = std::lower_bound(m_Extra, end, tag, [](const Region& r, uint32_t t) { return r.tag < t; });
    std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(Region));
    *at = Region{tag, true, nullptr};
    ++m_ExtraCount;
    extra = true;
    return at;
}

bool AllocationAddressTable::AllRegionsTaken() const
{
    for (const Region& region : m_Regions)
    {
        if (!region.used)
            return false;
    }
    return true;
}

bool AllocationAddressTable::Register(const void* address, bool* newExtraWindow)
{
    if (newExtraWindow != nullptr)
        *newExtraWindow = false;
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    uint32_t tag = static_cast<uint32_t>(p >> 32);
    Region* region = const_cast<Region*>(FindRegion(tag));
    if (region == nullptr)
    {
        bool extra = false;
        region = TakeRegion(tag, extra);
        if (region == nullptr)
            return false;
        if (newExtraWindow != nullptr)
            *newExtraWindow = extra;
    }

    if (region->root == nullptr && (region->root = NewNode<Level1>(m_NodeBytes)) == nullptr)
        return false;
    Level1* l1 = region->root;
    Level2*& l2 = l1->children[(p >> 25) & 127];
    if (l2 == nullptr)
    {
        if ((l2 = NewNode<Level2>(m_NodeBytes)) == nullptr)
            return false;
        l1->count++;
    }
    Level3*& l3 = l2->children[(p >> 18) & 127];
    if (l3 == nullptr)
    {
        if ((l3 = NewNode<Level3>(m_NodeBytes)) == nullptr)
            return false;
        l2->count++;
    }
    Level4*& l4 = l3->children[(p >> 13) & 31];
    if (l4 == nullptr)
    {
        if ((l4 = NewNode<Level4>(m_NodeBytes)) == nullptr)
            return false;
        l3->count++;
    }
    uint64_t& word = l4->words[(p >> 9) & 15];
    uint64_t bit = uint64_t(1) << ((p >> 4) & 31);
    if ((word & bit) == 0)
    {
        word |= bit;
        l4->count++;
    }
    return true;
}

void AllocationAddressTable::Unregister(const void* address)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    const Region* region = FindRegion(static_cast<uint32_t>(p >> 32));
    if (region == nullptr || region->root == nullptr)
        return;
    Level2* l2 = region->root->children[(p >> 25) & 127];
    if (l2 == nullptr)
        return;
    Level3* l3 = l2->children[(p >> 18) & 127];
    if (l3 == nullptr)
        return;
    Level4*& l4 = l3->children[(p >> 13) & 31];
    if (l4 == nullptr)
        return;
    uint64_t& word = l4->words[(p >> 9) & 15];
    uint64_t bit = uint64_t(1) << ((p >> 4) & 31);
    if ((word & bit) == 0)
        return;
    word &= ~bit;
    if (--l4->count == 0)
    {
        LowLevelAllocator::FreeAligned16(l4);
        m_NodeBytes -= sizeof(Level4);
        l4 = nullptr;
        l3->count--;
    }
}

bool AllocationAddressTable::Contains(const void* address) const
{
    uintptr_t p = reinterpret_cast<uintptr_t>(address);
    if ((p & 15) != 0)
        return false;
    const Region* region = FindRegion(static_cast<uint32_t>(p >> 32));
    if (region == nullptr || region->root == nullptr)
        return false;
    const Level2* l2 = region->root->children[(p >> 25) & 127];
    if (l2 == nullptr)
        return false;
    const Level3* l3 = l2->children[(p >> 18) & 127];
    if (l3 == nullptr)
        return false;
    const Level4* l4 = l3->children[(p >> 13) & 31];
    if (l4 == nullptr)
        return false;
    return (l4->words[(p >> 9) & 15] & (uint64_t(1) << ((p >> 4) & 31))) != 0;
}

template <class LLAllocator>
MovraDefaultAllocator<LLAllocator>::MovraDefaultAllocator(const char* name)
    : BaseAllocator(name)
{
}

template <class LLAllocator>
bool MovraDefaultAllocator<LLAllocator>::RegisterBlock(void* block, size_t size)
{
    // Called with the mutex held.
    size_t nodeBytes = m_AddressTable.NodeBytes();
    bool newExtraWindow = false;
    bool registered = m_AddressTable.Register(block, &newExtraWindow);
    m_OverheadBytes += m_AddressTable.NodeBytes() - nodeBytes;
    if (newExtraWindow)
        ReportExtraAddressWindow();
    if (!registered)
        return false;
    RegisterAllocation(size, kBlockOverhead);
    m_ReservedBytes += size + kBlockOverhead;
    return true;
}

template <class LLAllocator>
void MovraDefaultAllocator<LLAllocator>::UnregisterBlock(void* block, size_t size)
{
    // Called with the mutex held.
    size_t nodeBytes = m_AddressTable.NodeBytes();
    m_AddressTable.Unregister(block);
    m_OverheadBytes -= nodeBytes - m_AddressTable.NodeBytes();
    RegisterDeallocation(size, kBlockOverhead);
    m_ReservedBytes -= size + kBlockOverhead;
}

template <class LLAllocator>
void* MovraDefaultAllocator<LLAllocator>::Allocate(size_t size, int alignment)
{
    size_t align = BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;
    void* raw = LLAllocator::LowLevelMalloc(AllocationHeader::RawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* block = AllocationHeader::Write(raw, size, align);

    bool registered;
    {
        MutexLocker lock(m_Mutex);
        registered = RegisterBlock(block, size);
    }
    if (!registered)
    {
        // The table could not get a node: system memory is exhausted, and a block no
        // table can vouch for would later be unknown to every allocator.
        LLAllocator::FreeAligned16(raw);
        return nullptr;
    }
    return block;
}

template <class LLAllocator>
void MovraDefaultAllocator<LLAllocator>::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    size_t size = AllocationHeader::Size(block);
    {
        MutexLocker lock(m_Mutex);
        UnregisterBlock(block, size);
    }
    LLAllocator::FreeAligned16(AllocationHeader::Raw(block));
}

template <class LLAllocator>
void* MovraDefaultAllocator<LLAllocator>::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t align = BlockAlignment(alignment);
    if (size > AllocationHeader::kMaxBlockSize)
        return nullptr;

    size_t oldSize = AllocationHeader::Size(block);
    char* oldRaw = static_cast<char*>(AllocationHeader::Raw(block));
    size_t oldOffset = static_cast<char*>(block) - oldRaw;

    size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::ResizedRawSize(size, align, oldOffset, kept);

    // The old address leaves the table before the system heap can free it: once
    // freed, another thread may be given the same address and record it, and
    // taking ours out afterwards would take theirs out with it.
    {
        MutexLocker lock(m_Mutex);
        UnregisterBlock(block, oldSize);
    }
    char* newRaw = static_cast<char*>(LLAllocator::LowLevelRealloc(oldRaw, rawSize));
    if (newRaw == nullptr)
    {
        // The old block is still the caller's: record it again.
        bool restored;
        {
            MutexLocker lock(m_Mutex);
            restored = RegisterBlock(block, oldSize);
        }
        if (!restored)
            ErrorStringMsg("%s: could not record the block %p again after a failed resize", GetName(), block);
        return nullptr;
    }
    char* newBlock = AllocationHeader::Rewrite(newRaw, oldOffset, kept, size, align);

    bool registered;
    {
        MutexLocker lock(m_Mutex);
        registered = RegisterBlock(newBlock, size);
    }
    if (registered)
        return newBlock;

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
    MutexLocker lock(m_Mutex);
    return m_AddressTable.Contains(block);
}

template <class LLAllocator>
size_t MovraDefaultAllocator<LLAllocator>::BlockSize(const void* block)
{
    return AllocationHeader::Size(block);
}

template class MovraDefaultAllocator<LowLevelAllocator>;
