#pragma once
// Images in memory: texture format numbers, level sizes, a view of pixel rows in one
// format (ImageReference) with conversion between the uncompressed formats, and decoders of
// the compressed formats into 8-bit RGBA.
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
    kTexFormatAlphaLum16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
};

bool IsCompressedTextureFormat(int format);
// Bytes per pixel of an uncompressed format, 0 for others.
int GetBytesPerPixel(int format);
// Byte size of one image level (compressed formats by whole blocks); 0 for unknown formats.
size_t CalculateImageSize(int width, int height, int format);
size_t GetRowBytes(int width, int format);
// Render texture formats 1 (depth) and 3 (shadow map) hold depth.
bool IsDepthRenderTextureFormat(int format);

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, int format, void* data)
        : m_Width(width), m_Height(height), m_RowBytes(rowBytes), m_Format(format), m_Data(static_cast<uint8_t*>(data))
    {
    }

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    int GetFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int y) const { return m_Data + static_cast<size_t>(y) * m_RowBytes; }

    // Copies the source into this image at its origin, converting between uncompressed formats;
    // the overlap of both sizes is copied. False when a format is not convertible.
    bool BlitImage(const ImageReference& source, int mode = 0);

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    int m_Format = 0;
    uint8_t* m_Data = nullptr;
};

// Copies the source into the destination at (x, y), clipped to the destination.
bool BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source);

// Decodes one compressed level into 8-bit RGBA rows of destination width (at least the
// padded size of whole blocks). Answers false for formats without a decoder.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination);

// Block decoders: 16 RGBA pixels, row by row.
void DecodeDXT1Block(const uint8_t* block, uint8_t out[64], bool withAlpha);
void DecodeDXT3Block(const uint8_t* block, uint8_t out[64]);
void DecodeDXT5Block(const uint8_t* block, uint8_t out[64]);
void DecodeETC1Block(const uint8_t* block, uint8_t out[64]);
