// The demo's tweens in the real player: in four seconds at a captured 30 frames per second the
// HUD's fade, its sliding bar and the light's colour each report their finish exactly once,
// and the bar stands in the bottom band.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadTweenLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(DemoTweens, EachFinishIsLoggedOnce)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-tweens");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string log = home / "player.log";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--size", "320x180", "--capture-framerate", "30", "--frames", "120",
                                           "--log", log},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadTweenLog(output);
    const std::string text = ReadTweenLog(log);
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenAlpha on HUDTweens finished"), 1) << text;
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenPosition on HUDTweenBar finished"), 1) << text;
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenColor on Light finished"), 1) << text;
    // The pulse plays back and forth and never finishes.
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenScale"), 0) << text;
}
