// Ratios of the game services against their direct counterparts: the game's MD5 against
// OpenSSL's on the same 64 MiB, a queued action against a direct call, and ZlibInflate
// against zlib's uncompress.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <vector>

#include "game/app/services/MainThreadQueue.h"
#include "game/app/services/ZlibInflate.h"
#include "game/systems/downloads/Md5Hash.h"

namespace
{
// Gives the same bytes in each run without a random generator. The product is shifted down and cut
// to its low 8 bits: i = 0 gives 0, and i = 1 gives 2654435761 >> 13 = 324027, whose low byte is
// 187.
std::vector<uint8_t> BenchBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

// Made once, on the first call. Both MD5 benchmarks fetch it before their loops, so building the
// 64 MiB is not timed.
const std::vector<uint8_t>& Big()
{
    static const std::vector<uint8_t> bytes = BenchBytes(64u << 20);
    return bytes;
}

void BM_Md5Hash_ComputeHash(benchmark::State& state)
{
    const auto& bytes = Big();
    Game::Md5Hash hash;
    for (auto _ : state)
    {
        // Starts at zero in each iteration; carried over, it would leave later digests with no
        // input.
        size_t at = 0;
        auto digest = hash.ComputeHash([&](uint8_t* out, int32_t count) -> int32_t {
            // Hands out at most what is left. With 864 bytes remaining and 4096 asked for, it
            // copies 864, and a further call returns 0. The copying is part of the time, whereas
            // OpenSSL reads the buffer in place.
            const size_t n = std::min<size_t>(static_cast<size_t>(count), bytes.size() - at);
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n), out);
            at += n;
            return static_cast<int32_t>(n);
        });
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Md5Hash_ComputeHash)->Unit(benchmark::kMillisecond);

void BM_OpenSsl_Md5(benchmark::State& state)
{
    const auto& bytes = Big();
    for (auto _ : state)
    {
        unsigned char digest[16];
        // The deprecated one-shot form is the plain reference digest.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        MD5(bytes.data(), bytes.size(), digest);
#pragma GCC diagnostic pop
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_OpenSsl_Md5)->Unit(benchmark::kMillisecond);

// The lambda is passed afresh in each iteration, so wrapping it for the queue is part of the cost.
void BM_MainThreadQueue_Action(benchmark::State& state)
{
    Game::MainThreadQueue queue("bench");
    int counter = 0;
    for (auto _ : state)
        queue.TryRunNow([&counter] { ++counter; });
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_MainThreadQueue_Action);

void BM_DirectCall(benchmark::State& state)
{
    int counter = 0;
    // Held in a std::function so that the loop makes an indirect call. A bare lambda could be
    // inlined and the loop folded into one addition.
    std::function<void()> action = [&counter] { ++counter; };
    for (auto _ : state)
        action();
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_DirectCall);

struct Packed
{
    std::vector<uint8_t> raw, compressed;
};
const Packed& PackedData()
{
    static const Packed packed = [] {
        Packed p;
        p.raw = BenchBytes(1u << 20);
        // The worst-case size, needed because the real one is not known yet. compress2 replaces
        // length with the bytes it wrote, and the second resize trims the buffer to that.
        uLongf length = compressBound(static_cast<uLong>(p.raw.size()));
        p.compressed.resize(length);
        compress2(p.compressed.data(), &length, p.raw.data(), static_cast<uLong>(p.raw.size()), 6);
        p.compressed.resize(length);
        return p;
    }();
    return packed;
}

void BM_ZlibInflate(benchmark::State& state)
{
    const Packed& p = PackedData();
    for (auto _ : state)
    {
        // The raw size, 1,048,576, goes in with the data. The result is a new object each time,
        // whereas the zlib benchmark below writes into one buffer made before its loop.
        auto out = Game::ZlibInflate(&p.compressed, static_cast<int32_t>(p.raw.size()));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMicrosecond);

void BM_ZlibUncompress(benchmark::State& state)
{
    const Packed& p = PackedData();
    std::vector<uint8_t> out(p.raw.size());
    for (auto _ : state)
    {
        // Set again for every call, because uncompress reads it as the room available and
        // overwrites it with the size produced.
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, p.compressed.data(), static_cast<uLong>(p.compressed.size()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMicrosecond);
} // namespace
