/*
 * Holds a scene's fog, ambient, halo, flare, skybox and cookie values and passes them on to the
 * graphics device, the global shader properties and the lights. OnAfterLoad applies fog and the
 * halo texture, then refreshes the lights; later, each fog setter stores its value and runs
 * ApplyFog again, while the halo and flare setters run UpdateAllLights. Ambient light reaches the
 * device only through SetupAmbient. The helpers in RenderSettingsUnit do nothing when there is no
 * device, so the values can be changed without one.
 */
#include "Runtime/Camera/Rendering/RenderSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Player/BuiltinResourceTable.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"
#include "Runtime/Textures/Objects/Texture2D.h"

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

const char* const kRenderSettingsMaterialTypeName = "PPtr<Material>";
const char* const kRenderSettingsTexture2DTypeName = "PPtr<Texture2D>";

namespace RenderSettingsUnit
{
constexpr int kTexture2DClassId = 28;

// Undoes the sRGB curve for one channel: 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
// Both upper branches give 1 at c = 1, so the curve has no jump there.
float ToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    return std::pow(c, 2.4f);
}

void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    // Data tools set the values without a device; the device takes them at the next load.
    GfxDevice* device = CurrentGfxDevice();
    int index = 0;
    if (device != nullptr && BuiltinShaderParams::Find(name, index))
        device->GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    if (texture == nullptr || CurrentGfxDevice() == nullptr)
        return;
    FastPropertyName property(name);
    Prismel::GetGlobalProperties().SetTexture(property.index, texture->GetTextureID(), texture->GetDimension());
}

void RegisterRecord()
{
    // The base class goes first because the record registered next names it as its parent.
    EnsureClassRegistered(LevelGameManager::kClassId);
    RegisterClass(RenderSettings::kClassId, LevelGameManager::kClassId, RenderSettings::GetClassStringStatic(),
                  sizeof(RenderSettings), &ProduceObjectOf<RenderSettings>, false);
}

void InitializeClass()
{
    // Data saved with the field name m_Ambient loads into m_AmbientLight, the name that Transfer
    // uses.
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
}
} // namespace RenderSettingsUnit

ColorRGBAf ColorToActiveColorSpace(const ColorRGBAf& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    using RenderSettingsUnit::ToLinear;
    return ColorRGBAf(ToLinear(color.r), ToLinear(color.g), ToLinear(color.b), color.a);
}

RenderSettings* GetRenderSettings()
{
    // The cast also gives null when the manager slot is empty or holds another type, so callers
    // must test the result.
    return dynamic_cast<RenderSettings*>(GetManagerFromTable(kRenderSettings));
}

RenderSettings::RenderSettings(MemoryLabel label, int mode) : LevelGameManager(label, mode)
{
}

void RenderSettings::SetDefaultValues()
{
    LevelGameManager::SetDefaultValues();
    m_AmbientLight = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_Fog = false;
    m_FogMode = 3;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_FogDensity = 0.01f;
    m_SpotCookie.instanceID = 0;
    m_HaloTexture.instanceID = 0;
    m_SkyboxMaterial.instanceID = 0;
}

void RenderSettings::CheckConsistency()
{
    // Density and halo strength are forced into 0..1; a stored density of 3 becomes 1.
    LevelGameManager::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
}

// The device state is rebuilt from the loaded fields. With bit 0 of mode set, the lights are left
// alone and keep the halos and flares they have.
void RenderSettings::OnAfterLoad(int mode)
{
    LevelGameManager::OnAfterLoad(mode);
    RenderSettingsUnit::SetGlobalTexture("_LightTextureB0", GetAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = CurrentGfxDevice())
        device->DisableLights(0);
    if ((mode & 1) == 0)
        UpdateAllLights();
}

void RenderSettings::ApplyFog()
{
    // Mode 0 stands for no fog, whatever m_FogMode holds, so turning fog back on restores the
    // chosen mode.
    const int mode = m_Fog ? m_FogMode : 0;
    Prismel::SetSceneFogMode(mode);
    // With fog off the built-in values are still written: the ramp runs from 10000 to 20000 with
    // density 0, so nothing from the last fog setting lingers in them.
    const float start = mode == 0 ? 10000.0f : m_LinearFogStart;
    const float end = mode == 0 ? 20000.0f : m_LinearFogEnd;
    const float density = mode == 0 ? 0.0f : m_FogDensity;
    using RenderSettingsUnit::SetBuiltinVector;
    SetBuiltinVector("movra_FogStart", start, start, start, start);
    SetBuiltinVector("movra_FogEnd", end, end, end, end);
    SetBuiltinVector("movra_FogDensity", density, density, density, density);
    const ColorRGBAf color = ColorToActiveColorSpace(m_FogColor);
    SetBuiltinVector("movra_FogColor", color.r, color.g, color.b, color.a);
}

void RenderSettings::ApplyHaloTexture()
{
    // An unset reference, or one that does not resolve to a texture, falls back to the built-in
    // halo texture.
    Texture* texture = m_HaloTexture.instanceID != 0 ? dynamic_cast<Texture*>(PPtrResolve(m_HaloTexture.instanceID))
                                                     : nullptr;
    RenderSettingsUnit::SetGlobalTexture("_HaloFalloff", texture != nullptr ? texture : GetHaloTexture());
}

void RenderSettings::SetupAmbient() const
{
    const ColorRGBAf c = ColorToActiveColorSpace(m_AmbientLight);
    // All four channels are halved after the colour-space conversion; in gamma space the default
    // 0.2 reaches the device as 0.1.
    const float ambient[4] = {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a * 0.5f};
    if (GfxDevice* device = CurrentGfxDevice())
        device->SetAmbient(ambient);
}

void RenderSettings::UpdateAllLights()
{
    // The IDs are gathered first and resolved one by one, so an ID that no longer resolves to a
    // light is skipped.
    std::vector<int32_t> ids;
    FindAllObjectIdsOfClass(Light::kClassId, &ids, false);
    for (int32_t id : ids)
    {
        Light* light = dynamic_cast<Light*>(PPtrResolve(id));
        if (light == nullptr || light->GetClassID() != Light::kClassId)
            continue;
        light->UpdateHalo();
        light->UpdateFlare();
    }
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    // Squared exponential fog: density 0.01 at distance 100 gives x = 1 and a factor of 1 - 1/e,
    // about 0.63. 0 means no fog, and the result nears 1 with distance.
    const float x = m_FogDensity * distance;
    return 1.0f - std::exp(-(x * x));
}

int32_t RenderSettings::GetDefaultSpotCookie()
{
    // Each ID is resolved before it is returned, so a cookie that has gone is passed over. The
    // built-in lookup runs only when the cached ID is unset or dead, and 0 means no cookie was
    // found.
    if (m_SpotCookie.instanceID != 0 && PPtrResolve(m_SpotCookie.instanceID) != nullptr)
        return m_SpotCookie.instanceID;
    if (m_CachedSoftCookie != 0 && PPtrResolve(m_CachedSoftCookie) != nullptr)
        return m_CachedSoftCookie;
    Object* soft = GetBuiltinResourceTable().GetResource(RenderSettingsUnit::kTexture2DClassId, "Soft.psd");
    m_CachedSoftCookie = soft != nullptr ? soft->GetInstanceID() : 0;
    return m_CachedSoftCookie;
}

void RenderSettings::SetUseFog(bool value)
{
    m_Fog = value;
    ApplyFog();
}

void RenderSettings::SetFogMode(int value)
{
    m_FogMode = value;
    ApplyFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& value)
{
    m_FogColor = value;
    ApplyFog();
}

void RenderSettings::SetFogDensity(float value)
{
    m_FogDensity = value;
    ApplyFog();
}

void RenderSettings::SetLinearFogStart(float value)
{
    m_LinearFogStart = value;
    ApplyFog();
}

void RenderSettings::SetLinearFogEnd(float value)
{
    m_LinearFogEnd = value;
    ApplyFog();
}

void RenderSettings::SetAmbientLight(const ColorRGBAf& value)
{
    m_AmbientLight = value;
    ApplyFog();
}

void RenderSettings::SetHaloStrength(float value)
{
    m_HaloStrength = value;
    UpdateAllLights();
}

void RenderSettings::SetFlareStrength(float value)
{
    m_FlareStrength = value;
    UpdateAllLights();
}

void RenderSettings::SetFlareFadeSpeed(float value)
{
    m_FlareFadeSpeed = value;
    UpdateAllLights();
}

void RegisterRenderSettingsClass()
{
    // Only the two callbacks are handed over here; the registration itself happens when the
    // registry calls them.
    AddClassRegistration(RenderSettings::kClassId, &RenderSettingsUnit::RegisterRecord,
                         &RenderSettingsUnit::InitializeClass);
}
