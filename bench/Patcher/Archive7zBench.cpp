// Archive7z over a large solid pack against libarchive's own read loop, and Extract7zAll
// against "bsdtar -xf". The pack (about 200 MB in 10,000 files) is made once per run.
#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "QuarnEngine/Quarn/Patcher/Archive7z.h"
#include "QuarnEngine/Quarn/Patcher/PatcherText.h"

namespace
{
namespace fs = std::filesystem;

constexpr int kFiles = 10000;
// 10,000 files of 20,480 bytes are 204,800,000 bytes before compression, the figure all four rates
// are based on.
constexpr size_t kFileSize = 20 * 1024;

// The first call finds or builds the pack, and later calls return the stored path at once. Calling
// it ahead of the timed loop keeps the building out of the results.
const std::string& BenchPack()
{
    static std::string path;
    if (!path.empty())
        return path;
    std::string dir = (fs::temp_directory_path() / "archive7z_bench").string();
    fs::create_directories(dir);
    path = dir + "/pack.7z";
    // A pack already on disk is used as it stands. After a change to the file count, size or
    // contents, the old file has to be deleted for the change to take effect.
    if (fs::exists(path))
        return path;
    struct archive* a = archive_write_new();
    archive_write_set_format_7zip(a);
    // Compression options are set before the first header is written. Level 1 favours speed when
    // making the pack.
    archive_write_set_format_option(a, "7zip", "compression", "lzma2");
    archive_write_set_format_option(a, "7zip", "compression-level", "1");
    archive_write_open_filename(a, path.c_str());
    // A fixed seed gives the same file contents each time the pack is built.
    std::mt19937 rng(7);
    std::vector<char> data(kFileSize);
    for (int i = 0; i < kFiles; ++i)
    {
        // Half random, half repeated: compresses about two to one.
        for (size_t k = 0; k < kFileSize; ++k)
            data[k] = k < kFileSize / 2 ? static_cast<char>(rng()) : static_cast<char>('a' + k % 7);
        struct archive_entry* e = archive_entry_new();
        // Spreads the files over 50 folders of 200 each: file 123 becomes d23/f123.bin.
        std::string name = "d" + std::to_string(i % 50) + "/f" + std::to_string(i) + ".bin";
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size has to be known before the header is written, because libarchive accepts no
        // more data for an entry than it declares.
        archive_entry_set_size(e, static_cast<la_int64_t>(kFileSize));
        archive_write_header(a, e);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(e);
    }
    // The 7z writer completes the file on close, so the pack is readable only after this.
    archive_write_close(a);
    archive_write_free(a);
    return path;
}

// Counts unpacked bytes, the same total for all four benchmarks, so their throughputs compare
// directly.
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_Archive7zReadAll(benchmark::State& state)
{
    const std::string& pack = BenchPack();
    for (auto _ : state)
    {
        // A new reader per iteration, so opening the pack and unpacking it are both timed and
        // nothing unpacked earlier is reused.
        PatcherSpace::Archive7z a;
        a.Open(PatcherSpace::Utf8ToWide(pack));
        int n = a.GetEntryCount();
        const unsigned char* data;
        uint64_t size;
        uint64_t total = 0;
        // Entries are taken in index order, which suits a solid pack, where files share one
        // compressed stream. Folders and entries whose extraction returns non-zero add nothing to
        // the total.
        for (int i = 0; i < n; ++i)
            if (!a.IsDirectory(i) && a.ExtractEntry(i, &data, &size) == 0)
                total += size;
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}
BENCHMARK(BM_Archive7zReadAll)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LibarchiveReadLoop(benchmark::State& state)
{
    const std::string& pack = BenchPack();
    // One buffer the size of a whole file, so an entry's data can fit in a single read. It is
    // allocated once, outside the timing.
    std::vector<char> buf(kFileSize);
    for (auto _ : state)
    {
        struct archive* a = archive_read_new();
        archive_read_support_format_7zip(a);
        archive_read_open_filename(a, pack.c_str(), 1 << 16);
        struct archive_entry* e;
        uint64_t total = 0;
        while (archive_read_next_header(a, &e) == ARCHIVE_OK)
        {
            la_ssize_t n;
            // A result of 0 marks the end of the entry and a negative one an error, and either
            // ends the inner loop.
            while ((n = archive_read_data(a, buf.data(), buf.size())) > 0)
                total += static_cast<uint64_t>(n);
        }
        archive_read_free(a);
        benchmark::DoNotOptimize(total);
    }
    SetBytes(state);
}
BENCHMARK(BM_LibarchiveReadLoop)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Extract7zAll(benchmark::State& state)
{
    const std::string& pack = BenchPack();
    std::string out = fs::path(pack).parent_path().string() + "/mine";
    for (auto _ : state)
    {
        // Clears the last iteration's output so that files are always created, never overwritten.
        // This deletion is timed, here and in the bsdtar benchmark alike.
        fs::remove_all(out);
        benchmark::DoNotOptimize(PatcherSpace::Extract7zAll(PatcherSpace::Utf8ToWide(pack),
                                                            PatcherSpace::Utf8ToWide(out)));
    }
    SetBytes(state);
}
BENCHMARK(BM_Extract7zAll)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BsdtarExtract(benchmark::State& state)
{
    const std::string& pack = BenchPack();
    std::string out = fs::path(pack).parent_path().string() + "/bsdtar";
    for (auto _ : state)
    {
        fs::remove_all(out);
        // bsdtar changes into the folder given with -C and doesn't create it, so it has to exist
        // first.
        fs::create_directories(out);
        // The time includes starting a shell and the bsdtar process, which must be found on the
        // PATH.
        benchmark::DoNotOptimize(std::system(("bsdtar -xf " + pack + " -C " + out).c_str()));
    }
    SetBytes(state);
}
BENCHMARK(BM_BsdtarExtract)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
