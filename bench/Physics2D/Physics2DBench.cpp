// One fixed step of the 2D world with 500 resting bodies (about 2,000 contacts) including the
// pose write-back and the stay messages, against a bare b2World::Step of the same bodies; and
// Physics2D RaycastAll across 1,000 box fixtures against a bare b2World::RayCast collecting
// every crossing (reported ratios).
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <random>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "base/ThreadId.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kFixtures = 1000;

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

GameObject* Placed(float x, float y, bool body)
{
    GameObject* gameObject = CreateGameObject("Crate", "Transform", nullptr);
    dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(Vector3f(x, y, 0));
    std::string error;
    if (body)
    {
        auto* rigidbody =
            dynamic_cast<Rigidbody2D*>(AddComponentToGameObject(*gameObject, Rigidbody2D::kClassId, nullptr, &error));
        rigidbody->SetSleepingMode(0);
    }
    AddComponentToGameObject(*gameObject, BoxCollider2D::kClassId, nullptr, &error);
    return gameObject;
}

// A stack of kColumns x kRows boxes on a floor, settled; sleeping is off so every step works.
void BuildEngineStacks()
{
    StartEngine();
    Physics2DModule::DestroyWorld();
    Physics2DModule::CreateWorld(0.0f, -9.81f);
    GameObject* floor = Placed(0, -0.5f, false);
    dynamic_cast<BoxCollider2D*>(floor->FindComponentExact(BoxCollider2D::kClassId))->SetSize(Vector2f(200, 1));
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            Placed(static_cast<float>(c) * 1.0f - 12.0f, 0.5f + static_cast<float>(r) * 1.0f, true);
    for (int i = 0; i < 60; ++i)
        GetPhysics2DManager()->FixedUpdate();
}

struct BareStacks
{
    b2World world{b2Vec2(0.0f, -9.81f)};
    BareStacks()
    {
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2PolygonShape floor;
        floor.SetAsBox(100.0f, 0.5f, b2Vec2(0, -0.5f), 0.0f);
        ground->CreateFixture(&floor, 1.0f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r)
            {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.allowSleep = false;
                def.position.Set(static_cast<float>(c) * 1.0f - 12.0f, 0.5f + static_cast<float>(r) * 1.0f);
                world.CreateBody(&def)->CreateFixture(&box, 1.0f);
            }
        for (int i = 0; i < 60; ++i)
            world.Step(0.02f, 8, 3);
    }
};

void BM_Physics2DFixedStep500Bodies(benchmark::State& state)
{
    BuildEngineStacks();
    for (auto _ : state)
        GetPhysics2DManager()->FixedUpdate();
    state.counters["contacts"] = static_cast<double>(GetPhysics2DWorld()->GetContactCount());
}
BENCHMARK(BM_Physics2DFixedStep500Bodies)->Unit(benchmark::kMicrosecond);

void BM_BareB2WorldStep500Bodies(benchmark::State& state)
{
    BareStacks bare;
    for (auto _ : state)
        bare.world.Step(0.02f, 8, 3);
    state.counters["contacts"] = static_cast<double>(bare.world.GetContactCount());
}
BENCHMARK(BM_BareB2WorldStep500Bodies)->Unit(benchmark::kMicrosecond);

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
    for (const b2Vec2& spot : RandomSpots())
        Placed(spot.x, spot.y, false);
    const auto rays = RandomRays();
    std::vector<RayHit2D> hits;
    size_t found = 0;
    for (auto _ : state)
        for (const auto& [a, b] : rays)
        {
            found += static_cast<size_t>(Physics2DQueries::RaycastAll(Vector2f(a.x, a.y), Vector2f(b.x - a.x, b.y - a.y),
                                                                       (b - a).Length(), -1, -1e30f, 1e30f, hits));
            benchmark::DoNotOptimize(hits.data());
        }
    state.counters["hits/ray"] = static_cast<double>(found) / static_cast<double>(state.iterations() * rays.size());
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
