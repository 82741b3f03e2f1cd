// 1,000 pooled effects spawned, played and stopped back into the pool, against 1,000 copies of
// the same prefab made with Instantiate and removed with DestroyImmediate. The managed run time
// runs with the engine's and the game's classes.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <vector>

#include "base/ThreadId.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransferInstall.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "game/systems/behaviours/EffectComponents.h"
#include "game/ui-glue/services/EffectPool.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "Runtime/Objects/ClassSystemStart.h"

namespace
{
// Times a thousand pooled effects taken out and handed back per iteration, beside as many prefab
// copies created and destroyed. Both benchmarks begin with StartWorld, which starts the engine on
// its first call and gives back one shared prefab, so that startup falls outside the timing loops.
// The pool receives the same prefab through the source installed there, so both sides work from
// one object.
constexpr int kEffects = 1000;

int QuietEffectConsole(int, const char*, va_list) { return 0; }

// The lambda initialises a static local, so its body runs once per process and later calls only
// return the stored pointer.
MovraEngine::GameObject* StartWorld()
{
    static MovraEngine::GameObject* prefab = [] {
        SetConsoleOutputHook(QuietEffectConsole);
        SetMainThreadId(CurrentThreadId());
        StartClassSystem([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        InstallScriptFieldTransfer();
        Game::LinkEffectComponents();
        Game::LinkEffectPool();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The names are filled in before OnAfterLoad, because this manager is produced in code and
        // has no loaded data to supply them.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // No saved settings are loaded for this object, so its defaults are set before it goes
        // into the manager table.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        MovraEngine::GameObject* spark = MovraEngine::GameObject::New("spark");
        auto* level = spark->AddComponent<Game::EffectLevelSwitch>();
        level->category = 1;
        for (int i = 0; i < 3; ++i)
            MovraEngine::GameObject::New("part")->get_transform()->SetParent(spark->get_transform(), false);
        // The source ignores the requested name and calls done before it returns, so loading is
        // synchronous and no frame has to pass before Spawn can use the prefab.
        Game::EffectPoolManager::SetPrefabSource(
            [spark](const std::string&, std::function<void(tressel::Object*)> done) { done(spark); });
        return spark;
    }();
    return prefab;
}

void BM_PooledEffectSpawnRecycle1000(benchmark::State& state)
{
    StartWorld();
    Game::EffectPoolManager* manager = Game::EffectPoolManager::get_Instance();
    // Both limits are 1,001, one above the number in use, so 1,000 active or 1,000 idle effects
    // stay below them.
    manager->set_maxActive(kEffects + 1);
    manager->set_maxIdle(kEffects + 1);
    tressel::String* name = tressel::NewString("spark");
    std::vector<Game::PooledEffect*> effects(kEffects);
    for (auto _ : state)
    {
        for (int i = 0; i < kEffects; ++i)
        {
            effects[i] = manager->Spawn(name, 0);
            effects[i]->Play(true, -1.0f);
        }
        // Stopping waits until all 1,000 are playing; stopping each one inside the first loop
        // would let the pool serve the whole run from a single effect.
        for (int i = 0; i < kEffects; ++i)
            effects[i]->Stop();
    }
}
BENCHMARK(BM_PooledEffectSpawnRecycle1000)->Unit(benchmark::kMillisecond);

void BM_InstantiateDestroy1000(benchmark::State& state)
{
    MovraEngine::GameObject* prefab = StartWorld();
    std::vector<MovraEngine::Object*> copies(kEffects);
    for (auto _ : state)
    {
        for (int i = 0; i < kEffects; ++i)
            copies[i] = MovraEngine::Object::Instantiate(prefab);
        // DestroyImmediate removes the copies at once; no frame loop runs here to carry out a
        // deferred destroy between iterations.
        for (int i = 0; i < kEffects; ++i)
            MovraEngine::Object::DestroyImmediate(copies[i]);
    }
}
BENCHMARK(BM_InstantiateDestroy1000)->Unit(benchmark::kMillisecond);
} // namespace
