// Tweens against their floor (reported ratio): one frame step of 1,000 running looping
// position tweens (each tween's Update as the behaviour loop calls it: the toolkit clock,
// easing and the transform write) against setting the same 1,000 local positions directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/ui-toolkit/UIRealTimeClock.h"
#include "game/ui-widgets/tweens/Tweens.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "tests/game/ui-widgets/WidgetsEngine.h"

namespace
{
// Times stepping tweens through their own Update against writing interpolated positions straight
// to the same transforms. World builds the objects once, on first use, and both benchmarks share
// them. Tick moves the toolkit clock by hand and has to run before the tweens' Update calls, so a
// step is 1/60 s however long the iteration really took. The direct benchmark leaves the clock
// alone and keeps its own factor.
constexpr int kTweens = 1000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

struct TweensBenchWorld
{
    std::vector<XUI::TweenPosition*> tweens;
    std::vector<MovraEngine::Transform*> transforms;
    XUI::UIRealTimeClock* clock = nullptr;

    TweensBenchWorld()
    {
        std::string error;
        if (!WidgetTests::StartWidgetsEngine(error))
        {
            std::fprintf(stderr, "tweens bench: %s\n", error.c_str());
            std::exit(1);
        }
        // The returned time is dropped: the call is made so that instance is set before it is read
        // and written through below.
        XUI::UIRealTimeClock::get_time();
        clock = XUI::UIRealTimeClock::instance;
        // A zero step keeps the two warm-up updates below from advancing the tweens.
        clock->deltaTime = 0.0f;
        for (int i = 0; i < kTweens; ++i)
        {
            MovraEngine::GameObject* object = MovraEngine::GameObject::New("Tweened");
            auto* tween = object->AddComponent<XUI::TweenPosition>();
            tween->from = MovraEngine::Vector3(static_cast<float>(i), 0.0f, 0.0f);
            tween->to = MovraEngine::Vector3(static_cast<float>(i) + 100.0f, 50.0f, 0.0f);
            tween->duration = 1.0f;
            // Looping keeps the tweens running for any number of iterations; at 1/60 s a step, one
            // pass of the 1 s duration takes about 60 steps.
            tween->style = XUI::UITweener::Loop;
            tween->ignoreTimeScale = true;
            tween->Update(); // the first step of a component's life does nothing
            tween->Update(); // starts the clock of the tween
            // Both vectors grow together, so index i names the same object in each; the direct
            // benchmark relies on this.
            tweens.push_back(tween);
            transforms.push_back(object->get_transform());
        }
    }

    void Tick()
    {
        clock->time += kFrameSeconds;
        clock->deltaTime = kFrameSeconds;
    }
};

TweensBenchWorld& World()
{
    static TweensBenchWorld world;
    return world;
}

void BM_StepThousandTweenPositions(benchmark::State& state)
{
    TweensBenchWorld& world = World();
    for (auto _ : state)
    {
        world.Tick();
        for (XUI::TweenPosition* tween : world.tweens)
            tween->Update();
    }
    // Tween 0 is the one that starts at the origin, so x and y both still 0 mean that it was not
    // moved.
    const MovraEngine::Vector3 moved = world.transforms[0]->get_localPosition();
    if (moved.x == 0.0f && moved.y == 0.0f)
        state.SkipWithError("the tweens did not move their objects");
}
BENCHMARK(BM_StepThousandTweenPositions)->Unit(benchmark::kMicrosecond);

void BM_SetThousandPositions(benchmark::State& state)
{
    TweensBenchWorld& world = World();
    float factor = 0.0f;
    for (auto _ : state)
    {
        factor += kFrameSeconds;
        // Wraps the factor as a loop would, so it stays at or below 1. At factor 0.5, tween 7 goes
        // from (7, 0, 0) towards (107, 50, 0) and lands on (57, 25, 0).
        if (factor > 1.0f)
            factor -= 1.0f;
        for (size_t i = 0; i < world.transforms.size(); ++i)
        {
            const MovraEngine::Vector3 from = world.tweens[i]->from;
            const MovraEngine::Vector3 to = world.tweens[i]->to;
            world.transforms[i]->set_localPosition(MovraEngine::Vector3(
                from.x + (to.x - from.x) * factor, from.y + (to.y - from.y) * factor, from.z + (to.z - from.z) * factor));
        }
    }
}
BENCHMARK(BM_SetThousandPositions)->Unit(benchmark::kMicrosecond);
} // namespace
