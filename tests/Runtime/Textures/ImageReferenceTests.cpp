/*
 * Checks the CPU-side image types: a view onto memory owned elsewhere, an image that owns its
 * block, and the pixel format descriptions used for blitting. The tests share no state and need no
 * graphics device. The rule running through them is that a null data pointer marks an image
 * without usable pixels, while its format stays readable. Most checks are small tables or sizes
 * worked out by hand, so a change in layout or rounding shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/ImageReference.h"

// A view drops its pointer when the size is not positive, the pointer is null, or the format is
// one it cannot address pixel by pixel, such as DXT1. Construction itself does not fail, so
// callers have to test the data pointer.
TEST(ImageReference, ConstructionKeepsDataOnlyForImages)
{
    uint8_t memory[16 * 16 * 4] = {};
    const struct
    {
        int width, height, format;
        void* data;
        bool kept;
    } cases[] = {
        {16, 16, kTexFormatDXT1, memory, false}, {0, 16, kTexFormatARGB32, memory, false},
        {16, 16, kTexFormatARGB32, nullptr, false}, {16, -1, kTexFormatARGB32, memory, false},
        {4, 4, 0, memory, false},                {4, 4, kTexFormatR16, memory, false},
        {4, 4, 15, memory, false},               {4, 4, kTexFormatRGBAHalf, memory, true},
        {4, 4, kTexFormatBGRA32, memory, true},  {1, 1, kTexFormatAlpha8, memory, true},
    };
    for (const auto& c : cases)
    {
        const ImageReference view(c.width, c.height, c.width * 4, c.format, c.data);
        EXPECT_EQ(view.GetImageData() != nullptr, c.kept) << c.format << " " << c.width << "x" << c.height;
        // The format is kept even when the data was refused.
        EXPECT_EQ(view.GetFormat(), c.format);
    }
}

// A negative origin moves to 0 without shrinking the requested size: x = -5 with width 10 still
// gives width 10 at offset 0. The far edge is then cut to the view, so x = 95 with width 10 leaves
// 5.
TEST(ImageReference, Clipping)
{
    std::vector<uint8_t> memory(100 * 100 * 4);
    const ImageReference view(100, 100, 400, kTexFormatARGB32, memory.data());
    const struct
    {
        int x, y, w, h;
        int width, height;
        // An empty result has no data, so -1 cannot clash with a real offset. The huge case starts
        // at 1 * 400 + 1 * 4 = 404 and leaves 100 - 1 = 99 each way; computing x + w in int would
        // overflow there.
        ptrdiff_t offset; // bytes from the view's data, -1 for no data
    } cases[] = {
        {-5, 0, 10, 10, 10, 10, 0},   {95, 95, 10, 10, 5, 5, 95 * 400 + 95 * 4},
        {100, 0, 10, 10, 0, 10, -1},  {10, 20, 30, 40, 30, 40, 20 * 400 + 10 * 4},
        {0, -3, 0, 5, 0, 5, -1},      {50, 50, -5, 10, 0, 10, -1},
        {1, 1, 0x7FFFFFFF, 0x7FFFFFFF, 99, 99, 404},
    };
    for (const auto& c : cases)
    {
        const ImageReference clipped = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clipped.GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(clipped.GetHeight(), c.height) << c.x << "," << c.y;
        // Clipping keeps the parent's row stride, because the clipped rows still lie 400 bytes
        // apart in the same memory.
        EXPECT_EQ(clipped.GetRowBytes(), 400);
        EXPECT_EQ(clipped.GetFormat(), kTexFormatARGB32);
        if (c.offset < 0)
            EXPECT_EQ(clipped.GetImageData(), nullptr);
        else
            EXPECT_EQ(clipped.GetImageData(), memory.data() + c.offset);
    }
    // Clipping a view that is already empty must not take on the requested size of 5.
    const ImageReference empty = ImageReference(0, 0, 0, kTexFormatRGB24, nullptr).ClipImage(0, 0, 5, 5);
    EXPECT_EQ(empty.GetWidth(), 0);
    EXPECT_EQ(empty.GetRowBytes(), 0);
    EXPECT_EQ(empty.GetFormat(), kTexFormatRGB24);
}

TEST(ImageReference, ImageStorage)
{
    Image image(4, 4, kTexFormatARGB32);
    ASSERT_NE(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetRowBytes(), 16);
    // The block starts on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.GetImageData()) % 16, 0u);
    // The 16 spare bytes past the last row belong to the block.
    std::memset(image.GetImageData(), 0xAB, 4 * 16 + 16);

    Image compressed(4, 4, kTexFormatDXT5);
    EXPECT_EQ(compressed.GetImageData(), nullptr);

    Image big(8, 8, kTexFormatARGB32);
    uint8_t* block = big.GetImageData();
    // Both sizes are the pixel bytes plus 4: 8 * 8 * 4 + 4 = 260 and 4 * 4 * 4 + 4 = 68. The old
    // block is large enough, so only the shape changes.
    big.ReshapeStorage(4, 4, kTexFormatARGB32, false); // 260 >= 68: kept
    EXPECT_EQ(big.GetImageData(), block);
    EXPECT_EQ(big.GetRowBytes(), 16);
    Image exact(8, 8, kTexFormatARGB32);
    block = exact.GetImageData();
    // With the last argument true the address is not compared, since an allocator may return the
    // same one again. The write below checks that the spare bytes still exist.
    exact.ReshapeStorage(4, 4, kTexFormatARGB32, true);
    EXPECT_NE(exact.GetImageData(), nullptr);
    std::memset(exact.GetImageData(), 0, 4 * 16 + 16);
    // Reshaping to a compressed format leaves the image without pixels.
    exact.ReshapeStorage(4, 4, kTexFormatDXT1, true);
    EXPECT_EQ(exact.GetImageData(), nullptr);

    // Moving hands over the block and leaves the source with null, so only one image owns it.
    Image moved(std::move(big));
    EXPECT_EQ(big.GetImageData(), nullptr);
    EXPECT_NE(moved.GetImageData(), nullptr);
}

TEST(ImageReference, Reformat)
{
    Image image(2, 1, kTexFormatARGB32);
    const uint8_t argb[8] = {255, 10, 20, 30, 128, 40, 50, 60};
    std::memcpy(image.GetImageData(), argb, 8);
    // The same size with another format reorders the channels: A, R, G, B = 255, 10, 20, 30
    // becomes R, G, B, A = 10, 20, 30, 255.
    image.Reformat(2, 1, kTexFormatRGBA32, ImageBlitMode::Copy);
    ASSERT_NE(image.GetImageData(), nullptr);
    const uint8_t rgba[8] = {10, 20, 30, 255, 40, 50, 60, 128};
    EXPECT_EQ(std::memcmp(image.GetImageData(), rgba, 8), 0);
    image.Reformat(4, 2, kTexFormatRGBA32, ImageBlitMode::NearestScale);
    EXPECT_EQ(image.GetWidth(), 4);
    // Byte 12 is the red of pixel 3. Nearest scaling from width 2 to 4 takes it from source pixel
    // 3 * 2 / 4 = 1, whose red is 40, and row 1 repeats the only source row.
    EXPECT_EQ(image.GetRowPtr(1)[12], 40);
    image.Reformat(4, 4, kTexFormatDXT1, ImageBlitMode::Copy);
    EXPECT_EQ(image.GetImageData(), nullptr);
    EXPECT_EQ(image.GetFormat(), kTexFormatDXT1);
}

TEST(ImageReference, Descriptions)
{
    uint8_t top, bits;
    // 0x7E0 covers bits 5 to 10, so the highest is 10 and the count is 6.
    GetMaskBitRange(0x7E0, top, bits);
    EXPECT_EQ(top, 10);
    EXPECT_EQ(bits, 6);
    GetMaskBitRange(0, top, bits);
    // An empty mask has no top bit, and 255 stands for that.
    EXPECT_EQ(top, 255);
    EXPECT_EQ(bits, 0);
    GetMaskBitRange(0xFF000000u, top, bits);
    EXPECT_EQ(top, 31);
    EXPECT_EQ(bits, 8);

    const PixelFormatDescription none;
    EXPECT_TRUE(GetPixelFormatDescription(9) == none);
    EXPECT_TRUE(GetPixelFormatDescription(0) == none);
    EXPECT_EQ(GetPixelFormatDescription(9).flags, 0u);

    PixelFormatDescription a = GetPixelFormatDescription(kTexFormatRGB565), b = a;
    // Equality ignores the derived topBit and bitCount arrays, so changing them leaves the
    // descriptions equal.
    b.topBit[0] = 3;
    b.bitCount[2] = 1;
    EXPECT_TRUE(a == b);
    // The low bits of the flags hold the bits per pixel: 0x10 = 16 here, 8 for Alpha8 and 64 for
    // RGBAHalf below.
    EXPECT_EQ(a.flags, 0x90000010u);

    const PixelFormatDescription alpha = GetPixelFormatDescription(kTexFormatAlpha8);
    EXPECT_EQ(alpha.flags, 0x88000008u);
    EXPECT_EQ(alpha.alphaMask, 0xFFu);
    EXPECT_EQ(alpha.blueMask, 0u);
    // A channel the format lacks has top bit 0 in the description, not the 255 that
    // GetMaskBitRange gives for an empty mask.
    EXPECT_EQ(alpha.topBit[kChannelRed], 0);
    EXPECT_EQ(alpha.topBit[kChannelAlpha], 7);

    const PixelFormatDescription argbf = GetPixelFormatDescription(kTexFormatARGBFloat);
    EXPECT_EQ(argbf.GetBytesPerPixel(), 16);
    // For float formats the masks number whole channels instead of bits in a pixel: alpha is bit 0
    // and blue bit 3, following the A, R, G, B order.
    EXPECT_EQ(argbf.alphaMask, 1u);
    EXPECT_EQ(argbf.topBit[kChannelBlue], 3);
    EXPECT_EQ(argbf.bitCount[kChannelBlue], 1);
    EXPECT_EQ(GetPixelFormatDescription(kTexFormatRGBAHalf).flags, 64u | kPixelFormatFloat16 | kPixelFormatColor);

    // The address 16 is only a non-null value, so that the null check after Reset proves
    // something.
    BlitSurface s(4, 4, 16, GetPixelFormatDescription(kTexFormatRGBA32), reinterpret_cast<void*>(16));
    s.Reset();
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.format.flags, 0u);

    // 16 + 4 + 1 = 21 pixels of 4 bytes make 84.
    EXPECT_EQ(CalculateFullMipChainSize(4, 4, kTexFormatARGB32), 84u);
    // The levels are 8x2, 4x1, 2x1 and 1x1: a side that reaches 1 stays there.
    EXPECT_EQ(CalculateFullMipChainSize(8, 2, kTexFormatAlpha8), 16u + 4 + 2 + 1);
}
