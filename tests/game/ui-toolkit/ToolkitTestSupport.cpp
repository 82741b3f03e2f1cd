#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

#include <gc/gc_allocator.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include "Runtime/Concurrency/ThreadId.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace ToolkitTests
{
namespace
{
std::vector<std::string> g_Console;
std::string g_Home;
// Scanned by the collector, so the handles stay alive until the tear-down.
std::vector<MovraEngine::GameObject*, traceable_allocator<MovraEngine::GameObject*>> g_Made;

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
        setenv("XDG_CONFIG_HOME", (g_Home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (g_Home + "/data").c_str(), 1);
        setenv("HOME", g_Home.c_str(), 1);

        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests(
            []
            {
                RegisterSceneClasses();
                RegisterScriptingClasses();
                RegisterQualitySettingsClass();
                RegisterMeshClasses();
                PhysicsModule::RegisterClasses();
            });
        MovraEngine::RegisterMovraEngineScripting();
        XUI::RegisterToolkitClasses();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        RegisterInputBindings();
        RegisterWWWBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager,
                          ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(g_Home, ignored);
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);
} // namespace

const std::vector<std::string>& Console() { return g_Console; }
void ClearConsole() { g_Console.clear(); }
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
    g_Made.push_back(made);
    return made;
}
} // namespace ToolkitTests

void ToolkitTest::SetUp()
{
    ToolkitTests::ClearConsole();
    SetConsoleOutputHook(&ToolkitTests::CaptureConsole);
}

void ToolkitTest::TearDown()
{
    for (auto it = ToolkitTests::g_Made.rbegin(); it != ToolkitTests::g_Made.rend(); ++it)
        if (MovraEngine::Object::op_Implicit(*it))
            MovraEngine::Object::DestroyImmediate(*it);
    ToolkitTests::g_Made.clear();
    SetConsoleOutputHook(nullptr);
}
