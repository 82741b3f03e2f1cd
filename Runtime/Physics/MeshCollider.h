#pragma once
// MeshCollider: collides with the triangles of a Mesh asset, as the mesh itself or as its
// convex hull. A new mesh collider takes the mesh of its game object's MeshFilter. Its kit
// shape is the mesh's triangles at the object's scale, which bodies collide with; rays are
// tested against its triangles directly, answering the texture coordinate at the hit.
#include <cstdint>
#include <memory>

#include "Runtime/Maths/Matrix4x4.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"

struct RaycastHit;
struct MeshColliderRayCache;

class MeshCollider : public Collider
{
public:
    static constexpr int kClassId = 64;
    static const char* GetClassStringStatic() { return "MeshCollider"; }
    MeshCollider(MemoryLabel label, int mode);
    ~MeshCollider() override;
    void SetDefaultValues() override;
    // Takes the mesh filter's mesh when it has none, and rebuilds the shape.
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    // A live shape of the other kind or smooth-sphere flag than the loaded fields, or of
    // another mesh, is built again.
    void OnAfterLoad(int mode) override;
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
    // Nothing for the mesh the shape was built from; otherwise the new mesh, and a new shape
    // when the collider is active.
    void SetSharedMesh(int32_t meshID);
    bool GetConvex() const { return m_Convex; }
    // A changed kind re-creates the shape: the mesh's convex hull (solid, so it can ride on a
    // moving body) or its triangles.
    void SetConvex(bool convex);
    bool GetSmoothSphereCollisions() const { return m_SmoothSphereCollisions; }
    // Cooks a scaled collider's kit mesh anew; an unscaled one takes its mesh's shared one.
    void Create() override;
    // Builds the shape again on the kit mesh it has, cooking nothing.
    void Recreate() override;
    // Also leaves the mesh's list of users.
    void DestroyShape() override;
    // The mesh is being deleted: the shape goes, m_Mesh stays.
    void MeshDeleted();
    // A collider left without a shape (mesh deleted, cooking failed) tries again at each
    // transform change, cooking again.
    void TransformChanged(int flags) override;
    // True while the shape stands on the mesh's shared kit mesh, false on one of its own.
    bool UsesSharedMesh() const { return HasShape() && m_SharedMesh; }
    // The instance ID of the mesh the shape was last described from (0 for none).
    int32_t GetBuiltMeshID() const { return m_BuiltMesh; }
    // The kit mesh under the shape: the shared one or the collider's own.
    const physicskit::KitMesh* GetKitMesh() const { return m_SharedMesh ? m_SharedKit : m_OwnMesh.get(); }

    // The nearest triangle of the mesh, placed by the game object's transform, on the world
    // ray (origin, unit direction) within the distance; uv is the first texture coordinate set
    // interpolated at the hit ((0, 0) for a mesh without one). False for a disabled collider,
    // an inactive object or a mesh without triangles. The hit triangle's index and the
    // weights of its second and third corners go to triangle and barycentric when given.
    bool RaycastMesh(const Vector3f& origin, const Vector3f& direction, float distance, RaycastHit& hit,
                     Vector2f& uv, int32_t* triangle = nullptr, Vector2f* barycentric = nullptr);

protected:
    bool DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation) override;

private:
    bool m_SmoothSphereCollisions = false;
    bool m_Convex = false;
    PPtr<Mesh> m_Mesh;
    void Unlink();
    bool m_SharedMesh = false;
    const physicskit::KitMesh* m_SharedKit = nullptr;
    int32_t m_BuiltMesh = 0;
    // A scaled collider's own kit mesh and what it was cooked from.
    std::shared_ptr<const physicskit::KitMesh> m_OwnMesh;
    int32_t m_OwnMeshID = 0;
    bool m_OwnConvex = false;
    Matrix4x4f m_OwnScale;
    // Membership in the mesh's list of users while a shape stands on it.
    bool m_Linked = false;
    int32_t m_LinkedMesh = 0;
    // The kit mesh of the triangles last tested, rebuilt when the mesh's data change.
    std::unique_ptr<MeshColliderRayCache> m_RayCache;
};
