// The panel is opaque, so the crop holds only what the engine UI canvas draws: the sliced
// panel, the tiled strip, the ring's radial fill, the raw image's region of the landscape, the
// picture cut at its hidden mask's edge, the landscape cut by two nested masks, the shadowed and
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
    const golden::Image column = golden::Crop(shot, kLeft, kTop, kWidth, kHeight);
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(column, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/engine-ui/graphics.png",
                                    golden::KeptFolder(), mismatch))
        << mismatch;
}
