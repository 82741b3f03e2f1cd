#pragma once
// CPU images: ImageReference, a non-owning view of a rectangle of pixels in one texture format,
// and Image, the same view owning its storage; the expanded pixel-format description the
// blitter works from (PixelFormatDescription) and the blitter's own view (BlitSurface); plus
// the pixel readers and writers the texture classes call.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

enum class ImageBlitMode
{
    Copy = 0,
    NearestScale = 1,
    BilinearScale = 2,
};

enum PixelFormatFlags : uint32_t
{
    kPixelFormatBitsMask = 0xFFFFu,
    kPixelFormatLuminance = 1u << 27,
    kPixelFormatColor = 1u << 28,
    kPixelFormatFloat32 = 1u << 29,
    kPixelFormatFloat16 = 1u << 30,
    kPixelFormatInteger = 1u << 31,
};

// Channel order of the derived bytes.
enum { kChannelBlue = 0, kChannelGreen = 1, kChannelRed = 2, kChannelAlpha = 3 };

struct PixelFormatDescription
{
    uint32_t flags = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0; // the luminance channel for the luminance kind
    uint32_t alphaMask = 0;
    uint8_t bitCount[4] = {0, 0, 0, 0}; // blue (luminance), green, red, alpha
    uint8_t topBit[4] = {0, 0, 0, 0};

    // Flags and masks only; the derived bytes do not take part.
    bool operator==(const PixelFormatDescription& o) const
    {
        return flags == o.flags && redMask == o.redMask && greenMask == o.greenMask && blueMask == o.blueMask &&
               alphaMask == o.alphaMask;
    }
    bool operator!=(const PixelFormatDescription& o) const { return !(*this == o); }

    int GetBitsPerPixel() const { return static_cast<int>(flags & kPixelFormatBitsMask); }
    int GetBytesPerPixel() const { return static_cast<int>((flags & kPixelFormatBitsMask) >> 3); }
    bool IsInteger() const { return (flags & kPixelFormatInteger) != 0; }
    bool IsFloat32() const { return (flags & kPixelFormatFloat32) != 0; }
    bool IsFloat16() const { return (flags & kPixelFormatFloat16) != 0; }
    bool IsLuminance() const { return (flags & kPixelFormatLuminance) != 0; }
};

// Index of the highest set bit and number of bits from the lowest to the highest set bit;
// 255 and 0 for mask 0.
void GetMaskBitRange(uint32_t mask, uint8_t& topBit, uint8_t& bitCount);
PixelFormatDescription MakePixelFormatDescription(int bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                                  uint32_t alpha, uint32_t numericKind);
// All zero for a format that is not an image format.
PixelFormatDescription GetPixelFormatDescription(int format);
// The formats CPU images hold: 1 to 8, 13, 14 and 17.
bool IsImageFormat(int format);

struct BlitSurface
{
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    PixelFormatDescription format;
    uint8_t* data = nullptr;

    BlitSurface() = default;
    BlitSurface(int inWidth, int inHeight, int inRowBytes, const PixelFormatDescription& description, void* inData)
        : width(inWidth), height(inHeight), rowBytes(inRowBytes), format(description),
          data(static_cast<uint8_t*>(inData))
    {
    }
    void Reset() { *this = BlitSurface(); }
};

struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Addressing modes of the pixel readers and writers (a texture's wrap mode).
enum { kImageAddressRepeat = 0, kImageAddressClamp = 1 };

class ImageReference
{
public:
    ImageReference() = default;
    // Keeps the data only for a positive size and an image format; otherwise the view is empty.
    ImageReference(int width, int height, int rowBytes, int format, void* data);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<ptrdiff_t>(y) * m_RowBytes; }
    BlitSurface GetBlitSurface() const;

    // A view of a sub-rectangle sharing the storage (negative x or y move the origin to 0
    // without shortening the size).
    ImageReference ClipImage(int x, int y, int width, int height) const;

    // Converts and copies (or scales) the source into this view. False when either view has
    // no data.
    bool BlitImage(const ImageReference& source, ImageBlitMode mode = ImageBlitMode::Copy) const;
    // Copies the source with its top-left pixel at (x, y), clipped to both images.
    bool BlitImageAt(int x, int y, const ImageReference& source) const;
    void FlipImageY() const;
    // PNG of the image written to the path; false when encoding or writing fails.
    bool EncodeToPNGFile(const std::string& path) const;
    // Flags: bit 0 colour (or luminance), bit 1 alpha.
    void ClearImage(const ColorRGBA32& color, int clearFlags) const;

    // Pixel access in the stored format; failures are logged (see the source).
    void SetPixel(int x, int y, int addressMode, const ColorRGBAf& color) const;
    static ColorRGBA32 GetPixel(const uint8_t* data, int width, int height, int format, int addressMode, int x,
                                int y);
    static ColorRGBAf GetPixelBilinear(const uint8_t* data, int width, int height, int format, int addressMode,
                                       float u, float v);
    static bool GetPixels(const uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                          int blockHeight, ColorRGBAf* output);
    static bool SetPixels(uint8_t* data, int width, int height, int format, int x, int y, int blockWidth,
                          int blockHeight, int arrayLength, const ColorRGBAf* input);

protected:
    int m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// An ImageReference owning its storage: height x row bytes + 16 bytes, 16-byte aligned, memory
// label 2; rows are never padded. Freed when the image goes.
class Image : public ImageReference
{
public:
    Image() = default;
    Image(int width, int height, int format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // A new shape without keeping the pixels; the block stays when it is large enough
    // (exactly as large when exact).
    void ReshapeStorage(int width, int height, int format, bool exact);
    void Reformat(int width, int height, int format, ImageBlitMode mode);
    void ReformatFrom(const ImageReference& source, int width, int height, int format, ImageBlitMode mode);

private:
    static uint8_t* Allocate(int width, int height, int format);
    static void Free(uint8_t* data);
};

size_t CalculateFullMipChainSize(int width, int height, int format);

// The copy at a position with the answer whether both images had data (used by read-backs).
bool BlitImageAt(const ImageReference& destination, int x, int y, const ImageReference& source);

// Pads an image whose content is smaller than its size by repeating the edge pixels.
void PadImageBorder(const ImageReference& image, int usedWidth, int usedHeight);
