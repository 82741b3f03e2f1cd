/*
 * Gives each Lua test a fresh LuaVm, an empty log and its own temporary folder, and undoes all of
 * it afterwards. Engine log lines pass through a plain callback into one process-wide list, which
 * the fixture filters and clears. Scripts reach the VM either as text through Eval and Run or from
 * a package that MountPackage builds with the external tool and opens. Package key, script root
 * and hooks are global state, so tear-down must reset them or they would carry over into the next
 * test.
 */
#include "tests/game/lua/LuaTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "base/Logging.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/native/NativeFiles.h"
#include "platform/tressel/Runtime.h"
#include "tests/TestTempDir.h"

namespace LuaTest
{
namespace
{
// Kept at namespace level because the log hooks are plain function pointers and carry no fixture
// with them.
std::vector<LogLine> g_Logs;
int g_Counter = 0;

void CaptureLog(const char* message, const char*, int logType) { g_Logs.push_back({message, logType}); }
int QuietConsole(int, const char*, va_list) { return 0; }
void FileLayerLog(int, const char* text) { g_Logs.push_back({std::string("file layer: ") + text, 3}); }
} // namespace

void Fixture::SetUp()
{
    tressel::Initialize("Lua Tests");
    g_Logs.clear();
    // The handler is in place before the VM is built, and the second clear below drops what
    // construction logged, so a test starts with an empty log.
    SetScriptLogHandler(&CaptureLog, true);
    SetConsoleOutputHook(&QuietConsole);
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    g_Logs.clear();
    // The process id separates test processes running at the same time, and the counter separates
    // the tests within one process.
    m_Dir = TestProcessTempDir() /
            ("game_lua_tests_" + std::to_string(getpid()) + "_" + std::to_string(++g_Counter));
    std::filesystem::create_directories(m_Dir);
}

void Fixture::TearDown()
{
    Game::LuaVmHolder::Reset();
    Game::LuaMarshal::SetScriptRoot("");
    Game::LuaMarshal::SetEngineNullTest(nullptr);
    af_CloseAllPackages();
    af_SelectPackageKey(0);
    SetScriptLogHandler(nullptr, false);
    SetConsoleOutputHook(nullptr);
    // With an error code, remove_all reports a failure instead of throwing out of tear-down.
    std::error_code ignored;
    std::filesystem::remove_all(m_Dir, ignored);
}

std::string Fixture::Eval(const std::string& chunk)
{
    // Restoring this height at the end keeps values the test had already pushed.
    int top = lua_gettop(L());
    EXPECT_EQ(luaL_loadstring(L(), chunk.c_str()), 0) << lua_tostring(L(), -1);
    EXPECT_TRUE(Vm().PCall(0, 1)) << lua_tostring(L(), -1);
    const char* text = lua_tostring(L(), -1);
    // lua_tostring gives null for nil, booleans and tables, so chunks wrap such results in
    // tostring. The text is copied before the stack is reset, since Lua may free the string after
    // that.
    std::string result = text ? text : "(nil)";
    lua_settop(L(), top);
    return result;
}

bool Fixture::Run(const std::string& chunk) { return Vm().RunChunk(chunk); }

std::vector<LogLine> Fixture::Logs() const { return g_Logs; }

std::vector<LogLine> Fixture::LogsOfType(int type) const
{
    std::vector<LogLine> out;
    for (const LogLine& line : g_Logs)
        if (line.type == type)
            out.push_back(line);
    return out;
}

void Fixture::ClearLogs() { g_Logs.clear(); }

void Fixture::MountPackage(const std::map<std::string, std::string>& files, const std::string& folder)
{
    std::filesystem::path src = m_Dir / "src";
    for (const auto& [name, text] : files)
    {
        std::filesystem::path file = src / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    std::string package = (m_Dir / "scripts.pck").string();
    std::string cmd = "'";
    cmd += AFPACK_PATH;
    cmd += "' --key 31 create '";
    cmd += package;
    cmd += "' '";
    cmd += src.string();
    cmd += "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "the package tool could not build " << package;
    // With the sources gone, a script can only be read from the package.
    std::filesystem::remove_all(src);
    // Must be the number passed to the tool as --key above.
    af_SelectPackageKey(31);
    af_SetPackageLayer(0, m_Dir.string().c_str(), false);
    std::vector<char> name = Game::NativeFiles::ToNativePath("scripts.pck");
    std::vector<char> dir = Game::NativeFiles::ToNativePath(folder);
    // Installed only around the opening, so that the reasons for a failure appear in the assertion
    // below.
    af_SetLogCallback(&FileLayerLog);
    bool opened = af_OpenPackage(0, name.data(), int(name.size()), dir.data(), int(dir.size()));
    af_SetLogCallback(nullptr);
    std::string reports;
    for (const LogLine& line : g_Logs)
        reports += line.text + "\n";
    ASSERT_TRUE(opened) << reports;
    g_Logs.clear();
}
} // namespace LuaTest
