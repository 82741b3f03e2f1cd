/*
 * Turns a light's settings into the values rendering reads: a final colour, a texture, a matrix
 * mode, a shader keyword and a fixed-function light record. Setters that affect these store the
 * new value and call UpdateDerivedState, which recomputes them and then refreshes the halo and
 * flare; the light record is filled lazily in ApplyVertexLight. AddToManager puts a light on one
 * global linked list that LightManager searches, and RemoveFromManager or the destructor takes it
 * off. Halos, flares and textures are reached through optional function pointers, tested before
 * use. The world position has to be current before the halo or flare is refreshed, since both read
 * it.
 */
#include "Runtime/Camera/Light.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/ColorSpace.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "base/Logging.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(Light)

const char* const kLightCookieTypeName = "PPtr<Texture>";
const char* const kLightFlareTypeName = "PPtr<Flare>";

// Ends of an intrusive doubly linked list: the links live in the lights themselves, so listing a
// light allocates nothing. Both are null when the list is empty.
Light* Light::g_LightListHead = nullptr;
Light* Light::g_LightListTail = nullptr;

namespace LightUnit
{
constexpr int kCubemapClassId = 89;
constexpr int kFlareClassId = 121;
constexpr float kPi = 3.1415927f;

float LinearFromGamma(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c >= 1.0f)
        return std::pow(c, 2.4f);
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// An ID that resolves to no object counts as not being a cube map.
bool CookieIsCubemap(int32_t instanceID)
{
    Object* cookie = PPtrResolve(instanceID);
    return cookie != nullptr && cookie->GetClassID() == kCubemapClassId;
}

void OnLightTransformChanged(void* receiver, int, MessageData&)
{
    // The receiver must have been passed as an Object pointer, because the cast from void* is
    // unchecked; the dynamic_cast then ignores objects that are not lights.
    if (Light* light = dynamic_cast<Light*>(static_cast<Object*>(receiver)))
        light->OnTransformChanged();
}

void RegisterLightRecord()
{
    // The base class record has to exist before Light is registered with it as parent.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(Light::kClassId, Behaviour::kClassId, Light::GetClassStringStatic(), sizeof(Light),
                  &ProduceObjectOf<Light>, false);
}

void InitializeLightClass()
{
    RegisterMessageHandler(Light::kClassId, kTransformChanged, &OnLightTransformChanged, kMessageParameterInt);
}

void CleanupLightClass() {}

LightEnvironmentHooks g_Hooks;
// Resolves the light texture for the global sheet; installed with the texture module.
bool (*g_ResolveTexture)(int32_t instanceID, TextureID& out, int& dimension) = nullptr;

// Clamps to 0..1 and rounds to nearest, so 0.5 gives 128 and anything above 1 gives 255.
uint8_t ToByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace LightUnit

LightEnvironmentHooks& GetLightEnvironmentHooks()
{
    return LightUnit::g_Hooks;
}

void SetLightTextureResolver(bool (*resolve)(int32_t instanceID, TextureID& out, int& dimension))
{
    LightUnit::g_ResolveTexture = resolve;
}

bool HasLightTextureResolver()
{
    return LightUnit::g_ResolveTexture != nullptr;
}

// Factor k in 1 / (1 + k * d * d), chosen so that the result at the full range is 1/26 for any
// range. A range of 10 gives 0.25, and at distance 10 that is 1 / (1 + 25). The range must not be
// zero.
float QuadraticAttenuationForRange(float range)
{
    return 25.0f / (range * range);
}

// Takes the squared distance divided by the squared range, so no square root is needed. Beyond 80%
// of the range the curve is also faded linearly in x, reaching exactly zero at the edge.
float LightAttenuateNormalized(float x)
{
    const float fadeStart = 0.8f * 0.8f;
    const float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x < fadeStart)
        return attenuation;
    if (x > 1.0f)
        return 0.0f;
    // The factor is 1 at x = 0.64 and 0 at x = 1. For x = 0.82 it is 0.5, and the attenuation
    // 1/21.5 becomes about 0.023.
    return attenuation * ((x - fadeStart) / (fadeStart - 1.0f) + 1.0f);
}

Light::Light(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Type(kLightPoint), m_Color(1.0f, 1.0f, 1.0f, 1.0f), m_Intensity(1.0f), m_Range(10.0f),
      m_SpotAngle(30.0f), m_CookieSize(10.0f), m_DrawHalo(false), m_ActuallyLightmapped(false), m_RenderMode(0),
      m_Lightmapping(1)
{
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    // A fresh fixed-function record, as the device would find it before the first fill.
    const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float direction[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::copy(position, position + 4, m_VertexLightData.position);
    std::copy(direction, direction + 4, m_VertexLightData.spotDirection);
    m_VertexLightData.color = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    m_VertexLightData.type = kLightDirectional;
}

Light::~Light()
{
    // Without this the neighbours, or the list ends, would keep pointing at freed memory.
    Unlink();
}

void Light::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Shadows = ShadowSettings();
    m_Cookie.instanceID = 0;
    m_DrawHalo = false;
    m_Flare.instanceID = 0;
    m_RenderMode = 0;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_Lightmapping = 1;
}

// Brings loaded or edited values into the ranges the rest of the class divides by or passes on.
// Derived values are not recomputed here, so UpdateDerivedState has to follow for a change to take
// effect.
void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // A cookie of the wrong kind is dropped without a message: point lights take cube maps,
    // every other kind 2D textures. A spot light's cookie must also be square.
    if (m_Cookie.instanceID != 0)
    {
        const bool cube = LightUnit::CookieIsCubemap(m_Cookie.instanceID);
        int width = 0, height = 0;
        const auto textureSize = GetLightEnvironmentHooks().textureSize;
        // True for a point light without a cube map and for any other light with one. The square
        // test below is reached only by a cookie of the right kind, and is skipped if its size
        // can't be obtained.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie.instanceID = 0;
        else if (m_Type == kLightSpot && textureSize != nullptr && textureSize(m_Cookie.instanceID, width, height) &&
                 width != height)
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", GetInstanceID());
            m_Cookie.instanceID = 0;
        }
    }
    m_Range = std::max(m_Range, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    // Keeps the half angle strictly between 0 and 90 degrees, where both the sine and the cosine
    // that UpdateDerivedState divides by are non-zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0f, 179.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0f, 8.0f);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1f, 5.0f);
}

void Light::OnAfterLoad(int mode)
{
    Behaviour::OnAfterLoad(mode);
    // The matrices are read from the transform only for an enabled light on an active object, and
    // before UpdateDerivedState, which places the halo and flare at the world position.
    if ((mode & 1) == 0 && GetEnabled())
    {
        GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr && gameObject->IsActive())
            UpdateWorldMatrices();
    }
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

void Light::AddToManager()
{
    UpdateWorldMatrices();
    // Unlinking first makes a repeated call harmless: a light already listed moves to the tail
    // instead of being linked twice.
    Unlink();
    AppendToList();
    UpdateHalo();
    UpdateFlare();
}

void Light::RemoveFromManager()
{
    Unlink();
    const LightEnvironmentHooks& hooks = LightUnit::g_Hooks;
    if (m_HaloHandle != 0 && hooks.removeHalo != nullptr)
        hooks.removeHalo(m_HaloHandle);
    if (m_FlareHandle != -1 && hooks.removeFlare != nullptr)
        hooks.removeFlare(m_FlareHandle);
    // The handles are cleared even when no remove hook is installed, so a later add asks for new
    // ones. Zero means no halo, while -1 means no flare, so zero is a valid flare handle.
    m_HaloHandle = 0;
    m_FlareHandle = -1;
}

void Light::SetRange(float range)
{
    m_Range = range;
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

void Light::SetFlareID(int32_t flareID)
{
    m_Flare.instanceID = flareID;
    UpdateFlare();
}

void Light::SetDrawHalo(bool value)
{
    m_DrawHalo = value;
    UpdateHalo();
}

Vector3f Light::GetWorldForward() const
{
    if (Transform* transform = GetTransformOf(const_cast<Light*>(this)->GetGameObject()))
        return transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    return Vector3f(0.0f, 0.0f, 1.0f);
}

// Creates, updates or removes the halo according to the current state, so it can be called after
// any change. A halo needs the draw flag, an active object and an enabled light; otherwise an
// existing one is removed.
void Light::UpdateHalo()
{
    const LightEnvironmentHooks& hooks = LightUnit::g_Hooks;
    GameObject* gameObject = GetGameObjectIfResolved() != nullptr ? GetGameObject() : nullptr;
    if (m_DrawHalo && gameObject != nullptr && gameObject->IsActive() && GetEnabled())
    {
        const float strength = hooks.haloStrength != nullptr ? hooks.haloStrength() : 0.5f;
        if (m_HaloHandle == 0)
            m_HaloHandle = hooks.addHalo != nullptr ? hooks.addHalo() : 0;
        // No handle was obtained, so there is nothing to update; the next call tries again.
        if (m_HaloHandle == 0)
            return;
        // Uses the colour as set, not the final colour, so no linear conversion applies. With
        // strength 0.5 and intensity, alpha and red all 1, the red byte is 128.
        const float scale = strength * m_Intensity * m_Color.a;
        const uint8_t color[4] = {LightUnit::ToByte(m_Color.r * scale), LightUnit::ToByte(m_Color.g * scale),
                                  LightUnit::ToByte(m_Color.b * scale), LightUnit::ToByte(m_Color.a * scale)};
        if (hooks.updateHalo != nullptr)
            hooks.updateHalo(m_HaloHandle, color, 1u << (gameObject->GetLayer() & 31), m_WorldPosition,
                             strength * m_Range);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (hooks.removeHalo != nullptr)
            hooks.removeHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

// Follows the same create, update or remove pattern as UpdateHalo, but also needs a flare
// reference that resolves to an object of the flare class. It passes m_FinalColor, so that must be
// computed first.
void Light::UpdateFlare()
{
    const LightEnvironmentHooks& hooks = LightUnit::g_Hooks;
    GameObject* gameObject = GetGameObjectIfResolved() != nullptr ? GetGameObject() : nullptr;
    Object* flare = m_Flare.instanceID != 0 ? PPtrResolve(m_Flare.instanceID) : nullptr;
    if (flare != nullptr && flare->GetClassID() != LightUnit::kFlareClassId)
        flare = nullptr;
    if (flare != nullptr && gameObject != nullptr && gameObject->IsActive() && GetEnabled())
    {
        const bool directional = m_Type == kLightDirectional;
        // A directional light has no meaningful position, so its forward direction is sent in the
        // same argument and the flag after it tells the two apart.
        const Vector3f position = directional ? GetWorldForward() : m_WorldPosition;
        if (m_FlareHandle == -1)
            m_FlareHandle = hooks.addFlare != nullptr ? hooks.addFlare() : -1;
        if (m_FlareHandle != -1 && hooks.updateFlare != nullptr)
            hooks.updateFlare(m_FlareHandle, m_Flare.instanceID, position, directional, m_FinalColor,
                              hooks.flareStrength != nullptr ? hooks.flareStrength() : 1.0f,
                              hooks.flareFadeSpeed != nullptr ? hooks.flareFadeSpeed() : 3.0f,
                              1u << (gameObject->GetLayer() & 31), 6u);
        return;
    }
    if (m_FlareHandle != -1)
    {
        if (hooks.removeFlare != nullptr)
            hooks.removeFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Writes the colour and texture into device and global shader state shared by all lights, so it
// must be called again when another light is drawn.
void Light::ApplyColorAndTexture(float multiplier) const
{
    GfxDevice& device = GetGfxDevice();
    // Looked up once: this runs for every lit draw.
    static const int index = [] {
        int found = -1;
        return BuiltinShaderParams::Find("_LightColor0", found) ? found : -1;
    }();
    // If the parameter was not found, the index stays -1 for the whole run and the colour is
    // skipped.
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, m_FinalColor.r * multiplier, m_FinalColor.g * multiplier,
                                                      m_FinalColor.b * multiplier, m_FinalColor.a * multiplier);
    TextureID texture = 0;
    int dimension = 2;
    // When there is no texture, no resolver or the resolver fails, the global texture set earlier
    // stays in place.
    if (m_LightTexture != 0 && LightUnit::g_ResolveTexture != nullptr &&
        LightUnit::g_ResolveTexture(m_LightTexture, texture, dimension))
    {
        static FastPropertyName s_LightTexture0("_LightTexture0");
        Prismel::GetGlobalProperties().SetTexture(s_LightTexture0.index, texture, dimension);
    }
}

void Light::ApplyKeyword() const
{
    // Global keywords outlast a draw, so those left by the previous light are cleared first. The
    // loop relies on the light keywords having consecutive values from kLightKeywordSpot to
    // kLightKeywordPointCookie.
    for (int keyword = kLightKeywordSpot; keyword <= kLightKeywordPointCookie; ++keyword)
        DisableKeyword(GlobalShaderKeywords, keyword);
    EnableKeyword(GlobalShaderKeywords, m_Keyword);
}

// Refills the cached record only after a setter, load or transform change has marked it stale.
void Light::ApplyVertexLight(int index, float multiplier)
{
    if (!m_VertexLightDataValid)
    {
        FillVertexLightData(m_VertexLightData);
        m_VertexLightDataValid = true;
    }
    // Written on every call, because the multiplier may differ between calls while the record
    // stays cached. It scales red, green and blue but not alpha.
    m_VertexLightData.color = ColorRGBAf(m_FinalColor.r * multiplier, m_FinalColor.g * multiplier,
                                         m_FinalColor.b * multiplier, m_FinalColor.a);
    GetGfxDevice().SetLight(index, m_VertexLightData);
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

void Light::SetType(int type)
{
    m_Type = type;
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

// The angle is stored as given, and UpdateDerivedState divides by the sine and cosine of its half,
// so pass a value between 0 and 180 degrees, both excluded.
void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    m_VertexLightDataValid = false;
    UpdateDerivedState();
}

// The cached light record stays valid here, since FillVertexLightData reads nothing from the
// cookie.
void Light::SetCookieID(int32_t textureID)
{
    m_Cookie.instanceID = textureID;
    UpdateDerivedState();
}

// Recomputes everything that depends on type, cookie, colour, intensity and spot angle. It must
// run after any of those fields changes, or drawing goes on with the old values.
void Light::UpdateDerivedState()
{
    const LightEnvironmentHooks& hooks = LightUnit::g_Hooks;
    switch (m_Type)
    {
    // Point and spot lights fall back to a texture supplied by a hook when they have no cookie. A
    // directional light without a cookie uses no texture and no matrix.
    case kLightPoint:
        m_LightTexture = m_Cookie.instanceID != 0
                             ? m_Cookie.instanceID
                             : (hooks.attenuationTexture != nullptr ? hooks.attenuationTexture() : 0);
        m_TextureMatrixMode = kLightMatrixPoint;
        m_Keyword = m_Cookie.instanceID != 0 ? kLightKeywordPointCookie : kLightKeywordPoint;
        break;
    case kLightDirectional:
        m_LightTexture = m_Cookie.instanceID;
        m_TextureMatrixMode = m_Cookie.instanceID != 0 ? kLightMatrixDirectionalCookie : kLightMatrixNone;
        m_Keyword = m_Cookie.instanceID != 0 ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
        break;
    case kLightSpot:
        m_LightTexture = m_Cookie.instanceID != 0
                             ? m_Cookie.instanceID
                             : (hooks.defaultSpotCookie != nullptr ? hooks.defaultSpotCookie() : 0);
        m_TextureMatrixMode = kLightMatrixSpot;
        m_Keyword = kLightKeywordSpot;
        break;
    default:
        break;
    }

    ColorRGBAf color = m_Color;
    // The settings hold gamma colours, so they are converted before the intensity multiplies them.
    // Alpha is never converted.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.r = LightUnit::LinearFromGamma(color.r);
        color.g = LightUnit::LinearFromGamma(color.g);
        color.b = LightUnit::LinearFromGamma(color.b);
    }
    m_FinalColor = ColorRGBAf(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity, color.a * m_Intensity);

    // Half the cone angle in radians: a spot angle of 30 gives about 0.262, a cotangent of 3.73
    // and an inverse cosine of 1.035.
    const float halfAngle = (m_SpotAngle * 0.5f / 360.0f) * 2.0f * LightUnit::kPi;
    m_CotanHalfSpotAngle = std::cos(halfAngle) / std::sin(halfAngle);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(halfAngle);
    // These come last because the flare takes the final colour computed above.
    UpdateHalo();
    UpdateFlare();
}

void Light::OnTransformChanged()
{
    if (IsAddedToManager())
    {
        // The position is refreshed first, as UpdateDerivedState hands it to the halo and flare. A
        // light that is not in the manager skips this and reads its transform when AddToManager
        // runs.
        UpdateWorldMatrices();
        UpdateDerivedState();
    }
    m_VertexLightDataValid = false;
}

int Light::GetShadowResolution() const
{
    // A value of -1 means the light has no setting of its own and follows the current quality
    // level; 0 is returned if there are no quality settings.
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

// Tells whether the light can reach anything. A spot needs both a range and an angle, a point
// light only a range, and other types always pass.
bool Light::HasUsableVolume() const
{
    if (m_Type == kLightSpot)
        return !(m_Range < 0.001f || m_SpotAngle < 0.001f);
    if (m_Type == kLightPoint)
        return !(m_Range < 1e-8f);
    return true;
}

// Unlike LightAttenuateNormalized, this does not fade to zero: at the full range it still returns
// 1/26.
float Light::AttenuationAtSqrDistance(float sqrDistance) const
{
    return 1.0f / (1.0f + QuadraticAttenuationForRange(m_Range) * sqrDistance);
}

// Builds the matrix that maps a position to light texture coordinates. Factors are multiplied on
// the right, so the input transform applies first. It relies on the mode and cotangent set by
// UpdateDerivedState.
void Light::ComputeTextureMatrix(const Matrix4x4f& input, Matrix4x4f& out) const
{
    switch (m_TextureMatrixMode)
    {
    case kLightMatrixSpot:
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        Matrix4x4f projection;
        // Makes w the full width of the cone at depth z, so x / w runs from -0.5 to 0.5 across it.
        // For a 30 degree spot w is about 0.536 * z, and the cone edge lies at x = 0.268 * z.
        projection.Get(3, 2) = 2.0f / m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        out = projection;
        out.Multiply(scale);
        out.Multiply(input);
        break;
    }
    case kLightMatrixPoint:
        out.SetScale(Vector3f(1.0f / m_Range, 1.0f / m_Range, 1.0f / m_Range));
        out.Multiply(input);
        break;
    case kLightMatrixDirectionalCookie:
    {
        Matrix4x4f scale;
        scale.SetScale(Vector3f(1.0f / m_CookieSize, 1.0f / m_CookieSize, 0.0f));
        // Moves the centre of the cookie to 0.5. With a cookie size of 10, x from -5 to 5 maps to
        // 0 to 1, while z is flattened to 0.
        out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out.Multiply(scale);
        out.Multiply(input);
        break;
    }
    // The output is left untouched, so the caller must not expect a matrix in this mode.
    default:
        break;
    }
}

void Light::FillVertexLightData(VertexLightData& out) const
{
    out.color = m_FinalColor;
    out.range = m_Range;
    out.type = m_Type;
    if (m_Type > kLightArea || m_Type < 0)
    {
        ErrorStringObject("Unsupported light type", GetInstanceID());
        return;
    }
    // Area lights get only colour, range and type; position, direction and attenuation keep what
    // the record held before.
    if (m_Type == kLightArea)
        return;
    Vector3f forward(0.0f, 0.0f, 1.0f);
    if (Transform* transform = GetTransformOf(const_cast<Light*>(this)->GetGameObject()))
        forward = transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f));
    const float unitX[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    if (m_Type == kLightDirectional)
    {
        // The fourth component tells the kinds apart: 0 marks a direction, 1 below marks a point
        // in space. A directional light has no falloff, and a spot angle of -1 marks a light
        // without a cone.
        const float position[4] = {forward.x, forward.y, forward.z, 0.0f};
        std::copy(position, position + 4, out.position);
        std::copy(unitX, unitX + 4, out.spotDirection);
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        return;
    }
    const float position[4] = {m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f};
    std::copy(position, position + 4, out.position);
    out.quadAtten = QuadraticAttenuationForRange(m_Range);
    if (m_Type == kLightSpot)
    {
        const float direction[4] = {forward.x, forward.y, forward.z, 0.0f};
        std::copy(direction, direction + 4, out.spotDirection);
        out.spotAngle = m_SpotAngle;
    }
    else
    {
        std::copy(unitX, unitX + 4, out.spotDirection);
        out.spotAngle = -1.0f;
    }
}

// Without a transform the previous matrix and position are kept. Scale is left out so that
// distances in light space stay in world units, which lets ComputeTextureMatrix divide by m_Range
// directly.
void Light::UpdateWorldMatrices()
{
    Transform* transform = GetTransformOf(GetGameObject());
    if (transform == nullptr)
        return;
    m_WorldToLight = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

void Light::Unlink()
{
    // Lets callers unlink without checking first. Past this point a null link means the light is
    // at that end of the list, so the head or tail is updated instead of a neighbour.
    if (!IsListed())
        return;
    (m_ListPrevious ? m_ListPrevious->m_ListNext : g_LightListHead) = m_ListNext;
    (m_ListNext ? m_ListNext->m_ListPrevious : g_LightListTail) = m_ListPrevious;
    m_ListPrevious = m_ListNext = nullptr;
}

// The light must not be listed already, because its old links are overwritten; AddToManager calls
// Unlink first for this reason.
void Light::AppendToList()
{
    m_ListPrevious = g_LightListTail;
    m_ListNext = nullptr;
    (g_LightListTail ? g_LightListTail->m_ListNext : g_LightListHead) = this;
    g_LightListTail = this;
}

std::vector<Light*> LightManager::GetLights(int type, int layer)
{
    std::vector<Light*> lights;
    // A layer outside 0..31 gives an empty mask, so no light matches; this also avoids an
    // undefined shift. Layer 3 gives 8.
    const uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    for (Light* light = Light::GetFirstListed(); light != nullptr; light = light->GetNextListed())
        if (light->GetType() == type && (light->GetCullingMask() & bit) != 0)
            lights.push_back(light);
    return lights;
}

// Walks the whole list, so the cost grows with the number of listed lights.
int Light::GetListedCount()
{
    int count = 0;
    for (Light* light = g_LightListHead; light != nullptr; light = light->m_ListNext)
        ++count;
    return count;
}

void RegisterLightClass()
{
    AddClassRegistration(Light::kClassId, &LightUnit::RegisterLightRecord, &LightUnit::InitializeLightClass, nullptr,
                         &LightUnit::CleanupLightClass);
}
