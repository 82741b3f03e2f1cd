// 1,000 Game Center answers queued and delivered a frame's dispatch each, against 1,000
// invocations of the same static method of the managed platform by the run time.
#include <benchmark/benchmark.h>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/GameCenter/GameCenterBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/ThreadId.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/SocialPlatforms/SocialPlatforms.h"

namespace
{
using MovraEngine::SocialPlatforms::BoolCallback;
using MovraEngine::SocialPlatforms::GameCenter::GameCenterPlatform;

// Measures what queueing adds to delivering a callback into managed code. Start brings up the
// engine once and installs a delegate to Counter::OnProgress as the platform's progress callback.
// One benchmark pushes a batch of answers by method name and then dispatches them, the other
// invokes the same method directly, and both end in the counter. A counter still at zero after the
// loop marks the run as failed, so an undelivered callback is not reported as a fast one.
constexpr int kAnswers = 1000;

struct Counter : tressel::Object
{
    // Shared by both benchmarks and never reset, so it grows over the whole process.
    static inline int64_t s_Calls = 0;
    static void OnProgress(bool) { ++s_Calls; }
};
tressel::ClassDef<Counter> s_Counter("GameCenterBench.dll", "Bench", "ProgressCounter",
                                     [](tressel::ClassBuilder<Counter>& c) { c.Method<&Counter::OnProgress>("OnProgress"); });

ScriptingClassPtr Start()
{
    // Caches the platform class and serves as the started flag; it is assigned last, so later
    // calls skip the setup and return the same class.
    static ScriptingClassPtr platform = nullptr;
    if (platform != nullptr)
        return platform;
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
    MovraEngine::RegisterMovraEngineSocialPlatforms();
    RegisterGameCenterBindings();
    RegisterBehaviourBindings();
    RegisterMathsBindings();
    RegisterEngineBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll", "GameCenterBench.dll"};
    manager->OnAfterLoad(0);
    // The method is looked up by name and a parameter count of 1, after the bench's assembly has
    // been listed and loaded.
    tressel::MethodHandle handle = tressel::FindMethod(tressel::ClassOf<Counter>(), "OnProgress", 1);
    // OnProgress is static, so the delegate is created with a null target.
    GameCenterPlatform::s_ProgressCallback =
        static_cast<BoolCallback*>(tressel::CreateDelegate(tressel::ClassOf<BoolCallback>(), nullptr, handle.method));
    // The handle is not kept or released, so it holds the delegate against garbage collection for
    // the rest of the process.
    tressel::NewGCHandle(GameCenterPlatform::s_ProgressCallback);
    platform = ScriptApi::FindClassInEngineAssembly("GameCenterPlatform", "MovraEngine.SocialPlatforms.GameCenter");
    return platform;
}

void BM_DeliverQueuedAnswers(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        // The whole batch is queued before the first dispatch, so the queue grows to 1,000
        // entries. Dispatch is then called once per answer, and an iteration's time covers 1,000
        // deliveries.
        for (int i = 0; i < kAnswers; ++i)
            GameCenterCallbackQueue::Push("ProgressCallbackWrapper", 1);
        for (int i = 0; i < kAnswers; ++i)
            GameCenterCallbackQueue::Dispatch();
    }
    if (Counter::s_Calls == 0)
        state.SkipWithError("no answer reached the callback");
}
BENCHMARK(BM_DeliverQueuedAnswers);

void BM_DirectStaticInvocations(benchmark::State& state)
{
    ScriptingClassPtr platform = Start();
    for (auto _ : state)
        for (int i = 0; i < kAnswers; ++i)
        {
            // Names the method on each pass instead of using a handle found beforehand, as the
            // queued route also passes a name with each answer.
            ScriptingInvocation invocation(platform, "ProgressCallbackWrapper");
            invocation.AddInt(1);
            invocation.Invoke();
        }
    if (Counter::s_Calls == 0)
        state.SkipWithError("no call reached the callback");
}
BENCHMARK(BM_DirectStaticInvocations);
} // namespace
