// movra-anim avatar build and avatar: the dancer's avatar from its rig, posed from muscles,
// a foot goal and mirroring, and refused input.
#include <gtest/gtest.h>

#include <sys/wait.h>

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
using AvatarRun = animtool::ToolRun;

AvatarRun RunAvatarTool(const std::string& arguments)
{
    return animtool::RunAnimTool(arguments);
}

// The tests open this file for reading only; the damaged avatar is made from a copy of its bytes.
const std::string kDancerAvatar = std::string(MOVRA_DEMO_ANIM_FOLDER) + "/dancer.avatar";

struct AvatarPoint
{
    double x = 0, y = 0, z = 0;
};

// "bone I NAME node N at X Y Z" lines by bone name; the distance of the "goal" line.
std::map<std::string, AvatarPoint> AvatarBones(const std::string& output, double* distance = nullptr)
{
    std::map<std::string, AvatarPoint> bones;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string word, name, nodeWord, atWord;
        int index = 0, node = 0;
        // A blank line leaves word empty and matches neither branch, as does a line of another
        // kind.
        words >> word;
        if (word == "bone")
        {
            // "bone 3 LeftHand node 9 at 0.71 1.4 0" is stored under "LeftHand" as 0.71, 1.4, 0.
            // The name is read as one word, so it must not contain spaces, and a repeated name
            // keeps its last position.
            AvatarPoint p;
            words >> index >> name >> nodeWord >> node >> atWord >> p.x >> p.y >> p.z;
            bones[name] = p;
        }
        else if (word == "goal" && distance)
        {
            // "distance " is 9 characters long, so at + 9 is where the number begins. A goal line
            // without it gives -1, which no real distance can be. With several goal lines the last
            // one wins, and with none the caller's value is left as it was.
            const size_t at = line.rfind("distance ");
            *distance = at == std::string::npos ? -1.0 : std::stod(line.substr(at + 9));
        }
    }
    return bones;
}

// Without a newline find returns npos, and npos + 1 wraps to 0, so the whole text is returned.
std::string WithoutHeader(const std::string& output) { return output.substr(output.find('\n') + 1); }
} // namespace

TEST(AnimAvatarTool, BuildsTheDancerAndPosesItBindFirst)
{
    // Built in the temporary folder, so the demo's own record is not overwritten.
    const std::string out = (std::filesystem::temp_directory_path() / "movra-anim-avatar-test.avatar").string();
    const AvatarRun build = RunAvatarTool("avatar build " + std::string(MOVRA_SOURCE_DIR) +
                                          "/data/demo/anim/dancer.rig.txt " + out);
    ASSERT_EQ(build.status, 0) << build.output;
    EXPECT_NE(build.output.find("avatar of 18 nodes, 17 human bones"), std::string::npos) << build.output;
    // The demo's record is the same avatar.
    std::ifstream a(out, std::ios::binary), b(kDancerAvatar, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string built((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string demo((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // Compared byte for byte: a change to the rig or to the written format also needs the demo's
    // record rebuilt.
    EXPECT_EQ(built, demo);
    std::filesystem::remove(out);

    // No muscle, goal or mirror option is given, so the positions printed are those of the bind
    // pose.
    const AvatarRun rest = RunAvatarTool("avatar " + kDancerAvatar + " DancerAvatar");
    ASSERT_EQ(rest.status, 0) << rest.output;
    const auto bones = AvatarBones(rest.output);
    // Fatal, because the lookups below use at(), which throws for a missing bone.
    ASSERT_EQ(bones.size(), 17u) << rest.output;
    EXPECT_NEAR(bones.at("Hips").y, 0.95, 1e-5);
    EXPECT_NEAR(bones.at("LeftHand").x, 0.71, 1e-5);
    EXPECT_NEAR(bones.at("RightFoot").y, 0.01, 1e-5);
}

TEST(AnimAvatarTool, RaisesTheArmPutsTheFootOnItsGoalAndMirrorsBack)
{
    // The inner quotes keep the muscle name, which contains spaces, together as one argument.
    const std::string args = "avatar " + kDancerAvatar +
                             " DancerAvatar --muscle \"Left Arm Down-Up=1\" --goal LeftFoot=0.2,0,0.3,1";
    const AvatarRun plain = RunAvatarTool(args);
    ASSERT_EQ(plain.status, 0) << plain.output;
    // Starts below any real distance, so output without a goal line fails the EXPECT_GE below
    // instead of passing as a perfect hit.
    double distance = -1;
    const auto bones = AvatarBones(plain.output, &distance);
    // The raised arm must lift its lower bone more than 0.25 above the upper one, while the right
    // arm stays level, which shows that the muscle moves one side only.
    EXPECT_GT(bones.at("LeftLowerArm").y - bones.at("LeftUpperArm").y, 0.25) << plain.output;
    EXPECT_NEAR(bones.at("RightLowerArm").y, bones.at("RightUpperArm").y, 1e-5);
    EXPECT_GE(distance, 0.0);
    EXPECT_LT(distance, 1e-4) << plain.output;

    // Two mirrors must cancel out. The text after the first line is compared exactly, so the
    // printed numbers have to match to the last digit, not within a tolerance.
    const AvatarRun twice = RunAvatarTool(args + " --mirror --mirror");
    ASSERT_EQ(twice.status, 0) << twice.output;
    EXPECT_EQ(WithoutHeader(twice.output), WithoutHeader(plain.output));

    // Mirrored once, the muscle moves to the right arm and the left arm hangs as bound.
    const AvatarRun once = RunAvatarTool("avatar " + kDancerAvatar + " DancerAvatar --muscle \"Left Arm Down-Up=1\" --mirror");
    ASSERT_EQ(once.status, 0) << once.output;
    const auto mirrored = AvatarBones(once.output);
    EXPECT_NEAR(mirrored.at("LeftLowerArm").y, mirrored.at("LeftUpperArm").y, 1e-5) << once.output;
    // The absolute value accepts a height difference of either sign; the check is that the right
    // arm moved, not which way.
    EXPECT_GT(std::fabs(mirrored.at("RightLowerArm").y - mirrored.at("RightUpperArm").y), 0.25) << once.output;
}

TEST(AnimAvatarTool, RefusesBadInput)
{
    const std::string damaged = (std::filesystem::temp_directory_path() / "movra-anim-avatar-damaged.avatar").string();
    {
        std::ifstream in(kDancerAvatar, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first half of the bytes, so the file starts like a good avatar and breaks off
        // early.
        bytes.resize(bytes.size() / 2);
        std::ofstream(damaged, std::ios::binary) << bytes;
    }
    // The cases with status 2 use the good avatar, so the refusal can come only from the option.
    // "--lookat 1,2,3" has three of four values, while a bare "--lookat" has none and gets a
    // different message. In the last case the input is an existing file that is not a rig, so it
    // is the content that is refused, with status 1.
    const struct
    {
        std::string arguments;
        const char* message;
        int status; // 2: a command line the tool cannot take, with where the usage is; 1: a file it cannot use
    } kCases[] = {
        {"avatar " + kDancerAvatar + " DancerAvatar --muscle \"Left Wing Flap=1\"", "no muscle is named", 2},
        {"avatar " + kDancerAvatar + " DancerAvatar --muscle \"Left Arm Down-Up=x\"",
         "--muscle takes \"Name=value\", not Left Arm Down-Up=x (movra-anim --help", 2},
        {"avatar " + kDancerAvatar + " DancerAvatar --goal Tail=0,0,0,1", "--goal takes", 2},
        {"avatar " + kDancerAvatar + " DancerAvatar --lookat 1,2,3", "--lookat takes X,Y,Z,W, not 1,2,3", 2},
        {"avatar " + kDancerAvatar + " DancerAvatar --lookat", "--lookat needs X,Y,Z,W", 2},
        {"avatar " + kDancerAvatar + " DancerAvatar --values Hips=0,0,0", "unexpected argument --values", 2},
        {"avatar " + damaged + " DancerAvatar", "is damaged", 1},
        {"avatar /nonexistent/file DancerAvatar", "cannot read", 1},
        {"avatar build " + std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/DancerIdle.txt /tmp/x.avatar", "line", 1},
    };
    for (const auto& entry : kCases)
    {
        const AvatarRun run = RunAvatarTool(entry.arguments);
        EXPECT_EQ(run.status, entry.status) << entry.arguments << "\n" << run.output;
        // message is just a part of the expected output, so the wording around it may change
        // freely.
        EXPECT_NE(run.output.find(entry.message), std::string::npos) << entry.arguments << "\n" << run.output;
    }
    // Reached even after failed cases, since the loop uses EXPECT and does not leave the test
    // early.
    std::filesystem::remove(damaged);
}
