/*
 * Checks reading, writing and bilinear sampling of pixels in raw byte arrays, along with the
 * padding of unused borders. The expected values are small enough to work out by hand, and they
 * fix the byte order of each format, the rounding and the handling of coordinates outside the
 * image. Refused calls are judged in three ways: by the value returned, by the message caught
 * through the console output hook, and by the pixel memory staying as it was. The captured log is
 * global, so one capture at a time may be alive.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"

namespace
{
// Global because the hook is a plain function with no argument through which a capture object
// could be passed.
std::vector<std::string> g_PixelLog;

int CapturePixelLog(int, const char* format, va_list args)
{
    // vsnprintf stops at the buffer's end, so longer lines are cut to 511 characters, which is
    // ample for the messages looked for here.
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_PixelLog.push_back(buffer);
    return 0;
}

// Construction empties the log and installs the hook; destruction removes it, also when a failed
// ASSERT leaves the test early. A nested capture would wipe the outer one's lines and unhook it on
// the way out.
struct PixelLogCapture
{
    PixelLogCapture()
    {
        g_PixelLog.clear();
        SetConsoleOutputHook(CapturePixelLog);
    }
    ~PixelLogCapture() { SetConsoleOutputHook(nullptr); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : g_PixelLog)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

const char kReadMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
// Shorter than the read list: BGRA32 and DXT can be read but not written.
const char kWriteMessage[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

bool Same(const ColorRGBA32& a, const ColorRGBA32& b)
{
    return a == b;
}
}

TEST(ImagePixels, Addressing)
{
    // 3 x 2 RGBA32, pixel (x, y) = (10x, 10y, 0, 255).
    std::vector<uint8_t> data(3 * 2 * 4);
    // Each pixel holds its own coordinates, so a wrong read shows in the failure message which
    // pixel was taken instead.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            uint8_t* p = data.data() + (y * 3 + x) * 4;
            p[0] = static_cast<uint8_t>(10 * x);
            p[1] = static_cast<uint8_t>(10 * y);
            p[3] = 255;
        }
    // Repeat needs a remainder that is never negative: in a width of 3, -4 becomes 2, and in a
    // height of 2, -3 becomes 1. The smallest int, written as a difference because its literal
    // does not fit an int, becomes column 1. Clamp takes the nearest edge, so (100, -100) gives
    // (2, 0).
    const struct
    {
        int mode, x, y, expectX, expectY;
    } cases[] = {
        {kImageAddressRepeat, 3, 2, 0, 0},  {kImageAddressClamp, 3, 2, 2, 1},   {kImageAddressRepeat, -1, 0, 2, 0},
        {kImageAddressClamp, -1, 0, 0, 0},  {kImageAddressRepeat, -4, -3, 2, 1}, {kImageAddressRepeat, 7, 1, 1, 1},
        {kImageAddressClamp, 100, -100, 2, 0}, {kImageAddressRepeat, -2147483647 - 1, 5, 1, 1},
        {7, 2, 5, 2, 1}, // any mode but 0 clamps
    };
    for (const auto& c : cases)
    {
        const ColorRGBA32 got = ImageReference::GetPixel(data.data(), 3, 2, kTexFormatRGBA32, c.mode, c.x, c.y);
        EXPECT_TRUE(Same(got, ColorRGBA32(uint8_t(10 * c.expectX), uint8_t(10 * c.expectY), 0, 255)))
            << "mode " << c.mode << " at " << c.x << "," << c.y << " read " << int(got.r) << "," << int(got.g);
    }
    const uint8_t one[3] = {1, 2, 3};
    for (int mode : {kImageAddressRepeat, kImageAddressClamp})
        for (int c : {-5, 0, 9})
            EXPECT_TRUE(Same(ImageReference::GetPixel(one, 1, 1, kTexFormatRGB24, mode, c, -c), ColorRGBA32(1, 2, 3, 255)));

    // SetPixel at (-1, 0): repeat writes the last column, clamp the first.
    std::vector<uint8_t> row(4 * 4, 0);
    // The reference is const, yet it writes: constness covers the view, not the pixels it points
    // to.
    const ImageReference image(4, 1, 16, kTexFormatARGB32, row.data());
    image.SetPixel(-1, 0, kImageAddressRepeat, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Column 3 starts at byte 12, with alpha first and red second.
    EXPECT_EQ(row[12], 255);
    EXPECT_EQ(row[13], 255);
    image.SetPixel(-1, 0, kImageAddressClamp, ColorRGBAf(0.0f, 1.0f, 0.0f, 0.5f));
    // 0.5 times 255 is 127.5, which rounds up to 128. Green is the third byte of an ARGB pixel.
    EXPECT_EQ(row[0], 128);
    EXPECT_EQ(row[2], 255);
}

TEST(ImagePixels, FormatsAndConversions)
{
    // Packed formats are little-endian: 0x41, 0x08 is 0x0841, with red 1, green 2 and blue 1, and
    // each widens to 8. A 4-bit value is multiplied by 17, so 8 becomes 136. Alpha8 reads as white
    // with the stored alpha, and formats without alpha read as opaque.
    const struct
    {
        int format;
        std::vector<uint8_t> bytes;
        ColorRGBA32 expected;
    } reads[] = {
        {kTexFormatAlpha8, {77}, {255, 255, 255, 77}},
        {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {kTexFormatARGB32, {4, 1, 2, 3}, {1, 2, 3, 4}},
        {kTexFormatBGRA32, {3, 2, 1, 4}, {1, 2, 3, 4}},
        {kTexFormatRGB565, {0x41, 0x08}, {8, 8, 8, 255}},
        {kTexFormatRGB565, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {kTexFormatARGB4444, {0x00, 0xF0}, {0, 0, 0, 255}},
        {kTexFormatARGB4444, {0x00, 0x88}, {136, 0, 0, 136}},
        {kTexFormatRGBA4444, {0x8F, 0x00}, {0, 0, 136, 255}},
    };
    for (const auto& r : reads)
        EXPECT_TRUE(Same(ImageReference::GetPixel(r.bytes.data(), 1, 1, r.format, 0, 0, 0), r.expected)) << r.format;

    // Values are clamped to 0..1 and rounded to nearest: 1.5 gives 255, -0.2 gives 0, and 0.1
    // gives 25.5, stored as 26. In RGB565, red and blue are 31 and green is 31.5 rounded to 32,
    // which packs to 0xFC1F and is stored low byte first.
    const struct
    {
        int format;
        ColorRGBAf color;
        std::vector<uint8_t> expected;
    } writes[] = {
        {kTexFormatRGB24, {1.5f, -0.2f, 0.5f, 1.0f}, {255, 0, 128}},
        {kTexFormatAlpha8, {0.0f, 0.0f, 0.0f, 0.2f}, {51}},
        {kTexFormatRGBA32, {0.1f, 0.2f, 0.3f, 0.4f}, {26, 51, 77, 102}},
        {kTexFormatARGB32, {0.1f, 0.2f, 0.3f, 0.4f}, {102, 26, 51, 77}},
        {kTexFormatRGB565, {1.0f, 0.5f, 2.0f, 1.0f}, {0x1F, 0xFC}},
    };
    for (const auto& w : writes)
    {
        std::vector<uint8_t> pixel(w.expected.size(), 0);
        ImageReference(1, 1, static_cast<int>(pixel.size()), w.format, pixel.data()).SetPixel(0, 0, 0, w.color);
        EXPECT_EQ(pixel, w.expected) << w.format;
    }
}

TEST(ImagePixels, Refusals)
{
    // A non-zero fill, so that a stray write of zeros would also be noticed.
    std::vector<uint8_t> data(64, 0x42);
    {
        PixelLogCapture log;
        EXPECT_TRUE(Same(ImageReference::GetPixel(data.data(), 4, 4, kTexFormatPVRTC_RGB4, 0, 0, 0),
                         ColorRGBA32(255, 255, 255, 255)));
        EXPECT_TRUE(log.Contains(kReadMessage));
    }
    {
        // A new capture for each block: the message is the same as before, and a line left from
        // the previous call would satisfy the check.
        PixelLogCapture log;
        EXPECT_TRUE(Same(ImageReference::GetPixel(data.data(), 4, 4, kTexFormatRGBAHalf, 0, 0, 0),
                         ColorRGBA32(255, 255, 255, 255)));
        EXPECT_TRUE(log.Contains(kReadMessage));
    }
    {
        PixelLogCapture log;
        // GetPixel reads RGB565, but bilinear sampling does not take it and answers opaque white.
        // GetPixels likewise refuses ARGB4444 below.
        const ColorRGBAf c = ImageReference::GetPixelBilinear(data.data(), 4, 4, kTexFormatRGB565, 0, 0.1f, 0.1f);
        EXPECT_EQ(c, ColorRGBAf(1, 1, 1, 1));
        EXPECT_TRUE(log.Contains(kReadMessage));
    }
    {
        PixelLogCapture log;
        ColorRGBAf out[4];
        EXPECT_FALSE(ImageReference::GetPixels(data.data(), 4, 4, kTexFormatARGB4444, 0, 0, 2, 2, out));
        EXPECT_TRUE(log.Contains(kReadMessage));
        // Both x and y are negative, and the message quotes y. In the next call both sides run
        // over too, 3 + 2 and 1 + 4 against 4, and again y is the one reported.
        EXPECT_FALSE(ImageReference::GetPixels(data.data(), 4, 4, kTexFormatRGBA32, -1, -2, 2, 2, out));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (-2 < 0)"));
        EXPECT_FALSE(ImageReference::GetPixels(data.data(), 4, 4, kTexFormatRGBA32, 3, 1, 2, 4, out));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds (1 + 4 > 4)"));
        EXPECT_FALSE(ImageReference::GetPixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, out));
        EXPECT_TRUE(log.Contains("Width and height must be positive"));
    }
    // A snapshot for the comparison at the end, which shows that refused writes leave the pixels
    // alone.
    std::vector<uint8_t> before = data;
    ColorRGBAf colors[4] = {};
    {
        PixelLogCapture log;
        // A 2x2 rectangle needs four colours and the count passed is 3.
        EXPECT_FALSE(ImageReference::SetPixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, 2, 2, 3, colors));
        EXPECT_TRUE(log.Contains("Array size must be at least width*height"));
        EXPECT_FALSE(ImageReference::SetPixels(data.data(), 4, 4, kTexFormatRGBA32, 3, 0, 2, 2, 4, colors));
        EXPECT_TRUE(log.Contains("Texture rectangle is out of bounds"));
        EXPECT_FALSE(ImageReference::SetPixels(data.data(), 4, 4, kTexFormatDXT1, 0, 0, 2, 2, 4, colors));
        EXPECT_FALSE(ImageReference::SetPixels(data.data(), 4, 4, kTexFormatBGRA32, 0, 0, 2, 2, 4, colors));
        EXPECT_TRUE(log.Contains(kWriteMessage));
        EXPECT_FALSE(ImageReference::SetPixels(data.data(), 4, 4, kTexFormatRGBA32, 0, 0, -1, 2, 4, colors));
        EXPECT_TRUE(log.Contains("Width and height must be positive"));
        // SetPixel accepts RGB565, so this call does write two zero bytes, while the ARGB4444 call
        // after it is refused. SetPixels has a shorter list of formats than SetPixel.
        ImageReference(4, 4, 8, kTexFormatRGB565, data.data()).SetPixel(0, 0, 0, ColorRGBAf());
        ImageReference(4, 4, 8, kTexFormatARGB4444, data.data()).SetPixel(0, 0, 0, ColorRGBAf());
        EXPECT_TRUE(log.Contains(kWriteMessage));
    }
    before[0] = before[1] = 0; // the RGB565 write
    EXPECT_EQ(data, before);
}

TEST(ImagePixels, RectanglesAndBilinear)
{
    // 4 x 2 RGB24: red = 10 x, green = 100 y.
    std::vector<uint8_t> data(4 * 2 * 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            data[(y * 4 + x) * 3] = static_cast<uint8_t>(10 * x);
            data[(y * 4 + x) * 3 + 1] = static_cast<uint8_t>(100 * y);
        }
    ColorRGBAf out[4];
    // The rectangle starts at column 2, row 0, and is returned row by row, so out[3] is pixel (3,
    // 1).
    ASSERT_TRUE(ImageReference::GetPixels(data.data(), 4, 2, kTexFormatRGB24, 2, 0, 2, 2, out));
    EXPECT_EQ(out[0], ColorRGBAf(20 / 255.0f, 0, 0, 1));
    EXPECT_EQ(out[3], ColorRGBAf(30 / 255.0f, 100 / 255.0f, 0, 1));

    EXPECT_EQ(ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 1, 0, 0), ColorRGBAf(0, 0, 0, 1));
    // 0.5 / 4 times the width is 0.5, halfway between columns 0 and 1: (0 + 10) / 2 = 5. A
    // coordinate of 0 is thus column 0 exactly, with no half-pixel shift.
    const ColorRGBAf half = ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 1, 0.5f / 4, 0);
    EXPECT_FLOAT_EQ(half.r, 5 / 255.0f);
    // Repeat mode wraps the right-hand samples to column 0; clamp repeats the last column.
    const ColorRGBAf wrap = ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 0, 3.5f / 4, 0);
    // The position is 3.5, so the two samples are columns 3 and 4. Repeat gives (30 + 0) / 2 = 15,
    // clamp (30 + 30) / 2 = 30.
    EXPECT_FLOAT_EQ(wrap.r, 15 / 255.0f);
    const ColorRGBAf clamp = ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 1, 3.5f / 4, 0);
    EXPECT_FLOAT_EQ(clamp.r, 30 / 255.0f);
    // 0.25 times the height of 2 is 0.5, the middle of rows 0 and 1: (0 + 100) / 2 = 50.
    const ColorRGBAf vertical = ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 1, 0, 0.25f);
    EXPECT_FLOAT_EQ(vertical.g, 50 / 255.0f);
    // Coordinates that are not numbers or far outside do not break the addressing.
    (void)ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 0, NAN, 1e30f);
    (void)ImageReference::GetPixelBilinear(data.data(), 4, 2, kTexFormatRGB24, 1, -1e30f, INFINITY);

    // SetPixels then GetPixels round trip, ARGB32; Alpha8 keeps only alpha.
    std::vector<uint8_t> argb(3 * 3 * 4, 0);
    const ColorRGBAf in[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f}};
    // The 2x2 rectangle at (1, 1) fills the lower right of the array, so byte 0 must stay zero
    // while pixel (1, 1) has its red in the second byte.
    ASSERT_TRUE(ImageReference::SetPixels(argb.data(), 3, 3, kTexFormatARGB32, 1, 1, 2, 2, 4, in));
    EXPECT_EQ(argb[0], 0);
    EXPECT_EQ(argb[(1 * 3 + 1) * 4 + 1], 255);
    ColorRGBAf back[4];
    ASSERT_TRUE(ImageReference::GetPixels(argb.data(), 3, 3, kTexFormatARGB32, 1, 1, 2, 2, back));
    EXPECT_EQ(back[2], in[2]);
    EXPECT_NEAR(back[3].g, 0.4f, 1.0f / 255);
    std::vector<uint8_t> alpha(4, 9);
    ASSERT_TRUE(ImageReference::SetPixels(alpha.data(), 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, 4, in));
    // 0.8 times 255 is 204. The colours are lost, so reading back gives white with that alpha.
    EXPECT_EQ(alpha[3], 204);
    ColorRGBAf a[4];
    ASSERT_TRUE(ImageReference::GetPixels(alpha.data(), 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, a));
    EXPECT_EQ(a[3], ColorRGBAf(1, 1, 1, 204 / 255.0f));
}

TEST(ImagePixels, DXTReadsDecodedColours)
{
    // 8 x 4 DXT1 (two blocks): the left block red, the right block blue.
    const uint8_t blocks[16] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    // Column 1 falls in the first block of four columns and column 6 in the second.
    EXPECT_TRUE(Same(ImageReference::GetPixel(blocks, 8, 4, kTexFormatDXT1, 0, 1, 1), ColorRGBA32(255, 0, 0, 255)));
    EXPECT_TRUE(Same(ImageReference::GetPixel(blocks, 8, 4, kTexFormatDXT1, 0, 6, 3), ColorRGBA32(0, 0, 255, 255)));
    // Repeat addressing into the first block.
    EXPECT_TRUE(Same(ImageReference::GetPixel(blocks, 8, 4, kTexFormatDXT1, 0, 8, 0), ColorRGBA32(255, 0, 0, 255)));
    ColorRGBAf out[8];
    // Columns 2 to 5 cross the border between the blocks, so each row of four holds two red pixels
    // and then two blue ones; out[7] is the end of the second row.
    ASSERT_TRUE(ImageReference::GetPixels(blocks, 8, 4, kTexFormatDXT1, 2, 1, 4, 2, out));
    EXPECT_EQ(out[0], ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(out[2], ColorRGBAf(0, 0, 1, 1));
    EXPECT_EQ(out[7], ColorRGBAf(0, 0, 1, 1));
    // The position 3.5 lies between column 3, red, and column 4, blue, so the blend has to read
    // from two blocks and gives half of each.
    const ColorRGBAf mid = ImageReference::GetPixelBilinear(blocks, 8, 4, kTexFormatDXT1, 1, 3.5f / 8, 1.0f / 4);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    // A width that is not a multiple of 4: 6 x 4 still has two blocks in its row.
    EXPECT_TRUE(Same(ImageReference::GetPixel(blocks, 6, 4, kTexFormatDXT1, 0, 5, 0), ColorRGBA32(0, 0, 255, 255)));

    // A large rectangle takes its buffer from the heap.
    std::vector<uint8_t> big(CalculateImageSize(64, 64, kTexFormatDXT5), 0);
    std::vector<ColorRGBAf> pixels(64 * 64);
    ASSERT_TRUE(ImageReference::GetPixels(big.data(), 64, 64, kTexFormatDXT5, 0, 0, 64, 64, pixels.data()));
    // The last pixel is checked because it is the one lost if the decoding stopped short of the
    // full rectangle.
    EXPECT_EQ(pixels[64 * 64 - 1], ColorRGBAf(0, 0, 0, 0));
}

TEST(ImagePixels, PadBorder)
{
    // 4 x 3 Alpha8 with 2 x 2 used.
    std::vector<uint8_t> data = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // Each used row repeats its last pixel to the right, 1 2 becoming 1 2 2 2. The unused row then
    // repeats the last used row in its widened form, 3 4 4 4, so the corner is filled too.
    PadImageBorder(ImageReference(4, 3, 4, kTexFormatAlpha8, data.data()), 2, 2);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}));
    // A used width of 3 is more than the image has, and a used width of 0 leaves no pixel to
    // repeat; both calls must change nothing.
    std::vector<uint8_t> untouched = {1, 2, 3, 4};
    PadImageBorder(ImageReference(2, 2, 2, kTexFormatAlpha8, untouched.data()), 3, 1);
    PadImageBorder(ImageReference(2, 2, 2, kTexFormatAlpha8, untouched.data()), 0, 1);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3, 4}));
}
