/*
 * Works out what one camera sees and stores it in a CullResults. Camera::Cull gathers node sets,
 * culling planes and LOD masks into the parameters; CullScene turns the sets into index lists, by
 * frustum alone or with occlusion data, and then into visible nodes. Scripts get messages along
 * the way, so the transform snapshots are taken after them and the lights are matched to the nodes
 * last. The parameters hold raw pointers into arrays of the scene, the camera and the results, so
 * they are good only while those arrays stay put. CullShadowCastersWithOcclusion runs the same
 * per-node test on the casters of a directional light.
 */
#include "Runtime/Camera/Culling.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "base/Logging.h"
#include "platform/occlusionkit/OcclusionKit.h"

namespace CullingUnit
{
// Index of the far plane in a six-plane set; CalculateFarPlaneWorldDistance writes the near plane
// at 4 and the far plane here.
enum { kFarPlane = 5 };

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters,
                   bool farTested);

// SetupCullingPlanes resets layerCullMode to none, so the layer distances and their mode have to
// be filled in after it.
void CalculateCullingParameters(Camera& camera, SceneCullingParameters& parameters)
{
    Plane planes[6];
    const Matrix4x4f worldToClip = camera.GetWorldToClipMatrix();
    float base = 0.0f;
    ::CalculateFarPlaneWorldDistance(camera, planes, worldToClip, base, false, camera.GetFar());
    ::SetupCullingPlanes(camera, parameters, planes, 6);

    const float* distances = camera.GetLayerCullDistances();
    // The two modes store different things in layerCullDistances. Spherical keeps the plain
    // radius, where 0 means no limit; planar keeps the distance term of a finished plane, where a
    // layer distance of 0 has already been replaced by the camera's far distance.
    if (camera.GetLayerCullSpherical())
    {
        for (int i = 0; i < kNumLayers; ++i)
            parameters.layerCullDistances[i] = distances[i];
        parameters.layerCullMode = kLayerCullSpherical;
    }
    else
    {
        // With base -10, a layer distance of 20 gives 10 and a layer left at 0 under a far
        // distance of 100 gives 90, the far plane's own term, which lets IsNodeVisible skip the
        // second plane test.
        for (int i = 0; i < kNumLayers; ++i)
            parameters.layerCullDistances[i] = base + (distances[i] != 0.0f ? distances[i] : camera.GetFar());
        parameters.layerCullMode = kLayerCullPlanar;
    }
}

#if defined(__SSE2__)
// IntersectAABBPlanes for four boxes at once, lane by lane the same operations in the same
// order, so each answer is the one the single test gives (its early exit changes nothing).
// Bit k of the result: box k is not outside any plane.
int IntersectFourAABBPlanes(const AABB* boxes, const Plane* planes, int count)
{
    // Turns four boxes into one register per component. setr puts its first argument in the lowest
    // lane, so lane k is box k and matches bit k of the mask taken at the end.
    const __m128 cx = _mm_setr_ps(boxes[0].m_Center.x, boxes[1].m_Center.x, boxes[2].m_Center.x, boxes[3].m_Center.x);
    const __m128 cy = _mm_setr_ps(boxes[0].m_Center.y, boxes[1].m_Center.y, boxes[2].m_Center.y, boxes[3].m_Center.y);
    const __m128 cz = _mm_setr_ps(boxes[0].m_Center.z, boxes[1].m_Center.z, boxes[2].m_Center.z, boxes[3].m_Center.z);
    const __m128 ex = _mm_setr_ps(boxes[0].m_Extent.x, boxes[1].m_Extent.x, boxes[2].m_Extent.x, boxes[3].m_Extent.x);
    const __m128 ey = _mm_setr_ps(boxes[0].m_Extent.y, boxes[1].m_Extent.y, boxes[2].m_Extent.y, boxes[3].m_Extent.y);
    const __m128 ez = _mm_setr_ps(boxes[0].m_Extent.z, boxes[1].m_Extent.z, boxes[2].m_Extent.z, boxes[3].m_Extent.z);
    __m128 outside = _mm_setzero_ps();
    for (int i = 0; i < count; ++i)
    {
        const Plane& p = planes[i];
        // How far the box extends along the plane normal: the extents weighted by the absolute
        // normal. With normal (0, 0, 1), plane distance 0 and centre z -3, an extent of 2 gives -3
        // + 2 = -1, outside, while an extent of 4 gives 1, so the box still crosses the plane.
        const __m128 reach = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(std::fabs(p.normal.x)), ex),
                                                   _mm_mul_ps(_mm_set1_ps(std::fabs(p.normal.y)), ey)),
                                        _mm_mul_ps(_mm_set1_ps(std::fabs(p.normal.z)), ez));
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.normal.x), cx),
                                                 _mm_mul_ps(_mm_set1_ps(p.normal.y), cy)),
                                      _mm_mul_ps(_mm_set1_ps(p.normal.z), cz));
        const __m128 value = _mm_add_ps(_mm_add_ps(dot, _mm_set1_ps(p.distance)), reach);
        // The lanes accumulate over all planes: one negative value is enough to reject a box. A
        // value of exactly 0, a box just touching the plane, is kept, and so is NaN, for which the
        // comparison is false.
        outside = _mm_or_ps(outside, _mm_cmplt_ps(value, _mm_setzero_ps()));
    }
    // The sign mask marks the rejected boxes, so it is inverted and cut to four bits: boxes 0 and
    // 2 outside give 5, and ~5 & 15 = 10 keeps boxes 1 and 3.
    return ~_mm_movemask_ps(outside) & 0xF;
}
#endif

// Replaces the contents of out with the visible indices of the set in ascending order. An empty
// set may have null arrays, since neither loop then runs.
void CullSet(const CullingNodeSet& set, const SceneCullingParameters& parameters, std::vector<int32_t>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(set.count));
    // Index 5 was among the tested planes only if there are at least six of them.
    const bool farTested = parameters.cullingPlaneCount > kFarPlane;
    int i = 0;
#if defined(__SSE2__)
    // Whole groups of four go through the wide test and the loop below takes the rest: with 10
    // nodes, 0 to 7 run here and 8 and 9 there. Without SSE2 that loop handles the entire set.
    for (; i + 4 <= set.count; i += 4)
    {
        const int inside = IntersectFourAABBPlanes(set.bounds + i, parameters.cullingPlanes,
                                                   parameters.cullingPlaneCount);
        for (int k = 0; k < 4; ++k)
            if ((inside & (1 << k)) != 0 && IsNodeVisible(set.nodes[i + k], set.bounds[i + k], parameters, farTested))
                out.push_back(i + k);
    }
#endif
    for (; i < set.count; ++i)
        if (IntersectAABBPlanes(set.bounds[i], parameters.cullingPlanes, parameters.cullingPlaneCount) &&
            IsNodeVisible(set.nodes[i], set.bounds[i], parameters, farTested))
            out.push_back(i);
}
} // namespace CullingUnit

bool IsSceneNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters)
{
    // Nothing is known here about which planes the caller has tested, so farTested is false and a
    // planar layer distance is always checked against its plane.
    return CullingUnit::IsNodeVisible(node, bounds, parameters, false);
}

// farTested: the box has just passed the culling planes, the far plane among them, so a
// planar layer distance equal to the far plane's own asks nothing new.
bool CullingUnit::IsNodeVisible(const SceneNode& node, const AABB& bounds, const SceneCullingParameters& parameters,
                                bool farTested)
{
    // The layer range must be checked first, because the layer is then used as a shift count and
    // as an index into layerCullDistances.
    if (node.renderer == nullptr || node.pendingRemoval || node.layer < 0 || node.layer >= kNumLayers)
        return false;
    if ((parameters.cullingMask & (1u << node.layer)) == 0)
        return false;
    // A lodMask of 0 means the node depends on no LOD group. Otherwise it needs a bit in common
    // with its group's mask from this cull: lodMask 2 passes against 3 and fails against 1.
    // Without any LOD masks such a node is hidden.
    if (node.lodMask != 0 && (parameters.lodMasks == nullptr || (parameters.lodMasks[node.lodGroup] & node.lodMask) == 0))
        return false;
    const float distance = parameters.layerCullDistances[node.layer];
    // Measures to the centre of the box, not to its nearest side: with a distance of 50, a large
    // box centred 51 away is dropped even if part of it is closer. Comparing squares avoids the
    // square root.
    if (parameters.layerCullMode == kLayerCullSpherical)
        return distance == 0.0f || SqrMagnitude(bounds.m_Center - parameters.position) <= distance * distance;
    if (parameters.layerCullMode == kLayerCullPlanar)
    {
        if (farTested && distance == parameters.cullingPlanes[CullingUnit::kFarPlane].distance)
            return true;
        // The layer's own far plane: same normal as the camera's, with the distance term computed
        // for this layer. A box that crosses it stays visible.
        const Plane plane(parameters.cullingPlanes[CullingUnit::kFarPlane].normal, distance);
        return IntersectAABBPlanes(bounds, &plane, 1);
    }
    return true;
}

void CullNodeSetsByFrustum(const SceneCullingParameters& parameters, CullResults& results)
{
    for (int set = 0; set < kVisibleListCount; ++set)
        CullingUnit::CullSet(parameters.sets[set], parameters, results.visible[set]);
}

void CullNodeSetsWithOcclusion(SceneCullingParameters& parameters, CullResults& results)
{
    std::vector<int32_t> candidates;
    const float position[3] = {parameters.position.x, parameters.position.y, parameters.position.z};
    // Without data, or when the query returns nonzero, all sets fall back to the frustum. Clearing
    // useOcclusionCulling matters beyond this function: CullLightsForResults reads it to decide
    // whether the occlusion buffer belongs to this cull.
    if (parameters.occlusionData == nullptr ||
        parameters.occlusionData->QueryVisible(position, parameters.portalGates, candidates) != 0)
    {
        parameters.useOcclusionCulling = false;
        CullNodeSetsByFrustum(parameters, results);
        return;
    }
    const CullingNodeSet& statics = parameters.sets[kStaticRenderers];
    std::vector<int32_t>& visible = results.visible[kStaticRenderers];
    visible.clear();
    // The query depends on the camera's position and the portal gates, not on where it looks, so
    // the candidates still need the plane and node tests. The list keeps the order the query gave.
    for (int32_t index : candidates)
        if (index < statics.count && IntersectAABBPlanes(statics.bounds[index], parameters.cullingPlanes,
                                                         parameters.cullingPlaneCount) &&
            CullingUnit::IsNodeVisible(statics.nodes[index], statics.bounds[index], parameters,
                                       parameters.cullingPlaneCount > CullingUnit::kFarPlane))
            visible.push_back(index);
    const std::vector<occlusionkit::Box>& occluders = parameters.occlusionData->GetOccluders();
    occlusionkit::OcclusionBuffer* buffer = nullptr;
    // The buffer is kept in the results and reused, so the previous picture has to be cleared and
    // the camera set before drawing. All occluders must be in it before the first IsOccluded
    // below. Without occluders it stays null and the other sets are culled by frustum alone.
    if (!occluders.empty())
    {
        if (results.occlusionBuffer == nullptr)
            results.occlusionBuffer = std::make_unique<occlusionkit::OcclusionBuffer>();
        buffer = results.occlusionBuffer.get();
        buffer->Clear();
        buffer->SetCamera(parameters.worldToClipMatrix.GetPtr());
        for (const occlusionkit::Box& occluder : occluders)
            buffer->RasteriseOccluder(occluder);
    }
    // Starts after the static set, whose list is already complete from the query.
    for (int set = kDynamicRenderers; set < kVisibleListCount; ++set)
    {
        std::vector<int32_t>& list = results.visible[set];
        CullingUnit::CullSet(parameters.sets[set], parameters, list);
        if (buffer == nullptr)
            continue;
        const AABB* bounds = parameters.sets[set].bounds;
        // Removes hidden nodes in place and keeps the order of the rest. The buffer wants corners
        // instead of centre and extent: centre 5 with extent 2 becomes 3 to 7.
        std::erase_if(list, [&](int32_t index) {
            const Vector3f minimum = bounds[index].m_Center - bounds[index].m_Extent;
            const Vector3f maximum = bounds[index].m_Center + bounds[index].m_Extent;
            return buffer->IsOccluded(
                occlusionkit::Box{{minimum.x, minimum.y, minimum.z}, {maximum.x, maximum.y, maximum.z}});
        });
    }
}

// Puts the nodes of all sets into one caster array and everything the camera saw into one receiver
// array, queries them together, then maps the kept casters back to their sets and applies the
// plane and node tests.
void CullShadowCastersWithOcclusion(const SceneCullingParameters& parameters,
                                    const std::vector<int32_t> cameraVisible[kVisibleListCount], CullResults& output)
{
    auto toBox = [](const AABB& bounds) {
        const Vector3f minimum = bounds.m_Center - bounds.m_Extent;
        const Vector3f maximum = bounds.m_Center + bounds.m_Extent;
        return occlusionkit::Box{{minimum.x, minimum.y, minimum.z}, {maximum.x, maximum.y, maximum.z}};
    };
    std::vector<occlusionkit::Box> receivers;
    std::vector<occlusionkit::Box> casters;
    // start[set] is the offset of a set's first box in the joint caster array, with the total as a
    // closing entry. Node counts of 3, 2, 0, 4 and 0 give 0, 3, 5, 5, 9, 9.
    int start[kVisibleListCount + 1] = {};
    for (int set = 0; set < kVisibleListCount; ++set)
    {
        const CullingNodeSet& nodes = parameters.sets[set];
        for (int32_t index : cameraVisible[set])
            if (index >= 0 && index < nodes.count)
                receivers.push_back(toBox(nodes.bounds[index]));
        start[set] = static_cast<int>(casters.size());
        for (int i = 0; i < nodes.count; ++i)
            casters.push_back(toBox(nodes.bounds[i]));
    }
    start[kVisibleListCount] = static_cast<int>(casters.size());
    // The light travels along its forward axis, the opposite of the stored backward one.
    const float direction[3] = {-parameters.lightDir.x, -parameters.lightDir.y, -parameters.lightDir.z};
    std::vector<int32_t> kept;
    occlusionkit::QueryShadowCasters(casters.data(), casters.size(), receivers.data(), receivers.size(), direction,
                                     kept);
    for (int set = 0; set < kVisibleListCount; ++set)
        output.visible[set].clear();
    int set = 0;
    for (int32_t caster : kept)
    {
        // Finds the set a caster came from: with the offsets 0, 3, 5, 5, 9, 9, caster 6 passes 3,
        // 5 and 5, lands in set 3 and becomes index 1. The loop steps over empty sets. Since set
        // never moves back, the kept indices have to be in ascending order.
        while (caster >= start[set + 1])
            ++set;
        const int index = caster - start[set];
        const CullingNodeSet& nodes = parameters.sets[set];
        if (IntersectAABBPlanes(nodes.bounds[index], parameters.cullingPlanes, parameters.cullingPlaneCount) &&
            IsSceneNodeVisible(nodes.nodes[index], nodes.bounds[index], parameters))
            output.visible[set].push_back(index);
    }
}

void CullScene(CullResults& results)
{
    if (results.parameters.useOcclusionCulling)
        CullNodeSetsWithOcclusion(results.parameters, results);
    else
        CullNodeSetsByFrustum(results.parameters, results);

    // Collected first and messaged later, so that scripts run only once the visible nodes are
    // complete and the scene has been told what is visible.
    std::vector<BaseRenderer*> willRender;
    results.nodes.clear();
    size_t visibleCount = 0;
    for (int set = 0; set < kVisibleListCount; ++set)
        visibleCount += results.visible[set].size();
    results.nodes.reserve(visibleCount);
    for (int set = 0; set < kVisibleListCount; ++set)
    {
        const CullingNodeSet& nodes = results.parameters.sets[set];
        for (int32_t index : results.visible[set])
        {
            const SceneNode& node = nodes.nodes[index];
            // The transform information stays unset here, since it is filled at the end of the
            // function.
            VisibleNode visible;
            visible.renderer = node.renderer;
            // Renderers of a LOD group carry the group's fade from this cull.
            if (node.lodMask != 0 && node.lodGroup < results.lodFades.size())
                visible.lodFade = results.lodFades[node.lodGroup];
            results.nodes.push_back(visible);
            if (node.willRender)
                willRender.push_back(node.renderer);
        }
    }

    RendererScene& scene = GetRendererScene();
    const std::vector<int32_t>& statics = results.visible[kStaticRenderers];
    const std::vector<int32_t>& dynamics = results.visible[kDynamicRenderers];
    // Announces the static and dynamic lists only; intermediate and terrain nodes are not part of
    // this call.
    scene.MarkVisibleAndNotify(statics.data(), static_cast<int>(statics.size()), dynamics.data(),
                               static_cast<int>(dynamics.size()));

    // The lock spans all the messages and has to be released afterwards. Renderers that are no
    // components, or whose game object is not resolved, receive none.
    scene.SetLocked(true);
    for (BaseRenderer* renderer : willRender)
    {
        Renderer* owner = renderer->AsRendererComponent();
        if (owner != nullptr && owner->GetGameObjectIfResolved() != nullptr)
        {
            MessageData data;
            owner->SendMessage(kOnWillRenderObject, data);
        }
    }
    scene.SetLocked(false);

    // Scripts above may have moved objects: take the transform information again.
    for (VisibleNode& node : results.nodes)
        node.transformInfo = node.renderer->GetTransformInfo();
}

// Runs one full cull into results. The early returns leave results as it was, valid included;
// valid is set only when a cull has run to its end.
void Camera::Cull(int cullFlags, CullResults& results)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return;
    }
    if (!IsValidToRender())
        return;
    if (GetGameObjectIfResolved() != nullptr)
    {
        MessageData data;
        SendMessage(kPreCull, data);
    }
    // Checked after the pre-cull message, because a script may have deactivated or disabled the
    // camera in response to it. The force flag skips this check.
    if ((cullFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
    {
        GameObject* gameObject = GetGameObject();
        if (gameObject == nullptr || !gameObject->IsActive() || !GetEnabled())
            return;
    }
    // From here on there must be no return before the flag is cleared at the end, or this camera
    // would refuse every later cull as recursive.
    m_IsCulling = true;

    // Terrains hand this camera their patches as intermediate renderers before it culls.
    if (ITerrainManager* terrain = GetTerrainManagerInterface(); terrain != nullptr && GetCullingMask() != 0)
        terrain->CullAllTerrains(*this, GetCullingMask());

    RendererScene& scene = GetRendererScene();
    // Bounds have to be current before the sets below point at them.
    scene.UpdateDirtyBounds();

    SceneCullingParameters& parameters = results.parameters;
    // The sets borrow the arrays and copy nothing. They are taken after the terrain has added its
    // patches, because adding an intermediate renderer can reallocate the vectors behind these
    // pointers.
    parameters.sets[kStaticRenderers] = {scene.GetBounds(), scene.GetNodes(), scene.GetStaticNodeCount()};
    parameters.sets[kDynamicRenderers] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(),
                                          scene.GetDynamicNodeCount()};
    parameters.sets[kSceneIntermediate] = {scene.GetIntermediateBounds().data(), scene.GetIntermediateNodes().data(),
                                           static_cast<int>(scene.GetIntermediateNodes().size())};
    parameters.sets[kCameraIntermediate] = {m_IntermediateRenderers.bounds.data(), m_IntermediateRenderers.nodes.data(),
                                            static_cast<int>(m_IntermediateRenderers.nodes.size())};
    // The parameters may still hold the previous cull's trees, so the set is emptied even when no
    // terrain manager fills it.
    parameters.sets[kTerrainRenderers] = CullingNodeSet();
    if (ITerrainManager* terrain = GetTerrainManagerInterface(); terrain != nullptr && GetCullingMask() != 0)
    {
        CullingNodeSet& trees = parameters.sets[kTerrainRenderers];
        terrain->AddTreeRenderersToCulling(*this, trees.nodes, trees.bounds, trees.count);
    }
    // Has to come before the LOD step, which reads the position, field of view and projection type
    // written here.
    CullingUnit::CalculateCullingParameters(*this, parameters);
    parameters.occlusionData = (cullFlags & kCullFlagOcclusionCull) != 0 ? scene.GetOcclusionData() : nullptr;
    parameters.portalGates = scene.GetPortalGates();
    results.hasOcclusionData = parameters.occlusionData != nullptr;
    parameters.useOcclusionCulling = results.hasOcclusionData;
    results.needsLighting = (cullFlags & kCullFlagNeedsLighting) != 0;
    results.renderingPath = GetRenderingPath();
    const CullingLightmapQueries& lightmapQueries = GetCullingLightmapQueries();
    parameters.excludeLightmappedShadowCasters =
        results.renderingPath == kRenderPathForward &&
        !(lightmapQueries.dualLightmapsInForward != nullptr && lightmapQueries.dualLightmapsInForward());

    LODGroupManager& lods = GetLODGroupManager();
    // CalculateLODMasks writes through raw pointers, so both arrays need their full size
    // beforehand. parameters.lodMasks is set after assign, which may move the storage.
    results.lodMasks.assign(static_cast<size_t>(lods.GetEntryCount()), 0);
    results.lodFades.assign(static_cast<size_t>(lods.GetEntryCount()), 0.0f);
    LODParameters lodCamera;
    lodCamera.cameraPosition = parameters.lodPosition;
    lodCamera.fieldOfView = parameters.fieldOfView;
    lodCamera.orthoSize = parameters.orthoSize;
    lodCamera.orthographic = parameters.isOrthographic;
    lods.CalculateLODMasks(lodCamera, results.lodMasks.data(), results.lodFades.data());
    parameters.lodMasks = results.lodMasks.data();

    CullScene(results);
    // Lights are culled after "OnWillRenderObject", so that a renderer its script moved gets
    // the lights of the place where it is drawn.
    if (results.needsLighting)
        CullLightsForResults(*this, results);
    results.valid = true;
    m_IsCulling = false;
}

void Camera::CullForRendering(CullResults& results)
{
    // Without the force flag, so an inactive or disabled camera culls nothing.
    Cull(kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0), results);
}

void Camera::StandaloneCull(CullResults& results)
{
    // Same as CullForRendering, but it also culls for a camera that is inactive or disabled.
    Cull(kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
             (m_OcclusionCulling ? kCullFlagOcclusionCull : 0),
         results);
}

namespace CullingUnit
{
// Deferred lighting lights an object in screen space unless one of its materials has no
// deferred pass: only those objects, drawn forward afterwards, need their own light list.
bool DrawnForwardInDeferred(const BaseRenderer& renderer)
{
    // One material is enough to make the whole object forward. A material, shader or runtime
    // shader that cannot be found counts the same way, so the object keeps its light list. A
    // renderer without materials returns false.
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        const Material* material = dynamic_cast<const Material*>(PPtrResolve(renderer.GetMaterialID(i)));
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        const Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->pathSubShaders[3] < 0)
            return true;
    }
    return false;
}
} // namespace CullingUnit

CullingLightmapQueries& GetCullingLightmapQueries()
{
    // Created on the first call, so it can be filled during start-up whatever the order of static
    // initialisation. The reference lets other modules set the function pointers.
    static CullingLightmapQueries queries;
    return queries;
}

void CalculateFarPlaneWorldDistance(Camera& camera, Plane planes[6], const Matrix4x4f& matrix, float& outBase,
                                    bool force, float farDistance)
{
    ExtractProjectionPlanes(matrix, planes);
    // The matrix's own planes stay, and base is worked back from the far plane so that base +
    // farDistance gives that plane's distance again, up to rounding.
    if (!camera.IsWorldToCameraImplicit() && !force)
    {
        outBase = planes[CullingUnit::kFarPlane].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f p(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    // The third column is the camera's backward axis, so the view runs along -v. A nearly zero
    // axis becomes a zero vector instead of being divided by its tiny length.
    Vector3f v(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(v);
    v = length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
    const float pv = Dot(p, v);
    // Points in front satisfy both planes. With the camera at z = 10, v = (0, 0, 1), near 0.3 and
    // far 100, the near plane is (0, 0, -1) with 9.7, reaching zero at z = 9.7, and the far plane
    // is (0, 0, 1) with 90, reaching zero at z = -90. base is -10.
    planes[4] = Plane(-v, pv - camera.GetNear());
    planes[CullingUnit::kFarPlane] = Plane(v, -pv + farDistance);
    outBase = -pv;
}

// Fields not written here, such as the sets, lightDir, lodMasks and the layer distances, keep
// their earlier values.
void SetupCullingPlanes(Camera& camera, SceneCullingParameters& parameters, const Plane* planes, int count)
{
    parameters.position = camera.GetPosition();
    parameters.lodPosition = parameters.position;
    parameters.fieldOfView = camera.GetFov();
    parameters.orthoSize = camera.GetOrthographicSize();
    parameters.cameraPixelHeight = static_cast<int32_t>(camera.GetRenderTargetRect(true).height);
    // Keeps the copy inside the fixed array of ten planes; a negative count becomes 0.
    count = std::clamp(count, 0, static_cast<int>(kMaxCullingPlanes));
    for (int i = 0; i < count; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = count;
    parameters.layerCullMode = kLayerCullNone;
    parameters.isOrthographic = camera.GetOrthographic();
    parameters.cullingMask = camera.GetCullingMask();
    parameters.worldToClipMatrix = camera.GetWorldToClipMatrix();
}

// Needs the finished results of CullScene: the visible lists, and the transform snapshots taken
// after the scripts ran.
void CullLightsForResults(Camera& camera, CullResults& results)
{
    SetupCameraCullingParameters(camera, camera.GetPosition(), &results.parameters, results.cameraParameters);
    results.cameraParameters.cameraVisible = results.visible;
    const SceneCullingParameters& cull = results.parameters;
    // The results keep their buffer between culls, so it is passed on only when this cull used
    // occlusion and had occluders to draw. Otherwise it could show an earlier view.
    results.cameraParameters.occlusionBuffer =
        cull.useOcclusionCulling && cull.occlusionData != nullptr && !cull.occlusionData->GetOccluders().empty()
            ? results.occlusionBuffer.get()
            : nullptr;
    CullLights(results.parameters.cullingPlanes, results.parameters.cullingPlaneCount, results.cameraParameters,
               results.visibleLights);
    results.objectLightIndices.clear();
    // Room for a few lights per node up front rather than growing the list node by node.
    const size_t lightsPerNode = std::min<size_t>(results.visibleLights.lights.size(), 8);
    results.objectLightIndices.reserve(results.nodes.size() * lightsPerNode);
    const int path = camera.GetRenderingPath();
    const bool deferred = path == kRenderPathDeferred;
    const CullingLightmapQueries& queries = GetCullingLightmapQueries();
    const bool dualLightmaps = queries.dualLightmaps != nullptr && queries.dualLightmaps();
    // Without dual lightmaps, renderers lit by light probes take the lights baked into them
    // as lightmapped renderers do.
    const bool probesStandIn = !dualLightmaps && path != kRenderPathVertex && queries.hasLightProbes != nullptr &&
                               queries.hasLightProbes();
    for (VisibleNode& node : results.nodes)
    {
        // All nodes share one index list, and each owns a consecutive run of it. Runs of 3, 0 and
        // 2 lights start at 0, 3 and 3. The start is written before the deferred case skips ahead,
        // so an empty run has a valid start too.
        node.lightIndexStart = static_cast<uint32_t>(results.objectLightIndices.size());
        if (deferred && !CullingUnit::DrawnForwardInDeferred(*node.renderer))
        {
            node.lightIndexCount = 0;
            continue;
        }
        const Renderer* renderer = node.renderer->AsRendererComponent();
        const int layer = node.renderer->GetLayer();
        // Intermediate renderers are no renderer components: they never stand in through probes.
        const bool lightmapped =
            renderer != nullptr && (renderer->IsLightmapped() || (probesStandIn && renderer->GetUseLightProbes()));
        // Appends to the shared list, so the growth in size is this node's count. Masking the
        // layer with 31 keeps the shift within 32 bits.
        BuildObjectLightList(results.visibleLights, node.transformInfo.worldAABB, node.transformInfo.localAABB,
                             node.transformInfo.worldMatrix, node.renderer->GetRendererType(), 1u << (layer & 31),
                             lightmapped, dualLightmaps, node.transformInfo.invScale, results.objectLightIndices);
        node.lightIndexCount = static_cast<uint32_t>(results.objectLightIndices.size()) - node.lightIndexStart;
    }
    CollectShadowCastingLights(results);
}

void CollectShadowCastingLights(CullResults& results)
{
    std::vector<VisibleLight>& lights = results.visibleLights.lights;
    std::vector<int32_t>& casting = results.shadowCastingLights;
    casting.clear();
    // The records point into the list: it must never grow while they are set.
    casting.reserve(lights.size());
    // Without quality settings no light casts shadows, yet the loop below still runs to clear the
    // old shadowedLight pointers.
    const QualitySettings* quality = GetQualitySettings();
    const bool shadows = quality != nullptr && quality->GetCurrent().shadows != 0;
    const VisibleLightList& list = results.visibleLights;
    // Lights past the three counted groups cannot cast: 1 directional, 2 spot and 3 point lights
    // in a list of 8 leave indices 0 to 5. The minimum keeps the limit within the list.
    const size_t groups = std::min<size_t>(lights.size(), list.directionalCount + list.spotCount + list.pointCount);
    for (size_t i = 0; i < lights.size(); ++i)
    {
        VisibleLight& light = lights[i];
        // Cleared before the checks, because a pointer from an earlier call would refer to a slot
        // that has been emptied since.
        light.shadowedLight = nullptr;
        if (!shadows || i >= groups || !light.onScreen || !light.castsShadowsInView || light.light == nullptr ||
            light.light->GetShadows().m_Type == 0)
            continue;
        casting.push_back(static_cast<int32_t>(i));
        light.shadowedLight = &casting.back();
    }
}
