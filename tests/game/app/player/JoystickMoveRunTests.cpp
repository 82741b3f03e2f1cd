// A joystick move in the real player: Lua starts it (GameLib.StartTurn) on an entity of the
// first level, scripted touches push the HUD's stick to the right, and the entity walks along
// the view camera's right while the stick is held and stands once it is let go. The run keeps a
// game session to the test server (--server beside the level), which records the move's reports.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../Classes/DemoPlayerRun.h"
#include "../../../TestTempDir.h"
#include "tools/testserver/TestServer.h"

namespace
{
namespace fs = std::filesystem;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entity is the level's GameMain object (at the origin, facing +z); the view camera is the
// level's main camera, which looks along +z, so its right is +x. The walk map is the World
// floor's (open around the origin).
const char* const kStickWalkProbe = R"(
local stickStartup, stickUpdate = OnStartupComplete, OnUpdate
local walker
local frames = 0
function OnStartupComplete()
  stickStartup()
  local object = GameObject.Find("GameMain")
  walker = {name = "Walker", object = object}
  GameLib.AttachLuaBehaviour(walker, object, true)
  printlog("stick walk: walk map " .. tostring(movemap.LoadReachableMap("maps/world.fpmb")))
  EntityLib.CameraSetViewCamera(GameObject.Find("Main Camera"))
  GameLib.StartTurn(object, 2, false, function(status) printlog("stick walk: ended " .. tostring(status)) end)
  printlog("stick walk: started")
end
function OnUpdate(dt)
  stickUpdate(dt)
  frames = frames + 1
  if walker ~= nil then
    local x, y, z = GameLib.GetObjectPosition(walker.object)
    printlog(string.format("stick walk: frame %d at %.4f %.4f %.4f", frames, x, y, z))
  end
end
)";

// The HUD's stick (ui/hud-drag.txt) pressed at its centre well after the scripts have started
// (about frame 50; slower builds load over more frames), pushed 16 points to the right (twice its
// radius) and held there for two seconds at 30 frames a second.
const char* const kStickInput = "180 touch began 10 182 360\n"
                                "182 touch moved 10 186 360\n"
                                "183 touch moved 10 190 360\n"
                                "184 touch moved 10 194 360\n"
                                "186 touch moved 10 198 360\n"
                                "246 touch ended 10 198 360\n";

struct Position
{
    size_t at = 0; // offset of the line in the log
    double x = 0, y = 0, z = 0;
};

std::vector<Position> WalkerPositions(const std::string& log)
{
    std::vector<Position> positions;
    const std::string prefix = "[Lua] stick walk: frame ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        Position p;
        p.at = at;
        int frame = 0;
        if (std::sscanf(log.c_str() + at + prefix.size(), "%d at %lf %lf %lf", &frame, &p.x, &p.y, &p.z) == 4)
            positions.push_back(p);
    }
    return positions;
}

// A movement message as the server recorded it (one hex line per carried message).
struct Report
{
    unsigned type = 0, flags = 0, direction = 0, elapsed = 0, speed = 0, mode = 0;
    float x = 0, y = 0, z = 0;
    size_t length = 0;
};

std::vector<Report> ReadReports(const fs::path& path)
{
    std::vector<Report> reports;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        std::vector<uint8_t> b;
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            b.push_back(uint8_t(std::stoul(line.substr(i, 2), nullptr, 16)));
        if (b.size() < 27)
            continue;
        auto u16 = [&](size_t at) { return unsigned(b[at] | (b[at + 1] << 8)); };
        auto f32 = [&](size_t at)
        {
            float value;
            std::memcpy(&value, &b[at], 4);
            return value;
        };
        Report r;
        r.type = u16(0);
        r.x = f32(2);
        r.y = f32(6);
        r.z = f32(10);
        r.flags = u16(18);
        r.direction = u16(20);
        r.elapsed = u16(22);
        r.speed = u16(24);
        r.mode = b[26];
        r.length = b.size();
        reports.push_back(r);
    }
    return reports;
}
} // namespace

TEST(JoystickMoveRun, TheStickWalksTheEntityAlongTheViewCameraAndTheMoveIsReported)
{
    TestTempDir home("movra-joystick-move");
    const fs::path dir = home.Path();
    ASSERT_TRUE(fs::exists(MOVRA_DEMO_DATA_FOLDER)) << "the demo data folder is built with the player";
    fs::copy(MOVRA_DEMO_DATA_FOLDER, dir / "Data", fs::copy_options::recursive);
    const fs::path scripts = dir / "scripts";
    fs::copy(fs::path(MOVRA_SOURCE_DIR) / "data/demo/lua/scripts", scripts, fs::copy_options::recursive);
    std::ofstream(scripts / "main.lua", std::ios::binary | std::ios::app) << kStickWalkProbe;
    const fs::path package = dir / "Data" / "Raw" / "packages" / "lua.pck";
    fs::remove(package);
    const std::string pack = std::string("'") + AFPACK_PATH + "' --key 7 create '" + package.string() + "' '" +
                             scripts.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const fs::path input = dir / "stick.txt";
    std::ofstream(input) << kStickInput;

    const fs::path recordPath = dir / "reports.hex";
    QNET::TestServer::Options serverOptions;
    serverOptions.token = "stick-token";
    serverOptions.recordPath = recordPath.string();
    QNET::TestServer::Server server(serverOptions);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << "the test game server: " << error;
    setenv("MOVRA_DEMO_TOKEN", "stick-token", 1);
    const fs::path logPath = dir / "player.log";
    const std::string output = (dir / "player.out").string();
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH,  "--data",   (dir / "Data").string(),
                                                "--headless",       "--capture-framerate", "30",
                                                "--frames",         "300",      "--level",
                                                "Demo",             "--server", "127.0.0.1:" + std::to_string(server.Port()),
                                                "--input",          input.string(), "--log",
                                                logPath.string()};
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, dir, output, error);
    unsetenv("MOVRA_DEMO_TOKEN");
    server.Stop();
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << Slurp(output) << error;
    const std::string log = Slurp(logPath);

    ASSERT_NE(log.find("Net session: logged in to "), std::string::npos) << log;
    ASSERT_NE(log.find("[Lua] stick walk: walk map true"), std::string::npos) << log;
    const size_t started = log.find("[Lua] stick walk: started");
    const size_t pressed = log.find("DemoUI: stick pressed");
    const size_t released = log.find("DemoUI: stick released");
    ASSERT_NE(started, std::string::npos) << log;
    ASSERT_NE(pressed, std::string::npos) << "the touches reach the stick";
    ASSERT_NE(released, std::string::npos);
    ASSERT_LT(started, pressed) << "the scripts start the move before the stick is touched";
    EXPECT_EQ(log.find("[Lua] stick walk: ended"), std::string::npos) << "a joystick move never ends by itself";
    EXPECT_EQ(log.find("Joystick move off the walk map"), std::string::npos);

    // Still before the press, then steps of speed / 30 along +x while the stick is held, then
    // still again.
    const std::vector<Position> positions = WalkerPositions(log);
    ASSERT_GT(positions.size(), 200u);
    const double step = 2.0 / 30.0;
    int moving = 0;
    size_t firstMove = 0, lastMove = 0;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Position& p = positions[i];
        EXPECT_NEAR(p.y, 0.0, 1e-4) << "on the ground, frame " << i;
        EXPECT_NEAR(p.z, 0.0, 1e-4) << "along the camera's right only, frame " << i;
        if (p.at < pressed)
        {
            EXPECT_NEAR(p.x, 0.0, 1e-4) << "nothing moves before the press, frame " << i;
        }
        if (i == 0)
            continue;
        const double dx = p.x - positions[i - 1].x;
        if (std::fabs(dx) < 1e-4)
            continue;
        EXPECT_NEAR(dx, step, 2e-4) << "one step a frame, frame " << i;
        if (moving++ == 0)
            firstMove = i;
        lastMove = i;
    }
    EXPECT_EQ(lastMove - firstMove + 1, size_t(moving)) << "one walk, without pauses";
    // The stick is pushed from frame 180 to frame 246; its direction is full from the first move.
    EXPECT_GE(moving, 58);
    EXPECT_LE(moving, 66);
    size_t releasedFrame = 0;
    while (releasedFrame < positions.size() && positions[releasedFrame].at < released)
        ++releasedFrame;
    EXPECT_LE(lastMove, releasedFrame + 1) << "the walk stops with the release";
    EXPECT_GE(lastMove + 1, releasedFrame) << "and not before";
    const double finalX = positions.back().x;
    EXPECT_NEAR(finalX, moving * step, 1e-3);

    // The reports: the first as the move starts, standing at the origin facing +z (angle 16384);
    // then one at the first frame past each half second, moving along +x (angle 0) while the
    // stick is held, standing at the end afterwards. A joystick move sends no stop report.
    const std::vector<Report> reports = ReadReports(recordPath);
    ASSERT_GE(reports.size(), 10u) << "one each half second of the move's 7 s";
    EXPECT_NEAR(reports[0].x, 0.0f, 1e-5f);
    EXPECT_EQ(reports[0].direction, 16384u);
    EXPECT_EQ(reports[0].elapsed, 0u);
    float lastX = 0.0f;
    bool walked = false;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        const Report& r = reports[i];
        EXPECT_EQ(r.type, 1u) << "MoveReport, report " << i;
        EXPECT_EQ(r.length, 27u);
        EXPECT_EQ(r.flags, 128u) << "moving, report " << i;
        EXPECT_EQ(r.speed, 512u) << "2 m/s in 8.8 fixed point, report " << i;
        EXPECT_EQ(r.mode, 0u);
        EXPECT_NEAR(r.y, 0.0f, 1e-4f);
        EXPECT_NEAR(r.z, 0.0f, 1e-4f);
        EXPECT_GE(r.x, lastX) << "report " << i;
        lastX = r.x;
        if (i > 0)
        {
            EXPECT_GE(r.elapsed, 500u) << "report " << i;
            EXPECT_LE(r.elapsed, 534u) << "report " << i;
        }
        if (r.x > 1e-4f)
        {
            walked = true;
            EXPECT_EQ(r.direction, 0u) << "from the start towards +x, report " << i;
        }
    }
    EXPECT_TRUE(walked);
    EXPECT_NEAR(reports.back().x, finalX, 1e-3) << "the last report is where the entity stands";
    EXPECT_NEAR(reports[reports.size() - 2].x, finalX, 1e-3) << "standing still is reported too";
}
