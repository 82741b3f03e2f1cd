// The World level's colliding particles in the real player: the cube sparks hit the two crates
// beside them and the script logs each crate at most once a frame, the fountain's drops die
// into splashes, and the prewarmed smoke column is full on the first frame.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadCollisionRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace line of a system at a frame, or "".
std::string CollisionTraceLine(const std::string& log, int frame, const std::string& system)
{
    const std::string start = "particle-trace frame " + std::to_string(frame) + " system \"" + system + "\"";
    const size_t at = log.find(start);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

long CountOf(const std::string& line)
{
    const size_t at = line.find(" count ");
    return at == std::string::npos ? -1 : std::stol(line.substr(at + 7));
}
} // namespace

TEST(WorldParticleCollisions, SparksHitTheCratesDropsSplashAndTheSmokeStartsFull)
{
    TestTempDir home("movra-world-collide");
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH,     "--data",  MOVRA_DEMO_DATA_FOLDER,
                                                "--headless",          "--capture-framerate", "30",
                                                "--level",             "World",   "--frames",
                                                "120",                 "--particle-trace",    "--log",
                                                home / "player.log"};
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadCollisionRunFile(home / "player.out") << error;
    const std::string log = ReadCollisionRunFile(home / "player.log");

    // Each crate hit is logged at most once per frame.
    std::map<std::string, int> perCrateAndFrame;
    std::map<std::string, int> perCrate;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        const std::string marker = "DemoParticles OnParticleCollision ";
        const size_t at = line.find(marker);
        if (at == std::string::npos)
            continue;
        const std::string rest = line.substr(at + marker.size());
        perCrateAndFrame[rest] += 1;
        perCrate[rest.substr(0, rest.find(' '))] += 1;
    }
    EXPECT_GT(perCrate["SparkCrateLeft"], 0) << log;
    EXPECT_GT(perCrate["SparkCrateRight"], 0) << log;
    for (const auto& entry : perCrateAndFrame)
        EXPECT_EQ(entry.second, 1) << entry.first;

    const std::string sparks = CollisionTraceLine(log, 60, "CubeSparks");
    EXPECT_NE(sparks.find(" rays granted "), std::string::npos) << sparks;
    EXPECT_NE(sparks.find("group collision"), std::string::npos) << sparks;

    EXPECT_GT(CountOf(CollisionTraceLine(log, 90, "FountainSplash")), 0) << "drops die into splashes";
    // 14 a second living 5 s: about 70 from the first frame on.
    EXPECT_GE(CountOf(CollisionTraceLine(log, 1, "SmokeColumn")), 60) << CollisionTraceLine(log, 1, "SmokeColumn");
}
