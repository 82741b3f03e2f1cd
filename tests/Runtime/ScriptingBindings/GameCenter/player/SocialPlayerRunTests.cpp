// The default run (the "demo" tour) with the social platform: DemoSocial authenticates the
// world's signed-in player, reports a score and progress and loads the leaderboard; no
// sign-in screen opens.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{
std::string TourLog()
{
    std::ifstream in(std::string(MOVRA_DEMO_TOURS_FOLDER) + "/demo/log.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SocialPlayerRun, TheDemoAuthenticatesReportsAndLoadsTheLeaderboard)
{
    const std::string log = TourLog();
    ASSERT_FALSE(log.empty()) << "no log of the demo tour";
    const size_t authenticated = log.find("social: authenticated Demo Player\n");
    const size_t reported = log.find("social: score reported true\n");
    // A run on a kept user folder finds 50 % already reported: then nothing is sent (false).
    const size_t progress = log.find("social: progress reported ");
    const size_t board = log.find("social: leaderboard 3 scores\n");
    ASSERT_NE(authenticated, std::string::npos) << log;
    ASSERT_NE(reported, std::string::npos) << log;
    ASSERT_NE(progress, std::string::npos) << log;
    ASSERT_NE(board, std::string::npos) << log;
    EXPECT_LT(authenticated, reported);
    EXPECT_LT(reported, progress);
    EXPECT_LT(progress, board);
    EXPECT_EQ(log.find("Game Center: not available"), std::string::npos);
    EXPECT_EQ(log.find("You need to authenticate the local user first"), std::string::npos);
}
} // namespace
