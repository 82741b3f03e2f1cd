#pragma once
// Textures of the Metal device: the map from the engine's texture IDs to records holding the
// texture and its sampling key, uploads of 2D, cube and 3D textures (with the levels the
// quality setting skips), the sampler cache, binding on the encoder, outside textures.
#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "platform/metal/Metal.h"

struct MetalTextureRecord
{
    enum
    {
        kFlagMipmaps = 0x01,
        kFlagOutside = 0x02,
    };
    mtl::TextureRef texture;
    // Bytes 0-3 zero, then filter (0 point, 1 bilinear, 2 trilinear), wrap (0 repeat,
    // 1 clamp), anisotropy, flags.
    uint8_t samplerKey[8] = {};
    uint64_t KeyBits() const;
};

// Fixed blocks of 4,096 bytes hand out the records, so that registering and deleting textures
// allocates nothing once a block exists. A free record's first byte holds the index of the next
// free one. Blocks go back only when the pool is destroyed (the shut-down callback).
class MetalTextureRecordPool
{
public:
    enum
    {
        kBlockBytes = 4096,
        kHeaderBytes = 16,
        kRecordsPerBlock = (kBlockBytes - kHeaderBytes) / sizeof(MetalTextureRecord),
    };

    MetalTextureRecordPool() = default;
    ~MetalTextureRecordPool();
    MetalTextureRecordPool(const MetalTextureRecordPool&) = delete;
    MetalTextureRecordPool& operator=(const MetalTextureRecordPool&) = delete;

    // A record holding the texture with a zero sampler key; null when no block could be had.
    MetalTextureRecord* Allocate(const mtl::TextureRef& texture);
    // Releases the record's texture and takes the record back; null and foreign pointers are ignored.
    void Free(MetalTextureRecord* record);
    // Whether the pointer is a record slot of one of the blocks.
    bool Owns(const void* pointer) const;

    size_t BlockCount() const { return m_BlockCount; }
    size_t LiveCount() const { return m_LiveCount; }
    size_t FreeCount() const { return m_FreeCount; }

private:
    struct Block;
    Block* BlockOf(const void* pointer) const;

    Block* m_First = nullptr;
    Block* m_LastAllocated = nullptr;
    mutable Block* m_LastFreed = nullptr;
    size_t m_BlockCount = 0;
    size_t m_LiveCount = 0;
    size_t m_FreeCount = 0;
};
// The process-wide pool: made by its start-up callback, or on first use before that.
MetalTextureRecordPool& GetMetalTextureRecordPool();
void CreateMetalTextureRecordPool();
// Unregisters every record still in the texture-ID map, then returns the blocks.
void DestroyMetalTextureRecordPool();

// The largest texture side the device takes.
enum { kMetalMaxTextureSize = 4096 };

// The device's records live in the process-wide texture-ID map shared with the other devices.
MetalTextureRecord* MetalFindTexture(TextureID id);
void MetalRegisterTexture(TextureID id, const mtl::TextureRef& texture, bool outside);
// A record of its own for the texture, entered under no ID; registering it under an ID
// (MetalRegisterWrappedTexture) hands it over.
MetalTextureRecord* MetalWrapTexture(const mtl::TextureRef& texture);
// Gives the ID the wrapped record's texture as MetalRegisterTexture does with the outside flag
// off; the wrapped record becomes the ID's record, or returns to the pool when the ID had one.
void MetalRegisterWrappedTexture(TextureID id, MetalTextureRecord* wrapped);
// True when the map held the ID.
bool MetalUnregisterTexture(TextureID id);
void MetalDeleteTexture(TextureID id);
// The IDs holding a record of this device.
size_t MetalTextureCount();
void MetalSetTextureParams(TextureID id, int filter, int wrap, int anisotropy, bool hasMipMaps);
void MetalSetTextureName(TextureID id, const char* name);
void MetalRegisterPlaceholderTexture(TextureID id);

// The pixel format of an engine texture format; uploadFormat gets the format the data is
// converted to first (the format itself when no conversion is needed).
uint32_t MetalTextureFormatToPixelFormat(int format, bool sRGB, int* uploadFormat);

// Each refuses data smaller than the levels it names (an error, nothing uploaded) and
// answers whether it uploaded.
bool MetalUploadTexture2D(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int format,
                          int mipCount, int skipLevels, int colorSpace);
bool MetalUploadTextureSubData2D(TextureID id, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                 int width, int height, int format, int colorSpace);
bool MetalUploadTextureCube(TextureID id, const uint8_t* data, size_t dataSize, size_t bytesPerFace, int size,
                            int format, int mipCount, int colorSpace);
bool MetalUploadTexture3D(TextureID id, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                          int format, int mipCount);

class MetalSamplerCache
{
public:
    mtl::SamplerStateRef Get(const uint8_t key[8]);
    size_t Size() const { return m_States.size(); }
    void Release() { m_States.clear(); }

private:
    std::map<uint64_t, mtl::SamplerStateRef> m_States;
};
// Binds the texture and its sampler for kind 1 (vertex) or 2 (fragment); false for an
// unknown ID (nothing bound).
bool MetalBindTexture(MetalSamplerCache& samplers, mtl::RenderCommandEncoder& encoder, int kind, int unit,
                      int samplerUnit, TextureID id);
// Forgets every record (device destruction, tests).
void MetalClearTextureMap();
