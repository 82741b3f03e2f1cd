// The demo's screen text and texture, checked on the frame and the log of the demo runs the
// frame and log suites make: the title in the top-left corner, the logo in the top-right corner
// and the XUI texts of the top band against stored crops of the frame (the demo's picture
// tolerance; MOVRA_UPDATE_GOLDEN=1 writes them), and the DemoText script's layout line.
#include "tests/Classes/DemoTextRegions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
struct Region
{
    const char* name;
    int x, y, width, height;  // in the 1136 x 640 frame, rows from the top
};

void ExpectRegionMatches(const golden::Image& shot, const Region& region)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/" + region.name;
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
        const std::filesystem::path kept = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "golden-output";
        std::filesystem::create_directories(kept);
        golden::WritePng((kept / region.name).string(), crop, error);
    }
    EXPECT_TRUE(result.passed) << region.name << ": " << 100.0 * result.shareOverLimit
                               << " % of the channel values differ by more than 8, the worst tile's mean by "
                               << result.worstTileMean;
}
}

void ExpectDemoTextRegions(const golden::Image& shot)
{
    // "Movra Demo" near the top-left corner; the 96 x 48 logo 8 pixels in from the top-right.
    ExpectRegionMatches(shot, {"demo-title.png", 0, 0, 144, 32});
    ExpectRegionMatches(shot, {"demo-logo.png", 1024, 0, 112, 64});
    // The XUI bitmap-font title with its outline and emoticon in the top band above the right
    // column, and under the frame rate the labels showing the loading bar's value and
    // percentage and the language popup's choice.
    ExpectRegionMatches(shot, {"xui-bitmap-title.png", 956, 56, 164, 28});
    ExpectRegionMatches(shot, {"xui-text-callbacks.png", 476, 67, 192, 20});
}

void ExpectDemoTextLogLine(const std::string& log)
{
    // Best fit in the built-in (dynamic) font: two lines at a size between the bounds.
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found, std::regex("DemoText: ([0-9]+) characters, ([0-9]+) lines, size ([0-9]+)\n")))
        << "no DemoText line in the log";
    EXPECT_GT(std::stoi(found[1].str()), 0);
    EXPECT_EQ(found[2].str(), "2");
    EXPECT_GE(std::stoi(found[3].str()), 10);
    EXPECT_LE(std::stoi(found[3].str()), 40);
}
