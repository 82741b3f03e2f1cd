// Property-name hashing against zlib's CRC-32 over typical shader property names.
#include <benchmark/benchmark.h>

#include <cstring>

#include <zlib.h>

#include "Runtime/Core/FastPropertyName.h"

namespace
{
// Hashes one name per iteration from a fixed list, in the same order for both benchmarks, so each
// sees the same mix of short and long strings.
const char* const kNames[] = {"_MainTex", "_Color", "_BumpMap", "movra_LightmapST", "_glesFrontMaterial.diffuse",
                              "_TintColor", "_Cutoff", "_WorldSpaceCameraPos"};
const size_t kNameCount = sizeof(kNames) / sizeof(kNames[0]);

void BM_Crc32OfString(benchmark::State& state)
{
    size_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Crc32OfString(kNames[n]));
        n = (n + 1) % kNameCount;
    }
}
BENCHMARK(BM_Crc32OfString);

void BM_ZlibCrc32(benchmark::State& state)
{
    size_t n = 0;
    for (auto _ : state)
    {
        const char* name = kNames[n];
        // The strlen is part of the timing, because crc32 needs a length while Crc32OfString gets
        // only the pointer. The mask keeps the low 28 bits.
        benchmark::DoNotOptimize(crc32(0L, reinterpret_cast<const Bytef*>(name), std::strlen(name)) & 0x0FFFFFFF);
        n = (n + 1) % kNameCount;
    }
}
BENCHMARK(BM_ZlibCrc32);
}
