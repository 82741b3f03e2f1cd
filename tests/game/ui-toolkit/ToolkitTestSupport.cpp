/*
 * Starts the engine and its scripting runtime once for the whole test program, then gives each
 * toolkit test a captured console and a clean-up of the scene objects it made. The global
 * environment runs before the first test and points the home folders at a temporary directory
 * before anything else starts. ToolkitTest then hooks the console in SetUp and, in TearDown,
 * destroys what MakeObject recorded. The remaining helpers give tests audio mixed into memory,
 * native components and Lua evaluation; they work on engine state that outlives a single test, so
 * audio has to be started and stopped by the test.
 */
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

#include <gc/gc_allocator.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include <lua.hpp>

#include "Runtime/Animator/Animator.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "base/ThreadId.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "game/lua/LuaVm.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Animation/AnimationBindings.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/IMGUI/EventBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "scripting-api/MovraEngine/Animation/Animation.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

// The legacy animation classes (Runtime/Animation).
void RegisterAnimationClasses();

namespace ToolkitTests
{
namespace
{
// One formatted entry for each console call since the last ClearConsole().
std::vector<std::string> g_Console;
std::string g_Home;
// Scanned by the collector, so the handles stay alive until the tear-down.
std::vector<MovraEngine::GameObject*, traceable_allocator<MovraEngine::GameObject*>> g_Made;

// Formats at once, because the argument list is valid only during the call.
int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

class ToolkitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_Home = (TestProcessTempDir() / "home").string();
        std::filesystem::create_directories(g_Home);
        // The last argument overwrites values already in the environment. These calls come first
        // so that code started below finds the test folders and not the user's own.
        setenv("XDG_CONFIG_HOME", (g_Home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (g_Home + "/data").c_str(), 1);
        setenv("HOME", g_Home.c_str(), 1);

        // The thread that runs the tests is declared the main one before any engine object is
        // produced.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests(
            []
            {
                RegisterSceneClasses();
                RegisterScriptingClasses();
                RegisterQualitySettingsClass();
                RegisterMeshClasses();
                PhysicsModule::RegisterClasses();
                RegisterAnimationClasses();
                RegisterAnimatorClass();
                AudioModule::Register();
            });
        // The maths value types register from a library nothing here references by symbol.
        MovraEngine::RegisterMovraEngineMaths();
        MovraEngine::RegisterMovraEngineScripting();
        XUI::RegisterToolkitClasses();
        MovraEngine::LinkAnimationApi();
        AnimationBindings::LinkAnimationBindings();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        RegisterInputBindings();
        RegisterWWWBindings();
        RegisterIMGUIBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The assembly names are filled in before OnAfterLoad(), since no saved project data
        // supplies them here.
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager,
                          ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // Nothing is loaded from disk for this manager either, so its defaults are set before it
        // is put in the table where other code finds it.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
    }

    void TearDown() override
    {
        // With an error code the removal reports failure without throwing, and a leftover folder
        // does not fail the run.
        std::error_code ignored;
        std::filesystem::remove_all(g_Home, ignored);
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
} // namespace

const std::vector<std::string>& Console() { return g_Console; }
void ClearConsole() { g_Console.clear(); }
// Counts lines, not occurrences: a line holding the text twice adds one. The match is a plain
// substring, so "Unable to add 'Hello'" with its closing quote does not count a line about 'Hello
// Mobile'.
int ConsoleCount(const std::string& part)
{
    int count = 0;
    for (const std::string& line : g_Console)
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}
const std::string& TestHome() { return g_Home; }

MovraEngine::GameObject* MakeObject(const char* name, MovraEngine::GameObject* parent)
{
    MovraEngine::GameObject* made = MovraEngine::GameObject::New(name);
    if (parent != nullptr)
        made->get_transform()->SetParent(parent->get_transform(), false);
    // Recording keeps the object alive for the collector and marks it for the tear-down. A parent
    // made here is recorded before its children.
    g_Made.push_back(made);
    return made;
}

// Mixes into memory at 8000 Hz with one channel, the same format MakeToneClip uses. At that rate
// 800 frames are a tenth of a second.
void StartMemoryAudio()
{
    AudioKit::SystemSettings settings;
    settings.outputRate = 8000;
    settings.outputChannels = 1;
    settings.output = AudioKit::OutputKind::Memory;
    GetAudioManager().Init(settings);
}

std::vector<float> MixAudio(int frames)
{
    AudioKit::System* kit = GetAudioManager().GetSystem();
    // Without a running audio system the result is empty, so StartMemoryAudio() has to come first.
    if (kit == nullptr)
        return {};
    kit->Mix(static_cast<uint32_t>(frames));
    return kit->Captured();
}

void StopAudio() { GetAudioManager().Shutdown(); }

MovraEngine::Object* MakeToneClip(float level, int frames)
{
    AudioClip* clip = AudioClip::Create("tone", frames, 1, 8000, false, false);
    // The samples hold one constant level and no wave: a level of 0.5 over 4 frames is four
    // samples of 0.5. With one channel, frames and samples are the same number.
    std::vector<float> samples(static_cast<size_t>(frames), level);
    clip->SetData(samples.data(), frames, 0);
    return static_cast<MovraEngine::Object*>(GetScriptingWrapper(clip));
}

void AddNativeComponent(MovraEngine::GameObject* gameObject, const char* className)
{
    // Goes from the scripting object to the native one by instance id. A failed ASSERT leaves only
    // this helper, and the calling test runs on unless it checks for fatal failures.
    auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(gameObject->GetInstanceID()));
    ASSERT_NE(native, nullptr);
    std::string error;
    ASSERT_NE(AddComponentByClassName(*native, className, &error), nullptr) << error;
}

void BindAnimator(MovraEngine::Component* animator, const AnimatorBindingTests::NamedStateController& controller)
{
    auto* native = dynamic_cast<::Animator*>(FindObjectByInstanceId(animator->GetInstanceID()));
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(controller.Bind(*native));
}
} // namespace ToolkitTests

void ToolkitTest::SetUp()
{
    ToolkitTests::ClearConsole();
    SetConsoleOutputHook(&ToolkitTests::CaptureConsole);
}

void ToolkitTest::TearDown()
{
    // Newest first, so children go before the parents they were made under. Objects the test has
    // already destroyed convert to false and are skipped.
    for (auto it = ToolkitTests::g_Made.rbegin(); it != ToolkitTests::g_Made.rend(); ++it)
        if (MovraEngine::Object::op_Implicit(*it))
            MovraEngine::Object::DestroyImmediate(*it);
    ToolkitTests::g_Made.clear();
    // The hook goes last, so messages logged while objects are destroyed are still captured.
    SetConsoleOutputHook(nullptr);
}

std::string ToolkitTests::EvalLua(const std::string& chunk)
{
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // The stack height is restored at the end, so repeated calls leave nothing behind on the
    // shared state.
    const int top = lua_gettop(L);
    EXPECT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << chunk;
    EXPECT_TRUE(Game::LuaVmHolder::Get()->PCall(0, 1)) << chunk;
    const char* text = lua_tostring(L, -1);
    // Copied before the stack is cut back, because Lua's pointer holds only while the value is on
    // the stack. Nil, booleans and tables have no text and give "(nil)".
    std::string result = text ? text : "(nil)";
    lua_settop(L, top);
    return result;
}
