// One frame of 200 entities walking (their controllers' commands: a ground cast and an
// obstacle ray per step, walk-map lookups ahead, the report clock) against the same casts and
// walk-map lookups made directly in a loop. The casts answer a flat plane and the walk map is
// a bitmap held here, so the ratio is the controllers' own overhead.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/GroundProbe.h"
#include "game/systems/entities/MoveCommands.h"
#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/Runtime.h"

namespace
{
using namespace Game;

constexpr int kEntities = 200;
std::vector<uint8_t> g_Bits(512 * 512, 1);

bool BenchWalkable(float x, float z)
{
    // The map repeats every 512 cells, so walkers never run off it.
    const int cx = int(x) & 511, cz = int(z) & 511;
    return g_Bits[size_t(cz) * 512 + size_t(cx)] != 0;
}
bool BenchRay(const Vector3f& o, const Vector3f&, float, int32_t, float& hitY)
{
    hitY = o.x * 0.0f;
    return true;
}
bool BenchObstacle(const Vector3f& o, const Vector3f& d, float length, Vector3f& normal)
{
    normal = Vector3f(0, 1, 0);
    return o.y + d.y * length > 100.0f; // never: the ray is made, nothing is in the way
}
double g_BenchTime = 0;
int32_t g_BenchFrame = 0;
bool BenchSend(const Game::QNET::GameMessage&) { return true; }

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    tressel::Initialize("Entities Bench");
    GroundProbe::SetWalkableQuery(&BenchWalkable);
    GroundProbe::SetCasters(&BenchRay, nullptr);
    MoveWorld world;
    world.time = [] { return g_BenchTime; };
    world.frameCount = [] { return g_BenchFrame; };
    world.obstacle = &BenchObstacle;
    world.send = &BenchSend;
    world.serverSeconds = [] { return int32_t(0); };
    SetMoveWorld(world);
}

void BM_TwoHundredWalkingEntitiesFrame(benchmark::State& state)
{
    Setup();
    std::vector<GameObjectStandIn*> objects;
    for (int i = 0; i < kEntities; ++i)
    {
        GameObjectStandIn* o = GameObjectStandIn::New("walker");
        o->x = float(i % 20) * 2.0f;
        o->z = float(i / 20) * 2.0f;
        objects.push_back(o);
        EntityController::Init(o, -2, false, false)->StartWalk(nullptr, Vector3f(o->x + 1.0e6f, 0, o->z), 1.0f, false);
    }
    std::vector<EntityController*> controllers;
    for (GameObjectStandIn* o : objects)
        controllers.push_back(EntityController::Get(o));
    for (auto _ : state)
    {
        ++g_BenchFrame;
        g_BenchTime += 1.0 / 30.0;
        for (EntityController* c : controllers)
            c->Update(1.0f / 30.0f, g_BenchTime);
    }
    state.counters["walking"] = double(controllers.size());
    EntityController::RemoveAll();
}
BENCHMARK(BM_TwoHundredWalkingEntitiesFrame);

// What each walking step asks of the world, made directly: the obstacle ray, the walk-map
// lookup 1.5 ahead, the ground cast under the new point.
void BM_TwoHundredDirectRaysAndLookups(benchmark::State& state)
{
    Setup();
    std::vector<Vector3f> points;
    for (int i = 0; i < kEntities; ++i)
        points.emplace_back(float(i % 20) * 2.0f, 0.0f, float(i / 20) * 2.0f);
    const Vector3f direction(1, 0, 0);
    for (auto _ : state)
    {
        for (Vector3f& p : points)
        {
            Vector3f normal;
            if (BenchObstacle(p + Vector3f(0, 0.6f, 0), direction, 1.5f, normal))
                continue;
            if (!BenchWalkable(p.x + 1.5f, p.z))
                continue;
            p = p + direction * (1.0f / 30.0f);
            float y = 0;
            BenchRay(Vector3f(p.x, p.y + 50, p.z), Vector3f(0, -1, 0), p.y + 100, 0, y);
            p.y = y;
        }
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_TwoHundredDirectRaysAndLookups);
} // namespace

BENCHMARK_MAIN();
