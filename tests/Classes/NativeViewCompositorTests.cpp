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
#include "platform/uikit/MovraView.h"
#include "platform/uikit/UIControls.h"
#include "platform/uikit/UIScreen.h"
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
    EXPECT_EQ(reason, "neither a PNG nor a JPEG image");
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
    // The game's own view (a rendering view) is never drawn; an image view is.
    UIView root(CGRectMake(0, 0, 10, 10));
    MovraRenderingView game(CGRectMake(0, 0, 10, 10));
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

TEST(NativeViewRaster, AnUnderlinedAttributedTitleDrawsInTheTintWithALineUnderIt)
{
    // The same text twice: an underlined attributed title whose tint is red (its plain title
    // colour, green, is not used), and a plain red title.
    UIView root(CGRectMake(0, 0, 200, 40));
    UIButton underlined(CGRectMake(0, 0, 100, 40));
    underlined.setTitle("other");
    underlined.setTitleColor(UIColor{0.0f, 1.0f, 0.0f, 1.0f});
    underlined.setAttributedTitle(NSAttributedString{"iiii", 1, std::nullopt});
    underlined.setTintColor(UIColor{1.0f, 0.0f, 0.0f, 1.0f});
    UIButton plain(CGRectMake(100, 0, 100, 40));
    plain.setTitle("iiii");
    plain.setTitleColor(UIColor{1.0f, 0.0f, 0.0f, 1.0f});
    root.addSubview(&underlined);
    root.addSubview(&plain);
    NativeViewRaster raster;
    ASSERT_TRUE(raster.Render(root, 200, 40, 1.0));
    // The longest run of red pixels along one row of each half, and whether any is green.
    auto longestRun = [&](int left, bool& green) {
        int longest = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = left, run = 0; x < left + 100; ++x)
            {
                const uint8_t* p = &raster.Pixels()[static_cast<size_t>((y * 200 + x) * 4)];
                green = green || (p[1] > 128 && p[3] > 128);
                run = p[0] > 128 && p[1] < 64 && p[3] > 128 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
    };
    bool green = false;
    const int underlinedRun = longestRun(0, green);
    EXPECT_FALSE(green);
    const int plainRun = longestRun(100, green);
    EXPECT_GE(underlinedRun, 10);
    EXPECT_LE(plainRun, 4);
}

// Text fields (one with its placeholder, one secure with the focus), a table with a detail
// column, a selected row and rows scrolled under its edges, a wrapped label and a JPEG image.
TEST(NativeViewCompositor, ControlsMatchTheirPicture)
{
    RequireGlesDisplay();
    std::string error;
    gles::Context* context = gles::CreateContext(3, 400, 300, error);
    ASSERT_NE(context, nullptr) << error;
    ASSERT_TRUE(gles::MakeCurrent(context));
    SetNativeViewImageFolder(std::string(MOVRA_SOURCE_DIR) + "/data/demo/web/images");
    UIView root(CGRectMake(0, 0, 400, 300));
    UIView panel(CGRectMake(10, 10, 380, 280));
    panel.setBackgroundColor(UIColor{0.95f, 0.95f, 0.97f, 1.0f});
    panel.setCornerRadius(10);
    UIImageView badge(CGRectMake(10, 10, 48, 48));
    badge.setImageName("views_badge.jpg");
    UILabel wrapped(CGRectMake(70, 8, 300, 54));
    wrapped.setText("A label long enough to wrap onto two lines of text here");
    wrapped.setNumberOfLines(0);
    wrapped.setFontSize(15);
    UITextField account(CGRectMake(10, 70, 360, 36));
    account.setPlaceholder("Account");
    UITextField password(CGRectMake(10, 114, 360, 36));
    password.setSecureTextEntry(true);
    password.setText("secret");
    UITableView table(CGRectMake(10, 158, 360, 110));
    table.setRowHeight(40);
    table.numberOfRows = [] { return 5; };
    table.textForRow = [](int row) { return "Server " + std::to_string(row); };
    table.detailForRow = [](int row) { return row % 2 ? std::string("busy") : std::string("quiet"); };
    table.reloadData();
    table.setContentOffset(20);
    table.selectRow(1);
    for (UIView* v : std::initializer_list<UIView*>{&badge, &wrapped, &account, &password, &table})
        panel.addSubview(v);
    root.addSubview(&panel);
    UIWindow window(CGRectMake(0, 0, 400, 300), nullptr);
    window.addSubview(&root);
    window.makeKeyAndVisible();
    password.becomeFirstResponder();

    glClearColor(0.1f, 0.2f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(CompositeNativeViewsOf(root, 400, 300, 1.0));
    golden::Image frame;
    frame.width = 400;
    frame.height = 300;
    frame.rgba.assign(400 * 300 * 4, 0);
    glReadPixels(0, 0, 400, 300, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    golden::Image flipped = frame;
    for (int y = 0; y < 300; ++y)
        std::copy_n(&frame.rgba[static_cast<size_t>((299 - y) * 400 * 4)], 400 * 4,
                    &flipped.rgba[static_cast<size_t>(y * 400 * 4)]);
    auto pixel = [&](int x, int y) { return &flipped.rgba[static_cast<size_t>((y * 400 + x) * 4)]; };
    // The table's rows stay inside it: just above its top the panel's grey shows.
    EXPECT_NEAR(pixel(200, 167)[0], 242, 2);
    EXPECT_EQ(pixel(380, 167)[2], 247);
    // The JPEG badge drew (its picture is not the panel's grey).
    const uint8_t* b = pixel(30, 30);
    EXPECT_FALSE(b[0] == 242 && b[1] == 242 && b[2] == 247);
    std::string message;
    EXPECT_TRUE(golden::MatchesFile(flipped, std::string(MOVRA_SOURCE_DIR) + "/tests/Classes/golden/native-views-controls.png",
                                    golden::KeptFolder(), message))
        << message;
    ReleaseNativeViewCompositor();
    gles::ReleaseCurrent();
    gles::DestroyContext(context);
}

TEST(NativeViewRaster, DecodesJpegImagesAndRefusesBrokenOnes)
{
    std::ifstream in(std::string(MOVRA_SOURCE_DIR) + "/data/demo/web/images/views_badge.jpg", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    NativeViewRaster::Image image;
    std::string reason;
    ASSERT_TRUE(DecodeOverlayImage(bytes, image, reason)) << reason;
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.rgba[3], 255);
    // Cut short after its header: what is there decodes (the library greys the rest); only a
    // JPEG's first bytes: refused. Neither crashes.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 3));
    if (DecodeOverlayImage(cut, image, reason))
    {
        EXPECT_EQ(image.rgba.size(), 48u * 48u * 4u);
    }
    EXPECT_FALSE(DecodeOverlayImage({0xFF, 0xD8, 0xFF}, image, reason));
    EXPECT_EQ(reason, "not a JPEG image");
}
