/*
 * Hands out memory by moving a position up one block and chaining the allocations through headers
 * placed just before them. Allocate pushes onto the chain, Deallocate pops the topmost entry or
 * flags a lower one, and Reallocate resizes in place where it can. Requests the block cannot take
 * go to the allocator of kOverflowLabel, with their total and peak kept here. OnFrame uses that
 * peak to choose a bigger block once nothing is allocated.
 */
#include "Runtime/Memory/StackAllocator.h"

#include <cstring>

#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/MemoryPoisoning.h"

namespace
{
const size_t kStackHeaderSize = 16;
const MemoryLabel kOverflowLabel = 45;

inline size_t StackAlignment(int alignment)
{
    return alignment <= 0 ? 16 : static_cast<size_t>(alignment);
}

inline size_t OverflowAlignment(int alignment)
{
    // The overflow allocator is asked for multiples of 16: 0 and 8 give 16, while 32 stays 32.
    return AlignSizeUp(StackAlignment(alignment), 16);
}

// Header in the last 16 bytes before each allocation: the previous topmost
// allocation, then the size shifted left by one with the freed flag in bit 0. Only the
// allocations' own bytes are addressable under AddressSanitizer (see MemoryPoisoning.h).
inline uint32_t HeaderWord(const void* block)
{
    return MemoryPoisoning::LoadUnchecked<uint32_t>(static_cast<const char*>(block) - 8);
}

inline void SetHeaderWord(void* block, uint32_t word)
{
    MemoryPoisoning::StoreUnchecked<uint32_t>(static_cast<char*>(block) - 8, word);
}
}

// If the block cannot be had, m_BlockSize is 0 and allocations go to overflow. Its initializer
// reads m_Block, so m_Block must stay declared first in the class.
StackAllocator::StackAllocator(size_t blockSize, const char* name)
    : BaseAllocator(name)
    , m_Block(static_cast<char*>(LowLevelAllocator::LowLevelMalloc(blockSize)))
    , m_BlockSize(m_Block ? blockSize : 0)
    , m_LastAllocation(nullptr)
    , m_OverflowBytes(0)
    , m_OverflowPeak(0)
{
    m_ReservedBytes = m_BlockSize;
    MemoryPoisoning::Poison(m_Block, m_BlockSize);
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::FreeAligned16(m_Block);
}

bool StackAllocator::IsFreed(const void* block)
{
    return (HeaderWord(block) & 1) != 0;
}

uint32_t StackAllocator::HeaderSize(const void* block)
{
    return HeaderWord(block) >> 1;
}

char* StackAllocator::PreviousAllocation(const void* block)
{
    return MemoryPoisoning::LoadUnchecked<char*>(static_cast<const char*>(block) - 16);
}

BaseAllocator* StackAllocator::OverflowAllocator()
{
    return MemoryManager::GetInstance().AllocatorForLabel(kOverflowLabel);
}

const char* StackAllocator::GetFreePosition() const
{
    return m_LastAllocation ? m_LastAllocation + HeaderSize(m_LastAllocation) : m_Block;
}

void* StackAllocator::Allocate(size_t size, int alignment)
{
    size_t align = StackAlignment(alignment);
    // The header keeps the size shifted left by one in 32 bits, so 2^31 - 1 is the largest that
    // fits; bigger requests go to overflow.
    if (m_Block != nullptr && size <= (size_t(1) << 31) - 1)
    {
        // Position and header are both rounded to the alignment, so their sum is aligned too. In a
        // 64-aligned block with the free position at offset 100 and alignment 64, position becomes
        // 128, the allocation starts at 192 and its header at 176.
        char* position = AlignPointerUp(const_cast<char*>(GetFreePosition()), align);
        size_t header = AlignSizeUp(kStackHeaderSize, align);
        size_t needed = AlignSizeUp(size + header, align);
        char* end = m_Block + m_BlockSize;
        // Alignment can push position past end, so that comparison must come before the cast, or a
        // negative difference would turn into a huge size.
        if (position >= m_Block && position <= end && static_cast<size_t>(end - position) >= needed)
        {
            char* block = position + header;
            MemoryPoisoning::StoreUnchecked<char*>(block - 16, m_LastAllocation);
            SetHeaderWord(block, static_cast<uint32_t>(size << 1));
            MemoryPoisoning::Unpoison(block, size);
            m_LastAllocation = block;
            RegisterAllocation(size, kStackHeaderSize);
            return block;
        }
    }

    BaseAllocator* overflow = OverflowAllocator();
    void* block = overflow ? overflow->Allocate(size, static_cast<int>(OverflowAlignment(alignment))) : nullptr;
    if (block != nullptr)
    {
        m_OverflowBytes += size;
        if (m_OverflowBytes > m_OverflowPeak)
            m_OverflowPeak = m_OverflowBytes;
    }
    return block;
}

void StackAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (!InBlock(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (overflow == nullptr)
            return;
        // Read before the block is released. The count grows by requested sizes but shrinks by
        // what BlockSize reports, so it stops at 0 instead of wrapping.
        size_t size = overflow->BlockSize(block);
        m_OverflowBytes = m_OverflowBytes > size ? m_OverflowBytes - size : 0;
        overflow->Deallocate(block);
        return;
    }

    RegisterDeallocation(HeaderSize(block), kStackHeaderSize);
    MemoryPoisoning::Poison(block, HeaderSize(block));
    // With A, B and C stacked, freeing B only sets its flag. Freeing C then pops C, finds B
    // flagged, pops it as well and leaves A on top.
    if (block == m_LastAllocation)
    {
        // Allocations freed out of order come back once everything above them has gone.
        m_LastAllocation = PreviousAllocation(block);
        while (m_LastAllocation != nullptr && IsFreed(m_LastAllocation))
            m_LastAllocation = PreviousAllocation(m_LastAllocation);
    }
    else
    {
        SetHeaderWord(block, HeaderWord(block) | 1);
    }
}

void* StackAllocator::Reallocate(void* block, size_t size, int alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    size_t align = StackAlignment(alignment);

    if (!InBlock(block))
    {
        BaseAllocator* overflow = OverflowAllocator();
        if (overflow == nullptr)
            return nullptr;
        size_t oldSize = overflow->BlockSize(block);
        void* moved = overflow->Reallocate(block, size, static_cast<int>(OverflowAlignment(alignment)));
        if (moved != nullptr)
        {
            m_OverflowBytes = m_OverflowBytes > oldSize ? m_OverflowBytes - oldSize : 0;
            m_OverflowBytes += size;
            if (m_OverflowBytes > m_OverflowPeak)
                m_OverflowPeak = m_OverflowBytes;
        }
        return moved;
    }

    size_t oldSize = HeaderSize(block);
    const char* topEnd = AlignPointerUp(const_cast<char*>(GetFreePosition()), align);
    ptrdiff_t spaceLeft = (m_Block + m_BlockSize) - topEnd;
    bool aligned = reinterpret_cast<uintptr_t>(block) % align == 0;
    // Aligning topEnd can carry it past the end of the block and make spaceLeft negative, hence
    // the signed arithmetic. With oldSize 100 and spaceLeft 50, sizes up to 149 pass.
    bool fits = static_cast<ptrdiff_t>(size) < static_cast<ptrdiff_t>(oldSize) + spaceLeft;
    // The topmost block can grow into free space, but a lower one may only shrink, or it would run
    // over its neighbour. An address that misses the requested alignment forces a move.
    if ((block == m_LastAllocation || size <= oldSize) && aligned && fits && size <= (size_t(1) << 31) - 1)
    {
        SetHeaderWord(block, static_cast<uint32_t>(size << 1) | (HeaderWord(block) & 1));
        // Poisoning the old range first leaves the cut-off tail unaddressable after a shrink.
        MemoryPoisoning::Poison(block, oldSize);
        MemoryPoisoning::Unpoison(block, size);
        m_UsedBytes = m_UsedBytes - oldSize + size;
        if (m_UsedBytes > m_PeakUsedBytes)
            m_PeakUsedBytes = m_UsedBytes;
        return block;
    }

    return MoveToNewBlock(block, oldSize, size, alignment);
}

bool StackAllocator::Contains(const void* block)
{
    if (IsTopmost(block))
        return true;
    // An empty stack claims no address, even one that lies in its block.
    if (m_LastAllocation != nullptr && InBlock(block))
        return true;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow != nullptr && overflow->Contains(block);
}

size_t StackAllocator::BlockSize(const void* block)
{
    if (InBlock(block))
        return HeaderSize(block);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->BlockSize(block) : 0;
}

bool StackAllocator::ResizeBlock(size_t size)
{
    // Callers' pointers and the links in the headers are raw addresses into m_Block, and would
    // dangle if the block moved.
    if (m_LastAllocation != nullptr)
        return false;
    char* block = static_cast<char*>(LowLevelAllocator::LowLevelRealloc(m_Block, size));
    if (block == nullptr)
        return false;
    m_Block = block;
    m_BlockSize = size;
    m_ReservedBytes = size;
    MemoryPoisoning::Poison(m_Block, m_BlockSize);
    return true;
}

void StackAllocator::OnFrame(bool)
{
    if (m_LastAllocation != nullptr || m_OverflowBytes != 0 || m_OverflowPeak == 0)
        return;
    size_t wanted = m_BlockSize + m_OverflowPeak;
    size_t size = 1;
    // Doubles up to 2097152, then adds 1048576 at a time: a wanted size of 3000000 gives 3145728.
    while (size < wanted)
        size = size < 2097152 ? size * 2 : size + 1048576;
    m_OverflowBytes = 0;
    // Cleared before the allocation, so a failed attempt is not repeated until overflow happens
    // again.
    m_OverflowPeak = 0;
    // Without a larger block the stack keeps its old one and overflows as before.
    char* block = static_cast<char*>(LowLevelAllocator::LowLevelMalloc(size));
    if (block == nullptr)
        return;
    LowLevelAllocator::FreeAligned16(m_Block);
    m_Block = block;
    m_BlockSize = size;
    m_ReservedBytes = size;
    MemoryPoisoning::Poison(m_Block, m_BlockSize);
}
