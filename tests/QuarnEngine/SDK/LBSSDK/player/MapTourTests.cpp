// The map tour (data/demo/input/map-tour.txt) in the real player: one location fix opens the
// map dialog of the demo's map script over the game, the panel's button and the map are
// tapped, and the script logs each event; the picture while the dialog is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing (or out of order) in\n" << text;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}
}

TEST(MapTour, ShowsTheMapAtTheFixAndReportsTheTaps)
{
    ASSERT_EQ(DemoTour::Missing("map-tour"), "");
    const std::string log = DemoTour::Output("map-tour");
    // The coordinates keep seven decimals; the button's touch goes down and up in the panel's
    // root (the map), the map's tap carries the tapped place.
    EXPECT_TRUE(InOrder(log, {"map: onInit", "map: location 39.9087220 116.3971280", "map: dialog shown, zoom 15.000000",
                              "map: onClickView locate GUI action_down 100.0000000 92.0000000",
                              "map: onClickView locate GUI action_up", "map: onClickView  Map action_down 39.90"}));
    EXPECT_EQ(log.find("lua error"), std::string::npos);

    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("map-tour", 90), shot, error)) << error;
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(shot, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/map-tour.png",
                                    golden::KeptFolder(), message))
        << message;
}
