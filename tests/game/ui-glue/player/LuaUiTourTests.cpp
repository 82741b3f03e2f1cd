// The demo's Lua UI in the real player: the input tour's taps, double tap and drag on the HUD's
// event corner reach ui_demo.lua's router (the click through its object variant), its tick
// runs every 30 frames; the recycling list of 1,000 items reports its first rows with 1-based
// indices, its tapped "Item 3" reaches the router with its index, and the five-row drag brings
// in items 6 to 9. The lines below must appear in this order in the log; the list corner's
// last frame (items 6 to 8 over the grid of six icons) is compared with its golden crop, and the
// whole last frame with the tour's golden image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
std::vector<std::string> DemoUiLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        const size_t at = line.find("demo ui: ");
        if (at != std::string::npos)
            lines.push_back(line.substr(at));
    }
    return lines;
}

} // namespace

TEST(DemoLuaUiTour, TheRouterAndTheListLogWhatTheTourDoes)
{
    // The list corner's part of the tour ends at frame 435.
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::string log = DemoTour::Log("ui-tour");
    const std::string shot = DemoTour::Frame("ui-tour", 440);
    std::string error;
    const std::vector<std::string> lines = DemoUiLines(log);
    const std::vector<std::string> expected = {
        "demo ui: router on HUDEvents",
        "demo ui: router on HUDLists",
        "demo ui: show Item 1",
        "demo ui: show Item 4",
        "demo ui: list of 1000 items from item 1, grid of 6 icons",
        "demo ui: press EventButton",
        "demo ui: tick HUDEvents 1",
        "demo ui: long press EventButton true",
        "demo ui: release EventButton",
        "demo ui: click EventButton",
        "demo ui: double click EventButton",
        "demo ui: drag start EventHandle",
        "demo ui: drag end EventHandle",
        "demo ui: click item 3 Item 3",
        "demo ui: list dragged 5 rows from item 1",
        "demo ui: show Item 6",
        "demo ui: show Item 9",
        "demo ui: double click ListCell",
    };
    size_t next = 0;
    for (const std::string& line : lines)
        if (next < expected.size() && line == expected[next])
            ++next;
    EXPECT_EQ(next, expected.size()) << "missing from the log, in order: " << (next < expected.size() ? expected[next] : "")
                                     << "\n" << testing::PrintToString(lines);
    // A list cell's click and double click reach the scripts once, though both the event
    // camera's hook and the list's binder see them.
    for (const char* once : {"demo ui: click item 3 Item 3", "demo ui: double click ListCell"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(once)), 1) << once;

    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    // The list's view and the icon grid (x 810..894, y 234..352).
    const golden::Image crop = golden::Crop(frame, 806, 230, 92, 126);
    ASSERT_EQ(crop.width, 92) << "the frame is " << frame.width << " x " << frame.height;
    const std::string cropGolden = MOVRA_SOURCE_DIR "/tests/game/ui-glue/player/lists-after-tour.png";
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(crop, cropGolden, golden::KeptFolder(), mismatch)) << mismatch;

    // The shared run's last frame (its 610 frames cover the whole tour) is the tour's own golden
    // image: every HUD corner as the tour leaves it (typed field, dragged grid and slider, chosen
    // radio button and language, pressed buttons, tapped link, scrolled list, paged pager, the
    // drag corner's bag and scratched card).
    golden::Image last;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("ui-tour", 610), last, error)) << error;
    const std::string frameGolden = MOVRA_SOURCE_DIR "/tests/Classes/golden/ui-tour.png";
    EXPECT_TRUE(golden::MatchesFile(last, frameGolden, golden::KeptFolder(), mismatch))
        << "the tour's last frame: " << mismatch;
}
