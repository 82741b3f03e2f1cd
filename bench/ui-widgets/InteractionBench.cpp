// Scrolling and springs against their floor (reported ratios):
// - a drag frame of a clipped scroll view whose wrap content keeps 1,000 items (the move, the
//   wrap pass it triggers and the panel's frame step) against the same move and frame step with
//   the wrap callback taken off (the panel's refill alone);
// - 1,000 running spring positions stepped in one frame against setting their 1,000 positions
//   directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/interaction/UIWrapContent.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/springs/Springs.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
constexpr int kItems = 1000;
constexpr int kSprings = 1000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

// Holds two independent setups: a clipped scroll view with 1,000 wrapped items, and 1,000 loose
// objects with springs. The benchmarks change this shared state, so each one sets up or restores
// what it depends on.
struct InteractionBenchWorld
{
    XUI::UIPanel* panel = nullptr;
    XUI::UIScrollView* view = nullptr;
    XUI::UIWrapContent* wrap = nullptr;
    // Copy of the panel's clipMoved callback, kept so that the benchmarks can take the wrap pass
    // off and put it back.
    tressel::Object* wrapCallback = nullptr;
    std::vector<XUI::SpringPosition*> springs;
    std::vector<MovraEngine::Transform*> sprung;

    InteractionBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "interaction bench: %s\n", error.c_str());
            std::exit(1);
        }
        WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        MovraEngine::Texture2D* texture = MovraEngine::Texture2D::New(4, 4);
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Bench View");
        panel = root->AddComponent<XUI::UIPanel>();
        panel->set_clipMode(XUI::UIPanel::kSoftClip);
        panel->set_baseClipRegion(MovraEngine::Vector4(0, 0, 200, 300));
        view = root->AddComponent<XUI::UIScrollView>();
        view->movement = XUI::UIScrollView::Vertical;
        panel->Start();
        MovraEngine::GameObject* holder = MovraEngine::GameObject::New("Items");
        // Passing false keeps the local transform as it is instead of preserving the world
        // position, so the holder sits at the view's origin.
        holder->get_transform()->SetParent(root->get_transform(), false);
        for (int i = 0; i < kItems; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("Item");
            child->get_transform()->SetParent(holder->get_transform(), false);
            XUI::UITexture* widget = child->AddComponent<XUI::UITexture>();
            widget->set_mainTexture(texture);
            widget->SetDimensions(180, 8);
            widget->Start();
        }
        // Added only after the 1,000 children exist, so they are in place when Start() runs. Items
        // are 8 units high on a spacing of 10.
        wrap = holder->AddComponent<XUI::UIWrapContent>();
        wrap->itemSize = 10;
        wrap->cullContent = false;
        wrap->Start();
        // Has to be read after wrap->Start(), when the wrap content has been started and the panel
        // holds the callback to be measured.
        wrapCallback = panel->clipMoved;
        // Runs one frame untimed, so the first processing of the 1,000 new widgets does not fall
        // into a measured iteration.
        Frame();

        for (int i = 0; i < kSprings; ++i)
        {
            MovraEngine::GameObject* object = MovraEngine::GameObject::New("Sprung");
            // The objects start at the origin and head for (1000, 500, 0). The transforms are kept
            // beside the springs so they can be reset or moved directly.
            springs.push_back(XUI::SpringPosition::StartOn(object, MovraEngine::Vector3(1000.0f, 500.0f, 0.0f), 2.0f));
            sprung.push_back(object->get_transform());
        }
    }

    // Advances the engine clock, then updates just the first panel in the global list. This relies
    // on the view's panel being at index 0; a panel sorted before it would be measured instead.
    static void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        XUI::UIPanel::list->items->Items()[0]->LateUpdate();
    }
};

InteractionBenchWorld& World()
{
    static InteractionBenchWorld world;
    return world;
}

// A drag step of 7 units a frame: an item wraps every frame or two.
void BM_ScrollDragFrameWrapThousand(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    // Sets the callback explicitly, so the result does not depend on which benchmark ran earlier.
    world.panel->clipMoved = world.wrapCallback;
    for (auto _ : state)
    {
        // With a spacing of 10, the travelled distances 7, 14, 21 and 28 cross a multiple of 10 on
        // the second and third frames but not on the fourth. Over ten frames that makes seven
        // crossings.
        world.view->MoveRelative(MovraEngine::Vector3(0.0f, 7.0f, 0.0f));
        InteractionBenchWorld::Frame();
    }
}
BENCHMARK(BM_ScrollDragFrameWrapThousand)->Unit(benchmark::kMicrosecond);

void BM_ScrollPanelRefillThousand(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    // With no callback the same move no longer triggers the wrap pass, which leaves the panel's
    // own work to be timed.
    world.panel->clipMoved = nullptr;
    for (auto _ : state)
    {
        world.view->MoveRelative(MovraEngine::Vector3(0.0f, 7.0f, 0.0f));
        InteractionBenchWorld::Frame();
    }
    world.panel->clipMoved = world.wrapCallback;
}
BENCHMARK(BM_ScrollPanelRefillThousand)->Unit(benchmark::kMicrosecond);

void BM_StepThousandSpringPositions(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    int frame = 0;
    for (auto _ : state)
    {
        // Every few hundred frames the springs start over, before any arrives.
        if (++frame % 200 == 0)
        {
            // Moving 1,000 objects back is bookkeeping and costs about as much as the floor
            // benchmark itself, so it is kept off the clock.
            state.PauseTiming();
            for (MovraEngine::Transform* t : world.sprung)
                t->set_localPosition(MovraEngine::Vector3(0.0f, 0.0f, 0.0f));
            state.ResumeTiming();
        }
        // The springs are stepped directly with a fixed time, so the distance covered does not
        // depend on the engine clock or on how fast the benchmark runs.
        for (XUI::SpringPosition* spring : world.springs)
            spring->Step(kFrameSeconds);
    }
    // A reset is always followed by a step in the same iteration, so x can be 0 here only if the
    // springs moved nothing.
    if (world.sprung[0]->get_localPosition().x == 0.0f)
        state.SkipWithError("the springs did not move their objects");
}
BENCHMARK(BM_StepThousandSpringPositions)->Unit(benchmark::kMicrosecond);

void BM_SetThousandSpringTargets(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    float x = 0.0f;
    for (auto _ : state)
    {
        // x changes on each pass, so every assignment carries a new position and cannot be
        // answered as an unchanged value.
        x += 1.0f;
        for (MovraEngine::Transform* t : world.sprung)
            t->set_localPosition(MovraEngine::Vector3(x, 500.0f, 0.0f));
    }
}
BENCHMARK(BM_SetThousandSpringTargets)->Unit(benchmark::kMicrosecond);
} // namespace
