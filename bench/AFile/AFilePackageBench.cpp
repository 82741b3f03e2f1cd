// Reading every entry of a 50 MB package against plain zlib inflate of the same stored
// bytes already in memory: the package layer's own cost (lookup, file reads, buffers).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/ACommon/ASmallMemoryPool.h"
#include "QuarnEngine/Quarn/AFile/AFilePackMan.h"
#include "QuarnEngine/Quarn/AFile/AFilePackage.h"

namespace fs = std::filesystem;

namespace
{
// Builds a package of compressed entries in a temporary directory once, keeps the same compressed
// bytes in memory, and times two ways of getting the plain bytes back. Both benchmarks take their
// data from the one static fixture, so whichever runs first pays for building it outside its timed
// loop. The package must be written, closed and reopened before any read, and the fixture's
// destructor releases the layer and deletes the directory.
const int kEntries = 306;
const size_t kEntrySize = 256 * 1024;
const int kLayer = 7;

struct BenchPackage
{
    fs::path dir;
    std::vector<std::string> names;
    std::vector<std::vector<unsigned char>> stored;
    AFilePackage* pck = nullptr;
    uint64_t packageBytes = 0;

    BenchPackage()
    {
        dir = fs::temp_directory_path() / ("afile-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        g_AFilePackMan.SetLayer(kLayer, dir.string().c_str(), false);
        AFilePackage writer;
        writer.InnerOpen(kLayer, "bench.pck", "bench\\", AFilePackage::CREATENEW, false, false);
        // Text-like bytes from a small alphabet: they compress about two to one.
        uint32_t seed = 12345;
        std::vector<unsigned char> data(kEntrySize);
        for (int i = 0; i < kEntries; i++)
        {
            for (size_t j = 0; j < kEntrySize; j++)
            {
                seed = seed * 1103515245u + 12345u;
                data[j] = static_cast<unsigned char>('a' + ((seed >> 16) % 23));
            }
            // compressBound gives the worst-case size, which goes in as the capacity; compress2
            // overwrites len with the real size, and the resize trims to it.
            uLongf len = compressBound(kEntrySize);
            std::vector<unsigned char> out(len);
            compress2(out.data(), &len, data.data(), kEntrySize, Z_DEFAULT_COMPRESSION);
            out.resize(len);
            names.push_back("data/file" + std::to_string(i) + ".bin");
            // The entry is handed over already compressed, with its plain size and its stored
            // size. Thus the package holds the same bytes as `stored`, and out must not be moved
            // away until this call is done.
            writer.AppendFile(names.back().c_str(), out.data(), kEntrySize, static_cast<uint32_t>(len));
            stored.push_back(std::move(out));
        }
        writer.Close(true);
        packageBytes = fs::file_size(dir / "bench.pck");
        g_AFilePackMan.SetLayerReadOnly(kLayer, true);
        pck = g_AFilePackMan.OpenFilePackage(kLayer, "bench.pck", "bench", false);
    }
    ~BenchPackage()
    {
        // The layer is released before its directory is removed. The error_code overload keeps a
        // failed removal from throwing out of the destructor.
        g_AFilePackMan.ReleaseLayer(kLayer);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

BenchPackage& Package()
{
    static BenchPackage s_Package;
    return s_Package;
}

void BM_PackageReadAllEntries(benchmark::State& state)
{
    BenchPackage& b = Package();
    if (!b.pck)
    {
        state.SkipWithError("package did not open");
        return;
    }
    for (auto _ : state)
    {
        for (const std::string& name : b.names)
        {
            unsigned char* buf = nullptr;
            uint32_t len = 0;
            if (!b.pck->OpenSharedFile(name.c_str(), &buf, &len, af_PoolAlloc, af_PoolFree))
            {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(buf[len - 1]);
            // The buffer came from af_PoolAlloc, so it goes back to the same pool on every entry;
            // otherwise memory would grow with each pass.
            af_PoolFree(buf);
        }
    }
    // Throughput counts plain bytes, not stored ones: 306 * 262144 = 80216064 per iteration, the
    // same figure in both benchmarks.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntrySize);
    state.counters["package_MB"] = static_cast<double>(b.packageBytes) / 1e6;
}

void BM_PlainInflateAllEntries(benchmark::State& state)
{
    BenchPackage& b = Package();
    std::vector<unsigned char> out(kEntrySize);
    for (auto _ : state)
    {
        for (const std::vector<unsigned char>& s : b.stored)
        {
            // uncompress reads len as the output capacity and overwrites it with the size
            // produced, so it is set afresh for every entry.
            uLongf len = kEntrySize;
            uncompress(out.data(), &len, s.data(), static_cast<uLong>(s.size()));
            benchmark::DoNotOptimize(out[len - 1]);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntries * kEntrySize);
}
}

BENCHMARK(BM_PackageReadAllEntries)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflateAllEntries)->Unit(benchmark::kMillisecond);
