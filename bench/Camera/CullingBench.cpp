// Culling speed: the plane test over many boxes against copying their bounds, and a whole
// camera cull of 10,000 renderers against the bare plane test of their boxes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RenderingClasses.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// Times four loops over the same seeded boxes, so that their results can be compared box for box.
// Two plane-test loops take their planes from FrustumPlanes and, like the copy loop, work on plain
// arrays with no engine set-up. The camera cull needs the class system started first, then one
// game object per box, then a renderer update before its timed loop. Those objects live in a
// static list and serve every later run of that benchmark.
class BenchBoxRenderer : public Renderer
{
public:
    static constexpr int kClassId = 22;
    BenchBoxRenderer(MemoryLabel label, int mode) : Renderer(kRendererMesh, label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void Render(int, const ShaderChannelBindings&) override {}

protected:
    // Uses the same 0.5 extents as RandomBoxes, so a renderer moved to a box's centre covers that
    // box.
    void UpdateLocalAABB() override { LocalAABB() = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)); }
};

void RegisterBenchBoxRenderer()
{
    // The base class has to be known first, because the registration below names it as the parent.
    EnsureClassRegistered(Renderer::kClassId);
    RegisterClass(BenchBoxRenderer::kClassId, Renderer::kClassId, "BenchBoxRenderer", sizeof(BenchBoxRenderer),
                  &ProduceObjectOf<BenchBoxRenderer>, false);
}

void SetUpEngineOnce()
{
    // The benchmark library may call a benchmark function several times while it settles on an
    // iteration count; the flag keeps the class system from being started again.
    static bool done = false;
    if (done)
        return;
    done = true;
    StartClassSystem([]
    {
        RegisterSceneClasses();
        RegisterRenderingClasses();
        AddClassRegistration(BenchBoxRenderer::kClassId, &RegisterBenchBoxRenderer);
    });
}

// Boxes spread over a cube of 200 units around a camera at the origin looking along +z:
// roughly a sixth of them are in view.
std::vector<AABB> RandomBoxes(size_t count)
{
    // The fixed seed gives the same boxes on every call, and a shorter list is the start of a
    // longer one.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-100.0f, 100.0f);
    std::vector<AABB> boxes(count);
    for (AABB& box : boxes)
        box = AABB(Vector3f(place(random), place(random), place(random)), Vector3f(0.5f, 0.5f, 0.5f));
    return boxes;
}

void FrustumPlanes(Plane planes[6])
{
    Matrix4x4f projection;
    // The far plane at 1000 rejects nothing here, since no box reaches beyond z = 100.5.
    projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    Matrix4x4f view;
    // Mirrors z before the projection, which looks along negative z: a point at z = 10 enters it
    // at z = -10.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    projection.Multiply(view);
    ExtractProjectionPlanes(projection, planes);
}

void BM_IntersectAABBPlanes(benchmark::State& state)
{
    const std::vector<AABB> boxes = RandomBoxes(static_cast<size_t>(state.range(0)));
    Plane planes[6];
    FrustumPlanes(planes);
    // Sized for the case where every box passes, so the write at count stays in range.
    std::vector<int32_t> visible(boxes.size());
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (IntersectAABBPlanes(boxes[i], planes, 6))
                visible[count++] = static_cast<int32_t>(i);
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_IntersectAABBPlanes)->Arg(10000)->Arg(100000);

void BM_MemcpyBounds(benchmark::State& state)
{
    const std::vector<AABB> boxes = RandomBoxes(static_cast<size_t>(state.range(0)));
    std::vector<AABB> copy(boxes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), boxes.data(), boxes.size() * sizeof(AABB));
        benchmark::DoNotOptimize(copy.data());
        // Makes the copied bytes count as read, so the compiler can't drop the repeated memcpy.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBounds)->Arg(10000)->Arg(100000);

void BM_CullForRendering(benchmark::State& state)
{
    SetUpEngineOnce();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1136.0f, 640.0f));
    static std::vector<GameObject*> s_Objects;
    // Without this check each repeated call would add another 10,000 renderers to the scene.
    if (s_Objects.empty())
    {
        for (const AABB& box : RandomBoxes(10000))
        {
            GameObject* gameObject = CreateGameObject("Box", "BenchBoxRenderer", nullptr);
            dynamic_cast<Transform*>(gameObject->GetTransform())->SetPosition(box.m_Center);
            s_Objects.push_back(gameObject);
        }
        // Runs after all the moves and outside the timed loop; later calls skip it because the
        // boxes stay put.
        RenderManager::UpdateAllRenderers();
    }
    GameObject* holder = CreateGameObject("Camera", "Camera", nullptr);
    Camera* camera = dynamic_cast<Camera*>(holder->FindComponentExact(Camera::kClassId));
    for (auto _ : state)
    {
        // Built anew in each iteration, so creating and freeing the result lists is part of the
        // measured time.
        CullResults results;
        camera->CullForRendering(results);
        benchmark::DoNotOptimize(results.nodes.data());
        // Seen renderers are announced once per frame: end the frame as the player does.
        GetRendererScene().NotifyBecameInvisible();
    }
}
BENCHMARK(BM_CullForRendering);

void BM_BarePlaneTest(benchmark::State& state)
{
    const std::vector<AABB> boxes = RandomBoxes(10000);
    Plane planes[6];
    FrustumPlanes(planes);
    for (auto _ : state)
    {
        size_t count = 0;
        // Only counts the hits and stores no indices, unlike BM_IntersectAABBPlanes, which leaves
        // little besides the test itself.
        for (const AABB& box : boxes)
            count += IntersectAABBPlanes(box, planes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BarePlaneTest);
} // namespace
