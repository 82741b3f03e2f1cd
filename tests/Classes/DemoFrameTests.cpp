// The demo's frame against its golden image: the player runs as scripts/run.sh runs it and
// its screenshot is compared within the tolerance of the demo's pictures. A failing run keeps
// the frame and a difference image in golden-output/ beside this test program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/DemoCanvasRegions.h"
#include "tests/Classes/DemoEngineGraphicsColumn.h"
#include "tests/Classes/DemoEngineUILayout.h"
#include "tests/Classes/DemoTextRegions.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

// Checks the picture comparison on synthetic images first, then applies the same comparison to a
// frame of the shared demo run, and last starts the player itself with option values it has to
// refuse. The shared run is only read here: its screenshot and output must already exist, which
// DemoTour::Missing confirms by returning an empty string. The refusal test needs a process of its
// own for each value, so it spawns the player directly and hands it this process's environment
// through environ.
extern char** environ;

namespace
{
// A file that cannot be opened gives an empty string, not an error, so callers see a missing
// output as text without the line they search for.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The link /proc/self/exe names the running test binary, so the folder does not depend on the
// directory the tests are started from.
std::filesystem::path OutputFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "golden-output";
}

// Sets all four channels, alpha included, to the same value; 64 x 64 gives the 16384 values the
// table of tolerances counts in.
golden::Image Filled(int width, int height, uint8_t value)
{
    golden::Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, value);
    return image;
}
}

TEST(GoldenImageRule, TableOfTolerances)
{
    struct Case
    {
        const char* what;
        int changedValues;  // how many channel values of a 64 x 64 image (16384) change
        int by;
        bool spread;        // one per 16 x 16 tile in turn, else all in the first tile
        bool passes;
    };
    // The two spread rows sit on either side of the 0.5 % limit: 81 of 16384 values are 0.49 %, 99
    // are 0.60 %. The last row changes only 60 values (0.37 %), under that limit, so it is the
    // tile's mean that has to fail it.
    const Case cases[] = {
        {"identical", 0, 0, true, true},
        {"every value off by 8", 16384, 8, true, true},
        {"0.5 % of the values off by 40, spread", 81, 40, true, true},
        {"0.6 % of the values off by 40, spread", 99, 40, true, false},
        {"a few values off by 255 in one tile: its mean moves past 12", 60, 255, false, false},
    };
    for (const Case& c : cases)
    {
        const golden::Image reference = Filled(64, 64, 100);
        golden::Image frame = reference;
        for (int i = 0; i < c.changedValues; ++i)
        {
            // When all 16384 values change, i itself is the index and no placement is needed.
            size_t at = static_cast<size_t>(i);
            if (c.spread && c.changedValues < 16384)
            {
                // Value i sits in tile i % 16, at a different place each round.
                const int tile = i % 16;
                const int round = i / 16;
                const int x = (tile % 4) * 16 + round % 16;
                const int y = (tile / 4) * 16 + round / 16;
                // Round % 3 picks red, green or blue and leaves alpha alone. For i = 17: tile 1,
                // round 1, so x = 17, y = 0 and the index is 17 * 4 + 1 = 69.
                at = (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4 + static_cast<size_t>(round % 3);
            }
            else if (!c.spread)
                at = (static_cast<size_t>(i / 16) * 64 + static_cast<size_t>(i % 16)) * 4;
            // Without the clamp the cast would wrap: 100 + 255 = 355 would become 99, a change of
            // 1. Clamped to 255, the row "off by 255" really moves each value by 155.
            frame.rgba[at] = static_cast<uint8_t>(frame.rgba[at] + c.by > 255 ? 255 : frame.rgba[at] + c.by);
        }
        EXPECT_EQ(golden::Compare(frame, reference).passed, c.passes) << c.what;
    }
    EXPECT_FALSE(golden::Compare(Filled(64, 32, 0), Filled(64, 64, 0)).passed) << "sizes differ";
}

TEST(DemoFrame, TheLitDemoFrameMatchesItsGoldenImage)
{
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/demo-frame.png";
    ASSERT_TRUE(std::filesystem::is_regular_file(goldenPath)) << "missing " << goldenPath;
    // scripts/run.sh's run, played once for the suites that check it.
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string frame = DemoTour::Frame("demo", 300);
    const std::string output = (DemoTour::Folder("demo") / "player.out").string();
    std::string error;

    golden::Image shot;
    golden::Image reference;
    ASSERT_TRUE(golden::ReadPng(frame, shot, error)) << error << "\n" << ReadAll(output);
    ASSERT_TRUE(golden::ReadPng(goldenPath, reference, error)) << error;
    // These look at single regions of the frame and come before the whole-frame comparison, whose
    // tolerance could let a small local change through.
    ExpectDemoTextRegions(shot);
    ExpectDemoCanvasRegion(shot);
    ExpectDemoEngineGraphicsColumn(shot);
    ExpectDemoEngineUILayout(shot);
    const golden::Comparison result = golden::Compare(shot, reference);
    if (!result.passed)
    {
        const std::filesystem::path kept = OutputFolder();
        // The folder has to exist before the copy, since copy_file does not create it; overwriting
        // lets a later failing run replace the kept frame.
        std::filesystem::create_directories(kept);
        std::filesystem::copy_file(frame, kept / "demo-frame.png", std::filesystem::copy_options::overwrite_existing);
        // A difference image pairs the pixels of both pictures, so it is written only when their
        // sizes agree.
        if (result.sameSize)
            golden::WritePng((kept / "demo-frame-diff.png").string(), golden::DifferenceImage(shot, reference), error);
    }
    EXPECT_TRUE(result.sameSize) << "frame " << shot.width << "x" << shot.height << ", golden " << reference.width
                                 << "x" << reference.height;
    EXPECT_TRUE(result.passed) << 100.0 * result.shareOverLimit << " % of the channel values differ by more than 8 "
                               << "(at most 0.5 %), the worst 16x16 tile's mean by " << result.worstTileMean
                               << " (at most 12); frame and difference kept in " << OutputFolder().string();
}

TEST(DemoFrame, ABadCaptureFramerateIsRefusedBeforeTheFirstFrame)
{
    // Covers both sides of the range (0 and -3 below, 1001 just above), a word, and a number with
    // trailing text.
    for (const char* value : {"0", "-3", "abc", "1001", "30x"})
    {
        TestTempDir home("movra-capture-rate");
        const std::string output = home / "player.out";
        std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                              "--frames", "1", "--capture-framerate", value};
        // The pointers refer to the strings inside arguments, which must stay unchanged until the
        // spawn; posix_spawn finds the end of the list by the null pointer.
        std::vector<char*> argv;
        for (std::string& text : arguments)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Must follow the open of descriptor 1: the actions run in order, and this sends standard
        // error to the same file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, MOVRA_PLAYER_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting first makes sure the player has finished writing before its output is read.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << value;
        const std::string text = ReadAll(output);
        EXPECT_NE(text.find("option --capture-framerate needs frames per second from 1 to 1000"), std::string::npos)
            << value << ": " << text;
        // The launch line must be absent too: the option has to be refused before the application
        // starts, not merely end in status 2.
        EXPECT_EQ(text.find("-> applicationDidFinishLaunching"), std::string::npos) << value;
    }
}
