#pragma once
// Cooking: a Mesh's positions and triangles become collision data for the physics kit. The
// mesh's data are extracted (strips as lists, exactly equal positions welded), optionally
// baked with a scale matrix, cooked by the kit into a stream of its own format, and a stream
// becomes a kit mesh that shapes share.
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Maths/Vector3.h"

class Mesh;
struct Matrix4x4f;
namespace physicskit
{
class KitMesh;
}

// What the physics module hands the mesh for its shared collision meshes: the kit mesh and
// the data it was made of (for a convex mesh, the hull's corners and faces).
struct PhysicsMesh
{
    int kind = 0;
    std::vector<Vector3f> vertices;
    std::vector<uint16_t> indices;
    std::shared_ptr<const physicskit::KitMesh> kit;
};

struct PhysicsCookedStream
{
    std::vector<uint8_t> bytes;
};

// The mesh's positions and triangle indices with equal positions welded (remap[i] is old
// vertex i's new place). False for a mesh without vertices; false with an error for a mesh
// that keeps no vertex data in memory or a sub-mesh of other primitives than triangles.
bool ExtractCollisionMeshData(const Mesh& mesh, std::vector<Vector3f>& positions, std::vector<uint16_t>& indices,
                              std::vector<int>& remap);
// Appends the cooked mesh to the stream. A scale kind other than 0 bakes the matrix into the
// positions; its odd-negative bit (4) flips the triangles' winding.
bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleKind,
                      std::vector<uint8_t>& stream);
// Cooks into a stream of its own and makes the kit mesh of it; null when either fails.
std::shared_ptr<const physicskit::KitMesh> CookAndCreateKitMesh(const Mesh& mesh, bool convex,
                                                                const Matrix4x4f& matrix, int scaleKind);

// The module interface's forms, kind 0 triangles and 1 convex. The matrix of CookPhysicsMesh
// is baked in unless it is the identity. Null when nothing could be made.
PhysicsMesh* CookPhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& transform);
// The same with the scale kind given (0 leaves the positions as they are).
PhysicsMesh* CreatePhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind);
PhysicsCookedStream* CookPhysicsMeshStream(const Mesh& mesh, int kind);
// Null, with an error, for bytes of another kind or not in the cooked form.
PhysicsMesh* PhysicsMeshFromStream(int kind, const PhysicsCookedStream& stream);
