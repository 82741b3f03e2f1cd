// movra-player with --input and --input-trace: scripted touches and keys reach what the
// scripts see, and a bad input file stops the program before its first frame.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "../../../TestTempDir.h"

namespace
{
struct PlayerRun
{
    int status = -1;
    std::string output;
};

PlayerRun RunPlayer(const std::string& inputText, const std::string& extra)
{
    std::string path = (TestProcessTempDir() / "movra-input-XXXXXX").string();
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << inputText;
    // The program ends with exit(); what it still holds then is no leak.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + MOVRA_PLAYER_PATH +
                                " --frames 8 --input " + path + " " + extra + " 2>&1";
    PlayerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, read);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    unlink(path.c_str());
    return run;
}
}

TEST(InputPlayerTest, ScriptedTouchesReachTheScriptsView)
{
    const PlayerRun run = RunPlayer("# one finger, a key\n"
                              "2 touch began 1 160 284\n"
                              "3 touch moved 1 170 284\n"
                              "3 key down left ctrl\n"
                              "4 touch ended 1 170 284\n"
                              "4 key up left ctrl\n",
                              "--input-trace");
    ASSERT_EQ(run.status, 0) << run.output;
    // The default screen is 1136 x 640 at scale 1: touches count from the bottom-left
    // corner, GUI mouse events from the top-left one.
    for (const char* line : {"frame 2: touch 0 began (160.0, 356.0) delta (0.0, 0.0) taps 1",
                             "frame 2: mouse down button 0 at (160, 284)", "frame 3: key down left ctrl",
                             "frame 3: touch 0 moved (170.0, 356.0) delta (10.0, 0.0) taps 1",
                             "frame 4: touch 0 ended (170.0, 356.0) delta (0.0, 0.0) taps 1",
                             "frame 4: mouse up button 0 at (170, 284)", "frame 4: key up left ctrl",
                             "frame 3: axis Fire1 1.000"})
        EXPECT_NE(run.output.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("frame 5: touch"), std::string::npos);
}

TEST(InputPlayerTest, WithoutTraceNothingIsPrinted)
{
    const PlayerRun run = RunPlayer("1 key down space\n", "");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("frame 1:"), std::string::npos);
}

TEST(InputPlayerTest, BadLineStopsBeforeTheFirstFrame)
{
    const PlayerRun run = RunPlayer("1 key down space\n2 touch began 1 x 0\n", "--input-trace");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("movra-player: input line 2: bad number \"x\"\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("frame 1:"), std::string::npos);
}

// A bad line ends the process while the graphics driver is still loading on its own thread:
// the end must wait for that thread, or exit tears down what it is building (an abort, a
// crash or a hang now and then).
TEST(InputPlayerTest, EndingWhileTheDriverLoadsIsCleanEveryTime)
{
    for (int i = 0; i < 20; ++i)
    {
        const PlayerRun run = RunPlayer("1 touch began 1 x 0\n", "");
        ASSERT_EQ(run.status, 1) << "run " << i << "\n" << run.output;
    }
}
