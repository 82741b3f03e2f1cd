/*
 * Builds the world the scripting tests run in. Static objects register the managed classes of the
 * engine and test images, and a global GoogleTest environment then starts the class system and the
 * run time and loads one manager for the process. The ScriptingTest fixture redirects console and
 * script-log output into buffers for the length of a test and destroys the objects the test made.
 * Worker and RunAttached supply threads, and FullCollection gives the collector a stack without
 * stale addresses. The order in the environment's SetUp matters, since loading the manager depends
 * on the steps before it.
 */
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <cstring>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MovraBehaviour.h"
#include "Runtime/Scripting/MovraScript.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Scripting/TextAsset.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/tressel/Text.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace ScriptingTests
{
using namespace tressel;

namespace
{
// Guards g_Console and g_Handled, which the output hooks may fill from a thread other than the one
// reading them.
std::mutex g_ConsoleLock;
std::string g_Console;
std::vector<ScriptingTest::HandledLog> g_Handled;
// Written once by the environment before the first test, which is why StartupOutput can hand out a
// reference without locking.
std::string g_StartupOutput;
MovraManager* g_Manager = nullptr;

int CaptureConsole(int, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Console += VFormatString(format, args);
    return 0;
}

void RecordLog(const char* message, const char* stack, int logType)
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Handled.push_back({message, stack, logType});
}

// The engine image's managed helpers that native code calls by name.
struct StackTraceUtility : tressel::Object
{
    static inline std::string s_ProjectFolder;
    static inline int s_ProjectFolderCalls = 0;

    static String* ExtractStackTrace() { return NewString(FormatStackTrace(CaptureStack(1)).c_str()); }
    // Returns its two results through the reference parameters. The exception is cast without a
    // check, so it must really be an Exception.
    static void ExtractStringFromExceptionInternal(tressel::Object* exception, String*& message, String*& stackTrace)
    {
        Exception* e = static_cast<Exception*>(exception);
        message = NewString((ClassFullName(e->klass) + ": " + StringToUtf8(e->message)).c_str());
        stackTrace = e->stackTrace;
    }
    // Drops the "  at " of every line.
    static String* PostprocessStacktrace(String* trace, bool)
    {
        std::string text = StringToUtf8(trace);
        // Erases the five characters of the marker and searches again from the start until none is
        // left: "  at A\n  at B" becomes "A\nB". A marker in the middle of a line goes too.
        for (size_t at = text.find("  at "); at != std::string::npos; at = text.find("  at "))
            text.erase(at, 5);
        return NewString(text.c_str());
    }
    static void SetProjectFolder(String* folder)
    {
        ++s_ProjectFolderCalls;
        s_ProjectFolder = StringToUtf8(folder);
    }
};

struct UnhandledExceptionHandler : tressel::Object
{
    static inline int s_Registered = 0;
    static void RegisterUECatcher() { ++s_Registered; }
};

const char* const kEngine = "MovraEngine.dll";

// The ClassDef objects are built during static initialisation, so the classes are registered by
// the time the environment's SetUp starts the run time. The second template argument names the
// base class; where it is left out, the class here derives directly from tressel::Object.
ClassDef<EngineObject> s_Object(kEngine, "MovraEngine", "Object", [](ClassBuilder<EngineObject>& c) {
    c.Field("m_InstanceID", &EngineObject::m_InstanceID, kFieldPrivate);
    c.Field("m_CachedPtr", &EngineObject::m_CachedPtr, kFieldPrivate);
    c.Finalizer<&EngineObject::Finalize>();
});
ClassDef<EngineComponent, EngineObject> s_Component(kEngine, "MovraEngine", "Component");
ClassDef<EngineBehaviour, EngineComponent> s_Behaviour(kEngine, "MovraEngine", "Behaviour");
ClassDef<EngineMovraBehaviour, EngineBehaviour> s_MovraBehaviour(kEngine, "MovraEngine", "MovraBehaviour");
ClassDef<EngineScriptableObject, EngineObject> s_ScriptableObject(kEngine, "MovraEngine", "ScriptableObject",
                                                                  [](ClassBuilder<EngineScriptableObject>& c) {
    c.Constructor<&EngineScriptableObject::Construct>();
});
ClassDef<EngineGameObject, EngineObject> s_GameObject(kEngine, "MovraEngine", "GameObject");
ClassDef<EngineTextAsset, EngineObject> s_TextAsset(kEngine, "MovraEngine", "TextAsset");
ClassDef<AudioClip, EngineObject> s_AudioClip(kEngine, "MovraEngine.Audio", "AudioClip");
// Deliberately not an EngineObject. It has the name that native class ID 43 looks for but cannot
// serve as its class, so that ID ends up at MovraEngine.Object.
ClassDef<NotAnEngineMesh> s_Mesh(kEngine, "MovraEngine", "Mesh");
ClassDef<AudioMesh, EngineObject> s_AudioMesh(kEngine, "MovraEngine.Audio", "Mesh");
ClassDef<MovraException, Exception> s_MovraException(kEngine, "MovraEngine", "MovraException");
ClassDef<TrackedState> s_TrackedState(kEngine, "MovraEngine", "AnimationState", [](ClassBuilder<TrackedState>& c) {
    c.Field("m_Record", &TrackedState::m_Record, kFieldPrivate);
});
// Has no fields of its own, so unlike AnimationState it offers no place for a record's address.
ClassDef<TooSmallTracked> s_TooSmall(kEngine, "MovraEngine", "TooSmallTracked");
ClassDef<StackTraceUtility> s_StackTraceUtility(kEngine, "MovraEngine", "StackTraceUtility",
                                                [](ClassBuilder<StackTraceUtility>& c) {
    c.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
});
ClassDef<UnhandledExceptionHandler> s_Catcher(kEngine, "MovraEngine", "UnhandledExceptionHandler",
                                              [](ClassBuilder<UnhandledExceptionHandler>& c) {
    c.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
});

ClassDef<UserScript, EngineMovraBehaviour> s_UserScript(kTestImage, "Tests", "Script");
ClassDef<UserCamera, EngineMovraBehaviour> s_UserCamera(kTestImage, "Tests", "Camera");
ClassDef<UserAsset, EngineScriptableObject> s_UserAsset(kTestImage, "Tests", "UserAsset");
ClassDef<Scripted> s_Scripted(kTestImage, "Tests", "Scripted", [](ClassBuilder<Scripted>& c) {
    c.Field("value", &Scripted::value);
    c.Method<&Scripted::Add>("Add");
    c.Method<&Scripted::IsPositive>("IsPositive");
    c.Method<&Scripted::Describe>("Describe");
    c.Method<&Scripted::Halve>("Halve");
    c.Method<&Scripted::SumPair>("SumPair");
    c.Method<&Scripted::Fail>("Fail");
    c.Method<&Scripted::FailDeep>("FailDeep");
    c.Method<&Scripted::FailMovra>("FailMovra");
    c.Method<&Scripted::Log>("Log");
    c.Method<&Scripted::CallInternal>("CallInternal");
    c.Method<&Scripted::OneParameter>("OneParameter");
    c.Method<&Scripted::Bump>("Bump");
});
// Pair is a plain struct without an object header, hence void as its base; SumPair takes it by
// value.
ClassDef<Pair, void> s_Pair(kTestImage, "Tests", "Pair", [](ClassBuilder<Pair>& c) {
    c.Field("a", &Pair::a);
    c.Field("b", &Pair::b);
});
ClassDef<RecordHolder> s_RecordHolder(kTestImage, "Tests", "RecordHolder", [](ClassBuilder<RecordHolder>& c) {
    c.Field("record", &RecordHolder::record, kFieldPrivate);
    c.Method<&RecordHolder::Dispose>("Dispose");
    c.Finalizer<&RecordHolder::Finalize>();
});
ClassDef<Grumpy> s_Grumpy(kTestImage, "Tests", "Grumpy", [](ClassBuilder<Grumpy>& c) {
    c.Constructor<&Grumpy::Construct>();
});
ClassDef<Tiny, void> s_Tiny(kTestImage, "Tests", "Tiny");
ClassDef<WithEnum> s_WithEnum(kTestImage, "Tests", "WithEnum", [](ClassBuilder<WithEnum>& c) {
    c.Field("tiny", &WithEnum::tiny);
});

int32_t ChildCountBody() { return 7; }
InternalCallBody s_ChildCountBody("MovraEngine.Transform::get_childCount",
                                  tressel::InternalCallOf<&ChildCountBody>());
InternalCallBody s_StrayBody("MovraEngine.Nowhere::Nothing", tressel::InternalCallOf<&ChildCountBody>());

class ScriptingEnvironment : public ::testing::Environment
{
public:
    // Runs once, before the first test. The console hook goes in ahead of the class system and the
    // run time so that their messages are kept for StartupOutput.
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        SetConsoleOutputHook(&CaptureConsole);
        // The callback supplies the native classes; MovraManager must be among them for
        // ProduceObject to make one below.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterMovraManagerClass();
            RegisterTextAssetClass();
            RegisterMovraScriptClass();
            RegisterMovraBehaviourClass();
        });

        const char* argv[] = {""};
        InitScriptingRuntime("Managed", "Managed", 1, argv);
        // The cast gives null both for a failed creation and for an object of another type, so one
        // assertion covers the two.
        g_Manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        ASSERT_NE(g_Manager, nullptr);
        // The names must be set before OnAfterLoad, which opens the images from them. The empty
        // and the missing name are there on purpose, to produce null image slots between the
        // engine image and the test image.
        g_Manager->GetAssemblyNames() = {kEngine, "", "Missing.dll", kTestImage};
        g_Manager->OnAfterLoad(0);
        // The hook is taken out before the text is moved, so nothing more is added. The fixture
        // installs it again for each test.
        SetConsoleOutputHook(nullptr);
        std::lock_guard<std::mutex> guard(g_ConsoleLock);
        g_StartupOutput = g_Console;
        g_Console.clear();
    }
};

::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new ScriptingEnvironment);
} // namespace

namespace
{
// A lock of its own, so that finalizing an object does not need the console lock.
std::mutex g_FinalizedLock;
std::vector<int32_t> g_Finalized;
} // namespace

void EngineObject::Finalize()
{
    std::lock_guard<std::mutex> guard(g_FinalizedLock);
    // The list is not cleared between tests, so a test should look for its own instance ID and not
    // rely on the list's size.
    g_Finalized.push_back(m_InstanceID);
}

std::vector<int32_t> EngineObject::Finalized()
{
    std::lock_guard<std::mutex> guard(g_FinalizedLock);
    return g_Finalized;
}

void EngineScriptableObject::Construct() { CreateScriptableObjectForManaged(this); }

// Packs the arguments into one line so a test can check that each arrived intact: "a", true, 1.5,
// 3 and null give "a|1|1.50|3|null". The text is also kept in s_Seen, apart from the returned
// string.
String* Scripted::Describe(String* text, bool flag, float number, int32_t count, tressel::Object* object)
{
    s_Seen = FormatString("%s|%d|%.2f|%d|%s", StringToUtf8(text).c_str(), flag ? 1 : 0, number, count,
                          object ? ClassFullName(object->klass).c_str() : "null");
    return NewString(s_Seen.c_str());
}

void Scripted::Fail(String* message)
{
    RaiseException("System", "InvalidOperationException", "%s", StringToUtf8(message).c_str());
}

// Reaches Fail through the run time's own call path, so the exception has to cross a nested
// managed call. The instance is null because Fail is static.
void Scripted::FailDeep(String* message)
{
    tressel::Call(FindMethod(ClassOf<Scripted>(), "Fail", 1).method, nullptr, message);
}

// The length sets the size of the message: 3 gives "xxx". It must not be negative, since it is
// converted to an unsigned size.
void Scripted::FailMovra(int32_t length) { ScriptApi::RaiseMovraException("%s", std::string(length, 'x').c_str()); }

// The fixed source name and number give tests a known location to look for; the mode comes from
// the caller.
void Scripted::Log(String* message, int32_t mode)
{
    ReportLogMessage(StringToUtf8(message).c_str(), 0, "Scripted.cs", 42, mode, 0, 0);
}

// Looks the function up by name at run time and calls it at once, dropping the result. The named
// function must take no arguments and return an int32_t.
void Scripted::CallInternal(String* name)
{
    tressel::InternalCaller<int32_t (*)()>::Resolve(StringToUtf8(name).c_str())();
}

void Grumpy::Construct() { RaiseException("System", "InvalidOperationException", "not in this mood"); }

MovraManager* Manager() { return g_Manager; }

int CatcherRegistrations() { return UnhandledExceptionHandler::s_Registered; }

int ProjectFolderCalls() { return StackTraceUtility::s_ProjectFolderCalls; }

std::string ProjectFolderSeen() { return StackTraceUtility::s_ProjectFolder; }

const std::string& StartupOutput() { return g_StartupOutput; }

void ScriptingTest::SetUp()
{
    // Cleared before the hooks go in, so a test starts without text from the one before.
    ClearConsole();
    SetConsoleOutputHook(&CaptureConsole);
    SetScriptLogHandler(&RecordLog, true);
}

void ScriptingTest::TearDown()
{
    // Goes backwards, so later objects are destroyed before those they may have been built on.
    // Looking up by instance ID skips an object the test has already destroyed. The hooks are
    // still in place here, so messages from destruction do not reach the real console.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        if (::Object* object = FindObjectByInstanceId(*it))
            DestroyObjectNoChecks(object);
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
}

bool ScriptingTest::ConsoleContains(const std::string& part) { return Console().find(part) != std::string::npos; }

// Returns a copy made under the lock, so the caller can search it while other threads go on
// writing.
std::string ScriptingTest::Console()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    return g_Console;
}

void ScriptingTest::ClearConsole()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Console.clear();
    g_Handled.clear();
}

std::vector<ScriptingTest::HandledLog> ScriptingTest::HandledLogs()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    return g_Handled;
}

::Object* ScriptingTest::Make(int classID)
{
    ::Object* object = ProduceObject(classID, 0, 40, kCreateObjectDefault);
    // The ID is kept, not the pointer, because the pointer would dangle if the test destroyed the
    // object itself.
    if (object != nullptr)
        m_Made.push_back(object->GetInstanceID());
    return object;
}

// m_Thread is the last member declared, so the lock, the condition and both flags exist before
// Loop first uses them. Keep it last.
Worker::Worker() : m_Thread([this] { Loop(); }) {}

// The flag is set under the lock so that Loop cannot miss it between testing its condition and
// going to sleep. The lock is given up before the join, because Loop needs it to wake and return.
Worker::~Worker()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Stop = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

// Blocks until the task has finished. There is one task slot, so two threads must not call Run at
// the same time, and a task must not call Run on its own worker, which holds the lock while the
// task runs.
void Worker::Run(std::function<void()> task)
{
    std::unique_lock<std::mutex> guard(m_Lock);
    m_Task = std::move(task);
    m_HasTask = true;
    m_Changed.notify_all();
    // Both directions share one condition variable. The predicate keeps this wait from ending on
    // the wake-up meant for the worker.
    m_Changed.wait(guard, [this] { return !m_HasTask; });
}

void Worker::Loop()
{
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;)
    {
        m_Changed.wait(guard, [this] { return m_HasTask || m_Stop; });
        // A waiting task is tested before the stop flag, so it still runs if both are set.
        if (m_HasTask)
        {
            m_Task();
            // Destroys the task's captures on this thread before Run can return, so nothing they
            // refer to is used after the caller moves on.
            m_Task = nullptr;
            m_HasTask = false;
            m_Changed.notify_all();
        }
        else if (m_Stop)
            return;
    }
}

void RunAttached(const std::function<void()>& task)
{
    // Capturing by reference is sound because the join below ends the thread before this function
    // returns. If attaching fails, the assertion leaves the lambda, and the task is not run.
    std::thread thread([&] {
        ASSERT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr);
        task();
        ScriptApi::DetachCurrentThread();
    });
    thread.join();
}

namespace
{
// Overwrites 64 KiB of stack below the caller, where dead frames may still hold object addresses.
// It must not be inlined, or the area would become part of the caller's own frame, and the empty
// asm statement keeps the compiler from dropping a memset whose result is not read.
__attribute__((noinline)) void ClearStack()
{
    char area[64 * 1024];
    std::memset(area, 0, sizeof(area));
    asm volatile("" : : "r"(area) : "memory");
}
} // namespace

void FullCollection()
{
    // A collection can itself leave addresses on the stack, so the area is cleared before each of
    // the three rounds and once more after the last.
    for (int i = 0; i < 3; ++i)
    {
        ClearStack();
        ScriptApi::CollectGarbage();
    }
    ClearStack();
}

std::string ExceptionClassName(tressel::Object* exception)
{
    return exception ? ClassFullName(exception->klass) : std::string("<none>");
}

std::string ExceptionMessage(tressel::Object* exception)
{
    return exception ? StringToUtf8(static_cast<Exception*>(exception)->message) : std::string("<none>");
}
} // namespace ScriptingTests
