// The tour's presses on the HUD's event button in the real player: the tap at frame 350 sends
// the button's message and runs the trigger's list, whose delayed notification follows 10
// frames later; the press held from frame 355 shows the pressed sprite and colour, grown to
// 1.05 and moved by (2, -2), in the frame the run ends on (against a stored crop; the demo's
// picture tolerance, MOVRA_UPDATE_GOLDEN=1 writes it). The disabled second button, the badge
// and the ribbon log their states on the way.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace ButtonTourTests
{
constexpr int kEndFrame = 362;

std::vector<std::string> ButtonLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        for (const char* prefix : {"DemoUI: button", "DemoUI: trigger", "DemoUI: delayed", "DemoUI: SecondButton",
                                   "DemoUI: check box", "DemoUI: global flag", "DemoUI: buttons"})
            if (line.rfind(prefix, 0) == 0)
            {
                lines.push_back(line);
                break;
            }
        if (line.rfind("error: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

TEST(DemoButtonTour, TheTapIsLoggedWithItsDelayedNotifyAndTheHeldButtonDrawsPressed)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-button-tour");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string log = home / "player.log";
    const std::string shot = home / "shot.png";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames",
                                           std::to_string(kEndFrame), "--capture-framerate", "30", "--input",
                                           MOVRA_SOURCE_DIR "/data/demo/input/ui-tour.txt", "--log", log,
                                           "--screenshot", shot},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;

    const std::vector<std::string> lines = ButtonLines(log);
    auto has = [&](const std::string& pattern)
    {
        const std::regex re(pattern);
        for (const std::string& line : lines)
            if (std::regex_match(line, re))
                return true;
        return false;
    };
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_TRUE(has("DemoUI: buttons wired")) << all;
    EXPECT_TRUE(has("DemoUI: SecondButton disabled, state 3")) << all;
    EXPECT_TRUE(has("DemoUI: global flag on at frame [0-9]+, ribbon shown")) << all;
    EXPECT_TRUE(has("DemoUI: check box and second radio button on at frame 250")) << all;
    EXPECT_TRUE(has("DemoUI: button message from EventButton at frame 35[0-9]")) << all;
    EXPECT_TRUE(has("DemoUI: trigger click EventButton at frame 35[0-9]")) << all;
    EXPECT_TRUE(has("DemoUI: delayed notify at frame 36[0-9], 10 frames after the click")) << all;
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("error: ", 0), 0u) << line;

    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    // The event button (at (210, 592), 40 x 40; pressed: 42 x 42 around (212, 594)), clear of
    // its neighbours in the bottom band.
    const golden::Image crop = golden::Crop(frame, 186, 570, 48, 48);
    ASSERT_EQ(crop.width, 48) << "the frame is " << frame.width << " x " << frame.height;
    const std::string cropGolden = MOVRA_SOURCE_DIR "/tests/game/ui-glue/interaction/player/button-pressed.png";
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(crop, cropGolden, golden::KeptFolder(), mismatch)) << mismatch;
}
} // namespace ButtonTourTests
