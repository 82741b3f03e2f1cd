#include "Runtime/Textures/Objects/TexturePlayerHooks.h"

#include "Runtime/Camera/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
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
}

void ApplyDeviceTextureCapabilities()
{
    if (!IsGfxDeviceCreated())
        return;
    const DeviceCapabilities& device = GetDeviceCapabilities();
    TextureCapabilities& caps = GetTextureCapabilities();
    caps.nonPowerOfTwoSupport = device.nonPowerOfTwoTextures;
    caps.compressedNeedsPowerOfTwo = false;
    caps.dxtFormats = device.dxtTextures;
    caps.volumeTextures = device.volumeTextures;
    caps.r16Textures = device.r16Textures;
}

void StartTexturesAfterGraphics()
{
    ApplyDeviceTextureCapabilities();
    InitializeBuiltinTextures();
}

void InstallTexturePlayerHooks()
{
    EngineModuleHooks& hooks = GetEngineModuleHooks();
    hooks.textureUploadStep = &Texture2D::ProcessPendingUploads;
    hooks.setTextureAnisotropicFiltering = &SetTextureAnisotropicFilteringFromQuality;
    hooks.setMasterTextureLimit = &Texture::SetMasterTextureLimit;
    GetEngineResourceReloaders().reloadTextures = &ReloadTexturesAfterContextLoss;
    GlobalCallbackList& afterGraphics = GetGlobalCallbackLists()[kAfterGraphicsInitCallbacks];
    afterGraphics.Unregister(&StartTexturesAfterGraphics);
    afterGraphics.Register(&StartTexturesAfterGraphics);
}
