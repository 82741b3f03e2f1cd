/*
 * Turns a mesh's positions and triangles into collision data for the physics kit. Extraction gives
 * one welded triangle list, CookMeshToStream bakes in an optional matrix and has the kit write a
 * byte stream, and CreateKitMesh makes a shareable kit mesh of that stream. The PhysicsMesh
 * functions wrap this path for callers that name a kind, where 1 is convex and other values mean
 * triangles, and copy the finished geometry back out of the kit. Failures come back as false or
 * null.
 */
#include "Runtime/Physics/MeshCooking.h"

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Meshes/WeldVertices.h"
#include "Runtime/Scene/Transform.h"
#include "base/Logging.h"
#include "platform/physicskit/PhysicsKitCooking.h"

namespace
{
// Elements 0, 5, 10 and 15 are the diagonal, the indices divisible by 5. The comparison is exact,
// so a scale of 1.0001 already counts as a matrix to bake in.
bool IsIdentityMatrix(const Matrix4x4f& m)
{
    for (int k = 0; k < 16; ++k)
        if (m[k] != ((k % 5) == 0 ? 1.0f : 0.0f))
            return false;
    return true;
}

// The vertices and indices are read back from the kit mesh, so for a convex mesh they describe the
// hull and not the source triangles. The copies must be made before kit is moved from. The caller
// owns the returned object.
PhysicsMesh* PhysicsMeshOf(int kind, std::shared_ptr<const physicskit::KitMesh> kit)
{
    auto* made = new PhysicsMesh();
    made->kind = kind;
    for (const physicskit::KitVec3& p : kit->GetVertices())
        made->vertices.emplace_back(p.x, p.y, p.z);
    made->indices = kit->GetIndices();
    made->kit = std::move(kit);
    return made;
}
} // namespace

bool ExtractCollisionMeshData(const Mesh& mesh, std::vector<Vector3f>& positions, std::vector<uint16_t>& indices,
                              std::vector<int>& remap)
{
    if (mesh.GetVertexCount() == 0)
        return false;
    if (mesh.GetVertexData().GetDataPtr() == nullptr)
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    positions = mesh.GetVertices();
    if (positions.empty())
        return false;
    indices.clear();
    // Sub-meshes are joined into one list, so a single one of another topology fails the whole
    // mesh. One without an index pointer adds nothing.
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& sub = mesh.GetSubMesh(s);
        const uint16_t* source = mesh.GetSubMeshIndexPointer(s);
        if (sub.topology == kTopologyTriangles)
        {
            if (source != nullptr)
                indices.insert(indices.end(), source, source + sub.indexCount);
        }
        else if (sub.topology == kTopologyTriangleStrip)
        {
            if (source != nullptr && sub.indexCount >= 3)
            {
                const size_t at = indices.size();
                // A strip of n indices gives at most n - 2 triangles, so room is made for that
                // many and then cut to the count StripToTriangles returns. With 5 indices there is
                // room for 9; if 6 come back, the list ends at at + 6.
                indices.resize(at + (static_cast<size_t>(sub.indexCount) - 2) * 3);
                indices.resize(at + StripToTriangles(source, sub.indexCount, indices.data() + at));
            }
        }
        else
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    // The check comes before welding, and so before the kit reads positions through these indices.
    // With 8 vertices the highest index accepted is 7.
    for (uint16_t index : indices)
    {
        if (index >= positions.size())
        {
            ErrorStringMsg("Failed to extract collision data: index %u past the mesh's %u vertices.", index,
                           static_cast<unsigned>(positions.size()));
            return false;
        }
    }
    WeldVertices(positions, indices, remap);
    return true;
}

bool CookMeshToStream(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int scaleKind,
                      std::vector<uint8_t>& stream)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    std::vector<int> remap;
    if (!ExtractCollisionMeshData(mesh, positions, indices, remap))
        return false;
    if (scaleKind != kNoScaleTransform)
        TransformPoints3x4(matrix, positions.data(), positions.data(), static_cast<int>(positions.size()));
    // The kit wants more than one triangle; the same one twice collides as one.
    if (indices.size() == 3)
        indices.insert(indices.end(), {indices[0], indices[1], indices[2]});
    std::vector<physicskit::KitVec3> points;
    points.reserve(positions.size());
    for (const Vector3f& p : positions)
        points.push_back(physicskit::KitVec3{p.x, p.y, p.z});
    // A hull is built from the points alone, so a mesh with vertices but no triangles can still
    // reach the convex cook, while the triangle path below stops on an empty list.
    if (convex)
    {
        physicskit::KitConvexMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = static_cast<uint32_t>(points.size());
        desc.flags = physicskit::kKitCookComputeConvex;
        return physicskit::CookKitConvexMesh(desc, stream);
    }
    if (indices.empty())
        return false;
    physicskit::KitTriangleMeshDesc desc;
    desc.points = points.data();
    desc.pointCount = static_cast<uint32_t>(points.size());
    desc.triangles = indices.data();
    desc.triangleCount = static_cast<uint32_t>(indices.size() / 3);
    desc.flags = physicskit::kKitCook16BitIndices;
    // A mirroring matrix reverses the triangles' winding, so the kit is told to flip the normals
    // back.
    if ((scaleKind & kOddNegativeScaleTransform) != 0)
        desc.flags |= physicskit::kKitCookFlipNormals;
    desc.convexEdgeThreshold = 0.001f;
    return physicskit::CookKitTriangleMesh(desc, stream);
}

std::shared_ptr<const physicskit::KitMesh> CookAndCreateKitMesh(const Mesh& mesh, bool convex,
                                                                const Matrix4x4f& matrix, int scaleKind)
{
    std::vector<uint8_t> stream;
    if (!CookMeshToStream(mesh, convex, matrix, scaleKind, stream))
        return nullptr;
    physicskit::KitStreamResult result;
    return physicskit::CreateKitMesh(convex ? physicskit::KitMeshType::Convex : physicskit::KitMeshType::Triangle,
                                     stream.data(), stream.size(), result);
}

PhysicsMesh* CookPhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& transform)
{
    int scaleKind = kNoScaleTransform;
    // Any matrix but the identity gets the non-uniform flag, even an equal scale of 2 on all axes,
    // since cooking only tests the kind for zero and for the odd-negative bit. A scale of (-1, 1,
    // 1) has determinant -1 and gets both flags.
    if (!IsIdentityMatrix(transform))
        scaleKind = kNonUniformScaleTransform | (transform.GetDeterminant() < 0.0 ? kOddNegativeScaleTransform : 0);
    return CreatePhysicsMesh(mesh, kind, transform, scaleKind);
}

PhysicsMesh* CreatePhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& matrix, int scaleKind)
{
    std::shared_ptr<const physicskit::KitMesh> kit = CookAndCreateKitMesh(mesh, kind == 1, matrix, scaleKind);
    return kit != nullptr ? PhysicsMeshOf(kind, std::move(kit)) : nullptr;
}

PhysicsCookedStream* CookPhysicsMeshStream(const Mesh& mesh, int kind)
{
    auto* stream = new PhysicsCookedStream();
    if (!CookMeshToStream(mesh, kind == 1, Matrix4x4f(), kNoScaleTransform, stream->bytes))
    {
        delete stream;
        return nullptr;
    }
    return stream;
}

PhysicsMesh* PhysicsMeshFromStream(int kind, const PhysicsCookedStream& stream)
{
    physicskit::KitStreamResult result;
    std::shared_ptr<const physicskit::KitMesh> kit =
        physicskit::CreateKitMesh(kind == 1 ? physicskit::KitMeshType::Convex : physicskit::KitMeshType::Triangle,
                                  stream.bytes.data(), stream.bytes.size(), result);
    // The kit reports why it refused a stream, and each reason has its own error. A null kit mesh
    // with no problem reported reaches the null return at the end without a message.
    switch (result.problem)
    {
    case physicskit::KitStreamProblem::None:
        break;
    case physicskit::KitStreamProblem::Truncated:
        ErrorString("Cooked physics mesh data is truncated");
        return nullptr;
    case physicskit::KitStreamProblem::WrongType:
        ErrorStringMsg("Cooked physics mesh data is of kind %u, not %d", result.storedType, kind);
        return nullptr;
    case physicskit::KitStreamProblem::WrongSize:
        ErrorString("Cooked physics mesh data is truncated or has bytes past its end");
        return nullptr;
    case physicskit::KitStreamProblem::IndexPastEnd:
        ErrorStringMsg("Cooked physics mesh data has index %u past its %u vertices", result.badIndex,
                       result.vertexCount);
        return nullptr;
    case physicskit::KitStreamProblem::BadGeometry:
        ErrorString("Cooked physics mesh data describes no shape (positions not finite or no triangle with area)");
        return nullptr;
    }
    return kit != nullptr ? PhysicsMeshOf(kind, std::move(kit)) : nullptr;
}
