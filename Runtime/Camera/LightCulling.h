#pragma once
// Light culling: what light and shadow culling need to know of one camera, the lights that
// can matter for its view (directional first with the brightest in front, then spot and
// point lights reaching into the view, then those just outside it with a fade), the list of
// visible lights that reach each visible renderer, and the light scissor rectangles.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/CameraTypes.h"
#include "Runtime/Maths/Matrix4x4.h"

class Camera;
class GfxDevice;
class Light;
struct SceneCullingParameters;
namespace occlusionkit
{
class OcclusionBuffer;
}

struct VisibleLight
{
    Light* light = nullptr;
    void* shadowedLight = nullptr;
    uint8_t castsShadowsInView = 0;
    uint8_t onScreen = 0;
    int32_t lightmappingMode = 0;
    uint32_t cullingMask = 0;
    uint8_t touchesNearPlane = 0;
    uint8_t touchesFarPlane = 0;
    AABB bounds;
    Rectf screenRect;
    uint8_t hasCookie = 0;
    int32_t renderMode = 0;
    int32_t type = 0;
    uint8_t offScreen = 0;
    float fade = 1.0f;
};

struct VisibleLightList
{
    std::vector<VisibleLight> lights;
    uint8_t hasMainLight = 0;
    uint64_t directionalCount = 0;
    uint64_t spotCount = 0;
    uint64_t pointCount = 0;
    uint64_t offScreenSpotCount = 0;
    uint64_t offScreenPointCount = 0;

    void Clear()
    {
        lights.clear();
        hasMainLight = 0;
        directionalCount = spotCount = pointCount = offScreenSpotCount = offScreenPointCount = 0;
    }
};

struct CameraCullingParameters
{
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f shadowWorldToClip;
    Matrix4x4f worldToClip;
    Vector3f viewPosition;
    Vector3f viewDirection;
    float targetSize[2] = {0.0f, 0.0f};
    float layerCullDistances[32] = {};
    uint8_t sphericalLayerCulling = 0;
    float viewPlaneOffset = 0.0f;
    Plane cullingPlanes[6];
    Plane shadowPlanes[6];
    Vector3f shadowCullCenter;
    float shadowCullRadius = 1e15f;
    float shadowCullSquareRadius = 1e30f;
    uint8_t useShadowCullingSphere = 0;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float shadowDistanceRatio = 0.0f;
    const SceneCullingParameters* cull = nullptr;
    // The camera's five visible lists of the same cull (shadow casters culled with the
    // occlusion data keep to what they can shadow); null when not given.
    const std::vector<int32_t>* cameraVisible = nullptr;
    // The occluders drawn for the same cull when it runs with occlusion data that has any:
    // lights in the view whose whole reach lies behind them are left out. Null otherwise.
    const occlusionkit::OcclusionBuffer* occlusionBuffer = nullptr;
    const void* replacementShader = nullptr;
    int32_t replacementTag = 0;
    uint8_t replacementTagSet = 0;
};

void SetupCameraCullingParameters(Camera& camera, const Vector3f& viewPosition, const SceneCullingParameters* cull,
                                  CameraCullingParameters& out);
bool ComputeShadowCullingSphere(Camera& camera, Vector3f& center, float& radius);
float ShadowSphereOffsetFactor(Camera& camera);

// The lights of the global light list that matter for this view. planes/planeCount are the
// cull's frustum planes.
void CullLights(const Plane* planes, int planeCount, const CameraCullingParameters& parameters,
                VisibleLightList& out);

// Appends the index of every visible light that can reach the renderer, in list order.
void BuildObjectLightList(const VisibleLightList& list, const AABB& worldBox, const AABB& localBox,
                          const Matrix4x4f& worldMatrix, int rendererType, uint32_t layerBit, bool lightmapped,
                          bool dualLightmaps, float inverseScale, std::vector<int32_t>& out);

bool ComputeLightScreenRect(const CameraCullingParameters& parameters, const Light& light,
                            const Matrix4x4f& lightMatrix, Rectf& out);
bool IntersectsShadowCullingRegion(const CameraCullingParameters& parameters, const AABB& box);

// Rectangle in fractions of the viewport, scaled to pixels (offset by the viewport unless
// noOffset), flipped for the device and set as scissor.
void SetLightScissorRect(const Rectf& rect, const RectInt32& viewport, bool noOffset, GfxDevice& device);
void RestoreScissor(bool enabled, const int rect[4], GfxDevice& device);
