// Transform::INTERNAL_get_position through the managed side's cached slot against
// Transform::GetPosition, and GameObject::GetComponent by managed type on a game object
// with ten components against GameObject::FindComponentDerived.
#include <benchmark/benchmark.h>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace
{
// Measures what the managed route adds to two common engine queries, reading a transform's
// position and finding a component by type. All four benchmarks share one subject game object,
// which StartEngine creates after bringing up the class system, the bindings and the runtime. The
// managed variants fetch their wrappers and type object before timing and call through a static
// slot; the native variants call the engine method on the same subject directly.
GameObject* g_Subject = nullptr;

void StartEngine()
{
    // The subject doubles as the started flag: it is assigned only after the runtime is up, so
    // later calls return at once.
    if (g_Subject != nullptr)
        return;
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
    RegisterEngineBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll"};
    manager->OnAfterLoad(0);
    g_Subject = CreateGameObject("Subject", "Transform", nullptr);
    // Nine script behaviours and the Transform make up the ten components.
    for (int i = 0; i < 9; ++i)
        AddComponentToGameObject(*g_Subject, MovraBehaviour::kClassId, nullptr, nullptr);
    static_cast<Transform*>(g_Subject->GetTransform())->SetPosition(Vector3f(1, 2, 3));
}

void BM_GetPositionThroughSlot(benchmark::State& state)
{
    StartEngine();
    // Static, so the slot outlives a single run of the benchmark function. Get is called inside
    // the loop, which puts the slot's own access cost into every measured call.
    static MovraEngine::ScriptingCallSlot<void (*)(ScriptingObjectPtr, Vector3f*)> s_Slot(
        "MovraEngine.Transform::INTERNAL_get_position(MovraEngine.Vector3&)");
    ScriptingObjectPtr transform = GetScriptingWrapper(g_Subject->GetTransform());
    Vector3f out;
    for (auto _ : state)
    {
        // The position comes back through the pointer argument, matching the by-reference
        // parameter in the slot's signature, rather than as a return value.
        s_Slot.Get()(transform, &out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_GetPositionThroughSlot);

void BM_TransformGetPosition(benchmark::State& state)
{
    StartEngine();
    Transform* transform = static_cast<Transform*>(g_Subject->GetTransform());
    for (auto _ : state)
    {
        Vector3f out = transform->GetPosition();
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_TransformGetPosition);

void BM_GetComponentByType(benchmark::State& state)
{
    StartEngine();
    static MovraEngine::ScriptingCallSlot<ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr)> s_Slot(
        "MovraEngine.GameObject::GetComponent(System.Type)");
    ScriptingObjectPtr gameObject = GetScriptingWrapper(g_Subject);
    // The type object is built once before the loop, so finding the class by name is not measured.
    ScriptingObjectPtr type = ScriptApi::TypeObjectForClass(ScriptApi::FindClassInEngineAssembly("MovraBehaviour"));
    for (auto _ : state)
        benchmark::DoNotOptimize(s_Slot.Get()(gameObject, type));
}
BENCHMARK(BM_GetComponentByType);

// Searches by native class id for the same class the managed variant asks for, with no wrapper or
// type object involved.
void BM_FindComponentDerived(benchmark::State& state)
{
    StartEngine();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Subject->FindComponentDerived(MovraBehaviour::kClassId));
}
BENCHMARK(BM_FindComponentDerived);
} // namespace
