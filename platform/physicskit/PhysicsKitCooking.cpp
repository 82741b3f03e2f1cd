/*
 * Checks a triangle list or a point cloud and appends it to a byte stream, then turns such a
 * stream back into a shared, read-only mesh. Cooking and loading meet only in the byte layout that
 * KitStreamWrite lays down and CreateKitMesh reads, so a change to one needs the same change in
 * the other. Loading checks size, type and index range before MakeKitMesh builds either Bullet's
 * triangle tree or a set of hull planes. The mesh owns the memory Bullet points into, and the
 * accessors at the end lend it out.
 */
#include "platform/physicskit/PhysicsKitCooking.h"

#include "platform/physicskit/PhysicsKitMeshAccess.h"

#include <LinearMath/btConvexHullComputer.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstring>

namespace physicskit
{
// MakeKitMesh fills this once and hands it out as const. Only one half is built: the tree and its
// solid triangles for a triangle mesh, the hull lists for a convex one; the other half stays
// empty.
struct KitMesh::Impl
{
    KitMeshType type = KitMeshType::Triangle;
    std::vector<KitVec3> vertices;
    std::vector<uint16_t> indices;
    // Triangle meshes: the triangles with area, in Bullet's view, and the tree over them.
    std::vector<uint16_t> solidIndices;
    // The source triangle of each of them.
    std::shared_ptr<std::vector<uint32_t>> solidTriangles = std::make_shared<std::vector<uint32_t>>();
    // Points into vertices and solidIndices without copying them, so neither may be resized once
    // this is built. It is declared before the tree, which refers to it, so the tree is destroyed
    // first.
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // Convex meshes: the corners and the outward face planes (n . x + d <= 0 inside).
    std::vector<btVector3> hullPoints;
    // Entry k here pairs with entry k of hullOffsets. There is one plane per triangle with area,
    // so a cube stored as twelve triangles gives twelve planes that coincide in pairs.
    std::vector<btVector3> hullNormals;
    std::vector<btScalar> hullOffsets;
};

namespace
{
// Three 32-bit words: type, vertex count, index count. It must match what KitStreamWrite puts
// before the positions.
constexpr size_t kKitStreamHeader = 12;

bool KitCookFinite(const KitVec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

btVector3 KitCookToBullet(const KitVec3& p) { return btVector3(p.x, p.y, p.z); }

void KitStreamAppendU32(std::vector<uint8_t>& stream, uint32_t value)
{
    const size_t at = stream.size();
    stream.resize(at + 4);
    std::memcpy(stream.data() + at, &value, 4);
}

// Copies the bytes instead of casting the pointer, since stream data need not be aligned for a
// 32-bit read.
uint32_t KitStreamReadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Appends and leaves the bytes already in the stream alone. Four vertices and twelve indices take
// 12 + 48 + 24 = 84 bytes, the same sum CreateKitMesh demands later.
void KitStreamWrite(KitMeshType type, const std::vector<KitVec3>& vertices, const std::vector<uint16_t>& indices,
                    std::vector<uint8_t>& stream)
{
    KitStreamAppendU32(stream, static_cast<uint32_t>(type));
    KitStreamAppendU32(stream, static_cast<uint32_t>(vertices.size()));
    KitStreamAppendU32(stream, static_cast<uint32_t>(indices.size()));
    const size_t at = stream.size();
    const size_t vertexBytes = vertices.size() * 12;
    stream.resize(at + vertexBytes + indices.size() * 2);
    for (size_t k = 0; k < vertices.size(); ++k)
    {
        // Goes through three plain floats so that a position takes 12 bytes in the stream whatever
        // the size of KitVec3.
        const float xyz[3] = {vertices[k].x, vertices[k].y, vertices[k].z};
        std::memcpy(stream.data() + at + k * 12, xyz, 12);
    }
    if (!indices.empty())
        std::memcpy(stream.data() + at + vertexBytes, indices.data(), indices.size() * 2);
}

// The hull of a point cloud as corners and triangles (each face fanned from its first corner).
bool KitComputeHull(const KitVec3* points, uint32_t count, std::vector<KitVec3>& corners,
                    std::vector<uint16_t>& triangles)
{
    // Bullet is given tightly packed scalars, so the stride passed to compute does not depend on
    // the layout of KitVec3. The two zeros passed at the end of that call ask for no shrinking of
    // the hull.
    std::vector<btScalar> coordinates;
    coordinates.reserve(static_cast<size_t>(count) * 3);
    for (uint32_t k = 0; k < count; ++k)
        coordinates.insert(coordinates.end(), {points[k].x, points[k].y, points[k].z});
    btConvexHullComputer computer;
    computer.compute(coordinates.data(), static_cast<int>(sizeof(btScalar) * 3), static_cast<int>(count), 0.0f, 0.0f);
    // Flat or degenerate point sets give fewer than four faces: nothing solid.
    if (computer.vertices.size() < 4 || computer.faces.size() < 4 || computer.vertices.size() > 65535)
        return false;
    corners.clear();
    triangles.clear();
    for (int k = 0; k < computer.vertices.size(); ++k)
        corners.push_back(KitVec3{computer.vertices[k].x(), computer.vertices[k].y(), computer.vertices[k].z()});
    for (int f = 0; f < computer.faces.size(); ++f)
    {
        // Walks the face's edge ring from its first edge and stops at the edge that leads back to
        // the origin. A face 0, 1, 2, 3 starts with edge 0-1, then edge 1-2 gives triangle (0, 1,
        // 2), edge 2-3 gives (0, 2, 3), and edge 3-0 ends the loop. The casts to 16 bits hold
        // because larger vertex counts were turned away above.
        const btConvexHullComputer::Edge* first = &computer.edges[computer.faces[f]];
        const int origin = first->getSourceVertex();
        const btConvexHullComputer::Edge* edge = first->getNextEdgeOfFace();
        while (edge->getTargetVertex() != origin)
        {
            triangles.insert(triangles.end(), {static_cast<uint16_t>(origin), static_cast<uint16_t>(edge->getSourceVertex()),
                                               static_cast<uint16_t>(edge->getTargetVertex())});
            edge = edge->getNextEdgeOfFace();
            if (edge == first)
                break;
        }
    }
    return !triangles.empty();
}
} // namespace

// Builds the run-time mesh, or returns null when positions are not finite, the index count is no
// positive multiple of three, or nothing solid remains. Indices are used here without a range
// check, so the caller must have proved each one below the vertex count, as CreateKitMesh does.
std::shared_ptr<const KitMesh> MakeKitMesh(KitMeshType type, std::vector<KitVec3> vertices,
                                           std::vector<uint16_t> indices)
{
    // Uses new because the constructor is private: this function is a friend of KitMesh, but
    // std::make_shared is not.
    std::shared_ptr<KitMesh> mesh(new KitMesh());
    KitMesh::Impl& impl = *mesh->m_Impl;
    impl.type = type;
    impl.vertices = std::move(vertices);
    impl.indices = std::move(indices);
    for (const KitVec3& p : impl.vertices)
        if (!KitCookFinite(p))
            return nullptr;
    if (impl.indices.size() < 3 || impl.indices.size() % 3 != 0)
        return nullptr;
    if (type == KitMeshType::Triangle)
    {
        for (size_t k = 0; k + 2 < impl.indices.size(); k += 3)
        {
            const btVector3 a = KitCookToBullet(impl.vertices[impl.indices[k]]);
            const btVector3 b = KitCookToBullet(impl.vertices[impl.indices[k + 1]]);
            const btVector3 c = KitCookToBullet(impl.vertices[impl.indices[k + 2]]);
            // Triangles without area add nothing a body could rest on.
            if ((b - a).cross(c - a).length2() > 0.0f)
            {
                impl.solidIndices.insert(impl.solidIndices.end(), impl.indices.begin() + static_cast<std::ptrdiff_t>(k),
                                         impl.indices.begin() + static_cast<std::ptrdiff_t>(k) + 3);
                // Dropping triangles shifts Bullet's numbering, and this table undoes the shift.
                // If triangle 1 of 0, 1, 2 has no area, the table holds {0, 2}, so Bullet's
                // triangle 1 is source triangle 2.
                impl.solidTriangles->push_back(static_cast<uint32_t>(k / 3));
            }
        }
        if (impl.solidIndices.empty())
            return nullptr;
        // Describes the mesh's own arrays to Bullet by address and stride: 6 bytes per triangle
        // for three 16-bit indices. The indices still refer to the full vertex list, so vertices
        // used only by dropped triangles stay in it.
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(impl.solidIndices.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(impl.solidIndices.data());
        part.m_triangleIndexStride = 6;
        part.m_numVertices = static_cast<int>(impl.vertices.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(impl.vertices.data());
        part.m_vertexStride = sizeof(KitVec3);
        part.m_indexType = PHY_SHORT;
        part.m_vertexType = PHY_FLOAT;
        impl.array = std::make_unique<btTriangleIndexVertexArray>();
        impl.array->addIndexedMesh(part, PHY_SHORT);
        // The two flags ask for quantized bounds and for the tree to be built right here, so the
        // arrays must be complete by now.
        impl.tree = std::make_unique<btBvhTriangleMeshShape>(impl.array.get(), true, true);
        return mesh;
    }
    for (const KitVec3& p : impl.vertices)
        impl.hullPoints.push_back(KitCookToBullet(p));
    if (impl.hullPoints.size() < 4)
        return nullptr;
    // The mean of the corners lies inside any hull with volume, which makes it a reference point
    // for telling a face's inner side from its outer one.
    btVector3 centre(0.0f, 0.0f, 0.0f);
    for (const btVector3& p : impl.hullPoints)
        centre += p;
    centre /= static_cast<btScalar>(impl.hullPoints.size());
    for (size_t k = 0; k + 2 < impl.indices.size(); k += 3)
    {
        const btVector3& a = impl.hullPoints[impl.indices[k]];
        btVector3 n = (impl.hullPoints[impl.indices[k + 1]] - a).cross(impl.hullPoints[impl.indices[k + 2]] - a);
        // Written as a negated comparison so that a NaN length is skipped too, before normalize
        // could divide by it.
        if (!(n.length2() > 0.0f))
            continue;
        n.normalize();
        // Outward whatever the face's winding: the centre lies inside.
        if (n.dot(centre - a) > 0.0f)
            n = -n;
        impl.hullNormals.push_back(n);
        // Chosen so that n . x + d is zero on the face. A top face at y = 2 with normal (0, 1, 0)
        // gets d = -2, and a point at y = 1 then gives -1, which is inside.
        impl.hullOffsets.push_back(-n.dot(a));
    }
    // A closed solid needs at least four faces, as a tetrahedron has.
    if (impl.hullNormals.size() < 4)
        return nullptr;
    return mesh;
}

// The constructor and destructor are defined here because unique_ptr needs the complete Impl,
// which the header only declares.
KitMesh::KitMesh() : m_Impl(std::make_unique<Impl>()) {}
KitMesh::~KitMesh() = default;
KitMeshType KitMesh::GetType() const { return m_Impl->type; }
const std::vector<KitVec3>& KitMesh::GetVertices() const { return m_Impl->vertices; }
const std::vector<uint16_t>& KitMesh::GetIndices() const { return m_Impl->indices; }

bool CookKitTriangleMesh(const KitTriangleMeshDesc& desc, std::vector<uint8_t>& stream)
{
    // The limit of 65536 points is what 16-bit indices can reach, the last being 65535. Every
    // check in this function comes before the write, which is how a refusal leaves the stream as
    // it was.
    if ((desc.flags & kKitCook16BitIndices) == 0 || desc.points == nullptr || desc.triangles == nullptr ||
        desc.triangleCount == 0 || desc.pointCount == 0 || desc.pointCount > 65536)
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit: triangle mesh descriptor refused");
        return false;
    }
    std::vector<KitVec3> vertices(desc.points, desc.points + desc.pointCount);
    for (const KitVec3& p : vertices)
    {
        if (!KitCookFinite(p))
        {
            ReportKitMessage(KitMessageLevel::Error, "Physics kit: triangle mesh descriptor refused (position not finite)");
            return false;
        }
    }
    std::vector<uint16_t> indices(desc.triangles, desc.triangles + static_cast<size_t>(desc.triangleCount) * 3);
    for (uint16_t index : indices)
    {
        if (index >= desc.pointCount)
        {
            ReportKitMessage(KitMessageLevel::Error, "Physics kit: triangle mesh descriptor refused (index out of range)");
            return false;
        }
    }
    // One triangle with area is enough. Those without area still go into the stream, so source
    // triangle numbers survive cooking, and MakeKitMesh later leaves them out of the tree.
    bool anyArea = false;
    for (size_t k = 0; k + 2 < indices.size() && !anyArea; k += 3)
    {
        const btVector3 a = KitCookToBullet(vertices[indices[k]]);
        anyArea = (KitCookToBullet(vertices[indices[k + 1]]) - a).cross(KitCookToBullet(vertices[indices[k + 2]]) - a).length2() > 0.0f;
    }
    if (!anyArea)
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit: triangle mesh descriptor refused (no triangle with area)");
        return false;
    }
    // Swapping the last two corners reverses the winding, so (0, 1, 2) becomes (0, 2, 1). The area
    // does not change, so the check above still holds.
    if ((desc.flags & kKitCookFlipNormals) != 0)
        for (size_t k = 0; k + 2 < indices.size(); k += 3)
            std::swap(indices[k + 1], indices[k + 2]);
    KitStreamWrite(KitMeshType::Triangle, vertices, indices, stream);
    return true;
}

bool CookKitConvexMesh(const KitConvexMeshDesc& desc, std::vector<uint8_t>& stream)
{
    if ((desc.flags & kKitCookComputeConvex) == 0 || desc.points == nullptr || desc.pointCount < 4)
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit: convex mesh descriptor refused");
        return false;
    }
    for (uint32_t k = 0; k < desc.pointCount; ++k)
    {
        if (!KitCookFinite(desc.points[k]))
        {
            ReportKitMessage(KitMessageLevel::Error, "Physics kit: convex mesh descriptor refused (position not finite)");
            return false;
        }
    }
    std::vector<KitVec3> corners;
    std::vector<uint16_t> triangles;
    // From here on the hull's own corners and numbering replace the caller's points; interior
    // points are gone and the caller's indices do not carry over.
    if (!KitComputeHull(desc.points, desc.pointCount, corners, triangles))
    {
        ReportKitMessage(KitMessageLevel::Error, "Physics kit: convex mesh cooking failed (the points span no volume)");
        return false;
    }
    KitStreamWrite(KitMeshType::Convex, corners, triangles, stream);
    return true;
}

std::shared_ptr<const KitMesh> CreateKitMesh(KitMeshType type, const uint8_t* data, size_t size,
                                             KitStreamResult& result)
{
    result = KitStreamResult{};
    if (data == nullptr || size < kKitStreamHeader)
    {
        result.problem = KitStreamProblem::Truncated;
        return nullptr;
    }
    result.storedType = KitStreamReadU32(data);
    const uint64_t vertexCount = KitStreamReadU32(data + 4);
    const uint64_t indexCount = KitStreamReadU32(data + 8);
    result.vertexCount = static_cast<uint32_t>(vertexCount);
    if (result.storedType != static_cast<uint32_t>(type))
    {
        result.problem = KitStreamProblem::WrongType;
        return nullptr;
    }
    // 64-bit sums: counts near 2^32 cannot wrap into a size that matches.
    if (static_cast<uint64_t>(size) != kKitStreamHeader + vertexCount * 12 + indexCount * 2)
    {
        result.problem = KitStreamProblem::WrongSize;
        return nullptr;
    }
    // Allocated only after the size check, so a header with huge counts is turned away before it
    // can ask for memory the stream does not back.
    std::vector<KitVec3> vertices(vertexCount);
    const uint8_t* at = data + kKitStreamHeader;
    for (size_t k = 0; k < vertices.size(); ++k)
    {
        float xyz[3];
        std::memcpy(xyz, at + k * 12, 12);
        vertices[k] = KitVec3{xyz[0], xyz[1], xyz[2]};
    }
    std::vector<uint16_t> indices(indexCount);
    if (indexCount != 0)
        std::memcpy(indices.data(), at + vertexCount * 12, indexCount * 2);
    // Stops at the first index out of range and reports that one. MakeKitMesh relies on this loop
    // having passed.
    for (uint16_t index : indices)
    {
        if (index >= vertexCount)
        {
            result.problem = KitStreamProblem::IndexPastEnd;
            result.badIndex = index;
            return nullptr;
        }
    }
    std::shared_ptr<const KitMesh> mesh = MakeKitMesh(type, std::move(vertices), std::move(indices));
    if (!mesh)
        result.problem = KitStreamProblem::BadGeometry;
    return mesh;
}

// Null for a convex mesh. The mesh keeps ownership, so whoever uses the tree must keep the mesh
// alive.
btBvhTriangleMeshShape* KitMeshTree(const KitMesh& mesh) { return mesh.GetImpl().tree.get(); }

// Shares ownership of the table, so it may outlive the mesh. Convex meshes give null, having no
// such renumbering.
std::shared_ptr<const std::vector<uint32_t>> KitMeshSourceTriangles(const KitMesh& mesh)
{
    const KitMesh::Impl& impl = mesh.GetImpl();
    return impl.type == KitMeshType::Triangle ? impl.solidTriangles : nullptr;
}

// Lends pointers into the mesh, valid as long as it lives. For a triangle mesh it returns false
// and leaves the three outputs untouched.
bool KitMeshHull(const KitMesh& mesh, const std::vector<btVector3>*& points, const std::vector<btVector3>*& normals,
                 const std::vector<btScalar>*& offsets)
{
    const KitMesh::Impl& impl = mesh.GetImpl();
    if (impl.type != KitMeshType::Convex)
        return false;
    points = &impl.hullPoints;
    normals = &impl.hullNormals;
    offsets = &impl.hullOffsets;
    return true;
}
} // namespace physicskit
