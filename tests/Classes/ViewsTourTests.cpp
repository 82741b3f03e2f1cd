// The views tour (data/demo/input/views-tour.txt) in the real player with --view-trace: the
// sign-in panel from its layout file over the paused game, the input file's "type" and
// "return" lines in its focused fields, a table row, an alert and a toast; pictures of the
// paused frames with the panel and with the alert, and the game back after it closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
// Whether the lines come in this order in the text.
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        const size_t found = text.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << line << "\" missing (or out of order) in\n" << text;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

// The last lines of a run's output, for a failure's message.
std::string Tail(const std::string& text, int lines)
{
    size_t at = text.size();
    for (int n = 0; n <= lines; ++n)
    {
        if (at == 0 || (at = text.rfind('\n', at - 1)) == std::string::npos)
            return text;
    }
    return text.substr(at + 1);
}

// Only the opaque inside of the views is compared: the game's scene behind them is not this
// tour's to pin down.
void ExpectMatches(int frame, int x, int y, int width, int height, const char* goldenName)
{
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("views-tour", frame), shot, error)) << error;
    ASSERT_LE(x + width, shot.width);
    ASSERT_LE(y + height, shot.height);
    golden::Image region;
    region.width = width;
    region.height = height;
    for (int row = 0; row < height; ++row)
    {
        const auto from = shot.rgba.begin() + static_cast<long>(((y + row) * shot.width + x) * 4);
        region.rgba.insert(region.rgba.end(), from, from + width * 4);
    }
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(region, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/" + goldenName,
                                    golden::KeptFolder(), message))
        << "frame " << frame << ": " << message;
}
}

TEST(ViewsTour, SignsInThroughTheNativePanelOverThePausedGame)
{
    ASSERT_EQ(DemoTour::Missing("views-tour"), "");
    const std::string output = DemoTour::Output("views-tour");
    EXPECT_TRUE(InOrder(output, {"views: panel opened", "views: game paused", "views: password entered",
                                 "views: server South", "views: sign in demo", "views: alert button 1",
                                 "views: panel closed"}));
    // The secure field's text reaches neither the log nor the trace: six dots stand for it.
    EXPECT_EQ(output.find("secret"), std::string::npos);
    const std::string dots = "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2";
    EXPECT_TRUE(InOrder(output, {"UITextField (20,60 460x40) \"demo\" focused",
                                 "UITextField (20,110 460x40) \"" + dots + "\" focused",
                                 "UITableView (20,160 460x132) rows=3 selected=1", "UIAlertView (0,0 1136x640)",
                                 "UIToast", "\"Signed in\""}));
    // The timer ticked on while the game was paused, on the frames' clock.
    EXPECT_NE(output.find("\"ticks: 3\""), std::string::npos);
    // At last nothing is over the game.
    const size_t last = output.rfind("views ");
    ASSERT_NE(last, std::string::npos);
    EXPECT_NE(output.find("  none", last), std::string::npos) << output.substr(last);

    // Both pictures are of frames the paused player did not render: the kept frame under the views.
    // The panel without its rounded corners; the alert's box without its own.
    ExpectMatches(60, 332, 100, 472, 440, "views-tour-panel.png");
    ExpectMatches(80, 440, 245, 256, 150, "views-tour-alert.png");

    // Closed: the panel's grey is gone from its middle.
    golden::Image end;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("views-tour", 170), end, error)) << error;
    int grey = 0;
    for (int y = 120; y < 520; y += 4)
        for (int x = 340; x < 800; x += 4)
        {
            const uint8_t* p = &end.rgba[static_cast<size_t>((y * end.width + x) * 4)];
            grey += p[0] == 242 && p[1] == 242 && p[2] == 247;
        }
    EXPECT_LT(grey, 100);
}

// The tour quit on every frame from 100 to 150 (its frame limit): on some of those frames bundle
// loads and package reads are still in flight, which the shut-down must stop and drop before the
// static objects and the pools they free into go. Each run has folders of its own.
TEST(ViewsTour, QuitsCleanlyOnEveryFrameFrom100To150)
{
    TestTempDir root("views-tour-quit");
    ASSERT_FALSE(root.Path().empty());
    const std::string input = std::string(MOVRA_SOURCE_DIR) + "/data/demo/input/views-tour.txt";
    std::vector<int> frames;
    for (int frame = 100; frame <= 150; ++frame)
        frames.push_back(frame);
    std::vector<movra_test::ToolRun> runs(frames.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < frames.size(); i = next++)
        {
            const std::filesystem::path home = root.Path() / ("frames-" + std::to_string(frames[i]));
            std::filesystem::create_directories(home);
            const std::string q = "'";
            runs[i] = movra_test::RunTool(
                "env", "XDG_DATA_HOME=" + q + (home / "data").string() + q + " XDG_CACHE_HOME=" + q +
                           (home / "cache").string() + q + " XDG_CONFIG_HOME=" + q + (home / "config").string() + q +
                           " XDG_STATE_HOME=" + q + (home / "state").string() + q + " '" MOVRA_PLAYER_PATH
                           "' --data '" MOVRA_DEMO_DATA_FOLDER "' --headless --capture-framerate 30 --input '" +
                           input + "' --frames " + std::to_string(frames[i]));
        }
    };
    // The runs are independent: two to four at once, whatever the machine, keep the test short.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back(work);
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < frames.size(); ++i)
    {
        const movra_test::ToolRun& run = runs[i];
        const bool clean = run.status == 0 && run.output.find("Assertion failed") == std::string::npos &&
                           run.output.find("-> applicationWillTerminate()") != std::string::npos;
        EXPECT_TRUE(clean) << "quit at frame " << frames[i] << ": status " << run.status << "\n"
                           << Tail(run.output, 40);
    }
}
