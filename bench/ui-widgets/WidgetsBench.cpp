// XUI panel frames against their floor (reported ratios):
// - a frame step of one panel of 2,000 texture widgets in one draw call, one widget changing
//   its colour (a refill of that draw call and its mesh) against memcpy of the draw call's
//   vertex data;
// - the same panel rebuilt in full against a copy of all its vertex data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/widgets/UITexture.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
constexpr int kWidgets = 2000;

struct WidgetsBenchWorld
{
    XUI::UIPanel* panel = nullptr;
    std::vector<XUI::UITexture*> widgets;
    // Bytes of one vertex in the draw call's lists: position, texture coordinate, colour.
    static constexpr size_t kVertexBytes = sizeof(MovraEngine::Vector3) + sizeof(MovraEngine::Vector2) + 4;
    std::vector<uint8_t> source;
    std::vector<uint8_t> target;

    WidgetsBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "widgets bench: %s\n", error.c_str());
            std::exit(1);
        }
        WidgetTests::RegisterShaderText(WidgetTests::ShaderFileText("XUI-Unlit-Transparent-Colored.shader"));
        MovraEngine::Texture2D* texture = MovraEngine::Texture2D::New(4, 4);
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Bench Panel");
        panel = root->AddComponent<XUI::UIPanel>();
        panel->Start();
        for (int i = 0; i < kWidgets; ++i)
        {
            MovraEngine::GameObject* child = MovraEngine::GameObject::New("W");
            child->get_transform()->SetParent(root->get_transform(), false);
            child->get_transform()->set_localPosition(
                MovraEngine::Vector3(static_cast<float>(i % 50) * 10.0f, static_cast<float>(i / 50) * 10.0f, 0));
            XUI::UITexture* widget = child->AddComponent<XUI::UITexture>();
            widget->set_mainTexture(texture);
            widget->SetDimensions(8, 8);
            widget->Start();
            widgets.push_back(widget);
        }
        Frame();
        source.assign(static_cast<size_t>(kWidgets) * 4 * kVertexBytes, 1);
        target.resize(source.size());
    }

    static void Frame()
    {
        static_cast<TimeManager*>(GetManagerFromTable(kTimeManager))->Update();
        XUI::UIPanel::list->items->Items()[0]->LateUpdate();
    }
};

WidgetsBenchWorld& World()
{
    static WidgetsBenchWorld world;
    return world;
}

void BM_PanelFrameOneWidgetChanging(benchmark::State& state)
{
    WidgetsBenchWorld& world = World();
    int step = 0;
    for (auto _ : state)
    {
        const float shade = (step++ & 1) != 0 ? 1.0f : 0.5f;
        world.widgets[static_cast<size_t>(kWidgets / 2)]->set_color(MovraEngine::Color(shade, 1, 1, 1));
        WidgetsBenchWorld::Frame();
    }
    if (world.panel->drawCalls->count != 1)
        state.SkipWithError("the widgets did not share one draw call");
}
BENCHMARK(BM_PanelFrameOneWidgetChanging)->Unit(benchmark::kMicrosecond);

void BM_PanelFullRebuild(benchmark::State& state)
{
    WidgetsBenchWorld& world = World();
    for (auto _ : state)
    {
        world.panel->RequestRebuild();
        WidgetsBenchWorld::Frame();
    }
}
BENCHMARK(BM_PanelFullRebuild)->Unit(benchmark::kMicrosecond);

void BM_MemcpyPanelVertices(benchmark::State& state)
{
    WidgetsBenchWorld& world = World();
    for (auto _ : state)
    {
        std::memcpy(world.target.data(), world.source.data(), world.source.size());
        benchmark::DoNotOptimize(world.target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyPanelVertices)->Unit(benchmark::kMicrosecond);
} // namespace
