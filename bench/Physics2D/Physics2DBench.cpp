// The 2D world's fixed step (pose write-back and contact messages included) against a bare
// b2World::Step of the same scene: 500 resting bodies with sleeping off, one step at a time, and
// 1,000 bodies dropped onto a floor, stepped through their fall and settling from the same start on
// both sides. Then Physics2D RaycastAll across 1,000 box fixtures against a bare b2World::RayCast
// collecting every crossing.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "base/ThreadId.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kFixtures = 1000;
// The dropped scene: 25 columns of 40 unit boxes, 0.1 apart in both directions and 0.1 above the
// floor, stepped 100 times (2 s): they fall, land row by row and settle before the tall columns
// start to sway.
constexpr int kDropColumns = 25;
constexpr int kDropRows = 40;
constexpr int kDropSteps = 100;
constexpr float kDelta = 0.02f;

void StartEngine()
{
    static const bool started = [] {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            Physics2DModule::RegisterClasses();
        });
        return true;
    }();
    (void)started;
}

Vector2f StackedSpot(int column, int row)
{
    return Vector2f(static_cast<float>(column) - 12.0f, 0.5f + static_cast<float>(row));
}

Vector2f DroppedSpot(int column, int row)
{
    return Vector2f(static_cast<float>(column - kDropColumns / 2) * 1.1f, 0.6f + static_cast<float>(row) * 1.1f);
}

// The engine's scene: a static floor 200 wide whose top is at y = 0 and unit boxes with rigid
// bodies at the given spots, in that order. Destroyed with the world it lives in.
class EngineScene
{
public:
    template <class Spot>
    EngineScene(int columns, int rows, Spot spot, int sleepingMode)
    {
        StartEngine();
        Physics2DModule::DestroyWorld();
        Physics2DModule::CreateWorld(0.0f, -9.81f);
        GameObject* floor = Placed(Vector2f(0, -0.5f), false, 0);
        dynamic_cast<BoxCollider2D*>(floor->FindComponentExact(BoxCollider2D::kClassId))->SetSize(Vector2f(200, 1));
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                m_Boxes.push_back(Placed(spot(c, r), true, sleepingMode));
    }
    ~EngineScene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DestroyObjectImmediately(*it);
        Physics2DModule::DestroyWorld();
        Physics2DModule::CreateWorld(0.0f, -9.81f);
    }
    EngineScene(const EngineScene&) = delete;
    EngineScene& operator=(const EngineScene&) = delete;
    const std::vector<GameObject*>& Boxes() const { return m_Boxes; }

private:
    GameObject* Placed(const Vector2f& spot, bool body, int sleepingMode)
    {
        GameObject* gameObject = CreateGameObject("Crate", "Transform", nullptr);
        m_Made.push_back(gameObject);
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(Vector3f(spot.x, spot.y, 0));
        std::string error;
        if (body)
        {
            auto* rigidbody = dynamic_cast<Rigidbody2D*>(
                AddComponentToGameObject(*gameObject, Rigidbody2D::kClassId, nullptr, &error));
            rigidbody->SetSleepingMode(sleepingMode);
        }
        AddComponentToGameObject(*gameObject, BoxCollider2D::kClassId, nullptr, &error);
        return gameObject;
    }
    std::vector<GameObject*> m_Made;
    std::vector<GameObject*> m_Boxes;
};

// The same scene in a bare world, made as the engine makes it: polygons set from the four corners
// with a 0.01 skin, friction 0.4, angular damping 0.05, mass 1 with the box's own inertia, bodies
// and fixtures created in the same order.
struct BareScene
{
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<b2Body*> boxes;

    template <class Spot>
    BareScene(int columns, int rows, Spot spot, bool allowSleep)
    {
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        const b2Vec2 unit[4] = {b2Vec2(-0.5f, -1), b2Vec2(0.5f, -1), b2Vec2(0.5f, 0), b2Vec2(-0.5f, 0)};
        const b2Vec2 floor[4] = {b2Vec2(-100, -1), b2Vec2(100, -1), b2Vec2(100, 0), b2Vec2(-100, 0)};
        Remake(ground, floor, Remake(ground, unit, AddBox(ground, unit)));
        const b2Vec2 box[4] = {b2Vec2(-0.5f, -0.5f), b2Vec2(0.5f, -0.5f), b2Vec2(0.5f, 0.5f), b2Vec2(-0.5f, 0.5f)};
        for (int c = 0; c < columns; ++c)
            for (int r = 0; r < rows; ++r)
            {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.allowSleep = allowSleep;
                def.angularDamping = 0.05f;
                const Vector2f at = spot(c, r);
                def.position.Set(at.x, at.y);
                b2Body* body = world.CreateBody(&def);
                Remake(body, box, AddBox(body, box));
                b2MassData shape;
                body->GetFixtureList()->GetShape()->ComputeMass(&shape, 1.0f);
                b2MassData data;
                data.mass = 1.0f;
                data.center = shape.center;
                data.I = (1.0f / shape.mass) * (shape.I - shape.mass * b2Dot(shape.center, shape.center)) +
                         b2Dot(shape.center, shape.center);
                body->SetMassData(&data);
                boxes.push_back(body);
            }
    }
    // Adding a collider component makes its fixture twice (on joining its manager, then after
    // loading); a new size makes it once more. The broadphase tree, and with it the order of the
    // contacts, follows that history.
    static b2Fixture* Remake(b2Body* body, const b2Vec2* corners, b2Fixture* made)
    {
        body->DestroyFixture(made);
        return AddBox(body, corners);
    }
    static b2Fixture* AddBox(b2Body* body, const b2Vec2* corners)
    {
        b2PolygonShape shape;
        shape.Set(corners, 4);
        shape.m_radius = 0.01f;
        b2FixtureDef def;
        def.shape = &shape;
        def.friction = 0.4f;
        def.restitutionThreshold = 1.0f;
        def.density = 1.0f;
        return body->CreateFixture(&def);
    }
};

double TouchingContacts(b2World& world)
{
    double touching = 0;
    for (b2Contact* contact = world.GetContactList(); contact != nullptr; contact = contact->GetNext())
        touching += contact->IsTouching() ? 1 : 0;
    return touching;
}

// The farthest a shown box of the engine's scene ends from the same box of the bare scene after
// both took the same steps.
template <class Spot>
float LargestError(int columns, int rows, Spot spot, int sleepingMode, int steps)
{
    EngineScene scene(columns, rows, spot, sleepingMode);
    BareScene bare(columns, rows, spot, sleepingMode != 0);
    for (int i = 0; i < steps; ++i)
    {
        GetPhysics2DManager()->FixedUpdate();
        bare.world.Step(kDelta, 8, 3);
    }
    float error = 0.0f;
    for (size_t i = 0; i < bare.boxes.size(); ++i)
    {
        const Vector3f shown = dynamic_cast<Transform*>(scene.Boxes()[i]->GetTransform())->GetPosition();
        error = std::max({error, std::fabs(shown.x - bare.boxes[i]->GetPosition().x),
                          std::fabs(shown.y - bare.boxes[i]->GetPosition().y)});
    }
    return error;
}

// 500 boxes stacked in 25 columns, settled for 60 steps; sleeping is off so every step works. The
// contact counts are those after the settling; max_error is LargestError 100 steps later.
void BM_Physics2DFixedStep500Bodies(benchmark::State& state)
{
    {
        EngineScene scene(kColumns, kRows, StackedSpot, 0);
        for (int i = 0; i < 60; ++i)
            GetPhysics2DManager()->FixedUpdate();
        state.counters["contacts"] = static_cast<double>(GetPhysics2DWorld()->GetContactCount());
        state.counters["touching"] = TouchingContacts(*GetPhysics2DWorld());
        for (auto _ : state)
            GetPhysics2DManager()->FixedUpdate();
    }
    state.counters["max_error"] = LargestError(kColumns, kRows, StackedSpot, 0, 160);
}
BENCHMARK(BM_Physics2DFixedStep500Bodies)->Unit(benchmark::kMicrosecond);

void BM_BareB2WorldStep500Bodies(benchmark::State& state)
{
    BareScene bare(kColumns, kRows, StackedSpot, false);
    for (int i = 0; i < 60; ++i)
        bare.world.Step(kDelta, 8, 3);
    state.counters["contacts"] = static_cast<double>(bare.world.GetContactCount());
    state.counters["touching"] = TouchingContacts(bare.world);
    for (auto _ : state)
        bare.world.Step(kDelta, 8, 3);
}
BENCHMARK(BM_BareB2WorldStep500Bodies)->Unit(benchmark::kMicrosecond);

// One iteration is the whole drop, from a fresh scene (made and destroyed outside the timing);
// "per_step_us" divides it by the steps; max_error is LargestError at the drop's end.
void BM_Physics2DThousandBodiesDrop(benchmark::State& state)
{
    double touching = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            EngineScene scene(kDropColumns, kDropRows, DroppedSpot, 1);
            state.ResumeTiming();
            for (int i = 0; i < kDropSteps; ++i)
                GetPhysics2DManager()->FixedUpdate();
            state.PauseTiming();
            touching = TouchingContacts(*GetPhysics2DWorld());
        }
        state.ResumeTiming();
    }
    state.counters["touching"] = touching;
    state.counters["max_error"] = LargestError(kDropColumns, kDropRows, DroppedSpot, 1, kDropSteps);
    state.counters["per_step_us"] =
        benchmark::Counter(static_cast<double>(kDropSteps) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Physics2DThousandBodiesDrop)->Unit(benchmark::kMillisecond);

void BM_BareB2WorldThousandBodiesDrop(benchmark::State& state)
{
    double touching = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BareScene bare(kDropColumns, kDropRows, DroppedSpot, true);
            state.ResumeTiming();
            for (int i = 0; i < kDropSteps; ++i)
                bare.world.Step(kDelta, 8, 3);
            state.PauseTiming();
            touching = TouchingContacts(bare.world);
        }
        state.ResumeTiming();
    }
    state.counters["touching"] = touching;
    state.counters["per_step_us"] =
        benchmark::Counter(static_cast<double>(kDropSteps) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BareB2WorldThousandBodiesDrop)->Unit(benchmark::kMillisecond);

std::vector<std::pair<b2Vec2, b2Vec2>> RandomRays()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    std::vector<std::pair<b2Vec2, b2Vec2>> rays;
    for (int i = 0; i < 64; ++i)
        rays.push_back({b2Vec2(-70.0f, spread(random)), b2Vec2(70.0f, spread(random))});
    return rays;
}

std::vector<b2Vec2> RandomSpots()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-50.0f, 50.0f);
    std::vector<b2Vec2> spots;
    for (int i = 0; i < kFixtures; ++i)
        spots.emplace_back(spread(random), spread(random));
    return spots;
}

void BM_Physics2DRaycastAllThousandFixtures(benchmark::State& state)
{
    StartEngine();
    Physics2DModule::DestroyWorld();
    Physics2DModule::CreateWorld(0.0f, -9.81f);
    std::vector<GameObject*> made;
    for (const b2Vec2& spot : RandomSpots())
    {
        GameObject* gameObject = CreateGameObject("Crate", "Transform", nullptr);
        dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(Vector3f(spot.x, spot.y, 0));
        std::string error;
        AddComponentToGameObject(*gameObject, BoxCollider2D::kClassId, nullptr, &error);
        made.push_back(gameObject);
    }
    const auto rays = RandomRays();
    std::vector<RayHit2D> hits;
    size_t found = 0;
    for (auto _ : state)
        for (const auto& [a, b] : rays)
        {
            found += static_cast<size_t>(Physics2DQueries::RaycastAll(
                Vector2f(a.x, a.y), Vector2f(b.x - a.x, b.y - a.y), (b - a).Length(), -1, -1e30f, 1e30f, hits));
            benchmark::DoNotOptimize(hits.data());
        }
    state.counters["hits/ray"] = static_cast<double>(found) / static_cast<double>(state.iterations() * rays.size());
    for (GameObject* gameObject : made)
        DestroyObjectImmediately(gameObject);
}
BENCHMARK(BM_Physics2DRaycastAllThousandFixtures)->Unit(benchmark::kMicrosecond);

struct CollectAll : b2RayCastCallback
{
    std::vector<b2Fixture*> crossed;
    float ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) override
    {
        crossed.push_back(fixture);
        return 1.0f;
    }
};

void BM_BareB2WorldRayCastThousandFixtures(benchmark::State& state)
{
    b2World world(b2Vec2(0.0f, -9.81f));
    b2BodyDef def;
    b2Body* ground = world.CreateBody(&def);
    for (const b2Vec2& spot : RandomSpots())
    {
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f, spot, 0.0f);
        ground->CreateFixture(&box, 1.0f);
    }
    world.Step(0.02f, 8, 3);
    const auto rays = RandomRays();
    CollectAll collect;
    for (auto _ : state)
        for (const auto& [a, b] : rays)
        {
            collect.crossed.clear();
            world.RayCast(&collect, a, b);
            benchmark::DoNotOptimize(collect.crossed.data());
        }
}
BENCHMARK(BM_BareB2WorldRayCastThousandFixtures)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
