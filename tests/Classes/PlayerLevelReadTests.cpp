// A start level whose file is cut short in the real player: the file's one report, then the
// run ends with status 1 before its first frame. A cut file of another level changes nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/TextCount.h"

namespace
{
namespace fs = std::filesystem;

struct LevelReadCase
{
    const char* level; // the level the player is asked to start in
    const char* file;  // the file of the demo data that is cut short
    uintmax_t keep;    // bytes kept; 0: half of the file
    int status;
};

TEST(PlayerLevelRead, AStartLevelThatCannotBeReadEndsTheRunWithStatusOne)
{
    ASSERT_TRUE(fs::is_regular_file(fs::path(MOVRA_DEMO_DATA_FOLDER) / "level1"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    const LevelReadCase cases[] = {
        {"World", "level1", 0, 1},
        {"Arena", "level0", 20, 1},   // the header itself is cut
        {"World", "level0", 0, 0},    // another level's file
    };
    for (const LevelReadCase& c : cases)
    {
        const std::string name = std::string(c.level) + " with " + c.file + " cut";
        SCOPED_TRACE(name);
        TestTempDir home("movra-level-read");
        ASSERT_FALSE(home.Path().empty());
        const fs::path data = home.Path() / "Data";
        fs::copy(MOVRA_DEMO_DATA_FOLDER, data, fs::copy_options::recursive);
        const fs::path cut = data / c.file;
        fs::resize_file(cut, c.keep > 0 ? c.keep : fs::file_size(cut) / 2);

        const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data",   data.string(), "--headless",
                                                    "--level",         c.level,    "--frames",    "3",
                                                    "--render-trace"};
        const std::string outputPath = (home.Path() / "player.out").string();
        std::string error;
        const int wait = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), outputPath, error);
        ASSERT_GE(wait, 0) << error;
        ASSERT_TRUE(WIFEXITED(wait)) << "the player ended by signal " << WTERMSIG(wait);
        std::ifstream in(outputPath, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string output = bytes.str();

        EXPECT_EQ(WEXITSTATUS(wait), c.status) << output;
        const std::string report = "/Data/" + std::string(c.file) + "' could not be read: the header's file size ";
        if (c.status != 0)
        {
            EXPECT_EQ(CountOf(output, report), 1u) << output;
            EXPECT_EQ(CountOf(output, "could not be read"), 1u) << output;
            EXPECT_EQ(output.find("render-trace frame"), std::string::npos) << "ended before the first frame\n"
                                                                           << output;
        }
        else
        {
            EXPECT_EQ(CountOf(output, "could not be read"), 0u) << output;
            EXPECT_NE(output.find("render-trace frame 2 "), std::string::npos) << output;
        }
    }
}
} // namespace
