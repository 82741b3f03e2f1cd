// The World level's dancer in the real player: its script sets Speed at frames 30 and 120 and
// triggers Wave at 150; the log names each state change (Locomotion, then Wave, then Locomotion
// again after the wave's exit time) and the distance root motion carried it, and the animator
// trace shows the base layer's states and the transitions between them. The beacon's twin
// beside it is posed from the beacon's clip by its script, and the skinned cylinder on a
// stripped Animator plays its sway.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadDancerRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The frame numbers of "dancer state NAME frame=F" lines in order, with their names.
std::vector<std::pair<std::string, int>> DancerStates(const std::string& log)
{
    std::vector<std::pair<std::string, int>> states;
    const std::string head = "dancer state ";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + head.size()))
    {
        const size_t space = log.find(' ', at + head.size());
        const size_t frame = log.find("frame=", at);
        if (space == std::string::npos || frame == std::string::npos)
            break;
        states.emplace_back(log.substr(at + head.size(), space - at - head.size()), std::atoi(log.c_str() + frame + 6));
    }
    return states;
}
} // namespace

TEST(WorldDancer, WalksStopsAndWavesAsItsScriptAsksWithEachStateLogged)
{
    TestTempDir home("movra-world-dancer");
    std::string error;
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data",   MOVRA_DEMO_DATA_FOLDER,
                                                "--headless",      "--level",  "World",
                                                "--capture-framerate", "30",   "--frames",
                                                "300",             "--log",    home / "player.log",
                                                "--anim-trace"};
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << error << ReadDancerRunFile(home / "player.out");
    const std::string log = ReadDancerRunFile(home / "player.log");
    const std::string out = log + ReadDancerRunFile(home / "player.out");

    const auto states = DancerStates(log);
    ASSERT_EQ(states.size(), 3u) << log;
    EXPECT_EQ(states[0].first, "Locomotion");
    EXPECT_EQ(states[1].first, "Wave");
    EXPECT_EQ(states[2].first, "Locomotion");
    // The trigger at 150 starts the transition (a quarter of the state's length); the state
    // changes once it completes, and the wave plays to its exit time before going back.
    EXPECT_GT(states[1].second, 150);
    EXPECT_LT(states[1].second, 180);
    EXPECT_GT(states[2].second, states[1].second + 10);

    // 90 frames of walking at 1.2 m/s.
    const size_t moved = log.find("dancer moved ");
    ASSERT_NE(moved, std::string::npos) << log;
    const double distance = std::atof(log.c_str() + moved + 13);
    EXPECT_GT(distance, 3.4) << log;
    EXPECT_LT(distance, 3.8) << log;

    // The trace names the Dancer's layers, with the move into Wave as a transition.
    EXPECT_NE(out.find("animator frame="), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(out.find("object=Dancer layer=0 state=Base Layer.Locomotion"), std::string::npos);
    EXPECT_NE(out.find("object=Dancer layer=1 state=Arms.Idle"), std::string::npos);
    EXPECT_NE(out.find("state=Base Layer.Locomotion time="), std::string::npos);
    EXPECT_NE(out.find("next=Base Layer.Wave weight="), std::string::npos);
    EXPECT_EQ(log.find("cannot bind its controller"), std::string::npos) << log;

    // The twin beacon is posed by GameObject.SampleAnimation from BeaconSpin at half speed: at
    // frame 60 (2 s) the clip is sampled at 0.5 s, a quarter of its bob up from 0.6.
    const size_t posed = log.find("beacon posed y=");
    ASSERT_NE(posed, std::string::npos) << log;
    EXPECT_NEAR(std::atof(log.c_str() + posed + 15), 0.85, 0.03) << log.substr(posed, 40);

    // The stripped cylinder's Animator plays its sway, and its mesh's bones map onto the skeleton.
    EXPECT_NE(out.find("object=StrippedCylinder layer=0 state=Base Layer.Sway"), std::string::npos);
    EXPECT_EQ(out.find("do not match the skeleton of the Avatar"), std::string::npos) << log;
}
