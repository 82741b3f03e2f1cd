// The HUD's texts in the real player: the title's colour code and its outline, and the
// Chinese paragraph wrapped into three lines of its box, read from the frame.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
bool ReadTextFrame(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}
} // namespace

TEST(DemoXUIText, TheTitleIsOutlinedAndTheChineseParagraphWrapsIntoThreeLines)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-xui-text");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string screenshot = home / "frame.png";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "30", "--capture-framerate", "30", "--screenshot", screenshot},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadTextFrame(screenshot, frame, width, height)) << screenshot;
    ASSERT_EQ(width, 1136);
    ASSERT_EQ(height, 640);
    auto pixel = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * 1136 + static_cast<size_t>(x)) * 4]; };

    // The title's "XUI" in its gold colour code, with black outline pixels around the glyphs
    // (nothing else in the band is black).
    int gold = 0, black = 0;
    for (int y = 558; y < 578; ++y)
        for (int x = 18; x < 50; ++x)
        {
            const uint8_t* p = pixel(x, y);
            if (p[0] > 200 && p[1] > 160 && p[2] < 110)
                ++gold;
            if (p[0] + p[1] + p[2] < 90)
                ++black;
        }
    EXPECT_GT(gold, 20);
    EXPECT_GT(black, 20);

    // The paragraph's dark glyphs, from the box's top at y 580 in lines 14 pixels apart: two
    // full lines, a third with only its last two characters, nothing below.
    auto dark = [&](int x0, int x1, int y0, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = pixel(x, y);
                if (p[0] < 150 && p[1] < 90 && p[2] < 70)
                    ++count;
            }
        return count;
    };
    for (int line = 0; line < 2; ++line)
    {
        const int top = 580 + 14 * line + 2;
        EXPECT_GT(dark(20, 60, top, top + 10), 20) << "line " << line;
        EXPECT_GT(dark(120, 160, top, top + 10), 20) << "line " << line;
    }
    EXPECT_GT(dark(20, 48, 610, 620), 20);
    EXPECT_EQ(dark(60, 180, 610, 620), 0);
    EXPECT_EQ(dark(20, 180, 624, 627), 0); // the bottom bar starts below
}
