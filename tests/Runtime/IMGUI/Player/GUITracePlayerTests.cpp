// movra-player --gui-trace on the demo data with the demo's tap file: the press and the
// release each get a GUI pass for the demo's GUI script and the game's start behaviour, and
// the mouse-up far away that ends every touch reads as ignored; each layout event prints the
// laid-out trees.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../../../Classes/DemoPlayerRun.h"
#include "../../../TestTempDir.h"

namespace
{
std::string ReadPlayerOutput(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(GUITracePlayer, TheTapFileGivesPressAndReleasePassesForTheStartBehaviour)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-gui-trace");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string tapFile = std::string(MOVRA_SOURCE_DIR) + "/data/demo/input/gui-tap.txt";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "64", "--capture-framerate",
            "30", "--input", tapFile, "--gui-trace"},
        home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadPlayerOutput(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text;
    for (const char* line :
         {// The demo's GUI script's button takes the press (it becomes the hot control) and the release.
             "frame 60: gui down at (60, 152) reads down, sent to DemoGui, EventInput, GameMain, used by DemoGui, hot ",
             "frame 61: gui up at (60, 152) reads up, sent to DemoGui, EventInput, GameMain, used by DemoGui, hot 0, "
             "keyboard 0\n",
             "frame 61: gui up at (3.4028235e38, 3.4028235e38) reads ignore, sent to DemoGui, EventInput, GameMain, used by "
             "none, "
             "hot 0, keyboard 0\n",
             "frame 61: gui repaint at (3.4028235e38, 3.4028235e38) reads repaint, sent to DemoGui, EventInput, GameMain"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Plain moves get no pass.
    EXPECT_EQ(text.find(": gui move"), std::string::npos);
    // Every layout event prints the laid-out trees: the demo's window as stored beside this file.
    const std::string tree = ReadPlayerOutput(std::string(MOVRA_SOURCE_DIR) +
                                              "/tests/Runtime/IMGUI/Player/demo_gui_layout_expected.txt");
    ASSERT_FALSE(tree.empty());
    EXPECT_NE(text.find(tree), std::string::npos) << tree << "\n" << text;
    EXPECT_NE(text.find("frame 30: gui layout of DemoGui\n"), std::string::npos);
}

TEST(GUITracePlayer, WithoutTheOptionNoPassIsPrinted)
{
    TestTempDir home("movra-gui-quiet");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "3"}, home.Path(), output,
        error);
    ASSERT_NE(status, -1) << error;
    EXPECT_EQ(ReadPlayerOutput(output).find(": gui "), std::string::npos);
}
