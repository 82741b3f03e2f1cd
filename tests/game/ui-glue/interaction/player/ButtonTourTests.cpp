// The tour's presses on the HUD's event button in the real player: the tap at frame 348 sends
// the button's message and runs the trigger's list, whose delayed notification follows 10
// frames later; the press held from frame 353 shows the pressed sprite and colour, grown to
// 1.05 and moved by (2, -2), in the tour's frame 362 (against a stored crop; the demo's
// picture tolerance, MOVRA_UPDATE_GOLDEN=1 writes it). The disabled second button, the badge
// (after each of its link's sources turns on) and the ribbon log their states on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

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
                                   "DemoUI: check box", "DemoUI: global flag", "DemoUI: buttons",
                                   "DemoUI: badge"})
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
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::string log = DemoTour::Log("ui-tour");
    const std::string shot = DemoTour::Frame("ui-tour", kEndFrame);
    std::string error;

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
    // The badge's link reads the sources and target stored with it in the scene: both on.
    EXPECT_TRUE(has("DemoUI: badge hidden at frame 201")) << all;
    EXPECT_TRUE(has("DemoUI: badge shown at frame 251")) << all;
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

namespace ButtonTourTests
{
// The tour's tap on the scroll corner's chat label reaches the label's link relay, which hands
// the trade line's link to the markup's Lua link handler once; the homing pick-up that the
// markup demo starts reports its end to Lua once too.
TEST(DemoButtonTour, TheTappedChatLabelRelaysItsLinkToLua)
{
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    std::ifstream in(DemoTour::Log("ui-tour"));
    int links = 0;
    int pickups = 0;
    std::string warnings;
    for (std::string line; std::getline(in, line);)
    {
        links += line.find("[Lua] chat link: item 1001") != std::string::npos ? 1 : 0;
        pickups += line.find("[Lua] pickup ended ") != std::string::npos ? 1 : 0;
        if (line.find("UIMarkupLinkRelay: no linked") != std::string::npos)
            warnings += line + "\n";
    }
    EXPECT_EQ(links, 1) << "one tap, one link";
    EXPECT_EQ(pickups, 1);
    EXPECT_EQ(warnings, "");
}
} // namespace ButtonTourTests
