// The demo's layout corner in the real player: the shared tour run's log has the strip, the
// table and the notifier set up by demo/ui_layout.lua, the endless list's items entering and
// leaving its view, and the pager centred on its second page after the tour's drag (frames
// 445..456), whose picture is compared with its golden crop. One short run at 1334 x 750 shows
// the medal panel pinned to the top-right corner and the bottom bar across the screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
std::vector<std::string> LayoutLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find("demo layout: ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& entry : lines)
        if (entry == line)
            return true;
    return false;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& start, const std::string& end)
{
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.rfind(start, 0) == 0 && line.size() >= end.size() &&
                         line.compare(line.size() - end.size(), end.size(), end) == 0
                     ? 1
                     : 0;
    return count;
}

void ExpectCrop(const golden::Image& frame, int x, int y, int width, int height, const char* name)
{
    std::string mismatch;
    const golden::Image crop = golden::Crop(frame, x, y, width, height);
    EXPECT_TRUE(golden::MatchesFile(crop, std::string(MOVRA_SOURCE_DIR "/tests/game/ui-glue/player/") + name,
                                    golden::KeptFolder(), mismatch))
        << name << ": " << mismatch;
}
} // namespace

TEST(DemoLayoutTour, TheLuaScriptFillsTheLayoutCornerAndThePagerSettlesOnItsSecondPage)
{
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::vector<std::string> lines = LayoutLines(DemoTour::Log("ui-tour"));
    for (const char* line : {"demo layout: strip of 8 items, last at 7",
                             "demo layout: table of 5 medals in 2 columns, last Item 5",
                             "demo layout: strip kept inside its view, moved false",
                             "demo layout: notifier on the endless list", "demo layout: bottom bar fitted"})
        EXPECT_TRUE(Has(lines, line)) << line;
    // The pager starts on its first page and, after the drag, is centred on its second.
    std::vector<std::string> pager;
    for (const std::string& line : lines)
        if (line.rfind("demo layout: pager centred on ", 0) == 0)
            pager.push_back(line);
    EXPECT_EQ(pager, (std::vector<std::string>{"demo layout: pager centred on LayoutPage1",
                                               "demo layout: pager centred on LayoutPage2"}));
    // The gliding endless list brings items into its view and takes others out of it.
    EXPECT_GE(CountStarting(lines, "demo layout: ListItem", " entered the list's view"), 3u);
    EXPECT_GE(CountStarting(lines, "demo layout: ListItem", " left the list's view"), 2u);

    golden::Image frame;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("ui-tour", 505), frame, error)) << error;
    // The pager on its second page with the arrows below it, and the strip.
    ExpectCrop(frame, 914, 0, 48, 46, "layout-pager-page2.png");
    ExpectCrop(frame, 832, 59, 126, 22, "layout-strip.png");
}

TEST(DemoLayoutTour, AtTheLargerScreenTheMedalPanelKeepsItsCornerAndTheBarSpansTheScreen)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-layout-1334");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string shot = home / "frame.png";
    std::string error;
    // Lua has started, sized the table and fitted the bar by frame 60.
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "60", "--capture-framerate", "30", "--size", "1334x750",
                                           "--screenshot", shot},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;
    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    ASSERT_EQ(frame.width, 1334);
    ASSERT_EQ(frame.height, 750);
    // The medals' 2 x 3 cells of 9 units, about 21 x 32 pixels at this size, in the corner.
    ExpectCrop(frame, 1316, 0, 18, 34, "layout-medals-1334.png");
    // The bar in the last 4 rows (the corner viewport draws over its right part).
    ExpectCrop(frame, 0, 746, 1000, 4, "layout-bar-1334.png");
}
