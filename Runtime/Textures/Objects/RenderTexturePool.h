#pragma once
// RenderTexturePool: temporary render textures for one render step. Released textures stay
// created in a free list and a later request with the same parameters gets one back; the
// player loop destroys those not asked for during the last 15 frames.
#include <cstdint>
#include <list>
#include <set>

#include "Runtime/Memory/PoolNodeAllocator.h"

class RenderTexture;

// Flags of a temporary request.
enum
{
    kRTPoolCubemap = 1,
    kRTPoolDiscardOnReuse = 2,
    kRTPoolDepthHint = 4,
};

// How a temporary texture reads and writes colour: 0 default (sRGB in linear rendering),
// 1 linear, 2 sRGB.
enum RenderTextureReadWrite
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2,
};

class RenderTexturePool
{
public:
    RenderTexturePool();
    ~RenderTexturePool();
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;

    static void InitializeModule();
    static void CleanupModule();

    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                 int readWrite, int antiAliasing);
    void ReleaseTempBuffer(RenderTexture* texture);
    void GarbageCollect(int maximumAge);
    void ReleaseAll();

    int GetCreatedCount() const { return m_CreatedCount; }
    int GetFrameCounter() const { return m_FrameCounter; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    // Requests answered from the free list so far.
    int GetReuseCount() const { return m_ReuseCount; }

private:
    struct FreeEntry
    {
        int32_t frame;
        int32_t instanceID;
    };
    FixedSizeAllocator m_ListNodes;
    FixedSizeAllocator m_SetNodes;
    std::list<FreeEntry, PoolNodeAllocator<FreeEntry>> m_Free;
    std::set<int32_t, std::less<int32_t>, PoolNodeAllocator<int32_t>> m_Taken;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
    int32_t m_ReuseCount = 0;
};

// The process-wide pool (null before InitializeModule).
RenderTexturePool* GetRenderTexturePoolPtr();
RenderTexturePool& GetRenderTexturePool();
// Converts a depth-buffer bit count of scripts into a depth format: 0 and below none, up to 16
// a 16-bit buffer, more a 24-bit one with stencil.
int DepthBitsToDepthFormat(int bits);
int DepthFormatToDepthBits(int format);
