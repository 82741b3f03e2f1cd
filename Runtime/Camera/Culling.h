#pragma once
// The result of culling one camera: per node set the indices of the visible nodes, the
// visible nodes with a snapshot of their renderers' transform information, the LOD masks
// and fades of this cull, and the culling parameters the render steps reuse.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "platform/occlusionkit/OcclusionBuffer.h"

class Camera;

enum
{
    kStaticRenderers = 0,
    kDynamicRenderers = 1,
    kSceneIntermediate = 2,
    kCameraIntermediate = 3,
    kTerrainRenderers = 4,
    kVisibleListCount = 5,
};

enum { kMaxCullingPlanes = 10 };

enum LayerCullMode
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

struct CullingNodeSet
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int count = 0;
};

struct SceneCullingParameters
{
    Vector3f lodPosition;
    float fieldOfView = 60.0f;
    float orthoSize = 5.0f;
    int32_t cameraPixelHeight = 0;
    Plane cullingPlanes[kMaxCullingPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0;
    float layerCullDistances[32] = {};
    int32_t layerCullMode = kLayerCullNone;
    bool isOrthographic = false;
    Vector3f lightDir;
    Matrix4x4f worldToClipMatrix;
    Vector3f position;
    CullingNodeSet sets[kVisibleListCount];
    const uint8_t* lodMasks = nullptr;
    bool useOcclusionCulling = false;
    const occlusionkit::DataSet* occlusionData = nullptr;
    const uint8_t* portalGates = nullptr;
    // Forward path without dual lightmaps in forward: the baked shadows of lightmapped
    // renderers are in their lightmaps, so they cast no realtime shadows.
    bool excludeLightmappedShadowCasters = false;
};

struct VisibleNode
{
    TransformInfo transformInfo;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0f;
    // This node's run in the cull results' per-object light indices.
    uint32_t lightIndexStart = 0;
    uint32_t lightIndexCount = 0;
};

struct CullResults
{
    std::vector<int32_t> visible[kVisibleListCount];
    std::vector<VisibleNode> nodes;
    SceneCullingParameters parameters;
    std::vector<uint8_t> lodMasks;
    std::vector<float> lodFades;
    bool hasOcclusionData = false;
    bool needsLighting = false;
    int renderingPath = 1;
    bool valid = false;
    // With lighting: the camera's visible lights and, per visible node, the indices of
    // those that reach it.
    CameraCullingParameters cameraParameters;
    VisibleLightList visibleLights;
    std::vector<int32_t> objectLightIndices;
    // Indices into the visible lights of those whose shadows are rendered (on screen, casting
    // into the view, with a shadow type), when the quality level has shadows; each such
    // record's shadowedLight points at its slot here.
    std::vector<int32_t> shadowCastingLights;
    // The occlusion data's occluders drawn for this camera; made on the first cull that has any.
    std::unique_ptr<occlusionkit::OcclusionBuffer> occlusionBuffer;
};

// The six planes of the matrix with the near and far planes exactly at the camera's near and
// the given far distance along its view direction; base is the distance term a per-layer plane
// adds its distance to. A camera with a user world-to-camera matrix keeps the matrix's planes
// unless force is set. Shadow culling calls it with a light's matrices.
void CalculateFarPlaneWorldDistance(Camera& camera, Plane planes[6], const Matrix4x4f& matrix, float& outBase,
                                    bool force, float farDistance);
// The camera's part of the culling parameters around the given planes.
void SetupCullingPlanes(Camera& camera, SceneCullingParameters& parameters, const Plane* planes, int count);

// Culls the lights for the camera and gives every visible node its light list.
void CullLightsForResults(Camera& camera, CullResults& results);
// Fills the shadow-casting lights from the visible lights' directional, spot and point groups
// and sets or clears each record's shadowedLight.
void CollectShadowCastingLights(CullResults& results);
// What the per-object light lists take from the lightmap settings and light probes, which load
// above this module: whether the lightmaps are dual lightmaps and whether a light-probe set with
// probes exists, and whether forward rendering uses the dual lightmaps. Null answers false.
struct CullingLightmapQueries
{
    bool (*dualLightmaps)() = nullptr;
    bool (*hasLightProbes)() = nullptr;
    // Whether the forward path uses dual lightmaps (the mode is dual and the settings ask for it).
    bool (*dualLightmapsInForward)() = nullptr;
};
CullingLightmapQueries& GetCullingLightmapQueries();

// The indices of each set whose bounds meet the planes and whose nodes pass the per-node
// checks.
void CullNodeSetsByFrustum(const SceneCullingParameters& parameters, CullResults& results);
// The static set from the occlusion data's visibility at the camera position (and the
// frustum), the other sets by frustum and, when the data has occluders, less the nodes
// wholly behind them; a position outside the data switches occlusion off for this cull and
// culls every set by frustum.
void CullNodeSetsWithOcclusion(SceneCullingParameters& parameters, CullResults& results);
// Shadow casters of a directional light (parameters.lightDir is its backward axis) for a camera
// culled with the occlusion data: the nodes inside the caster planes whose shadow can fall on
// what the camera saw (cameraVisible: its five visible lists).
void CullShadowCastersWithOcclusion(const SceneCullingParameters& parameters,
                                    const std::vector<int32_t> cameraVisible[kVisibleListCount], CullResults& output);
bool IsSceneNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters);
// Fills the visible nodes from the index lists, announces newly visible renderers and
// sends "OnWillRenderObject".
void CullScene(CullResults& results);
