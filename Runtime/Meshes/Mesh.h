#pragma once
// Mesh: the engine's geometry asset. This build keeps the part the scene components and
// the physics module read: vertex positions, the 16-bit index list cut into sub-meshes and
// the local bounds. Stored as a named asset (its name only) until the full stored form
// comes with the renderer's vertex data.
#include <cstdint>
#include <vector>

#include "Runtime/Meshes/AABB.h"
#include "Runtime/Objects/NamedObject.h"

// Topology codes of a sub-mesh.
enum SubMeshTopology
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
    kTopologyQuads = 2,
    kTopologyLines = 3,
    kTopologyLineStrip = 4,
    kTopologyPoints = 5,
};

struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kTopologyTriangles;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;
};

class Mesh : public NamedObject
{
public:
    static constexpr int kClassId = 43;
    static const char* GetClassStringStatic() { return "Mesh"; }
    Mesh(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }

    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    int GetVertexCount() const { return static_cast<int>(m_Vertices.size()); }
    void SetVertices(const Vector3f* vertices, size_t count);

    // Replaces the index list with one sub-mesh of the topology; indices at or past the
    // vertex count are refused (false, nothing changed).
    bool SetIndices(const uint16_t* indices, size_t count, int topology);
    const std::vector<uint16_t>& GetIndices() const { return m_IndexBuffer; }
    const std::vector<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }

    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    // Bounds of all vertices (every sub-mesh's of its own range); zero for no vertices.
    void RecalculateBounds();

private:
    std::vector<Vector3f> m_Vertices;
    std::vector<uint16_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    AABB m_LocalAABB;
};

// Adds the class registration of Mesh (class ID 43).
void RegisterMeshClass();
