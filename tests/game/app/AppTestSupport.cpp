/*
 * Runs GameMain without an engine by supplying a fake host, a private temporary folder and a log
 * handler that copies lines into one global list. SetUp installs these and resets the process-wide
 * state. A test then writes its scripts and launch configuration, calls Boot, and moves time
 * forward with Frame, which drives the callbacks by hand. The query methods read the same global
 * list, so they see lines from before and after a restart. TearDown undoes the set-up, starting
 * with GameMain, which goes while its host still exists.
 */
#include "tests/game/app/AppTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "base/Logging.h"
#include "game/app/LaunchConfig.h"
#include "game/app/SceneUtil.h"
#include "game/app/services/AppServices.h"
#include "game/app/services/BiLogNative.h"
#include "game/app/services/LogServices.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/boot/PreparationObject.h"
#include "platform/services/CrashReporter.h"
#include "platform/tressel/InternalCall.h"
#include "platform/tressel/Runtime.h"
#include "scripting-api/MovraEngine/Core/Input.h"
#include "tests/TestTempDir.h"

namespace AppTest
{
namespace
{
// Global so that the log handler, a lambda without captures, can reach it. It outlives each
// GameMain, which lets a restart test compare lines from both runs.
std::vector<LogLine> g_Logs;
int g_Counter = 0;
int QuietConsole(int, const char*, va_list) { return 0; }

// These values belong to the process, not to the fixture, so they would leak from one test into
// the next. SetUp and TearDown both call this; in TearDown it runs before the host is taken away.
void ResetStatics()
{
    Game::LuaLogForwarder::DestroyForTests();
    Game::FileLogger::DestroyForTests();
    Game::LuaVmHolder::Reset();
    Game::LuaMarshal::SetScriptRoot("");
    Game::FrameServices::get_Instance().Shutdown();
    Game::FrameServices::get_Instance().ResetForTests();
    Game::LaunchConfig::ResetForTests();
    Game::GameFiles::ResetForTests();
    Game::BiLogNative::ClearRecorded();
    Game::LuaProfiler::get_Instance().ResetForTests();
    Platform::CrashReporter::Reset();
    Game::AssetLoader::ResidentBundles().clear();
    Game::GameMain::restartRequested = false;
    Game::GameMain::progressStep = 0;
    Game::GameMain::statusMessage.reset();
    Game::MemorySampleLog::Samples().clear();
    af_SelectPackageKey(0);
    af_SetLogCallback(nullptr);
    af_SetTaskLogCallback(nullptr);
}
} // namespace

std::map<std::string, std::string> DemoScripts(const std::string& extra)
{
    std::map<std::string, std::string> files;
    files["main.lua"] = R"LUA(local frames = 0
printlog("main module loaded")
function StartupReady() printlog("StartupReady polled") return true end
function OnAppStart(a, b, c, n) printlog("OnAppStart " .. tostring(a) .. " " .. tostring(n) .. " skipPatch=" .. tostring(require("LaunchParams").skipPatch) .. " objects=" .. LogLib.ObjectCount()) end
function OnStartOption(f) printlog("OnStartOption " .. tostring(f)) end
function GetLuaProtocols() return {101, 202} end
function GetResidentBundles() return {"UI/Common", "Fonts"} end
function OnStartupComplete() printlog("OnStartupComplete") end
function OnUpdate(dt) frames = frames + 1 printlog(string.format("OnUpdate %d %.4f", frames, dt)) end
function OnLateUpdate(dt) printlog(string.format("OnLateUpdate %d %.4f", frames, dt)) end
function OnAppPause(p) printlog("OnAppPause " .. tostring(p)) end
)LUA" + extra;
    return files;
}

namespace
{
int32_t LocalNetworkReachability() { return 2; }
int32_t AccelerationEventCount() { return static_cast<int32_t>(EngineAccelerationEvents().size()); }
MovraEngine::AccelerationEvent AccelerationEventAt(int32_t index)
{
    // at() throws for an index outside the list; a negative index becomes a huge size_t and throws
    // too.
    const Game::AccelerationSample& s = EngineAccelerationEvents().at(static_cast<size_t>(index));
    MovraEngine::AccelerationEvent event;
    event.m_Acceleration = MovraEngine::Vector3(s.x, s.y, s.z);
    event.m_TimeDelta = s.deltaTime;
    return event;
}
// The engine reports a handheld device, as on the phones the game targets.
int32_t HandheldDeviceType() { return 1; }
} // namespace

std::vector<Game::AccelerationSample>& EngineAccelerationEvents()
{
    // The same list is returned on each call and lives until the process ends. The fixture does
    // not empty it, so a suite that adds events has to clear them itself.
    static std::vector<Game::AccelerationSample> events;
    return events;
}

void RegisterEngineStandIns()
{
    tressel::AddInternalCall("MovraEngine.Application::get_internetReachability",
                             tressel::InternalCallOf<&LocalNetworkReachability>());
    tressel::AddInternalCall("MovraEngine.Input::get_accelerationEventCount",
                             tressel::InternalCallOf<&AccelerationEventCount>());
    tressel::AddInternalCall("MovraEngine.Input::GetAccelerationEvent", tressel::InternalCallOf<&AccelerationEventAt>());
    tressel::AddInternalCall("MovraEngine.SystemInfo::get_deviceType", tressel::InternalCallOf<&HandheldDeviceType>());
}

void Fixture::SetUp()
{
    RegisterEngineStandIns();
    tressel::Initialize("App Tests");
    SetConsoleOutputHook(&QuietConsole);
    ResetStatics();
    // Cleared after the reset and before the handler is added, so a test's list starts empty.
    g_Logs.clear();
    m_CaptureHandle = Game::SceneUtil::AddLogHandler(
        [](const std::string& m, const std::string& s, int t) { g_Logs.push_back({m, s, t}); });
    // The process id keeps parallel test processes apart and the counter keeps the tests of one
    // process apart: the first test gets a folder ending in "_1".
    m_Dir = TestProcessTempDir() /
            ("game_app_tests_" + std::to_string(getpid()) + "_" + std::to_string(++g_Counter));
    m_DataRoot = m_Dir / "root";
    m_Streaming = m_Dir / "Data" / "Raw";
    // This also creates the streaming folder above it, where WriteLaunchConfig puts its file. The
    // data root is not created here.
    std::filesystem::create_directories(m_Streaming / "packages");
    m_Host = std::make_shared<FakeHost>();
    m_Host->dataPath = (m_Dir / "Data").string();
    m_Host->streamingPath = m_Streaming.string();
    m_Host->cachePath = (m_Dir / "cache").string();
    Game::GameHost::Set(m_Host);
    Game::PreparationObject::InstallDefault();
    Platform::CrashReporter::SetRecordPath((m_Dir / "crash.txt").string());
}

void Fixture::TearDown()
{
    // GameMain goes first, while the host, the log handler and the folder it may use are still in
    // place.
    m_Main.reset();
    Game::SceneUtil::RemoveLogHandler(m_CaptureHandle);
    ResetStatics();
    Game::GameHost::Set(nullptr);
    SetConsoleOutputHook(nullptr);
    // With an error code remove_all reports a failure instead of throwing, so a leftover file
    // cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(m_Dir, ignored);
}

void Fixture::PackScripts(const std::map<std::string, std::string>& files)
{
    std::filesystem::path src = m_Dir / "lua-src";
    // Removes the sources of an earlier call, which would otherwise be packed again beside the new
    // ones.
    std::filesystem::remove_all(src);
    for (const auto& [name, text] : files)
    {
        std::filesystem::path file = src / name;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the package tool reads it.
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path package = m_Streaming / "packages" / "lua.pck";
    std::filesystem::remove(package);
    // The quotes keep paths with spaces in one argument. The key selector comes from
    // FrameServices, so this command holds no second copy of the number.
    std::string cmd = std::string("'") + AFPACK_PATH + "' --key " +
                      std::to_string(Game::FrameServices::kPackageKeySelector) + " create '" + package.string() + "' '" + src.string() +
                      "' > /dev/null 2>&1";
    // A failed ASSERT leaves just this method; the calling test is marked as failed but runs on.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the package tool could not build " << package;
}

void Fixture::WriteLaunchConfig(const std::string& json)
{
    std::ofstream(m_Streaming / "launch.json", std::ios::binary) << json;
}

// The scene values have to be set before Start, which reads them. WriteLaunchConfig and
// PackScripts therefore also come before this call.
void Fixture::Boot()
{
    ++m_Boots;
    m_Main = std::make_unique<Game::GameMain>();
    m_Main->dataRoot = m_DataRoot.string();
    m_Main->secondaryRoot = "lua";
    m_Main->entryText1 = "demo";
    m_Main->entryText2 = "b";
    m_Main->entryText3 = "c";
    m_Main->entryNumber = 7;
    m_Main->keepAcrossLoads = m_KeepAcrossLoads;
    try
    {
        m_Main->Start();
    }
    catch (const std::exception& e)
    {
        // Type 4 lets a test that collects errors by type find a failed Start in the captured
        // lines.
        g_Logs.push_back({std::string("Start failed: ") + e.what(), "", 4});
    }
}

void Fixture::Frame()
{
    ++m_Host->frame;
    m_Host->time += m_Host->delta;
    // The cast drops the fraction: with the default delta of 1/30 s a frame adds 33 ms here, while
    // time grows by 33.33 ms.
    m_Host->tickMs += static_cast<int32_t>(m_Host->delta * 1000.0f);
    m_Host->labels.clear();
    m_Main->Update();
    if (m_Host->reloadRequested)
    {
        m_Host->reloadRequested = false;
        // The old GameMain is destroyed before Boot, whose assignment would otherwise build the
        // new one while the old one still lived. The rest of the frame is skipped, so the new
        // routine takes its first step in the next frame.
        m_Main.reset();
        Boot();
        return;
    }
    // The step lies between Update and LateUpdate. A start-up that ends here gets its LateUpdate
    // in this frame but its first Update in the next.
    if (m_Main->RoutineRunning())
        m_Main->StepRoutine();
    m_Main->LateUpdate();
    m_Main->OnGUI();
}

void Fixture::Frames(int n)
{
    for (int i = 0; i < n; ++i)
        Frame();
}

std::vector<LogLine> Fixture::Logs() const { return g_Logs; }

std::vector<std::string> Fixture::Messages() const
{
    std::vector<std::string> out;
    for (const LogLine& line : g_Logs)
        out.push_back(line.message);
    return out;
}

// A negative start counts as 0, and the line at the start index itself can match.
int Fixture::Find(const std::string& text, int from) const
{
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < g_Logs.size(); ++i)
        if (g_Logs[i].message.find(text) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

// Counts lines, not occurrences: a line that holds the text twice adds one.
int Fixture::Count(const std::string& text) const
{
    int n = 0;
    for (const LogLine& line : g_Logs)
        if (line.message.find(text) != std::string::npos)
            ++n;
    return n;
}

void Fixture::ClearLogs() { g_Logs.clear(); }
} // namespace AppTest
