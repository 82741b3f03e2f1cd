#pragma once
// The allocators of the animation runtime. Constant data (muscle clips, avatars,
// controllers) is carved from one chained allocator per owner and released as a whole;
// run-time records go through whichever allocator their operation is handed.
#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/MemoryLabel.h"

namespace Kelvo
{
namespace memory
{
// Every animation block and record is charged to this label.
constexpr MemoryLabel kAnimationLabel = 18;

class Allocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;

protected:
    // Never deleted through the base: owners hold the concrete allocator.
    ~Allocator() = default;
};

// Blocks of at least `blockSize` bytes in a chain; pieces are never handed out twice and
// only Reset frees anything.
class ChainedAllocator final : public Allocator
{
public:
    static constexpr size_t kDefaultBlockSize = 4096;
    // Block header: next block, start of data, capacity.
    static constexpr size_t kHeaderSize = 24;

    explicit ChainedAllocator(size_t blockSize = kDefaultBlockSize) : m_BlockSize(blockSize) {}
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;
    ~ChainedAllocator() { Reset(); }

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Appends one block for `size` bytes, so that a blob of known size lands in one block;
    // false when the heap could not give it (the chain is then unchanged).
    bool Reserve(size_t size);
    void Reset();

    size_t GetBlockSize() const { return m_BlockSize; }
    // Number of blocks and the capacity of block `index` (0 is the head); for inspection.
    size_t GetBlockCount() const;
    size_t GetBlockCapacity(size_t index) const;

private:
    struct Block
    {
        Block* next;
        uint8_t* data;
        size_t capacity;
    };
    static_assert(sizeof(Block) == kHeaderSize, "block header layout");

    Block* NewBlock(size_t capacity);
    void Append(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uint8_t* m_Cursor = nullptr;
    uint64_t m_BlockSize;
};

// Pieces of a buffer that belongs to the caller; null once the buffer is exhausted.
class InPlaceAllocator final : public Allocator
{
public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Start(static_cast<uint8_t*>(buffer)), m_Size(size)
    {
    }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

private:
    uint8_t* m_Cursor;
    uint8_t* m_Start;
    size_t m_Size;
};

// Hands a blob read's allocations on to `target` and notes what the read had to accept
// although the stream contradicted itself (arrays that share one count but store two),
// so that the blob's owner can refuse it after the read.
class CheckedReadAllocator final : public Allocator
{
public:
    explicit CheckedReadAllocator(Allocator& target) : m_Target(target) {}
    void* Allocate(size_t size, size_t alignment) override { return m_Target.Allocate(size, alignment); }
    void Deallocate(void* pointer) override { m_Target.Deallocate(pointer); }

    uint32_t m_CountMismatches = 0;

private:
    Allocator& m_Target;
};

// One labelled heap allocation per request.
class KelvoAllocator final : public Allocator
{
public:
    explicit KelvoAllocator(MemoryLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;

private:
    MemoryLabel m_Label;
};
} // namespace memory
} // namespace Kelvo
