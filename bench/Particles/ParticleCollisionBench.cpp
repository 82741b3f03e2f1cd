// Jumping ahead and world collision. The catch-up of a system culled for 100 s runs its last
// 3 s (its start lifetime) in closed form, beside stepping the same window; rays at quality 1
// (one module update of 1,000 particles thrown at a crate with a budget of 250 rays, the rest
// from the surface cache) beside a batch cast of the same 1,000 rays alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
constexpr int kCollisionParticles = 1000;

// Both scene builders call this, so whichever benchmark runs first starts the class system. The
// function-local static makes later calls do nothing, which matters because the library may enter
// a benchmark function several times.
void StartCollisionClasses()
{
    static const bool started = [] {
        StartClassSystem([] {
            CreatePersistentManager();
            RegisterSceneClasses();
            RegisterMeshClasses();
            RegisterTextureClasses();
            RegisterShaderAssetClasses();
            PhysicsModule::RegisterClasses();
        });
        return true;
    }();
    (void)started;
}

// One system, built on first use and kept for the whole process, serves both catch-up variants, so
// they differ only in the closedForm flag.
ParticleSystem* CatchUpSystem()
{
    static ParticleSystem* system = [] {
        StartCollisionClasses();
        GameObject* holder = CreateGameObject("CatchUp", "ParticleSystem", nullptr);
        auto* made = dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
        made->GetShapeModule().enabled = false;
        made->GetInitialModule().startLifetime.scalar = 3.0f;
        made->GetEmissionModule().data.rate.scalar = 200.0f;
        // The rate's scalar was written directly, so the optimised curves are built again from the
        // new value.
        made->GetEmissionModule().data.rate.BuildOptimizedCurves();
        return made;
    }();
    return system;
}

// Every iteration puts the shared system back to an empty, playing state at time zero before it
// catches up. The reset is inside the timed region, but it is the same for both variants.
void RunCatchUp(benchmark::State& state, bool closedForm)
{
    ParticleSystem* system = CatchUpSystem();
    for (auto _ : state)
    {
        system->Clear(false);
        ParticleSystemRuntimeState& runtime = system->GetState();
        runtime.playing = true;
        runtime.emissionStopped = false;
        runtime.time = 0.0f;
        runtime.accumulatedTime = 0.0f;
        runtime.emission.Clear();
        float span = 0.0f, start = 0.0f;
        // The window for a 100 s absence comes back through span and start. Only span goes on to
        // Update, as the time to simulate.
        system->ComputeSimulationWindow(100.0f, span, start);
        system->Update(system->GetParticles(), true, closedForm, 0, span);
        benchmark::DoNotOptimize(system->GetParticles().position.data());
    }
    // Read after the last iteration. A rate of 200 per second over a 3 s life suggests about 600
    // particles, and close counts from the two variants show they did comparable work.
    state.counters["particles"] = static_cast<double>(system->GetParticleCount());
}

void BM_CatchUpClosedForm(benchmark::State& state)
{
    RunCatchUp(state, true);
}
BENCHMARK(BM_CatchUpClosedForm);

void BM_CatchUpStepped(benchmark::State& state)
{
    RunCatchUp(state, false);
}
BENCHMARK(BM_CatchUpStepped);

struct CollisionScene
{
    ParticleSystem* system = nullptr;
    std::vector<RaycastSegment> segments;
};

// Builds the crate, the thrown system and the rays once. Both collision benchmarks use the same
// object, so they face the same geometry.
CollisionScene& Scene()
{
    static CollisionScene scene = [] {
        StartCollisionClasses();
        CollisionScene made;
        GameObject* crate = CreateGameObject("Crate", "Transform", nullptr);
        dynamic_cast<Transform*>(crate->GetTransform())->SetPosition(Vector3f(0, 0, 3));
        std::string error;
        AddComponentToGameObject(*crate, BoxCollider::kClassId, nullptr, &error);
        GameObject* holder = CreateGameObject("Thrown", "ParticleSystem", nullptr);
        made.system = dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
        made.system->GetSettings().moveWithTransform = false;
        CollisionModule& module = made.system->GetCollisionModule();
        module.enabled = true;
        module.type = 1;
        module.quality = 1;
        // Neighbouring rays are 0.9 / 40 = 0.0225 apart in x and 0.9 / 25 = 0.036 in y, so a
        // square of side 0.1 covers about 12 of them and many particles can share a cached
        // surface.
        module.voxelSize = 0.1f;
        // A grid of 40 columns by 25 rows: i % 40 picks the column and i / 40 the row. Particle
        // 999 gets x = -0.45 + 0.9 * 39 / 40 = 0.4275 and y = 0.414, so all rays stay within half
        // a unit of the crate's axis. Each ray runs from z = 2.4 to 2.6, across z = 2.5, where a
        // one-unit box centred at z = 3 has its near face.
        for (int i = 0; i < kCollisionParticles; ++i)
        {
            const float x = -0.45f + 0.9f * static_cast<float>(i % 40) / 40.0f;
            const float y = -0.45f + 0.9f * static_cast<float>(i / 40) / 25.0f;
            made.segments.push_back(RaycastSegment{Vector3f(x, y, 2.4f), Vector3f(x, y, 2.6f), i});
        }
        return made;
    }();
    return scene;
}

void BM_RaysAtQualityOne(benchmark::State& state)
{
    CollisionScene& scene = Scene();
    ParticleSystem& system = *scene.system;
    ParticleSystemParticles& ps = system.GetParticles();
    for (auto _ : state)
    {
        state.PauseTiming();
        ps.Resize(kCollisionParticles);
        for (int i = 0; i < kCollisionParticles; ++i)
        {
            // Each particle stands at its ray's end with a speed of 10 along z. Over the 0.02 s
            // step that is 0.2 units, so the path just travelled goes from z = 2.4 to 2.6, the
            // same segment the batch benchmark casts.
            ps.position[i] = scene.segments[i].end;
            ps.velocity[i] = Vector3f(0, 0, 10);
            ps.animatedVelocity[i] = Vector3f(0, 0, 0);
            ps.lifetime[i] = ps.startLifetime[i] = 5.0f;
        }
        // Set before every update, so each one starts with the same 250 rays for 1,000 particles,
        // whatever the last one left over.
        system.GetState().collisionBudgetThisStep = 250;
        state.ResumeTiming();
        system.GetCollisionModule().Update(system, ps, 0, 0.02f);
    }
    // Both collision benchmarks count particles as items, so their rates compare directly even
    // though this one casts fewer rays.
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_RaysAtQualityOne);

void BM_BatchRaycastAlone(benchmark::State& state)
{
    CollisionScene& scene = Scene();
    IRaycast* raycast = GetRaycastInterface();
    std::vector<BatchRaycastHit> hits;
    for (auto _ : state)
    {
        // Emptied each time so hits don't pile up across iterations; the vector keeps its
        // capacity.
        hits.clear();
        benchmark::DoNotOptimize(
            raycast->BatchRaycast(scene.segments.data(), scene.segments.size(), hits, ~0u, true));
    }
    state.SetItemsProcessed(state.iterations() * kCollisionParticles);
}
BENCHMARK(BM_BatchRaycastAlone);
} // namespace
