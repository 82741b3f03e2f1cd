#include "Runtime/Textures/ImageReference.h"

#include <algorithm>
#include <cstring>

namespace
{
// One pixel as 8-bit RGBA.
struct RGBA
{
    uint8_t r, g, b, a;
};

uint8_t Expand4(unsigned v)
{
    return static_cast<uint8_t>((v & 15u) * 17u);
}

bool ReadPixel(const uint8_t* p, int format, RGBA& out)
{
    switch (format)
    {
    case kTexFormatAlpha8: out = {255, 255, 255, p[0]}; return true;
    case kTexFormatRGB24: out = {p[0], p[1], p[2], 255}; return true;
    case kTexFormatRGBA32: out = {p[0], p[1], p[2], p[3]}; return true;
    case kTexFormatARGB32: out = {p[1], p[2], p[3], p[0]}; return true;
    case kTexFormatBGR24: out = {p[2], p[1], p[0], 255}; return true;
    case kTexFormatBGRA32: out = {p[2], p[1], p[0], p[3]}; return true;
    case kTexFormatRGB565:
    {
        const unsigned v = static_cast<unsigned>(p[0] | (p[1] << 8));
        out = {static_cast<uint8_t>(((v >> 11) & 31u) * 255u / 31u), static_cast<uint8_t>(((v >> 5) & 63u) * 255u / 63u),
               static_cast<uint8_t>((v & 31u) * 255u / 31u), 255};
        return true;
    }
    case kTexFormatARGB4444:
    {
        const unsigned v = static_cast<unsigned>(p[0] | (p[1] << 8));
        out = {Expand4(v >> 8), Expand4(v >> 4), Expand4(v), Expand4(v >> 12)};
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const unsigned v = static_cast<unsigned>(p[0] | (p[1] << 8));
        out = {Expand4(v >> 12), Expand4(v >> 8), Expand4(v >> 4), Expand4(v)};
        return true;
    }
    case kTexFormatAlphaLum16: out = {p[0], p[0], p[0], p[1]}; return true;
    default: return false;
    }
}

bool WritePixel(uint8_t* p, int format, const RGBA& c)
{
    switch (format)
    {
    case kTexFormatAlpha8: p[0] = c.a; return true;
    case kTexFormatRGB24: p[0] = c.r; p[1] = c.g; p[2] = c.b; return true;
    case kTexFormatRGBA32: p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a; return true;
    case kTexFormatARGB32: p[0] = c.a; p[1] = c.r; p[2] = c.g; p[3] = c.b; return true;
    case kTexFormatBGR24: p[0] = c.b; p[1] = c.g; p[2] = c.r; return true;
    case kTexFormatBGRA32: p[0] = c.b; p[1] = c.g; p[2] = c.r; p[3] = c.a; return true;
    case kTexFormatRGB565:
    {
        const unsigned v = ((c.r >> 3u) << 11) | ((c.g >> 2u) << 5) | (c.b >> 3u);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        return true;
    }
    case kTexFormatARGB4444:
    {
        const unsigned v = ((c.a >> 4u) << 12) | ((c.r >> 4u) << 8) | ((c.g >> 4u) << 4) | (c.b >> 4u);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        return true;
    }
    case kTexFormatRGBA4444:
    {
        const unsigned v = ((c.r >> 4u) << 12) | ((c.g >> 4u) << 8) | ((c.b >> 4u) << 4) | (c.a >> 4u);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        return true;
    }
    case kTexFormatAlphaLum16: p[0] = c.r; p[1] = c.a; return true;
    default: return false;
    }
}

void Color565(unsigned v, uint8_t out[4])
{
    const unsigned r = (v >> 11) & 31u, g = (v >> 5) & 63u, b = v & 31u;
    out[0] = static_cast<uint8_t>((r << 3) | (r >> 2));
    out[1] = static_cast<uint8_t>((g << 2) | (g >> 4));
    out[2] = static_cast<uint8_t>((b << 3) | (b >> 2));
    out[3] = 255;
}

// The colour part of a DXT block; four-colour mode always for DXT3 and DXT5.
void DecodeColorBlock(const uint8_t* block, uint8_t out[64], bool allowThreeColor)
{
    const unsigned c0 = static_cast<unsigned>(block[0] | (block[1] << 8));
    const unsigned c1 = static_cast<unsigned>(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    Color565(c0, palette[0]);
    Color565(c1, palette[1]);
    if (c0 > c1 || !allowThreeColor)
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = static_cast<uint8_t>((2 * palette[0][i] + palette[1][i]) / 3);
            palette[3][i] = static_cast<uint8_t>((palette[0][i] + 2 * palette[1][i]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            palette[2][i] = static_cast<uint8_t>((palette[0][i] + palette[1][i]) / 2);
            palette[3][i] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    const uint32_t bits = static_cast<uint32_t>(block[4]) | (static_cast<uint32_t>(block[5]) << 8) |
                          (static_cast<uint32_t>(block[6]) << 16) | (static_cast<uint32_t>(block[7]) << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + 4 * i, palette[(bits >> (2 * i)) & 3u], 4);
}

int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

const int kEtcModifiers[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},
                                 {13, 42, -13, -42},   {18, 60, -18, -60},   {24, 80, -24, -80},
                                 {33, 106, -33, -106}, {47, 183, -47, -183}};
}

bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

int GetBytesPerPixel(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8: return 1;
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
    case kTexFormatAlphaLum16: return 2;
    case kTexFormatRGB24:
    case kTexFormatBGR24: return 3;
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatBGRA32: return 4;
    case kTexFormatARGBFloat: return 16;
    default: return 0;
    }
}

size_t CalculateImageSize(int width, int height, int format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4:
    case kTexFormatATC_RGB4: return blocks * 8;
    case kTexFormatDXT3:
    case kTexFormatDXT5:
    case kTexFormatATC_RGBA8: return blocks * 16;
    case kTexFormatPVRTC_RGB2:
    case kTexFormatPVRTC_RGBA2: return (std::max<size_t>(w, 16) * std::max<size_t>(h, 8) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB4:
    case kTexFormatPVRTC_RGBA4: return (std::max<size_t>(w, 8) * std::max<size_t>(h, 8) * 4 + 7) / 8;
    default: return GetRowBytes(width, format) * h;
    }
}

size_t GetRowBytes(int width, int format)
{
    return width > 0 ? static_cast<size_t>(width) * static_cast<size_t>(GetBytesPerPixel(format)) : 0;
}

bool IsDepthRenderTextureFormat(int format)
{
    return format == 1 || format == 3;
}

bool ImageReference::BlitImage(const ImageReference& source, int)
{
    return BlitImageAt(*this, 0, 0, source);
}

bool BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source)
{
    const int srcBpp = GetBytesPerPixel(source.GetFormat());
    const int dstBpp = GetBytesPerPixel(destination.GetFormat());
    if (srcBpp == 0 || dstBpp == 0 || source.GetFormat() == kTexFormatARGBFloat ||
        destination.GetFormat() == kTexFormatARGBFloat)
        return false;
    if (!source.GetImageData() || !destination.GetImageData())
        return false;
    // Clip to the destination so nothing is written outside it.
    const int startX = std::max(0, -x), startY = std::max(0, -y);
    const int endX = std::min(source.GetWidth(), destination.GetWidth() - x);
    const int endY = std::min(source.GetHeight(), destination.GetHeight() - y);
    for (int row = startY; row < endY; ++row)
    {
        const uint8_t* in = source.GetRowPtr(row) + static_cast<size_t>(startX) * srcBpp;
        uint8_t* out = destination.GetRowPtr(row + y) + static_cast<size_t>(startX + x) * dstBpp;
        if (source.GetFormat() == destination.GetFormat())
        {
            if (endX > startX)
                std::memcpy(out, in, static_cast<size_t>(endX - startX) * srcBpp);
            continue;
        }
        for (int col = startX; col < endX; ++col, in += srcBpp, out += dstBpp)
        {
            RGBA c{0, 0, 0, 255};
            ReadPixel(in, source.GetFormat(), c);
            WritePixel(out, destination.GetFormat(), c);
        }
    }
    return true;
}

void DecodeDXT1Block(const uint8_t* block, uint8_t out[64], bool withAlpha)
{
    DecodeColorBlock(block, out, true);
    if (!withAlpha)
        for (int i = 0; i < 16; ++i)
            out[4 * i + 3] = 255;
}

void DecodeDXT3Block(const uint8_t* block, uint8_t out[64])
{
    DecodeColorBlock(block + 8, out, false);
    for (int i = 0; i < 16; ++i)
    {
        const unsigned nibble = (block[i / 2] >> (4 * (i & 1))) & 15u;
        out[4 * i + 3] = static_cast<uint8_t>(nibble * 17u);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint8_t out[64])
{
    DecodeColorBlock(block + 8, out, false);
    const unsigned a0 = block[0], a1 = block[1];
    unsigned alphas[8] = {a0, a1};
    if (a0 > a1)
        for (unsigned i = 1; i < 7; ++i)
            alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    else
    {
        for (unsigned i = 1; i < 5; ++i)
            alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[4 * i + 3] = static_cast<uint8_t>(alphas[(bits >> (3 * i)) & 7u]);
}

void DecodeETC1Block(const uint8_t* block, uint8_t out[64])
{
    const bool diff = block[3] & 2;
    const bool flip = block[3] & 1;
    int base[2][3];
    for (int c = 0; c < 3; ++c)
    {
        if (diff)
        {
            const int v = block[c] >> 3;
            int d = block[c] & 7;
            if (d >= 4)
                d -= 8;
            const int v2 = v + d;
            base[0][c] = (v << 3) | (v >> 2);
            // A sum outside 0-31 is not valid ETC1; decode it as GL drivers do (low byte).
            base[1][c] = ((v2 * 8) | (v2 >> 2)) & 0xFF;
        }
        else
        {
            base[0][c] = (block[c] >> 4) * 17;
            base[1][c] = (block[c] & 15) * 17;
        }
    }
    const int table[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    const uint32_t high = static_cast<uint32_t>((block[4] << 8) | block[5]);
    const uint32_t low = static_cast<uint32_t>((block[6] << 8) | block[7]);
    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            const int bit = x * 4 + y;
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = static_cast<int>((((high >> bit) & 1u) << 1) | ((low >> bit) & 1u));
            // Index bits: msb 1 means negative; the table order is 0:+small 1:+large 2:-small 3:-large.
            static const int kRemap[4] = {0, 1, 2, 3};
            const int modifier = kEtcModifiers[table[sub]][kRemap[index]];
            uint8_t* p = out + 4 * (y * 4 + x);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(Clamp255(base[sub][c] + modifier));
            p[3] = 255;
        }
    }
}

bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination)
{
    size_t blockBytes = 0;
    switch (format)
    {
    case kTexFormatDXT1:
    case kTexFormatETC_RGB4: blockBytes = 8; break;
    case kTexFormatDXT3:
    case kTexFormatDXT5: blockBytes = 16; break;
    default: return false;
    }
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    if (width <= 0 || height <= 0 || destinationWidth < blocksX * 4 || destinationHeight < blocksY * 4)
        return false;
    if (sourceSize < static_cast<size_t>(blocksX) * blocksY * blockBytes)
        return false;
    uint8_t pixels[64];
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* block = source + (static_cast<size_t>(by) * blocksX + bx) * blockBytes;
            switch (format)
            {
            case kTexFormatDXT1: DecodeDXT1Block(block, pixels, true); break;
            case kTexFormatDXT3: DecodeDXT3Block(block, pixels); break;
            case kTexFormatDXT5: DecodeDXT5Block(block, pixels); break;
            default: DecodeETC1Block(block, pixels); break;
            }
            for (int row = 0; row < 4; ++row)
                std::memcpy(destination + (static_cast<size_t>(by * 4 + row) * destinationWidth + bx * 4) * 4,
                            pixels + row * 16, 16);
        }
    }
    return true;
}
