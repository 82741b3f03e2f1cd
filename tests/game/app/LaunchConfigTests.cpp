// The launch configuration: fixtures written by Python's json module, typed reads and
// the lookup order of the game's text files.
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "game/app/LaunchConfig.h"
#include "tests/game/app/AppTestSupport.h"

using namespace Game;
using AppTest::Fixture;

namespace
{
class LaunchConfigTest : public Fixture
{
protected:
    // Writes launch.json with python3's json.dump of the Python literal.
    void WritePython(const std::string& literal)
    {
        const std::string path = (m_Streaming / LaunchConfig::kFileName).string();
        const std::string cmd = "python3 -c 'import json,sys; json.dump(" + literal + ", open(sys.argv[1], \"w\"))' '" +
                                path + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3 is needed for the launch fixtures: " << cmd;
        LaunchConfig::ResetForTests();
    }
};

TEST_F(LaunchConfigTest, TypedReadsOfPythonFixtures)
{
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
    EXPECT_FALSE(LaunchConfig::Has(*json, "option_number"));
    EXPECT_EQ(LaunchConfig::ReadInt("option_number", 6), 6);
}

TEST_F(LaunchConfigTest, MalformedTextYieldsDefaultsAndLogsThePosition)
{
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
    EXPECT_EQ(root, (m_DataRoot / GameFiles::kRootFolder).string());
    EXPECT_EQ(GameFiles::ReadText("table.txt").value_or(""), "streaming");
    std::filesystem::create_directories(root);
    std::ofstream(std::filesystem::path(root) / "table.txt") << "\xEF\xBB\xBFwritable";
    EXPECT_EQ(GameFiles::ReadText("table.txt").value_or(""), "writable");
    EXPECT_FALSE(GameFiles::ReadText("absent.txt"));
}
} // namespace
