/*
 * Draws the registered terrains for one camera at a time. A cull first readies each terrain the
 * camera's mask lets in: stale renderer sets go, queued changes are applied, the camera's set is
 * found or built and patch levels are selected. Only then are neighbours linked, levels restricted
 * against them, and patches, details and trees drawn. Edits made between culls either act on the
 * renderer sets at once or wait as flags in pendingChangeFlags. The sets belong to the host; the
 * manager holds plain pointers to hosts, so a host must be unregistered before it is destroyed.
 */
#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// Called once per terrain at the end of its draw in CullTerrainsForCamera; while it is null no
// trace is put together.
TerrainTraceFunction g_TerrainTrace = nullptr;

// The data is looked up by ID on every call instead of being kept as a pointer, so callers must
// expect null and test for it each time.
TerrainData* ResolveTerrainData(int32_t id)
{
    return static_cast<TerrainData*>(ObjectIfDerived(PPtrResolve(id), TerrainData::kClassId));
}

TerrainData* AsTerrainData(Object* object)
{
    return static_cast<TerrainData*>(ObjectIfDerived(object, TerrainData::kClassId));
}

// ID 0 stands for no camera and counts as not alive, as does an ID that now leads to an object of
// another class.
bool IsCameraAlive(int32_t cameraID)
{
    return cameraID != 0 && ObjectIfDerived(InstanceIdToObject(cameraID), Camera::kClassId) != nullptr;
}
} // namespace

void SetTerrainTraceFunction(TerrainTraceFunction function) { g_TerrainTrace = function; }

// ---- render host ----

TerrainRenderHost::TerrainRenderHost(Movra::GameObject* gameObject) : m_GameObject(gameObject) {}

namespace
{
// Tree renderer first, then the patch and detail renderers.
void ReleaseRendererSet(TerrainRendererSet& set)
{
    // The camera ID and last used frame stay in the set, so CollectUnusedRenderers can still judge
    // it after its renderers are gone.
    set.treeRenderer.reset();
    set.patchRenderer.reset();
    set.detailRenderer.reset();
}
} // namespace

// The renderers go with the array: nothing else owns them.
void TerrainRenderHost::Cleanup() { ReleaseRenderers(); }

TerrainData* TerrainRenderHost::GetTerrainData() const { return ResolveTerrainData(terrainData); }

// The mask has the one bit of the object's layer: layer 8 gives 0x100. The & 31 keeps the shift
// inside 32 bits, and a host without a game object counts as layer 0, mask 1.
uint32_t TerrainRenderHost::GetLayerMask() const
{
    return m_GameObject != nullptr ? 1u << (m_GameObject->GetLayer() & 31u) : 1u;
}

void TerrainRenderHost::OnEnable()
{
    if (TerrainData* data = GetTerrainData())
        data->AddUser(m_GameObject);
}

void TerrainRenderHost::OnDisable()
{
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(m_GameObject);
}

// World position of the terrain's transform, or the origin when there is no object or transform.
// Renderers take this value when they are built, which is why CullTerrainsForCamera compares it
// with lastPosition.
Vector3f TerrainRenderHost::GetPosition() const
{
    if (m_GameObject == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    auto* transform = static_cast<Transform*>(m_GameObject->GetTransform());
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

// Drops the sets of every camera, not just one. Pointers from GetRenderersForCamera or the
// Get...Renderer calls are invalid afterwards; the next cull builds new sets.
void TerrainRenderHost::ReleaseRenderers()
{
    for (TerrainRendererSet& set : m_RendererSets)
        ReleaseRendererSet(set);
    m_RendererSets.clear();
    // clear() alone keeps the vector's storage; this asks for it to be given back too.
    m_RendererSets.shrink_to_fit();
}

// The value is kept for sets built later and passed on to those that exist, so no rebuild is
// needed. The detail renderer narrows it to a byte: the default -1 becomes 255 there.
void TerrainRenderHost::SetLightmapIndex(int index)
{
    lightmapIndex = index;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        if (set.patchRenderer)
            set.patchRenderer->SetLightmapIndex(index);
        if (set.detailRenderer)
            set.detailRenderer->SetLightmapIndex(index);
        if (set.treeRenderer)
            set.treeRenderer->SetLightmapIndex(index);
    }
}

void TerrainRenderHost::SetDetailObjectDensity(float density)
{
    // The clamp comes before the comparison, so a request for 1.7 on a terrain already at 1.0
    // counts as no change and keeps the detail caches.
    const float clamped = std::clamp(density, 0.0f, 1.0f);
    if (clamped == detailObjectDensity)
        return;
    detailObjectDensity = clamped;
    // Cached patch meshes were built for the old density, and the cache key has no density in it,
    // so they must go for the new value to show.
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.detailRenderer)
            set.detailRenderer->ClearCaches();
}

// Any side may be null. The pointers are not owned and the link is one way: the other terrain has
// to be given its own neighbours.
void TerrainRenderHost::SetNeighbors(TerrainRenderHost* left, TerrainRenderHost* top, TerrainRenderHost* right,
                                     TerrainRenderHost* bottom)
{
    m_Neighbours[0] = left;
    m_Neighbours[1] = top;
    m_Neighbours[2] = right;
    m_Neighbours[3] = bottom;
}

// The result is relative to the terrain: its own y is not added, unlike in
// TerrainManager::GetInterpolatedHeight. With the terrain at x 100 and a width of 200, a position
// at x 150 samples at 0.25. Positions outside the terrain are not rejected here.
float TerrainRenderHost::SampleHeight(const Vector3f& position) const
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0.0f;
    const Heightmap& heightmap = data->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    const Vector3f terrain = GetPosition();
    // A terrain without extent has no point to sample: the quotients would not be numbers.
    if (!(size.x > 0.0f) || !(size.z > 0.0f))
        return 0.0f;
    return heightmap.GetInterpolatedHeight((position.x - terrain.x) / size.x, (position.z - terrain.z) / size.z);
}

// Finishes height edits whose patch recomputation was put off. If no patch was invalid, nothing is
// touched and the detail caches survive.
void TerrainRenderHost::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    std::vector<int> invalid;
    data->GetHeightmap().RecomputeInvalidPatches(invalid);
    if (invalid.empty())
        return;
    // Tree positions depend on the heights, so they are recalculated once in the shared data
    // before the per-camera renderers are refreshed.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (TerrainRendererSet& set : m_RendererSets)
    {
        // No null test is needed: GetRenderersForCamera gives each set a patch renderer, and sets
        // that lose theirs are taken out of the array in the same call.
        set.patchRenderer->ReloadErrors();
        set.patchRenderer->ReloadBounds();
        if (set.detailRenderer)
            set.detailRenderer->ClearCaches();
    }
}

void TerrainRenderHost::AddTreeInstance(const TreeInstance& instance)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Must be read before AddTree, since afterwards the list is no longer empty and the first tree
    // could not be told from later ones.
    const bool wasEmpty = trees.GetInstances().empty();
    if (!trees.AddTree(instance))
        return;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        // A tree renderer that already had trees takes the new one in place. For the first tree,
        // or where a set has no tree renderer, a new one is built from the database, which already
        // holds the instance.
        if (!wasEmpty && set.treeRenderer)
            set.treeRenderer->InjectTree();
        else
            set.treeRenderer = std::make_unique<TerrainTreeRenderer>(trees, GetPosition(), lightmapIndex);
    }
}

// The renderers are reloaded only if the database removed something; a brush stroke that hits no
// tree costs no reload.
void TerrainRenderHost::RemoveTrees(const Vector2f& position, float radius, int prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr || data->GetTreeDatabase().RemoveTrees(position, prototypeIndex, radius) == 0)
        return;
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.treeRenderer)
            set.treeRenderer->ReloadTrees();
}

// Takes change flags as they happen. A full flush drops the renderers at once and queues nothing,
// because sets built later read the current data. Other flags add up in pendingChangeFlags until a
// cull applies them, so several edits between two culls cost one reload.
void TerrainRenderHost::OnTerrainChanged(int flags)
{
    if ((flags & kTerrainFlushEverything) != 0)
    {
        ReleaseRenderers();
        return;
    }
    // Dirty detail patches are removed now and not at the next cull; the flag is still queued with
    // the others below.
    if ((flags & kTerrainRemoveDirtyDetailsImmediately) != 0)
        for (TerrainRendererSet& set : m_RendererSets)
            if (set.detailRenderer)
                set.detailRenderer->RemoveDirtyPatches();
    pendingChangeFlags |= flags;
}

// Runs in the cull before the camera's set is fetched, and refreshes the sets of all cameras,
// which is why the flags can then be cleared for good.
void TerrainRenderHost::ApplyPendingChanges()
{
    const int flags = pendingChangeFlags;
    if ((flags & kTerrainDelayedHeightmapUpdate) != 0)
        for (TerrainRendererSet& set : m_RendererSets)
            set.patchRenderer->ReloadErrors();
    // A height change reloads the trees as well, because they stand on the heightmap. With both
    // flags set the reload still happens once.
    if ((flags & (kTerrainHeightmap | kTerrainTreeInstances)) != 0)
        for (TerrainRendererSet& set : m_RendererSets)
            if (set.treeRenderer)
                set.treeRenderer->ReloadTrees();
    if ((flags & kTerrainHeightmap) != 0)
    {
        for (TerrainRendererSet& set : m_RendererSets)
            if (set.detailRenderer)
                set.detailRenderer->ClearCaches();
        for (TerrainRendererSet& set : m_RendererSets)
            set.patchRenderer->Reload();
    }
    pendingChangeFlags = 0;
}

// The returned pointer goes into m_RendererSets, so it holds only until a set is added or removed.
// The renderers themselves are held by unique_ptr and stay put when the array grows.
TerrainRendererSet* TerrainRenderHost::GetRenderersForCamera(int32_t cameraID, uint32_t cullingMask, int frame)
{
    if ((cullingMask & GetLayerMask()) == 0)
        return nullptr;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        if (set.cameraID != cameraID)
            continue;
        // The patch renderer looks up its own terrain data. Null means the data it was built for
        // is gone, which makes the other cameras' sets useless too.
        if (set.patchRenderer->GetTerrainData() != nullptr)
        {
            set.lastUsedFrame = frame;
            return &set;
        }
        ReleaseRenderers();
        // The release has just emptied the array being walked, so the loop must end here. A new
        // set is built below if the host has data again.
        break;
    }
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return nullptr;
    TerrainRendererSet set;
    set.cameraID = cameraID;
    set.patchRenderer = std::make_unique<TerrainPatchRenderer>(terrainData, GetPosition(), lightmapIndex);
    set.treeRenderer = std::make_unique<TerrainTreeRenderer>(data->GetTreeDatabase(), GetPosition(), lightmapIndex);
    set.detailRenderer = std::make_unique<TerrainDetailRenderer>(terrainData, lightmapIndex, GetPosition());
    set.lastUsedFrame = frame;
    m_RendererSets.push_back(std::move(set));
    return &m_RendererSets.back();
}

TerrainTreeRenderer* TerrainRenderHost::GetTreeRenderer(int32_t cameraID)
{
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.cameraID == cameraID)
            return set.treeRenderer.get();
    return nullptr;
}

TerrainDetailRenderer* TerrainRenderHost::GetDetailRenderer(int32_t cameraID)
{
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.cameraID == cameraID)
            return set.detailRenderer.get();
    return nullptr;
}

TerrainPatchRenderer* TerrainRenderHost::GetPatchRenderer(int32_t cameraID)
{
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.cameraID == cameraID)
            return set.patchRenderer.get();
    return nullptr;
}

// The mask is tested first because a set can outlive a mask change, and a terrain this camera no
// longer draws must not act as a neighbour with old levels.
TerrainPatchRenderer* TerrainRenderHost::GetPatchRendererForCurrentCamera(int32_t cameraID, uint32_t cullingMask)
{
    if ((GetLayerMask() & cullingMask) == 0)
        return nullptr;
    return GetPatchRenderer(cameraID);
}

void TerrainRenderHost::CollectUnusedRenderers(int frame)
{
    // A set last used in frame 10 is kept through frame 110 and dropped in 111. A set whose camera
    // is gone is dropped whatever its age.
    const auto unused = [frame](const TerrainRendererSet& set) {
        return frame - set.lastUsedFrame > 100 || !IsCameraAlive(set.cameraID);
    };
    // Releasing first fixes the order in which renderers are destroyed; the erase then tests the
    // sets again and gets the same answer, since the test reads only the ID and the frame.
    for (TerrainRendererSet& set : m_RendererSets)
        if (unused(set))
            ReleaseRendererSet(set);
    m_RendererSets.erase(std::remove_if(m_RendererSets.begin(), m_RendererSets.end(), unused), m_RendererSets.end());
}

// ---- manager ----

void* TerrainManager::GetHeightField(Object* object)
{
    TerrainData* data = AsTerrainData(object);
    return data != nullptr ? data->GetHeightmap().GetHeightField() : nullptr;
}

int TerrainManager::GetMaterialIndex(Object* object)
{
    TerrainData* data = AsTerrainData(object);
    return data != nullptr ? data->GetHeightmap().GetMaterialIndex() : 0;
}

Vector3f TerrainManager::GetTerrainSize(Object* object)
{
    TerrainData* data = AsTerrainData(object);
    return data != nullptr ? data->GetHeightmap().GetSize() : Vector3f(0.0f, 0.0f, 0.0f);
}

// World height at a point for a terrain placed at position. On false the height is left untouched,
// so the caller must not read it.
bool TerrainManager::GetInterpolatedHeight(Object* object, const Vector3f& position, const Vector3f& point,
                                           float& height)
{
    TerrainData* data = AsTerrainData(object);
    if (data == nullptr)
        return false;
    const Vector3f size = data->GetHeightmap().GetSize();
    // A terrain without extent covers no point.
    if (!(size.x > 0.0f) || !(size.z > 0.0f))
        return false;
    const float u = (point.x - position.x) / size.x;
    const float v = (point.z - position.z) / size.z;
    // Both edges belong to the terrain, so 0 and 1 pass. Written as a negated range so that a
    // quotient that is not a number is refused as well.
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f))
        return false;
    height = position.y + data->GetHeightmap().GetInterpolatedHeight(u, v);
    return true;
}

// Collects the camera's facts and passes them on. Without a time manager the frame is 0, and sets
// then never age out by frame count.
void TerrainManager::CullAllTerrains(Camera& camera, uint32_t cullingMask)
{
    if (cullingMask == 0 || m_Terrains.empty())
        return;
    TerrainCameraView view;
    view.position = camera.GetPosition();
    view.nearClip = camera.GetNear();
    view.fieldOfView = camera.GetFov();
    view.pixelHeight = camera.GetScreenViewportRect().height;
    TimeManager* time = GetTimeManagerPtr();
    CullTerrainsForCamera(&camera, camera.GetInstanceID(), view, cullingMask,
                          time != nullptr ? time->GetRenderFrameCount() : 0);
}

// Works in separate passes because patch levels depend on neighbours: each terrain needs its set
// and levels before any is linked, and all links before levels are restricted. Merging the loops
// would let a terrain read a neighbour that has not been prepared yet.
void TerrainManager::CullTerrainsForCamera(Camera* camera, int32_t cameraID, const TerrainCameraView& view,
                                           uint32_t cullingMask, int frame)
{
    m_Culled.clear();
    for (TerrainRenderHost* host : m_Terrains)
    {
        if ((host->GetLayerMask() & cullingMask) == 0)
            continue;
        // Listed even if no set can be made for it below; the later passes skip such a terrain
        // because patchOf returns null.
        m_Culled.push_back(host);
        const Vector3f position = host->GetPosition();
        // The renderers were built with the old position and are not told of a new one, so a moved
        // terrain starts again with new sets for all cameras.
        if (!(position == host->lastPosition))
        {
            host->lastPosition = position;
            host->ReleaseRenderers();
        }
        // Comes before the camera's set is fetched: a set built in this cull for an ID with no
        // live camera lasts through the draw and goes at the next cull.
        host->CollectUnusedRenderers(frame);
        host->ApplyPendingChanges();
        TerrainRendererSet* set = host->GetRenderersForCamera(cameraID, cullingMask, frame);
        if (set == nullptr)
            continue;
        // Far patches are drawn with the base map, so it has to be up to date before the draw
        // pass.
        if (TerrainData* data = host->GetTerrainData())
            data->GetSplatDatabase().UpdateBaseMapIfDirty();
        // In editorRenderFlags, bit 1 is the patches, 2 the trees and 4 the details. With the
        // patches alone (value 1) the base map distance becomes FLT_MAX, so distance no longer
        // moves patches to the base map.
        if ((host->editorRenderFlags & 1) != 0)
            set->patchRenderer->SelectLevels(view, host->heightmapMaximumLOD, host->heightmapPixelError,
                                             host->editorRenderFlags == 1 ? FLT_MAX : host->basemapDistance);
    }
    // Finds the renderer for this camera and mask, and accepts null, so unset neighbours can be
    // passed straight in.
    auto patchOf = [cameraID, cullingMask](TerrainRenderHost* host) -> TerrainPatchRenderer* {
        return host != nullptr ? host->GetPatchRendererForCurrentCamera(cameraID, cullingMask) : nullptr;
    };
    for (TerrainRenderHost* host : m_Culled)
    {
        TerrainPatchRenderer* renderer = patchOf(host);
        if (renderer == nullptr || (host->editorRenderFlags & 1) == 0)
            continue;
        // Neighbours stored left, top, right, bottom.
        renderer->SetNeighbours(patchOf(host->GetNeighbour(0)), patchOf(host->GetNeighbour(1)),
                                patchOf(host->GetNeighbour(2)), patchOf(host->GetNeighbour(3)));
    }
    // A loop of its own, since a restriction compares levels across the links the loop above has
    // just completed.
    for (TerrainRenderHost* host : m_Culled)
    {
        TerrainPatchRenderer* renderer = patchOf(host);
        if (renderer != nullptr && (host->editorRenderFlags & 1) != 0)
            renderer->RestrictNeighbourLevels();
    }
    std::vector<PatchNode*> drawn;
    for (TerrainRenderHost* host : m_Culled)
    {
        TerrainPatchRenderer* renderer = patchOf(host);
        if (renderer == nullptr)
            continue;
        const int layer = host->GetGameObject() != nullptr ? static_cast<int>(host->GetGameObject()->GetLayer()) : 0;
        int passes = 0;
        // The list is shared by all terrains in the loop to reuse its storage, so it is emptied
        // for each one or the trace would count the previous terrain's nodes.
        drawn.clear();
        if ((host->editorRenderFlags & 1) != 0)
        {
            if (camera != nullptr)
            {
                Material* materialTemplate = static_cast<Material*>(
                    ObjectIfDerived(PPtrResolve(host->materialTemplate), Material::kClassId));
                passes = renderer->Render(camera, layer, host->castShadows != 0, materialTemplate, drawn);
            }
            else
                renderer->UpdateDrawState(&drawn);
        }
        // Stays -1 when details are skipped, so a trace can tell that from a draw that found 0
        // patches.
        int detailPatches = -1;
        TerrainDetailRenderer* details = host->GetDetailRenderer(cameraID);
        if (details != nullptr && (host->editorRenderFlags & 4) != 0 && host->drawTreesAndFoliage != 0 &&
            host->detailObjectDistance > 0.001f)
        {
            // Without a camera only the position is known; rotation and clip matrix keep the
            // View's defaults.
            TerrainDetailRenderer::View detailView;
            detailView.position = view.position;
            const DetailRenderStats stats =
                camera != nullptr ? details->Render(camera, layer, host->collectDetailPatches != 0,
                                                    host->detailObjectDistance, host->detailObjectDensity)
                                  : details->RenderView(detailView, nullptr, layer, host->collectDetailPatches != 0,
                                                        host->detailObjectDistance, host->detailObjectDensity);
            detailPatches = stats.drawnMeshes;
        }
        TreeRenderStats treeStats;
        bool treesDrawn = false;
        TerrainTreeRenderer* trees = host->GetTreeRenderer(cameraID);
        if (trees != nullptr && (host->editorRenderFlags & 2) != 0 && host->drawTreesAndFoliage != 0 &&
            host->treeDistance > 0.001f)
        {
            const std::vector<Light*> lights = LightManager::GetLights(1, layer);
            if (camera != nullptr)
                treeStats = trees->Render(camera, lights, host->treeMaximumFullLODCount, layer,
                                          host->treeBillboardDistance, host->treeDistance, host->treeCrossFadeLength);
            else
            {
                TerrainTreeRenderer::View treeView;
                treeView.position = view.position;
                treeStats = trees->RenderView(treeView, nullptr, lights, layer, host->treeBillboardDistance,
                                              host->treeDistance, host->treeCrossFadeLength);
            }
            treesDrawn = true;
        }
        // Traces are tied to the patch bit, so a terrain that draws only trees or details reports
        // nothing.
        if (g_TerrainTrace != nullptr && (host->editorRenderFlags & 1) != 0)
        {
            TerrainPatchTrace trace;
            trace.detailPatches = detailPatches;
            if (TerrainData* data = host->GetTerrainData())
                trace.detailAtlasFromLoading = data->GetDetailDatabase().IsAtlasPackedWhileLoading();
            if (treesDrawn)
            {
                trace.meshTrees = treeStats.meshTrees;
                trace.billboards = treeStats.looseBillboards + treeStats.batchedBillboards;
                trace.batches = treeStats.batches;
                trace.atlasRenders = treeStats.atlasRenders;
            }
            trace.splatPasses = passes;
            // One more slot than GetLevels(), because node levels run from 0 up to and including
            // that number.
            trace.patchesPerLevel.assign(static_cast<size_t>(renderer->GetLevels() + 1), 0);
            for (const PatchNode* node : drawn)
            {
                ++trace.patchesPerLevel[static_cast<size_t>(node->level)];
                if ((node->flags & PatchNode::kNear) != 0)
                    ++trace.nearPatches;
                else
                    ++trace.farPatches;
            }
            // Near patches are drawn once per splat pass, far ones once: 3 near, 2 passes and 5
            // far give 11. Without a camera passes is 0 and only the far patches count.
            trace.renderers = trace.nearPatches * passes + trace.farPatches;
            g_TerrainTrace(*host, cameraID, trace);
        }
    }
}

// The returned arrays belong to the manager and hold until the next call for the same camera. Each
// camera has its own lists, so a call for another one does not disturb them.
void TerrainManager::AddTreeRenderersToCulling(Camera& camera, const SceneNode*& nodes, const AABB*& bounds,
                                               int& count)
{
    const int32_t cameraID = camera.GetInstanceID();
    TreeCullingLists& lists = m_TreeCulling[cameraID];
    lists.nodes.clear();
    lists.bounds.clear();
    TimeManager* time = GetTimeManagerPtr();
    const int frame = time != nullptr ? time->GetRenderFrameCount() : 0;
    for (TerrainRenderHost* host : m_Terrains)
    {
        if ((host->editorRenderFlags & 2) == 0 || host->drawTreesAndFoliage == 0 || !(host->treeDistance > 0.001f))
            continue;
        // This can build the camera's set if no cull has done so yet, and it marks the set as used
        // in this frame.
        TerrainRendererSet* set = host->GetRenderersForCamera(cameraID, camera.GetCullingMask(), frame);
        if (set != nullptr && set->treeRenderer)
            set->treeRenderer->CollectTreeRenderers(lists.nodes, lists.bounds);
    }
    // Lists of cameras that are gone are dropped.
    for (auto it = m_TreeCulling.begin(); it != m_TreeCulling.end();)
        it = it->first != cameraID && !IsCameraAlive(it->first) ? m_TreeCulling.erase(it) : std::next(it);
    // Taken only after the collection is finished, since growing the vectors moves their storage.
    // Erasing other cameras' map entries does not affect this one.
    nodes = lists.nodes.data();
    bounds = lists.bounds.data();
    count = static_cast<int>(lists.nodes.size());
}

void TerrainManager::SetLightmapIndexOnAllTerrains(int index)
{
    for (TerrainRenderHost* host : m_Terrains)
        host->SetLightmapIndex(index);
}

// Registering a host again does not list it twice, but does make it the active terrain.
void TerrainManager::RegisterTerrain(TerrainRenderHost* host)
{
    if (std::find(m_Terrains.begin(), m_Terrains.end(), host) == m_Terrains.end())
        m_Terrains.push_back(host);
    m_Active = host;
}

void TerrainManager::UnregisterTerrain(TerrainRenderHost* host)
{
    auto found = std::find(m_Terrains.begin(), m_Terrains.end(), host);
    if (found != m_Terrains.end())
        m_Terrains.erase(found);
    // No other terrain takes over as active; it stays null until the next registration.
    if (m_Active == host)
        m_Active = nullptr;
    // m_Culled keeps its content after a cull, so the host is taken out there too and no pointer
    // to it remains.
    m_Culled.erase(std::remove(m_Culled.begin(), m_Culled.end(), host), m_Culled.end());
}

void TerrainManager::ReleaseGpuBuffers()
{
    for (TerrainRenderHost* host : m_Terrains)
        for (const TerrainRendererSet& set : host->GetRendererSets())
            set.patchRenderer->ReleaseGpuBuffers();
}

void TerrainManager::RestoreGpuBuffers()
{
    for (TerrainRenderHost* host : m_Terrains)
        for (const TerrainRendererSet& set : host->GetRendererSets())
            set.patchRenderer->RestoreGpuBuffers();
}

// The cast gives null both when no interface is set and when it is implemented by some other
// class.
TerrainManager* GetTerrainManager() { return dynamic_cast<TerrainManager*>(GetTerrainManagerInterface()); }
