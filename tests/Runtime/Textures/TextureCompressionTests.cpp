// DXT encoding of loaded images: every level decodes back to the mip chain it was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include <squish.h>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/TextureCompression.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// A diagonal ramp: red up, green down (and alpha up), so each block's colours lie on the one
// line DXT can hold, and any level placed at the wrong offset or taken from the wrong level is
// far off.
Image RampImage(int width, int height, bool alpha)
{
    Image image(width, height, kTexFormatRGBA32);
    const int span = std::max(1, width + height - 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = static_cast<uint8_t>(40 + 170 * (x + y) / span);
            p[1] = static_cast<uint8_t>(200 - 150 * (x + y) / span);
            p[2] = 90;
            p[3] = alpha ? static_cast<uint8_t>(255 * (x + y) / span) : 255;
        }
    return image;
}

struct ChannelError
{
    int largest = 0;
    double mean = 0.0;
};

ChannelError CompareChannels(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    ChannelError e;
    for (size_t i = 0; i < bytes; ++i)
    {
        const int d = std::abs(int(a[i]) - int(b[i]));
        e.largest = std::max(e.largest, d);
        e.mean += d;
    }
    e.mean /= static_cast<double>(bytes);
    return e;
}
} // namespace

TEST(TextureCompression, EveryLevelDecodesBackToItsMipLevel)
{
    struct Case
    {
        int format;
        int width, height;
        bool mipMaps, alpha;
    } cases[] = {
        {kTexFormatDXT1, 13, 7, true, false}, // sizes off the block grid, down to 1 x 1
        {kTexFormatDXT5, 16, 16, true, true},
        {kTexFormatDXT3, 5, 3, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const Image source = RampImage(c.width, c.height, c.alpha);
        const int levels = c.mipMaps ? CalculateMipMapCount3D(c.width, c.height, 1) : 1;
        std::vector<uint8_t> reference(CalculateMipChainSize(c.width, c.height, kTexFormatRGBA32, levels));
        std::copy(source.GetImageData(), source.GetImageData() + c.width * c.height * 4, reference.begin());
        if (levels > 1)
            GenerateMipChain(reference.data(), c.width, c.height, 1, kTexFormatRGBA32);

        std::vector<uint8_t> blocks(CalculateMipChainSize(c.width, c.height, c.format, levels));
        ASSERT_TRUE(CompressImageToDXT(source, c.format, c.mipMaps, blocks.data(), blocks.size()));
        size_t from = 0, at = 0;
        for (int level = 0; level < levels; ++level)
        {
            SCOPED_TRACE(level);
            const int w = std::max(1, c.width >> level), h = std::max(1, c.height >> level);
            const size_t size = CalculateImageSize(w, h, c.format);
            std::vector<uint8_t> decoded(static_cast<size_t>(w) * h * 4, 0);
            ASSERT_TRUE(DecompressNativeTextureFormatFromBuffer(c.format, w, h, TextureDataBuffer{blocks.data() + at, size},
                                                                w, h, decoded.data()));
            // DXT keeps 5-6-5 end points and four steps between them; small levels span the whole
            // ramp within one block.
            const ChannelError e = CompareChannels(decoded.data(), reference.data() + from, decoded.size());
            EXPECT_LE(e.largest, 32);
            EXPECT_LE(e.mean, 8.0);
            from += decoded.size();
            at += size;
        }
        EXPECT_EQ(at, blocks.size());
    }
}

TEST(TextureCompression, WrongFormatsSourcesAndSizesWriteNothing)
{
    const Image source = RampImage(8, 8, false);
    const size_t dxt1 = CalculateImageSize(8, 8, kTexFormatDXT1);
    std::vector<uint8_t> out(64, 0xAB);
    EXPECT_FALSE(CompressImageToDXT(source, kTexFormatETC_RGB4, false, out.data(), dxt1));
    EXPECT_FALSE(CompressImageToDXT(source, kTexFormatRGBA32, false, out.data(), dxt1));
    EXPECT_FALSE(CompressImageToDXT(source, kTexFormatDXT1, false, out.data(), dxt1 - 1));
    // With mip maps the levels below take room too.
    EXPECT_FALSE(CompressImageToDXT(source, kTexFormatDXT1, true, out.data(), dxt1));
    const Image argb(8, 8, kTexFormatARGB32);
    EXPECT_FALSE(CompressImageToDXT(argb, kTexFormatDXT1, false, out.data(), dxt1));
    EXPECT_FALSE(CompressImageToDXT(Image(), kTexFormatDXT1, false, out.data(), dxt1));
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xAB));
    EXPECT_TRUE(IsDXTCompressibleFormat(kTexFormatDXT3));
    EXPECT_FALSE(IsDXTCompressibleFormat(kTexFormatPVRTC_RGB4));
}

// The blocks are the library's own whole-image encoding, byte for byte, also for levels off
// the block grid and for noise, where the fit has real choices to make.
TEST(TextureCompression, BlocksMatchTheLibrarysWholeImageEncoding)
{
    struct Case
    {
        int format, flags;
        int width, height;
    } cases[] = {
        {kTexFormatDXT1, squish::kDxt1, 13, 7}, {kTexFormatDXT3, squish::kDxt3, 5, 3},
        {kTexFormatDXT5, squish::kDxt5, 32, 32}, {kTexFormatDXT5, squish::kDxt5, 1, 6},
        {kTexFormatDXT1, squish::kDxt1, 2, 2},
    };
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        Image source(c.width, c.height, kTexFormatRGBA32);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width * 4; ++x)
                source.GetRowPtr(y)[x] = static_cast<uint8_t>(random());
        std::vector<uint8_t> ours(CalculateImageSize(c.width, c.height, c.format), 0);
        ASSERT_TRUE(CompressImageToDXT(source, c.format, false, ours.data(), ours.size()));
        std::vector<uint8_t> tight(static_cast<size_t>(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            std::copy_n(source.GetRowPtr(y), c.width * 4, tight.data() + static_cast<size_t>(y) * c.width * 4);
        std::vector<uint8_t> library(ours.size(), 0);
        squish::CompressImage(tight.data(), c.width, c.height, library.data(), c.flags);
        EXPECT_EQ(ours, library);
    }
}
