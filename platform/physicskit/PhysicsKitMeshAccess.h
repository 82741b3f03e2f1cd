#pragma once
// Inside the kit only: the Bullet parts of a cooked kit mesh that shapes are built on.
#include <LinearMath/btScalar.h>
#include <LinearMath/btVector3.h>

#include <cstdint>
#include <memory>
#include <vector>

class btBvhTriangleMeshShape;

namespace physicskit
{
class KitMesh;

// The shared tree of a triangle mesh; null for a convex mesh.
btBvhTriangleMeshShape* KitMeshTree(const KitMesh& mesh);
// The mesh's triangle index of each triangle of the tree; null for a convex mesh.
std::shared_ptr<const std::vector<uint32_t>> KitMeshSourceTriangles(const KitMesh& mesh);
// A convex mesh's corners and outward face planes; false for a triangle mesh.
bool KitMeshHull(const KitMesh& mesh, const std::vector<btVector3>*& points, const std::vector<btVector3>*& normals,
                 const std::vector<btScalar>*& offsets);
} // namespace physicskit
