#pragma once
// RenderSettings: the scene-wide look, one per scene in manager slot 18: fog (pushed into the
// device's built-in values and the scene fog mode whenever it changes), ambient light (pushed
// by the render loops before each object), the skybox material, halo and flare strengths,
// the halo falloff texture and the default spot cookie.
#include <cstdint>

#include "Runtime/Camera/Light.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Objects/GameManager.h"

extern const char* const kRenderSettingsMaterialTypeName;
extern const char* const kRenderSettingsTexture2DTypeName;

class RenderSettings : public LevelGameManager
{
public:
    static constexpr int kClassId = 104;
    static const char* GetClassStringStatic() { return "RenderSettings"; }
    RenderSettings(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ApplyFog();
    void ApplyHaloTexture();
    void SetupAmbient() const;
    void UpdateAllLights();
    float CalcFogFactor(float distance) const;
    // The instance ID of the default spot cookie (m_SpotCookie, else the built-in "Soft.psd").
    int32_t GetDefaultSpotCookie();

    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetAmbientLight() const { return m_AmbientLight; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    int32_t GetSkyboxMaterialID() const { return m_SkyboxMaterial.instanceID; }

    void SetUseFog(bool value);
    void SetFogMode(int value);
    void SetFogColor(const ColorRGBAf& value);
    void SetFogDensity(float value);
    void SetLinearFogStart(float value);
    void SetLinearFogEnd(float value);
    void SetAmbientLight(const ColorRGBAf& value);
    void SetHaloStrength(float value);
    void SetFlareStrength(float value);
    void SetFlareFadeSpeed(float value);
    void SetSkyboxMaterialID(int32_t materialID) { m_SkyboxMaterial.instanceID = materialID; }

private:
    ColorRGBAf m_AmbientLight;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBAf m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    LightAssetRef<&kRenderSettingsTexture2DTypeName> m_SpotCookie;
    LightAssetRef<&kRenderSettingsTexture2DTypeName> m_HaloTexture;
    LightAssetRef<&kRenderSettingsMaterialTypeName> m_SkyboxMaterial;
    int32_t m_CachedSoftCookie = 0;
};

template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", 0x800);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    LevelGameManager::Transfer(transfer);
}

// Null while no scene has loaded its render settings.
RenderSettings* GetRenderSettings();

// The colour-space conversion of the render settings: r, g, b to linear in linear colour
// space (values from 1 up raised to 2.4 directly); alpha untouched.
ColorRGBAf ColorToActiveColorSpace(const ColorRGBAf& color);

void RegisterRenderSettingsClass();
