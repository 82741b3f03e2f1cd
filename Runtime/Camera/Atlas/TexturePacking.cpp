/*
 * Places textures in an atlas with a tree of free rectangles, then copies their image data to the
 * places found. PackTextures removes duplicates and nulls, limits the size to what the device
 * allows, calls PackTexturesIntoAtlas and spreads the resulting rectangles back over the caller's
 * inputs. PackTexturesIntoAtlas chooses between block and pixel copying, then grows the atlas, and
 * at the maximum size shrinks the textures, until all of them fit. Each entry then points at a
 * leaf of the tree, which CopyBlocks or CopyPixels reads for the position, so the tree has to
 * outlive the copying.
 */
#include "Runtime/Camera/Atlas/TexturePacking.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/Objects/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/FormatString.h"
#include "base/Logging.h"

PackNode::~PackNode()
{
    delete first;
    delete second;
}

// Depth-first search that tries the first child before the second. A leaf that is too large is
// split, and the search goes on in the part cut to size. For a 64x32 texture without padding in an
// empty 256x256 node, the spare 192 by 224 gives a 256x32 strip first, then a 64x32 leaf inside
// it, which is taken.
PackNode* PackNode::Insert(bool align, int w, int h, int padding)
{
    if (first != nullptr)
    {
        if (PackNode* placed = first->Insert(align, w, h, padding))
            return placed;
        return second->Insert(align, w, h, padding);
    }
    if (used)
        return nullptr;
    const float pad = static_cast<float>(padding);
    // One padding is set aside on each axis, and the half unit absorbs float rounding. With
    // padding 2, a node 64 wide takes a width of 62 (62.5 is not below 62) but refuses 63.
    if (width - pad + 0.5f < static_cast<float>(w) || height - pad + 0.5f < static_cast<float>(h))
        return nullptr;
    const float dw = width - static_cast<float>(w), dh = height - static_cast<float>(h);
    // A near fit takes the whole leaf instead of splitting off a sliver: up to two paddings may be
    // left over on each axis or, when aligning, less than 4 units.
    if ((dw <= 2 * pad && dh <= 2 * pad) || (align && dw < 4 && dh < 4))
    {
        used = true;
        return this;
    }
    // Both children are filled from temporaries whose own child pointers are null, so destroying
    // those temporaries frees nothing.
    first = new PackNode;
    second = new PackNode;
    // The cut goes across the axis with more room to spare, which leaves the larger remainder in
    // one piece.
    if (dw > dh)
    {
        // Only the second child's start is rounded up: a width of 30 with padding 1 gives a first
        // child 31 wide and a second starting 32 further on.
        int s = w + padding;
        if (align)
            s = (s + 3) & ~3;
        *first = PackNode{nullptr, nullptr, x, y, static_cast<float>(w + padding), height, false};
        *second = PackNode{nullptr, nullptr, x + static_cast<float>(s), y, width - static_cast<float>(s), height, false};
    }
    else
    {
        int s = h + padding;
        if (align)
            s = (s + 3) & ~3;
        *first = PackNode{nullptr, nullptr, x, y, width, static_cast<float>(h + padding), false};
        *second = PackNode{nullptr, nullptr, x, y + static_cast<float>(s), width, height - static_cast<float>(s), false};
    }
    return first->Insert(align, w, h, padding);
}

namespace
{
// The size a texture takes in the atlas, which may be smaller than its own, and the leaf it was
// given. The leaf belongs to the tree, not to the entry.
struct PackEntry
{
    int width = 0;
    int height = 0;
    PackNode* node = nullptr;
};

int BlockBytes(int format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

// Partly filled blocks count as whole ones: a width of 10 needs 3 blocks, so 24 bytes in DXT1 or
// 48 in DXT5.
size_t BlockRowBytes(int width, int format)
{
    return static_cast<size_t>(std::max(1, (width + 3) / 4)) * static_cast<size_t>(BlockBytes(format));
}

// A DXT5 block of a DXT1 block: fully opaque alpha (both end points 255, all indices 0) in
// front of the same colour block.
void ConvertDXT1BlockToDXT5(const uint8_t* source, uint8_t* destination)
{
    const uint8_t opaque[8] = {255, 255, 0, 0, 0, 0, 0, 0};
    std::memcpy(destination, opaque, 8);
    std::memcpy(destination + 8, source, 8);
}

// Copies compressed blocks without decoding them, level by level, for as long as the position
// falls on a block boundary. The atlas must be DXT1 or DXT5, and a texture in another format than
// the atlas is taken to be DXT1 going into DXT5, the only mix that block mode lets through.
void CopyBlocks(Texture2D& atlas, Texture2D& texture, const PackEntry& entry, int levels)
{
    const uint8_t* source = texture.GetRawImageData();
    if (source == nullptr)
    {
        ErrorString(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                                 "enabled in the texture importer advanced settings\n",
                                 texture.GetName()));
        return;
    }
    const int atlasFormat = atlas.GetTextureFormat(), textureFormat = texture.GetTextureFormat();
    const int atlasWidth = atlas.GetDataWidth(), atlasHeight = atlas.GetDataHeight();
    const int textureWidth = texture.GetDataWidth(), textureHeight = texture.GetDataHeight();
    uint8_t* destination = atlas.GetRawImageData();
    int x = static_cast<int>(entry.node->x), y = static_cast<int>(entry.node->y);
    const int nodeWidth = static_cast<int>(entry.node->width), nodeHeight = static_cast<int>(entry.node->height);
    for (int level = 0; level < levels; ++level)
    {
        // Below the top level, a leaf must still span 8 texels on both axes. A 32x32 leaf is
        // copied at 32, 16 and 8, and the loop ends at 4.
        if (level > 0 && ((nodeWidth >> level) < 8 || (nodeHeight >> level) < 8))
            break;
        // Levels smaller than one block still occupy a whole 4x4 block, hence the lower limit of
        // 4.
        const int tw = std::max(4, textureWidth >> level), th = std::max(4, textureHeight >> level);
        const int aw = std::max(4, atlasWidth >> level), ah = std::max(4, atlasHeight >> level);
        const uint8_t* sourceLevel = source + CalculateMipChainSize(textureWidth, textureHeight, textureFormat, level);
        uint8_t* destinationLevel = destination + CalculateMipChainSize(atlasWidth, atlasHeight, atlasFormat, level);
        const size_t sourceRow = BlockRowBytes(tw, textureFormat), destinationRow = BlockRowBytes(aw, atlasFormat);
        // Only whole blocks inside the atlas level are written.
        const int blocksWide = std::min(tw / 4, aw / 4 - x / 4), blocksHigh = std::min(th / 4, ah / 4 - y / 4);
        for (int row = 0; row < blocksHigh; ++row)
        {
            const uint8_t* from = sourceLevel + static_cast<size_t>(row) * sourceRow;
            uint8_t* to = destinationLevel + static_cast<size_t>(y / 4 + row) * destinationRow +
                          static_cast<size_t>(x / 4) * static_cast<size_t>(BlockBytes(atlasFormat));
            // The count can be negative when the position lies past the edge of the level; without
            // the clamp it would turn into a huge unsigned size.
            if (textureFormat == atlasFormat)
                std::memcpy(to, from, static_cast<size_t>(std::max(0, blocksWide)) * BlockBytes(atlasFormat));
            else
                for (int b = 0; b < blocksWide; ++b)
                    ConvertDXT1BlockToDXT5(from + b * 8, to + b * 16);
        }
        // The position halves with each level and must stay a multiple of 4. An x of 8 gives 4 at
        // level 1, which is copied, and 2 at level 2, which lies inside a block and ends the loop.
        x /= 2;
        y /= 2;
        if (x % 4 != 0 || y % 4 != 0)
            break;
    }
}

void CopyPixels(Texture2D& atlas, Texture2D& texture, const PackEntry& entry, int padding, int levels,
                std::vector<uint8_t>& scratch)
{
    // The padding is taken off the leaf again, and the area is then capped at the texture's own
    // size, so spare room in the leaf does not enlarge the image.
    int areaWidth = static_cast<int>(entry.node->width) - padding, areaHeight = static_cast<int>(entry.node->height) - padding;
    if (areaWidth < 2)
        areaWidth = 1;
    if (areaHeight < 2)
        areaHeight = 1;
    areaWidth = std::min(areaWidth, texture.GetDataWidth());
    areaHeight = std::min(areaHeight, texture.GetDataHeight());
    const int x = static_cast<int>(entry.node->x), y = static_cast<int>(entry.node->y);
    for (int level = 0; level < levels; ++level)
    {
        ImageReference atlasLevel;
        if (!atlas.GetWriteImageReference(atlasLevel, 0, level))
            return;
        const ImageReference target = atlasLevel.ClipImage(x >> level, y >> level, std::max(1, areaWidth >> level),
                                                           std::max(1, areaHeight >> level));
        const int tw = std::max(1, texture.GetDataWidth() >> level), th = std::max(1, texture.GetDataHeight() >> level);
        ImageReference source;
        if (!texture.GetWriteImageReference(source, 0, level))
        {
            // Compressed inputs are decoded into a reused RGBA image of the level's size.
            scratch.resize(static_cast<size_t>(tw) * static_cast<size_t>(th) * 4);
            // The pointer is taken after the resize, which may have moved the buffer.
            source = ImageReference(tw, th, tw * 4, kTexFormatRGBA32, scratch.data());
            if (!texture.ExtractImage(source, false, 0))
                continue;
        }
        // Filtering is needed only where the sizes differ, as for a texture that was shrunk to
        // fit.
        const bool sameSize = source.GetWidth() == target.GetWidth() && source.GetHeight() == target.GetHeight();
        target.BlitImage(source, sameSize ? ImageBlitMode::Copy : ImageBlitMode::BilinearScale);
    }
}

bool FormatIs16Bit(int format)
{
    return format == kTexFormatARGB4444 || format == kTexFormatRGBA4444;
}
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maximumAtlasSize, int count, Texture2D* const* textures,
                           Rectf* rects, int padding, int creationOption)
{
    const int maximum = std::max(maximumAtlasSize, 8);
    std::vector<PackEntry> entries(static_cast<size_t>(count));
    bool reduced = false, allDXT1 = true, allDXT = true, anyDXT5 = false, anyMips = false, allMips = true;
    bool all16 = true;
    for (int i = 0; i < count; ++i)
    {
        const Texture2D& texture = *textures[i];
        int sizes[2] = {texture.GetDataWidth(), texture.GetDataHeight()};
        // Each axis is halved on its own until it is within the maximum, so the proportions can
        // change. With a maximum of 1024, 3000 becomes 1500 and then 750, while 1000 stays as it
        // is.
        for (int& d : sizes)
        {
            if (d > maximum && d > 4)
            {
                while (maximum < d / 2 && d > 9)
                    d /= 2;
                d /= 2;
                reduced = true;
            }
        }
        entries[static_cast<size_t>(i)].width = std::max(1, sizes[0]);
        entries[static_cast<size_t>(i)].height = std::max(1, sizes[1]);
        const int format = texture.GetTextureFormat();
        allDXT1 = allDXT1 && format == kTexFormatDXT1;
        allDXT = allDXT && (format == kTexFormatDXT1 || format == kTexFormatDXT5);
        anyDXT5 = anyDXT5 || format == kTexFormatDXT5;
        anyMips = anyMips || texture.HasMipMap();
        allMips = allMips && texture.HasMipMap();
        all16 = all16 && FormatIs16Bit(format);
    }
    // Mode 1 makes a DXT1 atlas, mode 2 a DXT5 atlas and mode 0 copies pixels.
    int blockMode = allDXT1 ? 1 : (allDXT && anyDXT5 ? 2 : 0);
    // Blocks cannot be resampled, so a reduced texture rules out block copying. So does a mix of
    // inputs with and without mip maps: the atlas would have levels that some inputs cannot fill,
    // and PackTextures does not rebuild the mip maps of a compressed atlas.
    if ((anyMips && !allMips) || reduced)
        blockMode = 0;

    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<size_t>(i)] = i;
    // Largest areas go first, while the tree still has big leaves. Equal areas keep their input
    // order, so the same inputs give the same layout.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const PackEntry& ea = entries[static_cast<size_t>(a)];
        const PackEntry& eb = entries[static_cast<size_t>(b)];
        return int64_t(ea.width) * ea.height > int64_t(eb.width) * eb.height;
    });

    int64_t area = 0;
    for (const PackEntry& e : entries)
        area += int64_t(e.width) * e.height;
    // The first guess is a near-square that could hold the bare area. Two 100x100 textures cover
    // 20000, whose root is 141, so the width is 256; 20000 / 256 is 78, so the height is 128.
    // Padding is not counted, and the loop below grows the atlas when the guess is too small.
    int width = std::min(maximum, NextPowerOfTwo(static_cast<int64_t>(std::floor(std::sqrt(double(area))))));
    int height = std::min(maximum, NextPowerOfTwo(area / width));

    std::unique_ptr<PackNode> root;
    int shrinkRounds = 0;
    for (;;)
    {
        // Every attempt starts from an empty tree. Leaf pointers from the previous attempt are
        // dead from here on, and the loop is left by its break only after every entry has a new
        // one.
        root.reset(new PackNode);
        root->width = static_cast<float>(width);
        root->height = static_cast<float>(height);
        bool placedAll = true;
        for (int index : order)
        {
            PackEntry& e = entries[static_cast<size_t>(index)];
            e.node = root->Insert(blockMode != 0, e.width, e.height, padding);
            if (e.node == nullptr)
            {
                placedAll = false;
                break;
            }
        }
        if (placedAll)
            break;
        if (width == maximum && height == maximum)
        {
            // The atlas can grow no more, so the textures shrink to three quarters, 100 to 75 for
            // example, and packing is tried again at the same size. Entries with a side of 4 or
            // less are left alone. The shrunk sizes no longer match the source blocks, so block
            // mode ends here.
            for (PackEntry& e : entries)
            {
                if (e.width > 4 && e.height > 4)
                {
                    e.width = e.width * 3 / 4;
                    e.height = e.height * 3 / 4;
                }
            }
            blockMode = 0;
            if (++shrinkRounds >= 100)
                return false;
        }
        // Growth stops at the maximum, which need not be a power of two.
        else if (width == maximum)
            height = std::min(maximum, height * 2);
        else if (height == maximum)
            width = std::min(maximum, width * 2);
        else if (width < height)
            width = std::min(maximum, width * 2);
        else
            height = std::min(maximum, height * 2);
    }

    for (int i = 0; i < count; ++i)
    {
        const PackEntry& e = entries[static_cast<size_t>(i)];
        const float x = e.node->x / float(width), y = e.node->y / float(height);
        // The rectangle covers the texture without its padding: a width of 64 at x 128 in an atlas
        // 256 wide gives x 0.5 and width 0.25.
        rects[i] = Rectf(x, y, (e.node->x + float(e.width)) / float(width) - x,
                         (e.node->y + float(e.height)) / float(height) - y);
    }

    // Every 16-bit input keeps a 16-bit atlas in a layout the device samples, else 32 bits.
    const bool* sampled = GetDeviceCapabilities().textureFormats;
    const int sixteen = sampled[kTexFormatARGB4444]   ? kTexFormatARGB4444
                        : sampled[kTexFormatRGBA4444] ? kTexFormatRGBA4444
                                                      : kTexFormatARGB32;
    const int format = blockMode == 1 ? kTexFormatDXT1
                       : blockMode == 2 ? kTexFormatDXT5
                       : all16         ? sixteen
                                       : kTexFormatARGB32;
    // The rectangles are already written when this fails. PackTextures passes in a vector of its
    // own, so its caller's array is still unchanged then.
    if (!atlas.InitTexture(width, height, format, creationOption | (anyMips ? kTextureInitMipMap : 0), 1))
        return false;
    // Texels that no copy reaches, such as the padding, stay zero.
    if (atlas.GetRawImageData() != nullptr)
        std::memset(atlas.GetRawImageData(), 0, static_cast<size_t>(atlas.GetCompleteImageSize()));

    std::vector<uint8_t> scratch;
    for (int index : order)
    {
        Texture2D& texture = *textures[index];
        const int levels = std::min(texture.CountMipmaps(), atlas.CountMipmaps());
        if (blockMode != 0)
            CopyBlocks(atlas, texture, entries[static_cast<size_t>(index)], levels);
        else
            CopyPixels(atlas, texture, entries[static_cast<size_t>(index)], padding, levels, scratch);
    }
    return true;
}

bool PackTextures(Texture2D* atlas, int maximumAtlasSize, int count, Texture2D* const* textures, Rectf* rects,
                  int padding, bool finish, bool makeNoLongerReadable)
{
    if (atlas == nullptr || count < 0 || (count > 0 && (textures == nullptr || rects == nullptr)))
        return false;
    // A texture given several times is packed once and its rectangle shared. Inputs A, null, A, B
    // give the distinct list A, B and the slots 0, -1, 0, 1.
    std::vector<Texture2D*> distinct;
    std::vector<int> slot(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // The index is worked out before push_back, which may move the list and invalidate the
        // iterator. For a new texture it equals the old size, which is where the texture is then
        // added.
        slot[static_cast<size_t>(i)] = static_cast<int>(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    int maximum = maximumAtlasSize;
    if (IsGfxDeviceCreated() && GetDeviceCapabilities().maxTextureSize > 0)
        maximum = std::min(maximum, GetDeviceCapabilities().maxTextureSize);

    if (!distinct.empty())
    {
        std::vector<Rectf> placed(distinct.size());
        if (!PackTexturesIntoAtlas(*atlas, maximum, static_cast<int>(distinct.size()), distinct.data(), placed.data(),
                                   padding, finish ? 0 : kTextureInitKeepData))
            return false;
        for (int i = 0; i < count; ++i)
            rects[i] = slot[static_cast<size_t>(i)] < 0 ? Rectf(0, 0, 0, 0) : placed[static_cast<size_t>(slot[static_cast<size_t>(i)])];
    }
    else
    {
        for (int i = 0; i < count; ++i)
            rects[i] = Rectf(0, 0, 0, 0);
    }
    // Also runs when there was nothing to pack; the atlas then keeps the size and format it came
    // with.
    if (finish)
    {
        if (!IsCompressedTextureFormat(atlas->GetTextureFormat()))
            atlas->RebuildMipMaps();
        if (makeNoLongerReadable)
        {
            atlas->SetIsReadable(false);
            atlas->SetDataReleased(true);
        }
        atlas->OnAfterLoad(0);
    }
    return true;
}
