/*
 * Starts the scripting engine once for the test program and gives each test a captured console and
 * a list of objects to clean up. Script classes and replacement bodies are queued before the start
 * and taken up while the environment's SetUp runs, so anything queued later comes too late. After
 * that, the fixture hooks the console before each test and unhooks it afterwards, destroying what
 * the test made. The started engine and its managers stay shared between tests.
 */
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/AddComponent.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/DestroyObject.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Input/InputBindings.h"
#include "Runtime/ScriptingBindings/Maths/MathsBindings.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"
#include "scripting-api/MovraEngine/Maths/MathsRegistration.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace EngineApiTests
{
namespace
{
// Shared by all tests in the program. It is emptied at the start of each test and filled through
// the hook only while a test is running.
std::vector<std::string> g_Console;
std::string g_Home;

// The list is a static inside the function, so it is built on first use. Other source files can
// therefore queue entries from their own static initialisers, whatever order those run in.
std::vector<InstalledBody>& PendingBodies()
{
    static std::vector<InstalledBody> bodies;
    return bodies;
}

// Stores each message after formatting, so tests can search the finished text. The first argument
// is ignored, so messages of every kind end up in one list.
int CaptureConsole(int, const char* format, va_list args)
{
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

std::vector<void (*)()>& PendingRegistrations()
{
    static std::vector<void (*)()> registrations;
    return registrations;
}

void RegisterInstalledBodies()
{
    for (const InstalledBody& entry : PendingBodies())
        ScriptApi::AddInternalCall(entry.name, entry.body);
}

class EngineApiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Both variables point into the temporary folder of this process before any engine code
        // starts, so settings looked up through them do not come from the user's home. The final 1
        // makes setenv replace values that are already set.
        g_Home = (TestProcessTempDir() / "home").string();
        std::filesystem::create_directories(g_Home);
        setenv("XDG_CONFIG_HOME", g_Home.c_str(), 1);
        setenv("HOME", g_Home.c_str(), 1);

        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterQualitySettingsClass();
            // Queued registrations run last, when the scene and scripting classes have already
            // been registered.
            for (void (*registrations)() : PendingRegistrations())
                registrations();
        });
        MovraEngine::RegisterMovraEngineCore();
        MovraEngine::RegisterMovraEngineMaths();
        RegisterBehaviourBindings();
        RegisterMathsBindings();
        RegisterEngineBindings();
        RegisterInputBindings();
        // Installed bodies are added after the registry's own, replacing them.
        SetModuleInternalCallRegistration(&RegisterInstalledBodies);
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        MovraManager* manager =
            dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        // The names are filled in by hand before OnAfterLoad, since no stored manager is read
        // here.
        manager->GetAssemblyNames() = {"MovraEngine.dll", kGameImage};
        manager->OnAfterLoad(0);
        // Placed in the table so that RunDelayedCalls can reach it later. The time manager below
        // gets its default values before it goes in.
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        Object* quality = ProduceObject(QualitySettings::kClassId, 0, 40, kCreateObjectDefault);
        quality->SetDefaultValues();
        SetManagerInTable(kQualitySettings, quality);
    }

    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not disturb the end of the run.
        std::error_code ignored;
        std::filesystem::remove_all(g_Home, ignored);
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new EngineApiEnvironment);
} // namespace

void InstallBodiesBeforeStart(const std::vector<InstalledBody>& bodies)
{
    for (const InstalledBody& entry : bodies)
        PendingBodies().push_back(entry);
}

void AddClassRegistrationsBeforeStart(void (*registrations)()) { PendingRegistrations().push_back(registrations); }

// The leading :: picks the native class where the managed one has the same name. A native
// behaviour is added first and the script instance is then created on it. What is returned is the
// managed instance, so callers can cast it to their script class.
tressel::Object* AddScript(MovraEngine::GameObject* gameObject, tressel::Class* scriptClass)
{
    ::GameObject* native = ScriptApi::ObjectFromManaged<::GameObject>(gameObject);
    auto* behaviour =
        static_cast<::MovraBehaviour*>(AddComponentToGameObject(*native, ::MovraBehaviour::kClassId, nullptr, nullptr));
    behaviour->CreateScriptInstance(scriptClass, nullptr);
    return behaviour->GetInstance();
}

tressel::String* Text(const char* utf8) { return tressel::NewString(utf8); }
std::string Utf8(tressel::String* text) { return tressel::StringToUtf8(text); }

void RunDelayedCalls()
{
    // Time moves on first, so that the delayed calls are checked against the new time. Both masks
    // are passed, so one call here serves the dynamic and the fixed frame rate.
    GetTimeManager().Update();
    GetDelayedCallManager().Update(kRunDynamicFrameRate | kRunFixedFrameRate);
}
} // namespace EngineApiTests

void EngineApiTest::SetUp()
{
    EngineApiTests::g_Console.clear();
    SetConsoleOutputHook(&EngineApiTests::CaptureConsole);
}

void EngineApiTest::TearDown()
{
    // A parent takes its children with it: destroy only what is still alive.
    for (int32_t id : m_Made)
        if (::Object* object = FindObjectByInstanceId(id))
            DestroyObjectImmediately(object);
    m_Made.clear();
    // Unhooked last, so messages printed while the objects are destroyed are still captured.
    SetConsoleOutputHook(nullptr);
}

MovraEngine::GameObject* EngineApiTest::Make(const char* name)
{
    MovraEngine::GameObject* gameObject = MovraEngine::GameObject::New(name);
    m_Made.push_back(gameObject->GetInstanceID());
    return gameObject;
}

void EngineApiTest::DestroyNow(MovraEngine::Object* object)
{
    // Does nothing when the native object is already gone. The managed pointer itself must not be
    // null, as its identifier is read first.
    if (::Object* native = FindObjectByInstanceId(object->GetInstanceID()))
        DestroyObjectImmediately(native);
}

// Returns a copy, so a list taken earlier does not change when more lines arrive.
std::vector<std::string> EngineApiTest::Console() const { return EngineApiTests::g_Console; }

// Looks for the part within single lines, so text spread over two messages is not found. An empty
// part matches as soon as one line has been captured.
bool EngineApiTest::ConsoleContains(const std::string& part) const
{
    for (const std::string& line : EngineApiTests::g_Console)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

void EngineApiTest::ClearConsole() { EngineApiTests::g_Console.clear(); }
