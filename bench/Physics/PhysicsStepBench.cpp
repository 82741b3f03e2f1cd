// The engine's fixed step of 1,000 bodies (half resting asleep on a floor, half spinning in
// place awake) with pose write-back and report dispatch, against bare stepSimulation of a
// Bullet world holding the same bodies; and a mesh collider's shape of about 10,000 triangles
// (collision data taken from the mesh, positions welded, the kit's tree built) against a bare
// btBvhTriangleMeshShape build of the same triangles (reported ratios). Three scenes of 1,000
// boxes (falling, settled on a floor and kept awake, settled and asleep) are stepped by the
// engine and by a bare Bullet world with the same shapes, solver settings and sleep thresholds;
// the asleep scene's boxes land on the floor and fall asleep there first, on both sides.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadId.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsStep.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
constexpr int kStepBodies = 1000;
constexpr float kStepDelta = 0.02f;
// A grid of 71 x 71 vertices: 9,800 triangles.
constexpr int kGridSide = 71;

void StartPhysicsClasses()
{
    static const bool started = [] {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMeshClasses();
            PhysicsModule::RegisterClasses();
        });
        return true;
    }();
    (void)started;
}

// Where body i sits: resting ones on the floor, spinning ones in the air above them.
Vector3f StepBodyPosition(int i)
{
    const int half = kStepBodies / 2;
    const int k = i % half;
    const float x = static_cast<float>(k % 25) * 2.0f - 25.0f;
    const float z = static_cast<float>(k / 25) * 2.0f - 20.0f;
    return Vector3f(x, i < half ? 0.5f : 10.0f, z);
}

struct EngineStepWorld
{
    EngineStepWorld()
    {
        StartPhysicsClasses();
        // As in a loaded level: the manager's switch keeps the write-back from echoing into the actors.
        auto* manager = dynamic_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->SetDefaultValues();
        SetManagerInTable(kPhysicsManager, manager);
        GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
        dynamic_cast<Transform*>(floor->GetTransform())->SetPosition(Vector3f(0, -0.5f, 0));
        std::string error;
        auto* ground = dynamic_cast<BoxCollider*>(AddComponentToGameObject(*floor, BoxCollider::kClassId, nullptr, &error));
        ground->SetSize(Vector3f(200, 1, 200));
        for (int i = 0; i < kStepBodies; ++i)
        {
            GameObject* crate = CreateGameObject("Crate", "Transform", nullptr);
            dynamic_cast<Transform*>(crate->GetTransform())->SetPosition(StepBodyPosition(i));
            AddComponentToGameObject(*crate, BoxCollider::kClassId, nullptr, &error);
            auto* body = dynamic_cast<Rigidbody*>(AddComponentToGameObject(*crate, Rigidbody::kClassId, nullptr, &error));
            if (i < kStepBodies / 2)
            {
                body->Sleep();
            }
            else
            {
                body->SetUseGravity(false);
                body->SetAngularDrag(0.0f);
                body->SetAngularVelocity(Vector3f(0, 2, 0));
            }
        }
    }
};

struct BareStepWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(100.0f, 0.5f, 100.0f)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BareStepWorld()
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        floor = std::make_unique<btRigidBody>(0.0f, nullptr, &floorShape);
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
        world.addRigidBody(floor.get());
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        for (int i = 0; i < kStepBodies; ++i)
        {
            const Vector3f p = StepBodyPosition(i);
            auto body = std::make_unique<btRigidBody>(1.0f, nullptr, &box, inertia);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addRigidBody(body.get());
            if (i < kStepBodies / 2)
            {
                body->setActivationState(ISLAND_SLEEPING);
            }
            else
            {
                body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
                body->setAngularVelocity(btVector3(0.0f, 2.0f, 0.0f));
                body->setActivationState(DISABLE_DEACTIVATION);
            }
            bodies.push_back(std::move(body));
        }
    }
};

void BM_PhysicsFixedStepThousandBodies(benchmark::State& state)
{
    static EngineStepWorld world;
    for (auto _ : state)
        PhysicsStep::FixedUpdate();
}
BENCHMARK(BM_PhysicsFixedStepThousandBodies);

void BM_BareStepSimulationThousandBodies(benchmark::State& state)
{
    static BareStepWorld world;
    for (auto _ : state)
        world.world.stepSimulation(kStepDelta, 0, kStepDelta);
}
BENCHMARK(BM_BareStepSimulationThousandBodies);

enum class BoxScene
{
    Falling,
    SettledAwake,
    Asleep,
};

// Where box i of a scene starts: a 10 x 10 x 10 lattice in the air for the falling scene (no
// floor under it, so nothing lands while it is measured), a 40 x 25 grid on the floor for the
// others (apart, so only box-floor pairs touch): resting on it when kept awake, a little above
// it for the asleep scene, whose boxes land and come to rest before it is measured.
Vector3f SceneBoxPosition(BoxScene scene, int i)
{
    if (scene == BoxScene::Falling)
        return Vector3f(static_cast<float>(i % 10) * 2.0f, 20.0f + static_cast<float>(i / 100) * 2.0f,
                        static_cast<float>((i / 10) % 10) * 2.0f);
    const float height = scene == BoxScene::Asleep ? 0.75f : 0.5f;
    return Vector3f(static_cast<float>(i % 40) * 2.0f - 40.0f, height, static_cast<float>(i / 40) * 2.0f - 25.0f);
}

// Steps a scene until every box sleeps, as a real scene's boxes come to rest: each keeps its
// contact with the floor. False when they do not within the limit.
constexpr int kLandingSteps = 2000;

template <typename Step, typename AllAsleep>
bool LandAndSleep(Step&& step, AllAsleep&& allAsleep)
{
    for (int i = 0; i < kLandingSteps; ++i)
    {
        if (allAsleep())
            return true;
        step();
    }
    return allAsleep();
}

// The engine's scene, made for one benchmark and destroyed after it (the main physics scene
// is shared by every benchmark of the program).
struct EngineBoxScene
{
    std::vector<GameObject*> objects;
    std::vector<Rigidbody*> bodies;

    explicit EngineBoxScene(BoxScene scene)
    {
        StartPhysicsClasses();
        auto* manager = GetPhysicsManager();
        if (manager == nullptr)
        {
            manager = dynamic_cast<PhysicsManager*>(ProduceObject(PhysicsManager::kClassId, 0, 40, kCreateObjectDefault));
            manager->SetDefaultValues();
            SetManagerInTable(kPhysicsManager, manager);
        }
        std::string error;
        if (scene != BoxScene::Falling)
        {
            GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
            dynamic_cast<Transform*>(floor->GetTransform())->SetPosition(Vector3f(0, -0.5f, 0));
            auto* ground = dynamic_cast<BoxCollider*>(AddComponentToGameObject(*floor, BoxCollider::kClassId, nullptr, &error));
            ground->SetSize(Vector3f(200, 1, 200));
            objects.push_back(floor);
        }
        // Bodies that never come to rest: a zero threshold is never undercut.
        if (scene == BoxScene::SettledAwake)
            GetPhysicsKitScene()->SetSleepThresholds(0.0f, 0.0f);
        for (int i = 0; i < kStepBodies; ++i)
        {
            GameObject* crate = CreateGameObject("Crate", "Transform", nullptr);
            dynamic_cast<Transform*>(crate->GetTransform())->SetPosition(SceneBoxPosition(scene, i));
            AddComponentToGameObject(*crate, BoxCollider::kClassId, nullptr, &error);
            bodies.push_back(
                dynamic_cast<Rigidbody*>(AddComponentToGameObject(*crate, Rigidbody::kClassId, nullptr, &error)));
            objects.push_back(crate);
        }
    }
    ~EngineBoxScene()
    {
        for (GameObject* object : objects)
            DestroyGameObjectHierarchy(*object);
        GetPhysicsKitScene()->SetSleepThresholds(0.15f, 0.14f);
    }
};

// The same scene in a bare world: boxes without margin, the engine's solver (Bullet's default
// iterations), sleep thresholds and friction.
struct BareBoxScene
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(100.0f, 0.5f, 100.0f)};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BareBoxScene(BoxScene scene)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        floorShape.setMargin(0.0f);
        box.setMargin(0.0f);
        if (scene != BoxScene::Falling)
        {
            floor = std::make_unique<btRigidBody>(0.0f, nullptr, &floorShape);
            floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.0f, -0.5f, 0.0f)));
            floor->setFriction(std::sqrt(0.4f));
            world.addRigidBody(floor.get());
        }
        btVector3 inertia;
        box.calculateLocalInertia(1.0f, inertia);
        const float sleepLinear = scene == BoxScene::SettledAwake ? 0.0f : 0.15f;
        const float sleepAngular = scene == BoxScene::SettledAwake ? 0.0f : 0.14f;
        for (int i = 0; i < kStepBodies; ++i)
        {
            const Vector3f p = SceneBoxPosition(scene, i);
            auto body = std::make_unique<btRigidBody>(1.0f, nullptr, &box, inertia);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            body->setSleepingThresholds(sleepLinear, sleepAngular);
            // The engine's default material combines to friction 0.4; Bullet multiplies.
            body->setFriction(std::sqrt(0.4f));
            world.addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
};

void BM_PhysicsThousandBoxes(benchmark::State& state)
{
    EngineBoxScene scene(static_cast<BoxScene>(state.range(0)));
    if (static_cast<BoxScene>(state.range(0)) == BoxScene::Asleep &&
        !LandAndSleep([] { PhysicsStep::FixedUpdate(); },
                      [&] {
                          return std::all_of(scene.bodies.begin(), scene.bodies.end(),
                                             [](const Rigidbody* body) { return body->IsSleeping(); });
                      }))
    {
        state.SkipWithError("the boxes did not all fall asleep on the floor within the landing steps");
        return;
    }
    for (auto _ : state)
        PhysicsStep::FixedUpdate();
}
// 0 falling, 1 settled and awake, 2 asleep.
BENCHMARK(BM_PhysicsThousandBoxes)->Arg(0)->Arg(1)->Arg(2);

void BM_BareThousandBoxes(benchmark::State& state)
{
    BareBoxScene scene(static_cast<BoxScene>(state.range(0)));
    if (static_cast<BoxScene>(state.range(0)) == BoxScene::Asleep &&
        !LandAndSleep([&] { scene.world.stepSimulation(kStepDelta, 0, kStepDelta); },
                      [&] {
                          return std::all_of(scene.bodies.begin(), scene.bodies.end(), [](const auto& body) {
                              return body->getActivationState() == ISLAND_SLEEPING;
                          });
                      }))
    {
        state.SkipWithError("the boxes did not all fall asleep on the floor within the landing steps");
        return;
    }
    for (auto _ : state)
        scene.world.stepSimulation(kStepDelta, 0, kStepDelta);
}
BENCHMARK(BM_BareThousandBoxes)->Arg(0)->Arg(1)->Arg(2);

// A gently waved grid, so no two vertices weld and the tree has some depth.
std::vector<Vector3f> GridPositions()
{
    std::vector<Vector3f> positions;
    for (int z = 0; z < kGridSide; ++z)
        for (int x = 0; x < kGridSide; ++x)
            positions.emplace_back(static_cast<float>(x), 0.1f * static_cast<float>((x * 7 + z * 3) % 5),
                                   static_cast<float>(z));
    return positions;
}

std::vector<uint16_t> GridIndices()
{
    std::vector<uint16_t> indices;
    for (int z = 0; z + 1 < kGridSide; ++z)
        for (int x = 0; x + 1 < kGridSide; ++x)
        {
            const auto a = static_cast<uint16_t>(z * kGridSide + x);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + kGridSide);
            const auto d = static_cast<uint16_t>(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    return indices;
}

void BM_MeshColliderShapeTenThousandTriangles(benchmark::State& state)
{
    StartPhysicsClasses();
    static MeshCollider* collider = [] {
        Mesh* mesh = dynamic_cast<Mesh*>(ProduceObject(Mesh::kClassId, 0, 40, kCreateObjectDefault));
        const std::vector<Vector3f> positions = GridPositions();
        const std::vector<uint16_t> indices = GridIndices();
        mesh->SetVertices(positions.data(), static_cast<int>(positions.size()));
        mesh->SetIndices(indices.data(), static_cast<int>(indices.size()), 0);
        GameObject* ground = CreateGameObject("Ground", "Transform", nullptr);
        dynamic_cast<Transform*>(ground->GetTransform())->SetPosition(Vector3f(0, -200, 0));
        // Scaled, so every creation cooks the collider's own kit mesh (an unscaled one would
        // take the mesh's shared one, cooked once).
        dynamic_cast<Transform*>(ground->GetTransform())->SetLocalScale(Vector3f(1, 1, 1.5f));
        std::string error;
        auto* made = dynamic_cast<MeshCollider*>(AddComponentToGameObject(*ground, MeshCollider::kClassId, nullptr, &error));
        made->SetSharedMesh(mesh->GetInstanceID());
        return made;
    }();
    for (auto _ : state)
    {
        collider->Create();
        benchmark::DoNotOptimize(collider->HasShape());
    }
}
BENCHMARK(BM_MeshColliderShapeTenThousandTriangles);

void BM_BareBvhTriangleMeshTenThousandTriangles(benchmark::State& state)
{
    const std::vector<Vector3f> positions = GridPositions();
    const std::vector<uint16_t> indices = GridIndices();
    for (auto _ : state)
    {
        btTriangleMesh triangles(true, false);
        for (size_t k = 0; k + 2 < indices.size(); k += 3)
        {
            const Vector3f& a = positions[indices[k]];
            const Vector3f& b = positions[indices[k + 1]];
            const Vector3f& c = positions[indices[k + 2]];
            triangles.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
        btBvhTriangleMeshShape shape(&triangles, true);
        benchmark::DoNotOptimize(shape.getOptimizedBvh());
    }
}
BENCHMARK(BM_BareBvhTriangleMeshTenThousandTriangles);
} // namespace
