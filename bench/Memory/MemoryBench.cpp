// Allocation and free per kind of label against the system heap, plus the raw
// TLSF pool and the fixed-size pool. Each iteration allocates a batch of blocks
// of the given size and frees them in allocation order.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Memory/DynamicHeapAllocator.h"
#include "Runtime/Memory/FixedSizeAllocator.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/TlsfPool.h"

namespace
{
// Number of blocks alive at once in each benchmark. At the largest size, 4096, a batch needs 64 *
// 4096 = 262,144 bytes, which the pools below must be able to hold together.
const int kBatch = 64;

// Runs at the start of a benchmark function, on the thread that will allocate. The library enters
// the function once per thread, so with four threads each one prepares its own memory state, and
// it may enter it again on the same thread while it settles the iteration count.
void Attach()
{
    InitializeThreadMemory();
}

void BM_SystemMalloc(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = malloc(size);
        // Makes the compiler treat the pointers as used. Without it, a malloc and free pair with
        // no visible effect could be removed and the loop would time nothing.
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            free(block);
    }
    // Counts one allocation together with its free as one item, so 1,000 iterations report 64,000
    // items.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The shared body of the label benchmarks. Only the label changes between them, so a difference in
// their times comes from where that label is routed. The block is freed with the label it was
// allocated with.
void LabelBenchmark(benchmark::State& state, MemoryLabel label)
{
    Attach();
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = AllocateWithLabel(size, 16, label, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            FreeWithLabel(block, label);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_LabelDefault(benchmark::State& state) { LabelBenchmark(state, 0); }
void BM_LabelGameObject(benchmark::State& state) { LabelBenchmark(state, 40); }
void BM_LabelNewDelete(benchmark::State& state) { LabelBenchmark(state, 2); }
void BM_LabelFallbackTlsf(benchmark::State& state) { LabelBenchmark(state, 57); }

// Temporary memory is freed last in, first out, as its users do.
void BM_LabelTempAlloc(benchmark::State& state)
{
    Attach();
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = AllocateWithLabel(size, 16, 79, 0, __FILE__, __LINE__);
        benchmark::DoNotOptimize(blocks);
        // Walks from block 63 down to block 0, so the newest block goes first. The free call takes
        // no label, unlike FreeWithLabel.
        for (int i = kBatch - 1; i >= 0; --i)
            FreeTempThreadMemory(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The baseline for BM_LabelTempAlloc: the system heap with the same reversed order of frees, so
// that the order does not enter into the comparison.
void BM_SystemMallocLifo(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = malloc(size);
        benchmark::DoNotOptimize(blocks);
        for (int i = kBatch - 1; i >= 0; --i)
            free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_TlsfPoolRaw(benchmark::State& state)
{
    size_t size = static_cast<size_t>(state.range(0));
    // 4,194,304 bytes, sixteen times the largest batch, so the pool does not run dry inside the
    // loop.
    size_t poolBytes = 4 << 20;
    void* memory = malloc(poolBytes);
    // TLSF keeps its bookkeeping inside the memory it is given, so releasing that memory after the
    // loop ends the pool as well.
    tlsf_t tlsf = tlsf_create(memory, poolBytes);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = tlsf_malloc(tlsf, size);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            tlsf_free(tlsf, block);
    }
    free(memory);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// The fallback allocator's class on its own: TLSF pools behind a lock and the
// block header, without the memory manager's routing.
void BM_DynamicHeapDirect(benchmark::State& state)
{
    DynamicHeapAllocator<LowLevelAllocator> heap(1048576, 0, true, "bench");
    size_t size = static_cast<size_t>(state.range(0));
    // Stays allocated across the whole loop so that the heap is never empty between batches.
    // Otherwise each batch would end with the last block leaving, and the timing could include
    // what the heap does then.
    void* keep = heap.Allocate(16, 16);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = heap.Allocate(size, 16);
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            heap.Deallocate(block);
    }
    heap.Deallocate(keep);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_FixedSizePool(benchmark::State& state)
{
    Attach();
    // The block size is fixed when the pool is built, so AllocateBlock takes no size. Construction
    // and destruction both fall outside the timed loop.
    FixedSizeAllocator pool("bench", static_cast<int>(state.range(0)), 32768, 62);
    void* blocks[kBatch];
    for (auto _ : state)
    {
        for (void*& block : blocks)
            block = pool.AllocateBlock();
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            pool.Deallocate(block);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
}

// Starts without an arrow because each use supplies it. Every Arg becomes a separate run whose
// value arrives as state.range(0).
#define SIZES Arg(16)->Arg(128)->Arg(1024)->Arg(4096)
BENCHMARK(BM_SystemMalloc)->SIZES;
BENCHMARK(BM_SystemMallocLifo)->SIZES;
BENCHMARK(BM_LabelDefault)->SIZES;
// The same pattern from four threads at once, each with its own batch.
BENCHMARK(BM_SystemMalloc)->Arg(16)->Arg(128)->Arg(1024)->Threads(4)->UseRealTime();
// With several threads, wall time shows the cost of contention, which includes waiting that CPU
// time would leave out.
BENCHMARK(BM_LabelDefault)->Arg(16)->Arg(128)->Arg(1024)->Threads(4)->UseRealTime();
BENCHMARK(BM_LabelGameObject)->SIZES;
BENCHMARK(BM_LabelNewDelete)->SIZES;
BENCHMARK(BM_LabelFallbackTlsf)->SIZES;
BENCHMARK(BM_LabelTempAlloc)->SIZES;
BENCHMARK(BM_TlsfPoolRaw)->SIZES;
BENCHMARK(BM_DynamicHeapDirect)->SIZES;
BENCHMARK(BM_FixedSizePool)->Arg(16)->Arg(128);
