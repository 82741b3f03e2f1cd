/*
 * Answers questions about a format number from one table and a set of fixed number ranges, keeping
 * nothing between calls. CalculateImageSize is the centre: it computes compressed formats from
 * their block or bit rules and sends the rest through GetRowBytes to the bytes-per-pixel table.
 * The upload and mip-chain sizes are built on it. A new format number therefore has to be added to
 * the table or the size switch and also to each range test that should accept it.
 */
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>

namespace
{
// Indexed by format number. The entries from 20 up are not listed, so the language sets them to 0,
// the same value compressed formats have.
const int kBytesPerPixelTable[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4, 0, 0, 8, 0, 0,  // 10-19
};

// Index of the highest set bit, or -1 for 0. Each step halves the range still to be searched,
// until at most four bits are left for the table. For 1024 (0x400) the shift by 8 leaves 4 with
// base 8, and kNibble[4] adds 2, giving 10.
int HighestBit(uint32_t v)
{
    static const int kNibble[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int base = 0;
    if (v >> 16)
    {
        v >>= 16;
        base += 16;
    }
    if (v >> 8)
    {
        v >>= 8;
        base += 8;
    }
    if (v >> 4)
    {
        v >>= 4;
        base += 4;
    }
    return v ? base + kNibble[v] : -1;
}

// Sides are rounded up to whole blocks of 16 bytes: 10 x 10 pixels with edge 4 take 3 x 3 blocks,
// 144 bytes.
size_t AstcBlocks(size_t w, size_t h, size_t edge)
{
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * 16;
}
}

int GetBytesPerPixel(int format)
{
    // The range test comes first because any int may arrive here and the table has only
    // kTextureFormatCount entries.
    return format >= 0 && format < kTextureFormatCount ? kBytesPerPixelTable[format] : 0;
}

size_t GetRowBytes(int width, int format)
{
    return width > 0 ? static_cast<size_t>(width) * static_cast<size_t>(GetBytesPerPixel(format)) : 0;
}

int GetImagePadding()
{
    return 16;
}

bool IsValidTextureFormat(int format)
{
    return (format >= 1 && format <= 14) || format == 17 || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

int GetTextureFormatBlockSize(int format)
{
    return ((format >= 10 && format <= 12) || (format >= 34 && format <= 36) || (format >= 41 && format <= 47)) ? 4
                                                                                                                 : 1;
}

// The PVRTC numbers are tested first because GetTextureFormatBlockSize answers 1 for them. The
// results 16 and 8 equal the smallest widths CalculateImageSize counts for these formats.
int GetTextureFormatMinimumSize(int format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33)
        return 8;
    return GetTextureFormatBlockSize(format);
}

size_t CalculateImageSize(int width, int height, int format)
{
    // A negative side would wrap to a huge unsigned size.
    if (width < 0 || height < 0)
        return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    switch (format)
    {
    case 11:
    case 12:
    // A partly covered block still takes its full bytes: 5 x 5 pixels are 2 x 2 blocks, 64 bytes.
    case 36: return ((w + 3) / 4) * ((h + 3) / 4) * 16;
    case 10:
    case 35: return ((w + 3) / 4) * ((h + 3) / 4) * 8;
    case 30:
    // Small levels are charged at the minimum size, so an 8 x 8 image counts as 16 x 8 pixels at 2
    // bits, 32 bytes.
    case 31: return (std::max<size_t>(h, 8) * std::max<size_t>(w, 16) * 2 + 7) / 8;
    case 32:
    case 33: return (std::max<size_t>(h, 8) * std::max<size_t>(w, 8) * 4 + 7) / 8;
    // ETC and EAC count bits per pixel with each side clamped to one block, not rounded up to
    // whole blocks; the decoders check the source length themselves.
    case 34:
    case 41:
    case 42:
    case 45:
    case 46: return (std::max<size_t>(h, 4) * std::max<size_t>(w, 4) * 4 + 7) / 8;
    case 43:
    case 44:
    case 47: return (std::max<size_t>(w, 4) * 8 * std::max<size_t>(h, 4) + 7) / 8;
    // These numbers pass IsValidTextureFormat and IsCompressedTextureFormat yet have no size, so a
    // valid format does not imply a nonzero result.
    case 38:
    case 39:
    case 40: return 0;
    case 48:
    case 54: return AstcBlocks(w, h, 4);
    case 49:
    case 55: return AstcBlocks(w, h, 5);
    case 50:
    case 56: return AstcBlocks(w, h, 6);
    case 51:
    case 57: return AstcBlocks(w, h, 8);
    case 52:
    case 58: return AstcBlocks(w, h, 10);
    case 53:
    case 59: return AstcBlocks(w, h, 12);
    default: return h * GetRowBytes(width, format);
    }
}

size_t CalculateUploadImageSize(int width, int height, int format)
{
    // A 10 x 10 RGB24 image counts 400 bytes here, against 300 in CalculateImageSize.
    return CalculateImageSize(width, height, format == kTexFormatRGB24 || format == kTexFormatBGR24 ? kTexFormatARGB32
                                                                                                  : format);
}

size_t CalculateMipChainSize(int width, int height, int format, int levelCount)
{
    if (width <= 0 || height <= 0 || levelCount <= 0)
        return 0;
    size_t total = 0;
    // Each side stops at 1 while the other goes on halving. An 8 x 8 DXT1 chain of four levels is
    // 32 + 8 + 8 + 8 = 56 bytes, since the levels below 4 x 4 still fill one block.
    for (int i = 0; i < levelCount && i < 32; ++i)
        total += CalculateImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    // Levels past the 32nd are 1 x 1 (shifting a 32-bit value that far is not defined).
    for (int i = 32; i < levelCount; ++i)
        total += CalculateImageSize(1, 1, format);
    return total;
}

// The largest side decides: 1024 x 256 x 1 has its highest bit at 10 and so 11 levels. Three zero
// sides give -1 + 1 = 0 levels.
int CalculateMipMapCount3D(int width, int height, int depth)
{
    const int top = std::max({HighestBit(static_cast<uint32_t>(width)), HighestBit(static_cast<uint32_t>(height)),
                              HighestBit(static_cast<uint32_t>(depth))});
    return top + 1;
}

const char* GetTextureFormatFamilyName(int format)
{
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format == 34)
        return "ETC1";
    if (format == 35 || format == 36)
        return "ATC";
    if (format >= 41 && format <= 44)
        return "EAC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    return "UNKNOWN";
}

bool IsDepthRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}

bool IsRenderTextureFormatFilterRestricted(int format)
{
    return format == 1 || format == 2 || format == 3 || format == 13 || format == 15;
}
