#pragma once
// The physics kit's triangle mesh: a fixed set of triangles in the mesh's own space with a
// bounding-volume tree, answering which triangle a ray meets first and where inside it
// (barycentric weights), so callers can interpolate per-vertex data at the hit.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace physicskit
{
struct KitTriangleHit
{
    KitVec3 point;
    KitVec3 normal; // unit, facing the ray's origin
    float distance = 0.0f;
    int32_t triangle = -1;
    // Weights of the triangle's second and third corners; the first has 1 - u - v.
    float u = 0.0f;
    float v = 0.0f;
};

class KitTriangleMesh
{
public:
    // Null when there is no whole triangle, an index is out of range or a position is not finite.
    static std::unique_ptr<KitTriangleMesh> Create(const std::vector<KitVec3>& vertices,
                                                   const std::vector<uint32_t>& indices);
    ~KitTriangleMesh();
    KitTriangleMesh(const KitTriangleMesh&) = delete;
    KitTriangleMesh& operator=(const KitTriangleMesh&) = delete;

    int GetTriangleCount() const;
    // The nearest triangle on the ray (origin, unit direction) within the distance; both
    // faces count. An infinite distance reaches the largest float.
    bool Raycast(const KitVec3& origin, const KitVec3& direction, float distance, KitTriangleHit& hit) const;

private:
    KitTriangleMesh();
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
} // namespace physicskit
