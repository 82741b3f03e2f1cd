#pragma once
// MeshRenderer: the renderer of a static mesh. It takes its mesh from the MeshFilter of its
// game object, draws one sub-mesh per material, keeps a private copy of the mesh with a
// non-uniform scale applied, and draws runs of compatible renderers together: small meshes
// as one dynamic batch, parts of one combined static-batch mesh as one static batch.
#include <memory>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"

class VBO;

class MeshRenderer : public Renderer
{
public:
    static constexpr int kClassId = 23;
    static const char* GetClassStringStatic() { return "MeshRenderer"; }
    MeshRenderer(MemoryLabel label, int mode) : Renderer(kRendererMesh, label, mode) {}
    ~MeshRenderer() override;
    void OnAfterLoad(int mode) override;
    void Deactivate(int operation) override;
    // Joining a static batch ends the scaled copy: the batch holds the parts in world space.
    void SetSubsetIndex(int index, uint32_t value) override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    // Draws a run of mesh renderer entries (the render loop's renderer batch).
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& bindings);

    void SetSharedMesh(int32_t meshID);
    int32_t GetSharedMesh() const { return m_MeshRef.GetInstanceID(); }
    // The resolved mesh; null when there is none or it was deleted.
    Mesh* GetCachedMesh();
    // The mesh drawn: the scaled copy under a non-uniform scale, else the mesh.
    Mesh* GetMeshForRendering();
    // The private copy with the scale applied; null while the scale is uniform.
    Mesh* GetScaledMesh() const { return m_ScaledMesh ? m_ScaledMesh->mesh : nullptr; }

    // The mesh's instance identifier while the renderer is part of a static batch, else 0.
    int32_t GetStaticBatchMeshID();
    // The mesh's identifier from the mesh identifier pool; 0 without a mesh.
    uint32_t GetMeshID();
    int GetStaticBatchIndex() const override;
    uint16_t GetMeshSortID() const override;

    // Message reactions (also reached through the class's handlers).
    void OnTransformChanged(int changeFlags);
    void OnMeshBoundsChanged();
    void OnMeshDeleted();
    void OnMeshChanged();

protected:
    void UpdateLocalAABB() override;

private:
    struct ScaledMeshCopy
    {
        Matrix4x4f scaleMatrix;
        Mesh* mesh = nullptr;
    };

    void UpdateCachedMesh();
    void DestroyScaledMesh();

    int32_t m_CachedMeshID = 0;
    PPtr<Mesh> m_MeshRef;
    std::unique_ptr<ScaledMeshCopy> m_ScaledMesh;
    bool m_ScaleDirty = true;
    bool m_MeshChanged = false;
};

// Adds the class registration of MeshRenderer (class ID 23), its message handlers and its
// draw-many routine for the render loops.
void RegisterMeshRendererClass();
