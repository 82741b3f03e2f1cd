/*
 * Decodes JPEG and PNG bytes into textures and encodes images as PNG or JPEG into growing byte
 * arrays. A load tries JPEG, then PNG, and falls back to a small built-in error picture; both
 * decoders write straight into level 0 of the target once its size and format are settled. Images
 * hold their bottom row first while the file formats start at the top, so rows are reversed in
 * both directions. Encoding first converts to a plain RGB or RGBA copy, then a row writer with the
 * recovery point appends the file, and its caller cuts the array back on failure.
 */
#include "Runtime/Textures/ImageDecoding.h"

// The codecs report errors by longjmp. Every function that sets a recovery point holds only
// plain data (pointers, integers, trivially destructible views): anything with a destructor is
// created by its caller, outside the jump's reach.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/JpegMemorySource.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/FileUtilities.h"

#define R 255, 0, 0
#define W 255, 255, 255
// Bottom row first.
const uint8_t LoadImageErrorImage[8 * 8 * 3] = {
    W, W, W, R, R, W, W, W, // row 0
    W, W, W, R, R, W, W, W, // row 1
    W, W, W, W, W, W, W, W, // row 2
    W, W, W, R, R, W, W, W, // row 3
    W, W, W, W, R, R, W, W, // row 4
    W, R, R, W, W, R, R, W, // row 5
    W, R, R, W, W, R, R, W, // row 6
    W, W, R, R, R, R, W, W, // row 7
};
#undef R
#undef W

namespace
{
// Keeps the texture when it already has the size and format, else gives it new storage with its
// own mip setting; then views level 0, which must match.
bool PrepareDecodeTarget(ImageDecodeTarget& texture, int width, int height, int format, ImageReference& image)
{
    if (texture.GetDataWidth() != width || texture.GetDataHeight() != height || texture.GetTextureFormat() != format)
    {
        if (!texture.InitTexture(width, height, format, texture.HasMipMap(), 1))
            return false;
    }
    if (!texture.GetImageReference(image, 0, 0))
        return false;
    // The decoders write whole rows through this view, so a stride shorter than the pixels need
    // would let one row run into the next.
    return image.GetImageData() != nullptr && image.GetWidth() == width && image.GetHeight() == height &&
           image.GetFormat() == format && static_cast<size_t>(image.GetRowBytes()) >= GetRowBytes(width, format);
}

// ---- JPEG decoding ----

struct JpegDecodeError
{
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    jmp_buf recovery;
};

// libjpeg expects this handler not to return. The jump lands in the function that owns the error
// record, which must still be running.
void JpegErrorExit(j_common_ptr info)
{
    JpegDecodeError* error = reinterpret_cast<JpegDecodeError*>(info->err);
    (*info->err->output_message)(info);
    longjmp(error->recovery, 1);
}

// ---- PNG decoding ----

struct PngMemoryReader
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

void PngReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    PngMemoryReader* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    // position only grows by counts that fit in what is left, so this subtraction cannot wrap.
    // With 10 bytes left, a request for 16 goes to png_error, which does not return, and the copy
    // is not reached.
    const size_t left = reader->size - reader->position;
    // libpng takes the buffer as filled in full: short data must be an error, never unset bytes.
    if (count > left)
        png_error(png, "the PNG data ends early");
    memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

void PngIgnoreWarning(png_structp, png_const_charp)
{
}

// Above the chunk limit and the largest row buffer libpng makes for the largest side allowed.
constexpr png_alloc_size_t kMaxPngAllocation = png_alloc_size_t(kMaxPngChunkBytes) + (1u << 20);

// libpng takes null as memory running out, so an oversized request fails in the same way. Blocks
// come from malloc and must go back through PngFree.
png_voidp PngLimitedAllocate(png_structp, png_alloc_size_t size)
{
    return size <= kMaxPngAllocation ? malloc(size) : nullptr;
}

void PngFree(png_structp, png_voidp pointer)
{
    free(pointer);
}

// ---- PNG encoding ----

void PngWriteToArray(png_structp png, png_bytep bytes, size_t count)
{
    // The io pointer is the array object and not its data, because the bytes may move as the array
    // grows.
    DynamicByteArray* buffer = static_cast<DynamicByteArray*>(png_get_io_ptr(png));
    buffer->insert(buffer->end(), bytes, bytes + count);
}

// Given null instead, libpng would use its default flush, which treats the io pointer as a FILE.
void PngFlushNothing(png_structp)
{
}

// Expects RGB24 or RGBA32: whatever is not RGB24 is written as four bytes per pixel. After a
// failure the buffer may hold part of a file, which the caller removes.
bool WritePNGRows(const ImageReference& image, DynamicByteArray& buffer)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error inside libpng returns here a second time. png and info are not reassigned between
    // this point and such a jump, so both can still be destroyed.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &buffer, &PngWriteToArray, &PngFlushNothing);
    // Level 1 is zlib's fastest compression, paid for with larger output.
    png_set_compression_level(png, 1);
    const int colorType = image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()), static_cast<png_uint_32>(image.GetHeight()), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// ---- JPEG encoding ----

enum { kJpegOutputChunk = 65535 };

// libjpeg fills the fixed chunk; a full one is appended to buffer at once, the partly filled last
// one only after compression ends.
struct JpegArrayDestination
{
    jpeg_destination_mgr manager; // first: the library hands back a pointer to it
    JOCTET* chunk;
    DynamicByteArray* buffer;
    size_t lastChunkBytes;
};

void JpegInitDestination(j_compress_ptr info)
{
    JpegArrayDestination* destination = reinterpret_cast<JpegArrayDestination*>(info->dest);
    destination->manager.next_output_byte = destination->chunk;
    destination->manager.free_in_buffer = kJpegOutputChunk;
}

// Runs when the chunk is full, so all of its bytes are taken. TRUE lets libjpeg go on; FALSE would
// suspend compression.
boolean JpegEmptyOutputBuffer(j_compress_ptr info)
{
    JpegArrayDestination* destination = reinterpret_cast<JpegArrayDestination*>(info->dest);
    destination->buffer->insert(destination->buffer->end(), destination->chunk, destination->chunk + kJpegOutputChunk);
    destination->manager.next_output_byte = destination->chunk;
    destination->manager.free_in_buffer = kJpegOutputChunk;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    JpegArrayDestination* destination = reinterpret_cast<JpegArrayDestination*>(info->dest);
    // jpeg_finish_compress gets here at the end. With 100000 bytes of output, one full chunk is
    // already stored and free_in_buffer is 31070, which leaves 34465 for the tail.
    destination->lastChunkBytes = kJpegOutputChunk - destination->manager.free_in_buffer;
}

// Writes an RGB24 image. Errors come back here quietly: the caller reports the failure.
bool WriteJPGRows(const ImageReference& image, DynamicByteArray& buffer, int quality, JOCTET* chunk)
{
    jpeg_compress_struct info;
    JpegDecodeError error;
    JpegArrayDestination destination;
    // Zeroed so that jpeg_destroy_compress finds null pointers if an error comes before creation
    // is complete.
    memset(&info, 0, sizeof(info));
    memset(&destination, 0, sizeof(destination));
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegErrorExit;
    error.manager.output_message = [](j_common_ptr) {};
    if (setjmp(error.recovery))
    {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    destination.chunk = chunk;
    destination.buffer = &buffer;
    destination.manager.init_destination = &JpegInitDestination;
    destination.manager.empty_output_buffer = &JpegEmptyOutputBuffer;
    destination.manager.term_destination = &JpegTermDestination;
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(image.GetWidth());
    info.image_height = static_cast<JDIMENSION>(image.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so it has to be set by now. They also include a
    // quality of their own, so jpeg_set_quality must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int y = image.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = image.GetRowPtr(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    if (destination.lastChunkBytes > 0)
        buffer.insert(buffer.end(), chunk, chunk + destination.lastChunkBytes);
    jpeg_destroy_compress(&info);
    return true;
}
}

// After an error in the middle of the image the texture may already be resized and partly filled;
// its contents count only when true is returned. The same holds for the PNG loader.
bool LoadJPGIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size)
{
    // Bytes without the start-of-image marker are no JPEG: libjpeg would reject them too, but
    // only after printing a message for every PNG that comes this way first.
    if (data == nullptr || size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return false;

    jpeg_decompress_struct info;
    JpegDecodeError error;
    memset(&info, 0, sizeof(info));
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegErrorExit;
    if (setjmp(error.recovery))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    SetupJpegMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Checked on the header alone, before jpeg_start_decompress allocates working memory and
    // before the texture gets storage.
    if (info.image_width > static_cast<JDIMENSION>(kMaxDecodedImageSide) ||
        info.image_height > static_cast<JDIMENSION>(kMaxDecodedImageSide))
    {
        fprintf(stderr, "JPEG image of %u x %u pixels is larger than %d a side\n", info.image_width,
                info.image_height, static_cast<int>(kMaxDecodedImageSide));
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Colour comes out red first, so rows go straight into RGB24; CMYK keeps its 4 components and
    // is refused below.
    if (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB)
        info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const int width = static_cast<int>(info.output_width);
    const int height = static_cast<int>(info.output_height);
    const int components = info.output_components;
    ImageReference image;
    // PrepareDecodeTarget stands last in the chain, so an unsupported component count leaves the
    // texture as it was.
    if ((components != 1 && components != 3) || width <= 0 || height <= 0 ||
        !PrepareDecodeTarget(texture, width, height, kTexFormatRGB24, image))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Memory from the image pool goes away with the decompressor, so the error path has nothing
    // more to free.
    JSAMPARRAY scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(width * components), 1);
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, which advances output_scanline. In an image 10 rows high,
        // scanline 0 goes to row 9.
        uint8_t* destination = image.GetRowPtr(height - 1 - static_cast<int>(info.output_scanline));
        if (components == 3)
        {
            JSAMPROW row = destination;
            jpeg_read_scanlines(&info, &row, 1);
            continue;
        }
        jpeg_read_scanlines(&info, scratch, 1);
        const uint8_t* grey = scratch[0];
        for (int x = 0; x < width; ++x)
        {
            destination[x * 3 + 0] = grey[x];
            destination[x * 3 + 1] = grey[x];
            destination[x * 3 + 2] = grey[x];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Null handlers select libpng's defaults, where an error prints its message and jumps to the
// reader's recovery point. The chunk limits are set here so that they hold from the first chunk
// read.
png_struct_def* CreateLimitedPngReader(void* errorPointer, PngMessageHandler error, PngMessageHandler warning)
{
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, errorPointer, error, warning, nullptr,
                                               &PngLimitedAllocate, &PngFree);
    if (png == nullptr)
        return nullptr;
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngCachedChunks);
    return png;
}

bool LoadPNGIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size)
{
    // The signature is only tested here. The reader still starts at position 0, so libpng reads
    // these eight bytes again itself.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    png_structp png = CreateLimitedPngReader(nullptr, nullptr, &PngIgnoreWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Reached through the reader's address, so the row array survives the jump in memory.
    PngMemoryReader reader = {data, size, 0};
    // Assigned after setjmp, so without volatile its value after a jump would be indeterminate. An
    // early error finds it null, which free accepts.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        free(rows);
        return false;
    }
    // Must come before png_read_info, which checks the header's dimensions against these limits.
    png_set_user_limits(png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    png_set_read_fn(png, &reader, &PngReadFromMemory);
    png_read_info(png, info);
    png_uint_32 pngWidth = 0, pngHeight = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &pngWidth, &pngHeight, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    // The transforms from here to png_read_update_info bring the PNG colour types to 8-bit ARGB.
    // 16-bit channels are cut to 8, and pixels smaller than a byte are unpacked to one byte each.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_expand(png);
    // Unpacking alone would keep the small values; expanding scales them to the full range, so
    // 1-bit white becomes 255 and not 1.
    if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Alpha moves to the front: RGBA 10, 20, 30, 128 becomes 128, 10, 20, 30. Pixels without alpha
    // get 255 in the same place from the filler.
    png_set_swap_alpha(png);
    png_set_filler(png, 255, PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Only a file that states its gamma is corrected, with the exponent 1 / (2.0 * fileGamma): 0.5
    // changes nothing, 0.45455 gives about 1.1.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    // Gives 7 for an interlaced image, else 1. It has to be requested before png_read_update_info,
    // which also makes the row size tested below reflect the transforms.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int width = static_cast<int>(pngWidth);
    const int height = static_cast<int>(pngHeight);
    ImageReference image;
    // libpng writes this many bytes into each texture row, so a size other than four per pixel is
    // refused before it gets a row pointer.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4 ||
        !PrepareDecodeTarget(texture, width, height, kTexFormatARGB32, image))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    // png_error jumps to the recovery point above, which does the cleanup.
    if (rows == nullptr)
        png_error(png, "out of memory for the row table");
    for (int i = 0; i < height; ++i)
        rows[i] = image.GetRowPtr(height - 1 - i);
    // Each pass gets the same rows, as later passes of an interlaced image fill in pixels that
    // earlier ones left out.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, static_cast<png_uint_32>(height));
    // Reads the chunks after the pixels too; an error there still fails the load, although the
    // texture is already filled.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    return true;
}

// Unreadable data still returns true, with the error picture in the texture. False means that not
// even this picture could be stored.
bool LoadImageIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size, int /*compressionRequest*/)
{
    if (LoadJPGIntoTexture(texture, data, size) || LoadPNGIntoTexture(texture, data, size))
        return true;
    ImageReference image;
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, false, 1) || !texture.GetImageReference(image, 0, 0) ||
        image.GetImageData() == nullptr || image.GetWidth() != 8 || image.GetHeight() != 8 ||
        image.GetFormat() != kTexFormatRGB24)
        return false;
    // Copied row by row, since the image's stride may be larger than the 24 bytes of a picture
    // row.
    for (int y = 0; y < 8; ++y)
        memcpy(image.GetRowPtr(y), LoadImageErrorImage + y * 8 * 3, 8 * 3);
    return true;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicByteArray& buffer)
{
    if (image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    const int source = image.GetFormat();
    // The three listed formats have no alpha, so three channels lose nothing; the others are
    // written with four.
    const int format = (source == kTexFormatRGB24 || source == kTexFormatRGB565 || source == kTexFormatBGR24)
                           ? kTexFormatRGB24
                           : kTexFormatRGBA32;
    Image converted(image.GetWidth(), image.GetHeight(), format);
    if (converted.GetImageData() == nullptr || !converted.BlitImage(image, ImageBlitMode::Copy))
        return false;
    const size_t before = buffer.size();
    buffer.reserve(before + 4096);
    if (!WritePNGRows(converted, buffer))
    {
        // Removes the partial file but keeps what the buffer held before the call.
        buffer.resize(before);
        return false;
    }
    return buffer.size() != before;
}

bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicByteArray& buffer, int quality)
{
    if (image.GetImageData() == nullptr || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return false;
    Image converted(image.GetWidth(), image.GetHeight(), kTexFormatRGB24);
    if (converted.GetImageData() == nullptr || !converted.BlitImage(image, ImageBlitMode::Copy))
        return false;
    // Allocated outside WriteJPGRows, so the one free below serves success and failure alike, even
    // after a jump.
    JOCTET* chunk = static_cast<JOCTET*>(malloc(kJpegOutputChunk));
    if (chunk == nullptr)
        return false;
    const size_t before = buffer.size();
    const bool written = WriteJPGRows(converted, buffer, quality, chunk);
    free(chunk);
    if (!written)
        buffer.resize(before);
    return written;
}

bool ImageReference::EncodeToPNGFile(const std::string& path) const
{
    DynamicByteArray buffer;
    // The file is encoded in memory first, so a failed encoding leaves the path untouched.
    if (!ConvertImageToPNGBuffer(*this, buffer))
        return false;
    return WriteBytesToFile(buffer.data(), buffer.size(), path);
}

namespace
{
// A decode target of its own: the decoders fill a plain image, which the caller converts.
class ScratchDecodeTarget : public ImageDecodeTarget
{
public:
    int GetDataWidth() const override { return image.GetWidth(); }
    int GetDataHeight() const override { return image.GetHeight(); }
    int GetTextureFormat() const override { return image.GetFormat(); }
    bool HasMipMap() const override { return false; }
    bool InitTexture(int width, int height, int format, bool, int) override
    {
        image = Image(width, height, format);
        return image.GetImageData() != nullptr;
    }
    bool GetImageReference(ImageReference& out, int imageIndex, int mipLevel) override
    {
        if (imageIndex != 0 || mipLevel != 0)
            return false;
        // The decoder writes its rows into image through this view, so image must not be replaced
        // until decoding ends.
        out = image;
        return out.GetImageData() != nullptr;
    }

    Image image;
};
} // namespace

// Unlike LoadImageIntoTexture, unreadable data gives false and an empty image, with no error
// picture. dxtFormat has a meaning only when true is returned.
bool DecodeImageForCompression(const uint8_t* data, size_t size, Image& rgba, int& dxtFormat)
{
    ScratchDecodeTarget decoded;
    // JPEG carries no alpha, so DXT1 is enough; a PNG gets DXT5 even if all its pixels are opaque.
    if (LoadJPGIntoTexture(decoded, data, size))
        dxtFormat = kTexFormatDXT1;
    else if (LoadPNGIntoTexture(decoded, data, size))
        dxtFormat = kTexFormatDXT5;
    else
    {
        rgba = Image();
        return false;
    }
    rgba = Image(decoded.image.GetWidth(), decoded.image.GetHeight(), kTexFormatRGBA32);
    if (rgba.GetImageData() == nullptr || !rgba.BlitImage(decoded.image, ImageBlitMode::Copy))
    {
        rgba = Image();
        return false;
    }
    return true;
}
