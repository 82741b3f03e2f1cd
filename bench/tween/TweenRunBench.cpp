// Running tweens: a frame of 1,000 running TravelTo tweens stepped by the behaviour update
// (reported ratio) against writing the same 1,000 positions directly, and 1,000 launches
// against adding 1,000 plain script behaviours.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/ThreadId.h"
#include "game/tween/ObjectTween.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
using MovraEngine::Vector3;
using RunObject = MovraEngine::GameObject;

// Builds two sets of 1,000 objects once: runners, each with a very long TravelTo already under
// way, and hosts that start with no script. Ticking the behaviour manager advances the runners,
// and the baseline writes positions to those same runners itself. The launch benchmarks add a
// tween or an empty behaviour to each host, then pause the clock and remove what they added. That
// cleanup keeps the rounds alike and leaves the hosts empty for the next benchmark.
constexpr int kTweens = 1000;
constexpr float kRunFrameTime = 1.0f / 60.0f;
// Long enough that no tween finishes while it is measured.
constexpr float kRunDuration = 1.0e6f;

// At 1/60 second a tick, a duration of 1,000,000 seconds takes about 60 million ticks, so the
// runners keep moving throughout.
float RunBenchDeltaTime() { return kRunFrameTime; }

void InstallRunBenchBodies()
{
    ScriptApi::AddInternalCall("MovraEngine.Time::get_deltaTime", tressel::InternalCallOf<&RunBenchDeltaTime>());
}

// The baseline's component: a script behaviour with nothing in it.
struct PlainBenchBehaviour : MovraEngine::MovraBehaviour
{
};
// Declared in Game.dll, which the world's manager loads. The class name has to match the string
// that the baseline passes to AddComponent.
tressel::ClassDef<PlainBenchBehaviour, MovraEngine::MovraBehaviour> s_PlainBenchBehaviour("Game.dll", "TweenBench",
                                                                                         "PlainBenchBehaviour");

// Makes a new table with two boxed values on each call. The launch benchmark calls it inside its
// loop, so that cost is part of a launch.
tressel::Hashtable* TravelTable(Vector3 goal)
{
    tressel::Hashtable* table = tressel::Hashtable::New();
    table->set_Item(tressel::NewString("location"), tressel::Box(tressel::ClassOf<Vector3>(), &goal));
    float duration = kRunDuration;
    table->set_Item(tressel::NewString("duration"), tressel::Box(tressel::ClassOf<float>(), &duration));
    return table;
}

struct RunWorld
{
    // Runner i and host i both use goal i.
    std::vector<RunObject*> runners;
    std::vector<RunObject*> hosts;
    std::vector<Vector3> goals;
    tressel::ArrayList* keep = nullptr;

    RunWorld()
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterQualitySettingsClass();
        });
        MovraEngine::RegisterMovraEngineCore();
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        Game::RegisterObjectTween();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        // Set before the runtime starts, so that scripts reading the delta time get the constant.
        SetModuleInternalCallRegistration(&InstallRunBenchBodies);
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // Both assemblies are named before OnAfterLoad; the tween and the plain behaviour depend
        // on Game.dll.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        // The time manager goes into the table before the first tween is launched and the first
        // tick runs.
        SetManagerInTable(kTimeManager, time);
        // Both measured component types get their script object here, so neither benchmark pays
        // for creating it.
        CreateMovraScriptObject(tressel::ClassOf<Game::ObjectTween>());
        CreateMovraScriptObject(tressel::ClassOf<PlainBenchBehaviour>());

        keep = tressel::ArrayList::New();
        for (int i = 0; i < kTweens; ++i)
        {
            RunObject* runner = RunObject::New("Bench Runner");
            runner->get_transform()->set_position(Vector3(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)));
            const Vector3 goal(static_cast<float>(i % 17) - 8.0f, 2.0f, static_cast<float>(i % 23) - 11.0f);
            // The runner is placed before the launch, so its tween sets out from the grid
            // position.
            Game::ObjectTween::TravelTo(runner, TravelTable(goal));
            runners.push_back(runner);
            goals.push_back(goal);
            keep->Add(runner);
            // Hosts are left empty here; the timed rounds fill them and ClearHosts empties them
            // again.
            RunObject* host = RunObject::New("Bench Host");
            hosts.push_back(host);
            // Runners and hosts are also stored in a managed list, because the native vectors do
            // not keep them reachable for the collector.
            keep->Add(host);
        }
        // The first tick runs every tween's start: from then on they are running.
        GetBehaviourManager().Tick();
    }
};

RunWorld& Runs()
{
    static RunWorld world;
    return world;
}

void BM_StepThousandTravelTweens(benchmark::State& state)
{
    // Called for its effect alone: the world is built and its tweens started before the timing
    // begins.
    Runs();
    for (auto _ : state)
        GetBehaviourManager().Tick();
}
BENCHMARK(BM_StepThousandTravelTweens);

void BM_SetThousandTravelPositions(benchmark::State& state)
{
    RunWorld& world = Runs();
    float t = 0.0f;
    for (auto _ : state)
    {
        t += 1.0e-6f;
        for (int i = 0; i < kTweens; ++i)
        {
            MovraEngine::Transform* transform = world.runners[i]->get_transform();
            const Vector3 from = transform->get_position();
            // Starts from the position just read, not from where the runner was first placed, so
            // each pass covers a share t of what is left. In the first pass t is 0.000001, and a
            // runner at x 0 with its goal at x -8 moves by -0.000008.
            transform->set_position(from + (world.goals[i] - from) * t);
        }
    }
}
BENCHMARK(BM_SetThousandTravelPositions);

// Removes what one measured round added, outside the timing.
template <class T>
void ClearHosts(RunWorld& world)
{
    for (RunObject* host : world.hosts)
    {
        // The components are collected into an array first, so its length stays fixed while they
        // are being destroyed.
        tressel::ArrayOf<T*>* added = host->GetComponents<T>();
        for (int32_t k = 0; k < static_cast<int32_t>(added->length); ++k)
            MovraEngine::Object::DestroyImmediate(added->Items()[k]);
    }
}

void BM_LaunchThousandTweens(benchmark::State& state)
{
    RunWorld& world = Runs();
    for (auto _ : state)
    {
        // No tick runs between launch and removal, so a launch is timed without the tween's start
        // or any step.
        for (int i = 0; i < kTweens; ++i)
            Game::ObjectTween::TravelTo(world.hosts[i], TravelTable(world.goals[i]));
        // Removing the tweens and trimming the registry is kept out of the measured time.
        state.PauseTiming();
        ClearHosts<Game::ObjectTween>(world);
        tressel::ArrayList* tables = Game::ObjectTween::Registry();
        // Cuts the list back to 1,000 entries, the number of tweens launched when the world was
        // built, so that it does not grow from round to round. With 2,000 entries, index 0 is
        // removed 1,000 times.
        while (tables->get_Count() > kTweens)
            tables->RemoveAt(0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LaunchThousandTweens);

void BM_AddThousandPlainBehaviours(benchmark::State& state)
{
    RunWorld& world = Runs();
    // The string is made once before the loop, so a round pays for the lookup by name but not for
    // creating the name.
    tressel::String* name = tressel::NewString("PlainBenchBehaviour");
    for (auto _ : state)
    {
        for (int i = 0; i < kTweens; ++i)
            world.hosts[i]->AddComponent(name);
        state.PauseTiming();
        // The same cleanup as after the tween launches, also untimed, so both launch benchmarks
        // begin each round with bare hosts.
        ClearHosts<PlainBenchBehaviour>(world);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddThousandPlainBehaviours);
} // namespace
