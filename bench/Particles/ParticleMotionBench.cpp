// One motion pass over 10,000 particles: velocity and force over lifetime (curves), one
// directional wind zone and the speed limit, called as the system's module pass calls them,
// beside a memcpy of the arrays that pass touches (position, velocity, animated velocity,
// seed, lifetime and start lifetime: 48 bytes per particle), so that their ratio can be read.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr size_t kMotionParticles = 10000;
constexpr size_t kMotionBytesPerParticle = 3 * sizeof(Vector3f) + 3 * sizeof(float);

// Turns the curve into a straight pair of keys at times 0 and 1. The order matters: the keys are
// replaced first, then the cache is reset, and only then is the optimised form built from the new
// keys.
void MotionCurve(MinMaxCurve& curve, float start, float end)
{
    curve.minMaxState = kMMCCurve;
    curve.scalar = 1.0f;
    KeyframeArray<float>& keys = curve.maxCurve.GetKeys();
    keys.clear();
    const Keyframe pair[2] = {Keyframe(0.0f, start), Keyframe(1.0f, end)};
    keys.InsertRange(keys.end(), pair, pair + 2);
    // The keys were changed through a reference, so anything cached from the old ones has to go
    // before the curve is used.
    curve.maxCurve.ResetCache();
    curve.isOptimized = curve.BuildOptimizedCurves();
}

void BM_ParticleMotionPass10K(benchmark::State& state)
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState runtime;
    // The zone's snapshot goes straight into the runtime state, so the wind module has one to work
    // with and no scene is needed.
    runtime.windZones.push_back(WindZoneSnapshot{Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, 20.0f, 0.8f});
    VelocityModule velocity;
    ForceModule force;
    ExternalForcesModule wind;
    ClampVelocityModule limit;
    MotionCurve(velocity.x, 0.0f, 0.5f);
    MotionCurve(velocity.y, 1.0f, 0.2f);
    MotionCurve(velocity.z, 0.0f, 0.0f);
    MotionCurve(force.x, 0.3f, -0.3f);
    MotionCurve(force.y, 0.5f, 0.0f);
    MotionCurve(force.z, -0.3f, 0.3f);
    limit.magnitude.scalar = 2.0f;
    limit.dampen = 0.3f;
    limit.CheckConsistency();

    ParticleSystemParticles ps;
    ps.Resize(kMotionParticles);
    for (size_t i = 0; i < kMotionParticles; ++i)
    {
        ps.position[i] = Vector3f(0, 0, 0);
        ps.velocity[i] = Vector3f(0, 1, 0);
        ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        // Multiplying by an odd constant and keeping the low 32 bits maps different indices to
        // different seeds, so no two particles share one.
        ps.randomSeed[i] = static_cast<uint32_t>(i * 2654435761u);
        ps.startLifetime[i] = 4.0f;
        // Remaining life cycles through 100 values from 0.01 s (i % 100 = 0) to 3.97 s (i % 100 =
        // 99) of a 4 s life. The curves are therefore read along almost their whole length, and no
        // particle starts at zero.
        ps.lifetime[i] = 4.0f * static_cast<float>(i % 100) / 100.0f + 0.01f;
    }
    const float dt = 0.02f;
    for (auto _ : state)
    {
        // Animated velocity starts every pass at zero, so nothing carries over from the pass
        // before. This loop is part of the timed work.
        for (size_t i = 0; i < kMotionParticles; ++i)
            ps.animatedVelocity[i] = Vector3f(0, 0, 0);
        velocity.Update(settings, runtime, ps, 0, kMotionParticles);
        force.Update(settings, runtime, ps, 0, kMotionParticles, dt);
        wind.Update(settings, runtime, ps, 0, kMotionParticles, dt);
        // The speed limit comes last, after velocity, force and wind have made their changes.
        limit.Update(settings, runtime, ps, 0, kMotionParticles);
        benchmark::DoNotOptimize(ps.velocity.data());
        // Makes the compiler treat all memory as read here, so the stores of each pass can't be
        // dropped or merged with those of the next.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMotionParticles));
}
BENCHMARK(BM_ParticleMotionPass10K);

void BM_MemcpyMotionArrays10K(benchmark::State& state)
{
    // 48 * 10,000 = 480,000 bytes, moved as one block rather than as six separate arrays.
    const size_t bytes = kMotionBytesPerParticle * kMotionParticles;
    std::vector<char> from(bytes, 1), to(bytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kMotionParticles));
}
BENCHMARK(BM_MemcpyMotionArrays10K);
} // namespace
