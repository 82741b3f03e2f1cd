// The demo's tweens in the real player (scripts/run.sh's run, ten seconds at a captured 30
// frames per second): the HUD's fade, its sliding bar and the light's colour each report their
// finish exactly once, and the pulse, which plays back and forth, never.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoTour.h"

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
    const std::string missing = DemoTour::Missing("demo");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string text = ReadTweenLog(DemoTour::Log("demo"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenAlpha on HUDTweens finished"), 1) << text;
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenPosition on HUDTweenBar finished"), 1) << text;
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenColor on Light finished"), 1) << text;
    // The pulse plays back and forth and never finishes.
    EXPECT_EQ(Occurrences(text, "DemoUI: TweenScale"), 0) << text;
}
