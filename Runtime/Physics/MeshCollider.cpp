/*
 * Turns a mesh into a collision shape and casts single rays against it. Shape creation goes
 * through Collider, and DescribeShape supplies the kit mesh: one shared through the mesh's
 * collision cache when no scale applies, or one cooked for this collider with its scale baked in.
 * While linked, the collider is registered as a user of the mesh, and Unlink takes that back when
 * the shape or the collider goes. RaycastMesh stands apart and keeps its own triangle mesh in
 * m_RayCache, compared with the mesh's data before use.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/ModuleInterfaces.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitCooking.h"
#include "platform/physicskit/PhysicsKitScene.h"
#include "platform/physicskit/PhysicsKitTriangleMesh.h"

#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(MeshCollider)

struct MeshColliderRayCache
{
    int32_t meshID = 0;
    std::vector<Vector3f> positions;
    std::vector<uint32_t> triangles;
    std::unique_ptr<physicskit::KitTriangleMesh> kit;
};

MeshCollider::MeshCollider(MemoryLabel label, int mode) : Collider(label, mode) {}
// Takes the collider off the mesh's user list, which would otherwise keep a pointer to a destroyed
// object.
MeshCollider::~MeshCollider() { Unlink(); }

// Needs an enabled collider on an active object but no live shape. On a miss uv is zero and hit is
// untouched. The limit counts in lengths of direction: a direction of length 2 with distance 10
// reaches 20 world units.
bool MeshCollider::RaycastMesh(const Vector3f& origin, const Vector3f& direction, float distance, RaycastHit& hit,
                               Vector2f& uv, int32_t* triangle, Vector2f* barycentric)
{
    uv = Vector2f(0.0f, 0.0f);
    if (!GetEnabled())
        return false;
    GameObject* owner = GetGameObject();
    if (owner == nullptr || !owner->IsActive())
        return false;
    auto* transform = dynamic_cast<Transform*>(owner->GetTransform());
    Mesh* mesh = m_Mesh;
    if (transform == nullptr || mesh == nullptr)
        return false;
    if (!m_RayCache)
        m_RayCache = std::make_unique<MeshColliderRayCache>();
    MeshColliderRayCache& cache = *m_RayCache;
    // The mesh keeps no change count: its data are compared with the copy the kit mesh was
    // built from, which costs far less than rebuilding the tree.
    std::vector<Vector3f> positions = mesh->GetVertices();
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    // The ID is compared as well as the data because another mesh may be assigned. If the last
    // build failed, kit is null and the next call tries again.
    if (!cache.kit || cache.meshID != mesh->GetInstanceID() || positions != cache.positions ||
        triangles != cache.triangles)
    {
        std::vector<physicskit::KitVec3> kitPositions;
        kitPositions.reserve(positions.size());
        for (const Vector3f& p : positions)
            kitPositions.push_back(physicskit::KitVec3{p.x, p.y, p.z});
        cache.kit = physicskit::KitTriangleMesh::Create(kitPositions, triangles);
        cache.meshID = mesh->GetInstanceID();
        cache.positions = std::move(positions);
        cache.triangles = std::move(triangles);
    }
    if (!cache.kit)
        return false;
    // The ray in the mesh's own space; distances along it scale with the transform.
    const Vector3f localOrigin = transform->InverseTransformPoint(origin);
    // Transforming a second point one direction further on shows how long a step is in mesh space.
    // Under a uniform scale of 2 a unit direction becomes 0.5 long, so a distance of 10 becomes 5.
    const Vector3f localEnd = transform->InverseTransformPoint(origin + direction);
    const Vector3f localStep = localEnd - localOrigin;
    const float localLength = Magnitude(localStep);
    // Written as a negation so that NaN is rejected too, along with a zero direction, before the
    // division below.
    if (!(localLength > 0.0f) || !std::isfinite(localLength))
        return false;
    const Vector3f localDirection = localStep / localLength;
    const float localDistance = std::isfinite(distance) ? distance * localLength : distance;
    physicskit::KitTriangleHit kitHit;
    if (!cache.kit->Raycast(physicskit::KitVec3{localOrigin.x, localOrigin.y, localOrigin.z},
                            physicskit::KitVec3{localDirection.x, localDirection.y, localDirection.z}, localDistance,
                            kitHit))
        return false;
    const Vector3f localPoint(kitHit.point.x, kitHit.point.y, kitHit.point.z);
    hit.point = transform->TransformPointFrom(localPoint);
    // Normals go through the inverse transpose; for the scales in use a direction transform
    // renormalised is that up to a sign, fixed to face the ray.
    Vector3f normal = transform->TransformDirection(Vector3f(kitHit.normal.x, kitHit.normal.y, kitHit.normal.z));
    const float normalLength = Magnitude(normal);
    if (normalLength > 0.0f)
        normal = normal / normalLength;
    hit.normal = normal;
    // Measured between world points, so no local length has to be converted back.
    hit.distance = Magnitude(hit.point - origin);
    hit.colliderInstanceID = GetInstanceID();
    hit.bodyInstanceID = hit.colliderInstanceID;
    if (triangle != nullptr)
        *triangle = kitHit.triangle;
    if (barycentric != nullptr)
        *barycentric = Vector2f(kitHit.u, kitHit.v);
    // GetUV writes through a bare pointer, so the buffer must have one entry for each vertex the
    // mesh reports.
    if (cache.positions.size() == static_cast<size_t>(mesh->GetVertexCount()))
    {
        // Left at zero without a texture coordinate channel.
        std::vector<Vector2f> uvs(cache.positions.size(), Vector2f(0.0f, 0.0f));
        mesh->GetUV(0, uvs.data());
        // Three indices make a triangle, so triangle 2 uses entries 6, 7 and 8.
        const size_t at = static_cast<size_t>(kitHit.triangle) * 3;
        const Vector2f& a = uvs[cache.triangles[at]];
        const Vector2f& b = uvs[cache.triangles[at + 1]];
        const Vector2f& c = uvs[cache.triangles[at + 2]];
        // The three corner weights add up to 1: u 0.25 and v 0.5 leave 0.25 for the first corner.
        const float w = 1.0f - kitHit.u - kitHit.v;
        uv = Vector2f(a.x * w + b.x * kitHit.u + c.x * kitHit.v, a.y * w + b.y * kitHit.u + c.y * kitHit.v);
    }
    return true;
}

bool MeshCollider::DescribeShape(physicskit::KitShapeDesc& desc, Vector3f& position, Quaternionf& rotation)
{
    GameObject* owner = GetGameObject();
    auto* transform = owner != nullptr ? dynamic_cast<Transform*>(owner->GetTransform()) : nullptr;
    Mesh* mesh = m_Mesh;
    if (transform == nullptr || mesh == nullptr)
    {
        // Zero matches no mesh in SetSharedMesh, so assigning a mesh later leads to a new attempt.
        m_BuiltMesh = 0;
        return false;
    }
    // Recorded before the checks below, so an empty mesh or a failed cook also counts as built,
    // and SetSharedMesh with the same mesh does not try again.
    m_BuiltMesh = mesh->GetInstanceID();
    if (mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return false;
    Matrix4x4f scaleMatrix;
    const int scaleKind = transform->CalculateWorldScaleMatrix(scaleMatrix);
    std::shared_ptr<const physicskit::KitMesh> kit;
    MeshCollisionCache& cache = mesh->GetCollisionCache();
    // A dirty cache sends even an unscaled collider to a mesh of its own.
    if (scaleKind == kNoScaleTransform && !cache.IsDirty())
    {
        // Unscaled colliders of one mesh share the mesh's own kit mesh, cooked once.
        m_OwnMesh.reset();
        PhysicsMesh* shared = m_Convex ? cache.GetConvexMesh(*mesh) : cache.GetTriangleMesh(*mesh);
        if (shared != nullptr)
            kit = shared->kit;
        m_SharedMesh = kit != nullptr;
        m_SharedKit = kit.get();
    }
    else
    {
        // A scaled collider bakes its scale into a kit mesh of its own. Moving it keeps that
        // mesh; a new scale, mesh or kind cooks again.
        const bool same = m_OwnMesh != nullptr && m_OwnMeshID == mesh->GetInstanceID() && m_OwnConvex == m_Convex &&
                          std::equal(scaleMatrix.GetPtr(), scaleMatrix.GetPtr() + 16, m_OwnScale.GetPtr());
        // The scale is compared element by element without tolerance, so the slightest change
        // cooks again. So does an empty m_OwnMesh, left by Create or by a failed cook.
        if (!same)
        {
            m_OwnMesh = CookAndCreateKitMesh(*mesh, m_Convex, scaleMatrix, scaleKind);
            m_OwnMeshID = mesh->GetInstanceID();
            m_OwnConvex = m_Convex;
            m_OwnScale = scaleMatrix;
        }
        kit = m_OwnMesh;
        m_SharedMesh = false;
    }
    if (kit == nullptr)
        return false;
    // A mesh changed through stored data moves the collider to the new mesh's users.
    if (m_Linked && m_LinkedMesh != mesh->GetInstanceID())
        Unlink();
    // Registers once for each link. The ID is kept apart from m_Mesh because m_Mesh may name
    // another mesh by the time Unlink runs.
    if (!m_Linked)
    {
        mesh->AddObjectUser(this);
        m_Linked = true;
        m_LinkedMesh = mesh->GetInstanceID();
    }
    desc.kind = m_Convex ? physicskit::KitShapeKind::ConvexHull : physicskit::KitShapeKind::TriangleMesh;
    desc.cookedMesh = std::move(kit);
    desc.meshFlags = m_SmoothSphereCollisions ? physicskit::kKitMeshSmoothSphereCollisions : 0u;
    // The pose carries position and rotation alone; any scale is already in the cooked mesh.
    position = transform->GetPosition();
    rotation = transform->GetRotation();
    return true;
}

void MeshCollider::OnAfterLoad(int mode)
{
    // Loading writes the members directly, past the setters, so a live shape may still reflect the
    // old values. Its kind and flags are read from the kit and compared with the members, and a
    // mismatch creates the shape again.
    if (HasShape())
    {
        const physicskit::KitMesh* kit = GetKitMesh();
        const bool liveConvex = kit != nullptr && kit->GetType() == physicskit::KitMeshType::Convex;
        if (liveConvex != m_Convex)
            Create();
        if (physicskit::PhysicsKitScene* scene = LiveScene(); scene != nullptr && HasShape())
        {
            const bool liveSmooth =
                (scene->GetShapeMeshFlags(GetShapeHandle()) & physicskit::kKitMeshSmoothSphereCollisions) != 0;
            if (liveSmooth != m_SmoothSphereCollisions)
                Create();
        }
        // Passing the collider's own mesh ID looks idle, but it creates the shape again when
        // m_BuiltMesh shows that it was built from another mesh.
        SetSharedMesh(m_Mesh.GetInstanceID());
    }
    Collider::OnAfterLoad(mode);
}

void MeshCollider::Create()
{
    // Every creation cooks a scaled collider's mesh anew (its data may have changed); only
    // the collision-detection re-creation keeps it.
    m_OwnMesh.reset();
    Recreate();
}

void MeshCollider::Recreate()
{
    // Drops the old link first; DescribeShape registers again once it has a kit mesh.
    Unlink();
    Collider::Create();
}

void MeshCollider::DestroyShape()
{
    Unlink();
    Collider::DestroyShape();
}

void MeshCollider::Unlink()
{
    if (!m_Linked)
        return;
    // Looks the mesh up by ID, so one that is already gone is skipped and the link is still
    // cleared.
    if (Mesh* mesh = dynamic_cast<Mesh*>(FindObjectByInstanceId(m_LinkedMesh)))
        mesh->RemoveObjectUser(this);
    m_Linked = false;
    m_LinkedMesh = 0;
}

void MeshCollider::TransformChanged(int flags)
{
    // With no shape there is nothing to move, but a new scale may let a creation succeed that
    // failed before.
    if (!HasShape())
    {
        if (IsActiveAndEnabled())
            Create();
        return;
    }
    Collider::TransformChanged(flags);
}

void MeshCollider::MeshDeleted()
{
    // The mesh is about to release its shared kit meshes: the shape goes first (it holds the
    // kit mesh itself, so nothing dangles either way). The collider keeps m_Mesh.
    DestroyShape();
    m_OwnMesh.reset();
}

void MeshCollider::SetSharedMesh(int32_t meshID)
{
    // Both IDs must match. After loading replaces mesh 12 with 15, m_BuiltMesh is still 12, so
    // SetSharedMesh(15) goes on to Create. An ID of 0 is not stopped here, so clearing the mesh
    // also reaches Create on an active collider.
    if (meshID != 0 && meshID == m_BuiltMesh && m_Mesh.GetInstanceID() == meshID)
        return;
    m_Mesh.SetInstanceID(meshID);
    if (IsActiveAndEnabled())
        Create();
}

void MeshCollider::SetConvex(bool convex)
{
    if (convex == m_Convex)
        return;
    m_Convex = convex;
    if (HasShape() || IsActiveAndEnabled())
        Create();
}

void MeshCollider::Reset()
{
    SetDefaultValues();
    if (IsActiveAndEnabled())
        Create();
}

void MeshCollider::SetDefaultValues()
{
    Collider::SetDefaultValues();
    GameObject* gameObject = GetGameObject();
    // Takes the mesh of a MeshFilter on the same object, but does not replace one already
    // assigned, so Reset keeps the user's mesh.
    if (gameObject != nullptr && m_Mesh.IsNull())
    {
        if (MeshFilter* filter = dynamic_cast<MeshFilter*>(gameObject->FindComponentExact(MeshFilter::kClassId)))
            m_Mesh = filter->GetSharedMeshPPtr();
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}
