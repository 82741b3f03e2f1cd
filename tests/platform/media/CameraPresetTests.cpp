// The camera layer's choices (preset, frame-rate range, rotation), its checked read, and "Always
// allow" kept across runs by the consent stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/CameraCapture.h"
#include "platform/media/CaptureConsent.h"

// Checks the camera layer's choices with tables of inputs and results, its frames with the
// "pattern" device, which needs no hardware, and the consent answers across simulated restarts.
// The device selection, the consent answers and the remembered file are set through static
// functions and shared by all tests here. Each test therefore sets what it needs first and sets it
// again at its end.
TEST(CameraCapture, PicksTheNearestPresetKeepingTheEarlierOnTies)
{
    const bool all[4] = {true, true, true, true};
    const bool no640[4] = {true, false, true, true};
    const bool none[4] = {false, false, false, false};
    const struct
    {
        int width;
        const bool* available;
        int preset;
    } cases[] = {
        {800, all, 1},     // 640: 160 away
        {1000, all, 2},    // 1280: 280 against 360
        {960, all, 1},     // 320 either way: the earlier
        {100, all, 0},
        {5000, all, 3},
        {800, no640, 0},   // 352 at 448, 1280 at 480
        {640, none, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CameraCapture::PickPresetFromWidth(c.width, c.available), c.preset) << c.width;
}

// The distance is zero inside a range and otherwise runs to its nearer end; the first smallest one
// wins. For 120 the ranges are 90, 60 and 60 away, so index 1 is chosen. For 1 they are 14 and 4
// away, so again index 1. No ranges at all gives -1.
TEST(CameraCapture, PicksTheFirstNearestFrameRateRange)
{
    using R = CameraCapture::FrameRateRange;
    EXPECT_EQ(CameraCapture::PickFrameRateRange(30, {R{2, 30}, R{30, 60}}), 0);
    EXPECT_EQ(CameraCapture::PickFrameRateRange(45, {R{2, 30}, R{2, 60}}), 1);
    EXPECT_EQ(CameraCapture::PickFrameRateRange(1, {R{15, 15}, R{5, 30}}), 1);
    EXPECT_EQ(CameraCapture::PickFrameRateRange(120, {R{15, 30}, R{15, 60}, R{30, 60}}), 1);
    EXPECT_EQ(CameraCapture::PickFrameRateRange(30, {}), -1);
}

TEST(CameraCapture, TurnsThePictureByTheInterfaceOrientation)
{
    // The two cameras differ only for orientations 3 and 4, where their angles are swapped. Values
    // outside 1 to 4 give no rotation.
    const int table[][3] = {
        // orientation, back camera, front camera
        {1, 90, 90}, {2, 270, 270}, {3, 0, 180}, {4, 180, 0}, {0, 0, 0}, {5, 0, 0},
    };
    for (const auto& row : table)
    {
        EXPECT_EQ(CameraCapture::VideoRotationDeg(row[0], false), row[1]) << row[0];
        EXPECT_EQ(CameraCapture::VideoRotationDeg(row[0], true), row[2]) << row[0];
    }
}

TEST(CameraCapture, ReadsTheBottomRowFirstAndRefusesAnotherSize)
{
    CameraCapture::SetDeviceSelectionForTests("pattern");
    std::unique_ptr<CameraCapture::Controller> camera =
        CameraCapture::Controller::Open(0, 16, 16, 30, nullptr, nullptr);
    ASSERT_TRUE(camera);
    camera->Start();
    // The band sits at the top row of the first frame: read back, it is the last row.
    std::vector<uint32_t> memory(16 * 16, 0);
    std::string error;
    ASSERT_TRUE(camera->ReadToMemory(memory.data(), 16, 16, error)) << error;
    for (int x = 0; x < 16; ++x)
    {
        // Memory starts with the bottom row, so the picture's row 0 begins at index 15 * 16 = 240,
        // and its row 15 at index 0.
        EXPECT_EQ(memory[static_cast<size_t>(15 * 16 + x)], camera->PixelAt(x, 0));
        EXPECT_EQ(memory[static_cast<size_t>(x)], camera->PixelAt(x, 15));
    }
    // The fill value shows whether a refused read wrote anything: every pixel must still hold it
    // afterwards.
    std::vector<uint32_t> untouched(8 * 8, 0x12345678u);
    EXPECT_FALSE(camera->ReadToMemory(untouched.data(), 8, 8, error));
    // The message has to name the camera's own size, not the 8 x 8 that was asked for.
    EXPECT_NE(error.find("16 x 16"), std::string::npos) << error;
    for (uint32_t pixel : untouched)
        ASSERT_EQ(pixel, 0x12345678u);
    CameraCapture::SetDeviceSelectionForTests(nullptr);
}

TEST(CameraCapture, OpensOnlyWhileTheCameraIsNotDenied)
{
    CameraCapture::SetDeviceSelectionForTests("pattern");
    CaptureConsent::SetRememberedFile("");
    CaptureConsent::Reset(true);
    // Undetermined: the capture opens, the request being the caller's.
    EXPECT_TRUE(CameraCapture::Controller::Open(0, 16, 16, 30, nullptr, nullptr));
    // The first argument selects the device: 2 is the microphone and 1 the camera. Denying one
    // must not affect the other.
    CaptureConsent::Answer(2, false);
    EXPECT_TRUE(CameraCapture::Controller::Open(0, 16, 16, 30, nullptr, nullptr)) << "only the microphone is denied";
    CaptureConsent::Answer(1, false);
    EXPECT_FALSE(CameraCapture::Controller::Open(0, 16, 16, 30, nullptr, nullptr));
    // Resetting with false lifts the denial, so the camera opens again.
    CaptureConsent::Reset(false);
    EXPECT_TRUE(CameraCapture::Controller::Open(0, 16, 16, 30, nullptr, nullptr));
    CameraCapture::SetDeviceSelectionForTests(nullptr);
}

TEST(CameraCapture, StreamsAV4L2CameraWhereThereIsOne)
{
    if (!std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "no /dev/video0 on this machine";
    CameraCapture::SetDeviceSelectionForTests("v4l2");
    const std::vector<CameraCapture::DeviceInfo> devices = CameraCapture::EnumerateDevices();
    ASSERT_FALSE(devices.empty());
    std::unique_ptr<CameraCapture::Controller> camera =
        CameraCapture::Controller::Open(0, 640, 480, 30, nullptr, nullptr);
    ASSERT_TRUE(camera);
    // A real device may not offer 640 x 480, so only a plausible width is checked, not the one
    // requested.
    EXPECT_GT(camera->Width(), 0);
    EXPECT_LE(camera->Width(), 4096);
    CameraCapture::SetDeviceSelectionForTests(nullptr);
}

TEST(CaptureConsent, AlwaysAllowOutlivesARestartAndAllowDoesNot)
{
    const std::string file = testing::TempDir() + "/consent/always-allowed";
    // Removes what an earlier run may have saved. The folder is then missing too, so keeping an
    // answer has to work without it.
    std::filesystem::remove_all(testing::TempDir() + "/consent");
    CaptureConsent::SetRememberedFile(file);
    // Reset(true) plays the restart in this test: answers given for one run are forgotten, while a
    // remembered one is read back.
    CaptureConsent::Reset(true);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kNotDetermined);
    CaptureConsent::Answer(1, true, true);   // camera: "Always allow"
    CaptureConsent::Answer(2, true, false);  // microphone: "Allow"
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kAuthorized);

    // The next run.
    CaptureConsent::Reset(true);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kAuthorized);
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kNotDetermined);
    // A denial is never kept.
    CaptureConsent::Answer(2, false, true);
    CaptureConsent::Reset(true);
    EXPECT_EQ(CaptureConsent::GetStatus(2), CaptureConsent::kNotDetermined);

    // A damaged file keeps nothing.
    std::ofstream(file) << "junk";
    // The junk has replaced the saved camera permission, so the camera must be undetermined again
    // instead of still allowed.
    CaptureConsent::Reset(true);
    EXPECT_EQ(CaptureConsent::GetStatus(1), CaptureConsent::kNotDetermined);
    CaptureConsent::SetRememberedFile("");
    CaptureConsent::Reset(false);
}

// The pattern's bars left to right, its band from the given row down (wrapping), and the still
// pattern without a band; the camera's frames are the same pattern with the band on its row.
TEST(CameraCapture, TheTestPatternIsEightBarsCrossedByItsBand)
{
    const uint32_t bars[8] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FF00u,
                              0xFFFF00FFu, 0xFFFF0000u, 0xFF0000FFu, 0xFF000000u};
    const int width = 160, height = 120;  // the band is 8 rows
    // Each bar is 160 / 8 = 20 columns wide. Its first and last columns are tested, such as 60 and
    // 79 for bar 3, so a border that is off by one shows. Row 50 lies outside the band, so both
    // calls must agree.
    for (int bar = 0; bar < 8; ++bar)
        for (int x : {bar * 20, bar * 20 + 19})
        {
            EXPECT_EQ(CameraCapture::TestPatternPixel(x, 50, width, height, -1), bars[bar]) << "x " << x;
            EXPECT_EQ(CameraCapture::TestPatternPixel(x, 50, width, height, 10), bars[bar]) << "x " << x;
        }
    // Column 40 belongs to bar 2, so finding the colour of bar 0 there means the band covers it.
    // It fills rows 10 to 17; rows 9 and 18, checked below, show the bar again.
    for (int y : {10, 17})
        EXPECT_EQ(CameraCapture::TestPatternPixel(40, y, width, height, 10), bars[0]) << "y " << y;
    EXPECT_EQ(CameraCapture::TestPatternPixel(40, 18, width, height, 10), bars[2]);
    EXPECT_EQ(CameraCapture::TestPatternPixel(40, 9, width, height, 10), bars[2]);
    // A band that starts near the bottom goes on at the top.
    EXPECT_EQ(CameraCapture::TestPatternPixel(40, 119, width, height, 116), bars[0]);
    // A band starting at row 116 covers 116 to 119 and then 0 to 3, which makes its 8 rows. Row 4
    // is the first one free of it.
    EXPECT_EQ(CameraCapture::TestPatternPixel(40, 3, width, height, 116), bars[0]);
    EXPECT_EQ(CameraCapture::TestPatternPixel(40, 4, width, height, 116), bars[2]);
    // Out of range: never past the bars.
    EXPECT_EQ(CameraCapture::TestPatternPixel(-5, 50, width, height, -1), bars[0]);
    EXPECT_EQ(CameraCapture::TestPatternPixel(500, 50, width, height, -1), bars[7]);
    // With no width or height there is nothing to divide by, and the result is still one of the
    // bars.
    EXPECT_EQ(CameraCapture::TestPatternPixel(0, 0, 0, 0, -1), bars[7]);

    CameraCapture::SetDeviceSelectionForTests("pattern");
    std::unique_ptr<CameraCapture::Controller> camera =
        CameraCapture::Controller::Open(0, width, height, 30, nullptr, nullptr);
    ASSERT_TRUE(camera);
    // Samples the picture to keep the test quick. The steps still touch all eight bars, and rows 0
    // and 7 are the first and last of the band. The camera is not started, so its band is at row
    // 0, the last argument below.
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 13)
            ASSERT_EQ(camera->PixelAt(x, y), CameraCapture::TestPatternPixel(x, y, width, height, 0))
                << x << ", " << y;
    CameraCapture::SetDeviceSelectionForTests(nullptr);
}
