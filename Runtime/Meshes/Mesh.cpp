#include "Runtime/Meshes/Mesh.h"

#include <algorithm>

#include "Runtime/Objects/ClassRegistry.h"

namespace
{
AABB MeshBoundsOf(const Vector3f* vertices, size_t count)
{
    if (count == 0)
        return AABB();
    Vector3f low = vertices[0];
    Vector3f high = vertices[0];
    for (size_t i = 1; i < count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], vertices[i][axis]);
            high[axis] = std::max(high[axis], vertices[i][axis]);
        }
    }
    return AABB((low + high) * 0.5f, (high - low) * 0.5f);
}

void RegisterMeshClassRecord()
{
    if (FindClassRecord(NamedObject::kClassId) == nullptr)
        EnsureClassRegistered(NamedObject::kClassId);
    RegisterClass(Mesh::kClassId, NamedObject::kClassId, Mesh::GetClassStringStatic(), sizeof(Mesh),
                  &ProduceObjectOf<Mesh>, false);
}
} // namespace

Mesh::Mesh(MemoryLabel label, int mode) : NamedObject(label, mode), m_SubMeshes(1)
{
}

void Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    m_Vertices.assign(vertices, vertices + count);
}

bool Mesh::SetIndices(const uint16_t* indices, size_t count, int topology)
{
    uint32_t lowest = 0xFFFFu;
    uint32_t highest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (indices[i] >= m_Vertices.size())
            return false;
        lowest = std::min<uint32_t>(lowest, indices[i]);
        highest = std::max<uint32_t>(highest, indices[i]);
    }
    m_IndexBuffer.assign(indices, indices + count);
    SubMesh subMesh;
    subMesh.indexCount = static_cast<uint32_t>(count);
    subMesh.topology = topology;
    if (count != 0)
    {
        subMesh.firstVertex = lowest;
        subMesh.vertexCount = highest - lowest + 1;
    }
    m_SubMeshes.assign(1, subMesh);
    return true;
}

void Mesh::RecalculateBounds()
{
    m_LocalAABB = MeshBoundsOf(m_Vertices.data(), m_Vertices.size());
    for (SubMesh& subMesh : m_SubMeshes)
    {
        const size_t first = std::min<size_t>(subMesh.firstVertex, m_Vertices.size());
        const size_t count = std::min<size_t>(subMesh.vertexCount, m_Vertices.size() - first);
        subMesh.localAABB = MeshBoundsOf(m_Vertices.data() + first, count);
    }
}

void RegisterMeshClass()
{
    AddClassRegistration(Mesh::kClassId, &RegisterMeshClassRecord);
}
