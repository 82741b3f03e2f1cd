// The player on the Metal device over its recording layer: every frame takes the layer's next
// drawable, presents it and commits its command buffer, which completes; the record file has one
// line per call. A record that cannot be written is refused before anything starts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadMetalRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool EndsWith(const std::string& line, const std::string& tail)
{
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

TEST(MetalPlayerRun, SixtyFramesAreCommittedCompletedAndPresentedInTheRecord)
{
    TestTempDir home("movra-metal-run");
    std::string error;
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH,
                                                "--data",
                                                MOVRA_DEMO_DATA_FOLDER,
                                                "--capture-framerate",
                                                "30",
                                                "--frames",
                                                "60",
                                                "--metal-record",
                                                home / "frames.txt",
                                                "--log",
                                                home / "player.log"};
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << error << ReadMetalRunFile(home / "player.out");
    const std::string log = ReadMetalRunFile(home / "player.log");
    EXPECT_NE(log.find("Initializing Metal device caps"), std::string::npos);
    // The unlit colour shader and the diffuse forward passes carry Metal programs of their own;
    // the diffuse passes without one are skipped, each named; shaders without any fall back.
    EXPECT_EQ(log.find("Shader Unsupported: 'Unlit/Color'"), std::string::npos);
    EXPECT_EQ(log.find("Shader Unsupported: 'Diffuse'"), std::string::npos);
    EXPECT_NE(log.find("WARNING: Shader 'Diffuse' - Pass 'SHADOWCASTER' has no Metal program: skipped."),
              std::string::npos);
    EXPECT_EQ(log.find("Pass 'FORWARD' has no Metal program"), std::string::npos);
    EXPECT_NE(log.find("Shader Unsupported: 'Unlit/Texture'"), std::string::npos);

    std::istringstream record(ReadMetalRunFile(home / "frames.txt"));
    std::set<std::string> committed, completed;
    size_t presents = 0, draws = 0, drawables = 0, libraries = 0;
    for (std::string line; std::getline(record, line);)
    {
        const std::string object = line.substr(0, line.find('.'));
        if (EndsWith(line, ".commit"))
            committed.insert(object);
        else if (EndsWith(line, ".completed"))
            completed.insert(object);
        libraries += line.find("device.newLibraryWithSource") == 0;
        presents += line.find(".presentDrawable drawable#") != std::string::npos;
        drawables += line.find(".nextDrawable -> drawable#") != std::string::npos;
        draws += line.find(".drawIndexedPrimitives") != std::string::npos ||
                 line.find(".drawPrimitives") != std::string::npos;
    }
    // One frame a display-link tick and the first one at launch; the repaint after the surface
    // was made commits without presenting.
    EXPECT_GE(committed.size(), 60u);
    EXPECT_EQ(completed, committed);
    EXPECT_GE(presents, 60u);
    EXPECT_GE(drawables, presents);
    EXPECT_GT(draws, 60u * 10u) << "the showcase draws many objects every frame";
    // Those programs, their fog variants and the fixed-function programs.
    EXPECT_GE(libraries, 10u);
}

TEST(MetalPlayerRun, ARecordWithoutItsFolderIsRefusedWithOneLine)
{
    TestTempDir home("movra-metal-refused");
    std::string error;
    const std::string missing = (home / "no-such-folder" / "frames.txt");
    const std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--frames", "1",
                                                "--metal-record", missing};
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status)) << error;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadMetalRunFile(home / "player.out"),
              "movra-player: cannot write the Metal record " + missing + ": there is no folder " +
                  (home / "no-such-folder").string() + "\n");
}
