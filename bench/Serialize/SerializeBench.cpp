// Read throughput of the cached block reader over a file and over memory, next to fread
// and memcpy of the same bytes, and the per-frame integration of 100,000 pending objects.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "base/FileUtilities.h"
#include "base/Logging.h"

namespace
{
const size_t kStreamSize = 8 << 20;

std::vector<uint8_t>& Bytes()
{
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b(kStreamSize);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<uint8_t>(i * 131 + 7);
        return b;
    }();
    return bytes;
}

const std::string& StreamFile()
{
    static std::string path = [] {
        std::string p = "/tmp/movra-serialize-bench.bin";
        FILE* f = fopen(p.c_str(), "wb");
        fwrite(Bytes().data(), 1, Bytes().size(), f);
        fclose(f);
        return p;
    }();
    return path;
}

// The reader as class walks use it: many small scalar reads (4 bytes) through the fast path.
template <class Source>
void ReadScalars(benchmark::State& state, Source& source)
{
    std::vector<uint32_t> sink(kStreamSize / 4);
    for (auto _ : state)
    {
        CachedBlockReader reader;
        reader.InitRead(source, 0, kStreamSize);
        for (size_t i = 0; i < sink.size(); ++i)
            reader.Read(&sink[i], 4);
        reader.End();
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}

// Large array reads: the whole stream in one read.
template <class Source>
void ReadBulk(benchmark::State& state, Source& source)
{
    std::vector<uint8_t> sink(kStreamSize);
    for (auto _ : state)
    {
        CachedBlockReader reader;
        reader.InitRead(source, 0, kStreamSize);
        reader.Read(sink.data(), kStreamSize);
        reader.End();
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}

// The stream's bytes as the blocks of 100 KiB a memory source reads from.
std::vector<uint8_t*> StreamBlocks()
{
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < kStreamSize; at += 102400)
        blocks.push_back(Bytes().data() + at);
    return blocks;
}

void BM_CachedBlockReaderFile(benchmark::State& state)
{
    FileCacherRead source(StreamFile(), 7168, 2);
    ReadScalars(state, source);
}
BENCHMARK(BM_CachedBlockReaderFile);

void BM_FreadFile(benchmark::State& state)
{
    std::vector<uint32_t> sink(kStreamSize / 4);
    for (auto _ : state)
    {
        FILE* f = fopen(StreamFile().c_str(), "rb");
        for (size_t i = 0; i < sink.size(); ++i)
        {
            if (fread(&sink[i], 4, 1, f) != 1)
                break;
        }
        fclose(f);
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}
BENCHMARK(BM_FreadFile);

void BM_CachedBlockReaderMemory(benchmark::State& state)
{
    std::vector<uint8_t*> blocks = StreamBlocks();
    MemoryCacherReadBlocks source(blocks.data(), kStreamSize, 102400);
    ReadScalars(state, source);
}
BENCHMARK(BM_CachedBlockReaderMemory);

void BM_MemcpyMemory(benchmark::State& state)
{
    std::vector<uint32_t> sink(kStreamSize / 4);
    const uint8_t* data = Bytes().data();
    for (auto _ : state)
    {
        for (size_t i = 0; i < sink.size(); ++i)
        {
            memcpy(&sink[i], data + 4 * i, 4);
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(sink.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}
BENCHMARK(BM_MemcpyMemory);

// Bulk reads (large arrays) bypass the block cache.
void BM_CachedBlockReaderFileBulk(benchmark::State& state)
{
    FileCacherRead source(StreamFile(), 7168, 2);
    ReadBulk(state, source);
}
BENCHMARK(BM_CachedBlockReaderFileBulk);

void BM_FreadFileBulk(benchmark::State& state)
{
    std::vector<uint8_t> sink(kStreamSize);
    for (auto _ : state)
    {
        FILE* f = fopen(StreamFile().c_str(), "rb");
        benchmark::DoNotOptimize(fread(sink.data(), 1, kStreamSize, f));
        fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}
BENCHMARK(BM_FreadFileBulk);

void BM_CachedBlockReaderMemoryBulk(benchmark::State& state)
{
    std::vector<uint8_t*> blocks = StreamBlocks();
    MemoryCacherReadBlocks source(blocks.data(), kStreamSize, 102400);
    ReadBulk(state, source);
}
BENCHMARK(BM_CachedBlockReaderMemoryBulk);

void BM_MemcpyMemoryBulk(benchmark::State& state)
{
    std::vector<uint8_t> sink(kStreamSize);
    for (auto _ : state)
    {
        memcpy(sink.data(), Bytes().data(), kStreamSize);
        benchmark::DoNotOptimize(sink.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kStreamSize));
}
BENCHMARK(BM_MemcpyMemoryBulk);

int Quiet(int, const char*, va_list)
{
    return 0;
}

void InitializeObjects()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    SetConsoleOutputHook(Quiet);
    InitializeObjectSystem();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    BuildMessageDispatchTables();
}

// 100,000 objects read on the loading side, then integrated frame by frame with the
// preload manager's 4 ms budget; reports the frames it took.
void BM_Integrate100000(benchmark::State& state)
{
    InitializeObjects();
    const std::string path = "/tmp/movra-serialize-bench.assets";
    {
        SerializedFileWriter writer;
        std::vector<uint8_t> name = {4, 0, 0, 0, 'n', 'a', 'm', 'e'};
        for (int i = 1; i <= 100000; ++i)
            writer.AddObject(i, 49, name); // TextAsset: a named object
        writer.WriteToFile(path);
    }
    double frames = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        PathNamePersistentManager manager(0, 2);
        SetPersistentManager(&manager);
        manager.LoadFileCompletelyThreaded(path, nullptr, nullptr, -1, false, nullptr);
        manager.SetIntegrationAllowed(true);
        state.ResumeTiming();
        int count = 0;
        while (manager.HasThreadedObjectsToIntegrate())
        {
            manager.IntegrateThreadedObjects(0.004);
            ++count;
        }
        state.PauseTiming();
        frames = count;
        for (int i = 1; i <= 100000; ++i)
        {
            if (Object* object = FindObjectByInstanceId(manager.GetInstanceIdForPath(path, i)))
                DestroyObjectNoChecks(object);
        }
        SetPersistentManager(nullptr);
        state.ResumeTiming();
    }
    state.counters["frames_at_4ms"] = frames;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100000);
}
BENCHMARK(BM_Integrate100000)->Unit(benchmark::kMillisecond)->Iterations(3);
}
