// The tween services in the World level, in the real player: DemoTweens measures its loop
// once and logs its length with the points' fractions.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadTweenRunFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountTweenLines(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}
} // namespace

TEST(WorldTweens, TheLoopIsMeasuredOnceWithThePointFractions)
{
    TestTempDir home("movra-world-tweens");
    const std::string log = home / "player.log";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--capture-framerate", "30", "--level", "World", "--frames", "300", "--log",
                                           log},
                                          home.Path(), home / "player.out", error);
    ASSERT_TRUE(status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << error;
    const std::string text = ReadTweenRunFile(log);
    EXPECT_EQ(CountTweenLines(text, "DemoTweens: path length "), 1u) << text;
    const size_t at = text.find("DemoTweens: path length ");
    ASSERT_NE(at, std::string::npos);
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find(" fractions 0 0.325 0.65 1"), std::string::npos) << line;
    EXPECT_EQ(text.find("ObjectTween."), std::string::npos) << "no tween service logged an error";
}
