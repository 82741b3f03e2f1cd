// Update of 10,000 script behaviours against 10,000 native behaviours, and one
// coroutine step (MoveNext, Current, the wait queued and run by the delayed-call pass)
// against a bare MoveNext invocation.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace
{
// Compares the per-frame cost of script and native behaviours at equal numbers, and a coroutine
// resume with a plain invocation of the same MoveNext. Static ClassDef objects register the two
// managed classes under the bench's own image name, and StartEngine, which each benchmark calls
// first, brings up the class system and the scripting runtime with that image listed. Script
// behaviours are ticked by the global behaviour manager, native ones by a manager local to their
// benchmark. Objects are built before the timed loop, so their creation is not measured.
constexpr int kBehaviourCount = 10000;
const char* const kBenchImage = "ScriptBehaviourBench.dll";

struct BenchScript : MovraEngine::MovraBehaviour
{
    int64_t updates;
    // Kept out of line so that the body stays a real call and cannot be folded into its caller.
    __attribute__((noinline)) void Update() { ++updates; }
};
tressel::ClassDef<BenchScript, MovraEngine::MovraBehaviour> s_BenchScript(kBenchImage, "Bench", "BenchScript",
                                                                          [](tressel::ClassBuilder<BenchScript>& c) {
    c.Method<&BenchScript::Update>("Update");
});

// Steps for ever, waiting for the next fixed step each time.
struct Endless : tressel::Object
{
    // Must be set before the coroutine starts. Every step hands back this same object, so the
    // enumerator allocates nothing per step.
    tressel::Object* wait;
    int64_t steps;
    // The result is true on every call, so the routine never finishes by itself and has to be
    // stopped from outside.
    __attribute__((noinline)) bool MoveNext()
    {
        ++steps;
        return true;
    }
    tressel::Object* get_Current() { return wait; }
    void Reset() {}
};
tressel::ClassDef<Endless> s_Endless(kBenchImage, "Bench", "Endless", [](tressel::ClassBuilder<Endless>& c) {
    c.Implements<tressel::IEnumerator>();
    c.Virtual<&Endless::MoveNext>("MoveNext");
    c.Virtual<&Endless::get_Current>("get_Current");
    c.Virtual<&Endless::Reset>("Reset");
});

// Tests its owner for null and for being active before it counts, so an update does slightly more
// than a bare increment. With no owner, or an inactive one, the counter stays as it is.
class NativeBenchBehaviour : public Behaviour
{
public:
    NativeBenchBehaviour() : Behaviour(40, kCreateObjectDefault) {}
    __attribute__((noinline)) void Update() override
    {
        GameObject* gameObject = m_Owner;
        if (gameObject != nullptr && gameObject->IsActive())
            ++updates;
    }
    // Not owned. All behaviours of the benchmark point at one game object and are not attached to
    // it as components, which is why the benchmark deletes them itself.
    GameObject* m_Owner = nullptr;
    int64_t updates = 0;
};

// The benchmark library may call a benchmark function several times while it settles the iteration
// count, so the static flag limits the setup to one run per process. Native classes are registered
// before InitializeClasses, and managed types and bindings before the runtime starts.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    SetMainThreadId(CurrentThreadId());
    InitializeObjectSystem();
    RegisterSceneClasses();
    RegisterScriptingClasses();
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    CallClassInitCallbacks();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
    MovraEngine::RegisterMovraEngineScripting();
    RegisterBehaviourBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    // The bench image has to be listed beside the engine's, because BenchScript and Endless are
    // registered under it. The list is filled before OnAfterLoad runs.
    manager->GetAssemblyNames() = {"MovraEngine.dll", kBenchImage};
    manager->OnAfterLoad(0);
    SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
}

void BM_ScriptBehaviourUpdate(benchmark::State& state)
{
    StartEngine();
    std::vector<GameObject*> objects;
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        GameObject* gameObject = CreateGameObject("Bench", "Transform", nullptr);
        MovraBehaviour* behaviour = static_cast<MovraBehaviour*>(
            AddComponentToGameObject(*gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
        // The component is a plain MovraBehaviour; this call gives it an instance of the script
        // class whose Update is measured.
        behaviour->CreateScriptInstance(tressel::ClassOf<BenchScript>(), nullptr);
        objects.push_back(gameObject);
    }
    // One untimed tick keeps work done only on the first tick of new behaviours out of the result.
    GetBehaviourManager().Tick();
    for (auto _ : state)
        GetBehaviourManager().Tick();
    // An iteration is one tick of all behaviours, so 3 iterations count as 30,000 items and the
    // rate reads as behaviours per second.
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    for (GameObject* gameObject : objects)
        DestroyObjectImmediately(gameObject);
}
BENCHMARK(BM_ScriptBehaviourUpdate)->Unit(benchmark::kMicrosecond);

void BM_NativeBehaviourUpdate(benchmark::State& state)
{
    StartEngine();
    GameObject* gameObject = CreateGameObject("Bench", "Transform", nullptr);
    BehaviourManager manager;
    std::vector<NativeBenchBehaviour*> behaviours;
    for (int i = 0; i < kBehaviourCount; ++i)
    {
        NativeBenchBehaviour* behaviour = new NativeBenchBehaviour();
        behaviour->m_Owner = gameObject;
        manager.AddBehaviour(behaviour->GetUpdateNode(), 0);
        behaviours.push_back(behaviour);
    }
    for (auto _ : state)
        manager.Tick();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
    for (NativeBenchBehaviour* behaviour : behaviours)
    {
        // The manager is still alive here, so each node leaves its list before the behaviour
        // holding it is freed; otherwise the list would link to freed memory.
        behaviour->GetUpdateNode().RemoveFromList();
        delete behaviour;
    }
    DestroyObjectImmediately(gameObject);
}
BENCHMARK(BM_NativeBehaviourUpdate)->Unit(benchmark::kMicrosecond);

void BM_CoroutineStep(benchmark::State& state)
{
    StartEngine();
    GameObject* gameObject = CreateGameObject("Bench", "Transform", nullptr);
    MovraBehaviour* behaviour =
        static_cast<MovraBehaviour*>(AddComponentToGameObject(*gameObject, MovraBehaviour::kClassId, nullptr, nullptr));
    behaviour->CreateScriptInstance(tressel::ClassOf<BenchScript>(), nullptr);
    Endless* routine = static_cast<Endless*>(tressel::NewObject(tressel::ClassOf<Endless>()));
    routine->wait = tressel::NewObject(tressel::ClassOf<MovraEngine::WaitForFixedUpdate>());
    behaviour->StartCoroutineAuto(routine);
    DelayedCallManager& calls = GetDelayedCallManager();
    // Each pass runs the queued wait, which steps the routine and queues the next wait, so one
    // iteration is one step.
    for (auto _ : state)
        calls.Update(kRunFixedFrameRate);
    benchmark::DoNotOptimize(routine->steps);
    // Endless never returns false, so it is stopped explicitly before its game object goes away.
    behaviour->StopAllCoroutines();
    DestroyObjectImmediately(gameObject);
}
BENCHMARK(BM_CoroutineStep);

void BM_BareMoveNext(benchmark::State& state)
{
    StartEngine();
    Endless* routine = static_cast<Endless*>(tressel::NewObject(tressel::ClassOf<Endless>()));
    // The lookup, for a MoveNext with 0 parameters, happens once outside the loop. The invocation
    // object is built on every pass and is part of the measured time.
    ScriptingMethodHandle moveNext = ScriptApi::FindMethod(tressel::ClassOf<Endless>(), "MoveNext", 0);
    for (auto _ : state)
    {
        ScriptingInvocationNoArgs invocation(moveNext);
        invocation.object = routine;
        benchmark::DoNotOptimize(invocation.Invoke());
    }
    benchmark::DoNotOptimize(routine->steps);
}
BENCHMARK(BM_BareMoveNext);
} // namespace
