#pragma once
// TerrainTreeRenderer: one terrain's trees for one camera. Trees near the camera are drawn as
// their prototype's mesh (one persistent renderer per sub-mesh, culled with the scene, bent
// by the wind, squashed towards a camera-facing plane in the cross-fade band); farther ones
// as camera-facing billboards textured from the imposter atlas; beyond the tree distance not
// at all. A tree of two-way splits finds the visible billboards: far leaves are drawn from
// cached batch meshes, the billboards of leaves straddling the mesh range are gathered every
// frame and sorted back to front.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Memory/BlockArena.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Terrain/TreeImposterAtlas.h"

class Camera;
class Light;
class Material;
class Mesh;
class TreeDatabase;
struct TreeInstance;

// A mesh tree's renderer for one sub-mesh; it lives in the tree renderer's block arena.
class TreeMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    void Setup(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, int32_t materialID, int subMesh);
    // The frame's layer and shadow flags.
    void Refresh(int layer, bool shadows);

private:
    Matrix4x4f m_Matrix;
    AABB m_LocalBounds;
    int32_t m_Mesh = 0;
    int32_t m_Material = 0;
    int32_t m_SubMesh = 0;
};

struct TreeRendererRange
{
    int32_t firstRenderer = -1;
    int32_t count = 0;
};

struct TreeCullingNode
{
    TreeDatabase* database = nullptr;
    std::vector<int32_t> instances;
    AABB bounds;
    Mesh* billboardMesh = nullptr;
    int32_t builtSector = -1;
    int32_t sector = 0;
    int32_t meshState = 0;
    Vector3f splitNormal{0.0f, 0.0f, 0.0f};
    float splitDistance = 0.0f;
    std::vector<int32_t> prototypes;
    std::unique_ptr<TreeCullingNode> front;
    std::unique_ptr<TreeCullingNode> back;

    TreeCullingNode() = default;
    ~TreeCullingNode();
    TreeCullingNode(const TreeCullingNode&) = delete;
    TreeCullingNode& operator=(const TreeCullingNode&) = delete;
    bool IsLeaf() const { return !front && !back; }
    void DestroyBillboardMesh();
    // Adds the database's last tree without a rebuild; false when its leaf is full.
    bool AddLastTree(const Vector3f& terrainPosition, const Vector3f& terrainSize, int target);
};

// What one draw handed to the camera.
struct TreeRenderStats
{
    int meshTrees = 0;
    int looseBillboards = 0;
    int batchedBillboards = 0;
    int batches = 0;
    int atlasRenders = 0;
};

class TerrainTreeRenderer
{
public:
    // Leaves hold at most this many trees when built.
    static constexpr int kLeafTarget = 500;
    // Quads of one billboard mesh, so that its 16-bit indices never wrap.
    static constexpr int kMaxQuadsPerMesh = 16383;

    TerrainTreeRenderer(TreeDatabase& database, const Vector3f& position, int lightmapIndex);
    ~TerrainTreeRenderer();
    TerrainTreeRenderer(const TerrainTreeRenderer&) = delete;
    TerrainTreeRenderer& operator=(const TerrainTreeRenderer&) = delete;

    // What a draw needs of the camera; Render takes it from the camera object, tests give it.
    struct View
    {
        Vector3f position{0.0f, 0.0f, 0.0f};
        Vector3f forward{0.0f, 0.0f, 1.0f};
        Matrix4x4f worldToClip;
    };
    TreeRenderStats Render(Camera* camera, const std::vector<Light*>& lights, int maximumFullLODCount, int layer,
                           float billboardDistance, float treeDistance, float crossFadeLength);
    TreeRenderStats RenderView(const View& view, Camera* camera, const std::vector<Light*>& lights, int layer,
                               float billboardDistance, float treeDistance, float crossFadeLength);
    void CollectTreeRenderers(std::vector<SceneNode>& nodes, std::vector<AABB>& bounds) const;
    void InjectTree();
    void ReloadTrees();
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }

    // The fade of a mesh tree at a squared distance: 1 without a cross-fade band.
    static float ComputeFade(float sqrDistance, float billboardDistance, float crossFadeLength);
    // The effective billboard distance, cross-fade length and tree distance.
    static void EffectiveDistances(bool atlasSupported, float B, float T, float F, float& outB, float& outF,
                                   float& outT);
    // The sector (0..8) of a camera position around a box.
    static int ComputeSector(const Vector3f& camera, const AABB& bounds);

    // Inspection.
    TreeDatabase* GetDatabase() const { return m_Database; }
    TreeCullingNode* GetRoot() const { return m_Root.get(); }
    const std::vector<int32_t>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<TreeCullingNode*>& GetBillboardBatches() const { return m_BillboardBatches; }
    const std::vector<TreeRendererRange>& GetRendererRanges() const { return m_RendererRanges; }
    const std::vector<SceneNode>& GetSceneNodes() const { return m_SceneNodes; }
    TreeImposterAtlas* GetAtlas() const { return m_ImposterAtlas.get(); }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const PropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }
    const std::vector<Mesh*>& GetLooseBillboardMeshes() const { return m_LooseBillboardMeshes; }
    float GetSqrMeshDistance() const { return m_SqrMeshDistance; }
    float GetSqrTreeDistance() const { return m_SqrTreeDistance; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    TreeMeshIntermediateRenderer* GetMeshRenderer(int index) const
    {
        return static_cast<TreeMeshIntermediateRenderer*>(m_SceneNodes[static_cast<size_t>(index)].renderer);
    }
    // Fills a billboard mesh with the quads of the trees (with triangles in list order).
    void FillBillboardMesh(Mesh& mesh, const std::vector<int32_t>& trees, bool triangles) const;

private:
    std::unique_ptr<TreeCullingNode> BuildCullingTree() const;
    void SplitNode(TreeCullingNode& node) const;
    void CreateTreeRenderers(int instance);
    void DestroyTreeRenderers();
    void Traverse(TreeCullingNode* node, const Plane planes[6], const Vector3f& camera,
                  std::vector<int32_t>& billboards);
    void AddBillboardBatch(TreeCullingNode& leaf);
    void RebuildSectorOrder(TreeCullingNode& leaf);
    void DestroyBatchMeshes(TreeCullingNode* node);
    void DrawBillboardMesh(Mesh* mesh, Camera* camera, int layer);
    void RecreateAtlas();
    Vector3f WorldPosition(const TreeInstance& tree) const;
    AABB TreeBounds(const TreeInstance& tree) const;

    TreeDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    PropertyBlock m_BillboardProperties;
    Vector3f m_TerrainSize{0.0f, 0.0f, 0.0f};
    Vector3f m_Position{0.0f, 0.0f, 0.0f};
    std::unique_ptr<TreeCullingNode> m_Root;
    float m_SqrTreeDistance = 0.0f;
    float m_CrossFadeLength = 0.0f;
    float m_SqrMeshDistance = 0.0f;
    int32_t m_LightmapIndex = -1;
    // One mesh per kMaxQuadsPerMesh gathered billboards.
    std::vector<Mesh*> m_LooseBillboardMeshes;
    std::vector<int32_t> m_MeshTrees;
    std::vector<TreeCullingNode*> m_BillboardBatches;
    std::unique_ptr<TreeImposterAtlas> m_ImposterAtlas;
    int32_t m_ColorSpace = 0;
    BlockArena m_RendererArena;
    std::vector<SceneNode> m_SceneNodes;
    std::vector<AABB> m_RendererBounds;
    std::vector<TreeRendererRange> m_RendererRanges;
};
