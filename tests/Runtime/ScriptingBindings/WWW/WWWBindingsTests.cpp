// WWW bodies through the registry against a Python server on 127.0.0.1 that records the
// headers and body it receives.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/WebRequest.h"
#include "base/ThreadId.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/Web/AssetBundle.h"
#include "Runtime/Player/Web/WWW.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/Runtime/Concurrency/ErrorCapture.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"
#include "tests/Runtime/ScriptingBindings/EngineAssemblyStart.h"

namespace
{
// Global setup that runs once before the tests. AddGlobalTestEnvironment hands the heap object to
// gtest, which deletes it, so nothing here frees it. The web request function installed here is
// process-wide state that one test takes out and must put back.
class WWWEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        // Native classes are registered from inside the class system's start, then the managed
        // scripting classes and the WWW bindings. The engine assembly starts last, after
        // everything that has been registered for it.
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
            RegisterAssetBundleClass();
        });
        MovraEngine::RegisterMovraEngineScripting();
        RegisterWWWBindings();
        InstallWebRequests();
        StartEngineAssemblyForTests();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new WWWEnvironment);

// Looks an internal call up by name and invokes it. The function type is built from the deduced
// argument types, so a call site must pass exactly the types the binding takes. That is why null
// arguments are cast to ScriptingArrayPtr or ScriptingObjectPtr and an offset is written as
// int64_t(0).
template <class R, class... A>
R Call(const char* name, A... arguments)
{
    // A missing body is recorded under its name but does not stop the test, since EXPECT is not
    // fatal and the lookup on the next line still runs.
    EXPECT_TRUE(InternalCallHasBody(name)) << name;
    return tressel::InternalCaller<R (*)(A...)>::Resolve(name)(arguments...);
}

// Turns a managed exception into "Class: message" so that a test can compare kind and text in one
// string. An empty result means nothing was raised. Other C++ exceptions are not caught and fail
// the test by themselves.
template <class F>
std::string Raised(F call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return std::string(tressel::ClassName(object->klass)) + ": " + ScriptApi::StringToUtf8(object->message);
    }
    return std::string();
}

// A managed object with one native pointer field, as the managed WWW is.
ScriptingObjectPtr NewHolder()
{
    ScriptingObjectPtr holder = ScriptApi::NewObject(tressel::ClassOf<MovraEngine::AsyncOperation>());
    // Starts as null, so a test that finds null after InitWWW knows that no request was attached.
    static_cast<ManagedNativePointerHolder*>(holder)->m_Ptr = nullptr;
    return holder;
}

// Header lists are passed in this flat form: name, value, name, value. Nothing here checks that
// the count is even, which lets a test pass a name without a value.
ScriptingArrayPtr Strings(std::initializer_list<const char*> items)
{
    ScriptingArrayPtr array = ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), static_cast<int>(items.size()));
    int i = 0;
    for (const char* item : items)
        ScriptApi::SetArrayElementRef(array, i++, ScriptApi::NewString(item));
    return array;
}

// The Python recorder on 127.0.0.1; the test fails with one line when it cannot start.
class RecordServer
{
public:
    // Forks a child that becomes the Python server and reads from its standard output the port it
    // listens on. If a step fails the port stays 0, and the test has to check Port() before it
    // builds a URL.
    RecordServer()
    {
        // The process id keeps test processes that run at the same time from sharing a record. A
        // file left under the same name is removed first, so Recorded() can't return old requests.
        m_Record = (TestProcessTempDir() / ("movra-www-" + std::to_string(getpid()) + ".jsonl")).string();
        std::filesystem::remove(m_Record);
        int pipeFds[2];
        // Leaving here keeps m_Pid at -1 and m_Port at 0, so the destructor signals no process.
        if (pipe(pipeFds) != 0)
            return;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // The child's standard output becomes the write end of the pipe, which is how the port
            // number reaches the parent. The script path is relative, so the tests must run from
            // the directory that contains tests/.
            dup2(pipeFds[1], 1);
            close(pipeFds[0]);
            execlp("python3", "python3", "tests/Runtime/ScriptingBindings/WWW/fixtures/record_server.py",
                   m_Record.c_str(), static_cast<char*>(nullptr));
            // Reached when python3 can't be executed. _exit ends the child without running the
            // exit handlers or flushing the stdio buffers it copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end. Otherwise a child that dies without printing a
        // port would never produce end of file, and fscanf would block forever.
        close(pipeFds[1]);
        FILE* out = fdopen(pipeFds[0], "r");
        // Waits until the server prints its port. End of file, text that is no number and a failed
        // fork (no writer is left) all end as port 0.
        if (out == nullptr || std::fscanf(out, "%d", &m_Port) != 1)
            m_Port = 0;
        if (out != nullptr)
            std::fclose(out);
    }
    // Stops the child and reaps it before the record is removed, so the server is no longer
    // running when its file goes. The check for a positive id matters because kill with -1 would
    // signal every process it may reach.
    ~RecordServer()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
        std::filesystem::remove(m_Record);
    }
    int Port() const { return m_Port; }
    // Reads the file afresh on each call. A record that can't be opened gives an empty string, so
    // the searches for expected text fail rather than crash.
    std::string Recorded() const
    {
        std::ifstream in(m_Record);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Record;
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// Alternates between asking get_isDone and polling the web requests until the request is done or
// ten seconds have passed. The steady clock keeps a change of system time from stretching or
// cutting the wait.
bool WaitDone(ScriptingObjectPtr www)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end)
    {
        if (Call<bool>("MovraEngine.WWW::get_isDone", www))
            return true;
        WebRequestPoll(50);
    }
    return false;
}
} // namespace

// In the first row the later value of a repeated name wins, so A ends as 2, and the trailing B is
// dropped because it has no value. A line break in a name or in a value makes the build fail.
TEST(WWWBindings, HeaderMapTable)
{
    struct
    {
        std::initializer_list<const char*> flat;
        std::map<std::string, std::string> map;
        bool ok;
    } const rows[] = {
        {{"A", "1", "A", "2", "B"}, {{"A", "2"}}, true},
        {{}, {}, true},
        {{"K", "v\r\nX-Injected: 1"}, {}, false},
        {{"K\n", "v"}, {}, false},
    };
    for (const auto& row : rows)
    {
        std::map<std::string, std::string> map;
        std::string bad;
        EXPECT_EQ(WWWBindings::BuildHeaderMap(Strings(row.flat), map, bad), row.ok);
        // For a refused list the map's content is left unchecked, so callers can't rely on it
        // after a false result.
        if (row.ok)
        {
            EXPECT_EQ(map, row.map);
        }
    }
}

// Follows one request through its life: start, early read, completion, the answer, what the server
// received, and disposal.
TEST(WWWBindings, PostWithHeadersAgainstALoopbackServer)
{
    RecordServer server;
    ASSERT_GT(server.Port(), 0) << "python3 loopback recorder did not start";
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/post";
    ScriptingObjectPtr www = NewHolder();
    ScriptingArrayPtr body = ScriptApi::NewArray(tressel::ClassOf<uint8_t>(), 3);
    std::memcpy(ScriptApi::ArrayElementAddress(body, 0, 1), "xyz", 3);
    Call<void>("MovraEngine.WWW::InitWWW", www, ScriptApi::NewString(url.c_str()), body, Strings({"A", "1", "A", "2", "B"}));
    // Asking for the bytes before completion has been waited for must give an array, not null and
    // not an exception.
    ScriptingArrayPtr early = Call<ScriptingArrayPtr>("MovraEngine.WWW::get_bytes", www);
    ASSERT_NE(early, nullptr);
    ASSERT_TRUE(WaitDone(www));
    // A null error string is how success is reported, so this comes before the body is examined.
    EXPECT_EQ(Call<ScriptingStringPtr>("MovraEngine.WWW::get_error", www), nullptr);
    ScriptingArrayPtr bytes = Call<ScriptingArrayPtr>("MovraEngine.WWW::get_bytes", www);
    ASSERT_EQ(ScriptApi::ArrayLength(bytes), 5u);
    EXPECT_EQ(std::string(static_cast<const char*>(ScriptApi::ArrayElementAddress(bytes, 0, 1)), 5), "hello");
    const std::string headers =
        ScriptApi::StringToUtf8(Call<ScriptingStringPtr>("MovraEngine.WWW::get_responseHeadersString", www));
    EXPECT_NE(headers.find("X-Answer"), std::string::npos) << headers;
    const std::string recorded = server.Recorded();
    // The same header list as in the table test, now seen from the server: A arrives once with its
    // later value and the unpaired B is not sent.
    EXPECT_NE(recorded.find("\"A\": \"2\""), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("\"B\""), std::string::npos) << recorded;
    // The test passes no such header, so it is added on the way to the server. The expected value
    // is a literal and has to change together with the version that is sent.
    EXPECT_NE(recorded.find("\"X-Movra-Version\": \"2.6.3r1\""), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\"body\": \"xyz\""), std::string::npos) << recorded;
    // Disposing twice must be harmless: an exception from the second call would escape the test.
    // Any later use of the object then reports it as disposed.
    Call<void>("MovraEngine.WWW::DestroyWWW", www, false);
    Call<void>("MovraEngine.WWW::DestroyWWW", www, false);
    EXPECT_EQ(Raised([&] { Call<bool>("MovraEngine.WWW::get_isDone", www); }),
              "NullReferenceException: WWW class has already been disposed.");
}

// The refusal comes as an exception out of InitWWW itself, and the holder's pointer is still null
// afterwards, so no half-started request is left to destroy.
TEST(WWWBindings, LineBreakInAHeaderMakesNoRequest)
{
    ScriptingObjectPtr www = NewHolder();
    EXPECT_EQ(Raised([&] {
                  Call<void>("MovraEngine.WWW::InitWWW", www, ScriptApi::NewString("http://127.0.0.1:9/"),
                             static_cast<ScriptingArrayPtr>(nullptr), Strings({"X", "a\r\nEvil: 1"}));
              }),
              "ArgumentException: A request header name or value may not contain a line break");
    EXPECT_EQ(static_cast<ManagedNativePointerHolder*>(www)->m_Ptr, nullptr);
}

// The engine makes requests only through the function the shell installs; without one, InitWWW
// reports it and the managed WWW holds no request.
TEST(WWWBindings, WithoutInstalledRequestsInitReportsAndMakesNone)
{
    SetWWWCreateFunction(nullptr);
    ScriptingObjectPtr www = NewHolder();
    std::vector<std::string> reported;
    {
        // The capture lives in its own scope and its messages are moved out to reported, so it has
        // ended before the requests are installed again.
        ErrorCapture capture;
        Call<void>("MovraEngine.WWW::InitWWW", www, ScriptApi::NewString("http://127.0.0.1:9/"),
                   static_cast<ScriptingArrayPtr>(nullptr), static_cast<ScriptingArrayPtr>(nullptr));
        reported = capture.Take();
    }
    // Put back before the checks below, since the environment installs it just once and tests that
    // run later in this process need it.
    InstallWebRequests();
    EXPECT_EQ(static_cast<ManagedNativePointerHolder*>(www)->m_Ptr, nullptr);
    EXPECT_EQ(reported, std::vector<std::string>{"The request cannot start: no web requests in this program"});
    // InitWWW reports without raising, so the managed side learns of the failure at the next
    // access, with the same exception as for a disposed object.
    EXPECT_EQ(Raised([&] { Call<bool>("MovraEngine.WWW::get_isDone", www); }),
              "NullReferenceException: WWW class has already been disposed.");
}

TEST(AssetBundleBindings, RequestsAndBundlesRefuseBadInput)
{
    ScriptingObjectPtr empty = NewHolder();
    // A holder with a null native pointer and a null reference must give the same exception.
    EXPECT_EQ(Raised([&] { Call<ScriptingObjectPtr>("MovraEngine.AssetBundleCreateRequest::get_assetBundle", empty); }),
              "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([] { Call<ScriptingObjectPtr>("MovraEngine.AssetBundleCreateRequest::get_assetBundle",
                                                   static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: GetRef");
    // Missing bytes are answered with null, not with an exception, by both ways of creating a
    // bundle from memory.
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::CreateFromMemory", static_cast<ScriptingArrayPtr>(nullptr)),
              nullptr);
    EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::CreateFromMemoryImmediate",
                                       static_cast<ScriptingArrayPtr>(nullptr)),
              nullptr);
    for (const char* path : {"/etc/passwd", "relative.bundle", "/tmp/../etc/x.bundle"})
        EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::Internal_CreateFromFile", ScriptApi::NewString(path),
                                           int64_t(0)),
                  nullptr)
            << path;
    // Raised joins class and message with a colon even when the message text is empty, hence the
    // trailing space in the expected string.
    EXPECT_EQ(Raised([] { Call<bool>("MovraEngine.AssetBundle::Contains", static_cast<ScriptingObjectPtr>(nullptr),
                                     ScriptApi::NewString("a")); }),
              "NullReferenceException: ");
    EXPECT_EQ(Raised([] { Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::LoadAsync", static_cast<ScriptingObjectPtr>(nullptr),
                                                   ScriptApi::NewString("a"), static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: ");
    // A live bundle asked for an asset without a type: an argument error, not a missing object.
    auto* bundle = static_cast<AssetBundle*>(ProduceObject(AssetBundle::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(bundle, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(bundle);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Raised([&] { Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::Load", self, ScriptApi::NewString("a"),
                                                    static_cast<ScriptingObjectPtr>(nullptr)); }),
              "NullReferenceException: (null)");
    DestroyObjectNoChecks(bundle);
}

namespace
{
// Three sibling script classes, none derived from another, so asking for one can't match a record
// of the next. NotBundled never gets a record and stands for the miss.
struct BundledA : MovraEngine::ScriptableObject
{
};
struct BundledB : MovraEngine::ScriptableObject
{
};
struct NotBundled : MovraEngine::ScriptableObject
{
};
tressel::ClassDef<BundledA, MovraEngine::ScriptableObject> s_BundledA("BundleTests.dll", "BundleTests", "BundledA");
tressel::ClassDef<BundledB, MovraEngine::ScriptableObject> s_BundledB("BundleTests.dll", "BundleTests", "BundledB");
tressel::ClassDef<NotBundled, MovraEngine::ScriptableObject> s_NotBundled("BundleTests.dll", "BundleTests",
                                                                          "NotBundled");
} // namespace

// Script records under one name share their engine class: the managed class asked for picks.
TEST(AssetBundleBindings, LoadAnswersTheScriptRecordOfTheManagedClassAskedFor)
{
    auto* bundle = static_cast<AssetBundle*>(ProduceObject(AssetBundle::kClassId, 0, 40, kCreateObjectDefault));
    ASSERT_NE(bundle, nullptr);
    ScriptingObjectPtr self = GetScriptingWrapper(bundle);
    std::vector<::Object*> records;
    std::vector<ScriptingObjectPtr> wrappers;
    // Makes one record per class and files both under the same name, so the requested type alone
    // can tell them apart.
    for (ScriptingClassPtr klass : {tressel::ClassOf<BundledA>(), tressel::ClassOf<BundledB>()})
    {
        ::Object* record = ProduceObject(114, 0, 40, kCreateObjectDefault);
        ASSERT_NE(record, nullptr);
        records.push_back(record);
        // Binding a wrapper of the chosen class ties the record to that class, and keeping the
        // wrapper lets the cases compare results by identity.
        wrappers.push_back(BindScriptingWrapper(ScriptApi::NewObject(klass), record));
        AssetInfo info;
        info.asset = PPtr<::Object>(record->GetInstanceID());
        bundle->m_Container.entries.emplace_back("shared", info);
    }
    struct Case
    {
        ScriptingClassPtr klass;
        ScriptingObjectPtr found;
    } const cases[] = {
        {tressel::ClassOf<BundledA>(), wrappers[0]},
        {tressel::ClassOf<BundledB>(), wrappers[1]},
        // Both are scriptable objects: the first under the name.
        {tressel::ClassOf<MovraEngine::ScriptableObject>(), wrappers[0]},
        {tressel::ClassOf<NotBundled>(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(tressel::ClassName(c.klass));
        // The entries are stored as "shared" but asked for as "Shared", so this also needs the
        // lookup to ignore case.
        EXPECT_EQ(Call<ScriptingObjectPtr>("MovraEngine.AssetBundle::Load", self, ScriptApi::NewString("Shared"),
                                           ScriptApi::TypeObjectForClass(c.klass)),
                  c.found);
    }
    for (::Object* record : records)
        DestroyObjectNoChecks(record);
    DestroyObjectNoChecks(bundle);
}
