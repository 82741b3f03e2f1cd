// The demo's managed GUI on the real program: the tap file presses and releases the "Tap me"
// button in the demo's laid-out window, the click is logged and the frame shows "Taps: 1"; a
// press held down shows the button active and clicks nothing. With the capture consent set to
// ask, the engine's consent dialog waits in the middle of the screen until a tap on "Allow"
// answers the demo's camera request. The frames are checked against stored crops (the demo's
// picture tolerance; MOVRA_UPDATE_GOLDEN=1 writes them).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../../Classes/DemoPlayerRun.h"
#include "../../../Classes/DemoTour.h"
#include "../../../Classes/GoldenImage.h"
#include "../../../TestTempDir.h"

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CropRect
{
    int x, y, width, height;
};
// The demo's window: its title, the count, the paragraph and the button.
constexpr CropRect kWindowCrop = {8, 30, 250, 166};
// The consent dialog, centred on the 1136 x 640 frame.
constexpr CropRect kDialogCrop = {376, 243, 385, 155};

golden::Image CropFrame(const golden::Image& image, const CropRect& crop)
{
    return golden::Crop(image, crop.x, crop.y, crop.width, crop.height);
}

// The capture consent asks through the engine's dialog while this lives.
class AskForConsent
{
public:
    AskForConsent() { setenv("MOVRA_CAPTURE_AUTHORIZATION", "ask", 1); }
    ~AskForConsent() { unsetenv("MOVRA_CAPTURE_AUTHORIZATION"); }
};

// Runs the player with an input file of data/demo/input (none for null) for the given frames;
// the log and the last frame.
void RunWithInput(const char* input, const char* frames, std::string& log, golden::Image& shot)
{
    TestTempDir home("movra-demo-gui");
    ASSERT_FALSE(home.Path().empty());
    const std::string output = home / "player.out";
    const std::string frame = home / "frame.png";
    const std::string tapFile = std::string(MOVRA_SOURCE_DIR) + "/data/demo/input/" + (input ? input : "");
    std::vector<std::string> arguments = {MOVRA_PLAYER_PATH, "--data", MOVRA_DEMO_DATA_FOLDER, "--headless", "--frames",
        frames, "--capture-framerate", "30", "--screenshot", frame};
    if (input != nullptr)
    {
        arguments.push_back("--input");
        arguments.push_back(tapFile);
    }
    std::string error;
    const int status = DemoPlayerRun::Run(MOVRA_PLAYER_PATH, arguments, home.Path(), output, error);
    ASSERT_NE(status, -1) << error;
    log = ReadText(output);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << log;
    ASSERT_TRUE(golden::ReadPng(frame, shot, error)) << error;
}

void ExpectCropMatches(const golden::Image& shot, const char* name, const CropRect& rect = kWindowCrop)
{
    const std::string path = std::string(MOVRA_SOURCE_DIR) + "/tests/Runtime/IMGUI/Player/golden/" + name;
    const golden::Image crop = CropFrame(shot, rect);
    ASSERT_EQ(crop.width, rect.width) << "the frame is " << shot.width << " x " << shot.height;
    std::string error;
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(golden::WritePng(path, crop, error)) << error;
    }
    golden::Image reference;
    ASSERT_TRUE(golden::ReadPng(path, reference, error)) << error << " (MOVRA_UPDATE_GOLDEN=1 writes it)";
    const golden::Comparison result = golden::Compare(crop, reference);
    if (!result.passed)
    {
        const std::filesystem::path kept = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "golden-output";
        std::filesystem::create_directories(kept);
        golden::WritePng((kept / name).string(), crop, error);
    }
    EXPECT_TRUE(result.passed) << name << ": " << 100.0 * result.shareOverLimit
                               << " % of the channel values differ by more than 8, the worst tile's mean by "
                               << result.worstTileMean;
}
} // namespace

// The shared run of the gui-tap tour (gui-tap.txt, 64 frames).
TEST(DemoGuiPlayer, TheTapClicksTheButtonOnceAndTheCountShowsIt)
{
    const std::string missing = DemoTour::Missing("gui-tap");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string log = ReadText(DemoTour::Log("gui-tap"));
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("gui-tap", 64), shot, error)) << error;
    EXPECT_NE(log.find("DemoGui: button clicked (1)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DemoGui: button clicked (2)"), std::string::npos);
    ExpectCropMatches(shot, "demo-gui-tapped.png");
}

TEST(DemoGuiPlayer, AHeldPressDrawsTheButtonActiveAndClicksNothing)
{
    std::string log;
    golden::Image shot;
    RunWithInput("gui-press.txt", "64", log, shot);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(log.find("DemoGui: button clicked"), std::string::npos) << log;
    ExpectCropMatches(shot, "demo-gui-pressed.png");
}

// scripts/run.sh's run (no input) at its frame 30.
TEST(DemoGuiPlayer, WithoutInputTheCountIsZeroAndTheCameraCountsAsAllowed)
{
    const std::string missing = DemoTour::Missing("demo");
    ASSERT_TRUE(missing.empty()) << missing;
    const std::string log = ReadText(DemoTour::Log("demo"));
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame("demo", 30), shot, error)) << error;
    // Without the consent setting every kind is authorised: the request is answered at once.
    EXPECT_NE(log.find("DemoGui: camera allowed\n"), std::string::npos) << log;
    ExpectCropMatches(shot, "demo-gui-untouched.png");
}

TEST(DemoGuiPlayer, AskingForConsentShowsTheDialogUntilATapAnswers)
{
    AskForConsent ask;
    std::string log;
    golden::Image shot;
    RunWithInput(nullptr, "30", log, shot);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(log.find("DemoGui: camera"), std::string::npos) << log;
    ExpectCropMatches(shot, "consent-dialog.png", kDialogCrop);
}

TEST(DemoGuiPlayer, ATapOnAllowAnswersTheCameraRequest)
{
    AskForConsent ask;
    std::string log;
    golden::Image shot;
    RunWithInput("consent.txt", "70", log, shot);
    if (HasFatalFailure())
        return;
    EXPECT_NE(log.find("DemoGui: camera allowed\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("DemoGui: camera denied"), std::string::npos) << log;
    // The dialog is gone and the demo's window is back.
    ExpectCropMatches(shot, "demo-gui-untouched.png");
}
