#pragma once
// Shadow set-up shared by the loops: what the device can do for shadows, the shadow map's size
// and format for a light, the cascade splits and their tiles in the map, the shadow keywords
// and the receivers' built-in values (cascade matrices and splits, the distance fade).
#include <cstdint>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector3.h"

class Camera;
struct QualitySetting;

// The device's answers about shadows (some are not in the capability record and are fixed for
// the OpenGL ES devices here).
struct ShadowCapabilities
{
    int shaderLevel = 0;
    bool renderTextures = false;
    bool depthRenderTextures = false;
    bool renderToCubemap = false;
    int imageEffectLevel = 0;
    float videoMemoryMB = 0.0f;
    int maxRenderTextureSize = 0;
    int maxCubeMapSize = 0;
    bool nativeShadowMaps = false;
    bool screenSpaceShadows = false;
    bool softShadowsUnavailable = false;
    bool noShadowMapFiltering = false;
    bool noNativeSpotShadowMaps = false;
};

// From the current device's capability record.
ShadowCapabilities GetShadowCapabilities();

bool DeviceSupportsShadows(const ShadowCapabilities& caps);
bool SoftShadowsEnabled(const ShadowCapabilities& caps, const QualitySetting& quality);

// Cascade splits: view depths where cascade k begins (k) and ends (k + 1), and the same as
// fractions of the shadow range.
struct ShadowSplits
{
    int count = 1;
    float distances[5] = {};
    float fractions[5] = {};
};
void ComputeCascadeSplits(int count, float distances[5], float fractions[5], float nearPlane, float farPlane);
// The splits of a light: cascades only for a directional light seen by a perspective camera
// (and with screen-space collection), entries past the count grown by 1.1 each.
ShadowSplits ComputeShadowSplits(bool directionalPerspective, int qualityCascades, const ShadowCapabilities& caps,
                                 float nearClip, float shadowDistance);

// The map of one light: size before the memory budget, and its render-texture format (0 colour
// cube for point lights, 1 depth, 3 shadow map). False for a point light without cube targets.
struct ShadowMapLayout
{
    int width = 0;
    int height = 0;
    int format = 0;
    bool cube = false;
};
bool ChooseShadowMapLayout(int lightType, int shadowResolution, int cascades, float targetWidth, float targetHeight,
                           const Rectf& lightScreenRect, const ShadowCapabilities& caps, ShadowMapLayout& out);
// Halves the map while it needs budgetKB or more; false when it ends 4 pixels or less across.
bool FitShadowMapToBudget(ShadowMapLayout& layout, int64_t budgetKB);

// The cascades' tiles in the map: columns x rows, cascades row by row.
struct CascadeGrid
{
    int columns = 1;
    int rows = 1;
};
CascadeGrid GetCascadeGrid(int cascades);
// Maps a cascade's 0..1 texture coordinates into its tile.
Matrix4x4f CascadeTileTransform(int column, int row, const CascadeGrid& grid);
// The viewport (x, y, width, height) of a tile; one cascade is inset by a pixel on every side.
void CascadeTileViewport(int column, int row, const CascadeGrid& grid, int mapWidth, int mapHeight, int cascades,
                         int out[4]);

// Shadow keywords, registered once at start-up.
void RegisterShadowKeywords();
void DisableShadowKeywords();
void SetShadowKeywords(int lightType, int shadowType, bool directional, bool softAllowed,
                       const ShadowCapabilities& caps, const QualitySetting& quality);
// The index of a shadow keyword by position: OFF, DEPTH, SCREEN, CUBE, SOFT, SPLIT_SPHERES, NATIVE.
int GetShadowKeyword(int which);

// "_LightShadowData" and "movra_ShadowFadeCenterAndType" of a camera; true when the shadow
// culling sphere is in use.
bool ComputeShadowFadeParams(Camera& camera, float shadowData[4], float fadeCenterAndType[4], float strength);
// The pure part of the above (exposed for the tables of tests).
void ComputeShadowFadeValues(float farClip, float shadowDistance, float radius, const Vector3f& center,
                             bool sphereApplies, float shadowData[4], float fadeCenterAndType[4], float strength);

// The cascade built-ins of the receivers.
void SetupShadowCollectorParams(const Matrix4x4f matrices[4], const float splitDistances[5],
                                const float splitSpheres[4][4]);
