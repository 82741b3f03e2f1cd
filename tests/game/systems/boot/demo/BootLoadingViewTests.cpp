// The boot flow's drawn views in scripts/boot-demo.sh's run: the loading view in World's bottom
// band, over the level's picture, changing from frame to frame, and the patcher's question box
// in the top band while it is open, answered by a click on its button. One run of its own (into
// its own folder).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"

namespace
{
struct ViewRun
{
    int status = -1;
    std::string output, log, folder;
};

const ViewRun& RunOnce()
{
    static TestTempDir* folder = new TestTempDir("movra-boot-view");
    static ViewRun* run = nullptr;
    if (run != nullptr)
        return *run;
    run = new ViewRun();
    run->folder = folder->Path().string();
    const std::filesystem::path build = std::filesystem::path(MOVRA_PLAYER_PATH).parent_path().parent_path();
    // The taps land on the drawn box's OK button.
    const std::string command = "BOOT_DEMO_TAP='568 106' BOOT_DEMO_NO_BUILD=1 BUILD_DIR='" + build.string() + "' BOOT_DEMO_OUT='" +
                                run->folder + "' '" MOVRA_SOURCE_DIR "/scripts/boot-demo.sh' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return *run;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run->output.append(buffer, got);
    const int status = ::pclose(pipe);
    run->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(std::filesystem::path(run->folder) / "log.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run->log = text.str();
    return *run;
}

// The loading view's band at 1136 x 640, left of the orbit corner at the bottom, and its text
// row within the band. What the texts say at a frame depends on how far the patcher's worker
// got, so the picture is compared with that row blanked; the row is checked on its own.
constexpr int kBandX = 16, kBandY = 578, kBandWidth = 820, kBandHeight = 62;
constexpr int kTextTop = 12, kTextHeight = 24;

golden::Image Frame(const ViewRun& run, int frame)
{
    golden::Image image;
    std::string error;
    EXPECT_TRUE(golden::ReadPng(run.folder + "/frame-" + std::to_string(frame) + ".png", image, error)) << error;
    return image;
}

golden::Image Band(const golden::Image& frame) { return golden::Crop(frame, kBandX, kBandY, kBandWidth, kBandHeight); }

golden::Image TextRow(const golden::Image& band) { return golden::Crop(band, 0, kTextTop, band.width, kTextHeight); }

golden::Image WithoutTextRow(golden::Image band)
{
    for (int y = kTextTop; y < kTextTop + kTextHeight && y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            for (int c = 0; c < 4; ++c)
                band.rgba[(static_cast<size_t>(y) * band.width + x) * 4 + c] = c == 3 ? 255 : 0;
    return band;
}

// Pixels of the view's white text.
int BrightPixels(const golden::Image& image)
{
    int count = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4)
        if (image.rgba[i] > 200 && image.rgba[i + 1] > 200 && image.rgba[i + 2] > 200)
            ++count;
    return count;
}
} // namespace

TEST(BootLoadingView, DrawsInTheBottomBandMovesAndTheQuestionBoxIsDrawn)
{
    const ViewRun& run = RunOnce();
    ASSERT_EQ(run.status, 0) << run.output << "\n--- log ---\n" << run.log;
    // Every prefab and part was found: nothing stayed headless.
    for (const char* absent : {"boot: no prefab", "boot: the loading view has no", "boot: the loading view's",
                               "boot: the prompt has no", "has no Game.MessageBox", "A game object can only be in one layer"})
        EXPECT_EQ(run.log.find(absent), std::string::npos) << absent << "\n" << run.log;
    // The patcher's question was drawn before its OK button's click answered it; a tap on the
    // button is not also taken as a tap away from it.
    const size_t drawn = run.log.find("boot: box drawn: has required new version");
    const size_t answered = run.log.find("boot: click answers has required new version (size 1.5 K). update now (first)");
    ASSERT_NE(drawn, std::string::npos) << run.log;
    ASSERT_NE(answered, std::string::npos) << run.log;
    EXPECT_LT(drawn, answered);
    EXPECT_EQ(run.log.find("boot: tap answers has required new version"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("boot: patch done 1.0.1 (result 0)"), std::string::npos) << run.log;

    const golden::Image frame60 = Frame(run, 60);
    ASSERT_EQ(frame60.width, 1136);
    ASSERT_EQ(frame60.height, 640);
    const golden::Image band60 = Band(frame60);
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(WithoutTextRow(band60),
                                    std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/boot-loading.png",
                                    golden::KeptFolder(), message))
        << message;
    // The texts are there, and they change between frames 50 and 60: the view moves. What they
    // say then depends on how far the patcher's worker got in real time (on a slow machine only
    // the separator of its size label), so only their presence is checked.
    EXPECT_GT(BrightPixels(TextRow(band60)), 0) << "no status text in frame 60";
    const golden::Comparison moved = golden::Compare(TextRow(Band(Frame(run, 50))), TextRow(band60));
    EXPECT_GT(moved.valuesOverLimit, 0) << "the loading view's texts did not change between frames 50 and 60";
}
