#pragma once
// Light: the component that lights the scene. While enabled on an active game object it is
// listed in the global light list that light selection walks. It keeps its derived values
// (final colour, spot-cone terms, light texture, keyword and texture-matrix kind, the
// fixed-function record) up to date when its fields, transform or colour change.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"

enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// Kinds of matrix that go with the light texture.
enum LightTextureMatrixMode
{
    kLightMatrixSpot = 0,
    kLightMatrixPoint = 1,
    kLightMatrixDirectionalCookie = 2,
    kLightMatrixNone = 3,
};

// Indices of the built-in light keywords.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
};

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type", 0x800);
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};

template <>
struct SerializeTraits<ColorRGBAf>
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool kAlignAfter = false;
    static constexpr size_t kMinStreamSize = 16;
    template <class TransferFunction>
    static void Transfer(ColorRGBAf& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

// A 32-bit layer mask.
struct BitField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// A reference to an asset whose class has no code here yet, stored as any object reference.
template <const char* const* TypeName>
struct LightAssetRef
{
    int32_t instanceID = 0;

    static const char* GetTypeString() { return *TypeName; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferPPtrInstanceId(instanceID, transfer);
    }
};

extern const char* const kLightCookieTypeName;
extern const char* const kLightFlareTypeName;

class Light : public Behaviour
{
public:
    static constexpr int kClassId = 108;
    static const char* GetClassStringStatic() { return "Light"; }
    Light(MemoryLabel label, int mode);
    ~Light() override;

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const ColorRGBAf& GetColor() const { return m_Color; }
    // Stores the colour, invalidates the fixed-function record and refreshes the derived state.
    void SetColor(const ColorRGBAf& color);

    int GetType() const { return m_Type; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    int32_t GetCookieID() const { return m_Cookie.instanceID; }
    int GetRenderMode() const { return m_RenderMode; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    int GetLightmapping() const { return m_Lightmapping; }
    const ShadowSettings& GetShadows() const { return m_Shadows; }

    // Field setters for code and tests that stand in for loaded data: each stores the value
    // and refreshes the derived state as a load does.
    void SetType(int type);
    void SetIntensity(float intensity);
    void SetSpotAngle(float angle);
    void SetCookieID(int32_t textureID);
    // The world size a directional light's cookie spans; negative sizes read as 0, as on load.
    void SetCookieSize(float size) { m_CookieSize = size > 0.0f ? size : 0.0f; }
    void SetRange(float range);
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetShadowType(int type) { m_Shadows.m_Type = type; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    void SetActuallyLightmapped(bool value) { m_ActuallyLightmapped = value; }
    bool IsActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetDrawHalo(bool value);
    bool GetDrawHalo() const { return m_DrawHalo; }
    int32_t GetFlareID() const { return m_Flare.instanceID; }
    // The lens flare drawn at the light; a reference to anything but a flare draws none.
    void SetFlareID(int32_t flareID);

    // Derived values.
    const ColorRGBAf& GetFinalColor() const { return m_FinalColor; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    int32_t GetLightTextureID() const { return m_LightTexture; }
    int GetTextureMatrixMode() const { return m_TextureMatrixMode; }
    int GetKeyword() const { return m_Keyword; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    bool IsListed() const { return m_ListPrevious != nullptr || g_LightListHead == this; }

    // The shadows' resolution class; -1 takes the current quality level's.
    int GetShadowResolution() const;
    bool HasUsableVolume() const;
    float AttenuationAtSqrDistance(float sqrDistance) const;
    // The matrix the shaders receive for the light texture; mode 3 leaves out untouched.
    void ComputeTextureMatrix(const Matrix4x4f& input, Matrix4x4f& out) const;
    // Fills the fixed-function record; a type above 3 logs "Unsupported light type".
    void FillVertexLightData(VertexLightData& out) const;
    bool IsVertexLightDataValid() const { return m_VertexLightDataValid; }

    void UpdateDerivedState();
    void OnTransformChanged();
    void UpdateHalo();
    void UpdateFlare();
    int32_t GetHaloHandle() const { return m_HaloHandle; }
    int32_t GetFlareHandle() const { return m_FlareHandle; }

    // The light's forward axis (local +z) in world space.
    Vector3f GetWorldForward() const;
    // "_LightColor0" := final colour x multiplier; the light texture as "_LightTexture0".
    void ApplyColorAndTexture(float multiplier) const;
    // Switches the five light-kind keywords off and the light's own on.
    void ApplyKeyword() const;
    // Hands the light to the device's fixed-function slot with its colour scaled.
    void ApplyVertexLight(int index, float multiplier);

    // The global light list in append order.
    static Light* GetFirstListed() { return g_LightListHead; }
    Light* GetNextListed() const { return m_ListNext; }
    static int GetListedCount();

private:
    void UpdateWorldMatrices();
    void Unlink();
    void AppendToList();

    static Light* g_LightListHead;
    static Light* g_LightListTail;

    int32_t m_Type;
    ColorRGBAf m_Color;
    float m_Intensity;
    float m_Range;
    float m_SpotAngle;
    float m_CookieSize;
    ShadowSettings m_Shadows;
    LightAssetRef<&kLightCookieTypeName> m_Cookie;
    bool m_DrawHalo;
    bool m_ActuallyLightmapped;
    LightAssetRef<&kLightFlareTypeName> m_Flare;
    int32_t m_RenderMode;
    BitField m_CullingMask;
    int32_t m_Lightmapping;

    Light* m_ListPrevious = nullptr;
    Light* m_ListNext = nullptr;
    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition;
    ColorRGBAf m_FinalColor;
    float m_CotanHalfSpotAngle = 0.0f;
    float m_InvCosHalfSpotAngle = 0.0f;
    int32_t m_LightTexture = 0;
    int32_t m_TextureMatrixMode = kLightMatrixSpot;
    int32_t m_Keyword = kLightKeywordDirectional;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    VertexLightData m_VertexLightData;
    bool m_VertexLightDataValid = false;
};

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", 0x800);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", 0x800);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", 0x800);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800000);
    transfer.Align();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}

// What lights take from modules loaded above them: the built-in attenuation texture, the
// render settings' default spot cookie and halo and flare values, the halo and flare
// managers and the size of a cookie texture. Each may be null: the light then goes without.
struct LightEnvironmentHooks
{
    int32_t (*attenuationTexture)() = nullptr;
    int32_t (*defaultSpotCookie)() = nullptr;
    float (*haloStrength)() = nullptr;
    float (*flareStrength)() = nullptr;
    float (*flareFadeSpeed)() = nullptr;
    int32_t (*addHalo)() = nullptr;
    void (*updateHalo)(int32_t handle, const uint8_t color[4], uint32_t layerBit, const Vector3f& position,
                       float size) = nullptr;
    void (*removeHalo)(int32_t handle) = nullptr;
    int32_t (*addFlare)() = nullptr;
    void (*updateFlare)(int32_t handle, int32_t flareID, const Vector3f& position, bool directional,
                        const ColorRGBAf& color, float brightness, float fadeSpeed, uint32_t layerBit,
                        uint32_t ignoreLayers) = nullptr;
    void (*removeFlare)(int32_t handle) = nullptr;
    // Width and height of a texture; false when the ID is no texture.
    bool (*textureSize)(int32_t instanceID, int& width, int& height) = nullptr;
};
LightEnvironmentHooks& GetLightEnvironmentHooks();
// Turns a light texture (instance ID) into the device texture and dimension for the
// global sheet; the texture module installs it.
void SetLightTextureResolver(bool (*resolve)(int32_t instanceID, TextureID& out, int& dimension));
bool HasLightTextureResolver();

// The global list of enabled lights, as terrain and the light loops ask it.
namespace LightManager
{
// The listed lights of the type whose culling mask has the layer's bit, in list order.
std::vector<Light*> GetLights(int type, int layer);
}

// 25 / range².
float QuadraticAttenuationForRange(float range);
// The falloff that fills the built-in attenuation texture, for x in 0 to 1.
float LightAttenuateNormalized(float x);

// Adds the class registration of Light (class ID 108) and its transform-change handler.
void RegisterLightClass();
