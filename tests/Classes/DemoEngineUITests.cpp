// The engine UI library in the demo: with --event-trace the player prints the click's walk
// from EngineUI/Panel/Child up to Panel, whose event trigger answers with the stored call
// its scene data holds, back to DemoEngineUI.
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
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoEngineUI, TheTracedClickReachesThePanelsTriggerAndItsStoredCall)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-engine-ui");
    ASSERT_FALSE(home.Path().empty());
    const std::string log = home / "player.log";
    const std::string output = home / "player.out";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "30", "--event-trace", "--log", log},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadWholeFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the player ended with status " << status << "\n" << ReadWholeFile(output) << text;

    const size_t child = text.find("event-trace: PointerClickHandler on 'Child': 0 receivers\n");
    const size_t panel = text.find("event-trace: PointerClickHandler on 'Panel': 1 receivers\n");
    const size_t answered = text.find("DemoEngineUI: trigger click on Panel\n");
    ASSERT_NE(child, std::string::npos) << text;
    ASSERT_NE(panel, std::string::npos) << text;
    ASSERT_NE(answered, std::string::npos) << text;
    EXPECT_LT(child, panel);
    EXPECT_LT(panel, answered);
    EXPECT_EQ(text.find("DemoEngineUI: trigger click", answered + 1), std::string::npos) << "one click, one answer";
    EXPECT_EQ(text.find("DemoEngineUI: trigger select"), std::string::npos) << "no selection was sent";
}
} // namespace
