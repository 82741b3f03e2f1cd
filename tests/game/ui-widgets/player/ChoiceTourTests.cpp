// The choice controls on the tour in the real player: the second radio button, the check box,
// English and then Deutsch from the language popup (the localised demo title follows) and the
// tooltip of the long-pressed image button are logged in order, and the radio group with the
// cleared check box is compared with a stored crop (the demo's picture tolerance;
// MOVRA_UPDATE_GOLDEN=1 writes it); a second run in a copy of the tour's home starts with the
// check box as the tour left it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/Classes/DemoPlayerRun.h"
#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
// The lines of the log that report the choice controls.
std::vector<std::string> ChoiceLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (const char* prefix : {"DemoUI: radio", "DemoUI: check box starts", "DemoUI: check box on",
                                   "DemoUI: check box off", "DemoUI: language", "DemoUI: tooltip"})
            if (line.rfind(prefix, 0) == 0)
            {
                lines.push_back(line);
                break;
            }
    }
    return lines;
}

void ExpectChoiceCrop(const std::string& shot, int x, int y, int width, int height, const char* name,
                      const TestTempDir& home)
{
    std::string error;
    golden::Image frame;
    ASSERT_TRUE(golden::ReadPng(shot, frame, error)) << error;
    const golden::Image crop = golden::Crop(frame, x, y, width, height);
    ASSERT_EQ(crop.width, width) << "the frame is " << frame.width << " x " << frame.height;
    const std::string path = std::string(MOVRA_SOURCE_DIR "/tests/game/ui-widgets/player/") + name;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        ASSERT_TRUE(golden::WritePng(path, crop, error)) << error;
    }
    golden::Image reference;
    ASSERT_TRUE(golden::ReadPng(path, reference, error)) << error << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const golden::Comparison result = golden::Compare(crop, reference);
    if (!result.passed)
        golden::WritePng(home / name, crop, error);
    EXPECT_TRUE(result.passed) << name << ": " << 100.0 * result.shareOverLimit
                               << " % of the values differ by more than 8, worst tile " << result.worstTileMean;
}

} // namespace

TEST(DemoChoiceTour, TheChoicesAreLoggedInOrderAndTheCheckBoxIsKeptForTheNextRun)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(std::string(MOVRA_DEMO_DATA_FOLDER) + "/mainData"))
        << "no demo data at " << MOVRA_DEMO_DATA_FOLDER;
    TestTempDir home("movra-demo-choice-tour");
    ASSERT_FALSE(home.Path().empty());
    std::string error;

    // The whole of the choices' part of the tour ends at frame 345.
    ASSERT_EQ(DemoTour::Missing("ui-tour"), "");
    const std::string firstLog = DemoTour::Log("ui-tour");
    const std::string firstShot = DemoTour::Frame("ui-tour", 345);
    const std::vector<std::string> expected = {
        "DemoUI: check box starts on",
        "DemoUI: radio ChoiceRadioA off",
        "DemoUI: radio ChoiceRadioB on",
        "DemoUI: check box off",
        "DemoUI: language English (item 0), Movra Demo",
        "DemoUI: language Deutsch (item 1), Movra-Demo",
        "DemoUI: tooltip shown",
        "DemoUI: tooltip hidden",
    };
    EXPECT_EQ(ChoiceLines(firstLog), expected);
    // The radio group and the check box (x 604..695, y 236..254): the second button and the
    // check box's cleared mark.
    ExpectChoiceCrop(firstShot, 600, 232, 100, 26, "choice-radio-group.png", home);

    // A second run in a copy of the tour's home, on a small screen and without input: the check
    // box starts as the tour left it.
    std::filesystem::copy(DemoTour::Home("ui-tour"), home.Path(), std::filesystem::copy_options::recursive |
                                                                     std::filesystem::copy_options::overwrite_existing);
    const std::string secondLog = home / "second.log";
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH,
                                          {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames",
                                           "2", "--size", "320x180", "--capture-framerate", "30", "--log", secondLog},
                                          home.Path(), home / "second.out", error);
    ASSERT_NE(status, -1) << error;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the player ended with status " << status;
    EXPECT_EQ(ChoiceLines(secondLog), std::vector<std::string>{"DemoUI: check box starts off"});
}
