// The native views' compositor on Mesa: a panel of a colour, an image and a label blended over
// a cleared frame, read back and compared with a stored picture; and the raster's refusals.
#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Classes/NativeViewCompositor.h"
#include "Classes/NativeViewRaster.h"
#include "tests/Classes/GoldenImage.h"
#include "tests/TestTempDir.h"
#include "tests/platform/gles/GlesTestDisplay.h"

namespace
{
// A 4 x 4 image: red, green, blue and half-transparent white quarters.
std::string WriteQuarterImage(const std::filesystem::path& folder)
{
    golden::Image image;
    image.width = 4;
    image.height = 4;
    image.rgba.assign(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = &image.rgba[static_cast<size_t>((y * 4 + x) * 4)];
            const int quarter = (y / 2) * 2 + x / 2;
            const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
            for (int k = 0; k < 4; ++k)
                p[k] = colours[quarter][k];
        }
    std::string error;
    EXPECT_TRUE(golden::WritePng((folder / "quarters.png").string(), image, error)) << error;
    return "quarters.png";
}

// The panel: an orange rounded box at 80 % with the image and a label inside, and a hidden
// view that must not show.
struct Panel
{
    explicit Panel(const std::string& image)
    {
        box.setBackgroundColor(UIColor{1.0f, 0.5f, 0.1f, 0.8f});
        box.setCornerRadius(12);
        picture.setImageName(image);
        label.setText("Native \xe8\xa7\x86\xe5\x9b\xbe");
        label.setTextColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
        hidden.setBackgroundColor(UIColor{0.0f, 1.0f, 0.0f, 1.0f});
        hidden.setHidden(true);
        box.addSubview(&picture);
        box.addSubview(&label);
        root.addSubview(&box);
        root.addSubview(&hidden);
    }
    UIView root{CGRectMake(0, 0, 160, 120)};
    UIImageView box{CGRectMake(20, 20, 120, 80)};
    UIImageView picture{CGRectMake(10, 10, 32, 32)};
    UILabel label{CGRectMake(10, 50, 100, 24)};
    UILabel hidden{CGRectMake(0, 0, 160, 120)};
};
}

TEST(NativeViewCompositor, PanelOverTheFrameMatchesItsPicture)
{
    RequireGlesDisplay();
    std::string error;
    gles::Context* context = gles::CreateContext(3, 320, 240, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    const std::filesystem::path folder = TestProcessTempDir() / "native-views";
    std::filesystem::create_directories(folder);
    SetNativeViewImageFolder(folder.string());
    Panel panel(WriteQuarterImage(folder));

    glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Two points a pixel: the picture is 320 x 240.
    ASSERT_TRUE(CompositeNativeViewsOf(panel.root, 320, 240, 2.0));
    golden::Image frame;
    frame.width = 320;
    frame.height = 240;
    frame.rgba.assign(320 * 240 * 4, 0);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    // GL's rows run bottom up.
    golden::Image flipped = frame;
    for (int y = 0; y < 240; ++y)
        std::copy_n(&frame.rgba[static_cast<size_t>((239 - y) * 320 * 4)], 320 * 4,
                    &flipped.rgba[static_cast<size_t>(y * 320 * 4)]);
    auto pixel = [&](int x, int y) { return &flipped.rgba[static_cast<size_t>((y * 320 + x) * 4)]; };
    // Outside the panel the frame is untouched; the rounded corner leaves the frame too.
    EXPECT_EQ(pixel(5, 5)[2], 102);
    EXPECT_EQ(pixel(41, 41)[2], 102);
    // Orange at 80 % over the blue frame.
    EXPECT_NEAR(pixel(200, 60)[0], 0.8 * 255 + 0.2 * 25.5, 2);
    // The image's red quarter, opaque.
    EXPECT_EQ(pixel(62, 62)[0], 255);
    EXPECT_EQ(pixel(62, 62)[1], 0);
    const std::string goldenPath = std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/native-views-panel.png";
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(flipped, goldenPath, golden::KeptFolder(), message)) << message;

    // Paused: no new frame is drawn (here the target is spoilt instead); the kept frame goes
    // back and the views over it give the same picture.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(RestoreFrameUnderNativeViews(320, 240));
    EXPECT_FALSE(RestoreFrameUnderNativeViews(640, 480));
    ASSERT_TRUE(CompositeNativeViewsOf(panel.root, 320, 240, 2.0));
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    for (int y = 0; y < 240; ++y)
        std::copy_n(&frame.rgba[static_cast<size_t>((239 - y) * 320 * 4)], 320 * 4,
                    &flipped.rgba[static_cast<size_t>(y * 320 * 4)]);
    EXPECT_TRUE(golden::MatchesFile(flipped, goldenPath, golden::KeptFolder(), message)) << "paused: " << message;
    ReleaseNativeViewCompositor();
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}

TEST(NativeViewRaster, RefusesBrokenAndHugeImagesAndDrawsOnlyNativeViews)
{
    NativeViewRaster::Image image;
    std::string reason;
    EXPECT_FALSE(DecodeOverlayImage({}, image, reason));
    EXPECT_FALSE(DecodeOverlayImage({'n', 'o', 't', ' ', 'p', 'n', 'g'}, image, reason));
    EXPECT_EQ(reason, "not a PNG image");
    // A valid header of 5000 x 2: refused before any pixel is read.
    const std::filesystem::path folder = TestProcessTempDir() / "native-views-huge";
    std::filesystem::create_directories(folder);
    golden::Image wide;
    wide.width = 5000;
    wide.height = 2;
    wide.rgba.assign(5000 * 2 * 4, 255);
    std::string error;
    ASSERT_TRUE(golden::WritePng((folder / "wide.png").string(), wide, error)) << error;
    std::ifstream in(folder / "wide.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(DecodeOverlayImage(bytes, image, reason));
    EXPECT_EQ(reason, "larger than 4096 x 4096");

    NativeViewRaster raster;
    raster.SetImageFolder(folder.string());
    EXPECT_EQ(raster.FindImage("wide.png"), nullptr);
    EXPECT_EQ(raster.FindImage("../native-views/quarters.png"), nullptr);
    // The game's own view (a plain view) is never drawn; an image view is.
    UIView root(CGRectMake(0, 0, 10, 10));
    UIView game(CGRectMake(0, 0, 10, 10));
    game.setBackgroundColor(UIColor{1.0f, 1.0f, 1.0f, 1.0f});
    root.addSubview(&game);
    EXPECT_FALSE(NativeViewRaster::HasVisibleOverlay(root));
    EXPECT_FALSE(raster.Render(root, 10, 10, 1.0));
    UIImageView overlay(CGRectMake(2, 2, 4, 4));
    overlay.setBackgroundColor(UIColor{0.0f, 0.0f, 1.0f, 1.0f});
    overlay.setAlpha(0.5);
    root.addSubview(&overlay);
    ASSERT_TRUE(raster.Render(root, 10, 10, 1.0));
    EXPECT_EQ(raster.Pixels()[0 * 4 + 3], 0);
    const uint8_t* inside = &raster.Pixels()[(3 * 10 + 3) * 4];
    EXPECT_EQ(inside[2], 128);
    EXPECT_EQ(inside[3], 128);
}
