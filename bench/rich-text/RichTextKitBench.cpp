// The rich-text view and the HUD's floating texts against their floors (reported ratios):
// - rebuilding a notice of 40 runs through the UI kit's device on warm pools (every label
//   parked and taken back) against creating, filling and destroying 40 labels directly;
// - one frame of 200 floating labels against the 600 AnimationCurve evaluations it holds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "game/rich-text/core/RichTextSettings.h"
#include "game/rich-text/kit/XUIHTML.h"
#include "game/rich-text/kit/XUIHTMLEntry.h"
#include "game/rich-text/kit/XUIRichDevice.h"
#include "game/ui-glue/hud/FloatingLabelText.h"
#include "game/ui-glue/hud/FloatingTextTiming.h"
#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
// Starts the widget engine once and builds one world that the four benchmarks share: a notice
// drawn as 40 runs, an empty parent for labels made directly, and a component holding 200 floating
// texts. Because the world is shared, each benchmark has to leave it usable for the next. The
// direct one destroys the labels it made, and the frame one sets the clock to times at which the
// entries are still active. Checks after the loops turn a result into an error if the expected 40
// runs or 200 entries are not there.
constexpr int kRuns = 40;
constexpr int kFloating = 200;

struct RichKitBenchWorld
{
    XUI::UIPanel* panel = nullptr;
    XUI::XUIHTML* view = nullptr;
    XUI::FloatingLabelText* floating = nullptr;
    MovraEngine::GameObject* direct = nullptr;

    RichKitBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            // No benchmark can run without the engine, so a failed start prints its reason and
            // ends the process with status 1.
            std::fprintf(stderr, "rich-text kit bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::RegisterRichTextKit();
        // The kit's fonts measure their line height through an engine GUI style.
        RegisterIMGUIBindings();
        XUI::XUIHTMLEntry::Setup();
        MarkupEngine::RichTextSettings::objectFinder = nullptr;
        MovraEngine::GameObject* root = MovraEngine::GameObject::New("Bench Panel");
        // The handle is not released here, so the root stays reachable for the collector after
        // this constructor returns.
        tressel::NewGCHandle(root);
        panel = root->AddComponent<XUI::UIPanel>();
        panel->Start();
        view = XUI::UIWidgetTools::CreateChildWidget<XUI::UILabel>(root)->get_gameObject()->AddComponent<XUI::XUIHTML>();
        std::string markup;
        for (int i = 0; i < kRuns; ++i)
        {
            // Colours alternate, so neighbouring runs differ in style: run0 is #40d0ff, run1 is
            // #ffd040. The rebuild check relies on this giving one child for each of the 40 runs.
            markup.append("<font color=\"").append(i % 2 ? "#ffd040" : "#40d0ff").append("\">run");
            markup.append(std::to_string(i)).append("</font> ");
        }
        view->maxWidth = 400;
        view->Awake();
        // The first build happens here, outside the timing, so the timed Refresh calls start from
        // a notice that is already drawn.
        view->SetTextAndRebuild(tressel::NewString(markup.c_str()));
        direct = MovraEngine::GameObject::New("Direct");
        // The direct labels hang below the same root as the notice, so both sides create their
        // labels under the same panel.
        direct->get_transform()->SetParent(root->get_transform(), false);
        floating = MovraEngine::GameObject::New("Floating")->AddComponent<XUI::FloatingLabelText>();
        floating->get_transform()->SetParent(root->get_transform(), false);
        for (int i = 0; i < kFloating; ++i)
        {
            std::string text = std::to_string(i);
            // The texts run from t0 to t199, so no two entries share a string.
            text.insert(text.begin(), 't');
            floating->Add(tressel::NewString(text.c_str()), MovraEngine::Color(1, 1, 1, 1), 0.5f);
        }
    }
};

RichKitBenchWorld& World()
{
    // Built by the first benchmark that asks for it. Each one asks before its loop, so the setup
    // is never timed.
    static RichKitBenchWorld world;
    return world;
}

void BM_RebuildFortyRunNotice(benchmark::State& state)
{
    RichKitBenchWorld& world = World();
    for (auto _ : state)
        world.view->Refresh();
    if (world.view->get_transform()->get_childCount() != kRuns)
        state.SkipWithError("the notice did not draw 40 runs");
}
BENCHMARK(BM_RebuildFortyRunNotice);

void BM_CreateFortyLabels(benchmark::State& state)
{
    RichKitBenchWorld& world = World();
    for (auto _ : state)
    {
        for (int i = 0; i < kRuns; ++i)
        {
            XUI::UILabel* label = XUI::UIWidgetTools::CreateChildWidget<XUI::UILabel>(world.direct);
            label->set_color(MovraEngine::Color(1, 0.8f, 0.2f, 1));
            std::string text = std::to_string(i);
            // Gives run0 to run39, the same words as the notice shows.
            text.insert(0, "run");
            label->set_text(tressel::NewString(text.c_str()));
            label->MakePixelPerfect();
        }
        MovraEngine::Transform* parent = world.direct->get_transform();
        // Taking the last child each time leaves the indices of the others alone. The loop needs
        // DestroyImmediate: it ends when the child count reaches zero, and a deferred destroy
        // would not lower the count here.
        while (parent->get_childCount() > 0)
            MovraEngine::Object::DestroyImmediate(parent->GetChild(parent->get_childCount() - 1)->get_gameObject());
    }
}
BENCHMARK(BM_CreateFortyLabels);

void BM_FloatingLabelsFrame(benchmark::State& state)
{
    RichKitBenchWorld& world = World();
    // The returned time is dropped. The call comes first because the next line reads through
    // instance.
    XUI::UIRealTimeClock::get_time();
    // Read once before the loop, so the times set below are offsets from a fixed start and do not
    // drift however long the run is.
    float t = XUI::UIRealTimeClock::instance->time;
    for (auto _ : state)
    {
        // Inside the hold and the rise, never past the end: every entry stays active.
        XUI::UIRealTimeClock::instance->time = t + 0.1f + 0.000001f * static_cast<float>(state.iterations() % 1000);
        world.floating->Update();
    }
    // With fewer than 200 active entries a frame would do less work than the 600 evaluations it is
    // compared with.
    if (world.floating->activeEntries->count != kFloating)
        state.SkipWithError("floating labels ended early");
}
BENCHMARK(BM_FloatingLabelsFrame);

void BM_SixHundredCurveEvaluations(benchmark::State& state)
{
    RichKitBenchWorld& world = World();
    float sum = 0.0f, t = 0.1f;
    for (auto _ : state)
    {
        // Three curves for each of 200 entries make the 600 evaluations, with no label touched.
        for (int i = 0; i < kFloating; ++i)
        {
            sum += XUI::FloatingTextTiming::Evaluate(world.floating->offsetCurve, t);
            sum += XUI::FloatingTextTiming::Evaluate(world.floating->alphaCurve, t);
            sum += XUI::FloatingTextTiming::Evaluate(world.floating->scaleCurve, t);
        }
        // Moves the time a little on each pass, so the evaluations are not repeated with the same
        // argument. Near 0.1 a float still resolves steps of a millionth.
        t += 0.000001f;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SixHundredCurveEvaluations);
} // namespace

BENCHMARK_MAIN();
