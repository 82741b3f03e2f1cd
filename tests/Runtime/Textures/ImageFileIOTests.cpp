/*
 * Writes PNG files through WritePNGFile, has pngcheck judge them and reads them back through
 * ReadPNGFile, comparing every pixel. The reader returns RGBA rows in file order while images are
 * stored bottom-up, so the comparison flips the rows. The failing cases cover unsupported images,
 * paths that cannot be opened and damaged files, and look at the error text as well as the result.
 * Files go to a temporary folder and are removed at the end of a test that runs through.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Textures/ImageFileIO.h"
#include "Runtime/Textures/ImageReference.h"
#include "tests/Runtime/Textures/TextureTestSupport.h"
#include "tests/TestTempDir.h"

namespace image_file_io_tests
{
// The process id keeps test processes running side by side off each other's files. Within one
// process the same name gives the same path.
std::string TempPath(const std::string& name)
{
    return (TestProcessTempDir() / ("movra-png-" + std::to_string(getpid()) + "-" + name)).string();
}

// Returns only what the command prints to standard output; its exit status is dropped, and a pipe
// that cannot be opened gives an empty string. A caller that wants error text adds 2>&1 to the
// command.
std::string Run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[256];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}
}

TEST(ImageFileIO, WritesRgbAndRgbaThatPngcheckAcceptsAndReadsThemBack)
{
    for (int format : {kTexFormatRGB24, kTexFormatRGBA32})
    {
        const int bytes = format == kTexFormatRGB24 ? 3 : 4;
        std::vector<uint8_t> pixels(5 * 3 * bytes);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(i * 7);
        ImageReference image(5, 3, 5 * bytes, format, pixels.data());
        const std::string path = image_file_io_tests::TempPath("image.png");
        std::string error;
        ASSERT_TRUE(WritePNGFile(image, path, error)) << error;
        const std::string check = image_file_io_tests::Run("pngcheck '" + path + "' 2>&1");
        EXPECT_NE(check.find("OK: "), std::string::npos) << check;
        EXPECT_NE(check.find(format == kTexFormatRGB24 ? "(5x3, 24-bit RGB" : "(5x3, 32-bit RGB+alpha"),
                  std::string::npos)
            << check;
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        ASSERT_TRUE(ReadPNGFile(path, rgba, width, height, error)) << error;
        ASSERT_EQ(width, 5);
        ASSERT_EQ(height, 3);
        // Engine rows are bottom-up: the file's first row is the image's last.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                for (int k = 0; k < 4; ++k)
                {
                    // File row 0 is compared with image row 2, whose first pixel has index 10. An
                    // RGB image has no fourth byte, so for k = 3 the reader must supply 255.
                    const uint8_t want = k < bytes ? pixels[(size_t(2 - y) * 5 + x) * bytes + k] : 255;
                    ASSERT_EQ(rgba[(size_t(y) * 5 + x) * 4 + k], want) << x << "," << y << "," << k;
                }
        std::filesystem::remove(path);
    }
}

TEST(ImageFileIO, BadImagesAndFilesGiveErrors)
{
    std::string error;
    uint8_t pixel[4] = {};
    EXPECT_FALSE(WritePNGFile(ImageReference(1, 1, 1, kTexFormatAlpha8, pixel), "/tmp/x.png", error));
    EXPECT_EQ(error, "only RGB and RGBA images are written as PNG");
    EXPECT_FALSE(WritePNGFile(ImageReference(0, 1, 4, kTexFormatRGBA32, pixel), "/tmp/x.png", error));
    // The image itself is valid here, so the error has to come from opening the file.
    EXPECT_FALSE(WritePNGFile(ImageReference(1, 1, 4, kTexFormatRGBA32, pixel), "/nonexistent/dir/x.png", error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_FALSE(ReadPNGFile("/nonexistent.png", rgba, width, height, error));
    const std::string notPng = image_file_io_tests::TempPath("text.png");
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(notPng) << "hello, not a picture";
    EXPECT_FALSE(ReadPNGFile(notPng, rgba, width, height, error));
    EXPECT_NE(error.find("is not a PNG file"), std::string::npos);

    // A good file cut in half is reported, not crashed on.
    uint8_t pixels[16 * 16 * 4];
    // The i / 7 term keeps the bytes from simply repeating every 256, so the picture is not
    // trivial to compress.
    for (size_t i = 0; i < sizeof(pixels); ++i)
        pixels[i] = uint8_t(i * 31 + i / 7);
    const std::string good = image_file_io_tests::TempPath("good.png");
    ASSERT_TRUE(WritePNGFile(ImageReference(16, 16, 64, kTexFormatRGBA32, pixels), good, error));
    const auto size = std::filesystem::file_size(good);
    std::filesystem::resize_file(good, size / 2);
    EXPECT_FALSE(ReadPNGFile(good, rgba, width, height, error));
    EXPECT_EQ(error, good + ": the PNG data ends early");
    std::filesystem::remove(good);
    std::filesystem::remove(notPng);
}

TEST(ImageFileIO, AHugeDeclaredTextChunkIsRefusedWithoutAllocatingIt)
{
    const std::string path = image_file_io_tests::TempPath("huge-text.png");
    {
        // The block ends the vector's life and closes the file before the memory baseline is
        // taken.
        const std::vector<uint8_t> png = texturetest::PngWithHugeTextChunk();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                    static_cast<std::streamsize>(png.size()));
    }
    const long before = texturetest::PeakResidentKiB();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    std::string error;
    EXPECT_FALSE(ReadPNGFile(path, rgba, width, height, error));
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // message begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    EXPECT_LT(texturetest::PeakResidentKiB() - before, 256 * 1024);
    std::filesystem::remove(path);
}
