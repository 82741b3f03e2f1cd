// movra-player --gui-trace on the demo data with the demo's tap file (the shared run of the
// gui-tap tour): the press and the release each get a GUI pass for the demo's GUI script and
// the game's start behaviour, and the mouse-up far away that ends every touch reads as ignored;
// each layout event prints the laid-out trees. Without the option (scripts/run.sh's run) no
// pass is printed.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../../../Classes/DemoTour.h"

namespace
{
std::string ReadExpectedText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(GUITracePlayer, TheTapFileGivesPressAndReleasePassesForTheStartBehaviour)
{
    const std::string missing = DemoTour::Missing("gui-tap");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string text = DemoTour::Output("gui-tap");
    for (const char* line :
         {// The demo's GUI script's button takes the press (it becomes the hot control) and the release.
             "frame 58: gui down at (60, 152) reads down, sent to DemoGui, EventInput, GameMain, used by DemoGui, hot ",
             "frame 59: gui up at (60, 152) reads up, sent to DemoGui, EventInput, GameMain, used by DemoGui, hot 0, "
             "keyboard 0\n",
             "frame 59: gui up at (3.4028235e38, 3.4028235e38) reads ignore, sent to DemoGui, EventInput, GameMain, used by "
             "none, "
             "hot 0, keyboard 0\n",
             "frame 59: gui repaint at (3.4028235e38, 3.4028235e38) reads repaint, sent to DemoGui, EventInput, GameMain"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Plain moves get no pass.
    EXPECT_EQ(text.find(": gui move"), std::string::npos);
    // Every layout event prints the laid-out trees: the demo's window as stored beside this file.
    const std::string tree = ReadExpectedText(std::string(MOVRA_SOURCE_DIR) +
                                              "/tests/Runtime/IMGUI/Player/demo_gui_layout_expected.txt");
    ASSERT_FALSE(tree.empty());
    EXPECT_NE(text.find(tree), std::string::npos) << tree << "\n" << text;
    EXPECT_NE(text.find("frame 30: gui layout of DemoGui\n"), std::string::npos);
}

TEST(GUITracePlayer, WithoutTheOptionNoPassIsPrinted)
{
    const std::string missing = DemoTour::Missing("demo");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string text = DemoTour::Output("demo");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find(": gui "), std::string::npos);
}
