// Designer components against their floors (reported ratios): one frame of 1,000 activity
// links in chains of 10 (each chain's head reads the link before it, each link switches one
// target) against 1,000 GameObject::SetActive calls; and a click through an event trigger's
// list against EventDelegate::RunList of the same list.
#include <benchmark/benchmark.h>
#include <gc/gc_allocator.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIEventTrigger.h"
#include "game/ui-glue/widgets/ActiveStateLink.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
constexpr int kLinks = 1000;
constexpr int kChain = 10;
constexpr int kCallbacks = 8;

int32_t g_BenchFrame = 0;
int32_t BenchFrame() { return g_BenchFrame; }
int64_t g_Runs = 0;

struct BenchCallee : tressel::Object
{
    void Run() { ++g_Runs; }
};
tressel::ClassDef<BenchCallee> s_BenchCallee("Game.dll", "InteractionBench", "BenchCallee",
                                             [](tressel::ClassBuilder<BenchCallee>& c) { c.Method<&BenchCallee::Run>("Run"); });

tressel::ArrayOf<MovraEngine::GameObject*>* OneObject(MovraEngine::GameObject* object)
{
    auto* array = tressel::NewArrayOf<MovraEngine::GameObject*>(tressel::ClassOf<MovraEngine::GameObject>(), 1);
    array->Items()[0] = object;
    return array;
}

struct InteractionBenchWorld
{
    std::vector<XUI::ActiveStateLink*> links;
    std::vector<MovraEngine::GameObject*> targets;
    MovraEngine::GameObject* source = nullptr;
    XUI::UIEventTrigger* trigger = nullptr;
    // Kept reachable for the collector through the delegates only; held here as well.
    std::vector<BenchCallee*, gc_allocator<BenchCallee*>> callees;

    InteractionBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "interaction bench: %s\n", error.c_str());
            std::exit(1);
        }
        XUI::RegisterGlueInteractionClasses();
        XUI::ActiveStateLink::frameNumber = &BenchFrame;
        source = MovraEngine::GameObject::New("Source");
        MovraEngine::GameObject* previous = nullptr;
        for (int i = 0; i < kLinks; ++i)
        {
            MovraEngine::GameObject* holder = MovraEngine::GameObject::New("Link");
            MovraEngine::GameObject* target = MovraEngine::GameObject::New("Target");
            auto* link = holder->AddComponent<XUI::ActiveStateLink>();
            // The first of every 10 reads the plain source, the others the link before them.
            link->sources = OneObject(i % kChain == 0 ? source : previous);
            link->targets = OneObject(target);
            link->CacheSourceLinks();
            links.push_back(link);
            targets.push_back(target);
            previous = holder;
        }
        trigger = MovraEngine::GameObject::New("Trigger")->AddComponent<XUI::UIEventTrigger>();
        // One callee each: a list keeps one entry per handler.
        const tressel::MethodHandle method = tressel::FindMethod(tressel::ClassOf<BenchCallee>(), "Run", 0);
        for (int i = 0; i < kCallbacks; ++i)
        {
            auto* callee = static_cast<BenchCallee*>(tressel::NewObject(tressel::ClassOf<BenchCallee>()));
            callees.push_back(callee);
            XUI::EventDelegate::Add(trigger->onClick, XUI::EventDelegate::New(XUI::EventDelegate::MakeHandler(callee, method.method)));
        }
    }
};

InteractionBenchWorld& World()
{
    static InteractionBenchWorld world;
    return world;
}

// Every link evaluated in the order the behaviour loop visits them; the source flips each frame.
void BM_ThousandActiveStateLinksChainsOfTen(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    bool on = false;
    for (auto _ : state)
    {
        ++g_BenchFrame;
        on = !on;
        world.source->SetActive(on);
        for (XUI::ActiveStateLink* link : world.links)
            link->Evaluate();
    }
    if (world.targets.back()->get_activeSelf() != on)
        state.SkipWithError("the chains did not carry the source's state");
}
BENCHMARK(BM_ThousandActiveStateLinksChainsOfTen)->Unit(benchmark::kMicrosecond);

void BM_ThousandSetActive(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    bool on = false;
    for (auto _ : state)
    {
        on = !on;
        for (MovraEngine::GameObject* target : world.targets)
            target->SetActive(on);
    }
}
BENCHMARK(BM_ThousandSetActive)->Unit(benchmark::kMicrosecond);

void BM_EventTriggerClick(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    const int64_t before = g_Runs;
    for (auto _ : state)
        world.trigger->OnClick();
    if (g_Runs - before != static_cast<int64_t>(state.iterations()) * kCallbacks)
        state.SkipWithError("the trigger's list did not run");
}
BENCHMARK(BM_EventTriggerClick);

void BM_RunListSameList(benchmark::State& state)
{
    InteractionBenchWorld& world = World();
    for (auto _ : state)
        XUI::EventDelegate::RunList(world.trigger->onClick);
}
BENCHMARK(BM_RunListSameList);
} // namespace
