#pragma once
// The kit's cooking: triangles or a point cloud become a cooked stream in the kit's own
// format, and a stream becomes a kit mesh that any number of shapes share (a triangle mesh
// with its bounding-volume tree built once, or a convex hull with its face planes).
//
// Stream layout, host byte order: mesh type, vertex count and index count (32 bits each),
// the positions (three floats each), then the 16-bit indices, three per triangle. A triangle
// mesh keeps its triangles (winding flipped when asked); a convex mesh keeps the hull's
// corners and its faces as triangles, both as the hull computer made them at cooking.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/physicskit/PhysicsKitScene.h"

namespace physicskit
{
enum class KitMeshType : uint32_t
{
    Triangle = 0,
    Convex = 1,
};

// Flags of a cooking descriptor.
enum KitCookFlag : uint32_t
{
    kKitCookFlipNormals = 1,
    kKitCook16BitIndices = 2,
    kKitCookComputeConvex = 4,
};

struct KitTriangleMeshDesc
{
    const KitVec3* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* triangles = nullptr;
    uint32_t triangleCount = 0;
    uint32_t flags = kKitCook16BitIndices;
    float convexEdgeThreshold = 0.001f;
};

struct KitConvexMeshDesc
{
    const KitVec3* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t flags = kKitCookComputeConvex;
};

// Appends the cooked mesh to the stream. False, with the stream unchanged and a message on
// the kit's output stream, for a descriptor the kit refuses: no triangle, an index past the
// points, a position not finite, 32-bit indices; for a hull, fewer than four points not all
// in one plane, or no compute-convex flag.
bool CookKitTriangleMesh(const KitTriangleMeshDesc& desc, std::vector<uint8_t>& stream);
bool CookKitConvexMesh(const KitConvexMeshDesc& desc, std::vector<uint8_t>& stream);

class KitMesh
{
public:
    ~KitMesh();
    KitMesh(const KitMesh&) = delete;
    KitMesh& operator=(const KitMesh&) = delete;

    KitMeshType GetType() const;
    const std::vector<KitVec3>& GetVertices() const;
    const std::vector<uint16_t>& GetIndices() const;

    struct Impl;
    const Impl& GetImpl() const { return *m_Impl; }

private:
    friend std::shared_ptr<const KitMesh> MakeKitMesh(KitMeshType, std::vector<KitVec3>, std::vector<uint16_t>);
    KitMesh();
    std::unique_ptr<Impl> m_Impl;
};

// Why a stream made no mesh.
enum class KitStreamProblem
{
    None,
    Truncated,    // shorter than its header
    WrongType,    // of the other mesh type (storedType says which)
    WrongSize,    // the counts do not match the bytes
    IndexPastEnd, // badIndex names the index, vertexCount the vertices
    BadGeometry,  // positions not finite, or nothing a shape could be made of
};

struct KitStreamResult
{
    KitStreamProblem problem = KitStreamProblem::None;
    uint32_t storedType = 0;
    uint32_t badIndex = 0;
    uint32_t vertexCount = 0;
};

// The kit mesh a stream describes, or null with the problem said in result.
std::shared_ptr<const KitMesh> CreateKitMesh(KitMeshType type, const uint8_t* data, size_t size,
                                             KitStreamResult& result);
} // namespace physicskit
