#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/anim/AnimToolRun.h"

namespace
{
using ToolRun = animtool::ToolRun;

ToolRun RunTool(const std::string& arguments)
{
    return animtool::RunAnimTool(arguments);
}

// The keys of a source, read here on their own: curve name -> (time, value) pairs.
std::map<std::string, std::vector<std::pair<double, double>>> SourceKeys(const std::string& path)
{
    std::map<std::string, std::vector<std::pair<double, double>>> keys;
    std::ifstream file(path);
    std::string line, curve;
    while (std::getline(file, line))
    {
        line = line.substr(0, line.find('#'));
        if (line.rfind("curve \"", 0) == 0)
        {
            curve = line.substr(7, line.find('"', 7) - 7);
            continue;
        }
        std::istringstream words(line);
        double time, value;
        if (!curve.empty() && words >> time >> value)
            keys[curve].push_back({time, value});
    }
    return keys;
}

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("movra-anim-" + std::to_string(getpid()) + "-" + name)).string();
}
} // namespace

TEST(AnimTool, DemoClipsPrintTheirSourceValuesAtKeyTimesAndRoundTrip)
{
    for (const char* clip : {"DancerIdle", "DancerWalk", "DancerWave", "DancerBow"})
    {
        const std::string source = std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/" + clip + ".txt";
        const std::string built = std::string(MOVRA_DEMO_ANIM_FOLDER) + "/" + clip + ".muscle";
        const auto keys = SourceKeys(source);
        ASSERT_FALSE(keys.empty()) << source;
        std::set<double> times;
        for (const auto& [curve, list] : keys)
            for (const auto& key : list)
                times.insert(key.first);
        std::string at;
        for (double t : times)
            at += (at.empty() ? "" : ",") + std::to_string(t);
        const ToolRun dump = RunTool("muscle dump " + built + " --at " + at);
        ASSERT_EQ(dump.status, 0) << dump.output;
        EXPECT_NE(dump.output.find("round trip: identical"), std::string::npos) << clip;
        EXPECT_NE(dump.output.find("index (134 slots):"), std::string::npos) << clip;
        // "at T curve N "NAME" VALUE"
        std::map<std::pair<std::string, double>, double> printed;
        std::istringstream lines(dump.output);
        std::string line;
        while (std::getline(lines, line))
        {
            if (line.rfind("at ", 0) != 0)
                continue;
            const size_t open = line.find('"');
            const size_t close = line.find('"', open + 1);
            printed[{line.substr(open + 1, close - open - 1), std::stod(line.substr(3))}] = std::stod(line.substr(close + 1));
        }
        for (const auto& [curve, list] : keys)
            for (const auto& [time, value] : list)
            {
                const auto found = printed.find({curve, std::stod(std::to_string(time))});
                ASSERT_NE(found, printed.end()) << clip << " " << curve << " at " << time;
                EXPECT_NEAR(found->second, value, 1e-5) << clip << " " << curve << " at " << time;
            }
    }
}

TEST(AnimTool, WaveAtItsQuarterTimes)
{
    const ToolRun dump = RunTool("muscle dump " + std::string(MOVRA_DEMO_ANIM_FOLDER) + "/DancerWave.muscle --at 0,0.5,1");
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("curves 6: streamed 3"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("at 0.5 curve 0 \"Right Arm Down-Up\" 0.950000"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("slot 87 \"Right Arm Down-Up\" curve 0"), std::string::npos) << dump.output;
}

TEST(AnimTool, BadSourcesAndDamagedClipsFailWithOneLine)
{
    const std::string source = TempPath("bad.txt");
    const std::string out = TempPath("bad.muscle");
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"clip X\ncurve \"Nose Wiggle\" streamed\n0 1\n", "no human clip value"},
        {"clip X\ncurve \"Jaw Close\" streamed\n0 1\n0 2\n", "ascend"},
        {"clip X\ncurve \"Jaw Close\" dense 0\n0 1\n", "dense RATE"},
        {"clip X\ncurve \"Jaw Close\" constant\n0 1\n1 2\n", "exactly one key"},
        {"curve \"Jaw Close\" streamed\n0 1\n", "names no clip"},
        {"clip X\n0 1\n", "before any curve"},
    };
    for (const auto& c : cases)
    {
        std::ofstream(source) << c.text;
        const ToolRun run = RunTool("muscle build " + source + " " + out);
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    // A muscle clip cut short is refused, naming the file.
    std::ifstream whole(std::string(MOVRA_DEMO_ANIM_FOLDER) + "/DancerBow.muscle", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::ofstream(out, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ToolRun run = RunTool("muscle dump " + out + " --at 0");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("movra-anim: The muscle clip of '" + out + "' is damaged"), std::string::npos) << run.output;
    std::filesystem::remove(source);
    std::filesystem::remove(out);
}

// A command line of a known command that is none of its forms, or an option value it cannot
// take, is named in one line with where the usage is, status 2.
TEST(AnimTool, BadCommandLinesOfKnownCommandsAreNamedInOneLine)
{
    const std::string hint = " (movra-anim --help shows the usage)\n";
    const std::string dancer = std::string(MOVRA_DEMO_ANIM_FOLDER) + "/DancerBow.muscle";
    const std::string rig = std::string(MOVRA_SOURCE_DIR) + "/data/demo/anim/dancer.rig.txt";
    const struct
    {
        std::string arguments;
        std::string line;
    } cases[] = {
        {"", "usage: movra-anim"},
        {"muscle dump", "movra-anim: \"muscle dump\" is none of muscle's forms" + hint},
        {"muscle build only-one", "movra-anim: \"muscle build only-one\" is none of muscle's forms" + hint},
        {"names again", "movra-anim: \"names again\" is none of names's forms" + hint},
        {"muscle dump " + dancer + " --at soon", "movra-anim: --at takes a comma-separated list of times, not soon" + hint},
        {"muscle dump " + dancer + " --lookat 0", "movra-anim: unexpected argument --lookat" + hint},
        {"avatar build " + rig, "movra-anim: \"avatar build " + rig + "\" is none of avatar's forms" + hint},
        {"pose " + rig + " --values Hips=1,2", "movra-anim: --values takes NODE=X,Y,Z, not Hips=1,2" + hint},
        {"pose " + rig + " --ik", "movra-anim: --ik needs END=X,Y,Z[,W]" + hint},
        {"pose " + rig + " --mirror", "movra-anim: unexpected argument --mirror" + hint},
    };
    for (const auto& c : cases)
    {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        if (c.arguments.empty())
            EXPECT_EQ(run.output.rfind(c.line, 0), 0u) << run.output;
        else
            EXPECT_EQ(run.output, c.line) << c.arguments;
    }
}

TEST(AnimTool, EveryKindOfWhiteSpaceSeparatesAndBlanksLines)
{
    const std::string plain = TempPath("plain.txt");
    const std::string spaced = TempPath("spaced.txt");
    const std::string plainOut = TempPath("plain.muscle");
    const std::string spacedOut = TempPath("spaced.muscle");
    std::ofstream(plain) << "clip X\ncurve \"Jaw Close\" streamed\n0 1\n1 2\n";
    // Lines of a form feed or a vertical tab alone, and words split by them.
    std::ofstream(spaced) << "\f\nclip\fX\n\v\ncurve \"Jaw Close\"\vstreamed\v\n \f\v\t\r\n0\f1\n1\v2 \f\n\v\f\n";
    const ToolRun built = RunTool("muscle build " + plain + " " + plainOut);
    ASSERT_EQ(built.status, 0) << built.output;
    const ToolRun run = RunTool("muscle build " + spaced + " " + spacedOut);
    EXPECT_EQ(run.status, 0) << run.output;
    auto bytesOf = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    EXPECT_FALSE(bytesOf(plainOut).empty());
    EXPECT_EQ(bytesOf(spacedOut), bytesOf(plainOut));
    for (const std::string& path : {plain, spaced, plainOut, spacedOut})
        std::filesystem::remove(path);
}

TEST(AnimTool, NamesListsTheBuiltInValues)
{
    const ToolRun run = RunTool("names");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 103);
    EXPECT_NE(run.output.find("\n43 2105523844 GravityWeight\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\n102 "), std::string::npos);
}
