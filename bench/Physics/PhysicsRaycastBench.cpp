// Physics::Raycast over 1,000 static box colliders against Bullet's own rayTest on a world
// of the same boxes, and a 256-segment batch of the raycast interface (the segments of one
// particle system's cloud) against 256 bare rayTest calls of its segments (reported ratios).
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "base/ThreadId.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
// Places each random box twice, as a collider on a game object and as a Bullet collision object,
// and prepares long rays and short segments that both sides then cast. One world is built on first
// use and shared by the four benchmarks, so their timings refer to the same boxes and queries. The
// single-ray benchmarks cycle through the long rays, one per pass, while the batch benchmarks go
// through the whole set of segments in every pass.
constexpr int kColliders = 1000;
constexpr int kSegments = 256;

struct RayWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<Vector3f> origins;
    std::vector<Vector3f> directions;
    std::vector<RaycastSegment> segments;

    RayWorld()
    {
        // The thread id and the class registration come first, as the objects created below depend
        // on them.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            PhysicsModule::RegisterClasses();
        });
        // A fixed seed gives the same boxes and rays on every run of a build, so timings can be
        // compared between runs.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
        for (int i = 0; i < kColliders; ++i)
        {
            const Vector3f at(spread(random), spread(random) * 0.2f, spread(random));
            GameObject* gameObject = CreateGameObject("Crate", "Transform", nullptr);
            dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(at);
            std::string error;
            // The collider keeps its default size, which has to match the Bullet box's half
            // extents of 0.5 for both sides to hold the same boxes.
            AddComponentToGameObject(*gameObject, BoxCollider::kClassId, nullptr, &error);
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(&box);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(at.x, at.y, at.z)));
            world.addCollisionObject(object.get());
            objects.push_back(std::move(object));
        }
        // One call covers every object, as they share this shape. Bullet keeps the box's full
        // extents when its margin changes, so the bounds computed on adding still fit.
        box.setMargin(0.0f);
        for (int i = 0; i < kSegments; ++i)
        {
            // Rays start and aim beyond the boxes, whose centres stay within 50 on z. Crossing
            // from z -60 to 60 takes at most about 158 units, so the cast length of 200 passes
            // through the whole field.
            const Vector3f from(spread(random), spread(random) * 0.2f, -60.0f);
            const Vector3f to(spread(random), spread(random) * 0.2f, 60.0f);
            origins.push_back(from);
            directions.push_back(Normalize(to - from));
            // Short segments of one particle system: a cloud some 16 units across among the boxes.
            const Vector3f start(spread(random) * 0.16f, spread(random) * 0.05f, spread(random) * 0.16f);
            // Uses the direction just pushed for the long ray, so each segment runs parallel to
            // the ray of the same index and is 4 units long.
            segments.push_back(RaycastSegment{start, start + directions.back() * 4.0f, 0});
        }
    }
};

RayWorld& World()
{
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count; the static keeps the class system from being started again and the
    // colliders from being added twice.
    static RayWorld world;
    return world;
}

void BM_PhysicsRaycastThousandColliders(benchmark::State& state)
{
    RayWorld& w = World();
    size_t k = 0;
    for (auto _ : state)
    {
        RaycastHit hit;
        benchmark::DoNotOptimize(PhysicsQueries::Raycast(w.origins[k], w.directions[k], 200.0f, ~0u, hit));
        k = (k + 1) % w.origins.size();
    }
}
BENCHMARK(BM_PhysicsRaycastThousandColliders);

void BM_BareRayTestThousandBoxes(benchmark::State& state)
{
    RayWorld& w = World();
    size_t k = 0;
    for (auto _ : state)
    {
        const btVector3 from(w.origins[k].x, w.origins[k].y, w.origins[k].z);
        // The bare test needs an end point rather than a direction and length, so this small
        // conversion is part of its measured time.
        const Vector3f end = w.origins[k] + w.directions[k] * 200.0f;
        const btVector3 to(end.x, end.y, end.z);
        btCollisionWorld::ClosestRayResultCallback callback(from, to);
        w.world.rayTest(from, to, callback);
        benchmark::DoNotOptimize(callback.hasHit());
        k = (k + 1) % w.origins.size();
    }
}
BENCHMARK(BM_BareRayTestThousandBoxes);

void BM_BatchRaycast256Segments(benchmark::State& state)
{
    RayWorld& w = World();
    IRaycast* raycast = GetRaycastInterface();
    std::vector<BatchRaycastHit> results;
    for (auto _ : state)
    {
        // Clearing keeps the vector's capacity, so later passes can reuse its storage.
        results.clear();
        benchmark::DoNotOptimize(raycast->BatchRaycast(w.segments.data(), w.segments.size(), results, ~0u, true));
    }
}
BENCHMARK(BM_BatchRaycast256Segments);

void BM_Bare256RayTests(benchmark::State& state)
{
    RayWorld& w = World();
    for (auto _ : state)
    {
        int hits = 0;
        for (const RaycastSegment& segment : w.segments)
        {
            const btVector3 from(segment.start.x, segment.start.y, segment.start.z);
            const btVector3 to(segment.end.x, segment.end.y, segment.end.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            w.world.rayTest(from, to, callback);
            // Adding up the hits makes every test's result count towards the value kept from the
            // optimizer below.
            hits += callback.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_Bare256RayTests);
} // namespace
