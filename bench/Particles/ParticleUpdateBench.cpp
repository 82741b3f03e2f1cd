// Particle update steps: 10,000 particles in 8 playing systems, one frame of one 0.03 s step
// per iteration through BeginUpdateAll/EndUpdateAll on 1 and on 4 worker threads, beside a
// memcpy of 84 bytes per particle (the largest particle), so that their ratio can be read off.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Concurrency/JobScheduler.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
constexpr int kSystems = 8;
constexpr int kParticles = 10000;

void StartClasses()
{
    static const bool started = [] {
        StartClassSystem([] {
            CreatePersistentManager();
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            RegisterShaderAssetClasses();
        });
        return true;
    }();
    (void)started;
}

// Full systems whose particles outlive the run: every frame steps all of them, none is born.
std::vector<GameObject*> MakeFullSystems()
{
    std::vector<GameObject*> holders;
    for (int i = 0; i < kSystems; ++i)
    {
        GameObject* holder = CreateGameObject("Bench", "ParticleSystem", nullptr);
        auto* system = dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
        system->GetSettings().randomSeed = 100 + i;
        system->GetInitialModule().maxNumParticles = kParticles / kSystems;
        system->GetInitialModule().startLifetime.scalar = 100000.0f;
        system->GetEmissionModule().data.rate.scalar = 1e9f;
        system->GetEmissionModule().data.rate.BuildOptimizedCurves();
        system->OnAfterLoad(1);
        holders.push_back(holder);
    }
    ParticleSystem::BeginUpdateAllWithDelta(0.03f);
    ParticleSystem::EndUpdateAll();
    return holders;
}

void BM_ParticleSteps10K(benchmark::State& state)
{
    StartClasses();
    CreateJobScheduler(static_cast<int>(state.range(0)) + 1);
    std::vector<GameObject*> holders = MakeFullSystems();
    size_t total = 0;
    for (GameObject* holder : holders)
        total += dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId))->GetParticleCount();
    if (total != static_cast<size_t>(kParticles))
        state.SkipWithError("the systems are not full");
    for (auto _ : state)
    {
        ParticleSystem::BeginUpdateAllWithDelta(0.03f);
        ParticleSystem::EndUpdateAll();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
    for (GameObject* holder : holders)
        DestroyObjectImmediately(holder);
    DestroyJobScheduler();
}
BENCHMARK(BM_ParticleSteps10K)->Arg(1)->Arg(4)->UseRealTime();

void BM_MemcpyParticles10K(benchmark::State& state)
{
    const size_t bytes = ParticleSystemParticles::GetMaxBytesPerParticle() * kParticles;
    std::vector<char> from(bytes, 1), to(bytes, 0);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_MemcpyParticles10K);
} // namespace


