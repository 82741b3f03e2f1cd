/*
 * Checks pixel blits and half/float conversion against hand-worked values and against numpy. In
 * the blit tests, an ImageReference wraps an array as width, height, bytes in a row, format and
 * data; the destination's BlitImage takes the source, and the test then reads the destination
 * array. The numpy tests pass binary files by path to a reference run and compare bit patterns
 * with the converters' results. Refused blits are observed through a console hook that stores log
 * lines in a file-level vector, so a test has to create the capture object before it blits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageReference.h"
#include "base/Logging.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"

namespace
{
// Lives at file level because the hook is a plain function with no parameter through which a
// capture object could be passed.
std::vector<std::string> g_FloatLog;

int CaptureFloatLog(int, const char* format, va_list args)
{
    // Longer messages are cut to 511 characters plus the terminator, so text to be searched for
    // must appear before that point.
    char buffer[512];
    vsnprintf(buffer, sizeof(buffer), format, args);
    g_FloatLog.push_back(buffer);
    return 0;
}

// Hooks the console for the lifetime of the object. The log is shared and the destructor sets the
// hook to null instead of restoring an earlier one, so captures must not overlap.
struct FloatLogCapture
{
    FloatLogCapture()
    {
        g_FloatLog.clear();
        SetConsoleOutputHook(CaptureFloatLog);
    }
    ~FloatLogCapture() { SetConsoleOutputHook(nullptr); }
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : g_FloatLog)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Comparing bit patterns tells -0.0f from 0.0f and lets NaNs be compared, neither of which float
// equality can do. memcpy gives the pattern without breaking the aliasing rules.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
}

TEST(FloatBlitter, IntegerToFloat)
{
    // Two pixels in alpha, red, green, blue order, the same order as the float output, so out[0]
    // to out[3] belong to the first and out[4] to out[7] to the second. Byte 0x80 is 128, and 128
    // / 255 is about 0.50196.
    const uint8_t argb[8] = {0xFF, 0x80, 0x00, 0x40, 0x00, 0xFF, 0x01, 0x02};
    float out[8];
    ImageReference(2, 1, 32, kTexFormatARGBFloat, out)
        .BlitImage(ImageReference(2, 1, 8, kTexFormatARGB32, const_cast<uint8_t*>(argb)));
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 128 * 0.003921569f);
    EXPECT_NEAR(out[1], 0.50196f, 1e-5);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[5], 1.0f);

    // RGB565 white goes through BGRA32 first: 248, 252, 248, 255.
    const uint16_t white = 0xFFFF;
    float f565[4];
    ImageReference(1, 1, 16, kTexFormatARGBFloat, f565)
        .BlitImage(ImageReference(1, 1, 2, kTexFormatRGB565, const_cast<uint16_t*>(&white)));
    EXPECT_NEAR(f565[1], 0.9725f, 1e-4);
    EXPECT_NEAR(f565[2], 0.9882f, 1e-4);
    EXPECT_NEAR(f565[3], 0.9725f, 1e-4);
    EXPECT_EQ(f565[0], 1.0f);

    // An alpha-only source leaves the colour at 0, not 1. The value 51 is a fifth of 255, so alpha
    // comes out near 0.2.
    const uint8_t alpha = 51;
    float fa[4];
    ImageReference(1, 1, 16, kTexFormatARGBFloat, fa)
        .BlitImage(ImageReference(1, 1, 1, kTexFormatAlpha8, const_cast<uint8_t*>(&alpha)));
    EXPECT_EQ(fa[1], 0.0f);
    EXPECT_EQ(fa[2], 0.0f);
    EXPECT_EQ(fa[3], 0.0f);
    EXPECT_EQ(fa[0], 51 * 0.003921569f);
}

TEST(FloatBlitter, FloatToInteger)
{
    // ARGBFloat components alpha, red, green, blue.
    const float in[8] = {1.0f, -0.5f, 1.5f, 0.5f, 0.498f, NAN, 0.0f, 1.0f};
    // Components are clamped to 0..1, scaled by 255 and rounded to nearest, while the order
    // changes from alpha first to alpha last. So -0.5 gives 0, 1.5 gives 255, 0.5 gives 127.5 and
    // then 128, 0.498 gives 126.99 and then 127, and NaN gives 0.
    uint8_t rgba[8];
    ImageReference(2, 1, 8, kTexFormatRGBA32, rgba)
        .BlitImage(ImageReference(2, 1, 32, kTexFormatARGBFloat, const_cast<float*>(in)));
    const uint8_t expected[8] = {0, 255, 128, 255, 0, 0, 255, 127};
    EXPECT_EQ(0, std::memcmp(rgba, expected, 8));
    // Through BGRA32 into a destination larger than the source: only the overlap is written.
    uint16_t packed[3] = {0x1111, 0x1111, 0x1111};
    ImageReference(3, 1, 6, kTexFormatRGB565, packed)
        .BlitImage(ImageReference(2, 1, 32, kTexFormatARGBFloat, const_cast<float*>(in)));
    EXPECT_EQ(packed[0], 0x07F0); // red 0, green 63, blue 128 >> 3
    // The source is two pixels wide, so the third destination pixel has to keep its fill value.
    EXPECT_EQ(packed[2], 0x1111);
}

TEST(FloatBlitter, FloatChannels)
{
    // 65504 is the largest finite half. The next step would be 65536, which makes 65520 the exact
    // midpoint and the first value to round to infinity.
    const float argb[4] = {0.25f, 1.0f, 65504.0f, 65520.0f};
    uint16_t half[4];
    ImageReference(1, 1, 8, kTexFormatRGBAHalf, half)
        .BlitImage(ImageReference(1, 1, 16, kTexFormatARGBFloat, const_cast<float*>(argb)));
    EXPECT_EQ(half[0], 0x3C00); // red 1.0
    EXPECT_EQ(half[1], 0x7BFF); // 65504
    EXPECT_EQ(half[2], 0x7C00); // 65520 rounds up to infinity
    EXPECT_EQ(half[3], 0x3400); // alpha 0.25
    float back[4];
    ImageReference(1, 1, 16, kTexFormatARGBFloat, back)
        .BlitImage(ImageReference(1, 1, 8, kTexFormatRGBAHalf, half));
    EXPECT_EQ(back[0], 0.25f);
    EXPECT_EQ(back[1], 1.0f);
    EXPECT_EQ(back[2], 65504.0f);
    // The overflow cannot be undone: 65520 went to infinity in the half, and infinity is what
    // returns.
    EXPECT_TRUE(std::isinf(back[3]));
}

TEST(FloatBlitter, HalfConversionCases)
{
    // The small values sit on format boundaries: 5.9604645e-8 is 2^-24, the smallest subnormal;
    // 3.0517578e-5 is 2^-15, a subnormal with one bit set; 6.1035156e-5 is 2^-14, the smallest
    // normal. Negative zero and -1e-8 are expected to lose their sign and become 0x0000.
    const struct
    {
        float value;
        uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},   {65504.0f, 0x7BFF}, {65520.0f, 0x7C00},  {1e-8f, 0x0000},     {-0.0f, 0x0000},
        {-1e-8f, 0x0000}, {-2.0f, 0xC000},    {1e10f, 0x7C00},     {-1e10f, 0xFC00},    {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00}, {5.9604645e-8f, 0x0001}, {6.1035156e-5f, 0x0400}, {3.0517578e-5f, 0x0200},
        {0.33325195f, 0x3555},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertFloatToHalf(c.value), c.half) << c.value;
    EXPECT_EQ(ConvertHalfToFloat(0x0001), std::ldexp(1.0f, -24));
    // Widening keeps the sign of zero, although narrowing drops it. The check needs the bits,
    // since -0.0f == 0.0f would also accept a lost sign.
    EXPECT_EQ(Bits(ConvertHalfToFloat(0x8000)), 0x80000000u);
    EXPECT_TRUE(std::isnan(ConvertHalfToFloat(0x7E00)));
    // A NaN keeps its top mantissa bits; one whose top ten bits are zero becomes infinity.
    EXPECT_EQ(ConvertFloatToHalf(FromBits(0x7FC00000u)), 0x7E00);
    // This mantissa has just its lowest bit set. Dropping the low 13 bits leaves 0, and a half
    // with a full exponent and zero mantissa is infinity. In the case above, 0x400000 >> 13 is
    // 0x200, which keeps it a NaN.
    EXPECT_EQ(ConvertFloatToHalf(FromBits(0x7F800001u)), 0x7C00);
    // Overflow answers infinity without raising a floating-point trap.
    EXPECT_EQ(ConvertFloatToHalfSlow(Bits(70000.0f)), 0x7C00);
}

TEST(FloatBlitter, AllHalvesAgainstNumpy)
{
    const std::string path = texturetest::TemporaryPath("halves.bin");
    std::string error;
    ASSERT_TRUE(texturetest::RunReference("halves " + path, error)) << error;
    // One 32-bit float pattern for every possible half, indexed by the half itself, so the whole
    // input range is covered.
    std::vector<uint32_t> reference(65536);
    std::ifstream f(path, std::ios::binary);
    f.read(reinterpret_cast<char*>(reference.data()), 65536 * 4);
    // A short file would leave zeros at the end of the vector and show up as false mismatches, so
    // the length is settled first.
    ASSERT_EQ(f.gcount(), 65536 * 4);
    std::remove(path.c_str());
    int mismatches = 0;
    // The counter moves just on a mismatch, because && skips it otherwise. The first nine are
    // printed and the rest are still counted for the final check.
    for (uint32_t h = 0; h < 65536; ++h)
        if (Bits(ConvertHalfToFloat(static_cast<uint16_t>(h))) != reference[h] && ++mismatches < 10)
            ADD_FAILURE() << "half " << std::hex << h << " gives " << Bits(ConvertHalfToFloat(static_cast<uint16_t>(h)))
                          << " numpy " << reference[h];
    EXPECT_EQ(mismatches, 0);
}

// Floats away from rounding ties (numpy rounds ties to even, the fast rule up) against numpy.
TEST(FloatBlitter, FloatsAgainstNumpy)
{
    // A fixed seed makes the sequence the same on every run, so a reported mismatch can be
    // reproduced.
    std::mt19937 random(5);
    std::vector<float> values;
    while (values.size() < 200000)
    {
        const uint32_t bits = static_cast<uint32_t>(random());
        const uint32_t exponent = (bits >> 23) & 0xFF;
        // Mostly the half range and its edges; some anywhere.
        const uint32_t e = (values.size() % 4 == 0) ? exponent : 96 + exponent % 50;
        // Keeps the random sign and mantissa and swaps in the chosen exponent. 96 + exponent % 50
        // spans 96 to 145: halves are normal from 113 to 142, subnormal below that, and overflow
        // from 143.
        const uint32_t f = (bits & 0x807FFFFFu) | (e << 23);
        const float v = FromBits(f);
        if (std::isnan(v))
            continue;
        // Ties: the bits below the kept ones are exactly half.
        const int kept = e >= 113 ? 13 : (e >= 102 ? 126 - static_cast<int>(e) : 0);
        // Despite its name, kept counts the low bits a half has no room for: 13 for normals, and
        // one more for each step below exponent 113, so 14 at 112 and 24 at 102. Below 102 the
        // value is under half the smallest subnormal and no tie can occur.
        if (kept > 0 && kept < 32)
        {
            // Subnormal results shift the implicit leading one into the stored bits, so it has to
            // take part in the test. At exponent 102 with a zero mantissa, rest is 0x800000, equal
            // to 1 << 23: that is 2^-25, exactly midway between 0 and the smallest subnormal.
            const uint32_t m = (f & 0x7FFFFFu) | (e >= 113 ? 0 : 0x800000u);
            const uint32_t rest = m & ((1u << kept) - 1);
            if (rest == (1u << (kept - 1)))
                continue;
        }
        values.push_back(v);
    }
    const std::string in = texturetest::TemporaryPath("floats.bin"), out = texturetest::TemporaryPath("floats.out");
    {
        // The inner scope closes the stream, which flushes the data to disk before the reference
        // run opens the file.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 4));
    }
    std::string error;
    ASSERT_TRUE(texturetest::RunReference("floats " + in + " " + out, error)) << error;
    std::vector<uint16_t> reference(values.size());
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(reference.data()), static_cast<std::streamsize>(values.size() * 2));
    ASSERT_EQ(static_cast<size_t>(f.gcount()), values.size() * 2);
    std::remove(in.c_str());
    std::remove(out.c_str());
    int mismatches = 0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        uint16_t want = reference[i];
        // Zero and values below half the smallest subnormal become +0 here (numpy keeps the sign).
        if (want == 0x8000)
            want = 0;
        const uint16_t got = ConvertFloatToHalf(values[i]);
        if (got != want && ++mismatches < 10)
            ADD_FAILURE() << values[i] << " (" << std::hex << Bits(values[i]) << ") gives " << got << " numpy " << want;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(FloatBlitter, Scaling)
{
    // ARGBFloat to ARGBFloat, bilinear 2 -> 3: middle is the mean.
    const float src[8] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 2.0f};
    float dst[12] = {};
    ImageReference(3, 1, 48, kTexFormatARGBFloat, dst)
        .BlitImage(ImageReference(2, 1, 32, kTexFormatARGBFloat, const_cast<float*>(src)), ImageBlitMode::BilinearScale);
    // Indices 4 and 7 are alpha and blue of the middle pixel: the means of 0 and 1, and of 0 and
    // 2. Index 11 is blue of the last pixel, which equals the last source pixel.
    EXPECT_EQ(dst[4], 0.5f);
    EXPECT_EQ(dst[7], 1.0f);
    EXPECT_EQ(dst[11], 2.0f);
    // Scaling into BGRA32 interpolates in floats first: the middle of 0 and 0.02 is 0.01, byte 3
    // (bytes first would give the middle of 0 and 5, 2).
    const float small[8] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.02f, 0.0f, 0.0f};
    uint8_t bgra[12];
    ImageReference(3, 1, 12, kTexFormatBGRA32, bgra)
        .BlitImage(ImageReference(2, 1, 32, kTexFormatARGBFloat, const_cast<float*>(small)), ImageBlitMode::NearestScale);
    // Red of the middle pixel: 0.01 * 255 is 2.55, rounded to 3. The mode passed is NearestScale,
    // yet picking either neighbour would give 0 or 5, so this pins interpolation for a float
    // source in that mode too.
    EXPECT_EQ(bgra[4 + 2], 3);
    EXPECT_EQ(bgra[4 + 3], 255);

    const struct
    {
        int from, to;
        const char* message;
    } refusals[] = {
        {kTexFormatRGBAHalf, kTexFormatRGBAHalf, "only supported for RGBA float formats"},
        {kTexFormatRGBAHalf, kTexFormatRGBA32, "only supported for RGBA float formats"},
        {kTexFormatRGBA32, kTexFormatRGBAHalf, "only supported for RGBA float formats"},
        {kTexFormatARGBFloat, kTexFormatRGBAHalf, "not supported for different pixel formats"},
        {kTexFormatRGBAHalf, kTexFormatARGBFloat, "not supported for different pixel formats"},
    };
    for (const auto& r : refusals)
    {
        // Sized for 16 bytes a pixel, the widest format in the table, so one pair of buffers fits
        // every case. The 0xA5 fill shows whether a refused blit wrote anything.
        std::vector<uint8_t> in(2 * 16, 0x3C), out(4 * 16, 0xA5);
        // Created anew in each round, which clears the log, so a message from an earlier format
        // pair cannot satisfy this one.
        FloatLogCapture log;
        ImageReference(4, 1, 4 * GetBytesPerPixel(r.to), r.to, out.data())
            .BlitImage(ImageReference(2, 1, 2 * GetBytesPerPixel(r.from), r.from, in.data()),
                       ImageBlitMode::BilinearScale);
        EXPECT_TRUE(log.Contains(std::string("Bilinear floating-point blitter is ") + r.message)) << r.from << "->" << r.to;
        EXPECT_EQ(out, std::vector<uint8_t>(4 * 16, 0xA5)) << r.from << "->" << r.to;
    }
}
