// The world seen from the HUD against its floors (reported ratios): one frame of 500 world
// followers placing their widgets in the UI against the 500 WorldToViewportPoint calls they
// make; and one MeshCellTimeEffect update writing 100 queued cell stamps against the uv2
// upload it ends with alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui-glue/MeshCellTimeEffect.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-toolkit/UIRoot.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Times follower placement and cell stamping, each beside the engine call that bounds its cost.
// All four benchmarks share one static world, built on the first World() call with cameras,
// followers and a gridded mesh. Followers read a frame number that the benchmark advances by hand,
// while the effect collects stamps in a queue that its Update writes out. After their loops, the
// two measured paths check that the work took place, so a run that did nothing is reported as an
// error.
constexpr int kFollowers = 500;
constexpr int kStampedCells = 100;
constexpr int kGridSide = 40;

// Stands in for the engine's frame count: UIWorldFollower::frameNumber points to BenchFrame, and
// the follower benchmark is the one place that advances it.
int32_t g_BenchFrame = 1;
int32_t BenchFrame() { return g_BenchFrame; }

// The size matters only to an orthographic camera, so the 5.0 given to the perspective world
// camera does not affect its projection.
MovraEngine::Camera* AddBenchCamera(GameObject* object, bool orthographic, float size)
{
    auto* camera = MovraEngine::AsInstance<MovraEngine::Camera>(object->AddComponent(tressel::NewString("Camera")));
    camera->set_orthographic(orthographic);
    camera->set_orthographicSize(size);
    camera->set_farClipPlane(1000.0f);
    // A disabled camera does not render by itself, yet its projection calls still work.
    camera->set_enabled(false);
    return camera;
}

struct HudWorldBenchWorld
{
    std::vector<XUI::UIWorldFollower*> followers;
    std::vector<Vector3> targets;
    MovraEngine::Camera* world = nullptr;
    XUI::MeshCellTimeEffect* effect = nullptr;
    MovraEngine::Mesh* mesh = nullptr;

    HudWorldBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "hud world bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::UIWorldFollower::frameNumber = &BenchFrame;
        world = AddBenchCamera(GameObject::New("Bench Eye"), false, 5.0f);
        GameObject* root = GameObject::New("Bench Root");
        root->AddComponent<XUI::UIRoot>();
        // The UI sits 5,000 units up, beyond the world camera's far plane of 1,000, which keeps
        // the plates apart from the targets near the origin.
        root->get_transform()->set_position(Vector3(0, 5000, 0));
        GameObject* uiEye = GameObject::New("Bench UI Eye");
        uiEye->get_transform()->set_parent(root->get_transform());
        // Both cameras are static and shared by the followers, so they are set before the first
        // follower's Awake and Start.
        XUI::UIWorldFollower::worldCamera = world;
        XUI::UIWorldFollower::uiCamera = AddBenchCamera(uiEye, true, 320.0f);
        // Every follower shows in the first frame.
        XUI::UIWorldFollower::maxShowsPerFrame = kFollowers;
        for (int i = 0; i < kFollowers; ++i)
        {
            GameObject* target = GameObject::New("Bench Target");
            // Makes 25 columns and 20 rows at depth 12: follower 0 is at (-5.0, -3.0) and follower
            // 499, in column 24 and row 19, at (4.6, 2.7).
            const Vector3 at(static_cast<float>(i % 25) * 0.4f - 5.0f, static_cast<float>(i / 25) * 0.3f - 3.0f, 12.0f);
            target->get_transform()->set_position(at);
            // Keeps the same point for the floor benchmark, which then projects identical
            // positions without reading transforms.
            targets.push_back(at);
            GameObject* plate = GameObject::New("Bench Plate");
            plate->get_transform()->set_parent(root->get_transform());
            GameObject::New("Bench Plate Child")->get_transform()->set_parent(plate->get_transform());
            auto* follower = plate->AddComponent<XUI::UIWorldFollower>();
            follower->target = target->get_transform();
            // Awake and Start are called by hand, in lifecycle order, once the target is assigned.
            follower->Awake();
            follower->Start();
            followers.push_back(follower);
        }

        GameObject* floor = GameObject::New("Bench Cell Floor");
        auto* filter = MovraEngine::AsInstance<MovraEngine::MeshFilter>(floor->AddComponent(tressel::NewString("MeshFilter")));
        mesh = MovraEngine::Mesh::New();
        // 40 x 40 cells of 8 vertices give 12,800. The 8 must agree with the count passed to
        // Setup, and the uv2 array must be as long as the vertex array.
        const int32_t vertices = kGridSide * kGridSide * 8;
        mesh->set_vertices(tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), vertices));
        mesh->set_uv2Alias(tressel::NewArrayOf<MovraEngine::Vector2>(tressel::ClassOf<MovraEngine::Vector2>(), vertices));
        filter->set_mesh(mesh);
        effect = floor->AddComponent<XUI::MeshCellTimeEffect>();
        auto* offsets = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 4);
        for (int32_t i = 0; i < 4; ++i)
            offsets->Items()[i] = XUI::kDefaultCellVertexOffsets[i];
        effect->Setup(kGridSide, kGridSide, 1.0f, 8, offsets);
        effect->Start();
    }
};

HudWorldBenchWorld& World()
{
    static HudWorldBenchWorld world;
    return world;
}

void BM_FiveHundredFollowersFrame(benchmark::State& state)
{
    HudWorldBenchWorld& world = World();
    for (auto _ : state)
    {
        // Advanced before the followers run, so each pass is a new frame to them.
        ++g_BenchFrame;
        for (XUI::UIWorldFollower* follower : world.followers)
            follower->UpdatePlacement();
    }
    // The last follower is checked because it is placed last and would be the first to lose out if
    // the per-frame show limit ran short.
    if (!world.followers.back()->shown)
        state.SkipWithError("the followers did not show");
}
BENCHMARK(BM_FiveHundredFollowersFrame)->Unit(benchmark::kMicrosecond);

void BM_FiveHundredWorldToViewportPoint(benchmark::State& state)
{
    HudWorldBenchWorld& world = World();
    for (auto _ : state)
        for (const Vector3& at : world.targets)
            benchmark::DoNotOptimize(world.world->WorldToViewportPoint(at));
}
BENCHMARK(BM_FiveHundredWorldToViewportPoint)->Unit(benchmark::kMicrosecond);

void BM_CellTimeUpdateHundredStamps(benchmark::State& state)
{
    HudWorldBenchWorld& world = World();
    for (auto _ : state)
    {
        // The step of 13 spreads the stamps over the grid without repeats: the last is 99 * 13 =
        // 1287, below the 1,600 cells, so the modulo never wraps at these sizes.
        for (int32_t i = 0; i < kStampedCells; ++i)
            world.effect->SetCellTime(i * 13 % (kGridSide * kGridSide), 0.5f);
        // Update runs in the same iteration as the stamps, so the queue does not grow from one
        // pass to the next.
        world.effect->Update();
    }
    if (world.effect->get_pendingCount() != 0)
        state.SkipWithError("the stamps were not written");
}
BENCHMARK(BM_CellTimeUpdateHundredStamps)->Unit(benchmark::kMicrosecond);

void BM_Uv2UploadAlone(benchmark::State& state)
{
    HudWorldBenchWorld& world = World();
    // Uses the effect's own array, so the floor uploads the same amount of data as the full
    // update.
    tressel::ArrayOf<MovraEngine::Vector2>* uv2 = world.effect->get_uv2();
    for (auto _ : state)
    {
        world.mesh->set_uv2Alias(uv2);
        // Passing false keeps the mesh readable, so the next iteration can assign uv2 again.
        world.mesh->UploadMeshData(false);
    }
}
BENCHMARK(BM_Uv2UploadAlone)->Unit(benchmark::kMicrosecond);
} // namespace
