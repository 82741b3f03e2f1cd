// The game library's engine members in the demo, read from the engine UI tour's one run:
// demo/engine_ui_demo.lua's quad value (the selectables' panel tinted by it at frame 135), the
// pinch of the tour's two fingers on the HUD's event camera, the end of the cooldown sweep and
// a chat line through MarkupLib.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace EngineUIMembers
{
std::string ReadLog(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoEngineUIMembers, TheTourLogsTheQuadValueThePinchAndTheCooldownInOrder)
{
    ASSERT_EQ(DemoTour::Missing("engine-ui-tour"), "");
    const std::string text = ReadLog(DemoTour::Log("engine-ui-tour"));
    size_t from = 0;
    // The cooldown (3 s from the start-up) ends before the pinch at frame 274.
    for (const std::string line : {"demo: quad 1 0.75 0.5 1\n", "demo: cached assets 1\n",
                                   "demo: chat [ff8000]Movra[-] says hi to [00ccff]the square[-]\n",
                                   "demo: cooldown finished\n", "demo: pinch false -0.25\n"})
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("demo: pinch", from), std::string::npos) << "one pinch step";
    EXPECT_EQ(text.find("demo: cooldown finished", text.find("demo: cooldown finished") + 1), std::string::npos)
        << "the finished callback runs once";
    EXPECT_NE(text.find("demo: HUD depth 4, shifted 6, back 4\n"), std::string::npos);
    EXPECT_EQ(text.find("engine ui demo:"), std::string::npos) << "the demo found its objects";
}

TEST(DemoEngineUIMembers, TheQuadValueTintsTheSelectablesPanel)
{
    ASSERT_EQ(DemoTour::Missing("engine-ui-tour"), "");
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("engine-ui-tour", 135), shot, error)) << error;
    ASSERT_EQ(shot.width, 1136);
    // A point of the panel's own background in the strip, between the toggles and the slider:
    // (1, 0.75, 0.5) over the panel sprite's near-white.
    const golden::Image px = golden::Crop(shot, 1020, 429, 1, 1);
    const double r = px.rgba[0], g = px.rgba[1], b = px.rgba[2];
    EXPECT_GT(r, 200.0);
    EXPECT_NEAR(g / r, 0.75, 0.06) << r << " " << g << " " << b;
    EXPECT_NEAR(b / r, 0.5, 0.08) << r << " " << g << " " << b;
}
} // namespace EngineUIMembers
