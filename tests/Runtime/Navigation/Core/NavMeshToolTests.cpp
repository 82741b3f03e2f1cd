// movra-navmesh builds a tile set from text, then answers a path query and lists it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include "tests/TestTempDir.h"

namespace
{
// Runs the tool through a shell with its error output merged in, so that callers can search for
// its messages. status receives what pclose returns, 0 for a successful exit, or -1 if the pipe
// could not be opened.
std::string RunTool(const std::string& arguments, int& status)
{
    FILE* pipe = popen((std::string(MOVRA_NAVMESH_PATH) + " " + arguments + " 2>&1").c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose; closing earlier could cut off a tool that is still writing.
    while (pipe != nullptr && (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    status = pipe != nullptr ? pclose(pipe) : -1;
    return output;
}
}

TEST(NavMeshTool, BuildsAnswersPathsAndListsTiles)
{
    const std::filesystem::path dir = TestProcessTempDir() / "movra-navmesh-test";
    std::filesystem::create_directories(dir);
    const std::string desc = (dir / "l.txt").string(), set = (dir / "l.set").string();
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(desc) << "tile 100 100\nagent 2 0.5 0.4\n"
                           "poly 0  0 0 0  10 0 0  10 0 2  10 0 10  0 0 10\n"
                           "poly 0  10 0 0  20 0 0  20 0 2  10 0 2\n";
    int status = 0;
    std::string out = RunTool("build " + desc + " " + set, status);
    ASSERT_EQ(status, 0) << out;
    // The straight line from (1, 9) to (19, 1) crosses x = 10 at z = 5, outside the opening from 0
    // to 2. The path therefore bends at (10, 2), which gives three corners.
    out = RunTool("path " + set + " 1 0 9 19 0 1", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("status 0x40000000"), std::string::npos) << out;
    EXPECT_NE(out.find("corners 3"), std::string::npos) << out;
    EXPECT_NE(out.find("flags 2"), std::string::npos) << out;
    out = RunTool("info " + set, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("tiles 1"), std::string::npos) << out;
    // A damaged set and a bad description are refused with one clear line.
    std::ofstream(set, std::ios::binary | std::ios::trunc) << "MSET";
    out = RunTool("info " + set, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("is not a valid tile set"), std::string::npos) << out;
    std::ofstream(desc, std::ios::trunc) << "tile 10\n";
    out = RunTool("build " + desc + " " + set, status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("line 1"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
