// PNG and JPEG decoding into a texture's storage against each library's own plain decode of
// the same 1024 x 1024 file.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/ImageDecoding.h"

namespace
{
// Encodes one generated picture to PNG and to JPEG, then times decoding each file in two ways. The
// engine path passes the bytes to LoadImageIntoTexture, which writes into a small in-memory
// target. The library path calls libpng or libjpeg directly and decodes into a plain vector. The
// picture and both files are function-local statics made on first use, before any timed loop, so
// both decoders of a format read identical bytes.
const int kSide = 1024;

// Stands in for a texture with an Image as its storage. It has a single level, so the mipmap
// argument of InitTexture is ignored.
class BenchTexture : public ImageDecodeTarget
{
public:
    Image image;
    int GetDataWidth() const override { return image.GetWidth(); }
    int GetDataHeight() const override { return image.GetHeight(); }
    int GetTextureFormat() const override { return image.GetFormat(); }
    bool HasMipMap() const override { return false; }
    bool InitTexture(int width, int height, int format, bool, int) override
    {
        // Replaces the old storage on every call; an image without data is reported as failure.
        image = Image(width, height, format);
        return image.GetImageData() != nullptr;
    }
    bool GetImageReference(ImageReference& out, int, int) override
    {
        out = image;
        return image.GetImageData() != nullptr;
    }
};

// A picture with smooth areas and detail, as textures have.
const Image& Picture()
{
    static Image picture(kSide, kSide, kTexFormatRGBA32);
    static bool made = false;
    if (!made)
    {
        made = true;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // The row pointer comes from the image, so the loop makes no assumption about the
                // bytes between rows.
                uint8_t* p = picture.GetRowPtr(y) + x * 4;
                // x / 4 spreads 0 to 1,023 over 0 to 255, a smooth ramp across the width; green
                // does the same down the height.
                p[0] = static_cast<uint8_t>(x / 4);
                p[1] = static_cast<uint8_t>(y / 4);
                // Bit 4 of x ^ y flips every 16 pixels, which makes a checkerboard of 16 x 16
                // squares: (16, 0) gives 200, (16, 16) gives 40.
                p[2] = static_cast<uint8_t>(((x ^ y) & 16) != 0 ? 200 : 40);
                p[3] = 255;
            }
    }
    return picture;
}

const DynamicByteArray& PngFile()
{
    static DynamicByteArray bytes;
    // Encodes only while the array is empty, so after one success each call returns the same
    // bytes.
    if (bytes.empty())
        ConvertImageToPNGBuffer(Picture(), bytes);
    return bytes;
}

const DynamicByteArray& JpegFile()
{
    static DynamicByteArray bytes;
    if (bytes.empty())
        ConvertImageToJPGBuffer(Picture(), bytes, 85);
    return bytes;
}

void BM_LoadImagePNG(benchmark::State& state)
{
    const DynamicByteArray& file = PngFile();
    // One target serves all iterations, as one pixel buffer does in the library benchmark.
    BenchTexture texture;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageIntoTexture(texture, file.data(), file.size(), 0));
}
BENCHMARK(BM_LoadImagePNG);

void BM_LibpngDecodePNG(benchmark::State& state)
{
    const DynamicByteArray& file = PngFile();
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : state)
    {
        png_image image;
        // libpng's simplified API requires a zeroed structure with its version set before reading
        // begins.
        memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Set between begin and finish: begin fills in the file's own format, and finish converts
        // to the one found here. ARGB takes 4 bytes a pixel, which the buffer is sized for, and a
        // row stride of 0 means tightly packed rows.
        image.format = PNG_FORMAT_ARGB;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibpngDecodePNG);

void BM_LoadImageJPEG(benchmark::State& state)
{
    const DynamicByteArray& file = JpegFile();
    BenchTexture texture;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadImageIntoTexture(texture, file.data(), file.size(), 0));
}
BENCHMARK(BM_LoadImageJPEG);

void BM_LibjpegDecodeJPEG(benchmark::State& state)
{
    const DynamicByteArray& file = JpegFile();
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager has to be in place before the decompressor is created, since creation
        // can already report errors. The standard one ends the process on a fatal error.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // output_scanline advances as rows are read, so the row address is worked out again
            // before each call. Colour JPEGs come out as RGB by default, hence 3 bytes a pixel.
            JSAMPROW row = pixels.data() + static_cast<size_t>(info.output_scanline) * kSide * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibjpegDecodeJPEG);
}

BENCHMARK_MAIN();
