// The launch configuration: fixtures written by Python's json module, typed reads, the
// lookup order of the game's text files and the scripts' view of them.
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/app/LaunchConfig.h"
#include "game/lua/LuaVm.h"
#include "tests/game/app/AppTestSupport.h"

using namespace Game;
using AppTest::Fixture;

namespace
{
// Each test puts its files into m_Streaming or m_DataRoot, directories that come from Fixture, and
// then reads them through the static functions of LaunchConfig and GameFiles. Log output is
// examined with Find, whose result is 0 or more when the text was logged.
class LaunchConfigTest : public Fixture
{
protected:
    // Writes launch.json with python3's json.dump of the Python literal.
    void WritePython(const std::string& literal)
    {
        const std::string path = (m_Streaming / LaunchConfig::kFileName).string();
        // The literal stands inside a single-quoted shell argument, so it may hold double quotes
        // but no single quote. Python spelling applies: True is written to the file as true and
        // None as null.
        const std::string cmd = "python3 -c 'import json,sys; json.dump(" + literal + ", open(sys.argv[1], \"w\"))' '" +
                                path + "'";
        // A failing ASSERT leaves only this helper, not the calling test, which then goes on
        // without the fixture.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 is needed for the launch fixtures: " << cmd;
        LaunchConfig::ResetForTests();
    }
};

TEST_F(LaunchConfigTest, TypedReadsOfPythonFixtures)
{
    // Reads are strict about the JSON type. json.dump keeps the fraction of 5.0, so it parses as a
    // double; 4294967296 is 2 to the 32nd and does not fit an int; the text "true" counts as a
    // bool but not as a number; and neither "yes" nor 1 is a true bool.
    WritePython("{\"log_threshold\": 5.0, \"option_number\": 4, \"skip_patch\": \"true\", \"option_a\": True, "
                "\"option_b\": \"yes\", \"option_d\": 1, \"big\": 4294967296}");
    EXPECT_EQ(LaunchConfig::ReadInt("log_threshold", 3), 3) << "5.0 is a double: the default applies";
    EXPECT_EQ(LaunchConfig::ReadInt("option_number", 0), 4);
    EXPECT_EQ(LaunchConfig::ReadInt("big", -1), -1) << "a long is not an int";
    EXPECT_EQ(LaunchConfig::ReadInt("skip_patch", 9), 9);
    EXPECT_TRUE(LaunchConfig::ReadBool("skip_patch")) << "the text \"true\"";
    EXPECT_TRUE(LaunchConfig::ReadBool("option_a"));
    EXPECT_FALSE(LaunchConfig::ReadBool("option_b"));
    EXPECT_FALSE(LaunchConfig::ReadBool("option_d"));
    EXPECT_FALSE(LaunchConfig::ReadBool("missing"));
    EXPECT_EQ(LaunchConfig::ReadInt("missing", 11), 11);
}

TEST_F(LaunchConfigTest, NullMemberCountsAsMissing)
{
    WritePython("{\"option_number\": None}");
    auto json = LaunchConfig::Parse();
    ASSERT_TRUE(json);
    // The key is in the file, but with the value null, and Has must treat that like an absent key
    // so that the caller's default of 6 is used.
    EXPECT_FALSE(LaunchConfig::Has(*json, "option_number"));
    EXPECT_EQ(LaunchConfig::ReadInt("option_number", 6), 6);
}

TEST_F(LaunchConfigTest, MalformedTextYieldsDefaultsAndLogsThePosition)
{
    // The cut-off literal makes the whole document unreadable, so each read falls back to its
    // default. The log must carry the parser's message, which names the column of the error.
    std::ofstream(m_Streaming / LaunchConfig::kFileName) << "{\"skip_patch\": tru}";
    EXPECT_FALSE(LaunchConfig::ReadBool("skip_patch"));
    EXPECT_EQ(LaunchConfig::ReadInt("log_threshold", 3), 3);
    EXPECT_GE(Find("column"), 0);
}

TEST_F(LaunchConfigTest, NumberTooLargeForAnyTypeYieldsDefaults)
{
    // Well-formed text the parser still refuses: no number type holds 1e3333.
    for (const char* text : {"{\"skip_patch\": true, \"log_threshold\": 1e3333}", "[-1e400]"})
    {
        SCOPED_TRACE(text);
        std::ofstream(m_Streaming / LaunchConfig::kFileName) << text;
        LaunchConfig::ResetForTests();
        // One bad number discards the whole document: skip_patch is true and stands before 1e3333,
        // yet the read below gives false. A double ends near 1.8e308, so -1e400 inside an array is
        // refused as well.
        EXPECT_EQ(LaunchConfig::Parse(), nullptr);
        EXPECT_FALSE(LaunchConfig::ReadBool("skip_patch"));
        EXPECT_EQ(LaunchConfig::ReadInt("log_threshold", 3), 3);
    }
    EXPECT_GE(Find("number overflow"), 0);
}

TEST_F(LaunchConfigTest, EveryReadParsesAfreshAndMissingFilesAreLookedForAgain)
{
    EXPECT_FALSE(LaunchConfig::GetText());
    EXPECT_EQ(LaunchConfig::TextOrEmpty(), "");
    WritePython("{\"option_a\": True}");
    // Taken after the fixture is written, so that only the eight reads below are counted; one
    // parse per read gives a difference of 8.
    const int before = LaunchConfig::ParseCount();
    for (int i = 0; i < 8; ++i)
        LaunchConfig::ReadBool("option_a");
    EXPECT_EQ(LaunchConfig::ParseCount() - before, 8);
}

TEST_F(LaunchConfigTest, WritableRootHidesTheStreamingFile)
{
    std::ofstream(m_Streaming / "table.txt") << "streaming";
    EXPECT_EQ(GameFiles::ReadText("table.txt").value_or(""), "streaming") << "before SetRoot";
    const std::string root = GameFiles::SetRoot(m_DataRoot.string());
    // SetRoot does not use the given directory itself but the kRootFolder below it, and returns
    // that path. It is not created here, so the next read still falls through to the streaming
    // file.
    EXPECT_EQ(root, (m_DataRoot / GameFiles::kRootFolder).string());
    EXPECT_EQ(GameFiles::ReadText("table.txt").value_or(""), "streaming");
    std::filesystem::create_directories(root);
    // The first three bytes are a UTF-8 byte order mark, which ReadText must strip. The escape
    // ends after BF because "w" is no hex digit.
    std::ofstream(std::filesystem::path(root) / "table.txt") << "\xEF\xBB\xBFwritable";
    EXPECT_EQ(GameFiles::ReadText("table.txt").value_or(""), "writable");
    EXPECT_FALSE(GameFiles::ReadText("absent.txt"));
}
// Runs a chunk in the VM and answers its one result as text ("nil" for nil).
std::string LuaResult(const std::string& chunk)
{
    lua_State* L = Game::LuaVmHolder::Get()->L;
    // Both a syntax error and a runtime error leave their message on top of the stack. It is
    // copied into a std::string before the stack is cleared, since Lua may free the text once
    // nothing refers to it.
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
    {
        std::string error = lua_tostring(L, -1);
        lua_settop(L, 0);
        return "error: " + error;
    }
    // The chunk must return a string, a number or nil: for other types lua_tostring gives a null
    // pointer, which a std::string cannot be built from.
    std::string text = lua_isnil(L, -1) ? "nil" : lua_tostring(L, -1);
    lua_settop(L, 0);
    return text;
}

TEST_F(LaunchConfigTest, ScriptsReadTextFilesInsideTheTwoFoldersOnly)
{
    // The binding is added before RegisterWrapClasses runs on the new VM, so that scripts find
    // GameFilesClass there.
    GameFiles::AddLuaBinding();
    Game::LuaVmHolder::Set(std::make_unique<Game::LuaVm>());
    Game::LuaVmHolder::Get()->RegisterWrapClasses();
    EXPECT_EQ(LuaResult("return GameFilesClass.GetRoot()"), "nil") << "before SetRoot";
    const std::string root = GameFiles::SetRoot(m_DataRoot.string());
    std::filesystem::create_directories(std::filesystem::path(root) / "sub");
    std::ofstream(std::filesystem::path(root) / "table.txt") << "writable";
    std::ofstream(std::filesystem::path(root) / "sub" / "deep.txt") << "deep";
    std::ofstream(m_Streaming / "only-streaming.txt") << "streaming \xC3\xA9";
    // What "../" would reach from the writable folder: the data root itself.
    std::ofstream(m_DataRoot / "outside.txt") << "outside";
    EXPECT_EQ(LuaResult("return GameFilesClass.GetRoot()"), root);
    EXPECT_EQ(LuaResult("return GameFilesClass.StreamingPath('a.txt')"), (m_Streaming / "a.txt").string());
    struct Case
    {
        std::string chunk;
        std::string expected;
        // Whether a refusal must be logged. "nil" alone cannot tell a missing file from a refused
        // name: 'absent.txt' and a nil argument give nil silently, while the names that climb out,
        // the absolute path, the embedded zero byte and the empty name must leave the log line.
        // 'sub/../../outside.txt' goes down one folder and up two, ending in m_DataRoot.
        bool refused;
    } cases[] = {
        {"return GameFilesClass.ReadText('table.txt')", "writable", false},
        {"return GameFilesClass.ReadText('sub/deep.txt')", "deep", false},
        {"return GameFilesClass.ReadText('only-streaming.txt')", "streaming \xC3\xA9", false},
        {"return GameFilesClass.ReadText('absent.txt')", "nil", false},
        {"return GameFilesClass.ReadText(nil)", "nil", false},
        {"return GameFilesClass.ReadText('../outside.txt')", "nil", true},
        {"return GameFilesClass.ReadText('sub/../../outside.txt')", "nil", true},
        {"return GameFilesClass.ReadText('" + (m_DataRoot / "outside.txt").string() + "')", "nil", true},
        {"return GameFilesClass.ReadText('table.txt\\0.x')", "nil", true},
        {"return GameFilesClass.ReadText('')", "nil", true},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, or the line of an earlier refusal would be found again.
        ClearLogs();
        EXPECT_EQ(LuaResult(c.chunk), c.expected) << c.chunk;
        EXPECT_EQ(Find("refused a name outside the data folders") >= 0, c.refused) << c.chunk;
    }
    Game::LuaVmHolder::Reset();
}
} // namespace
