// The web pages tour (data/demo/input/web-pages-tour.txt) in the real player: the embedded
// browser shows the demo's notice, user centre and agreement pages as they are stored; a name
// typed into the user centre's field reaches the page, and its button hands it to the game.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

TEST(WebPagesTour, EachPageLooksAsStored)
{
    ASSERT_EQ(DemoTour::Missing("web-pages-tour"), "");
    const struct
    {
        int frame;
        const char* golden;
    } pages[] = {{40, "web-notice.png"}, {200, "web-usercentre.png"}, {240, "web-agreement.png"}};
    for (const auto& page : pages)
    {
        SCOPED_TRACE(page.golden);
        golden::Image shot;
        std::string error;
        ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("web-pages-tour", page.frame), shot, error)) << error;
        std::string message;
        EXPECT_TRUE(golden::MatchesFile(shot, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/" + page.golden,
                                        golden::KeptFolder(), message))
            << message;
    }
}

TEST(WebPagesTour, TypedTextReachesThePageAndItsButtonTheGame)
{
    ASSERT_EQ(DemoTour::Missing("web-pages-tour"), "");
    const std::string output = DemoTour::Output("web-pages-tour");
    // The field's focus gives the web view the keyboard (the view trace marks it)...
    EXPECT_NE(output.find("UIWebView (0,0 1136x600) focused"), std::string::npos) << output;
    // ... and what was typed, a letter deleted and another put in, is what the page sends.
    EXPECT_NE(output.find("browser: user centre sends {\"nickname\":\"Captain Mira\"}"), std::string::npos) << output;
    // Four pages opened, the browser closed at the end.
    size_t loads = 0;
    for (size_t at = output.find("browser: loaded"); at != std::string::npos; at = output.find("browser: loaded", at + 1))
        ++loads;
    EXPECT_EQ(loads, 4u) << output;
    EXPECT_NE(output.find("browser: closed"), std::string::npos) << output;
}
