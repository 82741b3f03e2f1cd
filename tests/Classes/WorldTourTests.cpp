// The World level's entity tour in the real player: taps on the floor in the corner camera's
// view walk the Hero there (a double tap runs), a tap on the Guard calls its click handler,
// a drag turns the corner camera round the Hero, a pinch and the page-up key zoom it, and the
// last frame matches its golden image. The run keeps a game session to the test server
// (--server beside the level), which records the Hero's movement reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"
#include "tools/testserver/TestServer.h"

namespace
{
std::string ReadTourFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rest of each log line that starts with the prefix, in log order.
std::vector<std::string> TourLinesAfter(const std::string& log, const std::string& prefix)
{
    std::vector<std::string> rests;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        if (at > 0 && log[at - 1] != '\n')
            continue;
        const size_t from = at + prefix.size();
        rests.push_back(log.substr(from, log.find('\n', from) - from));
    }
    return rests;
}

struct Point
{
    double x = 0, y = 0, z = 0;
};

bool ReadPoint(const std::string& text, const char* format, Point& p)
{
    return std::sscanf(text.c_str(), format, &p.x, &p.y, &p.z) == 3;
}

double FlatDistance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A movement report as the server recorded it, decoded by Python's struct from the hex lines.
struct Report
{
    int type = 0;
    Point at;
    unsigned time = 0, flags = 0, direction = 0, elapsed = 0, speed = 0, mode = 0;
};

std::vector<Report> DecodeReports(const std::string& recordPath, std::string& error)
{
    const std::string command =
        "python3 -c 'import struct, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    b = bytes.fromhex(line.strip())\n"
        "    t, x, y, z, s, f, d, e, v, m = struct.unpack_from(\"<H3fIHHHHB\", b)\n"
        "    print(t, repr(x), repr(y), repr(z), s, f, d, e, v, m, len(b))' '" +
        recordPath + "'";
    std::vector<Report> reports;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        error = "python3 could not be started";
        return reports;
    }
    Report r;
    int length = 0;
    while (std::fscanf(pipe, "%d %lf %lf %lf %u %u %u %u %u %u %d", &r.type, &r.at.x, &r.at.y, &r.at.z, &r.time,
                       &r.flags, &r.direction, &r.elapsed, &r.speed, &r.mode, &length) == 11)
        reports.push_back(r);
    if (pclose(pipe) != 0)
        error = "python3 could not decode " + recordPath;
    return reports;
}
} // namespace

TEST(WorldTour, TapsWalkTheHeroClickTheGuardAndGesturesTurnAndZoomTheCornerCamera)
{
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/world-tour.png";
    ASSERT_TRUE(std::filesystem::is_regular_file(goldenPath)) << "missing " << goldenPath;
    TestTempDir home("movra-world-tour");
    const std::string shotPath = home / "tour.png";
    const std::string logPath = home / "player.log";
    const std::string output = home / "player.out";
    const std::string recordPath = home / "reports.hex";
    QNET::TestServer::Options serverOptions;
    serverOptions.token = "tour-token";
    serverOptions.recordPath = recordPath;
    QNET::TestServer::Server server(serverOptions);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << "the test game server: " << error;
    setenv("MOVRA_DEMO_TOKEN", "tour-token", 1);
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                          "--capture-framerate", "30", "--level", "World", "--frames", "330",
                                          "--input", MOVRA_SOURCE_DIR "/data/demo/input/world-tour.txt",
                                          "--server", "127.0.0.1:" + std::to_string(server.Port()),
                                          "--screenshot", shotPath, "--log", logPath};
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), output, error);
    unsetenv("MOVRA_DEMO_TOKEN");
    server.Stop();
    const std::string printed = ReadTourFile(output) + error;
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    const std::string log = ReadTourFile(logPath);

    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: walk map ").size(), 1u) << log;
    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: walk map true").size(), 1u) << "the floor's walk map loads";
    // Two single taps and one double tap on the floor, each answered by a walk that ends where
    // it was sent (the plot is open floor on the walk map).
    const std::vector<std::string> taps = TourLinesAfter(log, "[Lua] demo: ground tap ");
    const std::vector<std::string> doubles = TourLinesAfter(log, "[Lua] demo: ground double tap ");
    const std::vector<std::string> walks = TourLinesAfter(log, "[Lua] demo: hero walk ");
    ASSERT_EQ(taps.size(), 2u) << log;
    ASSERT_EQ(doubles.size(), 1u) << log;
    std::vector<Point> targets;
    for (const std::string& tap : taps)
    {
        Point p;
        ASSERT_TRUE(ReadPoint(tap, "%lf %lf %lf", p)) << tap;
        EXPECT_NEAR(p.y, 0.0, 1e-3) << "taps land on the floor's top: " << tap;
        EXPECT_TRUE(p.z > 13 && p.z < 19 && std::fabs(p.x) < 12) << "in the plot: " << tap;
        targets.push_back(p);
    }
    Point doubled;
    ASSERT_TRUE(ReadPoint(doubles[0], "%lf %lf %lf", doubled)) << doubles[0];
    // The camera follows the walking Hero between the two taps of the double tap.
    EXPECT_LT(FlatDistance(doubled, targets[1]), 1.0) << "the double tap repeats the second tap's place";
    // The first walk arrives at the first tap; the second, replaced by the double tap's run,
    // stops on the way; the run arrives at the double tap's point. A walk ends within its last
    // step (2.5 m/s walking, 5 m/s running, 30 frames a second).
    ASSERT_EQ(walks.size(), 3u) << log;
    Point at;
    ASSERT_TRUE(ReadPoint(walks[0], "arrived at %lf %lf %lf", at)) << walks[0];
    EXPECT_LT(FlatDistance(at, targets[0]), 2.5 / 30 + 1e-3) << walks[0];
    EXPECT_NE(walks[1].find("stopped at "), std::string::npos) << walks[1];
    ASSERT_TRUE(ReadPoint(walks[2], "arrived at %lf %lf %lf", at)) << walks[2];
    EXPECT_LT(FlatDistance(at, doubled), 5.0 / 30 + 1e-3) << walks[2];

    // The session beside the level logged in, and the movement reports reached the server as
    // carrier-34 messages of type 1 (no second direction). The Hero's are those at its walking
    // and running speeds (2.5 and 5 m/s in 8.8 fixed point; the Guard circles at 1.5 m/s).
    EXPECT_EQ(TourLinesAfter(log, "Net session: logged in to ").size(), 1u) << log;
    std::string decodeError;
    const std::vector<Report> reports = DecodeReports(recordPath, decodeError);
    EXPECT_EQ(decodeError, "");
    std::vector<Report> hero;
    unsigned lastTime = 0;
    for (const Report& r : reports)
    {
        EXPECT_EQ(r.type, 1);
        EXPECT_TRUE(r.flags == 128 || r.flags == 64) << r.flags;
        EXPECT_GE(r.time, lastTime) << "server seconds never go back";
        lastTime = r.time;
        if (r.speed == 640 || r.speed == 1280)
            hero.push_back(r);
    }
    // The first walk: reports along the straight line from where it starts, one each 0.5 s (the
    // first frame at or past it, 16 frames at 30 a second), then its stop where it arrives, sent
    // by the walk and again by the controller that stops the finished walk. The replaced walk
    // sends no stop; the run that replaces it ends with the second pair.
    std::vector<size_t> stops;
    for (size_t i = 0; i < hero.size(); ++i)
        if (hero[i].flags == 64)
            stops.push_back(i);
    ASSERT_EQ(stops.size(), 4u) << "two stops per walk that arrives";
    ASSERT_GE(stops[0], 3u);
    for (size_t pair : {0u, 2u})
    {
        EXPECT_EQ(stops[pair + 1], stops[pair] + 1) << "the controller's stop follows the walk's";
        EXPECT_LT(FlatDistance(hero[stops[pair]].at, hero[stops[pair + 1]].at), 1e-4) << "both where it arrived";
    }
    const Point start = hero[0].at;
    const Point end = hero[stops[0]].at;
    for (size_t i = 0; i <= stops[0]; ++i)
    {
        const Report& r = hero[i];
        EXPECT_EQ(r.speed, 640u) << "walking, report " << i;
        EXPECT_EQ(r.direction, hero[0].direction) << "one heading on a straight walk, report " << i;
        EXPECT_NEAR(r.at.y, 0.0, 1e-4);
        // On the line from the start to the end.
        const double cross = (r.at.x - start.x) * (end.z - start.z) - (r.at.z - start.z) * (end.x - start.x);
        EXPECT_NEAR(cross / FlatDistance(start, end), 0.0, 1e-4) << "report " << i << " off the line";
        if (i > 0 && i < stops[0])
        {
            EXPECT_GE(r.elapsed, 500u) << "report " << i;
            EXPECT_LE(r.elapsed, 534u) << "report " << i;
            EXPECT_NEAR(FlatDistance(r.at, hero[i - 1].at), FlatDistance(hero[2].at, hero[1].at), 1e-3)
                << "even steps, report " << i;
        }
    }
    EXPECT_EQ(hero[stops[2]].speed, 1280u) << "the run's stop";
    EXPECT_EQ(stops[3] + 1, hero.size()) << "nothing after the run's stops";
    Point arrived;
    ASSERT_TRUE(ReadPoint(walks[0], "arrived at %lf %lf %lf", arrived)) << walks[0];
    EXPECT_LT(FlatDistance(end, arrived), 0.006) << "the first stop is where the walk arrived";
    ASSERT_TRUE(ReadPoint(walks[2], "arrived at %lf %lf %lf", arrived)) << walks[2];
    EXPECT_LT(FlatDistance(hero[stops[2]].at, arrived), 0.006) << "the run's stop is where the run arrived";

    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: click Guard").size(), 1u) << log;
    EXPECT_GE(TourLinesAfter(log, "[Lua] demo: area 3").size(), 1u) << log;
    // A gesture is reported once its fingers lift: the drag orbits, the pinch zooms. Page up,
    // held for four frames without a touch, zooms each of them and is reported at each next.
    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: camera orbited").size(), 1u) << log;
    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: camera pitched").size(), 0u) << "the drag is level";
    EXPECT_EQ(TourLinesAfter(log, "[Lua] demo: camera zoomed").size(), 5u) << log;

    // The level's scene effects run in the same tour: the corner camera is tinted before its
    // bloom, the sequence reports each node's enter and finish and then its completion once,
    // and the drone passes the trigger gate.
    EXPECT_EQ(TourLinesAfter(log, "DemoTintFilter: corner camera tinted before its bloom").size(), 1u) << log;
    EXPECT_EQ(TourLinesAfter(log, "[Lua] seq start DemoSeq").size(), 1u) << log;
    for (const char* node : {"LuaWaitNode", "LuaShakeNode", "LuaTimedNode", "LuaCountdownNode", "LuaDelayNode"})
    {
        EXPECT_EQ(TourLinesAfter(log, std::string("[Lua] seq enter ") + node + " DemoSeq").size(), 1u) << node;
        EXPECT_EQ(TourLinesAfter(log, std::string("[Lua] seq finish ") + node + " DemoSeq").size(), 1u) << node;
    }
    EXPECT_EQ(TourLinesAfter(log, "[Lua] seq LuaCountdownNode counts 0.6 s").size(), 1u) << log;
    // The shake's offsets are random; the demo puts the cube back, so the picture holds.
    EXPECT_EQ(TourLinesAfter(log, "[Lua] seq LuaShakeNode put SeqCube back at 9.50 0.30 18.40").size(), 1u) << log;
    EXPECT_EQ(TourLinesAfter(log, "[Lua] seq complete DemoSeq").size(), 1u) << log;
    const size_t complete = log.find("[Lua] seq complete DemoSeq");
    EXPECT_GT(complete, log.rfind("[Lua] seq finish ")) << "complete after every finish";
    const size_t enter = log.find("[Lua] contact enter Drone 1");
    ASSERT_NE(enter, std::string::npos) << log;
    EXPECT_GT(log.find("[Lua] contact exit Drone 0"), enter);

    golden::Image shot;
    ASSERT_TRUE(golden::ReadPng(shotPath, shot, error)) << error;
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(shot, goldenPath, golden::KeptFolder(), mismatch)) << mismatch;
}
