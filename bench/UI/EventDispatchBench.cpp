// A click sent up a ten-deep hierarchy to the one click handler at its top, against calling
// that handler's method directly.
#include <benchmark/benchmark.h>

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
#include "base/ThreadId.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/UI/EventSystems/EventDispatch.h"
#include "scripting-api/UI/UILibrary.h"

namespace
{
namespace UI = MovraEngine::UI;

// The struct doesn't derive from the click interface: the class definition below declares that
// link, and dispatch finds the handler through it.
struct ClickCounter : MovraEngine::MovraBehaviour
{
    int32_t clicks;
    void OnPointerClick(UI::PointerEventInfo*) { ++clicks; }
};
// Runs during static initialisation, before TenDeep starts the run time. The image name
// "UIBench.dll" has to match the entry in the manager's assembly list there.
tressel::ClassDef<ClickCounter, MovraEngine::MovraBehaviour> s_ClickCounter(
    "UIBench.dll", "Bench", "ClickCounter", [](tressel::ClassBuilder<ClickCounter>& c) {
        c.Implements<UI::PointerClickHandler>();
        c.Field("clicks", &ClickCounter::clicks);
        c.Method<&ClickCounter::OnPointerClick>("OnPointerClick");
    });

// Plain pointers into the managed heap; TenDeep takes a handle on each hierarchy object and on the
// event data to keep them alive.
struct Scene
{
    MovraEngine::GameObject* leaf = nullptr;
    ClickCounter* handler = nullptr;
    UI::PointerEventInfo* data = nullptr;
};

// Starts the engine and the scripting run time on the first call and returns the same scene
// afterwards, so both benchmarks share one hierarchy and one handler. Calls come before the timed
// loops, which keeps the start-up out of the results.
const Scene& TenDeep()
{
    static Scene scene;
    // The leaf is assigned only after the whole hierarchy exists, so it doubles as the "already
    // built" mark.
    if (scene.leaf != nullptr)
        return scene;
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
    MovraEngine::RegisterMovraEngineMaths();
    UI::RegisterMovraEngineUI();
    RegisterBehaviourBindings();
    RegisterMathsBindings();
    RegisterEngineBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll", UI::kUIImageName, "UIBench.dll"};
    manager->OnAfterLoad(0);

    MovraEngine::GameObject* top = MovraEngine::GameObject::New("top");
    // The handles are never freed: the objects live until the process ends.
    tressel::NewGCHandle(top);
    ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(top);
    // The native component comes first, then its managed instance is created from the ClickCounter
    // class, which is what makes the cast of GetInstance valid.
    auto* behaviour =
        static_cast<::MovraBehaviour*>(AddComponentToGameObject(*native, ::MovraBehaviour::kClassId, nullptr, nullptr));
    behaviour->CreateScriptInstance(tressel::ClassOf<ClickCounter>(), nullptr);
    scene.handler = static_cast<ClickCounter*>(behaviour->GetInstance());
    MovraEngine::GameObject* parent = top;
    // Starts at 1 because the top is already the first level: nine children make ten objects, and
    // a click on the leaf climbs nine parents to reach the handler.
    for (int depth = 1; depth < 10; ++depth)
    {
        MovraEngine::GameObject* child = MovraEngine::GameObject::New("level");
        tressel::NewGCHandle(child);
        child->get_transform()->SetParent(parent->get_transform());
        parent = child;
    }
    scene.leaf = parent;
    scene.data = UI::PointerEventInfo::New(nullptr);
    tressel::NewGCHandle(scene.data);
    return scene;
}

void BM_ClickUpTenDeepHierarchy(benchmark::State& state)
{
    const Scene& scene = TenDeep();
    // Fetched once outside the loop, so only the dispatch is timed.
    const UI::EventFunction<UI::PointerClickHandler> click = UI::EventDispatch::get_PointerClickHandler();
    for (auto _ : state)
        benchmark::DoNotOptimize(UI::EventDispatch::ExecuteHierarchy<UI::PointerClickHandler>(scene.leaf, scene.data,
                                                                                               click));
    // The count is never reset and carries over when the library calls this function again with
    // more iterations.
    if (scene.handler->clicks == 0)
        state.SkipWithError("the click never reached the handler");
}
BENCHMARK(BM_ClickUpTenDeepHierarchy);

void BM_DirectHandlerCall(benchmark::State& state)
{
    const Scene& scene = TenDeep();
    for (auto _ : state)
    {
        scene.handler->OnPointerClick(scene.data);
        // Forces the counter to be written on each pass; otherwise an inlined call could be
        // folded, 1,000 increments becoming one addition of 1,000.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirectHandlerCall);
} // namespace

