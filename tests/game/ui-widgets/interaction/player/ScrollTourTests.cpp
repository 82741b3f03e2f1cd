// The tour's drags on the HUD's scroll corner in the real player: the flick of the grid (frames
// 200 to 212) is logged frame by frame with the content's position, its momentum and the bar's
// value, the content coasts on after the release and comes to rest inside its view; the
// endless list logs the items it re-indexes; the slider's drag sets the interface volume; the
// grid's view after the drag matches a stored crop (the demo's picture tolerance,
// MOVRA_UPDATE_GOLDEN=1 writes it).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"

namespace ScrollTourTests
{
constexpr int kEndFrame = 262;

struct Motion
{
    int frame;
    float content;
    float momentum;
    float bar;
};

TEST(DemoScrollTour, TheFlickCoastsAndRestsTheListReindexesAndTheSliderSetsTheVolume)
{
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::string log = DemoTour::Log("ui-tour");
    const std::string shot = DemoTour::Frame("ui-tour", kEndFrame);
    std::string error;

    std::vector<Motion> motion;
    std::vector<std::string> reindexed;
    std::vector<float> volumes;
    std::string rest;
    bool wired = false;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
    {
        Motion m{};
        int slot = 0, entry = 0, frame = 0;
        char item[32] = {};
        float value = 0.0f;
        if (std::sscanf(line.c_str(), "DemoUI: scroll frame %d content %f momentum %f bar %f", &m.frame, &m.content,
                        &m.momentum, &m.bar) == 4)
        {
            // The tour goes on past the scroll corner's part; its frames end here.
            if (m.frame <= kEndFrame)
                motion.push_back(m);
        }
        else if (std::sscanf(line.c_str(), "DemoUI: list item %31s (slot %d) shows entry %d at frame %d", item, &slot,
                             &entry, &frame) == 4 && frame <= kEndFrame)
            reindexed.push_back(std::string(item) + " " + std::to_string(entry));
        else if (std::sscanf(line.c_str(), "DemoUI: volume %f at frame %d", &value, &frame) == 2 && frame >= 230 &&
                 frame <= kEndFrame)
            volumes.push_back(value);
        else if (line.rfind("DemoUI: scroll rests", 0) == 0)
            rest = line;
        else if (line.rfind("DemoUI: scroll corner wired, 20 items", 0) == 0)
            wired = true;
        EXPECT_NE(line.rfind("error: DemoUI", 0), 0u) << line;
    }
    ASSERT_TRUE(wired);

    // The drag moves the content up on every frame once it has started, with momentum building
    // up; after the release at 212 it keeps moving, and the bar follows it down the track.
    ASSERT_GE(motion.size(), 10u);
    int dragged = 0;
    for (size_t i = 1; i < motion.size(); ++i)
    {
        EXPECT_EQ(motion[i].frame, motion[i - 1].frame + 1);
        EXPECT_GE(motion[i].bar, motion[i - 1].bar - 1e-3f) << motion[i].frame;
        if (motion[i].frame <= 212 && motion[i].content > motion[i - 1].content)
            ++dragged;
    }
    EXPECT_GE(dragged, 4);
    bool coasted = false;
    for (const Motion& m : motion)
        coasted = coasted || (m.frame > 213 && m.momentum > 0.0f);
    EXPECT_TRUE(coasted);
    // It rests inside the view: at most the 69 points the content is taller than the view.
    ASSERT_FALSE(rest.empty());
    float restAt = -1.0f;
    ASSERT_EQ(std::sscanf(rest.c_str(), "DemoUI: scroll rests at %f", &restAt), 1) << rest;
    EXPECT_GT(restAt, 20.0f);
    EXPECT_LE(restAt, 69.01f);
    EXPECT_LE(motion.back().bar, 1.0f);

    // The glide moves seven items on: each of the first seven wraps to the other end once.
    const std::vector<std::string> expected = {"ListItem7 7", "ListItem8 8", "ListItem9 9", "ListItem0 10",
                                               "ListItem1 11", "ListItem2 12", "ListItem3 13"};
    EXPECT_EQ(reindexed, expected);

    // The press sets the volume at the touch, the drag carries it to the right.
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_LT(volumes.front(), 0.3f);
    EXPECT_GT(volumes.back(), 0.8f);

    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    // The grid's view and its bar (x 262..355, y 88..208).
    const golden::Image crop = golden::Crop(frame, 260, 86, 100, 124);
    ASSERT_EQ(crop.width, 100) << "the frame is " << frame.width << " x " << frame.height;
    const std::string cropGolden = MOVRA_SOURCE_DIR "/tests/game/ui-widgets/interaction/player/scroll-after-drag.png";
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(crop, cropGolden, golden::KeptFolder(), mismatch)) << mismatch;
}
} // namespace ScrollTourTests
