// The engine UI library in the demo: with --event-trace the player prints the click's walk
// from EngineUI/Panel/Child up to Panel, whose event trigger answers with the stored call
// its scene data holds, back to DemoEngineUI; the engine UI tour's touches reach the demo
// cube through the physics raycaster, the coin sprite through the 2D one and the selectables'
// strip (toggles, slider and button) through the graphic raycaster.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/Classes/DemoEngineUILayout.h"
#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoEngineUI, TheTracedClickReachesThePanelsTriggerAndItsStoredCall)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-engine-ui");
    ASSERT_FALSE(home.Path().empty());
    const std::string log = home / "player.log";
    const std::string output = home / "player.out";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless",
                                           "--frames", "30", "--event-trace", "--log", log},
                                          home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadWholeFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the player ended with status " << status << "\n" << ReadWholeFile(output) << text;

    const size_t child = text.find("event-trace: PointerClickHandler on 'Child': 0 receivers\n");
    const size_t panel = text.find("event-trace: PointerClickHandler on 'Panel': 1 receivers\n");
    const size_t answered = text.find("DemoEngineUI: trigger click on Panel\n");
    ASSERT_NE(child, std::string::npos) << text;
    ASSERT_NE(panel, std::string::npos) << text;
    ASSERT_NE(answered, std::string::npos) << text;
    EXPECT_LT(child, panel);
    EXPECT_LT(panel, answered);
    EXPECT_EQ(text.find("DemoEngineUI: trigger click", answered + 1), std::string::npos) << "one click, one answer";
    EXPECT_EQ(text.find("DemoEngineUI: trigger select"), std::string::npos) << "no selection was sent";
}

TEST(DemoEngineUI, TheTourTapsTheCubeTwiceAndDragsTheCoin)
{
    ASSERT_EQ(DemoTour::Missing("engine-ui-tour"), "");
    const std::string text = ReadWholeFile(DemoTour::Log("engine-ui-tour"));

    // A lifted finger's pointer data is dropped, so the second tap 0.2 s later starts again at
    // one click; the count logged is the pointer's at each event (the press updates it after the
    // down handlers ran).
    const std::vector<std::string> expected = {
        "DemoEngineUI: Cube enter count 0 at (568, 224)\n",
        "DemoEngineUI: Cube down count 0 at (568, 224)\n",
        "DemoEngineUI: Cube up count 1 at (568, 224)\n",
        "DemoEngineUI: Cube click count 1 at (568, 224)\n",
        "DemoEngineUI: Cube exit count 1 at (568, 224)\n",
        "DemoEngineUI: Cube enter count 0 at (568, 224)\n",
        "DemoEngineUI: Cube down count 0 at (568, 224)\n",
        "DemoEngineUI: Cube up count 1 at (568, 224)\n",
        "DemoEngineUI: Cube click count 1 at (568, 224)\n",
        "DemoEngineUI: Cube exit count 1 at (568, 224)\n",
        "DemoEngineUI: DemoDragCoin begin drag count 1 at (716, 258)\n",
        "DemoEngineUI: DemoDragCoin drag count 1 at (716, 258)\n",
        "DemoEngineUI: DemoDragCoin drag count 1 at (736, 258)\n",
        "DemoEngineUI: DemoDragCoin end drag count 1 at (736, 258)\n",
        // The selectables' strip: toggle B, the slider's drag, then "Press" held for 10 frames.
        "DemoEngineUI: toggle A false\n",
        "DemoEngineUI: toggle B true\n",
        "DemoEngineUI: slider 0.75\n",
        "DemoEngineUI: button clicked (1)\n",
    };
    size_t from = 0;
    for (const std::string& line : expected)
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << text;
        from = at + line.size();
    }
    size_t logged = 0;
    for (size_t at = text.find("DemoEngineUI: Cube "); at != std::string::npos; at = text.find("DemoEngineUI: Cube ", at + 1))
        ++logged;
    EXPECT_EQ(logged, 10u) << "no event beyond the two taps' reached the cube";
    EXPECT_NE(text.find("event-trace: frame module TouchInputModule"), std::string::npos);
    EXPECT_NE(text.find("over 'DemoDragCoin' layer 0 order 5"), std::string::npos) << "the coin's sorting keys";
}

// The layout panel on a 1334 x 750 screen: the canvas scaler takes the geometric mean of
// 1334 / 1136 and 750 / 640, the groups lay the rows out as on the default screen (canvas units),
// and the panel's pixels match their golden crop at that size.
TEST(DemoEngineUI, TheLayoutPanelScalesWithTheScreenAndKeepsItsRows)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-engine-ui-layout");
    ASSERT_FALSE(home.Path().empty());
    const std::string log = home / "player.log";
    const std::string output = home / "player.out";
    const std::string frame = home / "layout-1334.png";
    std::string error;
    const int status = DemoPlayerRun::Run(
        MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "30", "--capture-framerate",
         "30", "--size", "1334x750", "--screenshot", frame, "--log", log},
        home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    const std::string text = ReadWholeFile(log);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the player ended with status " << status << "\n" << ReadWholeFile(output) << text;

    const std::vector<std::string> expected = {
        "DemoEngineUI: layout scale factor 1.1731\n",
        "DemoEngineUI: Row1 at 0, 0 size 116 x 20\n",
        "DemoEngineUI: Row2 at 0, 24 size 116 x 20\n",
        "DemoEngineUI: Row3 at 0, 48 size 116 x 20\n",
    };
    size_t from = 0;
    for (const std::string& line : expected)
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << text;
        from = at + line.size();
    }
    EXPECT_NE(text.find("DemoEngineUI: caption fitted to "), std::string::npos) << text;
    EXPECT_EQ(text.find("DemoEngineUI: layout scale factor", from), std::string::npos) << "logged once";
    EXPECT_EQ(text.find(" is missing\n"), std::string::npos) << text;

    golden::Image shot;
    ASSERT_TRUE(golden::ReadPng(frame, shot, error)) << error;
    ExpectDemoEngineUILayout(shot);
}

// The scroll view and the name field on the engine UI tour: the fling coasts past the list's end
// (272, 20 rows of 16 in a viewport of 48) and springs back, the scrollbar dragged past the top of
// its track brings the list to its start, and the typed name is submitted by the keyboard's return.
// At frame 236 the field shows "hello" with its caret (typed at 230; the caret blinks every 0.29 s).
TEST(DemoEngineUI, TheTourFlingsTheListDragsItsBarAndTypesAName)
{
    ASSERT_EQ(DemoTour::Missing("engine-ui-tour"), "");
    const std::string text = ReadWholeFile(DemoTour::Log("engine-ui-tour"));
    const std::vector<std::string> expected = {
        "DemoEngineUI: list settled at 272 (scroll 0.00), reached 0 to 276\n",
        "DemoEngineUI: selected ListBar\n",
        "DemoEngineUI: list settled at 0 (scroll 1.00), reached 0 to 272\n",
        "DemoEngineUI: selected NameField\n",
        "DemoEngineUI: submit hello\n",
    };
    size_t from = 0;
    for (const std::string& line : expected)
    {
        const size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << text;
        from = at + line.size();
    }
    EXPECT_EQ(text.find("DemoEngineUI: submit", from), std::string::npos) << "submitted once";

    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("engine-ui-tour", 236), shot, error)) << error;
    ASSERT_EQ(shot.width, 1136);
    // The right column from the graphics panel (with the list in its lower row) to the layout
    // panel (with the field below its rows).
    const golden::Image column = golden::Crop(shot, 900, 85, 232, 284);
    std::string mismatch;
    EXPECT_TRUE(golden::MatchesFile(column, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/engine-ui/entry.png",
                                    golden::KeptFolder(), mismatch))
        << mismatch;
}
} // namespace
