// The kit's capsule controller: one move (step-up, slide and step-down sweeps) over a floor
// among 400 boxes, against one bare convexSweepTest of the same capsule in a Bullet collision
// world of the same shapes (reported ratio).
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "platform/physicskit/PhysicsKitController.h"
#include "platform/physicskit/PhysicsKitScene.h"

namespace
{
using namespace physicskit;

// Fills a kit scene and a Bullet collision world with the same floor and grid of boxes, then times
// a controller move in the one and a single capsule sweep in the other. The box helper positions
// serve both worlds, so the layouts cannot drift apart. The capsule's size, start and displacement
// are written out separately on each side and must be changed together.
constexpr int kControllerBenchSide = 20;

KitShapeDesc ControllerBenchBox(float hx, float hy, float hz)
{
    KitShapeDesc desc;
    desc.kind = KitShapeKind::Box;
    desc.halfExtents = {hx, hy, hz};
    return desc;
}

KitVec3 ControllerBenchBoxPosition(int i, int j)
{
    // The grid runs from -30 to 27 on x and z. At height 0.25 with half height 0.25, a box stands
    // on the floor's top at y 0 and reaches y 0.5, above the controller's step offset of 0.3.
    return KitVec3{static_cast<float>(i) * 3.0f - 30.0f, 0.25f, static_cast<float>(j) * 3.0f - 30.0f};
}

void BM_ControllerMove(benchmark::State& state)
{
    PhysicsKitScene scene;
    scene.CreateShape(ControllerBenchBox(40.0f, 0.5f, 40.0f), {0.0f, -0.5f, 0.0f}, {}, 0, 1);
    for (int i = 0; i < kControllerBenchSide; ++i)
        for (int j = 0; j < kControllerBenchSide; ++j)
            scene.CreateShape(ControllerBenchBox(0.5f, 0.25f, 0.5f), ControllerBenchBoxPosition(i, j), {}, 0, 2);
    KitControllerDesc desc;
    desc.position = {-28.5f, 1.08f, 0.0f};
    desc.radius = 0.3f;
    desc.height = 1.4f;
    desc.skinWidth = 0.08f;
    desc.stepOffset = 0.3f;
    KitCapsuleController controller(scene, desc);
    std::vector<KitControllerHit> hits;
    int moves = 0;
    for (auto _ : state)
    {
        hits.clear();
        benchmark::DoNotOptimize(controller.Move({0.05f, -0.05f, 0.0f}, 0xffffffffu, 0.0f, hits));
        // 1000 moves ask for 50 units along x, at most from -28.5 to 21.5, so the reset comes
        // before the floor's edge at 40.
        if (++moves == 1000)
        {
            moves = 0;
            controller.SetPosition(desc.position);
        }
    }
}
BENCHMARK(BM_ControllerMove);

void BM_BareCapsuleConvexSweep(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    auto add = [&](const btVector3& half, const btVector3& at) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setCollisionShape(shapes.back().get());
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        // Shape and transform are set first because adding the object computes its broadphase
        // bounds from them.
        world.addCollisionObject(objects.back().get());
    };
    add(btVector3(40.0f, 0.5f, 40.0f), btVector3(0.0f, -0.5f, 0.0f));
    for (int i = 0; i < kControllerBenchSide; ++i)
        for (int j = 0; j < kControllerBenchSide; ++j)
        {
            const KitVec3 p = ControllerBenchBoxPosition(i, j);
            add(btVector3(0.5f, 0.25f, 0.5f), btVector3(p.x, p.y, p.z));
        }
    world.updateAabbs();
    btCapsuleShape capsule(0.3f, 1.4f);
    const btTransform from(btQuaternion::getIdentity(), btVector3(-28.5f, 1.08f, 0.0f));
    // The same displacement as the controller's move: 0.05 along x and 0.05 down.
    const btTransform to(btQuaternion::getIdentity(), btVector3(-28.45f, 1.03f, 0.0f));
    for (auto _ : state)
    {
        // A fresh callback for each sweep, since a hit lowers its closest fraction and would cut
        // later sweeps short.
        btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
        world.convexSweepTest(&capsule, from, to, result, 0.0f);
        benchmark::DoNotOptimize(result.m_closestHitFraction);
    }
}
BENCHMARK(BM_BareCapsuleConvexSweep);
} // namespace
