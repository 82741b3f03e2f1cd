#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Textures/ImageReference.h"

TEST(ImageReference, LevelSizes)
{
    const struct
    {
        int width, height, format;
        size_t bytes;
    } cases[] = {
        {4, 4, kTexFormatRGBA32, 64},    {3, 5, kTexFormatRGB24, 45},     {1, 1, kTexFormatDXT1, 8},
        {5, 5, kTexFormatDXT5, 64},      {8, 8, kTexFormatETC_RGB4, 32},  {4, 4, kTexFormatPVRTC_RGB2, 32},
        {4, 4, kTexFormatPVRTC_RGBA4, 32}, {2, 2, kTexFormatRGB565, 8},   {0, 4, kTexFormatRGBA32, 0},
        {4, 4, 99, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes) << c.format;
}

TEST(ImageReference, BlitConvertsAndClips)
{
    const uint8_t argb[4 * 2] = {255, 10, 20, 30, 128, 40, 50, 60};
    ImageReference source(2, 1, 8, kTexFormatARGB32, const_cast<uint8_t*>(argb));
    std::vector<uint8_t> memory(4 * 4 + 8, 0xEE);
    ImageReference destination(2, 2, 8, kTexFormatRGBA32, memory.data() + 4);
    EXPECT_TRUE(BlitImageAt(destination, 1, 1, source)); // only the first pixel fits
    EXPECT_EQ(destination.GetRowPtr(1)[4], 10);
    EXPECT_EQ(destination.GetRowPtr(1)[7], 255);
    EXPECT_EQ(memory[0], 0xEE);
    EXPECT_EQ(memory[memory.size() - 1], 0xEE);
    EXPECT_EQ(destination.GetRowPtr(0)[0], 0xEE);
    ImageReference compressed(4, 4, 0, kTexFormatDXT1, memory.data());
    EXPECT_FALSE(destination.BlitImage(compressed));
}

TEST(ImageReference, DecodersCheckTheirInput)
{
    // A DXT1 block: red and blue end points, all texels index 0 (red).
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    std::vector<uint8_t> rgba(4 * 4 * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatDXT1, 4, 4, block, sizeof(block), 4, 4, rgba.data()));
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT5, 4, 4, block, sizeof(block), 4, 4, rgba.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatDXT1, 8, 4, block, sizeof(block), 4, 4, rgba.data()));
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatATC_RGB4, 4, 4, block, sizeof(block), 4, 4, rgba.data()));
}
