// The engine UI graphics in the demo: with --canvas-trace the player lists what the column's
// canvas hands over (the pictures under one and two masks drawing with stencil copies), and the
// tap on the round icon's centre answers once while the tap on its transparent corner answers
// nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"
#include "tests/TextCount.h"

namespace
{
std::string ReadGraphicsRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoEngineGraphics, TheColumnsCanvasIsTracedAndOnlyTheIconsOpaqueCentreTakesTheTap)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-engine-graphics");
    ASSERT_FALSE(home.Path().empty());
    const std::string log = home / "player.log";
    const std::string output = home / "player.out";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "30", "--canvas-trace", "--log", log},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadGraphicsRunFile(log);
    const std::string printed = ReadGraphicsRunFile(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the player ended with status " << status << "\n" << printed << text;

    const size_t canvas = printed.find("canvas 'EngineGraphics' rebuilt\n");
    ASSERT_NE(canvas, std::string::npos) << printed;
    const size_t next = printed.find("canvas '", canvas + 1);
    const std::string runs = printed.substr(canvas, next == std::string::npos ? std::string::npos : next - canvas);
    // The picture under the outer mask, and the landscape under both.
    EXPECT_NE(runs.find("material 'Stencil Id:1, Op:3 (Default UI Material)'"), std::string::npos) << runs;
    EXPECT_NE(runs.find("material 'Stencil Id:3, Op:3 (Default UI Material)'"), std::string::npos) << runs;
    EXPECT_NE(runs.find("material 'Mask Material (Default UI Material)'"), std::string::npos) << runs;
    EXPECT_EQ(CountOf(text, "DemoEngineUI: icon clicked\n"), 1u) << text;
    EXPECT_EQ(text.find("DemoEngineUI: Icon is missing"), std::string::npos);
}
} // namespace
