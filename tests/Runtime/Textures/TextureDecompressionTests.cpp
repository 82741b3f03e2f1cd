/*
 * Checks the texture decoders against the squish library for DXT and against hand-built blocks
 * with worked-out colours for ETC2 and PVRTC. Input is either random bytes from fixed seeds or
 * blocks put together by the helpers; Decode turns it into tightly packed RGBA, and PixelAt finds
 * single pixels in that. Destinations are filled with a marker byte beforehand, so that a refused
 * call or a write past the edge shows up. The last test covers moves that keep the blocks
 * compressed, from DXT1 to DXT3 and into a larger image. The tests share no state.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <squish.h>
#include <vector>

#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The C++ standard fixes the sequence of mt19937 for a given seed, so a failing seed fails again
// on every run and platform.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// One PVRTC block: modulation word, then colour word, little-endian.
void PutPvrBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t color)
{
    // The bytes are written by shifting, which gives the same layout whatever the byte order of
    // the host. The index is the block's address in the data, which for PVRTC is not its
    // row-by-row position in the image.
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        data[index * 8 + 4 + i] = static_cast<uint8_t>(color >> (8 * i));
    }
}

// Opaque colours: A in the low half (blue 4 bits at 1-4, bit 0 the mode flag), B in the high half.
uint32_t OpaqueA(int r5, int g5, int b4, bool modeFlag)
{
    // Bit 15 marks the colour as opaque. Pure red, OpaqueA(31, 0, 0, false), comes to 0x8000 +
    // 0x7C00 = 0xFC00. The arguments are not masked, so a value too large for its field would
    // spill into the next one.
    return 0x8000u | (uint32_t(r5) << 10) | (uint32_t(g5) << 5) | (uint32_t(b4) << 1) | (modeFlag ? 1u : 0u);
}

// Blue has all 5 bits here because this half carries no mode flag. White comes to 0xFFFF0000, and
// since the low half stays 0 the result can be combined with OpaqueA by a plain OR.
uint32_t OpaqueB(int r5, int g5, int b5)
{
    return (0x8000u | (uint32_t(r5) << 10) | (uint32_t(g5) << 5) | uint32_t(b5)) << 16;
}

std::vector<uint8_t> Decode(int format, int width, int height, const std::vector<uint8_t>& data)
{
    // The marker fill makes pixels the decoder did not write stand out. The check in the next line
    // is an EXPECT because an ASSERT needs a function returning void; after a failure the caller
    // simply compares marker bytes.
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xCD);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, width, height, data.data(), data.size(), width, height, out.data()));
    return out;
}

// Rows follow each other without padding, 4 bytes a pixel: at width 8, pixel (1, 2) starts at byte
// (2 * 8 + 1) * 4 = 68. The pointer goes into the vector passed in, so that vector must outlive
// it.
const uint8_t* PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y)
{
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
}
}

TEST(TextureDecompression, DXTAgainstLibsquish)
{
    const struct
    {
        int format, flags;
        size_t blockBytes;
    } formats[] = {{kTexFormatDXT1, squish::kDxt1, 8}, {kTexFormatDXT3, squish::kDxt3, 16}, {kTexFormatDXT5, squish::kDxt5, 16}};
    for (const auto& f : formats)
        for (uint32_t seed = 1; seed <= 40; ++seed)
        {
            // Four blocks make up the 8 x 8 image, two across and two down.
            std::vector<uint8_t> blocks = RandomBytes(4 * f.blockBytes, seed);
            if (seed % 2)
            {
                // Both orders of the end points (three- and four-colour DXT1 blocks, both alpha
                // codebooks of DXT5).
                std::swap(blocks[0], blocks[2]);
                std::swap(blocks[f.blockBytes + 8], blocks[f.blockBytes + 10]);
            }
            std::vector<uint8_t> ours = Decode(f.format, 8, 8, blocks);
            for (int b = 0; b < 4; ++b)
            {
                uint8_t reference[64];
                squish::Decompress(reference, blocks.data() + b * f.blockBytes, f.flags);
                for (int i = 0; i < 16; ++i)
                {
                    // Converts pixel i of block b into image coordinates: block 3, pixel 6 gives x
                    // = 4 + 2 = 6 and y = 4 + 1 = 5.
                    const int x = (b % 2) * 4 + i % 4, y = (b / 2) * 4 + i / 4;
                    EXPECT_EQ(0, std::memcmp(PixelAt(ours, 8, x, y), reference + 4 * i, 4))
                        << "format " << f.format << " seed " << seed << " pixel " << x << "," << y;
                }
            }
        }
}

TEST(TextureDecompression, FormatsAndRefusals)
{
    // 64 bytes are more than a 4 x 4 image needs in these formats, so a refusal in the first loop
    // is due to the format and not to a short source.
    const std::vector<uint8_t> data = RandomBytes(64, 3);
    const struct
    {
        int format;
        bool decoded;
    } cases[] = {{kTexFormatDXT1, true},  {kTexFormatDXT5, true},       {kTexFormatETC1_RGB4, true},
                 {kTexFormatEAC_R, false}, {kTexFormatATC_RGB4, false},  {kTexFormatASTC_4x4, false},
                 {kTexFormatRGBA32, false}, {kTexFormatPVRTC_RGB4, true}, {kTexFormatETC2_RGBA8, true},
                 {kTexFormatEAC_RG_SIGNED, false}, {39, false}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> out(4 * 4 * 4, 0xCD);
        EXPECT_EQ(DecompressNativeTextureFormat(c.format, 4, 4, data.data(), data.size(), 4, 4, out.data()), c.decoded)
            << c.format;
        if (!c.decoded)
        {
            EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD)) << c.format;
        }
    }
    std::vector<uint8_t> out(8 * 8 * 4, 0xCD);
    // Short sources, sizes below 1 and PVRTC sizes that are not powers of two or do not fit.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 8, 4, data.data(), 8, 8, 4, out.data()));
    // One byte short: 8 x 8 pixels are 4 blocks of 16 bytes, 64 in all. In the same way the DXT1
    // call above offers 8 of the 16 bytes it needs, and the PVRTC call below 31 of 32.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, 8, 8, data.data(), 63, 8, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 8, 8, data.data(), 31, 8, 8, out.data()));
    // From here on the source is long enough and each call breaks another rule: a width of 6 is no
    // power of two, an 8-wide image does not fit a 4-wide destination, a width is 0, and the
    // source is null despite its stated size.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 6, 8, data.data(), 64, 8, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 8, 8, data.data(), 64, 4, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 0, 4, data.data(), 64, 8, 8, out.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, nullptr, 64, 8, 8, out.data()));
    // One look at the end covers all the calls above, since they share this destination.
    EXPECT_EQ(out, std::vector<uint8_t>(8 * 8 * 4, 0xCD));
}

// The record form decodes exactly what the pointer form does, and refuses a record without data
// or one shorter than the image.
TEST(TextureDecompression, TheBufferRecordFormMatchesThePointerForm)
{
    const std::vector<uint8_t> data = RandomBytes(64, 7);
    for (const int format : {int(kTexFormatDXT5), int(kTexFormatETC2_RGBA8), int(kTexFormatPVRTC_RGB4)})
    {
        std::vector<uint8_t> expected(8 * 8 * 4, 0), actual(8 * 8 * 4, 0);
        // Both results are checked along with the pixels: two refused calls would leave two equal
        // buffers of zeros and pass the comparison.
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 8, 8, data.data(), data.size(), 8, 8, expected.data()))
            << format;
        EXPECT_TRUE(DecompressNativeTextureFormatFromBuffer(format, 8, 8, TextureDataBuffer{data.data(), data.size()},
                                                            8, 8, actual.data()))
            << format;
        EXPECT_EQ(actual, expected) << format;
    }
    std::vector<uint8_t> out(8 * 8 * 4, 0xCD);
    EXPECT_FALSE(DecompressNativeTextureFormatFromBuffer(kTexFormatDXT5, 8, 8, TextureDataBuffer{}, 8, 8, out.data()));
    // 63 bytes are one less than the four 16-byte blocks of an 8 x 8 image.
    EXPECT_FALSE(DecompressNativeTextureFormatFromBuffer(kTexFormatDXT5, 8, 8, TextureDataBuffer{data.data(), 63}, 8,
                                                         8, out.data()));
    EXPECT_EQ(out, std::vector<uint8_t>(8 * 8 * 4, 0xCD));
}

// Widths and heights near INT_MAX: the block counts are worked out without overflowing, and the
// short source is refused.
TEST(TextureDecompression, SizesNearTheIntegerLimit)
{
    // Rounding up with (width + 3) / 4 in int would overflow for three of the four sizes below.
    // INT_MAX leaves remainder 3 when divided by 4, so the four sizes go through every remainder,
    // down to INT_MAX - 3, which is a multiple of 4.
    const std::vector<uint8_t> data = RandomBytes(64, 4);
    std::vector<uint8_t> out(16 * 4, 0xCD);
    for (int format : {kTexFormatDXT1, kTexFormatDXT5, kTexFormatETC1_RGB4, kTexFormatETC2_RGB, kTexFormatETC2_RGBA8,
                       kTexFormatPVRTC_RGBA2, kTexFormatPVRTC_RGB4})
        for (int big : {INT_MAX, INT_MAX - 1, INT_MAX - 2, INT_MAX - 3})
        {
            EXPECT_FALSE(DecompressNativeTextureFormat(format, big, 4, data.data(), data.size(), 4, 4, out.data()))
                << format << " width " << big;
            EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, big, data.data(), data.size(), 4, 4, out.data()))
                << format << " height " << big;
            // The destination is stated as huge here although it holds only 64 bytes, so the
            // refusal has to come before the first write.
            EXPECT_FALSE(DecompressNativeTextureFormat(format, big, big, data.data(), data.size(), big, big, out.data()))
                << format;
        }
    EXPECT_EQ(out, std::vector<uint8_t>(16 * 4, 0xCD));
}

TEST(TextureDecompression, ETC2WritesOnlyInsideTheDestination)
{
    for (int format : {kTexFormatETC2_RGB, kTexFormatETC2_RGBA1, kTexFormatETC2_RGBA8})
    {
        // An RGBA8 block is an 8-byte alpha block followed by an 8-byte colour block; the other
        // two formats have the colour block alone.
        const size_t blockBytes = format == kTexFormatETC2_RGBA8 ? 16 : 8;
        const std::vector<uint8_t> data = RandomBytes(4 * blockBytes, 11 + format);
        // 6 x 6 rounds up to the same 2 x 2 blocks as 8 x 8, so the same data serves both sizes,
        // and the full decode tells what the cropped one must contain. Blocks on the right and
        // bottom edges lose two columns or rows.
        const std::vector<uint8_t> full = Decode(format, 8, 8, data);
        // 6 x 6 pixels in a 6 x 6 destination followed by guard bytes.
        std::vector<uint8_t> out(6 * 6 * 4 + 32, 0xCD);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 6, 6, data.data(), data.size(), 6, 6, out.data()));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(0, std::memcmp(out.data() + (y * 6 + x) * 4, PixelAt(full, 8, x, y), 4)) << format;
        // The pixels end at byte 144. A decoder that wrote whole 4 x 4 blocks would run into these
        // 32 guard bytes.
        for (size_t i = 6 * 6 * 4; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xCD) << format;
    }
}

TEST(TextureDecompression, ETC2HandBuiltBlocks)
{
    // Individual mode, table 0, all indices 0: base colours (4-bit x 17) + 2.
    const std::vector<uint8_t> individual = {0x12, 0x34, 0x56, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> rgb = Decode(kTexFormatETC2_RGB, 4, 4, individual);
    // Each colour byte holds one digit for each half: 0x12 gives 1 * 17 = 0x11 on the left and 2 *
    // 17 = 0x22 on the right. The flip bit is 0, so the halves lie side by side and not one above
    // the other.
    const uint8_t left[4] = {0x11 + 2, 0x33 + 2, 0x55 + 2, 255}, right[4] = {0x22 + 2, 0x44 + 2, 0x66 + 2, 255};
    EXPECT_EQ(0, std::memcmp(PixelAt(rgb, 4, 0, 0), left, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(rgb, 4, 3, 3), right, 4));

    // RGBA8 with alpha multiplier 0: the base alpha everywhere, whatever the indices.
    std::vector<uint8_t> rgba8 = {0x7B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The alpha block has to come first, with the colour block appended to it. Its second byte,
    // 0x0A, holds the multiplier in the high digit, here 0, which cancels every modifier the
    // indices select.
    rgba8.insert(rgba8.end(), individual.begin(), individual.end());
    const std::vector<uint8_t> alpha = Decode(kTexFormatETC2_RGBA8, 4, 4, rgba8);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alpha[i * 4 + 3], 0x7B);

    // Punch-through, opaque flag 0, differential: index 2 is transparent black, even indices
    // take modifier 0. Pixel 0 (x 0, y 0) index 0, pixel 1 (x 0, y 1) index 2, pixel 2 index 1,
    // pixel 3 index 3.
    const uint8_t base = 0x80; // 5-bit 16, delta 0
    // The high index bits are in bytes 4 and 5, the low ones in bytes 6 and 7, with pixel 0 at the
    // lowest bit. 0x0A sets the high bit of pixels 1 and 3, 0x0C the low bit of pixels 2 and 3,
    // which gives the indices 0, 2, 1, 3.
    const std::vector<uint8_t> punch = {base, base, base, 0x00, 0x00, 0x0A, 0x00, 0x0C};
    const std::vector<uint8_t> p = Decode(kTexFormatETC2_RGBA1, 4, 4, punch);
    // Widens 5 bits to 8 by repeating the top bits below: 128 + 4 = 132. Index 1 then expects 140
    // and index 3 expects 124.
    const int c = (16 << 3) | (16 >> 2);
    const uint8_t index0[4] = {uint8_t(c), uint8_t(c), uint8_t(c), 255};
    const uint8_t index2[4] = {0, 0, 0, 0};
    const uint8_t index1[4] = {uint8_t(c + 8), uint8_t(c + 8), uint8_t(c + 8), 255};
    const uint8_t index3[4] = {uint8_t(c - 8), uint8_t(c - 8), uint8_t(c - 8), 255};
    // ETC numbers its pixels down the columns, so pixels 0 to 3 are the first column and only y
    // changes in these four checks.
    EXPECT_EQ(0, std::memcmp(PixelAt(p, 4, 0, 0), index0, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(p, 4, 0, 1), index2, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(p, 4, 0, 2), index1, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(p, 4, 0, 3), index3, 4));
}

TEST(TextureDecompression, PVRTCUniformBlocks)
{
    // Every block the same: colour A pure red, colour B white. Modulation 0 gives A, 3 gives B.
    const struct
    {
        int format, width, height;
        // Repeated patterns give all pixels the same 2-bit value: 0x55555555 is 1 everywhere and
        // 0xAAAAAAAA is 2 everywhere.
        uint32_t modulation;
        // The flag changes the meaning of the same bits. In the 4 bpp cases, value 2 is weight 5
        // without it, and weight 4 with alpha 0 with it.
        bool modeFlag;
        // Red is 255 in both colours, while green and blue go from 0 in A to 255 in B. They come
        // to 255 * weight / 8 rounded down: 95 for weight 3, 127 for 4 and 159 for 5.
        uint8_t expected[4];
    } cases[] = {
        {kTexFormatPVRTC_RGB4, 16, 16, 0x00000000u, false, {255, 0, 0, 255}},
        {kTexFormatPVRTC_RGB4, 8, 8, 0xFFFFFFFFu, false, {255, 255, 255, 255}},
        {kTexFormatPVRTC_RGB4, 4, 4, 0x55555555u, false, {255, 95, 95, 255}},    // weight 3
        {kTexFormatPVRTC_RGB4, 2, 2, 0xAAAAAAAAu, false, {255, 159, 159, 255}},  // weight 5
        {kTexFormatPVRTC_RGBA4, 8, 8, 0xAAAAAAAAu, true, {255, 127, 127, 0}},     // punch-through: alpha 0
        {kTexFormatPVRTC_RGBA4, 8, 8, 0x55555555u, true, {255, 127, 127, 255}},   // weight 4
        {kTexFormatPVRTC_RGB2, 16, 8, 0xFFFFFFFFu, false, {255, 255, 255, 255}},  // 1 bit a pixel
        {kTexFormatPVRTC_RGB2, 32, 16, 0x55555555u, true, {255, 95, 95, 255}},    // interpolated: weight 3
        {kTexFormatPVRTC_RGBA2, 8, 4, 0x00000000u, false, {255, 0, 0, 255}},
    };
    for (const auto& c : cases)
    {
        // The size is asked for and not worked out from the pixel count, because even a 2 x 2
        // image is stored in whole blocks.
        std::vector<uint8_t> data(CalculateImageSize(c.width, c.height, c.format));
        // With equal blocks, neither their order nor the blending between neighbours affects the
        // result, so this test isolates the colour and modulation decoding.
        for (size_t b = 0; b < data.size() / 8; ++b)
            PutPvrBlock(data, b, c.modulation, OpaqueA(31, 0, 0, c.modeFlag) | OpaqueB(31, 31, 31));
        const std::vector<uint8_t> out = Decode(c.format, c.width, c.height, data);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(0, std::memcmp(PixelAt(out, c.width, x, y), c.expected, 4))
                    << "format " << c.format << " " << c.width << "x" << c.height << " pixel " << x << "," << y << ": "
                    << int(PixelAt(out, c.width, x, y)[0]) << " " << int(PixelAt(out, c.width, x, y)[1]) << " "
                    << int(PixelAt(out, c.width, x, y)[2]) << " " << int(PixelAt(out, c.width, x, y)[3]);
    }
}

TEST(TextureDecompression, PVRTCNeighbourhoodWrapsAround)
{
    // 8 x 8, 4 bpp: block (0, 0) red, the other three blue, modulation 0 (colour A only).
    std::vector<uint8_t> data(32);
    for (size_t b = 0; b < 4; ++b)
        PutPvrBlock(data, b, 0, b == 0 ? OpaqueA(31, 0, 0, false) : OpaqueA(0, 0, 15, false));
    const std::vector<uint8_t> out = Decode(kTexFormatPVRTC_RGB4, 8, 8, data);
    // (2, 2) is the centre of block (0, 0): pure red.
    const uint8_t centre[4] = {255, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 8, 2, 2), centre, 4));
    // (0, 0) blends with the last block column and row: 12 x blue + 4 x red in sixteenths.
    const uint8_t corner[4] = {63, 0, 191, 255};
    // The pixel is two steps from the block centre on both axes, so red keeps 1/2 * 1/2 = 4/16:
    // 255 * 4 / 16 gives 63, and blue gets 255 * 12 / 16 = 191. Clamping at the edge instead of
    // wrapping would leave pure red.
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 8, 0, 0), corner, 4));
    // (1, 1): 9 parts red, 7 blue.
    const uint8_t inner[4] = {143, 0, 111, 255};
    // One step from the centre on both axes leaves red 3/4 * 3/4 = 9/16, or 143, and blue 7/16, or
    // 111.
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 8, 1, 1), inner, 4));
    // (6, 6) is the centre of block (1, 1): pure blue.
    const uint8_t blue[4] = {0, 0, 255, 255};
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 8, 6, 6), blue, 4));
}

TEST(TextureDecompression, PVRTCTwiddledBlockOrder)
{
    // 16 x 8, 4 bpp: a 4 x 2 grid. Block (2, 0) sits at address 4 (one interleaved bit, then
    // the high bit of x).
    std::vector<uint8_t> data(64);
    // Just the block at address 4 is red. In plain row order that address would be block (0, 1),
    // so a decoder without the interleaving would put the red in the wrong place.
    for (size_t b = 0; b < 8; ++b)
        PutPvrBlock(data, b, 0, b == 4 ? OpaqueA(31, 0, 0, false) : OpaqueA(0, 31, 0, false));
    const std::vector<uint8_t> out = Decode(kTexFormatPVRTC_RGB4, 16, 8, data);
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    // The four pixels are block centres, where no neighbour blends in: (10, 2) belongs to block
    // (2, 0), (2, 2) to (0, 0), (10, 6) to (2, 1) and (14, 2) to (3, 0).
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 16, 10, 2), red, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 16, 2, 2), green, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 16, 10, 6), green, 4));
    EXPECT_EQ(0, std::memcmp(PixelAt(out, 16, 14, 2), green, 4));
}

TEST(TextureDecompression, BlockMoves)
{
    const std::vector<uint8_t> dxt1 = RandomBytes(8 * 4, 9); // 8 x 8: 2 x 2 blocks
    std::vector<uint8_t> dxt3(16 * 4 * 2, 0x11);              // 16 x 8 destination
    // The last argument is the destination's width in pixels, here twice that of the image, so
    // each row of blocks is followed by a gap. The return value points just past the last source
    // block read.
    const uint8_t* end = ExpandDXT1ToDXT3(dxt1.data(), 8, 8, dxt3.data(), 16);
    EXPECT_EQ(end, dxt1.data() + dxt1.size());
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 4; ++bx)
        {
            // A destination row is 4 blocks of 16 bytes, hence the step of 64. Columns 2 and 3 lie
            // outside the image and must keep their fill.
            const uint8_t* block = dxt3.data() + by * 64 + bx * 16;
            if (bx >= 2)
            {
                EXPECT_EQ(block[0], 0x11);
                continue;
            }
            // The first half of a DXT3 block is explicit alpha, 4 bits a pixel, so bytes of 0xFF
            // make it opaque. The second half is the DXT1 block, unchanged.
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(block[i], 0xFF);
            EXPECT_EQ(0, std::memcmp(block + 8, dxt1.data() + (by * 2 + bx) * 8, 8));
        }
    // The DXT3 blocks decode to the DXT1 colours with alpha 255 (four-colour blocks).
    std::vector<uint8_t> four = dxt1;
    // DXT1 switches to three colours when the first end point is not larger than the second, while
    // DXT3 always uses four. The end points, little-endian 16-bit values, are therefore put in
    // descending order, or the two decodes below would differ.
    for (int b = 0; b < 4; ++b)
        if (four[b * 8] + 256 * four[b * 8 + 1] <= four[b * 8 + 2] + 256 * four[b * 8 + 3])
        {
            std::swap(four[b * 8], four[b * 8 + 2]);
            std::swap(four[b * 8 + 1], four[b * 8 + 3]);
            if (four[b * 8] == four[b * 8 + 2] && four[b * 8 + 1] == four[b * 8 + 3])
                four[b * 8] ^= 1;
        }
    std::vector<uint8_t> expanded(16 * 4);
    ExpandDXT1ToDXT3(four.data(), 8, 8, expanded.data(), 8);
    EXPECT_EQ(Decode(kTexFormatDXT1, 8, 8, four), Decode(kTexFormatDXT3, 8, 8, expanded));
    std::vector<uint8_t> single(16, 0);
    ExpandDXT1ToDXT3(dxt1.data(), 4, 4, single.data(), 4);
    EXPECT_EQ(std::vector<uint8_t>(single.begin(), single.begin() + 8), std::vector<uint8_t>(8, 0xFF));

    // Copy with padding: 8 x 4 of ETC2 RGB (8-byte blocks) into 12 x 8, cleared.
    const std::vector<uint8_t> etc = RandomBytes(16, 12);
    // The destination is 3 x 2 blocks, 48 bytes. The two source blocks fill the first 16, and the
    // remaining 32 are the third column and the second row, which must be cleared.
    std::vector<uint8_t> padded(3 * 2 * 8, 0x77);
    ASSERT_TRUE(CopyCompressedImageWithPadding(kTexFormatETC2_RGB, etc.data(), 8, 4, padded.data(), 12, 8, true));
    EXPECT_EQ(0, std::memcmp(padded.data(), etc.data(), 16));
    EXPECT_EQ(std::vector<uint8_t>(padded.begin() + 16, padded.end()), std::vector<uint8_t>(32, 0));
    std::vector<uint8_t> kept(3 * 2 * 16, 0x77);
    ASSERT_TRUE(CopyCompressedImageWithPadding(kTexFormatDXT5, etc.data(), 4, 4, kept.data(), 12, 8, false));
    EXPECT_EQ(0, std::memcmp(kept.data(), etc.data(), 16));
    // With the last argument false, the space after the one copied block keeps its old content.
    EXPECT_EQ(kept[16], 0x77);
    // An 8 x 8 image does not fit a 4 x 4 destination, so the copy is refused.
    EXPECT_FALSE(CopyCompressedImageWithPadding(kTexFormatDXT5, etc.data(), 8, 8, kept.data(), 4, 4, true));
}
