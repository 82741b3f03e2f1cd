#pragma once
// Shadow maps of one light for the camera being rendered: the casters that can throw a shadow
// into the view (culled by the light-extended frustum), their shadow-caster passes, the light's
// shadow camera (a spot perspective, six cube faces for a point light, up to four orthographic
// cascades for a directional light) and the drawing of the sorted casters into a pool texture.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"

class BaseRenderer;
class Camera;
class Light;
class Material;
class RenderTexture;
class Shader;
struct SceneNode;

// The camera's culling data with the cascade fields the shadow map fills.
struct ShadowCullingParameters : CameraCullingParameters
{
    int splitCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    // Centre and squared radius per cascade.
    float splitSpheres[4][4] = {};
    int resolutionShift = 0;
};

struct ShadowCaster
{
    const SceneNode* node = nullptr;
    AABB bounds;
    int firstPart = 0;
    int endPart = 0;
    uint32_t mask = 1;
};

struct ShadowCasterPart
{
    int subsetIndex = 0;
    int subShaderIndex = 0;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

struct ShadowCascade
{
    bool used = false;
    Matrix4x4f lightMatrix;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f viewProjection;
    Matrix4x4f textureMatrix;
    Vector3f sphereCenter;
    float sphereRadius = -1e9f;
    float nearDepth = 0.0f;
    float farDepth = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
};

// What the last RenderLightShadowMaps call drew (for the render trace and tests).
struct ShadowMapReport
{
    int width = 0;
    int height = 0;
    int cascades = 0;
    int casters = 0;
    int lightType = -1;
};
const ShadowMapReport& GetLastShadowMapReport();
// How many shadow maps RenderLightShadowMaps has drawn since start-up (tests compare two reads).
int GetShadowMapsDrawnCount();

bool IsEmptyBounds(const MinMaxAABB& box);
MinMaxAABB UnionBounds(const MinMaxAABB& a, const MinMaxAABB& b);
void GrowBounds(MinMaxAABB& box, const AABB& by);
MinMaxAABB EmptyBounds();

// The sphere around a frustum slice from its corners 0, 3, 5 and 7.
void BoundingSphereOfSlice(const Vector3f corners[8], Vector3f& center, float& radius);
bool CircumsphereOfFourPoints(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d,
                              Vector3f& center, float& radius);
// The slice clipped to the box, each point followed by where its ray towards the light leaves
// the box.
void ClipSliceToBoxTowardsLight(const Vector3f corners[8], const Vector3f& lightDirection, const MinMaxAABB& box,
                                std::vector<Vector3f>& out);

// Planes that bound what can cast into the frustum: the lit frustum planes and the silhouette
// edges towards the light. lightVector is a directional light's forward axis or a local light's
// position. Answers the number of planes (at most 10).
int BuildCasterCullingPlanes(const Plane frustum[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                             int lightType, const Vector3f& lightVector, const bool skip[6], float nearFraction,
                             float farFraction, Plane out[kMaxCullingPlanes]);

struct ShadowCasterTest
{
    uint32_t layerMask = ~0u;
    bool excludeLightmapped = false;
    const CameraCullingParameters* parameters = nullptr;
};
bool IsShadowCasterCandidate(const ShadowCasterTest& test, const SceneNode& node, const AABB& bounds);

// Per node set the indices of the nodes that can cast the light's shadow into the view.
void CullShadowCasters(const Light& light, const ShadowCullingParameters& parameters, bool excludeLightmapped,
                       std::vector<int32_t> lists[kVisibleListCount]);
void CollectShadowCasters(const Light& light, const ShadowCullingParameters& parameters,
                          const std::vector<int32_t> lists[kVisibleListCount], MinMaxAABB& casterBounds,
                          std::vector<ShadowCaster>& casters, std::vector<ShadowCasterPart>& parts);
void AssignCastersToCascades(std::vector<ShadowCaster>& casters, const ShadowCascade* cascades, int cascadeCount,
                             const Quaternionf& lightRotation, const Vector3f& lightForward,
                             const ShadowCullingParameters& parameters);
// Draws the casters whose mask has bit `cascade`; answers how many parts were drawn.
int RenderShadowCasters(int cascade, const std::vector<ShadowCaster>& casters,
                        const std::vector<ShadowCasterPart>& parts, const ShadowCullingParameters& parameters);

// The light's shadow map (a pool temporary the caller releases) and its world-to-shadow
// matrices, or null; `out` keeps the split data for the receivers.
RenderTexture* RenderLightShadowMaps(const CameraCullingParameters& cameraParameters, const VisibleLight& light,
                                     const MinMaxAABB& receiverBounds, Matrix4x4f matrices[4],
                                     ShadowCullingParameters* out = nullptr);

// The receivers' values of one shadowed light: its world-to-shadow matrix, the map as
// "_ShadowMapTexture", the distance fade and the four filter offsets of the map's texels.
void SetupShadowReceiver(Camera& camera, const Light& light, RenderTexture* shadowMap, const Matrix4x4f& worldToShadow,
                         bool zeroFadeTerms);

// The blur's scale: the softness grown with the window's pixel count against 640 x 480,
// clamped to 1 ... 2.
float ScreenShadowBlurScale(float softness, float windowWidth, float windowHeight);
// Blurs a screen-space shadow texture into a new pool temporary and releases the source.
// Without a usable blur shader the source comes back unblurred.
RenderTexture* BlurScreenSpaceShadows(RenderTexture* source, float farDistance, float softness, float softnessFade);
