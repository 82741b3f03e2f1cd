/*
 * Answers nearest-triangle ray queries on a fixed mesh by way of Bullet. Create checks the input,
 * copies it into Impl and builds a bounding-volume tree over those copies, which stay unchanged
 * afterwards. Raycast runs Bullet's single-object ray test with a callback that records the hit
 * fraction and triangle index, then goes back to the copied corners to work out point, normal and
 * barycentric weights. The mesh object sits at the identity pose, so rays are given in mesh space.
 */
#include "platform/physicskit/PhysicsKitTriangleMesh.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>

namespace physicskit
{
namespace
{
// As in the scene: Bullet's single precision overflows near the largest float.
constexpr float kLongestMeshRay = 1e18f;

btVector3 MeshToBullet(const KitVec3& v) { return btVector3(v.x, v.y, v.z); }

// The nearest hit with the triangle it lies on (the closest-hit callback drops the index).
struct NearestTriangleCallback : btCollisionWorld::RayResultCallback
{
    int triangle = -1;
    btScalar fraction = 1.0f;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        // An equal fraction passes this test, so of two triangles hit at the same distance the one
        // reported last wins.
        if (result.m_hitFraction > fraction)
            return fraction;
        fraction = result.m_hitFraction;
        // Bullet reads this field and the returned value to shorten the ray, so farther triangles
        // are skipped from here on.
        m_closestHitFraction = fraction;
        m_collisionObject = result.m_collisionObject;
        triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        return fraction;
    }
};
} // namespace

// The order of the members matters: the array points into both vectors, the shape at the array and
// the object at the shape. Destruction runs from the bottom up, so each user goes before what it
// points to.
struct KitTriangleMesh::Impl
{
    std::vector<btVector3> positions;
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btCollisionObject object;
};

KitTriangleMesh::KitTriangleMesh() : m_Impl(std::make_unique<Impl>()) {}
KitTriangleMesh::~KitTriangleMesh() = default;

std::unique_ptr<KitTriangleMesh> KitTriangleMesh::Create(const std::vector<KitVec3>& vertices,
                                                         const std::vector<uint32_t>& indices)
{
    // Indices left over after the last whole triangle are neither checked nor copied: 7 indices
    // give 2 triangles.
    const size_t triangles = indices.size() / 3;
    if (triangles == 0 || vertices.empty())
        return nullptr;
    for (const KitVec3& p : vertices)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return nullptr;
    std::unique_ptr<KitTriangleMesh> mesh(new KitTriangleMesh());
    Impl& impl = *mesh->m_Impl;
    impl.positions.reserve(vertices.size());
    for (const KitVec3& p : vertices)
        impl.positions.push_back(MeshToBullet(p));
    impl.indices.reserve(triangles * 3);
    for (size_t k = 0; k < triangles * 3; ++k)
    {
        if (indices[k] >= vertices.size())
            return nullptr;
        impl.indices.push_back(static_cast<int>(indices[k]));
    }
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(triangles);
    // Bullet keeps these raw pointers rather than copying, so the vectors must not grow or be
    // reassigned from here on.
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(impl.indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(impl.positions.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(impl.positions.data());
    part.m_vertexStride = sizeof(btVector3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    impl.array = std::make_unique<btTriangleIndexVertexArray>();
    impl.array->addIndexedMesh(part, PHY_INTEGER);
    // The constructor builds the tree at once from the array, so the part has to be added before
    // this line.
    impl.shape = std::make_unique<btBvhTriangleMeshShape>(impl.array.get(), true);
    impl.object.setCollisionShape(impl.shape.get());
    impl.object.setWorldTransform(btTransform::getIdentity());
    return mesh;
}

int KitTriangleMesh::GetTriangleCount() const { return static_cast<int>(m_Impl->indices.size() / 3); }

bool KitTriangleMesh::Raycast(const KitVec3& origin, const KitVec3& direction, float distance,
                              KitTriangleHit& hit) const
{
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(distance > 0.0f))
        return false;
    const float reach = std::min(distance, kLongestMeshRay);
    const btVector3 from = MeshToBullet(origin);
    const btVector3 dir = MeshToBullet(direction);
    const btVector3 to = from + dir * reach;
    NearestTriangleCallback callback;
    btTransform fromPose(btQuaternion::getIdentity(), from);
    btTransform toPose(btQuaternion::getIdentity(), to);
    btCollisionWorld::rayTestSingle(fromPose, toPose, &m_Impl->object, m_Impl->shape.get(),
                                    m_Impl->object.getWorldTransform(), callback);
    // A miss leaves the index at -1 and ends here, with the caller's hit untouched.
    if (callback.triangle < 0 || callback.triangle >= GetTriangleCount())
        return false;
    const btVector3& a = m_Impl->positions[static_cast<size_t>(m_Impl->indices[callback.triangle * 3])];
    const btVector3& b = m_Impl->positions[static_cast<size_t>(m_Impl->indices[callback.triangle * 3 + 1])];
    const btVector3& c = m_Impl->positions[static_cast<size_t>(m_Impl->indices[callback.triangle * 3 + 2])];
    const btVector3 point = from + (to - from) * callback.fraction;
    // Barycentric weights from the triangle's own edges (Bullet reports only the fraction).
    const btVector3 e1 = b - a;
    const btVector3 e2 = c - a;
    const btVector3 ep = point - a;
    const btScalar d11 = e1.dot(e1);
    const btScalar d12 = e1.dot(e2);
    const btScalar d22 = e2.dot(e2);
    const btScalar dp1 = ep.dot(e1);
    const btScalar dp2 = ep.dot(e2);
    // Zero for a triangle without area, which has no weights. With a (0,0,0), b (2,0,0), c (0,2,0)
    // and point (0.5,1,0), d11 and d22 are 4, d12 is 0, dp1 is 1 and dp2 is 2: denominator 16, u
    // 0.25, v 0.5.
    const btScalar denominator = d11 * d22 - d12 * d12;
    if (!(std::fabs(denominator) > 0.0f))
        return false;
    btVector3 normal = e1.cross(e2);
    if (normal.length2() > 0.0f)
        normal.normalize();
    // The cross product follows the winding; flipping it makes it face the ray from either side.
    if (normal.dot(dir) > 0.0f)
        normal = -normal;
    hit.point = KitVec3{point.x(), point.y(), point.z()};
    hit.normal = KitVec3{normal.x(), normal.y(), normal.z()};
    hit.distance = reach * callback.fraction;
    hit.triangle = callback.triangle;
    hit.u = (d22 * dp1 - d12 * dp2) / denominator;
    hit.v = (d11 * dp2 - d12 * dp1) / denominator;
    return true;
}
} // namespace physicskit
