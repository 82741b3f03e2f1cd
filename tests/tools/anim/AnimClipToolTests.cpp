// movra-anim clip: the World beacon's stored clip printed and written back byte for byte, and
// refused input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/tools/anim/AnimToolRun.h"

namespace
{
using ClipRun = animtool::ToolRun;

// Puts the subcommand in front, so a test passes only what follows "clip": the assets path, the
// clip's name and any option.
ClipRun RunClipTool(const std::string& arguments)
{
    return animtool::RunAnimTool("clip " + arguments);
}

const std::string kWorldAssets = std::string(MOVRA_DEMO_DATA_FOLDER) + "/sharedassets2.assets";
} // namespace

TEST(AnimClipTool, TheBeaconsClipPrintsItsCurvesAndEventsAndWritesBackItsBytes)
{
    const ClipRun run = RunClipTool(kWorldAssets + " BeaconSpin --roundtrip");
    // Stops the test here: after a failed run the searches below would only repeat the same output
    // once per expected line.
    ASSERT_EQ(run.status, 0) << run.output;
    // Each text ends in its newline, so the value must also close its line: "9 keys" followed by
    // more words would not match. The order of the lines is not checked.
    for (const char* line : {"clip BeaconSpin: 60 frames a second, range 0 to 2, wrap 2\n", "rotation \"\": 9 keys\n",
                             "position \"\": 5 keys\n", "scale \"\": 2 keys\n", "float \"\" _Color.r: 3 keys\n",
                             "event at 0.25: OnBeaconEvent(\"rise\", 0, 0)\n", "event at 1.25: OnBeaconEvent(\"fall\", 0, 0)\n"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << run.output;
    // Only the end of this line is pinned, so the test does not depend on how many bytes the clip
    // takes.
    EXPECT_NE(run.output.find(" bytes identical\n"), std::string::npos) << run.output;
}

TEST(AnimClipTool, BadInputIsRefusedWithOneLine)
{
    struct Case
    {
        std::string arguments;
        std::string message;
        int status; // 2: a command line clip cannot take; 1: files or names it cannot use
    };
    // The first two command lines have the right form and fail on a name or a file; the third has
    // one word too many.
    const Case cases[] = {
        {kWorldAssets + " NoSuchClip", "no clip named \"NoSuchClip\"", 1},
        {std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt BeaconSpin", "cannot read", 1},
        {kWorldAssets + " BeaconSpin again",
         "movra-anim: \"clip " + kWorldAssets + " BeaconSpin again\" is none of clip's forms (movra-anim --help shows the usage)\n",
         2},
    };
    for (const Case& c : cases)
    {
        const ClipRun run = RunClipTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}
