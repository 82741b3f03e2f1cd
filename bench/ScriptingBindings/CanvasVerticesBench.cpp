// CanvasRenderer.SetVerticesInternal of a managed list of 1,000 UI vertices, reached through
// the internal-call lookup as managed code reaches it, against a memcpy of their 60,000
// bytes (reported ratio).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/CanvasUI/Canvas.h"
#include "Runtime/CanvasUI/CanvasManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "base/ThreadId.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TagManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Canvas/Canvas.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Measures handing a managed vertex list to a canvas renderer next to a raw copy of the same
// number of bytes. A single CanvasVerticesWorld, built on first use, starts the engine, creates a
// canvas with one renderer below it, resolves the internal call and fills a native array and a
// managed list with identical vertices. Both benchmarks borrow that world: one passes the list
// through the resolved call, the other copies the native array into a buffer sized beforehand.
constexpr int kVertices = 1000;
static_assert(sizeof(UIVertex) * kVertices == 60000, "a UI vertex is 60 bytes");

using SetVerticesBody = tressel::InternalCaller<void (*)(ScriptingObjectPtr self, ScriptingObjectPtr vertices)>;

struct CanvasVerticesWorld
{
    UI::CanvasRenderer* renderer = nullptr;
    ScriptingObjectPtr self = nullptr;
    ScriptingObjectPtr list = nullptr;
    // Starts null, so a failed lookup can be recognised once the constructor has tried to resolve
    // the call.
    SetVerticesBody body{nullptr};
    std::vector<UIVertex> source;
    std::vector<UIVertex> target;

    CanvasVerticesWorld()
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterMeshClass();
            RegisterShaderClass();
            RegisterMaterialClass();
            RegisterCameraClass();
            UI::RegisterCanvasClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineRendering();
        MovraEngine::RegisterMovraEngineCanvas();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterCanvasBindings();
        StartEngineAssemblyForTests();
        // The tag manager is created only if none is in the manager table yet, so an existing one
        // is not replaced.
        if (GetTagManagerPtr() == nullptr)
            SetManagerInTable(kTagManager, ProduceObject(TagManager::kClassId, 0, 40, kCreateObjectDefault));

        GameObject* root = CreateGameObject("Bench Canvas", "RectTransform", "Canvas", nullptr);
        GameObject* item = CreateGameObject("Bench Item", "RectTransform", "CanvasRenderer", nullptr);
        // The renderer's object is placed under the object that carries the Canvas, so it belongs
        // to a canvas hierarchy.
        GetTransformOf(item)->SetParent(GetTransformOf(root), kLocalPositionStays);
        renderer = dynamic_cast<UI::CanvasRenderer*>(item->FindComponentExact(UI::CanvasRenderer::kClassId));
        self = GetScriptingWrapper(renderer);
        // The lookup is tested before Resolve, so a missing registration leaves body null and is
        // reported by the check below.
        if (ScriptApi::LookupInternalCall("MovraEngine.CanvasRenderer::SetVerticesInternal") != nullptr)
            body = SetVerticesBody::Resolve("MovraEngine.CanvasRenderer::SetVerticesInternal");
        // The constructor has no benchmark state through which to skip, and neither benchmark can
        // use an incomplete world, so the process ends with a message.
        if (renderer == nullptr || self == nullptr || body == nullptr)
        {
            std::fprintf(stderr, "canvas vertices bench: the renderer or its internal call is missing\n");
            std::exit(1);
        }

        source.resize(kVertices);
        for (int i = 0; i < kVertices; ++i)
        {
            UIVertex& v = source[static_cast<size_t>(i)];
            v = UIVertex();
            // Lays the vertices on a grid of 40 columns with a spacing of 10, using integer
            // division for the row. Index 85 gives column 5 and row 2, so (50, 20, 0); the last
            // index, 999, gives (390, 240, 0). Fields other than position and colour keep their
            // UIVertex() values.
            v.position = Vector3f(static_cast<float>(i % 40) * 10.0f, static_cast<float>(i / 40) * 10.0f, 0.0f);
            v.color = ColorRGBA32(255, 255, 255, 255);
        }
        // Sized once here so that the memcpy benchmark never allocates inside its loop.
        target.resize(kVertices);
        auto* managed = tressel::NewList<MovraEngine::UIVertex>();
        for (const UIVertex& v : source)
        {
            MovraEngine::UIVertex copy{};
            // Copies raw bytes, so the managed and native vertex structs must have the same field
            // layout. The length is the managed struct's size, which must not exceed the native
            // one's.
            std::memcpy(static_cast<void*>(&copy), static_cast<const void*>(&v), sizeof(copy));
            tressel::ListAdd(managed, copy);
        }
        list = static_cast<ScriptingObjectPtr>(managed);
    }
};

// The static local is constructed on the first call, by whichever benchmark runs first, and before
// that benchmark's timed loop begins.
CanvasVerticesWorld& World()
{
    static CanvasVerticesWorld world;
    return world;
}

void BM_CanvasSetVerticesInternal(benchmark::State& state)
{
    CanvasVerticesWorld& world = World();
    for (auto _ : state)
    {
        world.body(world.self, world.list);
        // Together with ClobberMemory this makes the compiler treat the stored vertices as
        // observed, so the writes of each pass cannot be dropped.
        benchmark::DoNotOptimize(world.renderer->GetVertices());
        benchmark::ClobberMemory();
    }
    // Catches a call that returned without storing anything, which would otherwise look very fast.
    // It compares the count only, not the contents.
    if (world.renderer->GetVertexCount() != kVertices)
        state.SkipWithError("the renderer did not take the vertices");
}
BENCHMARK(BM_CanvasSetVerticesInternal);

void BM_MemcpyCanvasVertices60K(benchmark::State& state)
{
    CanvasVerticesWorld& world = World();
    for (auto _ : state)
    {
        std::memcpy(static_cast<void*>(world.target.data()), static_cast<const void*>(world.source.data()),
                    sizeof(UIVertex) * kVertices);
        benchmark::DoNotOptimize(world.target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyCanvasVertices60K);
} // namespace
