#pragma once
// PNG and JPEG bytes into a texture's pixels, and images into PNG or JPEG bytes. Textures keep
// their rows bottom-up, so every decoder writes the file's first row into the last row and
// every encoder writes the last row first. Any thread; no state between calls.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Textures/ImageReference.h"

// Encoded output: bytes appended at the end.
typedef std::vector<uint8_t> DynamicByteArray;

// What the decoders need of the texture they fill. InitTexture gives the texture new storage
// (width, height, format, mip maps, image count); GetImageReference views one level of one
// image. Both answer false when they cannot.
class ImageDecodeTarget
{
public:
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetTextureFormat() const = 0;
    virtual bool HasMipMap() const = 0;
    virtual bool InitTexture(int width, int height, int format, bool mipMaps, int imageCount) = 0;
    virtual bool GetImageReference(ImageReference& image, int imageIndex, int mipLevel) = 0;

protected:
    ~ImageDecodeTarget() = default;
};

// Decoded images larger than this on either side are refused before anything is allocated.
enum { kMaxDecodedImageSide = 10000 };

// Limits of every PNG decoder: an ancillary chunk (text, profile, unknown) holds or inflates to
// at most kMaxPngChunkBytes and at most kMaxPngCachedChunks such chunks are kept. libpng only warns
// about a chunk over the first limit and allocates it anyway, so the decoder's allocator also
// refuses any single block above it: the chunk is then skipped, or the decode fails.
enum : unsigned
{
    kMaxPngChunkBytes = 8000000,
    kMaxPngCachedChunks = 128,
};

// A PNG read decoder with those limits (libpng's png_create_read_struct, error and warning
// handlers as there); null when it cannot be made. Freed with png_destroy_read_struct.
struct png_struct_def;
typedef void (*PngMessageHandler)(png_struct_def*, const char*);
png_struct_def* CreateLimitedPngReader(void* errorPointer, PngMessageHandler error, PngMessageHandler warning);

// The 8 x 8 RGB24 red question mark on white a texture gets when no decoder takes the bytes.
extern const uint8_t LoadImageErrorImage[8 * 8 * 3];

// JPEG (grey or colour) into RGB24; PNG (any kind) into ARGB32 with alpha first. The texture is
// kept when it already has the image's size and the target format, else re-initialised with its
// own mip setting. False for bytes the decoder does not take; the texture may then already be
// re-initialised.
bool LoadJPGIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size);
bool LoadPNGIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size);

// JPEG, then PNG, else the error image. This path never compresses (the compression request is
// ignored): a texture honours one itself through DecodeImageForCompression. True when the texture holds new
// pixels (the error image included); false only when even the error image could not be stored.
bool LoadImageIntoTexture(ImageDecodeTarget& texture, const uint8_t* data, size_t size, int compressionRequest);

// For a load with a compression request: the file's pixels as an RGBA32 image (rows bottom-up,
// alpha 255 where the file has none) and the DXT format its kind is compressed to: DXT1 for a
// JPEG, DXT5 for a PNG. False, with the image emptied, for bytes neither decoder takes.
bool DecodeImageForCompression(const uint8_t* data, size_t size, Image& rgba, int& dxtFormat);

// PNG of the image (RGB for RGB24, RGB565 and BGR24 sources, RGBA for the rest), appended to the
// buffer. True when bytes were produced.
bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicByteArray& buffer);
// Baseline JPEG at the quality (clamped to 1..100), appended to the buffer. False for an empty
// image or an encoder error.
bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicByteArray& buffer, int quality);
