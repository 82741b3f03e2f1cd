// Particle drawing's hot paths: building the quads of 5,333 billboards (one full chunk)
// beside a memcpy of the 208 bytes those four vertices take per particle, and sorting 10,000
// particles by distance beside std::sort of the same (key, index) pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/Particles/ParticleSystemGeometry.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/Rand.h"

namespace
{
constexpr size_t kQuadParticles = 5333;
constexpr size_t kSortParticles = 10000;

// The generator is seeded with a constant, so two calls with the same n give the same particles.
// That is what lets the two sort benchmarks work on equal input.
void FillRandom(ParticleSystemParticles& ps, size_t n)
{
    Rand rand(42);
    ps.Resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Depths lie between -60 and -5, so none is at or near zero.
        ps.position[i] = Vector3f(rand.Range(-10, 10), rand.Range(-10, 10), rand.Range(-60, -5));
        ps.velocity[i] = Vector3f(rand.Range(-1, 1), rand.Range(-1, 1), rand.Range(-1, 1));
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        ps.rotation[i] = rand.Range(-3, 3);
        ps.size[i] = rand.Range(0.1f, 1.0f);
        ps.color[i] = ColorRGBA32(255, 200, 100, 255);
        ps.randomSeed[i] = rand.Get();
        ps.lifetime[i] = rand.Range(0, 2);
        ps.startLifetime[i] = 2.0f;
    }
}

void BM_ParticleQuads5333(benchmark::State& state)
{
    ParticleSystemParticles ps;
    FillRandom(ps, kQuadParticles);
    // The quad builder takes colours and sizes as separate arrays, so both are copied out once
    // before timing starts.
    std::vector<ColorRGBA32> colors(ps.color.data(), ps.color.data() + kQuadParticles);
    std::vector<float> sizes(ps.size.data(), ps.size.data() + kQuadParticles);
    ParticleGeometryInput input;
    input.farClip = 100.0f;
    input.farPlaneViewportWidth = 115.0f;
    ParticleGeometryParams params;
    // The parameters depend only on the input, not on a particle, so they are worked out once and
    // their cost stays out of the loop.
    ComputeParticleGeometryParams(input, params);
    // Four vertices per particle make 4 * 5333 = 21,332. The buffer is allocated in advance and
    // overwritten by each iteration.
    std::vector<ParticleQuadVertex> out(4 * kQuadParticles);
    for (auto _ : state)
    {
        GenerateParticleQuads(params, ps, colors.data(), sizes.data(), nullptr, 0, kQuadParticles, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kQuadParticles));
}
BENCHMARK(BM_ParticleQuads5333);

void BM_MemcpyQuads5333(benchmark::State& state)
{
    // 208 bytes are four vertices of 52 bytes, so the block is 208 * 5333 = 1,109,264 bytes. If
    // the vertex layout changes, this number must change with it.
    std::vector<uint8_t> source(208 * kQuadParticles, 7), out(208 * kQuadParticles);
    for (auto _ : state)
    {
        std::memcpy(out.data(), source.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kQuadParticles));
}
BENCHMARK(BM_MemcpyQuads5333);

void BM_SortParticles10K(benchmark::State& state)
{
    ParticleSystemParticles original;
    FillRandom(original, kSortParticles);
    ParticleSystemParticles ps;
    ps.Resize(kSortParticles);
    const Matrix4x4f view;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Sorting reorders ps, so the unsorted particles are put back from index 0 before each
        // run, with the clock stopped.
        ps.AppendFrom(original, 0, false, false);
        state.ResumeTiming();
        ParticleSystemRenderer::SortParticles(view, ps, kParticleSortByDistance, nullptr);
        benchmark::DoNotOptimize(ps.position.data());
    }
}
BENCHMARK(BM_SortParticles10K);

void BM_StdSortPairs10K(benchmark::State& state)
{
    ParticleSystemParticles original;
    FillRandom(original, kSortParticles);
    std::vector<std::pair<int32_t, int32_t>> pairs(kSortParticles), work;
    // Depths from -60 to -5 become keys from -2,400,000 to -200,000, well inside int32_t. Pairs
    // compare by key first and by index second, so equal keys keep their original order and the
    // result is fully determined.
    for (size_t i = 0; i < kSortParticles; ++i)
        pairs[i] = {static_cast<int32_t>(40000.0f * original.position[i].z), static_cast<int32_t>(i)};
    for (auto _ : state)
    {
        state.PauseTiming();
        // Copying into a vector that already has the capacity avoids an allocation after the first
        // iteration.
        work = pairs;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortPairs10K);
} // namespace
