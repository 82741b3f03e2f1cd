#pragma once
// MeshFilter: holds the reference to the Mesh a game object shows and pushes it to the
// game object's MeshRenderer.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class MeshFilter : public Component
{
public:
    static constexpr int kClassId = 33;
    static const char* GetClassStringStatic() { return "MeshFilter"; }
    MeshFilter(MemoryLabel label, int mode) : Component(label, mode) {}
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Component::Transfer(transfer);
        transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
    }

    PPtr<Mesh> GetSharedMeshPPtr() const { return m_Mesh; }
    Mesh* GetSharedMesh() const { return m_Mesh.Get(); }
    // Stores the mesh (by instance identifier, 0 for none) and gives it to the mesh renderer.
    void SetSharedMesh(int32_t meshID);
    void SetMesh(Mesh* mesh) { SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }
    // The mesh this filter may change: its own instance of the shared mesh, made on first use.
    Mesh* GetMesh();
    // Gives the mesh to the game object's MeshRenderer when it holds another one.
    void AssignMeshToRenderers();

private:
    PPtr<Mesh> m_Mesh;
};

// Adds the class registration of MeshFilter (class ID 33) and its "OnDidAddComponent" handler.
void RegisterMeshFilterClass();
