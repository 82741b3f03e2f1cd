/*
 * Fakes the window rectangle, the pixel readback and the super-size callbacks, then follows
 * screenshot requests from the accepted name to the finished PNG. A request stays pending until
 * CaptureScreenshotNow reads the frame; the file is there to check after WaitForScreenshotWriter.
 * The fakes share global state that SetUp resets: the tile callback sets the tile number, and the
 * next read paints it into the blue channel, so a pixel in the file tells which tile it came from.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/ImageFileIO.h"
#include "base/PathUtilities.h"
#include "tests/Runtime/Player/PlayerTestSupport.h"
#include "tests/TestTempDir.h"

namespace screenshot_tests
{
// A frame of 6 x 4 whose pixel (x, y) holds x, y, the tile number and 255.
int g_Tile = 0;
// Counts successful reads; a read that is made to fail leaves it unchanged.
int g_ReadCount = 0;
// Negative lets every read succeed. Otherwise it is the number of reads that succeed first: with
// 2, the third read returns false.
int g_FailAfterReads = -1;
std::vector<std::string> g_Calls;

void WindowRect(float rect[4])
{
    rect[0] = 0.0f;
    rect[1] = 0.0f;
    rect[2] = 6.0f;
    rect[3] = 4.0f;
}

bool ReadFrame(int, int, int width, int height, uint8_t* rgba)
{
    if (g_FailAfterReads >= 0 && g_ReadCount >= g_FailAfterReads)
        return false;
    ++g_ReadCount;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Rows are packed without padding, four bytes a pixel: at width 6, pixel (2, 1) starts
            // at byte (1 * 6 + 2) * 4 = 32.
            uint8_t* pixel = rgba + (size_t(y) * width + x) * 4;
            pixel[0] = uint8_t(x);
            pixel[1] = uint8_t(y);
            pixel[2] = uint8_t(g_Tile);
            pixel[3] = 255;
        }
    return true;
}

class ScreenshotTest : public PlayerTestSupport::PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        g_Tile = g_ReadCount = 0;
        g_FailAfterReads = -1;
        g_Calls.clear();
        ScreenshotServices services;
        services.getWindowRect = &WindowRect;
        services.readPixels = &ReadFrame;
        services.beginSuperSize = [](int n) { g_Calls.push_back("begin " + std::to_string(n)); };
        services.endSuperSize = [] { g_Calls.push_back("end"); };
        services.renderSuperSizeTile = [](int i, int m, int n) {
            // Numbers the tiles row by row: for n = 2, tile (1, 0) is 1 and tile (0, 1) is 2.
            g_Tile = m * n + i;
            g_Calls.push_back("tile " + std::to_string(i) + "," + std::to_string(m));
        };
        SetScreenshotServices(services);
        folder = TestProcessTempDir() / ("movra-shot-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        // The writer has to be finished before the folder goes, or it could still be writing into
        // it.
        WaitForScreenshotWriter();
        SetScreenshotServices(ScreenshotServices());
        std::filesystem::remove_all(folder);
        PlayerTest::TearDown();
    }
    std::string folder;
};
}

using screenshot_tests::ScreenshotTest;

TEST_F(ScreenshotTest, NamesThatWouldLeaveDocumentsAreRefused)
{
    // "x..png" has no separator and is still refused, because of its two dots.
    const char* refused[] = {"", "../x.png", "a/b.png", "/tmp/x.png", "..", "a\\b.png", "x..png", "."};
    for (const char* name : refused)
    {
        EXPECT_FALSE(ApplicationImpl::CaptureScreenshot(name, 0)) << name;
        EXPECT_FALSE(IsScreenshotPending()) << name;
    }
    EXPECT_EQ(PlayerTestSupport::CountOccurrences(Output(), "is refused: give a plain file name inside Documents"),
              int(sizeof(refused) / sizeof(refused[0])));

    // The super size is clamped to 0..16: 40 gives 16 here, and -3 gives 0 below.
    ASSERT_TRUE(ApplicationImpl::CaptureScreenshot("shot.png", 40));
    EXPECT_TRUE(IsScreenshotPending());
    EXPECT_EQ(GetPendingScreenshotPath(), GetDocumentsFolderPath() + "/shot.png");
    EXPECT_EQ(GetPendingScreenshotSuperSize(), 16);
    // A second request before the capture replaces the first.
    ASSERT_TRUE(ApplicationImpl::CaptureScreenshot("second.png", -3));
    EXPECT_EQ(GetPendingScreenshotPath(), GetDocumentsFolderPath() + "/second.png");
    EXPECT_EQ(GetPendingScreenshotSuperSize(), 0);
    // A full path skips the plain-name rule and points the capture at the test folder.
    RequestScreenshotToPath(folder + "/x.png", 1);
    CaptureScreenshotNow();
    WaitForScreenshotWriter();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_TRUE(std::filesystem::exists(folder + "/x.png"));
}

TEST_F(ScreenshotTest, APlainCaptureIsTheWindowRectangleAsRgb)
{
    // Other tests in the same process may have stored images, so the difference is compared.
    const int stored = GetStoredScreenshotCount();
    CaptureScreenshotNow();  // nothing pending: nothing happens
    EXPECT_EQ(screenshot_tests::g_ReadCount, 0);
    RequestScreenshotToPath(folder + "/plain.png", 1);
    CaptureScreenshotNow();
    WaitForScreenshotWriter();
    EXPECT_EQ(GetStoredScreenshotCount(), stored + 1);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(folder + "/plain.png", rgba, width, height, error)) << error;
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
    // The file's first row is the frame's top row (y = 3).
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 3);
    // Last pixel of the file, at byte (3 * 6 + 5) * 4 = 92: the right end of the frame's bottom
    // row, so x = 5 and y = 0.
    EXPECT_EQ(rgba[(size_t(3) * 6 + 5) * 4 + 0], 5);
    EXPECT_EQ(rgba[(size_t(3) * 6 + 5) * 4 + 1], 0);
}

TEST_F(ScreenshotTest, SuperSizeTwoInterleavesFourTiles)
{
    RequestScreenshotToPath(folder + "/super.png", 2);
    CaptureScreenshotNow();
    WaitForScreenshotWriter();
    // The column i runs faster than the row m, and begin and end enclose all four tiles.
    EXPECT_EQ(screenshot_tests::g_Calls,
              (std::vector<std::string>{"begin 2", "tile 0,0", "tile 1,0", "tile 0,1", "tile 1,1", "end"}));
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    ASSERT_TRUE(ReadPNGFile(folder + "/super.png", rgba, width, height, error)) << error;
    ASSERT_EQ(width, 12);
    ASSERT_EQ(height, 8);
    // Result pixel (x * n + i, y * n + m) comes from tile (i, m) pixel (x, y); rows in the file are top-down.
    for (int ry = 0; ry < 8; ++ry)
        for (int rx = 0; rx < 12; ++rx)
        {
            // For rx = 5, ry = 3: file row 4, tile (1, 1), which is number 3, and tile pixel (2,
            // 1).
            const uint8_t* pixel = &rgba[(size_t(7 - ry) * 12 + rx) * 4];
            EXPECT_EQ(pixel[0], rx / 2);
            EXPECT_EQ(pixel[1], ry / 2);
            EXPECT_EQ(pixel[2], (ry % 2) * 2 + rx % 2);
        }
}

TEST_F(ScreenshotTest, AFailedReadDropsTheImageAndLogs)
{
    // The failing read is the single read of a plain capture, the first of four tiles, the third
    // of four, and the last of nine.
    const struct
    {
        int superSize;
        int failAfter;
    } cases[] = {{0, 0}, {2, 0}, {2, 2}, {3, 8}};
    for (const auto& c : cases)
    {
        Output();
        PlayerTestSupport::Captured().clear();
        // The limit is compared with the running count, so reads left from the case before would
        // make this one fail too early.
        screenshot_tests::g_ReadCount = 0;
        screenshot_tests::g_FailAfterReads = c.failAfter;
        const std::string path = folder + "/failed" + std::to_string(c.superSize) + ".png";
        RequestScreenshotToPath(path, c.superSize);
        CaptureScreenshotNow();
        WaitForScreenshotWriter();
        EXPECT_FALSE(std::filesystem::exists(path)) << c.superSize << "/" << c.failAfter;
        EXPECT_NE(Output().find("Failed to capture screen shot"), std::string::npos) << Output();
        EXPECT_FALSE(IsScreenshotPending());
    }
    // The n x n image is checked before it is made: a huge window at super size 16 is refused.
    screenshot_tests::g_FailAfterReads = -1;
    ScreenshotServices services;
    services.getWindowRect = [](float rect[4]) {
        rect[0] = rect[1] = 0.0f;
        rect[2] = 8000.0f;
        rect[3] = 8000.0f;
    };
    // At 16 times 8000 a side is 128,000 pixels, and four bytes a pixel come to about 65 GB.
    services.readPixels = &screenshot_tests::ReadFrame;
    SetScreenshotServices(services);
    PlayerTestSupport::Captured().clear();
    RequestScreenshotToPath(folder + "/huge.png", 16);
    screenshot_tests::g_ReadCount = 0;
    CaptureScreenshotNow();
    // The refusal comes before the first read and is logged by the capture itself, so there is no
    // wait for the writer.
    EXPECT_EQ(screenshot_tests::g_ReadCount, 0);
    EXPECT_NE(Output().find("Failed to capture screen shot"), std::string::npos);
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsReportedByTheWriter)
{
    // The read succeeds here and the missing folder is not created, so the error is the writer's,
    // with a text of its own.
    RequestScreenshotToPath(folder + "/missing-folder/x.png", 0);
    CaptureScreenshotNow();
    WaitForScreenshotWriter();
    EXPECT_NE(Output().find("Failed to store screen shot"), std::string::npos) << Output();
}
