#pragma once
// Texture format numbers and the pure functions every image, blitter, decoder and upload uses to
// reason about them: bytes per pixel and per row, level and mip-chain sizes, mip counts,
// validity, the compressed set, block and minimum mip sizes. Stateless; any thread.
#include <cstddef>
#include <cstdint>

enum TextureFormat
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRGBAHalf = 17,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatETC1_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_4x4 = 48,
    kTexFormatASTC_5x5 = 49,
    kTexFormatASTC_6x6 = 50,
    kTexFormatASTC_8x8 = 51,
    kTexFormatASTC_10x10 = 52,
    kTexFormatASTC_12x12 = 53,
    kTexFormatASTC_4x4_ALT = 54,
    kTexFormatASTC_5x5_ALT = 55,
    kTexFormatASTC_6x6_ALT = 56,
    kTexFormatASTC_8x8_ALT = 57,
    kTexFormatASTC_10x10_ALT = 58,
    kTexFormatASTC_12x12_ALT = 59,
};

enum { kTextureFormatCount = 60 };

// Table value: 0 for every compressed or invalid number.
int GetBytesPerPixel(int format);
size_t GetRowBytes(int width, int format);
// Spare bytes every Image allocates past its last row.
int GetImagePadding();
bool IsValidTextureFormat(int format);
bool IsCompressedTextureFormat(int format);
int GetTextureFormatBlockSize(int format);
int GetTextureFormatMinimumSize(int format);
// Bytes of one image; 0 for a size below 1 and for formats without bytes. Computed in
// 64 bits, so no size a 32-bit width and height can name overflows.
size_t CalculateImageSize(int width, int height, int format);
// As CalculateImageSize, with 24-bit formats counted as 32-bit (the device receives them so).
size_t CalculateUploadImageSize(int width, int height, int format);
size_t CalculateMipChainSize(int width, int height, int format, int levelCount);
int CalculateMipMapCount3D(int width, int height, int depth);
// Family names of compressed formats in device messages ("DXT", "PVRTC", ...; "UNKNOWN").
const char* GetTextureFormatFamilyName(int format);

// Render-texture format numbers 1 and 3 hold depth only.
bool IsDepthRenderTextureFormat(int format);
bool IsRenderTextureFormatFilterRestricted(int format);
