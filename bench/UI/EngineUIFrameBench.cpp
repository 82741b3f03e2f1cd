// The engine UI library's per-frame paths over the managed run time, each against the bare
// work it stands on, measured in the same run:
//   a touch-module frame with 10 fingers over 200 colliders / the 10 RaycastAll calls alone;
//   a graphic raycast over 1,000 graphics of one canvas / 1,000 rectangle tests;
//   rebuilding 1,000 sliced images / copying their vertices.
// The engine and run time are started by the UI tests' support code, which lives in a test
// fixture: the program runs as a one-test suite whose test runs the benchmarks, so the
// fixture's start-up and clean-up surround them.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/CanvasUI/CanvasRenderer.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputScript.h"
#include "Runtime/Input/TouchInput.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "Runtime/ScriptingBindings/Physics/PhysicsBindings.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/ListOps.h"
#include "platform/uikit/MovraView.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/GraphicRaycaster.h"
#include "scripting-api/UI/Core/ImageGraphic.h"
#include "scripting-api/UI/EventSystems/InputModules.h"
#include "scripting-api/UI/EventSystems/PhysicsRaycasters.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr float kScreenWidth = 1136.0f;
constexpr float kScreenHeight = 640.0f;
constexpr int kFingers = 10;
constexpr int kColliderColumns = 20;
constexpr int kColliderRows = 10;
constexpr int kGraphics = 1000;

void RegisterBenchPhysicsClasses()
{
    PhysicsModule::RegisterClasses();
    Physics2DModule::RegisterClasses();
    RegisterInputManagerClass();
    // Called so that the units of the physics and camera bodies stay in the program.
    RegisterPhysicsBindings();
    RegisterRenderingBindings();
}
[[maybe_unused]] const bool g_BenchClassesRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterBenchPhysicsClasses), true);

// What the benchmarks work on; the fixture below builds each scene when first asked.
struct Scenes
{
    // Touch frame: the input step and the event system of a touch module.
    InputManager* input = nullptr;
    TimeManager* time = nullptr;
    InputScript script;
    unsigned frame = 0;
    UI::EventSystem* system = nullptr;
    UI::TouchInputModule* module = nullptr;
    std::vector<MovraEngine::Ray> fingerRays;
    float rayLength = 0.0f;
    int32_t rayMask = -1;

    // Graphic raycast: one canvas of 1,000 graphics, the pointer at the screen's centre.
    UI::GraphicRaycaster* raycaster = nullptr;
    MovraEngine::Camera* raycastCamera = nullptr;
    tressel::List<UI::RaycastEntry>* results = nullptr;
    UI::PointerEventInfo* pointer = nullptr;
    std::vector<MovraEngine::RectTransform*> rects;

    // Sliced images: 1,000 of them on another canvas, and their renderers.
    std::vector<UI::ImageGraphic*> images;
    std::vector<const ::UI::CanvasRenderer*> imageRenderers;
    std::vector<MovraEngine::UIVertex> vertexCopy;

    void Frame()
    {
        ++frame;
        script.ApplyFrame(frame);
        UpdateTouchFrame();
        input->ProcessInput();
        time->Update();
        system->Update();
        input->EndFrame();
    }
};

enum class SceneKind
{
    Touch,
    Raycast,
    Sliced,
};

class UIBenchScenes : public UITests::UIGraphicTest
{
public:
    // The scene, built on first use so that a benchmark meets only the objects of the scenes
    // before it (a physics query looks over every object of the process); null when building
    // it failed.
    Scenes* Scene(SceneKind kind)
    {
        bool& built = m_Built[static_cast<int>(kind)];
        if (!built)
        {
            built = true;
            // A managed exception while building names its class and message.
            EXPECT_EQ(EngineApiTests::Raised([&] {
                          if (kind == SceneKind::Touch)
                              BuildTouchScene();
                          else if (kind == SceneKind::Raycast)
                              BuildRaycastScene();
                          else
                              BuildSlicedScene();
                      }),
                      "");
        }
        return HasFailure() ? nullptr : &m_Scenes;
    }

protected:
    void SetUp() override
    {
        UIGraphicTest::SetUp();
        UI::EventSystem::set_current(nullptr);
        UI::InputPlatform::OverrideForTests(-1, -1);
        m_PreviousWindow = GetRenderManager().GetWindowRect();
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kScreenWidth, kScreenHeight));
        m_Scenes.input = static_cast<InputManager*>(ProduceObject(InputManager::kClassId, 0, 40, kCreateObjectDefault));
        m_Scenes.input->SetDefaultValues();
        SetManagerInTable(kInputManager, m_Scenes.input);
        InitializeTouchInput();
        m_View = std::make_unique<MovraView>(CGRectMake(0, 0, kScreenWidth, kScreenHeight));
        SetMainMovraView(m_View.get());
        m_Scenes.time = static_cast<TimeManager*>(GetManagerFromTable(kTimeManager));
        m_Scenes.time->SetCaptureFramerate(30);
    }
    void TearDown() override
    {
        for (UI::RaycasterBase* raycaster : m_Raycasters)
            raycaster->set_enabled(false);
        if (m_Scenes.system != nullptr)
            m_Scenes.system->set_enabled(false);
        UI::EventSystem::set_current(nullptr);
        m_Scenes.time->SetCaptureFramerate(0);
        UIGraphicTest::TearDown();
        SetMainMovraView(nullptr);
        m_View.reset();
        ResetTouches();
        SetManagerInTable(kInputManager, nullptr);
        DestroyObjectNoChecks(m_Scenes.input);
        GetRenderManager().SetWindowRect(m_PreviousWindow);
    }

    // A camera at z = -10 looking along +z with a physics raycaster, a 20 x 10 grid of unit
    // boxes filling its view at z = 0, an event system with a touch module, and 10 fingers
    // resting on boxes.
    void BuildTouchScene()
    {
        MovraEngine::GameObject* eye = Make("Eye");
        eye->get_transform()->set_position(Vector3(0, 0, -10));
        std::string error;
        ASSERT_NE(AddComponentToGameObject(*Native(eye), 20, nullptr, &error), nullptr) << error;
        MovraEngine::Camera* camera = eye->GetComponent<MovraEngine::Camera>();
        auto* physicsRaycaster = Add<UI::PhysicsRaycaster>(eye);
        m_Raycasters.push_back(physicsRaycaster);
        for (int row = 0; row < kColliderRows; ++row)
            for (int column = 0; column < kColliderColumns; ++column)
            {
                MovraEngine::GameObject* box = Make("Box");
                box->get_transform()->set_position(Vector3(column - 9.5f, row - 4.5f, 0.0f));
                ASSERT_NE(AddComponentToGameObject(*Native(box), 65, nullptr, &error), nullptr) << error;
                box->GetComponent<MovraEngine::BoxCollider>()->set_size(Vector3(1.0f, 1.0f, 1.0f));
            }
        MovraEngine::GameObject* owner = Make("EventSystem");
        m_Scenes.system = Add<UI::EventSystem>(owner);
        m_Scenes.module = Add<UI::TouchInputModule>(owner);

        // Fingers in view points (y down), on a line across the middle of the screen.
        std::string lines;
        for (int finger = 0; finger < kFingers; ++finger)
        {
            const float x = 100.0f + 100.0f * static_cast<float>(finger);
            const float y = 300.0f + 7.0f * static_cast<float>(finger);
            lines += "1 touch began " + std::to_string(finger + 1) + " " + std::to_string(x) + " " +
                     std::to_string(y) + "\n";
            m_Scenes.fingerRays.push_back(camera->ScreenPointToRay(Vector3(x, kScreenHeight - y, 0.0f)));
        }
        ASSERT_TRUE(m_Scenes.script.Parse(lines, error)) << error;
        m_Scenes.rayLength = camera->get_farClipPlane() - camera->get_nearClipPlane();
        m_Scenes.rayMask = physicsRaycaster->get_finalEventMask();
        for (int i = 0; i < 3; ++i)
            m_Scenes.Frame();
        // The touch system numbers the fingers from 0 in the order they came down.
        for (int finger = 0; finger < kFingers; ++finger)
        {
            UI::PointerEventInfo* data = m_Scenes.module->GetLastPointerEventData(finger);
            ASSERT_NE(data, nullptr) << "finger " << finger;
            ASSERT_NE(data->get_enterTarget(), nullptr) << "finger " << finger << " is over no box";
        }
    }

    // An overlay canvas of 1,000 graphics of 40 x 40 on a 40 x 25 grid over the screen (about
    // four under any point), its raycaster taken out of the event system so that touch frames
    // don't cast into it.
    void BuildRaycastScene()
    {
        MovraEngine::GameObject* canvas = MakeCanvas("Raycast canvas");
        m_Scenes.raycaster = Add<UI::GraphicRaycaster>(canvas);
        for (int i = 0; i < kGraphics; ++i)
        {
            MovraEngine::GameObject* go = MakeUI("Graphic", canvas, 40, 40);
            RectOf(go)->set_anchoredPosition(Vector2(-560.0f + 28.0f * static_cast<float>(i % 40),
                                                     -300.0f + 25.0f * static_cast<float>(i / 40)));
            Add<UITests::PlainGraphic>(go);
            m_Scenes.rects.push_back(RectOf(go));
        }
        PlaceItems(canvas);
        m_Scenes.raycaster->set_enabled(false);
        m_Scenes.raycastCamera = m_Scenes.raycaster->CallEventCamera();
        // Held from the native heap, out of the collector's sight: pinned by handles.
        m_Scenes.results = tressel::NewList<UI::RaycastEntry>();
        tressel::NewGCHandle(m_Scenes.results);
        m_Scenes.pointer = UI::PointerEventInfo::New(nullptr);
        tressel::NewGCHandle(m_Scenes.pointer);
        m_Scenes.pointer->set_position(Vector2(kScreenWidth / 2 + 3.0f, kScreenHeight / 2 + 5.0f));
        m_Scenes.raycaster->Raycast(m_Scenes.pointer, m_Scenes.results);
        ASSERT_GT(tressel::ListCount(m_Scenes.results), 1) << "the pointer should be over overlapping graphics";
    }

    // Another overlay canvas of 1,000 sliced images of 60 x 40 with 8-pixel borders.
    void BuildSlicedScene()
    {
        MovraEngine::GameObject* canvas = MakeCanvas("Sliced canvas");
        MovraEngine::Sprite* sprite = MakeSprite(32, 32, MovraEngine::Vector4(8, 8, 8, 8));
        size_t vertices = 0;
        for (int i = 0; i < kGraphics; ++i)
        {
            MovraEngine::GameObject* go = MakeUI("Sliced", canvas, 60, 40);
            RectOf(go)->set_anchoredPosition(Vector2(-540.0f + 27.0f * static_cast<float>(i % 40),
                                                     -300.0f + 25.0f * static_cast<float>(i / 40)));
            UI::ImageGraphic* image = Add<UI::ImageGraphic>(go);
            image->set_sprite(sprite);
            image->set_type(UI::ImageType::Sliced);
            m_Scenes.images.push_back(image);
        }
        RenderCanvases();
        for (UI::ImageGraphic* image : m_Scenes.images)
        {
            auto* renderer = dynamic_cast<const ::UI::CanvasRenderer*>(
                Native(image->get_gameObject())->FindComponentExact(::UI::CanvasRenderer::kClassId));
            ASSERT_NE(renderer, nullptr);
            ASSERT_EQ(renderer->GetVertexCount(), 36) << "nine quads per sliced image";
            vertices += static_cast<size_t>(renderer->GetVertexCount());
            m_Scenes.imageRenderers.push_back(renderer);
        }
        m_Scenes.vertexCopy.resize(vertices);
        // What the benchmark repeats does rebuild: marked dirty, then rebuilt before drawing.
        UI::ImageGraphic* first = m_Scenes.images.front();
        first->CallMarkVerticesDirty();
        ASSERT_TRUE(first->verticesDirty);
        RenderCanvases();
        ASSERT_FALSE(first->verticesDirty);
    }

    static ::GameObject* Native(MovraEngine::GameObject* go) { return ScriptApi::ObjectFromManaged<::GameObject>(go); }

    Scenes m_Scenes;
    bool m_Built[3] = {};
    std::vector<UI::RaycasterBase*> m_Raycasters;
    std::unique_ptr<MovraView> m_View;
    Rectf m_PreviousWindow;
};

UIBenchScenes* g_Fixture = nullptr;

TEST_F(UIBenchScenes, RunTheBenchmarks)
{
    g_Fixture = this;
    benchmark::RunSpecifiedBenchmarks();
    g_Fixture = nullptr;
}

// The scene of the kind, or null with the benchmark skipped.
Scenes* SceneFor(benchmark::State& state, SceneKind kind)
{
    Scenes* scenes = g_Fixture->Scene(kind);
    if (scenes == nullptr)
        state.SkipWithError("the scene could not be built (see the failures above)");
    return scenes;
}

void BM_TouchModuleFrameTenFingers(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Touch);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    for (auto _ : state)
        scenes.Frame();
    if (scenes.module->GetLastPointerEventData(kFingers - 1) == nullptr)
        state.SkipWithError("the fingers were lost");
}
BENCHMARK(BM_TouchModuleFrameTenFingers);

void BM_TenPhysicsRaycastAll(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Touch);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    size_t hits = 0;
    for (auto _ : state)
        for (const MovraEngine::Ray& ray : scenes.fingerRays)
            hits += MovraEngine::Physics::RaycastAll(ray, scenes.rayLength, scenes.rayMask)->length;
    if (hits == 0)
        state.SkipWithError("no ray hit a box");
}
BENCHMARK(BM_TenPhysicsRaycastAll);

void BM_GraphicRaycastThousand(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Raycast);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    for (auto _ : state)
    {
        tressel::ListClear(scenes.results);
        scenes.raycaster->Raycast(scenes.pointer, scenes.results);
        benchmark::DoNotOptimize(scenes.results->size);
    }
    if (tressel::ListCount(scenes.results) == 0)
        state.SkipWithError("the raycast hit nothing");
}
BENCHMARK(BM_GraphicRaycastThousand);

void BM_ThousandRectangleContainsScreenPoint(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Raycast);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    const Vector2 point = scenes.pointer->get_position();
    MovraEngine::Camera* camera = scenes.raycastCamera;
    int inside = 0;
    for (auto _ : state)
        for (MovraEngine::RectTransform* rect : scenes.rects)
            inside += MovraEngine::RectTransformUtility::RectangleContainsScreenPoint(rect, point, camera);
    if (inside == 0)
        state.SkipWithError("no rectangle holds the point");
}
BENCHMARK(BM_ThousandRectangleContainsScreenPoint);

void BM_RebuildThousandSlicedImages(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Sliced);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    for (auto _ : state)
    {
        for (UI::ImageGraphic* image : scenes.images)
            image->CallMarkVerticesDirty();
        MovraEngine::Canvas::SendWillRenderCanvases();
    }
    if (scenes.imageRenderers.front()->GetVertexCount() != 36)
        state.SkipWithError("the images lost their slices");
}
BENCHMARK(BM_RebuildThousandSlicedImages);

void BM_CopyThousandSlicedImagesVertices(benchmark::State& state)
{
    Scenes* built = SceneFor(state, SceneKind::Sliced);
    if (built == nullptr)
        return;
    Scenes& scenes = *built;
    for (auto _ : state)
    {
        MovraEngine::UIVertex* out = scenes.vertexCopy.data();
        for (const ::UI::CanvasRenderer* renderer : scenes.imageRenderers)
        {
            const size_t count = static_cast<size_t>(renderer->GetVertexCount());
            std::memcpy(static_cast<void*>(out), renderer->GetVertices(), count * sizeof(MovraEngine::UIVertex));
            out += count;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyThousandSlicedImagesVertices);
} // namespace

// The canvas bodies' unit registers itself at start-up; a pointer of external linkage to it
// keeps that unit in the program.
namespace UIFrameBench
{
extern void (*const g_KeepCanvasBindings)();
void (*const g_KeepCanvasBindings)() = &RegisterCanvasBindings;
} // namespace UIFrameBench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
