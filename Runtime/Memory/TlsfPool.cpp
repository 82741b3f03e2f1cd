/*
 * Manages a caller-supplied region as a two-level segregated-fit pool: free blocks sit in lists by
 * size class, and bitmaps find a non-empty list without scanning. tlsf_malloc rounds the request,
 * takes a block from a list whose members are all big enough, and puts the split-off rest back.
 * tlsf_free joins a block with its free neighbours before listing it, so two free blocks never
 * stay side by side. Flag bits in the size words tell which neighbours may be merged. Nothing here
 * locks, so callers must serialise calls on one pool.
 */
#include "Runtime/Memory/TlsfPool.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Runtime/Memory/MemoryPoisoning.h"

// The pool's own structures live inside the region, which the owner keeps poisoned under
// AddressSanitizer: no function here is checked by it.
namespace
{
// These values make kFlIndexShift 8, kSmallBlockSize 256 and kFlIndexCount 25. Sizes below 256
// share first level 0 in steps of 8 bytes; from 256 up, each level covers one power of two, cut
// into 32 lists.
enum : size_t
{
    kAlignSize = 8,
    kSlIndexCountLog2 = 5,
    kSlIndexCount = 1 << kSlIndexCountLog2,
    kFlIndexMax = 32,
    kFlIndexShift = kSlIndexCountLog2 + 3,
    kFlIndexCount = kFlIndexMax - kFlIndexShift + 1,
    kSmallBlockSize = 1 << kFlIndexShift,
};

// Sizes are multiples of 8, so their low bits are free to carry flags. kPrevFreeBit mirrors the
// state of the physically previous block, and prevPhysical may be read only while it is set.
const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;

// A free block uses all four fields. A used block only owns its size word: the
// previous-physical pointer lives in the last word of the block before it, and
// the free-list links are part of the used block's data.
struct BlockHeader
{
    BlockHeader* prevPhysical;
    size_t size;
    BlockHeader* nextFree;
    BlockHeader* prevFree;
};

const size_t kBlockHeaderOverhead = sizeof(size_t);
const size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
// 24 bytes with 8-byte pointers: both free-list links, plus the last word that the next block uses
// as its prevPhysical.
const size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
const size_t kBlockSizeMax = size_t(1) << kFlIndexMax;

struct Control
{
    // Stands in for null at both ends of the free lists, so inserting and removing can write
    // through neighbours without testing them. Its own links are overwritten along the way and
    // never read.
    BlockHeader nullBlock;
    // Bit i is set while slBitmap[i] is not zero, and bit j there while blocks[i][j] holds a
    // block. InsertFreeBlock and RemoveFreeBlock keep all three in step.
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

static_assert(sizeof(Control) == kTlsfControlSize, "control structure layout");
static_assert(kBlockSizeMin == kTlsfBlockSizeMin, "smallest block");
static_assert(kFlIndexCount == 25, "first-level classes");

// The pool's region: control, then the first block whose header overlaps the
// control's last word, then a zero-sized closing block.
const size_t kPoolOverheadTotal = kTlsfControlSize + 2 * kBlockHeaderOverhead;
static_assert(kPoolOverheadTotal + kBlockSizeMin == kTlsfMinimumPoolSize, "smallest pool");

MOVRA_UNCHECKED_ACCESS inline int FindFirstSet(uint32_t word)
{
    return word ? __builtin_ctz(word) : -1;
}

MOVRA_UNCHECKED_ACCESS inline int FindLastSet(size_t size)
{
    return size ? 63 - __builtin_clzll(static_cast<unsigned long long>(size)) : -1;
}

MOVRA_UNCHECKED_ACCESS inline size_t BlockSize(const BlockHeader* block) { return block->size & ~(kFreeBit | kPrevFreeBit); }
MOVRA_UNCHECKED_ACCESS inline void SetBlockSize(BlockHeader* block, size_t size) { block->size = size | (block->size & (kFreeBit | kPrevFreeBit)); }
MOVRA_UNCHECKED_ACCESS inline bool BlockIsLast(const BlockHeader* block) { return BlockSize(block) == 0; }
MOVRA_UNCHECKED_ACCESS inline bool BlockIsFree(const BlockHeader* block) { return (block->size & kFreeBit) != 0; }
MOVRA_UNCHECKED_ACCESS inline void BlockSetFree(BlockHeader* block) { block->size |= kFreeBit; }
MOVRA_UNCHECKED_ACCESS inline void BlockSetUsed(BlockHeader* block) { block->size &= ~kFreeBit; }
MOVRA_UNCHECKED_ACCESS inline bool BlockIsPrevFree(const BlockHeader* block) { return (block->size & kPrevFreeBit) != 0; }
MOVRA_UNCHECKED_ACCESS inline void BlockSetPrevFree(BlockHeader* block) { block->size |= kPrevFreeBit; }
MOVRA_UNCHECKED_ACCESS inline void BlockSetPrevUsed(BlockHeader* block) { block->size &= ~kPrevFreeBit; }

MOVRA_UNCHECKED_ACCESS inline BlockHeader* BlockFromPointer(const void* pointer)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(pointer)) - kBlockStartOffset);
}

MOVRA_UNCHECKED_ACCESS inline void* BlockToPointer(const BlockHeader* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}

MOVRA_UNCHECKED_ACCESS inline BlockHeader* OffsetToBlock(const void* pointer, ptrdiff_t offset)
{
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(pointer)) + offset);
}

MOVRA_UNCHECKED_ACCESS inline BlockHeader* BlockNext(const BlockHeader* block)
{
    return OffsetToBlock(BlockToPointer(block), static_cast<ptrdiff_t>(BlockSize(block) - kBlockHeaderOverhead));
}

MOVRA_UNCHECKED_ACCESS inline BlockHeader* BlockLinkNext(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    // This writes into the last word of the block's data, so that word must not hold a caller's
    // bytes.
    next->prevPhysical = block;
    return next;
}

MOVRA_UNCHECKED_ACCESS inline void BlockMarkAsFree(BlockHeader* block)
{
    BlockHeader* next = BlockLinkNext(block);
    BlockSetPrevFree(next);
    BlockSetFree(block);
}

MOVRA_UNCHECKED_ACCESS inline void BlockMarkAsUsed(BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    BlockSetPrevUsed(next);
    BlockSetUsed(block);
}

MOVRA_UNCHECKED_ACCESS inline size_t AlignUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
MOVRA_UNCHECKED_ACCESS inline size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }

// 0 for sizes that can never be served.
MOVRA_UNCHECKED_ACCESS inline size_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    // 13 is rounded to 16 and then raised to the minimum of 24, while 100 becomes 104.
    size_t aligned = AlignUp(size, kAlignSize);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

MOVRA_UNCHECKED_ACCESS inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlockSize)
    {
        *fl = 0;
        *sl = static_cast<int>(size / (kSmallBlockSize / kSlIndexCount));
    }
    else
    {
        // For 1000, f is 9, 1000 >> 4 is 62 and removing the top bit leaves sl 30, while fl is 9 -
        // 7 = 2. That list covers 992 to 1007.
        int f = FindLastSet(size);
        *sl = static_cast<int>((size >> (f - kSlIndexCountLog2)) ^ (1u << kSlIndexCountLog2));
        *fl = f - static_cast<int>(kFlIndexShift - 1);
    }
}

// Rounds the request up to the next list boundary so that any block of the list
// found is large enough.
MOVRA_UNCHECKED_ACCESS inline void MappingSearch(size_t size, int* fl, int* sl)
{
    if (size >= (size_t(1) << kSlIndexCountLog2))
    {
        // 1000 gains 15 and maps to level 2, list 31, which starts at 1008. A free block of
        // exactly 1000 in list 30 is passed over, the price for never walking a list.
        size_t round = (size_t(1) << (FindLastSet(size) - kSlIndexCountLog2)) - 1;
        size += round;
    }
    MappingInsert(size, fl, sl);
}

MOVRA_UNCHECKED_ACCESS BlockHeader* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    // Masks off the lists that are too small. If this level has none left, any block of a higher
    // level is large enough, so the lowest non-empty level is taken.
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (slMap == 0)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (flMap == 0)
            return nullptr;
        fl = FindFirstSet(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = FindFirstSet(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

MOVRA_UNCHECKED_ACCESS void RemoveFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    // When the list runs empty its bit must go, and the first-level bit with the level's last
    // list; a stale bit would lead SearchSuitableBlock to nullBlock.
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->nullBlock)
        {
            control->slBitmap[fl] &= ~(1u << sl);
            if (control->slBitmap[fl] == 0)
                control->flBitmap &= ~(1u << fl);
        }
    }
}

MOVRA_UNCHECKED_ACCESS void InsertFreeBlock(Control* control, BlockHeader* block, int fl, int sl)
{
    BlockHeader* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->nullBlock;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= 1u << fl;
    control->slBitmap[fl] |= 1u << sl;
}

MOVRA_UNCHECKED_ACCESS void BlockRemove(Control* control, BlockHeader* block)
{
    int fl, sl;
    // The list is worked out from the current size, so a block has to be removed before its size
    // changes.
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

MOVRA_UNCHECKED_ACCESS void BlockInsert(Control* control, BlockHeader* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

MOVRA_UNCHECKED_ACCESS inline bool BlockCanSplit(const BlockHeader* block, size_t size)
{
    // The rest must be able to stand as a block of its own. With 8-byte pointers, 232 bytes can be
    // split at 200, leaving 24, but 224 bytes are handed out whole.
    return BlockSize(block) >= sizeof(BlockHeader) + size;
}

MOVRA_UNCHECKED_ACCESS BlockHeader* BlockSplit(BlockHeader* block, size_t size)
{
    BlockHeader* remaining = OffsetToBlock(BlockToPointer(block), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
    size_t remainSize = BlockSize(block) - (size + kBlockHeaderOverhead);
    // Splitting 1000 at 200 leaves 1000 - 208 = 792. The new header lies in old data, so its
    // previous-free flag is arbitrary at this point and the caller has to set it.
    SetBlockSize(remaining, remainSize);
    SetBlockSize(block, size);
    BlockMarkAsFree(remaining);
    return remaining;
}

MOVRA_UNCHECKED_ACCESS BlockHeader* BlockAbsorb(BlockHeader* prev, BlockHeader* block)
{
    // Adding a multiple of 8 leaves prev's flags alone. The absorbed size word becomes data, so
    // 200 and 792 join to 1000.
    prev->size += BlockSize(block) + kBlockHeaderOverhead;
    BlockLinkNext(prev);
    return prev;
}

MOVRA_UNCHECKED_ACCESS BlockHeader* BlockMergePrev(Control* control, BlockHeader* block)
{
    if (BlockIsPrevFree(block))
    {
        BlockHeader* prev = block->prevPhysical;
        BlockRemove(control, prev);
        block = BlockAbsorb(prev, block);
    }
    return block;
}

MOVRA_UNCHECKED_ACCESS BlockHeader* BlockMergeNext(Control* control, BlockHeader* block)
{
    BlockHeader* next = BlockNext(block);
    if (BlockIsFree(next))
    {
        BlockRemove(control, next);
        block = BlockAbsorb(block, next);
    }
    return block;
}

MOVRA_UNCHECKED_ACCESS void BlockTrimFree(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        // The front part still counts as free here, so the rest records a free predecessor;
        // BlockMarkAsUsed clears that flag when the block is handed out.
        BlockLinkNext(block);
        BlockSetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

MOVRA_UNCHECKED_ACCESS void BlockTrimUsed(Control* control, BlockHeader* block, size_t size)
{
    if (BlockCanSplit(block, size))
    {
        BlockHeader* remaining = BlockSplit(block, size);
        // The front part stays in use. The block behind the rest may be free, so the two are
        // merged before the rest is listed.
        BlockSetPrevUsed(remaining);
        remaining = BlockMergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

MOVRA_UNCHECKED_ACCESS BlockHeader* BlockLocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding in MappingSearch can carry a request just under 2^32 to level 25, one past the
    // tables.
    if (fl >= static_cast<int>(kFlIndexCount))
        return nullptr;
    BlockHeader* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->nullBlock)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

MOVRA_UNCHECKED_ACCESS void* BlockPrepareUsed(Control* control, BlockHeader* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    BlockTrimFree(control, block, size);
    BlockMarkAsUsed(block);
    return BlockToPointer(block);
}

MOVRA_UNCHECKED_ACCESS BlockHeader* FirstBlock(Control* control)
{
    // The overlapped word is the last entry of control->blocks. It survives because this block is
    // always marked as having a used predecessor, so its prevPhysical is neither read nor written.
    return OffsetToBlock(reinterpret_cast<char*>(control) + kTlsfControlSize, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
}

MOVRA_UNCHECKED_ACCESS void PrintBlock(void* block, size_t size, int used, void*)
{
    printf("\t%p %s size: %x (%p)\n", block, used ? "used" : "free", static_cast<unsigned int>(size),
           static_cast<void*>(static_cast<char*>(block) - kBlockStartOffset));
}
}

MOVRA_UNCHECKED_ACCESS tlsf_t tlsf_create(void* memory, size_t bytes)
{
    // The comparison keeps the subtraction from wrapping. With 8-byte pointers the overhead is
    // 6552, so 10004 bytes leave 3452, rounded down to 3448.
    size_t poolBytes = bytes > kPoolOverheadTotal ? AlignDown(bytes - kPoolOverheadTotal, kAlignSize) : 0;
    if (memory == nullptr || poolBytes < kBlockSizeMin || poolBytes > kBlockSizeMax)
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(kTlsfMinimumPoolSize));
        return nullptr;
    }

    Control* control = static_cast<Control*>(memory);
    control->nullBlock.prevPhysical = nullptr;
    control->nullBlock.size = 0;
    control->nullBlock.nextFree = &control->nullBlock;
    control->nullBlock.prevFree = &control->nullBlock;
    control->flBitmap = 0;
    for (size_t i = 0; i < kFlIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (size_t j = 0; j < kSlIndexCount; ++j)
            control->blocks[i][j] = &control->nullBlock;
    }

    BlockHeader* block = FirstBlock(control);
    block->size = poolBytes;
    BlockSetFree(block);
    BlockSetPrevUsed(block);
    BlockInsert(control, block);

    BlockHeader* closing = BlockLinkNext(block);
    // Size 0 ends walks over the blocks, and the used state keeps merges from running past the
    // region. Only the size word of this header lies inside the region, so it must never enter a
    // free list.
    closing->size = 0;
    BlockSetUsed(closing);
    BlockSetPrevFree(closing);
    return control;
}

MOVRA_UNCHECKED_ACCESS void tlsf_destroy(tlsf_t)
{
}

MOVRA_UNCHECKED_ACCESS void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    // A size of 0 or one of 2^32 and more becomes 0 here, which the next two calls turn into a
    // null result.
    size_t adjusted = AdjustRequestSize(size);
    BlockHeader* block = BlockLocateFree(control, adjusted);
    return BlockPrepareUsed(control, block, adjusted);
}

MOVRA_UNCHECKED_ACCESS void tlsf_free(tlsf_t tlsf, void* pointer)
{
    if (pointer == nullptr)
        return;
    Control* control = static_cast<Control*>(tlsf);
    BlockHeader* block = BlockFromPointer(pointer);
    // Marking stores the back link and flag in the next block before any merge. The merges then
    // take each free neighbour off its list, so only the joined block is listed. The pointer must
    // be a live block of this pool.
    BlockMarkAsFree(block);
    block = BlockMergePrev(control, block);
    block = BlockMergeNext(control, block);
    BlockInsert(control, block);
}

MOVRA_UNCHECKED_ACCESS void* tlsf_realloc(tlsf_t tlsf, void* pointer, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    if (pointer == nullptr)
        return tlsf_malloc(tlsf, size);
    if (size == 0)
    {
        tlsf_free(tlsf, pointer);
        return nullptr;
    }

    BlockHeader* block = BlockFromPointer(pointer);
    BlockHeader* next = BlockNext(block);
    size_t currentSize = BlockSize(block);
    // Counts only if next is free. With 200 bytes here and 400 free behind, the header word is
    // gained too, so adjusted sizes up to 608 grow in place.
    size_t combined = currentSize + BlockSize(next) + kBlockHeaderOverhead;
    size_t adjusted = AdjustRequestSize(size);
    // No block can be this large; the old one stays valid, as it does when the move below fails.
    if (adjusted == 0)
        return nullptr;

    if (adjusted > currentSize && (!BlockIsFree(next) || adjusted > combined))
    {
        void* moved = tlsf_malloc(tlsf, size);
        if (moved != nullptr)
        {
            size_t copied = currentSize < size ? currentSize : size;
            // The copy goes through the C library, which the sanitizer checks.
            MemoryPoisoning::Unpoison(moved, copied);
            MemoryPoisoning::Unpoison(pointer, copied);
            memcpy(moved, pointer, copied);
            tlsf_free(tlsf, pointer);
        }
        return moved;
    }

    if (adjusted > currentSize)
    {
        BlockMergeNext(control, block);
        // The block behind the absorbed one still records a free predecessor, and this clears that
        // flag.
        BlockMarkAsUsed(block);
    }
    BlockTrimUsed(control, block, adjusted);
    return pointer;
}

MOVRA_UNCHECKED_ACCESS size_t tlsf_block_size(const void* pointer)
{
    // The usable size, which can exceed the requested one through rounding or a rest too small to
    // split off.
    return pointer ? BlockSize(BlockFromPointer(pointer)) : 0;
}

MOVRA_UNCHECKED_ACCESS void tlsf_walk(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    if (walker == nullptr)
        walker = PrintBlock;
    BlockHeader* block = FirstBlock(static_cast<Control*>(tlsf));
    while (block != nullptr && !BlockIsLast(block))
    {
        // The next block is located after this call, so the walker must leave the pool's blocks as
        // they are.
        walker(BlockToPointer(block), BlockSize(block), !BlockIsFree(block), user);
        block = BlockNext(block);
    }
}

MOVRA_UNCHECKED_ACCESS int tlsf_check(tlsf_t tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    // Stays 0 while all conditions hold and drops by one for each that fails.
    int status = 0;
    auto expect = [&status](bool condition) {
        if (!condition)
            --status;
    };

    for (int i = 0; i < static_cast<int>(kFlIndexCount); ++i)
    {
        for (int j = 0; j < static_cast<int>(kSlIndexCount); ++j)
        {
            uint32_t flMap = control->flBitmap & (1u << i);
            uint32_t slList = control->slBitmap[i];
            uint32_t slMap = slList & (1u << j);
            BlockHeader* block = control->blocks[i][j];

            if (flMap == 0)
                expect(slMap == 0);
            if (slMap == 0)
            {
                expect(block == &control->nullBlock);
                continue;
            }
            expect(slList != 0);
            expect(block != &control->nullBlock);

            while (block != &control->nullBlock)
            {
                expect(BlockIsFree(block));
                expect(!BlockIsPrevFree(block));
                expect(!BlockIsFree(BlockNext(block)));
                expect(BlockIsPrevFree(BlockNext(block)));
                expect(BlockSize(block) >= kBlockSizeMin);
                int fli, sli;
                MappingInsert(BlockSize(block), &fli, &sli);
                expect(fli == i && sli == j);
                block = block->nextFree;
            }
        }
    }

    // Physical chain: every block's flags agree with its neighbour's.
    BlockHeader* block = FirstBlock(control);
    // Starts false because tlsf_create marks the first block as having a used predecessor.
    bool prevFree = false;
    while (!BlockIsLast(block))
    {
        expect(BlockIsPrevFree(block) == prevFree);
        if (prevFree)
            expect(block->prevPhysical != nullptr && BlockNext(block->prevPhysical) == block);
        expect(!(prevFree && BlockIsFree(block)));
        prevFree = BlockIsFree(block);
        block = BlockNext(block);
    }
    // The loop ends at the closing block, whose flag still has to match the last real block.
    expect(BlockIsPrevFree(block) == prevFree);
    return status;
}
