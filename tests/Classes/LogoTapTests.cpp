// A tap on the demo's logo, as a player's finger gives it: the player loop hands the frame's
// mouse to the managed mouse events, the camera's GUI layer finds the logo's GUI texture, and
// the logo's script gets OnMouseDown. A tap elsewhere reaches nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/TestTempDir.h"

namespace
{
const char* const kLogoTapped = "DemoText: logo tapped\n";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Runs the player headless on the demo data with the input file; the whole output, or a
// failure that says why.
::testing::AssertionResult RunWithInput(const TestTempDir& home, const std::string& inputFile, std::string& text)
{
    if (!std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        return ::testing::AssertionFailure() << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    const std::string output = home / "player.out";
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
        {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames", "64", "--capture-framerate",
            "30", "--input", inputFile},
        home.Path(), output, error);
    if (status == -1)
        return ::testing::AssertionFailure() << error;
    text = ReadText(output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return ::testing::AssertionFailure() << "status " << status << "\n" << text;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(LogoTap, TheDemoTapFileReachesTheLogosOnMouseDownOnce)
{
    TestTempDir home("movra-logo-tap");
    ASSERT_FALSE(home.Path().empty());
    std::string text;
    ASSERT_TRUE(RunWithInput(home, std::string(MOVRA_SOURCE_DIR) + "/data/demo/input/logo-tap.txt", text));
    EXPECT_EQ(CountOf(text, kLogoTapped), 1u) << text;
    // Every query the mouse events make on the way has a native body.
    EXPECT_EQ(text.find("MissingMethodException"), std::string::npos) << text;
}

TEST(LogoTap, ATapOutsideTheLogoReachesNothing)
{
    TestTempDir home("movra-logo-miss");
    ASSERT_FALSE(home.Path().empty());
    // The logo's x, but at the bottom of the frame: the input file's y runs down from the top.
    const std::string inputFile = home / "miss.txt";
    std::ofstream(inputFile) << "60 touch began 1 1080 608\n61 touch ended 1 1080 608\n";
    std::string text;
    ASSERT_TRUE(RunWithInput(home, inputFile, text));
    EXPECT_EQ(text.find(kLogoTapped), std::string::npos) << text;
    EXPECT_EQ(text.find("MissingMethodException"), std::string::npos) << text;
}
