// The managed component search against the native one, and the engine object's bool
// test against a plain pointer test.
#include <benchmark/benchmark.h>

#include "base/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace
{
// Starts the engine once and builds a single game object that stays alive for the whole run; four
// benchmarks then measure against it in two pairs. One pair searches its components through the
// managed call and through the native object, the other compares the engine's bool conversion with
// a bare null comparison. This type is an empty script component that fills the last place on the
// object. It is declared in GameBench.dll, so that assembly has to be in the manager's list before
// the component is added.
struct BenchMarker : MovraEngine::MovraBehaviour
{
};
tressel::ClassDef<BenchMarker, MovraEngine::MovraBehaviour> s_BenchMarker("GameBench.dll", "Bench", "BenchMarker");

void StartEngine()
{
    // Lets every benchmark ask for the engine in whatever order they run, while the registrations
    // below happen once.
    static bool started = false;
    if (started)
        return;
    started = true;
    SetMainThreadId(CurrentThreadId());
    // The order matters: classes are registered before InitializeClasses works on them, the init
    // callbacks come before the post-init ones, and the message registry exists before the
    // dispatch tables are built.
    InitializeObjectSystem();
    RegisterSceneClasses();
    RegisterScriptingClasses();
    RegisterQualitySettingsClass();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    CallClassInitCallbacks();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
    // Managed types and native bindings are registered before the scripting runtime starts.
    MovraEngine::RegisterMovraEngineCore();
    MovraEngine::RegisterMovraEngineMaths();
    RegisterBehaviourBindings();
    RegisterMathsBindings();
    RegisterEngineBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    // The names are set before OnAfterLoad, so that the manager has its list when it loads.
    manager->GetAssemblyNames() = {"MovraEngine.dll", "GameBench.dll"};
    manager->OnAfterLoad(0);
}

// A game object with a transform, eight script components and the searched one last.
MovraEngine::GameObject* TenComponentObject()
{
    StartEngine();
    static MovraEngine::GameObject* holder = nullptr;
    if (holder != nullptr)
        return holder;
    holder = MovraEngine::GameObject::New("bench");
    ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(holder);
    // Eight fillers, the transform and the BenchMarker make ten components.
    for (int i = 0; i < 8; ++i)
    {
        auto* filler = static_cast<::MovraBehaviour*>(
            AddComponentToGameObject(*native, ::MovraBehaviour::kClassId, nullptr, nullptr));
        // The native add takes only a class id here, so the script instance is attached in a
        // second step.
        filler->CreateScriptInstance(tressel::ClassOf<MovraEngine::MovraBehaviour>(), nullptr);
    }
    holder->AddComponent<BenchMarker>();
    // Keeps the object reachable for the collector, since the static pointer is plain native
    // memory.
    tressel::NewGCHandle(holder);
    return holder;
}

void BM_ManagedGetComponent(benchmark::State& state)
{
    MovraEngine::GameObject* holder = TenComponentObject();
    // No Light is added to this object, so the search ends without a match.
    for (auto _ : state)
        benchmark::DoNotOptimize(holder->GetComponent<MovraEngine::Light>());
}
BENCHMARK(BM_ManagedGetComponent);

void BM_NativeFindComponentDerived(benchmark::State& state)
{
    ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(TenComponentObject());
    // The native object was looked up before the loop, so only the search is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(native->FindComponentDerived(108));
}
BENCHMARK(BM_NativeFindComponentDerived);

void BM_HandleBoolTest(benchmark::State& state)
{
    MovraEngine::GameObject* holder = TenComponentObject();
    for (auto _ : state)
        benchmark::DoNotOptimize(MovraEngine::Object::op_Implicit(holder));
}
BENCHMARK(BM_HandleBoolTest);

void BM_PointerTest(benchmark::State& state)
{
    MovraEngine::GameObject* holder = TenComponentObject();
    for (auto _ : state)
    {
        // Makes the compiler treat the pointer as unknown on each pass. Otherwise the comparison
        // could be worked out once and moved out of the loop.
        benchmark::DoNotOptimize(holder);
        benchmark::DoNotOptimize(holder != nullptr);
    }
}
BENCHMARK(BM_PointerTest);
} // namespace
