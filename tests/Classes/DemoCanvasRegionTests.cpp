// The demo's canvas UI, checked on the frame and the log of the demo runs the frame and log
// suites make. The panel is opaque, so every colour below is the canvas's own whatever the level
// behind it draws.
#include "tests/Classes/DemoCanvasRegions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace
{
struct Rgb
{
    int r, g, b;
};

Rgb PixelAt(const golden::Image& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2]};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
} // namespace

void ExpectDemoCanvasRegion(const golden::Image& shot)
{
    ASSERT_EQ(shot.width, 1136);
    ASSERT_EQ(shot.height, 640);
    const Rgb panel{36, 44, 70};
    const Rgb mask{120, 130, 160};
    // Yellow at the group's alpha 0.5 (128 of 255) over the panel.
    const Rgb faded{(255 * 128 + 36 * 127) / 255, (214 * 128 + 44 * 127) / 255, (0 * 128 + 70 * 127) / 255};
    struct Probe
    {
        const char* what;
        int x, y;  // rows from the top
        Rgb expected;
    };
    // The panel spans x 12 ... 351 and rows 372 ... 547; the mask x 24 ... 123 and rows 392 ... 491,
    // the picture (the postcard, wider than the mask: sea and sky left, the card's writing side
    // right) its upper 80 rows.
    const Probe probes[] = {
        {"panel, top-left", 14, 374, panel},
        {"panel, bottom-right", 349, 545, panel},
        {"mask below the picture", 70, 485, mask},
        {"picture at the mask's left edge (the postcard's sky)", 24, 430, {184, 224, 255}},
        {"panel one pixel left of the mask", 23, 430, panel},
        {"picture at the mask's right edge (the postcard's card)", 123, 450, {246, 236, 210}},
        {"panel one pixel right of the mask: the picture is cut", 124, 450, panel},
        {"faded group", 180, 440, faded},
        {"nested canvas", 290, 440, {60, 200, 90}},
        {"panel between the group and the nested canvas", 238, 440, panel},
    };
    for (const Probe& probe : probes)
    {
        const Rgb seen = PixelAt(shot, probe.x, probe.y);
        EXPECT_TRUE(Near(seen, probe.expected, 8))
            << probe.what << " at (" << probe.x << ", " << probe.y << "): " << seen.r << "," << seen.g << "," << seen.b
            << " instead of " << probe.expected.r << "," << probe.expected.g << "," << probe.expected.b;
    }
    // The caption "Canvas UI" in white, centred in the panel's lowest 36 rows (rows 502 ... 537).
    int bright = 0, brightLeft = 0, brightRight = 0;
    for (int y = 502; y < 538; ++y)
        for (int x = 24; x < 340; ++x)
            if (Near(PixelAt(shot, x, y), {255, 255, 255}, 40))
            {
                ++bright;
                (x < 182 ? brightLeft : brightRight) += 1;
            }
    EXPECT_GT(bright, 100) << "no text in the panel's text row";
    EXPECT_GT(brightLeft, 20) << "the text is not centred";
    EXPECT_GT(brightRight, 20) << "the text is not centred";
}

void ExpectDemoCanvasLogLine(const std::string& log)
{
    std::smatch found;
    ASSERT_TRUE(std::regex_search(log, found,
                                  std::regex("DemoCanvas: mode 0, scale 1, panel at \\(12, 92\\) size 340x176, picture "
                                             "postcard, nested canvas inside, text ([0-9]+) vertices\n")))
        << "no DemoCanvas line in the log";
    const int vertices = std::stoi(found[1].str());
    EXPECT_GT(vertices, 0);
    EXPECT_EQ(vertices % 4, 0) << "text vertices come in quads";
}
