#include <gtest/gtest.h>

#include "Runtime/Textures/TextureFormat.h"

TEST(TextureFormat, ImageSizes)
{
    const struct
    {
        int width, height, format;
        size_t bytes;
    } cases[] = {
        {1, 1, kTexFormatDXT1, 8},           {1, 1, kTexFormatDXT5, 16},         {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGB4, 32},    {1, 1, kTexFormatETC1_RGB4, 8},     {1, 1, kTexFormatETC2_RGBA8, 16},
        {1, 1, kTexFormatASTC_12x12, 16},    {1, 1, kTexFormatARGB32, 4},        {1, 1, 39, 0},
        {1, 1, 15, 0},                       {5, 5, kTexFormatDXT1, 32},         {5, 5, kTexFormatETC1_RGB4, 13},
        {6, 6, kTexFormatETC1_RGB4, 18},     {6, 6, kTexFormatETC2_RGBA8, 36},   {4, 4, kTexFormatPVRTC_RGB2, 32},
        {32, 8, kTexFormatPVRTC_RGBA2, 64},  {13, 13, kTexFormatASTC_5x5, 144},  {13, 7, kTexFormatASTC_6x6_ALT, 96},
        {3, 5, kTexFormatRGB24, 45},         {2, 2, kTexFormatRGBAHalf, 32},     {2, 2, kTexFormatARGBFloat, 64},
        {2, 2, kTexFormatR16, 8},            {4, 4, kTexFormatATC_RGBA8, 16},    {0, 4, kTexFormatRGBA32, 0},
        {4, -1, kTexFormatDXT1, 0},          {4, 4, 99, 0},
        // ETC and EAC clamp each side to 4 and count bits, without rounding to whole blocks.
        {6, 2, kTexFormatEAC_R, 12},         {9, 4, kTexFormatEAC_RG, 36},       {2, 7, kTexFormatETC2_RGBA1, 14},
        {8, 8, kTexFormatETC2_RGB, 32},      {8, 8, kTexFormatEAC_RG_SIGNED, 64},
        // A side of 0 still takes the formats' minimum footprint.
        {0, 0, kTexFormatPVRTC_RGB2, 32},    {0, 0, kTexFormatPVRTC_RGBA4, 32},  {0, 0, kTexFormatETC1_RGB4, 8},
        {0, 0, kTexFormatDXT5, 0},           {0, 3, kTexFormatASTC_4x4, 0},
        // Sizes near the 32-bit limit do not wrap.
        {0x7FFFFFFF, 4, kTexFormatDXT1, size_t(0x20000000) * 8}, {0x7FFFFFFF, 1, kTexFormatARGB32, size_t(0x7FFFFFFF) * 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
    EXPECT_EQ(CalculateUploadImageSize(2, 2, kTexFormatRGB24), 16u);
    EXPECT_EQ(CalculateUploadImageSize(2, 2, kTexFormatBGR24), 16u);
    EXPECT_EQ(CalculateImageSize(2, 2, kTexFormatRGB24), 12u);
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatARGB32, 3), 84u);
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatARGB32, 0), 0u);
    EXPECT_EQ(CalculateMipChainSize(4, 4, kTexFormatARGB32, -2), 0u);
    EXPECT_EQ(CalculateMipChainSize(0, 4, kTexFormatARGB32, 3), 0u);
    // Block formats: every level is at least one block.
    EXPECT_EQ(CalculateMipChainSize(8, 8, kTexFormatDXT1, 4), 32u + 8 + 8 + 8);
    // Non-square: the short side stops at 1.
    EXPECT_EQ(CalculateMipChainSize(4, 1, kTexFormatAlpha8, 3), 4u + 2 + 1);
    // The offset of level k is the chain size of k levels; levels past 32 are 1 x 1.
    EXPECT_EQ(CalculateMipChainSize(1, 1, kTexFormatRGBA32, 40), 160u);

    const struct
    {
        int w, h, d, levels;
    } counts[] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {1024, 1, 1, 11}, {3, 5, 2, 3}, {256, 64, 1, 9}, {300, 1, 1, 9},
                  {1, 1, 4096, 13}, {0x7FFFFFFF, 1, 1, 31}};
    for (const auto& c : counts)
        EXPECT_EQ(CalculateMipMapCount3D(c.w, c.h, c.d), c.levels) << c.w << " " << c.h << " " << c.d;
}

TEST(TextureFormat, TableAndPredicates)
{
    for (int f = -1; f <= 61; ++f)
    {
        const bool valid = (f >= 1 && f <= 14) || f == 17 || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
        EXPECT_EQ(IsValidTextureFormat(f), valid) << f;
        const bool compressed = (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
        EXPECT_EQ(IsCompressedTextureFormat(f), compressed) << f;
        if (compressed)
        {
            EXPECT_EQ(GetBytesPerPixel(f), 0) << f;
        }
    }
    const int bpp[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {6, 16}, {7, 2}, {8, 3}, {9, 2}, {13, 2}, {14, 4},
                          {15, 0}, {17, 8}, {0, 0}, {60, 0}, {-3, 0}};
    for (const auto& b : bpp)
        EXPECT_EQ(GetBytesPerPixel(b[0]), b[1]) << b[0];
    EXPECT_EQ(GetRowBytes(5, kTexFormatRGB24), 15u);
    EXPECT_EQ(GetImagePadding(), 16);

    const int blocks[][3] = {{10, 4, 4}, {34, 4, 4}, {36, 4, 4}, {41, 4, 4}, {47, 4, 4}, {30, 1, 16}, {31, 1, 16},
                             {32, 1, 8},  {33, 1, 8}, {48, 1, 1}, {59, 1, 1}, {5, 1, 1}};
    for (const auto& b : blocks)
    {
        EXPECT_EQ(GetTextureFormatBlockSize(b[0]), b[1]) << b[0];
        EXPECT_EQ(GetTextureFormatMinimumSize(b[0]), b[2]) << b[0];
    }
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_TRUE(IsValidTextureFormat(38));
    EXPECT_EQ(CalculateImageSize(64, 64, 38), 0u);

    EXPECT_STREQ(GetTextureFormatFamilyName(11), "DXT");
    EXPECT_STREQ(GetTextureFormatFamilyName(31), "PVRTC");
    EXPECT_STREQ(GetTextureFormatFamilyName(34), "ETC1");
    EXPECT_STREQ(GetTextureFormatFamilyName(36), "ATC");
    EXPECT_STREQ(GetTextureFormatFamilyName(43), "EAC");
    EXPECT_STREQ(GetTextureFormatFamilyName(46), "ETC2");
    EXPECT_STREQ(GetTextureFormatFamilyName(48), "UNKNOWN");

    for (int f = 0; f < 17; ++f)
    {
        EXPECT_EQ(IsDepthRenderTextureFormat(f), f == 1 || f == 3) << f;
        EXPECT_EQ(IsRenderTextureFormatFilterRestricted(f), f == 1 || f == 2 || f == 3 || f == 13 || f == 15) << f;
    }
}
