#include "Runtime/Textures/ImageReference.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Runtime/Memory/MemoryLabel.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/Blitter.h"

void GetMaskBitRange(uint32_t mask, uint8_t& topBit, uint8_t& bitCount)
{
    if (mask == 0)
    {
        topBit = 255;
        bitCount = 0;
        return;
    }
    const int top = 31 - __builtin_clz(mask);
    const int low = __builtin_ctz(mask);
    topBit = static_cast<uint8_t>(top);
    bitCount = static_cast<uint8_t>(top - low + 1);
}

PixelFormatDescription MakePixelFormatDescription(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                                  uint32_t alpha, uint32_t numericKind)
{
    PixelFormatDescription d;
    d.flags = static_cast<uint32_t>(bitsPerPixel) | numericKind | kPixelFormatColor;
    d.redMask = red;
    d.greenMask = green;
    d.blueMask = blue;
    d.alphaMask = alpha;
    GetMaskBitRange(blue, d.topBit[kChannelBlue], d.bitCount[kChannelBlue]);
    GetMaskBitRange(green, d.topBit[kChannelGreen], d.bitCount[kChannelGreen]);
    GetMaskBitRange(red, d.topBit[kChannelRed], d.bitCount[kChannelRed]);
    GetMaskBitRange(alpha, d.topBit[kChannelAlpha], d.bitCount[kChannelAlpha]);
    return d;
}

PixelFormatDescription GetPixelFormatDescription(int format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    {
        // Alpha only, of the luminance kind with an empty luminance mask; the derived bytes
        // of red and green stay 0.
        PixelFormatDescription d;
        d.flags = 0x88000008u;
        d.alphaMask = 0xFF;
        GetMaskBitRange(0, d.topBit[kChannelBlue], d.bitCount[kChannelBlue]);
        GetMaskBitRange(0xFF, d.topBit[kChannelAlpha], d.bitCount[kChannelAlpha]);
        return d;
    }
    case kTexFormatARGB4444: return MakePixelFormatDescription(16, 0xF00, 0xF0, 0xF, 0xF000, kPixelFormatInteger);
    case kTexFormatRGB24: return MakePixelFormatDescription(24, 0xFF, 0xFF00, 0xFF0000, 0, kPixelFormatInteger);
    case kTexFormatRGBA32:
        return MakePixelFormatDescription(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, kPixelFormatInteger);
    case kTexFormatARGB32:
        return MakePixelFormatDescription(32, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, kPixelFormatInteger);
    case kTexFormatARGBFloat: return MakePixelFormatDescription(128, 1u << 1, 1u << 2, 1u << 3, 1u << 0, kPixelFormatFloat32);
    case kTexFormatRGB565: return MakePixelFormatDescription(16, 0xF800, 0x7E0, 0x1F, 0, kPixelFormatInteger);
    case kTexFormatBGR24: return MakePixelFormatDescription(24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelFormatInteger);
    case kTexFormatRGBA4444: return MakePixelFormatDescription(16, 0xF000, 0xF00, 0xF0, 0xF, kPixelFormatInteger);
    case kTexFormatBGRA32:
        return MakePixelFormatDescription(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kPixelFormatInteger);
    case kTexFormatRGBAHalf:
        return MakePixelFormatDescription(64, 1u << 0, 1u << 1, 1u << 2, 1u << 3, kPixelFormatFloat16);
    default: return PixelFormatDescription();
    }
}

bool IsImageFormat(int format)
{
    return (format >= 1 && format <= 8) || format == 13 || format == 14 || format == 17;
}

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    if (data && width > 0 && height > 0 && format != 0 && IsImageFormat(format))
        m_Data = static_cast<uint8_t*>(data);
}

BlitSurface ImageReference::GetBlitSurface() const
{
    return BlitSurface(m_Width, m_Height, m_RowBytes, GetPixelFormatDescription(m_Format), m_Data);
}

ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    if (!m_Data)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int x0 = x < 0 ? 0 : std::min(x, m_Width);
    const int y0 = y < 0 ? 0 : std::min(y, m_Height);
    // 64-bit sums: a requested size near INT_MAX must not wrap.
    const int clippedWidth =
        static_cast<int>(std::max<int64_t>(std::min<int64_t>(int64_t(x0) + width, m_Width) - x0, 0));
    const int clippedHeight =
        static_cast<int>(std::max<int64_t>(std::min<int64_t>(int64_t(y0) + height, m_Height) - y0, 0));
    uint8_t* data = m_Data + static_cast<ptrdiff_t>(y0) * m_RowBytes + static_cast<ptrdiff_t>(x0) * GetBytesPerPixel(m_Format);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format, data);
}

bool ImageReference::BlitImage(const ImageReference& source, ImageBlitMode mode) const
{
    if (!m_Data || !source.m_Data)
        return false;
    BlitImageData(GetBlitSurface(), source.GetBlitSurface(), mode);
    return true;
}

bool ImageReference::BlitImageAt(int x, int y, const ImageReference& source) const
{
    if (!m_Data || !source.m_Data)
        return false;
    BlitImageDataAt(GetBlitSurface(), x, y, source.GetBlitSurface());
    return true;
}

void ImageReference::FlipImageY() const
{
    if (m_Data)
        FlipImageDataY(GetBlitSurface());
}

void ImageReference::ClearImage(const ColorRGBA32& color, int clearFlags) const
{
    if (!m_Data)
        return;
    const uint32_t word = (static_cast<uint32_t>(color.a) << 24) | (static_cast<uint32_t>(color.r) << 16) |
                          (static_cast<uint32_t>(color.g) << 8) | color.b;
    ClearImageData(GetBlitSurface(), word, clearFlags);
}

bool BlitImageAt(const ImageReference& destination, int x, int y, const ImageReference& source)
{
    return destination.BlitImageAt(x, y, source);
}

uint8_t* Image::Allocate(int width, int height, int format)
{
    if (width < 1 || height < 1 || !IsImageFormat(format))
        return nullptr;
    const size_t bytes = static_cast<size_t>(height) * ::GetRowBytes(width, format) + GetImagePadding();
    return static_cast<uint8_t*>(MOVRA_MALLOC_ALIGNED(MEMORY_LABEL_NEW_DELETE, bytes, 16));
}

void Image::Free(uint8_t* data)
{
    if (data)
        MOVRA_FREE(MEMORY_LABEL_NEW_DELETE, data);
}

Image::Image(int width, int height, int format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = static_cast<int>(::GetRowBytes(width, format));
    m_Data = Allocate(width, height, format);
}

Image::~Image()
{
    Free(m_Data);
}

Image::Image(Image&& other) noexcept : ImageReference(other)
{
    other.m_Data = nullptr;
}

Image& Image::operator=(Image&& other) noexcept
{
    if (this != &other)
    {
        Free(m_Data);
        static_cast<ImageReference&>(*this) = other;
        other.m_Data = nullptr;
    }
    return *this;
}

void Image::ReshapeStorage(int width, int height, int format, bool exact)
{
    const int64_t oldSize = int64_t(m_Height) * m_RowBytes + GetBytesPerPixel(m_Format);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = static_cast<int>(::GetRowBytes(width, format));
    const int64_t newSize = int64_t(height) * m_RowBytes + GetBytesPerPixel(format);
    if (m_Data && (exact ? oldSize == newSize : oldSize >= newSize))
        return;
    Free(m_Data);
    m_Data = format != 0 ? Allocate(width, height, format) : nullptr;
}

void Image::Reformat(int width, int height, int format, ImageBlitMode mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    ReformatFrom(*this, width, height, format, mode);
}

void Image::ReformatFrom(const ImageReference& source, int width, int height, int format, ImageBlitMode mode)
{
    const int rowBytes = static_cast<int>(::GetRowBytes(width, format));
    uint8_t* block = Allocate(width, height, format);
    ImageReference(width, height, rowBytes, format, block).BlitImage(source, mode);
    // The source may be this image: free its storage only once the pixels are across.
    Free(m_Data);
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    m_Data = block;
}

size_t CalculateFullMipChainSize(int width, int height, int format)
{
    return CalculateMipChainSize(width, height, format, CalculateMipMapCount3D(width, height, 1));
}
