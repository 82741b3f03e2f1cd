// The item strip's Reposition of 1,000 items with culling on (layout, measuring and culling
// against the widened view) against its layout step alone; a frame of the clip notifier over
// 500 children in toggle mode (inside test and activation of each) against reading the same
// 500 world positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui-glue/lists/UIBetterGrid.h"
#include "game/ui-glue/lists/UIClipVisibilityNotifier.h"
#include "game/ui-glue/lua-events/UIGlueLua.h"
#include "game/ui-widgets/interaction/UIScrollView.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Times the strip's whole Reposition beside its LayoutItems step, and the notifier's Update beside
// plain reads of the same children. One static world, built on the first World() call, holds both
// setups, and ClippedPanel makes the soft-clipped panel each of them needs. The constructor
// already lays the strip out once, and the loops move nothing themselves, so they measure repeated
// passes over a settled scene.
XUI::UIPanel* ClippedPanel(GameObject* object, float width, float height)
{
    auto* panel = object->AddComponent<XUI::UIPanel>();
    panel->Start();
    panel->set_clipMode(XUI::UIPanel::kSoftClip);
    panel->set_baseClipRegion(MovraEngine::Vector4(0.0f, 0.0f, width, height));
    return panel;
}

struct LayoutBenchWorld
{
    XUI::UIBetterGrid* strip = nullptr;
    XUI::UIClipVisibilityNotifier* notifier = nullptr;
    std::vector<MovraEngine::Transform*> children;

    LayoutBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "layout bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::RegisterUIGlueLuaBindings();
        // A horizontal view of 400 units over 1,000 items of 20 to 49 units.
        GameObject* view = GameObject::New("StripView");
        ClippedPanel(view, 400.0f, 40.0f);
        view->AddComponent<XUI::UIScrollView>()->movement = XUI::UIScrollView::Horizontal;
        GameObject* stripObject = GameObject::New("Strip");
        // The strip goes under the view before its grid component is added, so the clipping panel
        // and the scroll view are already its ancestors.
        stripObject->get_transform()->set_parent(view->get_transform());
        strip = stripObject->AddComponent<XUI::UIBetterGrid>();
        strip->cullContent = true;
        for (int i = 0; i < 1000; ++i)
        {
            GameObject* item = GameObject::New("Item");
            auto* widget = item->AddComponent<XUI::UITexture>();
            // Widths cycle every 30 items: item 29 is 49 wide and item 30 is 20 again. Together
            // they come to 34,400 units against a view of 400, so nearly all items lie outside it.
            widget->set_width(20 + i % 30);
            widget->set_height(20);
            strip->AddItem(item->get_transform(), false);
        }
        // One pass after the loop places all the items, so neither strip benchmark starts from an
        // unplaced list.
        strip->Reposition();
        // 500 children in a grid around a panel of 200 x 200: about half inside.
        GameObject* area = GameObject::New("Area");
        XUI::UIPanel* panel = ClippedPanel(area, 200.0f, 200.0f);
        GameObject* holder = GameObject::New("Holder");
        notifier = holder->AddComponent<XUI::UIClipVisibilityNotifier>();
        // The panel is assigned directly because the holder is a separate root object and has no
        // panel above it.
        notifier->area = panel;
        for (int i = 0; i < 500; ++i)
        {
            GameObject* child = GameObject::New("Child");
            MovraEngine::Transform* t = child->get_transform();
            t->set_parent(holder->get_transform());
            // World x runs from -150 to 138 and y from -120 to 108. Within 100 units of the centre
            // fall columns 5 to 20 and rows 2 to 18, so 16 * 17 = 272 of the 500 children are
            // inside.
            t->set_position(Vector3(static_cast<float>(i % 25) * 12.0f - 150.0f,
                                    static_cast<float>(i / 25) * 12.0f - 120.0f, 0.0f));
            children.push_back(t);
        }
    }
};

LayoutBenchWorld& World()
{
    static LayoutBenchWorld world;
    return world;
}

void BM_RepositionCulledStripThousand(benchmark::State& state)
{
    // World() is called before the loop, so building the scene is not timed even when this
    // benchmark runs first.
    XUI::UIBetterGrid* strip = World().strip;
    for (auto _ : state)
        strip->Reposition();
}
BENCHMARK(BM_RepositionCulledStripThousand);

void BM_LayoutStripThousand(benchmark::State& state)
{
    XUI::UIBetterGrid* strip = World().strip;
    for (auto _ : state)
        strip->LayoutItems();
}
BENCHMARK(BM_LayoutStripThousand);

// Neither the children nor the panel move between updates, so after the first one the inside test
// gives each child the same answer again.
void BM_NotifierToggleFiveHundred(benchmark::State& state)
{
    XUI::UIClipVisibilityNotifier* notifier = World().notifier;
    for (auto _ : state)
        notifier->Update();
}
BENCHMARK(BM_NotifierToggleFiveHundred);

void BM_ReadFiveHundredPositions(benchmark::State& state)
{
    const std::vector<MovraEngine::Transform*>& children = World().children;
    for (auto _ : state)
        for (MovraEngine::Transform* child : children)
        {
            Vector3 p = child->get_position();
            // Keeps the compiler from dropping a read whose result is otherwise unused.
            benchmark::DoNotOptimize(p);
        }
}
BENCHMARK(BM_ReadFiveHundredPositions);
} // namespace

// Supplies main for the program. LuaEventsBench.cpp defines one too, so the two files cannot be
// linked into the same executable.
BENCHMARK_MAIN();
