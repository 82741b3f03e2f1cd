// The showcase's regions on the frame of the one shared demo run (scripts/run.sh's frame 300):
// each region of the demo's screen against a stored picture of its own, so that a change shows
// which region it altered, and each region's caption against a crop of just the caption, drawn
// in its own colours (not the error shader's magenta). MOVRA_UPDATE_GOLDEN=1 writes the crops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace
{
struct ShowcaseCrop
{
    const char* name;         // under tests/Classes/golden/showcase/
    int x, y, width, height;  // in the 1136 x 640 frame, rows from the top
};

// The regions of the demo's screen, each its own picture.
const ShowcaseCrop kShowcaseRegions[] = {
    {"region-immediate-gui.png", 0, 0, 360, 200},
    {"region-canvas-ui.png", 0, 370, 356, 182},
    {"region-hud-top.png", 0, 0, 1136, 80},
    {"region-hud-bottom.png", 0, 556, 852, 84},
    {"region-engine-ui.png", 896, 80, 240, 400},
    {"region-corner-camera.png", 852, 480, 284, 160},
    {"region-middle.png", 356, 86, 540, 300},
};

// Each region's caption, drawn by the system that draws the region.
const ShowcaseCrop kShowcaseCaptions[] = {
    {"caption-immediate-gui.png", 40, 30, 186, 22},   // the immediate-mode GUI's window title
    {"caption-canvas-ui.png", 110, 506, 150, 28},     // the canvas's line of text
    {"caption-xui-hud.png", 18, 562, 72, 18},         // the XUI HUD's colour-coded title label
    {"caption-engine-ui.png", 908, 236, 216, 30},     // the engine UI panel's best-fit title
    {"caption-corner-camera.png", 920, 612, 150, 24}, // a text mesh only the vertex-lit camera sees
    {"caption-level.png", 444, 552, 72, 20},          // a text mesh in the lit level
    {"caption-sprites.png", 440, 320, 140, 16},       // a text mesh under the sprite row
};

std::string ReadShowcaseLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

golden::Image ShowcaseFrame()
{
    golden::Image shot;
    std::string error;
    EXPECT_TRUE(golden::ReadPng(DemoTour::Frame("demo", 300), shot, error)) << error;
    return shot;
}

// The crop against its stored picture within the demo's tolerance; a failing crop is kept in
// golden-output/ beside the test program.
void ExpectShowcaseCrop(const golden::Image& shot, const ShowcaseCrop& region)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/showcase/" + region.name;
    const golden::Image crop = golden::Crop(shot, region.x, region.y, region.width, region.height);
    ASSERT_EQ(crop.width, region.width) << "the frame is " << shot.width << " x " << shot.height;
    std::string error;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(golden::WritePng(path, crop, error)) << error;
    }
    golden::Image reference;
    ASSERT_TRUE(golden::ReadPng(path, reference, error)) << error << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const golden::Comparison result = golden::Compare(crop, reference);
    if (!result.passed)
    {
        const std::filesystem::path kept =
            std::filesystem::read_symlink("/proc/self/exe").parent_path() / "golden-output";
        std::filesystem::create_directories(kept);
        golden::WritePng((kept / region.name).string(), crop, error);
    }
    EXPECT_TRUE(result.passed) << region.name << ": " << 100.0 * result.shareOverLimit
                               << " % of the channel values differ by more than 8, the worst tile's mean by "
                               << result.worstTileMean;
}

// Pixels of the error shader's magenta (strong red and blue, little green).
int ShowcaseMagentaPixels(const golden::Image& image)
{
    int count = 0;
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4)
        if (image.rgba[at] > 200 && image.rgba[at + 1] < 60 && image.rgba[at + 2] > 200)
            ++count;
    return count;
}

// Pixels that differ from the crop's most common colour by more than `by` in some channel:
// the caption's glyphs over its background.
int ShowcasePixelsApart(const golden::Image& image, int by)
{
    std::map<uint32_t, int> counts;
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4)
        ++counts[(uint32_t(image.rgba[at]) << 16) | (uint32_t(image.rgba[at + 1]) << 8) | image.rgba[at + 2]];
    uint32_t background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most)
        {
            most = count;
            background = colour;
        }
    const int r = int(background >> 16), g = int((background >> 8) & 255), b = int(background & 255);
    int apart = 0;
    for (size_t at = 0; at + 3 < image.rgba.size(); at += 4)
        if (std::abs(image.rgba[at] - r) > by || std::abs(image.rgba[at + 1] - g) > by ||
            std::abs(image.rgba[at + 2] - b) > by)
            ++apart;
    return apart;
}
} // namespace

TEST(DemoShowcase, EachRegionMatchesItsOwnPicture)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const golden::Image shot = ShowcaseFrame();
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    for (const ShowcaseCrop& region : kShowcaseRegions)
        ExpectShowcaseCrop(shot, region);
}

TEST(DemoShowcase, EachRegionCarriesItsCaption)
{
    ASSERT_EQ(DemoTour::Missing("demo"), "");
    const golden::Image shot = ShowcaseFrame();
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    for (const ShowcaseCrop& caption : kShowcaseCaptions)
    {
        const golden::Image crop = golden::Crop(shot, caption.x, caption.y, caption.width, caption.height);
        EXPECT_EQ(ShowcaseMagentaPixels(crop), 0) << caption.name << " draws with the error shader";
        EXPECT_GT(ShowcasePixelsApart(crop, 60), caption.width) << caption.name << " shows no text";
        ExpectShowcaseCrop(shot, caption);
    }
    // Every caption found its renderer and the built-in font.
    const std::string log = ReadShowcaseLog(DemoTour::Log("demo"));
    EXPECT_EQ(log.find("DemoCaption "), std::string::npos) << log;
}
