/*
 * Works out what a light's shadow map needs before and around its drawing: device limits, cascade
 * splits, texture size and format, tile placement, shader keywords and fade values.
 * GetShadowCapabilities condenses the device data into a struct that the support, split, layout
 * and keyword functions take as an argument, so they make their decisions from it rather than from
 * the device. A layout is first sized by ChooseShadowMapLayout and can then be shrunk by
 * FitShadowMapToBudget, while the grid functions divide the map among the cascades. The keyword
 * ids are the state kept here, registered on first use; keywords and built-in shader parameters
 * are global device state that stays set until the next call changes it.
 */
#include "Runtime/Camera/Rendering/ShadowSetup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureUnitBinding.h"
#include "Runtime/Maths/PowerOfTwo.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/RenderTexture.h"

namespace ShadowSetupUnit
{
// The order must match the enum below, because the enum values index both this table and
// g_Keywords.
const char* const kKeywordNames[7] = {"SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
                                      "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"};
// -1 marks an id that is not registered yet; Set and GetShadowKeyword test for it.
int g_Keywords[7] = {-1, -1, -1, -1, -1, -1, -1};

enum
{
    kOff,
    kDepth,
    kScreen,
    kCube,
    kSoft,
    kSplitSpheres,
    kNative
};

void Set(int which, bool on)
{
    // Registration fills all seven ids at once, so whichever keyword is set first makes the others
    // ready too.
    if (g_Keywords[which] < 0)
        RegisterShadowKeywords();
    if (on)
        EnableKeyword(GlobalShaderKeywords, g_Keywords[which]);
    else
        DisableKeyword(GlobalShaderKeywords, g_Keywords[which]);
}

void SetBuiltinVector(const char* name, float x, float y, float z, float w)
{
    int index = -1;
    // A name that is not a built-in parameter is skipped silently.
    if (BuiltinShaderParams::Find(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(index, x, y, z, w);
}

void SetBuiltinMatrix(const char* name, const Matrix4x4f& m)
{
    int index = -1;
    if (BuiltinShaderParams::FindMatrix(name, index))
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(index, m);
}
} // namespace ShadowSetupUnit

ShadowCapabilities GetShadowCapabilities()
{
    const DeviceCapabilities& device = GetDeviceCapabilities();
    ShadowCapabilities caps;
    caps.shaderLevel = device.shaderLevel;
    caps.renderTextures = device.hasRenderToTexture;
    caps.depthRenderTextures = device.hasRenderToTexture && device.hasNativeDepthTexture;
    caps.renderToCubemap = device.hasRenderToCubemap;
    // Only 0 or 1 is produced here, enough for the non-zero test in DeviceSupportsShadows.
    caps.imageEffectLevel = device.hasRenderToTexture ? 1 : 0;
    // The OpenGL ES devices do not report their memory: a mid-range phone's share.
    caps.videoMemoryMB = 256.0f;
    caps.maxRenderTextureSize = device.maxRenderTextureSize;
    caps.maxCubeMapSize = device.maxCubeMapSize;
    caps.nativeShadowMaps = device.hasNativeShadowMap;
    caps.screenSpaceShadows = device.hasScreenSpaceShadows;
    caps.softShadowsUnavailable = device.softShadowsUnavailable;
    caps.noShadowMapFiltering = false;
    caps.noNativeSpotShadowMaps = false;
    return caps;
}

bool DeviceSupportsShadows(const ShadowCapabilities& caps)
{
    // All the conditions must hold together: a device without cube map rendering gets no shadows
    // for spot or directional lights either.
    return caps.shaderLevel >= 20 && caps.renderTextures && caps.depthRenderTextures && caps.renderToCubemap &&
           caps.imageEffectLevel != 0;
}

bool SoftShadowsEnabled(const ShadowCapabilities& caps, const QualitySetting& quality)
{
    return !caps.softShadowsUnavailable && quality.shadows >= 2 && quality.shadowDistance > 0.0f;
}

// Writes entries 0 to count and leaves higher ones untouched. The four-cascade fractions are 1/15,
// 3/15 and 7/15, so each slice is twice as deep as the one before: with planes at 0 and 150 the
// splits fall at 10, 30 and 70.
void ComputeCascadeSplits(int count, float distances[5], float fractions[5], float nearPlane, float farPlane)
{
    count = std::clamp(count, 1, 4);
    distances[0] = nearPlane;
    distances[count] = farPlane;
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    if (count == 4)
    {
        fractions[1] = 0.06666667f;
        fractions[2] = 0.2f;
        fractions[3] = 0.46666667f;
    }
    else if (count == 3)
    {
        // Three cascades have no splits of their own: the outer two of the four-cascade ones,
        // so that nothing is read undefined.
        fractions[1] = 0.2f;
        fractions[2] = 0.46666667f;
    }
    else if (count == 2)
    {
        fractions[1] = 0.33333334f;
    }
    if (count < 2)
        return;
    for (int i = 1; i < count; ++i)
        distances[i] = nearPlane + (farPlane - nearPlane) * fractions[i];
}

ShadowSplits ComputeShadowSplits(bool directionalPerspective, int qualityCascades, const ShadowCapabilities& caps,
                                 float nearClip, float shadowDistance)
{
    ShadowSplits splits;
    if (directionalPerspective)
    {
        // Without screen-space shadows a directional light is held to one cascade, whatever the
        // quality setting asks for.
        splits.count = caps.screenSpaceShadows ? std::clamp(qualityCascades, 1, 4) : 1;
        ComputeCascadeSplits(splits.count, splits.distances, splits.fractions, nearClip, shadowDistance);
        // Fills the unused entries with growing values, since SetupShadowCollectorParams uploads
        // all five distances. One cascade ending at 50 continues with 55, 60.5 and 66.55, so the
        // extra slices lie beyond the shadow distance.
        for (int i = splits.count + 1; i < 5; ++i)
        {
            splits.distances[i] = splits.distances[i - 1] * 1.1f;
            splits.fractions[i] = splits.fractions[i - 1] * 1.1f;
        }
        return splits;
    }
    splits.count = 1;
    splits.distances[0] = nearClip;
    splits.distances[1] = shadowDistance;
    splits.fractions[0] = 0.0f;
    splits.fractions[1] = 1.0f;
    return splits;
}

bool ChooseShadowMapLayout(int lightType, int shadowResolution, int cascades, float targetWidth, float targetHeight,
                           const Rectf& lightScreenRect, const ShadowCapabilities& caps, ShadowMapLayout& out)
{
    // Resolution 3 or more keeps the full size and each step below halves it, down to an eighth at
    // 0.
    const int shift = std::clamp(3 - shadowResolution, 0, 3);
    // The fixed 256 MB from GetShadowCapabilities stays below this threshold, so those
    // capabilities get the smaller limits.
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    int size = 128;
    if (lightType == kLightDirectional)
    {
        // A 1920 x 1080 target gives 7296, rounded up to 8192; resolution 1 shifts that to 2048,
        // while resolution 3 leaves 8192 to be cut to the maximum.
        const int v = static_cast<int>(static_cast<int>(std::max(targetWidth, targetHeight)) * 3.8f);
        size = NextPowerOfTwo(v) >> shift;
        const int maximum = std::min(bigMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        size = size < 32 ? 32 : std::min(size, maximum);
    }
    else if (lightType == kLightSpot || lightType == kLightPoint)
    {
        const float w = lightScreenRect.width * targetWidth;
        const float h = lightScreenRect.height * targetHeight;
        const bool spot = lightType == kLightSpot;
        // The light's screen rectangle is in fractions of the target. A quarter of the width and
        // half the height of 1920 x 1080 are 480 and 540 pixels, so a spot light starts from 1080
        // and a point light, whose size is per cube face, from 540.
        const int v = static_cast<int>(std::max(w, h) * (spot ? 2.0f : 1.0f));
        size = NextPowerOfTwo(v) >> shift;
        const int maximum = spot ? std::min(bigMemory ? 2048 : 1024, caps.maxRenderTextureSize)
                                 : std::min(bigMemory ? 1024 : 512, caps.maxCubeMapSize);
        // std::clamp needs an upper bound no lower than the lower one, so a tiny device limit is
        // raised to 16.
        size = std::clamp(size, 16, std::max(maximum, 16));
    }
    out = ShadowMapLayout();
    if (lightType == kLightPoint)
    {
        if (!caps.renderToCubemap)
            return false;
        out.width = out.height = size;
        out.format = kRTFormatARGB32;
        out.cube = true;
        return true;
    }
    if (caps.nativeShadowMaps)
        out.format = (lightType == kLightSpot && caps.noNativeSpotShadowMaps) ? kRTFormatDepth : kRTFormatShadowMap;
    else
        out.format = kRTFormatDepth;
    out.width = size;
    // Two cascades lie side by side, so half the height keeps their tiles square: 2048 x 1024
    // holds two of 1024 x 1024.
    out.height = cascades == 2 ? size / 2 : size;
    return true;
}

// Halves both sides until the map takes less than the budget; a map of exactly the budget is still
// halved. The layout is changed even when the answer is false.
bool FitShadowMapToBudget(ShadowMapLayout& layout, int64_t budgetKB)
{
    const int dimension = layout.cube ? kTexDimCube : kTexDim2D;
    while (RenderTexture::GetMemorySize(layout.width, layout.height, 1, layout.format, 1, dimension, false) / 1024 >=
           budgetKB)
    {
        // Tested before halving, so a side below 10 is halved one last time and the loop ends even
        // if no size fits. An 8 x 8 map over budget becomes 4 x 4 and is refused below.
        const bool last = layout.width < 10 || layout.height < 10;
        layout.width /= 2;
        layout.height /= 2;
        if (last)
            break;
    }
    return layout.width > 4 && layout.height > 4;
}

CascadeGrid GetCascadeGrid(int cascades)
{
    switch (cascades)
    {
    case 2: return {2, 1};
    case 4: return {2, 2};
    default: return {1, 1};
    }
}

Matrix4x4f CascadeTileTransform(int column, int row, const CascadeGrid& grid)
{
    Matrix4x4f m;
    m.Get(0, 0) = 1.0f / static_cast<float>(grid.columns);
    m.Get(1, 1) = 1.0f / static_cast<float>(grid.rows);
    m.Get(0, 3) = static_cast<float>(column) / static_cast<float>(grid.columns);
    m.Get(1, 3) = static_cast<float>(row) / static_cast<float>(grid.rows);
    return m;
}

void CascadeTileViewport(int column, int row, const CascadeGrid& grid, int mapWidth, int mapHeight, int cascades,
                         int out[4])
{
    const int tileWidth = mapWidth / grid.columns;
    const int tileHeight = mapHeight / grid.rows;
    out[0] = column * tileWidth;
    out[1] = row * tileHeight;
    out[2] = tileWidth;
    out[3] = tileHeight;
    // A single cascade leaves a one-texel border outside the viewport: a 1024 map is drawn at 1, 1
    // with size 1022 x 1022.
    if (cascades == 1)
    {
        out[0] += 1;
        out[1] += 1;
        out[2] -= 2;
        out[3] -= 2;
    }
}

void RegisterShadowKeywords()
{
    for (int i = 0; i < 7; ++i)
        ShadowSetupUnit::g_Keywords[i] = ShaderKeywordMap::Create(ShadowSetupUnit::kKeywordNames[i]);
}

int GetShadowKeyword(int which)
{
    if (ShadowSetupUnit::g_Keywords[0] < 0)
        RegisterShadowKeywords();
    return which >= 0 && which < 7 ? ShadowSetupUnit::g_Keywords[which] : -1;
}

void DisableShadowKeywords()
{
    using namespace ShadowSetupUnit;
    Set(kOff, true);
    // Relies on kOff being first and the enum having no gaps.
    for (int i = kDepth; i <= kNative; ++i)
        Set(i, false);
}

void SetShadowKeywords(int lightType, int shadowType, bool directional, bool softAllowed,
                       const ShadowCapabilities& caps, const QualitySetting& quality)
{
    using namespace ShadowSetupUnit;
    Set(kOff, false);
    // Cleared up front because the branches below only ever turn it on.
    Set(kNative, false);
    Set(kSoft, shadowType == 2 && softAllowed);
    Set(kSplitSpheres, lightType == kLightDirectional && shadowType != 0 && quality.shadowProjection == 1);
    // Tested before the light type, so a directional light passed with this flag false takes the
    // last branch and uses the plain depth keyword.
    if (directional)
    {
        Set(kScreen, true);
        Set(kDepth, false);
        Set(kCube, false);
        if (caps.nativeShadowMaps && !caps.screenSpaceShadows)
            Set(kNative, true);
    }
    else if (lightType == kLightPoint)
    {
        Set(kCube, true);
        Set(kDepth, false);
        Set(kScreen, false);
    }
    else
    {
        Set(kDepth, true);
        Set(kCube, false);
        Set(kScreen, false);
        // The same condition picks the native format in ChooseShadowMapLayout; keep the two in
        // step, or the shader variant would not match the texture.
        if (caps.nativeShadowMaps && !(lightType == kLightSpot && caps.noNativeSpotShadowMaps))
            Set(kNative, true);
    }
}

void ComputeShadowFadeValues(float farClip, float shadowDistance, float radius, const Vector3f& center,
                             bool sphereApplies, float shadowData[4], float fadeCenterAndType[4], float strength)
{
    const float distance = std::min(farClip, shadowDistance);
    shadowData[0] = 1.0f - strength;
    if (radius > 0.0f)
    {
        shadowData[1] = farClip / distance;
        // The fade covers the last fifth of the shadow distance. With radius and distance 50, e is
        // 40, the scale 0.1 and the offset -4, so r * scale + offset runs from 0 at 40 to 1 at 50.
        const float e = radius - 0.2f * distance;
        shadowData[2] = 1.0f / (radius - e);
        shadowData[3] = -e * shadowData[2];
    }
    else
    {
        // With no positive radius the same linear term is 1 everywhere, the value it otherwise
        // reaches at the full radius.
        shadowData[1] = std::numeric_limits<float>::infinity();
        shadowData[2] = 0.0f;
        shadowData[3] = 1.0f;
    }
    fadeCenterAndType[0] = center.x;
    fadeCenterAndType[1] = center.y;
    fadeCenterAndType[2] = center.z;
    fadeCenterAndType[3] = sphereApplies ? 1.0f : 0.0f;
}

bool ComputeShadowFadeParams(Camera& camera, float shadowData[4], float fadeCenterAndType[4], float strength)
{
    const QualitySettings* settings = GetQualitySettings();
    // Without quality settings the far plane serves as the shadow distance.
    const float shadowDistance = settings != nullptr ? settings->GetShadowDistance() : camera.GetFar();
    Vector3f center = camera.GetPosition();
    float radius = std::min(camera.GetFar(), shadowDistance);
    const bool applies = ComputeShadowCullingSphere(camera, center, radius);
    ComputeShadowFadeValues(camera.GetFar(), shadowDistance, radius, center, applies, shadowData, fadeCenterAndType,
                            strength);
    return applies;
}

void SetupShadowCollectorParams(const Matrix4x4f matrices[4], const float splitDistances[5],
                                const float splitSpheres[4][4])
{
    using ShadowSetupUnit::SetBuiltinMatrix;
    using ShadowSetupUnit::SetBuiltinVector;
    SetBuiltinMatrix("_World2Shadow1", matrices[1]);
    SetBuiltinMatrix("_World2Shadow2", matrices[2]);
    SetBuiltinMatrix("_World2Shadow3", matrices[3]);
    // Near and far are the same five distances shifted by one, so component k of both vectors
    // bounds cascade k.
    SetBuiltinVector("_LightSplitsNear", splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
    SetBuiltinVector("_LightSplitsFar", splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
    const char* names[4] = {"movra_ShadowSplitSpheres0", "movra_ShadowSplitSpheres1", "movra_ShadowSplitSpheres2",
                            "movra_ShadowSplitSpheres3"};
    for (int k = 0; k < 4; ++k)
        SetBuiltinVector(names[k], splitSpheres[k][0], splitSpheres[k][1], splitSpheres[k][2], splitSpheres[k][3]);
    // Gathers the fourth component of each sphere, its squared radius, into one vector.
    SetBuiltinVector("movra_ShadowSplitSqRadii", splitSpheres[0][3], splitSpheres[1][3], splitSpheres[2][3],
                     splitSpheres[3][3]);
}
