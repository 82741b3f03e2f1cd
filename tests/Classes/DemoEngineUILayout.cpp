// The panel is opaque, so the crop holds only what its canvas draws: the sliced panel, the
// best-fit title, the three rows of icons and labels, the grid of six icons and the caption.
#include "tests/Classes/DemoEngineUILayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
// One supported frame size and the panel's rectangle in it, in pixels. The file name serves twice:
// for the stored picture and for the copy kept after a mismatch.
struct LayoutCrop
{
    int frameWidth, frameHeight;
    int left, top, width, height;
    const char* golden;
};
constexpr LayoutCrop kCrops[] = {
    {1136, 640, 900, 232, 232, 136, "layout-1136.png"},
    {1334, 750, 1057, 272, 273, 160, "layout-1334.png"},
};

golden::Image CropOf(const golden::Image& shot, const LayoutCrop& c)
{
    return golden::Crop(shot, c.left, c.top, c.width, c.height);
}
} // namespace

void ExpectDemoEngineUILayout(const golden::Image& shot)
{
    // Stays null unless both width and height match a row exactly.
    const LayoutCrop* crop = nullptr;
    for (const LayoutCrop& c : kCrops)
        if (c.frameWidth == shot.width && c.frameHeight == shot.height)
            crop = &c;
    // A failed ASSERT returns from this function, so the pointer is never followed when null; the
    // calling test itself goes on.
    ASSERT_NE(crop, nullptr) << "no layout crop for a " << shot.width << " x " << shot.height << " frame";
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/engine-ui/" + crop->golden;
    golden::Image reference;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(goldenPath, reference, error)) << error;
    const golden::Image panel = CropOf(shot, *crop);
    const golden::Comparison result = golden::Compare(panel, reference);
    const std::filesystem::path kept = std::filesystem::temp_directory_path() / "movra-engine-ui-layout";
    if (!result.passed)
    {
        std::filesystem::create_directories(kept);
        golden::WritePng((kept / crop->golden).string(), panel, error);
        // A difference needs two pictures of equal size; otherwise only the panel is written.
        if (result.sameSize)
            golden::WritePng((kept / ("diff-" + std::string(crop->golden))).string(),
                             golden::DifferenceImage(panel, reference), error);
    }
    // The share is a fraction: 0.02 prints as 2 %.
    EXPECT_TRUE(result.passed) << 100.0 * result.shareOverLimit << " % of the panel's channel values differ by more "
                               << "than 8, the worst tile's mean by " << result.worstTileMean
                               << "; the panel and its difference are kept in " << kept.string();
}
