/*
 * Runs movra-anim pose on the dancer's rig text and checks the printed joint positions against
 * ones worked out by hand from the bone lengths. The tests share one path: the tool's output is
 * parsed into nodes by name, and Gap measures how far a joint stands from where it should be. They
 * cover the bind pose, a two-bone reach with and without weight, joint values, and a goal out of
 * reach. The last test writes small broken rigs to a temporary file and expects one line for each
 * refusal.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/anim/AnimToolRun.h"

namespace
{
using PoseRun = animtool::ToolRun;

// Adds no subcommand, so callers start their arguments with "pose" themselves.
PoseRun RunPoseTool(const std::string& arguments)
{
    return animtool::RunAnimTool(arguments);
}

const std::string kDancerRig = std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt";

struct PrintedNode
{
    int index;
    // The index of the parent node, -1 for the root.
    int parent;
    unsigned long id;
    double x, y, z;
};

// "node I NAME parent P id ID at X Y Z" lines by name; "distance D" of the ik line.
std::map<std::string, PrintedNode> PrintedNodes(const std::string& output, double* distance = nullptr)
{
    std::map<std::string, PrintedNode> nodes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string word, name, parentWord, idWord, atWord;
        words >> word;
        if (word == "node")
        {
            PrintedNode node;
            words >> node.index >> name >> parentWord >> node.parent >> idWord >> node.id >> atWord >> node.x >> node.y >>
                node.z;
            // A node line with a missing or malformed field leaves the stream failed and is
            // dropped, so it shows up as a wrong node count.
            if (words)
                nodes[name] = node;
        }
        else if (word == "ik" && distance)
            *distance = std::stod(line.substr(line.rfind(' ') + 1));
    }
    return nodes;
}

double Gap(const PrintedNode& node, double x, double y, double z)
{
    return std::sqrt((node.x - x) * (node.x - x) + (node.y - y) * (node.y - y) + (node.z - z) * (node.z - z));
}
} // namespace

TEST(AnimPoseTool, TheDancerStandsOnItsBindPoseWithPathIds)
{
    const PoseRun run = RunPoseTool("pose " + kDancerRig);
    ASSERT_EQ(run.status, 0) << run.output;
    // The 18 nodes are the 17 bones listed below and the root, Dancer.
    EXPECT_NE(run.output.find("18 nodes, 16 axes"), std::string::npos) << run.output;
    const auto nodes = PrintedNodes(run.output);
    ASSERT_EQ(nodes.size(), 18u);
    for (const char* bone : {"Hips", "Spine", "Chest", "Neck", "Head", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
                             "RightUpperLeg", "RightLowerLeg", "RightFoot", "LeftUpperArm", "LeftLowerArm", "LeftHand",
                             "RightUpperArm", "RightLowerArm", "RightHand"})
        EXPECT_EQ(nodes.count(bone), 1u) << bone;
    // Straight legs: the ankles straight under the hips, just above the floor.
    EXPECT_LT(Gap(nodes.at("LeftFoot"), 0.1, 0.01, 0.0), 1e-6);
    EXPECT_LT(Gap(nodes.at("RightFoot"), -0.1, 0.01, 0.0), 1e-6);
    EXPECT_LT(Gap(nodes.at("LeftHand"), 0.71, 1.35, 0.0), 1e-6);
    // Ids are the CRC-32 of the path below the root.
    const std::string path = "Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot";
    // The path starts at Hips and leaves out the root's own name. With Dancer in front, the id
    // would differ.
    EXPECT_EQ(nodes.at("LeftFoot").id, crc32(0, reinterpret_cast<const Bytef*>(path.data()), static_cast<uInt>(path.size())));
    EXPECT_EQ(nodes.at("Dancer").id, 0u);
    EXPECT_EQ(nodes.at("Dancer").parent, -1);
    // With parents first, one pass in index order can place every node from its parent.
    for (const auto& [name, node] : nodes)
        EXPECT_LT(node.parent, node.index) << name << ": parents come first";
}

TEST(AnimPoseTool, TheLeftFootReachesItsGoalFromAStraightLeg)
{
    // Starts negative so that the check for at least 0 below fails if no ik line was printed.
    double distance = -1;
    // The hip is at (0.1, 0.9, 0), so this goal is sqrt(0.0225 + 0.64 + 0.09) = 0.867 away, just
    // within the leg's 0.45 + 0.44 = 0.89. The leg must bend to meet it.
    const PoseRun run = RunPoseTool("pose " + kDancerRig + " --ik LeftFoot=0.25,0.1,0.3");
    ASSERT_EQ(run.status, 0) << run.output;
    const auto nodes = PrintedNodes(run.output, &distance);
    ASSERT_EQ(nodes.size(), 18u);
    EXPECT_LT(Gap(nodes.at("LeftFoot"), 0.25, 0.1, 0.3), 1e-4) << run.output;
    EXPECT_GE(distance, 0.0);
    EXPECT_LT(distance, 1e-4);
    for (const auto& [name, node] : nodes)
        EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z)) << name;
    // The knee bends forward of the hip-to-foot line; the bones keep their lengths; the
    // right leg is not moved.
    const PrintedNode& hip = nodes.at("LeftUpperLeg");
    const PrintedNode& knee = nodes.at("LeftLowerLeg");
    EXPECT_NEAR(Gap(knee, hip.x, hip.y, hip.z), 0.45, 1e-5);
    EXPECT_NEAR(Gap(nodes.at("LeftFoot"), knee.x, knee.y, knee.z), 0.44, 1e-5);
    // The share of the way from hip to goal at which the line passes the knee's height. For a knee
    // at y 0.5 it is -0.4 / -0.8 = 0.5, where the line has z 0.15, and the knee must lie in front
    // of that.
    const double along = (knee.y - hip.y) / (0.1 - hip.y);
    EXPECT_GT(knee.z, hip.z + along * (0.3 - hip.z));
    EXPECT_LT(Gap(nodes.at("RightFoot"), -0.1, 0.01, 0.0), 1e-6);

    // The straight arm of the T-pose bends onto a goal in front of the chest too.
    const PoseRun arm = RunPoseTool("pose " + kDancerRig + " --ik LeftHand=0.4,1.2,0.3");
    ASSERT_EQ(arm.status, 0) << arm.output;
    const auto reached = PrintedNodes(arm.output);
    EXPECT_LT(Gap(reached.at("LeftHand"), 0.4, 1.2, 0.3), 1e-4) << arm.output;
    for (const auto& [name, node] : reached)
        EXPECT_TRUE(std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z)) << name;

    // Weight 0 leaves the leg standing; a bent knee reaches the goal too.
    const auto unweighted = PrintedNodes(RunPoseTool("pose " + kDancerRig + " --ik LeftFoot=0.25,0.1,0.3,0").output);
    EXPECT_LT(Gap(unweighted.at("LeftFoot"), 0.1, 0.01, 0.0), 1e-5);
    // This time the solver starts from a knee already bent by 0.3 * 2.4 = 0.72 rad instead of a
    // straight leg.
    const PoseRun bent = RunPoseTool("pose " + kDancerRig + " --values LeftLowerLeg=0,0,0.3 --ik LeftFoot=0.25,0.1,0.3");
    ASSERT_EQ(bent.status, 0) << bent.output;
    EXPECT_LT(Gap(PrintedNodes(bent.output).at("LeftFoot"), 0.25, 0.1, 0.3), 1e-5);
}

TEST(AnimPoseTool, ValuesBendJointsAndFarGoalsStraightenTheLeg)
{
    // A knee value of 0.5 is half its 2.4 rad limit: the shin swings back by 1.2 rad.
    const auto bent = PrintedNodes(RunPoseTool("pose " + kDancerRig + " --values LeftLowerLeg=0,0,0.5").output);
    const PrintedNode& foot = bent.at("LeftFoot");
    // The knee stays at y 0.45, the hip's 0.9 less the thigh's 0.45, and the 0.44 shin swings
    // about it. The foot ends near y 0.291 and z -0.410; the minus sign is the backward swing.
    EXPECT_NEAR(foot.y, 0.45 - 0.44 * std::cos(1.2), 1e-5);
    EXPECT_NEAR(foot.z, -0.44 * std::sin(1.2), 1e-5);

    const auto far = PrintedNodes(RunPoseTool("pose " + kDancerRig + " --values LeftLowerLeg=0,0,0.5 --ik LeftFoot=1,-1,2").output);
    // The goal is about 2.90 from the hip, far beyond the leg's 0.89. The leg must straighten
    // towards it, undoing the bent knee, with the knee 0.45 and the foot 0.89 along the line from
    // hip to goal.
    const double hx = 0.1, hy = 0.9, hz = 0.0, gx = 1 - hx, gy = -1 - hy, gz = 2 - hz;
    const double length = std::sqrt(gx * gx + gy * gy + gz * gz);
    EXPECT_LT(Gap(far.at("LeftLowerLeg"), hx + 0.45 * gx / length, hy + 0.45 * gy / length, hz + 0.45 * gz / length), 5e-5);
    EXPECT_LT(Gap(far.at("LeftFoot"), hx + 0.89 * gx / length, hy + 0.89 * gy / length, hz + 0.89 * gz / length), 5e-5);
}

TEST(AnimPoseTool, BadRigsAndArgumentsFailWithOneLine)
{
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's rig.
    const std::string rig = (std::filesystem::temp_directory_path() /
                             ("movra-anim-pose-" + std::to_string(getpid()) + ".rig.txt")).string();
    // Each rig breaks one rule of the format, and the line numbers in the messages count from 1.
    // In the first, Foot does exist but only after Leg has named it. The rotation 0 0 0 2 has
    // length 2, and the last axes line gives pre without post.
    const struct
    {
        const char* text;
        const char* expected;
    } rigs[] = {
        {"node Root - 0 0 0\nnode Leg Foot 0 1 0\nnode Foot Root 0 1 0\n", "line 2: the parent \"Foot\" of \"Leg\" is not an earlier node"},
        {"node Root - 0 0 0\nnode Root Root 0 1 0\n", "line 2: node \"Root\" is named twice"},
        {"node Root - 0 0 0\nnode Other - 0 1 0\n", "line 2: only the first node is the root"},
        {"node Root Root 0 0 0\n", "line 1: the parent \"Root\""},
        {"node Root - 0 zero 0\n", "malformed number"},
        {"node Root - 0 0 0 0 0 0 2\n", "not a unit quaternion"},
        {"node Root - 0 0 0\naxes Arm type 1\n", "axes of an unknown node"},
        {"node Root - 0 0 0\naxes Root type 1 pre 0 0 0 1\n", "axes needs post"},
        {"bone Root\n", "unknown line"},
        {"# nothing\n", "no nodes"},
    };
    for (const auto& c : rigs)
    {
        // Opening the file again clears the previous rig, and the temporary stream closes at the
        // end of the statement, so the tool reads the whole text.
        std::ofstream(rig) << c.text;
        const PoseRun run = RunPoseTool("pose " + rig);
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    // The checks in the loop do not end the test when they fail, so the file is removed in that
    // case too.
    std::filesystem::remove(rig);
    // What the rig refuses is status 1; a command line pose cannot take is status 2, named with
    // where the usage is (an option the usage does not name at all before the tool starts).
    const struct
    {
        // Hips is a node of the rig and is still refused as an ik goal, with status 1. Two numbers
        // where three are needed, or a second --ik, make the command line itself wrong.
        const char* arguments;
        int status;
    } arguments[] = {
        {"--ik Hips=0,0,0", 1},
        {"--values Tail=0,0,0", 1},
        {"--values LeftFoot=0,0", 2},
        {"--ik LeftFoot=0,0,x", 2},
        {"--ik LeftFoot=0,0,0 --ik RightFoot=0,0,0", 2},
        {"--spin", 2},
    };
    for (const auto& c : arguments)
    {
        const PoseRun run = RunPoseTool("pose " + kDancerRig + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(RunPoseTool("pose /nonexistent/rig.txt").status, 1);
}
