#pragma once
// Software decoding of block-compressed formats into 8-bit RGBA (bytes red, green, blue,
// alpha; first row first) for devices that lack a format and for the pixel readers; and two
// routines that move compressed blocks without decoding them.
#include <cstddef>
#include <cstdint>

// Decodes one image of width x height pixels into rows of destination width pixels. Formats:
// DXT1/3/5 (10-12), PVRTC (30-33), ETC1 (34) and ETC2 (45-47). Block formats write only the
// pixels of their block grid inside destination width x destination height; PVRTC (power-of-two
// sizes) writes height rows of width pixels and needs them inside the destination. False,
// writing nothing, for other formats, sizes below 1, a source shorter than the image or a
// PVRTC image that does not fit.
bool DecompressNativeTextureFormat(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                                   int destinationWidth, int destinationHeight, uint8_t* destination);

// A block of image bytes as the texture holds it: where it starts and how long it is.
struct TextureDataBuffer
{
    const uint8_t* data = nullptr;
    size_t size = 0;
};
// DecompressNativeTextureFormat with the source taken from the record; false for a record
// without data.
bool DecompressNativeTextureFormatFromBuffer(int format, int width, int height, const TextureDataBuffer& source,
                                             int destinationWidth, int destinationHeight, uint8_t* destination);

// Whole-image ETC2 decoders; the source holds ceil(width / 4) x ceil(height / 4) blocks.
void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                   int destinationHeight);
void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                     int destinationHeight);
void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                     int destinationHeight);
// Power-of-two sizes; the source holds CalculateImageSize bytes of the format.
void DecodePVRTC(uint8_t* destination, const uint8_t* source, int width, int height, int destinationWidth,
                 bool twoBitsPerPixel);

// Block decoders: 16 RGBA pixels, row by row.
void DecodeDXT1Block(const uint8_t* block, uint8_t out[64], bool withAlpha);
void DecodeDXT3Block(const uint8_t* block, uint8_t out[64]);
void DecodeDXT5Block(const uint8_t* block, uint8_t out[64]);
void DecodeETC1Block(const uint8_t* block, uint8_t out[64]);
// ETC2 colour block (8 bytes); punchThrough selects the RGBA1 variant, which writes alpha too.
void DecodeETC2Block(const uint8_t* block, uint8_t out[64], bool punchThrough);

// Copies the block rows of a compressed image into a larger block grid; with clear, the rest of
// each destination row and the block rows below are zeroed. False for sizes below 1 or a
// destination grid smaller than the source's.
bool CopyCompressedImageWithPadding(int format, const uint8_t* source, int sourceWidth, int sourceHeight,
                                    uint8_t* destination, int destinationWidth, int destinationHeight, bool clear);
// Turns 8-byte DXT1 blocks into 16-byte DXT3 blocks with every explicit alpha 15; answers the end
// of the source data.
const uint8_t* ExpandDXT1ToDXT3(const uint8_t* source, int width, int height, uint8_t* destination,
                                int destinationWidth);
