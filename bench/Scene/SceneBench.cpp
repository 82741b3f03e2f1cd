// Hot paths of the scene: ticking many behaviours, change propagation through transform
// hierarchies and cloning a hierarchy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Scene/CloneObject.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"

namespace
{
// The smallest useful behaviour: Update only adds one, so a tick's time is nearly all the
// manager's own dispatch.
class CountingBehaviour : public Behaviour
{
public:
    static constexpr int kClassId = 7;
    CountingBehaviour(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    // Adding and removing must use the same update node, since the node is what the manager is
    // given to find this behaviour by.
    void AddToManager() override { GetBehaviourManager().AddBehaviour(GetUpdateNode(), 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(GetUpdateNode()); }
    void Update() override { ++count; }
    int64_t count = 0;
};

void RegisterCountingBehaviour()
{
    // The base class has to be registered first, as the next call names it as the parent.
    EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(CountingBehaviour::kClassId, Behaviour::kClassId, "CountingBehaviour", sizeof(CountingBehaviour),
                  &ProduceObjectOf<CountingBehaviour>, false);
}

// Runs the start-up once for all benchmarks here, whichever is called first. The order matters:
// classes are registered, then initialised, and the message tables are built last.
void SetUpEngineOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitializeObjectSystem();
    RegisterSceneClasses();
    // Has to come before RegisterAllClasses, so that the counting class is registered along with
    // the engine's own.
    AddClassRegistration(CountingBehaviour::kClassId, &RegisterCountingBehaviour);
    RegisterAllClasses();
    InitializeClasses();
    CreateMessageRegistry();
    InitializeManagerClassIds();
    CallClassInitCallbacks();
    CallClassPostInitCallbacks();
    BuildMessageDispatchTables();
}

// A null parent leaves the object at the top of the scene.
GameObject* NewObject(const char* name, Transform* parent)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    if (parent)
        GetTransformOf(gameObject)->SetParent(parent, kLocalPositionStays);
    return gameObject;
}

void BM_TickBehaviours(benchmark::State& state)
{
    SetUpEngineOnce();
    const int count = static_cast<int>(state.range(0));
    std::vector<GameObject*> objects;
    for (int i = 0; i < count; ++i)
    {
        GameObject* gameObject = NewObject("B", nullptr);
        std::string error;
        AddComponentToGameObject(*gameObject, CountingBehaviour::kClassId, nullptr, &error);
        objects.push_back(gameObject);
    }
    BehaviourManager& manager = GetBehaviourManager();
    for (auto _ : state)
        manager.Tick();
    // The rate counter multiplies count by the iterations and divides by the time; inverting it
    // gives time per call. With 10,000 behaviours, a tick of 50 microseconds comes out as 5 ns.
    state.counters["ns_per_call"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    // The manager is shared and the library can call this function again, so behaviours left
    // behind would be ticked in the next run too.
    for (GameObject* gameObject : objects)
        DestroyObjectImmediately(gameObject);
}
BENCHMARK(BM_TickBehaviours)->Arg(10000);

void BM_PropagateChain(benchmark::State& state)
{
    SetUpEngineOnce();
    const int length = static_cast<int>(state.range(0));
    Transform* root = GetTransformOf(NewObject("Root", nullptr));
    Transform* leaf = root;
    // Starts at 1 because the root counts towards the length: 100 means the root and 99 links,
    // each the child of the one before.
    for (int i = 1; i < length; ++i)
        leaf = GetTransformOf(NewObject("Link", leaf));
    float x = 0.0f;
    for (auto _ : state)
    {
        // x moves on so that the root gets a changed position and not the same one again. The
        // leaf's matrix depends on every transform above it, so reading it takes the change down
        // the whole chain.
        root->SetLocalPosition(Vector3f(x += 0.001f, 0.0f, 0.0f));
        Matrix4x4f m;
        leaf->CalculateLocalToWorldMatrix(m);
        benchmark::DoNotOptimize(m);
    }
    DestroyObjectImmediately(root->GetGameObject());
}
BENCHMARK(BM_PropagateChain)->Arg(100);

void BM_PropagateTree(benchmark::State& state)
{
    SetUpEngineOnce();
    // 1 root, 99 branches, 99 leaves each: 9,901 transforms below the root's change, ~10,000 in all.
    Transform* root = GetTransformOf(NewObject("Root", nullptr));
    for (int b = 0; b < 99; ++b)
    {
        Transform* branch = GetTransformOf(NewObject("Branch", root));
        // 99 branches of 100 leaves make 9,900 leaves; with the branches and the root that is
        // 10,000 transforms.
        for (int l = 0; l < 100; ++l)
            NewObject("Leaf", branch);
    }
    float x = 0.0f;
    // Nothing reads a matrix here, so only the cost of setting the root's position is timed,
    // including whatever that sets off below it.
    for (auto _ : state)
        root->SetLocalPosition(Vector3f(x += 0.001f, 0.0f, 0.0f));
    DestroyObjectImmediately(root->GetGameObject());
}
BENCHMARK(BM_PropagateTree);

void BM_CloneHierarchy(benchmark::State& state)
{
    SetUpEngineOnce();
    // 1 root, 9 branches, 110 leaves each: 1,000 game objects.
    GameObject* root = NewObject("Root", nullptr);
    for (int b = 0; b < 9; ++b)
    {
        Transform* branch = GetTransformOf(NewObject("Branch", GetTransformOf(root)));
        for (int l = 0; l < 110; ++l)
            NewObject("Leaf", branch);
    }
    for (auto _ : state)
    {
        Object* copy = CloneObject(*root);
        state.PauseTiming();
        // The copy is destroyed outside the timing, and in every iteration, so the scene does not
        // grow by 1,000 objects each time.
        DestroyObjectImmediately(copy);
        state.ResumeTiming();
    }
    DestroyObjectImmediately(root);
}
BENCHMARK(BM_CloneHierarchy)->Unit(benchmark::kMillisecond);
}
