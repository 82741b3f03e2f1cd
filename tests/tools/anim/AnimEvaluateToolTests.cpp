// movra-anim evaluate: the World level's controllers on their avatars headless, the rig bound
// as a hierarchy, and refused input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/anim/AnimToolRun.h"
#include "tests/TestTempDir.h"

namespace
{
using EvaluateRun = animtool::ToolRun;

// Puts the subcommand in front, so an empty argument string tests "evaluate" given alone.
EvaluateRun RunEvaluate(const std::string& arguments)
{
    return animtool::RunAnimTool("evaluate " + arguments);
}

const std::string kEvaluateAssets = std::string(MOVRA_DEMO_DATA_FOLDER) + "/sharedassets2.assets";

struct FrameMotion
{
    // What the root moves by in this frame, along the axes it faced before the frame, with the
    // turn in degrees.
    double dx = 0, dy = 0, dz = 0, yaw = 0;
    // Where the root stands after the frame, in world axes, with its yaw in degrees.
    double x = 0, y = 0, z = 0, rootYaw = 0;
};

// "frame F motion X Y Z yaw A root X Y Z yaw B" lines by frame.
std::map<int, FrameMotion> Motions(const std::string& output)
{
    std::map<int, FrameMotion> motions;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string frameWord, kind, yawWord, rootWord, rootYawWord;
        int frame = 0;
        FrameMotion m;
        // The reads run in order and stop at the first that fails, so a line of another kind or
        // one cut short stores nothing. The words between the numbers are read only to step over
        // them.
        if (words >> frameWord >> frame >> kind && frameWord == "frame" && kind == "motion" &&
            words >> m.dx >> m.dy >> m.dz >> yawWord >> m.yaw >> rootWord >> m.x >> m.y >> m.z >> rootYawWord >> m.rootYaw)
            motions[frame] = m;
    }
    return motions;
}

// Returns the matching lines in the order printed. With one line a frame, index i therefore holds
// frame i + 1.
std::vector<std::string> LinesWith(const std::string& output, const std::string& what)
{
    std::vector<std::string> found;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.find(what) != std::string::npos)
            found.push_back(line);
    return found;
}

TEST(AnimEvaluateToolTest, DancerWalksOnItsAvatar)
{
    // Speed is 0 until frame 30, so the first frames idle and the walk fills the rest.
    const EvaluateRun run =
        RunEvaluate(kEvaluateAssets + " DancerController --avatar DancerAvatar --set Speed=1@30 --frames 90");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("avatar DancerAvatar (humanoid)"), std::string::npos) << run.output.substr(0, 400);
    // Two layers a frame, the base in its locomotion blend throughout.
    EXPECT_EQ(LinesWith(run.output, " layer 0 state ").size(), 90u);
    EXPECT_EQ(LinesWith(run.output, " layer 1 state ").size(), 90u);
    EXPECT_NE(run.output.find("frame 90 layer 0 state Base Layer.Locomotion"), std::string::npos);
    EXPECT_EQ(LinesWith(run.output, " muscles ").size(), 90u);
    EXPECT_EQ(LinesWith(run.output, " pivot ").size(), 90u);
    EXPECT_NE(run.output.find("\"Left Upper Leg Front-Back\"="), std::string::npos);

    // The walk's average speed from its source: the root's travel along z over its cycle.
    double speed = 0;
    {
        // Reads the clip's text source: a "curve" line opens a curve, and the lines below it are
        // its keys, each starting with time and value. Only the keys of RootT.z are taken; the
        // next curve line switches rootZ off again.
        std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/DancerWalk.txt");
        std::string line;
        bool rootZ = false;
        double first = 0, last = 0, firstTime = 0, lastTime = 0;
        int keys = 0;
        while (std::getline(in, line))
        {
            if (line.rfind("curve ", 0) == 0)
                rootZ = line.find("\"RootT.z\"") != std::string::npos;
            else if (rootZ && !line.empty() && line[0] != '#')
            {
                std::istringstream words(line);
                double time = 0, value = 0;
                // The first key fills firstTime and first, and each later one overwrites lastTime
                // and last. keys++ raises the count between the two assignments, so the second
                // tests for 1 where the first tested for 0.
                if (words >> time >> value)
                {
                    (keys++ ? lastTime : firstTime) = time;
                    (keys == 1 ? first : last) = value;
                }
            }
        }
        // With a single key, last and lastTime would still be 0 and the slope below would mean
        // nothing.
        ASSERT_GE(keys, 2);
        speed = (last - first) / (lastTime - firstTime);
    }
    // The tolerance below is a share of the speed, so a walk that hardly moves would make the
    // comparison meaningless.
    ASSERT_GT(speed, 0.5);

    // The root motion of frames 31 to 90 (two of the walk's 1 s cycles) adds up to the
    // average speed times 2 s, and to the avatar's travel.
    const std::map<int, FrameMotion> motions = Motions(run.output);
    // at() throws for a frame that is absent, so the number of frames is settled before the loop.
    ASSERT_EQ(motions.size(), 90u);
    double x = 0, z = 0;
    for (int frame = 31; frame <= 90; ++frame)
    {
        const FrameMotion& m = motions.at(frame);
        // Each step is given in the direction the root faced before it, so it is turned by the
        // previous frame's yaw; the current yaw would count the frame's own turn twice. At a yaw
        // of 90 degrees a step of 1 along local z adds 1 to x and 0 to z.
        const double yaw = motions.at(frame - 1).rootYaw * 3.14159265358979 / 180.0;
        x += m.dx * std::cos(yaw) + m.dz * std::sin(yaw);
        z += -m.dx * std::sin(yaw) + m.dz * std::cos(yaw);
    }
    // 60 frames at 1/30 s each make the 2 s. The tolerance is one percent of the distance.
    EXPECT_NEAR(z, 2.0 * speed, 0.01 * 2.0 * speed);
    EXPECT_NEAR(x, 0.0, 1e-3);
    // The same sums must match the difference of the printed root positions, which ties the
    // per-frame motion to the placement. Frame 30 is the start because the sum begins with the
    // step of frame 31.
    EXPECT_NEAR(x, motions.at(90).x - motions.at(30).x, 1e-3);
    EXPECT_NEAR(z, motions.at(90).z - motions.at(30).z, 1e-3);
    // The legs swing once a cycle: a second apart their muscles repeat.
    const std::vector<std::string> muscles = LinesWith(run.output, " muscles ");
    // Cuts out the muscles from the left upper leg up to the left arm, leaving off the frame
    // number, which would differ between any two lines. Without an arm entry the cut runs to the
    // end of the line.
    auto leg = [](const std::string& line) {
        const size_t at = line.find("\"Left Upper Leg Front-Back\"=");
        return at == std::string::npos ? std::string() : line.substr(at, line.find(" \"Left Arm") - at);
    };
    // Two lines without the leg muscle would both give an empty string and compare equal, so the
    // text is first shown to be there.
    EXPECT_FALSE(leg(muscles[59]).empty()) << muscles[59];
    // Indices 59 and 89 are frames 60 and 90, 30 frames or one walk cycle apart. The comparison is
    // on text, so the printed digits must agree exactly.
    EXPECT_EQ(leg(muscles[59]), leg(muscles[89]));
}

TEST(AnimEvaluateToolTest, CylinderSwaysOnItsGenericAvatar)
{
    // 60 frames at 1/30 s each cover the two-second cycle exactly once.
    const EvaluateRun run = RunEvaluate(kEvaluateAssets + " CylinderController --avatar CylinderAvatar --frames 60");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("avatar CylinderAvatar (generic, root motion)"), std::string::npos)
        << run.output.substr(0, 400);
    const std::map<int, FrameMotion> motions = Motions(run.output);
    ASSERT_EQ(motions.size(), 60u);
    // The sway slides the base 0.15 to either side, turning it by up to 10 degrees, and
    // brings it back after its two-second cycle.
    double widest = 0, turned = 0;
    for (const auto& [frame, m] : motions)
    {
        // The sign is dropped, so a swing to either side counts.
        widest = std::max(widest, std::fabs(m.x));
        turned = std::max(turned, std::fabs(m.rootYaw));
        EXPECT_NEAR(m.y, 0.0, 1e-6) << frame;
    }
    // The bounds leave room around 0.15 and 10 degrees: the lower ones fail if the root motion is
    // lost, the upper ones if it is applied twice.
    EXPECT_GT(widest, 0.1);
    EXPECT_LT(widest, 0.2);
    EXPECT_GT(turned, 8.0);
    EXPECT_LT(turned, 12.0);
    // Frame 60 closes the cycle. Motion that leaked a little each frame would show here as an
    // offset from the start.
    EXPECT_NEAR(motions.at(60).x, 0.0, 2e-3);
    EXPECT_NEAR(motions.at(60).z, 0.0, 2e-3);
    EXPECT_NEAR(motions.at(60).rootYaw, 0.0, 0.05);
}

TEST(AnimEvaluateToolTest, BoundRigFollowsTheSkeletonPose)
{
    const std::string rig = std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt";
    const EvaluateRun run =
        RunEvaluate(kEvaluateAssets + " DancerController --avatar DancerAvatar --set Speed=1@1 --frames 20 --bind " + rig);
    ASSERT_EQ(run.status, 0) << run.output;
    // Every node every frame; the world positions follow from the locals and match the pose's
    // forward kinematics.
    struct Node
    {
        // p and q are the position and rotation relative to the parent, with the quaternion's
        // scalar part last in q[3]. w is the world position of the bound hierarchy, and k is the
        // same joint's position from the skeleton pose.
        std::string parent;
        double p[3], q[4], w[3], k[3];
    };
    // The output does not print parents, so they come from the rig's own "node NAME PARENT" lines.
    // The root has "-" there.
    std::map<std::string, std::string> parents;
    {
        std::ifstream in(rig);
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream words(line);
            std::string kind, name, parent;
            if (words >> kind >> name >> parent && kind == "node")
                parents[name] = parent;
        }
    }
    ASSERT_GT(parents.size(), 10u);
    std::map<std::string, Node> nodes;
    for (const std::string& line : LinesWith(run.output, "frame 20 node "))
    {
        std::istringstream words(line);
        std::string frameWord, frame, nodeWord, name, localWord, worldWord, poseWord;
        Node n;
        words >> frameWord >> frame >> nodeWord >> name >> localWord >> n.p[0] >> n.p[1] >> n.p[2] >> n.q[0] >> n.q[1] >>
            n.q[2] >> n.q[3] >> worldWord >> n.w[0] >> n.w[1] >> n.w[2] >> poseWord >> n.k[0] >> n.k[1] >> n.k[2];
        // A line that breaks off before this word leaves it empty and fails here, before its
        // zeroes reach the position checks.
        EXPECT_EQ(poseWord, "pose") << line;
        n.parent = parents[name];
        nodes[name] = n;
    }
    ASSERT_EQ(nodes.size(), parents.size());
    // Rotates v by the unit quaternion q: t is twice the cross product of q's vector part with v,
    // and the result is v + q[3] * t plus the cross product of that vector part with t. For q =
    // (0, 0, 0.7071, 0.7071), a quarter turn about z, (1, 0, 0) gives t = (0, 1.414, 0) and comes
    // out as (0, 1, 0).
    auto rotate = [](const double* q, const double* v, double* out) {
        const double tx = 2 * (q[1] * v[2] - q[2] * v[1]), ty = 2 * (q[2] * v[0] - q[0] * v[2]),
                     tz = 2 * (q[0] * v[1] - q[1] * v[0]);
        out[0] = v[0] + q[3] * tx + (q[1] * tz - q[2] * ty);
        out[1] = v[1] + q[3] * ty + (q[2] * tx - q[0] * tz);
        out[2] = v[2] + q[3] * tz + (q[0] * ty - q[1] * tx);
    };
    struct Global
    {
        double t[3], q[4];
    };
    // World placements already worked out, so shared ancestors are computed once however many
    // children ask for them.
    std::map<std::string, Global> globals;
    // Works up to the root and composes on the way back, so the order of the map, which is by
    // name, does not matter. It is a std::function because the lambda has to call itself by name.
    std::function<Global(const std::string&)> global = [&](const std::string& name) -> Global {
        auto found = globals.find(name);
        if (found != globals.end())
            return found->second;
        const Node& n = nodes.at(name);
        Global g;
        // The root has no parent to build on, so its printed world position and its own rotation
        // anchor the chain. The nodes below it carry the real check.
        if (n.parent == "-")
        {
            std::copy(n.w, n.w + 3, g.t);
            std::copy(n.q, n.q + 4, g.q);
        }
        else
        {
            // The local position is turned by the parent's world rotation and then added to the
            // parent's world position. No scale enters, so the rig's nodes are taken as unscaled.
            const Global p = global(n.parent);
            double r[3];
            rotate(p.q, n.p, r);
            for (int i = 0; i < 3; ++i)
                g.t[i] = p.t[i] + r[i];
            const double* a = p.q;
            const double* b = n.q;
            // The quaternion product of parent and local rotation, with the parent on the left.
            // Swapping them would turn the joint about the world's axes instead of the parent's.
            g.q[0] = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
            g.q[1] = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
            g.q[2] = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
            g.q[3] = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
        }
        return globals[name] = g;
    };
    bool moved = false;
    for (const auto& [name, n] : nodes)
    {
        const Global g = global(name);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(g.t[i], n.w[i], 1e-4) << name;
            // The hierarchy stands where the skeleton pose's forward kinematics put it.
            EXPECT_NEAR(n.k[i], n.w[i], 1e-4) << name;
        }
        // q[3] is the cosine of half the angle, so below 0.9999 the knee has turned by more than
        // about 1.6 degrees. The absolute value is taken because q and -q are the same rotation.
        if (name == "LeftLowerLeg")
            moved = std::fabs(n.q[3]) < 0.9999;
    }
    // Without this a rig that never left its rest position could pass the position checks above.
    EXPECT_TRUE(moved) << "the walk bends the knees";
}

TEST(AnimEvaluateToolTest, IdleDancerStandsOnStraightLegs)
{
    // The dancer's clips carry no foot goals and its states leave the feet's IK off: standing,
    // each foot hangs the leg's length (0.05 + 0.45 + 0.44) below the hips instead of being
    // pulled up towards the body.
    const std::string rig = std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt";
    // Speed is never set, so the dancer stays in its idle.
    const EvaluateRun run = RunEvaluate(kEvaluateAssets + " DancerController --avatar DancerAvatar --frames 3 --bind " + rig);
    ASSERT_EQ(run.status, 0) << run.output;
    auto worldY = [&](const std::string& node) {
        // The space after the name keeps a node whose name merely begins the same from matching.
        const std::vector<std::string> lines = LinesWith(run.output, "frame 3 node " + node + " ");
        EXPECT_EQ(lines.size(), 1u) << node;
        if (lines.empty())
            return 0.0;
        // 7 is the length of " world ", so reading starts at the x of the world position and skips
        // the local numbers before it.
        std::istringstream words(lines[0].substr(lines[0].find(" world ") + 7));
        double x = 0, y = 0;
        words >> x >> y;
        return y;
    };
    // Measured from the hips and not from the floor, so the result does not depend on how high the
    // body stands.
    const double hips = worldY("Hips");
    for (const char* foot : {"LeftFoot", "RightFoot"})
        EXPECT_NEAR(hips - worldY(foot), 0.94, 0.02) << foot;
}

TEST(AnimEvaluateToolTest, RefusesBadInput)
{
    struct Case
    {
        std::string arguments;
        std::string message;
        int status; // 2: a command line evaluate cannot take; 1: files or names it cannot use
    };
    const std::string hint = " (movra-anim --help shows the usage)";
    // The texts for --frames stop before the upper limit, so that limit can change without
    // touching the test. "Speed=fast" and "Wave" without a frame are malformed and give status 2;
    // a well-formed name the controller lacks gives status 1.
    const Case cases[] = {
        {"", "movra-anim: \"evaluate\" is none of evaluate's forms" + hint, 2},
        {kEvaluateAssets + " NoSuchController", "no AnimatorController named \"NoSuchController\"", 1},
        {kEvaluateAssets + " DancerController --avatar NoSuchAvatar", "no Avatar named \"NoSuchAvatar\"", 1},
        {kEvaluateAssets + " DancerController --set Speed=fast@3", "movra-anim: --set takes P=v@F, not Speed=fast@3" + hint, 2},
        {kEvaluateAssets + " DancerController --set Nothing=1@3", "has no parameter Nothing", 1},
        {kEvaluateAssets + " DancerController --trigger Wave", "movra-anim: --trigger takes P@F, not Wave" + hint, 2},
        {kEvaluateAssets + " DancerController --frames 0", "movra-anim: --frames takes a count from 1 to ", 2},
        {kEvaluateAssets + " DancerController --frames", "movra-anim: --frames needs a count from 1 to ", 2},
        {kEvaluateAssets + " DancerController --roundtrip", "movra-anim: unexpected argument --roundtrip" + hint, 2},
        // An option the usage does not name at all is refused before the tool starts.
        {kEvaluateAssets + " DancerController --loud 1", "unknown option --loud", 2},
        {kEvaluateAssets + " DancerController --bind /nonexistent/rig.txt", "cannot read the rig", 1},
        {"/nonexistent/file.assets DancerController", "cannot read the serialized file", 1},
    };
    for (const Case& c : cases)
    {
        const EvaluateRun run = RunEvaluate(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << ": " << run.output;
        // Counting newlines requires one line exactly: silence fails as much as a usage dump does.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.arguments << ": " << run.output;
    }

    // A truncated copy of the level's assets is refused, never a crash.
    std::ifstream whole(kEvaluateAssets, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // Shows that the assets were really read; otherwise the cut below would test an empty file.
    ASSERT_GT(bytes.size(), 1000u);
    TestTempDir temp("movra-evaluate");
    ASSERT_FALSE(temp.Path().empty());
    const std::string cut = (temp.Path() / "truncated.assets").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the tool opens the file.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    const EvaluateRun truncated = RunEvaluate(cut + " DancerController --frames 2");
    EXPECT_EQ(truncated.status, 1) << truncated.output;
    EXPECT_EQ(std::count(truncated.output.begin(), truncated.output.end(), '\n'), 1) << truncated.output;
}
} // namespace
