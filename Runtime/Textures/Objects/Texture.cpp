/*
 * Keeps the sampling settings and device ID of a texture, and the process-wide anisotropy range
 * and master limit. Setters such as SetFilterMode store a changed value and call ApplySettings,
 * which sends the settings to the device and notifies the texture environments. Changing the
 * anisotropy mode recomputes the shared range and then runs ApplySettings on the loaded textures,
 * while a new master limit or a full reload goes through ReloadTextures. The shared state is plain
 * file-level variables without locks.
 */
#include "Runtime/Textures/Objects/Texture.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Sprite.h"
#include "base/Logging.h"

namespace
{
// Texture environments bind the built-in default textures when nothing else is set; the
// shader module sits below this one and learns of them here.
[[maybe_unused]] const bool gTexEnvDefaultsInstalled =
    (Prismel::SetDefaultTextureIDProvider(&GetDefaultTextureIDForDimension), true);

int g_AnisoMode = 1;
// The g_Configured pair is the requested range; the gUser pair is the one in effect, derived from
// it by the mode. The starting values already agree with mode 1, which gives 1 to 16.
int g_ConfiguredMinAniso = 9;
int g_ConfiguredMaxAniso = 16;
int gUserMinAniso = 1;
int gUserMaxAniso = 16;
int g_MasterTextureLimit = 0;

std::vector<Object*> LoadedTextures()
{
    std::vector<Object*> textures;
    FindAllObjectsOfClass(Texture::kClassId, &textures, true);
    return textures;
}

constexpr int kProceduralTextureClassId = 186;
Texture::ProceduralReloadFunction g_ProceduralReload = nullptr;

// Every loaded texture in instance-ID order, unloaded and/or uploaded again; procedural ones
// through their materials. Sprites then derive their UVs from the textures once more. After a
// lost context the environments let go of the textures they cached.
void ReloadTextures(bool unload, bool load, bool forceUnload, bool detachUsers)
{
    for (Object* object : LoadedTextures())
    {
        if (object->GetClassID() == kProceduralTextureClassId)
            continue;
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
        {
            texture->UnloadFromGfxDevice(forceUnload);
            if (detachUsers)
                texture->DetachTexEnvUsers();
        }
        if (load)
            texture->UploadToGfxDevice();
    }
    // The loop above skipped the procedural textures, so with no function installed they are
    // neither unloaded nor uploaded.
    if (g_ProceduralReload != nullptr)
        g_ProceduralReload(unload, load);
    MarkAllSpriteUVsDirty();
}
}

TextureCapabilities& GetTextureCapabilities()
{
    static TextureCapabilities capabilities;
    return capabilities;
}

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

int GLTextureSettings::GetEffectiveAniso() const
{
    // A stored 0 or point filtering opts out, so even a raised minimum does not reach such a
    // texture. Otherwise, with limits 9 and 16, a stored 1 becomes 9 and 12 stays 12; with limits
    // 1 and 1, a stored 8 drops to 1.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < gUserMinAniso)
        return gUserMinAniso;
    return std::min(m_Aniso, gUserMaxAniso);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMap, int colorSpace) const
{
    if (!IsGfxDeviceCreated())
        return;
    GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMap,
                                    colorSpace);
}

Texture::Texture(MemoryLabel label, int mode) : NamedObject(label, mode)
{
    // The ID counter is atomic: loading threads construct textures too. A texture made before
    // the device exists (tools) takes its ID at its first upload.
    EnsureTextureID(m_TexID);
}

void Texture::EnsureTextureID(TextureID& id)
{
    // An ID already held is kept, so repeated calls do not use up further IDs.
    if (id == 0 && IsGfxDeviceCreated())
        id = GetGfxDevice().CreateTextureID();
}

Texture::~Texture()
{
    // The qualified call names the base version outright, as derived parts are already gone in
    // this destructor. If cleanup ran before, m_TexID is 0 and no ID is freed twice.
    Texture::CleanupBeforeDestroy();
}

bool Texture::CleanupBeforeDestroy()
{
    if (m_TexID != 0 && IsGfxDeviceCreated())
        GetGfxDevice().FreeTextureID(m_TexID);
    m_TexID = 0;
    DetachTexEnvUsers();
    return true;
}

int Texture::GetDeviceColorSpace() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetDeviceColorSpace());
    // The mip bias is not among the parameters Apply sends; the environments learn of it through
    // this call.
    NotifyMipBiasChanged();
}

void Texture::SetUVScale(float x, float y)
{
    m_UVScaleX = x;
    m_UVScaleY = y;
    NotifyUVScaleChanged();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
    // Derived classes' ApplySettings need not reach the base: tell the users here as well.
    NotifyMipBiasChanged();
}

void Texture::SetColorSpace(int mode)
{
    if (m_ColorSpace == mode)
        return;
    m_ColorSpace = mode;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetGlobalAnisotropicFilteringLimits(int minimum, int maximum)
{
    // -1 selects the default, the same 9 and 16 the configured pair starts with.
    if (minimum == -1)
        minimum = 9;
    if (maximum == -1)
        maximum = 16;
    if (minimum == g_ConfiguredMinAniso && maximum == g_ConfiguredMaxAniso)
        return;
    g_ConfiguredMinAniso = minimum;
    g_ConfiguredMaxAniso = maximum;
    // Forced, because the mode itself is unchanged and the call would otherwise return before
    // deriving the new limits. In mode 0 the new pair is just remembered, and 1 to 1 stays in
    // effect.
    SetAnisotropicFilteringMode(g_AnisoMode, true);
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == g_AnisoMode && !force)
        return;
    g_AnisoMode = mode;
    // Mode 2 also imposes the configured minimum, mode 0 pins the range to 1, and other values let
    // textures choose freely up to the maximum.
    if (mode == 2)
        SetAnisoLimits(g_ConfiguredMinAniso, g_ConfiguredMaxAniso);
    else if (mode == 0)
        SetAnisoLimits(1, 1);
    else
        SetAnisoLimits(1, g_ConfiguredMaxAniso);
    // The device was given the anisotropy worked out at the last apply, so each loaded texture has
    // to send it again. SetAnisoLimits called by itself does not do this.
    for (Object* object : LoadedTextures())
        static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return g_AnisoMode;
}

void Texture::SetAnisoLimits(int minimum, int maximum)
{
    gUserMinAniso = minimum;
    gUserMaxAniso = maximum;
    if (minimum <= 0)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = gUserMinAniso;
    maximum = gUserMaxAniso;
}

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == g_MasterTextureLimit)
        return;
    g_MasterTextureLimit = limit;
    // Without a reload just the number changes and loaded textures are not touched. The reload
    // below keeps texture environments attached, unlike ReloadAll when it unloads.
    if (!reload)
        return;
    ReloadTextures(true, true, false, false);
}

int Texture::GetMasterTextureLimit()
{
    return g_MasterTextureLimit;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    ReloadTextures(unload, load, forceUnload, true);
}

void Texture::SetProceduralReloadFunction(ProceduralReloadFunction function)
{
    g_ProceduralReload = function;
}

bool Texture::HasProceduralReloadFunction()
{
    return g_ProceduralReload != nullptr;
}

bool Texture::HasNonPowerOfTwoSupport(bool withMipMaps)
{
    const int support = GetTextureCapabilities().nonPowerOfTwoSupport;
    // Support level 1 answers true without mip maps and false with them.
    return withMipMaps ? support == 2 : support >= 1;
}
