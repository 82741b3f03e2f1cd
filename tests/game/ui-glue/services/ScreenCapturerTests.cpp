// Screen captures read back from an OpenGL ES 3.0 back buffer on Mesa, encoded as JPG and
// decoded again by libjpeg-turbo's djpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Objects/ClassRegistry.h"
#include "base/Logging.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "game/ui-glue/services/ScreenCapturer.h"
#include "tests/Runtime/GfxDevice/GLES30/GLES3TestSupport.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"
#include "tests/TestTempDir.h"

namespace ScreenCapturerTests
{
constexpr int kWidth = 1136;
constexpr int kHeight = 640;

struct Picture
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
};

// djpeg's binary PPM of the file; an empty picture when it cannot decode it.
Picture Decode(const std::string& path)
{
    Picture picture;
    FILE* pipe = popen(("djpeg -pnm '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return picture;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        bytes.append(buffer, n);
    pclose(pipe);
    int maxValue = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &maxValue, &used) != 3)
        return Picture();
    const size_t start = static_cast<size_t>(used) + 1;
    const size_t size = static_cast<size_t>(picture.width) * picture.height * 3;
    if (bytes.size() < start + size)
        return Picture();
    picture.rgb.assign(bytes.begin() + start, bytes.begin() + start + size);
    return picture;
}

// Four quadrants of different colours and a band at the top, so that flips and lost rows
// and columns show.
void DrawPattern()
{
    gles3_test::BeginPlainPass(0.1f, 0.2f, 0.3f);
    glEnable(GL_SCISSOR_TEST);
    struct Box
    {
        int x, y, w, h;
        float r, g, b;
    };
    const Box boxes[] = {
        {0, 0, kWidth / 2, kHeight / 2, 1.0f, 0.0f, 0.0f},
        {kWidth / 2, 0, kWidth / 2, kHeight / 2, 0.0f, 1.0f, 0.0f},
        {0, kHeight / 2, kWidth / 2, kHeight / 2, 0.0f, 0.0f, 1.0f},
        {kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, 1.0f, 1.0f, 0.0f},
        {0, kHeight - 8, kWidth, 8, 1.0f, 1.0f, 1.0f},
    };
    for (const Box& b : boxes)
    {
        glScissor(b.x, b.y, b.w, b.h);
        glClearColor(b.r, b.g, b.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
}

class ScreenCapturerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool started = false;
        if (!started)
        {
            started = true;
            StartClassSystemForTests([] { RegisterTextureClasses(); });
        }
        ASSERT_NE(gles3_test::Device(), nullptr);
        ASSERT_TRUE(gles3_test::InstallBackBuffer(kWidth, kHeight, 1));
        Game::ScreenCapturer::SetScreenSizeSource([](int& w, int& h) {
            w = kWidth;
            h = kHeight;
        });
        // The captures run at the end of a frame, while the device is still inside it.
        gles3_test::Device()->BeginFrame();
        DrawPattern();
    }
    void TearDown() override
    {
        gles3_test::Device()->EndFrame();
        Game::ScreenCapturer::SetScreenSizeSource(nullptr);
        gles3_test::InstallBackBuffer(gles3_test::kBackBufferSize, gles3_test::kBackBufferSize, 1);
    }
    TestTempDir dir{"capture"};
    std::vector<std::string> calls;
    Game::ScreenCapturer::DoneCallback Recorder()
    {
        return [this](int32_t id, bool ok, const std::string& path) {
            calls.push_back(std::to_string(id) + " " + (ok ? "true" : "false") + " " + path);
        };
    }
};

// The picture is one pixel smaller each way: the screen's rightmost column and top row are left out.
TEST_F(ScreenCapturerTest, TheWholeScreenLessItsLastColumnAndTopRowIsWrittenAndMatchesTheReadBack)
{
    Game::ScreenCapturer capturer(dir.Path().string());
    EXPECT_TRUE(std::filesystem::is_directory(capturer.GetDirectory()));
    const std::string path = capturer.Capture("a", 7, Recorder());
    EXPECT_EQ(path, capturer.GetDirectory() + "/a.jpg");
    EXPECT_TRUE(calls.empty()); // nothing before the end of the frame
    capturer.FinishPending();
    EXPECT_EQ(calls, std::vector<std::string>{"7 true " + path});

    const Picture picture = Decode(path);
    constexpr int kPictureWidth = kWidth - 1;
    constexpr int kPictureHeight = kHeight - 1;
    ASSERT_EQ(picture.width, kPictureWidth) << "djpeg could not decode " << path;
    ASSERT_EQ(picture.height, kPictureHeight);
    // Compared with the back buffer pixel by pixel on a grid (the picture's top row is the
    // screen's second row from the top).
    long total = 0, samples = 0;
    int worst = 0;
    for (int y = 0; y < kPictureHeight; y += 7)
        for (int x = 0; x < kPictureWidth; x += 7)
        {
            const std::vector<uint8_t> screen = gles3_test::Pixel(x, y);
            const uint8_t* got =
                &picture.rgb[(static_cast<size_t>(kPictureHeight - 1 - y) * kPictureWidth + x) * 3];
            for (int c = 0; c < 3; ++c)
            {
                const int d = std::abs(int(got[c]) - int(screen[c]));
                total += d;
                worst = std::max(worst, d);
            }
            ++samples;
        }
    EXPECT_LT(static_cast<double>(total) / (samples * 3), 3.0);
    // The corners are far from any edge between colours.
    const uint8_t* topRight = &picture.rgb[(static_cast<size_t>(0) * kPictureWidth + kPictureWidth - 1) * 3];
    EXPECT_GT(topRight[0], 200);
    EXPECT_GT(topRight[2], 200); // the white band holds the top row
    const uint8_t* bottomRight =
        &picture.rgb[(static_cast<size_t>(kPictureHeight - 1) * kPictureWidth + kPictureWidth - 1) * 3];
    EXPECT_LT(bottomRight[0], 60);
    EXPECT_GT(bottomRight[1], 200);
}

TEST_F(ScreenCapturerTest, TwoRequestsInOneFrameKeepTheirOwnNamesRectanglesAndCallbacks)
{
    Game::ScreenCapturer capturer(dir.Path().string());
    const std::string one = capturer.Capture("one", 1, Recorder());
    const std::string two = capturer.Capture("two", 2, Recorder());
    // A rectangle into the path of the last Capture.
    capturer.StartCapture("part", 3, Recorder(), Game::CaptureRect{10, 20, 100, 50});
    EXPECT_TRUE(capturer.IsPending());
    capturer.FinishPending();
    EXPECT_FALSE(capturer.IsPending());
    EXPECT_EQ(calls, (std::vector<std::string>{"1 true " + one, "2 true " + two, "3 true " + two}));
    EXPECT_EQ(Decode(one).width, kWidth - 1);
    const Picture part = Decode(two);
    EXPECT_EQ(part.width, 99);
    EXPECT_EQ(part.height, 49);
}

std::vector<std::string>& LoggedLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// A failed write is told to the request's callback and to nothing else.
TEST_F(ScreenCapturerTest, NothingIsWrittenWithoutAPathAWidthOrAFolder)
{
    LoggedLines().clear();
    const LogPreprocessHook previous = GetLogPreprocessHook();
    SetLogPreprocessHook([](std::string& message, std::string&, std::string&, int, std::string&, int&, int, int) {
        LoggedLines().push_back(message);
    });
    Game::ScreenCapturer capturer(dir.Path().string());
    capturer.StartCapture("x", 1, Recorder(), Game::CaptureRect{0, 0, 10, 10});
    capturer.FinishPending();
    const std::string path = capturer.Capture("y", 2, Recorder());
    capturer.StartCapture("y", 3, Recorder(), Game::CaptureRect{0, 0, 0, 10});
    std::filesystem::remove_all(capturer.GetDirectory());
    capturer.FinishPending();
    SetLogPreprocessHook(previous);
    EXPECT_EQ(calls, (std::vector<std::string>{"1 false ", "2 false " + path, "3 false " + path}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{});
}

TEST(ScreenCapturerNames, OnlyShortPlainNamesAreAccepted)
{
    const std::pair<std::string, bool> cases[] = {
        {"demo_shot", true}, {"A-1", true}, {std::string(64, 'a'), true}, {"", false},
        {std::string(65, 'a'), false}, {"../x", false}, {"a/b", false}, {"a b", false},
        {"a.b", false}, {"\xC3\xA9", false}, {"..", false}, {"x\n", false},
    };
    for (const auto& [name, ok] : cases)
        EXPECT_EQ(Game::ScreenCapturer::IsValidName(name), ok) << name;
}
} // namespace ScreenCapturerTests
