// The panel is opaque, so the crop holds only what the engine UI canvas draws: the sliced
// panel, the tiled strip, the ring's radial fill, the raw image's region of the logo, the
// picture cut at its hidden mask's edge, the logo cut by two nested masks, the shadowed and
// outlined icons and the round icon.
#include "tests/Classes/DemoEngineGraphicsColumn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
constexpr int kLeft = 900;
constexpr int kTop = 85;
constexpr int kWidth = 232;
constexpr int kHeight = 145;

} // namespace

void ExpectDemoEngineGraphicsColumn(const golden::Image& shot)
{
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/engine-ui/graphics.png";
    golden::Image reference;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(goldenPath, reference, error)) << error;
    const golden::Image column = golden::Crop(shot, kLeft, kTop, kWidth, kHeight);
    const golden::Comparison result = golden::Compare(column, reference);
    if (!result.passed)
    {
        const std::filesystem::path kept = std::filesystem::temp_directory_path() / "movra-engine-ui-column";
        std::filesystem::create_directories(kept);
        golden::WritePng((kept / "graphics.png").string(), column, error);
        if (result.sameSize)
            golden::WritePng((kept / "graphics-diff.png").string(), golden::DifferenceImage(column, reference), error);
    }
    EXPECT_TRUE(result.passed) << 100.0 * result.shareOverLimit << " % of the column's channel values differ by more "
                               << "than 8, the worst tile's mean by " << result.worstTileMean
                               << "; the column and its difference are kept in "
                               << (std::filesystem::temp_directory_path() / "movra-engine-ui-column").string();
}
