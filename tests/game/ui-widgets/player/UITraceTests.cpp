// The demo's interface in the real player: --ui-trace lists the HUD's draw calls against a
// stored listing, and the frame shows the textures and the clipped banner in the bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The draw-call lines of a text, each without the "frame F: " the player puts before it; unframed
// counts the player's lines that came without one.
std::vector<std::string> TraceLines(const std::string& text, int* unframed = nullptr)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        unsigned frame = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "frame %u: %n", &frame, &used) == 1 && used > 0)
            line.erase(0, static_cast<size_t>(used));
        else if (unframed != nullptr && line.rfind("XUI draw call", 0) == 0)
            ++*unframed;
        if (line.rfind("XUI draw call", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

bool ReadFrame(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height)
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

TEST(DemoXUI, TheTraceListsTheHudDrawCallsAndTheFrameShowsThem)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-xui");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string screenshot = home / "frame.png";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "30", "--capture-framerate", "30", "--ui-trace",
                                           "--screenshot", screenshot},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadAll(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status << "\n"
                                                               << text;
    const std::vector<std::string> expected =
        TraceLines(ReadAll(MOVRA_SOURCE_DIR "/tests/game/ui-widgets/player/ui_trace_expected.txt"));
    ASSERT_FALSE(expected.empty());
    // Rebuilt calls come in a fixed order; panels whose refills run in the same frame may report
    // them in either order, so refills are compared as a sorted list.
    auto split = [](std::vector<std::string> lines, bool refilled) {
        std::vector<std::string> kept;
        for (std::string& line : lines)
            if ((line.rfind("XUI draw call refilled", 0) == 0) == refilled)
                kept.push_back(std::move(line));
        if (refilled)
            std::sort(kept.begin(), kept.end());
        return kept;
    };
    int unframed = 0;
    const std::vector<std::string> traced = TraceLines(text, &unframed);
    EXPECT_EQ(unframed, 0) << "every draw-call line carries its frame\n" << text;
    EXPECT_EQ(split(traced, false), split(expected, false)) << text;
    EXPECT_EQ(split(traced, true), split(expected, true)) << text;

    std::vector<uint8_t> frame;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadFrame(screenshot, frame, width, height)) << screenshot;
    ASSERT_EQ(width, 1136);
    ASSERT_EQ(height, 640);
    auto pixel = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * 1136 + static_cast<size_t>(x)) * 4]; };
    // The emblem's gold arrow, left in the top band (panel space -270 + 568, 12 right of the
    // middle), and its green mark in the top-left corner: the unflipped emblem.
    const uint8_t* arrow = pixel(310, 40);
    EXPECT_GT(arrow[0], 200);
    EXPECT_GT(arrow[1], 160);
    EXPECT_LT(arrow[2], 120);
    const uint8_t* mark = pixel(263, 28);
    EXPECT_LT(mark[0], 120);
    EXPECT_GT(mark[1], 160);
    // The clipped banner in the bottom band: its dark middle inside both clip regions, and
    // nothing of it left of the inner region's edge (x -60 in panel space, 508 on screen)
    // beyond the soft ramp, where the level shows.
    const uint8_t* inside = pixel(580, 600);
    EXPECT_LT(inside[0] + inside[1] + inside[2], 150);
    const uint8_t* cut = pixel(470, 600);
    EXPECT_GT(cut[0] + cut[1] + cut[2], 300);

    // The atlas and engine sprites' row in the bottom band (y 608..628): the green bar filled
    // to 0.6 of x 362..402, the tiled strip's blue, the trimmed badge's purple right of its
    // empty margin, the spinning coin's gold, and the tight cross with its gold top arm, light
    // centre and no quad in its corners.
    struct Probe
    {
        int x, y;
        int r, g, b; // -1: not that colour (the level shows)
    };
    const Probe probes[] = {{370, 618, 47, 191, 79},   {396, 618, -1, -1, -1}, {412, 616, 32, 80, 208},
                            {454, 618, 147, 41, 204},  {444, 618, -1, -1, -1}, {474, 618, 245, 197, 24},
                            {496, 611, 221, 165, 22},  {496, 618, 221, 221, 221}, {488, 610, -1, -1, -1}};
    for (const Probe& p : probes)
    {
        const uint8_t* got = pixel(p.x, p.y);
        if (p.r < 0)
            EXPECT_TRUE(got[0] > 200 && got[0] - got[2] > 80) << p.x << "," << p.y << ": the level's orange";
        else
            EXPECT_LT(std::abs(got[0] - p.r) + std::abs(got[1] - p.g) + std::abs(got[2] - p.b), 60) << p.x << "," << p.y;
    }
}

// The badge pinned top-right and the bar stretched along the bottom keep to their edges on
// screens of other sizes, and the root reports the layout height of each.
TEST(DemoXUI, TheBadgeAndTheBarKeepToTheirEdgesOnEveryScreen)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    struct Case
    {
        int width, height;
    };
    for (const Case c : {Case{1136, 640}, Case{1334, 750}})
    {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        TestTempDir home("movra-demo-xui-fit");
        ASSERT_FALSE(home.Path().empty());
        const std::string output = home / "player.out";
        const std::string screenshot = home / "frame.png";
        std::string error;
        const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                              {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                               "--frames", "30", "--capture-framerate", "30", "--size", size,
                                               "--screenshot", screenshot},
                                              home.Path(), output, error);
        ASSERT_NE(status, -1) << error;
        const std::string text = ReadAll(output);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;
        EXPECT_NE(text.find("DemoUI: root layout height " + std::to_string(c.height) +
                            ", pixel-size adjustment 1 on " + size),
                  std::string::npos)
            << text;

        std::vector<uint8_t> frame;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ReadFrame(screenshot, frame, width, height)) << screenshot;
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        auto pixel = [&](int x, int y)
        { return &frame[(static_cast<size_t>(y) * static_cast<size_t>(c.width) + static_cast<size_t>(x)) * 4]; };
        // The badge: 48 x 48, centred 150 from the right edge and 24 from the top; its teal
        // dot fills the middle.
        const uint8_t* badge = pixel(c.width - 150, 24);
        EXPECT_LT(badge[0], 110);
        EXPECT_GT(badge[1], 150);
        EXPECT_GT(badge[2], 130);
        // The bar: the bottom 12 rows from 20 to width - 20, the banner's dark middle in
        // rows 4 to 8 from the bottom (its right end lies under the corner viewport); the
        // level shows left of it.
        for (const int x : {40, c.width / 2})
        {
            const uint8_t* bar = pixel(x, c.height - 6);
            EXPECT_LT(bar[0] + bar[1] + bar[2], 150) << x;
        }
        const uint8_t* outside = pixel(8, c.height - 6);
        EXPECT_GT(outside[0] + outside[1] + outside[2], 250);
    }
}
} // namespace
