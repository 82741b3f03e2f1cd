#pragma once
// MeshCollider: collides with the triangles of a Mesh asset, as the mesh itself or as its
// convex hull. A new mesh collider takes the mesh of its game object's MeshFilter.
#include <cstdint>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"

class MeshCollider : public Collider
{
public:
    static constexpr int kClassId = 64;
    static const char* GetClassStringStatic() { return "MeshCollider"; }
    MeshCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        Collider::Transfer(transfer);
        transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
        transfer.Transfer(m_Convex, "m_Convex");
        transfer.Align();
        transfer.Transfer(m_Mesh, "m_Mesh");
    }

    int32_t GetSharedMeshReference() const { return m_Mesh.GetInstanceID(); }
    void SetSharedMesh(int32_t meshID) { m_Mesh.SetInstanceID(meshID); }
    bool GetConvex() const { return m_Convex; }
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }

private:
    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;
};
