#pragma once
// The mesh drawing tests' pictures: 64 × 64 RGBA frames read back from Mesa, stored as PNG
// fixtures and compared with a few steps of tolerance.
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace MeshDrawingPictures
{
constexpr int kPictureSize = 64;

inline std::string ReadShaderText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rows top-down, as PNG stores them.
inline bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kPictureSize;
    image.height = kPictureSize;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), kPictureSize * 4, nullptr) != 0;
}

inline bool ReadPng(const std::string& path, std::vector<uint8_t>& rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    if (image.width != kPictureSize || image.height != kPictureSize)
    {
        png_image_free(&image);
        return false;
    }
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), kPictureSize * 4, nullptr) != 0;
}

// Pixels whose channels differ by more than a few steps (rasterisation may round differently).
inline int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[i + size_t(c)]) - int(b[i + size_t(c)])) > 8)
            {
                ++count;
                break;
            }
    return count;
}
} // namespace MeshDrawingPictures
