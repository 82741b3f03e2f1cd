/*
 * Encodes an 8-bit RGBA image held in memory as a PNG through libpng, flipping its rows on the
 * way, and returns false when the file cannot be opened, encoded or closed.
 */
#include "tools/gfxcheck/GfxCheckPng.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include "tools/ToolOutput.h"

namespace gfxcheck
{
bool WriteRgbaPng(const std::string& path, int width, int height, const std::vector<unsigned char>& bottomUp)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    movra::tools::MakeOutputFolder(path);
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // No error callbacks are given, so a libpng error in any later call jumps back here with a
    // non-zero value and takes this clean-up path. png, info and file are set before the setjmp
    // and must not be reassigned after it.
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first, so the last row in memory is written first.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<unsigned char*>(bottomUp.data() + static_cast<size_t>(y) * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(file) == 0;
}
}
