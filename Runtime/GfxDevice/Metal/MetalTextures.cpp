/*
 * Ties texture IDs to Metal textures, fills those textures from engine pixel data and binds them
 * together with a matching sampler. An ID leads through the native-texture map, which other
 * devices share, to a record from a pool; the record holds the texture and eight bytes of sampler
 * settings. An upload checks the data size, picks the pixel format, finds or makes the texture,
 * then converts and writes level by level. Binding looks the record up again and uses its eight
 * bytes as the key of the sampler cache. An ID must be registered, by an upload or directly,
 * before its settings, name or partial uploads have an effect.
 */
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Core/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/MetalContext.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageReference.h"
#include "Runtime/Textures/TextureFormat.h"
#include "base/Logging.h"

// One raw allocation with a small header and a row of record slots. The free slots form a list
// inside themselves: the first byte of a free slot holds the index of the next one, and firstFree
// is its head. That byte belongs to the record once the slot is handed out, so it may be read as
// an index only while the slot is free.
struct MetalTextureRecordPool::Block
{
    Block* next;
    uint8_t firstFree;
    uint8_t freeCount;
    alignas(alignof(MetalTextureRecord)) unsigned char slots[kRecordsPerBlock][sizeof(MetalTextureRecord)];

    MetalTextureRecord* Slot(size_t index) { return reinterpret_cast<MetalTextureRecord*>(slots[index]); }
};

namespace
{
// "GfxDevice"
const MemoryLabel kGfxDeviceMemoryLabel = 16;
// Ends a block's free list, so it can never be a slot index; the assertion below keeps the indices
// under it.
const uint8_t kNoFreeRecord = 0xFF;
static_assert(MetalTextureRecordPool::kRecordsPerBlock < kNoFreeRecord, "free indices fit a byte");

MetalTextureRecordPool* g_RecordPool = nullptr;
// Registered during static initialisation, with the variable's own address as its identity. The
// pool itself is made by the callback or by the first caller that needs it.
void* g_RecordPoolCallbacks =
    RegisterStartupCallbacks(&g_RecordPoolCallbacks, CreateMetalTextureRecordPool, DestroyMetalTextureRecordPool, 0);

bool IsPVRTC(int format) { return format >= 30 && format <= 33; }

// Converts one level into the upload format when that differs; answers what to upload.
const uint8_t* ConvertLevel(const uint8_t* data, int width, int height, int format, int uploadFormat,
                            std::vector<uint8_t>& scratch)
{
    // Equal formats cost no copy. The answer points either into the caller's data or into the
    // scratch buffer, so both must outlive its use.
    if (uploadFormat == format)
        return data;
    const size_t rowBytes = GetRowBytes(width, uploadFormat);
    scratch.assign(rowBytes * static_cast<size_t>(height) + static_cast<size_t>(GetImagePadding()), 0);
    // The cast only satisfies the constructor; this image is the source of the blit.
    ImageReference source(width, height, static_cast<int>(GetRowBytes(width, format)), format,
                          const_cast<uint8_t*>(data));
    ImageReference target(width, height, static_cast<int>(rowBytes), uploadFormat, scratch.data());
    target.BlitImage(source);
    return scratch.data();
}

void UploadLevel(mtl::Texture& texture, const uint8_t* data, int width, int height, int level, int slice, int z,
                 int format, int uploadFormat)
{
    std::vector<uint8_t> scratch;
    const uint8_t* bytes = ConvertLevel(data, width, height, format, uploadFormat, scratch);
    // Metal expects 0 bytes per row for PVRTC data, and the image size below then becomes 0 as
    // well.
    const uint64_t rowBytes = IsPVRTC(format) ? 0 : GetRowBytes(width, uploadFormat);
    const uint64_t imageBytes = rowBytes * static_cast<uint64_t>(height);
    texture.replaceRegion(mtl::Region{{0, 0, static_cast<uint64_t>(z)},
                                      {static_cast<uint64_t>(width), static_cast<uint64_t>(height), 1}},
                          static_cast<uint64_t>(level), static_cast<uint64_t>(slice), bytes, rowBytes, imageBytes);
}

// The memory a texture is tracked with: its top level as uploaded, a third more with mipmaps.
size_t TrackedTextureBytes(int width, int height, int format, int levels, int images)
{
    // An estimate: a top level of 1,000 bytes counts as 1,330 with mipmaps, and as 7,980 for the
    // six faces of a cube. For a 3D texture the images are its depth slices.
    const double bytes = static_cast<double>(CalculateUploadImageSize(width, height, format)) * std::max(images, 1);
    return static_cast<size_t>(levels > 1 ? bytes * 1.33 : bytes);
}

// The ID's texture, made (and tracked with the given bytes) when the map does not know it.
mtl::Texture* TextureForUpload(TextureID id, uint32_t type, int width, int height, int depth, uint32_t pixelFormat,
                               int levels, size_t trackedBytes)
{
    // A known ID gives its texture as it is. Size, format, level count and tracked bytes matter
    // only when a texture is made.
    if (MetalTextureRecord* record = MetalFindTexture(id))
        return record->texture.get();
    mtl::Device* device = GetMetalSystemDevice();
    if (!device)
        return nullptr;
    mtl::TextureDescriptor d;
    d.textureType = type;
    d.width = static_cast<uint64_t>(width);
    d.height = static_cast<uint64_t>(height);
    d.depth = static_cast<uint64_t>(std::max(depth, 1));
    d.pixelFormat = pixelFormat;
    d.mipmapLevelCount = static_cast<uint64_t>(std::max(levels, 1));
    mtl::TextureRef texture = device->newTextureWithDescriptor(d);
    if (!texture)
        return nullptr;
    MetalRegisterTexture(id, texture, false);
    // Tracked by the texture's address; ReleaseTexture and MetalRegisterTexture take the entry out
    // again by the same address.
    RecordDeviceMemory(texture.get(), trackedBytes, __FILE__, __LINE__);
    return texture.get();
}

// True means refuse. It runs before a texture is made or written, so short data leaves the ID as
// it was; surplus bytes are accepted.
bool RefuseShortData(const char* what, size_t needed, size_t given)
{
    if (needed <= given)
        return false;
    char message[160];
    std::snprintf(message, sizeof(message), "%s: the data holds %zu bytes, the levels need %zu; nothing uploaded", what,
                  given, needed);
    ErrorString(message);
    return true;
}
} // namespace

uint64_t MetalTextureRecord::KeyBits() const
{
    uint64_t bits;
    // Copying the bytes avoids reading a byte array through a wider type. The value depends on the
    // machine's byte order, which does not matter for comparing keys within one run.
    std::memcpy(&bits, samplerKey, 8);
    return bits;
}

MetalTextureRecordPool::~MetalTextureRecordPool()
{
    for (Block* block = m_First; block != nullptr;)
    {
        // Records still handed out let go of their textures; the free ones hold nothing.
        bool isFree[kRecordsPerBlock] = {};
        // Walks the free list to learn which slots hold no record. Running the destructor on one
        // of those would treat its index byte as part of a texture reference.
        for (uint8_t i = block->firstFree; i != kNoFreeRecord; i = block->slots[i][0])
            isFree[i] = true;
        for (size_t i = 0; i < kRecordsPerBlock; ++i)
            if (!isFree[i])
                block->Slot(i)->~MetalTextureRecord();
        // Read before the block is freed, since the link lies inside it.
        Block* next = block->next;
        FreeWithLabel(block, kGfxDeviceMemoryLabel);
        block = next;
    }
}

// Takes a slot from the block used last, else from the first block with room, else from a new
// block at the end of the list. Null means that no memory was left.
MetalTextureRecord* MetalTextureRecordPool::Allocate(const mtl::TextureRef& texture)
{
    Block* block = m_LastAllocated != nullptr && m_LastAllocated->freeCount > 0 ? m_LastAllocated : nullptr;
    Block* last = nullptr;
    for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
    {
        if (b->freeCount > 0)
            block = b;
        // When no block has room, this ends as the tail, where the new block is linked.
        last = b;
    }
    if (block == nullptr)
    {
        static_assert(sizeof(Block) <= kBlockBytes, "a block fits its 4,096 bytes");
        void* memory = AllocateWithLabel(kBlockBytes, 16, kGfxDeviceMemoryLabel, kAllocateOptionReturnNullIfOutOfMemory,
                                         __FILE__, __LINE__);
        if (memory == nullptr)
            return nullptr;
        block = static_cast<Block*>(memory);
        block->next = nullptr;
        block->firstFree = 0;
        block->freeCount = static_cast<uint8_t>(kRecordsPerBlock);
        // Chains the slots in order, 0 to 1 to 2 and so on, with the end mark in the last one.
        for (size_t i = 0; i < kRecordsPerBlock; ++i)
            block->slots[i][0] = i + 1 < kRecordsPerBlock ? static_cast<uint8_t>(i + 1) : kNoFreeRecord;
        if (last != nullptr)
            last->next = block;
        else
            m_First = block;
        ++m_BlockCount;
    }
    m_LastAllocated = block;
    const uint8_t index = block->firstFree;
    // The next index has to be taken out before the record is constructed, because construction
    // overwrites the byte that holds it.
    block->firstFree = block->slots[index][0];
    --block->freeCount;
    ++m_LiveCount;
    MetalTextureRecord* record = new (block->slots[index]) MetalTextureRecord();
    record->texture = texture;
    return record;
}

// Finds the block whose slots contain the address, and accepts it only at the start of a slot, so
// a pointer into the middle of a record is refused. Free slots count too: the answer says that the
// address belongs to the pool, not that a record is alive there.
MetalTextureRecordPool::Block* MetalTextureRecordPool::BlockOf(const void* pointer) const
{
    // Addresses compare as integers: the pointer may belong to any object.
    const auto holds = [pointer](Block* block) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
        const uintptr_t first = reinterpret_cast<uintptr_t>(block->slots[0]);
        return p >= first && p < first + sizeof(block->slots) && (p - first) % sizeof(MetalTextureRecord) == 0;
    };
    if (pointer == nullptr)
        return nullptr;
    // A shortcut for runs of frees in one block; the walk below would find the same block.
    if (m_LastFreed != nullptr && holds(m_LastFreed))
        return m_LastFreed;
    for (Block* block = m_First; block != nullptr; block = block->next)
        if (holds(block))
            return block;
    return nullptr;
}

bool MetalTextureRecordPool::Owns(const void* pointer) const { return BlockOf(pointer) != nullptr; }

// Ignores null and addresses outside the pool. The caller must give back a record only once, as a
// free slot still passes the lookup. Blocks are kept for reuse until the pool is destroyed.
void MetalTextureRecordPool::Free(MetalTextureRecord* record)
{
    Block* block = BlockOf(record);
    if (block == nullptr)
        return;
    m_LastFreed = block;
    const size_t index = static_cast<size_t>(reinterpret_cast<unsigned char*>(record) - block->slots[0]) /
                         sizeof(MetalTextureRecord);
    // The destructor lets go of the texture and must run before the slot's first byte becomes a
    // list index. The slot goes to the head of the list, so its block hands it out next.
    record->~MetalTextureRecord();
    block->slots[index][0] = block->firstFree;
    block->firstFree = static_cast<uint8_t>(index);
    ++block->freeCount;
    --m_LiveCount;
    // Counts the frees made so far, not the free slots; the records in use are in m_LiveCount.
    ++m_FreeCount;
}

void CreateMetalTextureRecordPool()
{
    if (g_RecordPool == nullptr)
        g_RecordPool = NewWithLabel<MetalTextureRecordPool>(kGfxDeviceMemoryLabel, __FILE__, __LINE__);
}

// The map has to be cleared while the pool still exists, because records are recognised by asking
// the pool.
void DestroyMetalTextureRecordPool()
{
    if (g_RecordPool == nullptr)
        return;
    // No ID may keep pointing into the blocks.
    MetalClearTextureMap();
    DeleteWithLabel(g_RecordPool, kGfxDeviceMemoryLabel);
    g_RecordPool = nullptr;
}

MetalTextureRecordPool& GetMetalTextureRecordPool()
{
    // Makes the pool on demand, so a caller may come before the startup callback.
    CreateMetalTextureRecordPool();
    return *g_RecordPool;
}

MetalTextureRecord* MetalFindTexture(TextureID id)
{
    // The map is shared with the other devices: only values of this device's pool are records.
    const intptr_t value = QueryNativeTexture(id);
    // A lookup does not create the pool: without one, no value can be a record of this device. An
    // ID held by another device gives null, as an unknown one does.
    if (value == 0 || g_RecordPool == nullptr || !g_RecordPool->Owns(reinterpret_cast<const void*>(value)))
        return nullptr;
    return reinterpret_cast<MetalTextureRecord*>(value);
}

// A known ID keeps its record and only changes the texture in it, so pointers to the record stay
// valid; the outside flag is then ignored. An unknown ID gets a new record, whose address goes
// into the map as an integer.
void MetalRegisterTexture(TextureID id, const mtl::TextureRef& texture, bool outside)
{
    if (MetalTextureRecord* record = MetalFindTexture(id))
    {
        // The replaced texture's record goes with it, or a later texture at its address
        // would be reported as registered twice.
        if (record->texture && record->texture != texture)
            ForgetDeviceMemory(record->texture.get());
        record->texture = texture; // the sampling settings stay
        return;
    }
    MetalTextureRecord* record = GetMetalTextureRecordPool().Allocate(texture);
    if (record == nullptr)
    {
        ErrorString("Metal: no memory for a texture record; the texture stays unregistered");
        return;
    }
    if (outside)
        record->samplerKey[7] = MetalTextureRecord::kFlagOutside;
    StoreNativeTexture(id, reinterpret_cast<intptr_t>(record));
}

// The record belongs to no ID yet. The caller holds it until MetalRegisterWrappedTexture takes it
// over; it is null when the pool has no memory.
MetalTextureRecord* MetalWrapTexture(const mtl::TextureRef& texture)
{
    return GetMetalTextureRecordPool().Allocate(texture);
}

// Takes over the wrapped record in one of two ways. An unknown ID gets the record itself, with its
// sampler settings cleared. An ID with another record takes only the texture and keeps its
// settings, and the wrapped record is freed, so the caller must not use the pointer afterwards.
void MetalRegisterWrappedTexture(TextureID id, MetalTextureRecord* wrapped)
{
    MetalTextureRecord* known = MetalFindTexture(id);
    // The same record twice is left alone; going on would free the record the ID still uses.
    if (known == wrapped)
        return;
    if (known != nullptr)
    {
        MetalRegisterTexture(id, wrapped->texture, false);
        GetMetalTextureRecordPool().Free(wrapped);
        return;
    }
    std::memset(wrapped->samplerKey, 0, sizeof(wrapped->samplerKey));
    StoreNativeTexture(id, reinterpret_cast<intptr_t>(wrapped));
}

namespace
{
// Releases the ID's record, if it holds one of this device; answers whether the map held the ID.
bool ReleaseTexture(TextureID id)
{
    if (MetalTextureRecord* record = MetalFindTexture(id))
    {
        // The tracking entry goes first, because freeing the record may drop the last reference
        // and with it the address.
        if (record->texture)
            ForgetDeviceMemory(record->texture.get());
        g_RecordPool->Free(record);
    }
    // Runs for IDs of other devices too, so a caller that must spare those has to check first.
    return RemoveNativeTexture(id);
}

// Copies the IDs out, so that callers can release them without changing the map while it is being
// walked.
std::vector<TextureID> MetalTextureIDs()
{
    std::vector<TextureID> ids;
    if (g_RecordPool == nullptr)
        return ids;
    for (const auto& entry : ListNativeTextures())
        if (g_RecordPool->Owns(reinterpret_cast<const void*>(entry.second)))
            ids.push_back(entry.first);
    return ids;
}
} // namespace

// Removes the ID from the map whichever device it belongs to, unlike MetalDeleteTexture, which
// acts only on this device's records.
bool MetalUnregisterTexture(TextureID id) { return ReleaseTexture(id); }

void MetalDeleteTexture(TextureID id)
{
    if (MetalFindTexture(id) != nullptr)
        ReleaseTexture(id);
}

// Walks the shared map on each call, so it costs more than reading a counter.
size_t MetalTextureCount() { return MetalTextureIDs().size(); }

void MetalClearTextureMap()
{
    for (TextureID id : MetalTextureIDs())
        ReleaseTexture(id);
}

// Bytes 4 to 7 of the key hold filter, wrap, anisotropy and flags. Out-of-range values are
// clamped: filter 5 becomes 2 and anisotropy 300 becomes 255, which the sampler cache later limits
// to 16.
void MetalSetTextureParams(TextureID id, int filter, int wrap, int anisotropy, bool hasMipMaps)
{
    MetalTextureRecord* record = MetalFindTexture(id);
    if (!record)
        return;
    record->samplerKey[4] = static_cast<uint8_t>(std::clamp(filter, 0, 2));
    record->samplerKey[5] = static_cast<uint8_t>(std::clamp(wrap, 0, 1));
    record->samplerKey[6] = static_cast<uint8_t>(std::clamp(anisotropy, 0, 255));
    // Replaces the mipmap bit alone, so the outside flag set at registration survives.
    record->samplerKey[7] = static_cast<uint8_t>((record->samplerKey[7] & ~MetalTextureRecord::kFlagMipmaps) |
                                                 (hasMipMaps ? MetalTextureRecord::kFlagMipmaps : 0));
}

void MetalSetTextureName(TextureID id, const char* name)
{
    MetalTextureRecord* record = MetalFindTexture(id);
    if (record && record->texture && name)
        record->texture->label = name;
}

void MetalRegisterPlaceholderTexture(TextureID id)
{
    // One 4 x 4 texture is made on first use and shared by the IDs that get a placeholder. If no
    // device exists yet, a later call tries again.
    static mtl::TextureRef placeholder;
    if (!placeholder)
    {
        mtl::Device* device = GetMetalSystemDevice();
        if (!device)
            return;
        mtl::TextureDescriptor d;
        d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
        d.width = d.height = 4;
        placeholder = device->newTextureWithDescriptor(d);
    }
    MetalRegisterTexture(id, placeholder, false);
    // Linear filtering within a level, the nearest level, clamped edges and no mipmaps.
    MetalSetTextureParams(id, 1, 1, 1, false);
}

// The upload format is what the pixels must be converted to before they are written. It differs
// from the input for format 2, which becomes 13, and for 3, 5 and 8, which become 4; format 5
// without sRGB thus gives 70 and 4. A format without a case gives 0 and keeps its own number. The
// output pointer may be null.
uint32_t MetalTextureFormatToPixelFormat(int format, bool sRGB, int* uploadFormat)
{
    int upload = format;
    uint32_t pixel = 0;
    switch (format)
    {
        case 1: pixel = 1; break;
        case 2: pixel = 42; upload = 13; break;
        case 3:
        case 5:
        case 8: pixel = sRGB ? 71 : 70; upload = 4; break;
        case 4: pixel = sRGB ? 71 : 70; break;
        case 6: pixel = 125; break;
        case 7: pixel = 40; break;
        case 9: pixel = 20; break;
        case 13: pixel = 42; break;
        case 14: pixel = sRGB ? 81 : 80; break;
        case 17: pixel = 115; break;
        case 30: pixel = sRGB ? 161 : 160; break;
        case 31: pixel = sRGB ? 165 : 164; break;
        case 32: pixel = sRGB ? 163 : 162; break;
        case 33: pixel = sRGB ? 167 : 166; break;
        case 41: pixel = 170; break;
        case 42: pixel = 172; break;
        case 43: pixel = 174; break;
        case 44: pixel = 176; break;
        case 45: pixel = sRGB ? 181 : 180; break;
        case 46: pixel = sRGB ? 183 : 182; break;
        case 47: pixel = sRGB ? 179 : 178; break;
        default: pixel = 0; break;
    }
    if (uploadFormat)
        *uploadFormat = upload;
    return pixel;
}

bool MetalUploadTexture2D(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int format,
                          int mipCount, int skipLevels, int colorSpace)
{
    if (width <= 0 || height <= 0 || data == nullptr)
        return false;
    mipCount = std::max(mipCount, 1);
    // The whole chain is measured, skipped levels included, since the data pointer has to step
    // over them.
    if (RefuseShortData("UploadTexture2D", CalculateMipChainSize(width, height, format, mipCount), dataSize))
        return false;
    int s = std::min(std::max(skipLevels, 0), mipCount - 1);
    // Skips fewer levels until both sides keep at least 8 pixels. For 64 x 16 with 3 to skip, the
    // height would be 2, then 4, then 8, so one level is skipped.
    while (s >= 1 && ((width >> s) < 8 || (height >> s) < 8))
        --s;
    int skipped = 0;
    const auto skipOne = [&] {
        // The step uses the size of the level being left, so it must come before the halving.
        data += CalculateImageSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
    };
    while (skipped < s)
        skipOne();
    // Drops further levels while a side exceeds the limit, but leaves the last one, so at least
    // one level remains to upload.
    while (skipped < mipCount - 1 && (width > kMetalMaxTextureSize || height > kMetalMaxTextureSize))
        skipOne();
    int uploadFormat = format;
    if (width > kMetalMaxTextureSize || height > kMetalMaxTextureSize)
    {
        // Still too large: a 1 x 1 stand-in of a fixed colour.
        static const uint8_t kStandIn[4] = {0xFF, 0x80, 0x80, 0xFF};
        const uint32_t pixel = MetalTextureFormatToPixelFormat(5, colorSpace == 1, &uploadFormat);
        mtl::Texture* texture =
            TextureForUpload(id, mtl::TextureType2D, 1, 1, 1, pixel, 1, TrackedTextureBytes(1, 1, 5, 1, 1));
        if (!texture)
            return false;
        UploadLevel(*texture, kStandIn, 1, 1, 0, 0, 0, 5, uploadFormat);
        return true;
    }
    const uint32_t pixel = MetalTextureFormatToPixelFormat(format, colorSpace == 1, &uploadFormat);
    // With 10 levels and 2 skipped, the texture gets 8, and level 2 of the data becomes its level
    // 0.
    const int levels = mipCount - skipped;
    mtl::Texture* texture = TextureForUpload(id, mtl::TextureType2D, width, height, 1, pixel, levels,
                                             TrackedTextureBytes(width, height, format, levels, 1));
    if (!texture)
        return false;
    for (int level = 0; level < levels; ++level)
    {
        UploadLevel(*texture, data, width, height, level, 0, 0, format, uploadFormat);
        // Steps by the size in the input format; the upload format may need a different number of
        // bytes.
        data += CalculateImageSize(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return true;
}

bool MetalUploadTextureSubData2D(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                 int width, int height, int format, int colorSpace)
{
    MetalTextureRecord* record = MetalFindTexture(id);
    // Writes only into an existing texture. Negative offsets are refused because the casts below
    // would turn them into huge unsigned ones.
    if (!record || !record->texture || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    if (RefuseShortData("UploadTextureSubData2D", CalculateImageSize(width, height, format), dataSize))
        return false;
    int uploadFormat = format;
    // Called for the upload format alone; the texture already has its pixel format.
    MetalTextureFormatToPixelFormat(format, colorSpace == 1, &uploadFormat);
    std::vector<uint8_t> scratch;
    const uint8_t* bytes = ConvertLevel(data, width, height, format, uploadFormat, scratch);
    // The row length is that of the converted pixels. A negative level counts as 0, and the
    // texture's own answer is passed back.
    return record->texture->replaceRegion(
        mtl::Region{{static_cast<uint64_t>(x), static_cast<uint64_t>(y), 0},
                    {static_cast<uint64_t>(width), static_cast<uint64_t>(height), 1}},
        static_cast<uint64_t>(std::max(mipLevel, 0)), bytes, GetRowBytes(width, uploadFormat));
}

bool MetalUploadTextureCube(TextureID id, const uint8_t* data, size_t dataSize, size_t bytesPerFace, int size,
                            int format, int mipCount, int colorSpace)
{
    if (size <= 0 || data == nullptr)
        return false;
    const int minimum = (format == 32 || format == 33) ? 16 : std::max(GetTextureFormatMinimumSize(format), 1);
    const int k = CalculateMipMapCount3D(minimum, minimum, 1);
    // Leaves out the levels smaller than the format's minimum side. With minimum 16, k is 5 (16,
    // 8, 4, 2, 1), so a 256 cube with 9 levels keeps 5, from 256 down to 16. With fewer levels
    // than k only the top one is used; with minimum 1 none is dropped.
    const int levels = mipCount < k ? 1 : mipCount - k + 1;
    // Two checks: the levels must fit into one face's share, and six shares into the data.
    if (RefuseShortData("UploadTextureCube", CalculateMipChainSize(size, size, format, levels), bytesPerFace) ||
        RefuseShortData("UploadTextureCube", bytesPerFace * 6, dataSize))
        return false;
    int uploadFormat = format;
    const uint32_t pixel = MetalTextureFormatToPixelFormat(format, colorSpace == 1, &uploadFormat);
    mtl::Texture* texture = TextureForUpload(id, mtl::TextureTypeCube, size, size, 1, pixel, levels,
                                             TrackedTextureBytes(size, size, format, levels, 6));
    if (!texture)
        return false;
    for (int face = 0; face < 6; ++face)
    {
        // Faces start at fixed distances, so small levels left out at the end of one face do not
        // shift the next.
        const uint8_t* level = data + static_cast<size_t>(face) * bytesPerFace;
        int side = size;
        for (int l = 0; l < levels; ++l)
        {
            UploadLevel(*texture, level, side, side, l, face, 0, format, uploadFormat);
            level += CalculateImageSize(side, side, format);
            side = std::max(side / 2, 1);
        }
    }
    return true;
}

bool MetalUploadTexture3D(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                          int format, int mipCount)
{
    if (width <= 0 || height <= 0 || depth <= 0 || data == nullptr)
        return false;
    mipCount = std::max(mipCount, 1);
    size_t needed = 0;
    // Depth halves along with the sides. A 4 x 4 x 4 texture of 4-byte pixels with 3 levels needs
    // 256 + 32 + 4 = 292 bytes.
    for (int l = 0, w = width, h = height, d = depth; l < mipCount; ++l)
    {
        needed += CalculateImageSize(w, h, format) * static_cast<size_t>(d);
        w = std::max(w / 2, 1), h = std::max(h / 2, 1), d = std::max(d / 2, 1);
    }
    if (RefuseShortData("UploadTexture3D", needed, dataSize))
        return false;
    int uploadFormat = format;
    // There is no colour space argument here, so the linear pixel format is always used.
    const uint32_t pixel = MetalTextureFormatToPixelFormat(format, false, &uploadFormat);
    mtl::Texture* texture = TextureForUpload(id, mtl::TextureType3D, width, height, depth, pixel, mipCount,
                                             TrackedTextureBytes(width, height, format, mipCount, depth));
    if (!texture)
        return false;
    for (int l = 0; l < mipCount; ++l)
    {
        // The data holds all slices of one level before the next level. Each slice is written at
        // its own z with array slice 0, as a 3D texture has no array.
        for (int z = 0; z < depth; ++z)
        {
            UploadLevel(*texture, data, width, height, l, 0, z, format, uploadFormat);
            data += CalculateImageSize(width, height, format);
        }
        width = std::max(width / 2, 1), height = std::max(height / 2, 1), depth = std::max(depth / 2, 1);
    }
    return true;
}

// The full eight bytes are the key although only filter, wrap and anisotropy shape the sampler, so
// textures that differ in their flags get separate but equal samplers.
mtl::SamplerStateRef MetalSamplerCache::Get(const uint8_t key[8])
{
    uint64_t bits;
    std::memcpy(&bits, key, 8);
    auto it = m_States.find(bits);
    if (it != m_States.end())
        return it->second;
    // Without a device nothing is stored, so the next call tries again, unlike in the pipeline
    // caches.
    mtl::Device* device = GetMetalSystemDevice();
    if (!device)
        return nullptr;
    const int filter = key[4];
    const int wrap = key[5];
    mtl::SamplerDescriptor d;
    // Filter 0 is nearest throughout, 1 is linear within the nearest level, and 2 blends between
    // levels as well.
    d.minFilter = d.magFilter = filter == 0 ? mtl::SamplerMinMagFilterNearest : mtl::SamplerMinMagFilterLinear;
    d.mipFilter = filter == 2 ? mtl::SamplerMipFilterLinear : mtl::SamplerMipFilterNearest;
    // Zero keeps the descriptor's default. Metal accepts at most 16, so a stored 255 becomes 16.
    if (key[6] != 0)
        d.maxAnisotropy = std::min<uint64_t>(key[6], 16);
    d.sAddressMode = d.tAddressMode = d.rAddressMode =
        wrap == 0 ? mtl::SamplerAddressModeRepeat : mtl::SamplerAddressModeClampToEdge;
    char label[48];
    std::snprintf(label, sizeof(label), "Sampler_flt%i_wrap%i", filter, wrap);
    d.label = label;
    mtl::SamplerStateRef state = device->newSamplerStateWithDescriptor(d);
    m_States[bits] = state;
    return state;
}

// Binds the ID's texture and the sampler for its current settings to a stage: kind 2 is the
// fragment stage, 1 the vertex stage. Another kind binds nothing but still answers true; false
// means that the ID has no record on this device. Texture and sampler have their own slots, which
// need not be equal.
bool MetalBindTexture(MetalSamplerCache& samplers, mtl::RenderCommandEncoder& encoder, int kind, int unit,
                      int samplerUnit, TextureID id)
{
    MetalTextureRecord* record = MetalFindTexture(id);
    if (!record)
        return false;
    const mtl::SamplerStateRef sampler = samplers.Get(record->samplerKey);
    if (kind == 2)
    {
        encoder.setFragmentTexture(record->texture, static_cast<uint64_t>(unit));
        encoder.setFragmentSamplerState(sampler, static_cast<uint64_t>(samplerUnit));
    }
    else if (kind == 1)
    {
        encoder.setVertexTexture(record->texture, static_cast<uint64_t>(unit));
        encoder.setVertexSamplerState(sampler, static_cast<uint64_t>(samplerUnit));
    }
    return true;
}
