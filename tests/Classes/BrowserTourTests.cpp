// The browser tour (data/demo/input/browser-tour.txt) in the real player: the embedded browser
// opens over the demo, steps back and forward through its history and closes; its picture
// while it is up is stored, and after closing the game shows again.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

TEST(BrowserTour, OpensStepsThroughHistoryAndCloses)
{
    ASSERT_EQ(DemoTour::Missing("browser-tour"), "");
    std::ifstream in(DemoTour::Log("browser-tour"));
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t loaded = log.find("browser: loaded");
    const size_t back = log.find("browser: back enabled");
    const size_t closed = log.find("browser: closed");
    ASSERT_NE(loaded, std::string::npos) << log;
    ASSERT_NE(back, std::string::npos) << log;
    ASSERT_NE(closed, std::string::npos) << log;
    EXPECT_LT(loaded, back);
    EXPECT_LT(back, closed);
    // Four loads: notice, news, back to the notice, forward to the news.
    size_t loads = 0;
    for (size_t at = log.find("browser: loaded"); at != std::string::npos; at = log.find("browser: loaded", at + 1))
        ++loads;
    EXPECT_EQ(loads, 4u) << log;

    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("browser-tour", 50), shot, error)) << error;
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(shot, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/browser-tour.png",
                                    golden::KeptFolder(), message))
        << message;

    // Closed: the last frame shows the game again, not the white page.
    golden::Image last;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("browser-tour", 120), last, error)) << error;
    ASSERT_EQ(last.width, shot.width);
    int white = 0;
    for (size_t i = 0; i + 3 < last.rgba.size(); i += 4)
        white += last.rgba[i] > 250 && last.rgba[i + 1] > 250 && last.rgba[i + 2] > 250;
    EXPECT_LT(white, last.width * last.height / 4);
}
