/*
 * Answers requests for short-lived render textures from a list of idle ones and produces a new
 * object only when none matches. GetTempBuffer puts an instance ID into m_Taken, ReleaseTempBuffer
 * moves it to m_Free stamped with the frame counter, and GarbageCollect advances that counter and
 * destroys entries left idle too long. Both containers hold IDs instead of pointers, so a texture
 * destroyed elsewhere is looked up as null and doesn't dangle.
 */
#include "Runtime/Textures/Objects/RenderTexturePool.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "base/FormatString.h"
#include "base/Logging.h"

namespace
{
constexpr MemoryLabel kPoolTextureLabel = 13;
constexpr MemoryLabel kPoolNodeLabel = 62;
constexpr int kPoolNodeBlockSize = 64;
constexpr int kPoolChunkSize = 32 * 1024;
constexpr int kPoolHideFlags = 4;

RenderTexturePool* g_RenderTexturePool = nullptr;

RenderTexture* ResolvePoolTexture(int32_t instanceID)
{
    return dynamic_cast<RenderTexture*>(FindObjectByInstanceId(instanceID));
}

void DestroyPoolTexture(int32_t instanceID)
{
    if (RenderTexture* texture = ResolvePoolTexture(instanceID))
        DestroyObjectNoChecks(texture);
}

bool IsValidAntiAliasing(int samples)
{
    return samples == 1 || samples == 2 || samples == 4 || samples == 8;
}
}

// The containers keep pointers to the two node allocators, so the allocators must stay declared
// before them in the class: members are built in that order and destroyed in reverse.
RenderTexturePool::RenderTexturePool()
    : m_ListNodes("mempoolalloc", kPoolNodeBlockSize, kPoolChunkSize, kPoolNodeLabel),
      m_SetNodes("mempoolalloc", kPoolNodeBlockSize, kPoolChunkSize, kPoolNodeLabel),
      m_Free(PoolNodeAllocator<FreeEntry>(&m_ListNodes)),
      m_Taken(std::less<int32_t>(), PoolNodeAllocator<int32_t>(&m_SetNodes))
{
}

// Only the IDs are dropped here; destroying the textures is the work of ReleaseAll.
RenderTexturePool::~RenderTexturePool()
{
    m_Free.clear();
    m_Taken.clear();
}

void RenderTexturePool::InitializeModule()
{
    if (g_RenderTexturePool == nullptr)
        g_RenderTexturePool = new RenderTexturePool();
}

void RenderTexturePool::CleanupModule()
{
    delete g_RenderTexturePool;
    g_RenderTexturePool = nullptr;
}

RenderTexturePool* GetRenderTexturePoolPtr()
{
    return g_RenderTexturePool;
}

// Creates the pool on demand, even after CleanupModule. Use GetRenderTexturePoolPtr to look
// without creating one.
RenderTexturePool& GetRenderTexturePool()
{
    RenderTexturePool::InitializeModule();
    return *g_RenderTexturePool;
}

int DepthBitsToDepthFormat(int bits)
{
    return bits <= 0 ? kDepthFormatNone : (bits <= 16 ? kDepthFormat16 : kDepthFormat24);
}

// The round trip through a format isn't exact: 32 bits become kDepthFormat24 and come back as 24.
int DepthFormatToDepthBits(int format)
{
    return format == kDepthFormat16 ? 16 : (format == kDepthFormat24 ? 24 : 0);
}

RenderTexture* RenderTexturePool::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                uint32_t flags, int readWrite, int antiAliasing)
{
    const bool haveDevice = IsGfxDeviceCreated();
    // Both default formats are replaced by concrete ones before the search, because the free
    // textures are compared by the concrete format they were given.
    if (colorFormat == kRTFormatDefault)
        colorFormat = haveDevice ? GetGfxDevice().GetDefaultRenderTextureFormat() : kRTFormatARGB32;
    const int hdrFormat = haveDevice ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : kRTFormatARGBHalf;
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = hdrFormat;
    // The default HDR format never gets sRGB conversion, not even when kRTReadWriteSRGB is asked
    // for.
    const bool sRGB =
        (readWrite == kRTReadWriteSRGB || (readWrite == kRTReadWriteDefault && GetActiveColorSpace() == 1)) &&
        colorFormat != hdrFormat;
    const bool cube = (flags & kRTPoolCubemap) != 0;
    const int dimension = cube ? kTexDimCube : kTexDim2D;
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        Camera* camera = GetRenderManager().GetCurrentCamera();
        if (camera == nullptr)
            return nullptr;
        // A size of 0 means the camera's full side and a negative one divides it: -2 on a side of
        // 1920 gives 960. Once either size is below 1 both are recomputed, so 100 by 0 yields the
        // full rectangle.
        const RectInt32 rect = RectfToRectInt(camera->GetRenderTargetRect(true));
        width = width < 0 ? rect.width / -width : rect.width;
        height = height < 0 ? rect.height / -height : rect.height;
    }
    // Cube faces must be square with a power-of-two side: 256 & 255 is 0 and passes, 300 & 299 is
    // 296 and is refused.
    if (cube && (width != height || (width & (width - 1)) != 0))
        return nullptr;
    if (!IsValidAntiAliasing(antiAliasing))
        return nullptr;
    const bool depthHint = (flags & kRTPoolDepthHint) != 0;
    const bool discard = (flags & kRTPoolDiscardOnReuse) != 0;

    // Releases are appended, so the match that has been idle longest is taken first. IDs whose
    // texture is gone are skipped and stay until GarbageCollect drops them.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = ResolvePoolTexture(it->instanceID);
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() != depthFormat || texture->GetColorFormat() != colorFormat ||
            texture->GetDimension() != dimension || texture->GetSRGBReadWrite() != sRGB ||
            texture->GetAntiAliasing() != antiAliasing || texture->GetDepthHint() != depthHint ||
            texture->GetWidth() != width || texture->GetHeight() != height)
            continue;
        // The ID is copied before erase invalidates the iterator; the loop is then left by
        // returning, so the iterator isn't advanced again.
        m_Taken.insert(it->instanceID);
        m_Free.erase(it);
        GLTextureSettings& settings = texture->GetSettings();
        settings.Reset();
        settings.m_WrapMode = 1;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        texture->SetCreatedFromScript(discard);
        // Without kRTPoolDiscardOnReuse no discard is issued, so callers shouldn't expect a
        // cleared texture.
        if (discard)
            RenderTexture::DiscardAllContents(texture);
        ++m_ReuseCount;
        return texture;
    }

    ++m_CreatedCount;
    RenderTexture* texture =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassId, 0, kPoolTextureLabel, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // Defaults go in first so that they can't overwrite the requested values, and OnAfterLoad runs
    // once the description is complete.
    texture->SetDefaultValues();
    texture->SetHideFlags(kPoolHideFlags);
    texture->SetName(FormatString("TempBuffer %d", m_CreatedCount).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    texture->SetSRGBReadWrite(sRGB);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthHint(depthHint);
    texture->OnAfterLoad(4);
    m_Taken.insert(texture->GetInstanceID());
    return texture;
}

void RenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t id = texture->GetInstanceID();
    // A second release of the same texture finds no ID here and only logs an error, so one texture
    // can't enter the free list twice and be handed to two users.
    auto it = m_Taken.find(id);
    if (it == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", id);
        return;
    }
    m_Taken.erase(it);
    m_Free.push_back(FreeEntry{m_FrameCounter, id});
}

void RenderTexturePool::GarbageCollect(int maximumAge)
{
    // The counter may wrap: it advances and ages are taken modulo 2^32.
    m_FrameCounter = static_cast<int32_t>(static_cast<uint32_t>(m_FrameCounter) + 1u);
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        // With maximumAge 15, a texture released at counter 10 survives at 25 (age 15) and is
        // destroyed at 26. Across the wrap, a stamp of 2147483647 and a counter of -2147483648
        // still give age 1. A negative age means a distance of 2^31 or more and counts as expired.
        const int32_t age =
            static_cast<int32_t>(static_cast<uint32_t>(m_FrameCounter) - static_cast<uint32_t>(it->frame));
        if (age > maximumAge || age < 0)
        {
            DestroyPoolTexture(it->instanceID);
            it = m_Free.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Textures still in use are destroyed too, so pointers obtained from GetTempBuffer must not be
// used after this.
void RenderTexturePool::ReleaseAll()
{
    for (int32_t id : m_Taken)
        DestroyPoolTexture(id);
    m_Taken.clear();
    for (const FreeEntry& entry : m_Free)
        DestroyPoolTexture(entry.instanceID);
    m_Free.clear();
}
