/*
 * Starts the engine and its managed run time once for the whole test program and captures console
 * output for each test. A global gtest environment points the user folders at a temporary home,
 * registers classes, then bindings, loads the engine assembly and fills the manager table. The
 * fixture works per test: it empties the shared line buffer and installs the hook that fills it,
 * and takes the hook off afterwards. Tests read the buffer through the accessors at the end.
 */
#include "tests/Runtime/ScriptingBindings/Engine/EngineBindingsTestSupport.h"

#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include "base/ThreadId.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "Runtime/Meshes/Primitives.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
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
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace BindingTests
{
namespace
{
std::vector<std::string> g_Console;
std::string g_Home;
} // namespace

int CaptureConsole(int, const char* format, va_list args)
{
    // Each call becomes one entry, formatted at once because the va_list is valid only during the
    // call; the level is dropped.
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

namespace
{

class EngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // User defaults and documents go to a folder of this run.
        g_Home = (TestProcessTempDir() / "home").string();
        std::filesystem::create_directories(g_Home);
        // Set before any class or binding starts, so code that looks up the user's folder later
        // finds this one; the 1 overwrites an inherited value.
        setenv("XDG_CONFIG_HOME", g_Home.c_str(), 1);
        setenv("HOME", g_Home.c_str(), 1);

        SetMainThreadId(CurrentThreadId());
        // Classes come first, since ProduceObject below creates the managers by class id.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterQualitySettingsClass();
            RegisterMeshClasses();
            PhysicsModule::RegisterClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        RegisterInputBindings();
        RegisterWWWBindings();
        StartEngineAssemblyForTests();
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // Defaults are filled in before the manager enters the table, so nobody who fetches it
        // from there sees unset fields.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
    }

    void TearDown() override
    {
        // With an error_code, remove_all reports a failure there instead of throwing, so a
        // leftover folder doesn't fail the run.
        std::error_code ignored;
        std::filesystem::remove_all(g_Home, ignored);
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);
} // namespace

const std::vector<std::string>& Console() { return g_Console; }
void ClearConsole() { g_Console.clear(); }
const std::string& TestHome() { return g_Home; }
} // namespace BindingTests

void EngineBindingsTest::SetUp()
{
    BindingTests::ClearConsole();
    SetConsoleOutputHook(&BindingTests::CaptureConsole);
}

void EngineBindingsTest::TearDown() { SetConsoleOutputHook(nullptr); }
