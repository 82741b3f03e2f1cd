// GUI.Button per event through the managed wrapper (temporary content, the internal call by
// name, the managed content turned into the native one) against a direct GUI::DoButton on
// a prepared native content and style, both in a mouse-move event (no drawing).
#include <benchmark/benchmark.h>

#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"

namespace
{
// Measures one button call per GUI event, once through the managed API and once on the native
// control. StartEngine prepares a single mouse-move event, a GUI state that uses it and one style;
// both benchmarks share these and wrap every call in BeginOnGUI and EndOnGUI, so that bracket
// costs the same on both sides. The managed side builds its content anew on each pass, while the
// native side reuses content made before the loop.
MovraEngine::GUIStyle* g_Style = nullptr;
InputEvent g_Event;
GUIOwnerState g_Owner;

void StartEngine()
{
    // The style is created as the last step of the setup, so a non-null style means everything
    // before it is in place.
    if (g_Style != nullptr)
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
    MovraEngine::RegisterMovraEngineIMGUI();
    RegisterIMGUIBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll"};
    manager->OnAfterLoad(0);
    if (!HasGUIState())
        CreateGUIState();
    g_Event.type = kInputMouseMove;
    // The button spans x 16 to 136 and y 34 to 66, so a pointer at (500, 500) is outside it on
    // every pass.
    g_Event.mousePosition[0] = 500.0f;
    g_Event.mousePosition[1] = 500.0f;
    // The event is handed over by address; being a global, it lives as long as the state that uses
    // it.
    GetGUIState().SetEvent(&g_Event);
    GetGUIState().depth = 1;
    g_Style = MovraEngine::GUIStyle::New();
}

void BM_GUIButtonManaged(benchmark::State& state)
{
    StartEngine();
    tressel::String* text = tressel::NewString("Tap me");
    const MovraEngine::Rect rect(16.0f, 34.0f, 120.0f, 32.0f);
    for (auto _ : state)
    {
        GetGUIState().BeginOnGUI(g_Owner);
        benchmark::DoNotOptimize(MovraEngine::GUI::Button(rect, MovraEngine::GUIContent::TempText(text), g_Style));
        GetGUIState().EndOnGUI();
    }
}
BENCHMARK(BM_GUIButtonManaged);

void BM_GUIButtonNative(benchmark::State& state)
{
    StartEngine();
    GUIContent content;
    content.text = u"Tap me";
    // Takes the native style behind the managed one, so both benchmarks use the same style data.
    const GUIStyle& style = *static_cast<const GUIStyle*>(g_Style->nativeStyle);
    const Rectf rect(16.0f, 34.0f, 120.0f, 32.0f);
    for (auto _ : state)
    {
        GetGUIState().BeginOnGUI(g_Owner);
        benchmark::DoNotOptimize(GUI::DoButton(GetGUIState(), rect, content, style));
        GetGUIState().EndOnGUI();
    }
}
BENCHMARK(BM_GUIButtonNative);
} // namespace
