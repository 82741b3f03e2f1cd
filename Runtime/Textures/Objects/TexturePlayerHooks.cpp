/*
 * Connects the texture code to the player by filling tables of function pointers that engine
 * modules call. InstallTexturePlayerHooks does the wiring and registers StartTexturesAfterGraphics
 * to run once graphics are initialized. That callback copies what the device can do into the
 * shared texture and render texture capabilities, then creates the built-in textures. The small
 * functions in between adapt each hook's signature to the class that does the work, and those for
 * the pool and the lightmaps tolerate a missing object.
 */
#include "Runtime/Textures/Objects/TexturePlayerHooks.h"

#include <algorithm>

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/LevelIntegration.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/LightmapSettings.h"
#include "Runtime/Textures/Objects/LowerResBlitTexture.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/RenderTexturePool.h"
#include "Runtime/Textures/Objects/Texture2D.h"

namespace
{
void SetTextureAnisotropicFilteringFromQuality(int mode)
{
    Texture::SetAnisotropicFilteringMode(mode);
}

// The device's textures are gone with its context: drop the stale names and upload again.
void ReloadTexturesAfterContextLoss()
{
    Texture::ReloadAll(true, true, false);
}

void CreateRenderTexturePool()
{
    RenderTexturePool::InitializeModule();
}

void CleanupRenderTexturePool()
{
    RenderTexturePool::CleanupModule();
}

void CollectRenderTexturePool(int frames)
{
    // The hook may fire while there is no pool; then there is nothing to collect.
    if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
        pool->GarbageCollect(frames);
}

void ReleaseRenderTexturePool()
{
    if (RenderTexturePool* pool = GetRenderTexturePoolPtr())
        pool->ReleaseAll();
}

void ReleaseRenderTexturesAfterContextLoss()
{
    RenderTexture::ReleaseAll();
}
}

// Without a device this returns early and both capability sets keep their earlier values. It has
// to run again after a device change, since the values are copied and not looked up on use.
void ApplyDeviceTextureCapabilities()
{
    if (!IsGfxDeviceCreated())
        return;
    const DeviceCapabilities& device = GetDeviceCapabilities();
    TextureCapabilities& caps = GetTextureCapabilities();
    caps.nonPowerOfTwoSupport = device.nonPowerOfTwoTextures;
    // Fixed here and not taken from the device, as is rt.volumes below.
    caps.compressedNeedsPowerOfTwo = false;
    caps.dxtFormats = device.dxtTextures;
    caps.volumeTextures = device.volumeTextures;
    caps.r16Textures = device.r16Textures;

    RenderTextureCapabilities& rt = GetRenderTextureCapabilities();
    rt.supported = device.hasRenderToTexture;
    rt.cubeMaps = device.hasRenderToCubemap;
    rt.volumes = false;
    rt.volumeTextures = device.volumeTextures;
    rt.maxSize = device.maxRenderTextureSize;
    // Copies exactly kRTFormatCount entries, so both arrays need at least that many.
    std::copy(device.renderTextureFormats, device.renderTextureFormats + kRTFormatCount, rt.formats);
    rt.nonPowerOfTwo = device.nonPowerOfTwoTextures;
    rt.mipMaps = device.renderTextureMipMaps;
    rt.multisample = device.hasMultisampleRenderTextures;
    rt.resolvesItself = device.resolvesMultisampleItself;
    rt.nativeDepthTextures = device.hasNativeDepthTexture;
    rt.nativeShadowMaps = device.hasNativeShadowMap;
    rt.stencil = device.hasStencil;
    rt.sampleableDepth = device.hasSampleableDepthBuffer;
    rt.bottomUpTextures = device.usesOpenGLTextureCoords;
}

void StartTexturesAfterGraphics()
{
    // Capabilities go first so that the built-in textures are created with the device's real
    // limits in place.
    ApplyDeviceTextureCapabilities();
    InitializeBuiltinTextures();
}

// What an additive level load asks of the lightmap settings it merges.
int MergeLightmapCount(Object* settings)
{
    // The cast gives null for a null pointer or an object of another type, and both count as no
    // lightmaps.
    const LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(settings);
    return lightmaps != nullptr ? static_cast<int>(lightmaps->GetLightmaps().size()) : 0;
}

int MergeLightmapsMode(Object* settings)
{
    const LightmapSettings* lightmaps = dynamic_cast<LightmapSettings*>(settings);
    return lightmaps != nullptr ? lightmaps->GetLightmapsMode() : 0;
}

void MergeAppendLightmaps(Object* current, Object* loaded)
{
    LightmapSettings* to = dynamic_cast<LightmapSettings*>(current);
    const LightmapSettings* from = dynamic_cast<LightmapSettings*>(loaded);
    // Appends only when both objects are lightmap settings; otherwise the current ones stay
    // unchanged. The loaded settings are only read.
    if (to != nullptr && from != nullptr)
        to->AppendLightmaps(from->GetLightmaps());
}

// Can be called more than once: the pointer assignments just store the same values again, and the
// callback is handled separately at the end.
void InstallTexturePlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    LightmapMergeHooks& merge = GetLightmapMergeHooks();
    merge.lightmapCount = &MergeLightmapCount;
    merge.lightmapsMode = &MergeLightmapsMode;
    merge.appendLightmaps = &MergeAppendLightmaps;
    hooks.textureUploadStep = &Texture2D::ProcessPendingUploads;
    hooks.setTextureAnisotropicFiltering = &SetTextureAnisotropicFilteringFromQuality;
    hooks.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    GetEngineResourceReloaders().reloadTextures = &ReloadTexturesAfterContextLoss;
    GetEngineResourceReloaders().releaseRenderTextures = &ReleaseRenderTexturesAfterContextLoss;
    InstallLowerResBlitTextureFactory();
    hooks.renderTexturePoolCreate = &CreateRenderTexturePool;
    hooks.renderTexturePoolCleanup = &CleanupRenderTexturePool;
    hooks.renderTexturePoolGarbageCollect = &CollectRenderTexturePool;
    hooks.renderTexturePoolReleaseAll = &ReleaseRenderTexturePool;
    GlobalCallbackList& afterGraphics = GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks];
    // Removing the callback before adding it keeps a repeated install from leaving it in the list
    // twice, which would create the built-in textures twice.
    afterGraphics.Unregister(&StartTexturesAfterGraphics);
    afterGraphics.Register(&StartTexturesAfterGraphics);
}
