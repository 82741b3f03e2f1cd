/*
 * Prepares the scripting run time once for the whole test program and supplies the helpers the web
 * tests share. A global test environment registers the engine's classes and bindings, starts the
 * run time and then swaps two internal calls for recorders. Those recorders append to the lists
 * behind Releases() and LogLines(), which live as long as the process, so a test clears them
 * before it counts entries. Requests advance through WaitDone, which polls until they finish.
 * FormServer runs a Python child process, learns its port through a pipe and stops it on
 * destruction.
 */
#include "tests/scripting-api/MovraEngine/Web/WebTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Classes/WebRequest.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/WWW/WWWBindings.h"
#include "base/ThreadId.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Web/TextEncodings.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace WebTestSupport
{
namespace
{
using DestroyCall = tressel::InternalCaller<void (*)(MovraEngine::WWW*, bool)>;
// Empty until SetUp resolves the real call; CountingDestroy must not run before that.
DestroyCall g_RealDestroy(nullptr);

// Notes the call, then forwards it with the same arguments, so the native request is still
// released.
void CountingDestroy(MovraEngine::WWW* self, bool cancel)
{
    Releases().emplace_back(self, cancel);
    g_RealDestroy(self, cancel);
}

void InternalLog(int32_t level, tressel::String* message, MovraEngine::Object*)
{
    LogLines().push_back(std::to_string(level) + ":" + tressel::StringToUtf8(message));
}

// googletest runs SetUp after main has begun and before the first test. A fatal failure in it
// keeps the tests from running.
class WebEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        MovraEngine::RegisterMovraEngineWeb();
        RegisterEngineBindings();
        RegisterBehaviourBindings();
        RegisterWWWBindings();
        InstallWebRequests();
        const char* argv[] = {""};
        ASSERT_TRUE(InitScriptingRuntime(".", ".", 1, argv));
        ASSERT_NE(tressel::OpenAssembly(tressel::GetDomain(), "MovraEngine.dll"), nullptr);
        // The release and the log are watched; the release still frees the request.
        g_RealDestroy = DestroyCall::Resolve("MovraEngine.WWW::DestroyWWW");
        // Installed after the real call was resolved. In the other order the lookup would find
        // CountingDestroy, which would then call itself without end.
        tressel::AddInternalCall("MovraEngine.WWW::DestroyWWW", tressel::InternalCallOf<&CountingDestroy>());
        tressel::AddInternalCall("MovraEngine.Debug::Internal_Log", tressel::InternalCallOf<&InternalLog>());
    }
};
// Registration happens during static initialisation, before main runs the tests. googletest takes
// ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new WebEnvironment);
} // namespace

// The length comes from the string's size, so zero bytes inside the data are kept.
MovraEngine::ByteArray* Bytes(const std::string& data) { return MovraEngine::Web::NewByteArray(data.data(), data.size()); }

std::string Text(MovraEngine::ByteArray* bytes)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->Items()), bytes->length) : std::string("(null)");
}

std::string Text(tressel::String* text) { return text ? tressel::StringToUtf8(text) : std::string("(null)"); }

tressel::String* Str(const char* utf8) { return tressel::NewString(utf8); }

// Gives "Namespace.Class: message" for a managed exception and an empty string when nothing was
// raised. Other C++ exceptions pass through to the caller.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const tressel::ManagedException& exception)
    {
        tressel::Exception* object = exception.GetObject();
        return tressel::ClassFullName(object->klass) + ": " + tressel::StringToUtf8(object->message);
    }
    return std::string();
}

std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::pair<void*, bool>>& Releases()
{
    static std::vector<std::pair<void*, bool>> releases;
    return releases;
}

bool WaitDone(MovraEngine::WWW* www)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Done is checked before polling, so a finished request returns without waiting.
    while (std::chrono::steady_clock::now() < end)
    {
        if (www->get_isDone())
            return true;
        WebRequestPoll(50);
    }
    return false;
}

// The child's standard output is the write end of the pipe, and reading the number blocks until
// the server has printed its port. If the child ends without printing one, the read fails and the
// port stays 0.
FormServer::FormServer()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    m_Pid = fork();
    if (m_Pid == 0)
    {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        // The script path is relative, so the tests have to be started from the directory that
        // contains "tests".
        execl("/usr/bin/python3", "python3", "tests/scripting-api/MovraEngine/Web/fixtures/form_server.py",
               static_cast<char*>(nullptr));
        // Reached when python3 could not be started. _exit leaves at once, without running the
        // exit handlers and buffers copied from the parent.
        _exit(127);
    }
    // The parent must drop its own write end, or it would never see end of file when the child
    // dies and would block in the read.
    close(pipeFds[1]);
    FILE* out = fdopen(pipeFds[0], "r");
    if (out == nullptr || std::fscanf(out, "%d", &m_Port) != 1)
        m_Port = 0;
    if (out != nullptr)
        std::fclose(out);
}

FormServer::~FormServer()
{
    // Guards against a server that was not forked: kill with -1 would signal every process the
    // user may signal. The wait afterwards collects the child so it does not stay behind as a
    // zombie.
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
}

std::string FormServer::Url(const char* path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}
} // namespace WebTestSupport
