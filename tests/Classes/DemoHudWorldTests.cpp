// The world seen from the demo's HUD, checked on the frame and the log of the one shared demo
// run: the name plate over the Player and its one-shot Lua function, the model view of the
// turning cube cut by its clipped panel, the coin between its two sprites, the path on the
// floor and the lit cells along the Walker's way. Each region against a stored crop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TextCount.h"

namespace
{
std::string ReadLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pixels of the region whose colour lies within `tolerance` of (r, g, b).
int CountNear(const golden::Image& image, int r, int g, int b, int tolerance)
{
    int count = 0;
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4)
        if (std::abs(image.rgba[at] - r) <= tolerance && std::abs(image.rgba[at + 1] - g) <= tolerance &&
            std::abs(image.rgba[at + 2] - b) <= tolerance)
            ++count;
    return count;
}
} // namespace

TEST(DemoHudWorld, TheNamePlateRunsItsLuaFunctionOnce)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const std::string log = ReadLog(DemoTour::Log("demo"));
    EXPECT_EQ(CountOf(log, "hud shown Player"), 1u) << log;
    EXPECT_NE(log.find("DemoHudWorld: path of 3 curves snapped to y -1.50"), std::string::npos) << log;
}

TEST(DemoHudWorld, RegionsOfTheFrameMatchTheirCrops)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("demo", 300), shot, error)) << error;
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    struct Region
    {
        const char* file;
        int x, y, width, height;
    };
    const Region regions[] = {
        {"name-plate.png", 540, 350, 56, 20},   // "Hero" over the Player
        {"model-view.png", 398, 337, 80, 70},   // the clip panel's 80 x 70 (the view is cut on its right)
        {"coin.png", 698, 326, 78, 28},         // banner, coin, tag
        {"path.png", 610, 512, 200, 36},        // the path on the floor's near edge, below the polyline
        {"cells.png", 470, 400, 190, 24},       // lit cells beside the cube
    };
    for (const Region& region : regions)
    {
        const golden::Image crop = golden::Crop(shot, region.x, region.y, region.width, region.height);
        std::string message;
        EXPECT_TRUE(golden::MatchesFile(crop, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/hud-world/" + region.file,
                                        golden::KeptFolder(), message))
            << region.file << ": " << message;
    }
    // Beyond the stored pictures: the plate's text is there in its pale yellow.
    EXPECT_GT(CountNear(golden::Crop(shot, 540, 350, 56, 20), 255, 242, 153, 40), 10) << "no name on the plate";
}
