/*
 * Checks a rendered frame against a stored PNG and leaves evidence when they differ. MatchesFile
 * drives the rest: it rewrites the stored picture when asked, loads it with ReadPng, judges it
 * with Compare and, on a mismatch, saves the frame and a DifferenceImage through WritePng. Images
 * are tightly packed RGBA rows from the top, four bytes a pixel, and the index arithmetic depends
 * on that. Failures come back as false with a text.
 */
#include "tests/Classes/GoldenImage.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstdio>

namespace golden
{
bool ReadPng(const std::string& path, Image& out, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
    {
        error = path + ": " + image.message;
        return false;
    }
    // Set between the two libpng calls: the first fills in the file's own format, and both
    // PNG_IMAGE_SIZE and the conversion on reading follow this field.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const Image& source, std::string& error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(source.width);
    image.height = static_cast<png_uint_32>(source.height);
    image.format = PNG_FORMAT_RGBA;
    // The row stride of 0 means packed rows, so source.rgba must hold width * height * 4 bytes;
    // libpng is given no length to check.
    if (!png_image_write_to_file(&image, path.c_str(), 0, source.rgba.data(), 0, nullptr))
    {
        error = path + ": " + image.message;
        return false;
    }
    return true;
}

Comparison Compare(const Image& frame, const Image& golden)
{
    Comparison result;
    // Two empty images count as different sizes, so a frame that was never captured cannot pass.
    result.sameSize = frame.width == golden.width && frame.height == golden.height &&
                      frame.rgba.size() == golden.rgba.size() && !frame.rgba.empty();
    if (!result.sameSize)
        return result;
    for (size_t i = 0; i < frame.rgba.size(); ++i)
        if (std::abs(static_cast<int>(frame.rgba[i]) - static_cast<int>(golden.rgba[i])) > 8)
            ++result.valuesOverLimit;
    result.shareOverLimit = static_cast<double>(result.valuesOverLimit) / static_cast<double>(frame.rgba.size());
    // Tiles catch a small, strong change that the share dilutes. In a 320 x 200 frame, one tile
    // with its three colours off by 50 is 768 of 256000 values, 0.3 %, yet its mean is off by 50.
    for (int ty = 0; ty < frame.height; ty += 16)
        for (int tx = 0; tx < frame.width; tx += 16)
        {
            // Edge tiles shrink: at a width of 40 the tile at 32 is 8 wide, and the mean is
            // divided by that smaller area.
            const int w = std::min(16, frame.width - tx);
            const int h = std::min(16, frame.height - ty);
            for (int c = 0; c < 4; ++c)
            {
                int64_t a = 0;
                int64_t b = 0;
                for (int y = ty; y < ty + h; ++y)
                    for (int x = tx; x < tx + w; ++x)
                    {
                        const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c);
                        a += frame.rgba[at];
                        b += golden.rgba[at];
                    }
                // The sums keep their sign, so +10 and -10 within a tile cancel; noise passes here
                // while an even shift does not.
                const double difference = std::fabs(static_cast<double>(a - b)) / static_cast<double>(w * h);
                result.worstTileMean = std::max(result.worstTileMean, difference);
            }
        }
    result.passed = result.shareOverLimit <= 0.005 && result.worstTileMean <= 12.0;
    return result;
}

Image DifferenceImage(const Image& frame, const Image& golden)
{
    Image out;
    out.width = frame.width;
    out.height = frame.height;
    out.rgba.assign(frame.rgba.size(), 255);
    // Without matching buffers there is nothing to pair up, and the picture stays plain opaque
    // white.
    if (frame.rgba.size() != golden.rgba.size())
        return out;
    for (size_t i = 0; i < frame.rgba.size(); ++i)
    {
        if (i % 4 == 3)
            continue;
        // A difference of 10 shows as 40; from 64 upwards it is cut to 255 instead of wrapping in
        // the byte.
        const int d = std::abs(static_cast<int>(frame.rgba[i]) - static_cast<int>(golden.rgba[i])) * 4;
        out.rgba[i] = static_cast<uint8_t>(std::min(d, 255));
    }
    return out;
}

Image Crop(const Image& image, int x, int y, int width, int height)
{
    Image out;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > image.width || y + height > image.height)
        return out;
    out.width = width;
    out.height = height;
    out.rgba.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int row = 0; row < height; ++row)
    {
        // For a 100 wide image and a corner at (3, 2), the first row starts at byte (2 * 100 + 3)
        // * 4 = 812.
        const auto from = image.rgba.begin() + (static_cast<ptrdiff_t>(y + row) * image.width + x) * 4;
        out.rgba.insert(out.rgba.end(), from, from + static_cast<ptrdiff_t>(width) * 4);
    }
    return out;
}
bool MatchesFile(const Image& image, const std::string& goldenPath, const std::string& keptFolder,
                 std::string& message)
{
    std::string error;
    // Any value counts as set, even 0. The written file is then read back and compared like any
    // other.
    if (std::getenv("MOVRA_UPDATE_GOLDEN") != nullptr)
    {
        std::filesystem::create_directories(std::filesystem::path(goldenPath).parent_path());
        if (!WritePng(goldenPath, image, error))
        {
            message = error;
            return false;
        }
    }
    Image reference;
    if (!ReadPng(goldenPath, reference, error))
    {
        message = error + " (MOVRA_UPDATE_GOLDEN=1 writes it)";
        return false;
    }
    const Comparison result = Compare(image, reference);
    if (result.passed)
        return true;
    // Only the file name is kept, so stored pictures of the same name in different folders
    // overwrite each other in keptFolder.
    const std::filesystem::path name = std::filesystem::path(goldenPath).filename();
    std::filesystem::create_directories(keptFolder);
    WritePng((std::filesystem::path(keptFolder) / name).string(), image, error);
    // title.png gets title-diff.png beside it, but only when both images have the same size.
    if (result.sameSize)
        WritePng((std::filesystem::path(keptFolder) / name.stem()).string() + "-diff.png", DifferenceImage(image, reference),
                 error);
    char text[160];
    std::snprintf(text, sizeof text, "%.3f %% of the channel values differ by more than 8, the worst tile's mean by %.1f",
                  100.0 * result.shareOverLimit, result.worstTileMean);
    message = name.string() + ": " + (result.sameSize ? std::string(text) : std::string("the sizes differ")) +
              "; kept in " + keptFolder;
    return false;
}

// In the test programs' own temporary folder (the build's under CTest, see TestProgramSetup.cpp),
// so two suites on one machine never mix their kept pictures.
std::string KeptFolder() { return (std::filesystem::path(::testing::TempDir()) / "movra-golden-output").string(); }
}
