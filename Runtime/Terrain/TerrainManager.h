#pragma once
// TerrainRenderHost: the native record behind each managed terrain (display settings, its
// terrain data, neighbours, one renderer set per camera that draws it). TerrainManager: the
// engine's terrain interface, the list of enabled terrains and the per-camera cull.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Terrain/TerrainDetailRenderer.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"
#include "Runtime/Terrain/TerrainTreeRenderer.h"

namespace Movra
{
class GameObject;
}
class TerrainData;
struct TreeInstance;
struct Vector2f;

// One camera's renderers of a terrain; the camera is known by its instance ID, so a set
// whose camera was destroyed is recognised and dropped.
struct TerrainRendererSet
{
    int32_t cameraID = 0;
    std::unique_ptr<TerrainTreeRenderer> treeRenderer;
    std::unique_ptr<TerrainPatchRenderer> patchRenderer;
    std::unique_ptr<TerrainDetailRenderer> detailRenderer;
    int32_t lastUsedFrame = 0;
};

class TerrainRenderHost
{
public:
    explicit TerrainRenderHost(Movra::GameObject* gameObject);
    ~TerrainRenderHost() { Cleanup(); }
    TerrainRenderHost(const TerrainRenderHost&) = delete;
    TerrainRenderHost& operator=(const TerrainRenderHost&) = delete;

    void Cleanup();
    void OnEnable();
    void OnDisable();
    Vector3f GetPosition() const;
    void ReleaseRenderers();
    void SetLightmapIndex(int index);
    void SetLightmapSize(int) {}
    void SetDetailObjectDensity(float density);
    void SetNeighbors(TerrainRenderHost* left, TerrainRenderHost* top, TerrainRenderHost* right,
                      TerrainRenderHost* bottom);
    float SampleHeight(const Vector3f& position) const;
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(const TreeInstance& instance);
    void RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    void OnTerrainChanged(int flags);
    // The camera's set, made when missing; null when the camera does not draw the terrain.
    TerrainRendererSet* GetRenderersForCamera(int32_t cameraID, uint32_t cullingMask, int frame);
    TerrainPatchRenderer* GetPatchRenderer(int32_t cameraID);
    // The camera's existing patch renderer, never made here; null when the camera's mask
    // leaves out the terrain's layer (its set may still be there from an earlier mask).
    TerrainPatchRenderer* GetPatchRendererForCurrentCamera(int32_t cameraID, uint32_t cullingMask);
    TerrainDetailRenderer* GetDetailRenderer(int32_t cameraID);
    TerrainTreeRenderer* GetTreeRenderer(int32_t cameraID);
    void CollectUnusedRenderers(int frame);
    void ApplyPendingChanges();

    TerrainData* GetTerrainData() const;
    Movra::GameObject* GetGameObject() const { return m_GameObject; }
    uint32_t GetLayerMask() const;
    const std::vector<TerrainRendererSet>& GetRendererSets() const { return m_RendererSets; }
    TerrainRenderHost* GetNeighbour(int which) const { return m_Neighbours[which]; }

    int32_t terrainData = 0;
    Vector3f lastPosition{0.0f, 0.0f, 0.0f};
    float heightmapPixelError = 5.0f;
    int32_t heightmapMaximumLOD = 0;
    float basemapDistance = 1000.0f;
    int32_t lightmapIndex = -1;
    int32_t lightmapSize = 1024;
    float treeDistance = 5000.0f;
    float treeBillboardDistance = 50.0f;
    float treeCrossFadeLength = 5.0f;
    int32_t treeMaximumFullLODCount = 50;
    float detailObjectDistance = 80.0f;
    float detailObjectDensity = 1.0f;
    uint8_t castShadows = 1;
    uint8_t drawTreesAndFoliage = 1;
    uint8_t collectDetailPatches = 1;
    int32_t materialTemplate = 0;
    int32_t editorRenderFlags = 7;
    int32_t pendingChangeFlags = 0;

private:
    Movra::GameObject* m_GameObject;
    // Left, top, right, bottom as the managed call passes them.
    TerrainRenderHost* m_Neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
    std::vector<TerrainRendererSet> m_RendererSets;
};

// A trace of one terrain's patches for one camera: count per level, near and far.
struct TerrainPatchTrace
{
    std::vector<int> patchesPerLevel;
    int nearPatches = 0;
    int farPatches = 0;
    // Node renderers handed to the camera: splat passes of near patches, base map of far ones.
    int splatPasses = 0;
    int renderers = 0;
    // Detail patch meshes handed to the camera (-1 when details were not drawn).
    int detailPatches = -1;
    // Whether the details' atlas was packed on the loading thread.
    bool detailAtlasFromLoading = false;
    // The trees' draw (all -1 when trees were not drawn).
    int meshTrees = -1;
    int billboards = -1;
    int batches = -1;
    int atlasRenders = -1;
};
typedef void (*TerrainTraceFunction)(const TerrainRenderHost& host, int32_t cameraID,
                                     const TerrainPatchTrace& trace);
void SetTerrainTraceFunction(TerrainTraceFunction function);

class TerrainManager : public ITerrainManager
{
public:
    void* GetHeightField(Object* terrainData) override;
    int GetMaterialIndex(Object* terrainData) override;
    Vector3f GetTerrainSize(Object* terrainData) override;
    bool GetInterpolatedHeight(Object* terrainData, const Vector3f& position, const Vector3f& point,
                               float& height) override;
    void CullAllTerrains(Camera& camera, uint32_t cullingMask) override;
    void AddTreeRenderersToCulling(Camera& camera, const SceneNode*& nodes, const AABB*& bounds, int& count) override;
    // The cull with the camera's facts given directly; without a camera nothing is drawn,
    // the patches' draw state is only worked out.
    void CullTerrainsForCamera(Camera* camera, int32_t cameraID, const TerrainCameraView& view, uint32_t cullingMask,
                               int frame);

    void SetLightmapIndexOnAllTerrains(int index);
    void RegisterTerrain(TerrainRenderHost* host);
    void UnregisterTerrain(TerrainRenderHost* host);
    TerrainRenderHost* GetActiveTerrain() const { return m_Active; }
    const std::vector<TerrainRenderHost*>& GetActiveTerrains() const { return m_Terrains; }
    void ReleaseGpuBuffers();
    void RestoreGpuBuffers();

private:
    std::vector<TerrainRenderHost*> m_Terrains;
    std::vector<TerrainRenderHost*> m_Culled;
    TerrainRenderHost* m_Active = nullptr;
    // The tree renderers handed to each camera's last cull, by camera instance ID.
    struct TreeCullingLists
    {
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
    };
    std::map<int32_t, TreeCullingLists> m_TreeCulling;
};

// The registered manager, or null before the terrain module starts.
TerrainManager* GetTerrainManager();
