#pragma once
// MeshRenderer: the renderer of a static mesh. It takes its mesh from the MeshFilter of
// its game object and answers the mesh's bounds as its local bounds; drawing comes with the
// mesh's vertex buffers and the render loops.
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"

class MeshRenderer : public Renderer
{
public:
    static constexpr int kClassId = 23;
    static const char* GetClassStringStatic() { return "MeshRenderer"; }
    MeshRenderer(MemoryLabel label, int mode) : Renderer(kRendererMesh, label, mode) {}
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;

    void SetSharedMesh(int32_t meshID);
    int32_t GetSharedMesh() const { return m_MeshRef.GetInstanceID(); }
    // The resolved mesh; null when there is none or it was deleted.
    Mesh* GetCachedMesh();

protected:
    void UpdateLocalAABB() override;

private:
    void UpdateCachedMesh();

    int32_t m_CachedMeshID = 0;
    PPtr<Mesh> m_MeshRef;
};

// Adds the class registration of MeshRenderer (class ID 23).
void RegisterMeshRendererClass();
