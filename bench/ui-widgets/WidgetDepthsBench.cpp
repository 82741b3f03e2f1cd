// Renumbering widget depths against its floor (reported ratio): NormalizeWidgetDepths over
// the 2,000 active widgets of a panel, their depths scattered with ties before each run,
// against std::stable_sort of the same 2,000 depths.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
// Times renumbering the depths of live widgets against sorting plain integers with the same
// values. ScatteredDepth feeds both sides, so they start from the same order and the same ties.
// The widget side uses a panel and its widgets, built once on first use, and scatters the depths
// again before each timed run. The sorting side needs no engine and works on a vector copy.
constexpr int kDepthWidgets = 2000;

// Depths in a shuffled order with gaps and ties (1,500 distinct values over 2,000 widgets).
int32_t ScatteredDepth(int i) { return static_cast<int32_t>((static_cast<int64_t>(i) * 7919) % 1500) * 3 + 5; }

struct DepthsBenchWorld
{
    std::vector<XUI::UIWidget*> widgets;

    DepthsBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "depths bench: %s\n", error.c_str());
            std::exit(1);
        }
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Depth Panel");
        root->AddComponent<XUI::UIPanel>()->Start();
        for (int i = 0; i < kDepthWidgets; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("D");
            child->get_transform()->SetParent(root->get_transform(), false);
            XUI::UITexture* widget = child->AddComponent<XUI::UITexture>();
            widget->SetDimensions(8, 8);
            widget->Start();
            widgets.push_back(widget);
        }
    }

    void Scatter()
    {
        // Widget 1 gets 7919 % 1500 = 419, then 419 * 3 + 5 = 1262. Since 7919 and 1500 share no
        // factor, the first 1,500 widgets take each remainder once and the last 500 repeat earlier
        // ones: widget 1500 gets 5, as widget 0 does. With no remainder left out, the rank of a
        // depth equals its remainder, which the check after the timed loop relies on.
        for (int i = 0; i < kDepthWidgets; ++i)
            widgets[static_cast<size_t>(i)]->set_depth(ScatteredDepth(i));
    }
};

DepthsBenchWorld& World()
{
    static DepthsBenchWorld world;
    return world;
}

void BM_NormalizeWidgetDepths2000(benchmark::State& state)
{
    DepthsBenchWorld& world = World();
    tressel::ArrayOf<MovraEngine::Object*>* found =
        MovraEngine::Object::FindObjectsOfType(MovraEngine::TypeOfClass<XUI::UIWidget>());
    // Extra widgets would add to the work being timed and could shift the ranks, so the count must
    // match exactly.
    if (found == nullptr || found->length != static_cast<uint32_t>(kDepthWidgets))
    {
        state.SkipWithError("other widgets are active in this process; run this benchmark on its own");
        // SkipWithError does not leave the function by itself.
        return;
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        // The previous run left the depths renumbered, so they are scattered again, off the clock.
        world.Scatter();
        state.ResumeTiming();
        XUI::UIWidgetTools::NormalizeWidgetDepths();
    }
    // Renumbered without gaps: the scattered depth d becomes (d - 5) / 3.
    if (world.widgets[1]->get_depth() != (ScatteredDepth(1) - 5) / 3)
        state.SkipWithError("the depths were not renumbered");
}
BENCHMARK(BM_NormalizeWidgetDepths2000)->Unit(benchmark::kMicrosecond);

void BM_StableSortDepths2000(benchmark::State& state)
{
    std::vector<int32_t> scattered(kDepthWidgets);
    for (int i = 0; i < kDepthWidgets; ++i)
        scattered[static_cast<size_t>(i)] = ScatteredDepth(i);
    std::vector<int32_t> depths;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The sort works in place; without a new copy, later iterations would time input that is
        // already sorted.
        depths = scattered;
        state.ResumeTiming();
        std::stable_sort(depths.begin(), depths.end());
        benchmark::DoNotOptimize(depths.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StableSortDepths2000)->Unit(benchmark::kMicrosecond);
} // namespace
