// Bytes per second through an 8 MiB threaded stream ring between two threads,
// against a plain memcpy of the same block.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Concurrency/Thread.h"
#include "Runtime/Concurrency/ThreadedStreamBuffer.h"

namespace
{
const uint32_t kRing = 8 * 1024 * 1024;
const uint32_t kBlock = 10 * 1024 * 1024;

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> source(kBlock, 1);
    std::vector<uint8_t> destination(kBlock, 0);
    for (auto _ : state)
    {
        memcpy(destination.data(), source.data(), kBlock);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock));
}
BENCHMARK(BM_Memcpy)->UseRealTime();

struct Writer
{
    ThreadedStreamBuffer* buffer;
    const uint8_t* data;
    uint32_t chunk;
    int64_t blocks;
};

void* WriteBlocks(void* data)
{
    Writer* writer = static_cast<Writer*>(data);
    for (int64_t i = 0; i < writer->blocks; ++i)
        writer->buffer->WriteStreamingData(writer->data, kBlock, 4, writer->chunk);
    return nullptr;
}

// Arg: chunk size. The writer thread streams one block per iteration; the
// benchmark thread reads it.
void BM_StreamBuffer(benchmark::State& state)
{
    std::vector<uint8_t> source(kBlock, 1);
    std::vector<uint8_t> destination(kBlock, 0);
    ThreadedStreamBuffer buffer;
    buffer.CreateWithMode(ThreadedStreamBuffer::kModeThreaded, kRing);
    Writer writer = {&buffer, source.data(), static_cast<uint32_t>(state.range(0)), state.max_iterations};
    Thread thread;
    thread.SetName("BenchWriter");
    thread.Run(WriteBlocks, &writer);
    for (auto _ : state)
    {
        buffer.ReadStreamingData(destination.data(), kBlock, 4, writer.chunk);
        benchmark::ClobberMemory();
    }
    thread.WaitForExit();
    state.SetBytesProcessed(state.iterations() * int64_t(kBlock));
}
BENCHMARK(BM_StreamBuffer)->Arg(4096)->Arg(65536)->UseRealTime();
}
