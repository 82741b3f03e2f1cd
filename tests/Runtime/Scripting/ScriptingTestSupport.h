// Shared set-up of the scripting tests: the object system and the run time started
// once per process, a scripting manager over the engine image and a test image,
// managed test classes, console and script-log capture, and worker threads.
#pragma once
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"

namespace ScriptingTests
{
constexpr const char* kTestImage = "ScriptingTests.dll";

// Managed classes of the engine image.
struct EngineObject : ScriptingObjectWrapper
{
    // Instance IDs of the wrappers the collector finalized.
    static std::vector<int32_t> Finalized();
    void Finalize();
};
struct EngineComponent : EngineObject
{
};
struct EngineBehaviour : EngineComponent
{
};
struct EngineMovraBehaviour : EngineBehaviour
{
};
// Its constructor asks for the native half, as the engine library's does.
struct EngineScriptableObject : EngineObject
{
    void Construct();
};
struct EngineGameObject : EngineObject
{
};
struct EngineTextAsset : EngineObject
{
};
struct AudioClip : EngineObject
{
};
// Named like a native class but not an engine object.
struct NotAnEngineMesh : tressel::Object
{
};
struct AudioMesh : EngineObject
{
};
struct MovraException : tressel::Exception
{
};
// Counterpart of a tracked native record: the record's address at byte 16.
struct TrackedState : tressel::Object
{
    void* m_Record;
};
struct TooSmallTracked : tressel::Object
{
};

// Managed classes of the test image.
struct UserScript : EngineMovraBehaviour
{
};
struct UserCamera : EngineMovraBehaviour
{
};
struct UserAsset : EngineScriptableObject
{
};

struct Pair
{
    int32_t a;
    int32_t b;
};

struct Scripted : tressel::Object
{
    int32_t value;
    static inline int32_t s_Calls = 0;
    static inline std::string s_Seen;

    static int32_t Add(int32_t a, int32_t b)
    {
        ++s_Calls;
        return a + b;
    }
    static bool IsPositive(float value) { return value > 0; }
    static tressel::String* Describe(tressel::String* text, bool flag, float number, int32_t count,
                                     tressel::Object* object);
    static void Halve(int32_t value, int32_t& half) { half = value / 2; }
    static int32_t SumPair(Pair pair) { return pair.a + pair.b; }
    static void Fail(tressel::String* message);
    static void FailDeep(tressel::String* message);
    static void FailMovra(int32_t length);
    static void Log(tressel::String* message, int32_t mode);
    static void CallInternal(tressel::String* name);
    static int32_t OneParameter(int32_t a) { return a; }
    int32_t Bump()
    {
        return ++value;
    }
};

// A handle class: owns a native record, freed by Dispose or by its finalizer.
struct NativeRecord
{
    int32_t value;
};
struct RecordHolder : tressel::Object
{
    NativeRecord* record;
    static inline int s_Finalized = 0;
    static inline int s_Freed = 0;
    static void FreeRecord(NativeRecord* record)
    {
        ++s_Freed;
        delete record;
    }
    void Dispose() { ScriptApi::ReleaseHandleRecord(record, &FreeRecord); }
    void Finalize()
    {
        ++s_Finalized;
        Dispose();
    }
};

struct Grumpy : tressel::Object
{
    void Construct();
};

enum class Tiny : int16_t
{
    A = 0,
};
struct WithEnum : tressel::Object
{
    Tiny tiny;
};

// Calls of the engine image's helpers that native code makes by name.
int CatcherRegistrations();
int ProjectFolderCalls();
std::string ProjectFolderSeen();

// The manager made by the environment.
MovraManager* Manager();
// Console text of the environment's start-up.
const std::string& StartupOutput();

class ScriptingTest : public ::testing::Test
{
public:
    struct HandledLog
    {
        std::string message;
        std::string stack;
        int logType;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    bool ConsoleContains(const std::string& part);
    std::string Console();
    void ClearConsole();

    std::vector<HandledLog> HandledLogs();

    // Objects made through Make are destroyed at the end of the test.
    ::Object* Make(int classID);
    std::vector<int32_t> m_Made;
};

// A thread that runs the tasks it is given, one at a time, each to completion.
class Worker
{
public:
    Worker();
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    void Run(std::function<void()> task);

private:
    void Loop();

    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::function<void()> m_Task;
    bool m_HasTask = false;
    bool m_Stop = false;
    std::thread m_Thread;
};

// Runs the task on a fresh attached thread, so that no managed address it touches
// stays on the calling thread's stack.
void RunAttached(const std::function<void()>& task);
// Collections with the stack below the caller cleared in between.
void FullCollection();

std::string ExceptionClassName(tressel::Object* exception);
std::string ExceptionMessage(tressel::Object* exception);
} // namespace ScriptingTests
