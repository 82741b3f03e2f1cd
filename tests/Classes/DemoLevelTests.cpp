// The demo level in scripts/run.sh's run of the real player: its walker reaches its destination.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoTour.h"

TEST(DemoLevel, TheWalkerArrivesWithinThreeHundredFrames)
{
    // scripts/run.sh's run, played once for the suites that check it.
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    std::ifstream in(DemoTour::Log("demo"));
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(output.find("DemoWalker: walking to (10, 0, 10)"), std::string::npos) << output;
    EXPECT_NE(output.find("DemoWalker: arrived at"), std::string::npos) << output;
}
