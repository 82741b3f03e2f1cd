// The sorted billboard's in-place neighbour-swap sort of 16,250 particles, from reversed and
// from already sorted order, beside std::sort of the same depth keys, so their ratios can be
// read off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Particles/Legacy/ParticleRenderer.h"

namespace
{
// At this size a fully reversed input holds 16250 * 16249 / 2, about 132 million, out-of-order
// pairs, and a sort that swaps neighbours removes one pair per swap.
constexpr size_t kLegacySortCount = 16250;

// Particles along the view's depth axis, ascending (sorted) or descending (reversed) keys.
std::vector<Particle> LegacySortParticles(bool reversed)
{
    std::vector<Particle> particles(kLegacySortCount, Particle{});
    // Reversed keys run from 16250 down to 1 and sorted ones from 0 up to 16249. All are distinct
    // whole numbers below 2^24, so float holds them exactly and no ties arise.
    for (size_t i = 0; i < kLegacySortCount; ++i)
        particles[i].position.z = static_cast<float>(reversed ? kLegacySortCount - i : i);
    return particles;
}

void LegacyNeighbourSort(benchmark::State& state, bool reversed)
{
    Matrix4x4f view;
    // With an identity view, a particle's view-space z is its position.z, so the order built by
    // LegacySortParticles is the order the sort meets.
    view.SetIdentity();
    const std::vector<Particle> source = LegacySortParticles(reversed);
    std::vector<Particle> particles;
    std::vector<float> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place, so without this copy every iteration after the first would
        // start from sorted particles. The copy is kept off the clock.
        particles = source;
        state.ResumeTiming();
        SortLegacyParticlesByDepth(view, particles.data(), particles.size(), keys);
        benchmark::DoNotOptimize(particles.data());
    }
}

void LegacyKeySort(benchmark::State& state, bool reversed)
{
    const std::vector<Particle> source = LegacySortParticles(reversed);
    std::vector<float> keys;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Clearing keeps the capacity, and the keys are refilled in source order because std::sort
        // left them sorted.
        keys.clear();
        for (const Particle& particle : source)
            keys.push_back(particle.position.z);
        state.ResumeTiming();
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}

void BM_LegacySortReversed(benchmark::State& state) { LegacyNeighbourSort(state, true); }
void BM_LegacySortSorted(benchmark::State& state) { LegacyNeighbourSort(state, false); }
void BM_StdSortKeysReversed(benchmark::State& state) { LegacyKeySort(state, true); }
void BM_StdSortKeysSorted(benchmark::State& state) { LegacyKeySort(state, false); }
} // namespace

// This row reports milliseconds and the other three microseconds, so convert before taking a
// ratio.
BENCHMARK(BM_LegacySortReversed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacySortSorted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortKeysReversed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortKeysSorted)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
