// The World level's moving particles in the real player: the prewarmed smoke column has drifted
// along the level's wind zone (+x) and risen from the first frame on, and the sparks leave the
// cube's corners.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadMotionLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct MotionTrace
{
    bool found = false;
    size_t count = 0;
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
};

// The trace line of one system at one frame, read back.
MotionTrace ReadMotionTrace(const std::string& log, int frame, const char* system)
{
    MotionTrace trace;
    const std::string start = "particle-trace frame " + std::to_string(frame) + " system \"" + system + "\"";
    const size_t at = log.find(start);
    if (at == std::string::npos)
        return trace;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const size_t count = line.find(" count ");
    const size_t bounds = line.find(" bounds ");
    if (count == std::string::npos || bounds == std::string::npos)
        return trace;
    trace.count = std::stoul(line.substr(count + 7));
    trace.found = std::sscanf(line.c_str() + bounds + 8, "%f,%f,%f %f,%f,%f", &trace.lo[0], &trace.lo[1],
                              &trace.lo[2], &trace.hi[0], &trace.hi[1], &trace.hi[2]) == 6;
    return trace;
}
} // namespace

TEST(WorldLevel, TheSmokeDriftsDownwindAndTheSparksLeaveTheCube)
{
    TestTempDir home("movra-world-motion");
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                                "--capture-framerate", "30", "--level", "World", "--frames", "150",
                                                "--particle-trace", "--log", home / "player.log"};
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << error << ReadMotionLog(home / "player.out");
    const std::string log = ReadMotionLog(home / "player.log");

    // The smoke's box (its local x is world +x, the wind's direction; local z is up). The
    // column is prewarmed: it has already drifted and risen on the first frame and stays full.
    const MotionTrace first = ReadMotionTrace(log, 1, "SmokeColumn");
    const MotionTrace early = ReadMotionTrace(log, 60, "SmokeColumn");
    const MotionTrace late = ReadMotionTrace(log, 150, "SmokeColumn");
    ASSERT_TRUE(first.found && early.found && late.found) << log.substr(0, 2000);
    EXPECT_GE(first.count, 60u) << "full on the first frame";
    EXPECT_EQ(late.count, first.count);
    for (const MotionTrace* trace : {&first, &early, &late})
    {
        EXPECT_GT(trace->hi[0], 2.0f) << "downwind";
        EXPECT_GT(trace->hi[2], 1.0f) << "rising";
    }
    EXPECT_LT(late.lo[0] - early.lo[0], 0.5f) << "the column's foot stays at the emitter";

    // Sparks start on the unit cube's corners: the predicted box holds its half size plus
    // the travel of a life.
    const MotionTrace sparks = ReadMotionTrace(log, 150, "CubeSparks");
    ASSERT_TRUE(sparks.found);
    EXPECT_GT(sparks.count, 0u);
    EXPECT_GE(sparks.hi[0], 0.5f);
    EXPECT_LE(sparks.lo[0], -0.5f);
}
