// The demo's World level and --level in the real player: the level starts without the first
// scene, its frame matches its golden image (its 2D stage logging each first touch once and
// naming the collider under each tap on the way, the game's Lua making its entities), its
// fountain emits the same particles on every run, its camera culls what lies wholly behind the
// occluder of its occlusion data, and a level the data does not have is refused before the first
// frame.
#include <gtest/gtest.h>

#include <sys/wait.h>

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

namespace
{
std::string ReadWorldFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct WorldRun
{
    int status = -1;
    std::string output;
    std::string log;
};

// The player on the demo data with the given options after the usual headless ones.
WorldRun RunWorldPlayer(const std::vector<std::string>& options, const TestTempDir& home)
{
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                          "--capture-framerate", "30"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    WorldRun run;
    const std::string output = home / "player.out";
    std::string error;
    // No camera, as on a machine without one whatever the test's environment: the camera screen
    // behind the far-left speaker shows the still test pattern under its "no camera" caption.
    const char* camera = std::getenv("MOVRA_CAMERA");
    const std::string cameraWas = camera != nullptr ? camera : "";
    unsetenv("MOVRA_CAMERA");
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), output, error);
    if (camera != nullptr)
        setenv("MOVRA_CAMERA", cameraWas.c_str(), 1);
    run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadWorldFile(output) + error;
    run.log = ReadWorldFile(home / "player.log");
    return run;
}

// The rest of each log line that starts with the prefix, in log order.
std::vector<std::string> WorldLinesAfter(const std::string& log, const std::string& prefix)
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

// The fountain's trace line of one frame.
std::string FountainLine(const std::string& log, int frame)
{
    const std::string start = "particle-trace frame " + std::to_string(frame) + " system \"Fountain\"";
    const size_t at = log.find(start);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}
} // namespace

TEST(WorldLevel, FrameThreeHundredMatchesItsGoldenImage)
{
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/world-frame.png";
    const bool updateGolden = std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr;
    ASSERT_TRUE(updateGolden || std::filesystem::is_regular_file(goldenPath))
        << "missing " << goldenPath << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    TestTempDir home("movra-world-frame");
    const std::string shotPath = home / "world.png";
    // The same run taps the 2D stage (the taps come after the stage has settled).
    const WorldRun run = RunWorldPlayer({"--level", "World", "--frames", "300", "--screenshot", shotPath, "--input",
                                         MOVRA_SOURCE_DIR "/data/demo/input/physics2d-tap.txt", "--log",
                                         home / "player.log"},
                                        home);
    ASSERT_EQ(run.status, 0) << run.output;
    auto count = [&run](const std::string& what) {
        int found = 0;
        for (size_t at = run.log.find(what); at != std::string::npos; at = run.log.find(what, at + 1))
            ++found;
        return found;
    };
    // Each pair's first touch once, and the collider under each tap.
    for (const char* pair : {"Crate1 Ground", "Crate2 Ground", "Crate3 Ledge", "Crate3 Ball1", "Ball1 Ledge",
                             "Ball2 Ground"})
        EXPECT_EQ(count(std::string("DemoPhysics2D: OnCollisionEnter2D ") + pair + "\n"), 1) << pair << "\n" << run.log;
    EXPECT_EQ(count("DemoPhysics2D: OnCollisionEnter2D "), 6) << run.log;
    EXPECT_EQ(count("DemoCamera: no camera\n"), 1) << run.log;
    EXPECT_EQ(count("DemoCamera: no screen"), 0) << run.log;
    for (const char* tap : {"Ball1", "Crate2", "Ledge", "nothing"})
        EXPECT_EQ(count(std::string("DemoPhysics2D: tap over ") + tap + "\n"), 1) << tap;
    // The game's Lua runs here too, with this level's entry and none of the first scene's
    // demos: the Hero and the circling Guard, whose area reports alternate from area 3 (which
    // its first leg enters) and whose timer fires every 2 s of game time.
    EXPECT_EQ(count("[Lua] demo: OnAppStart world 2 "), 1) << run.log;
    // skip_patch: no server list was read, so the scripts are told to check for an update.
    EXPECT_EQ(count("[Lua] demo: NeedsUpdateCheck true\n"), 1) << run.log;
    EXPECT_EQ(count("[Lua] demo: entities Hero and Guard\n"), 1) << run.log;
    // The scripts set the orbit camera's settings through its static properties and read them back.
    EXPECT_EQ(count("[Lua] demo: orbit camera target Hero snap true locked false reset at 5.15 m, 1.00 m up, "
                    "focus 1.45 m\n"),
              1)
        << run.log;
    EXPECT_EQ(count("demo: OnUpdate frame"), 0) << "the first scene's frame module does not run";
    EXPECT_EQ(count("demo: entities missing"), 0);
    const std::vector<std::string> areas = WorldLinesAfter(run.log, "[Lua] demo: area ");
    ASSERT_GE(areas.size(), 2u) << run.log;
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_EQ(areas[i], i % 2 == 0 ? "3" : "-1") << "area report " << i;
    const std::vector<std::string> ticks = WorldLinesAfter(run.log, "[Lua] demo: guard timer ");
    ASSERT_GE(ticks.size(), 3u) << run.log;
    double previous = 0.0;
    int lastLegs = 0;
    for (size_t i = 0; i < ticks.size(); ++i)
    {
        int number = 0, legs = 0;
        double seconds = 0.0;
        ASSERT_EQ(std::sscanf(ticks[i].c_str(), "%d at %lf s (legs %d)", &number, &seconds, &legs), 3) << ticks[i];
        lastLegs = legs;
        EXPECT_EQ(number, static_cast<int>(i) + 1) << ticks[i];
        if (i > 0)
        {
            EXPECT_NEAR(seconds - previous, 2.0, 0.05) << ticks[i];
        }
        previous = seconds;
    }
    // A leg (a third of a lap) takes 3.5 s: by the third tick the guard has finished one and
    // started the next from its arrival.
    EXPECT_GE(lastLegs, 1) << "the guard goes on circling: " << ticks.back();
    golden::Image shot, reference;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(shotPath, shot, error)) << error;
    if (updateGolden)
    {
        ASSERT_TRUE(golden::WritePng(goldenPath, shot, error)) << error;
    }
    ASSERT_TRUE(golden::ReadPng(goldenPath, reference, error)) << error;
    const golden::Comparison result = golden::Compare(shot, reference);
    if (!result.passed)
    {
        const std::filesystem::path kept = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "golden-output";
        std::filesystem::create_directories(kept);
        std::filesystem::copy_file(shotPath, kept / "world-frame.png", std::filesystem::copy_options::overwrite_existing);
        if (result.sameSize)
            golden::WritePng((kept / "world-frame-diff.png").string(), golden::DifferenceImage(shot, reference), error);
    }
    EXPECT_TRUE(result.passed) << 100.0 * result.shareOverLimit << " % of the channel values differ by more than 8, "
                               << "the worst tile's mean by " << result.worstTileMean;
}

TEST(WorldLevel, TheFountainRepeatsItsParticlesOnEveryRun)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 2; ++i)
    {
        TestTempDir home("movra-world-trace");
        const WorldRun run = RunWorldPlayer(
            {"--level", "World", "--frames", "90", "--particle-trace", "--log", home / "player.log"}, home);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string line = FountainLine(run.log, 90);
        ASSERT_NE(line, "") << "no trace of the fountain at frame 90:\n" << run.log;
        EXPECT_NE(line.find("playing 1"), std::string::npos) << line;
        EXPECT_NE(line.find("group plain"), std::string::npos) << line;
        EXPECT_EQ(run.log.find("DemoWalker"), std::string::npos) << "nothing of the first scene runs";
        lines.push_back(line);
    }
    EXPECT_EQ(lines[0], lines[1]);
    // 30 a second living 1.5 s, plus the burst of 10 of the cycle.
    EXPECT_NE(lines[0].find(" count 55 "), std::string::npos) << lines[0];
}

TEST(WorldLevel, LevelOptionStartsTheNamedLevelOrRefusesIt)
{
    {
        TestTempDir home("movra-level-arena");
        const WorldRun run =
            RunWorldPlayer({"--level", "Arena", "--frames", "3", "--render-trace", "--log", home / "player.log"}, home);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.log.find("\"Main Camera\""), std::string::npos) << "the first scene's camera is not loaded";
        EXPECT_EQ(run.log.find("DemoWalker"), std::string::npos);
    }
    {
        TestTempDir home("movra-level-unknown");
        const WorldRun run = RunWorldPlayer({"--level", "Wrold", "--frames", "3", "--render-trace"}, home);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("movra-player: no level \"Wrold\" in the data (Demo, Arena, World, Play)\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("render-trace frame"), std::string::npos) << "refused before the first frame";
    }
    {
        TestTempDir home("movra-level-none");
        const WorldRun run = RunWorldPlayer({"--frames", "3", "--level"}, home);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("option --level needs a value"), std::string::npos) << run.output;
    }
}

// The level's occlusion data holds its wall: World Camera leaves out the crate wholly behind it,
// and lists it again only while DemoOcclusion has the camera cull without occlusion.
TEST(WorldLevel, TheCrateBehindTheWallIsCulledUnlessTheCameraCullsWithoutOcclusion)
{
    TestTempDir home("movra-world-occlusion");
    const WorldRun run = RunWorldPlayer({"--level", "World", "--frames", "40", "--render-trace", "--log",
                                         home / "player.log"},
                                        home);
    ASSERT_EQ(run.status, 0) << run.output;
    // Per phase (before the switch off, while off, after the switch on): World Camera's culls,
    // and how many of them list the wall and the crate.
    struct Phase
    {
        int culls = 0, wall = 0, crate = 0;
    } phases[3];
    int phase = 0;
    bool worldCamera = false;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);)
    {
        if (line == "DemoOcclusion: World Camera occlusion culling off")
            phase = 1;
        else if (line == "DemoOcclusion: World Camera occlusion culling on")
            phase = phase == 1 ? 2 : 0;
        else if (line.rfind("render-trace frame ", 0) == 0)
        {
            worldCamera = line.find(" camera \"World Camera\" ") != std::string::npos;
            phases[phase].culls += worldCamera ? 1 : 0;
        }
        else if (worldCamera && line == "  visible \"OcclusionWall\" lod-mask 0")
            ++phases[phase].wall;
        else if (worldCamera && line == "  visible \"WallCrate\" lod-mask 0")
            ++phases[phase].crate;
    }
    ASSERT_EQ(phase, 2) << "DemoOcclusion switched off, then on\n" << run.log;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GT(phases[i].culls, 0) << i;
        EXPECT_EQ(phases[i].wall, phases[i].culls) << i;
        EXPECT_EQ(phases[i].crate, i == 1 ? phases[i].culls : 0) << i;
    }
}
