#include "Runtime/Textures/TextureCompression.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <squish.h>

#include "Runtime/Textures/Blitter.h"
#include "Runtime/Textures/TextureFormat.h"

bool IsDXTCompressibleFormat(int format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

namespace
{
// One level, block after block in rows, each 4 x 4 block through the library's masked
// encoder on this thread: the library's whole-image call spreads the blocks over an
// OpenMP team whose threads then spin on every core for a while after each level,
// far longer than a small image takes to encode. The blocks are the same.
void CompressLevelBlocks(const uint8_t* rgba, int width, int height, uint8_t* blocks, int flags)
{
    const size_t blockBytes = (flags & squish::kDxt1) != 0 ? 8 : 16;
    uint8_t pixels[16 * 4];
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
        {
            int mask = 0;
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 4; ++px)
                {
                    uint8_t* target = pixels + (py * 4 + px) * 4;
                    if (x + px < width && y + py < height)
                    {
                        std::memcpy(target, rgba + (static_cast<size_t>(y + py) * width + (x + px)) * 4, 4);
                        mask |= 1 << (py * 4 + px);
                    }
                    else
                        std::memset(target, 0, 4);
                }
            squish::CompressMasked(pixels, mask, blocks, flags);
            blocks += blockBytes;
        }
}
} // namespace

bool CompressImageToDXT(const ImageReference& source, int format, bool mipMaps, uint8_t* destination,
                        size_t destinationSize)
{
    const int width = source.GetWidth(), height = source.GetHeight();
    if (!IsDXTCompressibleFormat(format) || source.GetFormat() != kTexFormatRGBA32 || source.GetImageData() == nullptr ||
        width <= 0 || height <= 0 || destination == nullptr)
        return false;
    const int levels = mipMaps ? CalculateMipMapCount3D(width, height, 1) : 1;
    if (CalculateMipChainSize(width, height, format, levels) != destinationSize)
        return false;

    // The levels as tight RGBA32 rows, level after level, as the mip chain builder lays them out.
    std::vector<uint8_t> chain(CalculateMipChainSize(width, height, kTexFormatRGBA32, levels));
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(chain.data() + static_cast<size_t>(y) * rowBytes, source.GetRowPtr(y), rowBytes);
    if (levels > 1)
        GenerateMipChain(chain.data(), width, height, 1, kTexFormatRGBA32);

    const int flags = format == kTexFormatDXT1 ? squish::kDxt1 : format == kTexFormatDXT3 ? squish::kDxt3 : squish::kDxt5;
    size_t from = 0, to = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int w = std::max(1, width >> level), h = std::max(1, height >> level);
        // Blocks that reach past a small level's edge leave those pixels out of the fit.
        CompressLevelBlocks(chain.data() + from, w, h, destination + to, flags);
        from += CalculateImageSize(w, h, kTexFormatRGBA32);
        to += CalculateImageSize(w, h, format);
    }
    return true;
}
