// The device demo in scripts/run.sh's run of the real player: the battery report and the
// network kind from "TKUtil", the click through GameLib's sound members and the 200 x 100 PNG
// capture of the screen's corner.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/Classes/DemoTour.h"

TEST(DemoDevice, BatteryNetworkClickAndCapture)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    std::ifstream in(DemoTour::Log("demo"));
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A machine without a battery reports the unknown level and state.
    EXPECT_TRUE(std::regex_search(output, std::regex("device demo: battery (-100 state 1|[0-9]+ state [1235])")))
        << output;
    EXPECT_TRUE(std::regex_search(output, std::regex("device demo: network (0|100|204)\n"))) << output;
    EXPECT_NE(output.find("device demo: quick action '' (force touch false)"), std::string::npos) << output;
    EXPECT_NE(output.find("device demo: click\n"), std::string::npos) << output;
    EXPECT_NE(output.find("device demo: capture true device_capture.png 200x100"), std::string::npos) << output;
}
