// The package step's layer order over packages made by the package tool, the native file
// bridge (reads, buffers, log levels, long paths), the Lua host bridges and the timer sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "QuarnEngine/Quarn/AFile/AFI.h"
#include "base/Logging.h"
#include "game/lua/LuaException.h"
#include "game/lua/LuaVm.h"
#include "game/lua/native/LuaHostBridge.h"
#include "game/lua/native/NativeFiles.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/frame/FrameServices.h"
#include "game/systems/boot/PreparationObject.h"
#include "game/systems/entities/TimerSet.h"
#include "platform/tressel/Runtime.h"
#include "tests/TestTempDir.h"

using namespace Game;

namespace
{
// One script log message with the type it was logged under.
struct Line
{
    std::string text;
    int type;
};
// Filled by Capture and read by Count. SetUp empties it, so counts cover the current test only.
std::vector<Line> g_Lines;
void Capture(const char* message, const char*, int type) { g_Lines.push_back({message, type}); }
int Quiet(int, const char*, va_list) { return 0; }

// Counts matching lines, not matches: a line holding the text twice adds one.
int Count(const std::string& text)
{
    int n = 0;
    for (const Line& l : g_Lines)
        n += l.text.find(text) != std::string::npos;
    return n;
}

// Gives each test its own folder, captured script logs and reset package services. Most of what it
// touches is process-wide, so TearDown has to undo whatever SetUp or a test body installed.
class SystemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tressel::Initialize("Systems Tests");
        SetScriptLogHandler(&Capture, true);
        SetConsoleOutputHook(&Quiet);
        g_Lines.clear();
        // The process id keeps parallel test processes apart, and the counter separates tests
        // within one process.
        m_Dir = TestProcessTempDir() /
                ("game_systems_tests_" + std::to_string(getpid()) + "_" + std::to_string(++s_Counter));
        std::filesystem::create_directories(m_Dir);
        FrameServices::get_Instance().ResetForTests();
    }
    void TearDown() override
    {
        // Test bodies have ended by now, so their local timer sets are already destroyed and could
        // still reach the Lua state while doing so. Packages are closed before their folder is
        // deleted below.
        LuaVmHolder::Reset();
        af_CloseAllPackages();
        af_SetLogCallback(nullptr);
        af_SetTaskLogCallback(nullptr);
        NativeFiles::PrimaryFolder.clear();
        NativeFiles::SecondaryFolder.clear();
        SetScriptLogHandler(nullptr, false);
        SetConsoleOutputHook(nullptr);
        // With an error code the removal reports failure without throwing, so a leftover file
        // can't fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    // A package at folder/name holding the files.
    void Pack(const std::filesystem::path& package, const std::map<std::string, std::string>& files)
    {
        // All packages are built from the same source folder. It is emptied first, or files of the
        // previous package would end up in this one.
        std::filesystem::path src = m_Dir / "src";
        std::filesystem::remove_all(src);
        for (const auto& [name, text] : files)
        {
            // A file name may contain subfolders, so the parent is created for each file.
            std::filesystem::create_directories((src / name).parent_path());
            std::ofstream(src / name, std::ios::binary) << text;
        }
        std::filesystem::create_directories(package.parent_path());
        // The package must be made with the key selector that the code opening it uses. The single
        // quotes keep paths with spaces in one argument.
        std::string cmd = std::string("'") + AFPACK_PATH + "' --key " + std::to_string(FrameServices::kPackageKeySelector) + " create '" + package.string() + "' '" + src.string() +
                          "' > /dev/null 2>&1";
        // A fatal assertion in a helper leaves only the helper: the calling test is marked failed
        // but carries on.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // The marker text lets a test tell a missing file from an empty one, which reads as an empty
    // string.
    std::string Read(const std::string& path)
    {
        std::vector<unsigned char> bytes;
        if (!NativeFiles::ReadPackageBytes(path, bytes))
            return "(none)";
        return std::string(bytes.begin(), bytes.end());
    }
    std::filesystem::path m_Dir;
    static inline int s_Counter = 0;
};

// Both folders hold a lua package with its own main.lua, so the shared name shows which layer
// wins, and the names found in one package only show that the other layer is still searched.
TEST_F(SystemsTest, PackageStepOpensIntoLayersInOrder)
{
    const std::filesystem::path root = m_Dir / "root", streaming = m_Dir / "streaming";
    Pack(root / "lua.pck", {{"main.lua", "from data root"}, {"only_root.lua", "root"}});
    Pack(streaming / "lua.pck", {{"main.lua", "from streaming"}, {"only_streaming.lua", "streaming"}});
    Pack(streaming / "configs.pck", {{"a.txt", "config"}});
    NativeFiles::PrimaryFolder = (root / "primary").string();
    NativeFiles::SecondaryFolder = (root / "secondary").string();
    int progress = 0;
    // Only lua and configs packages exist here, yet the expected progress covers the whole package
    // table: a step is counted whether or not its package is there.
    PackageStartupArgs args{root.string(), streaming.string(), true, [&] { ++progress; }};
    ASSERT_TRUE(FrameServices::get_Instance().RunPackageStartup(args));
    // One step per layer, then one per package open (three layers per package).
    EXPECT_EQ(progress, 5 + 3 * FrameServices::kPackageCount);
    EXPECT_EQ(Read("lua/main.lua"), "from data root") << "layer 2 wins over layer 3";
    EXPECT_EQ(Read("lua/only_streaming.lua"), "streaming");
    EXPECT_EQ(Read("lua/only_root.lua"), "root");
    EXPECT_EQ(Read("configs/a.txt"), "config");
    EXPECT_FALSE(FrameServices::get_Instance().PackageLayer1Used());
    EXPECT_EQ(Count("Packages opened"), 1);
}

// The streaming folder holds a lua package, but with the skip flag false that is not enough. The
// data root exists and is empty, so the missing package is what stops the step, and it is reported
// once.
TEST_F(SystemsTest, PackageStepFailsWithoutPackagesInTheDataRootUnlessSkipPatch)
{
    const std::filesystem::path root = m_Dir / "root", streaming = m_Dir / "streaming";
    Pack(streaming / "lua.pck", {{"main.lua", "x"}});
    std::filesystem::create_directories(root);
    PackageStartupArgs args{root.string(), streaming.string(), false, nullptr};
    EXPECT_FALSE(FrameServices::get_Instance().RunPackageStartup(args));
    EXPECT_EQ(Count("Package could not be opened from the data root: lua.pck"), 1);
}

// Text from the file module's own callback, kept apart from the script log lines. The fixture
// doesn't clear it, so a test that uses it must do so itself.
std::vector<std::string> g_FileLog;
void CaptureFileLog(int, const char* text) { g_FileLog.push_back(text); }
int CountFileLog(const std::string& text)
{
    int n = 0;
    for (const std::string& line : g_FileLog)
        n += line.find(text) != std::string::npos;
    return n;
}

// With skip_patch the data root is asked only for the packages it holds: a run whose packages
// are all in the streaming folder reports no failed open. A package that is nowhere is still
// reported (its streaming open fails), and so is a broken one in the data root.
TEST_F(SystemsTest, WithSkipPatchTheDataRootIsAskedOnlyForThePackagesItHolds)
{
    const std::filesystem::path root = m_Dir / "root", streaming = m_Dir / "streaming";
    // Every package in the table except tasks goes into the streaming folder, each with its folder
    // name as content, so that a read shows which package answered.
    for (const PackageTableRow& row : FrameServices::kPackageTable)
        if (std::string(row.packagePath) != "tasks.pck")
            Pack(streaming / row.packagePath, {{"a.txt", row.folder}});
    Pack(root / "lua.pck", {{"main.lua", "from data root"}});
    std::filesystem::create_directories(root);
    // The file exists, so the data root counts as holding this package and the open is tried and
    // fails. The step still succeeds, with a good maps package in the streaming folder.
    std::ofstream(root / "maps.pck", std::ios::binary) << "not a package";
    g_FileLog.clear();
    af_SetLogCallback(&CaptureFileLog);
    PackageStartupArgs args{root.string(), streaming.string(), true, nullptr};
    ASSERT_TRUE(FrameServices::get_Instance().RunPackageStartup(args));
    EXPECT_EQ(Read("lua/main.lua"), "from data root");
    EXPECT_EQ(Read("configs/a.txt"), "configs");
    EXPECT_EQ(CountFileLog("Can not open package [tasks:tasks.pck][layer:3]"), 1);
    EXPECT_EQ(CountFileLog("Can not open package [maps:maps.pck][layer:2]"), 1) << "the broken one";
    // Nothing else failed: no data root open of a package it does not hold.
    EXPECT_EQ(CountFileLog("Can not open package"), 2);
    // The broken maps package is the only line naming layer 2, so opening the lua package there
    // left no such line.
    EXPECT_EQ(CountFileLog("[layer:2]"), 1);
}

TEST_F(SystemsTest, MissingFilesAndBuffersAreHandedBackOnce)
{
    // The counter runs for the whole process, so only differences from a starting value mean
    // anything.
    const int before = NativeFiles::FreeBufferCallCount();
    EXPECT_EQ(Read("nowhere/none.txt"), "(none)");
    EXPECT_EQ(NativeFiles::FreeBufferCallCount() - before, 1) << "a null buffer is handed back too";
    EXPECT_THROW(NativeFiles::ReadAllBytes("nowhere/none.txt"), std::runtime_error);
    EXPECT_THROW(NativeFiles::OpenPackageStream("nowhere/none.txt"), std::runtime_error);

    Pack(m_Dir / "p.pck", {{"f.txt", "hello"}});
    // The key has to be selected before the open, and must match the one Pack used.
    NativeFiles::SelectPackageKey(FrameServices::kPackageKeySelector);
    af_SetPackageLayer(0, m_Dir.string().c_str(), false);
    // The third argument becomes the path prefix: f.txt in the package is read as d/f.txt.
    ASSERT_TRUE(NativeFiles::OpenPackage(0, "p.pck", "d"));
    EXPECT_EQ(NativeFiles::ReadAllText("d/f.txt"), "hello");
    auto stream = NativeFiles::OpenPackageStream("d/f.txt");
    unsigned char buf[8] = {};
    // Eight bytes are asked for and five exist, so a short read returns the actual count.
    EXPECT_EQ(stream->Read(buf, 8), 5);
    // Disposing twice and then destroying the stream must hand its buffer back once; a second
    // return would free the same memory again.
    const int beforeDispose = NativeFiles::FreeBufferCallCount();
    stream->Dispose();
    stream->Dispose();
    stream.reset();
    EXPECT_EQ(NativeFiles::FreeBufferCallCount() - beforeDispose, 1);
}

TEST_F(SystemsTest, DiskReadsRefuseDirectoriesAndLongPaths)
{
    unsigned char* buffer = nullptr;
    // Starting from -1 shows that a failed read writes its outputs, a null buffer and size 0,
    // instead of leaving them as they were.
    int32_t size = -1;
    EXPECT_FALSE(NativeFiles::ReadDiskFile(m_Dir.string(), buffer, size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
    std::ofstream(m_Dir / "f.bin") << "abc";
    ASSERT_TRUE(NativeFiles::ReadDiskFile((m_Dir / "f.bin").string(), buffer, size));
    EXPECT_EQ(size, 3);
    // A successful read passes ownership of the buffer to the caller.
    NativeFiles::FreeBuffer(buffer);
    // The limit is exclusive: a path of exactly kMaxNativePath characters is refused, and dropping
    // one character makes it acceptable.
    const std::string longPath(NativeFiles::kMaxNativePath, 'a');
    EXPECT_FALSE(NativeFiles::IsPathAccepted(longPath));
    EXPECT_TRUE(NativeFiles::IsPathAccepted(longPath.substr(1)));
    EXPECT_FALSE(NativeFiles::ReadDiskFile(longPath, buffer, size));
    EXPECT_FALSE(NativeFiles::OpenPackage(0, longPath, "x"));
    EXPECT_EQ(NativeFiles::ConvertGifToPng("x.gif"), 1);
}

TEST_F(SystemsTest, NativePathsKeepTheirBytesAndOneZero)
{
    // Six bytes go in, since each accented letter takes two in UTF-8, and the closing zero makes
    // seven.
    std::vector<char> native = NativeFiles::ToNativePath("d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(native.size(), 7u);
    EXPECT_EQ(native.back(), '\0');
    // Plain char may be signed, in which case 0xC3 would compare as a negative number without the
    // cast.
    EXPECT_EQ(static_cast<unsigned char>(native[1]), 0xC3);
}

TEST_F(SystemsTest, NativeLogLevels)
{
    // Levels 0, 1 and 4 share log type 0, while 2 and 3 keep their own number. Values outside 0 to
    // 4, here 5 and -1, produce no line at all.
    struct Row
    {
        int level;
        int type; // -1: dropped
    } rows[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 0}, {5, -1}, {-1, -1}};
    for (const Row& r : rows)
    {
        g_Lines.clear();
        NativeLogBridge::OnFileModuleLog(r.level, "native line");
        if (r.type < 0)
            EXPECT_TRUE(g_Lines.empty()) << r.level;
        else
        {
            ASSERT_EQ(g_Lines.size(), 1u) << r.level;
            EXPECT_EQ(g_Lines[0].type, r.type) << r.level;
        }
    }
    g_Lines.clear();
    // A null message still gives a line, with a placeholder text, so the event isn't lost.
    NativeLogBridge::OnFileModuleLog(3, nullptr);
    NativeLogBridge::OnTaskLog("task says");
    ASSERT_EQ(g_Lines.size(), 2u);
    EXPECT_EQ(g_Lines[0].text, "(no text)");
    EXPECT_EQ(g_Lines[1].type, 0);
}

// The enabled source is passed as a plain function, which can't capture locals, so the flag lives
// at namespace scope.
bool g_ProfilerEnabled = false;
int g_Notified = 0;
bool EnabledFlag() { return g_ProfilerEnabled; }

TEST_F(SystemsTest, ProfilerIsOffWithoutTheFlagAndRefusesBadPorts)
{
    LuaProfiler& profiler = LuaProfiler::get_Instance();
    profiler.ResetForTests();
    g_Notified = 0;
    ProfilerLuaHooks hooks;
    hooks.notifyRunning = [](bool) { ++g_Notified; };
    LuaProfiler::SetLuaHooks(hooks);
    LuaProfiler::SetEnabledSource(&EnabledFlag);
    g_ProfilerEnabled = false;
    // The port is valid here, so the refusal comes from the flag alone.
    EXPECT_FALSE(profiler.Start(true, 9066));
    g_ProfilerEnabled = true;
    // The flag is now on, so these are refused for their port: the values sit on both sides of the
    // range 1 to 65535.
    for (int32_t port : {0, -1, 65536, 70000})
        EXPECT_FALSE(profiler.Start(true, port)) << port;
    EXPECT_FALSE(profiler.IsRunning());
    profiler.Stop(); // the first "not running" repeats nothing
    EXPECT_EQ(g_Notified, 0);
    // Source and hooks are static and would otherwise carry over into later tests.
    LuaProfiler::SetEnabledSource(nullptr);
    LuaProfiler::SetLuaHooks({});
}

// With no bitmap loaded there is nothing to block a position, so even negative and far away
// coordinates count as walkable.
TEST_F(SystemsTest, WalkMapWithoutABitmapAnswersTrue)
{
    EXPECT_TRUE(WalkMap::IsWalkable(0.0f, 0.0f));
    EXPECT_TRUE(WalkMap::IsWalkable(-1000.0f, 5000.0f));
    EXPECT_FALSE(LuaHost::IsVariantEnabled());
}

TEST_F(SystemsTest, TimersFireWhenDueRepeatAndReleaseTheirReferences)
{
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    lua_State* L = LuaVmHolder::Get()->L;
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("hits = {} function cb(arg) hits[#hits + 1] = tostring(arg) end"));
    // luaL_ref pops the value and stores it under a new registry reference. Each timer thus gets a
    // reference of its own, and releasing one leaves the other's callback in place.
    auto ref = [&](const char* global) {
        lua_getglobal(L, global);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    TimerSet set;
    const int owner = 0;
    set.SetOwner(&owner); // the report covers sets with owners
    // The scheduled count spans all sets, so it is compared with its value before the adds.
    const int32_t base = TimerSet::ScheduledCount();
    lua_pushstring(L, "once");
    const int32_t argRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int32_t once = set.Add(false, ref("cb"), argRef, 1.0f, 0.0);
    // With -2 as the argument reference the callback receives nil, which the script's tostring
    // turns into text that can be stored in the table.
    const int32_t again = set.Add(true, ref("cb"), -2, 0.5f, 0.0);
    EXPECT_EQ(again, once + 1);
    EXPECT_EQ(TimerSet::ScheduledCount() - base, 2);
    // Tick takes the current time, not the time passed. At 0.4 nothing is due, at 0.5 the
    // repeating timer fires, and at 1.0 both do, the one-shot first. That gives nil, once, nil,
    // and leaves only the repeating timer pending.
    set.Tick(0.4);
    set.Tick(0.5);
    set.Tick(1.0);
    EXPECT_EQ(set.PendingCount(), 1);
    EXPECT_EQ(TimerSet::ScheduledCount() - base, 1);
    lua_getglobal(L, "hits");
    std::string hits;
    // Lua arrays start at 1, so the loop includes the length itself. Each element is popped before
    // the next is read, which keeps the table at the top of the stack.
    for (size_t i = 1; i <= lua_objlen(L, -1); ++i)
    {
        lua_rawgeti(L, -1, static_cast<int>(i));
        hits += std::string(lua_tostring(L, -1)) + ",";
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    EXPECT_EQ(hits, "nil,once,nil,");
    EXPECT_TRUE(set.Rearm(again, 5.0));
    set.Tick(5.4);
    // The repeating timer is still present after the rearm and can be cancelled. The second cancel
    // finds nothing and says so.
    EXPECT_TRUE(set.Cancel(again));
    EXPECT_FALSE(set.Cancel(again));
    EXPECT_EQ(TimerSet::ScheduledCount(), base);
    EXPECT_NE(TimerSet::Report().find("0 pending"), std::string::npos);
    // A callback reference of -1 is rejected when the timer is added, not when it would fire.
    EXPECT_THROW(set.Add(false, -1, -2, 1.0f, 0.0), tressel::ManagedException);
}

// The failing callback is added first and both are due in the same tick, so the good one counts to
// 1 only if the error doesn't end the loop.
TEST_F(SystemsTest, TimerCallbackErrorIsLoggedAndTheTickGoesOn)
{
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    lua_State* L = LuaVmHolder::Get()->L;
    ASSERT_TRUE(LuaVmHolder::Get()->RunChunk("n = 0 function bad() error('timer broke') end function good() n = n + 1 end"));
    TimerSet set;
    lua_getglobal(L, "bad");
    set.Add(false, luaL_ref(L, LUA_REGISTRYINDEX), -2, 0.0f, 0.0);
    lua_getglobal(L, "good");
    set.Add(false, luaL_ref(L, LUA_REGISTRYINDEX), -2, 0.0f, 0.0);
    // An error leaves its message on the Lua stack. The tick must remove it, or the stack would
    // grow with each failing callback.
    const int top = lua_gettop(L);
    set.Tick(1.0);
    EXPECT_EQ(lua_gettop(L), top);
    lua_getglobal(L, "n");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_GE(Count("timer broke"), 1);
}

TEST_F(SystemsTest, PreparationAndDeviceInfo)
{
    PreparationObject::Install(nullptr);
    EXPECT_EQ(PreparationObject::get_Instance(), nullptr);
    PreparationObject::Install(std::make_unique<PreparationObject>(2));
    // An object made with 2 keeps the routine going for two steps and ends on the third. The
    // default object's routine ends on its first step.
    auto routine = PreparationObject::get_Instance()->Prepare();
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_TRUE(routine->MoveNext());
    EXPECT_FALSE(routine->MoveNext());
    PreparationObject::InstallDefault();
    EXPECT_FALSE(PreparationObject::get_Instance()->Prepare()->MoveNext());

    // Whitespace and line ends around the channel name are trimmed.
    DeviceInfo::SetChannelReader([] { return std::string("  store\n"); });
    EXPECT_EQ(DeviceInfo::CurrentChannel(), "store");
    DeviceInfo::SetChannelReader(nullptr);
    // Without a reader the channel is empty: the name read a moment ago isn't kept.
    EXPECT_EQ(DeviceInfo::CurrentChannel(), "");
    EXPECT_NE(DeviceInfo::Description().find("memory:"), std::string::npos);
}
} // namespace
