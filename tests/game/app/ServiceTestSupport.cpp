/*
 * Gives every service test the same starting point and removes its traces afterwards. SetUp
 * installs a fake host and a log handler and resets the static services; Frame then drives those
 * services by moving the host's clock. Messages collect in one list, which Count and Lines read. A
 * derived fixture calls this SetUp before its own work and this TearDown last, so that its own
 * steps still have the host and the log.
 */
#include "tests/game/app/ServiceTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/Logging.h"
#include "game/app/SceneUtil.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/MainThreadDispatcher.h"
#include "game/app/services/ServiceFrame.h"
#include "game/app/services/SleepRequests.h"
#include "tests/TestTempDir.h"

namespace ServiceTest
{
namespace
{
// Messages can arrive from a worker thread while the test is reading the list, so each access
// takes this lock.
std::mutex g_LogLock;
std::vector<std::string> g_ServiceLogs;
int QuietServiceConsole(int, const char*, va_list) { return 0; }
int g_TempCounter = 0;
} // namespace

void Fixture::SetUp()
{
    SetConsoleOutputHook(&QuietServiceConsole);
    {
        std::lock_guard<std::mutex> lock(g_LogLock);
        g_ServiceLogs.clear();
    }
    m_Handle = Game::SceneUtil::AddLogHandler([](const std::string& m, const std::string&, int) {
        std::lock_guard<std::mutex> lock(g_LogLock);
        g_ServiceLogs.push_back(m);
    });
    m_Host = std::make_shared<AppTest::FakeHost>();
    Game::GameHost::Set(m_Host);
    Game::ServiceFrame::ResetForTests();
    Game::MainThreadDispatcher::ResetForTests();
    Game::IdRegistry::ResetForTests();
    Game::BiLogNative::SetEntries(nullptr);
    Game::BiLogNative::ClearRecorded();
    // Comes after the resets, so that none of them can undo the mark.
    Game::ServiceFrame::MarkMainThread();
}

void Fixture::TearDown()
{
    Game::ServiceFrame::ResetForTests();
    Game::MainThreadDispatcher::ResetForTests();
    Game::IdRegistry::ResetForTests();
    Game::SceneUtil::RemoveLogHandler(m_Handle);
    Game::GameHost::Set(nullptr);
    SetConsoleOutputHook(nullptr);
}

void Fixture::Frame(double dt)
{
    // The clock moves before the tick, so work that falls due at the new time runs within this
    // same frame.
    m_Host->time += dt;
    m_Host->frame += 1;
    Game::ServiceFrame::Tick();
}

int Fixture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(g_LogLock);
    int n = 0;
    for (const std::string& line : g_ServiceLogs)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

std::vector<std::string> Fixture::Lines() const
{
    std::lock_guard<std::mutex> lock(g_LogLock);
    // Returns a copy made under the lock, so the caller can walk it while more lines arrive.
    return g_ServiceLogs;
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    // A command that could not be started looks the same as one that printed nothing; the exit
    // status is not reported either.
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string MakeTempDir(const std::string& tag)
{
    // The process id keeps parallel test runs apart and the counter keeps calls within one run
    // apart. Ids are reused by the system, so leftovers under the same name are removed first.
    std::filesystem::path dir = TestProcessTempDir() /
                                (tag + "_" + std::to_string(getpid()) + "_" + std::to_string(++g_TempCounter));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}
} // namespace ServiceTest
