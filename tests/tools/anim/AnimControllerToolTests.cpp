// movra-anim controller on the World level's shared assets: the dancer's controller and its
// override stored by the builder and read back, their clip lists and animation set, the walk
// from frame 30, the wave on the trigger at 90 and the return after the wave's exit time; and
// refused input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/anim/AnimToolRun.h"

namespace
{
struct ControllerRun
{
    // Stays -1 until the tool has run, so a default run cannot pass for a success.
    int status = -1;
    std::string output;
    std::vector<std::string> lines;
};

// Keeps the output whole for searches across it and also split into lines for counting. getline
// drops the newline and adds no empty entry for the last one, so lines.size() is the number of
// lines printed.
ControllerRun RunControllerTool(const std::string& arguments)
{
    ControllerRun run;
    const animtool::ToolRun tool = animtool::RunAnimTool("controller " + arguments);
    run.status = tool.status;
    run.output = tool.output;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        run.lines.push_back(line);
    return run;
}

const std::string kControllerWorldAssets = std::string(MOVRA_DEMO_DATA_FOLDER) + "/sharedassets2.assets";

// The base layer's line of a frame.
std::string BaseLayerLine(const ControllerRun& run, int frame)
{
    // The space after the frame number keeps frames apart: the prefix for frame 9 does not match a
    // line of frame 90.
    const std::string prefix = "frame " + std::to_string(frame) + " layer 0 ";
    // rfind with position 0 tests only the start of the line, so a frame named further along in a
    // line is not taken.
    for (const std::string& line : run.lines)
        if (line.rfind(prefix, 0) == 0)
            return line;
    // An absent frame gives an empty string, in which an expected text is then not found.
    return std::string();
}
} // namespace

TEST(AnimControllerTool, TheDancersControllersListTheirClipsAndTheOverrideBowsInPlaceOfTheWave)
{
    const ControllerRun base = RunControllerTool(kControllerWorldAssets + " DancerController --clips --layout");
    ASSERT_EQ(base.status, 0) << base.output;
    // DancerIdle stands at both 0 and 3: the list goes by slot, and a clip used twice keeps both
    // places. The muscle clip line is matched only up to its comma.
    for (const char* line : {"clips of DancerController: 4\n", "  0: DancerIdle\n", "  1: DancerWalk\n", "  2: DancerWave\n",
                             "  3: DancerIdle\n", "  clip 2: muscle clip, ", "  gravity weight: -1\n"})
        EXPECT_NE(base.output.find(line), std::string::npos) << line << base.output;
    // Muscle curves take no values: the set lays out none, and blends two leaves at most.
    EXPECT_NE(base.output.find("animation set of DancerController: 0 transforms (0 animated, 0 constant values), "
                               "0 floats, 0 references, 0 values, blend slots 4\n"),
              std::string::npos)
        << base.output;

    const ControllerRun overridden = RunControllerTool(kControllerWorldAssets + " DancerOverride --clips");
    ASSERT_EQ(overridden.status, 0) << overridden.output;
    // The override keeps the base controller's four slots. Slot 2 names both clips, while slot 1
    // ends right after DancerWalk, which shows that it is not replaced.
    EXPECT_NE(overridden.output.find("clips of DancerOverride: 4\n"), std::string::npos) << overridden.output;
    EXPECT_NE(overridden.output.find("  2: DancerBow (in place of DancerWave)\n"), std::string::npos) << overridden.output;
    EXPECT_NE(overridden.output.find("  1: DancerWalk\n"), std::string::npos) << overridden.output;
}

TEST(AnimControllerTool, TheControllerWalksFromFrameThirtyWavesAtNinetyAndReturns)
{
    // The number after @ is the frame on which the value or trigger takes effect. Frames advance
    // by 1/30 s, and 150 frames with two layers each give the 300 lines asserted below.
    const ControllerRun run =
        RunControllerTool(kControllerWorldAssets + " DancerController --set Speed=1@30 --trigger Wave@90 --frames 150");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.lines.size(), 300u) << "two layers a frame";
    // The number after a state is its time in cycles. Frame 29 is 29/30 s into the idle's
    // two-second cycle, hence 0.483.
    EXPECT_NE(BaseLayerLine(run, 29).find("Base Layer.Locomotion 0.483 | DancerIdle 1.000"), std::string::npos)
        << BaseLayerLine(run, 29);
    EXPECT_NE(BaseLayerLine(run, 30).find("| DancerWalk 1.000"), std::string::npos) << BaseLayerLine(run, 30);
    // The arrow marks a transition, so its absence shows that the trigger does nothing before its
    // own frame.
    EXPECT_EQ(BaseLayerLine(run, 89).find("->"), std::string::npos) << BaseLayerLine(run, 89);
    // The walk's cycle lasts 1 s, so the 61 steps of frames 30 to 90 add 61/30 = 2.033 to the
    // 0.483 of frame 29, which makes 2.517. The wave enters at 0.000 with a blend weight of 0.000.
    EXPECT_NE(BaseLayerLine(run, 90).find("Base Layer.Locomotion 2.517 -> Base Layer.Wave 0.000 | DancerWalk 1.000 -> "
                                          "DancerWave 1.000 (0.000)"),
              std::string::npos)
        << BaseLayerLine(run, 90);
    // With Wave right after the layer's name, it is now the current state: the transition begun at
    // frame 90 is over by frame 100.
    EXPECT_NE(BaseLayerLine(run, 100).find("Base Layer: Base Layer.Wave "), std::string::npos) << BaseLayerLine(run, 100);
    // The wave's exit time 0.9 starts the way back.
    EXPECT_NE(BaseLayerLine(run, 116).find("Base Layer.Wave 0.867 | DancerWave 1.000"), std::string::npos)
        << BaseLayerLine(run, 116);
    // The wave lasts 1 s and began at frame 90, so frame 116 stands at 26/30 = 0.867 and frame 117
    // at 27/30 = 0.900, the first to reach the exit time.
    EXPECT_NE(BaseLayerLine(run, 117).find("Base Layer.Wave 0.900 -> Base Layer.Locomotion 0.000"), std::string::npos)
        << BaseLayerLine(run, 117);
    // Locomotion restarted at 0 on frame 117, and 33 frames later it stands at 33/30 = 1.100.
    // Speed is still 1, so it walks again instead of idling.
    EXPECT_NE(BaseLayerLine(run, 150).find("Base Layer: Base Layer.Locomotion 1.100 | DancerWalk 1.000"),
              std::string::npos)
        << BaseLayerLine(run, 150);
    // The arms layer idles throughout.
    EXPECT_NE(run.output.find("frame 150 layer 1 Arms: Arms.Idle "), std::string::npos) << run.output;

    const ControllerRun bow =
        RunControllerTool(kControllerWorldAssets + " DancerOverride --set Speed=1@30 --trigger Wave@90 --frames 120");
    ASSERT_EQ(bow.status, 0) << bow.output;
    // The override changes the clip and not the state: the state is still called Wave while
    // DancerBow plays in it.
    EXPECT_NE(BaseLayerLine(bow, 91).find("-> DancerBow 1.000"), std::string::npos) << BaseLayerLine(bow, 91);
    // At frame 117 the bow is 27/30 = 0.9 s in and reads 0.600, so it lasts 1.5 s. It passes 0.9
    // of its length only at frame 131, beyond the 120 frames run here.
    EXPECT_NE(BaseLayerLine(bow, 117).find("Base Layer.Wave 0.600 | DancerBow 1.000"), std::string::npos)
        << "the bow is longer: no way back yet " << BaseLayerLine(bow, 117);
}

TEST(AnimControllerTool, BadInputIsRefusedWithOneLine)
{
    struct Case
    {
        std::string arguments;
        std::string message;
        int status; // 2: a command line controller cannot take; 1: files or names it cannot use
    };
    const std::string hint = " (movra-anim --help shows the usage)";
    // --set and --trigger each accept only their own kind of parameter, and the refusal names the
    // other option. Messages with the usage hint go with status 2, where the command line itself
    // is malformed; an unknown or mismatched name has no hint and gives status 1.
    const Case cases[] = {
        {kControllerWorldAssets + " NoSuchController", "no controller named \"NoSuchController\"", 1},
        {std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt DancerController", "cannot read", 1},
        {kControllerWorldAssets + " DancerController --set Wave=1@3", "Wave is a trigger: use --trigger", 1},
        {kControllerWorldAssets + " DancerController --trigger Speed@3", "Speed is not a trigger: use --set", 1},
        {kControllerWorldAssets + " DancerController --set Jump=1@3", "the controller has no parameter Jump", 1},
        {kControllerWorldAssets + " DancerController --set Speed@3", "--set takes P=v@F, not Speed@3" + hint, 2},
        {kControllerWorldAssets + " DancerController --frames many", "--frames takes a count of frames, not many" + hint, 2},
        {kControllerWorldAssets + " DancerController --frames", "--frames needs a count of frames" + hint, 2},
        {kControllerWorldAssets + " DancerController --at 1", "unexpected argument --at" + hint, 2},
        {kControllerWorldAssets, "\"controller " + kControllerWorldAssets + "\" is none of controller's forms" + hint, 2},
    };
    for (const Case& c : cases)
    {
        const ControllerRun run = RunControllerTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        // The usage hint must share the message's line, so a refusal that printed the whole usage
        // would fail here.
        ASSERT_EQ(run.lines.size(), 1u) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("movra-anim: " + c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}
