// The demo crate's procedural bricks across two runs of the player with the same user folders:
// the first generates them on the processing thread and fills the asset cache, the second
// reads every output from the cache and computes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadWholeText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The log of one headless run of 120 frames, on a small screen: only the log is read.
std::string RunDemo(const TestTempDir& home, const std::string& name)
{
    const std::string log = home / (name + ".log");
    std::string error;
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--size", "320x180", "--frames", "120",
         "--log", log},
        home.Path(), home / (name + ".out"), error);
    EXPECT_NE(status, -1) << error;
    const std::string text = ReadWholeText(log);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
    return text;
}

// Every "%u.cache" file below the folder, and whether an "__info" file lists them.
int CountCacheFiles(const std::filesystem::path& root, bool& info)
{
    int count = 0;
    info = false;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ignored))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > 6 && name.substr(name.size() - 6) == ".cache")
        {
            ++count;
            info = info || std::filesystem::is_regular_file(entry.path().parent_path() / "__info");
        }
    }
    return count;
}
}

TEST(ProctexCacheRun, TheSecondRunReadsTheCratesBricksFromTheAssetCache)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-proctex-cache");
    ASSERT_FALSE(home.Path().empty());

    const std::string first = RunDemo(home, "first");
    EXPECT_NE(first.find("DemoProctex: frame 99, 1 procedural outputs computed"), std::string::npos) << first;
    EXPECT_NE(first.find("DemoProctex: frame 100 DemoBricks colour 0.25 0.62 0.30, rebuilding"), std::string::npos);
    bool info = false;
    EXPECT_EQ(CountCacheFiles(home.Path(), info), 1);
    EXPECT_TRUE(info) << "the cache folder lists its files";

    const std::string second = RunDemo(home, "second");
    EXPECT_NE(second.find("DemoProctex: frame 99, 0 procedural outputs computed"), std::string::npos) << second;
}
