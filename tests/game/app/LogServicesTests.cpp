// Log forwarding to Lua and the file log: levels against the threshold, lines kept before
// the scripts can take them, no recursion, bounded pending lines, write errors.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/Logging.h"
#include "game/app/AppLog.h"
#include "game/app/services/LogServices.h"
#include "game/lua/LuaVm.h"
#include "platform/services/CrashReporter.h"
#include "tests/game/app/AppTestSupport.h"

using namespace Game;
using AppTest::Fixture;

namespace
{
// A file that cannot be opened reads as an empty string, so a check that some text is absent holds
// for a missing file too.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The tests log through AppLog or call the two receivers, FileLogger and LuaLogForwarder,
// directly, and then look at the log file, the marker file, the pending lines or Lua globals.
class LogServicesTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_Main = std::make_unique<GameMain>();
        m_Main->dataRoot = m_DataRoot.string();
        // The instance pointer is borrowed and m_Main keeps the ownership. It is set before a test
        // asks for a logger, since the threshold is read from this object.
        GameMain::instance = m_Main.get();
    }
    std::string RunChunk(const std::string& chunk)
    {
        LuaVm* vm = LuaVmHolder::Get();
        // A failing chunk is reported here. The returned string is always empty, so tests read
        // their results back from Lua globals.
        EXPECT_TRUE(vm->RunChunk(chunk));
        return std::string();
    }
};

TEST_F(LogServicesTest, LevelsFollowTheLogTypes)
{
    struct Row
    {
        // Lower levels are more severe. Type 4, the exception, has level 1; error and assert share
        // level 2; warning and message follow with 3 and 4; unknown types such as 7 and -1 fall to
        // level 5.
        int type, level;
    } rows[] = {{4, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {7, 5}, {-1, 5}};
    for (const Row& r : rows)
        EXPECT_EQ(FileLogger::LevelOf(r.type), r.level) << r.type;
}

TEST_F(LogServicesTest, LogTypeAgainstThresholdTable)
{
    FileLogger& logger = FileLogger::get_Instance();
    const char* names[] = {"error", "assert", "warning", "message", "exception"};
    for (int threshold = 0; threshold <= 5; ++threshold)
    {
        // The threshold changes while the same logger lives on, so it has to be read for each
        // line. At 0 nothing is written, at 2 the error, assert and exception lines are, and from
        // 4 on all five.
        m_Main->logThreshold = threshold;
        for (int type = 0; type <= 4; ++type)
        {
            // The text holds both threshold and type, so a line written in an earlier round cannot
            // satisfy the search.
            const std::string text = "line-t" + std::to_string(threshold) + "-" + names[type];
            logger.OnLog(text, "stack", type);
            const bool written = ReadFile(logger.LogFile()).find(text) != std::string::npos;
            EXPECT_EQ(written, FileLogger::LevelOf(type) <= threshold) << text;
        }
    }
}

TEST_F(LogServicesTest, TaggedMessagesAndErrorsOnTheFile)
{
    // At threshold 3 a warning (level 3) is written and a plain message (level 4) is not. The
    // "[file]" tag carries a message past the threshold, and the empty message only has to pass
    // without trouble.
    m_Main->logThreshold = 3;
    Platform::CrashReporter::Init("app");
    FileLogger& logger = FileLogger::get_Instance();
    AppLog::Info("[file] tagged message");
    AppLog::Info("plain message");
    AppLog::Info("");
    AppLog::Warning("careful");
    EXPECT_FALSE(std::filesystem::exists(logger.MarkerFile())) << "a warning leaves no marker";
    EXPECT_EQ(Platform::CrashReporter::ReportCount(), 0);
    AppLog::Exception("it broke", "at frame 3");
    const std::string text = ReadFile(logger.LogFile());
    EXPECT_NE(text.find("[file] tagged message"), std::string::npos);
    EXPECT_EQ(text.find("plain message"), std::string::npos);
    EXPECT_NE(text.find("careful"), std::string::npos);
    EXPECT_NE(text.find("EXCEPTION it broke\nat frame 3"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(logger.MarkerFile()));
    EXPECT_EQ(Platform::CrashReporter::ReportCount(), 1);
}

TEST_F(LogServicesTest, NewStartFindsAnEmptyLogAndNoMarker)
{
    // Called for its effect: the logger has to exist before the error is logged, or no marker
    // would be left by it.
    FileLogger::get_Instance();
    AppLog::Error("first run error");
    const std::string marker = FileLogger::get_Instance().MarkerFile();
    ASSERT_TRUE(std::filesystem::exists(marker));
    // Plays the part of a program end. The next get_Instance builds a new logger, which must
    // remove the marker and start the log again with the device section.
    FileLogger::DestroyForTests();
    FileLogger& second = FileLogger::get_Instance();
    EXPECT_FALSE(std::filesystem::exists(marker));
    const std::string text = ReadFile(second.LogFile());
    EXPECT_EQ(text.find("first run error"), std::string::npos);
    EXPECT_NE(text.find("==== Device ===="), std::string::npos);
}

TEST_F(LogServicesTest, DeviceSectionCarriesNoIdentifiers)
{
    const std::string text = ReadFile(FileLogger::get_Instance().LogFile());
    // The search is for parts of words too, so a label such as "machine" would fail because it
    // contains "mac".
    for (const char* word : {"uuid", "UUID", "mac", "MAC", "identifier"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
}

TEST_F(LogServicesTest, WriteErrorGoesOnceToStandardErrorAndNeverRaises)
{
    FileLogger& logger = FileLogger::get_Instance();
    std::filesystem::remove(logger.LogFile());
    // A directory cannot be opened for writing, whatever the user's permissions are, so each write
    // from here on fails.
    std::filesystem::create_directory(logger.LogFile()); // a folder where the file was
    testing::internal::CaptureStderr();
    EXPECT_FALSE(logger.WriteLine("one"));
    AppLog::Error("two");
    EXPECT_FALSE(logger.WriteLine("three"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot be written"), std::string::npos);
    // The first and the last occurrence are the same one, so three failed writes gave a single
    // notice.
    EXPECT_EQ(err.find("cannot be written"), err.rfind("cannot be written")) << err;
}

TEST_F(LogServicesTest, LinesBeforeTheVmAreDeliveredOnceTheScriptsListen)
{
    LuaLogForwarder& forwarder = LuaLogForwarder::get_Instance();
    AppLog::Error("early error");
    AppLog::Info("early message");
    // No VM exists yet, so the lines are kept: the error's text, its stack and the message.
    ASSERT_EQ(forwarder.Pending().size(), 3u) << "an error brings its stack as a second line";
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    RunChunk("seen = {} function OnEngineLog(t, s) seen[#seen + 1] = t .. ':' .. s end");
    AppLog::Warning("late warning");
    EXPECT_TRUE(forwarder.Pending().empty());
    lua_State* L = LuaVmHolder::Get()->L;
    lua_getglobal(L, "seen");
    ASSERT_EQ(lua_objlen(L, -1), 4u);
    // Kept lines come first and in their old order, ahead of the warning that was logged after the
    // handler was defined. "0:" is the error's stack line, which is empty here.
    const char* expected[] = {"0:early error", "0:", "3:early message", "2:late warning"};
    for (int i = 0; i < 4; ++i)
    {
        // Lua arrays start at 1. Popping each value puts the table back at index -1 for the next
        // round.
        lua_rawgeti(L, -1, i + 1);
        EXPECT_STREQ(lua_tostring(L, -1), expected[i]);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TEST_F(LogServicesTest, ErrorInsideOnEngineLogDoesNotRecurse)
{
    LuaLogForwarder& forwarder = LuaLogForwarder::get_Instance();
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    RunChunk("calls = 0 function OnEngineLog(t, s) calls = calls + 1 error('handler broke') end");
    AppLog::Info("hello");
    lua_State* L = LuaVmHolder::Get()->L;
    lua_getglobal(L, "calls");
    // The handler's own failure may be logged, but that line must not be handed to the handler
    // again while it is running, or each call would cause another.
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_LE(forwarder.Pending().size(), 1u);
}

TEST_F(LogServicesTest, PendingLinesAreCapped)
{
    LuaLogForwarder& forwarder = LuaLogForwarder::get_Instance();
    for (size_t i = 0; i < LuaLogForwarder::kMaxPending + 10; ++i)
        forwarder.OnLog("line " + std::to_string(i), "", 3);
    ASSERT_EQ(forwarder.Pending().size(), LuaLogForwarder::kMaxPending);
    EXPECT_EQ(forwarder.Pending().front().second, "line 10");
}

TEST_F(LogServicesTest, DebugConsoleKeyNeedsShiftHeld)
{
    LuaLogForwarder& forwarder = LuaLogForwarder::get_Instance();
    LuaVmHolder::Set(std::make_unique<LuaVm>());
    RunChunk("presses = 0 function OnDebugConsoleKey() presses = presses + 1 end");
    m_Host->keysDown = {LuaLogForwarder::kConsoleKey};
    // The key alone must do nothing. It stays down for the second Update, where the modifier is
    // held as well, so the count ends at 1.
    forwarder.Update();
    m_Host->keysHeld = {LuaLogForwarder::kConsoleModifier};
    forwarder.Update();
    lua_State* L = LuaVmHolder::Get()->L;
    lua_getglobal(L, "presses");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
}
} // namespace
