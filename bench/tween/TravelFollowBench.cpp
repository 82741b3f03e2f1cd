// A frame of 1,000 TravelFollow calls through argument tables (reported ratio) against the
// same zero-velocity smoothing steps written directly on the 1,000 transforms.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/ThreadId.h"
#include "game/tween/ObjectTween.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/Mathf.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace
{
using MovraEngine::GameObject;
using MovraEngine::Vector3;

// Builds 1,000 movers once, each with a goal and a ready argument table, and lets both benchmarks
// move the same objects. One goes through TravelFollow and its table, the other reads the
// position, smooths each axis and writes the result back. Positions carry over from frame to frame
// and from one benchmark to the other. Both sides must use the same frame time, so the engine's
// delta time is replaced by the constant that the direct steps use.
constexpr int kFollowers = 1000;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kDuration = 0.4f;

float BenchDeltaTime() { return kFrameTime; }

void InstallBenchBodies()
{
    // Puts the fixed 1/60 second in place of the engine's clock, so a step does not depend on how
    // fast the benchmark runs.
    ScriptApi::AddInternalCall("MovraEngine.Time::get_deltaTime", tressel::InternalCallOf<&BenchDeltaTime>());
}

struct FollowWorld
{
    // The three vectors run in step: index i gives a mover, its table and the goal stored in that
    // table.
    std::vector<GameObject*> movers;
    std::vector<tressel::Hashtable*> tables;
    std::vector<Vector3> goals;
    // Keeps the managed objects reachable for the collector.
    tressel::ArrayList* keep = nullptr;

    FollowWorld()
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
        // Handed over before InitScriptingRuntime, so the replacement is known when the runtime
        // starts.
        SetModuleInternalCallRegistration(&InstallBenchBodies);
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // Game.dll is listed beside the engine's assembly, and both names must be in place before
        // OnAfterLoad.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        // The delayed-call and time managers are created and put in the table by hand, because
        // this setup loads no project that would supply them.
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // Default values are set before the time manager goes into the table, so nothing finds it
        // there without them.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);

        keep = tressel::ArrayList::New();
        for (int i = 0; i < kFollowers; ++i)
        {
            GameObject* mover = GameObject::New("Bench Mover");
            // Starts form a grid 40 wide: mover 85 stands at x 5, z 2.
            mover->get_transform()->set_position(Vector3(static_cast<float>(i % 40), 0.0f, static_cast<float>(i / 40)));
            // Goals spread over x -8 to 8 and z -11 to 11 at height 2. Mover 85 gets x -8 (85 % 17
            // is 0) and z 5 (85 % 23 is 16).
            const Vector3 goal(static_cast<float>(i % 17) - 8.0f, 2.0f, static_cast<float>(i % 23) - 11.0f);
            Vector3 boxedGoal = goal;
            float duration = kDuration;
            // Names and values alternate, each name directly before its boxed value, so the item
            // count has to stay even.
            tressel::Object* items[] = {tressel::NewString("location"), tressel::Box(tressel::ClassOf<Vector3>(), &boxedGoal),
                                        tressel::NewString("duration"), tressel::Box(tressel::ClassOf<float>(), &duration)};
            auto* array = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 4);
            for (int k = 0; k < 4; ++k)
                array->Items()[k] = items[k];
            // Tables are built once here, so the timed calls pay for reading them and not for
            // making them.
            tressel::Hashtable* table = Game::ObjectTween::MakeArgs(array);
            movers.push_back(mover);
            tables.push_back(table);
            // The plain value is kept too, so the direct side needs no table and no unboxing.
            goals.push_back(goal);
            keep->Add(mover);
            keep->Add(table);
        }
    }
};

FollowWorld& World()
{
    static FollowWorld world;
    return world;
}

float DirectStep(float current, float target, float smoothTime)
{
    // Velocity starts at zero on each call and the updated value is dropped, so every step begins
    // from rest. The infinite limit leaves the speed uncapped.
    float velocity = 0.0f;
    return MovraEngine::Mathf::SmoothDamp(current, target, velocity, smoothTime,
                                          std::numeric_limits<float>::infinity(), kFrameTime);
}

void BM_TravelFollowThousandTable(benchmark::State& state)
{
    FollowWorld& world = World();
    for (auto _ : state)
        for (int i = 0; i < kFollowers; ++i)
            Game::ObjectTween::TravelFollow(world.movers[i], world.tables[i]);
}
BENCHMARK(BM_TravelFollowThousandTable);

void BM_TravelFollowThousandDirect(benchmark::State& state)
{
    FollowWorld& world = World();
    // Worked out once outside the loop. It has to be the same share of the duration that
    // TravelFollow uses, or the two sides would not take the same steps.
    const float smoothTime = kDuration * Game::TweenDefaults::stepBlend;
    for (auto _ : state)
        for (int i = 0; i < kFollowers; ++i)
        {
            // The transform is fetched again for each mover in every frame, so the direct side
            // pays for that lookup too.
            MovraEngine::Transform* transform = world.movers[i]->get_transform();
            const Vector3 current = transform->get_position();
            const Vector3& goal = world.goals[i];
            // All three axes are smoothed first and written with one set_position, so each mover
            // costs one position read and one write.
            transform->set_position(Vector3(DirectStep(current.x, goal.x, smoothTime),
                                            DirectStep(current.y, goal.y, smoothTime),
                                            DirectStep(current.z, goal.z, smoothTime)));
        }
}
BENCHMARK(BM_TravelFollowThousandDirect);
} // namespace
