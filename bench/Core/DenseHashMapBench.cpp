// Lookup in the instance-identifier map at its start-up size against std::unordered_map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/DenseHashMap.h"

namespace
{
const int kEntries = 131072;

// Run-time identifiers as objects get them: even, counting down from -12.
std::vector<int> LookupOrder()
{
    std::vector<int> ids(kEntries);
    for (int i = 0; i < kEntries; ++i)
        ids[i] = -12 - 2 * i;
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
    return ids;
}

void BM_DenseHashMapFind(benchmark::State& state)
{
    DenseHashMap<int, void*> map(kEntries);
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    for (int i = 0; i < kEntries; ++i)
        map.insert(-12 - 2 * i, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    const std::vector<int> ids = LookupOrder();
    size_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(ids[n])->second);
        n = (n + 1) & (kEntries - 1);
    }
}
BENCHMARK(BM_DenseHashMapFind);

template <class Hash>
void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<int, void*, Hash> map;
    map.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        map.emplace(-12 - 2 * i, reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)));
    const std::vector<int> ids = LookupOrder();
    size_t n = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(ids[n])->second);
        n = (n + 1) & (kEntries - 1);
    }
}
// The standard hash of an int is the int itself, which spreads sequential identifiers
// perfectly; the second variant uses the dense map's hash to compare the containers alone.
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, std::hash<int>);
BENCHMARK_TEMPLATE(BM_UnorderedMapFind, DenseHashMapIntHash);
}
