#pragma once
// Renderers that draw a mesh for the current frame only, without a game object: everything
// they need is fixed at creation. They go into the scene-wide list, seen by every camera
// and emptied once per frame after rendering, or into one camera's own list, emptied after
// that camera rendered. Culling treats both lists like the scene's node arrays.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/MeshUsers.h"
#include "Runtime/Shaders/PropertyBlock.h"

class Camera;
class Mesh;

enum { kRendererIntermediate = 9 };

class IntermediateRenderer : public BaseRenderer, public MeshUser
{
public:
    IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_MeshUserNode(this) {}
    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, int32_t materialID, int layer,
                    bool castShadows, bool receiveShadows);

    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterialID(int) const override { return m_MaterialID; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    // A copy of the block becomes the renderer's custom properties for its draw.
    void SetCustomProperties(const PropertyBlock& block);
    uint32_t GetOwnSortingData() const override { return m_SortingData; }
    void SetSortingData(uint32_t data) { m_SortingData = data; }
    // -1 stores none (255); an index above 255 logs "Lightmap index must be less than 256" and
    // stores none.
    void SetLightmapIndex(int index);
    int GetLightmapIndex() const override { return m_LightmapIndex == 255 ? -1 : m_LightmapIndex; }
    bool GetCastShadows() const { return m_CastShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    // Whether it is on a mesh's users list.
    bool IsMeshUser() const { return m_MeshUserNode.IsInList(); }

protected:
    // The link in the users list of the mesh it draws (mesh kinds only).
    MeshUserNode m_MeshUserNode;

private:
    std::unique_ptr<PropertyBlock> m_OwnedProperties;
    uint32_t m_SortingData = 0;
    int32_t m_MaterialID = 0;
    int32_t m_Layer = 0;
    uint8_t m_LightmapIndex = 255;
    bool m_CastShadows = false;
    bool m_ReceiveShadows = false;
};

class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    // Out-of-range sub-mesh indices become 0.
    void Initialize(const Matrix4x4f& worldMatrix, Mesh* mesh, const AABB& localBounds, int32_t materialID, int layer,
                    bool castShadows, bool receiveShadows, int subMeshIndex);
    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    // The mesh is held by identifier, so a mesh destroyed before rendering reads as none.
    Mesh* GetMesh() const;
    void OnMeshDestroyed() override;

    // Draw-now renderers are made and destroyed many times a frame: each kind comes from its
    // own pool of 64 KiB chunks.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    static int GetPoolChunkCount();

private:
    int32_t m_MeshID = 0;
    int32_t m_SubMeshIndex = 0;
};

class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    explicit MeshIntermediateRendererWithDistanceSortingOrder(int16_t order) : m_SortingOrder(order) {}
    int16_t GetDistanceSortingOrder() const override { return m_SortingOrder; }

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    static int GetPoolChunkCount();

private:
    int16_t m_SortingOrder;
};

// Nodes and world bounds of intermediate renderers, index for index; owns the renderers.
struct IntermediateRendererList
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;

    IntermediateRendererList() = default;
    IntermediateRendererList(const IntermediateRendererList&) = delete;
    IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;
    ~IntermediateRendererList() { ClearFrom(0); }
    void Add(BaseRenderer* renderer, int layer);
    void ClearFrom(size_t first);
};

// Runs at the start of a camera render made on request, before it culls, so that a module can
// hand that camera its one-frame renderers (the canvas UI installs it).
typedef void (*StandaloneRenderHook)(Camera& camera);
void SetStandaloneRenderHook(StandaloneRenderHook hook);
StandaloneRenderHook GetStandaloneRenderHook();

// A renderer for this frame: on the camera's own list, or on the scene-wide list without a
// camera. The local bounds are the mesh's (zero bounds without a mesh).
MeshIntermediateRenderer* AddMeshIntermediateRenderer(const Matrix4x4f& worldMatrix, Mesh* mesh, int32_t materialID,
                                                      int layer, bool castShadows, bool receiveShadows,
                                                      int subMeshIndex, Camera* camera);
MeshIntermediateRenderer* AddMeshIntermediateRendererWithSortingOrder(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                                      int16_t sortingOrder, const AABB& localBounds,
                                                                      int32_t materialID, int layer, bool castShadows,
                                                                      bool receiveShadows, int subMeshIndex,
                                                                      Camera* camera);
