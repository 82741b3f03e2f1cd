// The scratch surface against its floors (reported ratios): one ScratchAt step of five 32 x 32
// stamps (ray cast, five block reads and writes, one upload, the ratio measured) against a
// memcpy of the mask's colours; MeasureScratchedRatio (which reads every texel to sample 100)
// against reading its 100 sample texels directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/widgets/UIScratchSurface.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-glue/widgets/ScratchCardMesh.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Times a scratch stroke and the ratio measurement on one static card, each beside a plain pass
// over mask-sized data or the same samples. The constructor builds the camera, card, collider,
// brush and mask, then makes one trial scratch to prove that the ray reaches the card. ScratchAt
// takes a screen point, finds the texel under it and stamps the brush from the last texel to the
// new one. The mask and the last texel carry over between benchmarks, as the mask is reset only
// during construction.
struct ScratchBenchWorld
{
    XUI::UIScratchSurface* surface = nullptr;
    MovraEngine::Camera* camera = nullptr;
    Vector3 left;
    Vector3 right;

    ScratchBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "scratch bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::RegisterGlueInteractionClasses();
        RegisterPhysicsBindings();
        MovraEngine::GameObject* eye = MovraEngine::GameObject::New("ScratchCamera");
        camera = eye->AddComponent<MovraEngine::Camera>();
        camera->set_orthographic(true);
        // Orthographic size is half the view height, so 32 shows 64 units, the full height of the
        // card.
        camera->set_orthographicSize(32.0f);
        camera->set_farClipPlane(100.0f);
        MovraEngine::GameObject* card = MovraEngine::GameObject::CreatePrimitive(MovraEngine::PrimitiveType::Quad);
        card->get_transform()->set_position(Vector3(0.0f, 0.0f, 10.0f));
        MovraEngine::Mesh* mesh = ScratchCard::NewQuadMesh(32.0f, 32.0f);
        card->GetComponent<MovraEngine::MeshFilter>()->set_sharedMesh(mesh);
        auto* collider = card->GetComponent<MovraEngine::MeshCollider>();
        // The collider has a mesh of its own, apart from the filter's. Left with the primitive's
        // unit quad, it would be missed by a ray at x = -11.75, where the left point lies.
        if (auto* native = dynamic_cast<MeshCollider*>(FindObjectByInstanceId(collider->GetInstanceID())))
            native->SetSharedMesh(mesh->GetInstanceID());
        MovraEngine::Texture2D* brush = MovraEngine::Texture2D::New(32, 32);
        surface = card->AddComponent<XUI::UIScratchSurface>();
        surface->brush = brush;
        surface->eventCamera = camera;
        // Setup comes after the brush and camera are assigned, and the mask is replaced only once
        // it has returned.
        surface->Setup();
        // The bench's material is not the card's shader: the mask is made here, as Setup would.
        surface->mask = static_cast<MovraEngine::Texture2D*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Texture2D>()));
        // The floor benchmarks repeat this 128 x 128 size as literals, so a change here must be
        // made there too.
        surface->mask->Construct(128, 128, 1, false);
        surface->ResetMask();
        // Texels 40 and 50 of row 64 (10 apart: five stamps from one to the other).
        left = camera->WorldToScreenPoint(Vector3(-32.0f + 40.5f / 2.0f, 0.25f, 10.0f));
        // The card spans -32 to 32 over 128 texels, two per unit. The added half aims at a texel's
        // centre: 50.5 / 2 - 32 = -6.75, and y = 0.25 is likewise the centre of row 64.
        right = camera->WorldToScreenPoint(Vector3(-32.0f + 50.5f / 2.0f, 0.25f, 10.0f));
        // Leaves the last texel at 40, so the first timed stroke, which goes right, has the full
        // distance to cover.
        surface->ScratchAt(left, Vector2(0, 0));
        if (surface->lastX != 40)
        {
            std::fprintf(stderr, "scratch bench: the card was not hit (texel %d)\n", surface->lastX);
            std::exit(1);
        }
    }
};

ScratchBenchWorld& World()
{
    static ScratchBenchWorld world;
    return world;
}

void BM_ScratchAtFiveStamps(benchmark::State& state)
{
    ScratchBenchWorld& world = World();
    bool toRight = true;
    for (auto _ : state)
    {
        // Alternating the ends makes each step start where the previous one stopped; repeating one
        // point would leave no stroke to fill.
        world.surface->ScratchAt(toRight ? world.right : world.left, Vector2(toRight ? 5.0f : -5.0f, 0.0f));
        toRight = !toRight;
    }
    // Either end is valid, since an odd number of strokes finishes at 50 and an even number at 40.
    if (world.surface->lastX != 40 && world.surface->lastX != 50)
        state.SkipWithError("the stroke left the card");
}
BENCHMARK(BM_ScratchAtFiveStamps)->Unit(benchmark::kMicrosecond);

void BM_MemcpyScratchMask(benchmark::State& state)
{
    std::vector<MovraEngine::Color> from(128 * 128);
    std::vector<MovraEngine::Color> to(128 * 128);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(MovraEngine::Color));
        benchmark::DoNotOptimize(to.data());
        // Together with the line above, this makes the compiler treat the copied bytes as used, so
        // the memcpy is not removed.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyScratchMask)->Unit(benchmark::kMicrosecond);

void BM_MeasureScratchedRatio(benchmark::State& state)
{
    ScratchBenchWorld& world = World();
    for (auto _ : state)
    {
        world.surface->MeasureScratchedRatio();
        // The method leaves its result in a field, which is read here so that the measurement
        // counts as used.
        benchmark::DoNotOptimize(world.surface->scratchedRatio);
    }
}
BENCHMARK(BM_MeasureScratchedRatio)->Unit(benchmark::kMicrosecond);

void BM_ReadHundredScratchSamples(benchmark::State& state)
{
    ScratchBenchWorld& world = World();
    for (auto _ : state)
    {
        int count = 0;
        for (int i = 0; i < 100; ++i)
        {
            // Spreads 100 samples evenly over the 16,384 texels, 163.84 apart and rounded down.
            // Sample 1 is index 163, at column 35 of row 1; sample 99 is index 16220, at column 92
            // of row 126, so the index stays inside the mask.
            const int index = static_cast<int>(16384.0f / 100.0f * static_cast<float>(i));
            // Alpha below one half counts as scratched.
            count += world.surface->mask->GetPixel(index % 128, index / 128).a < 0.5f ? 1 : 0;
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadHundredScratchSamples)->Unit(benchmark::kMicrosecond);
} // namespace
