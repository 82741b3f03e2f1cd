#include "Runtime/Physics/MeshCooking.h"

#include <cstring>

#include "Runtime/Core/Logging.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/WeldVertices.h"

namespace
{
const size_t kCookedHeaderBytes = 12;

void AppendCookedU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &value, 4);
}

uint32_t ReadCookedU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}
} // namespace

PhysicsMesh* CookPhysicsMesh(const Mesh& mesh, int kind, const Matrix4x4f& transform)
{
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    std::vector<Vector3f> vertices = mesh.GetVertices();
    if (triangles.empty() || vertices.empty())
        return nullptr;
    auto* cooked = new PhysicsMesh();
    cooked->kind = kind;
    cooked->vertices.resize(vertices.size());
    TransformPoints3x4(transform, vertices.data(), cooked->vertices.data(), static_cast<int>(vertices.size()));
    // Indices are 16-bit in the mesh, so they fit.
    cooked->indices.assign(triangles.begin(), triangles.end());
    std::vector<int> remap;
    WeldVertices(cooked->vertices, cooked->indices, remap);
    return cooked;
}

PhysicsCookedStream* CookPhysicsMeshStream(const Mesh& mesh, int kind)
{
    PhysicsMesh* cooked = CookPhysicsMesh(mesh, kind, Matrix4x4f());
    if (cooked == nullptr)
        return nullptr;
    auto* stream = new PhysicsCookedStream();
    std::vector<uint8_t>& bytes = stream->bytes;
    AppendCookedU32(bytes, static_cast<uint32_t>(kind));
    AppendCookedU32(bytes, static_cast<uint32_t>(cooked->vertices.size()));
    AppendCookedU32(bytes, static_cast<uint32_t>(cooked->indices.size()));
    const size_t vertexBytes = cooked->vertices.size() * sizeof(Vector3f);
    const size_t indexBytes = cooked->indices.size() * sizeof(uint16_t);
    const size_t at = bytes.size();
    bytes.resize(at + vertexBytes + indexBytes);
    std::memcpy(bytes.data() + at, cooked->vertices.data(), vertexBytes);
    std::memcpy(bytes.data() + at + vertexBytes, cooked->indices.data(), indexBytes);
    delete cooked;
    return stream;
}

PhysicsMesh* PhysicsMeshFromStream(int kind, const PhysicsCookedStream& stream)
{
    const std::vector<uint8_t>& bytes = stream.bytes;
    if (bytes.size() < kCookedHeaderBytes)
    {
        ErrorString("Cooked physics mesh data is truncated");
        return nullptr;
    }
    const uint32_t storedKind = ReadCookedU32(bytes.data());
    const uint64_t vertexCount = ReadCookedU32(bytes.data() + 4);
    const uint64_t indexCount = ReadCookedU32(bytes.data() + 8);
    if (storedKind != static_cast<uint32_t>(kind))
    {
        ErrorStringMsg("Cooked physics mesh data is of kind %u, not %d", storedKind, kind);
        return nullptr;
    }
    if (bytes.size() != kCookedHeaderBytes + vertexCount * sizeof(Vector3f) + indexCount * sizeof(uint16_t))
    {
        ErrorString("Cooked physics mesh data is truncated or has bytes past its end");
        return nullptr;
    }
    auto* cooked = new PhysicsMesh();
    cooked->kind = kind;
    cooked->vertices.resize(vertexCount);
    cooked->indices.resize(indexCount);
    const uint8_t* at = bytes.data() + kCookedHeaderBytes;
    std::memcpy(cooked->vertices.data(), at, vertexCount * sizeof(Vector3f));
    std::memcpy(cooked->indices.data(), at + vertexCount * sizeof(Vector3f), indexCount * sizeof(uint16_t));
    for (uint16_t index : cooked->indices)
    {
        if (index >= vertexCount)
        {
            ErrorStringMsg("Cooked physics mesh data has index %u past its %u vertices", index,
                           static_cast<unsigned>(vertexCount));
            delete cooked;
            return nullptr;
        }
    }
    return cooked;
}
