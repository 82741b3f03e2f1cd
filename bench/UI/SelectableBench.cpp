// Key navigation among the live selectables, against the bare work it stands on, in the same run:
//   NeighbourInDirection among 500 live selectables / scoring the same 500 centres in a plain loop.
// The engine and run time are started by the UI tests' support code, which lives in a test
// fixture: the program runs as a one-test suite whose test runs the benchmarks.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Canvas/CanvasBindings.h"
#include "scripting-api/MovraEngine/Canvas/RectTransform.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/Core/Selectable.h"
#include "tests/scripting-api/UI/GraphicTestSupport.h"

namespace
{
namespace UI = MovraEngine::UI;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

constexpr int kSelectables = 500;

// Called, not only named, so that the optimiser keeps the canvas bodies' unit in the program.
void RegisterSelectableBenchClasses() { RegisterCanvasBindings(); }
[[maybe_unused]] const bool g_SelectableBenchRegistered =
    (EngineApiTests::AddClassRegistrationsBeforeStart(&RegisterSelectableBenchClasses), true);

class SelectableBenchScene : public UITests::UIGraphicTest
{
public:
    void Build()
    {
        MovraEngine::GameObject* canvas = MakeCanvas("canvas");
        for (int i = 0; i < kSelectables; ++i)
        {
            MovraEngine::GameObject* go = MakeUI("selectable", canvas, 20.0f, 20.0f);
            RectOf(go)->set_anchoredPosition(
                Vector2(-500.0f + 40.0f * static_cast<float>(i % 25), -280.0f + 28.0f * static_cast<float>(i / 25)));
            UI::Selectable* selectable = Add<UI::Selectable>(go);
            if (from == nullptr && i == 12 * 25 + 3)
                from = selectable;
        }
        // The world centres the plain loop scores, in live-list order.
        UI::SelectableList* live = UI::Selectable::get_liveSelectables();
        for (int32_t i = 0; i < live->size; ++i)
        {
            UI::Selectable* s = live->items->Items()[i];
            const Vector2 c = MovraEngine::AsInstance<MovraEngine::RectTransform>(s->get_transform())->get_rect().get_center();
            centres.push_back(s->get_transform()->TransformPoint(Vector3(c.x, c.y, 0.0f)));
        }
        start = from->get_transform()->TransformPoint(UI::Selectable::PointOnRectEdge(
            MovraEngine::AsInstance<MovraEngine::RectTransform>(from->get_transform()), Vector2(1.0f, 0.0f)));
    }
    UI::Selectable* from = nullptr;
    std::vector<Vector3> centres;
    Vector3 start{0.0f, 0.0f, 0.0f};
};

SelectableBenchScene* g_Scene = nullptr;

TEST_F(SelectableBenchScene, RunTheBenchmarks)
{
    // A managed exception while building names its class and message.
    const std::string raised = EngineApiTests::Raised([&] { Build(); });
    ASSERT_EQ(raised, "");
    ASSERT_NE(from, nullptr);
    g_Scene = this;
    benchmark::RunSpecifiedBenchmarks();
    g_Scene = nullptr;
}

void BM_NeighbourInDirectionFiveHundred(benchmark::State& state)
{
    UI::Selectable* from = g_Scene->from;
    UI::Selectable* found = nullptr;
    for (auto _ : state)
    {
        found = from->NeighbourInDirection(Vector3(1.0f, 0.0f, 0.0f));
        benchmark::DoNotOptimize(found);
    }
    if (found == nullptr)
        state.SkipWithError("no neighbour was found");
}
BENCHMARK(BM_NeighbourInDirectionFiveHundred);

void BM_ScoreFiveHundredCentres(benchmark::State& state)
{
    const std::vector<Vector3>& centres = g_Scene->centres;
    const Vector3 start = g_Scene->start;
    const Vector3 direction(1.0f, 0.0f, 0.0f);
    for (auto _ : state)
    {
        float best = -std::numeric_limits<float>::infinity();
        size_t bestIndex = 0;
        for (size_t i = 0; i < centres.size(); ++i)
        {
            const Vector3 v(centres[i].x - start.x, centres[i].y - start.y, centres[i].z - start.z);
            const float dot = Vector3::Dot(direction, v);
            if (!(dot > 0.0f))
                continue;
            const float score = dot / Vector3::Dot(v, v);
            if (score > best)
            {
                best = score;
                bestIndex = i;
            }
        }
        benchmark::DoNotOptimize(bestIndex);
    }
}
BENCHMARK(BM_ScoreFiveHundredCentres);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
