/*
 * Checks pixel conversion, scaling, clearing, flipping, positioned blits and mip chains. Tests
 * wrap plain buffers in ImageReference (width, height, bytes per row, format, data) and call the
 * blit on the destination with the source as argument. Expected results are worked bytes, rules
 * restated in the helpers below, or values from a reference decoder. Random sources use fixed
 * seeds, so a failing run can be repeated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageReference.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"

namespace
{
// The every-pair test converts each of these to each of them: 11 formats, 121 conversions.
const int kImageFormats[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 17};

bool IsFloatFormat(int f)
{
    return f == kTexFormatARGBFloat || f == kTexFormatRGBAHalf;
}

// RGBA32 and Alpha8 are not listed, yet ByteOf gives the same result for them: moving an 8-bit
// channel to 8 bits shifts by 0.
bool IsByteLayoutFormat(int f)
{
    return f == kTexFormatRGB24 || f == kTexFormatBGR24 || f == kTexFormatARGB32 || f == kTexFormatBGRA32;
}

// Channel widths in the order red, green, blue, alpha (luminance counted as none).
void Widths(int format, int (&w)[4])
{
    const PixelFormatDescription d = GetPixelFormatDescription(format);
    w[0] = d.IsLuminance() ? 0 : d.bitCount[kChannelRed];
    w[1] = d.IsLuminance() ? 0 : d.bitCount[kChannelGreen];
    w[2] = d.IsLuminance() ? 0 : d.bitCount[kChannelBlue];
    w[3] = d.bitCount[kChannelAlpha];
}

// The top-bit rule: a channel of ns bits (value top) into nd bits.
int Align(int top, int ns, int nd)
{
    // Bits are dropped or zeros appended, with no rounding and no repeating of bits. Five-bit 31
    // becomes 31 << 3 = 248 in eight bits, not 255; eight-bit 0x80 becomes 8 in four bits.
    return nd <= ns ? top >> (ns - nd) : top << (nd - ns);
}

// Source value of channel c as the 8-bit byte the float path reads (through BGRA32 for layouts
// without whole bytes).
int ByteOf(int format, const double* px, int c)
{
    int w[4];
    Widths(format, w);
    const int s8 = static_cast<int>(px[c]);
    // A channel the source lacks reads as 0 for a colour and as full for alpha.
    if (w[c] == 0)
        return c == 3 ? 255 : 0;
    if (IsByteLayoutFormat(format))
        return s8;
    // Alpha of this layout is widened by repeating the nibble, so 8 becomes 0x88, while its
    // colours go through Align and 8 becomes 0x80.
    if (format == kTexFormatARGB4444 && c == 3)
        return (s8 >> 4) * 0x11;
    // The decoder reports channels on a 0 to 255 scale, so the shift first recovers the stored
    // bits: a five-bit 31 decoded as 255 gives 255 >> 3 = 31, and Align then makes it 248.
    return Align(s8 >> (8 - w[c]), w[c], 8);
}

int FloatToByteRule(float v)
{
    // Written as a negated comparison so that NaN lands here too, along with the negative values.
    if (!(v >= 0.0f))
        return 0;
    if (v > 1.0f)
        return 255;
    // Rounds to nearest by adding a half before truncation: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<int>(v * 255.0f + 0.5f);
}

// Returns tightly packed pixels. Integer layouts get raw random bytes; float layouts get channel
// values that need a sensible range, since random bits would also form NaNs and infinities.
std::vector<uint8_t> MakeSource(int format, int pixels, std::mt19937& random)
{
    const int bpp = GetBytesPerPixel(format);
    std::vector<uint8_t> bytes(static_cast<size_t>(bpp) * pixels);
    if (format == kTexFormatARGBFloat || format == kTexFormatRGBAHalf)
    {
        // The range reaches past 0 and 1 on both sides, so conversions to integer layouts have to
        // clamp.
        std::uniform_real_distribution<float> value(-0.25f, 1.25f);
        for (int i = 0; i < pixels * 4; ++i)
        {
            // Here i counts channels, not pixels, and a value is drawn even when it is then
            // replaced, so the overrides do not shift the random sequence.
            float v = value(random);
            if (i % 7 == 0)
                v = 1.0f; // exact ends of the range too
            else if (i % 11 == 0)
                v = 0.0f;
            if (format == kTexFormatARGBFloat)
                std::memcpy(bytes.data() + 4 * i, &v, 4);
            else
            {
                const uint16_t h = ConvertFloatToHalf(v);
                std::memcpy(bytes.data() + 2 * i, &h, 2);
            }
        }
    }
    else
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
    return bytes;
}

struct Pixel
{
    uint8_t v[4];
};
}

TEST(Blitter, DedicatedResults)
{
    // Sixteen-bit pixels are listed low byte first. ARGB4444 {0x21, 0x43} is 0x4321: red 3, green
    // 2 and blue 1 become 6, 8 and 2 in RGB565, which is 0x3102 and is listed as {0x02, 0x31}.
    // Alpha has no place there and is dropped. The other way round, a source without alpha gives
    // full alpha, and an Alpha8 source gives zero colours.
    const struct
    {
        int from, to;
        std::vector<uint8_t> source, expected;
    } cases[] = {
        {kTexFormatARGB32, kTexFormatRGBA32, {1, 2, 3, 4, 250, 251, 252, 253}, {2, 3, 4, 1, 251, 252, 253, 250}},
        {kTexFormatRGBA32, kTexFormatARGB32, {2, 3, 4, 1, 251, 252, 253, 250}, {1, 2, 3, 4, 250, 251, 252, 253}},
        {kTexFormatRGB565, kTexFormatBGRA32, {0xFF, 0xFF, 0x00, 0xF8}, {248, 252, 248, 255, 0, 0, 248, 255}},
        {kTexFormatARGB4444, kTexFormatBGRA32, {0x00, 0xFF, 0x5A, 0x8C}, {0, 0, 0xF0, 0xFF, 0xA0, 0x50, 0xC0, 0x88}},
        {kTexFormatBGRA32, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6, 7, 200}, {4, 200}},
        {kTexFormatAlpha8, kTexFormatRGBA32, {7, 255}, {0, 0, 0, 7, 0, 0, 0, 255}},
        {kTexFormatRGB24, kTexFormatRGBA4444, {0xFF, 0x80, 0x1F, 0x00, 0x00, 0x00}, {0x1F, 0xF8, 0x0F, 0x00}},
        {kTexFormatBGR24, kTexFormatRGB565, {0xFF, 0x00, 0xFF, 0x07, 0x03, 0x08}, {0x1F, 0xF8, 0x00, 0x08}},
        {kTexFormatRGB565, kTexFormatARGB4444, {0xFF, 0xFF, 0x00, 0x00}, {0xFF, 0xFF, 0x00, 0xF0}},
        {kTexFormatARGB4444, kTexFormatRGB565, {0x21, 0x43, 0xFF, 0x0F}, {0x02, 0x31, 0x9E, 0xF7}},
        {kTexFormatBGRA32, kTexFormatBGR24, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 5, 6, 7}},
        {kTexFormatRGB24, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6}, {255, 255}},
    };
    for (const auto& c : cases)
    {
        const int pixels = static_cast<int>(c.source.size()) / GetBytesPerPixel(c.from);
        std::vector<uint8_t> source = c.source, out(c.expected.size(), 0x5A);
        // The output starts filled with 0x5A, so a byte the blit misses keeps that value and shows
        // up in the comparison.
        ImageReference(pixels, 1, 0, c.to, out.data())
            .BlitImage(ImageReference(pixels, 1, 0, c.from, source.data()));
        EXPECT_EQ(out, c.expected) << c.from << " -> " << c.to;
        // The nearest-scaling routines of the pair give the same pixels at double width.
        std::vector<uint8_t> wide(c.expected.size() * 2, 0x5A);
        // Doubling the width makes destination pixels 2k and 2k + 1 both sample source pixel k,
        // hence the i / 2 in the check below.
        ImageReference(pixels * 2, 1, 0, c.to, wide.data())
            .BlitImage(ImageReference(pixels, 1, 0, c.from, source.data()), ImageBlitMode::NearestScale);
        const size_t db = static_cast<size_t>(GetBytesPerPixel(c.to));
        for (int i = 0; i < pixels * 2; ++i)
            EXPECT_EQ(0, std::memcmp(wide.data() + i * db, c.expected.data() + (i / 2) * db, db))
                << c.from << " -> " << c.to << " scaled pixel " << i;
    }
}

// Between 16-bit layouts rows go two pixels per word where the addresses allow: at every
// alignment of source and destination and for odd and even lengths, each pixel comes out as
// it does converted on its own.
TEST(Blitter, SixteenBitRowsConvertLikeTheirPixelsAtAnyAlignment)
{
    std::mt19937 random(1616);
    const int pairs[][2] = {{kTexFormatRGB565, kTexFormatARGB4444}, {kTexFormatARGB4444, kTexFormatRGB565}};
    // The buffers are 4-byte aligned, so shifts of 0 and 2 give the four combinations of
    // word-aligned and half-word-aligned addresses. Lengths of 1 to 9 add an odd pixel at the
    // start, the end or both. The longest row ends at byte 2 + 18 = 20, which leaves room in the
    // 32 bytes for the check past the end.
    for (const auto& pair : pairs)
        for (size_t sourceShift : {0u, 2u})
            for (size_t destinationShift : {0u, 2u})
                for (int count = 1; count <= 9; ++count)
                {
                    alignas(4) uint8_t source[32];
                    alignas(4) uint8_t row[32];
                    for (uint8_t& b : source)
                        b = static_cast<uint8_t>(random());
                    std::memset(row, 0x5A, sizeof(row));
                    ImageReference(count, 1, 0, pair[1], row + destinationShift)
                        .BlitImage(ImageReference(count, 1, 0, pair[0], source + sourceShift));
                    for (int i = 0; i < count; ++i)
                    {
                        // A row of one pixel cannot be converted in pairs, so it serves as the
                        // reference. This compares the blitter with itself; the values for both
                        // directions are pinned in DedicatedResults.
                        uint8_t alone[2] = {0x5A, 0x5A};
                        ImageReference(1, 1, 0, pair[1], alone)
                            .BlitImage(ImageReference(1, 1, 0, pair[0], source + sourceShift + 2 * i));
                        EXPECT_EQ(0, std::memcmp(row + destinationShift + 2 * i, alone, 2))
                            << pair[0] << " -> " << pair[1] << " shifts " << sourceShift << "/" << destinationShift
                            << " count " << count << " pixel " << i;
                    }
                    // Nothing past the row is written.
                    EXPECT_EQ(row[destinationShift + 2 * count], 0x5A);
                    EXPECT_EQ(row[destinationShift + 2 * count + 1], 0x5A);
                }
}

// Every pair of image formats on a 5 x 3 picture: destinations decoded by PIL's raw decoders
// (numpy for the float formats) against the source's own decode and the conversion rules.
TEST(Blitter, EveryPairAgainstReferenceDecoders)
{
    const int width = 5, height = 3, pixels = width * height;
    std::mt19937 random(17);
    // Holds the 11 sources first and then the outputs, source by source in the order of
    // kImageFormats, so that a single decoder call handles them all.
    std::vector<std::pair<int, std::vector<uint8_t>>> images;
    for (int f : kImageFormats)
        images.push_back({f, MakeSource(f, pixels, random)});
    // Taken before the outputs are appended, because images grows in the loop below.
    const size_t sources = images.size();
    for (size_t s = 0; s < sources; ++s)
        for (int to : kImageFormats)
        {
            std::vector<uint8_t> out(static_cast<size_t>(GetBytesPerPixel(to)) * pixels, 0);
            ImageReference(width, height, width * GetBytesPerPixel(to), to, out.data())
                .BlitImage(ImageReference(width, height, width * GetBytesPerPixel(images[s].first), images[s].first,
                                          images[s].second.data()));
            // Appending may move the elements of images, so entries are reached by index and no
            // reference to one is kept across this line.
            images.push_back({to, out});
        }
    std::vector<std::vector<double>> values;
    std::string error;
    ASSERT_TRUE(texturetest::DecodeWithReference(images, pixels, values, error)) << error;

    // Outputs follow the sources and are read back in the order they were pushed. The loops here
    // must keep the nesting and order of those above, with one step of index for each pair.
    size_t index = sources;
    for (size_t s = 0; s < sources; ++s)
    {
        const int from = images[s].first;
        int ws[4];
        Widths(from, ws);
        for (int to : kImageFormats)
        {
            const std::vector<double>& dst = values[index++];
            const std::vector<double>& src = values[s];
            int wd[4];
            Widths(to, wd);
            for (int p = 0; p < pixels; ++p)
                for (int c = 0; c < 4; ++c)
                {
                    const double* sp = &src[p * 4];
                    const double got = dst[p * 4 + c];
                    // Float destinations are not clamped: a float source of 1.2 is expected to
                    // stay 1.2. Integer sources are read as bytes and scaled by 1/255 in single
                    // precision.
                    if (IsFloatFormat(to))
                    {
                        double want;
                        if (IsFloatFormat(from))
                            want = sp[c];
                        else
                            want = static_cast<float>(ByteOf(from, sp, c)) * 0.003921569f;
                        // Results are exact when no half is involved. Otherwise the tolerance is
                        // one part in 2048, which is what rounding to the 11 significant bits of a
                        // half can lose, plus a small absolute term for values near zero.
                        if (to == kTexFormatARGBFloat && from != kTexFormatRGBAHalf)
                            EXPECT_EQ(got, static_cast<double>(static_cast<float>(want)))
                                << from << "->" << to << " pixel " << p << " channel " << c;
                        else
                            EXPECT_NEAR(got, want, std::fabs(want) / 2048.0 + 1e-7)
                                << from << "->" << to << " pixel " << p << " channel " << c;
                        continue;
                    }
                    // The destination does not store this channel, so there is nothing to compare.
                    if (wd[c] == 0)
                        continue;
                    // Compares stored bits instead of decoded values, so the way the decoder
                    // widens short channels does not matter: a decoded 255 in a five-bit channel
                    // is 31.
                    const int gotTop = static_cast<int>(got) >> (8 - wd[c]);
                    int want;
                    // Float sources are rounded to a byte first and then truncated to the channel
                    // width. For five bits, 0.5 becomes 128 and then 128 >> 3 = 16.
                    if (IsFloatFormat(from))
                        want = FloatToByteRule(static_cast<float>(sp[c])) >> (8 - wd[c]);
                    else if (ws[c] == 0)
                        want = c == 3 ? (1 << wd[c]) - 1 : 0;
                    else if (from == kTexFormatARGB4444 && to == kTexFormatBGRA32 && c == 3)
                        want = (static_cast<int>(sp[c]) >> 4) * 0x11;
                    else
                        want = Align(static_cast<int>(sp[c]) >> (8 - ws[c]), ws[c], wd[c]);
                    EXPECT_EQ(gotTop, want) << from << "->" << to << " pixel " << p << " channel " << c;
                }
        }
    }
}

// The images overlap in 4 x 2 pixels, and Copy does not scale to fill the rest. Columns 4 to 7
// must keep 0xEE, a value the source cannot contain because its bytes run from 0 to 63.
TEST(Blitter, CopyModeCopiesTheOverlap)
{
    std::vector<uint8_t> source(4 * 4 * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(8 * 2 * 4, 0xEE);
    ImageReference(8, 2, 32, kTexFormatRGBA32, out.data())
        .BlitImage(ImageReference(4, 4, 16, kTexFormatRGBA32, source.data()), ImageBlitMode::Copy);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(out[y * 32 + x * 4 + b], x < 4 ? source[y * 16 + x * 4 + b] : 0xEE);
    // Same description and size with bilinear scaling: a plain copy.
    std::vector<uint8_t> copy(source.size());
    ImageReference(4, 4, 16, kTexFormatRGBA32, copy.data())
        .BlitImage(ImageReference(4, 4, 16, kTexFormatRGBA32, source.data()), ImageBlitMode::BilinearScale);
    EXPECT_EQ(copy, source);
    // Views without data are left alone.
    EXPECT_FALSE(ImageReference(4, 4, 16, kTexFormatRGBA32, copy.data())
                     .BlitImage(ImageReference(4, 4, 8, kTexFormatDXT1, source.data())));
}

// Sample positions of nearest and bilinear scaling, through the generic routines (Alpha8,
// RGBA32) and the dedicated ones (BGRA32, RGB565, ARGB4444).
TEST(Blitter, ScalingSamplePositions)
{
    struct Case
    {
        const char* name;
        ImageBlitMode mode;
        int sw, sh, dw, dh;
        std::vector<int> source, expected; // one value per pixel
    };
    // Expected values follow from pixel centres. Nearest takes the column at (i + 0.5) * source /
    // destination: going from 4 to 2 that is 1 and 3, so 20 and 40. Bilinear subtracts another
    // half and clamps at the edges: going from 2 to 3 gives -0.17, 0.5 and 1.17, so 0, 100 and
    // 200. Rows work alike: from 3 to 2 the positions are 0.25 and 1.75, giving 25 and 175.
    const Case cases[] = {
        {"nearest 4 to 2", ImageBlitMode::NearestScale, 4, 1, 2, 1, {10, 20, 30, 40}, {20, 40}},
        {"nearest 4 to 8", ImageBlitMode::NearestScale, 4, 1, 8, 1, {10, 20, 30, 40}, {10, 10, 20, 20, 30, 30, 40, 40}},
        {"bilinear 2 to 3", ImageBlitMode::BilinearScale, 2, 1, 3, 1, {0, 200}, {0, 100, 200}},
        {"bilinear 4 to 2", ImageBlitMode::BilinearScale, 4, 1, 2, 1, {0, 100, 200, 40}, {50, 120}},
        {"bilinear 1 row to 4", ImageBlitMode::BilinearScale, 2, 1, 2, 4, {60, 90}, {60, 90, 60, 90, 60, 90, 60, 90}},
        {"bilinear 2 rows to 1", ImageBlitMode::BilinearScale, 1, 2, 1, 1, {40, 80}, {60}},
        {"bilinear 3 rows to 2", ImageBlitMode::BilinearScale, 1, 3, 1, 2, {0, 100, 200}, {25, 175}},
        {"nearest 1 x 8 rows to 4", ImageBlitMode::NearestScale, 1, 8, 1, 4, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 4, 6, 8}},
    };
    for (const Case& c : cases)
    {
        // Alpha8: the value is the alpha byte.
        {
            std::vector<uint8_t> src(c.source.begin(), c.source.end()), dst(c.expected.size(), 0);
            ImageReference(c.dw, c.dh, c.dw, kTexFormatAlpha8, dst.data())
                .BlitImage(ImageReference(c.sw, c.sh, c.sw, kTexFormatAlpha8, src.data()), c.mode);
            EXPECT_EQ(std::vector<int>(dst.begin(), dst.end()), c.expected) << c.name << " Alpha8";
        }
        // BGRA32 (dedicated) and RGBA32 (generic): every channel carries the value.
        for (int format : {kTexFormatBGRA32, kTexFormatRGBA32})
        {
            // The value is repeated in all four bytes, so one expected list serves whatever the
            // channel order is.
            std::vector<uint8_t> src, dst(c.expected.size() * 4, 0);
            for (int v : c.source)
                src.insert(src.end(), 4, static_cast<uint8_t>(v));
            ImageReference(c.dw, c.dh, c.dw * 4, format, dst.data())
                .BlitImage(ImageReference(c.sw, c.sh, c.sw * 4, format, src.data()), c.mode);
            for (size_t i = 0; i < c.expected.size(); ++i)
                for (int b = 0; b < 4; ++b)
                    EXPECT_EQ(dst[i * 4 + b], c.expected[i]) << c.name << " format " << format << " pixel " << i;
        }
    }
}

TEST(Blitter, BilinearOnPackedLayouts)
{
    // RGB565: 5-bit weights on each channel's own bits; the middle of 0 and full red/green.
    const uint16_t src565[2] = {0x0000, 0xFFFF};
    uint16_t dst565[3] = {};
    ImageReference(3, 1, 6, kTexFormatRGB565, dst565)
        .BlitImage(ImageReference(2, 1, 4, kTexFormatRGB565, const_cast<uint16_t*>(src565)), ImageBlitMode::BilinearScale);
    EXPECT_EQ(dst565[0], 0x0000);
    // Half of 31 and half of 63 are floored to 15 and 31. Blending the 16-bit word as one number
    // would let bits of one channel run into the next.
    EXPECT_EQ(dst565[1], (15 << 11) | (31 << 5) | 15);
    EXPECT_EQ(dst565[2], 0xFFFF);
    // ARGB4444: 4-bit weights; 0x8000 of a pixel gives weight 8 of 16.
    const uint16_t src4[2] = {0x0000, 0xFFFF};
    uint16_t dst4[3] = {};
    ImageReference(3, 1, 6, kTexFormatARGB4444, dst4)
        .BlitImage(ImageReference(2, 1, 4, kTexFormatARGB4444, const_cast<uint16_t*>(src4)), ImageBlitMode::BilinearScale);
    // Half of 15 floored is 7 in each of the four channels.
    EXPECT_EQ(dst4[1], 0x7777);
    // RGBA4444 takes the generic routine: channels moved to 8 bits, the low bits lost on the
    // way back (0xF0 / 2 = 0x78, top nibble 7).
    uint16_t dstGeneric[3] = {};
    ImageReference(3, 1, 6, kTexFormatRGBA4444, dstGeneric)
        .BlitImage(ImageReference(2, 1, 4, kTexFormatRGBA4444, const_cast<uint16_t*>(src4)), ImageBlitMode::BilinearScale);
    EXPECT_EQ(dstGeneric[1], 0x7777);
    // A conversion with bilinear scaling samples nearest.
    const uint8_t rgba[8] = {0, 0, 0, 0, 200, 200, 200, 200};
    uint8_t bgra[12] = {};
    ImageReference(3, 1, 12, kTexFormatBGRA32, bgra)
        .BlitImage(ImageReference(2, 1, 8, kTexFormatRGBA32, const_cast<uint8_t*>(rgba)), ImageBlitMode::BilinearScale);
    // Blending would give 100 in this middle pixel. The step 2/3 is 0xAAAA in 16.16 fixed point
    // and the first sample lies half a step in, at 0x5555; adding one step gives 0xFFFF, one unit
    // short of column 1.
    EXPECT_EQ(bgra[4], 0);   // x = 0xFFFF -> column 0
    EXPECT_EQ(bgra[8], 200); // x = 0x1AAA9 -> column 1
}

TEST(Blitter, LargeDownscaleStaysInsideTheSource)
{
    // Exactly sized buffers: any read past the last row or column shows under the sanitizers.
    for (int sh : {3, 5, 7, 64})
        for (int dh : {1, 2, 3})
        {
            // With a source of one value, a correct blend gives 9 wherever the samples fall, so
            // the value check does not depend on positions.
            std::vector<uint8_t> src(static_cast<size_t>(sh) * sh * 3, 9), dst(static_cast<size_t>(dh) * dh * 3);
            ImageReference(dh, dh, dh * 3, kTexFormatRGB24, dst.data())
                .BlitImage(ImageReference(sh, sh, sh * 3, kTexFormatRGB24, src.data()), ImageBlitMode::BilinearScale);
            EXPECT_EQ(dst[0], 9);
        }
}

TEST(Blitter, BuildBlitterChannels)
{
    // The masks select bits at their place in the source. Red of RGB565 fills bits 11 to 15 and
    // its top four are 0xF000; green fills bits 5 to 10 and its top four are 0x780. Only four bits
    // of each fit the destination.
    const Blitter b = BuildBlitter(GetPixelFormatDescription(kTexFormatRGB565), GetPixelFormatDescription(kTexFormatRGBA4444),
                                   kBlitConvert);
    EXPECT_NE(b.rowRoutine, nullptr);
    EXPECT_EQ(b.red.rightShift, 0);
    EXPECT_EQ(b.red.leftShift, 0);
    EXPECT_EQ(b.red.mask, 0xF000u);
    EXPECT_EQ(b.green.leftShift, 0);
    EXPECT_EQ(b.green.rightShift, 1);
    EXPECT_EQ(b.green.mask, 0x780u);
    EXPECT_EQ(b.alphaFill, 0u);
    // RGB565 has no alpha bits to select.
    EXPECT_EQ(b.alpha.mask, 0u);
    const Blitter wide = BuildBlitter(GetPixelFormatDescription(kTexFormatARGBFloat), GetPixelFormatDescription(kTexFormatRGBA32),
                                      kBlitConvert);
    // No row routine is built for a float source, so code that uses a Blitter must test the
    // pointer before calling it.
    EXPECT_EQ(wide.rowRoutine, nullptr);
    const uint8_t* w = GetLuminanceWeights(255);
    // The three weights of a full channel add up to 254, so their sum still fits in a byte.
    EXPECT_EQ(w[0] + w[1] + w[2], 254);
}

TEST(Blitter, FlipRows)
{
    uint8_t rows[3 * 8];
    for (int i = 0; i < 24; ++i)
        rows[i] = static_cast<uint8_t>(i);
    // BGR24, 2 pixels in rows of 8 bytes: the 2 spare bytes of each row stay.
    ImageReference(2, 3, 8, kTexFormatBGR24, rows).FlipImageY();
    // Rows 0 and 2 trade their 6 pixel bytes, while bytes 6, 7, 22 and 23 stay where they were.
    // With an odd number of rows the middle one, 8 to 15, is its own mirror.
    const uint8_t expected[24] = {16, 17, 18, 19, 20, 21, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                  0,  1,  2,  3,  4,  5,  22, 23};
    EXPECT_EQ(0, std::memcmp(rows, expected, 24));
    uint8_t single[4] = {1, 2, 3, 4};
    // A single row has no partner and comes out unchanged.
    ImageReference(1, 1, 4, kTexFormatRGBA32, single).FlipImageY();
    EXPECT_EQ(single[0], 1);
    float floats[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    // The wide layouts must move whole 16-byte and 8-byte pixels; checks at different channels
    // catch a flip that moves only part of one.
    ImageReference(1, 2, 16, kTexFormatARGBFloat, floats).FlipImageY();
    EXPECT_EQ(floats[0][0], 5);
    EXPECT_EQ(floats[1][3], 4);
    uint16_t halves[2][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ImageReference(1, 2, 8, kTexFormatRGBAHalf, halves).FlipImageY();
    EXPECT_EQ(halves[0][1], 6);
}

TEST(Blitter, Clear)
{
    // In these cases flag 1 writes the colour channels, 2 writes alpha and 3 writes both; 7 gives
    // the same result as 3. A channel the format lacks is skipped: Alpha8 with flag 1 and RGB24
    // with flag 2 stay as they were. Colours are cut to their top bits, so {0xAB, 0xCD, 0xEF,
    // 0x98} in ARGB4444 becomes 0x9ACE, stored as {0xCE, 0x9A}.
    const struct
    {
        int format;
        ColorRGBA32 color;
        int flags;
        std::vector<uint8_t> before, after;
    } cases[] = {
        {kTexFormatARGB32, {10, 20, 30, 128}, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {128, 2, 3, 4, 128, 6, 7, 8}},
        {kTexFormatARGB32, {10, 20, 30, 128}, 1, {1, 2, 3, 4}, {1, 10, 20, 30}},
        {kTexFormatRGB565, {255, 255, 255, 255}, 1, {0, 0}, {0xFF, 0xFF}},
        {kTexFormatRGB565, {255, 0, 0, 255}, 1, {0x34, 0x12}, {0x00, 0xF8}},
        {kTexFormatAlpha8, {255, 255, 255, 77}, 1, {5}, {5}},
        {kTexFormatAlpha8, {255, 255, 255, 77}, 3, {5}, {77}},
        {kTexFormatARGB4444, {0xAB, 0xCD, 0xEF, 0x98}, 3, {0, 0}, {0xCE, 0x9A}},
        {kTexFormatRGB24, {1, 2, 3, 4}, 2, {9, 9, 9}, {9, 9, 9}},
        {kTexFormatRGBA4444, {0xFF, 0, 0xFF, 0x10}, 7, {0, 0}, {0xF1, 0xF0}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> pixels = c.before;
        const int width = static_cast<int>(pixels.size()) / GetBytesPerPixel(c.format);
        ImageReference(width, 1, static_cast<int>(pixels.size()), c.format, pixels.data()).ClearImage(c.color, c.flags);
        EXPECT_EQ(pixels, c.after) << "format " << c.format << " flags " << c.flags;
    }
    float f[4] = {1, 2, 3, 4};
    ImageReference(1, 1, 16, kTexFormatARGBFloat, f).ClearImage(ColorRGBA32(0, 0, 0, 0), 3);
    // A float image is not cleared: the value from before the call is still there.
    EXPECT_EQ(f[0], 1.0f);
}

TEST(Blitter, BlitAt)
{
    // Source values start at 1, so a destination byte of 0 means that nothing was written to it.
    std::vector<uint8_t> source(4 * 4);
    for (int i = 0; i < 16; ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    const ImageReference src(4, 4, 4, kTexFormatAlpha8, source.data());
    // Indices are y * 8 + x in the destination and y * 4 + x in the source. At (-2, -2) the first
    // two rows and columns are cut off, so source pixel (2, 2), index 10, lands on destination 0.
    // Positions 8 and -4 only touch the edge from outside and write nothing.
    const struct
    {
        int x, y;
        std::vector<std::pair<int, int>> written; // destination index, source index
    } cases[] = {
        {-2, -2, {{0, 10}, {1, 11}, {8, 14}, {9, 15}}},
        {8, 0, {}},
        {0, 8, {}},
        {7, 7, {{63, 0}}},
        {-4, 0, {}},
        {6, 0, {{6, 0}, {7, 1}, {14, 4}, {15, 5}, {22, 8}, {23, 9}, {30, 12}, {31, 13}}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> dst(8 * 8, 0);
        // True is expected even when the images do not overlap: an empty result is not a failure.
        EXPECT_TRUE(ImageReference(8, 8, 8, kTexFormatAlpha8, dst.data()).BlitImageAt(c.x, c.y, src));
        std::vector<uint8_t> expected(64, 0);
        for (const auto& w : c.written)
            expected[w.first] = source[w.second];
        EXPECT_EQ(dst, expected) << c.x << "," << c.y;
    }
    // With a conversion: ARGB32 into RGBA32 at (1, 1) of 2 x 2.
    const uint8_t argb[8] = {255, 10, 20, 30, 128, 40, 50, 60};
    // Four guard bytes lie on each side of the 16-byte image, and both ends are checked below.
    std::vector<uint8_t> memory(4 * 4 + 8, 0xEE);
    const ImageReference destination(2, 2, 8, kTexFormatRGBA32, memory.data() + 4);
    // The source is two pixels wide but only its first fits at column 1. Writing the second would
    // run past the end of the last row, into the guard bytes.
    EXPECT_TRUE(BlitImageAt(destination, 1, 1, ImageReference(2, 1, 8, kTexFormatARGB32, const_cast<uint8_t*>(argb))));
    const uint8_t expected[4] = {10, 20, 30, 255};
    EXPECT_EQ(0, std::memcmp(destination.GetRowPtr(1) + 4, expected, 4));
    EXPECT_EQ(memory[0], 0xEE);
    EXPECT_EQ(memory.back(), 0xEE);
    EXPECT_EQ(destination.GetRowPtr(0)[0], 0xEE);

    RectInt overlap;
    // One rectangle ends at x = 4 where the other starts; a shared edge is no overlap.
    EXPECT_FALSE(IntersectRectInt({0, 0, 4, 4}, {4, 0, 2, 2}, overlap));
    // The right edge of the second rectangle, x + width, does not fit in 32 signed bits. The
    // overlap must still end at the right edge of the first: 0x7FFFFFFF - 0x7FFFFFF0 = 15.
    EXPECT_TRUE(IntersectRectInt({0, 0, 0x7FFFFFFF, 4}, {0x7FFFFFF0, 1, 0x7FFFFFFF, 2}, overlap));
    EXPECT_EQ(overlap.x, 0x7FFFFFF0);
    EXPECT_EQ(overlap.width, 15);
    EXPECT_EQ(overlap.height, 2);
}

// An exact halving of a 4-byte layout: every weight is one half, so each byte is the floored
// mean of the floored means of its upper and lower pairs; widths that leave a tail after whole
// groups of four, in the generic and the dedicated layouts.
TEST(Blitter, BilinearHalvingOfFourByteLayouts)
{
    std::mt19937 random(5);
    for (int format : {kTexFormatARGB32, kTexFormatRGBA32, kTexFormatBGRA32})
        for (int width : {2, 8, 18, 38})
        {
            const int height = 6, half = width / 2;
            std::vector<uint8_t> source(static_cast<size_t>(width) * height * 4);
            for (uint8_t& b : source)
                b = static_cast<uint8_t>(random());
            std::vector<uint8_t> out(static_cast<size_t>(half) * (height / 2) * 4, 0);
            ImageReference(half, height / 2, half * 4, format, out.data())
                .BlitImage(ImageReference(width, height, width * 4, format, source.data()),
                           ImageBlitMode::BilinearScale);
            for (int y = 0; y < height / 2; ++y)
                for (int x = 0; x < half; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        auto at = [&](int sx, int sy) {
                            return static_cast<int>(source[(static_cast<size_t>(sy) * width + sx) * 4 + c]);
                        };
                        // Flooring in two stages is part of the expected result. Upper bytes 1 and
                        // 0 with lower bytes 1 and 2 give 0 and 1, then 0, though the mean of all
                        // four is exactly 1.
                        const int top = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y)) / 2;
                        const int bottom = (at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 2;
                        ASSERT_EQ(out[(static_cast<size_t>(y) * half + x) * 4 + c], (top + bottom) / 2)
                            << format << " width " << width << " at " << x << "," << y << " byte " << c;
                    }
        }
}

TEST(Blitter, MipChains)
{
    // 4 x 4 x 3 volume of Alpha8: level 1 (2 x 2 x 1) averages the halved slices 0 and 1,
    // slice 2 takes no part; level 2 halves level 1.
    const int chain = 4 * 4 * 3 + 2 * 2 + 1;
    std::vector<uint8_t> volume(chain, 0xCD);
    for (int z = 0; z < 3; ++z)
        for (int i = 0; i < 16; ++i)
            volume[z * 16 + i] = static_cast<uint8_t>(z == 0 ? i * 4 : z == 1 ? 200 : 255);
    // Levels are written one after another behind level 0 in the same block: level 1 starts at
    // byte 48 and level 2 at byte 52. The caller must provide room for the whole chain.
    GenerateMipChain(volume.data(), 4, 4, 3, kTexFormatAlpha8);
    // Slice 0 halved: averages of 2 x 2 blocks of i * 4.
    const int slice0[4] = {(0 + 4 + 16 + 20) / 4, (8 + 12 + 24 + 28) / 4, (32 + 36 + 48 + 52) / 4,
                           (40 + 44 + 56 + 60) / 4};
    // The blocks of slice 0 average 10, 18, 42 and 50; the mean with 200 from slice 1 gives 105,
    // 109, 121 and 125. If slice 2, filled with 255, took part, the values would be higher.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(volume[48 + i], (slice0[i] + 200) >> 1) << i;
    const int level1Sum = volume[48] + volume[49] + volume[50] + volume[51];
    // A tolerance of 1 allows for halving in stages, where each floored mean can lose a fraction
    // that a single division by four keeps.
    EXPECT_NEAR(volume[52], level1Sum / 4, 1);

    // 1 x 8: every level stays 1 pixel wide; 2D bilinear halving.
    std::vector<uint8_t> column(8 + 4 + 2 + 1, 0);
    for (int i = 0; i < 8; ++i)
        column[i] = static_cast<uint8_t>(i * 10);
    GenerateMipChain(column.data(), 1, 8, 1, kTexFormatAlpha8);
    // Neighbouring rows are averaged at each level: 0 and 10 give 5, then 5 and 25 give 15, then
    // 15 and 55 give 35.
    const uint8_t expected[7] = {5, 25, 45, 65, 15, 55, 35};
    EXPECT_EQ(0, std::memcmp(column.data() + 8, expected, 7));

    // RGB24 2D chain into an exactly sized block.
    std::vector<uint8_t> rgb(CalculateFullMipChainSize(4, 2, kTexFormatRGB24), 0);
    // Only the first byte of each pixel is set, to 0, 8 and so on up to 56. The chain holds 8 + 2
    // + 1 pixels of 3 bytes, 33 in all, with no padding between rows or levels.
    for (int i = 0; i < 8; ++i)
        rgb[i * 3] = static_cast<uint8_t>(i * 8);
    GenerateMipChain(rgb.data(), 4, 2, 1, kTexFormatRGB24);
    // Level 1 starts right after the 24 bytes of level 0. Its two pixels are 20 and 36, and the
    // last level at byte 30 is their mean, 28.
    EXPECT_EQ(rgb[24], (0 + 8 + 32 + 40) / 4);
    EXPECT_EQ(rgb[27], (16 + 24 + 48 + 56) / 4);
    EXPECT_EQ(rgb[30], (rgb[24] + rgb[27]) / 2);
}
