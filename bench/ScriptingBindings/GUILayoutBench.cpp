// A window's worth of controls, 50 labels and 50 buttons, through a layout event and a
// repaint: laid out automatically (the layout event records the items and lays the tree out,
// the repaint replays it) against the same controls at fixed rectangles. Nothing draws here:
// the ratio is the cost of automatic layout.
#include <benchmark/benchmark.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/IMGUI/GUILayoutItems.h"

namespace
{
namespace M = MovraEngine;

// Runs the same 50 label and button pairs through a layout event and then a repaint, once with
// automatic layout and once at computed rectangles. StartLayoutBench sets up one native event, a
// managed event around it, a skin and the two texts, all shared by both variants. The window
// functions take the event type, write it into the shared event and issue the controls between
// BeginOnGUI and EndOnGUI. In the automatic variant the layout call must come first, since the
// repaint uses what it worked out.
constexpr int kControlPairs = 50;

InputEvent g_LayoutBenchEvent;
GUIOwnerState g_LayoutBenchOwner;
tressel::String* g_LabelText = nullptr;
tressel::String* g_ButtonText = nullptr;

void StartLayoutBench()
{
    // The label text is assigned near the end of the setup, after the runtime and the skin are
    // ready, so it serves as the started flag.
    if (g_LabelText != nullptr)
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
    M::RegisterMovraEngineScripting();
    M::RegisterMovraEngineIMGUI();
    RegisterIMGUIBindings();
    const char* argv[] = {""};
    InitScriptingRuntime(".", ".", 1, argv);
    MovraManager* manager =
        dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
    manager->GetAssemblyNames() = {"MovraEngine.dll"};
    manager->OnAfterLoad(0);
    if (!HasGUIState())
        CreateGUIState();
    GetGUIState().SetEvent(&g_LayoutBenchEvent);
    GetGUIState().depth = 1;
    M::Event* managed = static_cast<M::Event*>(tressel::NewObject(tressel::ClassOf<M::Event>()));
    // The managed event is built on the address of the native event given to the GUI state, so
    // both sides refer to one event and a change of its type concerns both.
    managed->Construct(reinterpret_cast<intptr_t>(&g_LayoutBenchEvent));
    M::Event::s_Current = managed;
    // A bare skin: its styles made by the style cache (no engine object behind it here).
    auto* skin = static_cast<M::GUISkin*>(tressel::NewObject(tressel::ClassOf<M::GUISkin>()));
    // The custom styles are an empty array rather than null, and are set before the style cache is
    // built.
    skin->m_CustomStyles = tressel::NewArrayOf<M::GUIStyle*>(tressel::ClassOf<M::GUIStyle>(), 0);
    skin->BuildStyleCache();
    M::GUI::s_Skin = skin;
    g_LabelText = tressel::NewString("Label");
    g_ButtonText = tressel::NewString("Button");
}

// Must issue the same controls in the same order for both event types, because the repaint matches
// its controls to the items recorded during layout.
void LaidOutWindow(int64_t type)
{
    g_LayoutBenchEvent.type = type;
    GetGUIState().BeginOnGUI(g_LayoutBenchOwner);
    // The options array and its two entries are created on every call, so their allocation counts
    // towards the cost of automatic layout.
    tressel::ArrayOf<tressel::Object*>* size =
        tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 2);
    size->Items()[0] = M::GUILayout::FixedWidth(300.0f);
    size->Items()[1] = M::GUILayout::FixedHeight(3000.0f);
    M::GUILayoutUtility::BeginWindowLayout(1, M::GUIStyle::get_none(), size);
    for (int k = 0; k < kControlPairs; ++k)
    {
        M::GUILayout::Label(g_LabelText, nullptr);
        benchmark::DoNotOptimize(M::GUILayout::Button(g_ButtonText, nullptr));
    }
    // The tree can be laid out only once every control has been recorded, so this follows the
    // loop, and only in the layout event.
    if (type == kInputLayout)
        M::GUILayoutUtility::RunLayout();
    GetGUIState().EndOnGUI();
}

void FixedWindow(int64_t type)
{
    g_LayoutBenchEvent.type = type;
    GetGUIState().BeginOnGUI(g_LayoutBenchOwner);
    for (int k = 0; k < kControlPairs; ++k)
    {
        // Pairs are 60 apart. For k = 2 the label covers y 120 to 145 and the button 149 to 174,
        // and the next pair starts at 180.
        const float y = 60.0f * static_cast<float>(k);
        M::GUI::Label(M::Rect(8.0f, y, 284.0f, 25.0f), g_LabelText);
        benchmark::DoNotOptimize(M::GUI::Button(M::Rect(8.0f, y + 29.0f, 284.0f, 25.0f), g_ButtonText));
    }
    GetGUIState().EndOnGUI();
}

void BM_GUILayoutWindowLaidOut(benchmark::State& state)
{
    StartLayoutBench();
    for (auto _ : state)
    {
        LaidOutWindow(kInputLayout);
        LaidOutWindow(kInputRepaint);
    }
    // Each iteration handles two events of 50 pairs, so it counts 100 items, a label and its
    // button together being one item per event.
    state.SetItemsProcessed(state.iterations() * 2 * kControlPairs);
}
BENCHMARK(BM_GUILayoutWindowLaidOut);

void BM_GUILayoutWindowFixed(benchmark::State& state)
{
    StartLayoutBench();
    for (auto _ : state)
    {
        FixedWindow(kInputLayout);
        FixedWindow(kInputRepaint);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kControlPairs);
}
BENCHMARK(BM_GUILayoutWindowFixed);
} // namespace
