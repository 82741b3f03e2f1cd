// The HUD's rich-text notice in the real player: the link tapped from an input file reaches
// main.lua, the floating texts, digit row and popup report themselves, and a crop of the
// notice's clipped panel against the stored picture (the demo pictures' tolerance,
// MOVRA_UPDATE_GOLDEN=1 writes it).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace notice_player_test
{
constexpr int kFrames = 110;

TEST(DemoHudNotice, TheTappedLinkReachesLuaAndTheNoticeDrawsInItsClip)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-hud-notice");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out", log = home / "player.log", shot = home / "shot.png";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames",
                                           std::to_string(kFrames), "--capture-framerate", "30", "--input",
                                           MOVRA_SOURCE_DIR "/data/demo/input/notice-link.txt", "--log", log,
                                           "--screenshot", shot},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;

    std::vector<std::string> lines;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    auto count = [&](const std::string& text)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count("[Lua] notice link: shop"), 1) << "one tap, one link";
    EXPECT_EQ(count("DemoHudNotice: notice 200 x 92 in its panel, scrolled by 0, link shop at 756, 211"), 1);
    EXPECT_EQ(count("DemoHudNotice: atlas digits shown, descriptor popup shown"), 1);
    EXPECT_EQ(count("DemoHudFloat: +5, +7 and -3 float up as +12 and -3"), 1);
    EXPECT_EQ(count("Rich text:"), 0) << "no face, atlas or image of the notice is missing";

    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    // The notice's clipped panel (x 705 to 891, y 132 to 230) with a pixel around it.
    const golden::Image crop = golden::Crop(frame, 704, 131, 188, 100);
    ASSERT_EQ(crop.width, 188) << "the frame is " << frame.width << " x " << frame.height;
    const std::string cropGolden = MOVRA_SOURCE_DIR "/tests/game/rich-text/kit/player/hud-notice.png";
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(crop, cropGolden, golden::KeptFolder(), mismatch)) << mismatch;
}
} // namespace notice_player_test
