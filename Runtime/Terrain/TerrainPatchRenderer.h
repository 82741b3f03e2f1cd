#pragma once
// TerrainPatchRenderer: one terrain's heightmap for one camera as a complete quad tree of
// patches. Each frame it chooses the level of every patch from the camera's view and a pixel
// error, keeps neighbouring patches (also across linked terrains) within one level of each
// other, and works out per drawn patch the edges that must be stitched to a coarser
// neighbour and whether its vertices or indices must be rebuilt.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/AABB.h"

class Camera;
class Material;
struct PropertyBlock;
class SplatMaterialSet;
class TerrainData;
class VBO;
struct ShaderChannelBindings;

struct PatchNode
{
    // State values: covered by a coarser drawn patch, split into children, drawn here.
    enum State
    {
        kCovered = 0,
        kSplit = 1,
        kDrawn = 2,
    };
    enum Flags : uint8_t
    {
        kNear = 1,
        kRebuildVertices = 2,
        kRebuildIndices = 4,
    };

    AABB localBounds;
    int32_t edgeMask = -1;
    float error = 0.0f;
    int32_t state = kCovered;
    int32_t previousState = kCovered;
    int32_t x = 0;
    int32_t y = 0;
    int32_t level = 0;
    AABB worldBounds;
    uint8_t flags = 0;
    // Held while the patch is drawn; taken on its first draw.
    VBO* vbo = nullptr;
    // Draw parameters the heightmap wrote: index count, topology (1 strip, 0 list), vertices.
    int32_t indexCount = 0;
    int32_t topology = 1;
    int32_t vertexCount = 0;
};

// What level selection needs of a camera.
struct TerrainCameraView
{
    Vector3f position;
    float nearClip = 0.3f;
    float fieldOfView = 60.0f;
    float pixelHeight = 1.0f;
};

class TerrainPatchRenderer
{
public:
    enum Neighbour
    {
        kLeft = 0,
        kRight = 1,
        kTop = 2,
        kBottom = 3,
    };

    TerrainPatchRenderer(int32_t terrainDataID, const Vector3f& position, int lightmapIndex);
    ~TerrainPatchRenderer();
    TerrainPatchRenderer(const TerrainPatchRenderer&) = delete;
    TerrainPatchRenderer& operator=(const TerrainPatchRenderer&) = delete;

    void BuildNodes();
    void SetNeighbours(TerrainPatchRenderer* left, TerrainPatchRenderer* top, TerrainPatchRenderer* right,
                       TerrainPatchRenderer* bottom);
    const TerrainPatchRenderer* GetNeighbour(Neighbour which) const { return m_Neighbours[which]; }
    void SelectLevels(const TerrainCameraView& camera, int maximumLOD, float pixelError, float baseMapDistance);
    void RestrictNeighbourLevels();
    // Edge masks and rebuild flags of the drawn patches; the patches to draw, root first.
    void UpdateDrawState(std::vector<PatchNode*>* drawn);
    // The frame's drawing: draw state, then one node renderer per splat pass for near patches
    // and one with the base-map material for far ones, on the camera's list. The drawn
    // patches are left in `drawn`; the pass count of near patches is answered.
    int Render(Camera* camera, int layer, bool castShadows, Material* materialTemplate, std::vector<PatchNode*>& drawn);
    // A node renderer's draw: the buffer taken and rebuilt as its flags ask, then drawn.
    // Rebuilds what the node needs, hands the drawing renderer's own properties (if any) to the
    // device and draws the node's buffer.
    void DrawNode(PatchNode& node, const ShaderChannelBindings& bindings, const PropertyBlock* properties = nullptr);
    void Reload();
    void ReloadErrors();
    void ReloadBounds();
    void ReleaseGpuBuffers();
    void RestoreGpuBuffers() {}

    // The terrain data, null when it no longer resolves.
    TerrainData* GetTerrainData() const;
    int32_t GetTerrainDataID() const { return m_TerrainDataID; }
    int GetLevels() const { return m_Levels; }
    int GetNodeCount() const { return static_cast<int>(m_Nodes.size()); }
    PatchNode* GetNode(int x, int y, int level);
    // The node at (x, y, level) here or, past an edge, in the linked neighbour.
    PatchNode* FindNode(int x, int y, int level);
    // The same, also naming the renderer that holds the node and the node's place there.
    PatchNode* FindNode(int x, int y, int level, TerrainPatchRenderer** owner, int* ox, int* oy);
    int ComputeEdgeMask(int x, int y, int level);
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    int GetStopLevel() const { return m_StopLevel; }
    float GetLODFactor() const { return m_LODFactor; }

private:
    int NodeIndex(int x, int y, int level) const;
    void SelectNode(int x, int y, int level);
    void CoverSubtree(int x, int y, int level);
    void RestrictVisit(int x, int y, int level);
    void ForceSplit(int x, int y, int level);
    void DrawVisit(int x, int y, int level, std::vector<PatchNode*>* drawn);
    void ReleaseSubtree(int x, int y, int level);
    void ReleaseNode(PatchNode& node);
    void DeleteFreeBuffers();
    bool IsNear(const PatchNode& node) const;
    float SquaredDistance(const PatchNode& node) const;

    TerrainPatchRenderer* m_Neighbours[4] = {nullptr, nullptr, nullptr, nullptr};
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    std::vector<PatchNode> m_Nodes;
    int32_t m_Levels = 0;
    Vector3f m_Position;
    Vector3f m_CameraPosition;
    int32_t m_StopLevel = 0;
    float m_LODFactor = 1.0f;
    float m_BaseMapDistanceSquared = 0.0f;
    int32_t m_TerrainDataID;
    int32_t m_LightmapIndex;
    std::unique_ptr<SplatMaterialSet> m_SplatMaterials;
    // Released buffers kept for reuse, the last released taken first.
    std::vector<VBO*> m_FreeBuffers;
};

// Chunks of the pool the per-frame patch renderers come from (0 before the first is made).
int GetPatchNodeRendererPoolChunkCount();
