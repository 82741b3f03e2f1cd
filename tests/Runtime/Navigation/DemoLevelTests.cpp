// The demo level run by the real player: its walker reaches its destination.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

TEST(DemoLevel, TheWalkerArrivesWithinThreeHundredFrames)
{
    ASSERT_TRUE(std::filesystem::exists(MOVRA_PLAYER_PATH)) << "movra-player is not built: " << MOVRA_PLAYER_PATH;
    ASSERT_TRUE(std::filesystem::exists(MOVRA_DEMO_DATA_FOLDER)) << "no demo data: " << MOVRA_DEMO_DATA_FOLDER;
    // The player's own shut-down leaks are not this test's subject under the leak checker.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 ") + MOVRA_PLAYER_PATH + " --data " + MOVRA_DEMO_DATA_FOLDER +
                                " --headless --frames 300 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("DemoWalker: walking to (10, 0, 10)"), std::string::npos) << output;
    EXPECT_NE(output.find("DemoWalker: arrived at"), std::string::npos) << output;
}
