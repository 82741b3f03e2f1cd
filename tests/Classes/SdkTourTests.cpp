// The login tour (data/demo/input/sdk-tour.txt) in the real player beside the stand-in SDK
// server, nothing stored: the entry screen opens over the demo frame, its guest button starts a
// guest login, the tips count four seconds, the scripts hear the login and the welcome tip
// slides down; a picture of the entry screen (its Chinese titles) over the demo frame.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/Classes/DemoTour.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TextFile.h"

namespace
{
const char* const kSdkTour = "sdk-tour";
} // namespace

TEST(SdkTour, AGuestLogsInFromTheEntryScreen)
{
    ASSERT_EQ(DemoTour::Missing(kSdkTour), "");
    const std::string output = DemoTour::Output(kSdkTour);
    const size_t entry = output.find("sdk: EntryView opened");
    ASSERT_NE(entry, std::string::npos) << output;
    const size_t login = output.find("sdk: onLogin flag 0", entry);
    EXPECT_NE(login, std::string::npos) << output;
    const std::string server = ReadWhole(DemoTour::Folder(kSdkTour) / "sdkserver.txt");
    EXPECT_NE(server.find("api/guestlogin 0"), std::string::npos) << server;

    // The tips while the guest logs in, then the welcome tip at the top once the screens closed.
    golden::Image tips, tip;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame(kSdkTour, 140), tips, error)) << error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame(kSdkTour, 290), tip, error)) << error;
    auto pixel = [](const golden::Image& image, int x, int y) {
        const uint8_t* p = &image.rgba[static_cast<size_t>((y * image.width + x) * 4)];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // The tips' button (red) in the middle; the welcome tip's dark strip at the top middle.
    const int red = pixel(tips, 568, 345);
    EXPECT_GT((red >> 16) & 0xff, 200);
    EXPECT_LT((red >> 8) & 0xff, 90);
    const int strip = pixel(tip, 600, 24);
    EXPECT_LT((strip >> 16) & 0xff, 90);
    EXPECT_LT(strip & 0xff, 90);
}

TEST(SdkTour, ThePictureOfTheEntryScreenOverTheDemoFrame)
{
    ASSERT_EQ(DemoTour::Missing(kSdkTour), "");
    golden::Image shot;
    std::string error;
    ASSERT_TRUE(golden::ReadPng(DemoTour::Frame(kSdkTour, 95), shot, error)) << error;
    // The panel (400 x 320, centred in 1136 x 640) inside its rounded corners.
    const int x = 372, y = 164, width = 392, height = 312;
    const golden::Image panel = golden::Crop(shot, x, y, width, height);
    ASSERT_EQ(panel.width, width);
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(panel, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/sdk-tour.png",
                                    golden::KeptFolder(), message))
        << message;
    // Around it the demo frame is drawn (many colours), not a cleared screen: the screen covers
    // only the middle.
    std::set<int> colours;
    for (int row = 0; row < shot.height; row += 8)
        for (int column = 0; column < 360; column += 8)
        {
            const uint8_t* p = &shot.rgba[static_cast<size_t>((row * shot.width + column) * 4)];
            colours.insert((p[0] >> 4 << 8) | (p[1] >> 4 << 4) | (p[2] >> 4));
        }
    EXPECT_GT(colours.size(), 20u);
}
