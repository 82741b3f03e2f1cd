// The engine UI selectables in the demo: the engine UI tour, run to frame 135, taps toggle B,
// drags the slider's handle to three quarters and is holding "Press" down; the strip below the
// layout panel then shows the pressed tint, the sprite-swap button's disabled sprite, B's check
// instead of A's and the fill at three quarters, against its stored picture. Arrow keys move the
// selection between the widgets and return submits the button.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace EngineSelectablesStrip
{
// The strip: x 900 ... 1131, rows 374 ... 473 of the 1136 x 640 frame.
constexpr int kLeft = 900;
constexpr int kTop = 374;
constexpr int kWidth = 232;
constexpr int kHeight = 100;

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoEngineSelectables, MidPressTheStripShowsEveryWidgetsStateAndTheLogHasTheirEvents)
{
    // The tour's frame 135 is mid-press; the press ends at frame 138.
    ASSERT_EQ(DemoTour::Missing("engine-ui-tour"), "");
    const std::string text = ReadWholeFile(DemoTour::Log("engine-ui-tour"));
    const std::string screenshot = DemoTour::Frame("engine-ui-tour", 135);
    std::string error;

    // The group turns A off before B reports; the drag ends at three quarters; the held press
    // clicks once, when it ends.
    size_t from = 0;
    for (const std::string line : {"DemoEngineUI: toggle A false\n", "DemoEngineUI: toggle B true\n",
                                   "DemoEngineUI: slider 0.75\n"})
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << text;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("DemoEngineUI: slider", from), std::string::npos) << "the value stays after the drag";
    const size_t click = text.find("DemoEngineUI: button clicked (1)\n", from);
    EXPECT_NE(click, std::string::npos) << text;
    EXPECT_EQ(text.find("DemoEngineUI: button clicked", click + 1), std::string::npos) << "one click";

    golden::Image shot;
    ASSERT_TRUE(golden::ReadPng(screenshot, shot, error)) << error;
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    const golden::Image strip = golden::Crop(shot, kLeft, kTop, kWidth, kHeight);
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(strip, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/engine-ui/pressed.png",
                                    golden::KeptFolder(), mismatch))
        << mismatch;
}

TEST(DemoEngineSelectables, ArrowKeysMoveTheSelectionAndReturnSubmitsTheButton)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    const std::string keys = std::string(MOVRA_SOURCE_DIR) + "/data/demo/input/engine-ui-keys.txt";
    TestTempDir home("movra-demo-engine-keys");
    ASSERT_FALSE(home.Path().empty());
    const std::string log = home / "player.log";
    const std::string output = home / "player.out";
    std::string error;
    // The desktop answers of the input platform switch the standalone module on; only the log
    // is read, so a small screen does.
    setenv("MOVRA_UI_INPUT_PLATFORM", "desktop", 1);
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "40", "--size", "320x180",
         "--capture-framerate", "30", "--input", keys, "--log", log},
        home.Path(), output, error);
    unsetenv("MOVRA_UI_INPUT_PLATFORM");
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadWholeFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the player ended with status " << status << "\n" << ReadWholeFile(output) << text;
    size_t from = 0;
    for (const std::string line : {"DemoEngineUI: selected PressButton\n", "DemoEngineUI: selected ToggleA\n",
                                   "DemoEngineUI: selected PressButton\n", "DemoEngineUI: button clicked (1)\n"})
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << text;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("DemoEngineUI: selected SwapButton"), std::string::npos);
}
} // namespace EngineSelectablesStrip
