// The tour through the dragging corner (frames 520-599 of ui-tour.txt, ui/hud-drag.txt) in the
// shared run: the first coin dropped into "Bag", the joystick's Lua reports (true at the press
// and again while held, then false) with its direction (1, 0), the scratched ratio rising, and
// the corner in the tour's frame 605 (the coin in the bag, the scratched stripe) against a
// stored crop (the demo's picture tolerance, MOVRA_UPDATE_GOLDEN=1 writes it).
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace DragTourTests
{
std::vector<std::string> DragLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        for (const char* prefix : {"DemoUI: the dragging corner", "DemoUI: DragItem", "DemoUI: stick", "DemoUI: scratched",
                                   "[Lua] stick", "UIScratchSurface:", "DemoUIDrag:"})
            if (line.rfind(prefix, 0) == 0 || line.find(prefix) != std::string::npos)
            {
                lines.push_back(line);
                break;
            }
    return lines;
}

TEST(DemoDragTour, DropStickReportsAndScratchAreLoggedAndTheCornerShowsThem)
{
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::vector<std::string> lines = DragLines(DemoTour::Log("ui-tour"));
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    auto first = [&](const std::string& pattern, size_t from = 0)
    {
        const std::regex re(pattern);
        for (size_t i = from; i < lines.size(); ++i)
            if (std::regex_match(lines[i], re))
                return i;
        return lines.size();
    };
    EXPECT_LT(first("DemoUI: the dragging corner is ready"), lines.size()) << all;
    const size_t picked = first("DemoUI: DragItem1 picked up");
    EXPECT_LT(picked, first("DemoUI: DragItem1 dropped into Bag")) << all;
    EXPECT_LT(first("DemoUI: DragItem1 dropped into Bag"), lines.size()) << all;
    // The stick: true, true again while held, then false; its direction to the right.
    const size_t press = first(".*\\[Lua\\] stick true");
    const size_t again = first(".*\\[Lua\\] stick true", press + 1);
    const size_t release = first(".*\\[Lua\\] stick false", press);
    ASSERT_LT(press, lines.size()) << all;
    EXPECT_LT(again, release) << all;
    EXPECT_LT(release, lines.size()) << all;
    EXPECT_LT(first("DemoUI: stick direction \\(1, 0\\)"), lines.size()) << all;
    EXPECT_LT(first("DemoUI: scratched ratio 0\\.(0[1-9]|[1-9][0-9])"), lines.size()) << all;
    // The card measured itself and found everything it needs.
    EXPECT_EQ(first(".*UIScratchSurface:.*"), lines.size()) << all;
    EXPECT_EQ(first(".*DemoUIDrag:.*lacks.*"), lines.size()) << all;

    golden::Image frame;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("ui-tour", 605), frame, error)) << error;
    // The corner: the grid and the bag (y 327..349), the stick and the card (y 350..370).
    const golden::Image crop = golden::Crop(frame, 168, 326, 90, 46);
    ASSERT_EQ(crop.width, 90) << "the frame is " << frame.width << " x " << frame.height;
    const std::string cropGolden = MOVRA_SOURCE_DIR "/tests/game/ui-glue/interaction/player/drag-corner.png";
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(crop, cropGolden, golden::KeptFolder(), mismatch)) << mismatch;
}
} // namespace DragTourTests
