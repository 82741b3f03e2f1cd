// The "utility" module in scripts/run.sh's run of the real player: the clipboard round trip,
// the UTC date after settz and the zone put back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoTour.h"

TEST(DemoUtility, ClipboardAndZoneRoundTrips)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    std::ifstream in(DemoTour::Log("demo"));
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(output.find("utility: clipboard round trip true"), std::string::npos) << output;
    EXPECT_NE(output.find("utility: UTC offset +0000"), std::string::npos) << output;
    EXPECT_NE(output.find("utility: zone restored true"), std::string::npos) << output;
}
