// Material.SetFloat by property identifier through its internal-call slot against calling
// the native body directly, and SetFloat by name (the name converted on every call by the
// native PropertyToID) against by identifier. The material's body is a stand-in (a property
// store of one material without a native half), so the slot's own cost is what differs.
#include <benchmark/benchmark.h>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"
#include "base/ThreadId.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"

namespace
{
float g_Properties[256];
int g_NativeStandIn = 0;

void BenchSetFloat(MovraEngine::Material* self, int32_t id, float value)
{
    if (self == nullptr || self->m_CachedPtr == nullptr)
        tressel::RaiseNullReferenceEmpty();
    g_Properties[static_cast<uint32_t>(id) & 255u] = value;
}

void RegisterBenchBodies()
{
    ScriptApi::AddInternalCall("MovraEngine.Material::SetFloat", tressel::InternalCallOf<&BenchSetFloat>());
}

MovraEngine::Material* BenchMaterial()
{
    static MovraEngine::Material* material = nullptr;
    if (material != nullptr)
        return material;
    SetMainThreadId(CurrentThreadId());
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
    MovraEngine::RegisterMovraEngineCore();
    MovraEngine::RegisterMovraEngineRendering();
    RegisterRenderingBindings();
    SetModuleInternalCallRegistration(&RegisterBenchBodies);
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    material = static_cast<MovraEngine::Material*>(tressel::NewObject(tressel::ClassOf<MovraEngine::Material>()));
    material->m_CachedPtr = &g_NativeStandIn;
    tressel::NewGCHandle(material);
    return material;
}

void BM_MaterialSetFloatById(benchmark::State& state)
{
    MovraEngine::Material* material = BenchMaterial();
    float value = 0.0f;
    for (auto _ : state)
    {
        material->SetFloat(7, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(g_Properties[7]);
}
BENCHMARK(BM_MaterialSetFloatById);

void BM_NativeSetFloatDirect(benchmark::State& state)
{
    MovraEngine::Material* material = BenchMaterial();
    // The body as the run time's table holds it, called through a pointer the compiler
    // cannot see through, as the slot's is.
    auto body = tressel::InternalCaller<void (*)(MovraEngine::Material*, int32_t, float)>::Resolve(
        "MovraEngine.Material::SetFloat");
    benchmark::DoNotOptimize(body);
    float value = 0.0f;
    for (auto _ : state)
    {
        body(material, 7, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(g_Properties[7]);
}
BENCHMARK(BM_NativeSetFloatDirect);

void BM_MaterialSetFloatByName(benchmark::State& state)
{
    MovraEngine::Material* material = BenchMaterial();
    tressel::String* name = tressel::NewString("_Glossiness");
    tressel::NewGCHandle(name);
    float value = 0.0f;
    for (auto _ : state)
    {
        material->SetFloat(name, value);
        value += 1.0f;
    }
    benchmark::DoNotOptimize(g_Properties[0]);
}
BENCHMARK(BM_MaterialSetFloatByName);
} // namespace
