/*
 * Both directions run libpng over a stdio file and report failure as a false result plus a text in
 * the caller's string. That string is also libpng's error pointer: PngError stores the message
 * there and jumps back to the setjmp point of the running function, which destroys the libpng
 * structs and returns. The FILE is held by a unique_ptr created before the setjmp, so each way out
 * closes it. Writing takes the rows last to first, while reading stores them in file order.
 */
#include "Runtime/Textures/ImageFileIO.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "Runtime/Textures/ImageDecoding.h"
#include "Runtime/Textures/ImageReference.h"

namespace
{
// With this limit the pixel buffer is at most 16384 * 16384 * 4 = 1073741824 bytes, and both sides
// fit an int.
constexpr int kLargestSide = 16384;

struct FileCloser
{
    void operator()(FILE* file) const
    {
        if (file)
            fclose(file);
    }
};

// libpng requires that an error handler does not return, so this ends in a jump. It may run only
// after setjmp has filled the jump buffer of the same png struct.
void PngError(png_structp png, png_const_charp message)
{
    std::string* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error)
        *error = message ? message : "PNG error";
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
}

// libpng's own reader says only "Read Error" when the file ends early.
void ReadPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (fread(data, 1, length, file) != length)
        png_error(png, ferror(file) ? "the file cannot be read" : "the PNG data ends early");
}
}

bool WritePNGFile(const ImageReference& image, const std::string& path, std::string& error)
{
    const int format = image.GetFormat();
    if (format != kTexFormatRGB24 && format != kTexFormatRGBA32)
    {
        error = "only RGB and RGBA images are written as PNG";
        return false;
    }
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr)
    {
        error = "the image is empty";
        return false;
    }
    // Opening with "wb" empties an existing file at once, so the format and size checks come first
    // and a refused image leaves the old file alone.
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "wb"));
    if (!file)
    {
        error = "cannot open " + path + " for writing";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, &PngError, &PngWarning);
    if (png == nullptr)
    {
        error = "cannot start the PNG encoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called and nonzero when PngError jumps here, so this block
    // serves a missing info struct and any later libpng error alike. It must stay ahead of the
    // first call that can fail.
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        if (error.empty())
            error = "cannot write " + path;
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
                 format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // For a height of 3 the rows go out as 2, 1, 0.
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // stdio buffers the data, so a full disk may show up only at this flush. FileCloser discards
    // the result of fclose, which makes this the last chance to report it.
    if (fflush(file.get()) != 0 || ferror(file.get()))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool ReadPNGFile(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    png_byte signature[8] = {};
    if (fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
    {
        error = path + " is not a PNG file";
        return false;
    }
    png_structp png = CreateLimitedPngReader(&error, &PngError, &PngWarning);
    if (png == nullptr)
    {
        error = "cannot start the PNG decoder";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Locals changed after setjmp are not touched on the error path.
    std::vector<png_bytep> rows;
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": " + (error.empty() ? std::string("damaged PNG data") : error);
        return false;
    }
    png_set_read_fn(png, file.get(), &ReadPngBytes);
    // The signature check has already consumed 8 bytes of the file; without this call libpng would
    // look for the signature again and fail.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = path + ": unsupported PNG size";
        return false;
    }
    // Everything becomes 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Applies only where the file supplies no alpha; an alpha channel, or transparency turned into
    // one by png_set_expand, is kept. Rows are therefore w * 4 bytes for any colour type, which
    // the row pointers below rely on.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Requested before png_read_update_info, so that png_read_image runs the passes of an
    // interlaced file over the same rows.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // The sizes are set only on success. After a decoding error rgba may already be resized and
    // partly filled.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}
